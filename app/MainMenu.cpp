/*
 * Fills the menu bar with the File, Edit, View, Special and Help menus in that order and stores
 * each action in the TMainMenu field the window connects later. The menus are created by the bar
 * and the actions by their menus, while the two view action groups are parented to owner.
 */
#include "app/MainMenu.h"

namespace {

// An empty default shortcut leaves the item without one; the "&" in text marks the underlined
// access key.
QAction* Item(QMenu& menu, const QString& text, const QKeySequence& shortcut = {}) {
    QAction* action = menu.addAction(text);
    action->setShortcut(shortcut);
    return action;
}

// A group of checkable items of which exactly one is checked.
QAction* RadioItem(QMenu& menu, QActionGroup& group, const QString& text, bool checked = false) {
    QAction* action = Item(menu, text);
    action->setCheckable(true);
    action->setChecked(checked);
    group.addAction(action);
    return action;
}

} // namespace

TMainMenu::TMainMenu(QMenuBar& bar, QObject& owner) {
    QMenu& file = *bar.addMenu("&File");
    fileSaveEntry = Item(file, "&Save Entry", QKeySequence("Ctrl+S"));
    file.addSeparator();
    fileImportCsv = Item(file, "&Import from CSV...");
    fileExportCsv = Item(file, "&Export to CSV...");
    file.addSeparator();
    filePrint = Item(file, "&Print...", QKeySequence("Ctrl+P"));
    file.addSeparator();
    fileExit = Item(file, "E&xit", QKeySequence("Ctrl+Q"));

    // Only the Edit menu is kept as a menu pointer; the others are reached only through the bar.
    editMenu = bar.addMenu("&Edit");
    QMenu& edit = *editMenu;
    editCut = Item(edit, "Cu&t", QKeySequence("Ctrl+X"));
    editCopy = Item(edit, "&Copy", QKeySequence("Ctrl+C"));
    editPaste = Item(edit, "&Paste", QKeySequence("Ctrl+V"));
    edit.addSeparator();
    editAddEntry = Item(edit, "&Add New Entry");
    editDeleteEntry = Item(edit, "&Delete Current Entry");
    editMarkEntry = Item(edit, "&Mark or UnMark Current Entry", QKeySequence("Ctrl+M"));
    edit.addSeparator();
    editAddCategory = Item(edit, "Add &New Category...");
    editModifyCategories = Item(edit, "Modify &Categories...");
    edit.addSeparator();
    editFind = Item(edit, "&Find...", QKeySequence("Ctrl+F"));

    QMenu& view = *bar.addMenu("&View");
    // The list views and the pages form two separate groups, so checking a page never unchecks a
    // list view; By Category and Common start checked.
    auto* views = new QActionGroup(&owner);
    viewByCategory = RadioItem(view, *views, "By &Category", true);
    viewAllEntries = RadioItem(view, *views, "&All Entries");
    viewMarkedEntries = RadioItem(view, *views, "&Marked Entries");
    view.addSeparator();
    auto* pages = new QActionGroup(&owner);
    viewCommon = RadioItem(view, *pages, "C&ommon", true);
    viewDetails = RadioItem(view, *pages, "&Details");
    viewAV = RadioItem(view, *pages, "AV (Audio/&Video)");
    viewStars = RadioItem(view, *pages, "&Stars");
    view.addSeparator();
    // Master View is a plain item outside both groups.
    viewMaster = Item(view, "Mas&ter View...");

    QMenu& special = *bar.addMenu("&Special");
    specialPreferences = Item(special, "&Preferences...");
    specialSearchNet = Item(special, "&Search the Net...");

    QMenu& help = *bar.addMenu("&Help");
    helpTutorial = Item(help, "&Quick Tutorial...");
    helpMarquee = Item(help, "&Help using Marquee", QKeySequence(Qt::Key_F1));
    help.addSeparator();
    helpShowTipsAtStartup = Item(help, "Show 'Tip of the Day' at &Startup");
    // A lone checkable item outside any group, checked when built.
    helpShowTipsAtStartup->setCheckable(true);
    helpShowTipsAtStartup->setChecked(true);
    helpShowTipNow = Item(help, "Show 'Tip of the Day' &now...");
    help.addSeparator();
    helpWebsite = Item(help, "Marquee &Website...");
    helpAbout = Item(help, "&About Marquee...");
}
