#pragma once
#include <cstdint>

class CVoiceItem;

// What the song model sends to the connected sound device: voices, their
// waves, stream-PCM waves, basic-waveform tables, the stream-PCM reserve,
// channel switches and the GV set-up. The playback engine sits above the
// model, so it installs itself as the implementation; tests install a fake.
// Everything here runs on the user-interface thread.

// One stream-PCM wave as the device takes it: the model fills it from its
// wave item.
struct DeviceWaveData {
    uint8_t id = 0;            // wave id on the device
    bool stereo = false;
    uint8_t format = 0;        // the wave's sample format code
    uint16_t samplingRate = 0; // Hz
    const uint8_t* data = nullptr;
    uint32_t size = 0;         // bytes at data
};

class IDeviceServices {
public:
    virtual ~IDeviceServices() = default;

    // A user voice (bank MSB 124 or 125, not a preset voice): a free message,
    // then its header and parameters; other voices send nothing and give 1.
    // With alsoWave the wave of a PCM voice follows and its result is the
    // result; otherwise 1. The document's device image becomes stale.
    virtual int SendVoice(const CVoiceItem& voice, int alsoWave) = 0;
    // The wave of a PCM user voice: its wave number freed, then its samples
    // in pieces. 1, or 0 when the device did not take it.
    virtual int SendVoiceWave(const CVoiceItem& voice) = 0;
    // One stream-PCM wave; 1, or 0 when the device did not take it.
    virtual int SendWaveToDevice(const DeviceWaveData& wave) = 0;
    virtual int SendDeleteStreamPcmWave(int id) = 0;
    // One basic-waveform table; 1, or 0 when the device did not take it.
    virtual int SendWaveTableData(int index, const uint8_t* data, int size) = 0;
    virtual int SendDeleteWaveTableData(int index) = 0;
    // Kilobytes of chip RAM kept for stream PCM, 0 to 2 (more is refused: 0).
    virtual int SendStreamPcmReserve(int value) = 0;
    // Switches a channel's GV use on (1) or off (0); 0 for a channel above 15
    // or a value of 2 or more, else 1: the device's consent.
    virtual int SendChannelSwitch(int channel, int on) = 0;
    // The GV channel and type; channel 255 with type 255 sends (0, 0); a
    // channel above 15 or a type of 2 or more sends nothing and gives 0.
    virtual int SendGvSetting(int channel, int type) = 0;
    // The GV extend voice data (null or size 0: only the clearing event); 1.
    virtual int SendGvVoiceData(const uint8_t* data, int size) = 0;
    // One GV-Script text by id (null or length 0: only the clearing event); 1.
    virtual int SendGvScript(int id, const char* text, int length) = 0;
};

// The installed device. Until the playback engine (or a test) installs
// itself, a stand-in sends nothing and answers 0 to every call: no send is
// reported as done that was not made.
IDeviceServices& Device();
void InstallDeviceServices(IDeviceServices* services); // null restores the stand-in
