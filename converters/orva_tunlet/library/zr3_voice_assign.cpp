#include "converters/orva_tunlet/library/zr3_voice_assign.h"

#include "converters/orva_tunlet/library/voice_change_log.h"

#include "core/services/errors.h"
#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace orva_cnv::zr3 {

namespace {

constexpr int kAllChannels = 16;
constexpr uint8_t kMakerId = 0x43;
constexpr uint8_t kDeviceId = 0x79;
constexpr uint8_t kDeclarationSub = 0x20;

CVoiceTables g_tables;

uint8_t ReadBank(uint8_t value)
{
    if (value == 0x7A) return kUserMelodyBank;
    if (value == 0x7B) return kUserDrumBank;
    return value;
}

bool InDrumKeyRange(uint8_t key)
{
    return key >= kDrumKeyLow && key <= kDrumKeyHigh;
}

// The drum key map, reached only inside its bounds.
uint8_t DrumKeyOf(uint8_t channel, uint8_t program)
{
    return channel < kChannels && program < 128 ? g_tables.drumKeys[channel][program] : kUnset;
}

void SetDrumKey(uint8_t channel, uint8_t program, uint8_t key)
{
    if (channel < kChannels && program < 128) g_tables.drumKeys[channel][program] = key;
}

// A channel's record before it is looked up: a channel without a program
// plays bank 0, program 0.
void MakeReady(VoiceRecord& record)
{
    if (record.program == kUnset) {
        record.bankMsb = 0;
        record.bankLsb = 0;
        record.program = 0;
    }
    if (record.bankLsb == kUnset) record.bankLsb = 0;
    if (record.bankMsb == kUnset) record.bankMsb = 0;
}

// The per-call state of the passes.
struct CPassState {
    VoiceRecord channel[kAllChannels];
    uint8_t pendingMsb[kAllChannels];
    uint8_t pendingLsb[kAllChannels];
    uint8_t lastAdded[kAllChannels];
    uint8_t voiceMark[kAllChannels];
    uint8_t current[kAllChannels];  // the voice index a rewritten channel plays
    // The bank the input selects for a channel's program changes, as its
    // bank selects give it (0xFF none), before any rule of the file.
    uint8_t songMsb[kAllChannels];
    uint8_t songLsb[kAllChannels];

    CPassState()
    {
        std::fill(std::begin(lastAdded), std::end(lastAdded), kUnset);
        std::fill(std::begin(voiceMark), std::end(voiceMark), kUnset);
        Restart();
    }
    // Channel records and pending banks back to unset; the voice marks and
    // the last added programs stay.
    void Restart()
    {
        for (VoiceRecord& r : channel) r = VoiceRecord();
        std::fill(std::begin(current), std::end(current), kUnset);
        std::fill(std::begin(pendingMsb), std::end(pendingMsb), kUnset);
        std::fill(std::begin(pendingLsb), std::end(pendingLsb), kUnset);
        std::fill(std::begin(songMsb), std::end(songMsb), kUnset);
        std::fill(std::begin(songLsb), std::end(songLsb), kUnset);
    }
    void Control(int c, uint8_t controller, uint8_t value)
    {
        if (controller == 0) pendingMsb[c] = ReadBank(value);
        if (controller == 32) pendingLsb[c] = value;
    }
    // A program change takes the pending banks.
    void Program(int c, uint8_t program)
    {
        VoiceRecord& r = channel[c];
        r.program = program;
        if (pendingMsb[c] != kUnset) r.bankMsb = std::exchange(pendingMsb[c], kUnset);
        if (pendingLsb[c] != kUnset) r.bankLsb = std::exchange(pendingLsb[c], kUnset);
    }
};

// A collected drum voice serves every channel of the part that plays its kit
// and key: two drum channels sharing a kit share its voices, and a channel's
// note of a key another channel collected first selects that voice too. A
// declared voice has no channel and is found by the key its channel last
// played.
const VoiceRecord* FindEntry(const VoiceRecord& voice)
{
    for (int i = 0; i < g_tables.count; ++i) {
        const VoiceRecord& e = g_tables.entries[i];
        if (voice.IsUserDrum()) {
            if (!InDrumKeyRange(voice.drumKey)) return nullptr;
            if (e.IsUserDrum() && e.bankLsb == voice.bankLsb && e.program == voice.program &&
                e.drumKey == voice.drumKey &&
                (e.channel != kUnset || DrumKeyOf(voice.channel, voice.program) == voice.drumKey))
                return &e;
        } else if (voice.IsUserMelody()) {
            if (e.IsUserMelody() && e.bankLsb == voice.bankLsb && e.program == voice.program) return &e;
        } else if (e.IsDevice() && e.program == voice.program) {
            return &e;
        }
    }
    return nullptr;
}

// The VOIC place the next appended sub-chunk takes.
uint8_t NextPlace(const COrvaVoiceSubChunkList& used)
{
    return static_cast<uint8_t>(used.GetCount());
}

// A device voice: the DEVO that already names the number, or a new one.
// Program changes address VOIC places, so the entry takes the place of the
// DEVO it plays.
void DeviceVoice(COrvaVoiceSubChunkList& used, VoiceRecord& entry, uint8_t number)
{
    for (int place = 0; place < kVoices; ++place) {
        if (g_tables.deviceSlots[place] == number) {
            entry.voiceIndex = static_cast<uint8_t>(place);
            return;
        }
    }
    const uint8_t place = NextPlace(used);
    auto chunk = std::make_unique<COrvaDeviceVoiceChunk>();
    chunk->m_value = number;
    AppendSubChunk(used, std::move(chunk));
    entry.voiceIndex = place;
    if (place < kVoices) g_tables.deviceSlots[place] = number;
}

// An EXVO from a setup voice: the key-off switches cleared, the block
// without its first byte (FM: 16 or 30 bytes; PCM: 15).
void FileVoice(COrvaVoiceSubChunkList& used, VoiceRecord& entry, CVoiceItem& voice)
{
    auto chunk = std::make_unique<COrvaExVoiceChunk>(kChipZR3);
    chunk->m_pcm = 0;
    if (voice.GetKind() == 1) {
        voice.SetPcmKeyOff(0);
        chunk->SetData(voice.GetPcmParams() + 1, CVoiceItem::kPcmSize - 1);
    } else {
        for (int op = 1; op <= 4; ++op) voice.SetKeyOff(op, 0);
        const uint32_t size = voice.GetFmParamsSize();
        chunk->SetData(voice.GetFmParams() + 1, size > 0 ? size - 1 : 0);
    }
    entry.voiceIndex = NextPlace(used);
    AppendSubChunk(used, std::move(chunk));
}

// The first setup voice of the bank and program (and, for a drum voice, the
// drum note).
CVoiceItem* FindSetupVoice(const CSetupData& setup, const VoiceRecord& entry, bool byNote)
{
    for (int i = 0; i < CSetupData::kVoices; ++i) {
        CVoiceItem* voice = setup.GetVoice(i);
        if (!voice || voice->GetBankMSB() != entry.bankMsb || voice->GetBankLSB() != entry.bankLsb ||
            voice->GetProgram() != entry.program)
            continue;
        if (byNote && voice->GetNote() != entry.drumKey) continue;
        return voice;
    }
    return nullptr;
}

bool IsChannelMessage(uint8_t status)
{
    return status >= 0x80 && status < 0xF0;
}

// The declaration F0 L 43 79 06 7F 20 (groups of four) F7 of the first
// unflagged item that is one: the entries it declares. False without one.
bool ReadDeclaration(const CMidiItemList& events)
{
    static constexpr uint8_t kHead[5] = {kMakerId, kDeviceId, 0x06, 0x7F, kDeclarationSub};
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        if (item->GetFlagByte() != 0 || item->m_length < 7 || item->GetByte(0) != 0xF0) continue;
        if (!std::equal(std::begin(kHead), std::end(kHead), item->GetData() + 2)) continue;
        int left = static_cast<int>(item->GetByte(1)) - 6;
        int j = 0;
        for (; j < kVoices; ++j) {
            const uint32_t at = 7 + 4 * static_cast<uint32_t>(j);
            // The group must lie inside the item as well as inside its length.
            if (at >= item->m_length || item->GetByte(at) == 0xF7 || left < 4 || at + 4 > item->m_length) break;
            VoiceRecord& e = g_tables.entries[j];
            e.bankMsb = item->GetByte(at);
            e.bankLsb = item->GetByte(at + 1);
            e.program = item->GetByte(at + 2);
            e.drumKey = item->GetByte(at + 3);
            e.voiceIndex = static_cast<uint8_t>(j);
            left -= 4;
        }
        g_tables.count = j;
        return true;
    }
    return false;
}

void ScanDeclared(const CMidiItemList& events, CPassState& state)
{
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        if (item->GetFlagByte() != 0 || item->GetSkipMark() != 0 || item->m_length < 2) continue;
        const uint8_t status = item->GetByte(0);
        const int c = status & 0x0F;
        if (!IsChannelMessage(status) || c >= kChannels) continue;
        VoiceRecord& record = state.channel[c];
        switch (status & 0xF0) {
        case 0x90:
            MakeReady(record);
            if (record.IsUserDrum()) SetDrumKey(static_cast<uint8_t>(c), record.program, item->GetByte(1));
            break;
        case 0xB0:
            if (item->m_length >= 3) state.Control(c, item->GetByte(1), item->GetByte(2));
            break;
        case 0xC0:
            state.Program(c, item->GetByte(1));
            break;
        default:
            break;
        }
    }
}

// The automatic mode's note: the channel's voice enters the table unless it
// is there, the channel added this program last, or four voices are in.
void CollectNote(CPassState& state, int c, uint8_t key)
{
    VoiceRecord& record = state.channel[c];
    MakeReady(record);
    if (record.IsUserDrum()) {
        if (!InDrumKeyRange(key)) return;
        record.drumKey = key;
    } else {
        record.drumKey = 0;
    }
    if (record.IsUserMelody() && record.bankLsb > 10) record.bankLsb = 0;
    if (record.IsUserDrum()) {
        record.channel = static_cast<uint8_t>(c);
        record.bankLsb = 0;
        // Drum programs 0 to 10 are drum kits; 10 is the device's own.
        if (record.program > kDeviceDrumKit) record.program = 0;
    }
    uint8_t& mark = state.voiceMark[c];
    for (int i = 0; i < g_tables.count; ++i) {
        const VoiceRecord& e = g_tables.entries[i];
        if (record.IsDevice()) {
            if (!e.IsDevice() || e.program != record.program) continue;
        } else if (record.IsUserMelody()) {
            if (!e.IsUserMelody() || e.bankLsb != record.bankLsb || e.program != record.program) continue;
        } else {
            if (!e.IsUserDrum() || e.bankLsb != record.bankLsb || e.program != record.program || e.drumKey != key)
                continue;
            if (e.channel != c && DrumKeyOf(static_cast<uint8_t>(c), record.program) == kUnset) {
                SetDrumKey(static_cast<uint8_t>(c), record.program, e.drumKey);
                if (mark == kUnset) mark = static_cast<uint8_t>(c);
            }
            return;
        }
        if (mark == kUnset) mark = static_cast<uint8_t>(c);
        return;
    }
    // Each drum key of a drum program is a voice of its own: a channel keeps
    // as many as there is room for.
    if ((!record.IsUserDrum() && state.lastAdded[c] == record.program) || g_tables.count >= kVoices) return;
    state.lastAdded[c] = record.program;
    VoiceRecord& entry = g_tables.entries[g_tables.count];
    entry = record;
    entry.drumPitch = kUnset;
    entry.channel = static_cast<uint8_t>(c);
    entry.voiceIndex = static_cast<uint8_t>(g_tables.count);
    // The channel's first key of a drum program is the voice its program
    // changes select; the notes of other keys select theirs.
    if (record.IsUserDrum() && DrumKeyOf(static_cast<uint8_t>(c), record.program) == kUnset)
        SetDrumKey(static_cast<uint8_t>(c), record.program, key);
    mark = static_cast<uint8_t>(c);
    ++g_tables.count;
}

void ScanAutomatic(const CMidiItemList& events, CPassState& state)
{
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        if (item->GetFlagByte() != 0 || item->GetSkipMark() != 0 || item->m_length < 2) continue;
        const uint8_t status = item->GetByte(0);
        const int c = status & 0x0F;
        if (!IsChannelMessage(status) || c >= kChannels) continue;
        switch (status & 0xF0) {
        case 0x90:
            CollectNote(state, c, item->GetByte(1));
            break;
        case 0xB0:
            if (item->m_length >= 3) state.Control(c, item->GetByte(1), item->GetByte(2));
            break;
        case 0xC0:
            state.lastAdded[c] = kUnset;
            state.Program(c, item->GetByte(1));
            break;
        default:
            break;
        }
    }
}

// Rewrites a note of channel c in place; false when it is dropped.
bool RewriteNote(CPassState& state, CMidiItem& item, int c, bool automatic)
{
    VoiceRecord& record = state.channel[c];
    MakeReady(record);
    const uint8_t key = item.GetByte(1);
    record.drumKey = record.IsUserDrum() ? key : 0;
    if (record.IsUserDrum()) record.channel = static_cast<uint8_t>(c);
    if (automatic && (state.voiceMark[c] == kUnset || !FindUsedVoice(record))) return false;
    if (record.IsUserDrum()) {
        const uint8_t pitch = UsedDrumPitch(record);
        if (pitch == kUnset) return false;
        item.GetData()[1] = pitch;
    }
    return true;
}

// Rewrites a program change of channel c in place; false when it is dropped.
bool RewriteProgram(CPassState& state, CMidiItem& item, int c, bool automatic)
{
    VoiceRecord& record = state.channel[c];
    record.program = item.GetByte(1);
    if (state.pendingMsb[c] != kUnset) state.songMsb[c] = state.pendingMsb[c];
    if (state.pendingLsb[c] != kUnset) state.songLsb[c] = state.pendingLsb[c];
    if (automatic) {
        if (state.pendingMsb[c] != kUnset) record.bankMsb = std::exchange(state.pendingMsb[c], kUnset);
        if (state.pendingLsb[c] != kUnset) record.bankLsb = std::exchange(state.pendingLsb[c], kUnset);
        if (record.bankMsb == kUnset) record.bankMsb = 0;
        if (record.bankLsb == kUnset) record.bankLsb = 0;
        if (record.IsUserMelody() && record.bankLsb > 10) record.bankLsb = 0;
        if (record.IsUserDrum()) {
            record.bankLsb = 0;
            if (record.program > kDeviceDrumKit) record.program = 0;
        }
    } else {
        if (state.pendingMsb[c] != kUnset)
            record.bankMsb = std::exchange(state.pendingMsb[c], kUnset);
        else if (record.bankMsb == kUnset)
            record.bankMsb = 0;
        if (state.pendingLsb[c] != kUnset) {
            record.bankLsb = std::exchange(state.pendingLsb[c], kUnset);
            if (record.IsUserDrum() || (record.IsUserMelody() && record.bankLsb > 10)) record.bankLsb = 0;
        } else if (record.bankLsb == kUnset) {
            record.bankLsb = 0;
        }
    }
    record.channel = static_cast<uint8_t>(c);
    if (automatic && state.voiceMark[c] == kUnset) return false;
    const uint8_t index = UsedVoiceIndex(record);
    if (index == kUnset) return false;
    VoiceChangeLog().Note(item, c, state.songMsb[c], state.songLsb[c], item.GetByte(1), record.bankMsb,
                          record.bankLsb, record.program);
    item.GetData()[1] = index;
    state.current[c] = index;
    return true;
}

// A drum note of a key whose voice the channel does not play yet: the
// program change that selects it, made to go right before the note (owned
// by `added`). Null when the channel plays that voice already.
CMidiItem* DrumVoiceChange(CPassState& state, const CMidiItem& note, int c,
                           std::vector<std::unique_ptr<CMidiItem>>& added)
{
    const VoiceRecord& record = state.channel[c];
    if (!record.IsUserDrum() || (note.GetByte(0) & 0xF0) != 0x90 || note.GetByte(2) == 0) return nullptr;
    const VoiceRecord* entry = FindEntry(record);
    if (!entry || entry->voiceIndex == state.current[c]) return nullptr;
    state.current[c] = entry->voiceIndex;
    const uint8_t bytes[2] = {static_cast<uint8_t>(0xC0 | c), entry->voiceIndex};
    try {
        added.push_back(std::make_unique<CMidiItem>(note.m_tick, 2, bytes, note.m_tick, 0));
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    return added.back().get();
}

void Rewrite(const CMidiItemList& events, CPassState& state, bool automatic, CItemArray& kept,
             std::vector<std::unique_ptr<CMidiItem>>& added)
{
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        if (item->GetFlagByte() != 0) continue;
        const uint8_t status = item->GetByte(0);
        if (item->GetSkipMark() != 0 || !IsChannelMessage(status) || item->m_length < 2) {
            kept.Add(item);
            continue;
        }
        const int c = status & 0x0F;
        bool keep = true;
        switch (status & 0xF0) {
        case 0x80:
        case 0x90:
            keep = c < kChannels && RewriteNote(state, *item, c, automatic);
            if (keep) {
                if (CMidiItem* change = DrumVoiceChange(state, *item, c, added)) kept.Add(change);
            }
            break;
        case 0xB0:
            keep = c < kChannels;
            if (keep && item->m_length >= 3) state.Control(c, item->GetByte(1), item->GetByte(2));
            if (automatic && keep && state.voiceMark[c] == kUnset) keep = false;
            break;
        case 0xC0:
            keep = c < kChannels && RewriteProgram(state, *item, c, automatic);
            break;
        case 0xE0:
            if (automatic) keep = c < kChannels && state.voiceMark[c] != kUnset;
            break;
        default:
            break;
        }
        if (keep) kept.Add(item);
    }
}

} // namespace

void ResetZR3VoiceTables()
{
    g_tables.count = 0;
    for (VoiceRecord& e : g_tables.entries) e = VoiceRecord();
    std::fill(std::begin(g_tables.deviceSlots), std::end(g_tables.deviceSlots), kUnset);
    for (auto& row : g_tables.drumKeys) std::fill(std::begin(row), std::end(row), kUnset);
}

const CVoiceTables& ZR3VoiceTables()
{
    return g_tables;
}

bool FindUsedVoice(const VoiceRecord& voice)
{
    return FindEntry(voice) != nullptr;
}

uint8_t UsedVoiceIndex(const VoiceRecord& voice)
{
    for (int i = 0; i < g_tables.count; ++i) {
        const VoiceRecord& e = g_tables.entries[i];
        if (voice.IsUserDrum()) {
            if (e.IsUserDrum() && e.bankLsb == voice.bankLsb && e.program == voice.program &&
                e.drumKey == DrumKeyOf(voice.channel, voice.program))
                return e.voiceIndex;
        } else if (voice.IsUserMelody()) {
            if (e.IsUserMelody() && e.bankLsb == voice.bankLsb && e.program == voice.program) return e.voiceIndex;
        } else if (e.IsDevice() && e.program == voice.program) {
            return e.voiceIndex;
        }
    }
    return kUnset;
}

uint8_t UsedDrumPitch(const VoiceRecord& voice)
{
    if (!voice.IsUserDrum()) return kUnset;
    const VoiceRecord* entry = FindEntry(voice);
    return entry ? entry->drumPitch : kUnset;
}

void BuildUsedVoiceList(COrvaVoiceSubChunkList& used, int index, const CSetupData& setup)
{
    if (index < 0 || index >= g_tables.count) return;
    VoiceRecord& entry = g_tables.entries[index];
    if (entry.IsUserMelody()) {
        CVoiceItem* voice = entry.bankLsb != 10 ? FindSetupVoice(setup, entry, false) : nullptr;
        if (voice)
            FileVoice(used, entry, *voice);
        else
            DeviceVoice(used, entry, entry.program);
        return;
    }
    if (entry.IsUserDrum()) {
        CVoiceItem* voice = entry.program != kDeviceDrumKit ? FindSetupVoice(setup, entry, true) : nullptr;
        if (voice) {
            entry.drumPitch = static_cast<uint8_t>(voice->GetDrumKey());
            FileVoice(used, entry, *voice);
        } else {
            entry.drumPitch = kDefaultDrumPitch;
            DeviceVoice(used, entry, entry.program == kDeviceDrumKit ? kDeviceDrumKit : kDeviceDrumVoice);
        }
        return;
    }
    DeviceVoice(used, entry, entry.program);
}

bool AssignVoices(CMidiItemList& events, const CSetupData& setup, COrvaVoiceSubChunkList& used, CItemArray& kept)
{
    CPassState state;
    const bool declared = ReadDeclaration(events);
    if (declared) {
        for (int i = 0; i < g_tables.count; ++i) BuildUsedVoiceList(used, i, setup);
        ScanDeclared(events, state);
    } else {
        ScanAutomatic(events, state);
        for (int i = 0; i < g_tables.count; ++i) BuildUsedVoiceList(used, i, setup);
    }
    state.Restart();
    std::vector<std::unique_ptr<CMidiItem>> added;
    Rewrite(events, state, !declared, kept, added);
    // The program changes made for drum keys belong to the song's list, as
    // every item the kept array names.
    for (auto& item : added) {
        try {
            events.AddItem(item.get());
        } catch (const std::bad_alloc&) {
            throw sq::kErrNoMemory;
        }
        item.release();
    }
    return declared;
}

} // namespace orva_cnv::zr3
