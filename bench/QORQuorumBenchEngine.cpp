// Our engine through the component layer's session and cursor (there is no SQL yet): the
// catalogue file made by QORCreateCatalogueDatabase, its case-insensitive indexes ByTitle and
// ByCategory (category, title), one transaction where the other engine has one, and a commit with
// flush where it syncs.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "bench/QORBenchEngine.h"
#include "components/QORLocalEngine.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORTableData.h"

namespace {

// A string slot is at most 100 bytes in the catalogue; one more for the terminator.
constexpr std::size_t kTextBufferSize = 128;

bool SameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool ContainsIgnoringCase(std::string_view text, std::string_view probe) {
    return std::search(text.begin(), text.end(), probe.begin(), probe.end(), SameLetter) != text.end();
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameLetter);
}

class TQuorumBenchEngine : public TQORBenchEngine {
public:
    ~TQuorumBenchEngine() override { Close(); }

    void Create(const std::string& path) override {
        Close();
        QORCreateCatalogueDatabase(path, TQORExistingFile::Replace); // the bench's own scratch file
        Open(path);
    }

    void Open(const std::string& path) override {
        Close();
        session_ = std::make_unique<TQORLocalSession>();
        session_->DatabaseName = "bench";
        session_->DatabaseFileName = path;
        cursor_ = std::make_unique<TQORLocalCursor>(*session_, kQORCatalogueTableName);
        cursor_->OpenTable(nullptr, nullptr, nullptr);
    }

    void Close() override {
        cursor_.reset();
        if (session_) session_->SetConnected(false);
        session_.reset();
    }

    void InsertInOneTransaction(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                                bool flush) override {
        session_->StartTransaction();
        for (std::int64_t i = first; i < first + count; ++i)
            InsertEntry(data.Entry(i));
        session_->Commit(flush);
    }

    void InsertEachCommitted(const TQORCatalogueData& data, std::int64_t first, std::int64_t count,
                             bool flush) override {
        for (std::int64_t i = first; i < first + count; ++i) {
            session_->StartTransaction();
            InsertEntry(data.Entry(i));
            session_->Commit(flush);
        }
    }

    std::int64_t RecordCount() override { return cursor_->GetRecordCount(); }

    std::int64_t ScanEveryColumn(std::int64_t& bytes) override {
        TQORLocalCursor& c = Ordered("");
        const std::uint8_t* record = c.RecordBuffer.get();
        char text[kTextBufferSize];
        std::int64_t rows = 0;
        c.First();
        while (c.GetRecord(grmNext) == grrFound) {
            for (int f = 0; f < kCatalogueColumns; ++f) {
                if (IsFieldNull(f, record)) continue;
                if (f == kMarkedColumn) {
                    std::int16_t marked = 0;
                    GetFieldData(f, c.FieldDefs, &marked, record);
                    bytes += marked != 0;
                } else if (f == kSummaryColumn) {
                    TQORBuffer memo;
                    TQORBLOBHeader header;
                    c.TableData()->GetBLOBData(c, f, memo, header, record);
                    bytes += header.StoredSize;
                    c.TableData()->FreeBLOBData(c, f, memo, header, record);
                } else {
                    GetFieldData(f, c.FieldDefs, text, record);
                    bytes += static_cast<std::int64_t>(std::strlen(text));
                }
            }
            ++rows;
        }
        return rows;
    }

    std::int64_t FindTitle(const std::string& title) override {
        std::int64_t found = 0;
        if (!LocateTitle(title)) return 0;
        do
            ++found;
        while (cursor_->GetRecord(grmNext) == grrFound && TitleIs(title));
        return found;
    }

    std::vector<std::string> CategoryInTitleOrder(const std::string& category) override {
        TQORLocalCursor& c = Ordered("ByCategory");
        TQORVariant key;
        key.SetAsString(category);
        std::vector<std::string> titles;
        if (!c.Locate("Category", {key}, false, true)) return titles;
        do
            titles.push_back(Text(kTitleColumn));
        while (c.GetRecord(grmNext) == grrFound && EqualIgnoringCase(Text(kCategoryColumn), category));
        return titles;
    }

    std::int64_t CountStarsContaining(std::string_view probe) override {
        TQORLocalCursor& c = Ordered("");
        const std::uint8_t* record = c.RecordBuffer.get();
        char text[kTextBufferSize];
        std::int64_t found = 0;
        c.First();
        while (c.GetRecord(grmNext) == grrFound) {
            bool match = false;
            for (int f = kStar1Column; f < kStar1Column + 4 && !match; ++f)
                match = GetFieldData(f, c.FieldDefs, text, record) && ContainsIgnoringCase(text, probe);
            found += match;
        }
        return found;
    }

    std::int64_t UpdateRatings(const std::vector<std::string>& titles, const std::string& rating) override {
        TQORLocalCursor& c = *cursor_;
        std::int64_t changed = 0;
        session_->StartTransaction();
        for (const auto& title : titles) {
            if (!LocateTitle(title)) continue;
            do {
                Require(c.BeginEdit(), "edit");
                SetFieldData(kRatingColumn, c.FieldDefs, rating.c_str(), c.RecordBuffer.get());
                Require(c.Post(false), "post");
                ++changed;
            } while (c.GetRecord(grmNext) == grrFound && TitleIs(title));
        }
        session_->Commit(false);
        return changed;
    }

    std::int64_t DeleteTitles(const std::vector<std::string>& titles) override {
        TQORLocalCursor& c = *cursor_;
        std::int64_t deleted = 0;
        session_->StartTransaction();
        for (const auto& title : titles) {
            if (!LocateTitle(title)) continue;
            // A delete leaves the cursor on the record that followed in index order.
            do {
                Require(c.Delete(), "delete");
                ++deleted;
            } while (!c.BeforeFirst && !c.AfterLast && c.GetRecord(grmCurrent) == grrFound && TitleIs(title));
        }
        session_->Commit(false);
        return deleted;
    }

    std::vector<std::string> FirstTitles(int n) override {
        TQORLocalCursor& c = Ordered("ByTitle");
        std::vector<std::string> titles;
        c.First();
        while (static_cast<int>(titles.size()) < n && c.GetRecord(grmNext) == grrFound)
            titles.push_back(Text(kTitleColumn));
        return titles;
    }

private:
    TQORLocalCursor& Ordered(const std::string& index) {
        if (cursor_->IndexName != index) cursor_->SetIndexName(index);
        return *cursor_;
    }

    // Puts the cursor on the first entry with that title in ByTitle order, found through the index.
    // The catalogue's indexes ignore case, and so do our look-ups; the data has no two titles or
    // categories that differ only in case, so both engines find the same entries.
    bool LocateTitle(const std::string& title) {
        TQORLocalCursor& c = Ordered("ByTitle");
        TQORVariant key;
        key.SetAsString(title);
        return c.Locate("Title", {key}, false, true);
    }

    std::string Text(int fieldNo) const {
        char text[kTextBufferSize];
        return GetFieldData(fieldNo, cursor_->FieldDefs, text, cursor_->RecordBuffer.get()) ? text : "";
    }
    bool TitleIs(const std::string& title) const { return EqualIgnoringCase(Text(kTitleColumn), title); }

    void Require(int result, const char* what) const {
        if (result != 0)
            throw std::runtime_error(std::string(what) + " refused (" + std::to_string(result) +
                                     "): " + cursor_->LastErrorText());
    }

    void InsertEntry(const TQORCatalogueEntry& entry) {
        TQORLocalCursor& c = *cursor_;
        std::uint8_t* record = c.RecordBuffer.get();
        c.InitRecordBuffer(record, true);
        for (int f = 0; f < kCatalogueColumns; ++f) {
            const std::string& value = entry.columns[static_cast<std::size_t>(f)];
            if (f == kMarkedColumn) {
                const std::int16_t marked = entry.Marked() ? 1 : 0;
                SetFieldData(f, c.FieldDefs, &marked, record);
            } else if (f == kSummaryColumn) {
                const auto size = static_cast<std::int64_t>(value.size());
                c.TableData()->SetBLOBData(c, f, reinterpret_cast<const std::uint8_t*>(value.data()),
                                           {0, size, size}, record);
            } else {
                // An empty text makes the field null: the engine keeps no empty strings.
                SetFieldData(f, c.FieldDefs, value.c_str(), record);
            }
        }
        Require(c.Post(true), "insert");
    }

    std::unique_ptr<TQORLocalSession> session_;
    std::unique_ptr<TQORLocalCursor> cursor_;
};

} // namespace

std::unique_ptr<TQORBenchEngine> QORMakeQuorumBenchEngine() {
    return std::make_unique<TQuorumBenchEngine>();
}
