#pragma once
// What the two ORVA readers share: reading the image through the host with
// a position of their own, the checksum, the event form of a score
// sequence, the chip-step conversion, the voice and channel records, the
// head of the song image and the scheduler that turns notes into the
// chip's words. The readers differ in the passes that find tracks, voices
// and octaves and in a few scheduling steps, which they supply as hooks.
#include <cstdint>

#include "formats/orva_reader_host.h"

class COrvaReaderBase {
public:
    COrvaReaderBase() = default;
    virtual ~COrvaReaderBase() = default;
    COrvaReaderBase(const COrvaReaderBase&) = delete;
    COrvaReaderBase& operator=(const COrvaReaderBase&) = delete;

    // The host and the sink of the next run; neither is owned.
    void SetHost(COrvaReaderHost* host, COrvaImageSink* sink)
    {
        m_host = host;
        m_sink = sink;
    }

    // One entry of a step-choice table: duration code, gate code and
    // whether the channel goes on sounding after the word (0: it does not).
    struct StepChoice {
        uint8_t duration;
        uint8_t gate;
        uint8_t more;
    };
    static constexpr int kStepRows = 26;     // remaining length / 2, 0..25
    static constexpr int kStepColumns = 50;  // gate 0..49
    struct StepTable {
        StepChoice cell[kStepRows][kStepColumns];
    };
    static const StepTable& StepTableA();
    static const StepTable& StepTableB();

    // Attenuation (0..63) of a volume; volumes above 127 count as 127.
    static int Attenuation(int volume);
    // Chip steps of a duration code 0..15.
    static int DurationSteps(int code);
    // Chip steps of a gate code 0..7: the short lengths in a word whose
    // duration code is below 11, the long ones from 11 on.
    static int GateSteps(int durationCode, int gateCode);
    // Milliseconds of a timebase code; 0 for a code without a value.
    static int TimebaseMs(uint8_t code);
    // Milliseconds to chip steps at a tempo code. With the tempo taken from
    // the file the result is always even.
    static int64_t MsToSteps(int64_t ms, int tempoCode, bool tempoFromFile);
    // Chip steps a millisecond at a tempo code.
    static double StepsPerMs(int tempoCode) { return 1.7478 / double(tempoCode + 1); }

    // The first note of the last run that lies outside the octaves its
    // channel's voice can play: the song's channel (0..15), the note number
    // and its time in ms from the song start.
    struct NoteOutOfRange {
        bool found = false;
        int channel = 0;
        int note = 0;
        int64_t timeMs = 0;
    };
    const NoteOutOfRange& GetNoteOutOfRange() const { return m_outOfRange; }

protected:
    static constexpr int kTracks = 8;
    static constexpr int kMaxChannels = 4;
    static constexpr int kVoiceRecordSize = 13;
    enum ChipState { kStateNew = 0, kStateSounding = 2, kStateOff = 3 };

    // Thrown inside a run and caught by Parse: the run's error code.
    struct Failure {
        int code;
    };
    [[noreturn]] static void Fail(int code) { throw Failure{code}; }

    struct Track {
        int64_t sequenceOffset = 0;   // body of "Mtsq"
        uint32_t sequenceSize = 0;    // 0: no sequence
        int timebaseD = 0;            // ms
        int timebaseG = 0;            // ms
        uint8_t status[2] = {};
    };

    // One channel of the song: a (track, slot) pair with what the passes
    // found of it.
    struct Channel {
        int track = 0;
        int slot = 0;
        int program = -1;  // -1 until seen
        int bank = -1;
        int volume = -1;
        int lowest = 255;  // pitch (note + 67)
        int highest = 0;
        int64_t lowestMs = 0;  // when the lowest and the highest first sound
        int64_t highestMs = 0;
        int shift = 0;     // semitones, a multiple of 12
        int modulation = 0;
        int offset = 0;    // chip octave offset, semitones
        int lowestPlayable = 0;
        int highestPlayable = 0;
        uint8_t voice[kVoiceRecordSize] = {};
    };

    // The scheduling record of one chip channel (one per song channel).
    struct ChipChannel {
        int state = kStateOff;
        int64_t time = 0;      // chip steps
        int64_t noteEnd = 0;
        int64_t target = 0;
        uint8_t noteByte = 0;
        bool modulation = false;
        int64_t soundedUntil = 0;
        bool modulationMark = false;
        // The note the channel took and has not yet sounded (state new),
        // for the sink to learn whether the image strikes it.
        bool unsettled = false;
        int unsettledPitch = 0;
        int64_t unsettledMs = 0;
    };

    struct Event {
        enum Kind { kNote, kControl, kExclusive, kNop, kEnd, kOther };
        Kind kind = kOther;
        uint32_t duration = 0;
        int slot = 0;
        int code = 0;      // control code 0..15 (0x30 + code in the file)
        uint8_t value = 0;
        uint8_t noteByte = 0;
        uint32_t gate = 0;
        uint8_t length = 0;  // exclusive message
        uint8_t data[255] = {};
    };

    // ---- reading through the host ----
    void SeekTo(int64_t position);
    void Skip(int64_t n) { SeekTo(m_position + n); }
    // Exactly n bytes, or the run fails with errorCode.
    void ReadBytes(void* destination, uint32_t n, int errorCode = kOrvaErrTruncated);
    uint8_t ReadByte();
    uint32_t ReadWordBE();
    uint32_t ReadDwordBE();
    // A chunk header; fails with -6 when 8 bytes cannot be read.
    void ReadChunkHeader(uint32_t& id, uint32_t& size);
    // A duration or gate of one to three bytes.
    uint32_t ReadDuration();
    void ReadEvent(Event& event);
    static bool IsScoreTrackId(uint32_t id) { return (id >> 8) == 0x4D5452; }  // "MTR" + n
    // The pitch of a note byte under a channel's shift.
    static int PitchOf(uint8_t noteByte, int shift);

    // ---- passes both readers run ----
    // Resets everything a run finds (not the reader's switches).
    void ResetRun();
    // The checksum over "MMMD" (its size taken from the header).
    void CheckChecksum();
    int FindChannel(int track, int slot) const;
    // The song's channel (0 to 15) of a channel entry: a ZR-1 track holds
    // channels 0 to 3, ZR-2 track d channels 4(d-1) on.
    static int SongChannelOf(const Channel& channel)
    {
        return channel.track == 0 ? channel.slot : 4 * (channel.track - 1) + channel.slot;
    }
    // Records a note outside its channel's octaves, unless one was found.
    void NoteOutside(const Channel& channel, int pitch, int64_t timeMs);
    // Adds the used slots of a track as channels; a fifth fails with -1.
    void AddChannels(int track, const bool used[4]);
    // Reads a track's sequence for its channels and their voices' octaves.
    void ScanTrack(int track);
    void ReadChannelSettings();
    // The offset of an octave e (0..3) and the playable pitches.
    static void PlaceOctave(Channel& channel, int e);
    void WriteImageHead();
    void ConvertNotes();

    // ---- the scheduler ----
    int64_t Steps(int64_t ms) const { return MsToSteps(ms, m_tempoCode, m_tempoFound); }
    uint8_t NoteByteFor(int chip, int pitch) const;
    void ScheduleNote(int chip, int pitch, int64_t timeMs, int64_t gateMs);
    void Flush();
    void Advance(int64_t h, int chip, bool tie);
    // Tells the sink what became of a note of a chip channel.
    void Settle(int chip, int pitch, int64_t timeMs, COrvaNoteOutcome::Kind kind);
    // The same for the note the channel took and has not yet sounded.
    void SettleTaken(int chip, COrvaNoteOutcome::Kind kind);
    // Appends bytes to the image; fails with -11 when the sink refuses
    // them and with -12 before the image outgrows its length word.
    void WriteImage(const void* bytes, uint32_t n);
    void WriteWord(uint8_t first, uint8_t second);

    // ---- hooks of the readers ----
    // Before each event of a scanned sequence (position and time in ms).
    virtual void BeforeScanEvent(int track, int64_t position, int64_t timeMs) { (void)track; (void)position; (void)timeMs; }
    // An exclusive message met while scanning a sequence.
    virtual void ScanExclusive(const Event& event) = 0;
    // Whether a note counts for its channel's pitch range.
    virtual bool CountsForRange(int64_t timeMs, uint32_t gate) const { (void)timeMs; (void)gate; return true; }
    // Whether a note (gate above 0) is scheduled.
    virtual bool AcceptNote(const Channel& channel, int pitch, int64_t timeMs) { (void)channel; (void)pitch; (void)timeMs; return true; }
    virtual const StepTable& Table() const = 0;
    // The first schedule call of a run (step h) for a note on a chip channel.
    virtual void FirstCall(int chip, int64_t h) = 0;
    // The step up to which the final flush advances; -1 for nothing.
    virtual int64_t FlushTarget() = 0;
    // What a scheduled note leaves in its chip channel.
    virtual void AfterNote(int chip, int64_t timeMs, int64_t gateMs, int64_t h, uint8_t noteByte, bool tie) = 0;
    // Emits the word of a chip channel: len (0 for the candidates that do
    // not win the step) and gate capped to the table, the candidates' new
    // common time.
    virtual void EmitWord(int chip, int len, int gate, int64_t newTime, bool winner) = 0;

    COrvaReaderHost* m_host = nullptr;
    COrvaImageSink* m_sink = nullptr;

    int64_t m_position = 0;
    uint32_t m_mmmdSize = 0;
    Track m_tracks[kTracks];
    Channel m_channels[kMaxChannels];
    int m_channelCount = 0;
    ChipChannel m_chips[kMaxChannels];
    int m_lastChip = -1;
    bool m_firstNote = true;
    bool m_tempoFound = false;
    int m_tempoCode = 0;
    uint32_t m_written = 0;
    NoteOutOfRange m_outOfRange;
};
