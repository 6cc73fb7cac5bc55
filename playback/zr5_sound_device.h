#pragma once
#include <array>
#include <cstdint>
#include <optional>

#include "playback/zr_play_settings.h"
#include "playback/zr_sound_lib.h"

// The device of the ZR-5 library (kinds 8 to 21). It initialises the library
// from its play settings and mirrors the chip RAM that the messages sent to
// the engine take: voices by their key, waves by number, wave tables by index.
class CZr5SoundDevice : public CZrSoundLib {
public:
    static constexpr int kVoiceSlots = 128;
    static constexpr int kWaveCounters = 128;
    static constexpr int kWaveTableCounters = 32;
    static constexpr uint32_t kChipRamBytes = 8192;

    // One voice held in chip RAM; all key bytes 255 when free.
    struct VoiceSlot {
        uint8_t bankMsb = 255;
        uint8_t bankLsb = 255;
        uint8_t program = 255;
        uint8_t drumNote = 255;
        uint32_t ramBytes = 0;
        bool IsFree() const { return bankMsb == 255 && bankLsb == 255 && program == 255 && drumNote == 255; }
    };

    CZr5SoundDevice();
    ~CZr5SoundDevice() override;

    void ApplySettings(const CZrPlaySettings& settings);
    const CZrPlaySettings& GetSettings() const { return m_settings; }
    // The emulator mode of the kind and settings type; none for a
    // combination that has no mode.
    std::optional<int32_t> GetEmulatorMode() const;

    int Bind() override;
    void Unbind() override;
    int DeviceInitialize() override;
    int DeviceTerminate() override;

    // The engine's messages pass through the RAM mirror.
    int32_t SendMessage(const uint8_t* message, int32_t length) override;
    int32_t ReadMessage(int32_t zero, uint8_t* buffer, int32_t size) override;
    int32_t ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c) override;
    int32_t ZrSound_Create(int32_t mode) override;
    int32_t ZrSound_Load(int32_t handle, const void* data, int32_t size, int32_t mode,
                         ZrSoundCallback callback, void* parameter) override;
    int32_t ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                            int32_t a) override;
    // RAM in use plus the stream-PCM reserve fits the chip's 8192 bytes.
    int IsRamAvailable() override;

    virtual void SendSettings();
    virtual int32_t EmuInitialize(int32_t rate, int32_t mode, int32_t subMode);
    virtual int32_t EmuTerminate();
    virtual int32_t Initialize();
    virtual int32_t Terminate();

    // Sends a message to the engine; when the engine accepts it, the RAM
    // mirror and the settings follow it.
    int32_t SetMidiMsg(const uint8_t* message, int32_t length);
    int32_t GetMidiMsg(int32_t zero, uint8_t* buffer, int32_t size);

    bool IsEngineInitialized() const { return m_engineInitialized; }
    bool IsFirstInitializationDone() const { return m_firstInitDone; }
    int32_t GetOutputRate() const { return m_outputRate; }
    int32_t GetSubMode() const { return m_subMode; }
    int32_t GetCreateMode() const { return m_createMode; }
    // While cleared, terminating the engine keeps the RAM mirror.
    void SetMirrorReset(bool reset) { m_mirrorReset = reset; }
    bool GetMirrorReset() const { return m_mirrorReset; }
    const VoiceSlot& GetVoiceSlot(int i) const { return m_voiceSlots[i]; }
    uint32_t GetWaveCounter(int n) const { return m_waveCounters[n]; }
    uint32_t GetWaveTableCounter(int i) const { return m_waveTableCounters[i]; }

private:
    void MirrorMessage(const uint8_t* m, std::size_t n);
    void ResetMirror();

    ZrSound_EmuInitializeFn m_emuInitialize = nullptr;
    ZrSound_EmuTerminateFn m_emuTerminate = nullptr;
    ZrSound_InitializeZr5Fn m_initialize = nullptr;
    ZrSound_TerminateZr5Fn m_terminate = nullptr;
    SetMidiMsgFn m_setMidiMsg = nullptr;
    GetMidiMsgFn m_getMidiMsg = nullptr;

    int32_t m_outputRate = 32000;
    int32_t m_subMode = 129;
    CZrPlaySettings m_settings;
    bool m_firstInitDone = false;
    int32_t m_createMode = 1;
    bool m_mirrorReset = true;
    bool m_engineInitialized = false;
    std::array<VoiceSlot, kVoiceSlots> m_voiceSlots{};
    std::array<uint32_t, kWaveCounters> m_waveCounters{};
    std::array<uint32_t, kWaveTableCounters> m_waveTableCounters{};
    // The value whose address the load passes for the kinds that take the
    // device profile.
    int32_t m_loadProfileValue = 0;
};
