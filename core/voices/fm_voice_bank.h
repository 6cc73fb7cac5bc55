#pragma once
#include <cstdint>

// A bank of 128 ZR-1 voices as the voice library keeps them: a five-byte
// bank header (its fifth byte the bank byte), then 128 voice records of 33
// bytes:
//   0  name (17, zero-terminated)      20 modulator word (32-bit big-endian)
//   17 not interpreted (3)             24 carrier word (32-bit big-endian)
//   28 key-range multipliers (4)       32 basic key range (3-0), range mask (7-4)
// The song's voice assign map keeps its ZR-1 voices in the same record.
class CFmVoiceBank {
public:
    static constexpr int kVoiceCount = 128;
    static constexpr int kVoiceSize = 33;
    static constexpr int kHeaderSize = 5;
    static constexpr int kTableSize = kVoiceCount * kVoiceSize;

    // Offsets inside a voice record.
    static constexpr int kNameOffset = 0;
    static constexpr int kNameSize = 17;
    static constexpr int kWordOffset = 20;      // first word; the second follows
    static constexpr int kRangeOffset = 28;     // one multiplier byte per key range
    static constexpr int kRangeCount = 4;
    static constexpr int kAlgorithmOffset = 32;
    // The bytes a voice's sound lives in: the two words and the range bytes.
    static constexpr int kParamOffset = kWordOffset;
    static constexpr int kParamSize = kAlgorithmOffset - kWordOffset;

    // An all-zero bank.
    CFmVoiceBank();
    virtual ~CFmVoiceBank() = default;
    CFmVoiceBank(const CFmVoiceBank&) = default;
    CFmVoiceBank& operator=(const CFmVoiceBank&) = default;

    // Record n; an n outside 0..127 gives record 0.
    uint8_t* GetEntry(int n);
    const uint8_t* GetEntry(int n) const;
    // The 128 records, back to back.
    uint8_t* GetVoiceTable() { return m_bytes + kHeaderSize; }
    const uint8_t* GetVoiceTable() const { return m_bytes + kHeaderSize; }
    uint8_t GetBankByte() const { return m_bytes[kHeaderSize - 1]; }
    void SetBankByte(uint8_t value) { m_bytes[kHeaderSize - 1] = value; }

    // The first (second 0) or second parameter word of record n, big-endian
    // in the record.
    uint32_t GetParamWord(int n, int second) const { return GetRecordWord(GetEntry(n), second); }
    void SetParamWord(int n, int second, uint32_t value) { SetRecordWord(GetEntry(n), second, value); }

    // The same on any 33-byte record.
    static uint32_t GetRecordWord(const uint8_t* record, int second);
    static void SetRecordWord(uint8_t* record, int second, uint32_t value);

private:
    uint8_t m_bytes[kHeaderSize + kTableSize];
};
