#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/chunks/byte_stream.h"
#include "core/document/contents_info.h"
#include "core/document/density_samples.h"
#include "core/document/edit_history.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/link_list.h"
#include "core/chunks/midi_event.h"
#include "core/chunks/midi_item.h"
#include "core/chunks/named_block.h"
#include "core/chunks/setup_data.h"
#include "core/document/song_figures.h"
#include "core/document/song_import.h"
#include "core/document/program_changes_left_out.h"
#include "core/document/song_load_losses.h"
#include "core/document/song_gv_scripts.h"
#include "core/document/song_channels.h"
#include "core/document/song_checks.h"
#include "core/document/song_events.h"
#include "core/document/song_part_host.h"
#include "core/document/song_timing.h"
#include "core/document/song_voice_map.h"
#include "core/document/song_voice_use.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "core/voices/stream_pcm_slots.h"
#include "core/voices/voice_assign_map.h"

class CArchive;
class IToolSmfCodec;

// Four words that nothing but construction and reset write (all 0); the Score
// Window and the ZR-2 image builder copy them out.
struct CStateBlock {
    int32_t words[4] = {0, 0, 0, 0};
};

// The arguments of a save's image build.
struct COrvaBuildOptions {
    int interactive = 1;   // handed on; no builder reads it
    std::string name;      // handed on; no builder reads it
    int timebase = 1;      // ZR-3/ZR-5 sequence step: 4, 5, 10 or 20 ms (others count as 4)
    int compress = 0;      // not 0: the converter compresses
    int dvxOption = 0;     // the save dialog's DVX choice; no effect on the image
};

// The one song document: event lists, time base and tempo, voices of the
// channels, stream-PCM waves, contents information, setup data, marker points,
// play range and the flags that say what changed. Used on the user-interface
// thread; the ZR-1 playback thread only reads the channel events, the marker points,
// the play range, the time conversion and the setup block while it plays, and
// every change of the events or the time (the reset and the end of the
// document too) first stops it (the gate of CSongEvents).
class CZR1Doc : private ISongDocumentHost {
public:
    static constexpr int kChannels = 16;
    static constexpr int kMarkerKinds = 10;
    static constexpr int kVamEntries = 512;
    static constexpr int kBasicWaveSlots = 32;
    static constexpr int kOutputImages = 4;

    CZR1Doc();
    virtual ~CZR1Doc();
    CZR1Doc(const CZR1Doc&) = delete;
    CZR1Doc& operator=(const CZR1Doc&) = delete;

    // ---- lifecycle and file ----
    virtual void Serialize(CArchive& archive);
    // The reset: everything back to a new song of the current chip mode.
    virtual void DeleteContents();
    // Stores the full path; 0 when it cannot be resolved (the old path stays).
    virtual int SetPathName(const std::string& path);
    const std::string& GetPathName() const { return m_path; }
    // Resets and loads a file through Serialize; 1, or 0 (document reset) when
    // the file is empty, unreadable or its load fails.
    virtual int OnOpenDocument(const std::string& path);
    // Writes the output images to the path (one file per Tunlet part);
    // 1 after writing, 0 after a file error.
    virtual int OnSaveDocument(const std::string& path);
    // The files the last save wrote, in the order written (the Tunlet parts
    // after the first); a save that failed part-way lists what it did write.
    const std::vector<std::string>& GetSavedFiles() const { return m_savedFiles; }
    int OpenWithOptions(const std::string& path, int channelMask, int timebaseOption);
    int OpenOrvaWithOptions(const std::string& path, int option, int compress);
    // Chip mode ZR-1, ZR-2, ZR-3 or ZR-5 sets the channel and slot counts;
    // a value that is no chip mode changes nothing. Always 1.
    int SetChipMode(ChipMode mode);

    // ---- change tracking ----
    // kind 0: an edit (unsaved, device image stale); 3: saved; 4: device image
    // sent; any other value is ORed into the flags. Each call drops the kept
    // edit command unless that command is running.
    void SetModified(int kind);
    int IsModified(int mask) const { return m_changeFlags & mask; }
    void ClearModified() { m_changeFlags = 0; }
    // A notice about the song (what a build of it leaves out) is said once
    // until the song changes: true only the first time a text is taken.
    bool TakeNotice(const std::string& text) { return m_notices.insert(text).second; }
    // What the chip-mode-1/2 load of a Standard MIDI File left out or
    // changed, for the files written of the song to name.
    const CSongLoadLosses& GetLoadLosses() const { return m_loadLosses; }

    // ---- accessors ----
    // The song's channel events and its stream-PCM events, to read (their
    // events too: an event is changed only through the Edit lists).
    const CMidiEventList& GetMidiList() const { return m_events.List(); }
    const CMidiEventList& GetMidiListPCM() const { return m_events.PcmList(); }
    // The same to change: each first stops a player that walks them from
    // its own thread (the gate of CSongEvents).
    CMidiEventList& EditMidiList() { return m_events.EditList(); }
    CMidiEventList& EditMidiListPCM() { return m_events.EditPcmList(); }
    // An event of either list, found by reading, to change in place; null
    // when neither list holds it (CSongEvents::EditEvent).
    CMidiEvent* EditEvent(const CMidiEvent& event) { return m_events.EditEvent(event); }
    CMidiEventList& GetLoadList() { return m_loadList; }
    CObjectList& GetObjectList() { return m_objectList; }
    int GetChannelCount() const { return m_channelCount; }
    int GetVoiceSlotCount() const { return m_voiceSlotCount; }
    int GetBasicWaveSlotCount() const { return m_basicWaveSlotCount; }
    int GetDivision() const { return m_events.Timing().GetLoadDivision(); }
    int GetSongDivision() const { return m_events.Timing().GetDivision(); }
    int GetTempo() const { return m_events.Timing().GetTempo(); }
    int SetTempo(int tempo);
    int GetTimebaseMicros() const { return m_events.Timing().GetTimebaseMicros(); }
    // Refuses 0 and values above 0xFFFFFF with 0.
    int SetTimebaseMicros(int micros);
    int GetTimebaseMs() const { return m_events.Timing().GetTimebaseMs(); }
    int GetUsableChannelCount() const { return m_usableChannels; }
    // The bank (MSB) the song starts a channel the chip plays in: the one
    // the load noted where the files hold no such bank and the channel keeps
    // the voice the load gave it, else the set-up's.
    int GetSongStartBank(int channel) const;
    int GetSetupVoiceCount() const { return m_setupVoiceCount; }
    int GetLoadChannelMask() const { return m_loadChannelMask; }
    int GetTimebaseOption() const { return m_events.Timing().GetTimebaseOption(); }
    int GetBeatsPerMeasure() const { return m_events.Timing().GetBeatsPerMeasure(); }
    int IsLoading() const { return m_loading; }
    int SetLoading(int flag) { m_loading = flag; return 1; }
    int IsImageReady() const { return m_imageReady; }
    int GetReportFlag() const { return m_reportFlag; }
    void SetReportFlag(int flag) { m_reportFlag = flag; }
    int SetCompress(int compress) { m_compress = compress; return 1; }
    int GetCompress() const { return m_compress; }
    int SetOptionWord(int word) { m_optionWord = word; return 1; }
    int GetOptionWord() const { return m_optionWord; }
    void SetPartVoicesFlag(int flag) { m_partVoicesFlag = flag; }
    int GetPartVoicesFlag() const { return m_partVoicesFlag; }
    void SetLoadKind(int kind) { m_loadKind = kind; }
    int GetLoadKind() const { return m_loadKind; }
    bool IsLoadedFromSmf() const { return m_loadKind == 5; }
    bool IsLoadKind3() const { return m_loadKind == 3; }
    void CopyStateBlock(CStateBlock& out) const { out = m_stateBlock; }
    int GetChannelScratch(int channel) const { return channel >= 0 && channel < kChannels ? m_channelScratch[channel] : 0; }
    int GetMarkerQ00Tick() const { return m_q00Tick; }
    int GetMarkerQ0FTick() const { return m_q0fTick; }
    // The start offset while the transport's play state is 1, else 0.
    int GetStartOffsetMs() const;
    int CheckImageLists(const CMidiEventList& list, const CMidiEventList& setup) { (void)list; (void)setup; return 1; }
    int GetLoadMessages() const { return m_loadMessages; }
    void SetLoadMessages(int on) { m_loadMessages = on; }
    int GetZR1LoadTempoOption() const { return m_zr1LoadTempoOption; }
    void SetZR1LoadTempoOption(int option) { m_zr1LoadTempoOption = option; }
    int GetRedecodeFlag() const { return m_redecode; }
    void SetRedecodeFlag(int flag) { m_redecode = flag; }
    int GetConverterReportWord() const { return m_convReportWord; }
    // The 4-byte report of a converter library (query 4) as the word the
    // library wrote, in the machine's byte order; the report bar shows it.
    void SetCnvReportValue(const uint8_t report[4]) { std::memcpy(&m_convReportWord, report, sizeof m_convReportWord); }
    int GetEditLock() const { return m_channels.GetEditLock(); }
    int GetOutputSize() const { return m_figures.GetOutputSize(); }
    int GetGvChannel() const { return m_gvChannel; }
    int GetAlShareMode() const { return m_alShareMode; }
    int GetUpperRangeFlag() const { return m_upperRange; }
    void SetUpperRangeFlag(int flag) { m_upperRange = flag; }
    CByteStream* GetOutputImage(int index) { return index >= 0 && index < kOutputImages ? m_images[index].get() : nullptr; }

    // ---- output images (the handset file of a save) ----
    // Rebuilds the four output images from scratch and runs the builder the
    // contents class chooses; 1 when it wrote its image, 0 otherwise.
    int MakeOrvaImages(const COrvaBuildOptions& options);
    // The GV map change flags (CSongGvScripts::SetMapState).
    void SetGVMapState(int kind, int value) { m_gvScripts.SetMapState(kind, value); }
    int GetGVMapState(int kind) const { return m_gvScripts.GetMapState(kind); }

    // Language code of new song information from the user's language:
    // Chinese 3; German, English, Spanish, French, Italian, Portuguese 1;
    // Japanese 0; Korean 2; anything else 255.
    static int GetUserLanguageCode();

    // ---- voice assign map (the entry operations: CSongVoiceMap) ----
    CVoiceAssignMap& GetVoiceAssignMap() { return m_vam; }
    const CVoiceAssignMap& GetVoiceAssignMap() const { return m_vam; }
    bool IsVamPcmVoice(int i) const { return m_vam.IsPcmVoice(i); }
    int GetVamBankMSB(int i) const { return m_vam.GetBankMSB(i); }
    int GetVamBankLSB(int i) const { return m_vam.GetBankLSB(i); }
    int GetVamProgram(int i) const { return m_vam.GetProgram(i); }
    int GetVamDrumKey(int i) const { return m_vam.GetDrumKey(i); }
    CVoiceItem* GetVamVoiceItem(int i) { return m_vam.GetVoiceItem(i); }
    int GetVamZr1Voice(uint8_t* dest, int i) const { return m_vam.GetZr1Voice(dest, i); }
    int GetVamZr2Voice(CZR2FmVoice& dest, int i) const { return m_vam.GetZr2Voice(dest, i); }
    CZR2FmVoice* GetVamZr2VoicePtr(int i) { return m_vam.GetZr2VoicePtr(i); }
    int GetVamMelodyCount() const { return CVoiceAssignMap::GetMelodyCount(); }
    int GetVamRangeEnd() const { return CVoiceAssignMap::GetRangeEnd(); }
    int ResetVamEntry(int i) { m_vam.ResetEntry(i); return 1; }
    // ZR-1 only (else 0): records an edit and stores the 33-byte record.
    int SetVamZr1Voice(int i, const uint8_t* voice) { return m_voiceMap.SetVamZr1Voice(i, voice); }
    // Record an edit, then store; with refresh the ZR-3/ZR-5 voice is also
    // sent to the device.
    int SetVamZr2Voice(int i, const CZR2FmVoice& voice) { return m_voiceMap.SetVamZr2Voice(i, voice); }
    int SetVamVoiceItem(int i, const CVoiceItem& voice, int refresh)
    {
        return m_voiceMap.SetVamVoiceItem(i, voice, refresh);
    }

    // Channels point at entries through the setup data. The bank and program
    // getters answer the values of the channel's entry (255 without one);
    // the setters reassign that entry with the changed value.
    int GetChannelVamIndex(int channel) const { return m_voiceMap.GetChannelVamIndex(channel); }
    int32_t GetChannelVamValue(int channel) const { return m_voiceMap.GetChannelVamValue(channel); }
    // Stores the entry and refreshes the channels that point at it.
    int SetChannelVamIndex(int channel, int i) { return m_voiceMap.SetChannelVamIndex(channel, i); }
    int GetChannelBankMSB(int channel) const { return m_voiceMap.GetChannelBankMSB(channel); }
    int GetChannelBankLSB(int channel) const { return m_voiceMap.GetChannelBankLSB(channel); }
    int GetChannelProgram(int channel) const { return m_voiceMap.GetChannelProgram(channel); }
    int SetChannelBankMSB(int channel, int msb) { return m_voiceMap.SetChannelBankMSB(channel, msb); }
    int SetChannelBankLSB(int channel, int lsb) { return m_voiceMap.SetChannelBankLSB(channel, lsb); }
    int SetChannelProgram(int channel, int program) { return m_voiceMap.SetChannelProgram(channel, program); }
    // The entry's byte and word (-1: none), then SetChannelVamIndex. 1.
    int SetChannelEntry(int channel, int i) { return m_voiceMap.SetChannelEntry(channel, i); }
    // Copies the entry's MSB, LSB and program to every channel pointing at it.
    int RefreshChannelsOfEntry(int i) { return m_voiceMap.RefreshChannelsOfEntry(i); }

    // Assigns the voice library's voice of (MSB, LSB, program, key) to entry
    // i; a voice another entry holds moves on to the next free program
    // (ZR-3/ZR-5 with key 0). 0 when every program is taken or the chip mode
    // has no voice assign map.
    int AssignVoice(int i, int msb, int lsb, int program, int key)
    {
        return m_voiceMap.AssignVoice(i, msb, lsb, program, key);
    }
    // The ZR-1/ZR-2 assignment by bank and program.
    int AssignVoiceZR12(int i, int bank, int program) { return m_voiceMap.AssignVoiceZR12(i, bank, program); }
    // Entry stores: the library's voice for the bank and program; with update
    // an edit is recorded and the given voice's parameters replace the
    // library voice's. When a song is open its program changes of the entry's
    // old program follow the new one. 1.
    int StoreZr1Entry(int i, int bank, int program, const uint8_t* voice, int update)
    {
        return m_voiceMap.StoreZr1Entry(i, bank, program, voice, update);
    }
    int StoreZr2Entry(int i, int bank, int program, const CZR2FmVoice& voice, int update)
    {
        return m_voiceMap.StoreZr2Entry(i, bank, program, voice, update);
    }
    // The ZR-1 song file reader's assignment; 0 when the program is taken.
    int AssignZr1Voice(int i, int bank, int program, const uint8_t* record)
    {
        return m_voiceMap.AssignZr1Voice(i, bank, program, record);
    }
    // The ZR-3/ZR-5 entry store: the four bytes and the library's voice for
    // them; with update an edit is recorded and the given voice's sound
    // replaces the library's. The entry's voice goes to the device. 1.
    int StoreVamEntry(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice, int update)
    {
        return m_voiceMap.StoreVamEntry(i, msb, lsb, program, key, voice, update);
    }
    // The decoder's assignment; 0 when another entry holds the four bytes.
    int AssignDecodedVoice(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice)
    {
        return m_voiceMap.AssignDecodedVoice(i, msb, lsb, program, key, voice);
    }
    // The entry of a voice, -1 none. ZR-1/ZR-2 by program; ZR-3/ZR-5 by MSB,
    // LSB and program with a key that matches by MSB: 124 any key, 125 the
    // same key, 0 the same key or an entry key 0 for key 255; other MSBs
    // never.
    int FindVamIndex(int msb, int lsb, int program, int key) const
    {
        return m_voiceMap.FindVamIndex(msb, lsb, program, key);
    }
    int FindEntryByProgram(int program) const { return m_voiceMap.FindEntryByProgram(program); }
    int FindFreeEntry(int msb, int lsb, int program, int key) const
    {
        return m_voiceMap.FindFreeEntry(msb, lsb, program, key);
    }
    int FindFreeMelodyEntry(int program) const { return m_voiceMap.FindFreeMelodyEntry(program); }
    // The entry's voice differs from the voice library's of its bank and
    // program.
    bool IsVamVoiceEdited(int i) const { return m_voiceMap.IsVamVoiceEdited(i); }
    // ZR-2: a two-operator voice fits an editable entry; a four-operator
    // voice only an entry of program group 0 or 2 whose entry i + 4 is free.
    bool CheckVoiceForSlot(int i, const CZR2FmVoice& voice) const { return m_voiceMap.CheckVoiceForSlot(i, voice); }
    bool IsVamEntryEditable(int i) const { return m_voiceMap.IsVamEntryEditable(i); }

    // ---- flattened item list ----
    // Flattens the channel events of the channel events inside the play range into new
    // items (times from the range start), updating the channel block's bank,
    // program and volume bytes for what happens before the range. muteNotes
    // 1 leaves out the notes of muted channels (chip modes 3 and 5). 1 when a
    // note-on went into the list. An item that cannot be made throws -108;
    // the caller owns the items, also those made before a throw. In chip
    // modes 1 and 2 a later program change of a channel whose block holds
    // its drum set (as the set + 128) goes with a bank select of the drum
    // bank, unless `midiBanks`: the Standard MIDI File starts the channel
    // with the bank select as MIDI has it, which a later program change
    // takes.
    int makeMidiList(CMidiItemList& items, uint8_t* channelBlock, int muteNotes, bool midiBanks = false);
    // makeMidiList, then the played stream-PCM events into
    // pcmItems (none with muteNotes 1 while the stream-PCM row is muted). 1
    // when either list received a note-on.
    int MakeOutputMidiList(CMidiItemList& items, CMidiItemList& pcmItems, uint8_t* channelBlock, int muteNotes);
    // Names per channel the stream-PCM note-ons that an output leaves out
    // because their slots hold no wave (within the play range when it is
    // on), once until the song changes.
    void NameUnwrittenStreamNotes();

    // ---- event density and stream-PCM size figures ----
    // Valid, error, average, maximum, peak time and GV-interval flag 0 (the
    // duration too with clearDuration), samples deleted.
    void ClearDensity(int clearDuration);
    // Peak rate and time -1, samples deleted; refresh 1 rebuilds the open
    // STM Size window.
    void ClearStmSize(int refresh);
    // Takes the density figures and samples of a codec that read an image
    // (only valid and error when it failed its analysis) and rebuilds the
    // open Event Density window; whether a codec was given.
    int SetEventDensity(IToolSmfCodec* codec);
    // Takes the stream-PCM size figures and samples of a codec that wrote an
    // image and rebuilds the open STM Size window. 1.
    int SetStmSize(IToolSmfCodec& codec);
    int IsDensityValid() const { return m_figures.IsDensityValid(); }
    int IsDensityError() const { return m_figures.IsDensityError(); }
    int GetAverageDensity() const { return m_figures.GetAverageDensity(); }
    int GetMaxDensity() const { return m_figures.GetMaxDensity(); }
    // The time in ms of the maximum density.
    int GetDensityFigure3() const { return m_figures.GetDensityPeakTime(); }
    int GetDensityDurationMs() const { return m_figures.GetDensityDurationMs(); }
    int GetDensityGvFlag() const { return m_figures.GetDensityGvFlag(); }
    // Bytes per second, -1 when not computed; its time in ms, -1 none.
    int GetStmPeakRate() const { return m_figures.GetStmPeakRate(); }
    int GetStmPeakTime() const { return m_figures.GetStmPeakTime(); }
    const std::string& GetLengthText() const { return m_figures.GetLengthText(); }
    // Appends copies of the samples to an empty list; 0 for a list that
    // holds any. The stream-PCM samples are measured first when there are no
    // figures yet.
    int CopyDensitySamples(CDensitySampleList& out) const;
    int CopyStmSizeSamples(CStmSizeSampleList& out);
    // Appends a copy of every time-signature event of the channel events to an empty
    // list (0 for a list that holds any). 1.
    int CopyTimeSignatures(CMidiEventList& out) const;
    // Writes the song's tool SMF image and reads it back to take its density
    // figures; 0 when the song has no note, the image cannot be made or read.
    int makeZR3NativeFormatForDensity();
    // The tool SMF image of the whole song appended to the stream; 1, or 0
    // when no image was made (no note in the play range, a failed check).
    int makeZR3NativeFormat(CByteStream& output, int muteNotes, int showBusy, int checkPcmVoices)
    {
        return m_import.makeZR3NativeFormat(output, muteNotes, showBusy, checkPcmVoices);
    }
    // After makeZR3NativeFormat made an image: per channel the note-ons the
    // image ties into a sounding note of their key at the writer's cap of
    // sounding notes, for the file written of the image to name.
    const std::map<int, CNotesLeftOut>& GetNotesTiedAtCap() const { return m_notesTiedAtCap; }
    // And per channel the key and channel pressure messages the image does
    // not hold.
    const CMessagesLeftOut& GetPressureLeftOut() const { return m_pressureLeftOut; }
    // The same split into the four Tunlet part images for device playback.
    int MakeNativeImageForDevice(CByteStream& part1, CByteStream& part2, CByteStream& part3, CByteStream& part4,
                                 int muteNotes)
    {
        return m_import.MakeNativeImageForDevice(part1, part2, part3, part4, muteNotes);
    }

    // ---- device RAM, song length and output checks (core/document/song_checks.h) ----
    int GetRamLimit() const { return CSongChecks::GetRamLimit(); }
    int GetUsedRamSize() { return m_checks.GetUsedRamSize(); }
    int GetUsedRamResult() const { return m_figures.GetUsedRam(); }
    int GetPartRamSize(int part) { return m_checks.GetPartRamSize(part); }
    int GetPartRamSizeResult(int part) const { return m_figures.GetPartRam(part); }
    // The report bar's words of parts 1-4; other parts are ignored (0).
    void SetPartWord(int value, int part) { m_figures.SetPartWord(part, value); }
    int GetPartWord(int part) const { return m_figures.GetPartWord(part); }
    int GetZR3ModeSetting() const { return CSongChecks::GetZR3ModeSetting(); }
    int GetModeSettingCode() const { return CSongChecks::GetModeSettingCode(); }
    int GetMarkerTimeMs(int kind, int fromStart) const { return m_checks.GetMarkerTimeMs(kind, fromStart); }
    int GetSectionLengthMs(int kind, int fromStart, int fine) const
    {
        return m_checks.GetSectionLengthMs(kind, fromStart, fine);
    }
    // Fits the last GV note to its script first.
    int UpdateTotalLength()
    {
        FitGvNoteLength();
        return m_checks.UpdateTotalLength();
    }
    int CheckBeforeExport() { return m_checks.CheckBeforeExport(); }
    int CheckPlayLimits() { return m_checks.CheckPlayLimits(); }
    int CheckCodecFigures(IToolSmfCodec& codec) { return CSongChecks::CheckCodecFigures(codec); }

    // ---- GV channel, AL voices and GV-Script services ----
    // Sets (or, for the current channel, clears) the GV channel; the voices
    // only the GV channel plays get their AL flag. 0 when refused: a channel
    // outside 0-15, or AL voices in use that are not the GV channel's own.
    int SetGvChannel(int channel, int markChanged);
    // Some used entry of the voice slots has the AL flag on.
    bool HasAlVoice() const;
    // The used entries 0-127 with the AL flag on.
    int CountAlVoices() const;
    // The GV channel alone plays the entry, and the AL voice count allows
    // one more (or this one).
    bool IsGvOnlyVoice(int entry) const;
    // Switches a voice's AL flag; an AL noise voice drops its wave (after
    // asking 7141) or takes the noise defaults. 0 without a change.
    int SetVoiceAL(CVoiceItem* voice, int on);
    // Mode 1 with an AL voice copies its AL block into every other used AL
    // user voice (each keeping its source type and noise flag). 1.
    int SetAlShareMode(int mode, const CVoiceItem* voice);
    int SetAlShareModeWord(int mode) { m_alShareMode = mode; return 1; }
    // The GV-Script services of the song's set (core/document/song_gv_scripts.h).
    int SendGVSetup(int sendChannel, int sendName, int sendScripts)
    {
        return m_gvScripts.SendSetup(sendChannel, sendName, sendScripts);
    }
    int CheckGVScript(const std::string& text, int report, int strict)
    {
        return CSongGvScripts::CheckScript(text, report, strict);
    }
    int CheckGVScripts(CGvScriptSet& set) { return CSongGvScripts::CheckScripts(set); }
    int NormalizeGVScript(std::string& text) { return CSongGvScripts::NormalizeScript(text); }
    int NormalizeGVScripts(CGvScriptSet& set) { return CSongGvScripts::NormalizeScripts(set); }
    int NormalizeGVScriptJP(std::string& text) { return CSongGvScripts::NormalizeScriptJP(text); }
    int NormalizeGVScriptsJP(CGvScriptSet& set) { return CSongGvScripts::NormalizeScriptsJP(set); }
    // The GV-Script edit dialog's Optimize.
    int ConvertGVScript(std::string& text, int options, int segmentMode)
    {
        return CSongGvScripts::ConvertScript(text, options, segmentMode);
    }
    // Fits the length of the last scripted GV note to how long its script
    // sings.
    void FitGvNoteLength();
    // Validates a PCM voice; a failure shows its reason with the voice's
    // bank, program and name. The validator's result.
    int CheckPcmVoice(const CVoiceItem& voice);

    // ---- tempo and time conversion (CSongTiming) ----
    int TickToMs(int tick, int rounding) const { return m_events.Timing().TickToMs(tick, rounding); }
    int MsToTick(int ms) const { return m_events.Timing().MsToTick(ms); }
    float TicksToMs(int ticks) const { return m_events.Timing().TicksToMs(ticks); }
    float MsToTicks(int ms) const { return m_events.Timing().MsToTicks(ms); }
    int GetTempoTableValue(int index) const { return m_events.Timing().GetTempoTableValue(index); }
    int GetTempoTableIndex(int tempo) const { return m_events.Timing().GetTempoTableIndex(tempo); }
    int QuantizeTempo(int tempo, int timebaseMs) const { return CSongTiming::QuantizeTempo(tempo, timebaseMs); }
    // Moves the document's tempo to its playable value, and says when the
    // song then plays at another tempo than its own (7054 slower, 7324
    // faster): its own is the tempo its file gave, when it came from a
    // chip-mode-1/2 read of a Standard MIDI File, else `tempo`. Returns the
    // playable value.
    int QuantizeTempoForTimebase(int tempo, int timebaseMs);
    // Stores the ZR-1/ZR-2 timebase, moves the tempo to a playable value,
    // marks the next load's timebase option 4 and records an edit. 1.
    int SetTimebaseMs(int timebaseMs);
    CTempoMap& EditTempoMap() { return m_events.EditTiming().GetTempoMap(); }
    const CTempoMap& GetTempoMap() const { return m_events.Timing().GetTempoMap(); }

    // ---- contents information ----
    CContentsInfo& GetContentsInfo() { return m_contentsInfo; }
    const CContentsInfo& GetContentsInfo() const { return m_contentsInfo; }

    // ---- setup data ----
    CSetupData& GetSetup() { return m_setupData; }
    const CSetupData& GetSetup() const { return m_setupData; }

    // ---- GV-Script set ----
    CGvScriptSet& GetGvScriptSet() { return m_gvScripts.Set(); }
    const CGvScriptSet& GetGvScriptSet() const { return m_gvScripts.Set(); }

    // ---- channel settings, Tunlet parts, marker points and play range
    // (CSongChannels) ----
    int GetChannelMute(int channel) const { return m_channels.GetChannelMute(channel); }
    int SetChannelMute(int channel, int flag) { return m_channels.SetChannelMute(channel, flag); }
    int GetPcmMute() const { return m_stmMute; }
    int SetPcmMute(int flag) { m_stmMute = flag; return 1; }
    // The mute flag of the channel in a status byte's low four bits.
    int IsChannelOfStatusMuted(int status) const { return GetChannelMute(status & 0x0F); }
    // Fields of the channel status byte: ZR-1/ZR-2 KS bit 3, VS bit 2;
    // ZR-3/ZR-5 KS bits 7-6, VS bit 5, LED bit 4 (other modes: 0, writes
    // ignored); every mode channel type bits 1-0. Outside chip modes 1, 2, 3
    // and 5 the getters answer 0. Setters return 1.
    int GetChannelKS(int channel) const { return m_channels.GetChannelKS(channel); }
    int SetChannelKS(int channel, int value) { return m_channels.SetChannelKS(channel, value); }
    int GetChannelVS(int channel) const { return m_channels.GetChannelVS(channel); }
    int SetChannelVS(int channel, int value) { return m_channels.SetChannelVS(channel, value); }
    int GetChannelLED(int channel) const { return m_channels.GetChannelLED(channel); }
    int SetChannelLED(int channel, int value) { return m_channels.SetChannelLED(channel, value); }
    int GetChannelType(int channel) const { return m_channels.GetChannelType(channel); }
    int SetChannelType(int channel, int value) { return m_channels.SetChannelType(channel, value); }
    // The setup volume, 255 not set.
    int GetChannelVolume(int channel) const { return m_channels.GetChannelVolume(channel); }
    // ZR-3/ZR-5 also carry it into the channel's first control change 7 and
    // mark the setup volume pending when there is none. 1.
    int SetChannelVolume(int channel, int volume) { return m_channels.SetChannelVolume(channel, volume); }
    // The pan mode and value of a stream-PCM slot (1-49); ZR-3/ZR-5 also
    // carry them into the slot's pan event when one comes before the slot's
    // first note. 1.
    int SetChannelMixer(int slot, int a, int b) { return m_channels.SetChannelMixer(slot, a, b); }

    int GetChannelPart(int channel) const { return m_channels.GetChannelPart(channel); }
    // Stores the channel's Tunlet part (0-4) and chooses its voices; a part
    // four channels hold moves on in the direction (-1 down, else up,
    // wrapping to 0). 0 while editing is locked, for a channel without notes
    // or a part outside 0-4.
    int SetChannelPart(int channel, int part, int direction)
    {
        return m_channels.SetChannelPart(channel, part, direction);
    }
    bool IsEditLocked() const { return m_channels.IsEditLocked(); }
    int GetVoicePart(int channel, int entry) const { return m_vam.GetPartSelection(channel, entry); }
    bool IsEntryInPart(int part, int entry) const { return CSongChecks::IsEntryInPart(m_vam, part, entry); }
    void ClearPartSelections(int channel) { m_channels.ClearPartSelections(channel); }
    void ClearEntrySelections(int entry) { m_channels.ClearEntrySelections(entry); }
    // Chooses (or, when chosen, unchooses) an entry for the channel's part;
    // entry -1 chooses from the channel's usage list. 0 when refused.
    int SelectPartVoice(int channel, int entry, int ask) { return m_channels.SelectPartVoice(channel, entry, ask); }
    int SelectPartVoiceByVoice(int channel, int msb, int lsb, int program, int key)
    {
        return m_channels.SelectPartVoiceByVoice(channel, msb, lsb, program, key);
    }
    // A loaded song's parts: its first channels with notes go to part 1,
    // and in chip mode 3 they share the part's four voices out in turns.
    void PlaceChannelsInFirstPart() { m_channels.PlaceChannelsInFirstPart(m_usableChannels); }

    // Marker points: kinds 1-7 rehearsal marks, 8 start point, 9 stop point;
    // -1 unset (also for a kind outside 0-9).
    int GetMarkerPoint(int kind) const { return m_channels.GetMarkerPoint(kind); }
    // 0 when refused (see the rules in the source) or the kind is outside
    // 0-9; kind 0 does nothing and gives 1.
    int SetMarkerPoint(int kind, int tick, int update) { return m_channels.SetMarkerPoint(kind, tick, update); }
    int GetPlayRangeStart() const { return m_playRangeOn ? m_playRangeStart : 0; }
    int GetPlayRangeEnd() const { return m_playRangeOn ? m_playRangeEnd : 0; }
    int IsPlayRangeOn() const { return m_playRangeOn; }
    int SetPlayRange(int on, int start, int end) { return m_channels.SetPlayRange(on, start, end); }
    // Keeps the channel events of the masked channels, renumbered by their
    // rank among them, and deletes the other channels' events. 1.
    int SelectChannels(int mask) { return m_channels.SelectChannels(mask); }

    // Edit lock of a loaded ORVA/Tunlet file (the decoder stores it).
    void SetEditLock(int word) { m_channels.SetEditLock(word); }
    // Note flags: the channel has note-ons in the channel events (the decoder sets
    // them); ChannelHasPcmNotes(16) asks whether any channel has stream-PCM
    // notes.
    int ChannelHasNotes(int channel) const { return channel >= 0 && channel < kChannels ? m_noteFlags[channel] : 0; }
    void SetChannelHasNotes(int channel, int flag) { if (channel >= 0 && channel < kChannels) m_noteFlags[channel] = flag; }
    int ChannelHasPcmNotes(int channel) const { return m_channels.ChannelHasPcmNotes(channel); }

    // ---- voice usage bookkeeping (CSongVoiceUse) ----
    // The channel's bit in the entry's channel-use mask. 1.
    int SetChannelUse(int channel, int entry) { m_voiceUse.SetUse(channel, entry); return 1; }
    bool IsEntryUsedByChannel(int channel, int entry) const { return m_voiceUse.IsUsedBy(channel, entry); }
    // Appends the entry to the channel's usage list; 0 when it is listed or
    // the list is full.
    int AddChannelUsage(int channel, int entry) { return m_voiceUse.AddUsage(channel, entry); }
    // The entry at a place of the channel's usage list, -1 none.
    int GetChannelUsage(int channel, int place) const { return m_voiceUse.GetUsage(channel, place); }

    // ---- voice usage scan and wave numbers (CSongVoiceMap) ----
    // ZR-3/ZR-5: builds the voice assign map from the channel events (ScanVoiceUsage
    // in assign mode); 0 when the scan failed. Other chip modes: 1.
    int SetVAMFromMidiList() { return m_voiceMap.SetVAMFromMidiList(); }
    // With any of MSB, LSB and program 255: assign mode, which finds or
    // assigns the entry of every played voice, records the channels' use and
    // points each channel at the entry of its first note (1, or 0 when no
    // entry could be had). Otherwise search mode: 1 when a note of the
    // channel (-1 any) plays that voice (and that key, unless 255).
    int ScanVoiceUsage(int channel, int msb, int lsb, int program, int key)
    {
        return m_voiceMap.ScanVoiceUsage(channel, msb, lsb, program, key);
    }
    int FindVoiceUse(int channel, int msb, int lsb, int program, int key)
    {
        return ScanVoiceUsage(channel, msb, lsb, program, key);
    }
    // By mask: no channel (-1) or the channel does not use the entry.
    // Otherwise whether the song leaves the entry's voice unplayed.
    bool IsVoiceUnused(int entry, int channel, int byMask) { return m_voiceMap.IsVoiceUnused(entry, channel, byMask); }
    // 0 when more than 128 entries are used by some channel.
    int CheckUsedEntryCount() const { return m_voiceMap.CheckUsedEntryCount(); }
    // ZR-1: the note lies in the key span of the channel's voice; ZR-2,
    // ZR-3, ZR-5: 1; other modes 0.
    int IsNotePlayable(int channel, int note) const { return m_voiceMap.IsNotePlayable(channel, note); }

    // Wave numbers of the PCM voices of entries 0-127.
    bool IsWaveNoUsed(int waveNo, int exceptEntry) const { return m_voiceMap.IsWaveNoUsed(waveNo, exceptEntry); }
    int CountWaveNoUsers(const CVoiceItem& voice) const { return m_voiceMap.CountWaveNoUsers(voice); }
    CVoiceItem* FindWaveVoice(int waveNo) { return m_voiceMap.FindWaveVoice(waveNo); }
    const char* FindWaveName(int waveNo) const { return m_voiceMap.FindWaveName(waveNo); }
    int CountUsedWaveNos() const { return m_voiceMap.CountUsedWaveNos(); }
    // The lowest wave number no other entry uses, 255 when none may be had.
    int FindFreeWaveNo(int exceptEntry) const { return m_voiceMap.FindFreeWaveNo(exceptEntry); }
    // Equal waves share the lower number; then voices sharing the given
    // voice's number take its wave.
    int MergeSameWaves(const CVoiceItem* voice) { return m_voiceMap.MergeSameWaves(voice); }
    int DropVamWaves() { return m_voiceMap.DropVamWaves(); }
    int DropVamWave(int entry) { return m_voiceMap.DropVamWave(entry); }

    // ---- stream-PCM slots, basic waveforms (CSongVoiceMap) and setup export ----
    CStreamPcmSlots& GetStreamPcmSlots() { return m_stmSlots; }
    const CStreamPcmSlots& GetStreamPcmSlots() const { return m_stmSlots; }
    // The slot's program byte, 255 for an unassigned slot.
    int GetSlotProgram(int slot) const { return m_stmSlots.GetSlotProgram(slot); }
    // The user basic waveform of an FM wave-select value (0-31), null none.
    CNamedBlock* GetBasicWave(int slot) { return m_voiceMap.GetBasicWave(slot); }
    // A copy of the wave into the slot; null deletes the slot's waveform. 1.
    int SetBasicWave(int slot, const CNamedBlock* wave) { return m_voiceMap.SetBasicWave(slot, wave); }
    // Operators of the voice (null: of every used user FM voice) that select
    // a missing user waveform (15, 23, 31) select 0 instead, with message
    // 7185 when any changed. 1.
    int DropMissingBasicWaves(CVoiceItem* voice) { return m_voiceMap.DropMissingBasicWaves(voice); }
    // A view of the setup data with the voices, waves and basic waveforms
    // the song uses and the application's master volume.
    int GetSetupData(CSetupData& out) { return m_voiceMap.GetSetupData(out); }
    // The 272-byte channel block of the setup data into `dest` (returned):
    // muted channels' volumes 0 unless keepMuted; in ZR-1 the eight voice
    // rows; in ZR-2 status bytes 0 and, in channel word i, entry i's ZR-2
    // voice as i + 1 (0 for an empty voice).
    uint8_t* GetSetupBlock(uint8_t* dest, int keepMuted) { return m_channels.GetSetupBlock(dest, keepMuted); }
    int GetStreamPcmSetting() const { return m_setupData.GetStreamPcmSetting(); }
    int SetStreamPcmSetting(int value) { return m_setupData.SetStreamPcmSetting(static_cast<uint8_t>(value)); }
    // The channel's state byte of the setup data.
    int GetSetupByte(int channel) const { return m_setupData.GetChannelState(channel); }
    int IsStreamPcmModeSupported() const { return CSongVoiceMap::IsStreamPcmModeSupported(); }

    // ---- event-list upkeep and the channel set-up (CSongChannels) ----
    int ValidateMidiList(int secondPass);
    int SetupChannelVoices() { return m_channels.SetupChannelVoices(); }

    // ---- event-list upkeep ----
    // The main frame's FMM mode word.
    int GetFMMMode() const;
    // Velocities of the note-ons of a channel (0-15), of the stream-PCM
    // notes (16) or of both lists (255): scaled by percent, or through curve
    // 0 (square root) or 1 (square). A sounding note stays sounding. 0 for
    // another channel value or when the walk failed.
    int ScaleVelocity(int channel, int percent);
    int ApplyVelocityCurve(int channel, int curve);
    // Puts the pair message of two stream-PCM slots before their first note
    // unless it is there. 0 when it could not be made.
    int AddStreamPcmPairEvent(int slotA, int slotB);
    // Gives every stream-PCM note a stream track by the reserve, cutting the
    // notes it displaces; an unset reserve is chosen from the tracks used.
    int AllocateStreamTracks();
    // Rewrites (or adds after the master volume) the GV channel mark at tick
    // 0; 0 when there was nowhere to put it.
    int SetGvChannelMark(int channel, int on);
    // The master volume in front of the first note; 0 when there is none.
    int SetStartMasterVolume(int volume);
    // Channel 16 sets every channel's flag.
    int SetChannelHasPcmNotes(int channel, int flag);

    // ---- edit history ----
    // Hands a new command to the edit history, which runs and keeps it.
    void ExecuteCommand(CEditCommand* command);
    CEditHistory& GetEditHistory() { return m_editHistory; }
    // 0 when CanTranspose refuses; else the transpose runs as a command.
    int Transpose(int channel, int semitones, int from, int to);
    // 0 for an empty song or when a note-on of the range would leave 0-127.
    int CanTranspose(int channel, int semitones, int from, int to) const;

    // ---- loading songs: SMF import, ZR-1 song files, native song files and
    // the rebuild from a decoded song (CSongImport, core/document/song_import.h) ----
    // The loads by extension: .mid, .zr1, .Z3N, .Z5N; .mmf, .tnf, .mld and
    // every other extension are refused. The path forms read the whole file
    // first (a file error gives 0); the image forms take the bytes.
    // Standard MIDI File: chip modes 1 and 2 read it in process, 3 and 5
    // through the SMF converter library. 1, or 0 after its messages.
    int LoadSmf(const std::string& path) { return m_import.LoadSmf(path); }
    int LoadSmfImage(std::vector<uint8_t> file) { return m_import.LoadSmfImage(std::move(file)); }
    // The chip-mode-1/2 reader. 0 for a file it does not take, after the
    // message that says why (while the load-message switch is on): the
    // fault of the file's form as the import of chip modes 3 and 5 names it,
    // or the reader's own reason (a chunk that is not a track, an event past
    // the last tick, a tempo of 0, a misplaced rehearsal cue).
    int ReadSmfZR1(const std::string& path) { return m_import.ReadSmfZR1(path); }
    int ReadSmfZR1Image(const uint8_t* data, size_t size) { return m_import.ReadSmfZR1Image(data, size); }
    uint64_t GetLastSmfReadWork() const { return m_import.GetLastSmfReadWork(); }
    // The chip-mode-3/5 import and the Reload command.
    int ConvertFromSMF_ZR3(const std::string& path) { return m_import.ConvertFromSMF_ZR3(path); }
    int ConvertFromSMF_ZR3Image(const std::vector<uint8_t>& file) { return m_import.ConvertFromSMF_ZR3Image(file); }
    int ReloadFromSmf(const std::string& path) { return m_import.ReloadFromSmf(path); }
    // The chip-mode-1/2 reshaping after a load (nothing in chip modes 3 and
    // 5) and its overlap step. Notes of one key that start together become
    // one; a key struck again while it sounds ends the note before when
    // `struckAgainIsNew` is set (a loaded song), and lengthens it otherwise
    // (the text score, whose overlapping notes of a key are ties).
    int FinishLoadZR12() { return m_import.FinishLoadZR12(); }
    int ResolveNoteOverlapsZR12(bool struckAgainIsNew = false)
    {
        return m_import.ResolveNoteOverlapsZR12(struckAgainIsNew);
    }
    // The codec's two item lists differ from the channel and stream-PCM events.
    bool DiffersFromCodec(IToolSmfCodec& codec) const { return m_import.DiffersFromCodec(codec); }
    // The ZR-1 song file (chip mode 1 only); 1 or 0.
    int ReadZR1File(const std::string& path) { return m_import.ReadZR1File(path); }
    int ReadZR1Image(const uint8_t* data, size_t size) { return m_import.ReadZR1Image(data, size); }
    int MergeZr1Ties() { return m_import.MergeZr1Ties(); }
    // A ".Z3N"/".Z5N" file: the codec reads it and init rebuilds the document.
    // 1; 0 when it was not read; CSongImport::kNativeRefused when it was
    // refused after a message that says why.
    int ReadNativeFile(const std::string& path) { return m_import.ReadNativeFile(path); }
    int ReadNativeImage(const uint8_t* data, size_t size) { return m_import.ReadNativeImage(data, size); }
    // A native song file's bytes loaded as Open loads the file into a
    // document just reset (".Z3N" when `z3n`, else ".Z5N"): the read, the
    // chip mode's timing, the markers and the validation. 1, or 0 after the
    // message that says why (while the load-message switch is on).
    int LoadNativeSong(const uint8_t* data, size_t size, bool z3n);
    // Takes the song a codec decoded over into the document. fresh 1: the
    // document was just reset; 0: the decoded song replaces the current one,
    // which stays as it was when the rebuild fails. libraryVoices 1 takes the
    // voices from the voice library by bank and program. 1, or 0 after its
    // message.
    int init(IToolSmfCodec& codec, int fresh, int libraryVoices) { return m_import.init(codec, fresh, libraryVoices); }
    // Kept from the SMF converter's returned flags: bit 0x04000000 after an
    // import or reload (A), bit 0x10000000 after a reload (B).
    int GetConverterFlagA() const { return m_convFlagA; }
    int GetConverterFlagB() const { return m_convFlagB; }

protected:
    // A save (also a test's stand-in for one) notes each file it wrote.
    void NoteSavedFile(const std::string& path) { m_savedFiles.push_back(path); }

private:
    std::vector<std::string> m_savedFiles;
    // The song's events and its time (core/document/song_events.h): the channel
    // events, the stream-PCM events and the timing. The model, its editors
    // and the image builders reach the lists through GetMidiList and
    // GetMidiListPCM.
    CSongEvents m_events;

    // Steps of the reset that belong to the document's parts.
    void ResetContentsInfo();
    void SetContentsLanguageCodes();
    void ResetVoiceAssignMap() { m_vam.ResetAll(0); }
    void ResetStreamPcmSlots() { m_stmSlots.Reset(); }
    void ResetSetupData();
    void ResetChannelSetup(int channel);
    void DeleteBasicWaveforms() { m_voiceMap.DeleteBasicWaves(); }
    void ClearVamUndoStack() { CSongVoiceMap::ClearUndoStack(); }
    void DropKeptEditCommand();
    void DeleteOutputImages();

    // ---- flattened item list ----
    // Chip mode 2: each bank select goes directly before the program change
    // that takes it, and carries the partner channel's bank and program, as
    // the file has them from `channelBlock` (none: bank 0, program 0) on.
    void PairChannelPrograms(CMidiItemList& items, const uint8_t* channelBlock);

    // ---- event density and stream-PCM size figures ----
    // Loads a codec with the song as the image writers take it: contents
    // information, exported setup data, timebase (ms value as given), beats
    // per measure and the normalised GV-Script set.
    void LoadCodec(IToolSmfCodec& codec, uint32_t timebaseMs);
    // The figures measured of the song (core/document/song_figures.h).
    CSongFigures m_figures;

    int m_channelCount = 16;
    int m_voiceSlotCount = 128;
    int m_basicWaveSlotCount = 32;
    std::string m_path;
    CMidiEventList m_loadList;
    CObjectList m_objectList;
    std::set<std::string> m_notices;  // said since the last change
    CSongLoadLosses m_loadLosses;
    // While a load validates the song: the program changes its validations
    // deleted, named once the song is in (null outside a load).
    std::optional<CProgramChangesLeftOut> m_programChangesHeld;
    std::map<int, CNotesLeftOut> m_notesTiedAtCap;
    CMessagesLeftOut m_pressureLeftOut;
    int m_playRangeOn = 0;
    int m_playRangeStart = 0;
    int m_playRangeEnd = 0;
    std::unique_ptr<CByteStream> m_images[kOutputImages];
    int m_tunletParts[kChannels] = {};
    int m_stmMute = 0;
    int m_loadChannelMask = 0x000F;
    int m_markerPoints[kMarkerKinds];
    int m_imageReady = 1;
    int m_alShareMode = 0;
    int m_gvChannel = -1;
    int m_convFlagA = 0;
    int m_upperRange = 0;
    int m_loadMessages = 1;
    int m_q00Tick = -1;
    int m_q0fTick = -1;
    int m_startOffsetMs = 0;
    // Which channels play which entries (core/document/song_voice_use.h).
    CSongVoiceUse m_voiceUse;
    int m_compress = 0;
    int m_noteFlags[kChannels] = {};
    int m_noteFlagsPcm[kChannels] = {};
    CStateBlock m_stateBlock;
    int m_channelScratch[kChannels] = {};
    int m_setupVoiceCount = 16;
    int m_usableChannels = 16;
    int m_zr1LoadTempoOption = 2;
    int m_loading = 1;
    int m_changeFlags = 2;
    int m_reportFlag = 0;
    int m_optionWord = 0;
    int m_convReportWord = 0;
    int m_partVoicesFlag = 1;
    int m_convFlagB = 0;
    int m_redecode = 0;
    int m_loadKind = 0;

    // ---- contents information ----
    CContentsInfo m_contentsInfo;

    // ---- edit history ----
    CEditHistory m_editHistory;

    // ---- setup data and user basic waveforms ----
    CSetupData m_setupData;
    // By FM wave-select value; owned, null when none.
    std::unique_ptr<CNamedBlock> m_basicWaves[kBasicWaveSlots];

    // ---- GV-Script set and its services ----
    CSongGvScripts m_gvScripts;

    // ---- voice assign map ----
    CVoiceAssignMap m_vam;

    // ---- device RAM, song length and output checks ----
    // After every part it reads, so they are made before it.
    CSongChecks m_checks{m_events, m_figures, m_vam, m_noteFlags, m_voiceSlotCount, m_markerPoints, m_basicWaves};

    // ---- stream-PCM slots ----
    CStreamPcmSlots m_stmSlots;

    // ---- the voice role and the channels (core/document/song_voice_map.h,
    // core/document/song_channels.h) ----
    // After every part and field they work on, so those are made first.
    CSongVoiceMap m_voiceMap{m_vam, m_setupData, m_events, m_voiceUse, m_gvScripts, m_stmSlots, m_basicWaves,
                             m_noteFlags, m_voiceSlotCount, m_upperRange, m_path, *this};
    CSongChannels m_channels{m_setupData, m_events, m_voiceMap, m_tunletParts, m_markerPoints, m_playRangeOn,
                             m_playRangeStart, m_playRangeEnd, m_noteFlags, m_noteFlagsPcm, m_loading,
                             m_setupVoiceCount, m_path, *this};
    // What the parts ask of the document (ISongDocumentHost).
    void NoteSongEdit() override { SetModified(0); }
    void RevalidateEvents() override { ValidateMidiList(0); }

    // ---- event-list upkeep ----
    // One pass; the program changes it deletes that the song loses go into
    // `lost`.
    // `laterBanks`: the bank selects before their channels' first notes that
    // wait for a later program change, and stay.
    // `plainStarts`: the program changes of program 0 in bank 0 that a
    // channel the chip does not play starts with, which its file plays too.
    void ValidateSecondPass(CEventArray& events, const uint32_t (&latestEnd)[kChannels], CProgramChangesLeftOut& lost,
                            const std::set<const CMidiEvent*>& laterBanks,
                            const std::set<const CMidiEvent*>& plainStarts);
    // The channel whose velocities a velocity change leaves, -1 none.
    int VelocitySkipChannel() const;


public:
    // ---- output image builders (core/document/zr1_doc_images.cpp; the builders of
    // the formats layer, core/services/output_image_services.h) ----
    // Loads a codec with the song as the image writers take it; timebaseMs is
    // the sequence step the codec is given.
    void LoadImageCodec(IToolSmfCodec& codec, uint32_t timebaseMs) { LoadCodec(codec, timebaseMs); }
    // The converted size: the bytes the last converter call returned, summed
    // over the Tunlet parts.
    void SetOutputSize(int size) { m_figures.SetOutputSize(size); }

private:
    // ---- loading and saving songs ----
    // The load of Serialize by extension; throws 0 when it fails.
    void LoadArchive(CArchive& archive);
    // Its steps: the set-up a load starts from; the read of a native song's
    // bytes (the load kind, 6 for ".Z3N" and 7 for ".Z5N"); and the end every
    // load shares (the division, the timebase, the markers, the validation).
    void PrepareSongLoad();
    int ReadNativeSong(const uint8_t* data, size_t size, bool z3n);
    void FinishSongLoad(int kind);
    // Writes the Tunlet parts of a class-4 save; 1, or 0 after a file error.
    int SaveTunletParts(const std::string& path);

    // ---- loading songs and the rebuild (core/document/song_import.h) ----
    // Works on the document's members, which a load and a rebuild replace.
    friend class CSongImport;
    CSongImport m_import{*this};
};

// GetStmRateLimit and CheckContentsCodeType: core/document/song_checks.h.

// The checks size their references by the document's own counts.
static_assert(CSongChecks::kChannels == CZR1Doc::kChannels && CSongChecks::kVamEntries == CZR1Doc::kVamEntries &&
              CSongChecks::kBasicWaveSlots == CZR1Doc::kBasicWaveSlots && CSongChecks::kMarkerKinds == CZR1Doc::kMarkerKinds);
// The loads and the rebuild count the document's tables by the same numbers.
static_assert(CSongImport::kChannels == CZR1Doc::kChannels && CSongImport::kVamEntries == CZR1Doc::kVamEntries &&
              CSongImport::kBasicWaveSlots == CZR1Doc::kBasicWaveSlots &&
              CSongImport::kMarkerKinds == CZR1Doc::kMarkerKinds);

// The voice role and the channels size their references by the document's
// own counts.
static_assert(CSongVoiceUse::kChannels == CZR1Doc::kChannels && CSongVoiceUse::kEntries == CZR1Doc::kVamEntries);
static_assert(CSongVoiceMap::kChannels == CZR1Doc::kChannels && CSongVoiceMap::kEntries == CZR1Doc::kVamEntries &&
              CSongVoiceMap::kBasicWaveSlots == CZR1Doc::kBasicWaveSlots);
static_assert(CSongChannels::kChannels == CZR1Doc::kChannels && CSongChannels::kMarkerKinds == CZR1Doc::kMarkerKinds);
