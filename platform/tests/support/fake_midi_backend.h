/*
 * Plays both the MIDI system and the devices behind it, in memory. A long message is recorded,
 * shown to the scripted devices, and their answers reach the started inputs, all on the sender's
 * thread before SendLong returns. One mutex guards the record, the devices, the input states and
 * the thru joins, while counters and switches are atomic. The name lists, the failing sets and the
 * clock have no lock, so set them up before other threads use the backend. Ports keep a reference
 * to the backend and have to be destroyed before it.
 */
#pragma once
// A MIDI backend for tests: named ports, a record of everything sent, and
// scripted devices that answer on an input port what they are sent on an
// output port. Install it for the length of a test with ScopedFakeMidi.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/midi_port.h"

class FakeMidiBackend : public platform::MidiBackend {
public:
    using Bytes = std::vector<uint8_t>;
    struct Sent {
        std::string output; // the port's name
        Bytes bytes;
        // Set for SendLong; a copy passed on by a thru join counts as long when it begins with
        // 0xF0.
        bool isLong;
        uint32_t time;      // the clock's value when it was sent
    };
    // Answers a message sent on `output` with bytes on `input` (nothing for
    // an empty answer).
    struct Device {
        std::string output;
        std::string input;
        // Called with the backend's mutex held, so it must not call members that lock it, such as
        // SentMessages or Deliver: the mutex is not recursive.
        std::function<Bytes(const Bytes&)> answer;
    };

    std::vector<std::string> outputs;
    std::vector<std::string> inputs;
    // Looked up only when a port is opened; ports already open go on working.
    std::set<std::string> failingOutputs; // opens of these names fail
    std::set<std::string> failingInputs;
    // A refused message is neither recorded nor answered. With 2 here, the third SendLong is the
    // first to get through.
    std::atomic<int> longRefusals{0};     // SendLong refuses this many times
    // Messages are still recorded and answered; only IsLongDone keeps returning false.
    std::atomic<bool> neverDone{false};   // long messages never leave
    std::function<uint32_t()> clock;      // time stamps; 0 without one
    // Stops new joins only; DisconnectThru does not look at it.
    std::atomic<bool> thruFails{false};   // ConnectThru refuses

    // Ports by name (added to the lists when new).
    void AddOutput(const std::string& name) { outputs.push_back(name); }
    // The position in the list is the index that OpenInput takes.
    void AddInput(const std::string& name) { inputs.push_back(name); }
    void AddDevice(const std::string& output, const std::string& input, std::function<Bytes(const Bytes&)> answer)
    {
        // Names are compared when a message is sent, so a device may be added before its ports.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_devices.push_back({output, input, std::move(answer)});
    }
    // A device that answers messages beginning with `prefix` with `reply`.
    void AddReply(const std::string& output, const std::string& input, Bytes prefix, Bytes reply)
    {
        AddDevice(output, input, [prefix, reply](const Bytes& sent) {
            // The size is compared first because std::equal would read past the end of a message
            // shorter than the prefix. An empty prefix matches every message.
            return sent.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), sent.begin()) ? reply
                                                                                                            : Bytes();
        });
    }
    // Delivers bytes on every started input port of that name, as a device
    // sending on its own; a thru join passes them on to its output device
    // (recorded as sent there).
    void Deliver(const std::string& input, const Bytes& bytes)
    {
        // Targets are collected under the lock and called after it is released, so a handler may
        // itself send, or start and stop ports. The shared pointers keep a state alive if its port
        // is destroyed in between.
        std::vector<std::shared_ptr<InState>> targets;
        std::vector<std::string> joined;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const auto& in : m_inputs)
                if (in->name == input && in->open && in->started) targets.push_back(in);
            // Joins go by name alone and work even when no input port of that name is open or
            // started.
            for (const auto& join : m_thru)
                if (join.first == input) joined.push_back(join.second);
        }
        for (const auto& in : targets) in->handler(bytes.data(), bytes.size());
        // Only recorded, not passed to Answer, so a joined device sends no reply and joins cannot
        // form an endless loop.
        for (const auto& output : joined) Record(output, bytes, bytes.size() > 0 && bytes[0] == 0xF0);
    }
    // The devices joined by thru subscriptions now: (input, output) names.
    std::vector<std::pair<std::string, std::string>> ThruJoins() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_thru;
    }

    std::vector<Sent> SentMessages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::vector<Bytes> SentBytes() const
    {
        std::vector<Bytes> out;
        // SentMessages takes the lock and returns a copy; locking here as well would deadlock.
        for (const Sent& s : SentMessages()) out.push_back(s.bytes);
        return out;
    }
    void ClearSent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.clear();
    }
    int OpenOutputs() const { return m_openOutputs; }
    int OpenInputs() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int n = 0;
        // States of closed ports stay in the list, so the open ones have to be counted.
        for (const auto& in : m_inputs) n += in->open ? 1 : 0;
        return n;
    }
    // Counts successful opens since construction and never goes down, unlike OpenOutputs.
    int OutputOpens() const { return m_outputOpens; }
    int Resets() const { return m_resets; }

    std::vector<std::string> GetOutputNames() override { return outputs; }
    std::vector<std::string> GetInputNames() override { return inputs; }

    std::unique_ptr<platform::MidiOutPort> OpenOutput(std::size_t index) override
    {
        if (index >= outputs.size() || failingOutputs.count(outputs[index])) return nullptr;
        ++m_outputOpens;
        return std::make_unique<OutPort>(*this, outputs[index]);
    }
    std::unique_ptr<platform::MidiInPort> OpenInput(std::size_t index, platform::MidiInHandler handler) override
    {
        // An empty handler is refused here because Deliver calls handlers without checking them.
        if (index >= inputs.size() || failingInputs.count(inputs[index]) || !handler) return nullptr;
        auto state = std::make_shared<InState>();
        state->name = inputs[index];
        state->handler = std::move(handler);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inputs.push_back(state);
        // The port and m_inputs share one state, which is how Start, Stop and the port's
        // destruction become visible to Deliver.
        return std::make_unique<InPort>(*this, state);
    }

    int ConnectThru(platform::MidiInPort& in, platform::MidiOutPort& out) override
    {
        // The cast gives null for a port of another backend, which is then refused with -1.
        auto* fakeIn = dynamic_cast<InPort*>(&in);
        auto* fakeOut = dynamic_cast<OutPort*>(&out);
        if (thruFails || !fakeIn || !fakeOut) return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::pair<std::string, std::string> join{fakeIn->Name(), fakeOut->Name()};
        // Joining the same pair twice succeeds but keeps one entry, so a single DisconnectThru
        // undoes it.
        if (std::find(m_thru.begin(), m_thru.end(), join) == m_thru.end()) m_thru.push_back(join);
        return 0;
    }
    int DisconnectThru(platform::MidiInPort& in, platform::MidiOutPort& out) override
    {
        auto* fakeIn = dynamic_cast<InPort*>(&in);
        auto* fakeOut = dynamic_cast<OutPort*>(&out);
        if (!fakeIn || !fakeOut) return -1;
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto at = std::find(m_thru.begin(), m_thru.end(), std::make_pair(fakeIn->Name(), fakeOut->Name()));
        // Parting a pair that is not joined is an error, unlike joining one that already is.
        if (at == m_thru.end()) return -1;
        m_thru.erase(at);
        return 0;
    }

private:
    // Owned jointly by the port and the backend's list, so it outlives the port.
    struct InState {
        std::string name;
        platform::MidiInHandler handler;
        bool open = true;
        // A new port hears nothing until Start is called.
        bool started = false;
    };

    class OutPort final : public platform::MidiOutPort {
    public:
        OutPort(FakeMidiBackend& owner, std::string name) : m_owner(owner), m_name(std::move(name))
        {
            ++m_owner.m_openOutputs;
        }
        ~OutPort() override { --m_owner.m_openOutputs; }
        int SendShort(const uint8_t* bytes, std::size_t length) override
        {
            // Short messages are recorded but never shown to the scripted devices.
            m_owner.Record(m_name, Bytes(bytes, bytes + length), false);
            return 0;
        }
        int SendLong(const uint8_t* bytes, std::size_t length) override
        {
            if (m_owner.longRefusals > 0) {
                --m_owner.longRefusals;
                return 1;
            }
            const Bytes message(bytes, bytes + length);
            m_owner.Record(m_name, message, true);
            m_owner.Answer(m_name, message);
            return 0;
        }
        bool IsLongDone() override { return !m_owner.neverDone; }
        void Reset() override { ++m_owner.m_resets; }
        const std::string& Name() const { return m_name; }

    private:
        FakeMidiBackend& m_owner;
        std::string m_name;
    };

    class InPort final : public platform::MidiInPort {
    public:
        InPort(FakeMidiBackend& owner, std::shared_ptr<InState> state) : m_owner(owner), m_state(std::move(state)) {}
        ~InPort() override
        {
            // Taken so that the flags do not change while Deliver is choosing its targets.
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_state->open = false;
            m_state->started = false;
        }
        int Start() override
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_state->started = true;
            return 0;
        }
        void Stop() override
        {
            std::lock_guard<std::mutex> lock(m_owner.m_mutex);
            m_state->started = false;
        }
        void Reset() override {}
        const std::string& Name() const { return m_state->name; }

    private:
        FakeMidiBackend& m_owner;
        std::shared_ptr<InState> m_state;
    };

    void Record(const std::string& output, Bytes bytes, bool isLong)
    {
        // The clock is called before the mutex is taken, so a test's clock may itself use the
        // backend.
        const uint32_t time = clock ? clock() : 0;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back({output, std::move(bytes), isLong, time});
    }
    void Answer(const std::string& output, const Bytes& message)
    {
        // Answers are gathered first and delivered once the mutex is free, because Deliver locks
        // it again. An empty answer delivers nothing.
        std::vector<std::pair<std::string, Bytes>> replies;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (const Device& d : m_devices)
                if (d.output == output) {
                    Bytes reply = d.answer(message);
                    if (!reply.empty()) replies.emplace_back(d.input, std::move(reply));
                }
        }
        for (const auto& r : replies) Deliver(r.first, r.second);
    }

    mutable std::mutex m_mutex;
    std::vector<Sent> m_sent;
    std::vector<Device> m_devices;
    // Holds every input opened so far, closed ones included.
    std::vector<std::shared_ptr<InState>> m_inputs;
    // Pairs of input and output name, each pair at most once.
    std::vector<std::pair<std::string, std::string>> m_thru;
    std::atomic<int> m_openOutputs{0};
    std::atomic<int> m_outputOpens{0};
    std::atomic<int> m_resets{0};
};

// Installs a fresh fake backend for the lifetime of the object.
struct ScopedFakeMidi {
    // Built before the constructor body installs it and destroyed after the destructor body has
    // uninstalled it. The destructor installs null and not the previous backend, so two of these
    // should not be nested.
    FakeMidiBackend midi;
    ScopedFakeMidi() { platform::InstallMidiBackend(&midi); }
    ~ScopedFakeMidi() { platform::InstallMidiBackend(nullptr); }
    ScopedFakeMidi(const ScopedFakeMidi&) = delete;
    ScopedFakeMidi& operator=(const ScopedFakeMidi&) = delete;
};
