#pragma once
// The main window's "Import from CSV..." and "Export to CSV...": the catalogue's Details entries
// in and out of CSV files through the same importer and exporter as the qor tool, with a progress
// dialog that can be cancelled and a summary at the end. The questions it asks (which file, which
// entries) are functions, so that tests can answer them.
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

#include "components/QORTransferProgress.h"

class QProgressDialog;
class QWidget;
class TFormMain;

class TCsvTransfer {
public:
    enum class TScope { CurrentView, WholeCatalogue };

    explicit TCsvTransfer(TFormMain& form);

    // A file to read or to write, or an empty text when the user cancels.
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> ChooseOpenFile;
    std::function<QString(QWidget* parent, const QString& title, const QString& filter)> ChooseSaveFile;
    // Which entries to export, or nothing when the user cancels.
    std::function<std::optional<TScope>(QWidget* parent)> ChooseScope;
    // The rows an import commits at once, and the rows between two looks at the progress dialog
    // (when it is drawn, events are processed and its Cancel is heard); below 1 counts as 1.
    int BatchRows = 200;

    // Asks for a file and adds its rows to Details; the current view is opened again afterwards.
    void Import();
    // Asks for the entries and a file, and writes them; a cancelled or failed export leaves any
    // file that was there as it was.
    void Export();

private:
    int Batch() const { return std::max(1, BatchRows); }
    // A progress callback that shows the rows done in dialog (label's %1) every BatchRows rows.
    TQORTransferProgress FollowIn(QProgressDialog& dialog, const QString& label) const;
    void Say(const QString& text) const;

    TFormMain& form_;
};
