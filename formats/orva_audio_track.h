#pragma once
// The audio track of a ZR-2 ORVA file with stream-PCM events: "ATR" + n with
// its seek-and-part chunk "AspI", its sequence chunk "Atsq" and one wave
// chunk "Awa" + number per user wave. Byte layout: docs/formats/orva-zr1-zr2.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/chunks/link_list.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/orva_chunk.h"
#include "formats/orva_score_track.h"

namespace sq {

constexpr uint32_t kChunkAspI = MakeChunkId('A', 's', 'p', 'I');
constexpr uint32_t kChunkAtsq = MakeChunkId('A', 't', 's', 'q');

// One user wave of the song: its name, the number its notes play it by and
// its data bytes.
struct COrvaUserWave {
    std::string name;  // at most 16 characters
    uint8_t number = 0;
    std::vector<uint8_t> data;
};

// "AspI": the same text as "MspI".
class COrvaAudioSeekInfoChunk : public COrvaSeekInfoChunk {
public:
    explicit COrvaAudioSeekInfoChunk(COrvaSeqHolder& holder) : COrvaSeekInfoChunk(holder, kChunkAspI) {}
};

// "Awa" + the wave's number; the body is a copy of the wave's data.
class COrvaWaveChunk : public COrvaChunk {
public:
    COrvaWaveChunk(uint8_t number, const COrvaUserWave& wave);
};

// "Atsq": the stream-PCM notes and volumes of channels 0 to 3.
class COrvaAudioSeqChunk : public COrvaChunk {
public:
    COrvaAudioSeqChunk() : COrvaChunk(kChunkAtsq) {}
    // Encodes the stream-PCM items; the second list is not read. A note
    // longer than 16,511 ticks is cut there. Throws -108 when memory runs
    // out. Returns this chunk. `tied`, when given, receives the notes of
    // the list that only lengthen a note of their key struck at their tick.
    COrvaAudioSeqChunk* Build(int tempo, int division, int timebaseMs, CMidiItemList& items, CMidiItemList* second,
                              COrvaSeqHolder& holder, std::vector<const CMidiItem*>* tied = nullptr);
};

// "ATR" + n. Only track 0 has a body: format type, sequence type, the wave
// status, the two timebase codes, then "AspI" if present, the sequence and
// the wave chunks. The track owns its chunks.
class COrvaAudioTrackChunk : public COrvaChunk {
public:
    COrvaAudioTrackChunk(uint8_t track, uint8_t formatType, uint8_t sequenceType, uint8_t timebaseD,
                         uint8_t timebaseG, uint16_t waveStatus);
    ~COrvaAudioTrackChunk() override;

    // Each setter deletes the chunk it replaces.
    void SetSequenceChunk(COrvaChunk* chunk);
    void SetSeekInfoChunk(COrvaChunk* chunk);
    // Appends one wave chunk per wave, in list order. Throws -108 when memory
    // runs out.
    void AddWaves(const std::vector<COrvaUserWave>& waves, int option);
    int GetWaveCount() const { return m_waves.GetCount(); }

    void WriteBody(CByteStream& stream) override;

private:
    uint8_t m_track;
    uint8_t m_formatType;
    uint8_t m_sequenceType;
    uint16_t m_waveStatus;
    uint8_t m_timebaseD;
    uint8_t m_timebaseG;
    std::unique_ptr<COrvaChunk> m_seekInfo;
    std::unique_ptr<COrvaChunk> m_sequence;
    CTypedLinkList<COrvaChunk> m_waves;  // owned
};

} // namespace sq
