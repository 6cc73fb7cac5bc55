#pragma once
#include <cstddef>
#include <cstdint>

#include "core/document/density_samples.h"

// Measures how many bytes of MIDI data a tool SMF image sends per second.
// The ticks are turned into microseconds (the tick length of FF 51, or the
// maker tempo message over the division), the bytes the device receives are
// counted in two interleaved windows of a fixed length (the second starts
// half a window later), and every window that closes becomes a sample. It
// also notices two note-ons on a watched channel less than 100 ms apart.
class CSmfDensityScanner {
public:
    static constexpr uint32_t kDefaultTimebase = 1042;     // µs per tick without FF 51
    static constexpr uint32_t kDefaultTempo = 500000;      // µs per quarter note without 7D 10
    static constexpr uint32_t kMaxTimeMs = 5999999;         // a later event fails the scan
    static constexpr uint32_t kWatchedIntervalUs = 100000;
    static constexpr uint8_t kNoWatchedChannel = 255;

    CSmfDensityScanner() = default;
    virtual ~CSmfDensityScanner() = default;
    CSmfDensityScanner(const CSmfDensityScanner&) = delete;
    CSmfDensityScanner& operator=(const CSmfDensityScanner&) = delete;

    // 1 on success, 0 for an image that is no SMF of format 0 or 1, a track
    // or event that runs past the image, running status without a status, a
    // tick length of 0, a window length of 0, or an event later than
    // 5,999,999 ms. The samples and figures of an earlier scan are replaced.
    // Throws -108 when the sample list cannot grow.
    int Scan(const uint8_t* image, std::size_t length, uint32_t windowMs, uint8_t watchedChannel);

    // 0 when `target` is not empty; else appends a copy of every sample and
    // answers 1.
    int CopySamplesTo(CDensitySampleList& target) const;
    // As CopySamplesTo, but hands the samples over without copying them: the
    // scanner keeps none.
    int MoveSamplesTo(CDensitySampleList& target);
    const CDensitySampleList& GetSamples() const { return m_samples; }

    uint32_t GetPeakDensity() const { return m_peakDensity; }      // bytes per second
    uint32_t GetPeakTimeMs() const { return m_peakTimeMs; }        // start of the peak window
    uint32_t GetTotalBytes() const { return m_totalBytes; }
    uint32_t GetSongLengthMs() const { return m_songLengthMs; }
    uint32_t GetAverageDensity() const { return m_averageDensity; } // bytes per second
    // 1 when two note-ons of the watched channel came less than 100 ms apart.
    uint32_t GetWatchedChannelFlag() const { return m_watchedFlag; }

private:
    void Reset();
    int Run(const uint8_t* image, std::size_t length, uint32_t windowMs, uint8_t watchedChannel);

    CDensitySampleList m_samples;
    uint32_t m_peakDensity = 0;
    uint32_t m_peakTimeMs = 0;
    uint32_t m_totalBytes = 0;
    uint32_t m_songLengthMs = 0;
    uint32_t m_averageDensity = 0;
    uint32_t m_watchedFlag = 0;
};
