// The system's MIDI ports on the ALSA sequencer through RtMidi, as a module
// of its own (SqMidiSequencer.so in the program's folder): the program
// loads it, and with it the MIDI and sound libraries, only once a sequencer
// is there to ask (platform/midi_port.cpp checks for it first).
#include "platform/midi_port.h"

#include <RtMidi.h>
#include <alsa/asoundlib.h>

#include <atomic>
#include <cerrno>
#include <exception>

namespace platform {
namespace {

// RtMidi throws where there is no sequencer, and reports later errors
// through a callback when one is set: each port records them in a flag that
// the calls check, so no error leaves this module as an exception.
struct ErrorFlag {
    std::atomic<bool> failed{false};
    static void OnError(RtMidiError::Type, const std::string&, void* self)
    {
        static_cast<ErrorFlag*>(self)->failed = true;
    }
    bool Take() { return failed.exchange(false); }
};

// Our own ports stay out of the lists: the program never plays to itself.
template <class Rt>
std::vector<unsigned> ForeignPorts(Rt& rt, std::vector<std::string>* names)
{
    std::vector<unsigned> ports;
    const unsigned count = rt.getPortCount();
    for (unsigned i = 0; i < count; ++i) {
        const std::string full = rt.getPortName(i);
        if (full.empty() || SequencerClientName(full) == kMidiClientName) continue;
        ports.push_back(i);
        if (names) names->push_back(SequencerPortTitle(full));
    }
    return ports;
}

class RtOutPort final : public MidiOutPort {
public:
    RtOutPort(std::unique_ptr<RtMidiOut> out, std::unique_ptr<ErrorFlag> flag, const std::string& deviceName)
        : m_out(std::move(out)), m_flag(std::move(flag))
    {
        SequencerPortAddress(deviceName, client, port);
    }
    // The device's sequencer address (-1 when unknown).
    int client = -1, port = -1;
    ~RtOutPort() override
    {
        try {
            m_out->closePort();
        } catch (...) {
        }
    }
    int SendShort(const uint8_t* bytes, std::size_t length) override { return Send(bytes, length); }
    int SendLong(const uint8_t* bytes, std::size_t length) override { return Send(bytes, length); }
    // The sequencer takes the whole message at once.
    bool IsLongDone() override { return true; }
    void Reset() override
    {
        for (uint8_t channel = 0; channel < 16; ++channel) {
            const uint8_t soundOff[3] = {uint8_t(0xB0 | channel), 120, 0};
            const uint8_t notesOff[3] = {uint8_t(0xB0 | channel), 123, 0};
            Send(soundOff, 3);
            Send(notesOff, 3);
        }
    }

private:
    int Send(const uint8_t* bytes, std::size_t length)
    {
        if (!bytes || length == 0) return -1;
        try {
            m_flag->Take();
            m_out->sendMessage(bytes, length);
            return m_flag->Take() ? -1 : 0;
        } catch (...) {
            return -1;
        }
    }

    std::unique_ptr<RtMidiOut> m_out;
    std::unique_ptr<ErrorFlag> m_flag;
};

class RtInPort final : public MidiInPort {
public:
    RtInPort(std::unique_ptr<ErrorFlag> flag, MidiInHandler handler)
        : m_flag(std::move(flag)), m_handler(std::move(handler)) {}
    // The device's sequencer address (-1 when unknown).
    int client = -1, port = -1;
    ~RtInPort() override
    {
        m_running = false;
        if (!m_in) return;
        try {
            m_in->cancelCallback();
            m_in->closePort();
        } catch (...) {
        }
    }
    // Set after construction so that the callback sees a whole object.
    void Attach(std::unique_ptr<RtMidiIn> in) { m_in = std::move(in); }
    int Start() override
    {
        m_running = true;
        return 0;
    }
    void Stop() override { m_running = false; }
    void Reset() override {}

    static void OnMessage(double, std::vector<unsigned char>* message, void* self)
    {
        auto* port = static_cast<RtInPort*>(self);
        if (!message || message->empty() || (*message)[0] != 0xF0 || !port->m_running) return;
        try {
            port->m_handler(message->data(), message->size());
        } catch (...) {
        }
    }

private:
    std::unique_ptr<ErrorFlag> m_flag;
    MidiInHandler m_handler;
    std::unique_ptr<RtMidiIn> m_in;
    std::atomic<bool> m_running{false};
};

class SequencerMidiBackend final : public MidiBackend {
public:
    std::vector<std::string> GetOutputNames() override
    {
        std::vector<std::string> names;
        try {
            RtMidiOut out(RtMidi::LINUX_ALSA, kMidiClientName);
            ErrorFlag flag;
            out.setErrorCallback(&ErrorFlag::OnError, &flag);
            ForeignPorts(out, &names);
        } catch (...) {
            names.clear();
        }
        return names;
    }
    std::vector<std::string> GetInputNames() override
    {
        std::vector<std::string> names;
        try {
            RtMidiIn in(RtMidi::LINUX_ALSA, kMidiClientName);
            ErrorFlag flag;
            in.setErrorCallback(&ErrorFlag::OnError, &flag);
            ForeignPorts(in, &names);
        } catch (...) {
            names.clear();
        }
        return names;
    }
    std::unique_ptr<MidiOutPort> OpenOutput(std::size_t index) override
    {
        try {
            auto flag = std::make_unique<ErrorFlag>();
            auto out = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, kMidiClientName);
            out->setErrorCallback(&ErrorFlag::OnError, flag.get());
            const std::vector<unsigned> ports = ForeignPorts(*out, nullptr);
            if (index >= ports.size()) return nullptr;
            const std::string deviceName = out->getPortName(ports[index]);
            out->openPort(ports[index], std::string(kMidiClientName) + " out");
            if (flag->Take() || !out->isPortOpen()) return nullptr;
            return std::make_unique<RtOutPort>(std::move(out), std::move(flag), deviceName);
        } catch (...) {
            return nullptr;
        }
    }
    std::unique_ptr<MidiInPort> OpenInput(std::size_t index, MidiInHandler handler) override
    {
        if (!handler) return nullptr;
        try {
            auto flag = std::make_unique<ErrorFlag>();
            ErrorFlag* rawFlag = flag.get();
            auto port = std::make_unique<RtInPort>(std::move(flag), std::move(handler));
            auto in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, kMidiClientName);
            in->setErrorCallback(&ErrorFlag::OnError, rawFlag);
            const std::vector<unsigned> ports = ForeignPorts(*in, nullptr);
            if (index >= ports.size()) return nullptr;
            // System-exclusive messages are what the device answers with.
            in->ignoreTypes(false, true, true);
            in->setCallback(&RtInPort::OnMessage, port.get());
            SequencerPortAddress(in->getPortName(ports[index]), port->client, port->port);
            in->openPort(ports[index], std::string(kMidiClientName) + " in");
            if (rawFlag->Take() || !in->isPortOpen()) {
                in->cancelCallback();
                return nullptr;
            }
            port->Attach(std::move(in));
            return port;
        } catch (...) {
            return nullptr;
        }
    }
    int ConnectThru(MidiInPort& in, MidiOutPort& out) override { return Subscription(in, out, true); }
    int DisconnectThru(MidiInPort& in, MidiOutPort& out) override { return Subscription(in, out, false); }

private:
    // A subscription made by a client of its own stays when that client
    // closes, as any the user makes between two devices.
    static int Subscription(MidiInPort& in, MidiOutPort& out, bool join)
    {
        auto* rtIn = dynamic_cast<RtInPort*>(&in);
        auto* rtOut = dynamic_cast<RtOutPort*>(&out);
        if (!rtIn || !rtOut || rtIn->client < 0 || rtOut->client < 0) return -1;
        snd_seq_t* seq = nullptr;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) return -1;
        snd_seq_set_client_name(seq, kMidiClientName);
        snd_seq_port_subscribe_t* subscription = nullptr;
        snd_seq_port_subscribe_alloca(&subscription);
        snd_seq_addr_t sender{static_cast<unsigned char>(rtIn->client), static_cast<unsigned char>(rtIn->port)};
        snd_seq_addr_t dest{static_cast<unsigned char>(rtOut->client), static_cast<unsigned char>(rtOut->port)};
        snd_seq_port_subscribe_set_sender(subscription, &sender);
        snd_seq_port_subscribe_set_dest(subscription, &dest);
        int rc = join ? snd_seq_subscribe_port(seq, subscription) : snd_seq_unsubscribe_port(seq, subscription);
        // Devices already joined (by an earlier run or the user) are joined.
        if (join && rc == -EBUSY) rc = 0;
        snd_seq_close(seq);
        return rc < 0 ? -1 : 0;
    }
};

} // namespace
} // namespace platform

extern "C" __attribute__((visibility("default"))) platform::MidiBackend* SqMidiSequencerBackend()
{
    static platform::SequencerMidiBackend backend;
    return &backend;
}
