/*
 * Checks how a menu text file is parsed and which items stay in two menus once they are pruned for
 * a chip mode, contents class, language, maker and GV setting. The program's own menu file is read
 * anew for each pruning and parsed once as menu 1000 (the frame's) and once as menu 1002 (the
 * document's). The pruning then edits both copies, and the tests look only at what is left. They
 * compare either a popup's whole layout, which also fixes order and separators, or the presence of
 * single command ids. The parser is also fed made-up text to check its nesting limit.
 */
#include "app/command_ids.h"
#include "app/menu_resource.h"
#include "app/string_table.h"
#include "app/tests/support/app_test_support.h"

#include <algorithm>

using namespace cmd;

namespace {

// SONQUILL_BIN_DIR must be set before the tests run, as its value goes straight into a
// std::string. The file is read again on each call, so no test depends on another's copy.
std::string MenuText()
{
    return ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/menus/menus_en.txt");
}

// One popup as text: ids and "-" for separators.
std::string Layout(const CMenuResource& menu, int memberId)
{
    // The popup is found through one of its commands, so the caller must name an item that
    // survives the pruning.
    const CMenuItem* popup = menu.FindPopupOf(memberId);
    // A missing popup gives "(none)", which keeps it apart from a popup that is there but has no
    // children, whose layout is empty.
    if (!popup) return "(none)";
    std::string out;
    for (const CMenuItem& item : popup->children) {
        // The blank goes before each entry but the first, so item 57601, a separator and item
        // 32772 give "57601 - 32772" with no blank at either end to upset the comparison.
        if (!out.empty()) out += ' ';
        out += item.kind == CMenuItem::kSeparator ? std::string("-") : std::to_string(item.id);
    }
    return out;
}

// The two menus left by one pruning call, kept together because the same inputs decide both.
struct Pruned {
    CMenuResource frame, doc;
};

// Builds both menus from the file, prunes them in place and returns them. Since they are parsed
// afresh, items removed for one case are back for the next. Cases that don't care about the maker
// get 1.
Pruned Prune(ChipMode mode, ContentsClass cc, int language, bool gv, int maker = 1)
{
    Pruned p{CMenuResource::Parse(MenuText(), 1000), CMenuResource::Parse(MenuText(), 1002)};
    MenuPruneInputs in;
    in.chipMode = mode;
    in.contentsClass = cc;
    in.makerId = maker;
    in.uiLanguage = language;
    in.gvAvailable = gv;
    // Both GV inputs follow one flag, so these tests cover only the cases where the two agree.
    in.gvAvailableAtStart = gv;
    PruneStartupMenus(p.frame, p.doc, in);
    return p;
}

} // namespace

TEST(MenuResource, ParsesPopupsItemsAndShortcuts)
{
    const CMenuResource frame = CMenuResource::Parse(MenuText(), 1000);
    // This has to be an ASSERT, as the next line reads the first popup.
    ASSERT_FALSE(frame.Popups().empty());
    EXPECT_EQ(frame.Popups()[0].text, "&File");
    const CMenuItem* open = frame.FindItem(kFileOpen);
    ASSERT_NE(open, nullptr);
    // The parsed text keeps the shortcut after a real tab character, so label and shortcut are
    // still one string here.
    EXPECT_EQ(open->text, "&Open (Add File List)...\tCtrl+O");
    // An id with no menu in the file gives a resource without popups rather than an error.
    EXPECT_TRUE(CMenuResource::Parse(MenuText(), 4711).Popups().empty());
    // Every command of the song's menu is also reachable without a song or
    // belongs to the song.
    EXPECT_TRUE(CMenuResource::Parse(MenuText(), 1002).HasItem(kFileClose));
    EXPECT_FALSE(frame.HasItem(kFileClose));
}

TEST(MenuResource, PopupsNestedTooDeeplyAreLeftOutWithoutHarm)
{
    // A damaged file nesting popups far deeper than any menu: the deep part
    // is left out, what follows its END is read, and the walks stay bounded.
    std::string text = "MENU 1000\nPOPUP \"&File\"\nITEM 57601 \"&Open\"\n";
    // Each of these opens a level inside "&File", so the ITEM written after them lies 100000
    // levels further down.
    for (int n = 0; n < 100000; ++n) text += "POPUP \"x\"\n";
    text += "ITEM 4711 \"Deep\"\n";
    // These close the nested popups one by one. The parser has to count the ENDs of popups it
    // leaves out too, or 57603 below would not land back in "&File".
    for (int n = 0; n < 100000; ++n) text += "END\n";
    text += "ITEM 57603 \"&Save\"\nEND\nEND\n";
    const CMenuResource menu = CMenuResource::Parse(text, 1000);
    EXPECT_TRUE(menu.HasItem(57601));
    EXPECT_TRUE(menu.HasItem(57603));
    EXPECT_FALSE(menu.HasItem(4711));
    // Just 57601 and 57603 remain: the nested popups add no command ids of their own.
    EXPECT_EQ(menu.CommandIds().size(), 2u);
}

TEST(MenuPruning, FileMenusByChipMode)
{
    // Expected File popups as Layout writes them. Modes kZr1 and kZr2 have 32782 where the
    // document's menu otherwise has 32775 and mostly 32780, which class 6 lacks. Separators count
    // too: with kZr5 the frame's popup begins "57601 32772 -" for class 2 but "57601 - 32772 -"
    // for class 4.
    const struct {
        ChipMode mode;
        ContentsClass cc;
        const char* frameFile;
        const char* docFile;
    } cases[] = {
        {chip::kZr5, contents::kClass2, "57601 32772 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32775 32780 - 32781 32783 - 57665"},
        {chip::kZr5, contents::kClass4, "57601 - 32772 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32775 32780 - 32781 32783 - 57665"},
        {chip::kZr5, contents::kClass6, "57601 32772 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32775 - 32781 32783 - 57665"},
        {chip::kZr3, contents::kClass2, "57601 32772 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32775 32780 - 32781 32783 - 57665"},
        {chip::kZr1, contents::kClass2, "57601 - 32772 32782 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32782 - 32781 32783 - 57665"},
        {chip::kZr2, contents::kClass2, "57601 - 32772 32782 - 32781 32783 - 57665", "57601 57602 57603 32776 - 32772 32782 - 32781 32783 - 57665"},
    };
    for (const auto& c : cases) {
        const Pruned p = Prune(c.mode, c.cc, kUiEnglish, false);
        // kFileOpen serves only to find the popup. If the pruning removed it, the layout would be
        // "(none)" and the case would fail.
        EXPECT_EQ(Layout(p.frame, kFileOpen), c.frameFile) << "mode " << c.mode << " class " << c.cc;
        EXPECT_EQ(Layout(p.doc, kFileOpen), c.docFile) << "mode " << c.mode << " class " << c.cc;
    }
}

TEST(MenuPruning, ItemsByClassLanguageAndGv)
{
    // Each row names ids that must be present or absent in either menu. An id in none of the four
    // lists is not checked, and an empty list checks nothing, so a row pins down only what its
    // comment is about.
    const struct {
        ChipMode mode;
        ContentsClass cc;
        int language;
        bool gv;
        int maker;
        std::vector<int> frameHas, frameLacks, docHas, docLacks;
    } cases[] = {
        // Class 2, English, GV: one website (Global), GV maps and bar kept.
        {chip::kZr5, contents::kClass2, kUiEnglish, true, 1, {kHelpWebsiteGlobal, kViewGvBar}, {kHelpWebsiteJapanese, kHelpWebsiteKorean, kHelpWebsiteChinese, kHelpGvWebsite, kFileNew, kFileDirectPlay, kFileImportVoiceList},
         {kWindowGvExtendVoiceMap, kWindowGvScriptMap, kViewGvBar, kHelpWebsiteGlobal, kOptionCrestcheck, kWindowStmSize}, {kEditCut, kEditTranspose, kEditDuplicateMove, kEditErase, kFileExportZr1, kHelpWebsiteChinese}},
        // Without GV: no GV bar, no GV maps.
        {chip::kZr5, contents::kClass2, kUiChinese, false, 1, {kHelpWebsiteChinese}, {kViewGvBar, kHelpWebsiteGlobal}, {kHelpWebsiteChinese}, {kViewGvBar, kWindowGvExtendVoiceMap, kWindowGvScriptMap}},
        // Korean interface: the Korean website.
        {chip::kZr5, contents::kClass9, kUiKorean, false, 1, {kHelpWebsiteKorean}, {kHelpWebsiteGlobal}, {kHelpWebsiteKorean}, {kHelpWebsiteGlobal}},
        // Class 4: no LED/MTR and volume bars, no checker, no stream-PCM windows.
        {chip::kZr5, contents::kClass4, kUiJapanese, false, 1, {kHelpWebsiteJapanese}, {kViewLedMtrBar, kViewVolumeBar}, {kWindowVelocityChange},
         {kViewLedMtrBar, kViewVolumeBar, kOptionCrestcheck, kWindowStreamPcmMap, kWindowMixer, kWindowStmSize}},
        {chip::kZr3, contents::kClass4, kUiEnglish, false, 1, {}, {}, {}, {kWindowVelocityChange}},
        // Classes 1 and 7: no contents-information bar, no STM size; the
        // Japanese website only with a maker other than 5.
        {chip::kZr5, contents::kClass1, kUiJapanese, true, 5, {kHelpWebsiteGlobal, kHelpGvWebsite}, {kViewContentsInfoBar, kHelpWebsiteJapanese}, {kHelpGvWebsite}, {kViewContentsInfoBar, kWindowStmSize}},
        {chip::kZr5, contents::kClass7, kUiJapanese, true, 2, {kHelpWebsiteJapanese}, {kHelpWebsiteGlobal}, {kHelpWebsiteJapanese}, {kWindowStmSize}},
        // Class 6: no SMF export, no mixer.
        {chip::kZr5, contents::kClass6, kUiEnglish, false, 1, {}, {}, {}, {kFileExportSmf, kWindowMixer, kWindowStreamPcmMap}},
        // Chip mode 1: ZR-1 import and export only where the song is, all
        // four websites stay.
        {chip::kZr1, contents::kClass2, kUiEnglish, false, 1, {kHelpWebsiteGlobal, kHelpWebsiteJapanese, kHelpWebsiteKorean, kHelpWebsiteChinese, kFileVoiceOpen01},
         {kFileImportZr1, kFileDirectPlay}, {kEditCut, kEditTranspose}, {kFileExportSmf, kFileExportZr1, kFileReloadSmf, kFileImportZr1, kFileImportZr3Native}},
        {chip::kZr2, contents::kClass2, kUiEnglish, false, 1, {}, {kFileImportZr1}, {kEditCut}, {kFileImportZr3Native, kFileExportZr3Native, kFileExportSmf}},
    };
    for (const auto& c : cases) {
        const Pruned p = Prune(c.mode, c.cc, c.language, c.gv, c.maker);
        // The loops below run many checks from one line, so a failure needs the mode, the class
        // and the id to be traced to its row.
        const std::string where = "mode " + std::to_string(chip::NumberOf(c.mode)) + " class " + std::to_string(contents::NumberOf(c.cc));
        for (int id : c.frameHas) EXPECT_TRUE(p.frame.HasItem(id)) << where << " frame " << id;
        for (int id : c.frameLacks) EXPECT_FALSE(p.frame.HasItem(id)) << where << " frame " << id;
        for (int id : c.docHas) EXPECT_TRUE(p.doc.HasItem(id)) << where << " doc " << id;
        for (int id : c.docLacks) EXPECT_FALSE(p.doc.HasItem(id)) << where << " doc " << id;
    }
}

TEST(MenuPruning, EditMenuAndVoiceFileTexts)
{
    const Pruned zr5 = Prune(chip::kZr5, contents::kClass2, kUiEnglish, false);
    // With kZr5 the Edit popup has neither 57635 nor the group 32768 to 32770. The kZr1 layout
    // further down has both, the group with a separator of its own.
    EXPECT_EQ(Layout(zr5.doc, kEditUndo), "57643 57644 - 57634 57637 - 40983 40984");
    EXPECT_EQ(zr5.doc.FindItem(kFileVoiceOpen)->text, "Open Voice File...");
    EXPECT_EQ(zr5.frame.FindItem(kFileVoiceSave)->text, "Save Voice File...");

    // In this mode the voice file items carry the chip's name, in the frame's menu as well as the
    // document's. With kZr5 above they are plain "Open Voice File..." and "Save Voice File...".
    const Pruned zr1 = Prune(chip::kZr1, contents::kClass2, kUiEnglish, false);
    EXPECT_EQ(zr1.frame.FindItem(kFileVoiceOpen)->text, "Open ZR-1 Voice File...");
    EXPECT_EQ(zr1.doc.FindItem(kFileVoiceSave)->text, "Save ZR-1 Voice File...");
    EXPECT_EQ(Layout(zr1.doc, kEditUndo), "57643 57644 - 57635 57634 57637 - 32768 32769 32770 - 40983 40984");
    const Pruned zr2 = Prune(chip::kZr2, contents::kClass2, kUiEnglish, false);
    EXPECT_EQ(zr2.doc.FindItem(kFileVoiceOpen)->text, "Open ZR-2 Voice File...");
}
