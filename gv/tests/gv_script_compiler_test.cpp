/*
 * Checks the path from a script text to its length in milliseconds, along with the delta-time
 * coding that the events use. The table tests go through Measure, which hands a text to a compiler
 * and then asks for the duration, while one test drives MeasureGvScriptWithCore on a fake core to
 * produce failures on demand. The expected times are multiples of 20 ms, the length of one tick.
 * Output variables often start at an odd value, so a test can tell a result that was written from
 * one left alone.
 */
#include "gv/gv_delta_time.h"
#include "gv/gv_script_compiler.h"
#include "gv/gv_script_source.h"

#include "support/sjis.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Only the body goes through Sjis, so the four header bytes stay plain ASCII and each kana adds
// two bytes.
std::string Kana(const std::string& body) { return "GV#J" + Sjis(body); }

struct Measured {
    uint32_t result;
    uint32_t ms;
};

// Returns the first non-zero result of the two stages. The 12345 in ms survives unless GetDuration
// writes over it, which lets callers check that a failure leaves the output untouched.
Measured Measure(uint32_t format, const std::string& text)
{
    CGVScriptCompiler compiler;
    Measured m{compiler.SetScript(format, text.c_str(), static_cast<int>(text.size()), 100), 12345};
    if (m.result == 0) m.result = compiler.GetDuration(&m.ms);
    return m;
}

// A scripted core: each GetNext hands out the next prepared event, or the
// prepared result when it is not an event.
struct FakeCore {
    // The core entry holds plain function pointers without a context argument, so the fake keeps
    // its state in statics. That state outlives a test case.
    static inline int32_t initResult = 0;
    static inline int32_t setResult = 0;
    static inline std::deque<std::vector<uint8_t>> events;  // empty vector: return 0
    static inline int32_t afterEvents = 0;

    static int32_t Initialize(int32_t) { return initResult; }
    static int32_t SetScript(const char*, uint32_t, int32_t) { return setResult; }
    static int32_t Terminate() { return 0; }
    // The capacity is ignored, so prepared events must be short enough for the caller's buffer.
    static int32_t GetNext(uint8_t* buffer, uint32_t, int32_t)
    {
        if (events.empty()) return afterEvents;
        // Copied, not referenced, because pop_front destroys the element before its bytes are
        // used.
        const std::vector<uint8_t> e = events.front();
        events.pop_front();
        std::copy(e.begin(), e.end(), buffer);
        return static_cast<int32_t>(e.size());
    }
    static void Reset()
    {
        initResult = setResult = afterEvents = 0;
        events.clear();
    }
};

constexpr GvScriptCoreEntry kFake = {FakeCore::Initialize, FakeCore::SetScript, FakeCore::GetNext, FakeCore::Terminate};

} // namespace

TEST(GvDeltaTimeTest, DeltasReadAndWriteInOneToThreeBytes)
{
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t value;
        int count;
    };
    // Seven bits per byte, high group first, and a clear bit 7 ends the value: {0x81, 0x00} is 1 *
    // 128 + 0 = 128. The 0xFF after 0x7F shows that reading stops at the ending byte.
    const Case cases[] = {
        {{0x00}, 0, 1},
        {{0x7F, 0xFF}, 127, 1},
        {{0x81, 0x00}, 128, 2},
        {{0xFF, 0x7F}, 0x3FFF, 2},
        {{0x81, 0x80, 0x00}, 0x4000, 3},
        {{0xFF, 0xFF, 0x7F}, 0x1FFFFF, 3},
        {{0x80, 0x80, 0x80}, kGvDeltaInvalid, 0},  // a third byte with bit 7 set
        {{0x80, 0x80}, kGvDeltaInvalid, 0},        // the bytes end first
        {{}, kGvDeltaInvalid, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1 so that a count of 0 proves the reader stored it on failure too.
        int count = -1;
        EXPECT_EQ(ReadGvDeltaTime(c.bytes.data(), c.bytes.size(), &count), c.value);
        EXPECT_EQ(count, c.count);
    }
    // The values lie on both sides of each step in length: 127 takes one byte, 128 two, 0x4000
    // three.
    for (uint32_t v : {0u, 127u, 128u, 0x3FFFu, 0x4000u, 0x1FFFFFu}) {
        uint8_t b[3];
        const int n = WriteGvDeltaTime(v, b);
        int count = 0;
        // Three bytes are offered even when fewer were written; the reader must stop at the ending
        // byte and not use the rest.
        EXPECT_EQ(ReadGvDeltaTime(b, 3, &count), v);
        EXPECT_EQ(count, n);
    }
    uint8_t b[3];
    // A value beyond three bytes is clamped to 0x1FFFFF instead of losing its high bits.
    EXPECT_EQ(WriteGvDeltaTime(0x200000, b), 3);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 3), (std::vector<uint8_t>{0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(GvMsToTicks(0), 0u);
    EXPECT_EQ(GvMsToTicks(1), 1u);
    EXPECT_EQ(GvMsToTicks(20), 1u);
    EXPECT_EQ(GvMsToTicks(21), 2u);
    // 4294967295 / 20 is 214748364.75, rounded up. Adding 19 in 32 bits before dividing would wrap
    // and give a tiny result.
    EXPECT_EQ(GvMsToTicks(0xFFFFFFFF), 214748365u);
}

TEST(GvScriptCompilerTest, ResultsOfFormatCodesAndTexts)
{
    struct Case {
        uint32_t format;
        std::string text;
        uint32_t result;
        uint32_t ms;  // 12345: untouched
    };
    // 0xF2000000 measures like 0x52000000 although bits 31 and 29 are set as well, but 0x42000000,
    // with bit 28 clear, is a bad family.
    const Case cases[] = {
        {0x52100000, Kana("か"), 0, 160},
        {0x52000000, Kana("か"), 0, 160},
        {0xF2000000, Kana("か"), 0, 160},
        {0x42000000, Kana("か"), kGvMeasureBadFamily, 12345},
        {0x52200000, Kana("か"), kGvMeasureBadVariant, 12345},
        {0x56000000, Kana("か"), kGvMeasureBadLanguage, 12345},
        {0x54000000, "GV#Gka", kGvMeasureBadLanguage, 12345},
        {0x52100000, "GV#J", kGvMeasureNoEvent, 12345},
        {0x52100000, "GV#", kGvMeasureRefused, 12345},
        {0x52100000, "GV#K", kGvMeasureRefused, 12345},
        {0x52100000, "", kGvMeasureRefused, 12345},
        // Each language has its own core, which wants its own header.
        {0x53100000, Kana("か"), kGvMeasureRefused, 12345},
        {0x53100000, "GV#K\xB0\xA1", 0, 260},
        {0x55100000, "GV#Cba1", 0, 240},
        {0x55100000, "GV#Cba1-", 0, 480},
        {0x55000000, "GV#C", kGvMeasureNoEvent, 12345},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format << " " << c.text);
        const Measured m = Measure(c.format, c.text);
        EXPECT_EQ(m.result, c.result);
        EXPECT_EQ(m.ms, c.ms);
    }
}

TEST(GvScriptCompilerTest, AFormatWithoutAMeasurableLanguageMeasuresNothing)
{
    CGVScriptCompiler compiler;
    uint32_t ms = 5;
    // Without a usable language the call succeeds and writes 0, and a refused SetScript leads to
    // the same state. The language's own compiler below reports missing text instead.
    EXPECT_EQ(compiler.GetDuration(&ms), 0u);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(compiler.SetScript(0x54000000, "GV#Gka", 6, 100), kGvMeasureBadLanguage);
    ms = 5;
    EXPECT_EQ(compiler.GetDuration(&ms), 0u);
    EXPECT_EQ(ms, 0u);

    CGVScriptCompilerJ japanese;
    EXPECT_EQ(japanese.MeasureDuration(&ms), kGvMeasureNoText);
}

TEST(GvScriptCompilerTest, MeasuringTwiceGivesTheSameDuration)
{
    const std::string text = Kana("C3か、V5きゃー。");
    CGVScriptCompiler compiler;
    ASSERT_EQ(compiler.SetScript(0x52100000, text.c_str(), static_cast<int>(text.size()), 100), 0u);
    uint32_t first = 0, second = 0;
    ASSERT_EQ(compiler.GetDuration(&first), 0u);
    // A second pass has to begin at the start of the text again, not where the first one left the
    // core.
    ASSERT_EQ(compiler.GetDuration(&second), 0u);
    EXPECT_EQ(first, 1160u);  // 360 + 400 + 400 ms, a tick each rounded up
    EXPECT_EQ(first, second);
}

TEST(GvScriptCompilerTest, TheLongestMeasurableScriptAndOneTickMore)
{
    // Each "." with "S00" rests 2400 ms (120 ticks) and ends a segment.
    std::string text = "GV#JS00";
    // 873 * 120 + 96 + 1 = 104857 ticks, or 2097140 ms. That is the last multiple of 20 within
    // 0x1FFFFF (2097151); one tick more gives 2097160.
    for (int i = 0; i < 873; ++i) text += '.';
    text += "S12.";  // 96 ticks
    text += "S59,";  // 1 tick
    Measured m = Measure(0x52100000, text);
    EXPECT_EQ(m.result, 0u);
    EXPECT_EQ(m.ms, 2097140u);  // 104857 ticks
    m = Measure(0x52100000, text + ",");
    EXPECT_EQ(m.result, kGvMeasureTooLong);
    EXPECT_EQ(m.ms, 12345u);
}

TEST(GvScriptCompilerTest, OnlyTheGivenLengthOfATextIsCopied)
{
    const std::string text = Kana("かかか");
    // A length that stops inside the text: only those bytes are measured.
    CGVScriptCompiler compiler;
    // Six bytes are the header and one two-byte kana.
    ASSERT_EQ(compiler.SetScript(0x52100000, text.c_str(), 6, 100), 0u);
    uint32_t ms = 0;
    ASSERT_EQ(compiler.GetDuration(&ms), 0u);
    EXPECT_EQ(ms, 160u);
    // A terminator inside the length ends the copy.
    const std::string cut = Kana("か") + '\0' + Sjis("か");
    // The length of 9 reaches past the terminator to the second kana, yet only the first one's 160
    // ms count.
    ASSERT_EQ(compiler.SetScript(0x52100000, cut.data(), static_cast<int>(cut.size()), 100), 0u);
    ASSERT_EQ(compiler.GetDuration(&ms), 0u);
    EXPECT_EQ(ms, 160u);

    CGVScriptSource source;
    EXPECT_EQ(source.Set(0x52100000, text.c_str(), 6), 1);
    ASSERT_TRUE(source.GetDuration(&ms));
    EXPECT_EQ(ms, 160u);
}

TEST(GvScriptCompilerTest, FailuresOfTheCoreBecomeResultsAndNeverAPartialSum)
{
    struct Case {
        const char* what;
        int32_t init, set;
        std::vector<std::vector<uint8_t>> events;
        int32_t after;
        uint32_t result;
        uint32_t ms;
    };
    const std::vector<uint8_t> end8 = {8, 0xFF, 0};
    // The first row adds 0 + 128 + 8 = 136 ticks. The same core failure gives kGvMeasureNoEvent
    // before any event but kGvMeasureCoreFailed after one, and the 8 ticks already read are then
    // dropped.
    const Case cases[] = {
        {"sums every delta", 0, 0, {{0, 0xB0, 0x16, 1}, {0x81, 0x00, 0xFF, 0}, end8}, 0, 0, 136 * 20},
        {"open fails", -1, 0, {end8}, 0, kGvMeasureCoreAbsent, 0},
        {"text refused", 0, -5, {end8}, 0, kGvMeasureRefused, 0},
        {"no event", 0, 0, {}, 0, kGvMeasureNoEvent, 0},
        {"first event fails", 0, 0, {}, -3, kGvMeasureNoEvent, 0},
        {"first delta invalid", 0, 0, {{0x80, 0x80, 0x80, 0xFF}}, 0, kGvMeasureBadDelta, 0},
        {"later delta invalid", 0, 0, {end8, {0x80, 0x80, 0x80, 0xFF}}, 0, kGvMeasureBadDelta, 0},
        {"later event fails", 0, 0, {end8}, -3, kGvMeasureCoreFailed, 0},
        {"core error later", 0, 0, {end8}, -1, kGvMeasureCoreFailed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows that fail at opening or at the text leave their events queued in the statics.
        FakeCore::Reset();
        FakeCore::initResult = c.init;
        FakeCore::setResult = c.set;
        FakeCore::events.assign(c.events.begin(), c.events.end());
        FakeCore::afterEvents = c.after;
        uint32_t ms = 0;
        EXPECT_EQ(MeasureGvScriptWithCore(kFake, "GV#J", 4, &ms), c.result);
        EXPECT_EQ(ms, c.ms);
    }
}

// Set answers 1 even for a language that cannot be measured or a null text; the problem shows only
// when GetDuration returns false.
TEST(GvScriptSourceTest, ASourceMeasuresItselfOrSaysItCannot)
{
    CGVScriptSource source;
    uint32_t ms = 7;
    EXPECT_FALSE(source.GetDuration(&ms)) << "no text yet";
    EXPECT_EQ(ms, 0u);

    const std::string text = Kana("かー");
    EXPECT_EQ(source.Set(0x52100000, text.c_str(), static_cast<int>(text.size())), 1);
    ASSERT_TRUE(source.GetDuration(&ms));
    EXPECT_EQ(ms, 320u);

    EXPECT_EQ(source.Set(0x54000000, "GV#Gka", 6), 1);
    EXPECT_FALSE(source.GetDuration(&ms));
    // The 320 from the previous text must be overwritten with 0, not left standing.
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(source.Set(0x52100000, "GV#J", 4), 1);
    EXPECT_FALSE(source.GetDuration(&ms));
    EXPECT_EQ(source.Set(0x52100000, nullptr, 4), 1);
    EXPECT_FALSE(source.GetDuration(&ms));
}
