#include "gv/gv_delta_time.h"
#include "gv/gv_script_core_j.h"
#include "gv/gv_script_core_j_tables.h"

#include "support/compiled_events.h"
#include "support/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const GvScriptCoreEntry kCore = {GVScriptCoreJ_Initialize, GVScriptCoreJ_SetScript, GVScriptCoreJ_GetNext,
                                 GVScriptCoreJ_Terminate};

// Compiles a script whose body is UTF-8 after the header.
GvCompiled CompileJ(const std::string& body) { return CompileWithCore(kCore, "GV#J" + Sjis(body)); }

using Points = std::vector<std::pair<int, int>>;

} // namespace

TEST(GvScriptCoreJTest, TablesHoldEveryKanaAloneAndItsShiftJisSpelling)
{
    int singles = 0;
    for (size_t i = 0; i < kGvPhonemeCount; ++i) {
        ASSERT_NE(kGvPhonemes[i].spelling, nullptr);
        size_t bytes = 0;
        const uint8_t* spelling = GetGvPhonemeSpelling(static_cast<uint8_t>(i), &bytes);
        EXPECT_EQ(Sjis(kGvPhonemes[i].spelling), std::string(reinterpret_cast<const char*>(spelling), bytes));
        size_t found = 0;
        EXPECT_EQ(FindGvPhoneme(spelling, bytes, &found), i) << kGvPhonemes[i].spelling;
        EXPECT_EQ(found, bytes);
        singles += bytes == 2;
    }
    EXPECT_EQ(singles, 83);  // every hiragana 0x829F..0x82F1
}

TEST(GvScriptCoreJTest, EntryPointsAnswerTheirErrorsInEveryState)
{
    uint8_t buffer[16];
    GVScriptCoreJ_Terminate();
    EXPECT_EQ(GVScriptCoreJ_Terminate(), -1);
    EXPECT_EQ(GVScriptCoreJ_SetScript("GV#J", 4), -1);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, sizeof buffer), -1);
    EXPECT_EQ(GVScriptCoreJ_Initialize(10), -2);
    ASSERT_EQ(GVScriptCoreJ_Initialize(20), 0);
    EXPECT_EQ(GVScriptCoreJ_Initialize(20), -1);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, sizeof buffer), 0) << "no text set";
    EXPECT_EQ(GVScriptCoreJ_SetScript(nullptr, 4), -2);
    EXPECT_EQ(GVScriptCoreJ_SetScript("GV#J", 0), -2);
    EXPECT_EQ(GVScriptCoreJ_SetScript("GV#", 3), -5);
    EXPECT_EQ(GVScriptCoreJ_SetScript("GV#K", 4), -5);
    EXPECT_EQ(GVScriptCoreJ_SetScript("GV#j", 4), -5);
    ASSERT_EQ(GVScriptCoreJ_SetScript("GV#J", 4), 0);
    EXPECT_EQ(GVScriptCoreJ_GetNext(nullptr, 16), -2);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 0), -2);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, sizeof buffer), 0) << "a header alone gives no event";
    EXPECT_EQ(GVScriptCoreJ_Terminate(), 0);
}

TEST(GvScriptCoreJTest, OneKanaGivesTheNoteEventAndTheEndEventByteForByte)
{
    const GvCompiled run = CompileJ("か");
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.last, 0);
    const GvBytes note = {0x00, 0x90, 0x80, 0x59, 0x08, 0x11, 0x00, 0x02, 0x6B, 0x61, 0x02, 0x00, 0x00,
                        0x40, 0x7F, 0x00, 0x40, 0x02, 0x00, 0x60, 0x7F, 0x60, 0x00};
    EXPECT_EQ(run.events[0], note);
    EXPECT_EQ(run.events[1], (GvBytes{0x08, 0xFF, 0x00}));
    EXPECT_EQ(SumGvTicks(run) * 20, 160u);
}

TEST(GvScriptCoreJTest, NotesLengthsAndSumsOfTheCommands)
{
    struct Case {
        const char* body;
        int note;          // of the first note event
        int velocity;
        uint32_t duration; // ticks of the first note event
        uint32_t sum;      // ticks of the whole script
    };
    const Case cases[] = {
        {"か", 0, 89, 8, 8},
        {"C3か", 72, 89, 8, 8},
        {"E#3か", 76, 89, 8, 8},       // no sharp on E, the octave still read
        {"C0か", 60, 89, 8, 8},        // octave 0 is ignored: it stays 2
        {"F#1か", 54, 89, 8, 8},
        {"c3か", 72, 89, 8, 8},        // lower case acts as upper case
        {"Ｃ３か", 72, 89, 8, 8},      // full-width letter and digit
        {"Ｇ＃２か", 68, 89, 8, 8},
        {"き", 0, 89, 7, 7},
        {"L1き", 0, 89, 8, 8},         // "L1": every syllable 160 ms
        {"L1L0き", 0, 89, 7, 7},       // "L0": back to the table lengths
        {"S00か", 0, 89, 58, 58},      // 160 + 1000 ms
        {"S99か", 0, 89, 1, 1},        // max(160 - 980, 20) ms
        {"S5か", 0, 89, 53, 53},       // (50 - 5) x 20 ms more
        {"S50か", 0, 89, 8, 8},
        {"V5か", 0, 127, 8, 8},
        {"V1か", 0, 32, 8, 8},
        {"V6か", 0, 89, 8, 8},         // out of range: nothing
        {"かー", 0, 89, 16, 16},       // the extension takes the syllable's 160 ms
        {"かｰ", 0, 89, 16, 16},        // half-width mark
        {"か～", 0, 89, 16, 16},
        {"きゃ", 0, 89, 10, 10},       // a small kana joins its syllable
        {"う゛ぁ", 0, 89, 9, 9},
        {"か、か", 0, 89, 8, 26},      // 18 ticks (note + comma) then 8
        {"か。", 0, 89, 8, 28},        // 160 + 400 ms
        {"か か", 0, 89, 8, 26},       // a rest inside one segment
        {"ーか", 0, 89, 8, 8},         // an extension before any syllable adds nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const GvCompiled run = CompileJ(c.body);
        const std::vector<GvNote> notes = GvNotes(run);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes[0].note, c.note);
        EXPECT_EQ(notes[0].velocity, c.velocity);
        EXPECT_EQ(notes[0].duration, c.duration);
        EXPECT_EQ(SumGvTicks(run), c.sum);
    }
}

TEST(GvScriptCoreJTest, TwoSegmentsCarryTheRestToTheFirstEndEvent)
{
    const GvCompiled run = CompileJ("か、か");
    ASSERT_EQ(run.events.size(), 4u);
    EXPECT_EQ(DecodeGvNote(run.events[0]).delta, 0u);
    EXPECT_EQ(run.events[1], (GvBytes{18, 0xFF, 0x00}));
    EXPECT_EQ(DecodeGvNote(run.events[2]).delta, 0u);
    EXPECT_EQ(run.events[3], (GvBytes{8, 0xFF, 0x00}));
}

TEST(GvScriptCoreJTest, ASokuonSingsNothingAndLendsItsTimeToTheNextEvent)
{
    GvCompiled run = CompileJ("っ");
    ASSERT_EQ(run.events.size(), 1u);
    EXPECT_EQ(run.events[0], (GvBytes{6, 0xFF, 0x00}));

    run = CompileJ("かっか");
    const std::vector<GvNote> notes = GvNotes(run);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1].delta, 14u);  // 160 + 120 ms
    EXPECT_EQ(SumGvTicks(run), 22u);
}

TEST(GvScriptCoreJTest, ControlAndVoiceEventsHaveTheirByteForms)
{
    struct Case {
        const char* body;
        GvBytes first;
    };
    const Case cases[] = {
        {"U5", {0x00, 0xB0, 0x16, 0x05}},
        {"U0", {0x00, 0xB0, 0x16, 0x00}},
        {"W1", {0x00, 0xB0, 0x14, 2}},
        {"W3", {0x00, 0xB0, 0x14, 12}},
        {"W5", {0x00, 0xB0, 0x14, 60}},
        {"K7", {0x00, 0xC0, 7}},
        {"K99", {0x00, 0xC0, 99}},
        {"X5", {0x00, 0xC0, 0x85}},
        {"X99", {0x00, 0xC0, 0xE3}},
        {"Ｋ１２", {0x00, 0xC0, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const GvCompiled run = CompileJ(c.body);
        ASSERT_EQ(run.events.size(), 2u);
        EXPECT_EQ(run.events[0], c.first);
        EXPECT_EQ(run.events[1], (GvBytes{1, 0xFF, 0x00})) << "an empty segment still ends one tick later";
    }
    // Missing or out-of-range arguments make nothing.
    for (const char* body : {"U", "W0", "W6", "K", "X"}) {
        SCOPED_TRACE(body);
        EXPECT_EQ(CompileJ(body).events.size(), 1u);
    }
}

TEST(GvScriptCoreJTest, AControlTakesThePendingTimeOrItsPlaceInsideTheNote)
{
    // After the note: the note's whole length.
    GvCompiled run = CompileJ("かU5");
    ASSERT_EQ(run.events.size(), 3u);
    EXPECT_EQ(run.events[1], (GvBytes{8, 0xB0, 0x16, 5}));
    EXPECT_EQ(run.events[2], (GvBytes{1, 0xFF, 0x00}));

    // Between the syllable and its extension: its offset into the note.
    run = CompileJ("かU5ーW2ー");
    ASSERT_EQ(run.events.size(), 4u);
    EXPECT_EQ(DecodeGvNote(run.events[0]).duration, 24u);
    EXPECT_EQ(run.events[1], (GvBytes{8, 0xB0, 0x16, 5}));
    EXPECT_EQ(run.events[2], (GvBytes{8, 0xB0, 0x14, 6}));
    EXPECT_EQ(run.events[3], (GvBytes{8, 0xFF, 0x00}));
    EXPECT_EQ(SumGvTicks(run), 24u);
}

TEST(GvScriptCoreJTest, AnEventThatDoesNotFitStaysNextForALargerBuffer)
{
    const GvCompiled whole = CompileJ("かU5");
    const std::string script = "GV#J" + Sjis("かU5");
    GVScriptCoreJ_Terminate();
    ASSERT_EQ(GVScriptCoreJ_Initialize(20), 0);
    ASSERT_EQ(GVScriptCoreJ_SetScript(script.data(), static_cast<uint32_t>(script.size())), 0);
    uint8_t buffer[915];
    // The note needs P + 3N + 2V + M + 20 = 2 + 6 + 4 + 0 + 20 bytes.
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 31), -3);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 31), -3);
    int32_t n = GVScriptCoreJ_GetNext(buffer, 32);
    ASSERT_GT(n, 0);
    EXPECT_EQ(GvBytes(buffer, buffer + n), whole.events[0]);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 5), -3);  // a control needs 6
    n = GVScriptCoreJ_GetNext(buffer, 6);
    EXPECT_EQ(GvBytes(buffer, buffer + n), whole.events[1]);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 4), -3);  // the end event needs 5
    n = GVScriptCoreJ_GetNext(buffer, 5);
    EXPECT_EQ(GvBytes(buffer, buffer + n), whole.events[2]);
    EXPECT_EQ(GVScriptCoreJ_GetNext(buffer, 5), 0);
    GVScriptCoreJ_Terminate();
}

TEST(GvScriptCoreJTest, ASegmentEndsAtItsBudgetAndCommentsAreSkipped)
{
    std::string kana;
    for (int i = 0; i < 51; ++i) kana += "か";
    GvCompiled run = CompileJ(kana);
    // 50 double-byte kana fill the budget of 100: the 51st starts a segment.
    ASSERT_EQ(run.events.size(), 53u);
    EXPECT_FALSE(IsGvNoteEvent(run.events[50]));
    EXPECT_TRUE(IsGvNoteEvent(run.events[51]));

    // The option block and comments are skipped whole.
    EXPECT_EQ(CompileJ("[##TS]か").events, CompileJ("か").events);
    EXPECT_EQ(CompileJ("か[、か。]").events, CompileJ("か").events);
    // An unclosed comment runs on through the following segments.
    run = CompileJ("[" + kana + "]か");
    EXPECT_EQ(GvNotes(run).size(), 1u);
    run = CompileJ("[" + kana);
    EXPECT_TRUE(GvNotes(run).empty());
    EXPECT_EQ(run.last, 0);
}

TEST(GvScriptCoreJTest, AccentsShapeThePitchAndVolumePoints)
{
    struct Case {
        const char* body;
        size_t index;  // which note
        Points pitch, volume;
    };
    const Case cases[] = {
        // Closing points carry the running offset as every other point does.
        {"か", 0, {{0, 0}, {127, 0}}, {{0, 96}, {127, 96}}},
        {"'か", 0, {{0, 0}, {20, 700}, {127, 700}}, {{0, 96}, {127, 96}}},
        {"'かか", 1, {{0, 700}, {127, 700}}, {{0, 96}, {127, 96}}},
        {"''か", 0, {{0, 0}, {20, 1400}, {127, 1400}}, {{0, 96}, {127, 96}}},
        {"'3か", 0, {{0, 0}, {20, 2100}, {127, 2100}}, {{0, 96}, {127, 96}}},
        {"^か", 0, {{0, 0}, {127, 700}}, {{0, 96}, {127, 96}}},
        {"_か", 0, {{0, 0}, {20, -700}, {127, -700}}, {{0, 96}, {127, 96}}},
        {"<か", 0, {{0, 0}, {127, 0}}, {{0, 96}, {64, 97}, {127, 97}}},
        {">か>か", 1, {{0, 0}, {127, 0}}, {{0, 95}, {64, 94}, {127, 94}}},
        {"'か/か", 1, {{0, 700}, {0, 0}, {127, 0}}, {{0, 96}, {127, 96}}},
        {"<か=か", 1, {{0, 0}, {127, 0}}, {{0, 97}, {0, 96}, {127, 96}}},
        {"か?", 0, {{0, 0}, {64, 300}, {96, 700}, {127, 1700}}, {{0, 96}, {64, 96}, {127, 97}}},
        {"か?3", 0, {{0, 0}, {64, 900}, {96, 2100}, {127, 5100}}, {{0, 96}, {64, 96}, {127, 99}}},
        {"か*", 0, {{0, 0}, {64, -300}, {96, -700}, {127, -1700}}, {{0, 96}, {64, 96}, {127, 86}}},
        // Intonation: the first note, the middle ones, the last syllable.
        {"@かかか", 0, {{0, -1000}, {127, -1000}}, {{0, 96}, {127, 96}}},
        {"@かかか", 1, {{0, 1100}, {127, 1100}}, {{0, 96}, {127, 96}}},
        {"!かかか", 2, {{0, 0}, {127, 0}}, {{0, 96}, {127, 96}}},
        {":かかか", 2, {{0, -1400}, {127, -1400}}, {{0, 96}, {127, 96}}},
        {"か@か", 1, {{0, 0}, {127, 0}}, {{0, 96}, {127, 96}}},  // only before the first syllable
        // Mode 5 takes its accents from its table by item place.
        {"+かか", 0, {{0, 0}, {20, -700}, {127, -700}}, {{0, 96}, {127, 96}}},
        {"+かか", 1, {{0, -700}, {20, 700}, {127, 700}}, {{0, 96}, {127, 96}}},
        // A rest between extensions is a silent gap of the note.
        {"かー ー", 0, {{0, 0}, {127, 0}}, {{0, 96}, {59, 96}, {59, 0}, {97, 0}, {97, 96}, {127, 96}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::vector<GvNote> notes = GvNotes(CompileJ(c.body));
        ASSERT_GT(notes.size(), c.index);
        EXPECT_EQ(notes[c.index].pitch, c.pitch);
        EXPECT_EQ(notes[c.index].volume, c.volume);
    }
}

TEST(GvScriptCoreJTest, GapsTildesAndAFollowingVowelShapeTheNote)
{
    GvCompiled run = CompileJ("かー ー");
    std::vector<GvNote> notes = GvNotes(run);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].duration, 34u);  // 160 + 160 + 200 + 160 ms
    EXPECT_EQ(SumGvTicks(run), 34u) << "the gap is inside the note, not a rest after it";

    notes = GvNotes(CompileJ("か~~-"));
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].duration, 32u);
    EXPECT_EQ(notes[0].tildes, (std::vector<int>{31, 95}));  // at 160 and 480 of 640 ms

    notes = GvNotes(CompileJ("かあ"));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].symbol, "kaa");
    EXPECT_EQ(notes[1].symbol, "a");
    EXPECT_EQ(GvNotes(CompileJ("かU1ん"))[0].symbol, "kaN\\");
    EXPECT_EQ(GvNotes(CompileJ("か あ"))[0].symbol, "ka");  // a rest ends the look-ahead
    EXPECT_EQ(GvNotes(CompileJ("かK1あ"))[0].symbol, "ka");  // and so does a voice item
    EXPECT_EQ(GvNotes(CompileJ("かき"))[0].symbol, "ka");
}
