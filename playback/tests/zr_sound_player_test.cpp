/*
 * Drives CZrSoundPlayer through a real device object onto a fake engine that logs its calls, with
 * a fake poster catching the end-of-play messages. A song goes through select, create, load, open,
 * standby and start, and the player checks the status before each step, refusing with -1 what
 * comes out of order. Tunlet kinds skip that chain and play data slots instead. Controls given too
 * early are held and sent by Open, and a repeat change reopens the song. The armed notification is
 * static and shared by all players, so several tests follow who sets it and who clears it.
 */
#include "playback/zr_sound_player.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fake_app_services.h"
#include "playback/zr5_sound_device.h"
#include "support/fake_engine_control.h"

namespace {

using Lines = std::vector<std::string>;

constexpr unsigned kWmCommand = 0x0111;
// Any non-null value will do: it is only compared with what the fake poster received.
WindowHandle const kMainWindow = reinterpret_cast<WindowHandle>(0x1234);

CZrPlaySettings Settings(int type)
{
    CZrPlaySettings s;
    s.SetType(type);
    return s;
}

const uint8_t kImage[16] = {'M', 'M', 'M', 'D'};

// The player is declared last and so destroyed first, while the library folder, the poster and the
// fake engine its teardown may call are still in place.
class PlayerTest : public ::testing::Test {
protected:
    ScopedLibraryFolder folder{FakeEngineFolder()};
    ScopedFakePoster posts;
    FakeEngine fake{"Z5_EmuPellam5.so"};
    CZrSoundPlayer player;

    // The calls since the last clear, without the status queries.
    Lines Trace()
    {
        Lines out;
        // The player asks for the status, code 6, around its steps; leaving those lines out keeps
        // the expected traces down to the calls that act.
        for (const std::string& line : fake.Log())
            if (line.find(",6,null,") == std::string::npos) out.push_back(line);
        fake.ClearLog();
        return out;
    }
    // Passes the address of its own parameter, which is gone after the call, so a value held until
    // Open has to be a copy.
    int32_t Ctl(int code, int32_t value) { return player.Control(code, &value, 0); }

    // A song device with a handle and loaded data (status 1).
    void LoadSong(int kind = 11, int type = 2)
    {
        // The order is fixed: Create needs a selected device, and Load needs the handle from
        // Create.
        ASSERT_EQ(player.SelectDevice(kind, Settings(type)), 1);
        ASSERT_EQ(player.Create(1), 0);
        ASSERT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), 0);
        fake.ClearLog();
    }
    // Goes two steps further than LoadSong, to a song that is ready for Start.
    void ReadySong()
    {
        LoadSong();
        ASSERT_EQ(player.Open(0, 0), 0);
        ASSERT_EQ(player.Standby(0), 0);
        fake.ClearLog();
    }
};

} // namespace

// Between the accepted steps the test tries ones that do not fit the status: a second Create, Load
// or Open, Unload while open, Seek while playing, and Stop when already stopped. Those return -1.
TEST_F(PlayerTest, SongGoesThroughItsStatuses)
{
    ASSERT_EQ(player.SelectDevice(11, Settings(2)), 1);
    EXPECT_EQ(player.GetStatus(), -1); // no handle yet
    EXPECT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), -1);
    ASSERT_EQ(player.Create(1), 0);
    EXPECT_EQ(player.Create(1), -1); // one handle
    EXPECT_EQ(player.GetStatus(), 0);
    fake.ClearLog();

    EXPECT_EQ(player.Standby(0), -1);
    EXPECT_EQ(player.Start(0), -1);
    EXPECT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), 0);
    EXPECT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), -1);
    EXPECT_EQ(player.GetDataHandle(), 0);
    EXPECT_EQ(player.Open(0, 0), 0);
    EXPECT_EQ(player.Open(0, 0), -1);
    EXPECT_EQ(player.Unload(0), -1);
    EXPECT_EQ(player.Standby(0), 0);
    EXPECT_EQ(player.Start(0), 0);
    EXPECT_EQ(player.Seek(100, 0, 0), -1); // only when ready
    EXPECT_EQ(player.Stop(0), 0);
    EXPECT_EQ(player.Stop(0), -1);
    EXPECT_EQ(player.Seek(100, 0, 0), 0);
    EXPECT_EQ(player.CloseData(0), 0);
    EXPECT_EQ(player.Unload(0), 0);
    EXPECT_EQ(player.GetDataHandle(), -1);
    EXPECT_EQ(player.Delete(), 0);
    EXPECT_EQ(player.GetHandle(), -1);
    // None of the refused calls appears here, so the player turned them down before reaching the
    // engine. The third argument of ZrSound_Start is the repeat setting, which is 1 until
    // SetRepeat changes it.
    EXPECT_EQ(Trace(), (Lines{
                           "ZrSound_Load(0,16,1,cb,null)",
                           "ZrSound_Open(0,0,0,0)",
                           "ZrSound_Control(0,0,0,127,0)", // the volume held since the selection
                           "ZrSound_Standby(0,0,0)",
                           "ZrSound_Start(0,0,1,0)",
                           "ZrSound_Stop(0,0,0)",
                           "ZrSound_Seek(0,0,100,0,0)",
                           "ZrSound_Close(0,0,0)",
                           "ZrSound_Unload(0,0,0)",
                           "ZrSound_Delete(0)",
                       }));
}

TEST_F(PlayerTest, SelectionSetsUpTheDevice)
{
    ASSERT_EQ(player.SelectDevice(11, Settings(2)), 1);
    const Lines log = fake.Log();
    // LED and vibration modes after the initialisation; the volume waits
    // for a handle.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "ZrSound_DeviceControl(5,2,0,0)");
    EXPECT_EQ(log.back(), "ZrSound_DeviceControl(8,2,0,0)");
    EXPECT_EQ(player.GetDeviceKind(), 11);
    // State 2 goes with an engine that is up, as type 2 leaves it; the emulator type is left
    // terminated and reports 1 in the last test of the file.
    EXPECT_EQ(player.GetFirmwareState(), 2);

    // A selection replaces the device: the old one is deleted and
    // terminated.
    ASSERT_EQ(player.Create(1), 0);
    fake.ClearLog();
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    const Lines again = Trace();
    ASSERT_GE(again.size(), 3u);
    EXPECT_EQ(again[0], "ZrSound_Delete(0)");
    // rfind from position 0 tests for a prefix, because the rest of the line is the whole settings
    // block. The old handle must be deleted before its engine is terminated.
    EXPECT_EQ(again[1].rfind("ZrSound_Terminate(", 0), 0u);
    // Kind 20 takes its volume on the four slots at once, before any
    // Tunlet_Initialize.
    EXPECT_EQ(Lines(again.end() - 4, again.end()),
              (Lines{"Tunlet_SetVolume(0,127)", "Tunlet_SetVolume(1,127)", "Tunlet_SetVolume(2,127)",
                     "Tunlet_SetVolume(3,127)"}));
    for (const std::string& line : again) EXPECT_EQ(line.find("Tunlet_Initialize"), std::string::npos);
}

// Here -1 means not sent yet, rather than lost: the values are kept and go out when the song
// opens. They go in the player's own order, 12, 13, 2, 1, 0, not in the order they were set. Code
// 5 asks for the song's length, needed to limit the end point of code 13.
TEST_F(PlayerTest, ControlsSetBeforeOpenAreSentByOpen)
{
    LoadSong();
    EXPECT_EQ(Ctl(2, 3), -1);
    EXPECT_EQ(Ctl(1, 120), -1);
    EXPECT_EQ(Ctl(0, 90), -1);
    EXPECT_EQ(Ctl(12, 1000), -1);
    EXPECT_EQ(Ctl(13, 5000), -1);
    EXPECT_TRUE(Trace().empty());
    ASSERT_EQ(player.Open(0, 0), 0);
    EXPECT_EQ(Trace(), (Lines{
                           "ZrSound_Open(0,0,0,0)",
                           "ZrSound_Control(0,0,12,1000,0)",
                           "ZrSound_Control(0,0,5,null,0)",
                           "ZrSound_Control(0,0,13,5000,0)",
                           "ZrSound_Control(0,0,2,3,0)",
                           "ZrSound_Control(0,0,1,120,0)",
                           "ZrSound_Control(0,0,0,90,0)",
                       }));
    // Once open, a control goes out at once.
    EXPECT_EQ(Ctl(2, 5), 0);
    EXPECT_EQ(Trace(), (Lines{"ZrSound_Control(0,0,2,5,0)"}));
}

// A song takes its new repeat setting by being closed and opened again, which loses its controls,
// so those held are sent once more: the 80 set here and the default volume of 127. The song then
// needs a new Standby before Start, and the repeat value 0 shows as the third argument.
TEST_F(PlayerTest, RepeatChangeSendsTheControlsAgainAtStart)
{
    ReadySong();
    EXPECT_EQ(Ctl(1, 80), 0);
    EXPECT_EQ(player.Start(0), 0);
    EXPECT_EQ(player.Stop(0), 0);
    fake.ClearLog();
    EXPECT_EQ(player.SetRepeat(0), 0);
    EXPECT_EQ(player.SetRepeat(0), 0); // unchanged: nothing more
    EXPECT_EQ(player.Start(0), 0);
    EXPECT_EQ(Trace(), (Lines{
                           "ZrSound_Close(0,0,0)",
                           "ZrSound_Open(0,0,0,0)",
                           "ZrSound_Control(0,0,1,80,0)",
                           "ZrSound_Control(0,0,0,127,0)",
                           "ZrSound_Standby(0,0,0)",
                           "ZrSound_Start(0,0,0,0)",
                       }));
}

// The length is asked for on each setting of the end point. With a length of 60000, 90000 is cut
// to 60000, while 30000 passes as it is.
TEST_F(PlayerTest, EndPointBeyondTheSongIsSentAsItsLength)
{
    LoadSong();
    ASSERT_EQ(player.Open(0, 0), 0);
    fake.ClearLog();
    fake.SetLength(60000);
    EXPECT_EQ(Ctl(13, 90000), 0);
    EXPECT_EQ(Ctl(13, 30000), 0);
    EXPECT_EQ(Trace(), (Lines{
                           "ZrSound_Control(0,0,5,null,0)",
                           "ZrSound_Control(0,0,13,60000,0)",
                           "ZrSound_Control(0,0,5,null,0)",
                           "ZrSound_Control(0,0,13,30000,0)",
                       }));
    // Start and end points are taken only at status 2.
    ASSERT_EQ(player.Standby(0), 0);
    // Standby has moved the song past status 2, so even a valid start point is refused.
    EXPECT_EQ(Ctl(12, 10), -1);
}

TEST_F(PlayerTest, ControlsTheKindDoesNotTakeAreRefused)
{
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    EXPECT_EQ(Ctl(1, 100), -1);
    EXPECT_EQ(Ctl(2, 0), -1);
    EXPECT_EQ(Ctl(12, 0), -1);
    EXPECT_EQ(Ctl(7, 0), -1); // needs both handles
    // A player without a device answers -1 everywhere here except for the RAM question, where it
    // says 1, so nothing is held back for lack of RAM.
    CZrSoundPlayer none;
    EXPECT_EQ(none.Control(0, nullptr, 0), -1);
    EXPECT_EQ(none.GetStatus(), -1);
    EXPECT_EQ(none.Start(0), -1);
    EXPECT_EQ(none.IsRamAvailable(), 1);
}

// Start arms the notification, and the first end record, value 127, posts it and disarms it. A
// repeated end therefore posts nothing until another Start has succeeded.
TEST_F(PlayerTest, EndOfPlayIsPostedOncePerStart)
{
    ReadySong();
    player.SetNotifyTarget(kMainWindow, kWmCommand, 1391, 0);
    fake.FireEnd(127); // nothing armed yet
    EXPECT_EQ(posts.poster.Count(), 0u);
    ASSERT_EQ(player.Start(0), 0);
    EXPECT_EQ(CZrSoundPlayer::GetArmedNotification().window, kMainWindow);
    fake.FireEnd(5); // other values are not the end
    EXPECT_EQ(posts.poster.Count(), 0u);
    fake.FireEnd(127);
    fake.FireEnd(127);
    ASSERT_EQ(posts.poster.Count(), 1u);
    const auto post = posts.poster.Posts()[0];
    EXPECT_EQ(post.window, kMainWindow);
    EXPECT_EQ(post.message, kWmCommand);
    EXPECT_EQ(post.wParam, 1391u);
    EXPECT_EQ(post.lParam, 0);
    EXPECT_EQ(CZrSoundPlayer::GetArmedNotification().window, nullptr);

    // A refused start arms nothing; the next successful one arms again.
    EXPECT_EQ(player.Start(0), -1);
    fake.FireEnd(127);
    EXPECT_EQ(posts.poster.Count(), 1u);
    // The end record alone does not make the song startable again: Start was just refused, and
    // Stop has to come first.
    ASSERT_EQ(player.Stop(0), 0);
    ASSERT_EQ(player.Start(0), 0);
    fake.FireEnd(127);
    EXPECT_EQ(posts.poster.Count(), 2u);
}

// The load parameter points to an int, so its value is read rather than its address compared. It
// is 1 here and turns to 0 once the tunlet flag is set. The data must be unloaded in between,
// because a second Load is refused while data is held; the new data gets handle 1.
TEST_F(PlayerTest, LoadPassesTheFirmwareFlagForProfileKinds)
{
    ASSERT_EQ(player.SelectDevice(8, Settings(2)), 1);
    ASSERT_EQ(player.Create(1), 0);
    ASSERT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), 0);
    int32_t value;
    std::memcpy(&value, fake.LastLoadParam(), sizeof value);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(player.Unload(0), 0);
    player.SetTunletFlag(1);
    ASSERT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), 1);
    std::memcpy(&value, fake.LastLoadParam(), sizeof value);
    EXPECT_EQ(value, 0);
}

// Kind 3 uses a different library, so a second fake is opened under that library's name. Its load
// parameter is the address of the player itself, not a pointer to a flag.
TEST_F(PlayerTest, ZrThreeSongKindsPassThePlayerAsParameter)
{
    FakeEngine zr3("Pellamemu_N.so");
    ASSERT_EQ(player.SelectDevice(3, Settings(2)), 1);
    ASSERT_EQ(player.Create(1), 0);
    ASSERT_EQ(player.Load(kImage, sizeof kImage, 1, nullptr, nullptr), 0);
    EXPECT_EQ(zr3.LastLoadParam(), &player);
    // The ZR-3 libraries have no device controls to set up.
    EXPECT_TRUE(zr3.Calls("ZrSound_DeviceControl").empty());
}

TEST_F(PlayerTest, DataSlotsAreCopiedAndSelected)
{
    ReadySong();
    const uint8_t data[3] = {1, 2, 3};
    // The record holds the slot number, the size and the data. Slot 255 is kept at index 16, which
    // is why a record that asks for 16 directly is refused further down.
    ZrDataSlotRecord record{5, 3, data};
    EXPECT_EQ(player.Control(22, &record, 0), 0);
    EXPECT_TRUE(player.HasSlotData(5));
    ZrDataSlotRecord last{255, 3, data};
    fake.SetResult("ZrSound_Control", -2);
    EXPECT_EQ(player.Control(22, &last, 0), -2); // a failure frees the slot
    EXPECT_FALSE(player.HasSlotData(16));
    fake.SetResult("ZrSound_Control", 0);

    fake.ClearLog();
    EXPECT_EQ(Ctl(23, 0x86), 0); // slot 6 is empty, and slot 255 too
    EXPECT_EQ(Ctl(23, 0x85), 0);
    // The low bits of the value name the slot: 0x85 is 133 and means slot 5, which holds data, so
    // it passes unchanged. 0x86 means slot 6, and with nothing there or in slot 255 a 0 is sent
    // instead.
    EXPECT_EQ(Trace(), (Lines{"ZrSound_Control(0,0,23,0,0)", "ZrSound_Control(0,0,23,133,0)"}));

    // A size of 0 with no data empties the slot.
    ZrDataSlotRecord remove{5, 0, nullptr};
    EXPECT_EQ(player.Control(22, &remove, 0), 0);
    EXPECT_FALSE(player.HasSlotData(5));
    ZrDataSlotRecord bad{16, 3, data};
    EXPECT_EQ(player.Control(22, &bad, 0), -1);
}

// Shutdown takes the song back down in the reverse order of its set-up, whatever status it was in:
// here stop, close, unload and delete come before the engine is terminated, and
// ZrSound_EmuTerminate is last.
TEST_F(PlayerTest, ShutdownUnwindsAPlayingSong)
{
    ReadySong();
    player.SetNotifyTarget(kMainWindow, kWmCommand, 1391, 0);
    ASSERT_EQ(player.Start(0), 0);
    fake.ClearLog();
    player.Shutdown(1);
    const Lines trace = Trace();
    ASSERT_GE(trace.size(), 5u);
    // Only these four lines are compared in full; the terminate line carries the settings block,
    // and the settings messages come after it.
    EXPECT_EQ(Lines(trace.begin(), trace.begin() + 4), (Lines{
                                                             "ZrSound_Stop(0,0,0)",
                                                             "ZrSound_Close(0,0,0)",
                                                             "ZrSound_Unload(0,0,0)",
                                                             "ZrSound_Delete(0)",
                                                         }));
    EXPECT_EQ(trace[4].rfind("ZrSound_Terminate(", 0), 0u);
    EXPECT_EQ(trace.back(), "ZrSound_EmuTerminate()");
    EXPECT_EQ(player.GetDevice(), nullptr);
    EXPECT_EQ(player.GetHandle(), -1);
    EXPECT_EQ(player.GetRepeat(), 1);
    EXPECT_EQ(player.GetNotifyTarget().window, nullptr);
}

TEST_F(PlayerTest, AReleasedDeviceTakesBackOnlyItsOwnPlayersNotification)
{
    ReadySong();
    player.SetNotifyTarget(kMainWindow, kWmCommand, 1391, 0);
    ASSERT_EQ(player.Start(0), 0);
    {
        // A second player on the same library and kind comes and goes while the first one plays.
        // Since the armed notification is shared, releasing a device must first check whose it is,
        // or the first player would never report its end.
        CZrSoundPlayer other;
        ASSERT_EQ(other.SelectDevice(11, Settings(2)), 1);
        other.Shutdown(1);
    }
    EXPECT_EQ(CZrSoundPlayer::GetArmedNotification().window, kMainWindow) << "another player's device";
    player.Shutdown(1);
    EXPECT_EQ(CZrSoundPlayer::GetArmedNotification().window, nullptr);
    fake.FireEnd(127);
    EXPECT_EQ(posts.poster.Count(), 0u) << "no play is left to end";
}

// Step 1 takes the engine down and step 2 brings it up again. The handle does not survive, but the
// 2048 bytes counted for the wave table must, even though a plain Terminate would clear the
// mirror.
TEST_F(PlayerTest, ResetEngineKeepsTheRamMirror)
{
    ASSERT_EQ(player.SelectDevice(11, Settings(2)), 1);
    ASSERT_EQ(player.Create(1), 0);
    auto* zr5 = dynamic_cast<CZr5SoundDevice*>(player.GetDevice());
    ASSERT_NE(zr5, nullptr);
    const uint8_t wave[] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0C, 1, 0x00, 0x01, 0xF7};
    ASSERT_EQ(player.SendToEngine(wave, sizeof wave), 0);
    fake.ClearLog();

    EXPECT_EQ(player.ResetEngine(1, -1), 1);
    EXPECT_EQ(player.GetFirmwareState(), 1);
    EXPECT_EQ(zr5->GetSettings().GetRamInUse(), 2048u);
    EXPECT_EQ(player.GetHandle(), -1);
    // Bringing the engine up needs a create mode, so -1 is refused and the state stays as it was.
    // With mode 6 a new handle is made; the 1 below is that handle, the first one having been 0.
    EXPECT_EQ(player.ResetEngine(2, -1), 0);
    EXPECT_EQ(player.ResetEngine(2, 6), 1);
    EXPECT_EQ(player.GetFirmwareState(), 2);
    EXPECT_EQ(player.GetHandle(), 1);
    EXPECT_EQ(zr5->GetSettings().GetRamInUse(), 2048u);
    const Lines trace = Trace();
    EXPECT_EQ(trace[0], "ZrSound_Delete(0)");
    EXPECT_EQ(trace.back(), "ZrSound_Create(6)");
}

// For kind 20 one call with step 2 both takes the engine down and brings it up, then sets up the
// tunlet side again: initialisation, four volumes and the event handler.
TEST_F(PlayerTest, ResetEngineForTunletSlots)
{
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    fake.ClearLog();
    EXPECT_EQ(player.ResetEngine(2, 2), 1);
    Lines trace = Trace();
    // Cut at the bracket, since the terminate and initialise lines contain the settings block and
    // just the order of calls matters here.
    for (std::string& line : trace) line = line.substr(0, line.find('('));
    // Nothing was loaded, so there was nothing to remove or kill.
    EXPECT_EQ(trace, (Lines{"Tunlet_Terminate", "ZrSound_Terminate", "SetMidiMsg", "SetMidiMsg",
                            "SetMidiMsg", "SetMidiMsg", "ZrSound_Initialize", "Tunlet_Initialize",
                            "Tunlet_SetVolume", "Tunlet_SetVolume", "Tunlet_SetVolume", "Tunlet_SetVolume",
                            "Tunlet_SetEvHandler"}));
    // Other kinds have nothing to reset.
    FakeEngine zr3("zr3pellamemu.so");
    ASSERT_EQ(player.SelectDevice(2, Settings(2)), 1);
    EXPECT_EQ(player.ResetEngine(1, 1), 0);
}

TEST_F(PlayerTest, TunletSlotsLinkFromTheFirstLoadedSlot)
{
    struct Case {
        std::vector<int> loaded;
        int current;
        int result;
        const char* call;
    };
    // The link mask has one bit a slot and holds the loaded slots without the current one, which
    // is the lowest loaded. Slots 1 and 3 give 2 + 8 = 10, less slot 1's own 2, so 8. With a
    // single slot the mask is 0, no call is made and the result is -1.
    const Case cases[] = {
        {{2}, 2, -1, nullptr}, // mask 11 limited to slot 2's own bit
        {{0}, 0, -1, nullptr},
        {{}, 0, -1, nullptr},
        {{0, 1, 2, 3}, 0, 0, "Tunlet_SetLink(0,14)"},
        {{1, 3}, 1, 0, "Tunlet_SetLink(1,8)"},
        {{2, 3}, 2, 0, "Tunlet_SetLink(2,8)"},
        {{0, 2}, 0, 0, "Tunlet_SetLink(0,4)"},
    };
    const uint8_t data[4] = {1, 2, 3, 4};
    for (const Case& c : cases) {
        // Selecting the device anew empties the slots, so the data of one case does not count in
        // the next.
        ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
        for (int slot : c.loaded) ASSERT_EQ(player.SetTunletData(slot, data, 4, 1), 0);
        fake.ClearLog();
        EXPECT_EQ(player.LinkTunletSlots(), c.result);
        EXPECT_EQ(player.GetCurrentSlot(), c.current);
        EXPECT_EQ(fake.Calls("Tunlet_SetLink"), c.call ? Lines{c.call} : Lines{});
    }
}

// On a tunlet Stop only pauses, and the next Start restarts from there. Seek is accepted while it
// plays, unlike with a song: it stops the slot first and then seeks, leaving status 2. The second
// argument of Tunlet_Play is the repeat setting.
TEST_F(PlayerTest, TunletPlaysPausesAndRestarts)
{
    FakeEngine zr3("zr3pellamemu_kaleo.so");
    ASSERT_EQ(player.SelectDevice(7, Settings(2)), 1);
    EXPECT_EQ(zr3.Log(), (Lines{"Tunlet_Initialize()", "Tunlet_SetEvHandler(handler)"}));
    zr3.ClearLog();
    player.SetNotifyTarget(kMainWindow, kWmCommand, 1391, 0);
    const uint8_t data[4] = {1, 2, 3, 4};

    EXPECT_EQ(player.Start(0), -1); // nothing loaded
    ASSERT_EQ(player.SetTunletData(0, data, 4, 1), 0);
    // With one loaded slot there is nothing to link, so -1 is expected and does not stop the slot
    // from playing.
    ASSERT_EQ(player.LinkTunletSlots(), -1);
    EXPECT_EQ(player.Start(0), 0);
    EXPECT_EQ(player.SetTunletData(1, data, 4, 1), -1); // not while playing
    EXPECT_EQ(player.Control(4, nullptr, 0), 0);       // position
    EXPECT_EQ(player.Stop(0), 0);                       // pauses
    EXPECT_EQ(player.GetStatus(), 5);
    EXPECT_EQ(player.Start(0), 0); // restarts
    EXPECT_EQ(player.Seek(500, 0, 0), 0);
    EXPECT_EQ(player.GetStatus(), 2);
    EXPECT_EQ(zr3.Log(), (Lines{
                             "Tunlet_SetData(0,4,1)",
                             "Tunlet_Play(0,1)",
                             "Tunlet_GetPosition(0)",
                             "Tunlet_Pause(0)",
                             "Tunlet_Restart(0)",
                             "Tunlet_Stop(0)",
                             "Tunlet_Seek(0,500)",
                         }));

    // The handler's end record posts the armed notification; other records
    // do not.
    ASSERT_EQ(player.Start(0), 0);
    zr3.FireTunletEvent(0, 3);
    EXPECT_EQ(posts.poster.Count(), 0u);
    // The value -1 marks the end, as 127 does for a song. The second record finds the notification
    // already disarmed, so the count stays at 1.
    zr3.FireTunletEvent(0, -1);
    zr3.FireTunletEvent(0, -1);
    EXPECT_EQ(posts.poster.Count(), 1u);

    // Shutting down stops the slot and removes the data.
    zr3.ClearLog();
    player.Shutdown(0);
    // The playing slot is stopped before any data is removed, and removal runs over all four slots
    // although only slot 0 was loaded. No terminate line follows: with argument 0 the device is
    // kept, unlike after Shutdown(1).
    EXPECT_EQ(zr3.Log(), (Lines{"Tunlet_Stop(0)", "Tunlet_RemoveData(0)", "Tunlet_RemoveData(1)",
                                "Tunlet_RemoveData(2)", "Tunlet_RemoveData(3)"}));
    EXPECT_FALSE(player.HasTunletData(0));
}

// A tunlet takes the repeat setting when it starts to play, so a change stops it and the next
// Start passes the new 0. It is not started again by itself.
TEST_F(PlayerTest, RepeatChangeStopsAPlayingTunlet)
{
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    const uint8_t data[4] = {1, 2, 3, 4};
    ASSERT_EQ(player.SetTunletData(0, data, 4, 1), 0);
    ASSERT_EQ(player.Start(0), 0);
    fake.ClearLog();
    player.SetRepeat(0);
    EXPECT_EQ(fake.Log(), (Lines{"Tunlet_Stop(0)"}));
    EXPECT_EQ(player.Start(0), 0);
    EXPECT_EQ(fake.Calls("Tunlet_Play"), (Lines{"Tunlet_Play(0,0)"}));
}

TEST_F(PlayerTest, FirmwareDownloadRetriesUntilTheDeviceAnswers)
{
    std::vector<unsigned> sleeps;
    // Stands in for the real wait, so the test takes no time, and lets the device recover during
    // the third wait. Each wait comes before an attempt: the first two fail and the third works,
    // giving three waits of 1000 ms.
    player.SetSleepFunction([&](unsigned ms) {
        sleeps.push_back(ms);
        if (sleeps.size() == 3) fake.SetResult("ZrSound_Initialize", 0);
    });
    // The download device needs no engine initialisation; the device after
    // it does, and that fails twice.
    fake.SetResult("ZrSound_Initialize", -1);
    const uint8_t firmware[8] = {};
    EXPECT_EQ(player.DownloadFirmware(firmware, 8, 0), 1);
    EXPECT_EQ(sleeps, (std::vector<unsigned>{1000, 1000, 1000}));
    EXPECT_EQ(fake.Calls("ZrSound_Load"), (Lines{"ZrSound_Load(0,8,0,null,null)"}));
    // The download runs on kind 19, hence the rate 0 and mode 127; the device is released again
    // afterwards, whatever was selected.
    EXPECT_EQ(fake.Calls("ZrSound_EmuInitialize").front(), "ZrSound_EmuInitialize(0,127,3)");
    EXPECT_EQ(player.GetDevice(), nullptr);

    sleeps.clear();
    fake.SetResult("ZrSound_Initialize", -1);
    // This replacement never lets the device recover, so the attempts run out after ten waits and
    // the download returns 0.
    player.SetSleepFunction([&](unsigned ms) { sleeps.push_back(ms); });
    EXPECT_EQ(player.DownloadFirmware(firmware, 8, 1), 0);
    EXPECT_EQ(sleeps.size(), 10u);

    fake.ClearLog();
    // A last argument of 2 is refused before any engine call is made.
    EXPECT_EQ(player.DownloadFirmware(firmware, 8, 2), 0);
    EXPECT_TRUE(fake.Log().empty());
}

TEST_F(PlayerTest, DeviceQueriesByKind)
{
    ASSERT_EQ(player.SelectDevice(11, Settings(1)), 1);
    EXPECT_EQ(player.GetFirmwareState(), 1); // an emulator is left terminated
    EXPECT_EQ(player.QueryDeviceInfo(), 1);
    EXPECT_EQ(player.GetEmuInfo(0), 0x01040102);
    // A first argument of 0 is refused, while 3 goes out as device control 127 with the three
    // values in order.
    EXPECT_EQ(player.SetEqualizer3(0, 1, 2), -1);
    fake.ClearLog();
    EXPECT_EQ(player.SetEqualizer3(3, 1, 2), 0);
    EXPECT_EQ(fake.Log(), (Lines{"ZrSound_DeviceControl(127,3,1,2)"}));
    const uint8_t query[] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07, 0x00, 0xF7};
    EXPECT_EQ(player.SendToEngine(query, sizeof query), 0);
    uint8_t reply[8] = {};
    EXPECT_EQ(player.ReadEngineMessage(0, reply, 8), 8);
    // The reply differs from the query at byte 5, 0x08 against 0x07, so the buffer holds an answer
    // and not an echo.
    EXPECT_EQ(reply[5], 0x08);

    FakeEngine zr3("zr3pellamemu_kaleo.so");
    // On a ZR-3 kind the same questions get fixed answers, 0 for the firmware state and device
    // info and -1 for the others, with no ZR-5 device behind them.
    ASSERT_EQ(player.SelectDevice(7, Settings(2)), 1);
    EXPECT_EQ(player.GetFirmwareState(), 0);
    EXPECT_EQ(player.QueryDeviceInfo(), 0);
    EXPECT_EQ(player.SendToEngine(query, sizeof query), -1);
    EXPECT_EQ(player.ReadEngineMessage(0, reply, 8), -1);
    EXPECT_EQ(player.GetEmuInfo(0), -1);
    EXPECT_EQ(player.SetEqualizer3(1, 0, 0), -1);
}
