/*
 * Searches on every change to the find box. For Star and the four custom fields it opens a new
 * view through the main form, with a LIKE pattern bound as :theTxt. For the other fields it moves
 * Query1 with LocatePrefix. The grid shows DataSource2. The window's position is read from the
 * settings the first time it is shown and written back each time it hides.
 */
#include "app/FormFind.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/CatalogueColumns.h"
#include "app/CommonPage.h"
#include "app/DetailsPage.h"
#include "app/EntryEditors.h"
#include "app/EntryPages.h"
#include "app/FormMain.h"
#include "app/PrefixSearch.h"
#include "platform/os/QORIniFile.h"
#include "platform/widgets/QORDBGrid.h"
#include "platform/widgets/QORShowDataSetError.h"

namespace {

constexpr const char* kIniFile = "MRQ4100";
constexpr const char* kSection = "FindForm";
constexpr int kStarField = 2;
// The combo holds five fixed fields (indices 0 to 4) followed by the four custom captions. Index 5
// is therefore the first custom field and maps to kCustomSQL[0].
constexpr int kFirstCustomField = 5;

constexpr const char* kStarSQL =
    "select * from details WHERE Star1 LIKE :theTxt OR Star2 LIKE :theTxt OR Star3 LIKE "
    ":theTxt OR Star4 LIKE :theTxt";
// Ordered as the captions are added to the combo: User1 and User2 from the Common page, then User3
// and User4 from Details.
constexpr const char* kCustomSQL[] = {
    "select * from details WHERE User1 LIKE :theTxt", "select * from details WHERE User2 LIKE :theTxt",
    "select * from details WHERE User3 LIKE :theTxt", "select * from details WHERE User4 LIKE :theTxt"};

} // namespace

TFormFind::TFormFind(TFormMain& main)
    : QWidget(&main, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      main_(main) {
    setObjectName("FormFind");
    setWindowTitle("Find Video");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BoldLabel("Finding a Video"));
    QLabel* explanation =
        PlainLabel("Select the Field you want to search in. Start entering the text to search "
                   "for. As you begin to type,\ntype, the search will begin. Upper and lower case "
                   "letters DO make a difference.");
    explanation->setWordWrap(true);
    layout->addWidget(explanation);

    comboField = new QComboBox;
    comboField->setObjectName("comboField");
    comboField->addItems({"Title", "Director", "Star", "Producer", "ID"});
    const TEntryPages& pages = *main.entryPages;
    // The captions are read once, here, so a custom label renamed later does not change this list.
    for (const QLabel* label :
         {pages.common->labCust1, pages.common->labCust2, pages.details->labCust3, pages.details->labCust4})
        comboField->addItem(label->text());
    editFind = new QLineEdit;
    editFind->setObjectName("editFind");
    auto* fields = new QHBoxLayout;
    fields->addWidget(PlainLabel("Search Field:"));
    fields->addWidget(comboField);
    fields->addSpacing(12);
    fields->addWidget(PlainLabel("Search for:"));
    fields->addWidget(editFind, 1);
    layout->addLayout(fields);

    grid = new TQORDBGrid;
    grid->setObjectName("gridFind");
    grid->SetDataSource(&main.DataSource2);
    ShowCatalogueColumns(*grid);
    layout->addWidget(grid, 1);
    butClose = new QPushButton("Close");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(butClose);
    layout->addLayout(bottom);
    setFixedSize(620, 420);

    // activated fires only when the user picks an entry, so the reset in showEvent does not
    // trigger it.
    connect(comboField, &QComboBox::activated, this, [this] { editFind->setFocus(); });
    connect(editFind, &QLineEdit::textChanged, this, &TFormFind::Search);
    connect(butClose, &QPushButton::clicked, this, &QWidget::close);
    // A window without system buttons closes with Escape too.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
}

void TFormFind::Search(const QString& text) {
    TQORQuery& query = main_.Query1;
    try {
        // Both the view and the locate need an open query. If opening fails, the error is shown
        // and this keystroke's search is dropped.
        if (!query.Active()) query.Open();
    } catch (const std::exception& error) {
        QORShowDataSetError(this, error);
        return;
    }
    // The text is wrapped in %, so typing "ann" matches any value containing "ann". An empty box
    // gives "%%", which matches every non-null value.
    const std::string pattern = "%" + text.toStdString() + "%";
    const int field = comboField->currentIndex();
    // Star is recognised by its caption, not by its index.
    if (comboField->currentText() == "Star") {
        main_.OpenView(kStarSQL, &pattern);
    } else if (field >= kFirstCustomField) {
        main_.OpenView(kCustomSQL[field - kFirstCustomField], &pattern);
    } else {
        // The remaining fixed fields pass their caption as the column to search, so these captions
        // must match Query1's column names.
        LocatePrefix(this, query, comboField->currentText().toStdString(), text);
    }
}

void TFormFind::showEvent(QShowEvent* event) {
    // placed_ limits placement to the first showing. Later showings keep the position the window
    // had when it was hidden.
    if (!placed_) {
        placed_ = true;
        QPoint position;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            position = screen->availableGeometry().center() - rect().center();
        main_.Settings().Guard(
            [&position](TQORIniFile& ini) {
                position = QPoint(ini.ReadInteger(kSection, "Left", position.x()),
                                  ini.ReadInteger(kSection, "Top", position.y()));
            },
            kIniFile);
        move(position);
    }
    // Each showing resets the field to "Title" and focuses the search box. The previous search
    // text stays.
    comboField->setCurrentIndex(0);
    editFind->setFocus();
    QWidget::showEvent(event);
}

void TFormFind::hideEvent(QHideEvent* event) {
    main_.Settings().Guard(
        [this](TQORIniFile& ini) {
            ini.WriteInteger(kSection, "Left", x());
            ini.WriteInteger(kSection, "Top", y());
        },
        kIniFile);
    QWidget::hideEvent(event);
}
