#pragma once
#include <cstdint>
#include <memory>

// What the song model asks of the sound-file reader, which lives in a higher
// layer: turning a stored wave (4-bit ADPCM or 8-bit PCM) into 16-bit
// samples. The application installs the sound layer's implementation at
// start-up; tests install it or a fake. Until then the stand-in refuses: it
// creates no reader, so every decode fails and nothing is checked as if it
// had succeeded.

// One reader object, used for one wave and then destroyed.
class IWaveFileReader {
public:
    virtual ~IWaveFileReader() = default;

    // Channel 0 becomes a copy of the bytes, held in the given format code
    // (0 4-bit ADPCM, 1 16-bit, 2 8-bit offset binary, 3 8-bit signed,
    // 100 16-bit unconverted). Returns 1.
    virtual int SetSourceImage(const uint8_t* data, uint32_t size, int format) = 0;
    // Replaces channel 0 by its 16-bit big-endian samples; false when there
    // is no data or the format cannot be decoded.
    virtual bool ConvertSourceImage() = 0;
    virtual const uint8_t* GetChannelData(int channel) const = 0;
    virtual uint32_t GetChannelSize(int channel) const = 0;

    // ---- Rate change of the voice sets' waves ----
    // Replaces channel 0 (formats 0, 1, 2 and 3) by a mono 16-bit AIFF image
    // of its samples marked with the rate; no resampling. False on failure.
    virtual bool ConvertToAiff(double sampleRate) { (void)sampleRate; return false; }
    // Encodes channel 0, a mono 16-bit AIFF image, into the format code the
    // source image was set with (0, 2 or 3). False on failure.
    virtual bool ConvertToStoredFormat() { return false; }
};

class IWaveServices {
public:
    virtual ~IWaveServices() = default;
    // A fresh reader, or null when no sound layer is installed.
    virtual std::unique_ptr<IWaveFileReader> CreateWaveFileReader() = 0;

    // ---- Rate change of the voice sets' waves ----
    // Reads the samples of a mono 16-bit AIFF image through the import
    // chain's resampler at the output rate (filter set-up 256, 640, 81920)
    // into `out`, at most `capacity` samples. The samples delivered, or -1
    // when the image or the rate is refused.
    virtual int64_t ResampleAiffImage(const uint8_t* image, uint32_t size, uint32_t rate,
                                      int16_t* out, int64_t capacity)
    {
        (void)image; (void)size; (void)rate; (void)out; (void)capacity;
        return -1;
    }
};

IWaveServices& WaveServices();
void InstallWaveServices(IWaveServices* services);  // null restores the stand-in
