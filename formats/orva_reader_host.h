#pragma once
// What the two ORVA readers that compile a ZR-1 ORVA image into the ZR-1
// song image see of the world: a host that serves the image's bytes and the
// library's ZR-1 voices, and a sink that takes the song image they write.
// Byte layout of the song image: docs/formats/zr1-song-image.md.
#include <cstdint>

// The readers' results. 0 is success; reader B adds the positive result
// bits (1: notes dropped, 2: the sink refused a word).
enum OrvaReaderError {
    // Seek failed, no "MMMD" at the start, a duration's third byte with bit 7
    // set, a fifth channel, or a channel's time past its target.
    kOrvaErrConvert = -1,
    // The image ended inside a chunk or an event.
    kOrvaErrTruncated = -2,
    kOrvaErrSequenceType = -3,
    kOrvaErrFormatType = -4,
    // A timebase code without a value.
    kOrvaErrTimebase = -5,
    // A chunk header shorter than 8 bytes.
    kOrvaErrChunkHeader = -6,
    // After the last chunk the position is not at the end of "MMMD" and its
    // checksum.
    kOrvaErrChunkEnd = -7,
    // Reader A: a channel's notes do not fit its voice's octave range.
    kOrvaErrNoteRange = -8,
    // An exclusive message ended early.
    kOrvaErrExclusive = -9,
    kOrvaErrChecksum = -10,
    // The sink refused a word.
    kOrvaErrSinkRefused = -11,
    // The song image would not fit its 16-bit length word.
    kOrvaErrImageTooLong = -12,
};

// The largest song image: its first word holds its length in bytes.
constexpr int kZr1SongImageMaxSize = 0xFFFF;

class COrvaReaderHost {
public:
    virtual ~COrvaReaderHost() = default;
    // Copies the next n bytes of the ORVA image into destination. With n
    // bytes left: true and count n. At the end of the image: false and
    // count 0. With fewer left: what is left is copied, the position moves
    // to the end, and the answer is true with count 0; the readers take any
    // count other than n as the end of the image.
    virtual bool Read(void* destination, uint32_t n, uint32_t& count) = 0;
    // Sets the read position (an absolute byte offset; clamped to the
    // image's size).
    virtual bool Seek(int64_t position) = 0;
    // The 13-byte ZR-1 voice record (12 parameter bytes and the octave byte)
    // of a library voice. The record stays valid until the next call.
    virtual bool GetVoice(int program, int bank, const uint8_t** record) = 0;
};

// A note the readers scheduled, and what the song image made of it. A chip
// channel starts one note a step: a note that the next note of its channel
// follows within the step it starts in, or that ends within it, is not
// struck; a note that starts while its key sounds on its channel is tied to
// the sounding note.
struct COrvaNoteOutcome {
    enum Kind { kStruck, kNotStruck, kTied };
    int channel = 0;     // the song's channel, 0 to 15
    int note = 0;        // the note number
    int64_t timeMs = 0;  // its start, as the ORVA image times it
    Kind kind = kStruck;
};

class COrvaImageSink {
public:
    virtual ~COrvaImageSink() = default;
    // Appends the bytes to the song image; false when it cannot grow.
    virtual bool Write(const void* bytes, uint32_t n) = 0;
    // Each note scheduled, once the image's part in it is settled. Must
    // not throw.
    virtual void NoteSettled(const COrvaNoteOutcome& outcome) { (void)outcome; }
};
