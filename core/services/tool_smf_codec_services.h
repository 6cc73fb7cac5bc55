#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/document/density_samples.h"
#include "core/chunks/midi_item.h"
#include "core/services/notes_left_out.h"
#include "core/services/voice_change_lines.h"

class CByteStream;
class CContentsInfo;
class CGvScriptSet;
class CSetupData;
class CZR1Doc;

// The tool SMF codec as the song document uses it: loaded with the song, it
// writes the song's tool SMF image, or it reads an image and reports the
// song's event density; it also measures the stream-PCM load of what it
// wrote. The codec lives in the file formats layer above the model, which
// installs a factory at start-up; tests install a fake.
class IToolSmfCodec {
public:
    virtual ~IToolSmfCodec() = default;

    // ---- inputs of a write, in this order; each 1 ----
    virtual int SetContentsInfo(const CContentsInfo& info) = 0;
    virtual int SetSetupData(const CSetupData& setup) = 0;
    virtual int SetTimebaseMicros(uint32_t micros) = 0;
    virtual int SetTimebaseMs(uint32_t ms) = 0;
    virtual int SetBeatsPerMeasure(int beats) = 0;
    virtual int SetGvScriptSet(const CGvScriptSet& set) = 0;
    // The window of the density analysis of a read, ms.
    virtual int SetDensityWindow(uint32_t ms) = 0;

    // ---- conversions ----
    // Appends the image of the two item lists to output; 1, or 0 with the
    // failure code in *result (the image is then not appended). A part
    // table (16 channels' Tunlet parts) with output mode 1 splits the image
    // into part images; any output mode but 1 also measures the stream-PCM
    // load.
    virtual int ConvertToZR3Native(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems,
                                   uint32_t* result, const uint8_t* partTable, uint8_t outputMode) = 0;
    // Reads an image into the codec; 1, or 0 or a negative code. A refusal
    // of what the image holds leaves its code in *result:
    // kReadTooManyVoices for more voice declarations than a song holds.
    static constexpr uint32_t kReadTooManyVoices = 0x80000003;
    virtual int ConvertFromZR3Native(CByteStream& image, uint32_t* result, int takeGvSet, int dropHighNotes) = 0;
    // After a read: per channel (0-15), the note-ons it did not take in, as
    // keys the song cannot hold (keys 115 to 127 when high notes are dropped,
    // above 110 on a user drum channel).
    virtual const std::map<int, CNotesLeftOut>& GetNotesNotRead() const = 0;
    // A value of 0 of what times a song, which a read does not keep: its
    // tick, and the value in force there instead (the one before it).
    struct ZeroTiming {
        uint32_t tick = 0;
        uint32_t kept = 0;
        bool operator==(const ZeroTiming&) const = default;
    };
    // After a read of an image of division 0, which its tick length times:
    // its tick lengths of 0 (FF 51 holding 0), each read as the tick length
    // before it (at the start, that of an image stating none), in
    // microseconds.
    virtual const std::vector<ZeroTiming>& GetZeroTickLengths() const
    {
        static const std::vector<ZeroTiming> kNone;
        return kNone;
    }
    // After a read of an image with a division, which its tempo messages
    // time: its tempo messages of 0, each left out so that the tempo before
    // it goes on (at the start, the default tempo or the image's own tempo
    // at tick 0), in microseconds a quarter note.
    virtual const std::vector<ZeroTiming>& GetZeroTempos() const
    {
        static const std::vector<ZeroTiming> kNone;
        return kNone;
    }
    // After a read: each program change whose voice the read changed (a
    // drum set above 9 read as set 2, the melody bank's LSB 10 as LSB 1),
    // with the bank and program the image selects and those read.
    virtual const std::vector<VoiceChangeOfSong>& GetVoiceChangesRead() const
    {
        static const std::vector<VoiceChangeOfSong> kNone;
        return kNone;
    }
    // After a write: per channel (0-15), the note-ons tied into a sounding
    // note of their key once the writer's cap of sounding notes was
    // reached, with their keys.
    virtual const std::map<int, CNotesLeftOut>& GetNotesTiedAtCap() const
    {
        static const std::map<int, CNotesLeftOut> kNone;
        return kNone;
    }
    // After a write: per channel (0-15), the key and channel pressure
    // messages the image does not hold, by status kind (An, Dn).
    virtual const CMessagesLeftOut& GetPressureLeftOut() const
    {
        static const CMessagesLeftOut kNone;
        return kNone;
    }
    // After a write refused for a program change over a sounding note: the
    // channel (0..15), the item's tick and its time in milliseconds as the
    // written image times it, both from the start of the items (the play
    // range's); false after any other outcome.
    virtual bool GetProgramFailure(int& channel, uint32_t& tick, uint64_t& timeMs) const
    {
        channel = -1;
        tick = 0;
        timeMs = 0;
        return false;
    }

    // ---- outputs ----
    virtual CContentsInfo& GetContentsInfo() = 0;
    // The RAM total of the last write.
    virtual uint32_t GetResult() const = 0;
    virtual uint32_t GetDensityTotalBytes() const = 0;
    virtual uint32_t GetDensityDurationMs() const = 0;
    virtual uint32_t GetMaxDensity() const = 0;
    // The time in ms of the maximum density.
    virtual uint32_t GetDensityFigure3() const = 0;
    // The GV channel's notes are closer than the handsets allow.
    virtual uint32_t GetDensityGvFlag() const = 0;
    // The density analysis failed.
    virtual int GetDensityError() const = 0;
    virtual uint32_t GetStmPeakRate() const = 0;
    // The time in ms of the peak stream-PCM rate.
    virtual uint32_t GetStmFigure2() const = 0;
    // 0 for a list that holds samples; else appends copies and answers 1.
    virtual int CopyDensitySamples(CDensitySampleList& out) const = 0;
    virtual int CopyStmSizeSamples(CStmSizeSampleList& out) const = 0;

    // ---- the song of a read, and the part images of a split write ----
    // The decoded channel items and stream-PCM items; the codec owns them.
    virtual CMidiItemList& GetItemList() = 0;
    virtual CMidiItemList& GetPcmItemList() = 0;
    // The decoded setup data: voices, waves, basic waveforms, channel bytes.
    virtual CSetupData& GetSetupData() = 0;
    virtual uint32_t GetTimebaseMicros() const = 0;
    virtual uint32_t GetTimebaseMs() const = 0;
    // Quarter notes per minute.
    virtual int GetTempo() const = 0;
    virtual uint32_t GetDivision() const = 0;
    virtual int GetBeatsPerMeasure() const = 0;
    // Assigns the decoded GV-Script set; 1.
    virtual int CopyGvScriptSetTo(CGvScriptSet& set) const = 0;
    // Appends the image of part 1..4 of a split write; 1.
    virtual int GetPartImage(int part, CByteStream& stream) const = 0;
};

class IToolSmfCodecFactory {
public:
    virtual ~IToolSmfCodecFactory() = default;
    // A fresh codec for one conversion of the document it is given (the
    // codec consults it for the song's parts, notes and GV set); null when
    // there is none.
    virtual std::unique_ptr<IToolSmfCodec> CreateCodec(CZR1Doc& document) = 0;
};

// The installed factory. Until the formats layer (or a test) installs one, a
// stand-in makes no codec: every image the model would write or read fails,
// and no figure is reported that was not measured.
IToolSmfCodecFactory& ToolSmfCodecs();
void InstallToolSmfCodecs(IToolSmfCodecFactory* factory); // null restores the stand-in

// In a batch run, after a write of `song` the codec refused for a program
// change over a sounding note: the line that says where that program change
// is, at its time in the song (SongTickTimeText).
void SayProgramFailurePlace(const IToolSmfCodec& codec, const CZR1Doc& song);
