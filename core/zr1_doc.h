#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/byte_stream.h"
#include "core/contents_info.h"
#include "core/gv_script_set.h"
#include "core/link_list.h"
#include "core/midi_event.h"
#include "core/named_block.h"
#include "core/setup_data.h"
#include "core/tempo_map.h"

class CArchive;

// Four words that nothing but construction and reset write (all 0); the Score
// Window and the ZR-2 image builder copy them out.
struct CStateBlock {
    int32_t words[4] = {0, 0, 0, 0};
};

// The one song document: event lists, time base and tempo, voices of the
// channels, stream-PCM waves, contents information, setup data, marker points,
// play range and the flags that say what changed. Used on the user-interface
// thread; the ZR-1 playback thread only reads m_midlist, the marker points,
// the play range, the time conversion and the setup block while it plays.
class CZR1Doc {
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
    int OpenWithOptions(const std::string& path, int channelMask, int timebaseOption);
    int OpenOrvaWithOptions(const std::string& path, int option, int compress);
    // Chip mode 1, 2, 3 or 5 sets the channel and slot counts; other values
    // change nothing. Always 1.
    int SetChipMode(int mode);

    // ---- change tracking ----
    // kind 0: an edit (unsaved, device image stale); 3: saved; 4: device image
    // sent; any other value is ORed into the flags. Each call drops the kept
    // edit command unless that command is running.
    void SetModified(int kind);
    int IsModified(int mask) const { return m_changeFlags & mask; }
    void ClearModified() { m_changeFlags = 0; }

    // ---- accessors ----
    CMidiEventList& GetMidiList() { return m_midlist; }
    CMidiEventList& GetMidiListPCM() { return m_midlist_PCM; }
    CMidiEventList& GetLoadList() { return m_loadList; }
    CObjectList& GetObjectList() { return m_objectList; }
    int GetChannelCount() const { return m_channelCount; }
    int GetVoiceSlotCount() const { return m_voiceSlotCount; }
    int GetBasicWaveSlotCount() const { return m_basicWaveSlotCount; }
    int GetDivision() const { return m_divisionCopy; }
    int GetSongDivision() const { return m_division; }
    int GetTempo() const { return m_tempo; }
    int SetTempo(int tempo);
    int GetTimebaseMicros() const { return m_timebaseMicros; }
    // Refuses 0 and values above 0xFFFFFF with 0.
    int SetTimebaseMicros(int micros);
    int GetTimebaseMs() const { return m_timebaseMs; }
    int GetUsableChannelCount() const { return m_usableChannels; }
    int GetSetupVoiceCount() const { return m_setupVoiceCount; }
    int GetLoadChannelMask() const { return m_loadChannelMask; }
    int GetTimebaseOption() const { return m_timebaseOption; }
    int GetBeatsPerMeasure() const { return m_beatsPerMeasure; }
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
    int CheckImageLists(CMidiEventList& list, CMidiEventList& setup) { (void)list; (void)setup; return 1; }
    int GetLoadMessages() const { return m_loadMessages; }
    void SetLoadMessages(int on) { m_loadMessages = on; }
    int GetZR1LoadTempoOption() const { return m_zr1LoadTempoOption; }
    void SetZR1LoadTempoOption(int option) { m_zr1LoadTempoOption = option; }
    int GetRedecodeFlag() const { return m_redecode; }
    void SetRedecodeFlag(int flag) { m_redecode = flag; }
    int GetConverterReportWord() const { return m_convReportWord; }
    void SetConverterReportWord(int word) { m_convReportWord = word; }
    int GetEditLock() const { return m_editLock; }
    int GetOutputSize() const { return m_outputSize; }
    int GetGvChannel() const { return m_gvChannel; }
    int GetAlShareMode() const { return m_alShareMode; }
    int GetUpperRangeFlag() const { return m_upperRange; }
    void SetUpperRangeFlag(int flag) { m_upperRange = flag; }
    CByteStream* GetOutputImage(int index) { return index >= 0 && index < kOutputImages ? m_images[index].get() : nullptr; }
    void SetGVMapState(int scriptMapState, int extVoiceMapState);
    void GetGVMapState(int& scriptMapState, int& extVoiceMapState) const;

    // Language code of new song information from the user's language:
    // Chinese 3; German, English, Spanish, French, Italian, Portuguese 1;
    // Japanese 0; Korean 2; anything else 255.
    static int GetUserLanguageCode();

    // ---- voice assign map ----
    // Bank MSB/LSB and program into a voice-assign-map entry; 1 on success.
    int AssignVoice(int bankMsb, int bankLsb, int program, int entry, int flags);

    // ---- event density and stream-PCM size figures ----
    void ClearDensity(int refresh);
    void ClearStmSize(int refresh);

    // ---- tempo and time conversion ----
    // ZR-3/ZR-5: a tick's time and a time's tick through the tempo map
    // (rounding as CTempoMap; MsToTick rounds to the nearest tick).
    int TickToMs(int tick, int rounding) const;
    int MsToTick(int ms) const;
    // ZR-1/ZR-2: ticks and milliseconds at the song's tempo and division;
    // callers cut the result to an integer. 0 while tempo or division is 0.
    float TicksToMs(int ticks) const;
    float MsToTicks(int ms) const;
    // ZR-1/ZR-2: the tempo of an index counted from the fastest entry the
    // timebase can play (0 for an index out of that range), and the index of
    // the first playable tempo not above a tempo (the slowest entry when all
    // are above). ZR-3/ZR-5: the value itself. Other chip modes: 0.
    int GetTempoTableValue(int index) const;
    int GetTempoTableIndex(int tempo) const;
    // The playable tempo nearest below a tempo at a timebase (ms per step).
    int QuantizeTempo(int tempo, int timebaseMs) const;
    // Moves the document's tempo to its playable value, with message 7054,
    // when it is not one; returns the playable value.
    int QuantizeTempoForTimebase(int tempo, int timebaseMs);
    // Stores the ZR-1/ZR-2 timebase, moves the tempo to a playable value,
    // marks the next load's timebase option 4 and records an edit. 1.
    int SetTimebaseMs(int timebaseMs);
    CTempoMap& GetTempoMap() { return m_tempoMap; }
    const CTempoMap& GetTempoMap() const { return m_tempoMap; }

    // ---- contents information ----
    CContentsInfo& GetContentsInfo() { return m_contentsInfo; }
    const CContentsInfo& GetContentsInfo() const { return m_contentsInfo; }

    // ---- setup data ----
    CSetupData& GetSetup() { return m_setupData; }
    const CSetupData& GetSetup() const { return m_setupData; }

    // ---- GV-Script set ----
    CGvScriptSet& GetGvScriptSet() { return m_gvScriptSet; }
    const CGvScriptSet& GetGvScriptSet() const { return m_gvScriptSet; }

    // The song's events. Public: the whole model and its editors walk them.
    CMidiEventList m_midlist;
    CMidiEventList m_midlist_PCM;

private:
    // Steps of the reset that belong to the document's parts.
    void ResetContentsInfo();
    void SetContentsLanguageCodes();
    void ResetVoiceAssignMap();
    void ResetStreamPcmSlots();
    void ResetSetupData();
    void ResetChannelSetup(int channel);
    void DeleteBasicWaveforms();
    void ClearVamUndoStack();
    void ClearGvScriptSet();
    void DropKeptEditCommand();
    void DeleteOutputImages();

    // ---- device RAM, song length and output checks ----
    int GetModeSettingCode() const;

    int m_channelCount = 16;
    int m_voiceSlotCount = 128;
    int m_basicWaveSlotCount = 32;
    std::string m_path;
    CMidiEventList m_loadList;
    CObjectList m_objectList;
    int m_division = 480;
    int m_tempo = 200;
    int m_timebaseMs = 0;
    int m_playRangeOn = 0;
    int m_playRangeStart = 0;
    int m_playRangeEnd = 0;
    int m_timebaseMicros = 0;
    std::unique_ptr<CByteStream> m_images[kOutputImages];
    int m_tunletParts[kChannels] = {};
    int m_channelMutes[kChannels] = {};
    int m_stmMute = 0;
    int m_timebaseOption = 0;
    int m_loadChannelMask = 0x000F;
    int m_markerPoints[kMarkerKinds];
    int m_beatsPerMeasure = 4;
    int m_imageReady = 1;
    int m_gvScriptMapState = 0;
    int m_gvExtVoiceMapState = 0;
    int m_alShareMode = 0;
    int m_gvChannel = -1;
    std::string m_lengthText;
    int m_convFlagA = 0;
    int m_upperRange = 0;
    int m_loadMessages = 1;
    int m_q00Tick = -1;
    int m_q0fTick = -1;
    int m_startOffsetMs = 0;
    int m_divisionCopy = 480;
    uint16_t m_channelUseMasks[kVamEntries] = {};
    int m_channelUsage[kChannels][kVamEntries];
    int m_editLock = 0;
    int m_outputSize = 0;
    int m_density[7] = {};
    int m_stmSize[2] = {-1, -1};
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
    int m_usedRam = 0;
    int m_convReportWord = 0;
    int m_partRamSizes[4] = {};
    int m_partWords[4] = {};
    int m_partVoicesFlag = 1;
    int m_convFlagB = 0;
    int m_redecode = 0;
    int m_loadKind = 0;

    // ---- tempo and contents information ----
    CContentsInfo m_contentsInfo;
    CTempoMap m_tempoMap;

    // ---- setup data and user basic waveforms ----
    CSetupData m_setupData;
    // By FM wave-select value; owned, null when none.
    std::unique_ptr<CNamedBlock> m_basicWaves[kBasicWaveSlots];

    // ---- GV-Script set ----
    CGvScriptSet m_gvScriptSet;
};
