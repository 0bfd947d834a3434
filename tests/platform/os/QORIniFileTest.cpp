/*
 * Tests the ini-file reader and writer on files in a temporary folder that XDG_CONFIG_HOME points
 * at, so a bare name such as MRQ4100.ini resolves to config/marquee/MRQ4100.ini under it. Each
 * fixture test writes the file's text, opens TQORIniFile on the bare name, then checks reads, or
 * writes and compares the whole file byte for byte. The rules checked: names match without regard
 * to case, the first of duplicate sections and keys wins, values read trimmed, writes keep
 * unrelated lines, names and values that would break a line are refused, and a failed write
 * reports the path and changes nothing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/os/QORIniFile.h"
#include "tests/support/QORTestProcess.h"

namespace fs = std::filesystem;

namespace {

// Sets an environment variable for the life of the object and restores the old value after.
class TScopedVariable {
public:
    TScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copies the old text now, since a later setenv may invalidate the pointer getenv
        // returned; an unset variable leaves old_ empty, so the destructor unsets it again.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    ~TScopedVariable() { Set(old_); }

private:
    // std::nullopt unsets the variable; any string, even an empty one, sets it.
    void Set(const std::optional<std::string>& value) {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // Only the pointer is kept, so the name must outlive the object; every caller here passes a
    // string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// Binary mode, so "\r\n" and odd bytes are compared exactly as stored.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Creates the parent folders first, since a fresh temporary folder has no config/marquee; binary
// so kSample's "\r\n" reaches the file unchanged.
void WriteText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Bare ini names resolve into a private configuration folder.
class IniFileTest : public ::testing::Test {
protected:
    // Declared before config and path, because members initialise in declaration order and both
    // use dir.
    TQORTempDir dir;
    // Restored when the test ends, so other tests see the variable as it was.
    TScopedVariable config{"XDG_CONFIG_HOME", dir.File("config")};
    std::string path = dir.File("config/marquee/MRQ4100.ini");
};

// Covers each parsing edge: a comment and a pair before any section, a padded key ending in
// "\r\n", a duplicate key differing only in case, numbers with a suffix, signs, junk and overflow,
// an empty value, a commented key, a line without "=", an empty key, a second [main], a section
// name with spaces and "ß", and tab padding.
const char* const kSample = "; leading comment\n"
                            "stray=before any section\n"
                            "[Main]\n"
                            "  Name = Alpha  \r\n"
                            "name=Beta\n"
                            "Count=12px\n"
                            "Neg=-7\n"
                            "Plus=+5\n"
                            "Junk=abc\n"
                            "Big=99999999999\n"
                            "Empty=\n"
                            "Flag=true\n"
                            "Zero=0\n"
                            ";Hidden=1\n"
                            "NoEquals\n"
                            "=no key\n"
                            "[main]\n"
                            "Other=second section of the same name\n"
                            "[ Straße ]\n"
                            "Key=folded\n"
                            "[Last]\n"
                            "tab\t=\tv\t\n";

struct TStringCase {
    const char* section;
    const char* key;
    const char* expected;
};

TEST_F(IniFileTest, ReadsStringsByTheProfileRules) {
    WriteText(path, kSample);
    // The bare name resolves under XDG_CONFIG_HOME, so FileName equals the fixture's path.
    const TQORIniFile ini("MRQ4100.ini");
    EXPECT_EQ(ini.FileName(), path);
    // "[ Straße ]" is found as STRASSE: the bracketed name is trimmed and "ß" matches "SS"; the
    // tabs around "=" in "tab\t=\tv\t" trim like spaces.
    const TStringCase cases[] = {
        {"Main", "Name", "Alpha"},      // trimmed, first of two keys
        {"MAIN", "nAmE", "Alpha"},      // case-insensitive names
        {"main", "Other", "default"},   // a later section of the same name is never read
        {"Main", "Hidden", "default"},  // comment
        {"Main", ";Hidden", "default"}, // a comment is no key either
        {"Main", "NoEquals", "default"}, {"", "stray", "default"}, // pairs before the first section
        {"Missing", "Name", "default"},  {"Main", "Empty", ""},    // present but empty is not missing
        {"STRASSE", "key", "folded"},    {"Last", "TAB", "v"},
    };
    for (const TStringCase& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
}

TEST_F(IniFileTest, ReadsIntegersAndBooleansFromTheirTextForms) {
    WriteText(path, kSample);
    const TQORIniFile ini("MRQ4100.ini");
    // A leading number with an optional sign is read ("12px" gives 12, "+5" gives 5); text without
    // digits, an empty value and a number too big for int give the default 99.
    const std::pair<const char*, int> integers[] = {{"Count", 12}, {"Neg", -7}, {"Plus", 5},
                                                    {"Junk", 99},  {"Big", 99}, {"Empty", 99},
                                                    {"Name", 99},  {"Zero", 0}, {"Missing", 99}};
    for (const auto& [key, expected] : integers)
        EXPECT_EQ(ini.ReadInteger("Main", key, 99), expected) << key;

    // A value read as a number gives true when nonzero and false for 0, "true" gives true; other
    // text and a missing key give the default, so each key is tried with both defaults.
    const std::pair<const char*, std::optional<bool>> booleans[] = {
        {"Flag", true}, {"Zero", false}, {"Count", true}, {"Junk", std::nullopt}, {"Missing", std::nullopt}};
    for (const auto& [key, expected] : booleans)
        for (const bool defaultValue : {false, true})
            EXPECT_EQ(ini.ReadBool("Main", key, defaultValue), expected.value_or(defaultValue)) << key;
}

TEST_F(IniFileTest, ListsTheFirstSectionsKeysOnceEach) {
    WriteText(path, kSample);
    const TQORIniFile ini("MRQ4100.ini");
    // Keys of the first [Main] only, once each: the second "name" is a duplicate, ";Hidden",
    // "NoEquals" and the empty key are not keys, and Other belongs to the later [main].
    const std::vector<std::string> keys = {"Name", "Count", "Neg",  "Plus", "Junk",
                                           "Big",  "Empty", "Flag", "Zero"};
    EXPECT_EQ(ini.ReadSection("main"), keys);
    // Values follow file order with the first value of each key, so values[2] is Neg.
    const auto values = ini.ReadSectionValues("MAIN");
    ASSERT_EQ(values.size(), keys.size());
    EXPECT_EQ(values[0], (std::pair<std::string, std::string>{"Name", "Alpha"}));
    EXPECT_EQ(values[2], (std::pair<std::string, std::string>{"Neg", "-7"}));
    EXPECT_TRUE(ini.SectionExists("last"));
    EXPECT_FALSE(ini.SectionExists("Nowhere"));
    EXPECT_TRUE(ini.ReadSection("Nowhere").empty());
}

TEST_F(IniFileTest, AMissingFileReadsAsDefaults) {
    // No file is written in this test, so each read gives its default and no section exists.
    const TQORIniFile ini("MRQ4100.ini");
    EXPECT_EQ(ini.ReadInteger("Startup", "StartTut", 1), 1);
    EXPECT_EQ(ini.ReadString("VSet1", "labCust1_Caption", "Custom-1"), "Custom-1");
    EXPECT_FALSE(ini.SectionExists("Startup"));
    EXPECT_TRUE(ini.ReadSectionValues("VSet1").empty());
}

TEST_F(IniFileTest, WritesKeepEveryOtherLineInPlace) {
    WriteText(path, "; settings\n"
                    "[VSet1]\n"
                    "A=1\n"
                    "weird line\n"
                    "\n"
                    "; between\n"
                    "[Other]\n"
                    "X=y\n"
                    "[vset1]\n"
                    "A=hidden\n");
    TQORIniFile ini("MRQ4100.ini");
    // The file checked next shows the write rules: an existing key is replaced in place with the
    // name as written ("a=2"), new keys follow the section's key line before "weird line", the
    // second [vset1] is left alone, and a new section is appended after a blank line.
    ini.WriteString("vset1", "a", "2");
    ini.WriteString("VSet1", "B", "new");
    ini.WriteInteger("Startup", "StartTut", 0);
    ini.WriteBool("VSet1", "TipsDlg_ShowAtStartup", false);
    EXPECT_EQ(FileText(path), "; settings\n"
                              "[VSet1]\n"
                              "a=2\n"
                              "B=new\n"
                              "TipsDlg_ShowAtStartup=False\n"
                              "weird line\n"
                              "\n"
                              "; between\n"
                              "[Other]\n"
                              "X=y\n"
                              "[vset1]\n"
                              "A=hidden\n"
                              "\n"
                              "[Startup]\n"
                              "StartTut=0\n");
    EXPECT_EQ(ini.ReadString("VSET1", "A", ""), "2");
    EXPECT_EQ(ini.ReadInteger("Startup", "StartTut", 1), 0);
    EXPECT_FALSE(ini.ReadBool("VSet1", "TipsDlg_ShowAtStartup", true));

    ini.DeleteKey("VSET1", "A"); // from both sections of that name
    ini.EraseSection("other");
    // Erasing [Other] removes its header and key but not the comment lines before it; the second
    // [vset1] keeps its header though its only key is gone.
    EXPECT_EQ(FileText(path), "; settings\n"
                              "[VSet1]\n"
                              "B=new\n"
                              "TipsDlg_ShowAtStartup=False\n"
                              "weird line\n"
                              "\n"
                              "; between\n"
                              "[vset1]\n"
                              "\n"
                              "[Startup]\n"
                              "StartTut=0\n");
    EXPECT_EQ(ini.ReadString("VSet1", "A", "gone"), "gone");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        ++files;
    EXPECT_EQ(files, 1) << "no temporary file is left beside the ini file";
}

TEST_F(IniFileTest, AFirstWriteCreatesTheFolderAndAStoredListComesBack) {
    TQORIniFile ini("MRQ4100.ini");
    // The file and its folder do not exist yet; the first write creates both, as is_regular_file
    // checks.
    ini.WriteInteger("VSet1.lbCats_Items", "Count", 2);
    ini.WriteString("VSet1.lbCats_Items", "Item0", "Action");
    ini.WriteString("VSet1.lbCats_Items", "Item1", "  padded  ");
    ASSERT_TRUE(fs::is_regular_file(path));
    // A second object on the same name sees the first one's writes, so writes reach the file.
    const TQORIniFile again("MRQ4100.ini");
    EXPECT_EQ(again.ReadInteger("VSet1.lbCats_Items", "Count", 0), 2);
    EXPECT_EQ(again.ReadSection("VSet1.lbCats_Items"), (std::vector<std::string>{"Count", "Item0", "Item1"}));
    EXPECT_EQ(again.ReadString("VSet1.lbCats_Items", "Item1", ""), "padded") << "values read trimmed";
    ini.EraseSection("VSet1.lbCats_Items");
    // Erasing the only section leaves no text, and "again" then reads the default, so its reads
    // follow the file rather than what it saw before.
    EXPECT_EQ(FileText(path), "");
    EXPECT_EQ(again.ReadInteger("VSet1.lbCats_Items", "Count", 0), 0);
}

TEST_F(IniFileTest, ADamagedFileReadsWhatCanBeParsedAndKeepsItsBytes) {
    // Bytes the parser must not trip on: a NUL, bytes that are not UTF-8, a bracket line never
    // closed, a key and a value of 2^20 characters each; none starts a section, so "k" under
    // "[unclosed" reads as missing.
    std::string junk("\x00\xff\xfe[\x01=\x02\n", 8);
    junk += std::string(1 << 20, 'x') + "=" + std::string(1 << 20, 'y') + "\n"; // one very long line
    junk += "[unclosed\nk=before any real section\n";
    WriteText(path, junk + "[S]\nk=v\n");
    TQORIniFile ini("MRQ4100.ini");
    EXPECT_EQ(ini.ReadString("S", "k", ""), "v");
    EXPECT_EQ(ini.ReadString("unclosed", "k", "none"), "none");
    EXPECT_EQ(ini.ReadString("", std::string(1 << 20, 'x'), "none"), "none");
    // Rewriting k changes only its value; every damaged byte before it stays as it was.
    ini.WriteString("S", "k", "w");
    EXPECT_EQ(FileText(path), junk + "[S]\nk=w\n");

    // A section of very many keys still reads at once.
    std::string many = "[Many]\n";
    for (int i = 0; i < 50000; ++i)
        many += "key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    WriteText(path, many);
    // The last of 50000 keys is found with section and key in other cases, and all of them are
    // listed.
    EXPECT_EQ(ini.ReadInteger("MANY", "KEY49999", -1), 49999);
    EXPECT_EQ(ini.ReadSection("Many").size(), 50000u);

    WriteText(path, "a=1\nb=2"); // no sections, no final line break
    // Pairs before any header belong to no section, not to one named by the empty string.
    EXPECT_TRUE(ini.ReadSection("").empty());
    // A line break is added after "b=2" before the blank line and new section, so the old last
    // line keeps its own line.
    ini.WriteString("S", "a", "3");
    EXPECT_EQ(FileText(path), "a=1\nb=2\n\n[S]\na=3\n");
}

TEST_F(IniFileTest, NamesAndValuesThatWouldBreakTheFileAreRefused) {
    WriteText(path, "[S]\nk=v\n");
    TQORIniFile ini("MRQ4100.ini");
    // Each would change how the file parses: line breaks in a value or key, "=" in a key, a blank
    // key, "]" in a section, an empty section name.
    const std::array<std::array<const char*, 3>, 7> cases = {{{"S", "k", "two\nlines"},
                                                              {"S", "k", "cr\r"},
                                                              {"S", "a=b", "v"},
                                                              {"S", "  ", "v"},
                                                              {"S]x", "k", "v"},
                                                              {"", "k", "v"},
                                                              {"S", "k\n[T]", "v"}}};
    for (const auto& [section, key, value] : cases)
        EXPECT_THROW(ini.WriteString(section, key, value), std::invalid_argument) << section << "/" << key;
    // The refusal comes before any write, so the file keeps its bytes.
    EXPECT_EQ(FileText(path), "[S]\nk=v\n");
}

TEST_F(IniFileTest, AWriteThatCannotBeDoneIsReportedWithThePathAndNothingChanges) {
    // The configuration folder's place is taken by a plain file (permissions do not stop root).
    WriteText(dir.File("blocked"), "not a folder");
    // Replaces the fixture's value for this scope; marquee cannot be made under a plain file,
    // which gives ENOTDIR.
    TScopedVariable blocked("XDG_CONFIG_HOME", dir.File("blocked"));
    TQORIniFile ini("MRQ4100.ini");
    try {
        ini.WriteInteger("Startup", "StartTut", 0);
        FAIL() << "the write must fail";
    } catch (const std::system_error& error) {
        // The error carries the errno and its message names both the full ini path and the
        // system's text for that errno.
        EXPECT_EQ(error.code().value(), ENOTDIR);
        EXPECT_NE(std::string(error.what()).find(dir.File("blocked/marquee/MRQ4100.ini")), std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find(std::strerror(ENOTDIR)), std::string::npos) << error.what();
    }
    // The blocking file is left as it was.
    EXPECT_EQ(FileText(dir.File("blocked")), "not a folder");

    // A name that is taken by a folder cannot be read, so it is not replaced.
    fs::create_directories(path);
    TQORIniFile folder("MRQ4100.ini");
    // The folder stays, and a read through that path gives the default instead of throwing.
    EXPECT_THROW(folder.WriteString("S", "k", "v"), std::system_error);
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_EQ(folder.ReadString("S", "k", "none"), "none");
}

TEST(ProfileFolderTest, FollowsTheConfigurationHome) {
    // A fixed HOME makes the fallback folder predictable.
    TScopedVariable home("HOME", "/home/someone");
    {
        TScopedVariable config("XDG_CONFIG_HOME", "/srv/config/");
        // A trailing slash in XDG_CONFIG_HOME gives no doubled separator, and an absolute file
        // name is kept as given.
        EXPECT_EQ(QORProfileFolder(), "/srv/config/marquee");
        EXPECT_EQ(TQORIniFile("MRQ410").FileName(), "/srv/config/marquee/MRQ410");
        EXPECT_EQ(TQORIniFile("/elsewhere/x.ini").FileName(), "/elsewhere/x.ini");
    }
    // Unset, empty and relative values all fall back to HOME/.config.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>{}, std::optional<std::string>{""},
          std::optional<std::string>{"relative/config"}}) {
        TScopedVariable config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(QORProfileFolder(), "/home/someone/.config/marquee") << value.value_or("(unset)");
    }
}

} // namespace
