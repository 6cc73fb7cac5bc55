// Feeds bytes to the AIFF image reader: every reading conversion, the
// playback rate, and the wave file reader's conversions that read an image
// (stored format) or write one (from each stored format).
#include "sound/aiff_image.h"
#include "sound/wave_file_reader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    const uint32_t bytes = static_cast<uint32_t>(size);
    std::vector<uint8_t> out(6 * size + 64);
    AiffLoopRecord loop;
    CAiffImage image;
    image.Attach(data, bytes, out.data(), static_cast<int32_t>(out.size()), &loop);
    image.GetFormatFlags();
    image.GetPlaybackRate();
    image.MonoToAdpcm();
    image.StereoChannelToAdpcm(0);
    image.StereoChannelToAdpcm(1);
    image.StereoToAdpcm();
    image.CopyMono16();
    image.MonoTo8Bit(true);
    image.StereoChannelTo8Bit(1);
    image.StereoTo8Bit();
    image.CopyMono8();
    image.StereoChannel8Bit(1);
    image.CopyStereo8();

    // A small output: the readers refuse, the writers stop writing.
    std::vector<uint8_t> small(7);
    CAiffImage tight;
    tight.Attach(data, bytes, small.data(), static_cast<int32_t>(small.size()), &loop);
    tight.MonoToAdpcm();
    tight.CopyStereo8();
    tight.AdpcmToAiff(8000);
    tight.Pcm16ToAiff(22050);

    for (int format : {0, 2, 3}) {
        CWaveFileReader reader;
        reader.SetSourceImage(data, bytes, format);
        reader.ConvertToStoredFormat();
    }
    for (int format : {0, 1, 2, 3, 100}) {
        CWaveFileReader reader;
        reader.SetSourceImage(data, bytes, format);
        if (reader.ConvertToAiff(11025.5))
            reader.ConvertToStoredFormat();
        reader.SetSourceImage(data, bytes, format);
        reader.ConvertSourceImage();
    }
    return 0;
}
