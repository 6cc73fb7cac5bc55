/*
 * Checks settings kept as ini text at two levels. IniFile parses, edits and serializes sections
 * and keys in memory, and saves or loads them only when told to. ProfileFile ties such content to
 * one path: Open comes first, and each later write changes the value in memory and then saves it,
 * unless the file already holds it. Much of what follows concerns failure: a profile whose text
 * makes no sense is moved aside, one that cannot be read stays where it is, and a value that could
 * not be saved still serves the run. The tests work on real files in folders of their own.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using platform::IniFile;
using platform::ProfileFile;

namespace {

// A folder that lives as long as the object. The process id keeps parallel test runs apart and the
// counter keeps objects within one run apart. Anything left under the same name by an earlier run
// is removed first, since tests count the entries they find here.
class TempDir {
public:
    TempDir()
    {
        static int n = 0;
        m_path = fs::temp_directory_path() / ("sq_ini_" + std::to_string(getpid()) + "_" + std::to_string(n++));
        fs::remove_all(m_path);
        fs::create_directories(m_path);
    }
    ~TempDir() { fs::remove_all(m_path); }
    // Only builds the path. Nothing is created, so a test can name files and folders that must not
    // exist yet.
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// Returns the bytes as they are, line ends included. A file that cannot be opened gives an empty
// string, so a comparison with "" would not tell a missing file from an empty one.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces what the file held. The unnamed stream is closed at the end of the statement, so the
// bytes can be read back by the very next line.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets an environment variable, or unsets it when the value is null, and puts the former state
// back at the end of the scope. Only the pointer to the name is kept, so the name must outlive the
// object, as a string literal does.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        // The old value is copied before the variable is changed, because the pointer from getenv
        // may not survive setenv or unsetenv.
        if (const char* old = std::getenv(name)) {
            m_had = true;
            m_old = old;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnv()
    {
        // A variable that was unset must be unset again, not left empty; m_had tells these two
        // cases apart.
        if (m_had) setenv(m_name, m_old.c_str(), 1);
        else unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(ProfileTextToInt, ReadsLeadingDecimalNumber)
{
    struct Case { const char* text; int value; };
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // no digit: "12ab" gives 12 and "0x10" gives 0. Leading zeros do not make a number octal, and
    // the last case is still out of range in spite of its zero and its trailing x.
    const Case cases[] = {
        {"07", 7}, {"5", 5}, {"  42", 42}, {"\t-1", -1}, {"+3", 3}, {"12ab", 12},
        {"abc", 0}, {"", 0}, {"-", 0}, {"0x10", 0}, {"2147483647", 2147483647},
        // Past the range of an int is out of range, never the remainder
        // modulo 2^32 ("18446744073709551615" was chip mode -1).
        {"-2147483648", INT_MIN}, {"2147483648", INT_MAX}, {"4294967295", INT_MAX}, {"4294967296", INT_MAX},
        {"18446744073709551615", INT_MAX}, {"99999999999999999999", INT_MAX}, {"-99999999999999999999", INT_MIN},
        {"06661992959999999999x", INT_MAX},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ProfileTextToInt(c.text), c.value) << c.text;
}

TEST(IniFile, ParsesWithTheProfileFunctionsRules)
{
    IniFile ini;
    // The text mixes valid lines with ones that must be passed over: a key before any section, a
    // comment that contains '=', a line without '=' and a header that is never closed. The second
    // [setting] differs from the first only in case, so both feed one section.
    ini.Parse("orphan=1\r\n"
              "[Setting]\r\n"
              "ZRMode=5\r\n"
              "  ContentsClass =  07  \r\n"
              "; a comment=3\r\n"
              "GV=\"1\"\r\n"
              "Quoted=\" padded \"\r\n"
              "Empty=\r\n"
              "noequals\r\n"
              "[setting]\r\n"
              "zrmode=3\r\n"
              "MakerID=2\r\n"
              "[broken\r\n"
              "Late=9\r\n");
    // One section is listed, under the spelling met first.
    EXPECT_EQ(ini.SectionNames(), std::vector<std::string>{"Setting"});
    EXPECT_EQ(ini.GetInt("SETTING", "zrMODE", 0), 5); // first occurrence wins
    EXPECT_EQ(ini.GetInt("Setting", "ContentsClass", 0), 7);
    EXPECT_EQ(ini.GetString("Setting", "GV", ""), "1");
    // Only the enclosing quotes are taken off. The blanks inside them stay, whereas those around
    // the unquoted 07 are trimmed.
    EXPECT_EQ(ini.GetString("Setting", "Quoted", ""), " padded ");
    EXPECT_EQ(ini.GetInt("Setting", "MakerID", 0), 2); // a repeated section adds to the first
    EXPECT_EQ(ini.GetInt("Setting", "Late", 0), 9);    // a header without ']' is ignored
    EXPECT_FALSE(ini.HasKey("Setting", "orphan"));
    EXPECT_FALSE(ini.HasKey("Setting", "; a comment"));
    EXPECT_FALSE(ini.HasKey("Setting", "noequals"));
    // Absent and empty values give the default; a non-number gives 0.
    EXPECT_EQ(ini.GetInt("Setting", "Empty", 4), 4);
    EXPECT_EQ(ini.GetInt("Setting", "Missing", 4), 4);
    EXPECT_EQ(ini.GetInt("Other", "ZRMode", -2), -2);
    ini.SetString("Setting", "Text", "abc");
    EXPECT_EQ(ini.GetInt("Setting", "Text", 4), 0);
}

TEST(IniFile, CutsValuesToTheRequestedLength)
{
    IniFile ini;
    ini.SetString("S", "Long", std::string(300, 'x'));
    EXPECT_EQ(ini.GetString("S", "Long", "", 255).size(), 255u);
    EXPECT_EQ(ini.GetString("S", "Long", "").size(), 300u);
    // The limit applies to the default as well, so a caller with a fixed-size buffer can rely on
    // it whether or not the key exists.
    EXPECT_EQ(ini.GetString("S", "Missing", std::string(300, 'd'), 255).size(), 255u);
}

TEST(IniFile, SerializedContentReadsBackUnchanged)
{
    IniFile ini;
    // Values that a plain "key=value" line would change on the way back: outer blanks would be
    // trimmed and a pair of quotes stripped. The path holds '=' and ';', which have a meaning
    // elsewhere in a line but must be plain text inside a value.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Plain", "value"}, {"Empty", ""}, {"Blanks", "  both ends  "}, {"Quotes", "\"q\""},
        {"LeadingQuote", "\"open"}, {"Path", "/tmp/a=b;c"}, {"Utf8", "\xE4\xB8\xAD\xE6\x96\x87"},
    };
    for (const auto& [k, v] : values) ASSERT_TRUE(ini.SetString("Setting\\Volume\\Preset 1", k, v)) << k;
    ASSERT_TRUE(ini.SetInt("WindowPosition\\CMainFrame", "left", -12));

    IniFile back;
    back.Parse(ini.Serialize());
    for (const auto& [k, v] : values) EXPECT_EQ(back.GetString("setting\\volume\\preset 1", k, "?"), v) << k;
    EXPECT_EQ(back.GetInt("WindowPosition\\CMainFrame", "LEFT", 0), -12);
    // Parsing the output and serializing it again gives the same bytes, so repeated load and save
    // cycles neither add quotes nor reorder the keys.
    EXPECT_EQ(back.Serialize(), ini.Serialize());
}

TEST(IniFile, RefusesWhatALineCannotCarry)
{
    IniFile ini;
    EXPECT_FALSE(ini.SetString("S", "k", "two\nlines"));
    EXPECT_FALSE(ini.SetString("S", "k", "cr\rhere"));
    // The length is passed because a string built from the literal alone would end at the zero
    // byte and be accepted as "nul".
    EXPECT_FALSE(ini.SetString("S", "k", std::string("nul\0byte", 8)));
    // These names would read back as something else: "a=b" would be split at its '=', "[x" taken
    // for a header, ";x" for a comment, and " k" trimmed to "k".
    EXPECT_FALSE(ini.SetString("S", "a=b", "v"));
    EXPECT_FALSE(ini.SetString("S", "[x", "v"));
    EXPECT_FALSE(ini.SetString("S", ";x", "v"));
    EXPECT_FALSE(ini.SetString("S", " k", "v"));
    EXPECT_FALSE(ini.SetString("S", "", "v"));
    EXPECT_FALSE(ini.SetString("a]b", "k", "v"));
    EXPECT_FALSE(ini.SetString("", "k", "v"));
    // A refused call must not leave an empty section behind either.
    EXPECT_TRUE(ini.SectionNames().empty());
}

TEST(IniFile, DeletesKeysAndSections)
{
    IniFile ini;
    ini.SetInt("WindowState", "CVListFrm", 1);
    ini.SetInt("WindowState", "CEListFrm", 1);
    ini.SetInt("Setting", "GV", 1);
    EXPECT_TRUE(ini.DeleteKey("windowstate", "cvlistfrm"));
    // The result says whether something was deleted, so the second attempt at the same key returns
    // false.
    EXPECT_FALSE(ini.DeleteKey("WindowState", "CVListFrm"));
    // CEListFrm is still in the section at this point, so a section goes together with the keys
    // left in it.
    EXPECT_TRUE(ini.DeleteSection("WINDOWSTATE"));
    EXPECT_FALSE(ini.HasSection("WindowState"));
    EXPECT_FALSE(ini.DeleteSection("WindowState"));
    EXPECT_EQ(ini.GetInt("Setting", "GV", 0), 1);
}

TEST(IniFile, SavesThroughATemporaryFileAndKeepsTheOldFileOnFailure)
{
    TempDir dir;
    const std::string path = dir.File("ZR5_AT.ini");
    IniFile ini;
    ini.SetInt("Setting", "ZRMode", 5);
    ASSERT_TRUE(ini.Save(path));
    EXPECT_EQ(ReadAll(path), "[Setting]\nZRMode=5\n");
    // One entry in the folder means that the temporary file was renamed to the target rather than
    // copied and left there.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);

    IniFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.GetInt("setting", "zrmode", 0), 5);

    // A target that cannot be replaced fails and leaves no temporary behind.
    fs::create_directories(dir.File("taken"));
    EXPECT_FALSE(ini.Save(dir.File("taken")));
    // IniFile::Save does not create a missing folder; ProfileFile does that for its own path.
    EXPECT_FALSE(ini.Save(dir.File("missing/file.ini")));
    // The two entries are the saved file and the folder "taken".
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
    EXPECT_EQ(ReadAll(path), "[Setting]\nZRMode=5\n");

    // A failed load also empties the object: loaded held ZRMode from the load above, and none of
    // it may pass for the content of the absent file.
    EXPECT_FALSE(loaded.Load(dir.File("absent.ini")));
    EXPECT_TRUE(loaded.SectionNames().empty());
    EXPECT_FALSE(loaded.Load(dir.File("taken")));
}

// XDG_CONFIG_HOME comes first, and $HOME/.config is used when it is unset or not absolute. Each
// block restores the environment before the next one begins.
TEST(ProfileFile, LivesUnderTheConfigFolderByMakerKey)
{
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg/home");
        EXPECT_EQ(ProfileFile::PathForKey("Tavrin"), "/cfg/home/Sonquill/Tavrin.ini");
    }
    {
        ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(ProfileFile::PathForKey("Tavrin"), "/home/someone/.config/Sonquill/Tavrin.ini");
    }
    {
        // The XDG base directory rules call for absolute paths, so a relative value is treated as
        // if the variable were not set.
        ScopedEnv xdg("XDG_CONFIG_HOME", "relative/ignored");
        ScopedEnv home("HOME", "/h");
        EXPECT_EQ(ProfileFile::PathForKey("Tavrin"), "/h/.config/Sonquill/Tavrin.ini");
    }
}

TEST(ProfileFile, WritesThroughAndReadsBack)
{
    TempDir dir;
    // The folder "Sonquill" does not exist yet; the first write has to create it.
    const std::string path = dir.File("Sonquill/Tavrin.ini");
    ProfileFile profile;
    EXPECT_FALSE(profile.Open(path)); // no file yet: every value its default
    EXPECT_EQ(profile.GetInt("Setting", "OutputType", 1), 1);

    ASSERT_TRUE(profile.WriteInt("Setting", "COMPort", -1));
    // The outer blanks must survive the trip through the file, where an unquoted value would be
    // trimmed.
    ASSERT_TRUE(profile.WriteString("Setting", "DefDir_INPUT", " /songs/in "));
    // The zero byte at the front would end the value early if it were handled as a C string.
    const std::vector<std::uint8_t> blob = {0x00, 0x1F, 0xA0, 0xFF};
    ASSERT_TRUE(profile.WriteBinary("ToolBarState5", "BarData", blob));
    ASSERT_TRUE(profile.WriteInt("WindowState", "CVListFrm", 1));
    ASSERT_TRUE(profile.DeleteSection("WindowState"));
    ASSERT_TRUE(profile.DeleteSection("WindowState")); // nothing to delete is no failure

    ProfileFile reopened;
    ASSERT_TRUE(reopened.Open(path));
    EXPECT_EQ(reopened.GetInt("setting", "comport", 0), -1);
    EXPECT_EQ(reopened.GetString("Setting", "DefDir_INPUT", ""), " /songs/in ");
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(reopened.GetBinary("ToolBarState5", "BarData", back));
    EXPECT_EQ(back, blob);
    EXPECT_FALSE(reopened.HasKey("WindowState", "CVListFrm"));
}

TEST(ProfileFile, RewritingAStoredValueLeavesTheFileAlone)
{
    TempDir dir;
    const std::string path = dir.File("p.ini");
    // The file as a hand or another copy left it: spacing and a comment.
    WriteAll(path, "; kept\n[Setting]\nOutputType = 1\nGVSG=0\n");
    // The inode number identifies the file itself. A save renames a new file over the old one, so
    // even identical bytes written again would show up as a different inode.
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    ProfileFile profile;
    ASSERT_TRUE(profile.Open(path));
    EXPECT_TRUE(profile.WriteInt("Setting", "OutputType", 1));
    // Names compare without regard to case here too, so this finds GVSG with the value 0 and has
    // nothing to save.
    EXPECT_TRUE(profile.WriteString("setting", "gvsg", "0"));
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino); // not replaced
    EXPECT_EQ(ReadAll(path), "; kept\n[Setting]\nOutputType = 1\nGVSG=0\n");

    // A changed value, a new key and a profile that was never on disk are written.
    ASSERT_TRUE(profile.WriteInt("Setting", "OutputType", 0));
    ASSERT_TRUE(profile.WriteInt("Setting", "COMPort", 0));
    ProfileFile reopened;
    ASSERT_TRUE(reopened.Open(path));
    EXPECT_EQ(reopened.GetInt("Setting", "OutputType", 9), 0);
    EXPECT_EQ(reopened.GetInt("Setting", "COMPort", 9), 0);

    const std::string fresh = dir.File("fresh/p.ini");
    ProfileFile empty;
    ASSERT_FALSE(empty.Open(fresh));
    ASSERT_TRUE(empty.WriteInt("Setting", "OutputType", 1));
    EXPECT_TRUE(fs::exists(fresh));
}

TEST(ProfileFile, MalformedBinaryValuesReadAsAbsent)
{
    TempDir dir;
    const std::string path = dir.File("p.ini");
    // ABC has an odd number of digits and so no whole last byte, and ZZ has no hexadecimal digits.
    // An empty value is valid and stands for zero bytes.
    WriteAll(path, "[ToolBarState5]\nOdd=ABC\nBad=ZZ\nEmpty=\n");
    ProfileFile profile;
    ASSERT_TRUE(profile.Open(path));
    // The 7 shows whether a failed read touches the caller's vector: it must stay after the three
    // refusals, and go when the empty value is read.
    std::vector<std::uint8_t> out = {7};
    EXPECT_FALSE(profile.GetBinary("ToolBarState5", "Odd", out));
    EXPECT_FALSE(profile.GetBinary("ToolBarState5", "Bad", out));
    EXPECT_FALSE(profile.GetBinary("ToolBarState5", "Missing", out));
    EXPECT_EQ(out, std::vector<std::uint8_t>{7});
    EXPECT_TRUE(profile.GetBinary("ToolBarState5", "Empty", out));
    EXPECT_TRUE(out.empty());
}

// A write the disk refuses is reported, and the run goes on with the value
// written (not the default again); the next save that succeeds stores the
// values of the failed ones too.
TEST(ProfileFile, AFailedWriteReportsFailureAndTheRunKeepsTheValue)
{
    TempDir dir;
    // A plain file occupies the place of the profile's folder, so neither the folder nor the
    // profile in it can be created until it is removed.
    WriteAll(dir.File("blocker"), "a file where the folder should be");
    ProfileFile profile;
    profile.Open(dir.File("blocker/Tavrin.ini"));
    EXPECT_FALSE(profile.WriteInt("Setting", "OutputType", 1));
    EXPECT_EQ(profile.GetInt("Setting", "OutputType", 0), 1);
    // The value now equals the one in memory, but equality alone must not count as stored after a
    // failed save, or this call would report a success that never happened.
    EXPECT_FALSE(profile.WriteInt("Setting", "OutputType", 1)) << "written again: still not on the disk";
    // Unlike a failed save, a value that no line can carry is not kept in memory either.
    EXPECT_FALSE(profile.WriteString("Setting", "k", "line\nbreak"));
    EXPECT_FALSE(profile.HasKey("Setting", "k"));

    fs::remove(dir.File("blocker"));
    EXPECT_TRUE(profile.WriteInt("Setting", "GV", 1));
    EXPECT_EQ(ReadAll(dir.File("blocker/Tavrin.ini")), "[Setting]\nOutputType=1\nGV=1\n");

    // A profile that was never opened has no path to save to, so the write fails.
    ProfileFile closed;
    EXPECT_FALSE(closed.WriteInt("Setting", "GV", 1));
}

TEST(ProfileFile, AProfileThatIsNoProfileIsKeptAsideAndTheDefaultsServe)
{
    std::string binary;
    // As 37 is odd, i * 37 runs through all 256 byte values in every 256 steps, zero bytes and
    // line breaks included.
    for (int i = 0; i < 4096; ++i) binary += char(i * 37);
    // The first two must be accepted although they hold a comment, a blank line, mixed line ends
    // or a byte order mark. In the last case "Wide=" adds five bytes to kMaxLineBytes, which puts
    // the line just over the limit.
    const struct {
        const char* name;
        std::string text;
        bool kept; // read as the profile
    } cases[] = {
        {"our own", "[Setting]\nATMode=5\n; a comment\n\n[WindowState]\r\nCVListFrm=1\r\n", true},
        {"an editor's byte order mark", "\xEF\xBB\xBF[Setting]\nATMode=5\n", true},
        {"random text", "Dear diary,\nthe weather is fine.\n", false},
        {"a key before any section", "ATMode=5\n[Setting]\n", false},
        {"an unclosed section", "[Setting\nATMode=5\n", false},
        {"binary", binary, false},
        {"a 10 MB line", "[Setting]\nATMode=" + std::string(10u << 20, '5') + "\n", false},
        {"a long line", "[Setting]\nWide=" + std::string(IniFile::kMaxLineBytes, 'x') + "\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.File("Tavrin.ini");
        WriteAll(path, c.text);
        ProfileFile profile;
        // Open returns true only when the file was taken as the profile, so a file that was set
        // aside gives false, as a missing one does.
        EXPECT_EQ(profile.Open(path), c.kept);
        if (c.kept) {
            EXPECT_TRUE(profile.SetAsidePath().empty());
            EXPECT_EQ(profile.GetInt("Setting", "ATMode", 0), 5);
            continue;
        }
        // The unreadable file is kept beside, whole; the first write makes
        // a new profile and leaves it there.
        EXPECT_EQ(profile.SetAsidePath(), path + ".bad");
        EXPECT_EQ(ReadAll(path + ".bad"), c.text);
        // Nothing from the rejected file may leak into the values: the caller's default comes
        // back.
        EXPECT_EQ(profile.GetInt("Setting", "ATMode", 5), 5);
        EXPECT_TRUE(profile.WriteInt("Setting", "ATMode", 3));
        EXPECT_EQ(ReadAll(path), "[Setting]\nATMode=3\n");
        EXPECT_EQ(ReadAll(path + ".bad"), c.text);
        // Once: the next opening reads the new profile.
        ProfileFile again;
        EXPECT_TRUE(again.Open(path));
        EXPECT_TRUE(again.SetAsidePath().empty());
    }
    // A missing profile is no unreadable one.
    TempDir dir;
    ProfileFile profile;
    EXPECT_FALSE(profile.Open(dir.File("Tavrin.ini")));
    EXPECT_TRUE(profile.SetAsidePath().empty());
    EXPECT_FALSE(fs::exists(dir.File("Tavrin.ini.bad")));
}

// Every unreadable profile is kept: a later one goes to the next free
// numbered name, never over one set aside before (or a user's file of that
// name). With no free name it stays where it is and no write replaces it.
TEST(ProfileFile, EachUnreadableProfileIsKeptUnderItsOwnName)
{
    TempDir dir;
    const std::string path = dir.File("Tavrin.ini");
    // This name is taken from the start, so the second broken profile has to skip from .bad to
    // .bad.3.
    WriteAll(path + ".bad.2", "the user's own");
    const struct {
        std::string text; // empty: a folder
        std::string aside;
    } cases[] = {
        {"first broken", path + ".bad"},
        {"second broken", path + ".bad.3"},
        {"", path + ".bad.4"},
        {"third broken", path + ".bad.5"},
    };
    for (const auto& c : cases) {
        // A folder in the profile's place is set aside like a broken file. The entry inside it
        // shows later that it was moved with its content.
        if (c.text.empty())
            fs::create_directories(path + "/inside");
        else
            WriteAll(path, c.text);
        ProfileFile profile;
        EXPECT_FALSE(profile.Open(path));
        EXPECT_EQ(profile.SetAsidePath(), c.aside);
        EXPECT_TRUE(profile.WriteInt("Setting", "ATMode", 3)) << c.aside;
        // Removes the new profile the write has just made. Left there, it would keep the folder
        // case from creating a folder at this path.
        fs::remove(path);
    }
    EXPECT_EQ(ReadAll(path + ".bad"), "first broken");
    EXPECT_EQ(ReadAll(path + ".bad.2"), "the user's own");
    EXPECT_EQ(ReadAll(path + ".bad.3"), "second broken");
    EXPECT_TRUE(fs::exists(path + ".bad.4/inside"));
    EXPECT_EQ(ReadAll(path + ".bad.5"), "third broken");

    // Every name taken: the file stays whole, it is kept for that reason
    // (said when it is opened, not again at its writes), and each write
    // fails while the run holds the value.
    TempDir full;
    const std::string crowded = full.File("Tavrin.ini");
    WriteAll(crowded + ".bad", "x");
    // The plain .bad counts as the first name, so the numbers start at 2 and kMaxSetAside names
    // are taken in all.
    for (int n = 2; n <= ProfileFile::kMaxSetAside; ++n) WriteAll(crowded + ".bad." + std::to_string(n), "x");
    WriteAll(crowded, "still broken");
    ProfileFile profile;
    EXPECT_FALSE(profile.Open(crowded));
    EXPECT_TRUE(profile.SetAsidePath().empty());
    EXPECT_EQ(profile.Kept(), ProfileFile::KeptReason::kNoFreeName);
    EXPECT_FALSE(profile.WriteInt("Setting", "ATMode", 3));
    EXPECT_EQ(profile.GetInt("Setting", "ATMode", 5), 3);
    EXPECT_FALSE(profile.TakeWriteFailure());
    EXPECT_EQ(ReadAll(crowded), "still broken");
}

// A profile that is there but cannot be read is kept where it is, with the
// system's reason: its settings may be whole, so no write replaces it. A
// missing one (or one under a file where its folder should be) is no such
// profile: the first write makes it.
TEST(ProfileFile, AProfileThatCannotBeReadIsKeptWithItsReason)
{
    TempDir dir;
    const std::string path = dir.File("Tavrin.ini");
    ASSERT_EQ(::symlink("Tavrin.ini", path.c_str()), 0); // a link to itself: it cannot be opened
    ProfileFile profile;
    EXPECT_FALSE(profile.Open(path));
    EXPECT_EQ(profile.Kept(), ProfileFile::KeptReason::kUnreadable);
    // ELOOP is what the system reports when following links never arrives at a file.
    EXPECT_EQ(profile.KeptError(), ELOOP);
    EXPECT_TRUE(profile.SetAsidePath().empty());
    EXPECT_FALSE(profile.WriteInt("Setting", "ATMode", 3));
    EXPECT_EQ(profile.GetInt("Setting", "ATMode", 5), 3);
    EXPECT_FALSE(profile.TakeWriteFailure());
    // lstat looks at the link itself, where stat would follow it and fail. It shows that the
    // refused write did not replace the link with a file.
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    WriteAll(dir.File("blocker"), "a file where a folder should be");
    // The first path lacks the file, and the second has a plain file where a folder is needed. The
    // system gives different errors for these, yet both count as a missing profile.
    for (const std::string& missing : {dir.File("none.ini"), dir.File("blocker/Tavrin.ini")}) {
        ProfileFile fresh;
        EXPECT_FALSE(fresh.Open(missing));
        EXPECT_EQ(fresh.Kept(), ProfileFile::KeptReason::kNone) << missing;
    }
}

TEST(ProfileFile, AWriteThatFailsOnTheDiskIsToldOnceWithItsReason)
{
    TempDir dir;
    WriteAll(dir.File("blocker"), "a file where the folder should be");
    ProfileFile profile;
    profile.Open(dir.File("blocker/Tavrin.ini"));
    // The value is refused before the disk is involved, so there is no system error and nothing to
    // tell the user.
    EXPECT_FALSE(profile.WriteString("Setting", "k", "line\nbreak")); // no disk failure
    EXPECT_EQ(profile.LastWriteError(), 0);
    EXPECT_FALSE(profile.TakeWriteFailure());
    EXPECT_FALSE(profile.WriteInt("Setting", "GV", 1));
    EXPECT_EQ(profile.LastWriteError(), ENOTDIR);
    // Asking takes the report away. The next write fails as well, but the question after it gets
    // false, so a disk that stays unwritable does not bring a message for every setting changed.
    EXPECT_TRUE(profile.TakeWriteFailure());
    EXPECT_FALSE(profile.WriteInt("Setting", "GV", 2));
    EXPECT_FALSE(profile.TakeWriteFailure());
}
