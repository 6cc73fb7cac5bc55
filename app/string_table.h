#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// The string tables by id: English and Simplified Chinese, read from the
// text tables beside the program (strings/strings_en.txt, strings_zh_CN.txt).
// A string missing from the chosen language comes from the English table;
// Japanese and Korean have only their language probe (string 6500) and show
// the English texts.

enum class ResLanguage { English = 0, Japanese = 1, Korean = 2, Chinese = 3 };

class CStringTable {
public:
    // Reads one table's text: "<id>TAB<text>" lines (or "<id> <name>TAB<text>",
    // the name being for the generated id header) whose texts carry the
    // escapes backslash-n, backslash-t and a doubled backslash; comment (#),
    // blank and malformed lines are skipped.
    static std::map<int, std::string> Parse(const std::string& text);

    // Reads every language's table from a folder (ending with '/'); true when
    // the English table was read.
    bool LoadFolder(const std::string& folder);
    // Reads the English table and the language's from a folder, and any
    // other language's when it is chosen later (a run reads only the tables
    // it shows); true when the English table was read.
    bool LoadFolderFor(const std::string& folder, ResLanguage language);
    void SetTable(ResLanguage language, std::map<int, std::string> table);

    void SetLanguage(ResLanguage language);
    ResLanguage GetLanguage() const { return m_language; }

    // The text of an id in the chosen language; false when no table has it.
    bool Load(int id, std::string& out) const;
    // Whether Load would find the id (nothing is unescaped).
    bool Has(int id) const;
    // Whether the language's own table holds the id, English aside.
    bool HasOwn(ResLanguage language, int id) const { return Holds(static_cast<int>(language), id); }

private:
    // Where an entry's text (still escaped) lies in its table's file text.
    struct TextEntry {
        int id;
        std::uint32_t offset;
        std::uint32_t size;
    };
    // The entries of a table's text in file order, as Parse reads them.
    static std::vector<TextEntry> ScanEntries(std::string_view text);

    // Reads one language's table from the folder; false when it has none.
    bool ReadTable(const std::string& folder, int language);
    bool Find(int language, int id, std::string& out) const;
    bool Holds(int language, int id) const;

    // A table read from a file stays the file's text with its entries
    // indexed by id (a run looks up a few texts, so only those are
    // unescaped); a table set by hand, and a language probe, are maps.
    std::string m_texts[4];
    std::vector<TextEntry> m_index[4]; // by id, the first of an id only
    std::map<int, std::string> m_tables[4];
    // The folder LoadFolderFor read from, and the tables read so far.
    std::string m_folder;
    bool m_read[4] = {};
    ResLanguage m_language = ResLanguage::English;
};

// The resource language for a Windows-style language id: Japanese, Korean
// and any Chinese pick their tables, everything else English.
ResLanguage ResLanguageFromLangId(unsigned short langId);
// The interface language of this run: the environment variable
// SONQUILL_LANG (a locale name such as "zh_CN" or "ja") when set, else the
// user's locale (LC_ALL, LC_MESSAGES, LANG).
ResLanguage ResLanguageFromEnvironment();

// The program's string table, read from the program's folder with the
// environment's language on first use.
CStringTable& StringTable();

// Interface language codes of GetUILanguage.
enum UiLanguage { kUiOther = 0, kUiEnglish = 1, kUiJapanese = 2, kUiKorean = 3, kUiChinese = 4 };

// The interface language: the text of string 6500 in the chosen language,
// "US" 1, "JP" 2, "CN" 4, "KR" 3; anything else (or none) 0.
int GetUILanguage();
