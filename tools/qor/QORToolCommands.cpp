/*
 * Runs the create, info, import and export commands from a parsed command line, writing each
 * report to out. Errors are thrown as TQORToolFailure with the exit status to use. Status 2 is
 * used where the error comes before any table data or output is written, and 1 where it comes
 * during or after the writing. create settles whether an existing file may be replaced before
 * asking for any password. import reads the CSV header before opening the database. export sets
 * its filter before the output file is opened.
 */
#include "tools/qor/QORToolCommands.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "components/QORCatalogueDatabase.h"
#include "components/QORCsvReader.h"
#include "components/QORTableExporter.h"
#include "components/QORTableImporter.h"
#include "engine/core/QORException.h"
#include "engine/core/QORPageTypes.h"
#include "engine/disk/QORDiskEngine.h"
#include "tools/qor/QORDatabaseExplorer.h"
#include "tools/qor/QORPageOwnership.h"
#include "tools/qor/QORProgressBar.h"
#include "tools/qor/QORToolFailure.h"
#include "tools/qor/QORToolPassword.h"
#include "tools/qor/QORToolTable.h"

namespace {

// The reason the engine gives for not opening the file as a database, or nothing when it opens it.
// The file is opened read only: nothing in it changes.
std::optional<std::string> WhyNotADatabase(const std::string& fileName) {
    // Any engine exception while probing becomes the reason, so the refusal message can quote the
    // engine's own words.
    try {
        QORProbeDatabaseFile(fileName);
    } catch (const EQORException& e) {
        return e.Message();
    }
    return std::nullopt;
}

// Whether create may replace what is at the file's name (a dangling link counts as taken): a
// name that is taken is refused unless --force is given, and even then only a file that the
// engine opens as a database is replaced; a text file, a folder or a damaged file stays as it is.
TQORExistingFile ExistingFileChoice(const TQORToolCommandLine& line) {
    std::error_code error;
    // symlink_status does not follow links, so a link whose target is missing still counts as
    // existing. If the status cannot be read, the name is treated as free and Keep is answered.
    if (!std::filesystem::exists(std::filesystem::symlink_status(line.fileName, error)))
        return TQORExistingFile::Keep;
    if (!line.force)
        throw TQORToolFailure(2, line.fileName + ": the file exists; --force replaces a database file");
    // A file the engine cannot open, for whatever reason, is refused even with --force.
    if (const auto reason = WhyNotADatabase(line.fileName))
        throw TQORToolFailure(2, line.fileName + ": the file exists and is not a database (" + *reason +
                                     "); --force replaces only a database file");
    return TQORExistingFile::Replace;
}

} // namespace

int QORCreateDatabase(const TQORToolCommandLine& line, std::ostream& out) {
    // The existing-file check comes first, so a refused file never leads to a password prompt.
    const TQORExistingFile existing = ExistingFileChoice(line);
    if (line.catalogue) {
        QORCreateCatalogueDatabase(line.fileName, existing, QORToolPasswordForNewFile(line));
        out << "Created " << line.fileName << " with table " << kQORCatalogueTableName << "\n";
        return 0;
    }
    QORCreateDiskDatabaseFile(line.fileName, {line.pageSize, line.extentPages, line.maxConnections, existing,
                                              QORToolPasswordForNewFile(line)});
    out << "Created " << line.fileName << "\n";
    return 0;
}

int QORPrintDatabaseInfo(const TQORToolCommandLine& line, std::ostream& out) {
    TQORDatabaseExplorer db(line.fileName, QORToolPasswordForFile(line).password);
    TQORDiskPageManager& pm = db.PageManager();
    const TQORHeaderPart1& h = pm.Header();
    // The cipher number indexes kQORCipherCatalogue to print the cipher's name.
    out << "File: " << line.fileName << " (" << db.FileSize() << " bytes)\n"
        << "FormatVersion: " << h.formatVersion << "\n"
        << "PageSize: " << h.pageSize << "\n"
        << "ExtentPageCount: " << h.extentPageCount << "\n"
        << "TotalPageCount: " << h.totalPageCount << "\n"
        << "LastUsedPageNo: " << h.lastUsedPageNo << "\n"
        << "CommitCounter: " << h.commitCounter << "\n"
        << "FileState: " << int(h.fileState) << "\n"
        << "Encrypted: "
        << (pm.Encrypted() ? "yes, cipher " + std::to_string(pm.CipherID()) + " (" +
                                 std::string(kQORCipherCatalogue[pm.CipherID()].name) + ")"
                           : std::string("no"))
        << "\n"
        << "MaxConnections: " << db.SystemFiles().ActiveSessions().Connections() << "\n";

    // Pages by type; free pages by the PFS bit, whatever their stale header says.
    std::map<int, std::int64_t> byType;
    std::int64_t freePages = 0, unreadable = 0;
    // Every page lands in exactly one count. A non-system page whose used bit is clear counts as
    // free even if its header names a type. Otherwise a header that cannot be read counts as
    // unreadable, and a readable one is counted by its type.
    for (std::int32_t pageNo = 0; pageNo < db.TotalPageCount(); ++pageNo) {
        std::uint16_t type = 0;
        std::int32_t owner = -1, next = -1;
        if (!pm.FreeSpace().IsSystemPage(pageNo) && !pm.FreeSpace().IsPageUsed(pageNo))
            ++freePages;
        else if (!db.ReadPageHeader(pageNo, type, owner, next))
            ++unreadable;
        else
            ++byType[type];
    }
    out << "Pages:\n";
    for (const auto& [type, count] : byType) {
        // Types above QOR_PAGE_TABLE_INDEX print as numbers, so a stray value in a damaged header
        // still shows.
        const std::string name =
            type <= QOR_PAGE_TABLE_INDEX ? QORPageTypeName(type) : "Type " + std::to_string(type);
        out << "  " << name << ": " << count << "\n";
    }
    out << "  Free: " << freePages << "\n";
    if (unreadable) out << "  Unreadable: " << unreadable << "\n";

    // Each table's pages as its structures reach them.
    const TQORPageOwnership ownership(db);
    out << "Tables: " << db.Tables().size() << "\n";
    // ownership.Tables() is indexed by the same i as db.Tables().
    for (std::size_t i = 0; i < db.Tables().size(); ++i) {
        const TQORExploredTable& table = db.Tables()[i];
        const TQOROwnedTable& owned = ownership.Tables()[i];
        out << "  " << table.entry.name << ": ";
        // A table whose record count cannot be read still gets its page counts printed.
        if (table.mostUpdatedError.empty())
            out << table.recordCount << " records";
        else
            out << "record count unreadable (" << table.mostUpdatedError << ")";
        out << ", " << owned.TotalPages() << " pages (" << owned.PageCount(TQORPageUse::Record) << " record, "
            << owned.PageCount(TQORPageUse::Index) << " index, " << owned.PageCount(TQORPageUse::Blob)
            << " BLOB, " << owned.PageCount(TQORPageUse::TableSystem) << " system)";
        // Only the first problem is named; with 3 problems the line shows the first and "(and 2
        // more)".
        if (owned.problems)
            out << "; damaged, pages may be missing: " << owned.firstProblem
                << (owned.problems > 1 ? " (and " + std::to_string(owned.problems - 1) + " more)" : "");
        out << "\n";
    }
    out << "System pages: " << ownership.DatabasePages() << "\n";
    std::int64_t unreferenced = 0;
    for (std::int32_t pageNo = 0; pageNo < db.TotalPageCount(); ++pageNo)
        if (ownership.UsedButUnreferenced(pageNo)) ++unreferenced;
    if (unreferenced) out << "Used pages nothing references: " << unreferenced << "\n";
    // info answers 0 even when damage is shown; problems appear only in the text.
    return 0;
}

int QORImportTable(const TQORToolCommandLine& line, std::ostream& out) {
    const std::string& csvName = line.csvFileName;
    std::error_code error;
    std::ifstream in;
    // The is_regular_file test keeps folders out; a missing file or a folder leaves the stream
    // closed and gives status 2.
    if (std::filesystem::is_regular_file(csvName, error)) in.open(csvName, std::ios::binary);
    if (!in.is_open()) throw TQORToolFailure(2, csvName + ": no such file");
    // The header is read before the database is opened: a file that is not CSV changes nothing.
    TQORCsvReader reader(in);
    std::vector<TQORCsvField> header;
    try {
        if (!reader.ReadRecord(header)) throw TQORToolFailure(2, csvName + ": empty file, no header line");
    } catch (const TQORCsvError& e) {
        throw TQORToolFailure(2, csvName + ": not a CSV file (line " + std::to_string(e.Line()) + " " +
                                     e.Reason() + ")");
    }
    // The database and table are opened only after the header has been read successfully.
    TQORToolTable table(line, line.multiUser);
    TQORProgressBar bar("import", 0);
    TQORTransferResult result;
    try {
        result = TQORTableImporter(table.Session(), table.Cursor(), csvName, line.batchRows)
                     .Import(header, reader, bar.Callback());
    } catch (const TQORImportFailure& e) {
        // A refused row gives status 1 with the importer's message.
        throw TQORToolFailure(1, e.what());
    }
    bar.Finish();
    out << "Imported " << result.rows << " rows into " << line.tableName << "\n";
    return 0;
}

int QORExportTable(const TQORToolCommandLine& line, std::ostream& out) {
    TQORToolTable table(line, false);
    // A filter that does not parse fails here, before any output is written.
    if (line.filter) table.Cursor().SetFilter(*line.filter, false, false);
    TQORProgressBar bar("export", 0);
    TQORTableExporter exporter(table.Cursor());
    if (line.csvFileName.empty()) {
        exporter.Export(out, bar.Callback());
        bar.Finish();
        // The flush makes a failed write to standard output show in the stream state checked next,
        // instead of going unnoticed at exit.
        out.flush();
        if (!out) throw TQORToolFailure(1, "writing to standard output failed");
        return 0;
    }
    std::ofstream file(line.csvFileName, std::ios::binary | std::ios::trunc);
    if (!file.is_open()) throw TQORToolFailure(2, line.csvFileName + ": cannot be written");
    exporter.Export(file, bar.Callback());
    bar.Finish();
    // close flushes the file, so a write that failed during the flush shows in the stream state
    // tested next.
    file.close();
    if (!file) throw TQORToolFailure(1, line.csvFileName + ": writing failed");
    return 0;
}
