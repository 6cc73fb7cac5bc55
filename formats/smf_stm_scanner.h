#pragma once
#include <cstddef>
#include <cstdint>
#include <map>

#include "core/document/density_samples.h"

// What the stream-PCM size scan needs of a stream-PCM wave.
struct StmWaveFormat {
    uint32_t samplingRate = 0;   // Hz
    uint8_t format = 0;          // 0 4-bit ADPCM, 1 16-bit, 2 and 3 8-bit
    bool stereo = false;
};

// The bytes per second that streaming a wave takes: the sampling rate times
// 4, 16 or 8 bits by format (0 for an unknown format), in bytes, doubled for
// a stereo wave of at least 8 bits per second.
uint32_t StmByteRate(const StmWaveFormat& wave);

// The song's stream-PCM waves, found by wave id. The document answers from
// its wave items.
class IStmWaveList {
public:
    virtual ~IStmWaveList() = default;
    // Null when the song has no wave of that id.
    virtual const StmWaveFormat* FindWave(int waveId) const = 0;
};

// A wave list held by value.
class CStmWaveTable : public IStmWaveList {
public:
    void SetWave(int waveId, const StmWaveFormat& wave) { m_waves[waveId] = wave; }
    const StmWaveFormat* FindWave(int waveId) const override
    {
        const auto it = m_waves.find(waveId);
        return it == m_waves.end() ? nullptr : &it->second;
    }

private:
    std::map<int, StmWaveFormat> m_waves;
};

// Estimates the stream-PCM load of a tool SMF image over time: the sum of the
// byte rates of the waves being streamed. Notes on a drum channel whose keys
// lie outside the drum range (below 13, or 92 and up) start and stop stream
// waves; the device streams at most two at a time in two slots, and a wave
// paired with a partner by the pairing message takes both. The song's
// stream-PCM reservation (0, 1 or 2 channels) decides how the slots are used.
class CSmfStmScanner {
public:
    static constexpr uint32_t kDefaultTimebase = 1042;   // µs per tick without FF 51
    static constexpr uint8_t kNoExcludedChannel = 255;
    static constexpr int kPairedWaves = 32;    // wave ids that can have a partner
    static constexpr int kStreamWaves = 49;    // wave ids a key can name

    CSmfStmScanner() = default;
    virtual ~CSmfStmScanner() = default;
    CSmfStmScanner(const CSmfStmScanner&) = delete;
    CSmfStmScanner& operator=(const CSmfStmScanner&) = delete;

    // 1 on success; 0 for an image that is no SMF of format 0 or 1, announces
    // more than one track, has a track or event running past the image or
    // running status without a status, or a tick length of 0. Notes on the
    // excluded channel (0..15; 255 for none) are not looked at. The samples
    // and figures of an earlier scan are replaced. Throws -108 when the
    // sample list cannot grow.
    int Scan(const uint8_t* image, std::size_t length, const IStmWaveList& waves, uint8_t excludedChannel);

    // 0 when `target` is not empty; else appends copies of the samples and
    // answers 1.
    int CopySamplesTo(CStmSizeSampleList& target) const;
    const CStmSizeSampleList& GetSamples() const { return m_samples; }

    uint32_t GetPeakRate() const { return m_peakRate; }       // bytes per second
    uint32_t GetPeakTimeMs() const { return m_peakTimeMs; }

private:
    void Reset();
    int Run(const uint8_t* image, std::size_t length, const IStmWaveList& waves, uint8_t excludedChannel);

    uint32_t m_peakRate = 0;
    uint32_t m_peakTimeMs = 0;
    CStmSizeSampleList m_samples;
};
