// The channels' set-up derived from the first events of a song: the bank,
// program and volume of every channel and the pan of the stream-PCM slots
// that the setup data does not give yet.
#include "core/zr1_doc.h"

#include "core/app_services.h"
#include "core/fm_voice_bank.h"
#include "core/modes.h"

#include <cstdint>

namespace {

// MIDI data bytes end at 127, so 255 cannot be mistaken for a value taken from a well-formed
// event.
constexpr int kUnset = 255;

} // namespace

// Works in three steps: note what the setup data already gives, let the events fill the gaps, then
// put defaults into what is still open. Values given beforehand are not overwritten. Always
// returns 1.
int CZR1Doc::SetupChannelVoices()
{
    const int mode = ZrMode();
    const int usable = mode == chip::kZr1 ? 4 : 16;
    bool knownMsb[kChannels], knownLsb[kChannels], knownProgram[kChannels], knownVolume[kChannels];
    bool hadNote[kChannels] = {};
    uint32_t firstNote[kChannels] = {};
    // These flags are fixed before the scan and set at the first event accepted, so later events
    // of the same kind change nothing.
    for (int ch = 0; ch < kChannels; ++ch) {
        knownMsb[ch] = m_setupData.GetChannelBankMSB(ch) != kUnset;
        knownLsb[ch] = m_setupData.GetChannelBankLSB(ch) != kUnset;
        knownProgram[ch] = m_setupData.GetChannelProgram(ch) != kUnset;
        knownVolume[ch] = m_setupData.GetChannelVolume(ch) != kUnset;
    }
    constexpr int kPanSlotsKnown = 49;
    bool knownPan[kPanSlotsKnown];
    for (int k = 0; k < kPanSlotsKnown; ++k) knownPan[k] = m_setupData.GetWavePanValue(k) != kUnset;
    bool slotUsed[50] = {};

    for (const CMidiEvent* e : m_events.List()) {
        // Only channel messages with at least one data byte count; statuses from 0xF0 up carry no
        // channel.
        if (e->m_length < 2 || e->GetByte(0) < 0x80 || e->GetByte(0) >= 0xF0) continue;
        const int ch = e->GetByte(0) & 0x0F;
        if (ch >= usable) continue;
        const int type = e->GetByte(0) & 0xF0;
        // An event at the tick of the channel's first note still counts, even when listed after
        // it. With that note at tick 480, a program change at 480 is taken and one at 481 is not.
        const bool beforeNotes = !hadNote[ch] || e->m_tick == firstNote[ch];
        // The velocity is not looked at, so a note-on of velocity 0 also ends the channel's set-up
        // phase.
        if (type == 0x90 && e->m_length >= 3) {
            if (!hadNote[ch]) {
                hadNote[ch] = true;
                firstNote[ch] = e->m_tick;
            }
        } else if (type == 0xB0 && e->m_length >= 3) {
            const uint8_t value = e->GetByte(2);
            if (e->GetByte(1) == 0x00 && !knownMsb[ch] && beforeNotes) {
                knownMsb[ch] = true;
                m_setupData.SetChannelBankMSB(ch, value);
            } else if (e->GetByte(1) == 0x20 && !knownLsb[ch] && beforeNotes) {
                knownLsb[ch] = true;
                m_setupData.SetChannelBankLSB(ch, value);
            } else if (e->GetByte(1) == 0x07 && !knownVolume[ch]) {
                // ZR-3 and ZR-5 take the first volume wherever it stands; ZR-1 and ZR-2 only one
                // that comes no later than the first note's tick.
                if ((chip::IsZr12(mode) && beforeNotes) || chip::IsZr35(mode)) {
                    knownVolume[ch] = true;
                    m_setupData.SetChannelVolume(ch, value);
                }
            }
        } else if (type == 0xC0) {
            if (!knownProgram[ch] && beforeNotes) {
                knownProgram[ch] = true;
                m_setupData.SetChannelProgram(ch, e->GetByte(1));
            }
        }
    }

    for (const CMidiEvent* e : m_events.PcmList()) {
        if (e->m_length < 1) continue;
        const int ch = e->GetByte(0) & 0x0F;
        const int kind = e->Classify();
        if (kind == kEventNoteOn) {
            if (ch >= usable) continue;
            const int slot = CStreamPcmSlots::SlotOfKey(e->GetByte(1));
            // The bounds keep the index inside the array, and slot 0 is never marked as used.
            if (slot >= 1 && slot < 50) slotUsed[slot] = true;
        } else if (kind == kEventStmPan && e->m_length > 9) {
            const int slot = e->GetByte(7);
            const int panMode = e->GetByte(8);
            // A pan counts only if it is listed before the slot's first note. Unlike the channel
            // events above, one at the same tick but after the note is passed over.
            if (slot < kPanSlotsKnown && !knownPan[slot] && !slotUsed[slot] && panMode <= 2) {
                knownPan[slot] = true;
                m_setupData.SetWavePan(slot, static_cast<uint8_t>(panMode), e->GetByte(9));
            }
        }
    }

    int defaultMsb = 124, defaultLsb = 0, defaultProgram = 0;
    if (chip::IsZr35(mode)) {
        for (int ch = 0; ch < kChannels; ++ch) {
            // The first channel with a complete bank and program lends them to the others. If
            // channel 2 is the first, with 124/1/5, a channel that has only a program keeps it and
            // takes bank 124/1. Without such a channel the defaults stay 124/0/0.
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
                // Marks the MSB as settled so that the LSB step below also runs for this channel.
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
        // A channel without a voice entry keeps its volume unset, as does a ZR-3 or ZR-5 channel
        // for which no volume was found.
        if (!knownVolume[ch] && entry != kUnset) {
            if (mode == chip::kZr1) {
                const uint32_t word = CFmVoiceBank::GetRecordWord(m_vam.GetZr1VoicePtr(entry), 1);
                m_setupData.SetChannelVolume(ch, static_cast<uint8_t>(127 - ((word >> 4) & 63)));
            } else if (mode == chip::kZr2) {
                m_setupData.SetChannelVolume(ch, 127);
            }
        }
        // Outside ZR-3 and ZR-5 the default program is still 0 here.
        if (!knownProgram[ch]) m_setupData.SetChannelProgram(ch, static_cast<uint8_t>(defaultProgram));
    }
    return 1;
}
