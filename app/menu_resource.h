#pragma once
#include "core/services/modes.h"

#include <string>
#include <vector>

// A menu as the resources describe it, before it becomes widgets: popups
// holding items with command ids and separators. Start-up prunes and
// relabels it by chip mode, contents class, GV and language; the main frame
// then builds its menu bar from it.
struct CMenuItem {
    enum Kind { kCommand, kSeparator, kPopup };
    Kind kind = kCommand;
    int id = 0;       // command items
    std::string text; // commands and popups; "\t" separates the shortcut
    std::vector<CMenuItem> children; // popups
};

class CMenuResource {
public:
    CMenuResource() = default;
    explicit CMenuResource(int resourceId) : m_id(resourceId) {}

    int GetId() const { return m_id; }
    std::vector<CMenuItem>& Popups() { return m_popups; }
    const std::vector<CMenuItem>& Popups() const { return m_popups; }

    // Removes every item with the command id, in any popup; true when one
    // was there.
    bool RemoveItem(int id);
    // Sets the text of every item with the id.
    void SetItemText(int id, const std::string& text);
    // Inserts a separator before each item with the id.
    void InsertSeparatorBefore(int id);
    // Inserts a command item before the item with the id (at the end of the
    // first popup when there is no such item... nothing then).
    bool InsertItemBefore(int beforeId, int id, const std::string& text);
    // Removes the item at a position of the popup that holds the command id.
    bool RemoveAtInPopupOf(int memberId, std::size_t position);
    bool HasItem(int id) const;
    // The command ids in menu order (separators and popups left out).
    std::vector<int> CommandIds() const;
    // The item with the id, null when none.
    const CMenuItem* FindItem(int id) const;
    // The popup that holds the id, null when none.
    const CMenuItem* FindPopupOf(int id) const;

    // The menus of the main window: shown without a song, and the song's.
    static constexpr int kFrameMenuId = 1000;
    static constexpr int kDocumentMenuId = 1002;

    // Reads the menus of a resource text (see docs/formats/menus.md); the
    // menu with the id, empty when the text lacks it.
    static CMenuResource Parse(const std::string& text, int resourceId);

    // The menu text the windows are built from, and which file could not
    // give it: a window without its menus cannot be used, so a file that
    // cannot serve is never taken in silence.
    struct TextChoice {
        std::string text; // empty: no file serves
        std::string path; // the file of the text, else the last one tried
        // The main window's menu that `path` lacks, when it read (0: none
        // lacking, or it did not read).
        int missingMenu = 0;
        // The interface language's own file when it could not serve and the
        // English one was tried in its place.
        std::string languagePath;
        int languageMissingMenu = 0;
    };
    // The menus of the interface language from the program's folder
    // (menus/menus_<language>.txt), else the English ones; a file serves
    // when it reads and holds both menus of the main window.
    static TextChoice ChooseText(const std::string& programDir);
    // ChooseText's text: empty when no file serves. Parse takes each menu
    // out of it.
    static std::string LoadText(const std::string& programDir);

private:
    int m_id = 0;
    std::vector<CMenuItem> m_popups;
};

// Start-up's pruning and relabelling of the menu shown without a document
// (frame) and the document menu, by the installation.
struct MenuPruneInputs {
    ChipMode chipMode = chip::kZr5;
    ContentsClass contentsClass = contents::kClass9;
    int makerId = 1;
    int uiLanguage = 1;            // GetUILanguage codes
    bool gvAvailable = false;      // the application's GV availability
    bool gvAvailableAtStart = false; // sampled when the main frame was built
    // Texts the relabelling takes from the string table.
    std::string openVoiceFileText = "Open Voice File...";
    std::string saveVoiceFileText = "Save Voice File...";
    std::string openZr1VoiceFileText = "Open ZR-1 Voice File...";
    std::string saveZr1VoiceFileText = "Save ZR-1 Voice File...";
    std::string openZr2VoiceFileText = "Open ZR-2 Voice File...";
    std::string saveZr2VoiceFileText = "Save ZR-2 Voice File...";
    std::string openZr3VoiceFile01Text = "Open ZR-3 Voice File (01)...";
};
void PruneStartupMenus(CMenuResource& frame, CMenuResource& doc, const MenuPruneInputs& in);
