/*
 * Builds the catalogue's main window and routes every browse view through one live query, Query1,
 * which DataSource2 hands to both the browse pages and the entry pages. The constructor builds the
 * widgets, menus, dialogs and signal wiring, then opens the catalogue database. The first showing
 * restores stored state, creates the find window and opens the start-up view, and a single-shot
 * timer later brings up the tip of the day. View handlers replace Query1's text through OpenView
 * and then refresh the status bar, whose count panel keeps its last prefix so ReopenView can
 * rewrite it. Closing saves the stored state.
 */
#include "app/FormMain.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QVBoxLayout>
#include <optional>

#include "app/AVPage.h"
#include "app/BrowsePages.h"
#include "app/CatalogueOpening.h"
#include "app/CategoryList.h"
#include "app/CommonPage.h"
#include "app/CsvTransfer.h"
#include "app/DetailsPage.h"
#include "app/EntryCommands.h"
#include "app/EntryPages.h"
#include "app/FormAbout.h"
#include "app/FormFind.h"
#include "app/FormInternet.h"
#include "app/FormMaster.h"
#include "app/FormPrefs.h"
#include "app/FormPrintPrefs.h"
#include "app/InternetAddresses.h"
#include "app/MainFormStorage.h"
#include "app/MainMenu.h"
#include "app/MarqueeTexts.h"
#include "app/PrefixSearch.h"
#include "platform/dataset/QORField.h"
#include "platform/dataset/QORParams.h"
#include "platform/widgets/QORDBEdit.h"
#include "platform/widgets/QORShowDataSetError.h"
#include "platform/widgets/QORTipDialog.h"

namespace {

// The start-up view has no ORDER BY, so rows come in whatever order the database returns; the
// other views sort by title or filter on a column.
constexpr const char* kStartUpSQL = "select * from details";
// :theCat is this text's only parameter, and OpenView sets it through Params()[0], so it must stay
// the first parameter.
constexpr const char* kCategorySQL = "select * from details WHERE Category=:theCat ORDER BY title";
constexpr const char* kAllEntriesSQL = "select * from details ORDER BY title";
constexpr const char* kMarkedSQL = "select * from details WHERE Marked = True";

// Client size in pixels; the constructor adds the menu bar's height to the height before fixing
// the window size.
constexpr int kClientWidth = 711;
constexpr int kClientHeight = 578;
// Delay of Timer1, started by FirstShow, before TimerFired runs.
constexpr int kSplashMilliseconds = 1500;
// Help topic shown by Help > Tutorial and on a first start.
constexpr int kTutorialTopic = 50;

} // namespace

TFormMain::TFormMain(TOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)), help_(options_.helpFolder, options_.open) {
    setObjectName("FormMain");
    setWindowTitle(kMarqueeName);
    // Only title, system menu, minimize and close hints are given, so there is no maximize button,
    // in step with the fixed size set further down.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    dbVideos.SetName("dbVideos");
    // Query1 below names the same database, videos, as dbVideos.
    dbVideos.SetDatabaseName("videos");
    dbVideos.SetSessionName("Default");
    Query1.SetName("Query1");
    Query1.SetDatabaseName("videos");
    Query1.SetRequestLive(true);
    Query1.SetFiltered(true);
    // This is only the initial text; the query is not opened until FirstShow, after OpenDatabase
    // has run.
    Query1.SetSQL({kStartUpSQL});
    // statusState is created later, in BuildStatusBar, but the handler only reads it when a post
    // happens.
    Query1.AfterPost = [this](TDataSet&) { statusState->setText("Database updated..."); };
    DataSource2.SetName("DataSource2");
    // Both page sets below share DataSource2, so reopening or moving Query1 updates the browse
    // grid and the entry editors together.
    DataSource2.SetDataSet(&Query1);

    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);
    // BuildToolPanel fills the eight button pointers that the loop below reads, so it must run
    // first.
    BuildToolPanel();
    auto* tools = new QHBoxLayout;
    for (QToolButton* button :
         {butSave, butNew, butTrash, butMark, butFind, butSearchNet, butMaster, butPrint})
        tools->addWidget(button);
    layout->addLayout(tools);
    auto* pages = new QHBoxLayout;
    browsePages = new TBrowsePages(DataSource2);
    entryPages = new TEntryPages(DataSource2, SavedRunTime);
    // Stretch factors 0 and 1 give any spare width to the entry pages.
    pages->addWidget(browsePages, 0);
    pages->addWidget(entryPages, 1);
    layout->addLayout(pages, 1);
    setCentralWidget(central);

    FormAbout = new TFormAbout(this);
    // The menu must exist before ConnectMenu and ConnectCommands, which connect to its actions.
    menu = std::make_unique<TMainMenu>(*menuBar(), *this);
    csvTransfer = std::make_unique<TCsvTransfer>(*this);
    BuildStatusBar();
    ConnectMenu();
    PopupMenu1 = new QMenu(this);
    popupAddCategory = PopupMenu1->addAction("Add New Category...");
    popupModifyCategories = PopupMenu1->addAction("Modify Categories...");
    // The pop-up gets only Add connected here; Modify Categories opens the preferences dialog in
    // the loop below.
    browsePages->lbCats->SetPopupMenu(PopupMenu1);
    connect(popupAddCategory, &QAction::triggered, this, &TFormMain::AddCategoryFromPopup);

    TipsDlg = new TQORTipDialog(this);
    TipsDlg->setObjectName("TipsDlg");
    TipsDlg->SetCaption("Tip of the day");
    TipsDlg->SetTitle("MRQ4100 Tips");
    QStringList tips;
    for (const std::string& tip : MarqueeTips())
        tips << QString::fromStdString(tip);
    TipsDlg->SetTips(tips);
    // Tips come in random order; showing at start-up starts off here and is what TimerFired
    // consults.
    TipsDlg->SetRandom(true);
    TipsDlg->SetShowAtStartup(false);

    FormPrefs = new TFormPrefs(*this);
    // All four actions open the same preferences dialog, whose first tab manages categories.
    for (QAction* item :
         {menu->specialPreferences, menu->editAddCategory, menu->editModifyCategories, popupModifyCategories})
        connect(item, &QAction::triggered, FormPrefs, &QDialog::open);
    FormMaster = new TFormMaster(this);
    // OpenDatabase runs only later in this constructor, so the table opens here only if dbVideos
    // is already connected; otherwise the master window opens it when shown.
    if (dbVideos.GetConnected()) FormMaster->OpenTable();
    FormInternet = new TFormInternet(*this);
    commands_ = std::make_unique<TEntryCommands>(*this);
    // ConnectCommands needs commands_, FormMaster and FormInternet, so it runs after all three
    // exist.
    ConnectCommands();
    storage_ = std::make_unique<TMainFormStorage>(*this);

    // Single-shot, so the splash delay fires once per start.
    Timer1.setSingleShot(true);
    Timer1.setInterval(kSplashMilliseconds);
    connect(&Timer1, &QTimer::timeout, this, &TFormMain::TimerFired);

    connect(browsePages->lbCats, &TCategoryList::buttonReleased, this, &TFormMain::CategoryReleased);
    // Switching to the All or Marked tab reruns that view's query; the category tab waits for a
    // release in the list.
    connect(browsePages, &TBrowsePages::pageChosen, this, [this](int page) {
        if (page == TBrowsePages::AllPage) ShowAllEntries(true);
        if (page == TBrowsePages::MarkedPage) ShowMarkedEntries();
    });
    connect(browsePages, &TBrowsePages::gridCellClicked, entryPages, &TEntryPages::UpdateBanners);
    // Typing in the browse find box moves to a matching title within the current view.
    connect(browsePages->editFind1, &QLineEdit::textChanged, this, &TFormMain::QuickSearch);
    connect(entryPages, &QTabWidget::currentChanged, this, &TFormMain::ShowEntryPage);

    // The client area below the menu bar; taller when the desktop's fonts need more room.
    setFixedSize(kClientWidth, std::max(kClientHeight + menuBar()->sizeHint().height(), sizeHint().height()));
    // With no primary screen the window keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    // A note about a created catalogue or added indexes is only kept in openingNote_ here;
    // FirstShow puts it in the status bar.
    OpenDatabase(options_.cataloguePath);
    // Its report tables open on the catalogue as it is created.
    FormPrintPrefs = new TFormPrintPrefs(*this);
    // Print is connected only after FormPrintPrefs exists, because PrintCommand opens it.
    connect(butPrint, &QToolButton::clicked, this, &TFormMain::PrintCommand);
    connect(menu->filePrint, &QAction::triggered, this, &TFormMain::PrintCommand);
}

TFormMain::~TFormMain() {
    // The report tables go before the database they use.
    delete FormPrintPrefs;
    // Query1 is closed before dbVideos, the database it runs on.
    Query1.Close();
    dbVideos.Close();
}

void TFormMain::BuildToolPanel() {
    // The button field is a reference to a member pointer, so assigning entry.button fills
    // butSave, butNew and the others directly.
    struct TButton {
        QToolButton*& button;
        const char* name;
        const char* caption;
        const char* hint;
        QStyle::StandardPixmap glyph;
    };
    const TButton buttons[] = {
        {butSave, "butSave", "Save Database", "Save the current Entry", QStyle::SP_DialogSaveButton},
        {butNew, "butNew", "New Video", "Insert a New Entry", QStyle::SP_FileIcon},
        {butTrash, "butTrash", "Trash Video", "Delete the selected Entry", QStyle::SP_TrashIcon},
        {butMark, "butMark", "Mark Video", "Mark and UnMark the selected Entry",
         QStyle::SP_DialogApplyButton},
        {butFind, "butFind", "Find Video", "Find an Entry", QStyle::SP_FileDialogContentsView},
        {butSearchNet, "butSearchNet", "Search the Net",
         "Opens the Online Internet Movie Database search dialog box.", QStyle::SP_DriveNetIcon},
        {butMaster, "butMaster", "Master View", "Simple Master view of all Entries",
         QStyle::SP_FileDialogDetailedView},
        {butPrint, "butPrint", "Print", "Opens the Print Dialog box", QStyle::SP_DialogYesButton},
    };
    for (const TButton& entry : buttons) {
        entry.button = new QToolButton;
        entry.button->setObjectName(entry.name);
        entry.button->setText(entry.caption);
        entry.button->setToolTip(entry.hint);
        entry.button->setIcon(style()->standardIcon(entry.glyph));
        entry.button->setIconSize(QSize(32, 32));
        entry.button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        entry.button->setAutoRaise(true);
        // The expanding horizontal policy lets the buttons share the toolbar row's width.
        entry.button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    }
}

// Panel 0 shows a prefix plus the view's record count and panel 1 a state message; stretch 1 gives
// panel 1 the remaining width.
void TFormMain::BuildStatusBar() {
    statusCount = new QLabel("Entry status...");
    statusCount->setObjectName("StatusBarPanel0");
    // Plain text, so category names and other text from the data are never read as rich text.
    statusCount->setTextFormat(Qt::PlainText);
    statusCount->setMinimumWidth(150);
    statusState = new QLabel("Ready...");
    statusState->setObjectName("StatusBarPanel1");
    statusState->setTextFormat(Qt::PlainText);
    statusState->setMinimumWidth(50);
    statusBar()->addWidget(statusCount, 0);
    statusBar()->addWidget(statusState, 1);
    statusBar()->setSizeGripEnabled(false);
}

void TFormMain::ConnectCommands() {
    TMainMenu& m = *menu;
    // Each command has a tool button and a menu item.
    const auto bind = [this](QToolButton* button, QAction* item, void (TEntryCommands::*command)()) {
        // The member pointer is called on commands_ when the signal fires, e.g.
        // &TEntryCommands::Save runs commands_->Save().
        const auto run = [this, command] { (commands_.get()->*command)(); };
        connect(button, &QToolButton::clicked, this, run);
        connect(item, &QAction::triggered, this, run);
    };
    bind(butSave, m.fileSaveEntry, &TEntryCommands::Save);
    bind(butNew, m.editAddEntry, &TEntryCommands::New);
    bind(butTrash, m.editDeleteEntry, &TEntryCommands::Trash);
    bind(butMark, m.editMarkEntry, &TEntryCommands::Mark);
    // The common page's own Mark button runs the same command as the tool button and menu item.
    connect(entryPages->common, &TCommonPage::markClicked, this, [this] { commands_->Mark(); });
    connect(butFind, &QToolButton::clicked, this, &TFormMain::ShowFind);
    connect(m.editFind, &QAction::triggered, this, &TFormMain::ShowFind);
    // Raising as well as showing brings an already open master window to the front.
    const auto showMaster = [this] {
        FormMaster->show();
        FormMaster->raise();
    };
    connect(butMaster, &QToolButton::clicked, this, showMaster);
    connect(m.viewMaster, &QAction::triggered, this, showMaster);
    connect(butSearchNet, &QToolButton::clicked, FormInternet, &QDialog::open);
    connect(m.specialSearchNet, &QAction::triggered, FormInternet, &QDialog::open);
    connect(entryPages->details->butSummaryFromNet, &QPushButton::clicked, this,
            &TFormMain::SearchTitleOnNet);
    connect(entryPages->av->butPlay, &QPushButton::clicked, this, &TFormMain::PlayClip);
    // The common page gets its category names from the browse list at the moment it calls this
    // function, not from a copy taken here.
    entryPages->common->Categories = [this] { return browsePages->lbCats->Categories(); };
}

void TFormMain::ConnectMenu() {
    TMainMenu& m = *menu;
    connect(m.fileImportCsv, &QAction::triggered, this, [this] { csvTransfer->Import(); });
    connect(m.fileExportCsv, &QAction::triggered, this, [this] { csvTransfer->Export(); });
    connect(m.fileExit, &QAction::triggered, this, &QWidget::close);
    // The clipboard items are re-checked each time the Edit menu opens.
    connect(m.editMenu, &QMenu::aboutToShow, this, &TFormMain::UpdateClipboardItems);
    // Cut, Copy and Paste are passed by slot name to whichever widget has focus.
    connect(m.editCut, &QAction::triggered, this, [this] { SendToFocus("cut"); });
    connect(m.editCopy, &QAction::triggered, this, [this] { SendToFocus("copy"); });
    connect(m.editPaste, &QAction::triggered, this, [this] { SendToFocus("paste"); });

    connect(m.viewByCategory, &QAction::triggered, this,
            [this] { browsePages->ActivatePage(TBrowsePages::CategoryPage); });
    connect(m.viewAllEntries, &QAction::triggered, this, [this] {
        // The view is rerun only if the All page is current after ActivatePage returns.
        browsePages->ActivatePage(TBrowsePages::AllPage);
        if (browsePages->currentIndex() == TBrowsePages::AllPage) ShowAllEntries(true);
    });
    connect(m.viewMarkedEntries, &QAction::triggered, this, [this] {
        browsePages->ActivatePage(TBrowsePages::MarkedPage);
        if (browsePages->currentIndex() == TBrowsePages::MarkedPage) ShowMarkedEntries();
    });
    const std::pair<QAction*, int> entryItems[] = {{m.viewCommon, TEntryPages::CommonPage},
                                                   {m.viewDetails, TEntryPages::DetailsPage},
                                                   {m.viewAV, TEntryPages::AVPage},
                                                   {m.viewStars, TEntryPages::StarsPage}};
    // Each View menu page item selects its entry tab; ShowEntryPage keeps the checks in step the
    // other way.
    for (const auto& [action, page] : entryItems)
        connect(action, &QAction::triggered, this, [this, page] { entryPages->setCurrentIndex(page); });

    connect(m.helpTutorial, &QAction::triggered, this, [this] { help_.ShowTopic(kTutorialTopic); });
    connect(m.helpMarquee, &QAction::triggered, this, [this] { help_.ShowMain(); });
    connect(m.helpShowTipsAtStartup, &QAction::triggered, this,
            [this](bool checked) { TipsDlg->SetShowAtStartup(checked); });
    connect(m.helpShowTipNow, &QAction::triggered, this, [this] { TipsDlg->open(); });
    connect(m.helpAbout, &QAction::triggered, FormAbout, &QDialog::open);
    // The website address goes to the same opener as the clip and title search, which a test can
    // replace.
    connect(m.helpWebsite, &QAction::triggered, this, [this] { options_.open(QUrl(kMarqueeWebsite)); });
}

void TFormMain::OpenDatabase(const std::string& path) {
    try {
        // OpenCatalogue reports which of three outcomes happened; only Created and IndexesAdded
        // leave a note for FirstShow.
        switch (OpenCatalogue(dbVideos, path)) {
        case TCatalogueOpening::Created:
            openingNote_ = "Created an empty catalogue: " + QString::fromStdString(path);
            break;
        case TCatalogueOpening::IndexesAdded:
            openingNote_ = "Indexes for faster views added to the catalogue";
            break;
        case TCatalogueOpening::Opened:
            break;
        }
    } catch (const std::exception& error) {
        // The window still opens, with the database closed; the views stay empty.
        QORShowDataSetError(this, error);
    }
}

bool TFormMain::OpenView(const char* sql, const std::string* parameter) {
    try {
        // The same text with another parameter value runs again too.
        Query1.Close();
        Query1.SetSQL({sql});
        // Only the first parameter is set, e.g. with the category text and SelectedCategory
        // "Drama", :theCat is bound to Drama.
        if (parameter) Query1.Params()[0].SetAsString(*parameter);
        // Asked for again on each open, since Close and SetSQL happen first.
        Query1.SetRequestLive(true);
        Query1.Open();
        return true;
    } catch (const std::exception& error) {
        // Closing on failure makes ViewCount report 0 instead of the count of the earlier view.
        Query1.Close();
        QORShowDataSetError(this, error);
        return false;
    }
}

int TFormMain::ViewCount() const {
    // 0 whenever the query is closed, e.g. after a failed OpenView or before the catalogue opened.
    return Query1.Active() ? Query1.RecordCount() : 0;
}

void TFormMain::SetStatus(const QString& count, const QString& state) {
    // The prefix is kept so ReopenView can rebuild panel 0, e.g. "Marked Entries: " with 7 rows
    // shows "Marked Entries: 7".
    countPrefix_ = count;
    statusCount->setText(count + QString::number(ViewCount()));
    statusState->setText(state);
}

void TFormMain::CategoryReleased(Qt::MouseButton button) {
    TCategoryList& list = *browsePages->lbCats;
    // A right-button release first makes row 0 current, so a right click shows the first category,
    // not the one under the pointer.
    if (button == Qt::RightButton && list.count() > 0) list.setCurrentRow(0);
    // A release over the list's empty area, or on an empty list, has nothing to show.
    const QListWidgetItem* item = list.currentItem();
    if (item == nullptr || !item->isSelected()) return;
    // Kept in SelectedCategory, which is also the bound parameter value; PrintCommand overwrites
    // it later.
    SelectedCategory = item->text().toStdString();
    OpenView(kCategorySQL, &SelectedCategory);
    SetStatus("Entries in Category: ", "Ready...");
    entryPages->StartDetailsBanner(TEntryPages::TBannerScope::AllBanners);
}

void TFormMain::ShowAllEntries(bool focusSearch) {
    if (focusSearch) {
        // The blocker keeps clear() from emitting textChanged, so QuickSearch does not run against
        // the old view.
        const QSignalBlocker quiet(browsePages->editFind1);
        browsePages->editFind1->clear();
    }
    OpenView(kAllEntriesSQL);
    SetStatus("Total Entries: ", "Ready... ");
    if (focusSearch) browsePages->editFind1->setFocus();
}

void TFormMain::ShowMarkedEntries() {
    OpenView(kMarkedSQL);
    SetStatus("Marked Entries: ", "Ready... ");
    entryPages->StartDetailsBanner(TEntryPages::TBannerScope::DetailsOnly);
}

void TFormMain::QuickSearch(const QString& text) {
    // With no open view there is nothing to search; otherwise LocatePrefix is given the title
    // field and the text, and the banners follow the new current row.
    if (!Query1.Active()) return;
    LocatePrefix(this, Query1, "title", text);
    entryPages->UpdateBanners();
}

void TFormMain::ShowEntryPage(int page) {
    const std::pair<QAction*, int> items[] = {{menu->viewCommon, TEntryPages::CommonPage},
                                              {menu->viewDetails, TEntryPages::DetailsPage},
                                              {menu->viewAV, TEntryPages::AVPage},
                                              {menu->viewStars, TEntryPages::StarsPage}};
    // A page index with no menu item leaves the checks unchanged.
    for (const auto& [action, index] : items)
        if (index == page) action->setChecked(true);
}

void TFormMain::AddCategoryFromPopup() {
    const std::optional<QString> category =
        options_.dialogs.AskText(this, "Add New Category", "Enter the new Category name");
    // Cancelling and an empty name are treated alike; a name is added to the browse list only, and
    // the preferences list is recopied from it whenever that dialog shows.
    if (!category || category->isEmpty()) {
        options_.dialogs.Inform(this, "New Category creation cancelled...");
        return;
    }
    browsePages->lbCats->AddCategory(*category);
}

void TFormMain::PrintCommand() {
    // With no open view, or an empty one, both fields become empty strings.
    const bool current = Query1.Active() && !Query1.IsEmpty();
    SelectedCategory = current ? Query1.FieldByName("Category").AsString() : std::string();
    SelectedTitle = current ? Query1.FieldByName("Title").AsString() : std::string();
    FormPrintPrefs->open();
}

void TFormMain::ShowFind() {
    // Query1 is switched to all entries in title order before the find window, created on the
    // first showing, is brought to the front.
    OpenView(kAllEntriesSQL);
    SetStatus("Total Entries: ", "Ready... ");
    FormFind->show();
    FormFind->raise();
    FormFind->activateWindow();
}

void TFormMain::SearchTitleOnNet() {
    // The title comes from the entry page's editor, not from Query1; TitleSearchAddress turns it
    // into the search address.
    const QString title = entryPages->db_Title->text();
    if (title.isEmpty()) {
        options_.dialogs.Inform(this, "No title selected to search for.");
        return;
    }
    options_.open(TitleSearchAddress(title));
}

void TFormMain::PlayClip() {
    const QFileInfo clip(entryPages->av->dbEditMMFile->text());
    // isFile is false both for a missing path and for a directory, and both get the same message.
    if (!clip.isFile()) {
        options_.dialogs.Inform(this, "Cannot locate the Media Clip file: " + clip.fileName() +
                                          ". Please check the file location and try again.");
        return;
    }
    // Handed over as a document to open, never run as a program.
    if (!options_.open(QUrl::fromLocalFile(clip.absoluteFilePath())))
        options_.dialogs.Inform(this, "There was a problem accessing the media file.");
}

void TFormMain::ReopenView() {
    // Without a connected database the count panel is left untouched; after a failed reopen it
    // shows the last prefix with 0.
    if (!dbVideos.GetConnected()) return;
    try {
        Query1.Close();
        Query1.Open();
    } catch (const std::exception& error) {
        Query1.Close();
        QORShowDataSetError(this, error);
    }
    statusCount->setText(countPrefix_ + QString::number(ViewCount()));
}

void TFormMain::UpdateClipboardItems() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    // Missing MIME data counts as no text.
    const bool text = data != nullptr && data->hasText();
    for (QAction* action : {menu->editCut, menu->editCopy, menu->editPaste})
        action->setEnabled(text);
}

void TFormMain::SendToFocus(const char* slot) {
    // invokeMethod calls the slot by name; a focused widget without that slot gets nothing done,
    // and with no focus widget nothing is called.
    if (QWidget* focus = QApplication::focusWidget()) QMetaObject::invokeMethod(focus, slot);
}

void TFormMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // shown_ limits the set-up to the first showing; later show events only run the base handler.
    if (shown_) return;
    shown_ = true;
    storage_->Restore();
    // Made after Restore, so the find window starts with the restored captions.
    FormFind = new TFormFind(*this);
    FirstShow();
}

void TFormMain::FirstShow() {
    Timer1.start();
    if (dbVideos.GetConnected() && OpenView(kStartUpSQL))
        statusCount->setText("Total Entries: " + QString::number(ViewCount()));
    // The opening note replaces "Ready..." in the state panel.
    if (!openingNote_.isEmpty()) statusState->setText(openingNote_);
    // TakeFirstStart decides whether the tutorial topic opens on this start.
    if (storage_->TakeFirstStart()) help_.ShowTopic(kTutorialTopic);
}

void TFormMain::TimerFired() {
    Timer1.stop();
    emit splashTimeOver();
    // When tips at start-up are off, the Help menu's check is cleared so it matches the dialog's
    // flag.
    if (TipsDlg->ShowAtStartup())
        TipsDlg->open();
    else
        menu->helpShowTipsAtStartup->setChecked(false);
}

void TFormMain::closeEvent(QCloseEvent* event) {
    // Stored state is saved before the base handler closes the window.
    storage_->Save();
    QMainWindow::closeEvent(event);
}
