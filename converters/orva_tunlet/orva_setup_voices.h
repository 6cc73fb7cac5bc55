#pragma once
// Where the voices of a file's VOIC chunk go when a file is read: the song
// model's setup data. One voice record per EXVO with the fields the voice
// item takes; the setup data builds its voice item from it.
#include <cstdint>
#include <vector>

namespace orva_cnv {

class COrvaVoiceChunk;

struct COrvaSetupVoice {
    uint8_t bankMsb = 0;
    uint8_t bankLsb = 0;
    uint8_t program = 0;
    uint8_t note = 0;
    uint8_t kind = 0; // 0 FM, 1 PCM
    // FM: the parameter block, a zero byte then the voice bytes (17 bytes for
    // two operators, 31 for four); the drum key goes in afterwards.
    std::vector<uint8_t> fmParams;
    uint8_t drumKey = 0;
    // FM: the key-off switch of operators 1 to 4 cleared after the block is set.
    bool clearKeyOff = false;
    // PCM: the 16-byte parameter block.
    std::vector<uint8_t> pcmParams;
    // PCM with a RAM wave from an EXWV before it: wave number, the wave's
    // bytes (at most kMaxVoiceWaveBytes) and record format 0.
    bool hasWave = false;
    uint8_t waveNo = 0;
    std::vector<uint8_t> waveData;
    uint8_t waveFormat = 0;
};

// The most sample bytes a voice's wave record holds.
constexpr uint32_t kMaxVoiceWaveBytes = 65518;
// The setup data's voice slots.
constexpr int kSetupVoiceSlots = 128;

class IOrvaSetupVoices {
public:
    virtual ~IOrvaSetupVoices() = default;
    // Replaces (and deletes) the voice in a slot 0..127 with one built from
    // the record.
    virtual void SetVoice(int slot, const COrvaSetupVoice& voice) = 0;
};

// The EXVO sub-chunks of a VOIC chunk into the setup data, by the VOIC
// chunk's build:
//  - ZR-5: with the waves of the EXWV before them, into setup slots 0, 1,
//    2, ... in reading order. An EXWV whose id has no wave slot (16 or
//    more), a drum voice whose P2 has no program counter (48 or more) and
//    EXVO past the last setup slot are ignored.
//  - ZR-3: each EXVO into the slot of its number (its place among the DEVO
//    and EXVO), as the FM melody voice of bank 124/1 whose program is that
//    number. A DEVO names a voice the device has built in and makes none.
void ConvertVoicesToSetup(const COrvaVoiceChunk& voice, IOrvaSetupVoices& setup);

} // namespace orva_cnv
