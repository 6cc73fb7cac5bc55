// Feeds bytes to the AIFF stream reader and, when they open, through the
// import chain at another rate. Reads are bounded so that any rate the
// bytes claim stays quick.
#include "sound/aiff_stream_reader.h"
#include "sound/audio_stream.h"
#include "sound/wave_import_chain.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemorySource source(data, static_cast<int64_t>(size));
    CAiffReader reader(&source);
    if (reader.GetChannels() == 0)
        return 0;
    std::vector<int16_t> buffer(static_cast<size_t>(512) * reader.GetChannels());
    reader.Read(buffer.data(), 512);
    if (reader.Rewind() != 0)
        return 0;

    CWaveImportChain chain(&reader);
    if (chain.SetOutputRate(8000, 16, 640, 5120) == 0) {
        for (int i = 0; i < 4; ++i) {
            if (chain.Read(buffer.data(), 64) <= 0)
                break;
        }
    }
    chain.Close();
    return 0;
}
