/*
 * Keeps the one set of dialog functions, made on first use with only gvVoiceEditor filled; the
 * others stay empty until installed, and calling an empty one would throw.
 */
#include "voices/voice_list_dialogs.h"

#include "formats/gv_voice_edit_call.h"

#include <string>

namespace {

int CallOutsideGvEditor(uint8_t* block, int size, std::vector<uint8_t>& image)
{
    (void)image;
    uint8_t context[4] = {};
    CGvEditContext call;
    return call.CallGVVoiceEditFromAT(block, size, context, int(sizeof context));
}

VoiceListDialogs MakeDefaults()
{
    VoiceListDialogs d;
    d.gvVoiceEditor = CallOutsideGvEditor;
    return d;
}

} // namespace

VoiceListDialogs& GetVoiceListDialogs()
{
    static VoiceListDialogs dialogs = MakeDefaults();
    return dialogs;
}
