// Start-up's pruning and relabelling of the two main menus by chip mode,
// contents class, GV and interface language.
#include "app/command_ids.h"
#include "app/menu_resource.h"
#include "app/string_table.h"
#include "core/services/modes.h"

#include <initializer_list>

using namespace cmd;

namespace {

// Takes the ids out one at a time, in list order, from whichever of the two menus is passed.
void Remove(CMenuResource& menu, std::initializer_list<int> ids)
{
    for (int id : ids) menu.RemoveItem(id);
}

// The one ORVA website item that a menu keeps in chip modes 3 and 5.
int KeptWebsite(const MenuPruneInputs& in)
{
    // Classes 1 and 7 choose between two items only: with a Japanese interface makerId 2 keeps the
    // Japanese item and makerId 5 the global one, while a Korean interface keeps the global one
    // whatever the makerId.
    if (in.contentsClass == contents::kClass1 || in.contentsClass == contents::kClass7)
        return in.makerId != 5 && in.uiLanguage == kUiJapanese ? kHelpWebsiteJapanese : kHelpWebsiteGlobal;
    // The other classes go by language alone; a language without its own item falls to the global
    // one.
    switch (in.uiLanguage) {
    case kUiJapanese: return kHelpWebsiteJapanese;
    case kUiKorean: return kHelpWebsiteKorean;
    case kUiChinese: return kHelpWebsiteChinese;
    default: return kHelpWebsiteGlobal;
    }
}

// KeptWebsite returns one of the four ids listed here, so three are removed and one is left. An id
// added to its results must join this list too, or it would never be pruned.
void ReduceWebsites(CMenuResource& menu, const MenuPruneInputs& in)
{
    const int kept = KeptWebsite(in);
    for (int id : {kHelpWebsiteGlobal, kHelpWebsiteJapanese, kHelpWebsiteKorean, kHelpWebsiteChinese})
        if (id != kept) menu.RemoveItem(id);
}

// Only the texts change; the command ids stay, so later steps can still find both items by id.
void RelabelVoiceFiles(CMenuResource& menu, const std::string& open, const std::string& save)
{
    menu.SetItemText(kFileVoiceOpen, open);
    menu.SetItemText(kFileVoiceSave, save);
}

} // namespace

// Edits both menus in place, in three passes: by chip mode, for every mode, then by chip mode
// again. A mode in neither the ZR1/ZR2 nor the ZR3/ZR5 group gets the middle pass only. Separators
// go in last, placed by the ids of items that must still be there.
void PruneStartupMenus(CMenuResource& frame, CMenuResource& doc, const MenuPruneInputs& in)
{
    const ContentsClass cc = in.contentsClass;
    const bool zr35 = chip::IsZr35(in.chipMode);

    // By chip mode.
    if (chip::IsZr12(in.chipMode)) {
        Remove(frame, {kFileImportZr1, kFileImportZr3Native, kFileExportZr3Native, kFileConvertVoiceList,
                       kFileImportVoiceList, kFileDirectPlay, kFileExportZr3Hardware});
        if (in.chipMode == chip::kZr1) {
            Remove(doc, {kFileReloadSmf, kFileExportZr1, kFileImportZr1, kFileExportZr3Hardware});
            RelabelVoiceFiles(frame, in.openZr1VoiceFileText, in.saveZr1VoiceFileText);
            RelabelVoiceFiles(doc, in.openZr1VoiceFileText, in.saveZr1VoiceFileText);
        } else {
            Remove(doc, {kFileReloadSmf, kFileExportZr1, kFileExportZr3Hardware, kFileImportZr1});
            RelabelVoiceFiles(frame, in.openZr2VoiceFileText, in.saveZr2VoiceFileText);
            RelabelVoiceFiles(doc, in.openZr2VoiceFileText, in.saveZr2VoiceFileText);
        }
    } else if (zr35) {
        // The frame menu loses its view bars only in this branch; the doc menu loses the same ones
        // under the same conditions in the pass for every mode.
        if (cc == contents::kClass1 || cc == contents::kClass7) frame.RemoveItem(kViewContentsInfoBar);
        if (cc == contents::kClass4) frame.RemoveItem(kViewLedMtrBar);
        if (!in.gvAvailableAtStart) frame.RemoveItem(kViewGvBar);
        if (cc == contents::kClass4) frame.RemoveItem(kViewVolumeBar);
        frame.RemoveItem(kFileImportZr1);
        for (CMenuResource* menu : {&frame, &doc}) {
            menu->SetItemText(kFileVoiceOpen01, in.openZr3VoiceFile01Text);
            menu->SetItemText(kFileVoiceOpen, in.openVoiceFileText);
            menu->SetItemText(kFileVoiceSave, in.saveVoiceFileText);
        }
        // Only the frame menu is reduced here; the doc menu follows at the end of the last pass.
        ReduceWebsites(frame, in);
        Remove(doc, {kFileExportZr1, kFileImportZr1});
        Remove(doc, {kEditCut, kEditTranspose, kEditDuplicateMove, kEditErase});
        // The removals leave two separators in a row.
        doc.RemoveAtInPopupOf(kEditUndo, 5);
    }

    // Every chip mode.
    Remove(doc, {kFileNew, kFileImportZr3Native, kFileExportZr3Native, kFileConvertVoiceList});
    Remove(frame, {kFileNew, kFileImportZr3Native, kFileExportZr3Native, kFileExportZr3Hardware, kFileConvertVoiceList});
    frame.RemoveItem(kFileImportVoiceList);
    doc.RemoveItem(kFileImportVoiceList);
    Remove(doc, {kFileExportZr3Hardware, kFileDirectPlay});
    if (cc == contents::kClass6) doc.RemoveItem(kFileExportSmf);
    if (cc == contents::kClass4) doc.RemoveItem(kOptionCrestcheck);
    frame.RemoveItem(kFileDirectPlay);
    if (cc == contents::kClass1 || cc == contents::kClass7) doc.RemoveItem(kViewContentsInfoBar);
    if (cc == contents::kClass4) doc.RemoveItem(kViewLedMtrBar);
    if (!in.gvAvailableAtStart) doc.RemoveItem(kViewGvBar);
    if (cc == contents::kClass4) doc.RemoveItem(kViewVolumeBar);
    // The GV website item stays only when both conditions hold: GV available with a Korean
    // interface still removes it from both menus.
    if (!(in.gvAvailable && in.uiLanguage == kUiJapanese)) {
        frame.RemoveItem(kHelpGvWebsite);
        doc.RemoveItem(kHelpGvWebsite);
    }

    // By chip mode again: separators and the windows of the class.
    if (chip::IsZr12(in.chipMode)) {
        if (in.chipMode == chip::kZr1) doc.RemoveItem(kFileExportSmf);
        else Remove(doc, {kFileImportZr3Native, kFileExportZr3Native, kFileExportSmf});
        // In these modes both menus get the same three separators, the middle one before
        // kFileVoiceOpen.
        for (CMenuResource* menu : {&frame, &doc})
            for (int id : {kFileImportSmf, kFileVoiceOpen, kAppExit}) menu->InsertSeparatorBefore(id);
    } else if (zr35) {
        if (cc == contents::kClass6) Remove(doc, {kWindowStreamPcmMap, kWindowMixer, kWindowStmSize});
        if (cc == contents::kClass1 || cc == contents::kClass7) doc.RemoveItem(kWindowStmSize);
        if (cc == contents::kClass4) {
            Remove(doc, {kWindowStreamPcmMap, kWindowMixer, kWindowStmSize});
            // Class 4 alone gets this separator in the frame menu; the doc menu gets one there for
            // every class.
            frame.InsertSeparatorBefore(kFileImportSmf);
            if (in.chipMode == chip::kZr3) doc.RemoveItem(kWindowVelocityChange);
        }
        // kFileVoiceOpen01 marks the place for a separator here and in the doc menu, so it is
        // removed only after both insertions. Removing it earlier would leave them without their
        // reference item.
        frame.InsertSeparatorBefore(kFileVoiceOpen01);
        frame.InsertSeparatorBefore(kAppExit);
        for (int id : {kFileImportSmf, kFileVoiceOpen01, kAppExit}) doc.InsertSeparatorBefore(id);
        frame.RemoveItem(kFileVoiceOpen01);
        doc.RemoveItem(kFileVoiceOpen01);
        if (in.chipMode == chip::kZr5) doc.RemoveItem(kFileExportZr3Hardware);
        // This tests gvAvailable, as the website item does, while the GV view bar depends on
        // gvAvailableAtStart; the two inputs can differ.
        if (!in.gvAvailable) Remove(doc, {kWindowGvExtendVoiceMap, kWindowGvScriptMap});
        ReduceWebsites(doc, in);
    }
}
