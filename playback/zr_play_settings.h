#pragma once
#include <array>
#include <cstdint>

// The settings block with which the ZR-5 library is initialised: how the
// engine is reached, the chip and its generation, the device profile, the
// mode, the stream-PCM reserve, the master volume, the language, the chip
// RAM in use and the output rate.
class CZrPlaySettings {
public:
    // 1 emulator, 2 engine with a create mode, 3 engine without device set-up.
    enum Type { kEmulator = 1, kEngine = 2, kEngineNoSetup = 3 };
    static constexpr int kBlockSize = 32;
    using Block = std::array<uint8_t, kBlockSize>;

    CZrPlaySettings() = default;
    virtual ~CZrPlaySettings() = default;

    int32_t GetType() const { return m_type; }
    void SetType(int32_t type) { m_type = type; }
    uint8_t GetChip() const { return m_chip; }
    void SetChip(uint8_t chip) { m_chip = chip; }
    uint8_t GetGeneration() const { return m_generation; }
    void SetGeneration(uint8_t generation) { m_generation = generation; }

    uint8_t GetProfileKind() const { return m_profileKind; }
    uint8_t GetProfileA() const { return m_profileA; }
    uint8_t GetProfileB() const { return m_profileB; }
    uint8_t GetProfileC() const { return m_profileC; }
    void SetDeviceProfile(uint8_t kind, uint8_t a, uint8_t b, uint8_t c);

    uint8_t GetModeSetting() const { return m_modeSetting; }
    void SetModeSetting(uint8_t mode) { m_modeSetting = mode; }
    // Kilobytes of chip RAM kept for stream PCM, 0 to 2.
    uint8_t GetStreamPcmReserve() const { return m_streamPcmReserve; }
    void SetStreamPcmReserve(uint8_t reserve) { m_streamPcmReserve = reserve; }
    uint8_t GetMasterVolume() const { return m_masterVolume; }
    void SetMasterVolume(uint8_t volume) { m_masterVolume = volume; }

    int32_t GetLanguage() const { return m_language; }
    // 0 to 2; other values are refused and 0 is returned.
    int SetLanguage(int32_t language);

    uint32_t GetRamInUse() const { return m_ramInUse; }
    void AddRamInUse(uint32_t bytes);
    // Never below 0.
    void SubtractRamInUse(uint32_t bytes);
    void ClearRamInUse() { m_ramInUse = 0; }
    // RAM in use plus the stream-PCM reserve.
    uint64_t GetRamUse() const { return uint64_t(m_ramInUse) + 1024u * m_streamPcmReserve; }

    int32_t GetOutputRate() const { return m_outputRate; }
    // 22050, 32000, 44100 or 48000; any other rate becomes 32000.
    void SetOutputRate(int32_t rate);

    // The 32-byte block the library reads, field by field, 32-bit fields
    // little-endian.
    Block ToBlock() const;

private:
    int32_t m_type = kEngine;
    uint8_t m_chip = 0;
    uint8_t m_generation = 5;
    uint8_t m_profileKind = 0;
    uint8_t m_profileA = 0;
    uint8_t m_profileB = 0;
    uint8_t m_profileC = 0;
    uint8_t m_modeSetting = 0;
    uint8_t m_streamPcmReserve = 0;
    uint8_t m_masterVolume = 100;
    int32_t m_language = 0;
    uint32_t m_ramInUse = 0;
    int32_t m_outputRate = 32000;
};
