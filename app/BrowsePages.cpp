/*
 * Builds the three-page tab control whose grids all show the Title column of the same titles
 * source. Each Build...Page call creates its page and stores its widgets in the public members.
 * The constructor connects the grids only after those calls, so the pointers are set by then.
 * ActivatePage raises a flag around setCurrentIndex so that only page changes made by the user
 * emit pageChosen. The category page's splitter is read and sized through CategoryListHeight and
 * SetCategoryListHeight.
 */
#include "app/BrowsePages.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/CategoryList.h"
#include "app/EntryEditors.h"
#include "platform/widgets/QORDBGrid.h"

namespace {

// The splitter's limits: the category list keeps at least this much above it, the title grid
// at least this much below.
constexpr int kListMinimum = 95;
constexpr int kGridMinimum = 100;

} // namespace

TBrowsePages::TBrowsePages(TDataSource& titles, QWidget* parent) : QTabWidget(parent) {
    setObjectName("PageControl1");
    addTab(BuildCategoryPage(titles), "Category");
    addTab(BuildAllPage(titles), "View All");
    addTab(BuildMarkedPage(titles), "Marked");
    // currentChanged fires inside setCurrentIndex, so while ActivatePage holds the flag no
    // pageChosen is emitted.
    connect(this, &QTabWidget::currentChanged, this, [this](int page) {
        if (!activatingFromProgram_) emit pageChosen(page);
    });
    // The three grids' clicks all become the one gridCellClicked signal.
    for (TQORDBGrid* grid : {DBGrid2, DBGrid3, DBGrid4})
        connect(grid, &TQORDBGrid::cellClicked, this, &TBrowsePages::gridCellClicked);
}

TQORDBGrid* TBrowsePages::TitleGrid(TDataSource& titles, const char* name, int width) {
    auto* grid = new TQORDBGrid;
    grid->setObjectName(name);
    grid->SetDataSource(&titles);
    grid->SetColumns({{"Title", "Title", width}});
    return grid;
}

QWidget* TBrowsePages::BuildCategoryPage(TDataSource& titles) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* listPane = new QWidget;
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(BoldLabel("Categories"));
    lbCats = new TCategoryList;
    QFont bold = lbCats->font();
    bold.setBold(true);
    lbCats->setFont(bold);
    listLayout->addWidget(lbCats);
    // Together with the splitter's non-collapsible children, this minimum keeps the list pane
    // visible however far the user drags.
    listPane->setMinimumHeight(kListMinimum);

    auto* gridPane = new QWidget;
    auto* gridLayout = new QVBoxLayout(gridPane);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addWidget(BoldLabel("Titles"));
    DBGrid2 = TitleGrid(titles, "DBGrid2", 240);
    DBGrid2->SetShowTitles(false);
    DBGrid2->SetShowIndicator(false);
    gridLayout->addWidget(DBGrid2);
    gridPane->setMinimumHeight(kGridMinimum);

    splitter = new QSplitter(Qt::Vertical);
    // With collapsing off, the panes' minimum heights are the limits of a drag.
    splitter->setChildrenCollapsible(false);
    splitter->addWidget(listPane);
    splitter->addWidget(gridPane);
    layout->addWidget(splitter);
    return page;
}

QWidget* TBrowsePages::BuildAllPage(TDataSource& titles) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoldLabel("Viewing All Entries"));
    layout->addWidget(PlainLabel("Quick Title Search:"));
    editFind1 = new QLineEdit;
    editFind1->setObjectName("editFind1");
    layout->addWidget(editFind1);
    DBGrid3 = TitleGrid(titles, "DBGrid3", 235);
    DBGrid3->SetShowIndicator(true);
    layout->addWidget(DBGrid3);
    return page;
}

QWidget* TBrowsePages::BuildMarkedPage(TDataSource& titles) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(BoldLabel("Viewing Marked Entries"));
    DBGrid4 = TitleGrid(titles, "DBGrid4", 230);
    DBGrid4->SetResizableColumns(true);
    layout->addWidget(DBGrid4);
    return page;
}

void TBrowsePages::ActivatePage(TPage page) {
    activatingFromProgram_ = true;
    setCurrentIndex(page);
    activatingFromProgram_ = false;
}

int TBrowsePages::CategoryListHeight() const {
    // Answers 0 when the splitter has no sizes yet.
    return splitter->sizes().value(0);
}

void TBrowsePages::SetCategoryListHeight(int height) {
    // The grid gets what is left of the current total, but never less than its minimum. Example: a
    // total of 400 and a height of 350 leave 50, which is raised to 100, so the sizes asked for
    // are 350 and 100.
    const int total = splitter->sizes().value(0) + splitter->sizes().value(1);
    splitter->setSizes({height, std::max(kGridMinimum, total - height)});
}
