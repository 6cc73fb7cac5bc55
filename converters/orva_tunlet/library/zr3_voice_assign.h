#pragma once
// The voices of a ZR-3 Tunlet: four channels, at most four voices, each a
// DEVO (a voice the device has built in) or an EXVO (an FM or PCM voice that
// travels in the file). A song either declares its voices in one message
// (F0 L 43 79 06 7F 20, four bytes per voice: bank MSB, bank LSB, program,
// drum key) or has them collected from the notes of channels 0 to 3. Then the
// channel events are rewritten to address them: a program change names the
// voice's place in VOIC, a drum note sounds at its voice's drum pitch.
//
// The tables live in static storage and are reset by ResetZR3VoiceTables at
// the start of every export, so calls must not overlap.
#include "converters/orva_tunlet/orva_voice_chunks.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"

#include <cstdint>

class CSetupData;

namespace orva_cnv::zr3 {

constexpr int kVoices = 4;
constexpr int kChannels = 4;
constexpr uint8_t kUnset = 0xFF;
constexpr uint8_t kUserMelodyBank = 124;
constexpr uint8_t kUserDrumBank = 125;
// The device's voices that stand in for what the setup data lacks.
constexpr uint8_t kDeviceDrumKit = 10;
constexpr uint8_t kDeviceDrumVoice = 115;
constexpr uint8_t kDefaultDrumPitch = 60;
// The drum keys a user drum voice may have.
constexpr uint8_t kDrumKeyLow = 13;
constexpr uint8_t kDrumKeyHigh = 91;

// One voice; 0xFF is unset.
struct VoiceRecord {
    uint8_t bankMsb = kUnset;
    uint8_t bankLsb = kUnset;
    uint8_t program = kUnset;   // the drum program for drum voices
    uint8_t drumKey = kUnset;   // the note that selects a drum voice; 0 for melody voices
    uint8_t drumPitch = kUnset; // the note a drum voice sounds at
    uint8_t channel = kUnset;   // the channel that registered the entry, or that a drum record belongs to
    uint8_t voiceIndex = kUnset; // the voice's place in VOIC

    bool IsUserMelody() const { return bankMsb == kUserMelodyBank; }
    bool IsUserDrum() const { return bankMsb == kUserDrumBank; }
    bool IsDevice() const { return !IsUserMelody() && !IsUserDrum(); }
    bool operator==(const VoiceRecord&) const = default;
};

// The tables that live from one export's start to the next.
struct CVoiceTables {
    VoiceRecord entries[kVoices];
    int count = 0;
    // The device voice number of the DEVO at each VOIC place; 0xFF none.
    uint8_t deviceSlots[kVoices];
    // The drum key last seen per channel and drum program; 0xFF none.
    uint8_t drumKeys[kChannels][128];
};

void ResetZR3VoiceTables();
const CVoiceTables& ZR3VoiceTables();

// Whether the table holds the voice: a drum record (MSB 125, key 13 to 91)
// by bank, program and key, a collected one for any channel, a declared one
// when the key is the one the channel last used with that program; a user
// melody record by bank and program; any other by its program alone.
bool FindUsedVoice(const VoiceRecord& voice);
// The VOIC place of the voice, 0xFF when the table does not hold it. A drum
// record is found by the drum key its channel last used with its program.
uint8_t UsedVoiceIndex(const VoiceRecord& voice);
// The drum pitch of a drum record's entry (matched as FindUsedVoice does);
// 0xFF when there is none.
uint8_t UsedDrumPitch(const VoiceRecord& voice);

// Makes the sub-chunk of table entry `index` and appends it to the list: a
// DEVO for a device voice, an EXVO for a user voice the setup data holds; a
// device voice that a DEVO of the list already names is not repeated. Sets
// the entry's VOIC place, and the drum pitch of drum entries. The list owns
// what is appended (the caller deletes it). Throws -108 when memory runs out.
void BuildUsedVoiceList(COrvaVoiceSubChunkList& used, int index, const CSetupData& setup);

// The whole assignment over the song's events: reads the declaration or
// collects the voices, builds the sub-chunks into `used` and appends the
// events that stay to `kept`, rewritten (the items stay the list's). Items
// with their flag byte set take no part. Throws -108 or 999 when memory runs
// out. Returns true in declared mode.
bool AssignVoices(CMidiItemList& events, const CSetupData& setup, COrvaVoiceSubChunkList& used, CItemArray& kept);

} // namespace orva_cnv::zr3
