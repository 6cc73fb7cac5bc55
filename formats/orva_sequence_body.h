#pragma once
// What the score and the audio sequence encoders share: the preparation of
// the items of one track and the body with its durations, marks and closing.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/chunks/midi_item.h"
#include "formats/orva_score_track.h"

namespace sq::orva_seq {

using ItemArray = std::vector<std::unique_ptr<CMidiItem>>;
// The slot 0..3 of a channel in the track being encoded, -1 for a channel
// the track does not carry.
using SlotOf = std::function<int(int channel)>;

inline bool IsNote(const CMidiItem& item) { return item.GetSkipMark() == 0 && (item.GetByte(0) & 0xF0) == 0x90; }
inline int ChannelOf(const CMidiItem& item) { return item.GetByte(0) & 0x0F; }

// The shortest note kept, in ticks: a 24th of a quarter note, at least one
// tick (a division below 24 would give none).
uint32_t Quantum(int division);

// Copies of the items the track encodes, in list order: every item but the
// notes of other tracks' channels and notes of no length; a note shorter
// than the quantum lasts one quantum; overlapping notes of one slot and key
// become one; a modulation change in a sounding note re-strikes it. Throws
// -108 when memory runs out. `tied`, when given, receives the notes of the
// list that start at the tick of a sounding note of their slot and key and
// so only lengthen it.
ItemArray PrepareItems(CMidiItemList& items, int division, const SlotOf& slotOf,
                       std::vector<const CMidiItem*>* tied = nullptr);

// The growing body of a sequence chunk.
class SequenceBody {
public:
    explicit SequenceBody(COrvaSeqHolder& holder) : m_holder(holder) {}

    // The duration from the last written event to `tick` (0 for a tick
    // before it); the tick becomes the last event's.
    void Delta(uint32_t tick);
    void Put(std::initializer_list<uint8_t> bytes) { m_bytes.insert(m_bytes.end(), bytes); }
    void Put(uint8_t byte) { m_bytes.push_back(byte); }
    void Gate(uint32_t gate) { WriteOrvaDuration(m_bytes, gate); }
    // A mark item: its duration and a no-operation; the offset after that
    // goes into the record (start point, stop point or part).
    void Mark(const CMidiItem& item);
    // A note that ends at `end` was written.
    void NoteEnds(uint32_t end)
    {
        if (end > m_latestNoteEnd) m_latestNoteEnd = end;
    }
    // The closing no-operation where the record asks for one, then the end
    // of the sequence.
    void Close();

    uint32_t LastTick() const { return m_lastTick; }
    std::vector<uint8_t>& Bytes() { return m_bytes; }

private:
    COrvaSeqHolder& m_holder;
    std::vector<uint8_t> m_bytes;
    uint32_t m_lastTick = 0;
    uint32_t m_latestNoteEnd = 0;
};

// Gives the body's bytes to the chunk.
void TakeBody(COrvaChunk& chunk, std::vector<uint8_t>& bytes);

} // namespace sq::orva_seq
