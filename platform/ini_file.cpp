/*
 * Reads, edits and writes sectioned key = value text, and keeps one such text on disk as a
 * profile. IniFile holds sections and entries in order; Parse fills them and Serialize turns them
 * back into text. ProfileFile::Open decides whether the file at the path is used, moved aside or
 * left untouched, and that outcome governs later writes. A change is tried on a copy of the held
 * values, and Commit adopts the copy before it saves, so reads see the new value even when the
 * disk refuses it.
 */
#include "platform/ini_file.h"

#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/file_path.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace platform {

namespace {

// Carriage returns count as blanks, so CR-LF files and stray CRs trim away.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Text of nothing but blanks gives an empty string: the first loop runs b up to e and the second
// has nothing left to do.
std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Folds ASCII letters only, whatever the locale, so the bytes of a UTF-8 name beyond ASCII must
// match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool CarriesLineBreak(const std::string& s)
{
    // The explicit length is needed because the set includes a zero byte, at which a plain C
    // string would end.
    return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// A name that reads back as written from its line.
bool IsCleanName(const std::string& s)
{
    return !s.empty() && !CarriesLineBreak(s) && !IsBlank(s.front()) && !IsBlank(s.back());
}

// True for values that Parse would change: blanks at the ends would be trimmed, and a surrounding
// pair of quotes would be stripped. Parse takes off one pair only, so "a" with its quotes is
// written as ""a"" and reads back whole. A lone quote character needs nothing, as Parse strips
// from two characters up.
bool NeedsQuotes(const std::string& v)
{
    if (v.empty()) return false;
    if (IsBlank(v.front()) || IsBlank(v.back())) return true;
    return v.size() >= 2 && v.front() == '"' && v.back() == '"';
}

char HexDigit(unsigned v) { return "0123456789ABCDEF"[v & 0xF]; }

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}


// Moves a file to a name nothing holds. False with errno (EEXIST when the
// name is taken); a file is never moved over another.
bool MoveToFreeName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These errors say that the no-replace rename is not supported here. Any other, EEXIST among
    // them, is the real answer and goes back to the caller in errno.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return false;
    // A file system without that rename: a second name, then the first goes.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    // A folder has no second name: looked at, then moved.
    if (errno != EPERM) return false;
    // lstat does not follow links, so a symbolic link that points nowhere still counts as a taken
    // name.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}
} // namespace

int ProfileTextToInt(const std::string& text)
{
    std::size_t i = 0;
    while (i < text.size() && (IsBlank(text[i]) || text[i] == '\n')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A number past the range of an int is out of range, not its remainder
    // modulo 2^32: it stops at the nearest end of the range.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t value = 0;
    // Clamping at each digit keeps value at 2^31 or less, so the next value * 10 + 9 fits in 64
    // bits however long the text is. "-2147483649" stops at 2147483648 and comes out as INT_MIN;
    // text with no digit here gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::int64_t>(limit, value * 10 + (text[i] - '0'));
    return static_cast<int>(negative ? -value : value);
}

// ---------------------------------------------------------------- IniFile

namespace {

// Where the lines begin: after a UTF-8 byte order mark that an editor may
// have put first.
std::size_t FirstLine(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0; }

} // namespace

void IniFile::Parse(const std::string& text)
{
    m_sections.clear();
    // The sections and each section's keys seen so far, by lower-case name.
    std::unordered_map<std::string, std::size_t> sectionIndex;
    // Runs parallel to m_sections, index for index. A header met a second time goes on with the
    // first section, and the keys seen there still count.
    std::vector<std::unordered_set<std::string>> keysSeen;
    const auto lower = [](std::string name) {
        for (char& c : name) c = Lower(c);
        return name;
    };
    Section* current = nullptr;
    std::size_t currentIndex = 0;
    std::size_t pos = FirstLine(text);
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // When the last line has no line end, end is the text's size and pos passes it, which ends
        // the loop.
        pos = end + 1;
        line = Trim(line);
        if (line.empty() || line[0] == ';') continue;

        if (line[0] == '[') {
            // The last bracket closes the name: "[a]b]" names "a]b", and "[a] x" names "a". The
            // line starts with '[', so close is at least 1 and the length below cannot underflow.
            const std::size_t close = line.find_last_of(']');
            if (close == std::string::npos) continue;
            const std::string name = Trim(line.substr(1, close - 1));
            const auto [it, added] = sectionIndex.emplace(lower(name), m_sections.size());
            if (added) {
                m_sections.push_back({name, {}});
                keysSeen.emplace_back();
            }
            // Taken after the push_back, which may have moved the sections and left the former
            // pointer dangling.
            currentIndex = it->second;
            current = &m_sections[currentIndex];
            continue;
        }
        // The first '=' splits the line, so "a=b=c" is key "a" with value "b=c".
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || !current) continue;
        const std::string key = Trim(line.substr(0, eq));
        if (key.empty()) continue;
        // Trimming comes before the quotes are stripped and is not repeated after, so blanks
        // inside the quotes survive.
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (keysSeen[currentIndex].insert(lower(key)).second) current->entries.push_back({key, value});
    }
}

// Walks the lines as Parse does but refuses what Parse skips, such as a key before the first
// section or a line without '='. Empty text passes, so an empty file is a valid, empty profile.
bool IniFile::IsWellFormed(const std::string& text)
{
    bool inSection = false;
    std::size_t pos = FirstLine(text);
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        // Measured before trimming, so blanks and a carriage return count: a line of exactly
        // kMaxLineBytes passes, one byte more fails.
        if (end - pos > kMaxLineBytes) return false;
        for (std::size_t i = pos; i < end; ++i) {
            // Unsigned, because plain char may be signed and UTF-8 bytes from 0x80 up would then
            // be negative and fail the test for control bytes.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c < 0x20 && c != '\t' && c != '\r') || c == 0x7F) return false;
        }
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            // Stricter than Parse: "[a] x" is refused here.
            if (line.back() != ']') return false;
            inSection = true;
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!inSection || eq == std::string::npos || Trim(line.substr(0, eq)).empty()) return false;
    }
    return true;
}

// Writes only what is held. Parse keeps no comments or blank lines, so those of a file that was
// read are gone once it is saved; a single blank line is put between sections.
std::string IniFile::Serialize() const
{
    std::string out;
    for (const auto& s : m_sections) {
        if (!out.empty()) out += '\n';
        out += '[' + s.name + "]\n";
        for (const auto& e : s.entries) {
            out += e.key;
            out += '=';
            out += NeedsQuotes(e.value) ? '"' + e.value + '"' : e.value;
            out += '\n';
        }
    }
    return out;
}

bool IniFile::Load(const std::string& path)
{
    m_sections.clear();
    std::string text;
    if (!ReadFileText(path, text)) return false;
    Parse(text);
    return true;
}

bool IniFile::Save(const std::string& path) const
{
    const std::string bytes = Serialize();
    return WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// The pointer leads into m_sections and is good only until a section is added or removed.
IniFile::Section* IniFile::FindSection(const std::string& name)
{
    for (auto& s : m_sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::FindSection(const std::string& name) const
{
    for (const auto& s : m_sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

bool IniFile::HasSection(const std::string& section) const { return FindSection(section) != nullptr; }

bool IniFile::HasKey(const std::string& section, const std::string& key) const
{
    const Section* s = FindSection(section);
    if (!s) return false;
    for (const auto& e : s->entries)
        if (SameName(e.key, key)) return true;
    return false;
}

std::string IniFile::GetString(const std::string& section, const std::string& key,
                               const std::string& defaultValue, std::size_t maxChars) const
{
    std::string value = defaultValue;
    if (const Section* s = FindSection(section)) {
        for (const auto& e : s->entries) {
            if (SameName(e.key, key)) {
                value = e.value;
                break;
            }
        }
    }
    // The cut applies to the default as well as to a held value, and counts bytes, not characters.
    if (value.size() > maxChars) value.resize(maxChars);
    return value;
}

int IniFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    if (!HasKey(section, key)) return defaultValue;
    const std::string text = GetString(section, key, "");
    // An empty value counts as absent, but text without a number does not: "k=" gives the default
    // and "k=abc" gives 0.
    return text.empty() ? defaultValue : ProfileTextToInt(text);
}

bool IniFile::SetString(const std::string& section, const std::string& key, const std::string& value)
{
    if (!IsCleanName(section) || section.find(']') != std::string::npos) return false;
    // A key that began with '[' or ';' would be read back as a section header or a comment. These
    // checks all precede the first change, so a refusal leaves the object as it was.
    if (!IsCleanName(key) || key.find('=') != std::string::npos || key[0] == '[' || key[0] == ';') return false;
    if (CarriesLineBreak(value)) return false;
    Section* s = FindSection(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (auto& e : s->entries) {
        if (SameName(e.key, key)) {
            // Replaced in place: the key keeps its position and the spelling it first had, even
            // when the caller's differs in case.
            e.value = value;
            return true;
        }
    }
    s->entries.push_back({key, value});
    return true;
}

bool IniFile::SetInt(const std::string& section, const std::string& key, int value)
{
    return SetString(section, key, std::to_string(value));
}

// Parse and SetString hold a key once per section, so the first match is the only one. Returning
// at once also matters because erase invalidates the iterator.
bool IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Section* s = FindSection(section);
    if (!s) return false;
    for (auto it = s->entries.begin(); it != s->entries.end(); ++it) {
        if (SameName(it->key, key)) {
            s->entries.erase(it);
            return true;
        }
    }
    return false;
}

bool IniFile::DeleteSection(const std::string& section)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it) {
        if (SameName(it->name, section)) {
            m_sections.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<std::string> IniFile::SectionNames() const
{
    std::vector<std::string> names;
    for (const auto& s : m_sections) names.push_back(s.name);
    return names;
}

std::vector<std::string> IniFile::KeyNames(const std::string& section) const
{
    std::vector<std::string> names;
    if (const Section* s = FindSection(section))
        for (const auto& e : s->entries) names.push_back(e.key);
    return names;
}

// ------------------------------------------------------------ ProfileFile

std::string ProfileFile::PathForKey(const std::string& makerKey)
{
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        std::string home;
        // An empty HOME counts as unset; the password database is asked next, and the current
        // folder is the last resort.
        if (const char* h = std::getenv("HOME"); h && *h) {
            home = h;
        } else if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
            home = pw->pw_dir;
        } else {
            home = ".";
        }
        base = home + "/.config";
    }
    // base is never empty here, as it either starts with '/' or ends in "/.config", so back() is
    // defined.
    if (base.back() != '/') base += '/';
    return base + "Sonquill/" + makerKey + ".ini";
}

bool ProfileFile::Open(const std::string& path)
{
    // Set before the read and kept whatever its outcome: a profile whose file is missing still
    // counts as open, and its first write knows where to go.
    m_path = path;
    m_setAside.clear();
    m_kept = KeptReason::kNone;
    m_keepError = 0;
    m_writeError = 0;
    m_writeFailureTaken = false;
    m_ini = IniFile();
    m_onDisk = false;
    std::string text;
    int readError = 0;
    const FileReadFailure failure = ReadFileBytesBounded(path, text, kMaxFileBytes, &readError);
    if (failure == FileReadFailure::kNone && IniFile::IsWellFormed(text)) {
        m_ini.Parse(text);
        m_onDisk = true;
        return true;
    }
    // Any other failure, and a file that was read but is not well formed, falls through to be
    // moved aside.
    if (failure == FileReadFailure::kOpen || failure == FileReadFailure::kRead) {
        // Missing (or a folder of the path is not one): the defaults, and the
        // first write makes the file.
        if (failure == FileReadFailure::kOpen && (readError == ENOENT || readError == ENOTDIR)) return false;
        // There but not ours to read (no permission, a failing disk): the
        // user's settings may be whole, so no write replaces them.
        m_kept = KeptReason::kUnreadable;
        // Must not be 0, even when the failure brought no errno: Commit looks at m_keepError alone
        // to decide whether writing is forbidden.
        m_keepError = readError ? readError : EIO;
        return false;
    }
    // The first is "<path>.bad", later ones "<path>.bad.2" and up: a file
    // set aside before is the user's too, and is never moved over.
    int error = EEXIST;
    // Only a taken name leads on to the next one; any other error ends the search. With ".bad" and
    // ".bad.2" present, the third round moves the file to ".bad.3". If every name is taken, error
    // is still EEXIST, which is how the two reasons below are told apart.
    for (int n = 1; n <= kMaxSetAside; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? std::string() : "." + std::to_string(n));
        if (MoveToFreeName(path, aside)) {
            m_setAside = aside;
            return false;
        }
        error = errno;
        if (error != EEXIST) break;
    }
    // Kept where it is: no write may replace it.
    m_kept = error == EEXIST ? KeptReason::kNoFreeName : KeptReason::kCannotSetAside;
    m_keepError = error ? error : EIO;
    return false;
}

// Saves nothing, as changes go to disk when they are made; values whose save failed are dropped.
// The set-aside path and the last write error stay readable until the next Open. With the path
// empty, Commit refuses further changes.
void ProfileFile::Close()
{
    m_path.clear();
    m_kept = KeptReason::kNone;
    m_keepError = 0;
    m_ini = IniFile();
    m_onDisk = false;
}

int ProfileFile::GetInt(const std::string& section, const std::string& key, int defaultValue) const
{
    return m_ini.GetInt(section, key, defaultValue);
}

std::string ProfileFile::GetString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue) const
{
    return m_ini.GetString(section, key, defaultValue);
}

bool ProfileFile::GetBinary(const std::string& section, const std::string& key, std::vector<std::uint8_t>& out) const
{
    if (!m_ini.HasKey(section, key)) return false;
    const std::string hex = m_ini.GetString(section, key, "");
    if (hex.size() % 2 != 0) return false;
    // Decoded into a local first, so out keeps the caller's content whenever false is returned.
    // "0aFF" gives the bytes 10 and 255, and a key with an empty value gives true and no bytes.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]), lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    out = std::move(bytes);
    return true;
}

// HasKey is asked as well because an absent key would read as "" and pass for a stored empty
// value. After a failed save m_onDisk is false, so writing the same value again tries the disk
// once more.
bool ProfileFile::Holds(const std::string& section, const std::string& key, const std::string& value) const
{
    return m_onDisk && !m_path.empty() && m_ini.HasKey(section, key) &&
           m_ini.GetString(section, key, "", std::string::npos) == value;
}

bool ProfileFile::WriteInt(const std::string& section, const std::string& key, int value)
{
    return WriteString(section, key, std::to_string(value));
}

bool ProfileFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    // Setting the value on a copy also checks it: a refused name or value returns false with the
    // held values and m_writeError untouched. Only then is an unchanged value let through without
    // a save.
    IniFile next = m_ini;
    if (!next.SetString(section, key, value)) return false;
    if (Holds(section, key, value)) return true;
    return Commit(next);
}

bool ProfileFile::WriteBinary(const std::string& section, const std::string& key, const std::vector<std::uint8_t>& bytes)
{
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        // High half first, in upper case: the bytes 0x0A and 0xFF become "0AFF". HexDigit masks to
        // four bits, so b can be passed whole for the low half.
        hex += HexDigit(b >> 4);
        hex += HexDigit(b);
    }
    return WriteString(section, key, hex);
}

bool ProfileFile::DeleteValue(const std::string& section, const std::string& key)
{
    IniFile next = m_ini;
    // Deleting what is not held is a success and leaves the disk alone.
    if (!next.DeleteKey(section, key)) return true;
    return Commit(next);
}

bool ProfileFile::DeleteSection(const std::string& section)
{
    IniFile next = m_ini;
    if (!next.DeleteSection(section)) return true;
    return Commit(next);
}

bool ProfileFile::Commit(const IniFile& next)
{
    // Refused before the values are adopted, so a closed profile stays empty.
    if (m_path.empty()) return false;
    // The values are the run's from here on, saved or not: a value read
    // later is the one written, never the default again.
    m_ini = next;
    // Cleared ahead of the save, so that every failing return below leaves it false and Holds
    // cannot skip a later attempt.
    m_onDisk = false;
    if (m_keepError != 0) {
        m_writeError = m_keepError;
        return false;
    }
    const std::string folder = FolderOf(m_path);
    if (!folder.empty()) {
        // The outcome is not looked at: if the folder could not be made, the save below fails and
        // reports it.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
    }
    // Cleared so that a value left by an earlier call, such as the folder's creation, is not taken
    // for the cause of a failed save. EIO stands in when the save fails without setting one.
    errno = 0;
    if (!m_ini.Save(m_path)) {
        m_writeError = errno ? errno : EIO;
        return false;
    }
    m_writeError = 0;
    m_onDisk = true;
    return true;
}

} // namespace platform
