#pragma once
// SEQU: the Tunlet's events for channels 0 to 3 as one byte stream, time
// counted in 20 ms steps. Encode turns a time-ordered item list into the
// bytes; Decode turns them back into items.
#include "converters/orva_tunlet/orva_chip.h"
#include "converters/orva_tunlet/orva_chunk.h"
#include "converters/orva_tunlet/orva_sequ_items.h"
#include "core/chunks/midi_item.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace orva_cnv {

class COrvaVoiceChunk;

// The longest delta or gate in the one- and two-byte forms.
constexpr uint32_t kMaxSequNumber = 16511;

class COrvaSequenceChunk : public COrvaChunk {
public:
    explicit COrvaSequenceChunk(const COrvaChipParams& chip = kBuildChip) : COrvaChunk(kIdSequence), m_chip(chip) {}

    // A new chunk from the item list (times in steps, notes with their end
    // times). Items with a skip mark are ignored; channels 4 to 15 give no
    // bytes. The length becomes the final time of the stream. Without an
    // end-of-track item the latest item end stands in for its time.
    // The ZR-3 build writes no velocity and no bank select, codes every
    // modulation value by the table value at or below it, and sends a
    // bend range as the message FF F0 06 43 04 02 c r F7.
    //
    // `room` bounds the body: a long song or note costs bytes for every
    // 16511 steps it lasts, so encoding stops, and the result is null, as
    // soon as the body grows past `room` bytes once the stream has passed
    // its first step (before that every byte stands for an item of the
    // list, and a song that short is refused for its length instead).
    static std::unique_ptr<COrvaSequenceChunk> Encode(const CMidiItemList& items,
                                                      const COrvaChipParams& chip = kBuildChip,
                                                      std::size_t room = SIZE_MAX);
    // The same from the list's entries as CollectSequItems gives them, for
    // a caller that collected them without keeping a list; the items they
    // point at must outlive the call.
    static std::unique_ptr<COrvaSequenceChunk> Encode(CSequItems work, const COrvaChipParams& chip = kBuildChip,
                                                      std::size_t room = SIZE_MAX);

    // Appends the items of the stream to the list (the caller owns them) and
    // sets CNV_WARN_NOTES_TIED in *flags (when given) when notes were tied.
    // -48 when a number or event runs past the end. The ZR-3 build reads a
    // program as the VOIC sub-chunk of that place (`voice`, which may be
    // null), gives every note velocity 100 and passes over voice classes,
    // velocities and the 0x35 range event.
    void Decode(CMidiItemList& items, uint32_t* flags, const COrvaVoiceChunk* voice = nullptr) const;

    uint32_t GetLength() const { return m_length; }
    const COrvaChipParams& GetChip() const { return m_chip; }

private:
    COrvaChipParams m_chip;
    uint32_t m_length = 0;
};

// The number coding of deltas and gates (deltas above 16511 are split with
// the filler FF 00).
void WriteSequDelta(CByteStream& out, uint32_t value);
// One number; -48 past the end.
uint32_t ReadSequNumber(CByteStream& in);

// The octave window of a shift: the 48 keys 12s + 37 .. 12s + 84; the shift
// -4 admits key 0 only.
bool IsKeyInWindow(int shift, int key);
// The shift the writer chooses for a key outside the window.
int OctaveOfKey(int key);
// The octave index of a key inside the window of a shift.
int OctaveInWindow(int shift, int key);
// A note body (after its delta): an octave-shift event and a zero delta
// when the key is outside the channel's window, the note byte and the gate.
void WriteSequNote(CByteStream& out, int channel, int key, uint32_t gate, int shifts[4]);

} // namespace orva_cnv
