#pragma once
#include <cstdint>
#include <vector>

// A device wave record that travels with a wave item: a 24-byte header, the
// data and two further words. The program constructs, copies, compares and
// destroys it; nothing fills it, so it stays empty.
class CWaveData {
public:
    static constexpr int kHeaderSize = 24;

    CWaveData() = default;
    virtual ~CWaveData() = default;
    CWaveData(const CWaveData& other) = default;
    CWaveData& operator=(const CWaveData& other) = default;

    // The header bytes, a new copy of the data and the two trailing words.
    CWaveData& Assign(const CWaveData& other) { return *this = other; }
    // The same size, the same bytes and the same first header word.
    bool IsSame(const CWaveData& other) const;

    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }

private:
    uint8_t m_header[kHeaderSize] = {};
    std::vector<uint8_t> m_data;
};

// One stream-PCM wave: its samples in the item's format, sampling rate, wave
// ID, and the bank, program and key it is assigned to. 255 marks an unset
// assignment byte and an unassigned wave ID.
//
// Compiled into the converter libraries too.
class CWaveItem {
public:
    static constexpr uint8_t kUnset = 255;
    static constexpr int kMaxName = 16;

    CWaveItem() = default;
    virtual ~CWaveItem() = default;
    // Items are duplicated with Assign.
    CWaveItem(const CWaveItem&) = delete;
    CWaveItem& operator=(const CWaveItem&) = delete;

    // Replaces the samples by a copy of `size` bytes (none for a null source
    // or size 0). Returns 1; throws -108 when the copy cannot be allocated.
    int SetData(const uint8_t* data, uint32_t size);
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

    uint16_t GetSamplingRate() const { return m_samplingRate; }
    int SetSamplingRate(uint16_t rate) { m_samplingRate = rate; return 1; }
    // 0 4-bit ADPCM; 2 8-bit offset binary; 3 8-bit signed.
    uint8_t GetFormat() const { return m_format; }
    void SetFormat(uint8_t format) { m_format = format; }
    uint32_t GetWaveId() const { return m_waveId; }
    int SetWaveId(uint32_t id) { m_waveId = id; return 1; }
    int IsStereo() const { return m_stereo; }
    int SetStereo(int flag) { m_stereo = flag ? 1 : 0; return m_stereo; }
    int GetCheck() const { return m_check; }
    void SetCheck(int flag) { m_check = flag; }
    uint8_t GetPairSlot() const { return m_pairSlot; }
    uint8_t SetPairSlot(uint8_t slot) { m_pairSlot = slot; return slot; }

    uint8_t GetBankMSB() const { return m_bankMsb; }
    void SetBankMSB(uint8_t v) { m_bankMsb = v; }
    uint8_t GetBankLSB() const { return m_bankLsb; }
    void SetBankLSB(uint8_t v) { m_bankLsb = v; }
    uint8_t GetProgram() const { return m_program; }
    void SetProgram(uint8_t v) { m_program = v; }
    uint8_t GetKey() const { return m_key; }
    void SetKey(uint8_t v) { m_key = v; }

    const CWaveData& GetWaveData() const { return m_waveData; }

    // Every member of the other item, with new copies of its samples and of
    // its wave data record.
    CWaveItem& Assign(const CWaveItem& other);

    // At most 16 characters; a null text leaves the name empty.
    void SetName(const char* text);
    const char* GetName() const { return m_name; }

    // The same bank MSB, bank LSB and program and the same wave data record;
    // key, samples, rate and format are not compared.
    bool IsSame(const CWaveItem& other) const;
    // Bank MSB, bank LSB and program all unset.
    bool IsEmpty() const;

private:
    std::vector<uint8_t> m_data;
    uint16_t m_samplingRate = 0;
    uint32_t m_waveId = kUnset;
    int m_stereo = 0;
    uint8_t m_format = 0;
    int m_check = 0;
    uint8_t m_bankMsb = kUnset;
    uint8_t m_bankLsb = kUnset;
    uint8_t m_program = kUnset;
    uint8_t m_key = kUnset;
    CWaveData m_waveData;
    uint8_t m_pairSlot = kUnset;
    char m_name[kMaxName + 1] = {};
};
