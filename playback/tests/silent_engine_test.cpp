/*
 * Checks the built-in engine that plays without sound when no emulator library can be loaded. The
 * first test asks it directly for handles and symbols; the others go through CZrSoundPlayer, whose
 * SelectDevice must come before any other engine call. Play images are built from a single note of
 * known length, so the tests can predict durations and positions in milliseconds. Playback runs in
 * real time, and its end arrives as a message in the fake poster, which the tests wait for or
 * count.
 */
#include "playback/silent_engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "fake_app_services.h"
#include "playback/zr_sound_player.h"
#include "support/fake_engine_control.h"
#include "support/tunlet_image_builder.h"

namespace {

// A made-up value that only has to be non-null; the posts meant for it end up in the fake poster.
WindowHandle const kMainWindow = reinterpret_cast<WindowHandle>(0x1234);

CZrPlaySettings Settings(int type)
{
    CZrPlaySettings s;
    s.SetType(type);
    s.SetOutputRate(48000);
    return s;
}

// Waits until the poster holds n messages; false after a generous bound.
bool WaitForPosts(const FakeMessagePoster& poster, std::size_t n)
{
    // At least five seconds pass before it gives up. More than n posts also count as success, so a
    // test that needs an exact number has to check Count itself.
    for (int i = 0; i < 5000 && poster.Count() < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return poster.Count() >= n;
}

// No library is installed: every device runs on the silent engine.
class SilentEngineTest : public ::testing::Test {
protected:
    // Set before the test body runs and put back after it, so a player local to the test is gone
    // before the folder setting and the poster are.
    ScopedLibraryFolder folder{"/nonexistent-sonquill-folder"};
    ScopedFakePoster posts;
};

} // namespace

TEST(SilentEngine, StandsInOnlyForTheEmulatorLibraries)
{
    void* zr5 = silent_engine::Open("Z5_EmuPellam5.dll");
    ASSERT_NE(zr5, nullptr);
    EXPECT_NE(silent_engine::Symbol(zr5, "ZrSound_Initialize"), nullptr);
    EXPECT_NE(silent_engine::Symbol(zr5, "Tunlet_GetPanpot"), nullptr);
    // A name the engine does not offer gives null rather than a stub, so a caller can tell that an
    // entry is absent.
    EXPECT_EQ(silent_engine::Symbol(zr5, "CnvTo"), nullptr);
    silent_engine::Close(zr5);
    for (const char* name : {"zr3pellamemu_kaleo.dll", "zr3pellamemu.dll", "Pellamemu_N.dll", "Pellamemu_SO.dll",
                             "Z6_EmuPellam6.dll"}) {
        void* h = silent_engine::Open(name);
        EXPECT_NE(h, nullptr) << name;
        silent_engine::Close(h);
    }
    // The name of a library outside the emulators, and likewise an empty name, must fail to open
    // instead of being covered by the silent engine.
    EXPECT_EQ(silent_engine::Open("CnvZR5OrvaTunlet_SW.dll"), nullptr);
    EXPECT_EQ(silent_engine::Open(""), nullptr);
}

TEST_F(SilentEngineTest, StartUpOpensEveryConnection)
{
    // One player goes through all the devices in turn, so each SelectDevice also has to let go of
    // the connection before it.
    CZrSoundPlayer player;
    // The emulator (connection type 2) with the firmware check.
    ASSERT_EQ(player.SelectDevice(14, Settings(1)), 1);
    EXPECT_TRUE(player.GetDevice()->IsBuiltinEngine());
    EXPECT_EQ(player.QueryDeviceInfo(), 1);
    EXPECT_EQ(player.GetEmuInfo(0), 0x01040102);
    // The engine with a create mode (connection type 4), Tunlet and song.
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    EXPECT_EQ(player.ResetEngine(2, 2), 1);
    ASSERT_EQ(player.SelectDevice(14, Settings(2)), 1);
    EXPECT_GE(player.Create(1), 0);
    EXPECT_EQ(player.GetFirmwareState(), 2);
    // A ZR-3 device (connection type 3).
    ASSERT_EQ(player.SelectDevice(7, Settings(2)), 1);
    ASSERT_EQ(player.SelectDevice(4, Settings(2)), 1);
    EXPECT_GE(player.Create(1), 0);
}

TEST_F(SilentEngineTest, TunletImagePlaysForItsLengthAndEndsOnce)
{
    CZrSoundPlayer player;
    ASSERT_EQ(player.SelectDevice(20, Settings(2)), 1);
    ASSERT_EQ(player.ResetEngine(2, 2), 1);
    const std::vector<uint8_t> sequence = OneNote(3);
    const std::vector<uint8_t> image = TunletImage(&sequence);
    ASSERT_EQ(player.SetTunletData(0, image.data(), int(image.size()), 1), 0);
    EXPECT_EQ(player.GetStatus(), 2);
    // Control 5 tells the length in ms. The note's length counts in steps of 20 ms, so OneNote(3)
    // gives 3 x 20 = 60.
    EXPECT_EQ(player.Control(5, nullptr, 0), 60);
    player.SetNotifyTarget(kMainWindow, 0x0111, 1391, 0);

    ASSERT_EQ(player.Start(0), 0);
    ASSERT_TRUE(WaitForPosts(posts.poster, 1));
    // The end leaves the slot ready at its start.
    EXPECT_EQ(player.GetStatus(), 2);
    // Leaves time for a stray second post to turn up before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(posts.poster.Count(), 1u);
    // The third argument of SetNotifyTarget comes back as the message's wParam.
    EXPECT_EQ(posts.poster.Posts()[0].wParam, 1391u);

    // It plays again after its end.
    ASSERT_EQ(player.Start(0), 0);
    // The poster still holds the first end, so the second play brings the count to 2.
    ASSERT_TRUE(WaitForPosts(posts.poster, 2));
}

// The statuses seen here are 0 with nothing loaded, 1 loaded, 2 open, 3 standing by, 4 playing and
// 5 paused. Stop goes back to 3, and CloseData then goes straight to 1 without passing 2.
TEST_F(SilentEngineTest, SongFollowsTheStatusesExactly)
{
    CZrSoundPlayer player;
    ASSERT_EQ(player.SelectDevice(11, Settings(2)), 1);
    ASSERT_EQ(player.Create(1), 0);
    // Pause and restart are called on the engine itself; the reference holds while this device
    // stays selected.
    CZrSoundLib& engine = *player.GetDevice();
    const std::vector<uint8_t> sequence = OneNote(100);
    const std::vector<uint8_t> image = TunletImage(&sequence);
    ASSERT_EQ(player.Load(image.data(), int(image.size()), 1, nullptr, nullptr), 0);
    EXPECT_EQ(player.GetStatus(), 1);
    ASSERT_EQ(player.Open(0, 0), 0);
    EXPECT_EQ(player.GetStatus(), 2);
    // 100 steps of 20 ms.
    EXPECT_EQ(player.Control(5, nullptr, 0), 2000);
    ASSERT_EQ(player.Standby(0), 0);
    EXPECT_EQ(player.GetStatus(), 3);
    ASSERT_EQ(player.Seek(500, 0, 0), 0);
    ASSERT_EQ(player.Start(0), 0);
    EXPECT_EQ(player.GetStatus(), 4);
    // Control 4 tells the position in ms. Time has run since Start, so only the lower bound, the
    // point sought, is certain.
    EXPECT_GE(player.Control(4, nullptr, 0), 500);
    EXPECT_EQ(engine.ZrSound_Pause(0, 0, 0), 0);
    EXPECT_EQ(player.GetStatus(), 5);
    const int paused = player.Control(4, nullptr, 0);
    EXPECT_GE(paused, 500);
    // However long the test was held up, the position may not pass the song's length.
    EXPECT_LE(paused, 2000);
    EXPECT_EQ(engine.ZrSound_Restart(0, 0, 0), 0);
    EXPECT_EQ(player.GetStatus(), 4);
    ASSERT_EQ(player.Stop(0), 0);
    EXPECT_EQ(player.GetStatus(), 3);
    ASSERT_EQ(player.CloseData(0), 0);
    EXPECT_EQ(player.GetStatus(), 1);
    ASSERT_EQ(player.Unload(0), 0);
    EXPECT_EQ(player.GetStatus(), 0);
    EXPECT_EQ(posts.poster.Count(), 0u);

    // An image whose length cannot be told plays long.
    const uint8_t other[4] = {1, 2, 3, 4};
    // Load answers 1 here, not the 0 of the first image, and the data can still be opened.
    ASSERT_EQ(player.Load(other, 4, 1, nullptr, nullptr), 1);
    ASSERT_EQ(player.Open(0, 0), 0);
    EXPECT_EQ(player.Control(5, nullptr, 0), 600000);
}

TEST_F(SilentEngineTest, RepeatingSongLoopsWithoutAnEnd)
{
    CZrSoundPlayer player;
    ASSERT_EQ(player.SelectDevice(11, Settings(2)), 1);
    ASSERT_EQ(player.Create(1), 0);
    const std::vector<uint8_t> sequence = OneNote(1);
    const std::vector<uint8_t> image = TunletImage(&sequence);
    ASSERT_EQ(player.Load(image.data(), int(image.size()), 1, nullptr, nullptr), 0);
    ASSERT_EQ(player.Open(0, 0), 0);
    ASSERT_EQ(player.Standby(0), 0);
    // A repeat count of 0 means without end.
    player.SetRepeat(0);
    player.SetNotifyTarget(kMainWindow, 0x0111, 1391, 0);
    ASSERT_EQ(player.Start(0), 0);
    // The song lasts 1 x 20 = 20 ms, so this covers about three passes; a song that did not loop
    // would have ended and left status 4.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(player.GetStatus(), 4);
    const int position = player.Control(4, nullptr, 0);
    EXPECT_GE(position, 0);
    // The position starts over with each pass and does not add up across them, so it stays below
    // the 20 ms length.
    EXPECT_LT(position, 20);
    ASSERT_EQ(player.Stop(0), 0);
    EXPECT_EQ(posts.poster.Count(), 0u);
}

TEST_F(SilentEngineTest, StoppingOrDestroyingWhilePlayingReportsNothing)
{
    const std::vector<uint8_t> sequence = OneNote(2);
    const std::vector<uint8_t> image = TunletImage(&sequence);
    for (int round = 0; round < 20; ++round) {
        // On the heap, so that even rounds can destroy the player while it plays; odd rounds stop
        // it first and destroy it at the end of the round.
        auto player = std::make_unique<CZrSoundPlayer>();
        ASSERT_EQ(player->SelectDevice(11, Settings(2)), 1);
        ASSERT_EQ(player->Create(1), 0);
        ASSERT_EQ(player->Load(image.data(), int(image.size()), 1, nullptr, nullptr), 0);
        ASSERT_EQ(player->Open(0, 0), 0);
        ASSERT_EQ(player->Standby(0), 0);
        player->SetNotifyTarget(kMainWindow, 0x0111, 1391, 0);
        ASSERT_EQ(player->Start(0), 0);
        if (round % 2)
            player->Stop(0);
        else
            player.reset(); // stops, closes and releases the engine
        // Whatever raced with the end posted at most once per start.
        EXPECT_LE(posts.poster.Count(), std::size_t(round + 1));
    }
}

TEST_F(SilentEngineTest, AnswersTheDeviceStateQuery)
{
    CZrSoundPlayer player;
    ASSERT_EQ(player.SelectDevice(14, Settings(1)), 1);
    // The emulator's engine is terminated after its set-up, and still
    // takes messages.
    EXPECT_EQ(player.GetFirmwareState(), 1);
    uint8_t reply[8] = {};
    // With no reply waiting the read gives -1, not 0.
    EXPECT_EQ(player.ReadEngineMessage(0, reply, 8), -1);
    // A system exclusive message, framed by F0 and F7. The reply expected below differs only in
    // its sixth byte, 08 in place of 07.
    const uint8_t query[] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07, 0x00, 0xF7};
    ASSERT_EQ(player.SendToEngine(query, sizeof query), 0);
    ASSERT_EQ(player.ReadEngineMessage(0, reply, 8), 8);
    const uint8_t expected[8] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x00, 0xF7};
    EXPECT_EQ(0, std::memcmp(reply, expected, 8));
    // A reply is handed out once; reading it empties the queue.
    EXPECT_EQ(player.ReadEngineMessage(0, reply, 8), -1);
    EXPECT_EQ(player.GetDevice()->ZrSound_DeviceControl(3, 0, 0, 0), 0);
}

TEST_F(SilentEngineTest, FirmwareDownloadSucceeds)
{
    CZrPlaySettings s = Settings(1);
    CZrSoundPlayer player;
    ASSERT_EQ(player.SelectDevice(14, s), 1);
    int sleeps = 0;
    // Replaces the real wait, so the download does not hold up the test. It is set after
    // SelectDevice, so only the sleeps that follow are counted.
    player.SetSleepFunction([&](unsigned) { ++sleeps; });
    const uint8_t firmware[16] = {};
    EXPECT_EQ(player.DownloadFirmware(firmware, 16, 0), 1);
    EXPECT_EQ(sleeps, 1);
}
