// The scan of the song that finds which channels play which voice-assign-map
// entries (kept by CSongVoiceUse), and the wave numbers of the PCM voices.
#include "core/document/song_voice_map.h"

#include "core/chunks/setup_data.h"
#include "core/document/song_events.h"
#include "core/document/song_gv_scripts.h"
#include "core/document/song_voice_use.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <set>

// ---- the voice usage scan ----

namespace {

// This keeps an index from outside within the range of the usage masks.
bool IsVoiceUseEntry(int entry) { return entry >= 0 && entry < CSongVoiceMap::kEntries; }

// MIDI data bytes end at 127, so 255 cannot be mistaken for a bank, program or note that was
// really seen.
constexpr uint8_t kUsageUnset = 255;
// Channels count from 0 here, so this is MIDI channel 10.
constexpr int kUsageDrumChannel = 9;
// "Can not import from SMF. - Can not assign 4 operator on GM1 mode."
constexpr int kMsgUsageFourOpInGm1 = msg::kFourOpInGm1;

// The bank select and program last seen on a channel.
struct UsageBankState {
    // A bank select changes only this state. The notes keep their voice until the next program
    // change copies the bank over to UsageVoiceState.
    uint8_t msb = kUsageUnset;
    uint8_t lsb = kUsageUnset;
    uint8_t program = kUsageUnset;
};

// The voice a channel's notes play.
struct UsageVoiceState {
    uint8_t msb = kUsageUnset;
    uint8_t lsb = kUsageUnset;
    uint8_t program = kUsageUnset;
    uint8_t note = kUsageUnset;
    // Set when the voice changes before the stop mark and cleared by the next note that is looked
    // up. If it is still set after the last event, the voice was chosen but no such note followed.
    bool changed = false;
};

// The entry a channel's notes were last found to play, so that a run of notes
// on one voice looks the map up once. An assignment changes what a lookup
// finds, so every channel's is forgotten then.
struct UsageFoundEntry {
    uint8_t msb = kUsageUnset;
    uint8_t lsb = kUsageUnset;
    uint8_t program = kUsageUnset;
    int key = -1;
    // An entry of -1 marks the slot as empty: Holds then fails whatever the other fields contain,
    // so resetting this one field is enough to forget the rest.
    int entry = -1;

    bool Holds(const UsageVoiceState& voice, int lookupKey) const
    {
        return entry >= 0 && msb == voice.msb && lsb == voice.lsb && program == voice.program && key == lookupKey;
    }
};

// Songs whose program changes after the last note still name a voice.
bool KeepsTrailingProgramChanges(ChipMode mode)
{
    // The contents class and the maker must both fit. In other cases a program change with no note
    // after it gets no entry.
    const ContentsClass contents = App().GetContentsClass();
    const int maker = App().GetMakerID();
    if (mode == chip::kZr3) return contents == contents::kClass1 && (maker == 4 || maker == 6 || maker == 7 || maker == 8);
    if (mode == chip::kZr5) return contents == contents::kClass7 && (maker == 2 || maker == 5);
    return false;
}

// The key a voice is looked up with: the note for drum voices, else none.
int UsageLookupKey(int channel, int msb, int note)
{
    // Note 38 in bank 0 gives key 38 on the drum channel and 255 on the others. In bank 125 it
    // gives 38 on any channel, and in bank 124 it gives 255.
    return msb == 125 || (msb == 0 && channel == kUsageDrumChannel) ? note : 255;
}

} // namespace

int CSongVoiceMap::SetVAMFromMidiList()
{
    if (!chip::IsZr35(ZrMode())) return 1;
    // The 255 values for bank and program put the scan into its assigning mode, in which the
    // channel and key arguments are not read.
    return ScanVoiceUsage(255, 255, 255, 255, 255);
}

int CSongVoiceMap::FindOrAssignEntry(int msb, int lsb, int program, int key)
{
    int entry = FindVamIndex(msb, lsb, program, key);
    if (entry >= 0) return entry;
    entry = FindFreeEntry(msb, lsb, program, key);
    if (entry < 0) return -1;
    // A voice without a key is stored with key 0, which FindVamIndex accepts again for a lookup
    // with 255 in bank 0. A refused assignment and a full map both give -1.
    if (!AssignVoice(entry, msb, lsb, program, key == 255 ? 0 : key)) return -1;
    return entry;
}

bool CSongVoiceMap::GmModeRefusesFourOpPresets()
{
    // A missing setting reads as 0, which refuses nothing.
    const int setting = App().GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
    if (setting != 1 && setting != 2) return false;
    const ContentsClass contents = App().GetContentsClass();
    return contents != contents::kClass4 && contents != contents::kClass6;
}

bool CSongVoiceMap::IsRefusedInGmMode(int entry, bool gmModeRefuses)
{
    if (!gmModeRefuses) return false;
    const CVoiceItem* voice = m_vam.GetVoiceItem(entry);
    // Only a preset voice of kind 0 with four operators is refused. The message is shown here, and
    // the scan ends on the first refusal, so one scan shows it at most once.
    if (!voice || voice->GetKind() != 0 || !voice->IsPresetVoice() || voice->GetOperatorCount() != 4) return false;
    AppMessageBox(kMsgUsageFourOpInGm1);
    return true;
}

// This has two modes. With 255 for the MSB, LSB or program it assigns entries to the voices the
// song plays and returns 0 if that fails. Otherwise it changes nothing and returns 1 as soon as a
// note plays the given voice, 0 if none does; channel -1 then means any channel.
int CSongVoiceMap::ScanVoiceUsage(int channel, int msb, int lsb, int program, int key)
{
    const bool assign = msb == 255 || lsb == 255 || program == 255;
    const ChipMode mode = ZrMode();
    const bool gvScripts = m_gvScripts.Set().GetType() == 1;
    const int gvChannel = static_cast<int>(m_gvScripts.Set().GetChannel());

    UsageBankState banks[kChannels];
    UsageVoiceState voices[kChannels];
    UsageFoundEntry found[kChannels];
    // A channel is pointed at the entry of its first note that gets one; later voices on the
    // channel do not move it.
    bool pointed[kChannels] = {};
    bool afterStop = false;
    // The setting and the contents class hold for the whole scan: read once,
    // not once per note.
    const bool gmModeRefuses = assign && GmModeRefusesFourOpPresets();

    for (const CMidiEvent* e : m_events.List()) {
        if (e->GetMarkKind() == kMarkStop) afterStop = true;
        // The mark is read before this test, so a stop mark on an event without bytes still
        // counts, while GetByte(0) below is reached only when there is a byte.
        if (e->m_length == 0) continue;
        const int status = e->GetByte(0);
        // For system messages the low nibble is no channel, but the index stays within 0-15 and
        // the switch changes nothing for them.
        const int ch = status & 0x0F;
        UsageBankState& bank = banks[ch];
        UsageVoiceState& voice = voices[ch];

        switch (status & 0xF0) {
        case 0xB0:
            if (e->m_length < 3) break;
            if (e->GetByte(1) == 0) bank.msb = e->GetByte(2);
            if (e->GetByte(1) == 32) bank.lsb = e->GetByte(2);
            break;
        case 0xC0:
            if (e->m_length < 2) break;
            bank.program = e->GetByte(1);
            voice.msb = bank.msb == kUsageUnset ? 0 : bank.msb;
            voice.lsb = bank.lsb == kUsageUnset ? 0 : bank.lsb;
            voice.program = bank.program;
            // Program changes after the stop mark still set the voice for later notes, but are not
            // left over for the trailing pass.
            if (!afterStop) voice.changed = true;
            break;
        default:
            break;
        }
        // The velocity is not read, so two bytes are enough for a note to count.
        if ((status & 0xF0) != 0x90 || e->m_length < 2) continue;

        // A note-on: the voice it plays, with the defaults of an unset state.
        voice.note = e->GetByte(1);
        // Without a program change the note plays bank 0, program 0, even if a bank select came
        // before it: a lone MSB of 124 has no effect until a program change.
        if (voice.program == kUsageUnset) {
            voice.msb = voice.lsb = voice.program = 0;
            if (!afterStop) voice.changed = true;
        }
        if (voice.lsb == kUsageUnset) voice.lsb = 0;
        if (voice.msb == kUsageUnset) voice.msb = 0;
        bool skipped = false;
        switch (voice.msb) {
        case 124:
            // Values outside the range are corrected in the channel's state, so the lookups and
            // comparisons below see the corrected voice.
            if (voice.lsb > 10) voice.lsb = 0;
            break;
        case 125:
            voice.lsb = 0;
            if (voice.program > 10) voice.program = 0;
            // In bank 125 only the notes 13 to 91 have a drum voice; others get no entry and do
            // not count as use.
            skipped = voice.note < 13 || voice.note > 91;
            break;
        case 0:
            break;
        default:
            skipped = true;
            break;
        }
        // A skipped note leaves `changed` as it was, so the pass after the loop can still meet
        // this voice.
        if (skipped) continue;

        if (!assign) {
            if (channel != -1 && ch != channel) continue;
            // The comparison is made with the corrected values, so the caller has to pass bank and
            // program as an entry stores them.
            if (voice.msb != msb || voice.lsb != lsb || voice.program != program) continue;
            if (key == 255) {
                // Key 255 asks for a melody voice. Bank 0 on the drum channel is played by key and
                // does not count, so there only bank 124 passes; on other channels everything but
                // bank 125 does.
                if (ch == kUsageDrumChannel ? voice.msb != 124 : voice.msb == 125) continue;
            } else if (voice.note != key) {
                continue;
            }
            return 1;
        }

        // This is cleared before the GV-Script test, so a voice already played on the GV-Script
        // channel is not given an entry by the trailing pass.
        voice.changed = false;
        if (gvScripts && ch == gvChannel) continue;
        const int lookupKey = UsageLookupKey(ch, voice.msb, voice.note);
        int entry = found[ch].entry;
        if (!found[ch].Holds(voice, lookupKey)) {
            entry = FindVamIndex(voice.msb, voice.lsb, voice.program, lookupKey);
            if (entry >= 0) {
                found[ch] = {voice.msb, voice.lsb, voice.program, lookupKey, entry};
            } else {
                entry = FindOrAssignEntry(voice.msb, voice.lsb, voice.program, lookupKey);
                // The new entry is not kept for this channel either; the next note of the same
                // voice looks it up and fills the slot.
                for (UsageFoundEntry& known : found) known.entry = -1;
            }
        }
        // A voice that cannot be placed ends the scan, and the entries and usage recorded so far
        // stay.
        if (entry < 0) return 0;
        m_voiceUse.SetUse(ch, entry);
        m_voiceUse.AddUsage(ch, entry);
        // The test reads kind and operator count from the entry, so it can only come after the
        // voice has been assigned; a refused voice therefore remains in the map.
        if (IsRefusedInGmMode(entry, gmModeRefuses)) return 0;
        if (!pointed[ch]) {
            SetChannelEntry(ch, entry);
            pointed[ch] = true;
        }
    }
    if (!assign) return 0;

    if (KeepsTrailingProgramChanges(mode)) {
        for (int ch = 0; ch < kChannels; ++ch) {
            const UsageVoiceState& voice = voices[ch];
            if (!voice.changed) continue;
            // A channel without notes still has note 255 and fails this range, so a bank 125
            // program change alone gives no entry.
            const bool drumNote = voice.note >= 13 && voice.note <= 91;
            if (!(voice.msb == 0 || voice.msb == 124 || (voice.msb == 125 && drumNote))) {
                // A leftover voice in an unsupported bank sets the channel to no entry, unless a
                // note has already pointed it at one.
                if (!pointed[ch]) SetChannelEntry(ch, -1);
                continue;
            }
            // For a drum voice the key is the channel's last note, as a program change carries
            // none.
            const int entry = FindOrAssignEntry(voice.msb, voice.lsb, voice.program, UsageLookupKey(ch, voice.msb, voice.note));
            if (entry < 0) return 0;
            m_voiceUse.SetUse(ch, entry);
            m_voiceUse.AddUsage(ch, entry);
            if (!pointed[ch]) SetChannelEntry(ch, entry);
        }
    }

    // A song that plays no voice still gets one.
    const bool anyUsed = m_voiceUse.AnyUsedBelow(CVoiceAssignMap::kRangeEnd);
    // With GV-Script type 1 this happens only when its channel is 255. The lookup keeps a second
    // call from adding the default voice again, and a map without a free entry still counts as
    // success.
    if (!anyUsed && (!gvScripts || gvChannel == 255) && FindVamIndex(0, 0, 0, 255) < 0) {
        const int entry = FindFreeEntry(0, 0, 0, 0);
        if (entry >= 0) AssignVoice(entry, 0, 0, 0, 0);
    }
    return 1;
}

// With byMask the answer comes from the usage recorded by the scan, so it is only as fresh as the
// last scan. Without it the song's events and channels are searched on each call.
bool CSongVoiceMap::IsVoiceUnused(int entry, int channel, int byMask)
{
    if (byMask) {
        if (!IsVoiceUseEntry(entry)) return true;
        if (channel == -1) return m_voiceUse.GetMask(entry) == 0;
        return !m_voiceUse.IsUsedBy(channel, entry);
    }
    // A free entry holds no voice to be unused and answers false.
    if (m_vam.IsFree(entry)) return false;
    const ChipMode mode = ZrMode();
    if (chip::IsZr12(mode)) {
        for (int ch = 0; ch < kChannels; ++ch)
            if (m_setupData.GetChannelVamIndex(ch) == entry) return false;
        const int program = m_vam.GetProgram(entry);
        // The bank is not followed here, so a program change for the same program in another bank
        // also keeps the entry in use.
        for (const CMidiEvent* e : m_events.List())
            if (e->m_length >= 2 && (e->GetByte(0) & 0xF0) == 0xC0 && e->GetByte(1) == program) return false;
        return true;
    }
    if (!chip::IsZr35(mode)) return true;
    if (channel == -1) {
        for (int ch = 0; ch < kChannels; ++ch)
            if (m_noteFlags[ch] && m_setupData.GetChannelVamIndex(ch) == entry) return false;
    }
    const CVoiceItem* voice = m_vam.GetVoiceItem(entry);
    const int key = voice && voice->IsDrumVoice() ? m_vam.GetDrumKey(entry) : 255;
    // The entry's bank and program must not be 255 here, as that would switch the scan to
    // assigning.
    return !ScanVoiceUsage(channel, m_vam.GetBankMSB(entry), m_vam.GetBankLSB(entry), m_vam.GetProgram(entry), key);
}

int CSongVoiceMap::CheckUsedEntryCount() const
{
    // Up to 128 used entries give 1, and 129 or more give 0.
    return m_voiceUse.CountUsedEntries() > 128 ? 0 : 1;
}

int CSongVoiceMap::IsNotePlayable(int channel, int note) const
{
    switch (chip::ProfileOf(ZrMode()).voices) {
    case chip::VoiceFiles::kZr1Table: {
        // A ZR-1 voice sounds only in the octaves its record enables.
        const uint8_t* record = m_vam.GetZr1VoicePtr(ChannelEntry(channel));
        if (!record) return 0;
        // Bits 4-7 enable the octave ranges 37-72, 49-84, 61-96 and 73-108.
        const int ranges = record[32] >> 4;
        int low = -1, high = -1;
        for (int r = 0; r < 4; ++r) {
            if (!(ranges & (1 << r))) continue;
            if (low < 0) low = 37 + 12 * r;
            // Keeping only the lowest start and the highest end loses nothing: even the outermost
            // pair, 37-72 and 73-108, meets without a gap.
            high = 72 + 12 * r;
        }
        // With no range enabled the voice plays no note at all.
        if (low < 0 || note < low || note > high) return 0;
        if (MainFrame().GetFMMMode() && note == 108) return 0;
        return 1;
    }
    case chip::VoiceFiles::kZr2List:
    case chip::VoiceFiles::kVoiceSet: return 1;
    case chip::VoiceFiles::kNone: break;
    }
    return 0;
}

// ---- wave numbers of the PCM voices ----

namespace {

constexpr int kPcmWaveNumbers = 128;

bool VoiceHasPcmWave(const CVoiceItem& v) { return v.GetWaveRecord() != nullptr; }
// A PCM voice that plays a wave of its own.
bool IsRamPcmWaveVoice(const CVoiceItem& v) { return v.GetKind() == 1 && v.GetRomWave() == 0 && VoiceHasPcmWave(v); }

bool SamePcmWaveData(const CVoiceItem& a, const CVoiceItem& b)
{
    const uint32_t size = a.GetWaveDataSize();
    // Equal sizes are required first, because std::equal takes the length from the first voice
    // alone and would otherwise read past a shorter second one.
    return size == b.GetWaveDataSize() && (size == 0 || std::equal(a.GetWaveData(), a.GetWaveData() + size, b.GetWaveData()));
}

} // namespace

bool CSongVoiceMap::IsWaveNoUsed(int waveNo, int exceptEntry) const
{
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        // Leaving out one entry lets a voice keep the number it already has; -1 leaves out none.
        if (i == exceptEntry) continue;
        const CVoiceItem& v = *m_vam.GetVoiceItem(i);
        if (VoiceHasPcmWave(v) && static_cast<int>(v.GetWaveNo()) == waveNo) return true;
    }
    return false;
}

int CSongVoiceMap::CountWaveNoUsers(const CVoiceItem& voice) const
{
    int count = 0;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        const CVoiceItem& v = *m_vam.GetVoiceItem(i);
        if (!IsRamPcmWaveVoice(v) || v.GetWaveNo() != voice.GetWaveNo()) continue;
        // The voice itself is recognised by bank, program and note instead of by pointer, so the
        // caller may pass a copy of the entry.
        if (v.GetBankMSB() == voice.GetBankMSB() && v.GetBankLSB() == voice.GetBankLSB() &&
            v.GetProgram() == voice.GetProgram() && v.GetNote() == voice.GetNote())
            continue;
        ++count;
    }
    return count;
}

CVoiceItem* CSongVoiceMap::FindWaveVoice(int waveNo)
{
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        CVoiceItem& v = *m_vam.GetVoiceItem(i);
        // Unlike FindWaveName this also asks for kind 1, so the two can settle on different voices
        // for the same number.
        if (v.GetKind() == 1 && VoiceHasPcmWave(v) && static_cast<int>(v.GetWaveNo()) == waveNo) return &v;
    }
    return nullptr;
}

const char* CSongVoiceMap::FindWaveName(int waveNo) const
{
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        const CVoiceItem& v = *m_vam.GetVoiceItem(i);
        if (VoiceHasPcmWave(v) && static_cast<int>(v.GetWaveNo()) == waveNo) return v.GetWaveName();
    }
    return nullptr;
}

int CSongVoiceMap::CountUsedWaveNos() const
{
    // Voices sharing a wave count once: numbers 4, 4 and 9 give 2.
    std::set<unsigned> used;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        const CVoiceItem& v = *m_vam.GetVoiceItem(i);
        if (VoiceHasPcmWave(v)) used.insert(v.GetWaveNo());
    }
    return static_cast<int>(used.size());
}

int CSongVoiceMap::FindFreeWaveNo(int exceptEntry) const
{
    const ContentsClass contents = App().GetContentsClass();
    // These two contents classes are limited to 32 different numbers, and the number of the
    // excepted entry counts toward the limit. 255 means that no number is available.
    if ((contents == contents::kClass1 || contents == contents::kClass7) && CountUsedWaveNos() >= 32) return 255;
    for (int n = 0; n < kPcmWaveNumbers; ++n)
        if (!IsWaveNoUsed(n, exceptEntry)) return n;
    return 255;
}

int CSongVoiceMap::MergeSameWaves(const CVoiceItem* voice)
{
    // Every voice meets the holder of its group's lowest number once, so one
    // walk over the pairs leaves each group on that number.
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        for (int j = i + 1; j < CVoiceAssignMap::kMelodyCount; ++j) {
            CVoiceItem& a = *m_vam.GetVoiceItem(i);
            CVoiceItem& b = *m_vam.GetVoiceItem(j);
            if (!IsRamPcmWaveVoice(a) || !IsRamPcmWaveVoice(b) || a.GetWaveNo() == b.GetWaveNo() || !SamePcmWaveData(a, b))
                continue;
            // With equal data on the numbers 7, 3 and 5, the first voice takes 3 from the second,
            // and the third then takes 3 from the first.
            if (a.GetWaveNo() > b.GetWaveNo())
                a.SetWaveNo(b.GetWaveNo());
            else
                b.SetWaveNo(a.GetWaveNo());
        }
    }
    // The second half runs only for a given voice with a wave of its own: its data replaces that
    // of the other voices on its number, so that one number stands for one wave.
    if (!voice || !IsRamPcmWaveVoice(*voice)) return 1;
    for (int i = 0; i < CVoiceAssignMap::kMelodyCount; ++i) {
        CVoiceItem& v = *m_vam.GetVoiceItem(i);
        if (&v == voice || !IsRamPcmWaveVoice(v) || v.GetWaveNo() != voice->GetWaveNo() || SamePcmWaveData(v, *voice)) continue;
        // The number is saved before the record is replaced and written back afterwards, so it
        // does not depend on what the new record carries.
        const unsigned number = v.GetWaveNo();
        v.SetWaveRecord(voice->GetWaveRecord(), voice->GetWaveRecordSize());
        v.SetWaveNo(number);
    }
    return 1;
}

int CSongVoiceMap::DropVamWaves()
{
    // This covers the whole map, while the wave searches above look at the first kMelodyCount
    // entries only.
    for (int i = 0; i < CVoiceAssignMap::kEntries; ++i) DropVamWave(i);
    return 1;
}

int CSongVoiceMap::DropVamWave(int entry)
{
    if (CVoiceItem* v = m_vam.GetVoiceItem(entry)) v->SetWaveRecord(nullptr, 0);
    return 1;
}
