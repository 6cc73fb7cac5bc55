#pragma once
#include <cstdint>

class CKwtApp;

// Two plain C functions that the program exports by name, so that a library
// loaded into its process can ask whether a voice exists. They answer with
// a status and hand out no data. The program's link exports them
// (app/voice_lookup_exports.list); `nm -D sonquill` lists them.

// The application whose song and voice library the exports look at; null
// (the start) answers as with no song open and no voice found. The program
// installs its application for the run.
void InstallVoiceLookupApp(CKwtApp* app);

namespace voice_lookup {
constexpr uint32_t kFound = 0;
constexpr uint32_t kNotFound = 0x80000000u;     // ATZR3_GetVoiceItem
constexpr uint32_t kNoDocument = 0x80000000u;   // ATZR3_GetVAMVoiceItem ...
constexpr uint32_t kNoEntry = 0x80000001u;
constexpr uint32_t kNoVoiceItem = 0x80000002u;
} // namespace voice_lookup

#define SQ_PROGRAM_EXPORT __attribute__((visibility("default")))

extern "C" {
// Whether the open song's voice assign map has an entry for the voice, and
// that entry a voice item: kFound, kNoDocument, kNoEntry or kNoVoiceItem.
SQ_PROGRAM_EXPORT uint32_t ATZR3_GetVAMVoiceItem(int32_t bankMsb, int32_t bankLsb, int32_t program, int32_t note);
// Whether the voice library's voice set holds the voice: by bank and
// program alone when the note's low byte is 255, else by all four (MSB 124
// ignores the note; the drum set needs a note 13..91). kFound or kNotFound.
SQ_PROGRAM_EXPORT uint32_t ATZR3_GetVoiceItem(int32_t bankMsb, int32_t bankLsb, int32_t program, int32_t note);
}
