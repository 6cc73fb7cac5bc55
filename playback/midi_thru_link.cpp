#include "playback/midi_thru_link.h"

#include "platform/midi_port.h"

CMidiThruLink::~CMidiThruLink() { Disconnect(); }

int CMidiThruLink::SetInDevice(int n)
{
    m_inDevice = n;
    return 0;
}

int CMidiThruLink::SetOutDevice(int n)
{
    m_outDevice = n;
    return 0;
}

int CMidiThruLink::Connect()
{
    Disconnect();
    // 0 is "none"; a number below it names no port either.
    if (m_inDevice <= 0 || m_outDevice <= 0) return 0;
    platform::MidiBackend& midi = platform::Midi();
    m_out = midi.OpenOutput(std::size_t(m_outDevice - 1));
    // The input is opened only to hold the device: its messages go on
    // through the sequencer, not through the program.
    if (m_out) m_in = midi.OpenInput(std::size_t(m_inDevice - 1), [](const uint8_t*, std::size_t) {});
    if (!m_out || !m_in) {
        Disconnect();
        return 0;
    }
    m_connected = midi.ConnectThru(*m_in, *m_out) == 0;
    m_in->Reset();
    m_in->Start();
    if (!m_connected) {
        Disconnect();
        return 0;
    }
    return 1;
}

int CMidiThruLink::Disconnect()
{
    // Each port is closed on its own, so a half-made connection leaves
    // nothing open.
    if (m_in && m_out && m_connected) platform::Midi().DisconnectThru(*m_in, *m_out);
    m_connected = false;
    if (m_in) {
        m_in->Stop();
        m_in->Reset();
        m_in.reset();
    }
    m_out.reset();
    return 0;
}

bool CMidiThruLink::IsConnected() { return m_connected && m_in && m_out; }
