#pragma once
// Writes CSV as RFC 4180 describes it: fields separated by commas, records ended by CRLF, a
// field quoted (its quotes doubled) when it holds a comma, a quote or a line break. A missing
// value (NULL) is an empty field; an empty string is written as "" so that it reads back as one.
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

class TQORCsvWriter {
public:
    explicit TQORCsvWriter(std::ostream& out) : out_(out) {}
    void WriteRecord(const std::vector<std::optional<std::string_view>>& fields);

private:
    std::ostream& out_;
};
