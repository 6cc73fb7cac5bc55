// Feeds bytes to the WAV reader through a file: opening, every converter with
// each channel selector (finding the data again between them), and the wave
// file reader's load with each option.
#include "sound/wav_mmio_reader.h"
#include "sound/wave_file_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
    ScratchFile()
    {
        // An empty TMPDIR counts as unset. The process id in the name keeps fuzzers running side
        // by side from writing over each other's file.
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/sq_wav_fuzz_" + std::to_string(getpid()) + ".wav";
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    bool Write(const uint8_t* data, size_t size) const
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            return false;
        // An empty input writes nothing and still counts as written. The file is closed on both
        // outcomes, and a failed close, where buffered bytes may be lost, makes the write fail.
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }
    std::string path;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first call and kept for later ones, so every input overwrites the same path.
    static const ScratchFile file;
    if (size > 1 << 16 || !file.Write(data, size))
        return 0;

    CWavMmioReader reader;
    if (reader.Open(file.path)) {
        // Never empty, and at most 4 x 65536 + 16 = 262160 bytes under the size limit above, so
        // the cast to 32 bits loses nothing.
        std::vector<uint8_t> out(4 * size + 16);
        const uint32_t capacity = static_cast<uint32_t>(out.size());
        uint32_t error = 0;
        reader.Mono16ToAdpcm(out.data(), capacity, &error);
        reader.RewindData();
        reader.CopyMono16(out.data(), capacity, &error);
        reader.RewindData();
        reader.Mono16To8(out.data(), capacity, &error);
        reader.RewindData();
        reader.CopyMono8(out.data(), capacity, &error);
        for (int selector : {1, 2, 3}) {
            reader.RewindData();
            reader.Stereo16ToAdpcm(selector, out.data(), capacity, &error);
            reader.RewindData();
            reader.Stereo16To8(selector, out.data(), capacity, &error);
            reader.RewindData();
            reader.Stereo8(selector, out.data(), capacity, &error);
        }
        reader.RewindData();
        // Three bytes hold one 16-bit sample and a half, which tries a capacity that ends inside a
        // sample.
        reader.CopyMono16(out.data(), 3, &error);
        reader.Close();
    }

    // These loads run even when Open refused the file; each has a fresh reader, so nothing carries
    // over.
    for (int option : {0, 8}) {
        CWaveFileReader wave;
        uint8_t error = 0;
        wave.Load(file.path, option, error);
    }
    CWaveFileReader unconverted;
    uint8_t error = 0;
    unconverted.LoadUnconverted(file.path, error);
    return 0;
}
