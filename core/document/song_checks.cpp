// Device RAM, song length and output checks of the song.
#include "core/document/song_checks.h"

#include "core/document/contents_info.h"
#include "core/chunks/named_block.h"
#include "core/document/song_events.h"
#include "core/document/song_figures.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/voices/gm_voice_names.h"
#include "core/services/chip_profile.h"
#include "core/services/profile_keys.h"
#include "core/services/tool_smf_codec_services.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Marker kinds 8 and 9 bound the range that the time functions clamp to; kinds 1 to 7 serve as
// section marks in GetSectionLengthMs.
constexpr int kMarkStartPoint = 8;
constexpr int kMarkStopPoint = 9;
// Both limits are in milliseconds but measure different things: this one (99 min 59.999 s) is held
// against the section's end time, the next (33 min 20 s) against its length from the section's
// start.
constexpr uint32_t kLengthErrorMs = 5999999;
constexpr uint32_t kLengthLimitMs = 2000000;

// RAM of the parts of a voice, in bytes.
constexpr uint64_t kFmTwoOperators = 16;
constexpr uint64_t kFmFourOperators = 30;
constexpr uint64_t kPcmVoice = 14;
// Charged once for a basic wave slot in use, however many FM voices select it.
constexpr uint64_t kBasicWave = 2048;

// Rounds up to an even byte count: 5 gives 6, while 6 and 0 stay as they are.
uint64_t EvenUp(uint64_t n) { return (n + 1) / 2 * 2; }
// Caps at INT_MAX, so a large 64-bit sum or an unsigned time cannot turn negative in the int
// figures.
int ToInt(uint64_t n) { return n > INT_MAX ? INT_MAX : static_cast<int>(n); }

// Any operator count other than 2 is charged at the four-operator size.
uint64_t FmVoiceRam(const CVoiceItem& voice)
{
    return voice.GetOperatorCount() == 2 ? kFmTwoOperators : kFmFourOperators;
}

bool IsGmModeSetting(int setting) { return setting == 1 || setting == 2; }

// What a preset voice takes: only the handsets of contents classes 1 and 7
// of makers 2 and 5 keep presets in RAM, and in the GM mode settings they
// hold the two-operator ("F2") ones and the drum presets in ROM.
uint64_t PresetVoiceRam(const CVoiceItem& voice, ContentsClass contentsClass, int maker, int modeSetting)
{
    // All other classes and makers stop here, so the tests below only ever see makers 2 and 5.
    if ((contentsClass != contents::kClass1 && contentsClass != contents::kClass7) || (maker != 2 && maker != 5)) return 0;
    const unsigned msb = voice.GetBankMSB();
    // In banks 124 and 125 the voice's kind decides and the name table is not consulted: kind 0
    // costs 30 bytes outside mode settings 1 and 2, everything else nothing.
    if (msb == 124 || msb == 125) return voice.GetKind() == 0 && !IsGmModeSetting(modeSetting) ? kFmFourOperators : 0;
    // Melody voices keep this default and so count as two-operator; only drum voices are looked up
    // by bank, program and note.
    const char* text = "F2";
    if (voice.IsDrumVoice())
        text = CGMVoiceNames().GetOperatorText(static_cast<int>(msb), static_cast<int>(voice.GetBankLSB()),
                                               static_cast<int>(voice.GetProgram()),
                                               static_cast<int>(voice.GetNote()));
    // A null text counts as not two-operator, so such a drum is charged in full.
    const bool twoOperators = text && std::strcmp(text, "F2") == 0;
    // Mode setting 0 charges 30 bytes even for an "F2" preset; settings 1 and 2 charge only the
    // others.
    return IsGmModeSetting(modeSetting) && twoOperators ? 0 : kFmFourOperators;
}

// Format 4 switches TickTimeMs to the hardware grid.
int SongCheckOutputFormat() { return App().GetProfileInt("Setting", "OutputFormat", 3); }

} // namespace

// ---- RAM ----

CSongChecks::CSongChecks(const CSongEvents& events, CSongFigures& figures, const CVoiceAssignMap& vam,
                         const int (&noteFlags)[kChannels], const int& voiceSlotCount,
                         const int (&markerPoints)[kMarkerKinds],
                         const std::unique_ptr<CNamedBlock> (&basicWaves)[kBasicWaveSlots])
    : m_events(events), m_figures(figures), m_vam(vam), m_noteFlags(noteFlags), m_voiceSlotCount(voiceSlotCount),
      m_markerPoints(markerPoints), m_basicWaves(basicWaves)
{
}

// An out-of-range kind gives -1, which callers treat like an unset point because they test for >=
// 0.
int CSongChecks::GetMarkerPoint(int kind) const
{
    return kind >= 0 && kind < kMarkerKinds ? m_markerPoints[kind] : -1;
}

// True as soon as one channel selects the entry for the part. Part 0 is refused first, since a
// channel whose selection is 0 would otherwise match it.
bool CSongChecks::IsEntryInPart(const CVoiceAssignMap& vam, int part, int entry)
{
    if (part == 0) return false;
    for (int ch = 0; ch < kChannels; ++ch)
        if (vam.GetPartSelection(ch, entry) == part) return true;
    return false;
}

// Class 4 is tested first and ignores the maker; the maker 2 figure applies to classes 1 and 7
// alone.
int CSongChecks::GetRamLimit()
{
    const ContentsClass contentsClass = App().GetContentsClass();
    const chip::Profile& row = chip::ProfileOf(App().GetZRMode());
    if (contentsClass == contents::kClass4) return row.tunletPartRamBytes;
    if ((contentsClass == contents::kClass1 || contentsClass == contents::kClass7) && App().GetMakerID() == 2)
        return row.maker2RamBytes;
    return row.ramBytes;
}

// Both RAM counts skip the voice table when this is false, so assigned voices cost nothing in a
// song without notes.
bool CSongChecks::AnyChannelHasNotes() const
{
    return std::any_of(std::begin(m_noteFlags), std::end(m_noteFlags), [](int flag) { return flag != 0; });
}

// Adds up in 64 bits, then stores the rounded and capped total in the song figures and returns the
// stored value. Class 4 is the sum of its four parts; other classes walk the voice table and add
// the stream PCM reserve and basic waves afterwards.
int CSongChecks::GetUsedRamSize()
{
    const ContentsClass contentsClass = App().GetContentsClass();
    const int maker = App().GetMakerID();
    const chip::OrvaWaveRam orvaWaveRam = chip::ProfileOf(App().GetZRMode()).orvaWaveRam;
    const int modeSetting = GetZR3ModeSetting();
    uint64_t total = 0;

    if (contentsClass == contents::kClass4) {
        // Each call also refreshes that part's stored figure. A voice or wave used in two parts is
        // counted in both, because every call starts with fresh wave marks.
        for (int part = 1; part <= 4; ++part) total += static_cast<uint64_t>(GetPartRamSize(part));
    } else {
        // Declared outside the notes test because the sum after the loop reads it; without notes
        // all slots stay false.
        bool basicWaveUsed[kBasicWaveSlots] = {};
        if (AnyChannelHasNotes()) {
            bool waveCounted[256] = {};
            for (int i = 0; i < m_voiceSlotCount && i < kVamEntries; ++i) {
                // Free entries must be skipped before the voice pointer is dereferenced below.
                if (m_vam.IsFree(i)) continue;
                const CVoiceItem& voice = *m_vam.GetVoiceItem(i);
                if (voice.IsPresetVoice()) {
                    total += PresetVoiceRam(voice, contentsClass, maker, modeSetting);
                    continue;
                }
                if (voice.GetKind() == 0) {
                    total += FmVoiceRam(voice);
                    // Operators are numbered from 1. Waves are only marked here and paid for after
                    // the loop, so sharing a wave costs nothing extra; the modulo keeps the index
                    // inside the slot array.
                    for (int op = 1; op <= voice.GetOperatorCount(); ++op)
                        basicWaveUsed[voice.GetWaveSelect(op) % kBasicWaveSlots] = true;
                    continue;
                }
                // The voice's own 14 bytes are due even when its wave lies in ROM or has already
                // been counted.
                total += kPcmVoice;
                if (voice.GetRomWave()) continue;
                const uint64_t size = voice.GetWaveDataSize();
                uint64_t waveRam = EvenUp(size);
                bool oncePerWave = true;
                switch (contentsClass) {
                case contents::kClass1:
                case contents::kClass7:
                    // Maker 2 takes at least one byte beyond the data and still ends on an even
                    // size: 5 bytes take 6, and 6 bytes take 8.
                    if (maker == 2) waveRam = size % 2 ? size + 1 : size + 2;
                    break;
                case contents::kClass2:
                case contents::kClass3:
                case contents::kClass5:
                case contents::kClass8:
                    // The chip profile decides for these classes: the wave is charged again for
                    // every voice, once per wave, or not at all. In the last case the voice itself
                    // still costs its 14 bytes.
                    switch (orvaWaveRam) {
                    case chip::OrvaWaveRam::kPerVoice: oncePerWave = false; break;
                    case chip::OrvaWaveRam::kPerWave: break;
                    case chip::OrvaWaveRam::kNotCounted: waveRam = 0; break;
                    }
                    break;
                default:
                    break;
                }
                // The first voice to use a wave pays for it. With plain even rounding, two voices
                // on one 101-byte wave cost 14 + 102 + 14 = 130 bytes.
                if (oncePerWave) {
                    bool& counted = waveCounted[voice.GetWaveNo() & 0xFF];
                    if (counted) continue;
                    counted = true;
                }
                total += waveRam;
            }
        }
        switch (contentsClass) {
        case contents::kClass1: case contents::kClass2: case contents::kClass3: case contents::kClass5: case contents::kClass7: case contents::kClass8:
            // The reserve is set in units of 1024 bytes, so 8 adds 8192. It counts in mode
            // settings 0 and 1 only, and even when the song has no notes.
            if (modeSetting == 0 || modeSetting == 1) {
                const int reserve = App().GetProfileInt(profile_keys::kSetting, profile_keys::kStreamPcmReserve, 0);
                // The sign test comes before the cast, which would turn a negative setting into a
                // huge unsigned number.
                if (reserve > 0) total += static_cast<uint64_t>(reserve) * 1024;
            }
            break;
        default:
            break;
        }
        // A slot costs its 2048 bytes only if an FM voice selected it and a block with data is
        // loaded there.
        for (int i = 0; i < kBasicWaveSlots; ++i)
            if (basicWaveUsed[i] && m_basicWaves[i] && m_basicWaves[i]->GetDataSize() > 0) total += kBasicWave;
    }
    m_figures.SetUsedRam(ToInt(EvenUp(total)));
    return m_figures.GetUsedRam();
}

// Counts less than the whole-song sum does: presets are free, and neither basic waves nor the
// stream PCM reserve are added. A part outside 1 to 4 returns 0 and leaves the stored figures
// alone.
int CSongChecks::GetPartRamSize(int part)
{
    if (part < 1 || part > 4) return 0;
    uint64_t total = 0;
    if (AnyChannelHasNotes()) {
        bool waveCounted[256] = {};
        for (int i = 0; i < m_voiceSlotCount && i < kVamEntries; ++i) {
            if (m_vam.IsFree(i) || !IsEntryInPart(m_vam, part, i)) continue;
            const CVoiceItem& voice = *m_vam.GetVoiceItem(i);
            if (voice.IsPresetVoice()) continue;
            if (voice.GetKind() == 0) {
                total += FmVoiceRam(voice);
                continue;
            }
            total += kPcmVoice;
            if (voice.GetRomWave()) continue;
            // The marks belong to this call, so a wave is paid for once within the part.
            bool& counted = waveCounted[voice.GetWaveNo() & 0xFF];
            if (counted) continue;
            counted = true;
            total += EvenUp(voice.GetWaveDataSize());
        }
    }
    m_figures.SetPartRam(part, ToInt(EvenUp(total)));
    return m_figures.GetPartRam(part);
}

int CSongChecks::GetZR3ModeSetting()
{
    return App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
}

// Setting 1 gives 3 and setting 2 gives 4; 0 and any unknown value give 2.
int CSongChecks::GetModeSettingCode()
{
    switch (GetZR3ModeSetting()) {
    case 1: return 3;
    case 2: return 4;
    default: return 2;
    }
}

uint32_t GetStmRateLimit()
{
    const ContentsClass contentsClass = App().GetContentsClass();
    if (contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8)
        return chip::ProfileOf(App().GetZRMode()).streamPcmRateLimit;
    // The largest 32-bit value stands for no limit, as no rate can exceed it.
    return 0xFFFFFFFF;
}

// ---- song and section lengths ----

uint32_t CSongChecks::TickTimeMs(uint32_t tick, int rounding, uint32_t step, uint32_t limit) const
{
    // With 480 ticks a quarter note the grid is 10 ticks, so tick 487 becomes 480. A division
    // below 48 uses a grid of 1, which keeps the modulo from dividing by zero.
    if (SongCheckOutputFormat() == 4) {
        // The hardware grid: 48 steps a quarter note (at least one tick).
        const uint32_t grid = m_events.Timing().GetDivision() >= 48 ? static_cast<uint32_t>(m_events.Timing().GetDivision()) / 48 : 1;
        tick -= tick % grid;
        limit -= limit % grid;
        step = 1;
    }
    return m_events.Timing().GetTempoMap().TickToMs(tick, rounding, step == 0 ? 1 : step, limit);
}

// Gives a marker's time, rounded down. Kind 0 and unset markers mean tick 0, before the clamp to
// the start and stop points.
int CSongChecks::GetMarkerTimeMs(int kind, int fromStart) const
{
    const int start = GetMarkerPoint(kMarkStartPoint);
    const int stop = GetMarkerPoint(kMarkStopPoint);
    const bool bothPoints = start >= 0 && stop >= 0;
    int tick = kind == 0 ? 0 : std::max(GetMarkerPoint(kind), 0);
    // std::clamp needs its lower bound not above its upper one; the max keeps this true when the
    // stop point lies before the start, and the result is then the start.
    if (bothPoints) tick = std::clamp(tick, start, std::max(start, stop));
    const uint32_t step = static_cast<uint32_t>(m_events.Timing().GetTimebaseMs());
    uint32_t ms = TickTimeMs(static_cast<uint32_t>(tick), CTempoMap::kRoundDown, step, 0);
    if (fromStart && bothPoints) {
        const uint32_t startMs = TickTimeMs(static_cast<uint32_t>(start), CTempoMap::kRoundDown, step, 0);
        // The times are unsigned, so the comparison prevents a wrap below zero.
        ms = ms > startMs ? ms - startMs : 0;
    }
    return ToInt(ms);
}

// Gives the section's end as a time from the song's beginning; only with fromStart and both points
// set is the start point's time taken off.
int CSongChecks::GetSectionLengthMs(int kind, int fromStart, int fine) const
{
    uint32_t end = m_events.GetEndTick();
    if (kind >= 1 && kind <= 7) {
        const int mark = GetMarkerPoint(kind);
        if (mark >= 0) {
            // The section ends at the nearest later mark among kinds 1 to 7, whatever their
            // numbering. With marks 1, 2 and 3 at ticks 960, 3840 and 1920, section 1 ends at
            // 1920. A mark on the same tick does not end it, and unset marks fail the comparison.
            for (int other = 1; other <= 7; ++other) {
                const int tick = GetMarkerPoint(other);
                if (other != kind && tick > mark && static_cast<uint32_t>(tick) < end) end = static_cast<uint32_t>(tick);
            }
        }
    }
    const int start = GetMarkerPoint(kMarkStartPoint);
    const int stop = GetMarkerPoint(kMarkStopPoint);
    const bool bothPoints = start >= 0 && stop >= 0;
    if (bothPoints)
        end = std::clamp(end, static_cast<uint32_t>(start), static_cast<uint32_t>(std::max(start, stop)));

    // The fine length is taken in 1 ms steps rather than in steps of the song's timebase.
    const uint32_t step = fine ? 1 : static_cast<uint32_t>(m_events.Timing().GetTimebaseMs());
    // Ends round up while GetMarkerTimeMs rounds down, so the pair covers the whole section.
    uint32_t ms = TickTimeMs(end, CTempoMap::kRoundUp, step, end);
    if (fromStart && bothPoints) {
        const uint32_t startMs = TickTimeMs(static_cast<uint32_t>(start), CTempoMap::kRoundUp, step, fine ? 0 : end);
        ms = ms > startMs ? ms - startMs : 0;
    }
    return ToInt(ms);
}

// Refreshes the edit range and the length text for the selected section, and returns 0 with a
// message when the section is too long.
int CSongChecks::UpdateTotalLength()
{
    const int section = MainFrame().GetSelectedSection();
    const int start = GetMarkerTimeMs(section, 0);
    const int end = GetSectionLengthMs(section, 0, 0);
    // With a zero division the fine end is 0, so the length limit below cannot trip.
    const int fineEnd = m_events.Timing().GetDivision() != 0 ? GetSectionLengthMs(section, 0, 1) : 0;
    const uint32_t endTick = m_events.GetEndTick();
    const int total = ToInt(TickTimeMs(endTick, CTempoMap::kRoundUp, 1, endTick));
    // Set before the limit is tested, so the range is updated even when the function returns 0.
    MainFrame().SetPositionEditRange(start, end);

    // Signed 64-bit arithmetic, because the fine end can be smaller than the start.
    const long long fineLength = static_cast<long long>(fineEnd) - start;
    // A length over the limit whose end is still within the error bound matches neither branch:
    // from 0 to 2500000 ms the old text stays, the message appears and 0 is returned.
    if (static_cast<uint32_t>(end) > kLengthErrorMs) {
        m_figures.SetLengthText("Error");
    } else if (fineLength <= kLengthLimitMs) {
        // Class 4 shows the song total alone; others show the section length with the total in
        // brackets, such as 12000(45000), in milliseconds.
        m_figures.SetLengthText(App().GetContentsClass() == contents::kClass4
                                    ? std::to_string(total)
                                    : std::to_string(end - start) + "(" + std::to_string(total) + ")");
    }
    if (fineLength > kLengthLimitMs) {
        AppMessageBox(msg::kTotalLengthRange);
        return 0;
    }
    return 1;
}

// ---- output checks ----

namespace {

// The density and GV limits of the contents class; 0 when the song may not
// go out.
int CheckDensityFigures(int average, int maximum, int gvFlag)
{
    const ContentsClass contentsClass = App().GetContentsClass();
    // Collected rather than returned at once, so that both density messages can appear for one
    // song.
    int result = 1;
    if (contentsClass == contents::kClass1 || contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8) {
        if (average > 500) {
            AppMessageBox(msg::kAssureAverageDensity);
            result = 0;
        }
        if (maximum > 1000) {
            AppMessageBox(msg::kAssureMaxDensity);
            result = 0;
        }
    }
    // The GV flag blocks output except in classes 5 and 7, where the message is only a notice and
    // the result stands.
    if (gvFlag) {
        if (contentsClass != contents::kClass5 && contentsClass != contents::kClass7) {
            AppMessageBox(msg::kGvNoteInterval);
            return 0;
        }
        AppMessageBox(msg::kGvNoteInterval5);
    }
    return result;
}

} // namespace

// Chip modes outside IsZr35 pass unchecked. The densities are the stored song figures, so they
// must be up to date before this call.
int CSongChecks::CheckBeforeExport()
{
    const ChipMode mode = App().GetZRMode();
    if (!chip::IsZr35(mode)) return 1;
    if (!App().CheckDevice(mode, false)) {
        AppMessageBox(msg::kExportNoSoundDevice);
        return 0;
    }
    return CheckDensityFigures(m_figures.GetAverageDensity(), m_figures.GetMaxDensity(), m_figures.GetDensityGvFlag());
}

// The same figures as for an export, but without asking for the sound device.
int CSongChecks::CheckPlayLimits()
{
    if (!chip::IsZr35(App().GetZRMode())) return 1;
    return CheckDensityFigures(m_figures.GetAverageDensity(), m_figures.GetMaxDensity(), m_figures.GetDensityGvFlag());
}

// Judges the codec's own figures instead of the stored ones, and in any chip mode.
int CSongChecks::CheckCodecFigures(IToolSmfCodec& codec)
{
    const uint32_t duration = codec.GetDensityDurationMs();
    // Bytes per second: 60000 bytes in 120000 ms give 500, which still passes. Widening before the
    // multiplication avoids a 32-bit overflow above about 4.2 million bytes, and a zero duration
    // gives 0 instead of a division by zero.
    const uint64_t average = duration ? uint64_t{codec.GetDensityTotalBytes()} * 1000 / duration : 0;
    return CheckDensityFigures(ToInt(average), ToInt(codec.GetMaxDensity()),
                               codec.GetDensityGvFlag() != 0);
}

// First tests the class byte, then brings the text code type in line with the target class,
// changing the codec's contents info in place. Returns 0 only for a class byte that does not fit,
// and shows no message for it.
int CheckContentsCodeType(IToolSmfCodec& codec, ChipMode chipMode, ContentsClass contentsClass)
{
    CContentsInfo& info = codec.GetContentsInfo();
    const unsigned songClass = info.GetContentsClass();

    // The song's contents class byte against the installation.
    bool fits = true;
    // Combinations not named here keep fits true, so they accept any class byte.
    switch (App().GetInstalledContentsClass()) {
    case contents::kClass2:
        if (chipMode == chip::kZr3) {
            if (contentsClass == contents::kClass2 || contentsClass == contents::kClass8) fits = songClass == 0;
            else if (contentsClass == contents::kClass3) fits = songClass < 2;
        } else if (chipMode == chip::kZr5) {
            if (contentsClass == contents::kClass2) fits = songClass < 3;
            else if (contentsClass == contents::kClass3) fits = songClass < 2;
            else if (contentsClass == contents::kClass8) fits = songClass == 0 || songClass == 2;
        }
        break;
    case contents::kClass4:
    case contents::kClass9:
        fits = songClass == 0;
        break;
    case contents::kClass5:
        if (chipMode == chip::kZr5) fits = songClass != 0xE0;
        break;
    default:
        break;
    }
    // Leaves before the text code part, so a rejected song's contents info is unchanged.
    if (!fits) return 0;
    if (!chip::IsZr35(chipMode)) return 1;

    // The text code type the handsets of the class read.
    const unsigned type = info.GetContentsType();
    const unsigned code = info.GetCodeType();
    const unsigned text = info.GetTextCodeType();
    // Songs matching this keep their text code type in classes 2, 3 and 8.
    const bool nativeType = type >= 0x32 && type <= 0x38 && code == 1;
    // Changes the code type field only; tell chooses whether the user is informed.
    auto replace = [&](unsigned value, bool tell) {
        if (tell) AppMessageBox(msg::kCodeTypeUnsupported);
        info.SetTextCodeType(static_cast<uint8_t>(value));
    };
    auto carrierTextCode = [&] {
        if (text != 0 && text != 1 && text != 2 && text != 0x23)
            replace(static_cast<unsigned>(App().GetCodeType()), true);
    };
    switch (contentsClass) {
    case contents::kClass1:
    case contents::kClass7: {
        const int maker = App().GetMakerID();
        // Maker 2 replaces an unsupported code with a message, maker 5 sets 0x23 silently, and
        // other makers leave the field as it is.
        if (maker == 2 && text != 0 && text != 0x20 && text != 0x23)
            replace(static_cast<unsigned>(App().GetVentraCodeType()), true);
        else if (maker == 5 && text != 0x23)
            replace(0x23, false);
        break;
    }
    case contents::kClass2:
    case contents::kClass8:
        if (!nativeType) carrierTextCode();
        break;
    case contents::kClass3:
        if (nativeType || text == 0x80) break;
        // Codes 1 to 6 become 0x80 with a message and 0 becomes 0x80 silently; anything else, such
        // as 0x23, falls back to 0 with a message.
        if (text >= 1 && text <= 6) replace(0x80, true);
        else if (text == 0) replace(0x80, false);
        else replace(0, true);
        break;
    case contents::kClass4:
        if (type != 0xF0) carrierTextCode();
        break;
    default:
        break;
    }
    // A replaced text code does not fail the check.
    return 1;
}
