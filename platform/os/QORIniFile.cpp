/*
 * Reads and edits an ini settings file by rereading it as lines on every call, so the path is the
 * only state kept. ParseLine classifies each line, FindSections locates every section of a name
 * and SectionPairs gives the first such section's keys, each once. Writers validate names, read
 * the lines through ReadLinesForUpdate, edit the vector and hand it to WriteLines, which replaces
 * the file by one rename. Lines the parser does not understand, such as comments, are written back
 * unchanged.
 */
#include "platform/os/QORIniFile.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

#include "platform/os/QORCaseMapping.h"
#include "platform/os/QORFileSystem.h"

namespace {

enum class TLineKind { Other, Section, Pair };

struct TIniLine {
    TLineKind kind = TLineKind::Other;
    std::string name;  // section or key name, trimmed
    std::string value; // trimmed value of a pair
};

// Drops blanks at both ends; '\n' is not among them because SplitLines has already removed it,
// while '\r' goes so files with CRLF line ends parse alike.
std::string Trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// After trimming, a line starting with ';' is a comment. Text after a header's ']' is ignored,
// e.g. "[ Main ] x" is section "Main"; a pair splits at its first '=', so "a = b=c" gives key "a"
// and value "b=c". Anything else, or an empty key, is Other.
TIniLine ParseLine(const std::string& line) {
    const std::string text = Trim(line);
    if (text.empty() || text.front() == ';') return {};
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos) return {};
        return {TLineKind::Section, Trim(std::string_view(text).substr(1, close - 1)), {}};
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) return {};
    std::string key = Trim(std::string_view(text).substr(0, equals));
    if (key.empty()) return {};
    return {TLineKind::Pair, std::move(key), Trim(std::string_view(text).substr(equals + 1))};
}

// The lines [begin, end) of one section: its header and everything up to the next header.
struct TSectionRange {
    std::size_t begin;
    std::size_t end;
};

// Sections are matched with TQORCaseMapping::SameText. A found range stays open (end equal to the
// line count) until the next header of any name closes it, so the last section runs to the file's
// end.
std::vector<TSectionRange> FindSections(const std::vector<std::string>& lines, const std::string& section) {
    std::vector<TSectionRange> found;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TIniLine line = ParseLine(lines[i]);
        if (line.kind != TLineKind::Section) continue;
        if (!found.empty() && found.back().end == lines.size()) found.back().end = i;
        if (TQORCaseMapping::SameText(line.name, section)) found.push_back({i, lines.size()});
    }
    return found;
}

// The pairs of the first section of that name, each key once with its first value.
std::vector<std::pair<std::string, std::string>> SectionPairs(const std::vector<std::string>& lines,
                                                              const std::string& section) {
    std::vector<std::pair<std::string, std::string>> pairs;
    const std::vector<TSectionRange> sections = FindSections(lines, section);
    if (sections.empty()) return pairs;
    std::unordered_set<std::string> seen;
    for (std::size_t i = sections.front().begin + 1; i < sections.front().end; ++i) {
        TIniLine line = ParseLine(lines[i]);
        if (line.kind != TLineKind::Pair) continue;
        // A set of upper-case names keeps a section of very many keys linear.
        if (seen.insert(TQORCaseMapping::Upper(line.name)).second)
            pairs.emplace_back(std::move(line.name), std::move(line.value));
    }
    return pairs;
}

bool IsKeyLine(const std::string& line, const std::string& key) {
    const TIniLine parsed = ParseLine(line);
    return parsed.kind == TLineKind::Pair && TQORCaseMapping::SameText(parsed.name, key);
}

// Rejects names that are blank after trimming or hold a forbidden character: ']' would end a
// header early, '=' would split a key, a line break would start a new line.
void CheckName(const std::string& name, const char* forbidden, const char* what) {
    if (Trim(name).empty() || name.find_first_of(forbidden) != std::string::npos)
        throw std::invalid_argument(std::string("Invalid ini ") + what + " name \"" + name + "\"");
}

void CheckValue(const std::string& value) {
    if (value.find_first_of("\r\n") != std::string::npos)
        throw std::invalid_argument("An ini value cannot hold a line break");
}

// A final '\n' adds no empty line, e.g. "a\n\nb\n" gives "a", "", "b", and empty text gives no
// lines.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text, start, end - start);
        start = end + 1;
    }
    return lines;
}

// The leading decimal digits of text (after an optional sign) as a number; none when there are no
// digits or the number does not fit.
std::optional<int> LeadingInteger(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts '-' but not '+', so a '+' before a digit is skipped. Trailing text is
    // ignored, e.g. "12px" gives 12, while "+", "x1" and values beyond int give none.
    if (last - first > 1 && first[0] == '+' && first[1] >= '0' && first[1] <= '9') ++first;
    int value = 0;
    if (std::from_chars(first, last, value).ec != std::errc()) return std::nullopt;
    return value;
}

std::system_error WriteError(int error, const std::string& path) {
    return std::system_error(error, std::generic_category(),
                             "Cannot write the settings file \"" + path + "\"");
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return home;
    // Falls back from $HOME to the password database entry of the current user, and finally to the
    // root folder.
    const passwd* entry = ::getpwuid(::getuid());
    return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "/";
}

// The file's bytes; on a failure error is set to errno (ENOENT for a missing file).
std::string ReadFileText(const std::string& path, int& error) {
    std::string text;
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return text;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read error keeps the text read so far and ends the loop.
        if (n < 0) error = errno;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

// Writes all of text to fd, retrying short writes and interruptions; 0 or errno.
int WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(written);
    }
    return 0;
}

} // namespace

std::string QORProfileFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Relative values are to be ignored: they would depend on the current folder.
    const std::string base =
        config != nullptr && config[0] == '/' ? std::string(config) : HomeFolder() + "/.config";
    // lexically_normal collapses repeated slashes and dot segments of the chosen base.
    return (std::filesystem::path(base) / "marquee").lexically_normal().string();
}

// A name without '/' goes into the profile folder; a name with '/' is used as given, a relative
// one against the current folder.
TQORIniFile::TQORIniFile(const std::string& name)
    : path_(name.find('/') == std::string::npos ? QORProfileFolder() + "/" + name : name) {}

std::string TQORIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue) const {
    // A missing or unreadable file reads as having no lines, so every reader then returns its
    // default.
    for (auto& [name, value] : SectionPairs(ReadLines(), section))
        if (TQORCaseMapping::SameText(name, key)) return value;
    return defaultValue;
}

int TQORIniFile::ReadInteger(const std::string& section, const std::string& key, int defaultValue) const {
    // An empty or non-numeric value gives the default; "-7" gives -7.
    return LeadingInteger(ReadString(section, key, "")).value_or(defaultValue);
}

// "True" and "False" are compared with SameText; otherwise any integer decides (0 false, others
// true), and text such as "yes" gives the default.
bool TQORIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    const std::string text = ReadString(section, key, "");
    if (TQORCaseMapping::SameText(text, "True")) return true;
    if (TQORCaseMapping::SameText(text, "False")) return false;
    const std::optional<int> number = LeadingInteger(text);
    return number ? *number != 0 : defaultValue;
}

bool TQORIniFile::SectionExists(const std::string& section) const {
    return !FindSections(ReadLines(), section).empty();
}

std::vector<std::string> TQORIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    for (auto& pair : SectionPairs(ReadLines(), section))
        keys.push_back(std::move(pair.first));
    return keys;
}

std::vector<std::pair<std::string, std::string>>
TQORIniFile::ReadSectionValues(const std::string& section) const {
    return SectionPairs(ReadLines(), section);
}

void TQORIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    // The checks run before the file is read, so an invalid call throws and changes nothing.
    CheckName(section, "]\r\n", "section");
    CheckName(key, "=\r\n", "key");
    CheckValue(value);
    std::vector<std::string> lines = ReadLinesForUpdate();
    const std::string pair = key + "=" + value;
    const std::vector<TSectionRange> sections = FindSections(lines, section);
    if (sections.empty()) {
        // A new section goes at the end, after one blank line unless the file is empty or already
        // ends blank.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(pair);
    } else {
        const TSectionRange range = sections.front();
        // Only the first section of the name is edited. Without a matching key the pair goes after
        // the section's last pair, or right after its header, so trailing comments and blank lines
        // stay last, e.g. [S], a=1, ;c with key b gives [S], a=1, b=..., ;c.
        std::size_t insertAt = range.begin + 1;
        bool replaced = false;
        for (std::size_t i = range.begin + 1; i < range.end && !replaced; ++i) {
            if (IsKeyLine(lines[i], key)) {
                lines[i] = pair;
                replaced = true;
            } else if (ParseLine(lines[i]).kind == TLineKind::Pair) {
                insertAt = i + 1;
            }
        }
        if (!replaced) lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), pair);
    }
    WriteLines(lines);
}

void TQORIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TQORIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "True" : "False");
}

void TQORIniFile::EraseSection(const std::string& section) {
    std::vector<std::string> lines = ReadLinesForUpdate();
    const std::vector<TSectionRange> sections = FindSections(lines, section);
    if (sections.empty()) return;
    // Every section of the name is removed, from the last back, so earlier ranges keep their
    // indices.
    for (auto range = sections.rbegin(); range != sections.rend(); ++range)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->begin),
                    lines.begin() + static_cast<std::ptrdiff_t>(range->end));
    WriteLines(lines);
}

void TQORIniFile::DeleteKey(const std::string& section, const std::string& key) {
    std::vector<std::string> lines = ReadLinesForUpdate();
    std::vector<bool> drop(lines.size(), false);
    bool changed = false;
    // Drops the key from every section of that name, marking lines first so indices stay valid;
    // nothing is written when none matched.
    for (const TSectionRange& range : FindSections(lines, section))
        for (std::size_t i = range.begin + 1; i < range.end; ++i)
            if (IsKeyLine(lines[i], key)) changed = drop[i] = true;
    if (!changed) return;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!drop[i]) kept.push_back(std::move(lines[i]));
    WriteLines(kept);
}

std::vector<std::string> TQORIniFile::ReadLines() const {
    int error = 0;
    return SplitLines(ReadFileText(path_, error));
}

std::vector<std::string> TQORIniFile::ReadLinesForUpdate() const {
    int error = 0;
    std::string text = ReadFileText(path_, error);
    // A missing file is an empty one; a file that is there but cannot be read must not be
    // replaced by one that only holds the new pair.
    if (error != 0 && error != ENOENT) throw WriteError(error, path_);
    return SplitLines(text);
}

void TQORIniFile::WriteLines(const std::vector<std::string>& lines) const {
    std::string text;
    // Every line, the last included, ends with '\n'.
    for (const std::string& line : lines)
        text.append(line).push_back('\n');

    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::error_code folderError;
    if (!folder.empty()) std::filesystem::create_directories(folder, folderError);
    if (folderError) throw WriteError(folderError.value(), path_);

    // The temporary file lies next to the target, so the rename stays within one file system and
    // replaces it in one step; mkstemp makes it owner-only, hence the old file's permission bits
    // are copied onto it.
    std::string temporary = path_ + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw WriteError(errno, path_);
    struct stat old {};
    int error = 0;
    if (::stat(path_.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = WriteAll(fd, text);
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    // close runs on every path, so the descriptor is released even after an earlier failure; only
    // the first error is reported.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && !QORReplaceFile(temporary, path_)) error = errno;
    // On any failure the temporary name is removed and a system_error naming the settings path is
    // thrown.
    if (error != 0) {
        ::unlink(temporary.c_str());
        throw WriteError(error, path_);
    }
}
