/*
 * Checks how a scan finds the FM and PCM voices that mono channels play and when it reports too
 * many notes. The scan parses the image, classifies notes on mono channels and, if it found a
 * voice to check, calls the checker; the checker's two result bytes are then held against limits.
 * These depend on the check mode and on the chip mode, contents class and maker from the
 * application services, so each test sets up fake services first. The checker is faked as well,
 * which lets a test choose the counts freely.
 */
#include "formats/smf_voice_usage.h"

#include "core/chunks/byte_stream.h"
#include "fake_app_services.h"
#include "formats/tool_smf_image.h"
#include "smf_test_image.h"

#include <gtest/gtest.h>

using namespace smftest;

namespace {

// Returns preset answers and records how it was called. result1 is held against the FM limit and
// result2 against the PCM limit; neither has to fit the image.
class FakeChecker : public ISongChecker {
public:
    int outcome = 1;
    uint8_t result1 = 0;
    uint8_t result2 = 0;
    int reason = 0;
    uint32_t libraryResult = 0;
    int calls = 0;
    // Starts at -1, which is none of the check modes 0 to 2 used here, so a checker that was not
    // called can be told apart.
    int allVoices = -1;
    int modeCheck = -1;

    // Fills in the outputs on failure too, since the scan reads the reason and the library result
    // when the outcome is 0.
    int RunMaxVoiceCheck(const uint8_t*, std::size_t, int all, int mode, uint8_t& r1, uint8_t& r2, int& why,
                         uint32_t& lib) override
    {
        ++calls;
        allVoices = all;
        modeCheck = mode;
        r1 = result1;
        r2 = result2;
        why = reason;
        lib = libraryResult;
        return outcome;
    }
};

// Type 1 makes a PCM voice and type 0 an FM voice. The bytes are copied out because the stream
// ends with this function.
Bytes VoiceDef(uint8_t msb, uint8_t lsb, uint8_t program, uint8_t key, uint8_t type)
{
    CByteStream out;
    const uint8_t data[16] = {};
    sq::toolsmf::WriteVoiceDefSysEx(out, sq::toolsmf::kFormSong, {msb, lsb, program, key, type}, data, sizeof data);
    return Bytes(out.GetData(), out.GetData() + out.GetPosition());
}

// The low bits of the flags hold the wave format, and 0x20 says that more pieces follow: 0x22 is
// format 2 with more to come.
Bytes WavePiece(uint8_t flags)
{
    CByteStream out;
    const uint8_t data[4] = {1, 2, 3, 4};
    sq::toolsmf::WriteWaveDataSysEx(out, 1, flags, 8000, data, sizeof data);
    return Bytes(out.GetData(), out.GetData() + out.GetPosition());
}

// A mono channel `ch` with the given bank and program, then one note.
Bytes MonoNote(int ch, int msb, int lsb, int program, int key, std::vector<Ev> before = {})
{
    // Voice definitions passed in go first, so they are known before the note that is looked up.
    std::vector<Ev> events = before;
    // Controller 126 with value 1 makes the channel mono. With value 0, as in the first test, the
    // scan finds nothing to check.
    events.push_back({0, Control(ch, 126, 1)});
    events.push_back({0, Control(ch, 0, msb)});
    events.push_back({0, Control(ch, 32, lsb)});
    events.push_back({0, Program(ch, program)});
    events.push_back({10, NoteOn(ch, key)});
    events.push_back({10, NoteOff(ch, key)});
    events.push_back({0, EndOfTrack()});
    Bytes track;
    for (const Ev& e : events) {
        PutVlq(track, e.delta);
        track.insert(track.end(), e.bytes.begin(), e.bytes.end());
    }
    return Smf({track});
}

struct ScanResult {
    int result;
    uint32_t reason;
    uint32_t flags;
    uint32_t formats;
};

ScanResult Scan(const Bytes& image, ISongChecker* checker, int checkMode = 0)
{
    CSmfVoiceUsage usage;
    ScanResult r{};
    // A value no test expects, so a scan that fails to write the reason shows up.
    r.reason = 99;
    r.result = usage.Scan(image.data(), image.size(), checkMode, &r.reason, checker);
    r.flags = usage.GetResultFlags();
    r.formats = usage.GetStreamPcmFormats();
    return r;
}

constexpr uint32_t kMono = CSmfVoiceUsage::kMonoModeUsed;
constexpr uint32_t kAccepted = CSmfVoiceUsage::kCheckerAccepted;
constexpr uint32_t kOver = CSmfVoiceUsage::kLimitExceeded;

} // namespace

TEST(SmfVoiceUsage, WithoutMonoChannelsNothingIsChecked)
{
    ScopedFakeServices services;
    FakeChecker checker;
    const ScanResult r = Scan(Smf0({{0, Control(0, 126, 0)}, {0, NoteOn(0, 60)}, {10, NoteOff(0, 60)}, {0, EndOfTrack()}}),
                              &checker);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(r.reason, 0u);
    EXPECT_EQ(checker.calls, 0);
    // The busy dialog was shown and closed.
    EXPECT_EQ(services.app.busyModes, std::vector<int>{5});
    EXPECT_EQ(services.app.busyOpen, 0);
}

TEST(SmfVoiceUsage, ClassifiesTheFirstNoteOfAMonoChannelAsFmOrPcm)
{
    ScopedFakeServices services;
    // The PCM limit holds in ZR-3 only; in another mode the PCM probe below could not tell PCM
    // from anything else.
    services.app.zrMode = chip::kZr3;
    enum Use { kNeither, kFm, kPcm, kBoth };
    struct Case {
        const char* what;
        Bytes image;
        Use use;
    };
    // Arguments are bank MSB and LSB, program, key and type. The melody voices leave the key at 0,
    // while the drum voice belongs to key 40 alone.
    const Bytes pcmMelody = VoiceDef(0x7C, 1, 5, 0, 1);
    const Bytes fmMelody = VoiceDef(0x7C, 1, 5, 0, 0);
    const Bytes pcmDrum = VoiceDef(0x7D, 0, 3, 40, 1);
    // The same key can differ by bank: key 36 is PCM in the drum kit on channel 9 but FM on
    // channel 4, and key 52 is FM in the kit but PCM in user drum program 10. Those need no voice
    // definition in the image. User melody LSB 1 and user drum program 3 do: the definition must
    // match the program, and for drums the key as well, or the note counts as neither.
    const Case cases[] = {
        {"drum kit, key 36", MonoNote(9, 0, 0, 0, 36), kPcm},
        {"drum kit, key 37", MonoNote(9, 0, 0, 0, 37), kFm},
        {"drum kit, key 70", MonoNote(9, 0, 0, 0, 70), kFm},
        {"drum kit, key 52", MonoNote(9, 0, 0, 0, 52), kFm},
        {"bank 0 on another channel", MonoNote(4, 0, 0, 0, 36), kFm},
        {"user drum program 10, key 52", MonoNote(4, 0x7D, 0, 10, 52), kPcm},
        {"user drum program 10, key 53", MonoNote(4, 0x7D, 0, 10, 53), kFm},
        {"user melody LSB 10", MonoNote(1, 0x7C, 10, 5, 60), kFm},
        {"user melody PCM voice", MonoNote(1, 0x7C, 1, 5, 60, {{0, pcmMelody}}), kPcm},
        {"user melody both", MonoNote(1, 0x7C, 1, 5, 60, {{0, pcmMelody}, {0, fmMelody}}), kBoth},
        {"user melody without a voice", MonoNote(1, 0x7C, 1, 6, 60, {{0, pcmMelody}}), kNeither},
        {"user drum PCM voice on its key", MonoNote(1, 0x7D, 0, 3, 40, {{0, pcmDrum}}), kPcm},
        {"user drum PCM voice on another key", MonoNote(1, 0x7D, 0, 3, 41, {{0, pcmDrum}}), kNeither},
        {"another bank", MonoNote(1, 0x30, 0, 3, 41), kNeither},
    };
    for (const Case& c : cases) {
        // Result byte 1 over the FM limit tells FM, result byte 2 over the PCM
        // limit tells PCM.
        FakeChecker fmProbe;
        fmProbe.result1 = 17;
        const ScanResult fm = Scan(c.image, &fmProbe);
        FakeChecker pcmProbe;
        pcmProbe.result2 = 9;
        const ScanResult pcm = Scan(c.image, &pcmProbe);
        // A limit applies to the kinds of voice that the image uses. For a PCM note the FM probe's
        // 17 raises no flag, while the PCM probe's 9 does. With neither kind the checker is not
        // called, and the mono flag stands alone.
        const bool checked = c.use != kNeither;
        EXPECT_EQ(fmProbe.calls, checked ? 1 : 0) << c.what;
        EXPECT_EQ(fm.flags, kMono | (checked ? kAccepted : 0) | (c.use == kFm || c.use == kBoth ? kOver : 0)) << c.what;
        EXPECT_EQ(pcm.flags, kMono | (checked ? kAccepted : 0) | (c.use == kPcm || c.use == kBoth ? kOver : 0)) << c.what;
        EXPECT_EQ(fm.result, 1) << c.what;
    }
}

TEST(SmfVoiceUsage, OnlyTheFirstNoteAfterAProgramChangeIsClassified)
{
    ScopedFakeServices services;
    services.app.zrMode = chip::kZr3;
    // Key 37 (FM) comes first, the PCM key 36 after it is not looked at.
    const Bytes image = Smf0({{0, Control(9, 126, 1)}, {0, NoteOn(9, 37)}, {10, NoteOn(9, 36)}, {0, EndOfTrack()}});
    FakeChecker probe;
    // Over the PCM limit, so kLimitExceeded would appear if key 36 had been counted. It is missing
    // in the first scan and appears in the second.
    probe.result2 = 9;
    EXPECT_EQ(Scan(image, &probe).flags, kMono | kAccepted);
    // A program change makes the next note count again.
    const Bytes again = Smf0({{0, Control(9, 126, 1)}, {0, NoteOn(9, 37)}, {10, Program(9, 0)}, {0, NoteOn(9, 36)},
                              {0, EndOfTrack()}});
    EXPECT_EQ(Scan(again, &probe).flags, kMono | kAccepted | kOver);
}

TEST(SmfVoiceUsage, AppliesTheLimitsByChipModeAndCheckMode)
{
    ScopedFakeServices services;
    struct Case {
        const char* what;
        ChipMode zrMode;
        ContentsClass contentsClass;
        int makerId, checkMode;
        uint8_t result1, result2;
        bool over;
    };
    // In ZR-3 the highest FM count allowed is 16 in mode 0 and 32 in mode 1, and mode 2 lets even
    // 200 pass. In ZR-5 a count of 17 is too many for maker 2 with class 1 or 7; another maker or
    // class 9 lets it pass.
    const Case cases[] = {
        {"ZR-3, mode 0, 16 FM notes", chip::kZr3, contents::kClass9, 1, 0, 16, 0, false},
        {"ZR-3, mode 0, 17 FM notes", chip::kZr3, contents::kClass9, 1, 0, 17, 0, true},
        {"ZR-3, mode 1, 32 FM notes", chip::kZr3, contents::kClass9, 1, 1, 32, 0, false},
        {"ZR-3, mode 1, 33 FM notes", chip::kZr3, contents::kClass9, 1, 1, 33, 0, true},
        {"ZR-3, mode 2 checks no FM", chip::kZr3, contents::kClass9, 1, 2, 200, 0, false},
        {"ZR-5 class 1 maker 2", chip::kZr5, contents::kClass1, 2, 0, 17, 0, true},
        {"ZR-5 class 7 maker 2", chip::kZr5, contents::kClass7, 2, 0, 17, 0, true},
        {"ZR-5 class 7 maker 1", chip::kZr5, contents::kClass7, 1, 0, 17, 0, false},
        {"ZR-5 class 9 maker 2", chip::kZr5, contents::kClass9, 2, 0, 17, 0, false},
    };
    const Bytes fmImage = MonoNote(0, 0, 0, 0, 60);
    for (const Case& c : cases) {
        // The fake services keep their values between scans, so each case sets all three.
        services.app.zrMode = c.zrMode;
        services.app.contentsClass = c.contentsClass;
        services.app.makerId = c.makerId;
        FakeChecker checker;
        checker.result1 = c.result1;
        checker.result2 = c.result2;
        const ScanResult r = Scan(fmImage, &checker, c.checkMode);
        EXPECT_EQ(r.result, 1) << c.what;
        EXPECT_EQ(r.flags, kMono | kAccepted | (c.over ? kOver : 0)) << c.what;
        // The check mode is handed on to the checker as its first number; the second is 0 in all
        // these cases.
        EXPECT_EQ(checker.allVoices, c.checkMode) << c.what;
        EXPECT_EQ(checker.modeCheck, 0) << c.what;
    }
    // The PCM limit holds in ZR-3 only, in check modes 0 and 1.
    const Bytes pcmImage = MonoNote(9, 0, 0, 0, 36);
    // These are settings under which ZR-5 does limit FM, so the missing flag shows that PCM has no
    // limit there.
    services.app.zrMode = chip::kZr5;
    services.app.contentsClass = contents::kClass1;
    services.app.makerId = 2;
    FakeChecker checker;
    checker.result2 = 9;
    EXPECT_EQ(Scan(pcmImage, &checker).flags, kMono | kAccepted);
    services.app.zrMode = chip::kZr3;
    EXPECT_EQ(Scan(pcmImage, &checker, 2).flags, kMono | kAccepted);
    EXPECT_EQ(Scan(pcmImage, &checker, 1).flags, kMono | kAccepted | kOver);
}

TEST(SmfVoiceUsage, ReportsWhatTheCheckerCouldNotDo)
{
    ScopedFakeServices services;
    const Bytes image = MonoNote(0, 0, 0, 0, 60);
    struct Case {
        const char* what;
        int reason;
        uint32_t libraryResult;
        int result;
        uint32_t reasonOut;
        uint32_t flags;
    };
    // A library result other than 0 comes first: the scan succeeds and sets the limit flag, and
    // for 0x80000005 it also passes the value on as the reason. With a library result of 0 the
    // scan fails and the checker's reason counts: 3 stays 3, 5 becomes 1 and 0 stays 0.
    const Case cases[] = {
        {"an error result", 0, 0x80000005u, 1, 0x80000005u, kMono | CSmfVoiceUsage::kCheckerError | kOver},
        {"another result", 0, 7, 1, 0, kMono | CSmfVoiceUsage::kCheckerOtherResult | kOver},
        {"no result", 0, 0, 0, 0, kMono},
        {"a missing checker", 3, 0, 0, 3, kMono},
        {"another failure", 5, 0, 0, 1, kMono},
    };
    for (const Case& c : cases) {
        FakeChecker checker;
        // The result bytes stay 0, so the limit flag in the first two cases comes from the library
        // result and not from a count.
        checker.outcome = 0;
        checker.reason = c.reason;
        checker.libraryResult = c.libraryResult;
        const ScanResult r = Scan(image, &checker);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.reason, c.reasonOut) << c.what;
        EXPECT_EQ(r.flags, c.flags) << c.what;
    }
    // No checker at all counts as a missing one.
    const ScanResult r = Scan(image, nullptr);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.reason, 3u);
}

TEST(SmfVoiceUsage, NotesEightBitStreamWavesAndPassesImagesItCannotParse)
{
    ScopedFakeServices services;
    // Format 2 in a piece that says more follow still counts.
    ScanResult r = Scan(Smf0({{0, WavePiece(0x22)}, {0, WavePiece(0x03)}, {0, EndOfTrack()}}), nullptr);
    // A null checker does no harm here: no channel is mono, so it is not needed.
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.formats, CSmfVoiceUsage::kStreamPcmFormat2 | CSmfVoiceUsage::kStreamPcmFormat3);
    r = Scan(Smf0({{0, WavePiece(0x01)}, {0, WavePiece(0x24)}, {0, EndOfTrack()}}), nullptr);
    // Formats 1 and 4 leave no mark; 0x24 is format 4 with more pieces to come.
    EXPECT_EQ(r.formats, 0u);

    // Running status does not parse: the image goes unchecked.
    FakeChecker checker;
    r = Scan(Smf0({{0, Control(0, 126, 1)}, {0, {0x00, 0x10}}, {0, NoteOn(0, 60)}, {0, EndOfTrack()}}), &checker);
    EXPECT_EQ(r.result, 1);
    // Reason 2 tells an image that did not parse from one that was checked, although both return
    // 1. The mono switch stands before the fault, yet no flag is set.
    EXPECT_EQ(r.reason, 2u);
    EXPECT_EQ(r.flags, 0u);
    EXPECT_EQ(checker.calls, 0);
}
