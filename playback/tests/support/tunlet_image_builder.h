#pragma once
// Builds small ORVA/Tunlet images for the tests: the file frame around a
// sequence body, with the chunk sizes filled in.
#include <cstdint>
#include <string>
#include <vector>

inline void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body)
{
    out.insert(out.end(), id, id + 4);
    const uint32_t n = uint32_t(body.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
    out.insert(out.end(), body.begin(), body.end());
}

// "MMMD" with CNTI, an empty OPDA and MMMG (format 2, step 20) holding the
// sequence; no SEQU when `sequence` is null.
inline std::vector<uint8_t> TunletImage(const std::vector<uint8_t>* sequence)
{
    std::vector<uint8_t> tunlet = {0x02, 20};
    if (sequence) PutChunk(tunlet, "SEQU", *sequence);
    std::vector<uint8_t> body;
    PutChunk(body, "CNTI", {0x00, 0xF0, 0x01, 0xF8, 0x00});
    PutChunk(body, "OPDA", {});
    PutChunk(body, "MMMG", tunlet);
    body.push_back(0x12); // the CRC's two bytes; not checked here
    body.push_back(0x34);
    std::vector<uint8_t> file;
    PutChunk(file, "MMMD", body);
    return file;
}

// A sequence of one note of `gate` steps at time 0.
inline std::vector<uint8_t> OneNote(uint8_t gate)
{
    return {0x00, 0x11, gate};
}
