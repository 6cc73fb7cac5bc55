/*
 * Checks how sequencer port names are taken apart, how the system backend behaves with and without
 * an ALSA sequencer, and that an installed backend takes its place behind platform::Midi(). Two of
 * the system tests depend on the machine and exclude each other: one skips when the sequencer
 * device is accessible, the other when it is not. The remaining tests need no MIDI hardware,
 * because their ports come from a ScopedFakeMidi or they work on text alone.
 */
#include "platform/midi_port.h"

#include <gtest/gtest.h>

#include <RtMidi.h>
#include <unistd.h>

#include <string>

#include "platform/tests/support/fake_midi_backend.h"

namespace {

// Asks for read and write access together, so a device that exists but that this user may not open
// counts as no sequencer.
bool HaveSequencer() { return access("/dev/snd/seq", R_OK | W_OK) == 0; }

// The client is the text before the first colon. A trailing address is cut from the title only
// when both its halves are numbers, so "port with 12:x" stays whole, and a name without a colon is
// all title.
TEST(MidiPortNames, TitleAndClientOfSequencerNames)
{
    struct Case {
        const char* full;
        const char* title;
        const char* client;
    } const cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", "Midi Through Port-0", "Midi Through"},
        {"Tavrin USB:Tavrin USB OUT 2 24:1", "Tavrin USB OUT 2", "Tavrin USB"},
        {"Sonquill:Sonquill out 130:0", "Sonquill out", "Sonquill"},
        {"plain name", "plain name", ""},
        {"client:port with 12:x", "port with 12:x", "client"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::SequencerPortTitle(c.full), c.title) << c.full;
        EXPECT_EQ(platform::SequencerClientName(c.full), c.client) << c.full;
    }
}

// Both numbers have to lie in 0 to 255 and stand on either side of the last colon; "X:Y 3:" and
// "X:Y :3" each lack one.
TEST(MidiPortNames, SequencerAddressAtTheEndOfAName)
{
    const struct {
        const char* full;
        bool found;
        int client, port;
    } cases[] = {
        {"Midi Through:Midi Through Port-0 14:0", true, 14, 0},
        {"Tavrin USB:Tavrin USB OUT 2 24:1", true, 24, 1},
        {"X:Y 255:255", true, 255, 255},
        {"X:Y 256:0", false, -1, -1},  // beyond a sequencer address
        {"X:Y 1:2345", false, -1, -1},
        {"client:port with 12:x", false, -1, -1},
        {"X:Y :3", false, -1, -1},
        {"X:Y 3:", false, -1, -1},
        {"plain name", false, -1, -1},
        {"", false, -1, -1},
    };
    for (const auto& c : cases) {
        // Starting from 7 shows that a failed parse overwrites both outputs with -1 instead of
        // leaving them alone.
        int client = 7, port = 7;
        EXPECT_EQ(platform::SequencerPortAddress(c.full, client, port), c.found) << c.full;
        EXPECT_EQ(client, c.client) << c.full;
        EXPECT_EQ(port, c.port) << c.full;
    }
}

// A backend that cannot join ports says so; the system's joins none without
// a sequencer.
TEST(MidiPortSystem, ThruJoinNeedsTheSequencersOwnPorts)
{
    // Declared before the ports so that it is destroyed after them: their destructors still use
    // the backend's counter and mutex.
    ScopedFakeMidi fake;
    fake.midi.AddOutput("Dev OUT");
    fake.midi.AddInput("Dev IN");
    auto out = fake.midi.OpenOutput(0);
    auto in = fake.midi.OpenInput(0, [](const uint8_t*, std::size_t) {});
    ASSERT_TRUE(out && in);
    // Ports of another backend are not the system's to join.
    platform::InstallMidiBackend(nullptr);
    // The ports are still alive here, so the refusal comes from their type and not from a closed
    // port.
    EXPECT_NE(platform::Midi().ConnectThru(*in, *out), 0);
    EXPECT_NE(platform::Midi().DisconnectThru(*in, *out), 0);
    platform::InstallMidiBackend(&fake.midi);
}

TEST(MidiPortSystem, WithoutSequencerEverythingIsEmptyAndNothingThrows)
{
    // The reverse of the skip in the next test: with a sequencer present the lists could hold real
    // ports.
    if (HaveSequencer()) GTEST_SKIP() << "this machine has a sequencer";
    platform::MidiBackend& midi = platform::Midi();
    EXPECT_TRUE(midi.GetOutputNames().empty());
    EXPECT_TRUE(midi.GetInputNames().empty());
    EXPECT_EQ(midi.OpenOutput(0), nullptr);
    EXPECT_EQ(midi.OpenInput(0, [](const uint8_t*, std::size_t) {}), nullptr);

    // Past the presence check the sound library itself throws; the module
    // catches it.
    platform::SetSequencerDevice("/");
    // The same four expectations again, now by way of the library's exceptions, which have to end
    // as empty lists and null ports.
    EXPECT_TRUE(midi.GetOutputNames().empty());
    EXPECT_TRUE(midi.GetInputNames().empty());
    EXPECT_EQ(midi.OpenOutput(0), nullptr);
    EXPECT_EQ(midi.OpenInput(0, [](const uint8_t*, std::size_t) {}), nullptr);
    // Later tests in this process would otherwise keep the changed path. The checks above are
    // EXPECTs, so this line is reached even when one fails.
    platform::SetSequencerDevice("/dev/snd/seq");
}

// Our ports are sequencer ports that other programs see and can connect to.
TEST(MidiPortSystem, OwnPortsAppearToOtherSequencerClients)
{
    if (!HaveSequencer()) GTEST_SKIP() << "no ALSA sequencer on this machine";
    platform::MidiBackend& midi = platform::Midi();
    const auto outputs = midi.GetOutputNames();
    if (outputs.empty()) GTEST_SKIP() << "no output port to connect to";
    auto port = midi.OpenOutput(0);
    ASSERT_NE(port, nullptr);
    // A note-off for key 60 on the first channel starts no sound, whatever device happens to be
    // output 0.
    const uint8_t noteOff[3] = {0x80, 60, 0};
    EXPECT_EQ(port->SendShort(noteOff, 3), 0);

    // Another client lists our output port among the ports it can read.
    RtMidiIn other(RtMidi::LINUX_ALSA, "Sonquill test");
    // The port has to stay open during this search, since it is our open output that the other
    // client should find.
    bool seen = false;
    for (unsigned i = 0; i < other.getPortCount(); ++i)
        if (platform::SequencerClientName(other.getPortName(i)) == platform::kMidiClientName) seen = true;
    EXPECT_TRUE(seen);
    // And our own lists leave our ports out.
    for (const std::string& name : midi.GetInputNames()) EXPECT_NE(name, "Sonquill out");
}

TEST(MidiPortFake, InstalledBackendAnswersAndRecords)
{
    ScopedFakeMidi fake;
    fake.midi.AddOutput("Dev OUT");
    fake.midi.AddInput("Dev IN");
    // Only the first two bytes are compared, so the three-byte message F0 01 F7 below matches.
    fake.midi.AddReply("Dev OUT", "Dev IN", {0xF0, 0x01}, {0xF0, 0x02, 0xF7});
    std::vector<uint8_t> got;
    // The handler runs inside SendLong on this same thread, so got can be read right after the
    // send without waiting.
    auto in = platform::Midi().OpenInput(0, [&](const uint8_t* b, std::size_t n) { got.assign(b, b + n); });
    auto out = platform::Midi().OpenOutput(0);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    const uint8_t ask[3] = {0xF0, 0x01, 0xF7};
    out->SendLong(ask, 3);
    EXPECT_TRUE(got.empty()) << "an input that is not started hears nothing";
    in->Start();
    out->SendLong(ask, 3);
    EXPECT_EQ(got, (std::vector<uint8_t>{0xF0, 0x02, 0xF7}));
    // Both sends count, the unheard one too, because a message is recorded before any answer is
    // delivered.
    EXPECT_EQ(fake.midi.SentMessages().size(), 2u);
}

} // namespace
