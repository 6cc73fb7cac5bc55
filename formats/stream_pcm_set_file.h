#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/chunks/chunk_item.h"

constexpr uint32_t kChunkIdSPZ5 = MakeChunkId('S', 'P', 'Z', '5');

// One wave of a ".sz5" stream-PCM set:
//   0  id (bits 6-0; 1..50 in strict mode)   1 name (16, zero-padded)
//   17 data length n (32 bits)               21 format: bit 7 stereo,
//   bits 6-4 coding, bits 3-0 sub-format     22 rate in Hz (16 bits)
//   24 data (n)
class CStreamPcmEntry {
public:
    static constexpr uint32_t kHeaderSize = 24;

    CStreamPcmEntry() = default;
    // A failed copy of the data leaves the target empty and throws
    // sq::kErrChunkBuffer.
    CStreamPcmEntry(const CStreamPcmEntry& other);
    CStreamPcmEntry& operator=(const CStreamPcmEntry& other);
    virtual ~CStreamPcmEntry() = default;

    // 1, or 0 when the header is cut or the data runs past the bytes.
    int Parse(const uint8_t* data, size_t length);
    // Header and data; 0 when the buffer throws.
    int Write(CChunkBuffer& buffer) const;
    uint32_t GetSize() const { return kHeaderSize + static_cast<uint32_t>(m_data.size()); }

    uint8_t GetId() const { return m_header[0] & 0x7F; }
    const char* GetName() const { return m_name; }
    uint32_t GetLength() const;
    bool IsStereo() const { return (m_header[21] & 0x80) != 0; }
    uint8_t GetCoding() const { return m_header[21] >> 4 & 7; }
    uint8_t GetSubFormat() const { return m_header[21] & 0x0F; }
    uint16_t GetRate() const { return static_cast<uint16_t>(m_header[22] << 8 | m_header[23]); }
    const uint8_t* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    uint32_t GetDataSize() const { return static_cast<uint32_t>(m_data.size()); }

    // Bits 6-0; bit 7 stays as set.
    int SetId(uint8_t id);
    // At most 16 bytes up to the text's zero; zero-padded.
    int SetName(const char* text);
    // The raw length field.
    int SetLength(uint32_t length);
    int SetStereo(bool stereo);
    // Bits 6-4 from the low 3 bits of the value.
    int SetCoding(uint8_t coding);
    int SetSubFormat(uint8_t subFormat);
    int SetRate(uint16_t rate);
    // Data with a non-zero length is copied and its length stored; a null
    // pointer with length 0 removes it; anything else fails (0).
    int SetData(const uint8_t* data, uint32_t length);

private:
    uint8_t m_header[kHeaderSize] = {};
    char m_name[17] = {};
    std::vector<uint8_t> m_data;
};

using CStreamPcmEntryList = std::vector<CStreamPcmEntry>;

// The "SPZ5" element: the entries back to back.
class CStreamPcmMapChunk : public CTypedChunk<kChunkIdSPZ5> {
public:
    // Appends the body's entries; strict mode wants ids 1..50. A failure
    // removes this call's entries and answers 0.
    int GetEntries(CStreamPcmEntryList& list) const;
    // Replaces the body by the entries; on failure the body stays.
    int SetEntries(const CStreamPcmEntryList& list);
};

// The ".sz5" file: one "SPZ5" element; the parse mode comes with each read and
// write.
class CStreamPcmFile {
public:
    CStreamPcmFile() = default;
    CStreamPcmFile(const CStreamPcmFile&) = delete;
    CStreamPcmFile& operator=(const CStreamPcmFile&) = delete;

    int Read(const uint8_t* data, size_t length, int mode);
    // Nothing and 1 when there is no element or its body is empty.
    int Write(CChunkBuffer& output, int mode);
    // 1 and nothing added when there is no element.
    int GetEntries(CStreamPcmEntryList& list) const;
    int SetEntries(const CStreamPcmEntryList& list);
    const CStreamPcmMapChunk* GetMapChunk() const { return m_map.get(); }

private:
    std::unique_ptr<CStreamPcmMapChunk> m_map;
};
