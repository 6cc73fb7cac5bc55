// A voice set read from a ".vz3" or ".vz5" image: the first byte picks the
// format (bit 0) and the read mode (the rest), the other bytes are the image.
// A set that was read is written with every voice, and a fresh set must read
// that image back. (The bytes need not repeat: voice numbers count the voices
// a write leaves out, such as RAM-wave voices whose wave never came.)
#include "core/chunks/byte_stream.h"
#include "core/voices/voice_set.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

std::vector<uint8_t> Write(CVoiceSet& set, bool zr5)
{
    CByteStream out;
    if (zr5)
        set.WriteVz5(out, 1, 0);
    else
        set.WriteVz3(out, 1, nullptr);
    return std::vector<uint8_t>(out.GetData(), out.GetData() + out.GetSize());
}

int Read(CVoiceSet& set, bool zr5, const uint8_t* data, size_t size, int mode)
{
    return zr5 ? set.ReadVz5Image(data, size, mode) : set.ReadVz3Image(data, size, mode);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const bool zr5 = (data[0] & 1) != 0;
    const int mode = (data[0] >> 1) % 6;
    // Fresh voices and basic waveforms each time; the GV bank is filled once
    // (refilling it for every input would cost most of the run).
    static CVoiceSet set;
    static CVoiceSet again;
    set.DeleteAllItems();
    set.Reset(3);
    if (!Read(set, zr5, data + 1, size - 1, mode)) return 0;
    const std::vector<uint8_t> image = Write(set, zr5);
    if (image.empty()) return 0;
    again.DeleteAllItems();
    again.Reset(3);
    if (!Read(again, zr5, image.data(), image.size(), 0)) std::abort();
    return 0;
}
