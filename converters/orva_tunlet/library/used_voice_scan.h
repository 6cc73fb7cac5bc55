#pragma once
// Which voices a song plays on the four channels of a Tunlet, and the events
// that go on into the file. Before a song is encoded:
//  - MarkRedundantEvents thins the event list (channels are monophonic, and
//    a repeated program, bend or controller that nothing hears is dropped);
//  - CollectUsedVoices enters the voices that notes of channels 0 to 3 use
//    into the used-voice table (16 entries at most);
//  - BuildUsedVoiceList gives each entry its slot and makes the EXVO and
//    EXWV sub-chunks of the user voices from the setup data;
//  - RewriteChannelMessages copies the events that stay into the kept-event
//    array, with program changes naming slots, bank selects naming voice
//    kinds and drum notes carrying their drum key.
// The tables live in static storage and are reset by ResetUsedVoiceTables
// at the start of every export, so calls must not overlap.
#include "converters/orva_tunlet/orva_voice_chunks.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"

#include <cstdint>

class CSetupData;

namespace orva_cnv {

constexpr uint8_t kUnset = 0xFF;
constexpr uint8_t kBankUserMelody = 0x7C;
constexpr uint8_t kBankUserDrum = 0x7D;
constexpr int kUsedVoiceEntries = 16;
constexpr int kMaxWaveIds = 16;
constexpr int kTunletChannels = 4;

// One voice: bank MSB, bank LSB, program, drum key, a reserved byte, the
// channel (set for drum voices) and the slot. 0xFF is unset.
struct UsedVoiceRecord {
    uint8_t bankMsb = kUnset;
    uint8_t bankLsb = kUnset;
    uint8_t program = kUnset;
    uint8_t drumKey = kUnset;
    uint8_t reserved = kUnset;
    uint8_t channel = kUnset;
    uint8_t slot = kUnset;

    bool IsUserMelody() const { return bankMsb == kBankUserMelody; }
    bool IsUserDrum() const { return bankMsb == kBankUserDrum; }
    bool IsPreset() const { return !IsUserMelody() && !IsUserDrum(); }
    bool operator==(const UsedVoiceRecord&) const = default;
};

// The static tables of the scan.
struct CUsedVoiceTable {
    UsedVoiceRecord entries[kUsedVoiceEntries];
    int count = 0;
};

// Every table back to unset: the used voices, the preset programs, the
// wave-number map and the wave count.
void ResetUsedVoiceTables();
// Read access for the export and its tests.
const CUsedVoiceTable& UsedVoiceTable();
// The programs whose slot is their program number, in order of first use
// (0xFF where unused).
const uint8_t* PresetProgramTable();
int WaveCount();

// Thins the list in place: marks (flag byte 1) all but the last of the
// note-ons of one channel at one tick, setting CNV_WARN_MONO_NOTES in
// *flags, and a program change, pitch bend or controller (other than 0, 6,
// 32, 100 and 101) that a later one of its kind on the channel makes
// unheard. Marked and mark items take no part. 1, or 0 when something
// failed on the way (the list then stays thinned as far as it got).
int MarkRedundantEvents(CMidiItemList& events, uint32_t* flags);

// The kind code of a voice for its bank select: 0x00 for a user melody voice
// of LSB 10 and for preset voices, 0x01 for other user melody voices, 0x80
// for the user drum voice of program 10, 0x81 for other user drum voices.
uint8_t VoiceKindCode(const UsedVoiceRecord& voice);
// Whether the table holds the voice: a preset voice by its program, a user
// melody voice by bank and program, a user drum voice also by drum key.
bool FindUsedVoice(const UsedVoiceRecord& voice);
// The slot of the voice: 0 for any user drum voice, 0xFF when the table
// does not hold it.
uint8_t UsedVoiceIndex(const UsedVoiceRecord& voice);

// The per-channel state of the passes.
struct CUsedVoiceChannels {
    UsedVoiceRecord current[kTunletChannels];
    uint8_t pendingMsb[kTunletChannels];
    uint8_t pendingLsb[kTunletChannels];
    // The bank the input selects for the channel's program changes, as its
    // bank selects give it (0xFF none): what the rewrite pass names a
    // changed voice against.
    uint8_t songMsb[kTunletChannels];
    uint8_t songLsb[kTunletChannels];
    // 0xFF until a note of the channel has found its voice, then the channel.
    uint8_t used[kTunletChannels];
    CMidiItem* pendingBankItem[kTunletChannels];

    CUsedVoiceChannels();
    // Current voices, pending banks and bank items back to unset; the used
    // markers stay.
    void RestartVoices();
};

// The collection pass: every note-on of channels 0 to 3 enters its voice.
void CollectUsedVoices(const CMidiItemList& events, CUsedVoiceChannels& channels);

// Completes the slot of table entry `index` and appends the sub-chunks its
// voice needs, from the setup data's voices (the wave numbers and wave ids
// of PCM voices are rewritten there).
void BuildUsedVoiceList(COrvaVoiceSubChunkList& used, int index, const CSetupData& setup);

// The rewrite pass into the kept-event array (items stay the list's).
// Each kept program change whose voice the file plays otherwise than the
// input selects goes into VoiceChangeLog(). Throws 999 when the array cannot
// grow.
void RewriteChannelMessages(const CMidiItemList& events, CUsedVoiceChannels& channels, CItemArray& kept);

} // namespace orva_cnv
