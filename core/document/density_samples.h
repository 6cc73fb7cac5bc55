#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

// The sample series of the event-density and stream-PCM size analyses: each
// sample is a time in ms, a rate in bytes per second and the tick of that
// time, as the scan produced them. The document keeps copies for the Event
// Density and STM Size windows.

class CDensitySample {
public:
    CDensitySample() = default;
    CDensitySample(uint32_t timeMs, uint32_t rate, uint32_t tick) : m_timeMs(timeMs), m_rate(rate), m_tick(tick) {}

    // Start of the window, ms.
    uint32_t GetTimeMs() const { return m_timeMs; }
    // Event bytes per second in the window.
    uint32_t GetRate() const { return m_rate; }
    // Tick of the window start.
    uint32_t GetTick() const { return m_tick; }

    uint32_t m_timeMs = 0;
    uint32_t m_rate = 0;
    uint32_t m_tick = 0;
};

class CStmSizeSample {
public:
    CStmSizeSample() = default;
    CStmSizeSample(uint32_t timeMs, uint32_t rate, uint32_t tick) : m_timeMs(timeMs), m_rate(rate), m_tick(tick) {}

    // Time from which the load holds, ms.
    uint32_t GetTimeMs() const { return m_timeMs; }
    // Stream-PCM bytes per second being streamed.
    uint32_t GetRate() const { return m_rate; }
    uint32_t GetTick() const { return m_tick; }

    uint32_t m_timeMs = 0;
    uint32_t m_rate = 0;
    uint32_t m_tick = 0;
};

// Samples are plain values (no virtual members), so that a list of tens of
// thousands of them (a long song's windows) grows and copies as one block.
static_assert(std::is_trivially_copyable_v<CDensitySample>);
static_assert(std::is_trivially_copyable_v<CStmSizeSample>);

// An ordered list that owns its samples. Growth that fails throws -108.
template <class T>
class CSampleList {
public:
    CSampleList() = default;
    virtual ~CSampleList() = default;
    CSampleList(const CSampleList&) = delete;
    CSampleList& operator=(const CSampleList&) = delete;

    void AddTail(const T& sample)
    {
        if (m_samples.size() < m_samples.capacity())
            m_samples.push_back(sample);   // no allocation, so nothing to fail
        else
            GrowTail(sample);
    }
    void AddHead(const T& sample);
    // Appends a copy of every sample of `other`.
    void AppendCopies(const CSampleList& other);
    // Deletes every sample.
    void RemoveAll() { m_samples.clear(); }
    // Exchanges the samples of the two lists without copying any.
    void Swap(CSampleList& other) noexcept { m_samples.swap(other.m_samples); }
    // Room for `count` samples in all, so that as many appends allocate
    // nothing.
    void Reserve(int count);

    int GetCount() const { return static_cast<int>(m_samples.size()); }
    bool IsEmpty() const { return m_samples.empty(); }
    // Null for an index outside 0..count-1.
    const T* GetAt(int index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_samples.size() ? &m_samples[static_cast<size_t>(index)]
                                                                            : nullptr;
    }
    typename std::vector<T>::const_iterator begin() const { return m_samples.begin(); }
    typename std::vector<T>::const_iterator end() const { return m_samples.end(); }

private:
    void GrowTail(const T& sample);

    std::vector<T> m_samples;
};

using CDensitySampleList = CSampleList<CDensitySample>;
using CStmSizeSampleList = CSampleList<CStmSizeSample>;

extern template class CSampleList<CDensitySample>;
extern template class CSampleList<CStmSizeSample>;
