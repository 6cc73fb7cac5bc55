// A menu file's text: both menus the program reads from it, pruned and
// relabelled for an installation the bytes choose, then walked. Whatever
// the text nests or leaves open, the parse keeps only command items with an
// id and every one is found again.
#include "app/menu_resource.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckFound(const CMenuResource& menu)
{
    for (int id : menu.CommandIds()) {
        if (id <= 0 || !menu.HasItem(id)) std::abort();
        const CMenuItem* item = menu.FindItem(id);
        if (!item || item->kind != CMenuItem::kCommand || item->id != id) std::abort();
        (void)menu.FindPopupOf(id);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CMenuResource frame = CMenuResource::Parse(text, 1000);
    CMenuResource doc = CMenuResource::Parse(text, 1002);
    CheckFound(frame);
    CheckFound(doc);

    // The installation from the last byte, so that the replay's prefixes
    // walk the chip modes and classes.
    const uint8_t pick = size ? data[size - 1] : 0;
    static constexpr ChipMode kChipModes[4] = {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5};
    MenuPruneInputs in;
    in.chipMode = kChipModes[pick & 3];
    in.contentsClass = contents::FromNumber((pick >> 2) % 10);
    in.uiLanguage = (pick >> 5) % 5;
    in.gvAvailable = (pick & 0x40) != 0;
    in.gvAvailableAtStart = (pick & 0x80) != 0;
    PruneStartupMenus(frame, doc, in);
    CheckFound(frame);
    CheckFound(doc);
    return 0;
}
