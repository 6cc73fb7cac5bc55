/*
 * Assembles the audio track for stream-PCM events and writes it as nested chunks. Build encodes
 * the song's items through a sequence body and stores the bytes in the sequence chunk, while
 * AddWaves makes a chunk for each user wave. WriteBody then writes the fixed fields followed by
 * whatever chunks the track holds, so these have to be attached beforehand. The track owns the
 * chunks given to it.
 */
#include "formats/orva_audio_track.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "formats/orva_sequence_body.h"

#include <algorithm>
#include <new>

namespace sq {

COrvaWaveChunk::COrvaWaveChunk(uint8_t number, const COrvaUserWave& wave) : COrvaChunk(MakeChunkId('A', 'w', 'a', number))
{
    // An empty wave leaves the chunk without data instead of passing on the pointer of an empty
    // vector, which may be null.
    if (!wave.data.empty()) SetDataCopy(wave.data.data(), static_cast<uint32_t>(wave.data.size()));
}

COrvaAudioSeqChunk* COrvaAudioSeqChunk::Build(int tempo, int division, int timebaseMs, CMidiItemList& items,
                                              CMidiItemList* second, COrvaSeqHolder& holder,
                                              std::vector<const CMidiItem*>* tied)
{
    (void)tempo;
    (void)timebaseMs;
    (void)second;
    try {
        // Channels 0 to 3 are their own slots and higher ones give -1. A negative channel stays
        // negative, so the one test for slot < 0 drops both.
        const auto slotOf = [](int channel) { return channel <= 3 ? channel : -1; };
        orva_seq::ItemArray prepared = orva_seq::PrepareItems(items, division, slotOf, tied);
        orva_seq::SequenceBody body(holder);
        for (const auto& p : prepared) {
            const CMidiItem& item = *p;
            // Marks are handled before the slot test, so they reach the body whatever their
            // channel.
            if (item.GetSkipMark() != 0) {
                body.Mark(item);
                continue;
            }
            const int slot = slotOf(orva_seq::ChannelOf(item));
            if (slot < 0) continue;
            const uint8_t status = item.GetByte(0) & 0xF0;
            if (status == 0x90 && item.GetEndTime() > item.m_tick) {
                // A wave sounds once from its start: a continuation would
                // strike it again, so a longer note is cut.
                const uint32_t gate = std::min(item.GetEndTime() - item.m_tick, kOrvaMaxDuration);
                body.Delta(item.m_tick);
                // The slot fills the top two bits: slot 2 with note byte 5 gives 0x85.
                body.Put(static_cast<uint8_t>((slot << 6) | item.GetByte(1)));
                body.Gate(gate);
                // The item's full end is passed on here, not the end of the cut gate.
                body.NoteEnds(item.GetEndTime());
            } else if (status == 0xB0 && item.GetByte(1) == 7) {
                body.Delta(item.m_tick);
                // A volume takes three bytes; for slot 1 the second is 0x40 | 0x37 = 0x77.
                body.Put({0x00, static_cast<uint8_t>((slot << 6) | 0x37), OrvaVolume(item.GetByte(2))});
            }
        }
        body.Close();
        orva_seq::TakeBody(*this, body.Bytes());
    } catch (const std::bad_alloc&) {
        // Callers catch int codes, so a failed allocation is turned into one.
        throw kErrNoMemory;
    }
    return this;
}

COrvaAudioTrackChunk::COrvaAudioTrackChunk(uint8_t track, uint8_t formatType, uint8_t sequenceType,
                                           uint8_t timebaseD, uint8_t timebaseG, uint16_t waveStatus)
    : COrvaChunk(MakeChunkId('A', 'T', 'R', track)), m_track(track), m_formatType(formatType),
      m_sequenceType(sequenceType), m_waveStatus(waveStatus), m_timebaseD(timebaseD), m_timebaseG(timebaseG),
      m_sequence(std::make_unique<COrvaChunk>(MakeChunkId('+', 't', 's', 'q')))
{
}

// The list holds plain pointers, so its waves are deleted here; the other two chunks are freed by
// their unique_ptr.
COrvaAudioTrackChunk::~COrvaAudioTrackChunk() { m_waves.DeleteAllItems(); }

void COrvaAudioTrackChunk::SetSequenceChunk(COrvaChunk* chunk) { m_sequence.reset(chunk); }
void COrvaAudioTrackChunk::SetSeekInfoChunk(COrvaChunk* chunk) { m_seekInfo.reset(chunk); }

void COrvaAudioTrackChunk::AddWaves(const std::vector<COrvaUserWave>& waves, int option)
{
    (void)option;
    for (const COrvaUserWave& wave : waves) {
        std::unique_ptr<COrvaWaveChunk> chunk;
        try {
            chunk = std::make_unique<COrvaWaveChunk>(wave.number, wave);
        } catch (const std::bad_alloc&) {
            throw kErrNoMemory;
        }
        // Release comes after AddItem, so the wave is still freed if adding it throws.
        m_waves.AddItem(chunk.get());
        chunk.release();
    }
}

void COrvaAudioTrackChunk::WriteBody(CByteStream& stream)
{
    if (m_track != 0) return;
    stream.Write(&m_formatType, 1);
    stream.Write(&m_sequenceType, 1);
    // The status comes before the timebases here, whereas the score track head that
    // COrvaEventReader reads has the timebases at bytes 2 and 3 and the status last.
    stream.WriteWordBE(m_waveStatus);
    stream.Write(&m_timebaseD, 1);
    stream.Write(&m_timebaseG, 1);
    if (m_seekInfo) m_seekInfo->Write(stream);
    if (m_sequence) m_sequence->Write(stream);
    CTypedLinkListIter<COrvaChunk> it(m_waves);
    COrvaChunk* wave = nullptr;
    while (it.Step(wave)) wave->Write(stream);
}

} // namespace sq
