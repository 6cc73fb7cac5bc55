#pragma once
#include <cstdint>
#include <string>

// A labelled millisecond timer that the codecs, the decoder and the playback
// engine wrap around their phases. Nothing reports the times; they are there
// to be read in a debugger.
class CStopWatch {
public:
    explicit CStopWatch(const char* label);

    void Start();
    void Stop();
    void Reset() { m_createdAt = 0; }

    const std::string& GetLabel() const { return m_label; }
    uint32_t GetAccumulated() const { return m_accumulated; }
    uint32_t GetCreatedAt() const { return m_createdAt; }

private:
    std::string m_label;
    uint32_t m_accumulated = 0;
    uint32_t m_startedAt = 0;
    uint32_t m_createdAt = 0;
};
