// Feeds arbitrary bytes to the song model's tool SMF reader. An image that
// reads is written back; the library must read its own images, and writing
// what it read settles: an outside image may take a round more than a song
// of the library's own (the master volume of a song without notes is the
// last one read, while the head written carries the first), so the third
// and the fourth write must agree.
#include "converters/orva_tunlet/song/cnv_song.h"

#include <cstdlib>
#include <vector>

using namespace orva_cnv;

namespace {

std::vector<uint8_t> ImageOf(const CByteStream& s)
{
    return s.GetData() ? std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetSize()) : std::vector<uint8_t>();
}

// Reads an image into a new song and writes it again, as a conversion of
// the library does: the setup's timebase gives the division.
bool ReadAndWrite(const std::vector<uint8_t>& image, std::vector<uint8_t>& written)
{
    CCnvSong song;
    song.m_convMode = kConvModeLibrary;
    CByteStream reader(image.data(), static_cast<int>(image.size()));
    if (!song.ReadSmf(reader)) return false;
    song.m_setupData.SetTimebase(static_cast<uint16_t>(song.m_division));
    song.m_sizeLimit = 0;
    CByteStream out;
    if (!song.WriteSmf(out, song.mMidiList, song.m_secondList, nullptr)) return false;
    written = ImageOf(out);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> input(data, data + size);
    std::vector<uint8_t> first;
    if (!ReadAndWrite(input, first)) return 0;
    std::vector<uint8_t> second;
    std::vector<uint8_t> third;
    std::vector<uint8_t> fourth;
    if (!ReadAndWrite(first, second)) std::abort();
    if (!ReadAndWrite(second, third)) std::abort();
    if (!ReadAndWrite(third, fourth)) std::abort();
    if (third != fourth) std::abort();
    return 0;
}
