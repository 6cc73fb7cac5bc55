// The play images of chip modes 3 and 5 on an outside device (connection 1):
// what is built, how it is converted, and what goes to the device.
#include "app/device_play_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "core/chunks/byte_stream.h"
#include "core/document/zr1_doc.h"
#include "app/tests/support/app_test_support.h"
#include "fake_app_services.h"
#include "fake_image_converter.h"
#include "platform/dynamic_library.h"
#include "platform/tests/support/fake_midi_backend.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "playback/tests/support/fake_playback_host.h"
#include "strings/string_ids.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The output and input names of one device; SetUp expects FindDevice to recognise them as
// kQdlPair.
const char* const kQdlOut = "Tavrin QDL A Driver";
const char* const kQdlIn = "Tavrin QDL Driver";

// The size is compared first, so a message shorter than the prefix gives false and std::equal
// stays inside it.
bool Begins(const Bytes& b, const Bytes& prefix)
{
    return b.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b.begin());
}

// Stands in for the main window: tests set the document and the entered position, and the counters
// show what the play code asked of it.
class FakeFrame : public IPlayImageFrame {
public:
    CZR1Doc* doc = nullptr;
    int offset = 0;
    bool entered = false;
    int clears = 0;
    int profiles = 0;
    CZR1Doc* GetPlayDocument() override { return doc; }
    void SendDeviceProfile() override { ++profiles; }
    int GetPositionEditOffset() const override { return offset; }
    bool IsPositionEntered() const override { return entered; }
    // Drops the entered position as well as counting the call, so a further play in the same test
    // would start without one.
    void ClearPositionEdit() override { ++clears, entered = false, offset = 0; }
    int GetKeyControlValue() const override { return 12; }
    int GetTempoControlValue() const override { return 100; }
    void RefreshControlBar() override {}
    void RefreshReportBar() override { ++reportRefreshes; }
    int reportRefreshes = 0;
};

// What one call of the converter step was given, kept so that tests can check the type, flags and
// buffer size chosen for it.
struct Conversion {
    uint32_t flags;
    uint32_t inputLength;
    uint32_t outputSize;
    int type;
};

// Runs the real play images and MIDI engine against a fake MIDI device on a virtual clock, with
// the building, converting and scanning steps replaced. The steps read songSize, convertedSize and
// wave127 when they are called, so a test can change these after SetUp and before it plays.
class DevicePlayImagesTest : public ::testing::Test {
protected:
    ScopedFakeServices services;
    ScopedFakePoster posts;
    ScopedFakeMidi fake;
    FakePlaybackHost host;
    VirtualClock clock;
    FakeFrame frame;
    std::unique_ptr<CZR1Doc> doc;
    std::unique_ptr<TMidiOutCtrl> engine;
    std::unique_ptr<CDevicePlayImages> images;
    std::vector<Conversion> conversions;
    std::size_t songSize = 100;
    // The number of bytes the converter step tries to write; a smaller output buffer cuts it down.
    std::size_t convertedSize = 60;
    bool wave127 = false;

    void SetUp() override
    {
        services.app.zrMode = chip::kZr5;
        services.app.contentsClass = contents::kClass2;
        InstallPlaybackHost(&host);
        // The fake device and the engine share this clock, so their times agree.
        fake.midi.clock = [this] { return clock.Now(); };
        fake.midi.AddOutput(kQdlOut);
        fake.midi.AddInput(kQdlIn);
        // A device that is always ready and answers the upload's query.
        fake.midi.AddDevice(kQdlOut, kQdlIn, [](const Bytes& sent) {
            if (Begins(sent, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07}))
                return Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x03, 0xF7};
            // The upload's begin message is answered with 7E 01; a message that matches neither
            // prefix gets an empty answer.
            if (Begins(sent, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x00})) return Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x01, 0xF7};
            return Bytes();
        });
        doc = std::make_unique<CZR1Doc>();
        frame.doc = doc.get();
        engine = std::make_unique<TMidiOutCtrl>();
        engine->SetEnvironment(clock.Environment());
        ASSERT_EQ(engine->OpenConnection(1), 1);
        ASSERT_EQ(engine->FindDevice(0), TMidiOutCtrl::kQdlPair);
        images = std::make_unique<CDevicePlayImages>(frame);
        CDevicePlayImages::Steps steps;
        steps.buildSong = [this](CZR1Doc&, CByteStream& out) {
            // Masked to stay below 0x80, so that the bytes look the same after 7-bit packing.
            for (std::size_t i = 0; i < songSize; ++i) out.WriteByte(uint8_t(i & 0x7F));
            return 1;
        };
        steps.buildTunlet = [](CZR1Doc&, std::array<CByteStream*, 4>& parts) {
            // The third part is left empty on purpose, to show that an empty part is neither
            // converted nor sent; the others get ten bytes each.
            for (std::size_t n = 0; n < 4; ++n)
                if (n != 2)
                    for (int i = 0; i < 10; ++i) parts[n]->WriteByte(uint8_t(n));
            return 1;
        };
        steps.convert = [this](CnvParam& param, int type) {
            conversions.push_back({param.flags, param.inputLength, param.outputSize, type});
            // Bounded by the buffer the caller offers, so a convertedSize that is too large cannot
            // write past it.
            const std::size_t n = std::min<std::size_t>(convertedSize, param.outputSize);
            for (std::size_t i = 0; i < n; ++i) param.output[i] = uint8_t(0x10 + (i & 0x3F));
            return uint32_t(n);
        };
        // Reports success with nothing found, so the scan does not affect the outcome of a play.
        steps.scan = [](const uint8_t*, std::size_t, int, uint32_t& flags, uint32_t& pcm) {
            flags = 0, pcm = 0;
            return 1;
        };
        steps.usesWave = [this](CZR1Doc&, int waveNo) { return waveNo == 127 && wave127; };
        images->SetSteps(steps);
        // Opening and finding the device come before this, so the tests see only what the play
        // itself sends.
        fake.midi.ClearSent();
        // These are globals that outlive a test, so each test starts by resetting them.
        g_forceRebuild = 0;
        g_repeatOn = 0;
    }
    void TearDown() override
    {
        // The engine goes while the host is still installed; the host is a member of this fixture,
        // so its global pointer must be cleared before it dies.
        engine.reset();
        InstallPlaybackHost(nullptr);
    }
    void Profile(const std::string& key, int value) { services.app.profile["Setting/" + key] = value; }

    // What went out, without the readiness queries.
    std::vector<Bytes> Sent() const
    {
        std::vector<Bytes> out;
        for (const Bytes& b : fake.midi.SentBytes())
            if (!Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07})) out.push_back(b);
        return out;
    }
    // Counts whole messages, not prefixes, among those Sent returns; the readiness query is left
    // out there and has to be counted with ReadyWaits.
    int Count(const Bytes& message) const
    {
        const std::vector<Bytes> sent = Sent();
        return int(std::count(sent.begin(), sent.end(), message));
    }
    int ReadyWaits() const
    {
        int n = 0;
        for (const Bytes& b : fake.midi.SentBytes()) n += Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x07}) ? 1 : 0;
        return n;
    }
};

const Bytes kUploadBegin{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x00, 0xF7};
// The same bytes as the device's answer to kUploadBegin, but Count looks at sent messages, so that
// answer does not raise the count.
const Bytes kUploadEnd{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x01, 0xF7};
const Bytes kStart{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x03, 0x01, 0xF7};

} // namespace

TEST(DevicePlayImageConversion, FlagsTypesAndBuffersFollowTheOutputFormat)
{
    // The low flag byte follows the mode setting, whatever the format.
    for (int format : {0, 2, 3, 4})
        for (auto [setting, bits] : {std::pair{0, 1u}, {1, 3u}, {2, 11u}, {7, 1u}})
            EXPECT_EQ(CDevicePlayImages::SongConversion(format, chip::kZr5, contents::kClass2, 1, setting, 4, false, false, 1).flags & 0xF, bits)
                << "format " << format << " setting " << setting;

    // The factor is how many times the image's length the output buffer must be: with format 3 it
    // is 2, so an image of 3500 bytes gets 7000.
    struct Row {
        int format;
        ChipMode chip;
        int type;
        uint32_t factor;
    };
    for (const Row& r : {Row{0, chip::kZr3, 9, 4}, Row{0, chip::kZr5, 34, 4}, Row{2, chip::kZr3, 7, 7}, Row{2, chip::kZr5, 24, 7}, Row{3, chip::kZr3, 8, 2},
                         Row{3, chip::kZr5, 25, 2}, Row{4, chip::kZr3, 10, 4}, Row{4, chip::kZr5, 26, 4}}) {
        const auto c = CDevicePlayImages::SongConversion(r.format, r.chip, contents::kClass2, 1, 0, 4, false, false, 1);
        EXPECT_EQ(c.type, r.type) << r.format << "/" << r.chip;
        EXPECT_EQ(c.factor, r.factor) << r.format << "/" << r.chip;
    }
    EXPECT_EQ(CDevicePlayImages::SongConversion(1, chip::kZr5, contents::kClass2, 1, 0, 4, false, false, 1).type, -1) << "sent unconverted";

    // Format 3: time base, compression, class 5, GV in chip mode 5.
    auto f3 = [](int ms, bool compressed, ContentsClass cc, ChipMode chipMode, bool gv) {
        return CDevicePlayImages::SongConversion(3, chipMode, cc, 1, 0, ms, compressed, gv, 1).flags;
    };
    // 0x20 for a time base of 4 with 0x01 for mode setting 0. Bases of 5, 10 and 20 raise the
    // first part to 0x30, 0x40 and 0x50; compression then adds 0x80, class 5 adds 0x8000000 and GV
    // adds 0x04.
    EXPECT_EQ(f3(4, false, contents::kClass2, chip::kZr5, false), 0x21u);
    EXPECT_EQ(f3(5, false, contents::kClass2, chip::kZr5, false), 0x31u);
    EXPECT_EQ(f3(10, false, contents::kClass2, chip::kZr5, false), 0x41u);
    EXPECT_EQ(f3(20, false, contents::kClass2, chip::kZr5, false), 0x51u);
    EXPECT_EQ(f3(4, true, contents::kClass2, chip::kZr5, false), 0xA1u);
    EXPECT_EQ(f3(4, false, contents::kClass5, chip::kZr5, false), 0x8000021u);
    EXPECT_EQ(f3(4, false, contents::kClass2, chip::kZr5, true), 0x25u);
    EXPECT_EQ(f3(4, false, contents::kClass2, chip::kZr3, true), 0x21u) << "GV only in chip mode 5";

    // Format 4: the maker picks the type; 13 and 27 take the mobile type.
    EXPECT_EQ(CDevicePlayImages::SongConversion(4, chip::kZr3, contents::kClass6, 2, 0, 4, false, false, 1).type, 18);
    EXPECT_EQ(CDevicePlayImages::SongConversion(4, chip::kZr5, contents::kClass2, 5, 0, 4, false, false, 1).type, 36);
    // The mobile type, the last argument, shows in the high bits: 2 gives 0x400000 and, in the
    // next line, 1 gives 0x200000, each joined by the 0x01 of mode setting 0.
    EXPECT_EQ(CDevicePlayImages::SongConversion(4, chip::kZr5, contents::kClass2, 2, 0, 4, false, false, 2).flags, 0x400001u);
    EXPECT_EQ(CDevicePlayImages::SongConversion(4, chip::kZr3, contents::kClass2, 4, 0, 4, false, false, 1).flags, 0x200001u);
}

TEST_F(DevicePlayImagesTest, ASongIsConvertedUploadedInPiecesAndStartedOnce)
{
    // 7000 converted bytes: one ready wait before the first full piece, the
    // rest without one.
    songSize = 3500;
    // Exactly twice the song's 3500 bytes, so the converted image fills the buffer without being
    // cut.
    convertedSize = 7000;
    doc->SetModified(0);
    // SetModified(0) must also raise mark 2, which tells whether the device's image is out of
    // date; without it the play would have no reason to convert.
    ASSERT_TRUE(doc->IsModified(2));
    ASSERT_EQ(images->PlaySong(*engine), 1);
    ASSERT_EQ(conversions.size(), 1u);
    EXPECT_EQ(conversions[0].type, 25) << "format 3 in chip mode 5";
    EXPECT_EQ(conversions[0].inputLength, 3500u);
    EXPECT_EQ(conversions[0].outputSize, 7000u) << "twice the image";
    EXPECT_EQ(Count(kUploadBegin), 1);
    EXPECT_EQ(Count(kUploadEnd), 1);
    EXPECT_EQ(Count(kStart), 1);
    EXPECT_EQ(ReadyWaits(), 1);
    EXPECT_FALSE(doc->IsModified(2)) << "the device image is current";

    // Played again unedited: nothing converted or uploaded, only the start.
    fake.midi.ClearSent();
    conversions.clear();
    // Mark 2 is clear now, so the image already on the device is used again.
    ASSERT_EQ(images->PlaySong(*engine), 1);
    EXPECT_TRUE(conversions.empty());
    EXPECT_EQ(Count(kUploadBegin), 0);
    EXPECT_EQ(Count(kStart), 1);
}

TEST_F(DevicePlayImagesTest, OutputFormatOneSendsTheToolImageUnconverted)
{
    Profile("OutputFormat", 1);
    // Small enough for the whole image to go out in one piece.
    songSize = 20;
    doc->SetModified(0);
    ASSERT_EQ(images->PlaySong(*engine), 1);
    EXPECT_TRUE(conversions.empty());
    // The one piece carries the tool image's bytes (packed 7-bit: all below
    // 0x80 here, so they show as they are after the header).
    bool found = false;
    // The byte after 05 tells the kinds of message apart: 00 for the song's data, 7E for commands.
    for (const Bytes& b : Sent())
        if (Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x00})) found = true;
    EXPECT_TRUE(found);
}

TEST_F(DevicePlayImagesTest, Wave127RefusesOutsideTheMelodyClasses)
{
    wave127 = true;
    for (auto [cc, refused] : {std::pair{contents::kClass2, true}, {contents::kClass3, true}, {contents::kClass1, false},
                               {contents::kClass6, false}, {contents::kClass7, false}}) {
        services.app.contentsClass = cc;
        services.app.messageIds.clear();
        // Marks the song as changed for each class, since an earlier class that played would have
        // left an image that could be reused without building.
        doc->SetModified(0);
        const int result = images->PlaySong(*engine);
        // The message and the return value are checked together: a refusal must show 7204 and
        // return 0, and a play must do neither.
        const bool shown = std::count(services.app.messageIds.begin(), services.app.messageIds.end(), 7204) > 0;
        EXPECT_EQ(shown, refused) << "class " << cc;
        EXPECT_EQ(result, refused ? 0 : 1) << "class " << cc;
    }
}

TEST_F(DevicePlayImagesTest, TunletPartsGoThroughTheChipModesTunletLibrary)
{
    services.app.contentsClass = contents::kClass4;
    for (auto [mode, type] : {std::pair{chip::kZr3, 20}, {chip::kZr5, 29}}) {
        services.app.zrMode = mode;
        conversions.clear();
        doc->SetModified(0);
        ASSERT_EQ(images->PlayTunlet(*engine), 1) << mode;
        // Without this the loop below would pass with no conversion at all.
        ASSERT_FALSE(conversions.empty()) << mode;
        for (const Conversion& c : conversions) EXPECT_EQ(c.type, type) << mode;
    }
}

TEST_F(DevicePlayImagesTest, TunletSlotsAreClearedLoadedLinkedAndRepeated)
{
    services.app.contentsClass = contents::kClass4;
    services.app.profile["Setting/ZR-3_ModeSetting"] = 1;
    doc->SetModified(0);
    ASSERT_EQ(images->PlayTunlet(*engine), 1);
    ASSERT_EQ(conversions.size(), 3u) << "the three non-empty parts";
    for (const Conversion& c : conversions) {
        EXPECT_EQ(c.type, 29);
        // Mode setting 1 contributes the low bits 0x03, as it does for songs, so 0x50 becomes
        // 0x53.
        EXPECT_EQ(c.flags, 0x53u) << "0x50 with the mode setting's bits";
        // Twice the ten bytes that the build step writes for a part.
        EXPECT_EQ(c.outputSize, 20u);
    }
    std::vector<Bytes> slotMessages;
    // Keeps the slot commands 0x10 to 0x18 and cuts off the five header bytes and the closing F7,
    // so that element 0 of each entry is the command. The stop that goes with a ready wait is
    // dropped, because its number depends on the waits and not on the order under test.
    for (const Bytes& b : Sent())
        // (each ready wait first stops the current slot: 7E 13 slot 2)
        if (Begins(b, {0xF0, 0x43, 0x79, 0x05, 0x7E}) && b.size() > 6 && b[5] >= 0x10 && b[5] <= 0x18 &&
            !(b[5] == 0x13 && b.size() == 9 && b[7] == 2))
            slotMessages.push_back(Bytes(b.begin() + 5, b.end() - 1));
    const std::vector<Bytes> expected = {
        {0x10, 0}, {0x10, 1}, {0x10, 2}, {0x10, 3}, // cleared
        {0x11, 0}, {0x11, 1}, {0x11, 3},            // parts 1, 2, 4 ready
        {0x18, 0, 0x0A},                             // slots 1 and 3 linked to slot 0
        {0x12, 0, 1},                                // repeat off
        {0x13, 0, 3},                                // started from the start
    };
    // The link and repeat messages carry the slot and a value; compare the
    // command bytes and their order.
    ASSERT_GE(slotMessages.size(), expected.size());
    std::vector<uint8_t> commands, wanted;
    for (const Bytes& b : slotMessages) commands.push_back(b[0]);
    for (const Bytes& b : expected) wanted.push_back(b[0]);
    EXPECT_EQ(commands, wanted);
    // Element 7 follows four clears and three ready messages. Its mask has one bit a slot, so
    // slots 1 and 3 give 0x02 and 0x08, together 0x0A; slot 2 has no part and stays out.
    EXPECT_EQ(slotMessages[7].back(), 0x0A) << "the link mask of slots 1 and 3";
    EXPECT_FALSE(doc->IsModified(2));
    for (const Bytes& b : Sent()) {
        // In data messages this byte is the slot counted from 1, so the empty part, index 2 in the
        // build step, would show up as 3.
        if (Begins(b, {0xF0, 0x43, 0x79, 0x05}) && b.size() > 4 && b[4] >= 1 && b[4] <= 4) {
            EXPECT_NE(b[4], 3) << "part 3 was empty: nothing goes to slot 3";
        }
    }
}

TEST_F(DevicePlayImagesTest, WithoutADocumentATunletOnlyStartsItsSlot)
{
    services.app.contentsClass = contents::kClass4;
    // With no document there is nothing to build from, so the play has to rely on what the slot
    // already holds.
    frame.doc = nullptr;
    // A file's image in slot 0 (the Direct Play path), then Play.
    ASSERT_EQ(images->LoadFileTunlet(*engine, Bytes(30, 0x11)), 1);
    // Removes the messages of the load, so the comparison below sees the play alone.
    fake.midi.ClearSent();
    ASSERT_EQ(images->PlayTunlet(*engine), 1);
    EXPECT_TRUE(conversions.empty());
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x13, 0x00, 0x03, 0xF7}}))
        << "only the slot transport, from the start";

    // A position entered: a slot seek first, then "play from the position".
    fake.midi.ClearSent();
    frame.entered = true;
    frame.offset = 1500;
    ASSERT_EQ(images->PlayTunlet(*engine), 1);
    // The entered position is used up by the play and cleared exactly once.
    EXPECT_EQ(frame.clears, 1);
    const std::vector<Bytes> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_TRUE(Begins(sent[0], {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x1A, 0x00})) << "the slot seek";
    // The last value before F7 tells how the slot starts: 01 from the position just sought, where
    // the play above sent 03 for the start.
    EXPECT_EQ(sent[1], (Bytes{0xF0, 0x43, 0x79, 0x05, 0x7E, 0x13, 0x00, 0x01, 0xF7}));
}

// The melody classes' report, through the stand-in melody converter under
// the library's name: its value goes to the song, a report that cannot be
// had is said and a report without the information refuses the play.
TEST_F(DevicePlayImagesTest, TheMelodyConvertersReportGoesToTheSong)
{
    ScopedEnv folder("SONQUILL_BIN_DIR", SQ_FAKE_IMAGE_CNV_DIR);
    Profile("OutputFormat", 4);
    services.app.contentsClass = contents::kClass1;
    // The convert step is left unset here, so the play loads a real library file through
    // SONQUILL_BIN_DIR, unlike the other tests of this fixture.
    CDevicePlayImages::Steps steps; // the program's converter and report
    steps.buildSong = [](CZR1Doc&, CByteStream& out) {
        for (int i = 0; i < 40; ++i) out.WriteByte(uint8_t(i));
        return 1;
    };
    steps.scan = [](const uint8_t*, std::size_t, int, uint32_t& flags, uint32_t& pcm) { return flags = pcm = 0, 1; };
    images->SetSteps(steps);
    const uint8_t report[4] = {0x12, 0x34, 0x56, 0x78};
    int32_t value = 0;
    // Copied byte by byte, so the expected number is these four bytes in the machine's own byte
    // order.
    std::memcpy(&value, report, sizeof value);

    // The two error results differ: 0x80000000 shows a message but still plays, while 0x80000001
    // shows another and refuses. In neither case is a value stored.
    const struct {
        int maker;
        const char* library;
        uint32_t reportResult;
        int played;
        int message; // 0 for none
        bool stored;
    } cases[] = {
        {2, "CnvZR5MLD_N", 0, 1, 0, true},
        {5, "CnvZR5MLD_SS", 0, 1, 0, true},
        {2, "CnvZR5MLD_N", 0x80000000u, 1, msg::kReportFailed, false},
        {5, "CnvZR5MLD_SS", 0x80000001u, 0, msg::kReportInadequate, false},
        {1, "CnvZR5MFi", 0, 1, 0, false}, // other makers ask no report
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library + std::to_string(c.maker));
        services.app.makerId = c.maker;
        services.app.messageIds.clear();
        // Opened from the same path the program uses, so that the state set here is the one its
        // converter works with; it stays loaded until the end of the case.
        platform::DynamicLibrary library(std::string(SQ_FAKE_IMAGE_CNV_DIR) + c.library + ".so");
        const auto state = library.Function<FakeImageCnvStateFn>(FAKE_IMAGE_CNV_STATE_ENTRY);
        ASSERT_NE(state, nullptr);
        *state() = FakeImageCnvState{};
        state()->outputCount = 12;
        state()->reportResult = c.reportResult;
        std::memcpy(state()->report, report, 4);
        // Zeroes the song's report, so a value left by an earlier case cannot pass for one stored
        // by this play.
        doc->SetCnvReportValue(std::array<uint8_t, 4>{}.data());
        frame.reportRefreshes = 0;
        // Forces a new conversion in each case; a reused image would leave callCount at 0.
        doc->SetModified(0);

        EXPECT_EQ(images->PlaySong(*engine), c.played);
        // One call even when the play is refused, so the refusal comes from the report and not
        // from a conversion left out.
        EXPECT_EQ(state()->callCount, 1);
        EXPECT_EQ(state()->reportCalls, c.maker == 1 ? 0 : 1);
        // A report that fails leaves the zero set above untouched.
        EXPECT_EQ(doc->GetConverterReportWord(), c.stored ? value : 0);
        EXPECT_EQ(frame.reportRefreshes, c.stored ? 1 : 0);
        if (c.message)
            EXPECT_EQ(std::count(services.app.messageIds.begin(), services.app.messageIds.end(), c.message), 1);
        else
            EXPECT_TRUE(services.app.messageIds.empty());
    }
}
