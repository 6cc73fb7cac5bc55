#include "gv/gv_script_core_c.h"
#include "gv/gv_script_core_c_tables.h"

#include "support/compiled_events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

const GvScriptCoreEntry kCore = {GVScriptCoreC_Initialize, GVScriptCoreC_SetScript, GVScriptCoreC_GetNext,
                                 GVScriptCoreC_Terminate};

GvCompiled CompileC(const std::string& body, uint32_t capacity = 915)
{
    return CompileWithCore(kCore, "GV#C" + body, capacity);
}

using Points = std::vector<std::pair<int, int>>;

} // namespace

TEST(GvScriptCoreCTest, TheSyllableTableFeedsThePinyinList)
{
    EXPECT_EQ(FindGvPinyin("a", 1), 0u);
    EXPECT_EQ(FindGvPinyin("zhuang", 6), kGvPinyinCount - 1);
    int rForms = 0;
    for (size_t i = 0; i < kGvPinyinCount; ++i) {
        const GvPinyinSyllable& s = kGvPinyin[i];
        SCOPED_TRACE(s.spelling);
        EXPECT_EQ(FindGvPinyin(s.spelling, std::string(s.spelling).size()), i);
        EXPECT_LE(std::string(s.plain).size(), 10u);
        EXPECT_LE(std::string(s.rForm).size(), 10u);
        if (s.rForm[0]) {
            EXPECT_EQ(std::string(s.rForm).back(), '`');
            rForms += std::string(s.spelling) != "e";
        }
    }
    EXPECT_EQ(rForms, 237);

    // The rows whose symbols are fixed.
    struct Row {
        const char* spelling;
        const char* plain;
        const char* rForm;
    };
    for (const Row& r : {Row{"a", "a_\"", "a`"}, Row{"e", "7", "@`"}, Row{"o", "o", "o`"}, Row{"ao", "AU", ""},
                         Row{"bi", "pi", "pi@`"}, Row{"bo", "po", ""}, Row{"ng", "N", ""}, Row{"er", "@`", ""}}) {
        SCOPED_TRACE(r.spelling);
        const GvPinyinSyllable& s = kGvPinyin[FindGvPinyin(r.spelling, std::string(r.spelling).size())];
        EXPECT_STREQ(s.plain, r.plain);
        EXPECT_STREQ(s.rForm, r.rForm);
    }

    const std::vector<std::string> list = GvPinyinSpellings();
    EXPECT_EQ(list.size(), 647u);
    EXPECT_EQ(std::set<std::string>(list.begin(), list.end()).size(), 647u);
    EXPECT_EQ(list.front(), "a");
    for (const char* s : {"huar", "ar", "er", "bir", "e", "zhuang", "chuanr"}) EXPECT_TRUE(IsGvPinyinSpelling(s, std::string(s).size())) << s;
    for (const char* s : {"aor", "bor", "ngr", "err", "r", "ab", "zhuangr", ""}) EXPECT_FALSE(IsGvPinyinSpelling(s, std::string(s).size())) << s;
}

TEST(GvScriptCoreCTest, EntryPointsAnswerTheirErrorsInEveryState)
{
    uint8_t buffer[16];
    GVScriptCoreC_Terminate();
    EXPECT_EQ(GVScriptCoreC_Terminate(), -1);
    EXPECT_EQ(GVScriptCoreC_SetScript("GV#C", 4), -1);
    EXPECT_EQ(GVScriptCoreC_GetNext(buffer, sizeof buffer), -1);
    EXPECT_EQ(GVScriptCoreC_Initialize(21), -2);
    ASSERT_EQ(GVScriptCoreC_Initialize(20), 0);
    EXPECT_EQ(GVScriptCoreC_Initialize(20), -1);
    EXPECT_EQ(GVScriptCoreC_GetNext(buffer, sizeof buffer), 0) << "no text set";
    EXPECT_EQ(GVScriptCoreC_SetScript(nullptr, 4), -2);
    EXPECT_EQ(GVScriptCoreC_SetScript("GV#C", 0), -2);
    EXPECT_EQ(GVScriptCoreC_SetScript("GV#C", 0x80000000u), -2);
    EXPECT_EQ(GVScriptCoreC_SetScript("GV#", 3), -5);
    EXPECT_EQ(GVScriptCoreC_SetScript("GV#J", 4), -5);
    ASSERT_EQ(GVScriptCoreC_SetScript("GV#C", 4), 0);
    EXPECT_EQ(GVScriptCoreC_GetNext(nullptr, 16), -2);
    EXPECT_EQ(GVScriptCoreC_GetNext(buffer, 0), -2);
    EXPECT_EQ(GVScriptCoreC_GetNext(buffer, sizeof buffer), 0) << "a header alone gives no event";
    EXPECT_EQ(GVScriptCoreC_Terminate(), 0);
}

TEST(GvScriptCoreCTest, OneSyllableGivesTheNoteEventAndTheEndEventByteForByte)
{
    const GvCompiled run = CompileC("ba1");
    ASSERT_EQ(run.events.size(), 2u);
    const GvBytes note = {0x00, 0x90, 0x80, 0x59, 0x0C, 0x13, 0x00, 0x04, 'p', 'a', '_', '"', 0x02, 0x00,
                          0x18, 0x50, 0x7F, 0x18, 0x50, 0x02, 0x00, 0x60, 0x7F, 0x60, 0x00};
    EXPECT_EQ(run.events[0], note);
    EXPECT_EQ(run.events[1], (GvBytes{0x0C, 0xFF, 0x00}));
}

TEST(GvScriptCoreCTest, SyllablesSymbolsAndLengths)
{
    struct Case {
        std::string body;
        uint32_t ms;                       // the sum of the deltas
        std::vector<std::string> symbols;  // of the notes
        std::vector<uint32_t> ticks;       // their durations
    };
    const Case cases[] = {
        {"ba1", 240, {"pa_\""}, {12}},
        {"ba1-", 480, {"pa_\""}, {24}},  // an extension repeats the syllable's length
        {"ba1~-", 720, {"pa_\""}, {36}},
        {"ba1 -", 720, {"pa_\""}, {36}},  // the rest between becomes a unit of silence
        {"ba1 ", 440, {"pa_\""}, {12}},
        {"-ba1", 240, {"pa_\""}, {12}},   // an extension before the first syllable adds nothing
        {"zhuang1", 260, {"ts`uAN"}, {13}},
        {"L1ba1", 200, {"pa_\""}, {10}},  // after L1 every syllable lasts 200 ms
        {"L1zhuang1-", 400, {"ts`uAN"}, {20}},
        {"L1ba1L0ba1", 440, {"pa_\"", "pa_\""}, {10, 12}},
        {"S00ba1", 1240, {"pa_\""}, {62}},
        {"S99ba1", 20, {"pa_\""}, {1}},
        {"huar1", 240, {"xua`"}, {12}},   // the r-coloured form of hua
        {"ar1", 260, {"a`"}, {13}},
        {"or1", 200, {"o`"}, {10}},
        {"bir1", 200, {"pi@`"}, {10}},
        {"er1", 280, {"@`"}, {14}},       // er is a plain syllable
        {"ab1", 20, {}, {}},              // no such syllable: only the end event
        {"aor1bor1ngr1err1", 20, {}, {}},  // no r-coloured form
        {"ba5", 20, {}, {}},              // 5 is no tone
        {"ba", 20, {}, {}},
        {"xxxxxxxba1", 240, {"pa_\""}, {12}},  // an eighth letter starts anew
        {"ca1", 220, {"ts_ha_\""}, {11}},      // lower-case c spells a syllable
        {"ba1,ba1", 680, {"pa_\"", "pa_\""}, {12, 12}},
        {"ba1.", 640, {"pa_\""}, {12}},
        {"[ba1]ba1", 240, {"pa_\""}, {12}},
        {"[\xA1]ba1]ba1", 240, {"pa_\""}, {12}},  // a high byte in a comment takes the next byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const GvCompiled run = CompileC(c.body);
        EXPECT_EQ(run.last, 0);
        EXPECT_EQ(SumGvTicks(run) * 20, c.ms);
        std::vector<std::string> symbols;
        std::vector<uint32_t> ticks;
        for (const GvNote& n : GvNotes(run)) {
            symbols.push_back(n.symbol);
            ticks.push_back(n.duration);
        }
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(ticks, c.ticks);
    }
}

TEST(GvScriptCoreCTest, CommandsAreUpperCaseOnly)
{
    std::vector<GvNote> notes = GvNotes(CompileC("C3ca1baC2ba1V5ba1"));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].note, 72);
    EXPECT_EQ(notes[0].symbol, "ts_ha_\"");
    EXPECT_EQ(notes[1].note, 60);  // "ba" without tone is skipped, C2 read normally
    EXPECT_EQ(notes[2].velocity, 127);
    notes = GvNotes(CompileC("v5ba1"));  // "v" spells (no syllable), it commands nothing
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].velocity, 89);
}

TEST(GvScriptCoreCTest, TonesShapeThePitchWithTheirSandhi)
{
    struct Case {
        std::string body;
        size_t note;
        Points pitch;
    };
    const Case cases[] = {
        {"ba3", 0, {{0, -1729}, {93, -3050}, {127, 1818}}},  // a third tone at the end rises
        {"ba3ba1", 0, {{0, -729}, {93, -3050}, {127, -3050}}},
        {"ba3ba3", 0, {{0, -1729}, {93, -3050}, {127, 1818}}},
        {"ba1ba0", 1, {{0, 1800}, {127, -1000}}},
        {"ba2ba0", 1, {{0, 2072}, {127, -1729}}},
        {"ba1ba2", 1, {{0, -924}, {127, 1927}}},
        {"ba3ba4", 0, {{0, -729}, {93, -3050}, {127, -3050}}},
        {"ba3ba4", 1, {{0, 770}, {127, -3486}}},
        {"ba2ba4", 1, {{0, 3770}, {127, -3486}}},
        {"ba0", 0, {{0, 0}, {127, 0}}},
        {"ba1,ba0", 1, {{0, 0}, {127, 0}}},  // a segment starts without previous tone
        {"@ba1ba1ba1", 0, {{0, 1072}, {127, 1072}}},
        {"@ba1ba1ba1", 1, {{0, 3172}, {127, 3172}}},
        {"@ba1ba1ba1", 2, {{0, 1072}, {127, 1072}}},
        {"ba1@ba1", 1, {{0, 2072}, {127, 2072}}},  // a mark after a syllable does nothing
        {"/ba1", 0, {{0, 2072}, {127, 2072}}},     // a reset alone keeps the contour
        {"'ba1", 0, {{0, 0}, {20, 700}, {127, 700}}},  // an accent replaces it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body + " note " + std::to_string(c.note));
        const std::vector<GvNote> notes = GvNotes(CompileC(c.body));
        ASSERT_GT(notes.size(), c.note);
        EXPECT_EQ(notes[c.note].pitch, c.pitch);
    }
}

TEST(GvScriptCoreCTest, UnitsPlaceGapsTildesAndControlsAndPointsReplaceEachOther)
{
    struct Case {
        std::string body;
        size_t note;
        Points volume;
        std::vector<int> tildes;
    };
    const Case cases[] = {
        {"ba1", 0, {{0, 96}, {127, 96}}, {}},
        // Three units: the gap is drawn over the middle one.
        {"ba1 -", 0, {{0, 96}, {42, 96}, {42, 0}, {84, 0}, {84, 96}, {127, 96}}, {}},
        // Two gaps in a row are drawn once over two of four units.
        {"ba1  -", 0, {{0, 96}, {31, 96}, {31, 0}, {95, 0}, {95, 96}, {127, 96}}, {}},
        {"<ba1", 0, {{0, 96}, {64, 97}, {127, 97}}, {}},
        {">ba1", 0, {{0, 96}, {64, 95}, {127, 95}}, {}},
        // A point at time 0 replaces the one before it.
        {"<ba1=ba1", 1, {{0, 96}, {127, 96}}, {}},
        // So does the third point at one time.
        {"<ba1 =-", 0, {{0, 96}, {21, 97}, {42, 97}, {42, 0}, {84, 0}, {84, 96}, {127, 96}}, {}},
        {"ba1~", 0, {{0, 96}, {127, 96}}, {63}},
        {"ba1~~-", 0, {{0, 96}, {127, 96}}, {31, 95}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<GvNote> notes = GvNotes(CompileC(c.body));
        ASSERT_GT(notes.size(), c.note);
        EXPECT_EQ(notes[c.note].volume, c.volume);
        EXPECT_EQ(notes[c.note].tildes, c.tildes);
    }

    // A control between extensions sits at its unit inside the note.
    const GvCompiled run = CompileC("ba1U3-");
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(DecodeGvNote(run.events[0]).duration, 24u);
    EXPECT_EQ(run.events[1], (GvBytes{0x0C, 0xB0, 0x16, 0x03}));
    EXPECT_EQ(run.events[2], (GvBytes{0x0C, 0xFF, 0x00}));
}

TEST(GvScriptCoreCTest, SegmentsEndAtTheirBudgetAndEventsNeedTheirRoom)
{
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "ba1";
    const GvCompiled run = CompileC(forty);
    EXPECT_EQ(GvNotes(run).size(), 40u);
    EXPECT_EQ(GvOtherEvents(run).size(), 2u) << "34 syllables fill the first segment's 100 bytes";

    // A note of four symbol bytes, two pitch and two volume points needs 33.
    EXPECT_EQ(CompileC("ba1", 32).last, -3);
    const GvCompiled fits = CompileC("ba1", 33);
    EXPECT_EQ(fits.last, 0);
    EXPECT_EQ(fits.events.size(), 2u);
}
