#pragma once
// The main window: the catalogue's database component and the main query every view runs
// through, the tool buttons, menus and status bar, the left-hand views and the right-hand entry
// pages. It opens the catalogue when created and the first view when first shown.
#include <QLabel>
#include <QMainWindow>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>

#include "app/HelpRouter.h"
#include "app/SettingsFiles.h"
#include "app/ShellOpener.h"
#include "app/UserDialogs.h"
#include "components/QORDatabase.h"
#include "components/QORQuery.h"
#include "platform/dataset/QORDataSource.h"

class TBrowsePages;
class TCsvTransfer;
class TEntryCommands;
class TFormAbout;
class TFormFind;
class TFormInternet;
class TFormMaster;
class TFormPrefs;
class TFormPrintPrefs;
class TEntryPages;
class TMainFormStorage;
struct TMainMenu;
class TQORTipDialog;

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    struct TOptions {
        std::string cataloguePath;
        std::string helpFolder;
        // The desktop's unless a test replaces them.
        TShellOpener open = DesktopShellOpener();
        TUserDialogs dialogs = TUserDialogs::Desktop();
    };

    explicit TFormMain(TOptions options, QWidget* parent = nullptr);
    ~TFormMain() override;

    // Application-wide state of the run.
    std::string SelectedCategory;
    std::string SelectedTitle;
    std::string SavedRunTime;

    TQORDatabase dbVideos;
    TQORQuery Query1;
    TDataSource DataSource2;

    TBrowsePages* browsePages = nullptr;
    TEntryPages* entryPages = nullptr;
    std::unique_ptr<TMainMenu> menu;
    // What "Import from CSV..." and "Export to CSV..." run.
    std::unique_ptr<TCsvTransfer> csvTransfer;
    QToolButton* butSave = nullptr;
    QToolButton* butNew = nullptr;
    QToolButton* butTrash = nullptr;
    QToolButton* butMark = nullptr;
    QToolButton* butFind = nullptr;
    QToolButton* butSearchNet = nullptr;
    QToolButton* butMaster = nullptr;
    QToolButton* butPrint = nullptr;
    QMenu* PopupMenu1 = nullptr; // the category list's pop-up menu
    QAction* popupAddCategory = nullptr;
    QAction* popupModifyCategories = nullptr;
    QLabel* statusCount = nullptr; // panel 0
    QLabel* statusState = nullptr; // panel 1
    TQORTipDialog* TipsDlg = nullptr;
    TFormAbout* FormAbout = nullptr;
    TFormPrefs* FormPrefs = nullptr;
    TFormMaster* FormMaster = nullptr;
    TFormPrintPrefs* FormPrintPrefs = nullptr;
    TFormInternet* FormInternet = nullptr;
    TFormFind* FormFind = nullptr; // made at the first showing, with the custom captions restored
    // Fires once, 1500 ms after the window is first shown; Marquee's start-up closes the splash
    // window then (TimerFired).
    QTimer Timer1;

    const TUserDialogs& Dialogs() const { return options_.dialogs; }
    TEntryCommands& Commands() { return *commands_; }
    const THelpRouter& Help() const { return help_; }
    const TShellOpener& Opener() const { return options_.open; }
    TSettingsFiles& Settings() { return settings_; }

    // The view handlers, as the mouse, the tabs and the menus start them.
    void CategoryReleased(Qt::MouseButton button);
    void ShowAllEntries(bool focusSearch);
    void ShowMarkedEntries();
    void QuickSearch(const QString& text);
    // What the 1500 ms timer does besides closing the splash window: the tip of the day.
    void TimerFired();
    // Enables "Cut", "Copy" and "Paste" exactly when the clipboard holds text.
    void UpdateClipboardItems();
    // "Find Video": all entries in title order, then the find window.
    void ShowFind();
    // "View Summary from Net...": the current title searched on the web.
    void SearchTitleOnNet();
    // "Play": the clip file handed to the desktop's player.
    void PlayClip();
    // Replaces Query1's text, sets its parameter when given, asks for a live result and opens it.
    // An error is shown and leaves the query closed.
    bool OpenView(const char* sql, const std::string* parameter = nullptr);
    // The pop-up's "Add New Category...": asks for a name and adds it to the category list.
    void AddCategoryFromPopup();
    // Runs the current view's query again (its table changed underneath it) and shows its new count.
    void ReopenView();
    // Takes the current entry's title and category (empty without one) and opens the print dialog.
    void PrintCommand();

signals:
    // Emitted by TimerFired, after the tip handling.
    void splashTimeOver();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolPanel();
    void BuildStatusBar();
    void ConnectMenu();
    void ConnectCommands();
    void OpenDatabase(const std::string& path);
    void SetStatus(const QString& count, const QString& state);
    int ViewCount() const;
    void ShowEntryPage(int page);
    void FirstShow();
    void SendToFocus(const char* slot);

    TOptions options_;
    THelpRouter help_;
    TSettingsFiles settings_{*this};
    std::unique_ptr<TMainFormStorage> storage_;
    std::unique_ptr<TEntryCommands> commands_;
    bool shown_ = false;
    // The status bar's text before the view's count.
    QString countPrefix_ = "Total Entries: ";
    QString openingNote_;
};
