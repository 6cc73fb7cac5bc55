#pragma once
#include <memory>

#include "platform/midi_port.h"
#include "playback/playback_host.h"

// Passes what a MIDI keyboard plays straight on to the sound device: an
// input and an output port joined inside the sequencer. While it is
// connected the playback engine sends through its output port and opens
// none of its own. Main thread.
class CMidiThruLink final : public IMidiThruLink {
public:
    CMidiThruLink() = default;
    ~CMidiThruLink() override;
    CMidiThruLink(const CMidiThruLink&) = delete;
    CMidiThruLink& operator=(const CMidiThruLink&) = delete;

    // The devices by their 1-based numbers in the system's port lists; 0 is
    // none. Each answers 0.
    int SetInDevice(int n);
    int SetOutDevice(int n);
    int GetInDevice() const { return m_inDevice; }
    int GetOutDevice() const { return m_outDevice; }

    // Opens output n - 1 and input m - 1 and joins them; 1 when connected.
    // Whatever fails on the way leaves no port open.
    int Connect() override;
    // Parts and closes whatever is open; answers 0.
    int Disconnect() override;
    // Both ports open and joined.
    bool IsConnected() override;
    platform::MidiOutPort* GetOutPort() override { return m_out.get(); }

private:
    bool m_connected = false;
    int m_inDevice = -1;
    int m_outDevice = -1;
    std::unique_ptr<platform::MidiOutPort> m_out;
    std::unique_ptr<platform::MidiInPort> m_in;
};
