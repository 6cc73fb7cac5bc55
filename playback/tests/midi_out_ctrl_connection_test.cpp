// Opening a connection by type and device kind, and what each kind of
// connection does with the device's messages.
#include "playback/midi_out_ctrl.h"

#include <gtest/gtest.h>

#include <chrono>

#include "core/voices/voice_item.h"
#include "fake_app_services.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/player_notify.h"
#include "support/fake_engine_control.h"
#include "support/fake_playback_host.h"

namespace {

// One engine serves all rows while the settings change under it, so the test passes only if
// GetDeviceKind works from the present settings and keeps no earlier kind. With type 2 and class 1
// the maker decides: 2 gives 16, 1 gives 0.
TEST(EngineConnection, DeviceKindByContentsClassMakerAndLanguage)
{
    ScopedFakeServices services;
    ScopedPlaybackHost host;
    TMidiOutCtrl engine;
    struct Case {
        int type;
        ContentsClass contents;
        int maker, ui, chosen, kind;
    } const cases[] = {
        {2, contents::kClass1, 2, 1, 0, 16}, {4, contents::kClass7, 4, 1, 0, 17}, {5, contents::kClass1, 5, 1, 0, 18}, {2, contents::kClass1, 1, 1, 0, 0},  {2, contents::kClass2, 1, 4, 0, 21},
        {2, contents::kClass5, 1, 1, 0, 14}, {2, contents::kClass3, 1, 1, 0, 12}, {2, contents::kClass4, 1, 1, 0, 20}, {2, contents::kClass6, 2, 1, 0, 0},  {2, contents::kClass8, 1, 1, 0, 13},
        {2, contents::kClass9, 1, 1, 0, 0},  {3, contents::kClass1, 2, 1, 0, 3},  {3, contents::kClass7, 5, 1, 0, 3},  {3, contents::kClass1, 4, 1, 0, 4},  {3, contents::kClass1, 1, 1, 0, 0},
        {3, contents::kClass2, 1, 1, 0, 1},  {3, contents::kClass3, 1, 1, 0, 2},  {3, contents::kClass4, 1, 1, 0, 7},  {3, contents::kClass6, 2, 1, 0, 5},  {3, contents::kClass6, 4, 1, 0, 6},
        {3, contents::kClass6, 1, 1, 0, 0},  {3, contents::kClass8, 1, 1, 0, 1},  {3, contents::kClass9, 1, 1, 0, 0},  {6, contents::kClass2, 1, 1, 0, 0},
        // The start-up dialog's kind replaces the table's, but never makes
        // a kind where the table has none, and never for type 3.
        {2, contents::kClass3, 1, 1, 9, 9},  {2, contents::kClass6, 1, 1, 9, 0},  {3, contents::kClass3, 1, 1, 9, 2},
    };
    for (const Case& c : cases) {
        services.app.contentsClass = c.contents;
        services.app.makerId = c.maker;
        services.app.uiLanguage = c.ui;
        // 0 means that nothing was chosen. In the last three rows 9 replaces the 12 of type 2 and
        // class 3, but leaves type 3 with its 2.
        host.host.pellamModeKind = c.chosen;
        EXPECT_EQ(engine.GetDeviceKind(c.type), c.kind)
            << "type " << c.type << " class " << c.contents << " maker " << c.maker << " ui " << c.ui;
    }
}

// 1 is the mode left where nothing special applies: class 6 under type 3 gives 7 for makers 2 and
// 4 but 1 for maker 5, and class 4 gives 2 under type 2 but 1 under types 1 and 5.
TEST(EngineConnection, CreateModeByContentsClassAndMaker)
{
    ScopedFakeServices services;
    TMidiOutCtrl engine;
    struct Case {
        int type;
        ContentsClass contents;
        int maker, mode;
    } const cases[] = {
        {2, contents::kClass1, 2, 6}, {4, contents::kClass7, 5, 6}, {2, contents::kClass1, 3, 1}, {2, contents::kClass4, 1, 2}, {2, contents::kClass6, 2, 1}, {3, contents::kClass6, 2, 7},
        {3, contents::kClass6, 4, 7}, {3, contents::kClass6, 5, 1}, {3, contents::kClass1, 4, 6}, {3, contents::kClass2, 1, 1}, {1, contents::kClass4, 1, 1}, {5, contents::kClass4, 1, 1},
    };
    for (const Case& c : cases) {
        services.app.contentsClass = c.contents;
        services.app.makerId = c.maker;
        EXPECT_EQ(engine.GetCreateMode(c.type), c.mode) << c.type << "/" << c.contents << "/" << c.maker;
    }
}

class EngineConnectionTest : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the library folder is in place
    // before zr5 names its library and outlasts it.
    ScopedLibraryFolder folder{FakeEngineFolder()};
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi midi;
    ScopedPlaybackHost host;
    FakePlaybackDocument doc;
    FakeEngine zr5{"Z5_EmuPellam5.so"};
    // A pointer, so that SetUp can build the engine after the settings are in place and a test can
    // swap in a fresh one.
    std::unique_ptr<TMidiOutCtrl> engine;

    void SetUp() override
    {
        services.app.zrMode = chip::kZr5;
        services.app.contentsClass = contents::kClass2;
        host.host.document = &doc;
        midi.midi.AddOutput("Tavrin QDL A Driver");
        midi.midi.AddInput("Tavrin QDL Driver");
        engine = std::make_unique<TMidiOutCtrl>();
        // The constructor has opened a connection of its own by now; its calls must not pass for
        // those of the test.
        zr5.ClearLog();
    }
    // The engine goes while the document, host and ports it uses still exist.
    void TearDown() override { engine.reset(); }

    bool Logged(const std::string& line)
    {
        // Compares whole lines, arguments included, but says nothing about how often or in what
        // order they came.
        for (const std::string& l : zr5.Log())
            if (l == line) return true;
        return false;
    }
};

TEST_F(EngineConnectionTest, ClassOneWithAnUnknownMakerHasNoEngine)
{
    services.app.contentsClass = contents::kClass1;
    services.app.makerId = 1;
    // Type 2 with class 1 and maker 1 has device kind 0, as in the first test's table, so there is
    // nothing to open. A failed open leaves no connection, yet type 1 still opens afterwards under
    // the same settings.
    EXPECT_EQ(engine->OpenConnection(2), 0);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kNoConnection);
    EXPECT_EQ(engine->OpenConnection(9), 0);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kNoConnection);
    EXPECT_EQ(engine->OpenConnection(1), 1);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kMidiDevice);
}

TEST_F(EngineConnectionTest, EmulatorConnectionTakesTheSettings)
{
    services.app.uiLanguage = 4; // Chinese: language 2, kind 21
    EXPECT_EQ(engine->OpenConnection(2), 1);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kEngine);
    EXPECT_EQ(engine->GetSoundPlayer().GetDeviceKind(), 21);
    EXPECT_TRUE(Logged("ZrSound_EmuInitialize(32000,7,3)"));
    EXPECT_TRUE(Logged("ZrSound_DeviceControl(21,2,0,0)"));
    const PlayNotifyTarget& target = engine->GetSoundPlayer().GetNotifyTarget();
    EXPECT_EQ(target.window, host.host.mainWindow);
    EXPECT_EQ(target.message, WM_COMMAND);
    EXPECT_EQ(target.wParam, kTransportStopCommand);
    EXPECT_TRUE(zr5.Calls("ZrSound_Create").empty()) << "the emulator type opens no handle";

    // With GV-SG on the language stays 0.
    services.app.gvsgOn = true;
    // The next call opens over the connection still standing; with the log cleared, the line
    // looked for can only stem from that second open.
    zr5.ClearLog();
    EXPECT_EQ(engine->OpenConnection(2), 1);
    EXPECT_TRUE(Logged("ZrSound_DeviceControl(21,0,0,0)"));
}

TEST_F(EngineConnectionTest, EngineConnectionCreatesAHandleAtTheProfilesRate)
{
    services.app.profile["Setting/Emulator_Frequency"] = 44100;
    EXPECT_EQ(engine->OpenConnection(4), 1);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kEngineType2);
    EXPECT_TRUE(Logged("ZrSound_EmuInitialize(44100,3,129)"));
    EXPECT_EQ(zr5.Calls("ZrSound_Create"), (std::vector<std::string>{"ZrSound_Create(1)"}));

    services.app.profile["Setting/Emulator_Frequency"] = 12345;
    // The assignment builds the new engine before it destroys the old one, so the log may hold
    // calls of both. That is why it is cleared after this line and not before.
    engine = std::make_unique<TMidiOutCtrl>();
    zr5.ClearLog();
    EXPECT_EQ(engine->OpenConnection(4), 1);
    // A rate of 12345 is not accepted and falls back to 32000.
    EXPECT_TRUE(Logged("ZrSound_EmuInitialize(32000,3,129)"));

    // A handle the engine refuses fails the connection.
    zr5.SetResult("ZrSound_Create", -1);
    engine = std::make_unique<TMidiOutCtrl>();
    EXPECT_EQ(engine->OpenConnection(4), 0);
    EXPECT_EQ(engine->GetConnectionType(), TMidiOutCtrl::kNoConnection);
}

TEST_F(EngineConnectionTest, ConnectionsThreeAndFourSendNothing)
{
    for (int type : {3, 4}) {
        engine = std::make_unique<TMidiOutCtrl>();
        ASSERT_EQ(engine->OpenConnection(type), 1) << type;
        zr5.ClearLog();
        CVoiceItem voice;
        // Bank 124/1 marks a user voice. A preset would be passed over even on a connection that
        // sends, so the check below would prove nothing.
        voice.SetBankMSB(124);
        voice.SetBankLSB(1);
        const uint8_t bytes[3] = {1, 2, 3};
        EXPECT_EQ(engine->SendVoice(voice, 1), 1);
        EXPECT_EQ(engine->SendStreamPcmReserve(1), 1);
        EXPECT_EQ(engine->SendModeSetting(1), 1);
        EXPECT_EQ(engine->SendBulkDump(bytes, 3), 1);
        EXPECT_EQ(engine->SendChannelSwitch(0, 1), 1);
        EXPECT_EQ(engine->SendWaveTableData(1, bytes, 3), 1);
        EXPECT_EQ(engine->SendVoiceAudition(0, 60, 100, 124, 1, 0), 1);
        // The odd one out: the raw message reports 0, while the calls above report 1 though
        // nothing was sent.
        EXPECT_EQ(engine->SendMidiMessage(bytes, 3), 0);
        EXPECT_TRUE(midi.midi.SentBytes().empty());
        EXPECT_TRUE(zr5.Calls("SetMidiMsg").empty());
    }
}

TEST_F(EngineConnectionTest, SoundEngineTakesNoMessageWhilePlaying)
{
    services.app.zrMode = chip::kZr3;
    ASSERT_EQ(engine->OpenConnection(2), 1);
    zr5.ClearLog();
    // Taken before Play, so the one update expected at the end also shows that Play, the refused
    // setting and Stop caused none.
    const int controlBars = services.frame.controlBarUpdates;

    ASSERT_EQ(engine->Play(), 1);
    EXPECT_EQ(engine->IsBusy(), 1);
    EXPECT_EQ(engine->SendModeSetting(1), 0);
    EXPECT_TRUE(zr5.Calls("SetMidiMsg").empty());

    engine->Stop();
    EXPECT_EQ(engine->IsBusy(), 0);
    // Drops what playing and stopping noted, so that the list below holds the accepted setting
    // alone.
    doc.modifiedCalls.clear();
    g_fileImageLoaded = 1;
    EXPECT_EQ(engine->SendModeSetting(1), 1);
    const auto sent = zr5.Calls("SetMidiMsg");
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), "SetMidiMsg(F0 43 79 06 7F 11 01 F7)");
    EXPECT_EQ(services.frame.controlBarUpdates, controlBars + 1);
    EXPECT_EQ(doc.modifiedCalls, (std::vector<int>{2}));
    EXPECT_EQ(g_fileImageLoaded, 0);
}

TEST_F(EngineConnectionTest, StateQueryOnTheSoundEngine)
{
    ASSERT_EQ(engine->OpenConnection(2), 1);
    // The fake sees 7E 07 in the query, keeps a reply and hands it out through GetMidiMsg with
    // state byte 0, which becomes both the result and the level.
    EXPECT_EQ(engine->QueryDeviceState(3), 0);
    EXPECT_EQ(engine->GetDeviceStateLevel(), 0);
    // An engine that takes no message gives no answer.
    zr5.SetResult("SetMidiMsg", -1);
    EXPECT_EQ(engine->QueryDeviceState(3), kNoReply);
}

TEST_F(EngineConnectionTest, ProfileByteOnTheSoundEngine)
{
    ASSERT_EQ(engine->OpenConnection(2), 1);
    zr5.ClearLog();
    EXPECT_EQ(engine->SendDeviceProfile(3, 1, 0, 0), 1);
    const auto sent = zr5.Calls("SetMidiMsg");
    ASSERT_FALSE(sent.empty());
    // 0x1B is 0001 1011 in binary: the 3 fills the low two bits, and the single 1 among the other
    // arguments agrees with bit 4.
    EXPECT_EQ(sent.back(), "SetMidiMsg(F0 43 79 06 7F 13 1B F7)");
}

} // namespace
