/*
 * Turns each device send into one line of text, method name and arguments, appends it to a shared
 * list and returns one preset answer. The overrides only format their line; a single private
 * helper stores it and supplies the answer. Tests therefore check which sends happened, and in
 * what order, by comparing strings. The scoped holder must be alive while the tested code sends,
 * since its destructor takes the fake out of service.
 */
#pragma once
// A recording fake of the device sends, for the model's tests. Install one
// for the length of a test with ScopedFakeDeviceServices.
#include <cstdio>
#include <string>
#include <vector>

#include "core/services/device_services.h"
#include "core/voices/voice_item.h"

class FakeDeviceServices : public IDeviceServices {
public:
    // One line per call: "SendVoice(124,0,5,0,wave=1)" and the like.
    std::vector<std::string> calls;
    // What every send answers (the device's consent); 1 by default.
    int result = 1;

    int SendVoice(const CVoiceItem& voice, int alsoWave) override
    {
        return Record("SendVoice(" + Key(voice) + ",wave=" + std::to_string(alsoWave) + ")");
    }
    int SendVoiceWave(const CVoiceItem& voice) override { return Record("SendVoiceWave(" + Key(voice) + ")"); }
    // Five fields of the wave reach the line, so waves that differ elsewhere record alike.
    int SendWaveToDevice(const DeviceWaveData& wave) override
    {
        return Record("SendWaveToDevice(" + std::to_string(wave.id) + "," + std::to_string(wave.stereo) + "," +
                      std::to_string(wave.format) + "," + std::to_string(wave.samplingRate) + "," +
                      std::to_string(wave.size) + ")");
    }
    int SendDeleteStreamPcmWave(int id) override { return Record("SendDeleteStreamPcmWave(" + std::to_string(id) + ")"); }
    // The data pointer is never read: null is accepted, and the line shows the size but not the
    // content.
    int SendWaveTableData(int index, const uint8_t*, int size) override
    {
        return Record("SendWaveTableData(" + std::to_string(index) + "," + std::to_string(size) + ")");
    }
    int SendDeleteWaveTableData(int index) override
    {
        return Record("SendDeleteWaveTableData(" + std::to_string(index) + ")");
    }
    int SendStreamPcmReserve(int value) override { return Record("SendStreamPcmReserve(" + std::to_string(value) + ")"); }
    int SendChannelSwitch(int channel, int on) override
    {
        return Record("SendChannelSwitch(" + std::to_string(channel) + "," + std::to_string(on) + ")");
    }
    int SendGvSetting(int channel, int type) override
    {
        return Record("SendGvSetting(" + std::to_string(channel) + "," + std::to_string(type) + ")");
    }
    int SendGvVoiceData(const uint8_t*, int size) override { return Record("SendGvVoiceData(" + std::to_string(size) + ")"); }
    // Length decides how much text is recorded, not a terminator: id 2, "GV#Gka" and length 3 give
    // "SendGvScript(2,GV#)". Null text or a length of zero or less records empty text.
    int SendGvScript(int id, const char* text, int length) override
    {
        return Record("SendGvScript(" + std::to_string(id) + "," + std::string(text && length > 0 ? text : "", text && length > 0 ? std::size_t(length) : 0) + ")");
    }

private:
    static std::string Key(const CVoiceItem& v)
    {
        return std::to_string(v.GetBankMSB()) + "," + std::to_string(v.GetBankLSB()) + "," +
               std::to_string(v.GetProgram()) + "," + std::to_string(v.GetNote());
    }
    // The line is stored whatever the answer, so refused sends are listed too. The answer is read
    // at each call, so a test can change it between sends.
    int Record(std::string line)
    {
        calls.push_back(std::move(line));
        return result;
    }
};

// Installs a fresh fake for the lifetime of the object.
struct ScopedFakeDeviceServices {
    FakeDeviceServices device;
    ScopedFakeDeviceServices() { InstallDeviceServices(&device); }
    // Installs null, not whatever was installed before, so an inner scope that ends leaves an
    // outer one without its fake.
    ~ScopedFakeDeviceServices() { InstallDeviceServices(nullptr); }
    ScopedFakeDeviceServices(const ScopedFakeDeviceServices&) = delete;
    ScopedFakeDeviceServices& operator=(const ScopedFakeDeviceServices&) = delete;
};
