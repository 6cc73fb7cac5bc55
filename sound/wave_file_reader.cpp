#include "sound/wave_file_reader.h"

#include "core/services/app_services.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "sound/aiff_image.h"
#include "sound/wav_mmio_reader.h"
#include "platform/file_bytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr uint32_t kFlagFailed = 0x80000000u;
constexpr uint32_t kFlagStereo = 2u;
constexpr uint32_t kFlag16Bit = 1u;

// Stereo files become two mono waves in chip mode 3 and one interleaved wave
// otherwise.
bool SplitsStereo()
{
    return App().GetZRMode() == chip::kZr3;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A buffer that is zero-filled and whose failed allocation is the house's
// no-memory code.
std::vector<uint8_t> WorkBuffer(size_t size)
{
    try {
        return std::vector<uint8_t>(size, 0);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    } catch (const std::length_error&) {
        throw sq::kErrNoMemory;
    }
}

// Sizes `bytes` to `size` bytes, left as they come; a failed allocation is
// the house's no-memory code.
template <class Bytes>
void ResizeOrNoMemory(Bytes& bytes, size_t size)
{
    try {
        bytes.resize(size);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    } catch (const std::length_error&) {
        throw sq::kErrNoMemory;
    }
}

// The room of each stored-wave conversion, from the format code and the
// input size: the exact size of its result, or a bound of it.
size_t Raw16Room(int format, size_t inputSize)
{
    // ADPCM gives two samples a byte, 8-bit data one, format 100 stays.
    return format == 0 ? 4 * inputSize : format == 100 ? inputSize : 2 * inputSize;
}

size_t AiffRoom(int format, size_t inputSize)
{
    constexpr size_t kAiffHeader = 54;
    return kAiffHeader + (format == 1 ? inputSize : Raw16Room(format, inputSize));
}

size_t StoredRoom(int, size_t inputSize)
{
    // Coding an AIFF image never gives more bytes than its samples.
    return inputSize;
}

std::vector<uint8_t> SignedCopy(const uint8_t* offsetBinary, size_t size)
{
    std::vector<uint8_t> copy = WorkBuffer(size);
    for (size_t i = 0; i < size; ++i)
        copy[i] = static_cast<uint8_t>(offsetBinary[i] ^ 0x80);  // minus 128
    return copy;
}

} // namespace

CWaveFileReader::ResultBuffer CWaveFileReader::ResultBuffer::Make(size_t size)
{
    ResultBuffer buffer;
    try {
        buffer.m_bytes = std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    buffer.m_size = size;
    return buffer;
}

CWaveFileReader::CWaveFileReader() = default;
CWaveFileReader::~CWaveFileReader() = default;

void CWaveFileReader::Clear()
{
    m_channel[0] = {};
    m_channel[1] = {};
    m_format = 0;
    m_sampleRate = 0;
    m_channelCount = 1;
}

void CWaveFileReader::SetChannelData(const uint8_t* data, uint32_t size, int channel)
{
    if (channel != 0 && channel != 1)
        return;
    try {
        if (data && size)
            m_channel[channel].assign(data, data + size);
        else
            m_channel[channel] = {};
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

int CWaveFileReader::SetSourceImage(const uint8_t* data, uint32_t size, int format)
{
    SetChannelData(data, size, 0);
    m_format = static_cast<uint8_t>(format);
    return 1;
}

const uint8_t* CWaveFileReader::GetChannelData(int channel) const
{
    if (channel < 0 || channel > 1 || m_channel[channel].empty())
        return nullptr;
    return m_channel[channel].data();
}

uint32_t CWaveFileReader::GetChannelSize(int channel) const
{
    if (channel < 0 || channel > 1)
        return 0;
    return static_cast<uint32_t>(m_channel[channel].size());
}

// ---------------------------------------------------------------- loading

size_t CWaveFileReader::ReadFile(const std::string& fileName, ChannelBytes* bytes)
{
    // Opened without waiting and only as a regular file: a pipe picked as a
    // sound file would otherwise hold the window until something wrote to it.
    // Larger files could not be converted in a 32-bit count: no memory.
    uint64_t size = 0;
    platform::FileReadFailure failure = platform::FileReadFailure::kNone;
    const int fd = platform::OpenFileForRead(fileName, CAiffImage::kMaxInputSize, size, failure);
    if (fd < 0)
        throw failure == platform::FileReadFailure::kTooLarge ? sq::kErrNoMemory : -1;
    std::unique_ptr<std::FILE, FileCloser> file(fdopen(fd, "rb"));
    if (!file) {
        ::close(fd);
        throw -1;
    }
    if (bytes) {
        // Not cleared first: the read fills it all, or fails.
        ResizeOrNoMemory(*bytes, static_cast<size_t>(size));
        if (std::fread(bytes->data(), 1, bytes->size(), file.get()) != bytes->size())
            throw -1;
    }
    return static_cast<size_t>(size);
}

bool CWaveFileReader::ExtensionIs(const std::string& fileName, const char* extension)
{
    if (fileName.size() < 4)
        return false;
    for (size_t i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>(fileName[fileName.size() - 4 + i]);
        if (std::tolower(c) != extension[i])
            return false;
    }
    return true;
}

bool CWaveFileReader::StoreResult(const ResultBuffer& work, int64_t size, int channel)
{
    if (size <= 0 || static_cast<uint64_t>(size) > work.size())
        return false;
    SetChannelData(work.data(), static_cast<uint32_t>(size), channel);
    return true;
}

// A file loaded unconverted must be 16-bit mono.
uint8_t CWaveFileReader::RefuseUnconverted(bool mono, bool wide)
{
    if (!mono) {
        m_channelCount = 2;
        return kErrorStereo;
    }
    return wide ? 0 : kErrorUnreadable;
}

// The automatic option is ADPCM for 16-bit data and 8-bit PCM for 8-bit
// data; ADPCM needs 16-bit data. False for an option that cannot be had.
bool CWaveFileReader::ResolveOption(int& option, bool wide)
{
    if (option == kLoadAuto)
        option = wide ? kLoadAdpcm : kLoadPcm8;
    return (option == kLoadAdpcm || option == kLoadPcm8) && (option != kLoadAdpcm || wide);
}

bool CWaveFileReader::Load(const std::string& fileName, int loadOption, uint8_t& error)
{
    return LoadFile(fileName, loadOption, false, error);
}

bool CWaveFileReader::LoadUnconverted(const std::string& fileName, uint8_t& error)
{
    return LoadFile(fileName, kLoadAuto, true, error);
}

bool CWaveFileReader::LoadFile(const std::string& fileName, int option, bool unconverted, uint8_t& error)
{
    try {
        Clear();
        // The file is read before its name is looked at: a missing file is
        // an exception whatever its extension.
        // Only the AIFF reader works on the file in memory; the WAVE reader
        // reads it block by block, and a failed read there is the same
        // exception (see LoadWav).
        const bool aiff = ExtensionIs(fileName, ".aif");
        ChannelBytes file;
        const size_t fileSize = ReadFile(fileName, aiff ? &file : nullptr);
        uint8_t code;
        if (aiff)
            code = LoadAiff(file, option, unconverted);
        else if (ExtensionIs(fileName, ".wav"))
            code = LoadWav(fileName, fileSize, option, unconverted);
        else
            code = kErrorExtension;
        if (code != 0) {
            error = code;
            return false;
        }
        return true;
    } catch (...) {
        error = kErrorException;
        return false;
    }
}

uint8_t CWaveFileReader::LoadAiff(ChannelBytes& file, int option, bool unconverted)
{
    // No reading conversion's result is larger than the sound data, which
    // lies inside the file: room for the file's size suffices. The room is
    // not cleared, each conversion writes all of its result.
    const uint32_t fileSize = static_cast<uint32_t>(file.size());
    ResultBuffer work = ResultBuffer::Make(fileSize);
    const int32_t capacity = static_cast<int32_t>(work.size());
    AiffLoopRecord loop;
    CAiffImage image;
    image.Attach(file.data(), fileSize, work.data(), capacity, &loop);
    const uint32_t flags = image.GetFormatFlags();
    if (flags & kFlagFailed)
        return kErrorUnreadable;
    const bool stereo = (flags & kFlagStereo) != 0;
    const bool wide = (flags & kFlag16Bit) != 0;

    // Converts one channel (0, 1) or, with -1, the whole file.
    auto convert = [&](int channel) -> int32_t {
        if (unconverted)
            return image.CopyMono16();
        if (!stereo) {
            if (!wide)
                return image.CopyMono8();
            return option == kLoadAdpcm ? image.MonoToAdpcm() : image.MonoTo8Bit(false);
        }
        if (channel < 0) {
            if (!wide)
                return image.CopyStereo8();
            return option == kLoadAdpcm ? image.StereoToAdpcm() : image.StereoTo8Bit();
        }
        if (!wide)
            return image.StereoChannel8Bit(channel);
        return option == kLoadAdpcm ? image.StereoChannelToAdpcm(channel) : image.StereoChannelTo8Bit(channel);
    };

    if (unconverted) {
        if (const uint8_t refused = RefuseUnconverted(!stereo, wide))
            return refused;
    } else if (!ResolveOption(option, wide)) {
        return kErrorUnreadable;
    }
    const bool split = stereo && SplitsStereo();
    const int32_t first = convert(split ? 0 : -1);
    // The image is read no more (unless for a right channel): it goes before
    // the result is copied out, so that at most two of the image, the room
    // and the result are held at once.
    if (!split)
        ChannelBytes().swap(file);
    if (!StoreResult(work, first, 0))
        return kErrorUnreadable;
    m_format = unconverted ? 100 : (option == kLoadAdpcm ? 0 : 3);
    m_channelCount = stereo ? 2 : 1;
    m_loopStart = loop.loopStart;
    m_loopEnd = loop.loopEnd;
    const int64_t rate = image.GetPlaybackRate();
    if (rate < 0)
        return kErrorUnreadable;
    m_sampleRate = static_cast<uint32_t>(rate);

    if (split) {
        AiffLoopRecord rightLoop;
        image.Attach(file.data(), fileSize, work.data(), capacity, &rightLoop);
        const int32_t second = convert(1);
        ChannelBytes().swap(file);
        if (!StoreResult(work, second, 1))
            return kErrorUnreadable;
    }
    return 0;
}

uint8_t CWaveFileReader::LoadWav(const std::string& fileName, size_t fileSize, int option, bool unconverted)
{
    CWavMmioReader wav;  // closes the file on every way out
    // A file that fails to be read (not merely a short one) is the
    // exception of a file that cannot be read into memory.
    auto unreadable = [&] {
        if (wav.ReadFailed())
            throw -1;
        return kErrorUnreadable;
    };
    if (!wav.Open(fileName))
        return kErrorUnreadable;
    const int bits = wav.GetBitsPerSample();
    const int channels = wav.GetChannels();
    // The loop and rate of the first channel kept.
    auto takeTiming = [&] {
        m_loopStart = wav.GetLoopStart();
        m_loopEnd = wav.GetLoopEnd();
        m_sampleRate = wav.GetSampleRate();
    };
    if (unconverted) {
        if (const uint8_t refused = RefuseUnconverted(channels == 1, bits == 16))
            return refused;
        // The samples keep their size: turned straight into the channel,
        // with no working room to copy them out of.
        m_format = 100;
        // A size the file cannot hold is refused before any room is taken.
        const uint32_t size = wav.GetDataSize();
        if (size == 0 || size > fileSize)
            return kErrorUnreadable;
        ResizeOrNoMemory(m_channel[0], size);
        if (wav.CopyMono16(m_channel[0].data(), size) != size) {
            m_channel[0] = {};
            return unreadable();
        }
        takeTiming();
        return 0;
    }

    if (bits != 8 && bits != 16)
        return kErrorUnreadable;
    if (!ResolveOption(option, bits == 16))
        return kErrorUnreadable;
    auto convert = [&](int selector, uint8_t* buffer, uint32_t capacity) -> uint32_t {
        if (bits == 8)
            return selector == 0 ? wav.CopyMono8(buffer, capacity) : wav.Stereo8(selector, buffer, capacity);
        if (option == kLoadAdpcm)
            return selector == 0 ? wav.Mono16ToAdpcm(buffer, capacity) : wav.Stereo16ToAdpcm(selector, buffer, capacity);
        return selector == 0 ? wav.Mono16To8(buffer, capacity) : wav.Stereo16To8(selector, buffer, capacity);
    };
    m_format = bits == 8 ? 2 : (option == kLoadAdpcm ? 0 : 3);
    if (channels != 1 && channels != 2)
        return kErrorUnreadable;
    if (channels == 2)
        m_channelCount = 2;
    if (channels == 2 && SplitsStereo()) {
        // As for AIFF files: no result is larger than the data, which lies
        // inside the file, and each conversion writes all of its result.
        ResultBuffer work = ResultBuffer::Make(fileSize);
        const uint32_t capacity = static_cast<uint32_t>(work.size());
        if (!StoreResult(work, convert(CWavMmioReader::kLeft, work.data(), capacity), 0))
            return unreadable();
        takeTiming();
        if (!wav.RewindData() || !StoreResult(work, convert(CWavMmioReader::kRight, work.data(), capacity), 1))
            return unreadable();
        return 0;
    }
    // One result: converted straight into the channel, with no working room
    // to copy it out of. A size the file cannot hold is refused before any
    // room is taken.
    const int selector = channels == 1 ? 0 : CWavMmioReader::kBoth;
    const uint32_t size = wav.ResultSize(bits == 16, option == kLoadAdpcm, selector);
    if (size == 0 || size > fileSize)
        return kErrorUnreadable;
    ResizeOrNoMemory(m_channel[0], size);
    if (convert(selector, m_channel[0].data(), size) != size) {
        m_channel[0] = {};
        return unreadable();
    }
    takeTiming();
    return 0;
}

// ---------------------------------------------------------------- stored waves

template <class Run>
bool CWaveFileReader::ConvertChannel0(size_t (*room)(int format, size_t inputSize), bool signedPcm8, Run run)
{
    const ChannelBytes& in = m_channel[0];
    if (in.empty() || in.size() > CAiffImage::kMaxInputSize)
        return false;
    try {
        const ResultBuffer work = ResultBuffer::Make(room(m_format, in.size()));
        const bool flip = signedPcm8 && m_format == 2;
        const std::vector<uint8_t> signedImage = flip ? SignedCopy(in.data(), in.size()) : std::vector<uint8_t>();
        const uint8_t* source = flip ? signedImage.data() : in.data();
        AiffLoopRecord loop;
        CAiffImage image;
        image.Attach(source, static_cast<uint32_t>(in.size()), work.data(), static_cast<int32_t>(work.size()), &loop);
        const int32_t result = run(image, loop, work.data());
        if (result < 0 || static_cast<size_t>(result) > work.size())
            return false;
        ChannelBytes out(work.data(), work.data() + result);
        m_channel[0] = std::move(out);
        return true;
    } catch (...) {
        return false;
    }
}

bool CWaveFileReader::ConvertSourceImage()
{
    const bool done = ConvertChannel0(Raw16Room, true, [&](CAiffImage& image, const AiffLoopRecord&,
                                                           uint8_t* work) -> int32_t {
        switch (m_format) {
        case 0:
            return image.AdpcmToRaw16();
        case 2:
        case 3:
            return image.Pcm8ToRaw16();
        case 100:
            std::copy(m_channel[0].begin(), m_channel[0].end(), work);
            return static_cast<int32_t>(m_channel[0].size());
        default:
            return -1;
        }
    });
    if (!done)
        return false;
    m_loopStart = 0;
    m_loopEnd = 0;
    return true;
}

bool CWaveFileReader::ConvertToAiff(double sampleRate)
{
    // The rate is kept as an integer: refuse what no integer rate holds.
    if (!(sampleRate >= 0.0 && sampleRate < 4294967296.0))
        return false;
    const bool done = ConvertChannel0(AiffRoom, true, [&](CAiffImage& image, const AiffLoopRecord&,
                                                          uint8_t*) -> int32_t {
        switch (m_format) {
        case 0:
            return image.AdpcmToAiff(sampleRate);
        case 1:
            return image.Pcm16ToAiff(sampleRate);
        case 2:
        case 3:
            return image.Pcm8ToAiff(sampleRate);
        default:
            return -1;
        }
    });
    if (!done)
        return false;
    m_loopStart = 0;
    m_loopEnd = 0;
    m_sampleRate = static_cast<uint32_t>(sampleRate);
    return true;
}

bool CWaveFileReader::ConvertToStoredFormat()
{
    AiffLoopRecord loop;
    int64_t rate = -1;
    const bool done = ConvertChannel0(StoredRoom, false, [&](CAiffImage& image, const AiffLoopRecord& found,
                                                             uint8_t*) -> int32_t {
        int32_t result;
        switch (m_format) {
        case 0:
            result = image.MonoToAdpcm();
            break;
        case 2:
            result = image.MonoTo8Bit(true);
            break;
        case 3:
            result = image.MonoTo8Bit(false);
            break;
        default:
            return -1;
        }
        rate = image.GetPlaybackRate();
        loop = found;
        return rate < 0 ? -1 : result;
    });
    if (!done)
        return false;
    m_loopStart = loop.loopStart;
    m_loopEnd = loop.loopEnd;
    m_sampleRate = static_cast<uint32_t>(rate);
    return true;
}
