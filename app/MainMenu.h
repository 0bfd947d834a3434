#pragma once
// The main window's menu bar and the actions behind its items. The window connects the actions
// it handles; items without an action in the table below keep none.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

struct TMainMenu {
    // Builds every menu into bar; owner owns the action groups.
    TMainMenu(QMenuBar& bar, QObject& owner);

    QAction* fileSaveEntry;
    QAction* fileImportCsv;
    QAction* fileExportCsv;
    QAction* filePrint;
    QAction* fileExit;

    QMenu* editMenu;
    QAction* editCut;
    QAction* editCopy;
    QAction* editPaste;
    QAction* editAddEntry;
    QAction* editDeleteEntry;
    QAction* editMarkEntry;
    QAction* editAddCategory;
    QAction* editModifyCategories;
    QAction* editFind;

    QAction* viewByCategory;
    QAction* viewAllEntries;
    QAction* viewMarkedEntries;
    QAction* viewCommon;
    QAction* viewDetails;
    QAction* viewAV;
    QAction* viewStars;
    QAction* viewMaster;

    QAction* specialPreferences;
    QAction* specialSearchNet;

    QAction* helpTutorial;
    QAction* helpMarquee;
    QAction* helpShowTipsAtStartup;
    QAction* helpShowTipNow;
    QAction* helpWebsite;
    QAction* helpAbout;
};
