#include "platform/midi_port.h"

#include "platform/dynamic_library.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace platform {

namespace {

// Without the sequencer device there is nothing to ask; trying would only
// have the sound library complain on standard error at every look.
std::string g_sequencerDevice = "/dev/snd/seq";
bool SequencerPresent() { return access(g_sequencerDevice.c_str(), F_OK) == 0; }

// The system's ports are the sequencer module's (SqMidiSequencer.so beside
// the program), loaded the first time a sequencer is there to ask, so that
// a run that lists or opens no port never loads the MIDI and sound
// libraries. Without the module there are no ports.
class SystemMidiBackend final : public MidiBackend {
public:
    std::vector<std::string> GetOutputNames() override
    {
        MidiBackend* sequencer = Sequencer();
        return sequencer ? sequencer->GetOutputNames() : std::vector<std::string>();
    }
    std::vector<std::string> GetInputNames() override
    {
        MidiBackend* sequencer = Sequencer();
        return sequencer ? sequencer->GetInputNames() : std::vector<std::string>();
    }
    std::unique_ptr<MidiOutPort> OpenOutput(std::size_t index) override
    {
        MidiBackend* sequencer = Sequencer();
        return sequencer ? sequencer->OpenOutput(index) : nullptr;
    }
    std::unique_ptr<MidiInPort> OpenInput(std::size_t index, MidiInHandler handler) override
    {
        MidiBackend* sequencer = handler ? Sequencer() : nullptr;
        return sequencer ? sequencer->OpenInput(index, std::move(handler)) : nullptr;
    }
    int ConnectThru(MidiInPort& in, MidiOutPort& out) override
    {
        MidiBackend* sequencer = Sequencer();
        return sequencer ? sequencer->ConnectThru(in, out) : -1;
    }
    int DisconnectThru(MidiInPort& in, MidiOutPort& out) override
    {
        MidiBackend* sequencer = Sequencer();
        return sequencer ? sequencer->DisconnectThru(in, out) : -1;
    }

private:
    MidiBackend* Sequencer()
    {
        if (!SequencerPresent()) return nullptr;
        std::call_once(m_loaded, [this] {
            using Make = MidiBackend* (*)();
            void* module = LoadLibrary(kSequencerModule);
            if (auto make = reinterpret_cast<Make>(GetProcAddress(module, "SqMidiSequencerBackend"))) m_module = make();
            if (!m_module) std::fprintf(stderr, "sonquill: the MIDI ports need %s beside the program\n", kSequencerModule);
        });
        return m_module;
    }

    static constexpr const char* kSequencerModule = "SqMidiSequencer.so";
    std::once_flag m_loaded;
    MidiBackend* m_module = nullptr;
};

SystemMidiBackend g_system;
std::atomic<MidiBackend*> g_backend{&g_system};

} // namespace

void SetSequencerDevice(const std::string& path) { g_sequencerDevice = path; }

MidiBackend& Midi() { return *g_backend.load(); }

void InstallMidiBackend(MidiBackend* backend)
{
    g_backend.store(backend ? backend : &g_system);
}

} // namespace platform
