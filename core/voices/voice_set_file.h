#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/chunks/chunk_item.h"
#include "core/gv/gv_voice_record.h"
#include "core/voices/voice_item.h"

constexpr uint32_t kChunkIdVOZ5 = MakeChunkId('V', 'O', 'Z', '5');
constexpr uint32_t kChunkIdWVZ5 = MakeChunkId('W', 'V', 'Z', '5');
constexpr uint32_t kChunkIdFWZ5 = MakeChunkId('F', 'W', 'Z', '5');
constexpr uint32_t kChunkIdVoiceSetGVZ5 = MakeChunkId('G', 'V', 'Z', '5');

// One voice of a ".vz5" file: a 24-byte header and the parameter blocks of its
// type, each a byte image of the voice item's block.
//   0  number (16 bits)      2  name (16)        18 bytes after this one
//   19 bank MSB  20 bank LSB  21 program  22 drum note  23 type
//   24 type 0: FM (31); 1: PCM (16); 2: AL (27), FM (31); 3: AL (27), PCM (16)
// A type other than 0..3 is read and sized as type 0 (FM).
class CVoiceRecord {
public:
    static constexpr uint32_t kHeaderSize = 24;
    static constexpr uint32_t kFmSize = CVoiceItem::kFmSize;
    static constexpr uint32_t kPcmSize = CVoiceItem::kPcmSize;
    static constexpr uint32_t kAlSize = CVoiceItem::kAlSize;

    CVoiceRecord() = default;
    CVoiceRecord(const CVoiceRecord&) = default;
    CVoiceRecord& operator=(const CVoiceRecord&) = default;
    virtual ~CVoiceRecord() = default;

    // 1, or 0 with the record emptied when the bytes are too few.
    int Parse(const uint8_t* data, size_t length);
    // Header and the blocks of the type; 0 when the buffer throws.
    int Write(CChunkBuffer& buffer) const;
    // 55, 40, 82 or 67 by type.
    uint32_t GetSize() const;

    void SetNumber(uint16_t number);
    uint16_t GetNumber() const { return static_cast<uint16_t>(m_header[0] << 8 | m_header[1]); }
    // At most 16 bytes, up to the text's zero.
    void SetName(const char* text);
    const char* GetName() const { return m_name; }
    // Each keeps bit 7 of the stored byte and takes the low 7 bits.
    void SetBankMsb(uint8_t v) { Set7(19, v); }
    void SetBankLsb(uint8_t v) { Set7(20, v); }
    void SetProgram(uint8_t v) { Set7(21, v); }
    void SetNote(uint8_t v) { Set7(22, v); }
    uint8_t GetBankMsb() const { return m_header[19] & 0x7F; }
    uint8_t GetBankLsb() const { return m_header[20] & 0x7F; }
    uint8_t GetProgram() const { return m_header[21] & 0x7F; }
    uint8_t GetNote() const { return m_header[22] & 0x7F; }
    // Also sets the count byte (36, 21, 63, 48; 0 for another type).
    void SetType(uint8_t type);
    // The stored type byte as it stands.
    uint8_t GetType() const { return m_header[23]; }
    // The type the blocks follow: 0..3 (anything else counts as 0).
    uint8_t GetBlockType() const { return m_header[23] <= 3 ? m_header[23] : 0; }
    void SetFmBlock(const uint8_t* block);
    void SetPcmBlock(const uint8_t* block);
    void SetAlBlock(const uint8_t* block);
    const uint8_t* GetHeader() const { return m_header; }
    const uint8_t* GetFmBlock() const { return m_fm; }
    const uint8_t* GetPcmBlock() const { return m_pcm; }
    const uint8_t* GetAlBlock() const { return m_al; }

private:
    void Set7(int offset, uint8_t v) { m_header[offset] = static_cast<uint8_t>((m_header[offset] & 0x80) | (v & 0x7F)); }

    uint8_t m_header[kHeaderSize] = {};
    char m_name[17] = {};
    uint8_t m_fm[kFmSize] = {};
    uint8_t m_pcm[kPcmSize] = {};
    uint8_t m_al[kAlSize] = {};
};

// One wave of a ".vz5" file:
//   0 number (bits 6-0)  1 name (16)  17 count (16 bits: 0 none, else data
//   length + 1)  19 format (bits 1-0)  20 data (count - 1)
class CVoiceWaveRecord {
public:
    static constexpr uint32_t kHeaderSize = 20;

    CVoiceWaveRecord() = default;
    // A failed copy leaves the target empty and throws sq::kErrChunkBuffer.
    CVoiceWaveRecord(const CVoiceWaveRecord& other);
    CVoiceWaveRecord& operator=(const CVoiceWaveRecord& other);
    virtual ~CVoiceWaveRecord() = default;

    int Parse(const uint8_t* data, size_t length);
    int Write(CChunkBuffer& buffer) const;
    uint32_t GetSize() const { return kHeaderSize + static_cast<uint32_t>(m_data.size()); }

    // Bits 6-0; bit 7 stays as set.
    void SetNumber(uint8_t number) { m_header[0] = static_cast<uint8_t>((m_header[0] & 0x80) | (number & 0x7F)); }
    uint8_t GetNumber() const { return m_header[0] & 0x7F; }
    void SetName(const char* text);
    const char* GetName() const { return m_name; }
    void SetFormat(uint8_t format) { m_header[19] = format & 3; }
    uint8_t GetFormat() const { return m_header[19] & 3; }
    // Data with a length other than 0 and 65535 is copied; a null pointer with
    // length 0 removes it; anything else fails (0).
    int SetData(const uint8_t* data, uint16_t length);
    uint16_t GetCount() const { return static_cast<uint16_t>(m_header[17] << 8 | m_header[18]); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

private:
    uint8_t m_header[kHeaderSize] = {};
    char m_name[17] = {};
    std::vector<uint8_t> m_data;
};

// One user FM basic waveform of a ".vz5" file:
//   0 slot 0..31 (bits 6-0)  1 name (16)  17 data length n (16 bits)  19 data
class CBasicWaveRecord {
public:
    static constexpr uint32_t kHeaderSize = 19;

    CBasicWaveRecord() = default;
    CBasicWaveRecord(const CBasicWaveRecord& other);
    CBasicWaveRecord& operator=(const CBasicWaveRecord& other);
    virtual ~CBasicWaveRecord() = default;

    int Parse(const uint8_t* data, size_t length);
    int Write(CChunkBuffer& buffer) const;
    uint32_t GetSize() const { return kHeaderSize + static_cast<uint32_t>(m_data.size()); }

    void SetNumber(uint8_t number) { m_header[0] = static_cast<uint8_t>((m_header[0] & 0x80) | (number & 0x7F)); }
    uint8_t GetNumber() const { return m_header[0] & 0x7F; }
    void SetName(const char* text);
    const char* GetName() const { return m_name; }
    // Data with a non-zero length is copied; a null pointer with length 0
    // removes it; a pointer with length 0 fails (0).
    int SetData(const uint8_t* data, uint16_t length);
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

private:
    uint8_t m_header[kHeaderSize] = {};
    char m_name[17] = {};
    std::vector<uint8_t> m_data;
};

// A GV voice of a voice set: the index 0..9 of its GV voice list (255 after
// construction) and the record, stored as the index byte and form 2.
class CGvBankVoiceEntry {
public:
    static constexpr uint32_t kSize = 65;

    CGvBankVoiceEntry() = default;
    CGvBankVoiceEntry(uint8_t index, const CGvVoiceRecord& record) : m_index(index), m_record(record) {}
    virtual ~CGvBankVoiceEntry() = default;

    void SetIndex(uint8_t index) { m_index = index; }
    uint8_t GetIndex() const { return m_index; }
    CGvVoiceRecord& GetRecord() { return m_record; }
    const CGvVoiceRecord& GetRecord() const { return m_record; }

private:
    uint8_t m_index = 255;
    CGvVoiceRecord m_record;
};

using CVoiceRecordList = std::vector<CVoiceRecord>;
using CVoiceWaveRecordList = std::vector<CVoiceWaveRecord>;
using CBasicWaveRecordList = std::vector<CBasicWaveRecord>;
using CGvBankVoiceEntryList = std::vector<CGvBankVoiceEntry>;

class CVoiceSetVoiceChunk : public CTypedChunk<kChunkIdVOZ5> {
public:
    // Strict mode wants the records numbered 0, 1, 2 ...
    int GetRecords(CVoiceRecordList& list) const;
    int SetRecords(const CVoiceRecordList& list);
};

class CVoiceSetWaveChunk : public CTypedChunk<kChunkIdWVZ5> {
public:
    int GetRecords(CVoiceWaveRecordList& list) const;
    // Each wave number is written once: the first record with data wins.
    int SetRecords(const CVoiceWaveRecordList& list);
};

class CVoiceSetFmChunk : public CTypedChunk<kChunkIdFWZ5> {
public:
    int GetRecords(CBasicWaveRecordList& list) const;
    // Each slot is written once: the first record wins.
    int SetRecords(const CBasicWaveRecordList& list);
};

class CVoiceSetGvChunk : public CTypedChunk<kChunkIdVoiceSetGVZ5> {
public:
    // A cut entry ends with 0; the entries before it stay in the list.
    int GetRecords(CGvBankVoiceEntryList& list) const;
    int SetRecords(const CGvBankVoiceEntryList& list);
};

// The ZR-5 voice set file ".vz5": up to four elements, written in the order
// VOZ5 (voices), WVZ5 (waves), FWZ5 (basic waveforms), GVZ5 (GV voices) and
// read in any order. Getters append to the caller's list and answer 1 when
// their element is absent; setters create their element.
class CVoiceSetFile {
public:
    CVoiceSetFile() = default;
    CVoiceSetFile(const CVoiceSetFile&) = delete;
    CVoiceSetFile& operator=(const CVoiceSetFile&) = delete;
    ~CVoiceSetFile() = default;

    // The container's mode, then that of each element held; 0 at the first
    // refusal.
    int SetParseMode(int mode);
    int GetParseMode() const { return m_mode.Get(); }
    int Read(const uint8_t* data, size_t length);
    int Write(CChunkBuffer& output);
    void DeleteAll();

    int GetVoices(CVoiceRecordList& list) const;
    int SetVoices(const CVoiceRecordList& list);
    int GetWaves(CVoiceWaveRecordList& list) const;
    int SetWaves(const CVoiceWaveRecordList& list);
    int GetBasicWaves(CBasicWaveRecordList& list) const;
    int SetBasicWaves(const CBasicWaveRecordList& list);
    int GetGvVoices(CGvBankVoiceEntryList& list) const;
    int SetGvVoices(const CGvBankVoiceEntryList& list);

    const CVoiceSetVoiceChunk* GetVoiceChunk() const { return m_voices.get(); }
    const CVoiceSetWaveChunk* GetWaveChunk() const { return m_waves.get(); }
    const CVoiceSetFmChunk* GetFmChunk() const { return m_basicWaves.get(); }
    const CVoiceSetGvChunk* GetGvChunk() const { return m_gvVoices.get(); }

private:
    template <class Chunk>
    Chunk* Ensure(std::unique_ptr<Chunk>& element);

    CChunkParseMode m_mode;
    std::unique_ptr<CVoiceSetVoiceChunk> m_voices;
    std::unique_ptr<CVoiceSetWaveChunk> m_waves;
    std::unique_ptr<CVoiceSetFmChunk> m_basicWaves;
    std::unique_ptr<CVoiceSetGvChunk> m_gvVoices;
};
