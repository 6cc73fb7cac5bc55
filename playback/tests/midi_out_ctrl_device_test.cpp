// The engine talking to an outside device over MIDI ports (connection 1):
// the search for the device, the messages, the pieces, the reply waits and
// the input callback.
#include "playback/midi_out_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/voices/voice_item.h"
#include "fake_app_services.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/player_notify.h"
#include "playback/sysex_packing.h"
#include "support/fake_playback_host.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The search compares whole names, and the pair's two names are not alike: the output has an "A"
// that the input lacks.
const char* const kQdlOut = "Tavrin QDL A Driver";
const char* const kQdlIn = "Tavrin QDL Driver";

bool Begins(const Bytes& b, const Bytes& prefix)
{
    // The size test comes first, as std::equal would otherwise read past a message shorter than
    // the prefix.
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

class FakeThru : public IMidiThruLink {
public:
    bool connected = true;
    int connects = 0;
    int disconnects = 0;
    bool IsConnected() override { return connected; }
    // Comma expressions: count the call, set the state, answer 1. The counters let a test see a
    // take-down and a restart even though connected ends where it began.
    int Connect() override { return ++connects, connected = true, 1; }
    int Disconnect() override { return ++disconnects, connected = false, 0; }
    platform::MidiOutPort* GetOutPort() override { return nullptr; }
};

class DeviceLinkTest : public ::testing::Test {
protected:
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi fake;
    ScopedPlaybackHost host;
    // The engine waits on this clock and not on real time, so a test can measure a wait exactly,
    // such as 2000 ms for one missing reply, without spending it.
    VirtualClock clock;
    FakePlaybackDocument doc;
    std::atomic<int> deviceState{3}; // the device's answer to state queries; -1 none
    std::unique_ptr<TMidiOutCtrl> engine;

    void SetUp() override
    {
        services.app.zrMode = chip::kZr3;
        services.app.contentsClass = contents::kClass2;
        fake.midi.clock = [this] { return clock.Now(); };
        host.host.document = &doc;
        engine = std::make_unique<TMidiOutCtrl>();
        // From here on engine and fake ports share one clock; it is set before the connection
        // opens, so that opening runs on it too.
        engine->SetEnvironment(clock.Environment());
        // Replaces the connection 2 that construction leaves. It succeeds with no port present;
        // finding a device is a separate step, so each test adds its ports afterwards.
        ASSERT_EQ(engine->OpenConnection(1), 1);
    }
    // The engine goes before the clock, document and ports it still refers to.
    void TearDown() override { engine.reset(); }

    // A device on a port pair that answers state queries with deviceState.
    void AddDevice(const std::string& out, const std::string& in)
    {
        fake.midi.AddOutput(out);
        fake.midi.AddInput(in);
        fake.midi.AddDevice(out, in, [this](const Bytes& sent) {
            // Read anew for each message, so a test can change the device's answer after adding
            // it.
            const int state = deviceState;
            if (state < 0 || !Begins(sent, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07})) return Bytes();
            return Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, uint8_t(state), 0xF7};
        });
    }
    void FindQdl()
    {
        AddDevice(kQdlOut, kQdlIn);
        ASSERT_EQ(engine->FindDevice(0), TMidiOutCtrl::kQdlPair);
        // Drops the search's own query, so that the counts in a test start from zero.
        fake.midi.ClearSent();
    }
    // What was sent, without the stop messages and state queries that each
    // readiness wait sends.
    std::vector<Bytes> Data() const
    {
        std::vector<Bytes> out;
        // Since the stop message (7E 03) is dropped here, a test of that message has to look at
        // SentBytes itself.
        for (const Bytes& b : fake.midi.SentBytes())
            if (!Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07}) && !Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03}))
                out.push_back(b);
        return out;
    }
    int StateQueries() const
    {
        int n = 0;
        // With a device that answers 3 at once, each readiness wait costs one query, so this
        // counts the waits.
        for (const Bytes& b : fake.midi.SentBytes()) n += Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07}) ? 1 : 0;
        return n;
    }
};

// ---- finding the device ----

TEST_F(DeviceLinkTest, FindsTheQdlPairAndClosesItAgain)
{
    AddDevice(kQdlOut, kQdlIn);
    EXPECT_EQ(engine->FindDevice(0, "", true), TMidiOutCtrl::kQdlPair);
    EXPECT_EQ(engine->GetDevicePair(), TMidiOutCtrl::kQdlPair);
    EXPECT_EQ(engine->GetInputDeviceName(), kQdlIn);
    EXPECT_EQ(engine->GetOutputDeviceName(), kQdlOut);
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
    EXPECT_EQ(fake.midi.OpenInputs(), 0);
    EXPECT_EQ(fake.midi.SentBytes(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07, 0x00, 0xF7}}));
}

TEST_F(DeviceLinkTest, QdlNamesAreExactOutputWithoutCaseInputWithCase)
{
    AddDevice("TAVRIN qdl a DRIVER", kQdlIn);
    EXPECT_EQ(engine->FindDevice(1), TMidiOutCtrl::kQdlPair);

    // The input's name must match with its case.
    fake.midi.outputs = {kQdlOut};
    fake.midi.inputs = {"tavrin qdl driver"};
    // This pair would answer with state 3 if it were asked, so the failure below comes from the
    // input's name alone.
    fake.midi.AddReply(kQdlOut, "tavrin qdl driver", {0xF0}, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7});
    fake.midi.ClearSent();
    EXPECT_EQ(engine->FindDevice(1), TMidiOutCtrl::kNoPair);
    EXPECT_EQ(fake.midi.SentBytes().size(), 0u) << "no pair, no query";
    // A failed search of one pair keeps what was found before.
    EXPECT_EQ(engine->GetDevicePair(), TMidiOutCtrl::kQdlPair);
}

TEST_F(DeviceLinkTest, UsbPairNeedsTheOutputsSuffixAndTheAnswerThree)
{
    AddDevice("Tavrin USB OUT 1", "Tavrin USB IN 1");
    AddDevice("Tavrin USB OUT 2", "Tavrin USB IN 2");
    // Suffix 2x fits neither output, so this input forms no pair and adds no wait; the 4000 ms at
    // the end come from pairs 1 and 2.
    fake.midi.AddInput("Tavrin USB IN 2x");
    deviceState = 0; // both answer, but not 3
    EXPECT_EQ(engine->FindDevice(2, "", true), TMidiOutCtrl::kNoPair);
    // Each pair that does not answer 3 costs its reply wait.
    const uint32_t before = clock.Now();
    deviceState = 3;
    EXPECT_EQ(engine->FindDevice(2, "", true), TMidiOutCtrl::kUsbPair);
    EXPECT_EQ(engine->GetOutputDeviceName(), "Tavrin USB OUT 1");
    EXPECT_EQ(engine->GetInputDeviceName(), "Tavrin USB IN 1");
    // Pair 1 answers at once, so the search ends there and no time passes.
    EXPECT_EQ(clock.Now(), before);

    // Type 0 tries the QDL pair first, then the USB pair; nothing answering
    // stores "none".
    deviceState = -1;
    const uint32_t start = clock.Now();
    EXPECT_EQ(engine->FindDevice(0), TMidiOutCtrl::kNoPair);
    EXPECT_EQ(engine->GetDevicePair(), TMidiOutCtrl::kNoPair);
    EXPECT_EQ(clock.Now() - start, 2u * 2000u) << "two USB pairs tried, 2 s each";
}

TEST_F(DeviceLinkTest, FindDeviceOnlyOnTheOutsideDevice)
{
    AddDevice(kQdlOut, kQdlIn);
    TMidiOutCtrl engineOnSoundEngine; // connection 2 after construction
    EXPECT_EQ(engineOnSoundEngine.GetConnectionType(), TMidiOutCtrl::kEngine);
    EXPECT_EQ(engineOnSoundEngine.FindDevice(0), 0);
    EXPECT_TRUE(fake.midi.SentBytes().empty());
}

TEST_F(DeviceLinkTest, InputDeviceNamesDoNotDependOnOutputs)
{
    fake.midi.AddInput("In A");
    fake.midi.AddInput("In B");
    EXPECT_EQ(engine->GetMidiInDeviceName(1), "In B");
    EXPECT_EQ(engine->GetMidiInDeviceName(2), "");
    EXPECT_EQ(engine->GetMidiOutDeviceName(0), "");
    EXPECT_EQ(engine->SetMidiOutDevice(0), 0);
    fake.midi.AddOutput("Out A");
    // Works as soon as the port exists: the list is read at the call and not kept from earlier.
    EXPECT_EQ(engine->SetMidiOutDevice(0), 1);
}

// ---- one message ----

TEST_F(DeviceLinkTest, AMessageThatNeverLeavesThePortFails)
{
    FindQdl();
    // The port takes the message but never reports it as sent, so the engine gives up after its 2
    // s wait.
    fake.midi.neverDone = true;
    const uint32_t start = clock.Now();
    EXPECT_EQ(engine->SendStartMessage(), 0);
    EXPECT_EQ(clock.Now() - start, 2000u);
    const uint8_t data[2] = {1, 2};
    const uint8_t header[5] = {0xF0, 0x43, 0x79, 0x05, 0x00};
    // PackSysEx returns the length of the finished message, or 0 if it did not go out.
    EXPECT_EQ(engine->PackSysEx(data, 2, header, 5, true), 0u);

    // A port that refuses a few times takes the message in the end.
    fake.midi.neverDone = false;
    fake.midi.longRefusals = 3;
    fake.midi.ClearSent();
    // 5 header bytes, 1 byte for the high bits, 2 data bytes and the closing F7 make 9. The
    // high-bit byte is 0 because 1 and 2 are below 0x80.
    EXPECT_EQ(engine->PackSysEx(data, 2, header, 5, true), 9u);
    EXPECT_EQ(fake.midi.SentBytes(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x05, 0x00, 0x00, 0x01, 0x02, 0xF7}}));
    // One that always refuses gives up.
    fake.midi.longRefusals = 1000000;
    EXPECT_EQ(engine->SendStopMessage(), 0);
    fake.midi.longRefusals = 0;
}

TEST_F(DeviceLinkTest, ThruLinkIsTakenDownAroundAMessage)
{
    FindQdl();
    FakeThru thru;
    host.host.thru = &thru;
    EXPECT_EQ(engine->SendModeSetting(1), 1);
    // One disconnect and one connect: the link gives way to the message and is back afterwards,
    // while the engine closes the ports it opened for itself.
    EXPECT_EQ(thru.disconnects, 1);
    EXPECT_EQ(thru.connects, 1);
    EXPECT_TRUE(thru.connected);
    EXPECT_EQ(Data(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x11, 0x01, 0xF7}}));
    EXPECT_EQ(fake.midi.OpenOutputs(), 0);
    EXPECT_EQ(fake.midi.OpenInputs(), 0);
    // thru ends with this function, while the engine lives on until TearDown and must not find a
    // dead pointer in the host.
    host.host.thru = nullptr;
}

// ---- pieces and waits ----

TEST_F(DeviceLinkTest, StreamPcmWaveOf3499BytesGoesInTwoPieces)
{
    FindQdl();
    Bytes wave(3499);
    // Neighbouring bytes differ and many exceed 0x7F, so a lost or shifted byte shows and the high
    // bits get packed too.
    for (std::size_t i = 0; i < wave.size(); ++i) wave[i] = uint8_t(i * 7);
    EXPECT_EQ(engine->SendStreamPcmWave(5, true, 1, 8000, wave.data(), wave.size()), 1);

    const std::vector<Bytes> sent = Data();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(StateQueries(), 1) << "a wait before the full piece only";
    EXPECT_EQ(Bytes(sent[0].begin(), sent[0].begin() + 8), (Bytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x05, 0x05, 0x25}));
    // 2 rate bytes and 3498 wave bytes fill a piece of 3500. Seven bytes pack into eight, so that
    // is 4000, plus 8 header bytes and F7: 4009. One wave byte is left for the second piece.
    EXPECT_EQ(sent[0].size(), 4009u);
    const Bytes first = UnpackSevenBit(sent[0].data() + 8, sent[0].size() - 9);
    ASSERT_EQ(first.size(), 3500u);
    // 0x1F40 is 8000, the sample rate with the high byte first. Each piece repeats it, so the
    // second unpacks to 3 bytes.
    EXPECT_EQ(first[0], 0x1F);
    EXPECT_EQ(first[1], 0x40);
    EXPECT_TRUE(std::equal(wave.begin(), wave.begin() + 3498, first.begin() + 2));
    // The last header byte loses bit 0x20 here: 0x25 while more follows, 0x05 on the last piece.
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 8), (Bytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x05, 0x05, 0x05}));
    EXPECT_EQ(UnpackSevenBit(sent[1].data() + 8, sent[1].size() - 9), (Bytes{0x1F, 0x40, wave[3498]}));
    EXPECT_NE(std::find(doc.modifiedCalls.begin(), doc.modifiedCalls.end(), 2), doc.modifiedCalls.end());
}

TEST_F(DeviceLinkTest, ADeviceThatNeverGetsReadyEndsTheTransferAfterAMinute)
{
    FindQdl();
    deviceState = -1;
    // One byte more than a full piece, so that the transfer has to wait for the device.
    const Bytes dump(3501, 0x11);
    const uint32_t start = clock.Now();
    EXPECT_EQ(engine->SendBulkDump(dump.data(), dump.size()), 0);
    EXPECT_GE(clock.Now() - start, 60000u);
    // Leaves room for a reply wait of 2 s that is still under way when the minute ends.
    EXPECT_LT(clock.Now() - start, 64000u);
    EXPECT_TRUE(Data().empty()) << "no piece after a failed wait";
}

TEST_F(DeviceLinkTest, WithoutAFoundPairNothingWaitsAndNothingGoes)
{
    AddDevice(kQdlOut, kQdlIn); // present, but never searched for
    const Bytes large(3600, 0x01);
    const uint32_t start = clock.Now();
    EXPECT_EQ(engine->SendBulkDump(large.data(), large.size()), 0);
    EXPECT_EQ(clock.Now(), start);
    EXPECT_TRUE(fake.midi.SentBytes().empty());
}

TEST_F(DeviceLinkTest, SlotDataWaitsBeforeEveryPiece)
{
    FindQdl();
    const Bytes image(4000, 0x22);
    EXPECT_EQ(engine->SendSlotData(2, image.data(), image.size(), true), 1);
    // Two for two pieces; the stream wave above has one, as its short last piece goes without a
    // wait.
    EXPECT_EQ(StateQueries(), 2);
    const std::vector<Bytes> sent = Data();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(Begins(sent[0], {0xF0, 0x43, 0x79, 0x05, 0x02}));
    EXPECT_EQ(engine->SendSlotData(5, image.data(), image.size(), true), 0);
}

// ---- commands ----

TEST_F(DeviceLinkTest, TempoOutside70To130IsRefused)
{
    FindQdl();
    for (int tempo : {69, 131}) EXPECT_EQ(engine->SendTempoControl(tempo), 0) << tempo;
    EXPECT_TRUE(Data().empty());
    EXPECT_EQ(engine->SendTempoControl(70), 1);
    EXPECT_EQ(engine->SendTempoControl(130), 1);
    EXPECT_EQ(Data(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x05, 0x7F, 0x03, 0x10, 70, 0x00, 0xF7},
                                          {0xF0, 0x43, 0x79, 0x05, 0x7F, 0x03, 0x10, 130, 0x00, 0xF7}}));
}

TEST_F(DeviceLinkTest, MessagesOfTheTable)
{
    FindQdl();
    services.app.profile["Setting/OutputFormat"] = 3;
    // Positions go as four 7-bit groups, lowest first: 1000000 = 0x40 + 4 * 128 + 0x3D * 16384,
    // which gives 40 04 3D 00.
    EXPECT_EQ(engine->SendSeek(1000000, 0), 1);
    EXPECT_EQ(engine->SendPlayMark(1000000), 1);
    // Goes as 0x72, 0111 0010 in binary: the 2 in the low bits, and bits 4 to 6 agreeing with the
    // three 1s.
    EXPECT_EQ(engine->SendDeviceProfile(2, 1, 1, 1), 1);
    EXPECT_EQ(engine->SendRepeat(1), 1);
    EXPECT_EQ(engine->SendStreamPcmReserve(2), 1);
    EXPECT_EQ(engine->SendStreamPcmReserve(3), 0);
    EXPECT_EQ(engine->SendKeyControl(12), 1);
    EXPECT_EQ(engine->SendMasterVolume(90), 1);
    EXPECT_EQ(Data(), (std::vector<Bytes>{
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x0A, 0x40, 0x04, 0x3D, 0x00, 0xF7},
                          {0xF0, 0x43, 0x79, 0x06, 0x7E, 0x06, 0x40, 0x04, 0x3D, 0x00, 0xF7},
                          {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x13, 0x72, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x02, 0x00, 0xF7},
                          {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, 0x02, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7F, 0x03, 0x11, 0x0C, 0x00, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x09, 90, 0xF7},
                      }));
    // Output formats above 5 take no play marks; contents class 4 always
    // sends full volume.
    fake.midi.ClearSent();
    services.app.profile["Setting/OutputFormat"] = 6;
    // Reports success though nothing is sent, so the list below holds just the volume, with 127 in
    // place of 90.
    EXPECT_EQ(engine->SendPlayMark(10), 1);
    services.app.contentsClass = contents::kClass4;
    EXPECT_EQ(engine->SendMasterVolume(90), 1);
    EXPECT_EQ(Data(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x09, 127, 0xF7}}));
}

TEST_F(DeviceLinkTest, SlotCommandsNeedALoadedSlot)
{
    FindQdl();
    // Nothing is loaded in slot 1 yet. SendSlotReady marks it as loaded and SendSlotClear undoes
    // that, so the same link command passes before the clear and fails after it.
    EXPECT_EQ(engine->SendSlotRepeat(1, 0), 0);
    EXPECT_EQ(engine->SendSlotTransport(1, 3), 0);
    EXPECT_EQ(engine->SendSlotReady(1), 1);
    EXPECT_EQ(engine->SendSlotRepeat(1, 0), 1);
    EXPECT_EQ(engine->SendSlotTransport(1, 3), 1);
    EXPECT_EQ(engine->SendSlotLink(1, 0x0C), 1);
    EXPECT_EQ(engine->SendSlotClear(1), 1);
    EXPECT_EQ(engine->SendSlotLink(1, 0x0C), 0);
    EXPECT_EQ(Data(), (std::vector<Bytes>{
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x11, 0x01, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x12, 0x01, 0x00, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x13, 0x01, 0x03, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x18, 0x01, 0x0C, 0xF7},
                          {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x10, 0x01, 0xF7},
                      }));
}

TEST_F(DeviceLinkTest, ChannelMessagesSwapTheGvChannel)
{
    FindQdl();
    // 16 is past the last channel and 2 is no switch value; neither call sends anything.
    EXPECT_EQ(engine->SendChannelSwitch(16, 1), 0);
    EXPECT_EQ(engine->SendChannelSwitch(0, 2), 0);
    EXPECT_TRUE(Data().empty());

    // With type 1 the GV channel goes out as channel 0, or as 1 if it is 0 itself. The document is
    // read at each send, so changing it here is enough.
    doc.gvSetId = 3;
    doc.gvSetType = 1;
    EXPECT_EQ(engine->SendChannelSwitch(3, 1), 1);   // GV channel 3 goes as 0
    EXPECT_EQ(engine->SendProgramChange(2, 5), 1);   // not the GV channel
    doc.gvSetId = 0;
    EXPECT_EQ(engine->SendBankSelect(0, 124, 1), 1); // GV channel 0 goes as 1
    doc.gvSetType = 0;
    EXPECT_EQ(engine->SendProgramChange(0, 7), 1);   // type 0: no swap
    // The low half of the first byte is the channel: B1 for channel 1. One bank select makes two
    // messages, 00 with the MSB and 20 with the LSB.
    EXPECT_EQ(Data(), (std::vector<Bytes>{{0xB0, 0x38, 0x01},
                                          {0xC2, 0x05},
                                          {0xB1, 0x00, 124},
                                          {0xB1, 0x20, 0x01},
                                          {0xC0, 0x07}}));
}

TEST_F(DeviceLinkTest, GvSetUpGoesAsBulkDumps)
{
    FindQdl();
    EXPECT_EQ(engine->SendGvSetting(16, 0), 0);
    EXPECT_EQ(engine->SendGvSetting(0, 2), 0);
    EXPECT_TRUE(Data().empty());
    EXPECT_EQ(engine->SendGvSetting(255, 255), 1);
    const std::vector<Bytes> sent = Data();
    ASSERT_EQ(sent.size(), 1u);
    // 7 header bytes, then the packed event: FF 7F, a length of 6, and the six bytes from 43 on.
    EXPECT_TRUE(Begins(sent[0], {0xF0, 0x43, 0x79, 0x07, 0x00, 0x10, 0x00}));
    EXPECT_EQ(UnpackSevenBit(sent[0].data() + 7, sent[0].size() - 8),
              (Bytes{0xFF, 0x7F, 0x06, 0x43, 0x02, 0x01, 0x02, 0x00, 0x00}));

    fake.midi.ClearSent();
    EXPECT_EQ(engine->SendGvScript(4, "ka", 2), 1);
    EXPECT_EQ(engine->SendGvVoiceData(nullptr, 0), 1);
    EXPECT_EQ(Data().size(), 3u) << "the script's clearing event and text, the voice's clearing event";
}

TEST_F(DeviceLinkTest, UserVoicesOnly)
{
    FindQdl();
    CVoiceItem preset;
    preset.SetBankMSB(0);
    EXPECT_EQ(engine->SendVoice(preset, 1), 1);
    EXPECT_TRUE(Data().empty());

    CVoiceItem fm;
    fm.SetBankMSB(124);
    fm.SetBankLSB(1);
    fm.SetProgram(9);
    EXPECT_EQ(engine->SendVoice(fm, 1), 1);
    const std::vector<Bytes> sent = Data();
    ASSERT_EQ(sent.size(), 2u) << "free message and voice; an FM voice has no wave";
    // Bytes 6 to 9 name the voice: bank 124/1, program 9 and drum note 0. The voice message
    // repeats them and adds the kind in byte 10, 0 for FM.
    EXPECT_EQ(sent[0], (Bytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x02, 124, 0x01, 0x09, 0x00, 0xF7}));
    EXPECT_EQ(Bytes(sent[1].begin(), sent[1].begin() + 11),
              (Bytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x01, 124, 0x01, 0x09, 0x00, 0x00}));
    EXPECT_EQ(UnpackSevenBit(sent[1].data() + 11, sent[1].size() - 12),
              Bytes(fm.GetFmParams(), fm.GetFmParams() + fm.GetFmParamsSize()));

    // A PCM drum voice with a RAM wave: its wave number freed, its samples
    // in one piece.
    fake.midi.ClearSent();
    CVoiceItem pcm;
    pcm.SetBankMSB(125);
    pcm.SetBankLSB(2);
    pcm.SetNote(40);
    pcm.SetKind(1);
    const Bytes samples(100, 0x33);
    pcm.SetWaveData(samples.data(), uint32_t(samples.size()));
    pcm.SetWaveNo(6);
    EXPECT_EQ(engine->SendVoice(pcm, 1), 1);
    const std::vector<Bytes> pcmSent = Data();
    // Free the voice, send the voice, free the wave number, send the wave. 100 sample bytes are
    // well below a full piece, hence one message for them.
    ASSERT_EQ(pcmSent.size(), 4u);
    EXPECT_EQ(pcmSent[1][10], 1) << "kind PCM";
    EXPECT_EQ(pcmSent[1][9], 40) << "drum note";
    EXPECT_EQ(pcmSent[2], (Bytes{0xF0, 0x43, 0x79, 0x06, 0x7F, 0x04, 0x06, 0xF7}));
    EXPECT_TRUE(Begins(pcmSent[3], {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x03, 0x06}));
    EXPECT_EQ(UnpackSevenBit(pcmSent[3].data() + 8, pcmSent[3].size() - 9), samples);
}

// ---- the input callback ----

TEST_F(DeviceLinkTest, RepliesAreReadOnlyWhenTheyAreLongEnough)
{
    const auto feed = [this](Bytes message) {
        // A buffer of exactly the message's size, so reading past it is
        // caught.
        std::unique_ptr<uint8_t[]> exact(new uint8_t[message.size()]);
        std::copy(message.begin(), message.end(), exact.get());
        engine->MidiInProc(exact.get(), message.size());
    };
    // The header of a state reply without its state byte. Taking it would mean reading past the
    // buffer.
    feed({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08});
    EXPECT_EQ(engine->GetReplyByte(), kNoReply);
    feed({0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x05, 0xF7});
    EXPECT_EQ(engine->GetReplyByte(), 5);

    // Device state level 0: the short position reply counts, the long one
    // does not.
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x05, 0x40, 0x04, 0x3D, 0x00, 0x0A});
    EXPECT_EQ(engine->GetReplyByte(), 5) << "cut short: ignored";
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x08, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x0B, 0x0C, 0xF7});
    EXPECT_EQ(engine->GetReplyByte(), 5) << "long reply at level 0: ignored";
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x05, 0x40, 0x04, 0x3D, 0x00, 0x0A, 0x0B, 0xF7});
    // A position reply sets the reply byte to 0, so the 5 is replaced.
    EXPECT_EQ(engine->GetReplyByte(), 0);
    EXPECT_EQ(engine->GetReportedPosition(), 1000000u);
    EXPECT_EQ(engine->GetReplyByteA(), 0x0A);
    EXPECT_EQ(engine->GetReplyByteB(), 0x0B);

    // Level 12: only the long reply counts.
    FindQdl();
    // Raised after the search and stored by the query below; from then on the level picks the
    // reply form that counts.
    deviceState = 12;
    EXPECT_EQ(engine->QueryDeviceState(3), 12);
    EXPECT_EQ(engine->GetDeviceStateLevel(), 12);
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x05, 0x01, 0x00, 0x00, 0x00, 0x01, 0x02, 0xF7});
    EXPECT_EQ(engine->GetReportedPosition(), 1000000u);
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x08, 0x02, 0x01, 0x00, 0x00, 0x0D, 0x0E});
    EXPECT_EQ(engine->GetReportedPosition(), 1000000u) << "cut short: ignored";
    feed({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x08, 0x02, 0x01, 0x00, 0x00, 0x0D, 0x0E, 0x0F, 0xF7});
    // 02 01 00 00 is 2 + 1 * 128 = 130.
    EXPECT_EQ(engine->GetReportedPosition(), 130u);
    EXPECT_EQ(engine->GetReplyByteC(), 0x0F);
    feed({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x12});
    EXPECT_EQ(engine->GetReportedPosition(), 130u);
    EXPECT_EQ(posts.poster.Count(), 0u);
}

TEST_F(DeviceLinkTest, EndOfPlayPostsOnlyForTheExactMessageAndNotForClass4)
{
    const Bytes end{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7};
    // The end message with one byte too many; the last case has one too few. The match is on the
    // whole message, so neither posts.
    Bytes longer = end;
    longer.push_back(0xF7);
    struct Case {
        ChipMode mode;
        ContentsClass contents;
        Bytes message;
        bool posts;
    } const cases[] = {
        {chip::kZr3, contents::kClass2, end, true},  {chip::kZr5, contents::kClass8, end, true},  {chip::kZr2, contents::kClass4, end, true},     {chip::kZr2, contents::kClass9, end, true},
        {chip::kZr3, contents::kClass4, end, false}, {chip::kZr5, contents::kClass9, end, false}, {chip::kZr3, contents::kClass2, longer, false}, {chip::kZr3, contents::kClass2, Bytes(end.begin(), end.end() - 1), false},
    };
    AddDevice(kQdlOut, kQdlIn);
    ASSERT_EQ(engine->FindDevice(0), TMidiOutCtrl::kQdlPair);
    for (const Case& c : cases) {
        // Class 4 posts under kZr2 but not under kZr3, and class 9 posts under kZr2 but not under
        // kZr5, so mode and class have to be looked at together.
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.contents;
        // The ports open as before a send; the input stays open until the
        // next message.
        ASSERT_EQ(engine->OpenPorts(), 1);
        ASSERT_TRUE(engine->HasInputPort());
        const std::size_t before = posts.poster.Count();
        fake.midi.Deliver(kQdlIn, c.message);
        EXPECT_EQ(posts.poster.Count() - before, c.posts ? 1u : 0u) << c.mode << "/" << c.contents;
        if (c.posts) {
            const auto last = posts.poster.Posts().back();
            EXPECT_EQ(last.message, WM_PLAY_END);
            EXPECT_EQ(last.wParam, kPlayEndCode);
            EXPECT_EQ(last.lParam, 0);
            EXPECT_EQ(last.window, host.host.mainWindow);
        }
        // Needed between cases: an opening lets one long message through, as the next test shows,
        // so the next case has to open anew.
        engine->SendModeSetting(0); // closes the ports again
        EXPECT_FALSE(engine->HasInputPort());
    }
}

TEST_F(DeviceLinkTest, OneLongMessagePerOpening)
{
    const Bytes end{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x05, 0x00, 0x00, 0x00, 0x00, 0xF7};
    FindQdl();
    ASSERT_EQ(engine->OpenPorts(), 1);
    ASSERT_TRUE(engine->HasInputPort());
    fake.midi.Deliver(kQdlIn, end);
    // The same message again within the same opening; it is not passed on, so the count stays at
    // 1.
    fake.midi.Deliver(kQdlIn, end);
    EXPECT_EQ(posts.poster.Count(), 1u);
}

} // namespace
