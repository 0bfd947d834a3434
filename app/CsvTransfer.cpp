/*
 * Imports CSV rows into the catalogue table, and exports either the whole table or the window's
 * current view to a CSV file. Both paths check the main window's state, ask for a file through the
 * replaceable choosers, and show a cancellable progress dialog fed by FollowIn. Each ends with a
 * message through Say. Import closes the window's query while the table changes and reopens the
 * view afterwards, whatever the outcome. Export builds the whole CSV in memory and commits it
 * through QSaveFile only when nothing failed and nothing was cancelled.
 */
#include "app/CsvTransfer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSaveFile>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "app/FormMain.h"
#include "app/MarqueeTexts.h"
#include "components/QORCatalogueDatabase.h"
#include "components/QORCsvReader.h"
#include "components/QORLocalCursor.h"
#include "components/QORTableExporter.h"
#include "components/QORTableImporter.h"

namespace {

constexpr const char* kCsvFilter = "CSV files (*.csv);;All files (*)";

// Answers nullopt when the box is closed by Cancel or in any way other than its two export
// buttons.
std::optional<TCsvTransfer::TScope> AskScope(QWidget* parent) {
    QMessageBox box(QMessageBox::Question, kMarqueeName, "Which entries do you want to export?",
                    QMessageBox::Cancel, parent);
    QPushButton* view = box.addButton("Current View", QMessageBox::AcceptRole);
    QPushButton* all = box.addButton("Whole Catalogue", QMessageBox::AcceptRole);
    box.setDefaultButton(view);
    box.exec();
    if (box.clickedButton() == view) return TCsvTransfer::TScope::CurrentView;
    if (box.clickedButton() == all) return TCsvTransfer::TScope::WholeCatalogue;
    return std::nullopt;
}

// A cancellable progress dialog over the window that keeps the window from input while it shows.
std::unique_ptr<QProgressDialog> NewProgressDialog(QWidget* parent, const QString& label, int maximum) {
    auto dialog = std::make_unique<QProgressDialog>(label, "Cancel", 0, maximum, parent);
    dialog->setObjectName("CsvProgress");
    dialog->setWindowTitle(kMarqueeName);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->show();
    return dialog;
}

} // namespace

TCsvTransfer::TCsvTransfer(TFormMain& form)
    : ChooseOpenFile([](QWidget* parent, const QString& title, const QString& filter) {
          return QFileDialog::getOpenFileName(parent, title, QString(), filter);
      }),
      ChooseSaveFile([](QWidget* parent, const QString& title, const QString& filter) {
          return QFileDialog::getSaveFileName(parent, title, QString(), filter);
      }),
      ChooseScope(AskScope), form_(form) {}

void TCsvTransfer::Say(const QString& text) const {
    form_.Dialogs().Inform(&form_, text);
}

TQORTransferProgress TCsvTransfer::FollowIn(QProgressDialog& dialog, const QString& label) const {
    return [this, &dialog, label](std::int64_t done, std::int64_t total) {
        // Only every Batch()-th row updates the dialog. Example with a batch of 100: row 250
        // returns at once, while row 300 shows "…: 300" and, out of 1000, sets the bar to 30.
        if (done % Batch() != 0) return true;
        dialog.setLabelText(label.arg(done));
        if (total > 0) dialog.setValue(static_cast<int>(done * 100 / total));
        // Processing events lets a click on Cancel register; answering false asks the transfer to
        // stop.
        QCoreApplication::processEvents();
        return !dialog.wasCanceled();
    };
}

void TCsvTransfer::Import() {
    const QString path = ChooseOpenFile(&form_, "Import from CSV", kCsvFilter);
    if (path.isEmpty()) return;
    TQORLocalSession* session = form_.dbVideos.Handle();
    if (session == nullptr) return Say("The catalogue is not open: there is nowhere to import to.");
    // Importing is refused while an entry is being edited or inserted, because the query is closed
    // below.
    if (form_.Query1.State() == TDataSetState::Edit || form_.Query1.State() == TDataSetState::Insert)
        return Say("Save the current entry before importing.");
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    if (!in.is_open()) return Say(path + " cannot be read.");
    TQORCsvReader reader(in);
    std::vector<TQORCsvField> header;
    try {
        // The header is read before anything changes, so a missing header or a parse error ends
        // the import with the view still open.
        if (!reader.ReadRecord(header)) return Say(path + " is empty: it has no header line.");
    } catch (const TQORCsvError& e) {
        return Say(QString("%1 is not a CSV file (line %2: %3).")
                       .arg(path)
                       .arg(e.Line())
                       .arg(QString::fromStdString(e.Reason())));
    }

    // The view's query is closed while the table changes, and runs again afterwards.
    form_.Query1.Close();
    QString summary;
    try {
        TQORLocalCursor cursor(*session, kQORCatalogueTableName);
        cursor.OpenTable(nullptr, nullptr, nullptr);
        // A range of 0 to 0 makes the dialog a busy indicator, so only its label shows the count.
        const auto dialog = NewProgressDialog(&form_, "Importing entries...", 0);
        const TQORTransferResult result =
            TQORTableImporter(*session, cursor, path.toStdString(), Batch())
                .Import(header, reader, FollowIn(*dialog, "Entries imported: %1"));
        // The cancel message states that only whole batches are kept.
        summary = result.stopped
                      ? QString("The import was cancelled. Entries added: %1 (only whole batches of %2 "
                                "are kept).")
                            .arg(result.rows)
                            .arg(Batch())
                      : QString("Entries added to the catalogue: %1.").arg(result.rows);
    } catch (const TQORImportFailure& e) {
        summary = QString("The import stopped at an error:\n%1\n\nEntries added before it: %2.")
                      .arg(QString::fromStdString(e.what()))
                      .arg(e.CommittedRows());
    } catch (const std::exception& e) {
        summary = QString("The import failed:\n%1").arg(QString::fromStdString(e.what()));
    }
    // This runs after success, cancellation and failure alike, since the query was closed in every
    // case.
    form_.ReopenView();
    Say(summary);
}

void TCsvTransfer::Export() {
    if (form_.dbVideos.Handle() == nullptr)
        return Say("The catalogue is not open: there is nothing to export.");
    // The scope is asked before the file, so cancelling it opens no save dialog.
    const std::optional<TScope> scope = ChooseScope(&form_);
    if (!scope) return;
    const QString path = ChooseSaveFile(&form_, "Export to CSV", kCsvFilter);
    if (path.isEmpty()) return;
    // The file is written under another name and takes its own only when the export is complete.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Say(path + " cannot be written: " + file.errorString());

    std::ostringstream out;
    TQORTransferResult result;
    try {
        // The view's rows come from a query of their own, so that the window's record stays current.
        TQORQuery view;
        std::unique_ptr<TQORLocalCursor> table;
        TQORLocalCursor* cursor = nullptr;
        if (*scope == TScope::CurrentView) {
            view.SetDatabaseName(form_.dbVideos.GetDatabaseName());
            view.SetSQL(form_.Query1.SQL());
            // Uses the window's SQL and parameters, so the export sees the same rows through a
            // cursor of its own.
            view.Params().AssignValues(form_.Query1.Params());
            view.SetRequestLive(true);
            view.Open();
            cursor = view.Cursor();
        } else {
            // The whole catalogue is read straight from the table.
            table = std::make_unique<TQORLocalCursor>(*form_.dbVideos.Handle(), kQORCatalogueTableName);
            table->OpenTable(nullptr, nullptr, nullptr);
            cursor = table.get();
        }
        const auto dialog = NewProgressDialog(&form_, "Exporting entries...", 100);
        // The rows go into the string stream; the target file is not touched until the commit
        // below.
        result = TQORTableExporter(*cursor).Export(out, FollowIn(*dialog, "Entries exported: %1"));
    } catch (const std::exception& e) {
        // Discarding the write leaves any existing file at the path unchanged.
        file.cancelWriting();
        return Say(QString("The export failed:\n%1").arg(QString::fromStdString(e.what())));
    }
    if (result.stopped) {
        file.cancelWriting();
        return Say("The export was cancelled: " + path + " was not written.");
    }
    const std::string text = out.str();
    // A short write or a failed commit is reported with QSaveFile's error; only a successful
    // commit replaces the target.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.commit())
        return Say(path + " cannot be written: " + file.errorString());
    Say(QString("Entries written to %1: %2.").arg(path).arg(result.rows));
}
