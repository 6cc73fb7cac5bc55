#pragma once
#include <cstdint>

class CNamedBlock;
class CVoiceItem;
class CWaveItem;

// The song's setup: per channel bank select, program, volume, voice assign
// map entry and status; the master volume; the stream-PCM wave pan values;
// the stream-PCM reserve, timebase and GV channel; and pointers to the
// voices, stream-PCM waves and basic waveforms the song uses.
//
// The pointers are either a view on items owned elsewhere (owner flag 0) or
// the object's own copies (owner flag 1, after CopyDeep), which it deletes.
// Copying or assigning gives a view on the same items; a copy into an object
// that owns items releases them first, so no item is ever deleted twice.
//
// The per-slot wave tables have an entry for every stream-PCM slot number
// 1 to 49 and for 0. Indexes outside a table read as unset and are not
// stored.
//
// Compiled into the converter libraries too.
class CSetupData {
public:
    static constexpr int kChannels = 16;
    static constexpr int kMapEntries = 128;
    static constexpr int kVoices = 128;
    static constexpr int kWaveSlots = 50;
    static constexpr int kBasicWaves = 32;
    static constexpr int kVoiceRows = 128;
    static constexpr int kChannelBlockSize = 272;
    static constexpr uint8_t kUnset = 255;

    CSetupData();
    CSetupData(const CSetupData& other);
    CSetupData& operator=(const CSetupData& other);
    virtual ~CSetupData();

    // Everything back to its default; owned items are deleted first.
    void Reset();

    // ---- channels 0..15 ----
    uint8_t GetChannelBankMSB(int ch) const { return Channel(m_bankMsb, ch); }
    int SetChannelBankMSB(int ch, uint8_t v) { return SetChannel(m_bankMsb, ch, v); }
    uint8_t GetChannelBankLSB(int ch) const { return Channel(m_bankLsb, ch); }
    int SetChannelBankLSB(int ch, uint8_t v) { return SetChannel(m_bankLsb, ch, v); }
    uint8_t GetChannelProgram(int ch) const { return Channel(m_program, ch); }
    int SetChannelProgram(int ch, uint8_t v) { return SetChannel(m_program, ch, v); }
    uint8_t GetChannelVolume(int ch) const { return Channel(m_volume, ch); }
    int SetChannelVolume(int ch, uint8_t v) { return SetChannel(m_volume, ch, v); }
    uint8_t GetVolumePending(int ch) const { return Channel(m_volumePending, ch, 0); }
    int SetVolumePending(int ch, uint8_t v) { return SetChannel(m_volumePending, ch, v); }
    uint8_t GetChannelStatus(int ch) const { return Channel(m_channelStatus, ch, 0); }
    int SetChannelStatus(int ch, uint8_t v) { return SetChannel(m_channelStatus, ch, v); }
    uint8_t GetChannelState(int ch) const { return Channel(m_channelState, ch, 0); }
    int SetChannelState(int ch, uint8_t v) { return SetChannel(m_channelState, ch, v); }

    // The voice assign map entry: the byte alone, or the byte and the word.
    uint8_t GetChannelVamIndex(int index) const;
    int SetChannelVamIndex(int index, uint8_t v);
    int32_t GetChannelVamValue(int index) const;
    int SetChannelVamIndexAndValue(int index, int32_t value);

    // The ZR-1 voice rows and the channel words travel in the channel block.
    uint8_t GetVoiceRowByte(int index) const;
    int SetVoiceRowByte(int index, uint8_t v);
    uint32_t GetChannelWord(int ch) const;
    int SetChannelWord(int ch, uint32_t v);

    // ---- song values ----
    uint8_t GetMasterVolume() const { return m_masterVolume; }
    int SetMasterVolume(uint8_t v) { m_masterVolume = v; return 1; }
    uint8_t GetStreamPcmSetting() const { return m_streamPcmReserve; }
    int SetStreamPcmSetting(uint8_t v) { m_streamPcmReserve = v; return 1; }
    uint16_t GetTimebase() const { return m_timebase; }
    int SetTimebase(uint16_t v) { m_timebase = v; return 1; }
    uint8_t GetGVChannel() const { return m_gvChannel; }
    int SetGVChannel(uint8_t v) { m_gvChannel = v; return 1; }

    // ---- stream-PCM wave slots ----
    int SetWavePan(int slot, uint8_t mode, uint8_t value);
    uint8_t GetWavePanMode(int slot) const;
    uint8_t GetWavePanValue(int slot) const;
    uint8_t GetWavePanPending(int slot) const;
    int SetWavePanPending(int slot, uint8_t flag);

    // ---- pointers: stored as given, never copied or deleted here ----
    CVoiceItem* GetVoice(int i) const { return i >= 0 && i < kVoices ? m_voices[i] : nullptr; }
    int SetVoice(int i, CVoiceItem* voice);
    CWaveItem* GetWave(int slot) const { return slot >= 0 && slot < kWaveSlots ? m_waves[slot] : nullptr; }
    int SetWave(int slot, CWaveItem* wave);
    CNamedBlock* GetBasicWave(int i) const { return i >= 0 && i < kBasicWaves ? m_basicWaves[i] : nullptr; }
    int SetBasicWave(int i, CNamedBlock* block);

    // Stores the owner flag; returns the old one.
    int SetOwner(int flag);
    int IsOwner() const { return m_owner; }

    // The first voice that is a PCM voice playing a RAM wave of that wave
    // ID; null when none.
    CVoiceItem* FindVoiceByWaveId(unsigned id) const;
    // Every RAM-wave PCM voice of that wave ID gets the wave number and a
    // copy of the samples. Returns 1.
    int SetWaveDataForWaveId(unsigned id, const uint8_t* data, uint32_t length);

    // Writes the 272-byte channel block into `out`; returns `out`.
    uint8_t* BuildChannelBlock(uint8_t* out) const;

    // The shared values and the pointers of `other` (not the map entry
    // words, the voice rows or the channel words). The object becomes a view
    // on other's items: what it owned is deleted first. Returns this object.
    CSetupData& CopyShared(const CSetupData& other);
    // CopyShared, then copies of every voice, wave and basic waveform, which
    // this object owns from now on. Returns this object.
    CSetupData& CopyDeep(const CSetupData& other);

private:
    static uint8_t Channel(const uint8_t (&table)[kChannels], int ch, uint8_t unset = kUnset)
    {
        return ch >= 0 && ch < kChannels ? table[ch] : unset;
    }
    static int SetChannel(uint8_t (&table)[kChannels], int ch, uint8_t v)
    {
        if (ch >= 0 && ch < kChannels) table[ch] = v;
        return 1;
    }
    // Deletes the owned items and clears their pointers; a view keeps its
    // pointers. The owner flag becomes 0.
    void ReleaseOwned();
    void CopySharedValues(const CSetupData& other);
    void CopyAll(const CSetupData& other);

    int m_owner = 0;
    uint8_t m_bankMsb[kChannels];
    uint8_t m_bankLsb[kChannels];
    uint8_t m_program[kChannels];
    uint8_t m_volume[kChannels];
    uint8_t m_volumePending[kChannels];
    uint8_t m_mapEntry[kMapEntries];
    int32_t m_mapEntryWord[kMapEntries];
    uint8_t m_voiceRows[kVoiceRows];
    uint8_t m_channelStatus[kChannels];
    uint8_t m_masterVolume = 100;
    uint8_t m_wavePanMode[kWaveSlots];
    uint8_t m_wavePanValue[kWaveSlots];
    uint8_t m_wavePanPending[kWaveSlots];
    uint32_t m_channelWords[kChannels];
    CVoiceItem* m_voices[kVoices] = {};
    CWaveItem* m_waves[kWaveSlots] = {};
    CNamedBlock* m_basicWaves[kBasicWaves] = {};
    uint8_t m_streamPcmReserve = kUnset;
    uint16_t m_timebase = 480;
    uint8_t m_gvChannel = kUnset;
    uint8_t m_channelState[kChannels];
};
