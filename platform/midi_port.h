#pragma once
#include "platform/dynamic_library.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// MIDI output and input ports, chosen by their number in the system's list
// of ports. The system's ports are those of the ALSA sequencer; a machine
// without a sequencer has no ports, so every open fails and nothing throws.
// Tests install a backend of their own.

// One system-exclusive message (F0 ... F7) as it arrived on an input port,
// delivered on the backend's own thread. Channel messages are not delivered.
using MidiInHandler = std::function<void(const uint8_t* bytes, std::size_t length)>;

class MidiOutPort {
public:
    virtual ~MidiOutPort() = default;
    // A channel message of one to three bytes; 0 when it was sent.
    virtual int SendShort(const uint8_t* bytes, std::size_t length) = 0;
    // Hands a long (system-exclusive) message to the port: 0 when taken,
    // anything else when the port cannot take it now.
    virtual int SendLong(const uint8_t* bytes, std::size_t length) = 0;
    // True once the last long message taken has left the port.
    virtual bool IsLongDone() = 0;
    // Ends every sounding note on every channel.
    virtual void Reset() = 0;
};

class MidiInPort {
public:
    virtual ~MidiInPort() = default;
    // Messages reach the handler only between Start and Stop.
    virtual int Start() = 0;
    virtual void Stop() = 0;
    // Drops whatever was half received.
    virtual void Reset() = 0;
};

class MidiBackend {
public:
    virtual ~MidiBackend() = default;
    // The names of the ports, in the order of their numbers.
    virtual std::vector<std::string> GetOutputNames() = 0;
    virtual std::vector<std::string> GetInputNames() = 0;
    // Null when the port does not exist or cannot be opened.
    virtual std::unique_ptr<MidiOutPort> OpenOutput(std::size_t index) = 0;
    virtual std::unique_ptr<MidiInPort> OpenInput(std::size_t index, MidiInHandler handler) = 0;

    // Joins the devices behind an open input port and an open output port
    // inside the sequencer (a subscription from the input's port to the
    // output's), so that what a keyboard plays reaches the sound device
    // without passing through the program. 0 when joined (or parted).
    // A backend without a sequencer joins nothing.
    virtual int ConnectThru(MidiInPort& in, MidiOutPort& out);
    virtual int DisconnectThru(MidiInPort& in, MidiOutPort& out);
};

// The installed backend; the system's until a test installs its own.
MidiBackend& Midi();
void InstallMidiBackend(MidiBackend* backend); // null restores the system's

// The sequencer device whose presence is checked before the sound library
// is asked at all ("/dev/snd/seq"). Tests point it at another file to reach
// the library's own failure.
void SetSequencerDevice(const std::string& path);
// Whether that device is there: without it no port is asked for.
bool HasSequencer();
// The MIDI ports' module beside the program (SqMidiSequencer.so), loaded
// now unless it was before (the first ask for ports loads it too), with
// `path` set to the module's file. Kind kNone when it serves; else why it
// cannot, for the program to say (nothing here writes to standard error).
LibraryFailure SequencerModuleFailure(std::string& path);

// The name under which the program's own sequencer client appears.
constexpr const char* kMidiClientName = "Sonquill";

// The port title in a sequencer port's full name "client:port c:p": the
// port's own name, without the client name and the address. A name without
// that form comes back as it is.
std::string SequencerPortTitle(const std::string& fullName);
// The client part of such a name ("" when it has no client part).
std::string SequencerClientName(const std::string& fullName);
// The sequencer address "c:p" at the end of such a name; false (and -1, -1)
// when it has none.
bool SequencerPortAddress(const std::string& fullName, int& client, int& port);

} // namespace platform
