#include "components/QORCatalogueDatabase.h"

#include <filesystem>
#include <utility>

#include "components/QORLocalCursor.h"
#include "components/QORLocalSession.h"
#include "engine/core/QORException.h"
#include "engine/core/QORUndoGuard.h"

TQORFieldDefs QORCatalogueFields() {
    // In the master view's column order; 0 marks the memo and the Boolean. Rated holds 30
    // characters: its longest offered rating, "NC-17 - No Children under 17", has 28.
    const std::pair<const char*, int> columns[] = {
        {"Title", 50},     {"Category", 30}, {"Director", 20}, {"Producer", 20}, {"Format", 20},
        {"Runtime", 20},   {"User1", 30},    {"User2", 30},    {"User3", 30},    {"User4", 30},
        {"Rated", 30},     {"Rating", 20},   {"Summary", 0},   {"Star1", 30},    {"Star2", 30},
        {"Star3", 30},     {"Star4", 30},    {"Year", 20},     {"Speed", 20},    {"Sound", 20},
        {"Close_cap", 20}, {"Content", 20},  {"Price", 20},    {"Marked", 0},    {"Multiset", 20},
        {"Tapes", 20},     {"Av_clip", 20},  {"Picture", 20},  {"Surround", 20}, {"Clipfile", 100},
        {"Display", 20},   {"ID", 20}};
    TQORFieldDefs fields;
    for (const auto& [name, size] : columns) {
        const std::string column = name;
        if (column == "Summary")
            fields.AddField(name, fdtMemo);
        else if (column == "Marked")
            fields.AddField(name, fdtLogical);
        else
            fields.AddField(name, fdtString, size);
    }
    return fields;
}

TQORIndexDefs QORCatalogueIndexes() {
    TQORIndexDefs indexes;
    auto& byTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byTitle.Name = "ByTitle";
    byTitle.Columns.push_back({"Title", false, true, 50});
    auto& byCategory = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byCategory.Name = "ByCategory";
    byCategory.Columns.push_back({"Category", false, true, 30});
    byCategory.Columns.push_back({"Title", false, true, 50});
    // The views' ORDER BY title compares with case: these give that order without a temporary
    // index, the category view as the range of one category. The indexes above serve the quick
    // title search and look-ups, which ignore case.
    auto& byExactTitle = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byExactTitle.Name = "ByExactTitle";
    byExactTitle.Columns.push_back({"Title", false, false, 50});
    auto& byExactCategory = static_cast<TQORIndexDef&>(indexes.AddCreated());
    byExactCategory.Name = "ByExactCategory";
    byExactCategory.Columns.push_back({"Category", false, false, 30});
    byExactCategory.Columns.push_back({"Title", false, false, 50});
    return indexes;
}

TQORConstraintDefs QORCatalogueConstraints() {
    TQORConstraintDefs constraints;
    auto title = std::make_unique<TQORConstraintDefNotNull>();
    title->TableName = kQORCatalogueTableName;
    title->TargetName = "Title";
    constraints.Add(std::move(title));
    return constraints;
}

void QORCreateCatalogueDatabase(const std::string& path, TQORExistingFile existing,
                                const TQORDatabasePassword& password) {
    TQORLocalSession session;
    session.DatabaseName = "videos";
    session.DatabaseFileName = path;
    session.Password = password.password;
    session.CipherID = password.cipherID;
    session.CreateDatabase(existing);
    // A file without the catalogue's table is no catalogue: a failure takes it away again.
    const TQORUndoGuard removeFile([&] {
        session.SetConnected(false);
        std::filesystem::remove(path);
    });
    TQORLocalCursor cursor(session, kQORCatalogueTableName);
    cursor.CreateTable(QORCatalogueFields(), QORCatalogueIndexes(), QORCatalogueConstraints());
}

int QORAddMissingCatalogueIndexes(TQORLocalSession& session) {
    TQORLocalCursor cursor(session, kQORCatalogueTableName);
    cursor.OpenTable(nullptr, nullptr, nullptr);
    const TQORIndexDefs wanted = QORCatalogueIndexes();
    int added = 0;
    for (std::int32_t i = 0; i < wanted.Count(); ++i) {
        const TQORIndexDef& index = wanted.Index(i);
        if (cursor.GetIndexDefs().IndexOfName(index.Name) >= 0) continue;
        cursor.AddIndex(index);
        ++added;
    }
    return added;
}
