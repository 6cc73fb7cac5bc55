/*
 * Answers what a chip mode or a contents class implies by searching two small constant tables, one
 * in each namespace. The lookups go from top to bottom and return a reference to the matching row,
 * or to an empty row when none matches, so callers get a usable object for any value and no
 * pointer to test. The channel and AT Mode helpers read the same chip table, so a changed row
 * reaches them too. Nothing is written after compilation, so calls may come in any order.
 */
#include "core/services/chip_profile.h"

#include "strings/string_ids.h"

namespace chip {

namespace {

// One row per chip mode, every figure written out; the fields a row leaves
// out keep their defaults (".vz3" voice sets, no stream-PCM rate limit, no
// converter, the ZR-1 mixer).
constexpr Profile kRows[] = {
    {.mode = kZr1, .songs = SongPath::kZr1, .voices = VoiceFiles::kZr1Table, .channels = 16, .voiceSlots = 16,
     .basicWaveSlots = 32, .usableChannels = 4, .setupVoices = 8, .loadChannelMask = 0x000F, .channelCondition = 1,
     .ramBytes = 8192, .tunletPartRamBytes = 8192, .maker2RamBytes = 8192, .orvaWaveRam = OrvaWaveRam::kNotCounted},
    {.mode = kZr2, .songs = SongPath::kZr2, .voices = VoiceFiles::kZr2List, .channels = 16, .voiceSlots = 16,
     .basicWaveSlots = 32, .usableChannels = 16, .setupVoices = 16, .loadChannelMask = 0xFFFF, .channelCondition = 4,
     .ramBytes = 8192, .tunletPartRamBytes = 8192, .maker2RamBytes = 8192, .orvaWaveRam = OrvaWaveRam::kNotCounted,
     .sixteenChannelMixer = true},
    {.mode = kZr3, .songs = SongPath::kConverter, .voices = VoiceFiles::kVoiceSet, .channels = 16, .voiceSlots = 128,
     .basicWaveSlots = 32, .usableChannels = 16, .setupVoices = 16, .loadChannelMask = 0xFFFF, .channelCondition = 4,
     .ramBytes = 8176, .tunletPartRamBytes = 1792, .maker2RamBytes = 8176, .orvaWaveRam = OrvaWaveRam::kPerVoice,
     .streamPcmRateLimit = 8000, .sixteenChannelMixer = true,
     .smfConverter = cnvtype::kZr3Smf, .orvaConverter = cnvtype::kZr3Orva, .tunletConverter = cnvtype::kZr3OrvaTunlet,
     .class5Converter = cnvtype::kZr3OrvaClass5, .hardwareConverter = cnvtype::kZr3Hardware,
     .atModeEntry = 0, .atModeTextId = str::kAtModeZr3, .tunletAtModeTextId = str::kAtModeL1,
     .songCheckerSequenceFlag = 0x08},
    {.mode = kZr5, .songs = SongPath::kConverter, .voices = VoiceFiles::kVoiceSet, .vz5VoiceSets = true, .channels = 16, .voiceSlots = 128,
     .basicWaveSlots = 32, .usableChannels = 16, .setupVoices = 16, .loadChannelMask = 0xFFFF, .channelCondition = 4,
     .ramBytes = 8192, .tunletPartRamBytes = 1792, .maker2RamBytes = 8176, .orvaWaveRam = OrvaWaveRam::kPerWave,
     .streamPcmRateLimit = 12000, .sixteenChannelMixer = true,
     .smfConverter = cnvtype::kZr5Smf, .orvaConverter = cnvtype::kZr5Orva, .tunletConverter = cnvtype::kZr5OrvaTunlet,
     .class5Converter = cnvtype::kZr5OrvaClass5, .hardwareConverter = cnvtype::kZr5Hardware,
     .atModeEntry = 1, .atModeTextId = str::kAtModeZr5, .tunletAtModeTextId = str::kAtModeL2,
     .songCheckerSequenceFlag = 0x10},
};

// Keeps the defaults of the struct: channel and slot counts of 0, converter types of -1, but 8192
// bytes for each RAM figure. A caller that must tell it from a real mode asks IsKnown().
constexpr Profile kNone{};

} // namespace

// The reference is to static storage, so it stays valid for the whole run and may be kept.
const Profile& ProfileOf(ChipMode mode)
{
    for (const Profile& row : kRows)
        if (row.mode == mode) return row;
    return kNone;
}

// Gives 4 for ZR-1 and 16 for the other three modes.
int UsableChannelsOf(ChipMode mode)
{
    const Profile& row = ProfileOf(mode);
    // The empty row holds 0 usable channels, so without this test an unknown mode would show no
    // channels instead of 16.
    return row.IsKnown() ? row.usableChannels : 16;
}

// The reverse lookup of atModeEntry: 0 gives ZR-3, 1 gives ZR-5, and 2 gives none, which ends a
// caller's count through the entries.
ChipMode ModeOfAtModeEntry(int entry)
{
    // The ZR-1 and ZR-2 rows hold -1 for "not offered". Without this line, an entry of -1 would
    // match the ZR-1 row and return that mode.
    if (entry < 0) return {};
    for (const Profile& row : kRows)
        if (row.atModeEntry == entry) return row.mode;
    return {};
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

// Its defaults, ORVA output at a 20 ms step without the save panel, equal the settings of class 9,
// so only IsKnown() tells the two apart.
constexpr ClassProfile kNone{};

} // namespace

// Class 3, for example, gives ORVA output, the panel with its options and a 4 ms step.
const ClassProfile& ClassProfileOf(ContentsClass contentsClass)
{
    for (const ClassProfile& row : kRows)
        if (row.contentsClass == contentsClass) return row;
    return kNone;
}

} // namespace contents
