#pragma once
#include <cstdint>
#include <string>

class CSetupData;
class CSongEvents;
class CSongVoiceMap;
class CVoiceAssignMap;
class ISongDocumentHost;

// The channels of the song: mutes, the fields of the channel status byte,
// volumes and stream-PCM pans, the Tunlet parts and the voices chosen for
// them, the marker points and the play range, the channel choice of a load,
// the channel set-up taken from the first events and the channel block of
// the setup data. Owned by the song document; it keeps the mutes and the
// edit lock, and works on the document's setup data, events, voice map (a
// CSongVoiceMap, made before it), Tunlet parts, marker points, play range,
// note flags, loading flag, setup voice count and path through references,
// recording edits through the document's host interface.
class CSongChannels {
public:
    static constexpr int kChannels = 16;
    static constexpr int kMarkerKinds = 10;

    CSongChannels(CSetupData& setupData, CSongEvents& events, CSongVoiceMap& voiceMap, int (&tunletParts)[kChannels],
                  int (&markerPoints)[kMarkerKinds], int& playRangeOn, int& playRangeStart, int& playRangeEnd,
                  const int (&noteFlags)[kChannels], const int (&noteFlagsPcm)[kChannels], const int& loading,
                  const int& setupVoiceCount, const std::string& path, ISongDocumentHost& host);
    CSongChannels(const CSongChannels&) = delete;
    CSongChannels& operator=(const CSongChannels&) = delete;

    // ---- mutes and the channel status byte ----
    int GetChannelMute(int channel) const;
    int SetChannelMute(int channel, int flag);
    int GetChannelKS(int channel) const;
    int SetChannelKS(int channel, int value);
    int GetChannelVS(int channel) const;
    int SetChannelVS(int channel, int value);
    int GetChannelLED(int channel) const;
    int SetChannelLED(int channel, int value);
    int GetChannelType(int channel) const;
    int SetChannelType(int channel, int value);

    // ---- volume and pan ----
    int GetChannelVolume(int channel) const;
    int SetChannelVolume(int channel, int volume);
    int SetChannelMixer(int slot, int a, int b);

    // ---- Tunlet parts and their voices ----
    int GetChannelPart(int channel) const;
    int SetChannelPart(int channel, int part, int direction);
    // The edit lock of a loaded ORVA/Tunlet file.
    int GetEditLock() const { return m_editLock; }
    void SetEditLock(int word) { m_editLock = word; }
    bool IsEditLocked() const;
    void ClearPartSelections(int channel);
    void ClearEntrySelections(int entry);
    int SelectPartVoice(int channel, int entry, int ask);
    int SelectPartVoiceByVoice(int channel, int msb, int lsb, int program, int key);
    // A loaded song's parts: the first channels with notes, as many as a
    // part takes, go to part 1 and choose their voices. In chip mode 3 the
    // part's four voices are shared out in turns: every channel's first
    // voice, then further melody voices, then further drum keys.
    void PlaceChannelsInFirstPart(int usableChannels);

    // ---- marker points and play range ----
    int GetMarkerPoint(int kind) const;
    int SetMarkerPoint(int kind, int tick, int update);
    int SetPlayRange(int on, int start, int end);

    // ---- channel choice, set-up and the channel block ----
    int SelectChannels(int mask);
    int ChannelHasPcmNotes(int channel) const;
    // (core/document/song_channel_setup.cpp)
    int SetupChannelVoices();
    uint8_t* GetSetupBlock(uint8_t* dest, int keepMuted);

private:
    // 1 when the marker point may be set at the tick.
    int CheckMarkerPoint(int kind, int tick) const;
    void ReplaceMarkEvent(int kind, int tick);

    int m_channelMutes[kChannels] = {};
    int m_editLock = 0;

    CSetupData& m_setupData;
    CSongEvents& m_events;
    CSongVoiceMap& m_voiceMap;
    CVoiceAssignMap& m_vam;
    int (&m_tunletParts)[kChannels];
    int (&m_markerPoints)[kMarkerKinds];
    int& m_playRangeOn;
    int& m_playRangeStart;
    int& m_playRangeEnd;
    const int (&m_noteFlags)[kChannels];
    const int (&m_noteFlagsPcm)[kChannels];
    const int& m_loading;
    const int& m_setupVoiceCount;
    const std::string& m_path;
    ISongDocumentHost& m_host;
};
