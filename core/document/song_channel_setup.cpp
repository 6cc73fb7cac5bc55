// The channels' set-up derived from the events of a song before its notes:
// the bank, program and volume of every channel and the pan of the
// stream-PCM slots that the setup data does not give yet; and the channel
// block of the setup data that the players and the ZR-2 image take.
#include "core/document/song_channels.h"

#include "core/chunks/setup_data.h"
#include "core/document/song_events.h"
#include "core/document/song_voice_map.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/voices/voice_assign_map.h"

#include "core/services/app_services.h"
#include "core/voices/fm_voice_bank.h"
#include "core/services/chip_profile.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr int kSetupUnset = 255;

// Offsets of the channel block.
constexpr int kBlockVolumeOffset = 32;
constexpr int kBlockVoiceRowOffset = 64;
constexpr int kBlockVoiceRowSize = 16;
constexpr int kBlockStatusOffset = 192;
constexpr int kBlockChannelWordOffset = 208;

// A value of the set-up taken from an event: the first one fixes it, or,
// with `lastWins`, each later one before the channel's first note replaces
// it, so that it is only known once the walk is over.
void Take(bool& known, bool& taken, bool lastWins)
{
    if (lastWins) taken = true;
    else known = true;
}

// The bank selects of a channel as a player takes them: a bank select waits
// for the next program change, which takes the bank selected by then; one
// that no program change follows changes nothing that sounds.
struct BankAtProgram {
    int pendingMsb = -1, pendingLsb = -1;  // selected so far (-1: none)
    int msb = -1, lsb = -1;                // taken by the last program change
    void Select(int controller, int value) { (controller == 0x00 ? pendingMsb : pendingLsb) = value; }
    void ProgramChange()
    {
        msb = pendingMsb;
        lsb = pendingLsb;
    }
};

} // namespace

int CSongChannels::SetupChannelVoices()
{
    const ChipMode mode = ZrMode();
    const chip::Profile& row = chip::ProfileOf(mode);
    const int usable = row.IsKnown() ? row.usableChannels : kChannels;
    bool knownMsb[kChannels], knownLsb[kChannels], knownProgram[kChannels], knownVolume[kChannels];
    // In chip modes 1 and 2 a channel starts as the song has it when its
    // first note starts: with the last program and volume at or before that
    // note, and the bank that program change took, which the validation then
    // deletes (the earlier ones change nothing that sounds, and nor does a
    // bank select after the program change). Chip modes 3 and 5 keep their
    // files' first ones.
    const bool lastBeforeNote = chip::IsZr12(mode);
    bool takenMsb[kChannels] = {}, takenLsb[kChannels] = {}, takenProgram[kChannels] = {}, takenVolume[kChannels] = {};
    BankAtProgram banks[kChannels];
    bool hadNote[kChannels] = {};
    uint32_t firstNote[kChannels] = {};
    for (int ch = 0; ch < kChannels; ++ch) {
        knownMsb[ch] = m_setupData.GetChannelBankMSB(ch) != kSetupUnset;
        knownLsb[ch] = m_setupData.GetChannelBankLSB(ch) != kSetupUnset;
        knownProgram[ch] = m_setupData.GetChannelProgram(ch) != kSetupUnset;
        knownVolume[ch] = m_setupData.GetChannelVolume(ch) != kSetupUnset;
    }
    constexpr int kPanSlotsKnown = 49;
    bool knownPan[kPanSlotsKnown];
    for (int k = 0; k < kPanSlotsKnown; ++k) knownPan[k] = m_setupData.GetWavePanValue(k) != kSetupUnset;
    bool slotUsed[50] = {};

    for (const CMidiEvent* e : m_events.List()) {
        if (e->m_length < 2 || e->GetByte(0) < 0x80 || e->GetByte(0) >= 0xF0) continue;
        const int ch = e->GetByte(0) & 0x0F;
        if (ch >= usable) continue;
        const int type = e->GetByte(0) & 0xF0;
        // The voice in the song's order: a bank select or program change
        // after the channel's first note, at its tick too (a later track's,
        // as a player merges them), chooses the voice of the notes after
        // it, not the one the channel starts with. A volume at that tick
        // sets the first note's too, which sounds at it from its start.
        const bool beforeNotes = !hadNote[ch];
        const bool volumeBeforeNotes = !hadNote[ch] || e->m_tick == firstNote[ch];
        if (type == 0x90 && e->m_length >= 3) {
            // A note that ends where it starts is none to chip modes 1 and
            // 2, whose validation deletes it: their channel starts at the
            // first note that sounds.
            const bool sounds = !lastBeforeNote || e->GetEndTick() != e->m_tick;
            if (!hadNote[ch] && sounds) {
                hadNote[ch] = true;
                firstNote[ch] = e->m_tick;
            }
        } else if (type == 0xB0 && e->m_length >= 3) {
            const uint8_t value = e->GetByte(2);
            if ((e->GetByte(1) == 0x00 || e->GetByte(1) == 0x20) && lastBeforeNote) {
                // The bank goes with the program change after it (below).
                if (beforeNotes) banks[ch].Select(e->GetByte(1), value);
            } else if (e->GetByte(1) == 0x00 && !knownMsb[ch] && beforeNotes) {
                Take(knownMsb[ch], takenMsb[ch], lastBeforeNote);
                m_setupData.SetChannelBankMSB(ch, value);
            } else if (e->GetByte(1) == 0x20 && !knownLsb[ch] && beforeNotes) {
                Take(knownLsb[ch], takenLsb[ch], lastBeforeNote);
                m_setupData.SetChannelBankLSB(ch, value);
            } else if (e->GetByte(1) == 0x07 && !knownVolume[ch]) {
                if ((chip::IsZr12(mode) && volumeBeforeNotes) || chip::IsZr35(mode)) {
                    Take(knownVolume[ch], takenVolume[ch], lastBeforeNote);
                    m_setupData.SetChannelVolume(ch, value);
                }
            }
        } else if (type == 0xC0) {
            if (!knownProgram[ch] && beforeNotes) {
                Take(knownProgram[ch], takenProgram[ch], lastBeforeNote);
                m_setupData.SetChannelProgram(ch, e->GetByte(1));
                banks[ch].ProgramChange();
            }
        }
    }
    for (int ch = 0; ch < kChannels && lastBeforeNote; ++ch) {
        // The bank the channel starts in is the one its starting program
        // change took; without one the channel keeps the default bank.
        if (!takenProgram[ch]) continue;
        if (!knownMsb[ch] && banks[ch].msb >= 0) {
            takenMsb[ch] = true;
            m_setupData.SetChannelBankMSB(ch, static_cast<uint8_t>(banks[ch].msb));
        }
        if (!knownLsb[ch] && banks[ch].lsb >= 0) {
            takenLsb[ch] = true;
            m_setupData.SetChannelBankLSB(ch, static_cast<uint8_t>(banks[ch].lsb));
        }
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        knownMsb[ch] = knownMsb[ch] || takenMsb[ch];
        knownLsb[ch] = knownLsb[ch] || takenLsb[ch];
        knownProgram[ch] = knownProgram[ch] || takenProgram[ch];
        knownVolume[ch] = knownVolume[ch] || takenVolume[ch];
    }

    for (const CMidiEvent* e : m_events.PcmList()) {
        if (e->m_length < 1) continue;
        const int ch = e->GetByte(0) & 0x0F;
        const int kind = e->Classify();
        if (kind == kEventNoteOn) {
            if (ch >= usable) continue;
            const int slot = CStreamPcmSlots::SlotOfKey(e->GetByte(1));
            if (slot >= 1 && slot < 50) slotUsed[slot] = true;
        } else if (kind == kEventStmPan && e->m_length > 9) {
            const int slot = e->GetByte(7);
            const int panMode = e->GetByte(8);
            if (slot < kPanSlotsKnown && !knownPan[slot] && !slotUsed[slot] && panMode <= 2) {
                knownPan[slot] = true;
                m_setupData.SetWavePan(slot, static_cast<uint8_t>(panMode), e->GetByte(9));
            }
        }
    }

    int defaultMsb = 124, defaultLsb = 0, defaultProgram = 0;
    if (chip::IsZr35(mode)) {
        for (int ch = 0; ch < kChannels; ++ch) {
            if (knownMsb[ch] && knownLsb[ch] && knownProgram[ch]) {
                defaultMsb = m_setupData.GetChannelBankMSB(ch);
                defaultLsb = m_setupData.GetChannelBankLSB(ch);
                defaultProgram = m_setupData.GetChannelProgram(ch);
                break;
            }
        }
    }

    for (int ch = 0; ch < kChannels; ++ch) {
        if (!knownMsb[ch]) {
            if (chip::IsZr12(mode)) {
                m_setupData.SetChannelBankMSB(ch, 0);
            } else if (chip::IsZr35(mode)) {
                m_setupData.SetChannelBankMSB(ch, static_cast<uint8_t>(defaultMsb));
                knownMsb[ch] = true;
            }
        }
        if (knownMsb[ch] && !knownLsb[ch]) {
            if (chip::IsZr12(mode))
                m_setupData.SetChannelBankLSB(ch, 0);
            else if (chip::IsZr35(mode))
                m_setupData.SetChannelBankLSB(ch, static_cast<uint8_t>(defaultLsb));
        }
        const int entry = m_setupData.GetChannelVamIndex(ch);
        if (!knownVolume[ch] && entry != kSetupUnset) {
            if (mode == chip::kZr1) {
                const uint32_t word = CFmVoiceBank::GetRecordWord(m_vam.GetZr1VoicePtr(entry), 1);
                m_setupData.SetChannelVolume(ch, static_cast<uint8_t>(127 - ((word >> 4) & 63)));
            } else if (mode == chip::kZr2) {
                m_setupData.SetChannelVolume(ch, 127);
            }
        }
        if (!knownProgram[ch]) m_setupData.SetChannelProgram(ch, static_cast<uint8_t>(defaultProgram));
    }
    return 1;
}

uint8_t* CSongChannels::GetSetupBlock(uint8_t* dest, int keepMuted)
{
    uint8_t block[CSetupData::kChannelBlockSize];
    CSetupData setup;
    m_voiceMap.GetSetupData(setup);
    setup.BuildChannelBlock(block);

    if (!keepMuted)
        for (int ch = 0; ch < kChannels; ++ch)
            if (GetChannelMute(ch)) block[kBlockVolumeOffset + ch] = 0;

    const ChipMode mode = ZrMode();
    if (mode == chip::kZr1) {
        for (int i = 0; i < m_setupVoiceCount && i < 8; ++i) {
            uint8_t* row = block + kBlockVoiceRowOffset + kBlockVoiceRowSize * i;
            const uint8_t* voice = m_vam.GetZr1VoicePtr(i);
            row[0] = static_cast<uint8_t>(i);
            row[1] = m_vam.GetBankMSB(i);
            row[2] = m_vam.GetProgram(i);
            row[3] = voice[32];
            std::memcpy(row + 4, voice + 20, 12);
        }
    } else if (mode == chip::kZr2) {
        // The block's 32-bit words cannot hold a pointer on every build: a
        // voice is named by its entry index + 1, 0 standing for none.
        for (int i = 0; i < m_setupVoiceCount && i < kChannels; ++i) {
            block[kBlockStatusOffset + i] = 0;
            const uint32_t word = m_vam.GetZr2VoicePtr(i)->IsEmpty() ? 0 : static_cast<uint32_t>(i + 1);
            std::memcpy(block + kBlockChannelWordOffset + 4 * i, &word, sizeof word);
        }
    }
    std::memcpy(dest, block, sizeof block);
    return dest;
}
