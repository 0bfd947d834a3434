#pragma once
// The left-hand page control of the main window: the pages "Category" (the category list over
// the title grid, split by a splitter the user drags), "View All" (the quick title search over
// a title grid) and "Marked" (a title grid). Every grid shows the Title column of one data source.
#include <QLineEdit>
#include <QSplitter>
#include <QTabWidget>

class TCategoryList;
class TDataSource;
class TQORDBGrid;

class TBrowsePages : public QTabWidget {
    Q_OBJECT
public:
    enum TPage { CategoryPage = 0, AllPage = 1, MarkedPage = 2 };

    TBrowsePages(TDataSource& titles, QWidget* parent = nullptr);

    TCategoryList* lbCats = nullptr;
    QSplitter* splitter = nullptr;
    TQORDBGrid* DBGrid2 = nullptr;  // titles of the chosen category
    QLineEdit* editFind1 = nullptr; // quick title search
    TQORDBGrid* DBGrid3 = nullptr;  // all titles
    TQORDBGrid* DBGrid4 = nullptr;  // marked titles

    // Makes a page current without the handling of a user's page change.
    void ActivatePage(TPage page);
    // The category list's height; the splitter keeps its limits.
    int CategoryListHeight() const;
    void SetCategoryListHeight(int height);

signals:
    // The user (mouse or keyboard) made another page current.
    void pageChosen(int page);
    // A cell of any of the three grids was clicked.
    void gridCellClicked();

private:
    QWidget* BuildCategoryPage(TDataSource& titles);
    QWidget* BuildAllPage(TDataSource& titles);
    QWidget* BuildMarkedPage(TDataSource& titles);
    TQORDBGrid* TitleGrid(TDataSource& titles, const char* name, int width);

    bool activatingFromProgram_ = false;
};
