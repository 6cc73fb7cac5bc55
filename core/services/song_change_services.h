#pragma once

class CSongEvents;

// What a song's events ask before they change: a player may walk a song's
// event lists and read its timing from a thread of its own while the song
// plays (the ZR-1 sequencer), so every change of them, and their end, first
// calls BeforeSongChange (the gate of CSongEvents,
// core/document/song_events.h). The application installs the answer at
// start-up: when a player reads those events from another thread, the song
// stops as Stop stops it, the player's thread joined, before the call
// returns; otherwise nothing happens, and a call from the player's own
// thread (which never changes the song) does nothing. Until something is
// installed a stand-in does nothing: nothing plays.
class ISongChangeServices {
public:
    virtual ~ISongChangeServices() = default;
    virtual void BeforeSongChange(const CSongEvents& events) = 0;
};

ISongChangeServices& SongChangeServices();
void InstallSongChangeServices(ISongChangeServices* services); // null restores the stand-in
