/*
 * Shows every row of the Details table in a read-only grid, driven by its own table component,
 * QORTable1, through DataSource1 and separate from the main window's query. The navigator and grid
 * share that source, and the search box moves to titles through LocatePrefix. The table opens on
 * each showing and closes on each close, so a reopened window reads the table again.
 */
#include "app/FormMaster.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/CatalogueColumns.h"
#include "app/EntryEditors.h"
#include "app/PrefixSearch.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORDBNavigator.h"
#include "platform/widgets/QORShowDataSetError.h"

TFormMaster::TFormMaster(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("FormMaster");
    setWindowTitle("Marquee Master View");
    resize(700, 608);
    QORTable1.SetName("QORTable1");
    QORTable1.SetDatabaseName("videos");
    QORTable1.SetTableName("Details");
    DataSource1.SetDataSet(&QORTable1);

    navigator = new TQORDBNavigator;
    navigator->SetDataSource(&DataSource1);
    // Only movement and Refresh buttons, so the navigator cannot insert, delete or edit.
    navigator->SetVisibleButtons({TNavigateButton::First, TNavigateButton::Prior, TNavigateButton::Next,
                                  TNavigateButton::Last, TNavigateButton::Refresh});
    editSearch = new QLineEdit;
    editSearch->setObjectName("editSearch");
    grid = new TQORDBGrid;
    grid->setObjectName("gridMaster");
    grid->SetDataSource(&DataSource1);
    grid->SetReadOnly(true);
    grid->SetShowIndicator(true);
    grid->SetResizableColumns(true);
    QFont titles = grid->horizontalHeader()->font();
    titles.setBold(true);
    grid->horizontalHeader()->setFont(titles);
    ShowCatalogueColumns(*grid);
    butClose = new QPushButton("Close");

    auto* top = new QHBoxLayout;
    top->addWidget(navigator);
    top->addStretch();
    top->addWidget(PlainLabel("Quick Title Search:"));
    top->addWidget(editSearch);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(butClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid, 1);
    layout->addLayout(bottom);

    connect(editSearch, &QLineEdit::textChanged, this, &TFormMaster::QuickSearch);
    connect(butClose, &QPushButton::clicked, this, &QWidget::close);
    // Escape closes the window, like its Close button.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFormMaster::~TFormMaster() {
    // Closed when destroyed as well, in case the window was never closed.
    QORTable1.Close();
}

void TFormMaster::OpenTable() {
    // An already open table is left alone, so showing the window again does not reset its current
    // row.
    if (QORTable1.Active()) return;
    try {
        QORTable1.Open();
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
    }
}

void TFormMaster::QuickSearch(const QString& text) {
    LocatePrefix(this, QORTable1, "TITLE", text);
}

void TFormMaster::showEvent(QShowEvent* event) {
    // The table opens before the base handler, so the grid has rows when it first appears.
    OpenTable();
    QWidget::showEvent(event);
}

void TFormMaster::closeEvent(QCloseEvent* event) {
    // Closed on every close, so the next showing opens and reads it again.
    QORTable1.Close();
    QWidget::closeEvent(event);
}
