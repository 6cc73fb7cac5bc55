/*
 * Reads, edits and writes a set of stream PCM waves kept in one map chunk. The chunk's body is a
 * run of entries, a fixed header directly followed by as many data bytes as the header states.
 * Entries are handled by value: GetEntries unpacks the body into a list, and changes to that list
 * reach the chunk when SetEntries packs it into a new body. The chunk's parse mode decides which
 * wave ids are accepted in both directions.
 */
#include "formats/stream_pcm_set_file.h"

#include <cstring>
#include <new>

namespace {

constexpr uint8_t kFirstStrictId = 1;
constexpr uint8_t kLastStrictId = 50;

bool Accepts(const CChunkParseMode& mode, const CStreamPcmEntry& entry)
{
    if (!mode.IsStrict()) return true;
    return entry.GetId() >= kFirstStrictId && entry.GetId() <= kLastStrictId;
}

} // namespace

// ---- CStreamPcmEntry ----

CStreamPcmEntry::CStreamPcmEntry(const CStreamPcmEntry& other)
{
    *this = other;
}

// The data is copied first because only that step can fail. On failure the entry is emptied, so
// header and data still agree, and the error goes on as an int, which Parse and GetEntries catch.
CStreamPcmEntry& CStreamPcmEntry::operator=(const CStreamPcmEntry& other)
{
    if (this == &other) return *this;
    try {
        m_data = other.m_data;
    } catch (const std::bad_alloc&) {
        std::vector<uint8_t>().swap(m_data);
        std::memset(m_header, 0, sizeof m_header);
        std::memset(m_name, 0, sizeof m_name);
        throw sq::kErrChunkBuffer;
    }
    std::memcpy(m_header, other.m_header, sizeof m_header);
    std::memcpy(m_name, other.m_name, sizeof m_name);
    return *this;
}

uint32_t CStreamPcmEntry::GetLength() const
{
    return uint32_t{m_header[17]} << 24 | uint32_t{m_header[18]} << 16 | uint32_t{m_header[19]} << 8 | m_header[20];
}

int CStreamPcmEntry::Parse(const uint8_t* data, size_t length)
{
    if (!data || length < kHeaderSize) return 0;
    // Parsing into a local entry leaves this one untouched when the input is refused.
    CStreamPcmEntry e;
    std::memcpy(e.m_header, data, kHeaderSize);
    for (int i = 0; i < 16 && data[1 + i] != 0; ++i) e.m_name[i] = static_cast<char>(data[1 + i]);
    const uint32_t n = e.GetLength();
    if (n > length - kHeaderSize) return 0;
    try {
        e.m_data.assign(data + kHeaderSize, data + kHeaderSize + n);
        *this = e;
    } catch (const std::bad_alloc&) {
        return 0;
    } catch (int) {
        return 0;
    }
    return 1;
}

int CStreamPcmEntry::Write(CChunkBuffer& buffer) const
{
    try {
        buffer.Append(m_header, kHeaderSize);
        buffer.Append(GetData(), GetDataSize());
    } catch (int) {
        return 0;
    }
    return 1;
}

int CStreamPcmEntry::SetId(uint8_t id)
{
    // The top bit of byte 0 is kept: hex 85 with id 3 becomes 83.
    m_header[0] = static_cast<uint8_t>((m_header[0] & 0x80) | (id & 0x7F));
    return 1;
}

int CStreamPcmEntry::SetName(const char* text)
{
    // Both copies of the name are cleared first, so a shorter name leaves no tail of the old one.
    // A 16-character name fills the header field with no zero after it.
    std::memset(m_header + 1, 0, 16);
    std::memset(m_name, 0, sizeof m_name);
    for (int i = 0; text && i < 16 && text[i] != 0; ++i) {
        m_header[1 + i] = static_cast<uint8_t>(text[i]);
        m_name[i] = text[i];
    }
    return 1;
}

int CStreamPcmEntry::SetLength(uint32_t length)
{
    m_header[17] = static_cast<uint8_t>(length >> 24);
    m_header[18] = static_cast<uint8_t>(length >> 16);
    m_header[19] = static_cast<uint8_t>(length >> 8);
    m_header[20] = static_cast<uint8_t>(length);
    return 1;
}

int CStreamPcmEntry::SetStereo(bool stereo)
{
    m_header[21] = static_cast<uint8_t>((m_header[21] & 0x7F) | (stereo ? 0x80 : 0));
    return 1;
}

int CStreamPcmEntry::SetCoding(uint8_t coding)
{
    // Byte 21 packs three fields: stereo in bit 7, coding in bits 4 to 6, sub-format in bits 0 to
    // 3. Each setter masks out its own bits: hex 85 with coding 3 becomes B5.
    m_header[21] = static_cast<uint8_t>((m_header[21] & 0x8F) | (coding & 7) << 4);
    return 1;
}

int CStreamPcmEntry::SetSubFormat(uint8_t subFormat)
{
    m_header[21] = static_cast<uint8_t>((m_header[21] & 0xF0) | (subFormat & 0x0F));
    return 1;
}

int CStreamPcmEntry::SetRate(uint16_t rate)
{
    m_header[22] = static_cast<uint8_t>(rate >> 8);
    m_header[23] = static_cast<uint8_t>(rate);
    return 1;
}

int CStreamPcmEntry::SetData(const uint8_t* data, uint32_t length)
{
    // Null with length 0 drops the data; a pointer with length 0, or null with a length, is
    // refused and changes nothing.
    if (!data && length == 0) {
        std::vector<uint8_t>().swap(m_data);
        return SetLength(0);
    }
    if (!data || length == 0) return 0;
    try {
        m_data.assign(data, data + length);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return SetLength(length);
}

// ---- CStreamPcmMapChunk ----

int CStreamPcmMapChunk::GetEntries(CStreamPcmEntryList& list) const
{
    // On failure the list is cut back to this size, which removes the entries added by this call
    // and keeps the caller's own.
    const size_t before = list.size();
    try {
        const uint8_t* body = GetBodyData();
        const uint32_t total = GetBodySize();
        uint32_t offset = 0;
        while (offset < total) {
            CStreamPcmEntry e;
            if (!e.Parse(body + offset, total - offset) || !Accepts(GetParseMode(), e)) throw 0;
            list.push_back(e);
            offset += e.GetSize();
        }
        return 1;
    } catch (int) {
    } catch (const std::bad_alloc&) {
    }
    list.resize(before);
    return 0;
}

int CStreamPcmMapChunk::SetEntries(const CStreamPcmEntryList& list)
{
    try {
        // The body is built aside, so a refused entry returns before the chunk is touched.
        CChunkBuffer bytes;
        for (const CStreamPcmEntry& e : list)
            if (!Accepts(GetParseMode(), e) || !e.Write(bytes)) return 0;
        return ParseBody(bytes);
    } catch (int) {
        return 0;
    }
}

// ---- CStreamPcmFile ----

int CStreamPcmFile::Read(const uint8_t* data, size_t length, int mode)
{
    // Dropped before reading, so a failed read does not leave the earlier map in place.
    m_map.reset();
    return ReadChunkSequence(data, length, mode, [this](uint32_t id, CChunkItem*& element) {
        if (id != kChunkIdSPZ5) return ChunkSlot::Unknown;
        if (m_map) return ChunkSlot::Held;
        m_map = std::make_unique<CStreamPcmMapChunk>();
        element = m_map.get();
        return ChunkSlot::Ready;
    });
}

int CStreamPcmFile::Write(CChunkBuffer& output, int mode)
{
    // An absent or empty map counts as success and writes nothing.
    if (!m_map || m_map->GetBodySize() == 0) return 1;
    if (!m_map->SetParseMode(mode)) return 0;
    return m_map->WriteElement(output);
}

int CStreamPcmFile::GetEntries(CStreamPcmEntryList& list) const
{
    return m_map ? m_map->GetEntries(list) : 1;
}

int CStreamPcmFile::SetEntries(const CStreamPcmEntryList& list)
{
    try {
        if (!m_map) m_map = std::make_unique<CStreamPcmMapChunk>();
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return m_map->SetEntries(list);
}
