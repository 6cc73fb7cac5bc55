/*
 * Turns a line-based menu text into a tree of popups, commands and separators, and looks up or
 * edits that tree by command id. ChooseText picks a file, and ReadMenuFile accepts it only after
 * trial parses for both main window menus; Parse then builds one menu from the same text. The
 * editing methods pass a lambda to ForEachList, which visits each list of the tree, while the
 * const queries go through Find and Collect. Pointers the queries return lead into the tree
 * itself, so an edit to the list holding the item can leave them dangling.
 */
#include "app/menu_resource.h"

#include "app/string_table.h"
#include "platform/file_bytes.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// Calls f on a list before walking into its popups, so f may insert or erase in the list it is
// given: the loop takes its iterators afterwards. Changing an enclosing list from f would break
// the loop running over it.
void ForEachList(std::vector<CMenuItem>& items, const std::function<void(std::vector<CMenuItem>&)>& f)
{
    f(items);
    for (CMenuItem& item : items)
        if (item.kind == CMenuItem::kPopup) ForEachList(item.children, f);
}

// Depth-first search in menu order that stops at the first match. A command directly in the top
// list has no parent, so with wantParent the result is null although the command exists.
const CMenuItem* Find(const std::vector<CMenuItem>& items, int id, const CMenuItem* parent, bool wantParent)
{
    for (const CMenuItem& item : items) {
        if (item.kind == CMenuItem::kCommand && item.id == id) return wantParent ? parent : &item;
        if (item.kind == CMenuItem::kPopup)
            if (const CMenuItem* found = Find(item.children, id, &item, wantParent)) return found;
    }
    return nullptr;
}

void Collect(const std::vector<CMenuItem>& items, std::vector<int>& out)
{
    for (const CMenuItem& item : items) {
        if (item.kind == CMenuItem::kCommand) out.push_back(item.id);
        else if (item.kind == CMenuItem::kPopup) Collect(item.children, out);
    }
}

// A backslash followed by t becomes a tab; before another character it is dropped and that
// character kept, so a doubled backslash gives one. A lone backslash at the end stays.
std::string Unescape(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            const char c = text[++i];
            out += c == 't' ? '\t' : c;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::string Trim(const std::string& s)
{
    // getline splits at the line feed only, so the carriage return of a CRLF file is stripped here
    // too.
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

} // namespace

bool CMenuResource::RemoveItem(int id)
{
    bool removed = false;
    ForEachList(m_popups, [&](std::vector<CMenuItem>& list) {
        const auto before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const CMenuItem& i) { return i.kind == CMenuItem::kCommand && i.id == id; }),
                   list.end());
        removed = removed || list.size() != before;
    });
    return removed;
}

// The text is stored as given, without Unescape: a shortcut must be set off by a real tab.
void CMenuResource::SetItemText(int id, const std::string& text)
{
    ForEachList(m_popups, [&](std::vector<CMenuItem>& list) {
        for (CMenuItem& i : list)
            if (i.kind == CMenuItem::kCommand && i.id == id) i.text = text;
    });
}

void CMenuResource::InsertSeparatorBefore(int id)
{
    ForEachList(m_popups, [&](std::vector<CMenuItem>& list) {
        for (std::size_t n = 0; n < list.size(); ++n) {
            if (list[n].kind == CMenuItem::kCommand && list[n].id == id) {
                CMenuItem sep;
                sep.kind = CMenuItem::kSeparator;
                list.insert(list.begin() + std::ptrdiff_t(n), sep);
                // Steps over the command, which the insertion moved up by one. With a match at 2,
                // the separator takes 2 and the command 3; n goes to 3 and the loop on to 4.
                // Without this the same command would match forever.
                ++n;
            }
        }
    });
}

bool CMenuResource::InsertItemBefore(int beforeId, int id, const std::string& text)
{
    bool inserted = false;
    ForEachList(m_popups, [&](std::vector<CMenuItem>& list) {
        // ForEachList cannot be stopped early, so the lists after the insertion are passed over
        // here. Only the first match gets the new item.
        if (inserted) return;
        for (std::size_t n = 0; n < list.size(); ++n) {
            if (list[n].kind == CMenuItem::kCommand && list[n].id == beforeId) {
                CMenuItem item;
                item.id = id;
                item.text = text;
                list.insert(list.begin() + std::ptrdiff_t(n), item);
                inserted = true;
                return;
            }
        }
    });
    return inserted;
}

// The position counts separators and nested popups as well as commands, and refers to the list as
// it is now, so an earlier removal shifts the later positions. Removing a popup takes its children
// along.
bool CMenuResource::RemoveAtInPopupOf(int memberId, std::size_t position)
{
    auto* popup = const_cast<CMenuItem*>(FindPopupOf(memberId));
    if (!popup || position >= popup->children.size()) return false;
    popup->children.erase(popup->children.begin() + std::ptrdiff_t(position));
    return true;
}

bool CMenuResource::HasItem(int id) const { return FindItem(id) != nullptr; }

const CMenuItem* CMenuResource::FindItem(int id) const { return Find(m_popups, id, nullptr, false); }

const CMenuItem* CMenuResource::FindPopupOf(int id) const { return Find(m_popups, id, nullptr, true); }

std::vector<int> CMenuResource::CommandIds() const
{
    std::vector<int> ids;
    Collect(m_popups, ids);
    return ids;
}

CMenuResource CMenuResource::Parse(const std::string& text, int resourceId)
{
    CMenuResource menu(resourceId);
    std::istringstream in(text);
    std::string line;
    bool inMenu = false;
    std::vector<std::vector<CMenuItem>*> stack;
    // Popups nested deeper than any menu needs are left out with everything
    // inside them: the walks over the tree recurse once per level, so an
    // unbounded nesting in a damaged file would overflow the stack.
    constexpr std::size_t kMaxDepth = 16;
    int skipping = 0; // open popups inside a left-out one, itself included
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == '#') continue;
        // Only a space ends the keyword; a line without one is all keyword and has an empty rest.
        const auto space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : Trim(line.substr(space + 1));
        if (word == "MENU") {
            // A MENU line starts afresh even when the menu before was not closed. A second menu
            // with the same id adds its entries to those already read.
            inMenu = std::atoi(rest.c_str()) == resourceId;
            stack.clear();
            skipping = 0;
            if (inMenu) stack.push_back(&menu.m_popups);
            continue;
        }
        if (!inMenu || stack.empty()) continue;
        if (skipping > 0) {
            if (word == "POPUP") ++skipping;
            else if (word == "END") --skipping;
            continue;
        }
        // The stack also holds the top list, so a size of 17 means 16 open popups: the 17th level
        // is left out, and its own END brings skipping back to 0.
        if (word == "POPUP" && stack.size() > kMaxDepth) {
            skipping = 1;
        } else if (word == "POPUP") {
            CMenuItem popup;
            popup.kind = CMenuItem::kPopup;
            popup.text = Unescape(rest);
            stack.back()->push_back(popup);
            // The pointer stays valid because only the list on top of the stack grows: the list
            // holding this popup gets no new entry, and so cannot reallocate, until END has popped
            // the children.
            stack.push_back(&stack.back()->back().children);
        } else if (word == "END") {
            stack.pop_back();
            if (stack.empty()) inMenu = false;
        } else if (word == "SEPARATOR") {
            CMenuItem sep;
            sep.kind = CMenuItem::kSeparator;
            stack.back()->push_back(sep);
        } else if (word == "ITEM") {
            const auto idEnd = rest.find(' ');
            CMenuItem item;
            item.id = std::atoi(rest.substr(0, idEnd).c_str());
            item.text = idEnd == std::string::npos ? std::string() : Unescape(Trim(rest.substr(idEnd + 1)));
            // atoi gives 0 for text that is no number, so such an item is dropped along with ids
            // of 0 or less.
            if (item.id > 0) stack.back()->push_back(item);
        }
    }
    return menu;
}

namespace {

// Reads a menu file into `text` when it serves the main window; else leaves
// `text` empty and gives the menu it lacks, 0 when it did not read.
bool ReadMenuFile(const std::string& path, std::string& text, int& missingMenu)
{
    missingMenu = 0;
    if (!platform::ReadFileText(path, text)) {
        text.clear();
        return false;
    }
    // The frame menu is tested first, so its id is the one reported when both are missing. A menu
    // that is present but has no entries counts as missing.
    for (const int id : {CMenuResource::kFrameMenuId, CMenuResource::kDocumentMenuId}) {
        if (CMenuResource::Parse(text, id).Popups().empty()) {
            text.clear();
            missingMenu = id;
            return false;
        }
    }
    return true;
}

} // namespace

// The folder is joined to the file name as it stands, so programDir must end with a separator.
CMenuResource::TextChoice CMenuResource::ChooseText(const std::string& programDir)
{
    TextChoice choice;
    if (StringTable().GetLanguage() == ResLanguage::Chinese) {
        choice.path = programDir + "menus/menus_zh_CN.txt";
        if (ReadMenuFile(choice.path, choice.text, choice.missingMenu)) return choice;
        // Kept before the English attempt overwrites path and missingMenu.
        choice.languagePath = choice.path;
        choice.languageMissingMenu = choice.missingMenu;
    }
    choice.path = programDir + "menus/menus_en.txt";
    // The result needs no check: on failure the text is left empty, which is how callers tell that
    // no file serves.
    ReadMenuFile(choice.path, choice.text, choice.missingMenu);
    return choice;
}

std::string CMenuResource::LoadText(const std::string& programDir) { return ChooseText(programDir).text; }
