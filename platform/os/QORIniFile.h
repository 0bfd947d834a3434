#pragma once
// A private-profile ini file: "[section]" lines followed by "key=value" lines.
//
// Reading. Section and key names are matched without regard to case, and the first match wins: a
// later section of the same name, or a later key of the same name within the section, is never
// read. Names and values are trimmed of blanks, tabs and carriage returns. Lines starting with ';'
// are comments; a line that is neither a section header nor a "key=value" pair is ignored, as are
// pairs before the first section. A file that is missing, unreadable or damaged (binary bytes, very
// long lines, no sections at all) reads as whatever pairs can still be recognised, everything else
// as the caller's defaults. Every read looks at the file afresh, so changes by others are seen.
//
// Writing. Each write reads the file, changes the one pair or section, and writes the whole text
// back atomically (a temporary file in the same folder, renamed over the old one), so the file on
// disk is always either the old or the new text. Every other line, comments and unrecognised lines
// included, stays as it was and where it was. A write that cannot be done (the folder cannot be
// made or written, or an existing file cannot be read) throws std::system_error whose text names
// the file and gives the operating system's message; nothing is changed then. Names and values
// that would break the line structure (line breaks anywhere, '=' in a key, ']' in a section name,
// empty names) throw std::invalid_argument before anything is touched.
#include <string>
#include <utility>
#include <vector>

// The folder bare ini names live in: $XDG_CONFIG_HOME/marquee when that variable holds an absolute
// path, else $HOME/.config/marquee (no trailing slash). It is not created here.
std::string QORProfileFolder();

class TQORIniFile {
public:
    // A bare name ("MRQ4100.ini") lives in QORProfileFolder(); a name with a '/' is a path of its
    // own, used as given.
    explicit TQORIniFile(const std::string& name);

    // The full path of the file.
    const std::string& FileName() const { return path_; }

    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // The value's leading decimal digits (after an optional sign); the default when there are none
    // or the number does not fit an int. "12px" reads as 12.
    int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
    // "True" and "False" in any case, as Booleans are written; a number is true unless it is 0.
    // Anything else reads as the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Whether the file holds a section of that name (it may be empty).
    bool SectionExists(const std::string& section) const;
    // The key names of the section in file order, each name once (in the spelling of its first
    // occurrence).
    std::vector<std::string> ReadSection(const std::string& section) const;
    // The pairs of the section as ReadString sees them: each name once with its first value.
    std::vector<std::pair<std::string, std::string>> ReadSectionValues(const std::string& section) const;

    // Replaces the value of the section's first pair of that key, or adds the pair after the
    // section's last pair (right after its header when it has none) (and the section at the end of the file when it is missing). Creates the
    // folder and the file when needed.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    // Writes "True" or "False".
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Removes every section of that name with all its lines.
    void EraseSection(const std::string& section);
    // Removes every pair of that key from every section of that name.
    void DeleteKey(const std::string& section, const std::string& key);

private:
    std::vector<std::string> ReadLines() const;
    // Reads the lines for a change; throws when an existing file cannot be read.
    std::vector<std::string> ReadLinesForUpdate() const;
    void WriteLines(const std::vector<std::string>& lines) const;

    std::string path_;
};
