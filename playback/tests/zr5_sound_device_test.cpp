/*
 * Drives CZr5SoundDevice against a fake engine library that logs the calls reaching it as text, so
 * a test can compare whole call sequences. ApplySettings comes before Load, because the settings
 * type picks the rate, the sub-mode and how much of the start-up sequence Load runs. Messages sent
 * through SetMidiMsg also update a mirror inside the device: RAM in use, voice slots, wave
 * counters and settings. The later tests check that mirror through accepted, refused, short and
 * out-of-range messages, and across Terminate. The message builders below pack their data as the
 * device expects to unpack it.
 */
#include "playback/zr5_sound_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "playback/sysex_packing.h"
#include "support/fake_engine_control.h"

namespace {

using Lines = std::vector<std::string>;

CZrPlaySettings Settings(int type, int32_t rate = 48000)
{
    CZrPlaySettings s;
    s.SetType(type);
    s.SetOutputRate(rate);
    return s;
}

// Gives the settings block as the fake writes it in its ZrSound_Initialize and ZrSound_Terminate
// lines: two hex digits a byte, with a space before each byte but the first. The buffer of four
// holds the space, the digits and the terminator.
std::string BlockHex(const CZrPlaySettings& s)
{
    const CZrPlaySettings::Block b = s.ToBlock();
    std::string out;
    char buf[4];
    for (std::size_t i = 0; i < b.size(); ++i) {
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
        out += buf;
    }
    return out;
}

// Member order matters: the folder is set before the fake is opened, and the device, declared
// last, is destroyed first, while the folder and the fake are still there for its teardown calls.
class Zr5DeviceTest : public ::testing::Test {
protected:
    ScopedLibraryFolder folder{FakeEngineFolder()};
    FakeEngine fake{"Z5_EmuPellam5.so"};
    CZr5SoundDevice device;

    // Returns void because ASSERT_EQ needs that. A failed assertion leaves this helper, not the
    // test that called it.
    void Load(int kind, const CZrPlaySettings& settings)
    {
        device.ApplySettings(settings);
        ASSERT_EQ(device.Load(kind, 5), 1);
    }
    int32_t Send(std::vector<uint8_t> m) { return device.SetMidiMsg(m.data(), int32_t(m.size())); }
};

// A packed message: header, the data packed, F7.
std::vector<uint8_t> Packed(std::vector<uint8_t> header, const std::vector<uint8_t>& data)
{
    const std::vector<uint8_t> packed = PackSevenBit(data.data(), data.size());
    header.insert(header.end(), packed.begin(), packed.end());
    header.push_back(0xF7);
    return header;
}

// The algorithm sits in the third parameter byte and decides the RAM the voice costs: the mirror
// test counts 16 bytes for algorithm 1 and 30 for algorithm 4.
std::vector<uint8_t> FmVoice(uint8_t program, uint8_t algorithm)
{
    std::vector<uint8_t> params(20, 0);
    params[2] = algorithm;
    return Packed({0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, program, 0x00, 0x00}, params);
}

// The flag is the top bit of parameter byte 15, so it gets through only because the data is
// packed. With the flag set the voice costs 0 bytes, otherwise 14.
std::vector<uint8_t> PcmVoice(uint8_t program, bool noRam)
{
    std::vector<uint8_t> params(20, 0);
    params[15] = noRam ? 0x80 : 0x00;
    return Packed({0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7D, 0x00, program, 0x00, 0x01}, params);
}

// The size is the one before packing, and that is what the mirror counts: 13 bytes travel as 15
// packed bytes and are counted as 14.
std::vector<uint8_t> Wave(uint8_t number, std::size_t bytes)
{
    return Packed({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x03, number, 0x01}, std::vector<uint8_t>(bytes, 0xA5));
}

} // namespace

TEST(Zr5SoundDevice, EmulatorModeByKindAndSettingsType)
{
    // Types 1 and 2 share this table. Kinds 8 to 10 set one high bit over a low part of 6; kind
    // 8's 0x10006 is the 65542 in the initialisation trace below.
    const std::pair<int, int32_t> table[] = {
        {8, 0x10006}, {9, 0x20006}, {10, 0x40006}, {11, 0}, {12, 1}, {13, 2}, {20, 2}, {14, 3},
        {15, 4},      {16, 5},      {17, 6},       {18, 6}, {19, 127}, {21, 7},
    };
    ScopedLibraryFolder folder("/nonexistent-sonquill-folder");
    for (int type : {1, 2}) {
        for (const auto& [kind, mode] : table) {
            CZr5SoundDevice device;
            device.ApplySettings(Settings(type));
            device.Load(kind, 5); // the silent engine stands in
            ASSERT_EQ(device.GetDeviceKind(), kind);
            EXPECT_EQ(device.GetEmulatorMode(), mode) << "kind " << kind << " type " << type;
        }
    }
    // Type 3 gives mode 0 even for kind 8. Applying new settings after Load changes the answer at
    // once, and a type without a mode makes DeviceInitialize fail.
    CZr5SoundDevice device;
    device.ApplySettings(Settings(3));
    device.Load(8, 5);
    EXPECT_EQ(device.GetEmulatorMode(), 0);
    device.ApplySettings(Settings(4));
    EXPECT_EQ(device.GetEmulatorMode(), std::nullopt);
    EXPECT_EQ(device.DeviceInitialize(), -1);
}

// Type 1 replaces the 48000 asked for by 32000 and takes sub-mode 3; types 2 and 3 keep the
// requested rate and take sub-mode 129. No Load is needed for this.
TEST(Zr5SoundDevice, ApplySettingsChoosesSubModeAndRate)
{
    CZr5SoundDevice device;
    device.ApplySettings(Settings(1, 48000));
    EXPECT_EQ(device.GetSubMode(), 3);
    EXPECT_EQ(device.GetOutputRate(), 32000);
    device.ApplySettings(Settings(2, 44100));
    EXPECT_EQ(device.GetSubMode(), 129);
    EXPECT_EQ(device.GetOutputRate(), 44100);
    device.ApplySettings(Settings(3, 22050));
    EXPECT_EQ(device.GetSubMode(), 129);
    EXPECT_EQ(device.GetOutputRate(), 22050);
}

// ZrSound_EmuInitialize gets the rate, the emulator mode and the sub-mode. The four messages after
// ZrSound_Terminate carry the profile byte, mode setting, stream reserve and master volume; 0x64
// is the default volume of 100.
TEST_F(Zr5DeviceTest, EmulatorInitialisationTrace)
{
    const CZrPlaySettings s = Settings(1);
    Load(8, s);
    const std::string block = BlockHex(s);
    EXPECT_EQ(fake.Log(), (Lines{
                              "ZrSound_EmuInitialize(32000,65542,3)",
                              "ZrSound_Initialize(" + block + ")",
                              "ZrSound_DeviceControl(13,0,0,0)",
                              "ZrSound_DeviceControl(21,0,0,0)",
                              "ZrSound_DeviceControl(2,31,0,0)",
                              "ZrSound_DeviceControl(3,0,31,31)",
                              "ZrSound_DeviceControl(4,31,0,0)",
                              "ZrSound_DeviceControl(5,2,0,0)",
                              "ZrSound_DeviceControl(6,0,0,0)",
                              "ZrSound_DeviceControl(8,2,0,0)",
                              "ZrSound_DeviceControl(9,0,0,0)",
                              // sub-mode 3 leaves the engine terminated
                              "ZrSound_Terminate(" + block + ")",
                              "SetMidiMsg(F0 43 79 06 7F 13 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 11 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 07 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7E 09 64 F7)",
                          }));
    // The two flags are separate: the start-up sequence has run to its end, yet the engine is left
    // down.
    EXPECT_FALSE(device.IsEngineInitialized());
    EXPECT_TRUE(device.IsFirstInitializationDone());
}

// Type 2 runs the same sequence with fewer device controls and then calls ZrSound_Initialize a
// second time, so the engine is up when Load returns. Kind 14 gives the mode 3 in the first line.
TEST_F(Zr5DeviceTest, EngineInitialisationTrace)
{
    CZrPlaySettings s = Settings(2, 48000);
    s.SetLanguage(1);
    Load(14, s);
    const std::string block = BlockHex(s);
    EXPECT_EQ(fake.Log(), (Lines{
                              "ZrSound_EmuInitialize(48000,3,129)",
                              "ZrSound_Initialize(" + block + ")",
                              "ZrSound_DeviceControl(13,0,0,0)",
                              // codes 21, 2, 3 and 4 stop at the device
                              "ZrSound_DeviceControl(5,2,0,0)",
                              "ZrSound_DeviceControl(6,0,0,0)",
                              "ZrSound_DeviceControl(8,2,0,0)",
                              "ZrSound_DeviceControl(9,0,0,0)",
                              "ZrSound_Terminate(" + block + ")",
                              "SetMidiMsg(F0 43 79 06 7F 13 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 11 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 07 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7E 09 64 F7)",
                              "ZrSound_Initialize(" + block + ")",
                          }));
    EXPECT_TRUE(device.IsEngineInitialized());

    // Unbind takes the engine down in a fixed order: terminate, the four settings messages again,
    // then ZrSound_EmuTerminate last. It also clears the first-initialisation flag.
    fake.ClearLog();
    device.Unbind();
    EXPECT_EQ(fake.Log(), (Lines{
                              "ZrSound_Terminate(" + block + ")",
                              "SetMidiMsg(F0 43 79 06 7F 13 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 11 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 07 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7E 09 64 F7)",
                              "ZrSound_EmuTerminate()",
                          }));
    EXPECT_FALSE(device.IsFirstInitializationDone());
}

// Type 3 skips ZrSound_Initialize, control 13 and ZrSound_Terminate, and sends just the first two
// settings messages. The mode is 0, where types 1 and 2 would give kind 13 a 2. The device still
// reports the engine as initialised.
TEST_F(Zr5DeviceTest, EngineWithoutSetupTrace)
{
    Load(13, Settings(3, 22050));
    EXPECT_EQ(fake.Log(), (Lines{
                              "ZrSound_EmuInitialize(22050,0,129)",
                              "ZrSound_DeviceControl(5,2,0,0)",
                              "ZrSound_DeviceControl(6,0,0,0)",
                              "ZrSound_DeviceControl(8,2,0,0)",
                              "ZrSound_DeviceControl(9,0,0,0)",
                              "SetMidiMsg(F0 43 79 06 7F 13 00 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 11 00 F7)",
                          }));
    EXPECT_TRUE(device.IsEngineInitialized());
}

// For kind 19 the sequence ends after the first call. The rate of 0 replaces the 32000 that type 1
// would otherwise give, and 127 is the mode from the table above.
TEST_F(Zr5DeviceTest, FirmwareDownloadKindRunsWithoutOutput)
{
    Load(19, Settings(1));
    EXPECT_EQ(fake.Log(), (Lines{"ZrSound_EmuInitialize(0,127,3)"}));
    EXPECT_EQ(device.GetOutputRate(), 0);
    // Before the first initialisation an emulator passes no device control.
    EXPECT_EQ(device.ZrSound_DeviceControl(20, 0, 0, 0), -1);
    EXPECT_EQ(fake.Log().size(), 1u);
}

// The engine's -3 comes back from Load as a plain 0, and the log of two calls shows that no device
// control or message follows the failed one.
TEST_F(Zr5DeviceTest, InitialisationErrorStopsTheSequence)
{
    fake.SetResult("ZrSound_Initialize", -3);
    device.ApplySettings(Settings(2));
    EXPECT_EQ(device.Load(11, 5), 0);
    EXPECT_EQ(fake.Log().size(), 2u); // EmuInitialize, Initialize
    EXPECT_FALSE(device.IsEngineInitialized());
}

// With type 2 the device answers codes 2, 20 and 127 with 0 itself, so a result of 0 does not
// prove that the engine was asked; the log does. Codes 8 and 13 go through.
TEST_F(Zr5DeviceTest, DeviceControlSlotByType)
{
    Load(11, Settings(2));
    fake.ClearLog();
    EXPECT_EQ(device.ZrSound_DeviceControl(2, 1, 0, 0), 0);
    EXPECT_EQ(device.ZrSound_DeviceControl(20, 0, 0, 0), 0);
    EXPECT_EQ(device.ZrSound_DeviceControl(127, 1, 2, 3), 0);
    EXPECT_EQ(device.ZrSound_DeviceControl(8, 1, 0, 0), 0);
    EXPECT_EQ(device.ZrSound_DeviceControl(13, 0, 0, 0), 0);
    EXPECT_EQ(fake.Log(), (Lines{"ZrSound_DeviceControl(8,1,0,0)", "ZrSound_DeviceControl(13,0,0,0)"}));
}

TEST_F(Zr5DeviceTest, SendSettingsCarriesTheProfileByte)
{
    CZrPlaySettings s = Settings(2);
    s.SetChip(1);
    s.SetDeviceProfile(5, 1, 0, 1);
    s.SetModeSetting(5);
    s.SetStreamPcmReserve(2);
    s.SetMasterVolume(90);
    device.ApplySettings(s);
    // Load sends these same messages during start-up, so the log is cleared before SendSettings is
    // called on its own.
    ASSERT_EQ(device.Load(11, 5), 1);
    fake.ClearLog();
    device.SendSettings();
    // kind 5, chip in bit 3, A in bit 4, B in bit 5, C in bit 6
    EXPECT_EQ(fake.Log(), (Lines{
                              "SetMidiMsg(F0 43 79 06 7F 13 5D F7)",
                              "SetMidiMsg(F0 43 79 06 7F 11 05 F7)",
                              "SetMidiMsg(F0 43 79 06 7F 07 02 F7)",
                              "SetMidiMsg(F0 43 79 06 7E 09 5A F7)",
                          }));
}

// What reaches the engine as the load parameter depends on the settings type, the kind and the
// create mode. Either it points to an int the device derives from its profile, or it is the
// caller's own pointer, which is why some checks read the value and others compare addresses.
TEST_F(Zr5DeviceTest, LoadPassesTheProfileOrTheCallersArgument)
{
    int32_t callerValue = 42;
    const uint8_t image[4] = {};
    CZrPlaySettings s = Settings(1);
    s.SetDeviceProfile(0, 0, 1, 1);
    Load(8, s);
    ASSERT_EQ(device.ZrSound_Load(0, image, 4, 1, nullptr, &callerValue), 0);
    int32_t passed;
    std::memcpy(&passed, fake.LastLoadParam(), sizeof passed);
    // With B = 1 and C = 1 this is 2 + 1 = 3, and the caller's 42 is not used.
    EXPECT_EQ(passed, 3); // B << 1 | C

    device.ZrSound_Create(9); // create mode 9 keeps the caller's argument
    ASSERT_EQ(device.ZrSound_Load(0, image, 4, 1, nullptr, &callerValue), 1);
    EXPECT_EQ(fake.LastLoadParam(), &callerValue);

    device.Unbind();
    Load(9, Settings(2));
    ASSERT_GE(device.ZrSound_Load(0, image, 4, 1, nullptr, &callerValue), 0);
    EXPECT_EQ(fake.LastLoadParam(), &callerValue);

    device.Unbind();
    Load(20, Settings(2));
    EXPECT_EQ(device.ZrSound_Load(0, image, 4, 1, nullptr, nullptr), -1);

    // An engine without set-up cannot load for the kinds that take the
    // profile; the other kinds pass the caller's argument.
    CZr5SoundDevice plain;
    plain.ApplySettings(Settings(3));
    ASSERT_EQ(plain.Load(10, 5), 1);
    EXPECT_EQ(plain.ZrSound_Load(0, image, 4, 1, nullptr, nullptr), -1);
    plain.Unbind();
    ASSERT_EQ(plain.Load(11, 5), 1);
    EXPECT_GE(plain.ZrSound_Load(0, image, 4, 1, nullptr, &callerValue), 0);
    EXPECT_EQ(fake.LastLoadParam(), &callerValue);
}

// Code 6 with data handle -1 gets a 0 without the engine being asked, hence the check of the empty
// log. With data handle 0 the fake's own status of 3 comes back.
TEST_F(Zr5DeviceTest, StatusWithoutDataHandleIsAnsweredHere)
{
    Load(11, Settings(2));
    fake.ClearLog();
    EXPECT_EQ(device.ZrSound_Control(0, -1, 6, nullptr, 0), 0);
    EXPECT_TRUE(fake.Log().empty());
    fake.SetStatus(3);
    EXPECT_EQ(device.ZrSound_Control(0, 0, 6, nullptr, 0), 3);
}

// Voices fill the slots from 0 in the order sent, so program 2 lands in slot 1 and program 4 in
// slot 3, even though it costs no RAM.
TEST_F(Zr5DeviceTest, RamMirrorFollowsAcceptedMessages)
{
    Load(11, Settings(2));
    const CZrPlaySettings& s = device.GetSettings();

    Send(Wave(5, 13));
    EXPECT_EQ(device.GetWaveCounter(5), 14u); // rounded up to even
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0C, 3, 0x00, 0x01, 0xF7});
    EXPECT_EQ(device.GetWaveTableCounter(3), 2048u);
    Send(FmVoice(1, 1));
    Send(FmVoice(2, 4));
    Send(PcmVoice(3, false));
    Send(PcmVoice(4, true));
    // The total is 2122. Freeing program 2 leaves 2092, freeing wave 5 leaves 2078 and freeing
    // wave table 3 leaves 30, which is the 16 + 14 checked below.
    EXPECT_EQ(s.GetRamInUse(), 14u + 2048u + 16u + 30u + 14u + 0u);
    EXPECT_EQ(device.GetVoiceSlot(1).ramBytes, 30u);
    EXPECT_EQ(device.GetVoiceSlot(3).program, 4);

    // Freeing by key, by wave number and by wave-table index.
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x02, 0x7C, 0x00, 2, 0x00, 0xF7});
    EXPECT_TRUE(device.GetVoiceSlot(1).IsFree());
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x04, 5, 0xF7});
    EXPECT_EQ(device.GetWaveCounter(5), 0u);
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0D, 3, 0xF7});
    EXPECT_EQ(s.GetRamInUse(), 16u + 14u);
    // A voice no slot holds changes nothing.
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x02, 0x7C, 0x00, 99, 0x00, 0xF7});
    EXPECT_EQ(s.GetRamInUse(), 16u + 14u);

    // A message the engine refuses is not counted.
    fake.SetResult("SetMidiMsg", -1);
    Send(FmVoice(9, 1));
    EXPECT_EQ(s.GetRamInUse(), 16u + 14u);
}

TEST_F(Zr5DeviceTest, RamMirrorIgnoresShortAndOutOfRangeMessages)
{
    Load(11, Settings(2));
    const CZrPlaySettings& s = device.GetSettings();
    // The last two entries unpack to 1 and 3 bytes, too few to reach the algorithm at parameter 2
    // or the RAM flag at parameter 15.
    const std::vector<std::vector<uint8_t>> hostile = {
        {},
        {0xF0},
        {0xF0, 0x43, 0x79, 0x06, 0x7F},
        {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0D, 40, 0xF7},           // wave-table index beyond 31
        {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x0C, 32, 0, 1, 0xF7},     // likewise
        {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x04, 0x80, 0xF7},         // wave number beyond 127
        {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x03, 0x90, 0x01, 0, 0xF7}, // likewise
        {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x02, 0x7C, 0x00, 2},      // key cut short
        {0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, 1, 0, 0}, // no parameters
        {0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, 1, 0, 0, 0x00, 0x01, 0xF7},  // FM: 1 byte
        {0xF0, 0x43, 0x79, 0x07, 0x7F, 0x01, 0x7C, 0x00, 1, 0, 1, 0x00, 1, 2, 3, 0xF7}, // PCM: 3 bytes
    };
    // No refusal is set on the fake, so the device's own length and range checks have to keep the
    // mirror unchanged. The slots are checked as well as the total, because a voice costing 0
    // bytes would take a slot without showing in the sum.
    for (const auto& m : hostile) Send(m);
    EXPECT_EQ(s.GetRamInUse(), 0u);
    for (int i = 0; i < CZr5SoundDevice::kVoiceSlots; ++i) EXPECT_TRUE(device.GetVoiceSlot(i).IsFree());
}

// This is the reverse of SendSettings: the device reads the settings back out of the messages.
// 0x5D splits into kind 5 in the low three bits, chip 1, A 1, B 0 and C 1.
TEST_F(Zr5DeviceTest, RamMirrorUpdatesTheSettings)
{
    Load(11, Settings(2));
    Send({0xF0, 0x43, 0x79, 0x06, 0x7E, 0x09, 77, 0xF7});
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, 2, 0xF7});
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x11, 5, 0xF7});
    Send({0xF0, 0x43, 0x79, 0x06, 0x7F, 0x13, 0x5D, 0xF7});
    const CZrPlaySettings& s = device.GetSettings();
    EXPECT_EQ(s.GetMasterVolume(), 77);
    EXPECT_EQ(s.GetStreamPcmReserve(), 2);
    EXPECT_EQ(s.GetModeSetting(), 5);
    EXPECT_EQ(s.GetProfileKind(), 5);
    EXPECT_EQ(s.GetChip(), 1);
    EXPECT_EQ(s.GetProfileA(), 1);
    EXPECT_EQ(s.GetProfileB(), 0);
    EXPECT_EQ(s.GetProfileC(), 1);
}

// The switch takes effect when Terminate runs. Turning it back on clears nothing by itself, so the
// 16 bytes of the voice are still counted until the next Terminate.
TEST_F(Zr5DeviceTest, TerminateResetsTheMirrorUnlessAskedNotTo)
{
    Load(11, Settings(2));
    Send(FmVoice(1, 1));
    device.SetMirrorReset(false);
    device.Terminate();
    device.SetMirrorReset(true);
    EXPECT_EQ(device.GetSettings().GetRamInUse(), 16u);
    device.Initialize();
    device.Terminate();
    EXPECT_EQ(device.GetSettings().GetRamInUse(), 0u);
    EXPECT_TRUE(device.GetVoiceSlot(0).IsFree());
}

TEST_F(Zr5DeviceTest, RamAvailableUpToTheChipsSize)
{
    // With a reserve of 2 KB, 6144 bytes in use fill the 8192 exactly.
    for (const auto& [inUse, available] : {std::pair{6144u, 1}, std::pair{6145u, 0}}) {
        CZrPlaySettings s = Settings(2);
        s.SetStreamPcmReserve(2);
        s.AddRamInUse(inUse);
        CZr5SoundDevice d;
        // No Load is needed: the answer comes from the settings, and ApplySettings keeps the RAM
        // count they carry.
        d.ApplySettings(s);
        EXPECT_EQ(d.IsRamAvailable(), available) << inUse;
    }
    // The same through the mirror: a wave of 6144 bytes.
    CZrPlaySettings s = Settings(2);
    s.SetStreamPcmReserve(2);
    Load(11, s);
    device.SetMirrorReset(false); // keep what the test sends
    Send(Wave(1, 6144));
    EXPECT_EQ(device.IsRamAvailable(), 1);
    // The voice adds 16 bytes, so 6144 + 16 + 2048 = 8208 goes past 8192.
    Send(FmVoice(1, 1));
    EXPECT_EQ(device.IsRamAvailable(), 0);
}
