#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CNamedBlock;
class CSetupData;
class CSongEvents;
class CSongGvScripts;
class CSongVoiceUse;
class CStreamPcmSlots;
class CVoiceAssignMap;
class CVoiceItem;
class CZR2FmVoice;
class ISongDocumentHost;

// The voice role of the song: the voice assign map's entries and the voices
// the voice library hands them, the channels' entries, the voice usage scan
// that builds the map from the channel events, the wave numbers of the PCM
// voices, the user basic waveforms and the setup data a writer takes. Owned
// by the song document; it has no state of its own and works on the
// document's voice assign map, setup data, events, voice use, GV-Script set,
// stream-PCM slots, basic waveforms, note flags, voice slot count, upper
// range flag and path through references, and records edits through the
// document's host interface.
class CSongVoiceMap {
public:
    static constexpr int kChannels = 16;
    static constexpr int kEntries = 512;
    static constexpr int kBasicWaveSlots = 32;

    CSongVoiceMap(CVoiceAssignMap& vam, CSetupData& setupData, CSongEvents& events, CSongVoiceUse& voiceUse,
                  const CSongGvScripts& gvScripts, CStreamPcmSlots& stmSlots,
                  std::unique_ptr<CNamedBlock> (&basicWaves)[kBasicWaveSlots], const int (&noteFlags)[kChannels],
                  const int& voiceSlotCount, const int& upperRange, const std::string& path, ISongDocumentHost& host);
    CSongVoiceMap(const CSongVoiceMap&) = delete;
    CSongVoiceMap& operator=(const CSongVoiceMap&) = delete;

    CVoiceAssignMap& Map() { return m_vam; }
    const CSongVoiceUse& Use() const { return m_voiceUse; }
    const CVoiceAssignMap& Map() const { return m_vam; }

    // The voice assign map's undo stack of the main frame emptied.
    static void ClearUndoStack();

    // ---- voices of the entries ----
    int SetVamZr1Voice(int i, const uint8_t* voice);
    int SetVamZr2Voice(int i, const CZR2FmVoice& voice);
    int SetVamVoiceItem(int i, const CVoiceItem& voice, int refresh);

    // ---- the channels' entries (through the setup data) ----
    int GetChannelVamIndex(int channel) const;
    int32_t GetChannelVamValue(int channel) const;
    int SetChannelVamIndex(int channel, int i);
    // The channel's entry, -1 none.
    int ChannelEntry(int channel) const;
    int GetChannelBankMSB(int channel) const;
    int GetChannelBankLSB(int channel) const;
    int GetChannelProgram(int channel) const;
    int SetChannelBankMSB(int channel, int msb);
    int SetChannelBankLSB(int channel, int lsb);
    int SetChannelProgram(int channel, int program);
    int SetChannelEntry(int channel, int i);
    int RefreshChannelsOfEntry(int i);

    // ---- assignment ----
    int AssignVoice(int i, int msb, int lsb, int program, int key);
    int AssignVoiceZR12(int i, int bank, int program);
    int StoreZr1Entry(int i, int bank, int program, const uint8_t* voice, int update);
    int StoreZr2Entry(int i, int bank, int program, const CZR2FmVoice& voice, int update);
    int AssignZr1Voice(int i, int bank, int program, const uint8_t* record);
    int StoreVamEntry(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice, int update);
    int AssignDecodedVoice(int i, int msb, int lsb, int program, int key, const CVoiceItem& voice);

    // ---- lookups ----
    // The entry of a voice, -1 none. Chip modes 1 and 2 look it up by bank
    // and program (CVoiceAssignMap::FindZR12), 3 and 5 by all four values.
    int FindVamIndex(int msb, int lsb, int program, int key) const;
    // The first entry of 0-127 of the program, in any bank.
    int FindEntryByProgram(int program) const;
    int FindFreeEntry(int msb, int lsb, int program, int key) const;
    int FindFreeMelodyEntry(int program) const;
    bool IsVamVoiceEdited(int i) const;
    bool CheckVoiceForSlot(int i, const CZR2FmVoice& voice) const;
    bool IsVamEntryEditable(int i) const;

    // ---- voice usage scan (core/document/song_voice_map_usage.cpp) ----
    int SetVAMFromMidiList();
    int ScanVoiceUsage(int channel, int msb, int lsb, int program, int key);
    bool IsVoiceUnused(int entry, int channel, int byMask);
    int CheckUsedEntryCount() const;
    int IsNotePlayable(int channel, int note) const;

    // ---- wave numbers of the PCM voices (core/document/song_voice_map_usage.cpp) ----
    bool IsWaveNoUsed(int waveNo, int exceptEntry) const;
    int CountWaveNoUsers(const CVoiceItem& voice) const;
    CVoiceItem* FindWaveVoice(int waveNo);
    const char* FindWaveName(int waveNo) const;
    int CountUsedWaveNos() const;
    int FindFreeWaveNo(int exceptEntry) const;
    int MergeSameWaves(const CVoiceItem* voice);
    int DropVamWaves();
    int DropVamWave(int entry);

    // ---- basic waveforms and setup export (core/document/song_voice_map_waves.cpp) ----
    void DeleteBasicWaves();
    CNamedBlock* GetBasicWave(int slot);
    int SetBasicWave(int slot, const CNamedBlock* wave);
    int DropMissingBasicWaves(CVoiceItem* voice);
    int GetSetupData(CSetupData& out);
    static int IsStreamPcmModeSupported();

private:
    static constexpr int kNoChannelEntry = 255;
    // The voice library's voice for a key, copied into `out` (a default voice
    // carrying the key when there is no library).
    static void CopyLibraryVoice(int msb, int lsb, int program, int key, CVoiceItem& out);
    // The entry's MSB, LSB and program as the channel's setup values.
    void CopyEntryToChannel(int channel, int i);
    // The program changes that play an entry take the program it moves to.
    void MoveProgramChanges(int entry, int to);
    // Finds or assigns the entry of a voice; -1 when none could be had.
    int FindOrAssignEntry(int msb, int lsb, int program, int key);
    // In GM1 mode a preset four-operator FM voice is refused (7056): whether
    // the setting and the contents class refuse them, and whether this
    // entry is refused (with the message) when they do.
    bool GmModeRefusesFourOpPresets();
    bool IsRefusedInGmMode(int entry, bool gmModeRefuses);

    CVoiceAssignMap& m_vam;
    CSetupData& m_setupData;
    CSongEvents& m_events;
    CSongVoiceUse& m_voiceUse;
    const CSongGvScripts& m_gvScripts;
    CStreamPcmSlots& m_stmSlots;
    std::unique_ptr<CNamedBlock> (&m_basicWaves)[kBasicWaveSlots];
    const int (&m_noteFlags)[kChannels];
    const int& m_voiceSlotCount;
    const int& m_upperRange;
    const std::string& m_path;
    ISongDocumentHost& m_host;
};
