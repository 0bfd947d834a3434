/*
 * Writes each record as comma-joined fields ended by CRLF, quoting only where needed.
 */
#include "components/QORCsvWriter.h"

void TQORCsvWriter::WriteRecord(const std::vector<std::optional<std::string_view>>& fields) {
    bool first = true;
    for (const auto& field : fields) {
        if (!first) out_ << ',';
        first = false;
        if (!field) continue;
        // Example: {nullopt, "", "a,b"} is written as ,"","a,b" so that NULL and the empty string
        // stay distinct.
        const bool quote = field->empty() || field->find_first_of(",\"\r\n") != std::string_view::npos;
        if (!quote) {
            out_ << *field;
            continue;
        }
        out_ << '"';
        for (const char c : *field) {
            if (c == '"') out_ << '"';
            out_ << c;
        }
        out_ << '"';
    }
    out_ << "\r\n";
}
