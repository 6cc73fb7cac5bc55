// The MIDI thru link: which ports it opens, what a failure leaves open, the
// join inside the sequencer, and the engine sending through its output.
#include "playback/midi_thru_link.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "fake_app_services.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "support/fake_playback_host.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Join = std::pair<std::string, std::string>;

// A keyboard and two sound devices.
void AddPorts(FakeMidiBackend& midi)
{
    // Device numbers count from 1 in the order added: output 1 is Synth A and 2 is Synth B, input
    // 1 is Keyboard and 2 is Pads. The tests rely on this order, so a new port belongs at the end
    // of its list.
    midi.AddOutput("Synth A");
    midi.AddOutput("Synth B");
    midi.AddInput("Keyboard");
    midi.AddInput("Pads");
}

} // namespace

// Each row is a way to connect. All but the last must end with nothing open on either side, even
// where one port could be opened and the other could not.
TEST(MidiThruLink, ConnectOpensAndJoinsOnlyWhatItNeeds)
{
    const struct {
        const char* what;
        // Numbers from 1; 0 stands for no device and -1 for unset. With two ports a side, 3 lies
        // just beyond the list.
        int in, out;
        // The name of a port that refuses to open, empty when none does.
        const char* failingOutput;
        const char* failingInput;
        bool joinFails;
        int result;
    } cases[] = {
        {"no input device", 0, 1, "", "", false, 0},
        {"no output device", 1, 0, "", "", false, 0},
        {"devices unset", -1, -1, "", "", false, 0},
        {"output beyond the list", 1, 3, "", "", false, 0},
        {"input beyond the list", 3, 1, "", "", false, 0},
        {"output fails to open", 1, 2, "Synth B", "", false, 0},
        {"input fails to open", 2, 1, "", "Pads", false, 0},
        {"sequencer refuses the join", 1, 1, "", "", true, 0},
        {"both open and joined", 2, 2, "", "", false, 1},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so that counts and planned failures do not carry over. It is
        // declared before the link and so outlives it.
        ScopedFakeMidi fake;
        AddPorts(fake.midi);
        if (*c.failingOutput) fake.midi.failingOutputs.insert(c.failingOutput);
        if (*c.failingInput) fake.midi.failingInputs.insert(c.failingInput);
        fake.midi.thruFails = c.joinFails;
        CMidiThruLink link;
        // The setters take any number, -1 and 3 included, and answer 0; an unusable one shows only
        // when Connect fails.
        EXPECT_EQ(link.SetInDevice(c.in), 0);
        EXPECT_EQ(link.SetOutDevice(c.out), 0);
        EXPECT_EQ(link.Connect(), c.result) << c.what;
        EXPECT_EQ(link.IsConnected(), c.result == 1) << c.what;
        const int ports = c.result == 1 ? 1 : 0;
        EXPECT_EQ(fake.midi.OpenOutputs(), ports) << c.what;
        EXPECT_EQ(fake.midi.OpenInputs(), ports) << c.what;
        EXPECT_EQ(link.GetOutPort() != nullptr, c.result == 1) << c.what;
        if (c.result == 1) {
            // A join is the pair (input, output): devices 2 and 2 give Pads and Synth B.
            EXPECT_EQ(fake.midi.ThruJoins(), (std::vector<Join>{{"Pads", "Synth B"}}));
        } else {
            EXPECT_TRUE(fake.midi.ThruJoins().empty()) << c.what;
        }
        if (c.in == 0) {
            // The number of ports left open would not show an output opened and closed again; the
            // number of openings does.
            EXPECT_EQ(fake.midi.OutputOpens(), 0) << "nothing is even tried";
        }
    }
}

TEST(MidiThruLink, KeysReachTheDeviceUntilDisconnected)
{
    // Outside the link's block, so the fake can still be asked what the link's destructor left
    // behind.
    ScopedFakeMidi fake;
    AddPorts(fake.midi);
    {
        CMidiThruLink link;
        link.SetInDevice(1);
        link.SetOutDevice(1);
        ASSERT_EQ(link.Connect(), 1);
        // A repeated connect parts and joins again: still one of each.
        ASSERT_EQ(link.Connect(), 1);
        EXPECT_EQ(fake.midi.OpenOutputs(), 1);
        EXPECT_EQ(fake.midi.OpenInputs(), 1);
        EXPECT_EQ(fake.midi.ThruJoins().size(), 1u);

        // A note on for channel 1, key 60, velocity 100.
        const Bytes noteOn{0x90, 60, 100};
        fake.midi.Deliver("Keyboard", noteOn);
        ASSERT_EQ(fake.midi.SentMessages().size(), 1u);
        EXPECT_EQ(fake.midi.SentMessages()[0].output, "Synth A");
        EXPECT_EQ(fake.midi.SentMessages()[0].bytes, noteOn);

        EXPECT_EQ(link.Disconnect(), 0);
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(fake.midi.OpenOutputs(), 0);
        EXPECT_EQ(fake.midi.OpenInputs(), 0);
        EXPECT_TRUE(fake.midi.ThruJoins().empty());
        fake.midi.Deliver("Keyboard", noteOn);
        // The record is not cleared in between, so the count stays at 1 only if the second
        // delivery went nowhere.
        EXPECT_EQ(fake.midi.SentMessages().size(), 1u) << "parted";
        EXPECT_EQ(link.Disconnect(), 0) << "a second disconnect is harmless";

        // Connected once more so that the destructor has ports to close and a join to part.
        ASSERT_EQ(link.Connect(), 1);
    }
    // The destructor parts and closes.
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
    EXPECT_EQ(fake.midi.OpenInputs(), 0);
    EXPECT_TRUE(fake.midi.ThruJoins().empty());
}

// While the link is connected the engine sends on the link's output and
// opens no port of its own.
TEST(MidiThruLink, TheEngineBorrowsTheOutputWhileConnected)
{
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi fake;
    ScopedPlaybackHost host;
    VirtualClock clock;
    services.app.zrMode = chip::kZr3;
    services.app.contentsClass = contents::kClass2;
    // The only output in the list, so the link already holds the one port the engine could send
    // on.
    fake.midi.AddOutput("Tavrin QDL A Driver");
    fake.midi.AddInput("Tavrin QDL Driver");
    fake.midi.AddInput("Keyboard");
    CMidiThruLink link;
    link.SetInDevice(2);
    link.SetOutDevice(1);
    ASSERT_EQ(link.Connect(), 1);
    // The fake host hands this pointer out through GetThruLink, so it has to be set before the
    // engine opens its ports.
    host.host.thru = &link;
    {
        TMidiOutCtrl engine;
        engine.SetEnvironment(clock.Environment());
        ASSERT_EQ(engine.OpenConnection(1), 1);
        // Taken after OpenConnection, so that only what OpenPorts does is measured.
        const int opensBefore = fake.midi.OutputOpens();
        ASSERT_EQ(engine.OpenPorts(), 1);
        EXPECT_TRUE(engine.HasOutputPort());
        EXPECT_EQ(fake.midi.OutputOpens(), opensBefore) << "the engine opened an output of its own";
        EXPECT_EQ(fake.midi.OpenOutputs(), 1);

        // What goes out on the borrowed port reaches the link's device.
        fake.midi.ClearSent();
        // Control change 123 with value 0 on channel 1: all notes off.
        const Bytes allOff{0xB0, 123, 0};
        ASSERT_NE(link.GetOutPort(), nullptr);
        EXPECT_EQ(link.GetOutPort()->SendShort(allOff.data(), allOff.size()), 0);
        ASSERT_EQ(fake.midi.SentMessages().size(), 1u);
        EXPECT_EQ(fake.midi.SentMessages()[0].output, "Tavrin QDL A Driver");
        engine.ReleaseMidiOut();
    }
    EXPECT_TRUE(link.IsConnected()) << "the engine leaves the link as it found it";
    // The link is destroyed before the host, which was declared earlier; clearing the pointer
    // keeps the host from holding a dead link.
    host.host.thru = nullptr;
}

// The system's sequencer: without one nothing opens and nothing throws;
// with one, its own through port (an input and an output) can be joined.
TEST(MidiThruLink, SystemSequencer)
{
    // No fake backend is installed here, so the link works on the real one.
    CMidiThruLink link;
    link.SetInDevice(1);
    link.SetOutDevice(1);
    if (access("/dev/snd/seq", R_OK | W_OK) != 0) {
        EXPECT_EQ(link.Connect(), 0);
        EXPECT_FALSE(link.IsConnected());
        EXPECT_EQ(link.GetOutPort(), nullptr);
        GTEST_SKIP() << "no ALSA sequencer on this machine";
    }
    platform::MidiBackend& midi = platform::Midi();
    // Device 1 is asked for on both sides, so each list needs at least one port.
    if (midi.GetOutputNames().empty() || midi.GetInputNames().empty()) GTEST_SKIP() << "no ports to join";
    EXPECT_EQ(link.Connect(), 1);
    EXPECT_TRUE(link.IsConnected());
    EXPECT_EQ(link.Disconnect(), 0);
    EXPECT_FALSE(link.IsConnected());
}
