#pragma once
#include <cstdint>
#include <string>

#include "core/chunks/pointer_array.h"

// The kinds of CSmfEvent::Classify, the ones the voice-usage scan switches on.
enum SmfEventKind : uint8_t {
    kSmfOtherChannel = 0,   // a channel message other than a note
    kSmfNote = 1,           // 8n or 9n
    kSmfMasterVolume = 2,   // system exclusive with 7F 00 after the maker bytes
    kSmfChannelSetup = 3,   // ... 7D 02
    kSmfVoiceDef = 4,       // ... 7F 01
    kSmfWaveData = 5,       // ... 7F 05
    kSmfSongInfo = 6,       // ... 7D 01
    kSmfCueStart = 7,       // FF 07 of length 5, "START"
    kSmfCueStop = 8,        // FF 07 of length 4, "STOP"
    kSmfOther = 9,          // any other meta or system exclusive event
};

// One event of a parsed track: its absolute tick and its bytes from the status
// byte to its end.
class CSmfEvent {
public:
    static constexpr uint32_t kInlineBytes = 16;

    // Copies the bytes (inline, or on the heap when longer: throws -108 when
    // that allocation fails) and classifies them.
    CSmfEvent(uint32_t time, uint32_t length, const uint8_t* bytes);
    virtual ~CSmfEvent();
    CSmfEvent(const CSmfEvent&) = delete;
    CSmfEvent& operator=(const CSmfEvent&) = delete;

    // The kind of the event in `bytes` (SmfEventKind). A system exclusive
    // message is inspected only when its stated length is at least 5: then the
    // two bytes after the length and the three maker bytes decide.
    static uint8_t Classify(const uint8_t* bytes, uint32_t length);

    uint8_t GetKind() const { return m_kind; }
    uint32_t GetTime() const { return m_time; }
    uint32_t GetLength() const { return m_length; }
    const uint8_t* GetData() const { return m_heap ? m_heap : m_inline; }
    uint8_t GetByte(uint32_t index) const { return index < m_length ? GetData()[index] : 0; }

private:
    uint8_t m_kind = kSmfOther;
    uint32_t m_time;
    uint32_t m_length;
    uint8_t m_inline[kInlineBytes] = {};
    uint8_t* m_heap = nullptr;
};

// The first track of a format-0 image (the header taken as the standard 14
// bytes, the track right after it) read into events with absolute times.
// Running status is refused: the images this parser reads never use it.
class CSmfTrack {
public:
    CSmfTrack() = default;
    virtual ~CSmfTrack();
    CSmfTrack(const CSmfTrack&) = delete;
    CSmfTrack& operator=(const CSmfTrack&) = delete;

    // 1 on success, 0 when the image is too short, the track runs past the
    // image, an event runs past the track, a quantity is longer than four
    // bytes, a data byte stands where a status byte belongs, or memory runs
    // out. The events read before a failure stay; the last note-off time is
    // then left as it was.
    int Parse(const uint8_t* image, int size);

    // Null for an index outside the list.
    CSmfEvent* GetEvent(int index) const { return m_events.GetAt(index); }
    int GetEventCount() const { return m_events.GetSize(); }
    uint16_t GetDivision() const { return m_division; }
    // The tick of the last note-off or note-on with velocity 0.
    uint32_t GetLastNoteOffTime() const { return m_lastNoteOffTime; }
    const std::string& GetName() const { return m_name; }

private:
    void DeleteEvents();

    std::string m_name;
    CPointerArray<CSmfEvent> m_events{10};
    uint16_t m_division = 0;
    uint32_t m_lastNoteOffTime = 0;
};
