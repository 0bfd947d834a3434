/*
 * Parses CSV one character at a time from an istream, counting line feeds as it reads so that
 * every error names a line. ReadRecord skips a leading byte-order mark once and then skips blank
 * lines. It splits fields at commas, and a quote at the start of a field hands over to ReadQuoted
 * until the closing quote. Each finished field is checked as UTF-8 before it is stored.
 */
#include "components/QORCsvReader.h"

namespace {
constexpr int kEnd = std::char_traits<char>::eof();
} // namespace

int TQORCsvReader::Get() {
    const int c = in_.get();
    // Only LF advances the count, so CRLF and LF endings each count once and a lone CR counts
    // nothing.
    if (c == '\n') ++line_;
    return c;
}

void TQORCsvReader::CheckUtf8(const std::string& text) const {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == 0) throw TQORCsvError(recordLine_, "contains a NUL byte: not a text file");
        // The lead byte gives the sequence length: 0xxxxxxx 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4,
        // anything else 0. For example 0xC3 >> 5 is 6, so 2 bytes.
        const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            throw TQORCsvError(recordLine_, "is not valid UTF-8 text");
        for (int k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
                throw TQORCsvError(recordLine_, "is not valid UTF-8 text");
        i += static_cast<std::size_t>(length);
    }
}

void TQORCsvReader::ReadQuoted(TQORCsvField& field) {
    const std::int64_t opened = line_;
    field.quoted = true;
    for (;;) {
        const int c = Get();
        if (c == kEnd) throw TQORCsvError(opened, "a quoted field is not closed");
        if (c != '"') {
            field.text += static_cast<char>(c);
            continue;
        }
        // A doubled quote stands for one literal quote: "a""b" reads as a"b.
        if (Peek() == '"') {
            field.text += static_cast<char>(Get());
            continue;
        }
        // The closing quote must be followed by a separator or the end; Peek leaves that character
        // for ReadRecord's next Get.
        const int after = Peek();
        if (after != ',' && after != '\n' && after != '\r' && after != kEnd)
            throw TQORCsvError(line_, "text after the closing quote of a field");
        return;
    }
}

bool TQORCsvReader::ReadRecord(std::vector<TQORCsvField>& fields) {
    fields.clear();
    if (!started_) {
        started_ = true;
        // A BOM is looked for only before the first record; a leading 0xEF without the rest of the
        // mark is rejected rather than read as text.
        if (Peek() == 0xEF) {
            char bom[3] = {};
            in_.read(bom, 3);
            if (std::string(bom, 3) != "\xEF\xBB\xBF") throw TQORCsvError(1, "is not valid UTF-8 text");
        }
    }
    while (Peek() == '\n' || Peek() == '\r')
        Get();
    if (Peek() == kEnd) return false;

    // Taken after blank lines are skipped, so it is the line of the record's first character.
    recordLine_ = line_;
    TQORCsvField field;
    for (;;) {
        const int c = Get();
        // A quote opens a quoted field only as the field's first character.
        if (c == '"' && field.text.empty() && !field.quoted) {
            ReadQuoted(field);
            continue;
        }
        // The end of input also ends a field, so a last record without a final line break is still
        // returned.
        if (c == ',' || c == '\n' || c == '\r' || c == kEnd) {
            CheckUtf8(field.text);
            fields.push_back(std::move(field));
            field = TQORCsvField{};
            if (c == ',') continue;
            // CRLF is consumed as one terminator so that the LF does not start a blank line.
            if (c == '\r' && Peek() == '\n') Get();
            return true;
        }
        // A quote after other text, as in ab"c, is rejected.
        if (c == '"') throw TQORCsvError(line_, "a quote inside an unquoted field");
        field.text += static_cast<char>(c);
    }
}
