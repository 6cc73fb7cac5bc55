// The chunks of the ORVA file model that are read back: the contents
// information (then written into a file again) and a voice wave.
#include "core/chunks/byte_stream.h"
#include "formats/orva_file.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x100000) return 0;
    unsigned sum = 0;
    try {
        CByteStream in(data, static_cast<int>(size));
        sq::COrvaFileChunk file;
        file.GetContentsInfoChunk().Read(in);
        sum += static_cast<unsigned>(file.GetContentsInfoChunk().GetOptionText().size());
        CByteStream out;
        file.WriteFile(out);
        sum += static_cast<unsigned>(out.GetSize());
    } catch (int) {
    }
    try {
        CByteStream in(data, static_cast<int>(size));
        sq::COrvaVoiceWaveChunk wave(in);
        sum += static_cast<unsigned>(wave.GetWave().GetSize()) + wave.GetSamplingRate();
    } catch (int) {
    }
    return sum == 0xFFFFFFFFu ? 1 : 0;
}
