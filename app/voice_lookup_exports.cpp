/*
 * Answers whether a voice exists, for callers outside the program's own code. Both exports work on
 * the application pointer that InstallVoiceLookupApp stored: one searches the open document, the
 * other the voice library. Each loads the pointer once per call, so the null test and the later
 * use see the same value.
 */
#include "app/voice_lookup_exports.h"

#include "app/kwt_app.h"
#include "core/voices/voice_set.h"
#include "core/document/zr1_doc.h"

#include <atomic>

namespace {

// Set and cleared on the user-interface thread; a library may ask from
// another one, so the pointer itself is read atomically.
std::atomic<CKwtApp*> g_lookupApp{nullptr};

} // namespace

void InstallVoiceLookupApp(CKwtApp* app)
{
    g_lookupApp.store(app);
}

extern "C" uint32_t ATZR3_GetVAMVoiceItem(int32_t bankMsb, int32_t bankLsb, int32_t program, int32_t note)
{
    CKwtApp* app = g_lookupApp.load();
    CZR1Doc* doc = app ? app->GetDocument() : nullptr;
    if (!doc) return voice_lookup::kNoDocument;
    const int index = doc->FindVamIndex(bankMsb, bankLsb, program, note);
    // The index has to be checked before it is used to fetch the voice item.
    if (index == -1) return voice_lookup::kNoEntry;
    if (!doc->GetVamVoiceItem(index)) return voice_lookup::kNoVoiceItem;
    return voice_lookup::kFound;
}

extern "C" uint32_t ATZR3_GetVoiceItem(int32_t bankMsb, int32_t bankLsb, int32_t program, int32_t note)
{
    CKwtApp* app = g_lookupApp.load();
    if (!app) return voice_lookup::kNotFound;
    const CVoiceSet& set = app->GetVoiceLibrary().GetVoiceSet();
    const auto msb = static_cast<unsigned>(bankMsb);
    const auto lsb = static_cast<unsigned>(bankLsb);
    const auto pch = static_cast<unsigned>(program);
    // Only the low byte selects the search: 255 and -1 both give 0xFF and leave the note out,
    // while 60 is searched as a key.
    const bool found = (note & 0xFF) == 0xFF ? set.FindVoice(msb, lsb, pch) != nullptr
                                             : set.FindVoiceKey(msb, lsb, pch, static_cast<unsigned>(note)) != nullptr;
    return found ? voice_lookup::kFound : voice_lookup::kNotFound;
}
