#include "converters/orva_tunlet/library/used_voice_scan.h"

#include "converters/orva_tunlet/library/voice_change_log.h"

#include "converters/cnv_interface.h"
#include "core/services/errors.h"
#include "core/chunks/setup_data.h"
#include "core/voices/voice_item.h"

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace orva_cnv {

namespace {

constexpr int kWaveNumbers = 128;
constexpr uint8_t kDrumKeyLow = 35;
constexpr uint8_t kDrumKeyHigh = 81;

// The tables that outlive one pass (the export resets them each time).
CUsedVoiceTable g_table;
uint8_t g_presetPrograms[kUsedVoiceEntries];
uint8_t g_waveNumberMap[kWaveNumbers];
int g_waveCount = 0;
// The provisional slots of user melody voices, counted in order of use.
int g_melodyCounter = 0;

bool Ignored(const CMidiItem& item)
{
    return item.GetFlagByte() != 0 || item.GetSkipMark() != 0;
}

bool IsChannelMessage(uint8_t status)
{
    return status >= 0x80 && status < 0xF0;
}

uint8_t ReadBank(uint8_t value)
{
    if (value == 0x7A) return kBankUserMelody;
    if (value == 0x7B) return kBankUserDrum;
    return value;
}

// Completes a channel's voice before it is looked up.
void Normalise(UsedVoiceRecord& voice, int channel, uint8_t key)
{
    if (voice.program == kUnset) {
        voice.bankMsb = 0;
        voice.bankLsb = 0;
        voice.program = 0;
    }
    if (voice.bankLsb == kUnset) voice.bankLsb = 0;
    if (voice.bankMsb == kUnset) voice.bankMsb = 0;
    if (voice.IsUserMelody() && voice.bankLsb > 10) voice.bankLsb = 0;
    if (voice.IsUserDrum()) {
        voice.bankLsb = 0;
        if (voice.program > 10) voice.program = 0;
        voice.channel = static_cast<uint8_t>(channel);
    }
    voice.drumKey = voice.IsUserDrum() ? key : 0;
}

bool SameVoice(const UsedVoiceRecord& entry, const UsedVoiceRecord& voice)
{
    if (voice.IsPreset()) return entry.IsPreset() && entry.program == voice.program;
    if (entry.bankMsb != voice.bankMsb || entry.bankLsb != voice.bankLsb || entry.program != voice.program)
        return false;
    return !voice.IsUserDrum() || entry.drumKey == voice.drumKey;
}

const UsedVoiceRecord* FindEntry(const UsedVoiceRecord& voice)
{
    for (int i = 0; i < g_table.count; ++i)
        if (SameVoice(g_table.entries[i], voice)) return &g_table.entries[i];
    return nullptr;
}

// The first setup voice of the entry's bank and program (and, for a drum
// voice, its drum note).
CVoiceItem* FindSetupVoice(const CSetupData& setup, const UsedVoiceRecord& entry)
{
    for (int i = 0; i < CSetupData::kVoices; ++i) {
        CVoiceItem* voice = setup.GetVoice(i);
        if (!voice || voice->GetBankMSB() != entry.bankMsb || voice->GetBankLSB() != entry.bankLsb ||
            voice->GetProgram() != entry.program)
            continue;
        if (entry.IsUserDrum() && voice->GetNote() != entry.drumKey) continue;
        return voice;
    }
    return nullptr;
}

void EnterPresetProgram(UsedVoiceRecord& entry)
{
    for (uint8_t& program : g_presetPrograms) {
        if (program == entry.program || program == kUnset) {
            program = entry.program;
            entry.slot = entry.program;
            return;
        }
    }
}

void AppendFmVoice(COrvaVoiceSubChunkList& used, const CVoiceItem& voice, uint8_t kind, uint8_t program,
                   uint8_t drumKey, uint8_t slot)
{
    auto chunk = std::make_unique<COrvaExVoiceChunk>();
    chunk->m_pcm = 0;
    chunk->m_p1 = kind;
    chunk->m_p2 = program;
    chunk->m_p3 = drumKey;
    chunk->m_number = slot;
    // The block without its first byte (the drum key travels in P3).
    const uint32_t size = voice.GetFmParamsSize();
    chunk->SetData(voice.GetFmParams() + 1, size > 0 ? size - 1 : 0);
    AppendSubChunk(used, std::move(chunk));
}

// The wave of a PCM voice (once per wave number) and then the voice; no
// sub-chunk once 16 waves have ids.
void AppendPcmVoice(COrvaVoiceSubChunkList& used, CVoiceItem& voice, uint8_t kind, uint8_t program, uint8_t slot)
{
    if (g_waveCount >= kMaxWaveIds) return;
    if (voice.GetWaveData() && voice.GetWaveDataSize() > 0 && !voice.GetRomWave()) {
        const unsigned number = voice.GetWaveNo();
        // A wave number outside the map gets an id of its own each time.
        const bool mappable = number < kWaveNumbers;
        if (mappable && g_waveNumberMap[number] != kUnset) {
            voice.SetWaveId(g_waveNumberMap[number]);
        } else {
            const uint8_t id = static_cast<uint8_t>(g_waveCount++);
            if (mappable) g_waveNumberMap[number] = id;
            voice.SetWaveId(id);
            voice.SetWaveNo(id);
            auto wave = std::make_unique<COrvaExWaveChunk>();
            wave->m_waveId = id;
            wave->SetData(voice.GetWaveData(), voice.GetWaveDataSize());
            AppendSubChunk(used, std::move(wave));
        }
    }
    auto chunk = std::make_unique<COrvaExVoiceChunk>();
    chunk->m_pcm = 1;
    chunk->m_p1 = kind;
    chunk->m_p2 = program;
    chunk->m_p3 = 0;
    chunk->m_number = slot;
    chunk->SetData(voice.GetPcmParams(), CVoiceItem::GetPcmParamsSize());
    AppendSubChunk(used, std::move(chunk));
}

} // namespace

// ---- the tables ----------------------------------------------------------------

void ResetUsedVoiceTables()
{
    g_table = CUsedVoiceTable();
    std::fill(std::begin(g_presetPrograms), std::end(g_presetPrograms), kUnset);
    std::fill(std::begin(g_waveNumberMap), std::end(g_waveNumberMap), kUnset);
    g_waveCount = 0;
    g_melodyCounter = 0;
}

const CUsedVoiceTable& UsedVoiceTable() { return g_table; }
const uint8_t* PresetProgramTable() { return g_presetPrograms; }
int WaveCount() { return g_waveCount; }

uint8_t VoiceKindCode(const UsedVoiceRecord& voice)
{
    if (voice.IsUserMelody()) return voice.bankLsb == 10 ? 0x00 : 0x01;
    if (voice.IsUserDrum()) return voice.program == 10 ? 0x80 : 0x81;
    return 0x00;
}

bool FindUsedVoice(const UsedVoiceRecord& voice)
{
    return FindEntry(voice) != nullptr;
}

uint8_t UsedVoiceIndex(const UsedVoiceRecord& voice)
{
    if (voice.IsUserDrum()) return 0;
    const UsedVoiceRecord* entry = FindEntry(voice);
    return entry ? entry->slot : kUnset;
}

CUsedVoiceChannels::CUsedVoiceChannels()
{
    std::fill(std::begin(used), std::end(used), kUnset);
    RestartVoices();
}

void CUsedVoiceChannels::RestartVoices()
{
    for (int c = 0; c < kTunletChannels; ++c) {
        current[c] = UsedVoiceRecord();
        pendingMsb[c] = kUnset;
        pendingLsb[c] = kUnset;
        songMsb[c] = kUnset;
        songLsb[c] = kUnset;
        pendingBankItem[c] = nullptr;
    }
}

// ---- thinning --------------------------------------------------------------------

namespace {

// For each item of a list in time order, whether the same message of its
// channel comes later before the channel's next note (bit 0), and at its
// tick (bit 1): one walk from the end. A message's kind is its status and
// its second byte (of a control change; else 0). Per channel and kind the
// walk notes the round of the channel's notes, and the round of ticks, in
// which it last met the kind: a note of the channel, or an item of another
// tick, starts a new round. (Small tables a channel, so that the largest
// block the thinning asks for stays small whatever the song.)
std::vector<uint8_t> LaterRepeats(const std::vector<CMidiItem*>& items)
{
    constexpr std::size_t kKinds = 7 * 256;  // statuses 8n to En, second bytes
    std::vector<uint8_t> repeats(items.size(), 0);
    std::vector<uint32_t> noteRoundOf[16];
    std::vector<uint32_t> tickRoundOf[16];
    uint32_t noteRound[16];
    std::fill(std::begin(noteRound), std::end(noteRound), 1u);
    uint32_t tickRound = 1;
    bool started = false;
    uint32_t tick = 0;
    for (std::size_t i = items.size(); i-- > 0;) {
        const CMidiItem& item = *items[i];
        const uint8_t status = item.GetByte(0);
        if (Ignored(item) || !IsChannelMessage(status)) continue;
        if (!started || item.m_tick != tick) {
            started = true;
            tick = item.m_tick;
            ++tickRound;
        }
        const int channel = status & 0x0F;
        if ((status & 0xF0) == 0x90) {
            ++noteRound[channel];
            continue;
        }
        if (noteRoundOf[channel].empty()) {
            noteRoundOf[channel].assign(kKinds, 0);
            tickRoundOf[channel].assign(kKinds, 0);
        }
        const std::size_t kind =
            std::size_t((status >> 4) - 8) * 256 + ((status & 0xF0) == 0xB0 ? item.GetByte(1) : 0u);
        if (noteRoundOf[channel][kind] == noteRound[channel]) repeats[i] |= 1;
        if (tickRoundOf[channel][kind] == tickRound) repeats[i] |= 2;
        noteRoundOf[channel][kind] = noteRound[channel];
        tickRoundOf[channel][kind] = tickRound;
    }
    return repeats;
}

} // namespace

int MarkRedundantEvents(CMidiItemList& events, uint32_t* flags)
{
    try {
        std::vector<CMidiItem*> items;
        items.reserve(static_cast<std::size_t>(events.GetCount()));
        CMidiItem* p = nullptr;
        for (CMidiItemListIter it(events); it.Step(p);) items.push_back(p);
        // In time order (as the reader makes the list) a message is unheard
        // when one walk from the end finds it again; otherwise each message
        // looks ahead for itself.
        const bool inTimeOrder = std::is_sorted(items.begin(), items.end(),
                                                [](const CMidiItem* a, const CMidiItem* b) { return a->m_tick < b->m_tick; });
        const std::vector<uint8_t> repeats = inTimeOrder ? LaterRepeats(items) : std::vector<uint8_t>();

        bool sounded[16] = {};
        CMidiItem* lastNoteOn[16] = {};
        for (std::size_t i = 0; i < items.size(); ++i) {
            CMidiItem& item = *items[i];
            const uint8_t status = item.GetByte(0);
            if (Ignored(item) || !IsChannelMessage(status)) continue;
            const int channel = status & 0x0F;
            const uint8_t kind = status & 0xF0;
            if (kind == 0x90) {
                CMidiItem* previous = lastNoteOn[channel];
                if (previous && previous->m_tick == item.m_tick) {
                    previous->SetFlagByte(1);
                    if (flags) *flags |= CNV_WARN_MONO_NOTES;
                }
                sounded[channel] = true;
                lastNoteOn[channel] = &item;
                continue;
            }
            const uint8_t controller = item.GetByte(1);
            const bool candidate = kind == 0xC0 || kind == 0xE0 ||
                                   (kind == 0xB0 && controller != 0 && controller != 6 && controller != 32 &&
                                    controller != 100 && controller != 101);
            if (!candidate) continue;

            // Once the channel has sounded only a message at the same tick
            // can make this one unheard, and before it sounded only one that
            // no note-on precedes.
            if (inTimeOrder) {
                if (repeats[i] & (sounded[channel] ? 2 : 1)) item.SetFlagByte(1);
                continue;
            }
            bool noteBetween = false;
            for (std::size_t k = i + 1; k < items.size(); ++k) {
                const CMidiItem& later = *items[k];
                const uint8_t laterStatus = later.GetByte(0);
                if (Ignored(later) || !IsChannelMessage(laterStatus) || (laterStatus & 0x0F) != channel) continue;
                if ((laterStatus & 0xF0) == 0x90) {
                    noteBetween = true;
                    if (!sounded[channel]) break;
                    continue;
                }
                if (sounded[channel] && later.m_tick > item.m_tick) break;
                if (laterStatus != status || (kind == 0xB0 && later.GetByte(1) != controller)) continue;
                if ((!sounded[channel] && !noteBetween) || (sounded[channel] && later.m_tick == item.m_tick)) {
                    item.SetFlagByte(1);
                    break;
                }
            }
        }
        return 1;
    } catch (...) {
        return 0;
    }
}

// ---- collecting ----------------------------------------------------------------

void CollectUsedVoices(const CMidiItemList& events, CUsedVoiceChannels& channels)
{
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        const uint8_t status = item->GetByte(0);
        if (Ignored(*item) || !IsChannelMessage(status)) continue;
        const int c = status & 0x0F;
        if (c >= kTunletChannels) continue;
        UsedVoiceRecord& current = channels.current[c];
        switch (status & 0xF0) {
        case 0xB0:
            if (item->GetByte(1) == 0) channels.pendingMsb[c] = ReadBank(item->GetByte(2));
            if (item->GetByte(1) == 32) channels.pendingLsb[c] = item->GetByte(2);
            break;
        case 0xC0:
            current.program = item->GetByte(1);
            if (channels.pendingMsb[c] != kUnset) current.bankMsb = std::exchange(channels.pendingMsb[c], kUnset);
            if (channels.pendingLsb[c] != kUnset) current.bankLsb = std::exchange(channels.pendingLsb[c], kUnset);
            break;
        case 0x90: {
            const uint8_t key = item->GetByte(1);
            Normalise(current, c, key);
            if (current.IsUserDrum() && (key < kDrumKeyLow || key > kDrumKeyHigh)) break;
            if (FindUsedVoice(current)) {
                channels.used[c] = static_cast<uint8_t>(c);
                break;
            }
            if (g_table.count >= kUsedVoiceEntries) break;
            UsedVoiceRecord entry = current;
            entry.slot = current.IsUserMelody() && current.bankLsb != 10 ? static_cast<uint8_t>(g_melodyCounter++)
                                                                         : static_cast<uint8_t>(g_table.count);
            g_table.entries[g_table.count++] = entry;
            channels.used[c] = static_cast<uint8_t>(c);
            break;
        }
        default:
            break;
        }
    }
}

// ---- the sub-chunks --------------------------------------------------------------

void BuildUsedVoiceList(COrvaVoiceSubChunkList& used, int index, const CSetupData& setup)
{
    if (index < 0 || index >= g_table.count) return;
    UsedVoiceRecord& entry = g_table.entries[index];
    if (entry.IsUserDrum()) {
        if (entry.program == 10) return;
        CVoiceItem* voice = FindSetupVoice(setup, entry);
        if (!voice) return;
        const uint8_t offset =
            entry.drumKey >= kDrumKeyLow && entry.drumKey <= kDrumKeyHigh ? static_cast<uint8_t>(entry.drumKey - 34) : 0;
        if (voice->GetKind() == 0)
            AppendFmVoice(used, *voice, 0x81, offset, static_cast<uint8_t>(voice->GetDrumKey()), entry.slot);
        else
            AppendPcmVoice(used, *voice, 0x81, offset, entry.slot);
        return;
    }
    CVoiceItem* voice = entry.IsUserMelody() && entry.bankLsb != 10 ? FindSetupVoice(setup, entry) : nullptr;
    if (!voice) {
        EnterPresetProgram(entry);
        return;
    }
    if (voice->GetKind() == 0)
        AppendFmVoice(used, *voice, 0x01, entry.slot, 0, entry.slot);
    else
        AppendPcmVoice(used, *voice, 0x01, entry.slot, entry.slot);
}

// ---- rewriting -------------------------------------------------------------------

void RewriteChannelMessages(const CMidiItemList& events, CUsedVoiceChannels& channels, CItemArray& kept)
{
    channels.RestartVoices();
    // A note kept since the channel's pending bank select, or sounding at
    // it; and the tick until which the channel's kept notes sound.
    bool noteSinceBank[kTunletChannels] = {};
    uint32_t soundsUntil[kTunletChannels] = {};
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(events); it.Step(item);) {
        if (item->GetFlagByte() != 0) continue;
        const uint8_t status = item->GetByte(0);
        const uint8_t kind = status & 0xF0;
        if (item->GetSkipMark() != 0 || !IsChannelMessage(status) || kind == 0xA0 || kind == 0xD0) {
            kept.Add(item);
            continue;
        }
        const int c = status & 0x0F;
        if (c >= kTunletChannels) continue;
        const bool used = channels.used[c] != kUnset;
        UsedVoiceRecord& current = channels.current[c];
        uint8_t* data = item->GetData();
        switch (kind) {
        case 0x80:
        case 0x90: {
            const uint8_t key = item->GetByte(1);
            Normalise(current, c, key);
            if (!used || !FindUsedVoice(current)) break;
            if (current.IsUserDrum() && item->m_length >= 2) data[1] = static_cast<uint8_t>(current.drumKey + 2);
            kept.Add(item);
            if (channels.pendingBankItem[c]) noteSinceBank[c] = true;
            soundsUntil[c] = std::max(soundsUntil[c], item->GetEndTime());
            break;
        }
        case 0xC0: {
            current.program = item->GetByte(1);
            if (channels.pendingMsb[c] != kUnset) {
                current.bankMsb = std::exchange(channels.pendingMsb[c], kUnset);
                channels.songMsb[c] = current.bankMsb;
            }
            if (channels.pendingLsb[c] != kUnset) {
                current.bankLsb = std::exchange(channels.pendingLsb[c], kUnset);
                channels.songLsb[c] = current.bankLsb;
            }
            Normalise(current, c, 0);
            if (!used) break;
            const uint8_t slot = UsedVoiceIndex(current);
            if (slot == kUnset) break;
            VoiceChangeLog().Note(*item, c, channels.songMsb[c], channels.songLsb[c], item->GetByte(1),
                                  current.bankMsb, current.bankLsb, current.program);
            if (CMidiItem* bank = std::exchange(channels.pendingBankItem[c], nullptr)) {
                const uint8_t code = VoiceKindCode(current);
                if (bank->m_length >= 3) bank->GetData()[2] = code;
                // The voice kind changes the voice at once, but a bank
                // select waits for the program change: when notes of the
                // channel come between them, or one still sounds at the bank
                // select, the kind goes with the program change, or those
                // notes would play the new voice.
                if (std::exchange(noteSinceBank[c], false)) {
                    for (int i = kept.GetSize() - 1; i >= 0; --i) {
                        if (kept.GetAt(i) != bank) continue;
                        kept.RemoveAt(i);
                        break;
                    }
                    bank->m_tick = item->m_tick;
                    bank->SetEndTime(item->GetEndTime());
                    kept.Add(bank);
                }
                if (code == 0x80 || code == 0x81) break;
            }
            if (item->m_length >= 2) data[1] = slot;
            kept.Add(item);
            break;
        }
        case 0xB0:
            if (item->GetByte(1) == 0) {
                channels.pendingMsb[c] = ReadBank(item->GetByte(2));
                if (used) {
                    kept.Add(item);
                    channels.pendingBankItem[c] = item;
                    noteSinceBank[c] = soundsUntil[c] > item->m_tick;
                }
            } else if (item->GetByte(1) == 32) {
                channels.pendingLsb[c] = item->GetByte(2);
            } else if (used) {
                kept.Add(item);
            }
            break;
        case 0xE0:
            if (used) kept.Add(item);
            break;
        default:
            break;
        }
    }
}

} // namespace orva_cnv
