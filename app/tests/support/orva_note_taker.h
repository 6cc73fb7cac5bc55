#pragma once
// The program's ORVA reader over a written ZR-1/ZR-2 file (".mmf"): every
// note it takes in, with its time, and the latest time an event of a
// sequence starts at. Every voice may play every octave, so no note is
// refused for its range.
#include "formats/orva_event_reader.h"
#include "formats/orva_reader_host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

class CNoteTaker final : public COrvaEventReader, public COrvaReaderHost, public COrvaImageSink {
public:
    // A note the file plays: its onset in ms, the song's channel (0-based)
    // and its key.
    struct Note {
        double ms;
        int channel;
        int key;
    };

    explicit CNoteTaker(std::vector<uint8_t> file) : m_file(std::move(file))
    {
        std::fill(std::begin(m_voice), std::end(m_voice), 0);
        m_voice[12] = 0xF1; // base octave 1, all four octaves allowed
        SetHost(this, this);
    }
    std::vector<Note> notes;
    int64_t endMs = 0;

    bool Read(void* destination, uint32_t n, uint32_t& count) override
    {
        if (m_at >= m_file.size()) {
            count = 0;
            return false;
        }
        count = m_file.size() - m_at >= n ? n : 0;
        const std::size_t copied = std::min<std::size_t>(n, m_file.size() - m_at);
        std::memcpy(destination, m_file.data() + m_at, copied);
        m_at += copied;
        return true;
    }
    bool Seek(int64_t position) override
    {
        m_at = std::min<std::size_t>(static_cast<std::size_t>(std::max<int64_t>(position, 0)), m_file.size());
        return true;
    }
    bool GetVoice(int, int, const uint8_t** record) override
    {
        *record = m_voice;
        return true;
    }
    bool Write(const void*, uint32_t) override { return true; }

protected:
    bool AcceptNote(const Channel& channel, int pitch, int64_t timeMs) override
    {
        const int song = channel.track == 0 ? channel.slot : 4 * (channel.track - 1) + channel.slot;
        notes.push_back({double(timeMs), song, pitch - 67});
        return true;
    }
    void BeforeScanEvent(int, int64_t, int64_t timeMs) override { endMs = std::max(endMs, timeMs); }

private:
    const std::vector<uint8_t> m_file;
    std::size_t m_at = 0;
    uint8_t m_voice[13];
};
