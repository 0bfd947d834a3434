/*
 * Copies records from a source into a destination table, either cursor to cursor or dataset to
 * dataset. Counts of copied and skipped records and of nulled fields go into the shared
 * TQORCopyTableResult, and log lines are appended to its ErrorLog. Collect is the single switch
 * for error collection: it either lets a step throw or returns the step's error message for the
 * caller to log. Each loop asks Progress before each record, reads the record, fills the
 * destination field by field and posts it.
 */
#include "components/QORRecordCopy.h"

#include "components/QOREngineError.h"
#include "components/QORErrorMessages.h"
#include "components/QORLocalCursor.h"
#include "engine/core/QORException.h"
#include "engine/core/QORFormat.h"
#include "engine/core/QORRecordBuffer.h"
#include "engine/core/QORUndoGuard.h"
#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORField.h"

namespace {
constexpr std::string_view kRecordSkipped =
    "Error copying table \"%s\". Record #%d was not imported due to error: %s";
constexpr std::string_view kFieldNulled =
    "Error copying table \"%s\". Record #%d, field '%s' was copied with Null value due to error: %s";

std::string Format(std::string_view pattern, const std::vector<TQORFormatArg>& args) {
    // When QORTryFormat gives no value, the raw pattern is logged instead.
    return QORTryFormat(pattern, args).value_or(std::string(pattern));
}
} // namespace

TQORRecordCopy::TQORRecordCopy(std::string tableName, bool collectErrors, TQORCopyTableResult& result)
    : tableName_(std::move(tableName)), collectErrors_(collectErrors), result_(result) {}

void TQORRecordCopy::SetProgress(TProgress progress, int from, int to) {
    progress_ = std::move(progress);
    from_ = from;
    to_ = to;
}

std::vector<TQORColumnPair> TQORRecordCopy::MatchByName(const TDataSet& sourceDataSet,
                                                        const TQORFieldDefs& source,
                                                        const TQORFieldDefs& destination) {
    std::vector<TQORColumnPair> columns;
    for (std::int32_t i = 0; i < source.Count(); ++i) {
        const std::string& name = source.Field(i).Name;
        // A source column with no field object is reported. A column with no equally named
        // destination column is dropped without a log line.
        if (!sourceDataSet.FindField(name)) {
            UnsupportedColumn(name);
            continue;
        }
        const std::int32_t target = destination.IndexOfName(name);
        if (target >= 0) columns.push_back({i, target});
    }
    return columns;
}

void TQORRecordCopy::Log(const std::string& line) {
    result_.ErrorLog += line + "\n";
}

void TQORRecordCopy::UnsupportedColumn(const std::string& columnName) {
    const EQORException error(10499, tableName_, columnName);
    // Without error collection the error is thrown; with it, the error is only logged and matching
    // goes on.
    if (!collectErrors_) throw error;
    Log(error.Text());
}

void TQORRecordCopy::RecordSkipped(std::int64_t recordNo, const std::string& error) {
    ++result_.RecordsSkipped;
    Log(Format(kRecordSkipped, {tableName_, recordNo, error}));
}

void TQORRecordCopy::FieldNulled(std::int64_t recordNo, const std::string& fieldName,
                                 const std::string& error) {
    ++result_.FieldsNulled;
    Log(Format(kFieldNulled, {tableName_, recordNo, fieldName, error}));
}

template <typename Step> std::optional<std::string> TQORRecordCopy::Collect(Step&& step) {
    if (collectErrors_) return QORErrorMessageOf(step);
    step();
    return std::nullopt;
}

bool TQORRecordCopy::Progress(std::int64_t done, std::int64_t total) {
    if (!progress_) return true;
    bool stop = false;
    const std::int64_t span = to_ - from_;
    // done is mapped into the from..to range. With from 20, to 60 and 50 of 200 records done, the
    // call reports 20 + 40 * 50 / 200 = 30. done is clamped to total, and a total of 0 reports
    // from. The product is computed in 64 bits.
    progress_(static_cast<int>(total > 0 ? from_ + span * std::min(done, total) / total : from_), stop);
    if (!stop) return true;
    const EQORException terminated(10500);
    // With error collection a stop is logged and false ends the copy loop.
    if (!collectErrors_) throw terminated;
    Log(terminated.Text());
    return false;
}

// ---------------------------------------------------------------- from a cursor of this engine

bool TQORRecordCopy::ReadNext(TQORLocalCursor& source, std::int64_t& recordNo, std::int64_t total) {
    // recordNo is counted before the read, so it numbers the record being attempted, even when
    // that record fails.
    ++recordNo;
    bool found = false;
    std::optional<std::string> error = Collect([&] {
        const TQORGetRecordResult read = source.GetRecord(grmNext);
        // A record that cannot be found is turned into an error, so it is logged and skipped. Any
        // result other than grrFound or grrRecordNotFound ends the copy.
        if (read == grrRecordNotFound) throw EQORException(10026);
        found = read == grrFound;
    });
    // An unreadable record is passed over by number; one that the cursor cannot move past ends
    // the copy.
    while (error) {
        RecordSkipped(recordNo, *error);
        // Skipping stops once recordNo reaches the count taken at the start.
        if (recordNo >= total) return false;
        const TQORRecordID before = source.RecordID;
        ++recordNo;
        error = Collect([&] { source.SetRecNo(recordNo); });
        // If SetRecNo succeeds but the RecordID is unchanged, the cursor could not move and the
        // copy ends. Otherwise the record numbered recordNo is now current and gets written.
        if (!error) return source.RecordID != before;
    }
    return found;
}

void TQORRecordCopy::WriteRecord(TQORLocalCursor& source, TQORLocalCursor& destination,
                                 const std::vector<TQORColumnPair>& columns, std::int64_t recordNo) {
    std::uint8_t* record = destination.RecordBuffer.get();
    // The destination's own record buffer is reset as a new record before the columns are copied
    // into it.
    destination.InitRecordBuffer(record, true);
    int code;
    {
        // A record that is not stored gives up what it holds (the BLOB values copied into it).
        TQORUndoGuard giveUp([&] { destination.Cancel(true); });
        for (const TQORColumnPair& column : columns) {
            const std::optional<std::string> error =
                Collect([&] { source.CopyFieldValue(column.Source, true, destination, column.Destination); });
            if (!error) continue;
            // A field that fails is set to NULL in the buffer and logged, and the record is still
            // posted.
            SetFieldNull(true, column.Destination, record);
            FieldNulled(recordNo, destination.FieldDefs.Field(column.Destination).Name, *error);
        }
        // Post reports failure as a nonzero code instead of throwing.
        code = destination.Post(true);
    }
    if (code == 0) {
        ++result_.RecordsCopied;
        return;
    }
    // A failed post is cancelled to give up the record's contents. The error carries the cursor's
    // last error text, and it is either thrown or logged as a skipped record.
    destination.Cancel(true);
    const EQOREngineError error(code, destination.LastErrorText());
    if (!collectErrors_) throw error;
    RecordSkipped(recordNo, error.Message());
}

void TQORRecordCopy::Copy(TQORLocalCursor& source, TQORLocalCursor& destination,
                          const std::vector<TQORColumnPair>& columns) {
    // The count is taken once. It feeds the progress figures and limits how far ReadNext skips.
    const std::int64_t total = source.GetRecordCount();
    source.First();
    std::int64_t recordNo = 0;
    // Progress runs before each read, so a stop takes effect between records, and the first call
    // reports `from`.
    while (Progress(recordNo, total) && ReadNext(source, recordNo, total))
        WriteRecord(source, destination, columns, recordNo);
}

// ---------------------------------------------------------------- from any dataset

void TQORRecordCopy::Copy(TDataSet& source, TDataSet& destination,
                          const std::vector<TQORColumnPair>& columns) {
    const std::int64_t total = source.RecordCount();
    std::int64_t recordNo = 0;
    // A dataset of another kind cannot be moved past a record it cannot read: the copy ends there.
    std::optional<std::string> error = Collect([&] { source.First(); });
    while (!error && !source.Eof() && Progress(recordNo, total)) {
        ++recordNo;
        // Each source record starts a new appended record in the destination.
        destination.Append();
        {
            // If an error leaves the block without collection, the guard cancels the pending
            // append.
            TQORUndoGuard cancel([&] { destination.Cancel(); });
            for (const TQORColumnPair& column : columns) {
                TField& target = *destination.Fields()[static_cast<std::size_t>(column.Destination)];
                const TField& value = *source.Fields()[static_cast<std::size_t>(column.Source)];
                const std::optional<std::string> fieldError =
                    Collect([&] { target.SetValue(value.Value()); });
                if (!fieldError) continue;
                target.Clear();
                FieldNulled(recordNo, target.FieldName(), *fieldError);
            }
            // A failed post cancels the insert, and the record is logged as skipped.
            if (const std::optional<std::string> postError = Collect([&] { destination.Post(); })) {
                destination.Cancel();
                RecordSkipped(recordNo, *postError);
            } else {
                ++result_.RecordsCopied;
            }
        }
        // An error from Next ends the loop.
        error = Collect([&] { source.Next(); });
    }
    // The record after the last one attempted was never reached, so its number is logged as
    // skipped.
    if (error) RecordSkipped(recordNo + 1, *error);
}
