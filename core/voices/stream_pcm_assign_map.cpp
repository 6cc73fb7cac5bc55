/*
 * Holds wave items by wave ID and converts them to and from "SPZ3" chunks. Export collects all
 * records in a body stream and wraps them in one chunk. Import walks the chunks of an image, and
 * ParseChunkBody stores each record in its entry as soon as it is read, with no rollback. The
 * importers that take a path load the whole file first and then follow the same route as an image
 * in memory.
 */
#include "core/voices/stream_pcm_assign_map.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/chunks/orva_chunk.h"
#include "platform/file_bytes.h"

#include <vector>

namespace {
constexpr uint32_t kSpz3 = sq::MakeChunkId('S', 'P', 'Z', '3');
constexpr int kErrWrongChunk = -1;
} // namespace

int CStreamPcmAssignMap::SetEntry(int index, const CWaveItem& item)
{
    if (index < 0 || index >= kEntryCount) return 0;
    m_entries[index].Assign(item);
    return 1;
}

CWaveItem* CStreamPcmAssignMap::GetEntry(int index)
{
    if (index < 0 || index >= kEntryCount) return nullptr;
    return &m_entries[index];
}

uint8_t CStreamPcmAssignMap::FormatToFlags(uint8_t format)
{
    // FlagsToFormat looks only at bits 3 to 6, so 0x10 gives 2 and format 0, 0x09 gives 1 and
    // format 2, and 0x01 gives 0 and format 3. Bit 0 is ignored on the way back.
    switch (format) {
    case 0: return 0x10;
    case 2: return 0x09;
    case 3: return 0x01;
    default: return 0x00;
    }
}

int CStreamPcmAssignMap::FlagsToFormat(uint8_t flags)
{
    switch ((flags >> 3) & 0x0F) {
    case 0: return 3;
    case 1: return 2;
    case 2: return 0;
    default: return -1;
    }
}

int CStreamPcmAssignMap::ExportSz3(CByteStream& out) const
{
    CByteStream body;
    for (int i = 1; i <= static_cast<int>(kMaxFileWaveId); ++i) {
        const CWaveItem& item = m_entries[i];
        if (item.GetWaveId() == CWaveItem::kUnset) continue;
        // The ID comes from the item, not from the index, and import files the wave by this byte;
        // the two must agree for a wave to return to its own entry. The record head takes 8 bytes,
        // so 100 bytes of samples make a record of 108.
        body.WriteByte(static_cast<uint8_t>(item.GetWaveId()));
        body.WriteDwordBE(item.GetDataSize());
        body.WriteByte(FormatToFlags(item.GetFormat()));
        body.WriteWordBE(item.GetSamplingRate());
        if (item.GetDataSize()) body.Write(item.GetData(), item.GetDataSize());
    }
    if (body.GetSize() == 0) return 1;

    sq::COrvaChunk chunk(kSpz3);
    // Taken before Detach, because the order in which call arguments are evaluated is not fixed.
    const uint32_t size = static_cast<uint32_t>(body.GetSize());
    chunk.SetData(body.Detach(), size);
    out.Seek(2, 0);
    chunk.Write(out);
    return 1;
}

int CStreamPcmAssignMap::ParseChunkBody(const uint8_t* body, uint32_t size, bool oldLayout)
{
    CByteStream in(body, static_cast<int>(size));
    while (!in.IsAtEnd()) {
        const uint8_t waveId = in.ReadByte();
        // The length field is the only difference between the layouts; the old record head is 6
        // bytes instead of 8.
        const uint32_t length = oldLayout ? in.ReadWordBE() : in.ReadDwordBE();
        const uint8_t flags = in.ReadByte();
        const uint16_t rate = in.ReadWordBE();
        // The length comes from the file: it must lie inside the body.
        if (length > static_cast<uint32_t>(in.GetRemaining())) throw sq::kErrReadPastEnd;
        // The position must be taken before the seek, which skips the samples to reach the next
        // record.
        const uint8_t* samples = body + in.GetPosition();
        in.Seek(1, static_cast<int>(length));

        const int format = FlagsToFormat(flags);
        // Import therefore never touches entry 0 or entries 33 to 49.
        if (waveId == 0 || waveId > kMaxFileWaveId || format < 0) return 0;
        CWaveItem& item = m_entries[waveId];
        item.SetBankMSB(125);
        item.SetBankLSB(0);
        item.SetProgram(0);
        item.SetWaveId(waveId);
        item.SetFormat(static_cast<uint8_t>(format));
        item.SetSamplingRate(rate);
        item.SetData(samples, length);
    }
    return 1;
}

int CStreamPcmAssignMap::ImportSz3Image(const uint8_t* data, std::size_t size, bool oldLayout)
{
    // The stream takes its size as an int, which a larger value would not fit.
    if (size > 0x7FFFFFFF) return 0;
    // An empty image never enters the loop and so gives 0.
    int result = 0;
    try {
        CByteStream in(data, static_cast<int>(size));
        while (!in.IsAtEnd()) {
            sq::COrvaChunk chunk(in);
            if (chunk.GetId() != kSpz3) throw kErrWrongChunk;
            result = ParseChunkBody(chunk.GetData(), chunk.GetSize(), oldLayout);
            if (result == 0) break;
        }
    } catch (int) {
        // A wrong chunk id, a read past the end or no memory: the chunks
        // read before stand.
    }
    return result;
}

int CStreamPcmAssignMap::ImportFile(const std::string& path, bool oldLayout)
{
    std::vector<uint8_t> bytes;
    if (!platform::ReadFileBytes(path, bytes)) return 0;
    return ImportSz3Image(bytes.data(), bytes.size(), oldLayout);
}

int CStreamPcmAssignMap::ImportSz3(const std::string& path)
{
    return ImportFile(path, false);
}

int CStreamPcmAssignMap::ImportSz3Old(const std::string& path)
{
    return ImportFile(path, true);
}
