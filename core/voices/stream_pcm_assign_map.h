#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/chunks/wave_item.h"

class CByteStream;

// The waves of a ZR-3 stream-PCM set file (".sz3"): entry n is the wave of
// wave ID n. The file is a run of "SPZ3" chunks; a chunk's body holds the
// waves of IDs 1 to 32 back to back. There is one entry for every stream-PCM
// slot number (1 to 49) besides entry 0.
class CStreamPcmAssignMap {
public:
    static constexpr int kEntryCount = 50;
    static constexpr uint32_t kMaxFileWaveId = 32;

    CStreamPcmAssignMap() = default;
    virtual ~CStreamPcmAssignMap() = default;
    CStreamPcmAssignMap(const CStreamPcmAssignMap&) = delete;
    CStreamPcmAssignMap& operator=(const CStreamPcmAssignMap&) = delete;

    // The entry becomes a copy of the item; 0 for an index outside the map.
    int SetEntry(int index, const CWaveItem& item);
    // Null for an index outside the map.
    CWaveItem* GetEntry(int index);

    // Appends one "SPZ3" chunk of the waves of entries 1 to 32 whose wave ID
    // is set to the end of `out`; nothing when there is none. Returns 1.
    int ExportSz3(CByteStream& out) const;

    // Reads a ".sz3" file (the current layout, or the old one with 16-bit
    // lengths) into the entries. 1 when every chunk and entry was taken;
    // 0 when a file, chunk or entry was refused. Entries filled before a
    // refusal keep their new values.
    int ImportSz3(const std::string& path);
    int ImportSz3Old(const std::string& path);
    // The same over the bytes of a file.
    int ImportSz3Image(const uint8_t* data, std::size_t size, bool oldLayout);

    // Format flags of a wave format and back.
    static uint8_t FormatToFlags(uint8_t format);
    // -1 when the flags name no format.
    static int FlagsToFormat(uint8_t flags);

private:
    // 1 when every entry of the body was taken, 0 when one was refused.
    // Throws -48 when an entry runs past the body.
    int ParseChunkBody(const uint8_t* body, uint32_t size, bool oldLayout);
    int ImportFile(const std::string& path, bool oldLayout);

    CWaveItem m_entries[kEntryCount];
};
