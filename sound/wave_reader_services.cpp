/*
 * Supplies reader objects that pass their calls to a CWaveFileReader they own, and a single-call
 * conversion of an AIFF image in memory to 16-bit samples at a given rate. The conversion stacks
 * source, reader and chain, then pulls from the chain until the output is full or the stream ends.
 */
#include "sound/wave_reader_services.h"

#include "sound/aiff_stream_reader.h"
#include "sound/audio_stream.h"
#include "sound/wave_file_reader.h"
#include "sound/wave_import_chain.h"

namespace {

class CWaveFileReaderAdapter final : public IWaveFileReader {
public:
    int SetSourceImage(const uint8_t* data, uint32_t size, int format) override
    {
        return m_reader.SetSourceImage(data, size, format);
    }
    bool ConvertSourceImage() override { return m_reader.ConvertSourceImage(); }
    const uint8_t* GetChannelData(int channel) const override { return m_reader.GetChannelData(channel); }
    uint32_t GetChannelSize(int channel) const override { return m_reader.GetChannelSize(channel); }
    bool ConvertToAiff(double sampleRate) override { return m_reader.ConvertToAiff(sampleRate); }
    bool ConvertToStoredFormat() override { return m_reader.ConvertToStoredFormat(); }

private:
    CWaveFileReader m_reader;
};

} // namespace

std::unique_ptr<IWaveFileReader> CWaveReaderServices::CreateWaveFileReader()
{
    return std::make_unique<CWaveFileReaderAdapter>();
}

int64_t CWaveReaderServices::ResampleAiffImage(const uint8_t* image, uint32_t size, uint32_t rate,
                                               int16_t* out, int64_t capacity)
{
    if (!image || size == 0 || !out || capacity <= 0 || rate == 0)
        return -1;
    // Each object takes a pointer to the one before, so this order of declaration also destroys
    // the chain first.
    CMemorySource source(image, size);
    CAiffReader reader(&source);
    // The voice sets' waves are mono; a stereo frame would not fit the count.
    if (reader.GetChannels() != 1)
        return -1;
    CWaveImportChain chain(&reader);
    if (chain.SetOutputRate(rate, 256, 640, 81920) != 0)
        return -1;
    int64_t total = 0;
    // A read may deliver less than asked for. In mono a frame is one sample: with capacity 1000, a
    // first read of 600 leaves 400 to fill at out + 600. A longer wave is cut at capacity without
    // an error.
    while (total < capacity) {
        const int64_t got = chain.Read(out + total, capacity - total);
        if (got < 0) {
            chain.Close();
            return -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    chain.Close();
    return total;
}
