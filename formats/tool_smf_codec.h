#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/document/density_samples.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/pointer_array.h"
#include "core/chunks/setup_data.h"
#include "core/services/modes.h"
#include "core/services/tool_smf_codec_services.h"
#include "formats/cnv_interface.h"

class CVoiceItem;
class CZR1Doc;

// Carries one song between the document model and the tool SMF image
// (formats/tool_smf_image.h). A caller makes a codec for one conversion and
// either loads it with the song (contents information, setup data, tick
// length, GV-Script set) and writes the image with ConvertToZR3Native, or
// reads an image with ConvertFromZR3Native and takes the item lists, setup
// data, timing and density figures out.
//
// The codec mode comes from the contents class at construction and selects
// the rules of the writer and the reader. A few of those rules ask the song
// document (the Tunlet parts of its voices, its load kind, its GV-Script
// set): the codec consults the document it was given, and without one it
// answers as for a song without parts, notes or GV set.
//
// The writer lives in tool_smf_writer.cpp, its filter of the part images in
// tool_smf_part_voices.cpp, the reader in tool_smf_reader.cpp.
class CToolSmfCodec : public IToolSmfCodec {
public:
    static constexpr int kVoiceWaveBuffers = 128;     // by wave number 0..127
    static constexpr int kStreamWaveBuffers = 49;     // entry n - 1 serves wave id n
    static constexpr int kPartImages = 4;
    static constexpr uint32_t kDefaultTickLength = 1042;   // µs per tick without FF 51
    static constexpr uint32_t kDefaultDensityWindowMs = 1000;

    // ---- result word: writer warnings and failures ----
    static constexpr uint32_t kWarnNoteOverStop = 0x40;        // codec mode 3
    static constexpr uint32_t kWarnStreamInterval = 0x80;      // codec mode 3
    static constexpr uint32_t kWarnPairedSyncChannel = 0x100;  // codec mode 3
    static constexpr uint32_t kFailRamOverflow = 0x80000001;
    static constexpr uint32_t kFailProgramOnSounding = 0x80000002;
    // ---- result word: reader warnings and failures ----
    static constexpr uint32_t kWarnBankAdjusted = 0x1;
    static constexpr uint32_t kWarnStartStopAdded = 0x2;
    static constexpr uint32_t kWarnDuplicateMarks = 0x4;
    static constexpr uint32_t kWarnInvalidMessage = 0x8;
    static constexpr uint32_t kWarnTempoAdjusted = 0x10;
    static constexpr uint32_t kWarnRateAdjusted = 0x20;
    static constexpr uint32_t kWarnProgramOnSounding = 0x200;
    static constexpr uint32_t kFailMasterVolume = 0x80000000;
    static constexpr uint32_t kFailStopBeforeStart = 0x80000001;
    static constexpr uint32_t kFailTooManyVoices = 0x80000003;

    // Reads the contents class once for the codec mode. `document` is the
    // song the rules that need one consult (may be null); it must outlive
    // the codec.
    explicit CToolSmfCodec(CZR1Doc* document = nullptr);
    ~CToolSmfCodec() override;
    CToolSmfCodec(const CToolSmfCodec&) = delete;
    CToolSmfCodec& operator=(const CToolSmfCodec&) = delete;

    // 1..7: contents classes 1 and 7 give 1, 2 and 8 give 2, 3..6 their own
    // number, 10 gives 7, any other 2.
    int GetMode() const { return m_mode; }
    static int ModeOfContentsClass(ContentsClass contentsClass);

    // ---- inputs of a write (each 1) ----
    int SetContentsInfo(const CContentsInfo& info) override;
    // Owned copies of the voices, waves and basic waveforms.
    int SetSetupData(const CSetupData& setup) override;
    int SetTimebaseMicros(uint32_t micros) override { m_tickLength = micros; return 1; }
    int SetTimebaseMs(uint32_t ms) override { m_tickLengthMs = ms; return 1; }
    int SetBeatsPerMeasure(int beats) override { m_beatsPerMeasure = beats; return 1; }
    // Takes the set by the contents class; reads the codec's contents type,
    // so it comes after SetContentsInfo.
    int SetGvScriptSet(const CGvScriptSet& set) override;
    int SetDensityWindow(uint32_t ms) override { m_densityWindowMs = ms; return 1; }
    uint32_t GetDensityWindow() const { return m_densityWindowMs; }
    int SetTimebase(uint32_t division) { m_division = division; return 1; }
    int SetTextCodeType(uint8_t code) { m_textCodeType = code; return 1; }
    uint8_t GetTextCodeType() const { return m_textCodeType; }

    // ---- conversions ----
    // Appends the image of the two lists (channel events, stream-PCM events)
    // to `output`. 1, or 0: with 0x80000001 (RAM) or 0x80000002 (program
    // change on a sounding note) stored in *result, or with *result as it was
    // for any other failure. Warning bits are ORed into *result either way.
    // With output mode 1 and a part table (16 channels' Tunlet parts 1..4)
    // the image is rewritten for the parts and split into part images; any
    // output mode but 1 also measures the stream-PCM load.
    int ConvertToZR3Native(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems, uint32_t* result,
                           const uint8_t* partTable, uint8_t outputMode) override;
    // The same from lists the caller owns, whose items are deleted as soon
    // as the image is written (before it is filtered, split or measured),
    // so that a long song's items and the image's later copies never take
    // memory at the same time. When writing the image fails, the lists
    // stay whole.
    int ConvertToZR3Native(CByteStream& output, COwnedItemLists& lists, uint32_t* result, const uint8_t* partTable,
                           uint8_t outputMode);
    // Reads the image from its position to its end into the codec. 1; 0 for
    // malformed framing or a failure code (then stored in *result); -108 when
    // memory runs out or -48 for an item that runs past its block.
    int ConvertFromZR3Native(CByteStream& image, uint32_t* result, int takeGvSet, int dropHighNotes) override;
    const std::map<int, CNotesLeftOut>& GetNotesNotRead() const override { return m_notesNotRead; }
    const std::vector<VoiceChangeOfSong>& GetVoiceChangesRead() const override { return m_voiceChangesRead; }
    const std::vector<ZeroTiming>& GetZeroTickLengths() const override { return m_zeroTickLengths; }
    const std::vector<ZeroTiming>& GetZeroTempos() const override { return m_zeroTempos; }
    const std::map<int, CNotesLeftOut>& GetNotesTiedAtCap() const override { return m_notesTiedAtCap; }
    const CMessagesLeftOut& GetPressureLeftOut() const override { return m_pressureLeftOut; }

    // The two lists in writing order: channel items and stream-PCM items each
    // keep their order, and at equal ticks the channel items come first.
    static int MergeEventLists(const CMidiItemList& items, const CMidiItemList& pcmItems, CItemArray& out);
    // Calls visit(CMidiItem*) for the items in MergeEventLists's order,
    // walking the lists in place.
    template <class Visit>
    static void ForEachMerged(const CMidiItemList& items, const CMidiItemList& pcmItems, Visit&& visit);
    // Flags (flag byte 1) every pan control change for which a later item of
    // the array at the same tick carries the same three bytes, so that of a
    // run of equal pan messages only the last is written.
    static int checkMidiList(CItemArray& items);
    // The same over the merged order of the two lists, without the array.
    static void checkMidiLists(const CMidiItemList& items, const CMidiItemList& pcmItems);
    // The event-density scan of an image with the codec's window; 1, or 0
    // with the failure flag set (the figures stay as they were).
    int AnalyseDensity(const uint8_t* image, std::size_t size);

    // Appends a song-information item body: the 16-bit big-endian length and
    // the text, converted by the code type (0x23 UTF-8, 0x20 UTF-16) when
    // `convert` is set. 0, with nothing appended, when the conversion fails
    // or the value does not fit the 16-bit length.
    static int WriteInfoItem(CByteStream& stream, std::string_view text, uint8_t codeType, bool convert);
    // Appends the ZR-5 form of a voice definition; false when it cannot be
    // packed.
    static bool WriteVoiceDefZR5(CByteStream& stream, const CVoiceItem& voice);
    // Rewrites an image (format 0 or 1) for the Tunlet part split: bank
    // selects brought into the user banks and the notes of voices that no
    // part plays dropped; what the parts lose is counted (the Get...Part...
    // answers below). The new image is appended to `destination`; its
    // length, or 0 on failure.
    int FilterPartVoices(const uint8_t* image, std::size_t size, CByteStream& destination);

    // Reads one ZR-5 voice definition (the bytes after F0 and its length,
    // `length` of them) into the next voice slot. 1; 0 when the slot would be
    // the 129th (0x80000003 stored).
    int ReadVoiceDefZR5(const uint8_t* message, uint32_t length, int& voiceCounter, uint32_t* result);
    // One text of an information block: a 16-bit big-endian length and the
    // bytes, converted by the codec's text code type when `convert` is set
    // and cut to `maximum` bytes on a character boundary. 1 with the text in
    // `out`; 0 (out empty) when nothing results. Throws -48 for a length
    // beyond `end`.
    int ReadInfoItem(const uint8_t*& cursor, const uint8_t* end, std::string& out, std::size_t maximum,
                     bool convert) const;
    // One text of the contents-information field list: the bytes up to the
    // next unescaped comma (consumed) or `end`; "\," and "\\" stand for the
    // character, and the second byte of a double-byte character is never a
    // separator. Converted and cut as ReadInfoItem.
    int ReadTextField(const uint8_t*& cursor, const uint8_t* end, std::string& out, std::size_t maximum,
                      bool convert) const;

    // ---- outputs ----
    CContentsInfo& GetContentsInfo() override { return m_contentsInfo; }
    CSetupData& GetSetupData() override { return m_setupData; }
    CMidiItemList& GetItemList() override { return m_items; }
    CMidiItemList& GetPcmItemList() override { return m_pcmItems; }
    const CGvScriptSet& GetGvScriptSet() const { return m_gvScriptSet; }
    uint32_t GetTimebaseMicros() const override { return m_tickLength; }
    uint32_t GetTimebaseMs() const override { return m_tickLengthMs; }
    int GetTempo() const override { return m_tempo; }
    uint32_t GetDivision() const override { return m_division; }
    int GetBeatsPerMeasure() const override { return m_beatsPerMeasure; }
    uint32_t GetResult() const override { return m_ramTotal; }
    // After a write refused for a program change over a sounding note: the
    // channel (0..15), the item's tick and its time in milliseconds as the
    // image times it, from the start of the items; false after any other
    // outcome.
    bool GetProgramFailure(int& channel, uint32_t& tick, uint64_t& timeMs) const override
    {
        channel = m_programFailChannel;
        tick = m_programFailTick;
        timeMs = m_programFailMs;
        return m_programFailChannel >= 0;
    }
    // Appends the image of part 1..4 to the stream; 1 (other numbers do
    // nothing).
    int GetPartImage(int part, CByteStream& stream) const override;
    // As GetPartImage, but the part's bytes move to an empty stream instead
    // of being copied, and the codec no longer holds them.
    void TakePartImage(int part, CByteStream& stream);
    // After a write split into parts: the note-ons the parts play (a ZR-3
    // drum note whose key has no voice in its part plays on the voice of the
    // nearest key its channel holds), and per channel the note-ons left out
    // because no part plays their voice, with their keys; and those left out
    // because the ZR-5 library has no voice for their drum key (outside 35
    // to 81); and the note-ons of channels that no part holds.
    int GetPartNotesWritten() const { return m_partNotesWritten; }
    const std::map<int, CNotesLeftOut>& GetPartNotesLost() const { return m_partNotesLost; }
    const std::map<int, CNotesLeftOut>& GetPartDrumKeysLost() const { return m_partDrumKeysLost; }
    const std::map<int, CNotesLeftOut>& GetChannelNotesOutsideParts() const { return m_channelNotesOutsideParts; }
    // And per channel the note-ons the converter library leaves out as it
    // plays one note-on of a channel at a tick (the last), with their keys.
    const std::map<int, CNotesLeftOut>& GetPartChordNotes() const { return m_partChordNotes; }
    // And those the library plays no step of, as they end where they start.
    const std::map<int, CNotesLeftOut>& GetPartEmptyNotes() const { return m_partEmptyNotes; }
    // And per channel the note-ons the converter library ties into a note
    // of their channel that sounds at the key they are written at (a ZR-3
    // drum note whose key has no voice of its own is written at the key of
    // the voice it plays on), with their own keys.
    const std::map<int, CNotesLeftOut>& GetNotesTiedInParts() const { return m_notesTiedInParts; }
    // And per channel a part holds, the controller messages a Tunlet file
    // does not hold, by controller number (those of a pitch-bend range of 0
    // to 24 semitones and the bank selects, which it holds as its voices,
    // are not among them).
    const CMessagesLeftOut& GetPartControllersLeftOut() const { return m_partControllersLeftOut; }
    // And in chip mode ZR-3, whose Tunlet files hold no velocity, per channel
    // the velocities of the notes the parts write as notes of their own
    // (velocity -> notes).
    const std::map<int, std::map<int, int>>& GetPartVelocities() const { return m_partVelocities; }
    // And the program changes of a drum set above 10 (bank 125), which the
    // image gives the converter library as drum set 0, the set its file
    // plays: those of channels a part holds that a written note follows,
    // with the image's tick, the song's bank and program and drum set 0.
    const std::vector<CnvVoiceChange>& GetPartDrumSetsChanged() const { return m_partDrumSetsChanged; }
    // The velocity at which the ZR-3 library plays every note of a Tunlet
    // file, as it reads one back.
    static constexpr int kZr3TunletVelocity = 100;

    uint32_t GetDensityTotalBytes() const override { return m_densityTotalBytes; }
    uint32_t GetDensityDurationMs() const override { return m_densityDurationMs; }
    uint32_t GetMaxDensity() const override { return m_densityPeak; }
    uint32_t GetDensityFigure3() const override { return m_densityPeakTimeMs; }
    uint32_t GetDensityGvFlag() const override { return m_densityGvFlag; }
    int GetDensityError() const override { return m_densityError; }
    uint32_t GetStmPeakRate() const override { return m_stmPeakRate; }
    uint32_t GetStmFigure2() const override { return m_stmPeakTimeMs; }
    int CopyDensitySamples(CDensitySampleList& out) const override;
    int CopyStmSizeSamples(CStmSizeSampleList& out) const override;
    int CopyGvScriptSetTo(CGvScriptSet& set) const override;

private:
    class Writer;
    class Reader;

    struct StreamWaveBuffer {
        std::vector<uint8_t> data;
        uint16_t rate = 0;
        bool started = false;
    };

    CZR1Doc* m_document;
    CContentsInfo m_contentsInfo;
    CSetupData m_setupData;
    CMidiItemList m_items;
    CMidiItemList m_pcmItems;
    uint32_t m_tickLength = kDefaultTickLength;
    int m_tempo = 120;
    uint32_t m_division = 480;
    int m_beatsPerMeasure = 4;
    std::vector<uint8_t> m_voiceWaves[kVoiceWaveBuffers];
    StreamWaveBuffer m_streamWaves[kStreamWaveBuffers];
    uint32_t m_tickLengthMs = 0;
    uint32_t m_ramTotal = 0;
    int m_programFailChannel = -1;
    int m_partNotesWritten = 0;
    std::map<int, CNotesLeftOut> m_partNotesLost;
    std::map<int, CNotesLeftOut> m_partDrumKeysLost;
    std::map<int, CNotesLeftOut> m_channelNotesOutsideParts;
    std::map<int, CNotesLeftOut> m_partChordNotes;
    std::map<int, CNotesLeftOut> m_partEmptyNotes;
    std::map<int, CNotesLeftOut> m_notesTiedInParts;
    CMessagesLeftOut m_partControllersLeftOut;
    std::map<int, std::map<int, int>> m_partVelocities;
    std::vector<CnvVoiceChange> m_partDrumSetsChanged;
    std::map<int, CNotesLeftOut> m_notesNotRead;
    std::vector<VoiceChangeOfSong> m_voiceChangesRead;
    std::vector<ZeroTiming> m_zeroTickLengths;
    std::vector<ZeroTiming> m_zeroTempos;
    std::map<int, CNotesLeftOut> m_notesTiedAtCap;
    CMessagesLeftOut m_pressureLeftOut;
    uint32_t m_programFailTick = 0;
    uint64_t m_programFailMs = 0;
    // Both ConvertToZR3Native: `written`, when given, owns the lists and
    // loses their items once the image is written.
    int WriteNative(CByteStream& output, CMidiItemList& items, CMidiItemList& pcmItems, uint32_t* result,
                    const uint8_t* partTable, uint8_t outputMode, COwnedItemLists* written);
    CByteStream m_partImages[kPartImages];
    uint32_t m_densityTotalBytes = 0;
    uint32_t m_densityDurationMs = 0;
    uint32_t m_densityPeak = 0;
    uint32_t m_densityPeakTimeMs = 0;
    uint32_t m_densityGvFlag = 0;
    CDensitySampleList m_densitySamples;
    uint32_t m_densityWindowMs = kDefaultDensityWindowMs;
    int m_densityError = 0;
    int m_mode;
    uint32_t m_stmPeakRate = 0;
    uint32_t m_stmPeakTimeMs = 0;
    CStmSizeSampleList m_stmSamples;
    uint8_t m_textCodeType = 0;
    CGvScriptSet m_gvScriptSet;
};

// Whether a voice of the setup has a sound to write: a PCM voice needs its
// wave (its own bytes, a ROM wave or the AL noise). The writer writes no
// other, and the part filter takes no ZR-3 drum pitch from another.
bool ToolSmfVoiceHasSound(const CVoiceItem& voice);

template <class Visit>
void CToolSmfCodec::ForEachMerged(const CMidiItemList& items, const CMidiItemList& pcmItems, Visit&& visit)
{
    // `a` is the next channel item, `b` the next stream-PCM item, null once
    // its list is done.
    CMidiItemListIter channelIt(items);
    CMidiItemListIter streamIt(pcmItems);
    CMidiItem* a = nullptr;
    CMidiItem* b = nullptr;
    if (!channelIt.Step(a)) a = nullptr;
    if (!streamIt.Step(b)) b = nullptr;
    uint32_t s = a ? a->m_tick : 0;
    while (a || b) {
        while (b) {
            if (b->m_tick >= s && a) break;
            visit(b);
            if (!streamIt.Step(b)) b = nullptr;
        }
        while (a) {
            if (a->m_tick > s) {
                s = a->m_tick;
                break;
            }
            visit(a);
            if (!channelIt.Step(a)) a = nullptr;
        }
    }
}
