#include "platform/midi_port.h"

#include "platform/dynamic_library.h"

#include <unistd.h>

#include <atomic>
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

    // Loads the module the first time it is asked for; its file and why it
    // could not serve are kept. Nothing is said here: a window start asks
    // why (SequencerModuleFailure) and says it in the run's language.
    MidiBackend* LoadModule()
    {
        std::call_once(m_loaded, [this] {
            using Make = MidiBackend* (*)();
            m_path = ProgramDirectory() + kSequencerModule;
            void* module = LoadLibrary(m_path, m_failure);
            if (!module) return;
            if (auto make = reinterpret_cast<Make>(GetProcAddress(module, kSequencerEntry))) {
                m_module = make();
                if (!m_module) m_failure.kind = LibraryFailure::kNoResult;
            } else {
                m_failure.kind = LibraryFailure::kNoEntry;
                m_failure.detail = kSequencerEntry;
            }
        });
        return m_module;
    }
    const std::string& ModulePath() const { return m_path; }
    const LibraryFailure& ModuleFailure() const { return m_failure; }

private:
    MidiBackend* Sequencer() { return SequencerPresent() ? LoadModule() : nullptr; }

    static constexpr const char* kSequencerModule = "SqMidiSequencer.so";
    static constexpr const char* kSequencerEntry = "SqMidiSequencerBackend";
    std::once_flag m_loaded;
    MidiBackend* m_module = nullptr;
    std::string m_path;
    LibraryFailure m_failure;
};

SystemMidiBackend g_system;
std::atomic<MidiBackend*> g_backend{&g_system};

} // namespace

void SetSequencerDevice(const std::string& path) { g_sequencerDevice = path; }

bool HasSequencer() { return SequencerPresent(); }

LibraryFailure SequencerModuleFailure(std::string& path)
{
    g_system.LoadModule();
    path = g_system.ModulePath();
    return g_system.ModuleFailure();
}

MidiBackend& Midi() { return *g_backend.load(); }

void InstallMidiBackend(MidiBackend* backend)
{
    g_backend.store(backend ? backend : &g_system);
}

} // namespace platform
