#pragma once
// The chunks that carry the music of a ZR-1 or ZR-2 ORVA file: the score
// track "MTR" + n with its setup chunk "Mtsu", its seek-and-part chunk "MspI"
// and its sequence chunk "Mtsq". The sequence encoder turns the flattened,
// time-ordered item list of the document into the compact event stream the
// chips play. Byte layout: docs/formats/orva-zr1-zr2.md.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/chunks/midi_item.h"
#include "core/chunks/orva_chunk.h"

class CZR2FmVoice;

namespace sq {

constexpr uint32_t kChunkMtsu = MakeChunkId('M', 't', 's', 'u');
constexpr uint32_t kChunkMspI = MakeChunkId('M', 's', 'p', 'I');
constexpr uint32_t kChunkMtsq = MakeChunkId('M', 't', 's', 'q');

// The longest duration or gate one event holds.
constexpr uint32_t kOrvaMaxDuration = 16511;

// What the encoders take of the song's setup: per channel the bank, program
// and volume the song starts with, the ZR-1 voice table (8 records of index,
// bank, program, octave byte and 12 parameter bytes; bank 0xFF: empty) and
// the ZR-2 voice table (null: empty). The voices are not owned.
struct COrvaSetupBlock {
    uint8_t bank[16] = {};
    uint8_t program[16] = {};
    uint8_t volume[16] = {};
    uint8_t zr1Voices[8][16] = {};
    const CZR2FmVoice* zr2Voices[16] = {};

    // Rows 0, no voices.
    COrvaSetupBlock();
    // Bank, program and volume rows and the ZR-1 voice rows of a 272-byte
    // channel block; the ZR-2 table stays empty.
    explicit COrvaSetupBlock(const uint8_t* channelBlock);
};

// The seek-and-part record an encoder fills while it encodes one track.
// Offsets are byte offsets into the body of the sequence chunk.
class COrvaSeqHolder {
public:
    struct Part {
        uint8_t letter;
        uint32_t start;
        uint32_t end;
    };

    uint8_t m_kind = 0;
    std::optional<uint32_t> m_start;
    std::optional<uint32_t> m_stop;
    uint32_t m_end = 0;             // where the closing no-operation begins
    std::vector<Part> m_parts;

    // A start point, a stop point or a part mark was recorded.
    bool HasAny() const { return m_start || m_stop || !m_parts.empty(); }
};

// Timebase code of a sequence step in ms; 0x02 (4 ms) for a step without one.
uint8_t OrvaTimebaseCode(int timebaseMs);
// The chip's tempo byte of a tempo in quarter notes per minute. A tempo below
// 9, the slowest the ZR-1/ZR-2 load takes, counts as 9: 0 has no code and
// the codes of 1 to 8 do not fit the byte.
uint8_t OrvaTempoCode(int tempo);
// The chip's volume step nearest below a MIDI volume 0..127.
uint8_t OrvaVolume(uint8_t value);
// The duration form: one byte below 128, two up to 16,511; a longer value is
// written as 16,511-tick no-operations before its rest.
void WriteOrvaDuration(std::vector<uint8_t>& out, uint32_t value);

// "Mtsu": the tempo and the song's voices as exclusive messages; no body
// when the song has no voice of its chip.
class COrvaSetupChunk : public COrvaChunk {
public:
    COrvaSetupChunk(const COrvaSetupBlock& setup, int tempo, int zr2);
};

// "MspI" (and "AspI" with the other id): start point, stop point and parts.
// The parts' ends are set in the record: each ends where the next starts, the
// last at the record's end offset.
class COrvaSeekInfoChunk : public COrvaChunk {
public:
    explicit COrvaSeekInfoChunk(COrvaSeqHolder& holder) : COrvaSeekInfoChunk(holder, kChunkMspI) {}

protected:
    COrvaSeekInfoChunk(COrvaSeqHolder& holder, uint32_t id);
};

// "Mtsq": the score sequence of one track.
class COrvaScoreSeqChunk : public COrvaChunk {
public:
    COrvaScoreSeqChunk() : COrvaChunk(kChunkMtsq) {}
    // Encodes the items of the track's channels: track 0 (ZR-1) takes
    // channels 0 to 3, ZR-2 track d channels 4(d-1) to 4(d-1)+3. The second
    // list is not read. Throws -108 when memory runs out. Returns this chunk.
    // `tied`, when given, receives the notes of the list that only lengthen
    // a note of their key struck at their tick (orva_seq::PrepareItems).
    COrvaScoreSeqChunk* Build(int tempo, int division, int timebaseMs, const COrvaSetupBlock& setup,
                              CMidiItemList& items, CMidiItemList* second, COrvaSeqHolder& holder, int track,
                              std::vector<const CMidiItem*>* tied = nullptr);
};

// "MTR" + n: four bytes of format, sequence type and the two timebase codes,
// the channel status, then the setup, seek-info and sequence chunks. The
// track owns its chunks; each setter deletes the chunk it replaces.
class COrvaScoreTrackChunk : public COrvaChunk {
public:
    COrvaScoreTrackChunk(uint8_t track, uint8_t formatType, uint8_t sequenceType, uint8_t timebaseD,
                         uint8_t timebaseG, uint16_t channelStatus);
    ~COrvaScoreTrackChunk() override;

    void SetSequenceChunk(COrvaChunk* chunk);
    void SetSetupChunk(COrvaChunk* chunk);
    void SetSeekInfoChunk(COrvaChunk* chunk);
    // Tracks numbered 5 and up carry one status byte per channel instead of
    // the word.
    void SetChannelStatusBytes(const uint8_t (&bytes)[16]);

    void WriteBody(CByteStream& stream) override;

private:
    uint8_t m_track;
    uint8_t m_formatType;
    uint8_t m_sequenceType;
    uint8_t m_timebaseD;
    uint8_t m_timebaseG;
    uint16_t m_channelStatus;
    uint8_t m_statusBytes[16] = {};
    std::unique_ptr<COrvaChunk> m_seekInfo;
    std::unique_ptr<COrvaChunk> m_setup;
    std::unique_ptr<COrvaChunk> m_sequence;
};

} // namespace sq
