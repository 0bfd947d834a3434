#pragma once
// The record copy that copying, importing and restructuring a table share: every record of a
// source goes into an open destination table, column by column as a list of pairs says.
//
// Without error collection the first record or field that fails ends the copy with its error.
// With it, a field that cannot be converted is written as NULL and a record that cannot be read
// or stored is skipped, each with a line in the result's log; a record that cannot be read is
// passed over by its sequence number, and when the source cannot move past it the copy ends there.
// A stop asked for through the progress callback ends the copy with "Terminated by User." (10500
// without error collection).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "components/QORCopyTableOptions.h"

class TDataSet;
class TQORFieldDefs;
class TQORLocalCursor;

// A column of the source and the column of the destination that receives its values: field
// numbers of the cursors in an engine copy, positions in the field lists in a dataset copy.
struct TQORColumnPair {
    std::int32_t Source = 0;
    std::int32_t Destination = 0;
};

class TQORRecordCopy {
public:
    using TProgress = std::function<void(int percent, bool& stop)>;

    // tableName names the source in the log lines.
    TQORRecordCopy(std::string tableName, bool collectErrors, TQORCopyTableResult& result);

    // Reports progress from `from` to `to` percent while records are copied.
    void SetProgress(TProgress progress, int from, int to);
    // The pairs of equally named columns of two cursors' field lists (compared without regard to
    // case). A source column for which sourceDataSet has no field object, because the framework
    // cannot represent its type, is left out with a log line (10499 without error collection).
    std::vector<TQORColumnPair> MatchByName(const TDataSet& sourceDataSet, const TQORFieldDefs& source,
                                            const TQORFieldDefs& destination);

    // Copies the records that the source cursor shows, read through the cursor itself, into the
    // destination cursor's table.
    void Copy(TQORLocalCursor& source, TQORLocalCursor& destination,
              const std::vector<TQORColumnPair>& columns);
    // Copies the records of any dataset through its field objects into the fields of the open
    // destination dataset.
    void Copy(TDataSet& source, TDataSet& destination, const std::vector<TQORColumnPair>& columns);

private:
    // Reports the progress after `done` of `total` records; false when a stop was asked for.
    bool Progress(std::int64_t done, std::int64_t total);
    // Reads the source's next record; false at the end. Unreadable records are skipped.
    bool ReadNext(TQORLocalCursor& source, std::int64_t& recordNo, std::int64_t total);
    void WriteRecord(TQORLocalCursor& source, TQORLocalCursor& destination,
                     const std::vector<TQORColumnPair>& columns, std::int64_t recordNo);
    // Runs step: without error collection its errors pass on; with it, the message of an engine or
    // database error is returned instead.
    template <typename Step> std::optional<std::string> Collect(Step&& step);
    void UnsupportedColumn(const std::string& columnName);
    void RecordSkipped(std::int64_t recordNo, const std::string& error);
    void FieldNulled(std::int64_t recordNo, const std::string& fieldName, const std::string& error);
    void Log(const std::string& line);

    std::string tableName_;
    bool collectErrors_;
    TQORCopyTableResult& result_;
    TProgress progress_;
    int from_ = 0, to_ = 100;
};
