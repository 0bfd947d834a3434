#pragma once
// Reads CSV as RFC 4180 writes it, one record at a time from a stream: fields separated by
// commas, records by CRLF or LF, quoted fields with doubled quotes and with commas and line breaks
// inside them. The text is UTF-8; a byte-order mark at the start is skipped. Blank lines between
// records are skipped. Whether a field was quoted is kept, so that an empty unquoted field
// (nothing, NULL) can be told from a quoted empty one (the empty string).
#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

struct TQORCsvField {
    std::string text;
    bool quoted = false;
};

// Malformed input, with the line where the fault is.
class TQORCsvError : public std::runtime_error {
public:
    TQORCsvError(std::int64_t line, const std::string& reason)
        : std::runtime_error("line " + std::to_string(line) + ": " + reason), line_(line), reason_(reason) {}
    std::int64_t Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

private:
    std::int64_t line_;
    std::string reason_;
};

class TQORCsvReader {
public:
    explicit TQORCsvReader(std::istream& in) : in_(in) {}

    // The next record's fields; false at the end of the input.
    bool ReadRecord(std::vector<TQORCsvField>& fields);
    // The line on which the last record read started (1-based).
    std::int64_t RecordLine() const { return recordLine_; }

private:
    int Get();
    int Peek() { return in_.peek(); }
    void ReadQuoted(TQORCsvField& field);
    void CheckUtf8(const std::string& text) const;

    std::istream& in_;
    std::int64_t line_ = 1;
    std::int64_t recordLine_ = 0;
    bool started_ = false;
};
