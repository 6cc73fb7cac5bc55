#include "core/services/chip_profile.h"

namespace chip {

namespace {

// One row per chip mode; the fields a row leaves out keep their defaults
// (no converter, the ZR-1 mixer).
constexpr Profile kRows[] = {
    {.mode = kZr1, .songs = SongPath::kZr1, .voices = VoiceFiles::kZr1Table, .voiceSlots = 16, .usableChannels = 4,
     .setupVoices = 8, .loadChannelMask = 0x000F},
    {.mode = kZr2, .songs = SongPath::kZr2, .voices = VoiceFiles::kZr2List, .voiceSlots = 16, .usableChannels = 16,
     .setupVoices = 16, .loadChannelMask = 0xFFFF, .sixteenChannelMixer = true},
    {.mode = kZr3, .songs = SongPath::kConverter, .voices = VoiceFiles::kVoiceSet, .voiceSlots = 128,
     .usableChannels = 16, .setupVoices = 16, .loadChannelMask = 0xFFFF, .sixteenChannelMixer = true,
     .smfConverter = cnvtype::kZr3Smf, .orvaConverter = cnvtype::kZr3Orva, .tunletConverter = cnvtype::kZr3OrvaTunlet,
     .class5Converter = cnvtype::kZr3OrvaClass5, .hardwareConverter = cnvtype::kZr3Hardware},
    {.mode = kZr5, .songs = SongPath::kConverter, .voices = VoiceFiles::kVoiceSet, .voiceSlots = 128,
     .usableChannels = 16, .setupVoices = 16, .loadChannelMask = 0xFFFF, .sixteenChannelMixer = true,
     .smfConverter = cnvtype::kZr5Smf, .orvaConverter = cnvtype::kZr5Orva, .tunletConverter = cnvtype::kZr5OrvaTunlet,
     .class5Converter = cnvtype::kZr5OrvaClass5, .hardwareConverter = cnvtype::kZr5Hardware},
};

constexpr Profile kNone{};

} // namespace

const Profile& ProfileOf(int mode)
{
    for (const Profile& row : kRows)
        if (row.mode == mode) return row;
    return kNone;
}

} // namespace chip

namespace contents {

namespace {

// One row per contents class: melody files save at a 1 ms step, the ORVA
// classes through the ORVA save panel at 4 ms, the others at 20 ms.
constexpr ClassProfile kRows[] = {
    {.contentsClass = kClass1, .output = OutputKind::kMelody, .saveTimebaseMs = 1},
    {.contentsClass = kClass2, .output = OutputKind::kOrva, .orvaSave = true, .saveTimebaseMs = 4},
    {.contentsClass = kClass3, .output = OutputKind::kOrva, .orvaSave = true, .orvaPanelOptions = true, .saveTimebaseMs = 4},
    {.contentsClass = kClass4, .output = OutputKind::kTunlet, .saveTimebaseMs = 20},
    {.contentsClass = kClass5, .output = OutputKind::kOrva, .orvaSave = true, .orvaPanelOptions = true, .saveTimebaseMs = 4},
    {.contentsClass = kClass6, .output = OutputKind::kMelody, .saveTimebaseMs = 1},
    {.contentsClass = kClass7, .output = OutputKind::kMelody, .saveTimebaseMs = 1},
    {.contentsClass = kClass8, .output = OutputKind::kOrva, .orvaSave = true, .saveTimebaseMs = 4},
    {.contentsClass = kClass9, .output = OutputKind::kOrva, .saveTimebaseMs = 20},
};

constexpr ClassProfile kNone{};

} // namespace

const ClassProfile& ClassProfileOf(int contentsClass)
{
    for (const ClassProfile& row : kRows)
        if (row.contentsClass == contentsClass) return row;
    return kNone;
}

} // namespace contents
