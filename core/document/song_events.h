#pragma once
#include <cstdint>

#include "core/chunks/midi_event.h"
#include "core/chunks/pointer_array.h"
#include "core/document/song_timing.h"

// The song's events and its time: the channel events, the stream-PCM events
// and the timing (core/document/song_timing.h) that gives their ticks a time. Owned by
// the song document, which records the edits and says what changed; this
// class keeps the lists and answers and changes what needs nothing but them.
//
// A player may walk the lists and read the timing from a thread of its own
// while the song plays (the ZR-1 sequencer). Every change of them therefore
// passes one gate: the Edit accessors and the changes below, and the end of
// the lists, first tell the installed song-change service
// (core/services/song_change_services.h), which stops such a player of these
// events before anything changes. Reading takes the const accessors, and a
// list read hands out its events const (CMidiEventList), so that the
// compiler refuses a change of an event, as of a list or the timing, that
// does not pass the gate.
class CSongEvents {
public:
    static constexpr int kChannels = 16;

    CSongEvents() = default;
    ~CSongEvents();
    CSongEvents(const CSongEvents&) = delete;
    CSongEvents& operator=(const CSongEvents&) = delete;

    // The channel events and the stream-PCM events, each sorted by time,
    // and the timing, to read.
    const CMidiEventList& List() const { return m_list; }
    const CMidiEventList& PcmList() const { return m_pcmList; }
    const CSongTiming& Timing() const { return m_timing; }
    // The same to change (the lists, their events or the timing), through
    // the gate.
    CMidiEventList& EditList();
    CMidiEventList& EditPcmList();
    CSongTiming& EditTiming();
    // An event of the lists, found by reading them, to change in place,
    // through the gate; null, and nothing stopped, when neither list holds
    // that very event (a copy or an event of another song is refused). It
    // walks the lists to know: a change of many events takes EditList.
    CMidiEvent* EditEvent(const CMidiEvent& event);

    // Deletes both lists' events and the tempo points that go with them.
    void ClearEvents();
    // Copies of the events and the timing into an empty `out`.
    void CopyInto(CSongEvents& out) const;
    // Takes `from`'s events (the own ones deleted) and its timing.
    void TakeFrom(CSongEvents& from);

    // Appends copies of `from`'s events to `to`.
    static void CopyList(CMidiEventList& to, const CMidiEventList& from);

    // The tick the song ends at: the last note's end or a later last event,
    // or a later end of a stream-PCM event.
    uint32_t GetEndTick() const;

    // Velocities of the note-ons of a channel (0-15), of the stream-PCM
    // notes (16) or of both lists (255), leaving out the notes of
    // `skipChannel` (-1 none): scaled by percent, or through curve 0 (square
    // root) or 1 (square). A sounding note stays sounding. False for another
    // channel value.
    bool ScaleVelocities(int channel, int percent, int skipChannel);
    bool CurveVelocities(int channel, int curve, int skipChannel);

    // The first validation pass: drops the notes that end where they start
    // and notes each channel's latest note end.
    static void DropEmptyNotes(CEventArray& events, uint32_t (&latestEnd)[kChannels]);

private:
    // The gate: whatever reads these events from another thread while the
    // song plays stops before they change.
    void BeforeChange() const;
    template <class Change>
    bool ChangeVelocities(int channel, int skipChannel, Change change);

    CMidiEventList m_list;
    CMidiEventList m_pcmList;
    CSongTiming m_timing;
};
