#include "app/string_table.h"

#include "platform/dynamic_library.h"
#include "platform/file_bytes.h"
#include "platform/user_language.h"
#include "strings/string_ids.h"

#include <cstdlib>
#include <iterator>

namespace {

// Texts are shipped in English and Simplified Chinese. A Japanese or Korean
// interface shows the English texts; only its language probe is its own.
const char* const kTableFiles[4] = {"strings_en.txt", nullptr, nullptr, "strings_zh_CN.txt"};
const char* const kBuiltInProbes[4] = {nullptr, "JP", "KR", nullptr};

std::string Unescape(const std::string& s)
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

std::map<int, std::string> CStringTable::Parse(const std::string& text)
{
    std::map<int, std::string> table;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0) continue;
        // The id, then optionally a space and the name the code knows it by.
        std::size_t idEnd = line.find(' ');
        if (idEnd == std::string::npos || idEnd > tab) idEnd = tab;
        if (idEnd == 0 || idEnd > 5) continue;
        int id = 0;
        bool digits = true;
        for (std::size_t i = 0; i < idEnd; ++i) {
            if (line[i] < '0' || line[i] > '9') digits = false;
            else id = id * 10 + (line[i] - '0');
        }
        if (!digits || id > 65535) continue;
        table.emplace(id, Unescape(line.substr(tab + 1)));
    }
    return table;
}

bool CStringTable::ReadTable(const std::string& folder, int lang)
{
    m_read[lang] = true;
    if (!kTableFiles[lang]) {
        m_tables[lang] = {{str::kUiLanguageCode, kBuiltInProbes[lang]}};
        return true;
    }
    std::string text;
    if (!platform::ReadFileText(folder + kTableFiles[lang], text)) return false;
    m_tables[lang] = Parse(text);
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
    m_tables[static_cast<int>(language)] = std::move(table);
    m_read[static_cast<int>(language)] = true;
}

bool CStringTable::Load(int id, std::string& out) const
{
    for (const auto* table : {&m_tables[static_cast<int>(m_language)], &m_tables[0]}) {
        const auto it = table->find(id);
        if (it != table->end()) {
            out = it->second;
            return true;
        }
    }
    return false;
}

ResLanguage ResLanguageFromLangId(unsigned short langId)
{
    switch (platform::PrimaryLangId(langId)) {
    case 0x11: return ResLanguage::Japanese;
    case 0x12: return ResLanguage::Korean;
    case 0x04: return ResLanguage::Chinese;
    default: return ResLanguage::English;
    }
}

ResLanguage ResLanguageFromEnvironment()
{
    if (const char* lang = std::getenv("SONQUILL_LANG"); lang && *lang)
        return ResLanguageFromLangId(platform::LangIdFromLocaleName(lang));
    return ResLanguageFromLangId(platform::GetUserDefaultLangID());
}

CStringTable& StringTable()
{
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
    if (!StringTable().Load(str::kUiLanguageCode, probe)) return kUiOther;
    if (probe == "US") return kUiEnglish;
    if (probe == "JP") return kUiJapanese;
    if (probe == "CN") return kUiChinese;
    if (probe == "KR") return kUiKorean;
    return kUiOther;
}
