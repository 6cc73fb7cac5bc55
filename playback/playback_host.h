#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/services/app_services.h"

class CMidiEventList;
class TMidiOutCtrl;
namespace platform {
class MidiOutPort;
}

// What the playback engine needs of the layers above it: the song that is
// played, the application's voice library and device settings, the main
// frame, the MIDI thru link and the device play images. The application
// installs its implementations; until then stand-ins answer as a program
// without a document, thru link or play images, so nothing plays that could
// not be built.

// The song as the engine reads it. The ZR-1 sequencer thread reads the event
// list and the time conversion while it plays, which change only through
// the events' gate (core/document/song_events.h): whatever changes them
// first stops the sequencer (TMidiOutCtrl::WalksList). Everything else runs
// on the main thread: the sequencer is handed the set-up block's values,
// the markers' and the play range's times there, at Play and before each
// round with Repeat on (TMidiOutCtrl::HandOverRound).
class IPlaybackDocument {
public:
    static constexpr std::size_t kSetupBlockSize = 272;

    virtual ~IPlaybackDocument() = default;
    virtual const CMidiEventList& GetMidiList() const = 0;
    // The time of a tick in ms (the caller cuts it to an integer).
    virtual float TicksToMs(int tick) const = 0;
    // The packed per-channel setup block: for channels n = 0 to 3, byte n is
    // the voice-bank value, byte 16 + n the program offset, byte 32 + n the
    // volume.
    virtual void GetSetupBlock(uint8_t* block) = 0;
    // The tick of a marker point of kind 0..9, -1 when none is set.
    virtual int GetMarkerPoint(int kind) const = 0;
    virtual bool IsPlayRangeOn() const = 0;
    virtual int GetPlayRangeStart() const = 0; // ticks
    virtual int GetPlayRangeEnd() const = 0;
    // The change flags (mask 2: the device image is stale) and the one entry
    // that records a change (2: device image stale).
    virtual int IsModified(int mask) const = 0;
    virtual void SetModified(int kind) = 0;
    // The ZR-2 ORVA image of the song from a setup block; false when it
    // cannot be built.
    virtual bool BuildOrvaImage(const uint8_t* setupBlock, std::vector<uint8_t>& image) = 0;
    // The GV-Script set: its id (the GV channel) and its type (1 while the
    // GV channel is in use).
    virtual int GetGvScriptSetId() const = 0;
    virtual int GetGvScriptSetType() const = 0;
};

// The thru link that passes a keyboard's input to the device; the engine
// takes it down while it talks to the device itself and borrows its output.
class IMidiThruLink {
public:
    virtual ~IMidiThruLink() = default;
    virtual bool IsConnected() = 0;
    virtual int Connect() = 0;
    virtual int Disconnect() = 0;
    // The output port the link writes to while connected.
    virtual platform::MidiOutPort* GetOutPort() = 0;
};

class IPlaybackHost {
public:
    virtual ~IPlaybackHost() = default;
    // The current song, or null.
    virtual IPlaybackDocument* GetDocument() = 0;
    // The window that the engine's messages go to.
    virtual WindowHandle GetMainWindow() = 0;
    // The program base number of a voice-bank value (the application's voice
    // library).
    virtual int VoiceBankToIndex(int value) = 0;
    // The device profile bytes: kind, A, B, C.
    virtual void GetDeviceProfile(uint8_t profile[4]) = 0;
    // The device kind chosen in the start-up mode dialog, 0 for none.
    virtual int GetPellamModeKind() = 0;
    // The main frame's position fields that a new play starts from empty.
    virtual void ClearPlayPositionFields() = 0;
    virtual void StopDirectPlayAnimation() = 0;
    virtual void StartDirectPlayAnimation() = 0;
    // The thru link, or null.
    virtual IMidiThruLink* GetThruLink() = 0;
};

IPlaybackHost& PlaybackHost();
void InstallPlaybackHost(IPlaybackHost* host); // null restores the stand-in

// The play images of chip modes 3 and 5: the song image built, converted
// and handed to the device or the sound engine, the four Tunlet images of
// contents class 4, and the ready images of files. Each answers 1 when the
// image is on the device and started (or nothing had to be done), 0 on
// failure. Main thread.
class IDevicePlayImages {
public:
    virtual ~IDevicePlayImages() = default;
    virtual int PlaySong(TMidiOutCtrl& engine) = 0;
    virtual int PlayTunlet(TMidiOutCtrl& engine) = 0;
    virtual int LoadFileImage(TMidiOutCtrl& engine, const std::vector<uint8_t>& image) = 0;
    virtual int LoadFileTunlet(TMidiOutCtrl& engine, const std::vector<uint8_t>& image) = 0;
    virtual int StartLoadedImage(TMidiOutCtrl& engine) = 0;
};

// Until the play images are installed a stand-in builds none: every call
// answers 0.
IDevicePlayImages& DevicePlayImages();
void InstallDevicePlayImages(IDevicePlayImages* images); // null restores the stand-in
