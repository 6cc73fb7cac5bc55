/*
 * Looks up interface texts by id for a chosen language, falling back to English. ReadTable keeps a
 * file's text whole and builds a sorted index of entries into it; Find searches that index and
 * unescapes just the text asked for. Tables set directly are maps, which are searched before the
 * index. StringTable builds the shared table on first use from the environment's language, and
 * GetUILanguage derives its code from a probe string in it.
 */
#include "app/string_table.h"

#include "platform/dynamic_library.h"
#include "platform/file_bytes.h"
#include "platform/user_language.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

// Texts are shipped in English and Simplified Chinese. A Japanese or Korean
// interface shows the English texts; only its language probe is its own.
const char* const kTableFiles[4] = {"strings_en.txt", nullptr, nullptr, "strings_zh_CN.txt"};
// Indexed by ResLanguage like kTableFiles. A language without a file must have a probe here, since
// ReadTable makes a string from it.
const char* const kBuiltInProbes[4] = {nullptr, "JP", "KR", nullptr};

// Works in one pass, so an escaped backslash followed by n gives a backslash and an n, not a line
// break. An unknown escape and a lone backslash at the end are kept as written.
std::string Unescape(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char c = s[++i];
        if (c == 'n') out += '\n';
        else if (c == 't') out += '\t';
        else if (c == '\\') out += '\\';
        else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

} // namespace

std::vector<CStringTable::TextEntry> CStringTable::ScanEntries(std::string_view text)
{
    std::vector<TextEntry> entries;
    // Offsets are 32 bits: a text of 4 GiB or more is no string table.
    if (text.size() > UINT32_MAX) return entries;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        const std::size_t lineStart = pos;
        pos = end + 1;
        // Drops the carriage return of a CRLF line end, which would otherwise become part of the
        // text.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        // The id, then optionally a space and the name the code knows it by.
        std::size_t idEnd = line.find(' ');
        // A space beyond the tab belongs to the text, so the id then ends at the tab.
        if (idEnd == std::string_view::npos || idEnd > tab) idEnd = tab;
        // Five digits at most keep the sum below within an int; the later test narrows the range
        // to 65535. A comment line that contains a tab is dropped by the digit test.
        if (idEnd == 0 || idEnd > 5) continue;
        int id = 0;
        bool digits = true;
        for (std::size_t i = 0; i < idEnd; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            else id = id * 10 + (line[i] - '0');
        }
        if (!digits || id > 65535) continue;
        // For a line "12<tab>OK" starting at offset 100 the tab is at 2, so the text has offset
        // 103 and size 5 - 2 - 1 = 2.
        entries.push_back({id, static_cast<std::uint32_t>(lineStart + tab + 1),
                           static_cast<std::uint32_t>(line.size() - tab - 1)});
    }
    return entries;
}

std::map<int, std::string> CStringTable::Parse(const std::string& text)
{
    std::map<int, std::string> table;
    for (const TextEntry& e : ScanEntries(text))
        table.emplace(e.id, Unescape(std::string_view(text).substr(e.offset, e.size)));
    return table;
}

bool CStringTable::ReadTable(const std::string& folder, int lang)
{
    // Set even if the read fails, so that SetLanguage does not try the same file again.
    m_read[lang] = true;
    if (!kTableFiles[lang]) {
        SetTable(static_cast<ResLanguage>(lang), {{str::kUiLanguageCode, kBuiltInProbes[lang]}});
        return true;
    }
    std::string text;
    if (!platform::ReadFileText(folder + kTableFiles[lang], text)) return false;
    // By id, and of an id written twice the first, as Parse keeps it.
    std::vector<TextEntry> index = ScanEntries(text);
    // Sorting equal ids by offset puts the earliest first, and unique keeps the first of each run.
    // The order by id is also what the binary searches in Find and Holds need.
    std::sort(index.begin(), index.end(),
              [](const TextEntry& a, const TextEntry& b) { return a.id != b.id ? a.id < b.id : a.offset < b.offset; });
    index.erase(std::unique(index.begin(), index.end(), [](const TextEntry& a, const TextEntry& b) { return a.id == b.id; }),
                index.end());
    // The index holds offsets and not pointers, so it stays valid when the text is moved or the
    // whole table is copied.
    m_texts[lang] = std::move(text);
    m_index[lang] = std::move(index);
    // Find looks in the map first, so entries left from SetTable would hide those of the file.
    m_tables[lang].clear();
    return true;
}

bool CStringTable::LoadFolder(const std::string& folder)
{
    bool english = false;
    for (int lang = 0; lang < 4; ++lang)
        if (ReadTable(folder, lang) && lang == 0) english = true;
    return english;
}

bool CStringTable::LoadFolderFor(const std::string& folder, ResLanguage language)
{
    // Remembered for SetLanguage, which reads a further table from here when it is first chosen.
    // LoadFolder does not set it, as it tries all four languages at once.
    m_folder = folder;
    const bool english = ReadTable(folder, 0);
    if (language != ResLanguage::English) ReadTable(folder, static_cast<int>(language));
    return english;
}

void CStringTable::SetLanguage(ResLanguage language)
{
    m_language = language;
    const int lang = static_cast<int>(language);
    if (!m_folder.empty() && !m_read[lang]) ReadTable(m_folder, lang);
}

void CStringTable::SetTable(ResLanguage language, std::map<int, std::string> table)
{
    const int lang = static_cast<int>(language);
    m_texts[lang].clear();
    m_index[lang].clear();
    m_tables[lang] = std::move(table);
    // Counts as read, so a later SetLanguage does not replace this table with the file's.
    m_read[lang] = true;
}

bool CStringTable::Find(int lang, int id, std::string& out) const
{
    if (const auto it = m_tables[lang].find(id); it != m_tables[lang].end()) {
        out = it->second;
        return true;
    }
    const std::vector<TextEntry>& index = m_index[lang];
    // Finds the first entry whose id is not below the one wanted; that may be a higher id, hence
    // the test for equality.
    const auto it = std::lower_bound(index.begin(), index.end(), id, [](const TextEntry& e, int key) { return e.id < key; });
    if (it == index.end() || it->id != id) return false;
    out = Unescape(std::string_view(m_texts[lang]).substr(it->offset, it->size));
    return true;
}

// When neither table has the id, out is left unchanged.
bool CStringTable::Load(int id, std::string& out) const
{
    return Find(static_cast<int>(m_language), id, out) || Find(0, id, out);
}

// Must search the same places as Find, or Has and Load would disagree.
bool CStringTable::Holds(int lang, int id) const
{
    if (m_tables[lang].count(id)) return true;
    const std::vector<TextEntry>& index = m_index[lang];
    const auto it = std::lower_bound(index.begin(), index.end(), id, [](const TextEntry& e, int key) { return e.id < key; });
    return it != index.end() && it->id == id;
}

bool CStringTable::Has(int id) const
{
    return Holds(static_cast<int>(m_language), id) || Holds(0, id);
}

ResLanguage ResLanguageFromLangId(unsigned short langId)
{
    // The primary language id leaves out the region, so Simplified and Traditional Chinese both
    // give 0x04.
    switch (platform::PrimaryLangId(langId)) {
    case 0x11: return ResLanguage::Japanese;
    case 0x12: return ResLanguage::Korean;
    case 0x04: return ResLanguage::Chinese;
    default: return ResLanguage::English;
    }
}

ResLanguage ResLanguageFromEnvironment()
{
    // An empty variable counts as not set.
    if (const char* lang = std::getenv("SONQUILL_LANG"); lang && *lang)
        return ResLanguageFromLangId(platform::LangIdFromLocaleName(lang));
    return ResLanguageFromLangId(platform::GetUserDefaultLangID());
}

CStringTable& StringTable()
{
    // Initialised once, even if several threads make the first call. LoadFolderFor reads the
    // tables but does not choose the language, so SetLanguage has to follow.
    static CStringTable table = [] {
        CStringTable t;
        const ResLanguage language = ResLanguageFromEnvironment();
        t.LoadFolderFor(platform::ProgramDirectory() + "strings/", language);
        t.SetLanguage(language);
        return t;
    }();
    return table;
}

int GetUILanguage()
{
    std::string probe;
    // Load falls back to English, so a chosen table without the probe string reports the English
    // table's code.
    if (!StringTable().Load(str::kUiLanguageCode, probe)) return kUiOther;
    if (probe == "US") return kUiEnglish;
    if (probe == "JP") return kUiJapanese;
    if (probe == "CN") return kUiChinese;
    if (probe == "KR") return kUiKorean;
    return kUiOther;
}
