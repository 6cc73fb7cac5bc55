// The manual and the README name only menu items the program shows: each
// "Menu > Item" a page writes names an item of that menu as it reads in the
// page's language, in some chip mode, contents class and installation. An
// item the program leaves out of every menu (an import or export that
// nothing runs behind) fails, and so does an item named otherwise than its
// menu names it.
#include "app/command_ids.h"
#include "app/menu_resource.h"
#include "app/string_table.h"
#include "app/tests/support/app_test_support.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// A menu text as a page writes it: without its shortcut, its mnemonic mark
// and, in Chinese, the mnemonic's bracketed letter ("文件(&F)").
std::string Plain(std::string text)
{
    if (const auto tab = text.find('\t'); tab != std::string::npos) text.erase(tab);
    for (std::size_t at; (at = text.find("(&")) != std::string::npos && at + 3 < text.size() && text[at + 3] == ')';)
        text.erase(at, 4);
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

// The names a page may call an item by: its text with and without the
// closing "...", and its text before a bracket ("Open" for "Open (Add File
// List)...").
std::vector<std::string> Names(const std::string& text)
{
    std::vector<std::string> names{text};
    std::string bare = text;
    if (bare.size() > 3 && bare.compare(bare.size() - 3, 3, "...") == 0) bare.erase(bare.size() - 3);
    names.push_back(bare);
    const auto bracket = bare.find('(');
    if (bracket != std::string::npos && bracket > 0) {
        std::string head = bare.substr(0, bracket);
        while (!head.empty() && head.back() == ' ') head.pop_back();
        if (!head.empty()) names.push_back(head);
    }
    return names;
}

struct Language {
    const char* name;
    ResLanguage language;
    const char* menuFile;
    std::vector<std::string> pages; // relative to the source tree
};

// Every item each menu of the language holds in some installation: popup
// text to the names of its items.
std::map<std::string, std::set<std::string>> ShownItems(const Language& lang)
{
    const std::string bin = std::string(std::getenv("SONQUILL_BIN_DIR")) + "/";
    CStringTable table;
    table.LoadFolderFor(bin + "strings/", lang.language);
    table.SetLanguage(lang.language);
    auto text = [&table](int id) {
        std::string t;
        table.Load(id, t);
        return t;
    };
    const std::string menus = ReadAll(bin + "menus/" + lang.menuFile);
    const CMenuResource frameMenu = CMenuResource::Parse(menus, CMenuResource::kFrameMenuId);
    const CMenuResource docMenu = CMenuResource::Parse(menus, CMenuResource::kDocumentMenuId);
    std::map<std::string, std::set<std::string>> shown;
    auto collect = [&shown](const std::vector<CMenuItem>& popups) {
        for (const CMenuItem& popup : popups)
            for (const CMenuItem& item : popup.children)
                if (item.kind == CMenuItem::kCommand)
                    for (const std::string& name : Names(Plain(item.text))) shown[Plain(popup.text)].insert(name);
    };
    // The pruning tells contents classes 1, 4, 6 and 7 apart from the others
    // (2 stands for them), and maker 5 from the others (1) for the website
    // that classes 1 and 7 keep.
    for (ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5})
        for (int cc : {1, 2, 4, 6, 7})
            for (bool gv : {false, true})
                for (int ui : {kUiEnglish, kUiJapanese, kUiKorean, kUiChinese})
                    for (int maker : {1, 5}) {
                        CMenuResource frame = frameMenu;
                        CMenuResource doc = docMenu;
                        MenuPruneInputs in;
                        in.chipMode = mode;
                        in.contentsClass = contents::FromNumber(cc);
                        in.makerId = maker;
                        in.uiLanguage = ui;
                        in.gvAvailable = in.gvAvailableAtStart = gv;
                        in.openVoiceFileText = text(str::kMenuOpenVoiceFile);
                        in.saveVoiceFileText = text(str::kMenuSaveVoiceFile);
                        in.openZr1VoiceFileText = text(str::kMenuOpenZr1VoiceFile);
                        in.saveZr1VoiceFileText = text(str::kMenuSaveZr1VoiceFile);
                        in.openZr2VoiceFileText = text(str::kMenuOpenZr2VoiceFile);
                        in.saveZr2VoiceFileText = text(str::kMenuSaveZr2VoiceFile);
                        in.openZr3VoiceFile01Text = text(str::kMenuOpenZr3VoiceFile01);
                        PruneStartupMenus(frame, doc, in);
                        collect(frame.Popups());
                        collect(doc.Popups());
                    }
    // Items the program adds while it runs: Velocity Change on a switch to
    // chip mode ZR-5, the ZR-5S control bar with its device.
    for (const auto& [member, added] : {std::pair{cmd::kWindowAccessLog, str::kMenuVelocityChange},
                                        std::pair{cmd::kViewToolbar, str::kMenuZr5sControlBar}})
        if (const CMenuItem* popup = docMenu.FindPopupOf(member))
            for (const std::string& name : Names(Plain(text(added)))) shown[Plain(popup->text)].insert(name);
    return shown;
}

// The page's text with each run of white space (line ends and a list's
// indentation among them) as one space.
std::string Flowing(const std::string& page)
{
    std::string out;
    for (char c : page) {
        const bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out += blank ? ' ' : c;
    }
    return out;
}

TEST(ManualMenuItems, EveryMenuItemAPageNamesIsOneTheProgramShows)
{
    const std::string source = std::string(SQ_EXAMPLES_DIR) + "../";
    const Language languages[] = {{"English", ResLanguage::English, "menus_en.txt", {"README.md", "docs/manual/en"}},
                                  {"Chinese", ResLanguage::Chinese, "menus_zh_CN.txt", {"docs/manual/zh_CN"}}};
    for (const Language& lang : languages) {
        const std::map<std::string, std::set<std::string>> shown = ShownItems(lang);
        ASSERT_GE(shown.size(), 6u) << lang.name;
        std::vector<std::string> files;
        for (const std::string& page : lang.pages) {
            const std::filesystem::path path = source + page;
            if (std::filesystem::is_directory(path)) {
                for (const auto& entry : std::filesystem::directory_iterator(path))
                    if (entry.path().extension() == ".md") files.push_back(entry.path().string());
            } else {
                files.push_back(path.string());
            }
        }
        std::sort(files.begin(), files.end());
        ASSERT_GT(files.size(), 10u) << lang.name;
        int named = 0;
        for (const std::string& file : files) {
            const std::string page = Flowing(ReadAll(file));
            for (const auto& [menu, items] : shown) {
                const std::string lead = menu + " > ";
                for (std::size_t at = page.find(lead); at != std::string::npos; at = page.find(lead, at + 1)) {
                    // A menu's name inside a longer word is no menu.
                    if (at > 0 && std::isalpha(static_cast<unsigned char>(page[at - 1]))) continue;
                    ++named;
                    const std::string after = page.substr(at + lead.size());
                    const bool known = std::any_of(items.begin(), items.end(), [&after](const std::string& item) {
                        return !item.empty() && after.compare(0, item.size(), item) == 0;
                    });
                    EXPECT_TRUE(known) << lang.name << ": " << std::filesystem::path(file).filename().string()
                                       << " names \"" << lead << after.substr(0, 48)
                                       << "\", an item no menu of the program shows";
                }
            }
        }
        EXPECT_GT(named, 20) << lang.name << ": the pages were read";
    }
}

} // namespace
