#include "sound/wave_reader_services.h"

#include "sound/wave_file_reader.h"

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

private:
    CWaveFileReader m_reader;
};

} // namespace

std::unique_ptr<IWaveFileReader> CWaveReaderServices::CreateWaveFileReader()
{
    return std::make_unique<CWaveFileReaderAdapter>();
}
