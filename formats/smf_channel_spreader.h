#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/chunks/byte_stream.h"

// One output channel ("slot") of the channel spreader and the note it plays.
class CSmfSlotState {
public:
    static constexpr uint8_t kNone = 255;

    CSmfSlotState() = default;
    virtual ~CSmfSlotState() = default;

    uint8_t m_sourceChannel = kNone;   // kNone: the slot is unassigned
    uint8_t m_melodicNote = kNone;
    uint8_t m_melodicCount = 0;        // note-ons of that note not yet ended
    uint8_t m_drumNote = kNone;        // drum note now sounding
    uint8_t m_drumReserved = kNone;    // drum note this slot is kept for
    uint8_t m_drumCount = 0;
    uint32_t m_startTick = 0;          // start of the note it plays; 0 when free
};

// Rewrites a Standard MIDI File in which source channels declare, by control
// change 55 at tick 0, how many device channels ("slots") they may occupy,
// into a format-0 file on the 16 slots. Each declaring channel gets that many
// consecutive slots and its notes are spread over them: melodic notes by a
// slot allocation that steals the oldest note, drum notes each on a slot
// reserved for its key. Controllers, pitch bends and program changes go to
// every slot of their channel; pressure is dropped.
class CSmfChannelSpreader {
public:
    static constexpr uint8_t kSlotCountController = 55;
    static constexpr int kSlotCount = 16;

    CSmfChannelSpreader() = default;
    virtual ~CSmfChannelSpreader() = default;
    CSmfChannelSpreader(const CSmfChannelSpreader&) = delete;
    CSmfChannelSpreader& operator=(const CSmfChannelSpreader&) = delete;

    // 1 on success with the rewritten file in the output; 0 for an image that
    // is no SMF of format 0 or 1, announces more than one track, has a track
    // or event running past the image or running status without a status,
    // declares no slot count, or has a gap between two written events longer
    // than a delta time can state.
    int Spread(const uint8_t* image, std::size_t length);

    int GetOutputSize() const;
    // Copies the first `length` bytes of the output. 0 for a null destination
    // or a length beyond the output.
    int CopyOutput(uint8_t* destination, std::size_t length) const;

    // The slot states after the last run (kSlotCount of them).
    const CSmfSlotState& GetSlot(int slot) const { return m_slots[slot & 15]; }
    // The declared slot count of a source channel, 255 when undeclared.
    uint8_t GetSlotCount(int channel) const { return m_slotCounts[channel & 15]; }

private:
    int Run(const uint8_t* image, std::size_t length);

    std::unique_ptr<CByteStream> m_output;
    uint8_t m_slotCounts[16] = {};
    CSmfSlotState m_slots[kSlotCount];
};
