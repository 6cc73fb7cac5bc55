#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// The integer of a profile text as the profile functions read it: leading
// blanks skipped, an optional sign, then decimal digits up to the first
// other character ("07" is 7, "12ab" is 12, "ab" is 0). The value wraps to
// 32 bits as an unsigned accumulation would.
int ProfileTextToInt(const std::string& text);

// An initialisation file in memory: sections of key = value lines, with the
// profile functions' rules. Section and key names compare case-insensitively
// (ASCII); the first occurrence of a key wins; values are trimmed of blanks
// and of one pair of surrounding double quotes. Lines that are neither a
// section header nor a key = value pair are ignored, as are keys before the
// first section, so any bytes parse.
class IniFile {
public:
    // Parses file content, replacing what was held, in time linear in its
    // size.
    void Parse(const std::string& text);
    // Whether the text is an initialisation file as this program writes
    // them: every line blank, a comment, a section header or a key = value
    // pair inside a section, no line longer than kMaxLineBytes, and no
    // control bytes but tabs and line ends. Parse takes any bytes; a
    // profile that is not well formed is no profile of ours.
    static bool IsWellFormed(const std::string& text);
    static constexpr std::size_t kMaxLineBytes = 64 * 1024;
    // The content as file text ("\n" line ends). Values that would not read
    // back as written (surrounding blanks or quotes) are quoted.
    std::string Serialize() const;

    // Reads a file. A missing or unreadable file leaves the object empty and
    // returns false.
    bool Load(const std::string& path);
    // Writes the file through a temporary file in the same folder renamed
    // over the target, so a failed save leaves the old file whole.
    bool Save(const std::string& path) const;

    bool HasSection(const std::string& section) const;
    bool HasKey(const std::string& section, const std::string& key) const;

    // The value, or the default when the key is absent; cut to maxChars bytes.
    std::string GetString(const std::string& section, const std::string& key,
                          const std::string& defaultValue, std::size_t maxChars = std::string::npos) const;
    // ProfileTextToInt of the value; the default when the key is absent or
    // its value is empty.
    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;

    // Stores a value, creating the section and key as needed. Refuses (false)
    // names and values that a line of the file cannot carry: line breaks or
    // zero bytes anywhere, '=' in a key, ']' in a section name, empty names.
    bool SetString(const std::string& section, const std::string& key, const std::string& value);
    bool SetInt(const std::string& section, const std::string& key, int value);

    // Removes a key or a whole section; false when there was none.
    bool DeleteKey(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

    std::vector<std::string> SectionNames() const;
    std::vector<std::string> KeyNames(const std::string& section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    Section* FindSection(const std::string& name);
    const Section* FindSection(const std::string& name) const;

    std::vector<Section> m_sections;
};

// The per-user profile: an IniFile kept on disk and written through on every
// change, standing in for the registry profile under a maker's key. One file
// per maker key: $XDG_CONFIG_HOME/Sonquill/<key>.ini ($HOME/.config when
// XDG_CONFIG_HOME is unset or not absolute).
class ProfileFile {
public:
    static std::string PathForKey(const std::string& makerKey);

    // The largest profile read: many times what the program stores.
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // Reads the profile at path; a missing file gives an empty profile
    // (every value its default). A file that is there but is no profile
    // (not well formed, larger than kMaxFileBytes, not a regular file) is
    // moved aside to "<path>.bad", or when that name is taken to
    // "<path>.bad.2", "<path>.bad.3" and so on (SetAsidePath), so that the
    // first write does not destroy it and no earlier one is moved over. A
    // file that is there but cannot be read (no permission, a failing disk),
    // and one that is no profile and cannot be moved aside, stay where they
    // are (Kept): the defaults are used, and every write fails rather than
    // replace the file. Returns whether a file was read.
    bool Open(const std::string& path);
    // The most names tried for a file set aside.
    static constexpr int kMaxSetAside = 1000;
    // Where an unreadable profile was kept by Open; empty when none was.
    const std::string& SetAsidePath() const { return m_setAside; }
    // Why the file at the profile's path is not used and stays where it is.
    enum class KeptReason {
        kNone,           // read, missing, or set aside
        kUnreadable,     // it cannot be read (KeptError says why)
        kCannotSetAside, // it is no profile, and the move aside failed (KeptError says why)
        kNoFreeName,     // it is no profile, and every name to set it aside is taken
    };
    KeptReason Kept() const { return m_kept; }
    int KeptError() const { return m_keepError; }
    // The errno of the last write that failed on the disk (0 after a
    // write that succeeded; a value the file cannot carry is no disk
    // failure and leaves it).
    int LastWriteError() const { return m_writeError; }
    // True once per opened profile, after its first write that failed on
    // the disk: the one time to say so. Never for a kept profile: its
    // writes fail for the reason it is kept, which is said when it is
    // opened.
    bool TakeWriteFailure()
    {
        if (m_writeError == 0 || m_writeFailureTaken || m_kept != KeptReason::kNone) return false;
        m_writeFailureTaken = true;
        return true;
    }
    void Close();
    bool IsOpen() const { return !m_path.empty(); }
    const std::string& Path() const { return m_path; }

    int GetInt(const std::string& section, const std::string& key, int defaultValue) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue) const;
    // Binary values are stored as hexadecimal text; false when the value is
    // absent or not well-formed.
    bool GetBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const;
    bool HasKey(const std::string& section, const std::string& key) const { return m_ini.HasKey(section, key); }
    std::vector<std::string> KeyNames(const std::string& section) const { return m_ini.KeyNames(section); }

    // Each write changes the held values and saves the whole file (creating
    // its folder when needed); false when the save failed. The values are
    // held all the same, so that a run whose profile cannot be written goes
    // on with the settings it made (the next save that succeeds stores them
    // all). A value the file read from disk already holds, written again,
    // saves nothing: a start-up that rewrites its settings costs no file
    // replacement (and no wait for the disk) once they are stored.
    bool WriteInt(const std::string& section, const std::string& key, int value);
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& bytes);
    bool DeleteValue(const std::string& section, const std::string& key);
    bool DeleteSection(const std::string& section);

private:
    bool Commit(const IniFile& next);
    bool Holds(const std::string& section, const std::string& key, const std::string& value) const;

    std::string m_path;
    std::string m_setAside;
    KeptReason m_kept = KeptReason::kNone;
    int m_keepError = 0; // not 0: the file at the path is kept, and no write may replace it
    int m_writeError = 0;
    bool m_writeFailureTaken = false;
    IniFile m_ini;
    // The held values are those of the file on disk (read or saved by us);
    // false after a save that failed.
    bool m_onDisk = false;
};

} // namespace platform
