#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// The one entry through which a sound file, or a wave stored in the song,
// becomes wave data of the chip's formats. Holds up to two channels of data
// with a format code:
//   0   4-bit ADPCM
//   1   16-bit signed big-endian (input of ConvertToAiff only)
//   2   8-bit offset binary
//   3   8-bit signed
//   100 16-bit signed big-endian, unconverted (LoadUnconverted)
// A stereo file loaded in chip mode 3 puts its left channel in channel 0 and
// its right channel in channel 1; in the other chip modes both channels are
// interleaved in channel 0 (8-bit: left byte, right byte; ADPCM: one byte per
// frame, left code in the low nibble).
class CWaveFileReader {
public:
    // Load options.
    enum { kLoadAuto = 0, kLoadAdpcm = 4, kLoadPcm8 = 8 };
    // Error bytes of Load and LoadUnconverted.
    enum : uint8_t {
        kErrorStereo = 1,       // LoadUnconverted: the file is stereo
        kErrorUnreadable = 2,   // unreadable, or its conversion failed
        kErrorExtension = 3,    // neither ".aif" nor ".wav"
        kErrorException = 4,    // the file failed to open, or memory ran out
    };

    CWaveFileReader();
    virtual ~CWaveFileReader();
    CWaveFileReader(const CWaveFileReader&) = delete;
    CWaveFileReader& operator=(const CWaveFileReader&) = delete;

    // Frees both channels; format 0, rate 0, one channel (loop points stay).
    void Clear();
    // Replaces one channel (0 or 1) with a copy of the bytes; size 0: none.
    void SetChannelData(const uint8_t* data, uint32_t size, int channel);

    // Loads an ".aif" or ".wav" file (last four characters, any case) and
    // converts it by the option: 0 automatic (16-bit files to ADPCM, 8-bit
    // files to 8-bit), 4 ADPCM, 8 8-bit. On failure `error` receives one of
    // the error bytes; on success it is left alone.
    bool Load(const std::string& fileName, int loadOption, uint8_t& error);
    // Loads a mono 16-bit file as it is (format 100).
    bool LoadUnconverted(const std::string& fileName, uint8_t& error);

    // Channel 0 becomes a copy of the bytes, held in the format code. Returns
    // 1; throws -108 when the copy cannot be allocated.
    int SetSourceImage(const uint8_t* data, uint32_t size, int format);
    // Replaces channel 0 by 16-bit big-endian samples decoded from formats 0,
    // 2 and 3 (format 100 is kept as it is). Loop points become 0, the format
    // code stays. False when channel 0 is empty or of another format.
    bool ConvertSourceImage();
    // Replaces channel 0 by a mono 16-bit AIFF image of its samples, marked
    // with the given rate (formats 0, 1, 2 and 3; no resampling). Loop points
    // become 0, the rate the given one truncated; the format code stays.
    // False for another format or a rate that is not 0 to 2^32 - 1.
    bool ConvertToAiff(double sampleRate);
    // Encodes channel 0, a mono 16-bit AIFF image, into the format code
    // (0 ADPCM, 2 8-bit offset binary, 3 8-bit signed). Loop points from the
    // image's markers, else the end of the wave; the rate from the image.
    bool ConvertToStoredFormat();

    const uint8_t* GetChannelData(int channel) const;
    uint32_t GetChannelSize(int channel) const;
    int GetChannelCount() const { return m_channelCount; }
    int GetFormat() const { return m_format; }
    uint32_t GetSampleRate() const { return m_sampleRate; }
    uint32_t GetLoopStart() const { return m_loopStart; }
    uint32_t GetLoopEnd() const { return m_loopEnd; }

private:
    enum class Path { Aiff, Wav };

    // Room for a conversion's result, not cleared: only the bytes written
    // are ever touched.
    class ResultBuffer {
    public:
        // Throws -108 when the room cannot be had.
        static ResultBuffer Make(size_t size);
        uint8_t* data() const { return m_bytes.get(); }
        size_t size() const { return m_size; }

    private:
        std::unique_ptr<uint8_t[]> m_bytes;
        size_t m_size = 0;
    };

    // The bytes of a channel. Growing it leaves the new bytes as they come
    // (no zero fill): a conversion writes all of them right after.
    template <class T>
    struct UninitAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = UninitAllocator<U>;
        };
        UninitAllocator() = default;
        template <class U>
        UninitAllocator(const UninitAllocator<U>&) noexcept {}
        template <class U>
        void construct(U* p) noexcept
        {
            ::new (static_cast<void*>(p)) U;
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    using ChannelBytes = std::vector<uint8_t, UninitAllocator<uint8_t>>;

    // Reads the whole file into `bytes` and returns its size; with null
    // only opens it and returns its size (the WAVE reader reads it itself).
    // Throws -108 when it cannot be held, -1 when it cannot be opened or
    // read.
    static size_t ReadFile(const std::string& fileName, ChannelBytes* bytes);
    static bool ExtensionIs(const std::string& fileName, const char* extension);
    uint8_t LoadAiff(ChannelBytes& file, int option, bool unconverted);
    uint8_t LoadWav(const std::string& fileName, size_t fileSize, int option, bool unconverted);
    bool LoadFile(const std::string& fileName, int option, bool unconverted, uint8_t& error);
    bool StoreResult(const ResultBuffer& work, int64_t size, int channel);
    uint8_t RefuseUnconverted(bool mono, bool wide);
    static bool ResolveOption(int& option, bool wide);
    // Converts channel 0 through a CAiffImage over it (8-bit PCM of format
    // 2 made signed first when `signedPcm8`), with the room `room` gives
    // for the format and size; `run` converts and returns the result size,
    // or a negative value to refuse. The result replaces channel 0.
    template <class Run>
    bool ConvertChannel0(size_t (*room)(int format, size_t inputSize), bool signedPcm8, Run run);

    uint8_t m_format = 0;
    uint32_t m_sampleRate = 0;
    uint32_t m_loopStart = 0;
    uint32_t m_loopEnd = 0;
    ChannelBytes m_channel[2];
    uint8_t m_channelCount = 1;
};
