/*
 * Carries out the repair in three stages. Run holds the original exclusively and byte-copies it
 * and its companion files to FILE.repair. CopyTables then opens that copy through a temporary
 * database component and copies every table into FILE.tmp, which it creates through a second
 * component in the repaired database's session. Once the tables are copied, Run flushes FILE.tmp,
 * gives the original the second name FILE.damaged, moves its companions there and renames FILE.tmp
 * over the original. Every exception is turned into report.Error and the scratch and rebuilt files
 * are removed, so Run reports failure through its result rather than by raising.
 */
#include "components/QORDatabaseRepair.h"

#include <exception>
#include <memory>

#include "components/QORDatabase.h"
#include "components/QORTable.h"
#include "engine/core/QORException.h"
#include "engine/core/QORTableData.h"
#include "engine/disk/QORDiskEngine.h"
#include "platform/dataset/QORDatabaseError.h"
#include "platform/os/QORFileSystem.h"
#include "platform/os/QOROSFile.h"
#include "platform/os/QORRandom.h"

namespace {

// Raised by ReportProgress when the callback answers stop; Run catches it like any other failure,
// so it becomes report.Error.
constexpr const char* kTerminatedByUser = "Terminated by User.";

// Rethrows to read the message: engine exceptions give Message(), standard ones what(), anything
// else "Unknown error".
std::string ErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const EQORException& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
    }
    return "Unknown error";
}

// Removes a database file and the files that belong to it.
void DeleteDatabaseFiles(const std::string& fileName) {
    QORDeleteFile(fileName);
    for (const std::string& companion : QORDatabaseCompanionFiles(fileName))
        QORDeleteFile(companion);
}

// A name beside the original that nothing has yet: FILE.damaged, else FILE.damaged-2, ...
std::string FreeDamagedName(const std::string& original) {
    // The numbered names start at 2: with FILE.damaged and FILE.damaged-2 both taken, the loop
    // returns FILE.damaged-3.
    std::string name = original + ".damaged";
    for (int n = 2; QORFileExists(name); ++n)
        name = original + ".damaged-" + std::to_string(n);
    return name;
}

// A database component on a file of the repair, in the repaired database's session.
std::unique_ptr<TQORDatabase> RepairDatabaseOn(const std::string& prefix, const std::string& fileName,
                                               const TQORDatabase& like) {
    auto database = std::make_unique<TQORDatabase>();
    database->SetSessionName(like.GetSessionName());
    // The random suffix makes a clash with another database name in the same session unlikely; a
    // clash would make SetDatabaseName raise.
    database->SetDatabaseName(prefix + std::to_string(QORRandom(1000000)));
    database->SetDatabaseFileName(fileName);
    database->Password = like.Password;
    // Opening the damaged copy must not offer it for repair again, so the file opens as it is.
    database->SilentMode = true;
    return database;
}

} // namespace

std::int64_t TQORRepairReport::RecordsLost() const {
    std::int64_t lost = 0;
    for (const TQORRepairedTable& table : Tables)
        lost += table.RecordsLost;
    return lost;
}

TQORDatabaseRepair::TQORDatabaseRepair(TQORDatabase& database, TProgress progress)
    : database_(database), progress_(std::move(progress)) {}

// With no callback, stop stays false and the repair never stops here.
void TQORDatabaseRepair::ReportProgress(int percent) {
    bool stop = false;
    if (progress_) progress_(percent, stop);
    if (stop) throw EDatabaseError(kTerminatedByUser);
}

TQORRepairReport TQORDatabaseRepair::Run() {
    TQORRepairReport report;
    const std::string original = database_.GetDatabaseFileName();
    const std::string scratch = original + ".repair";
    const std::string rebuilt = original + ".tmp";
    try {
        // Held exclusively until the end: nobody changes the original while it is copied and
        // replaced.
        TQOROSFile hold;
        if (const int error = hold.Open(original, TQORFileAccess::Read, TQORFileShare::None,
                                        TQORFileCreation::OpenExisting))
            throw EQORException(30364, original, error, TQOROSFile::ErrorText(error));
        // Leftovers from an earlier failed repair are removed first, so the copy and the new file
        // start from nothing.
        DeleteDatabaseFiles(scratch);
        DeleteDatabaseFiles(rebuilt);
        if (!QORCopyFile(original, scratch)) throw EQORException(10105, scratch, 0);
        const std::vector<std::string> originalCompanions = QORDatabaseCompanionFiles(original);
        const std::vector<std::string> scratchCompanions = QORDatabaseCompanionFiles(scratch);
        // The two companion lists are used in parallel: the i-th name for FILE must match the i-th
        // name for FILE.repair. Missing companions are skipped.
        for (std::size_t i = 0; i < originalCompanions.size(); ++i)
            if (QORFileExists(originalCompanions[i]) &&
                !QORCopyFile(originalCompanions[i], scratchCompanions[i]))
                throw EQORException(10105, scratchCompanions[i], 0);
        // A stop answered here raises before anything has been built.
        ReportProgress(0);
        CopyTables(scratch, rebuilt, report);
        ReportProgress(100);
        // The copy is no longer needed once the tables are out of it.
        DeleteDatabaseFiles(scratch);
        // The rebuilt file must be complete on disk before it takes the original's name.
        if (!QORSyncFile(rebuilt)) throw EQORException(10105, rebuilt, 0);

        // The original keeps a second name; its journal, if it left one, goes with it, so that
        // it is never played back into the rebuilt file.
        const std::string damaged = FreeDamagedName(original);
        // The original now has a second name; after the replace below takes the original name, its
        // data remains only under damaged.
        if (!QORAddFileName(original, damaged)) throw EQORException(10105, damaged, 0);
        const std::vector<std::string> damagedCompanions = QORDatabaseCompanionFiles(damaged);
        std::vector<std::size_t> moved;
        bool replaced = false;
        try {
            // moved remembers which companions were renamed, so a failed replace can put exactly
            // those back.
            for (std::size_t i = 0; i < originalCompanions.size(); ++i) {
                if (!QORFileExists(originalCompanions[i])) continue;
                if (!QORReplaceFile(originalCompanions[i], damagedCompanions[i]))
                    throw EQORException(10105, damagedCompanions[i], 0);
                moved.push_back(i);
            }
            // An exception in the loop skips this line and leaves replaced false.
            replaced = QORReplaceFile(rebuilt, original);
        } catch (const EQORException&) {
        }
        // Undoes the renames and drops the second name, so the original is as it was; the throw
        // lets the outer catch record the error and remove the scratch and rebuilt files.
        if (!replaced) {
            for (const std::size_t i : moved)
                QORReplaceFile(damagedCompanions[i], originalCompanions[i]);
            QORDeleteFile(damaged);
            throw EQORException(10105, original, 0);
        }
        // Set only after the replace succeeded.
        report.DamagedCopy = damaged;
    } catch (...) {
        report.Error = ErrorText(std::current_exception());
        DeleteDatabaseFiles(scratch);
        DeleteDatabaseFiles(rebuilt);
    }
    return report;
}

void TQORDatabaseRepair::CopyTables(const std::string& sourceFile, const std::string& targetFile,
                                    TQORRepairReport& report) {
    // Exclusive, so nothing else opens the scratch copy while it is repaired and read.
    const std::unique_ptr<TQORDatabase> source = RepairDatabaseOn("RepairSource", sourceFile, database_);
    source->Exclusive = true;
    source->Open();
    source->Handle()->SetRepairMode(true);

    // The new file is made like the damaged one: its cipher, page size and extent.
    const std::unique_ptr<TQORDatabase> target = RepairDatabaseOn("TempDatabase", targetFile, database_);
    // Opening source replaced its creation parameters with the file's own values, so copying them
    // gives the new file those of the damaged one.
    target->CipherID = source->CipherID;
    target->PageSize = source->PageSize;
    target->ExtentPageCount = source->ExtentPageCount;
    target->MaxConnections = source->MaxConnections;
    target->CreateDatabase();

    std::vector<std::string> names;
    source->Handle()->GetTableNames(names);
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        TQORRepairedTable repaired;
        repaired.Name = names[i];
        TQORTable table;
        table.SetSessionName(source->GetSessionName());
        table.SetDatabaseName(source->GetDatabaseName());
        table.SetTableName(names[i]);
        // Forwards the copy's progress and passes stop through, so CopyTable decides how to end
        // when the user stops.
        table.OnCopyProgress = [&](TQORTable&, int percent, bool& stop) {
            if (progress_) progress_(percent, stop);
        };
        // Opening in repair mode is the table's own repair pass (its page index is rebuilt
        // when it does not add up); the copy then takes every record that can still be read.
        table.Open();
        TQORCopyTableOptions options;
        options.DestTableName = names[i];
        options.DestDatabaseFile = targetFile;
        options.Password = database_.Password;
        options.CollectErrors = true;
        // Each table gets an equal share of 0–100; with count 3 the ranges are 0–33, 33–66 and
        // 66–100. With no tables the loop never divides.
        options.ProgressFrom = i * 100 / count;
        options.ProgressTo = (i + 1) * 100 / count;
        const TQORCopyTableResult copied = table.CopyTable(options);
        repaired.RecordsCopied = copied.RecordsCopied;
        // Lost records are those the copy skipped plus those the table dropped while repairing
        // itself on open.
        repaired.RecordsLost = copied.RecordsSkipped + table.Cursor()->TableData()->RecordsLostInRepair();
        repaired.FieldsNulled = copied.FieldsNulled;
        repaired.ErrorLog = copied.ErrorLog;
        table.Close();
        report.Tables.push_back(std::move(repaired));
    }
    // Closed before Run deletes the scratch file.
    source->Close();

    // Reopened after the copy only to drop unused pages, then closed so that Run can rename the
    // file.
    target->Open();
    target->Handle()->TruncateUnusedPages();
    target->Close();
}
