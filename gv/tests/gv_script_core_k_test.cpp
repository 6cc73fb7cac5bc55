/*
 * Checks the Korean script compiler from two sides: its syllable and pronunciation tables are read
 * directly, and short scripts are compiled through the four entry points and compared as decoded
 * notes. Script bodies are written in UTF-8 and reach the core as EUC-KR behind the GV#K header.
 * The core stays open between calls, so a test must not rely on the state an earlier one left:
 * compiling goes through CompileWithCore, which closes the core before and after, and the entry
 * point test closes it first itself.
 */
#include "gv/gv_script_core_k.h"
#include "gv/gv_script_core_k_tables.h"

#include "support/compiled_events.h"
#include "support/euc_kr.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <string>

namespace {

const GvScriptCoreEntry kCore = {GVScriptCoreK_Initialize, GVScriptCoreK_SetScript, GVScriptCoreK_GetNext,
                                 GVScriptCoreK_Terminate};

// Compiles a script whose body is UTF-8 after the header.
GvCompiled CompileK(const std::string& body) { return CompileWithCore(kCore, "GV#K" + EucKr(body)); }

// Writes the three-byte form only, which holds for U+0800 to U+FFFF and so for every Hangul
// syllable; 0xAC00 becomes EA B0 80.
std::string Utf8(uint32_t c)
{
    std::string s;
    s += static_cast<char>(0xE0 | c >> 12);
    s += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
    return s;
}

} // namespace

TEST(GvScriptCoreKTest, TheSyllableTableDecodesEveryCodeOfKsX1001)
{
    int plainedUi = 0;
    for (uint16_t i = 0; i < kGvHangulCount; ++i) {
        // The table follows the code order: 94 trail bytes from 0xA1 for each lead byte from 0xB0,
        // so index 95 is B1 A2.
        const uint8_t first = static_cast<uint8_t>(0xB0 + i / 94), second = static_cast<uint8_t>(0xA1 + i % 94);
        ASSERT_EQ(GvHangulIndex(first, second), i);
        const GvHangulSyllable& s = kGvHangul[i];
        ASSERT_EQ(EucKr(Utf8(s.code)), std::string({static_cast<char>(first), static_cast<char>(second)}));
        // Unicode composes a syllable as initial * 588 + vowel * 28 + final, where 588 is 21
        // vowels times 28 finals. For 한, 0xD55C - 0xAC00 = 10588, which gives initial 18, vowel 0
        // and final 4.
        const unsigned index = s.code - 0xAC00u;
        EXPECT_EQ(s.initial, index / 588);
        EXPECT_EQ(s.final, index % 28);
        if (s.vowel != index % 588 / 28) {
            // Only ui after a sounding initial is sung as i.
            EXPECT_EQ(index % 588 / 28, 19u);
            EXPECT_EQ(s.vowel, 20u);
            EXPECT_NE(s.initial, kGvInitialIeung);
            // Counting the exceptions pins how many there are, so a table that lost one, or gained
            // another that passes the checks above, still fails below.
            ++plainedUi;
        }
        EXPECT_EQ(FindGvHangulByCode(s.code), i);
    }
    EXPECT_EQ(plainedUi, 25);
    // One lead byte below the first row and one trail byte above 0xFE, the last of a row.
    EXPECT_EQ(GvHangulIndex(0xAF, 0xA1), kGvNoHangul);
    EXPECT_EQ(GvHangulIndex(0xB0, 0xFF), kGvNoHangul);
    EXPECT_EQ(FindGvHangul(0, 0, 0), 0u);  // 가
    EXPECT_EQ(FindGvHangul(0, 0, 2), kGvNoHangul) << "갂 is not in KS X 1001";

    // Every pair of the pronunciation table names syllables that exist.
    size_t pairs = 0, rules = 0;
    for (const GvHangulPairChange& c : GvHangulPairChanges()) {
        if (c.initials.empty()) {
            EXPECT_NE(c.second, kGvNoHangul);
            EXPECT_NE(c.replacement, kGvNoHangul);
            ++pairs;
        } else {
            ++rules;
        }
    }
    EXPECT_EQ(pairs, 269u);
    EXPECT_EQ(rules, 6u);
    EXPECT_EQ(GvHangulNextVowel('e'), FindGvHangulByCode(0xC5D0));  // 에, kept although no symbol begins with e
}

TEST(GvScriptCoreKTest, EntryPointsAnswerTheirErrors)
{
    uint8_t buffer[16];
    // The core may be open or closed here, so this result is ignored; only the second call has a
    // known answer.
    GVScriptCoreK_Terminate();
    EXPECT_EQ(GVScriptCoreK_Terminate(), -1);
    EXPECT_EQ(GVScriptCoreK_SetScript("GV#K", 4), -1);
    // A refused value leaves the core closed, which is why the next call can still open it.
    EXPECT_EQ(GVScriptCoreK_Initialize(19), -2);
    ASSERT_EQ(GVScriptCoreK_Initialize(20), 0);
    EXPECT_EQ(GVScriptCoreK_Initialize(20), -1);
    EXPECT_EQ(GVScriptCoreK_SetScript(nullptr, 4), -2);
    EXPECT_EQ(GVScriptCoreK_SetScript("GV#K", 0), -2);
    EXPECT_EQ(GVScriptCoreK_SetScript("GV#", 3), -5);
    EXPECT_EQ(GVScriptCoreK_SetScript("GV#J", 4), -5);
    ASSERT_EQ(GVScriptCoreK_SetScript("GV#K", 4), 0);
    EXPECT_EQ(GVScriptCoreK_GetNext(buffer, 0), -2);
    // A header without a body is a valid script that ends at once, hence 0 and not an error.
    EXPECT_EQ(GVScriptCoreK_GetNext(buffer, sizeof buffer), 0);
    EXPECT_EQ(GVScriptCoreK_Terminate(), 0);
}

TEST(GvScriptCoreKTest, SyllablesTheirSymbolsAndLengthsAfterThePronunciationPass)
{
    struct Case {
        std::string body;
        std::vector<std::string> symbols;
        std::vector<uint32_t> ticks;
        uint32_t ms;  // the sum of the deltas
    };
    // One tick is 20 ms: a short syllable takes 13 ticks or 260 ms, a long one 20 ticks or 400 ms.
    const Case cases[] = {
        {"가", {"ka"}, {13}, 260},
        {"각", {"kak_}"}, {20}, 400},      // an initial and a final: long
        {"L1각", {"kak_}"}, {13}, 260},    // after L1 every syllable is short
        {"악", {"ak_}"}, {13}, 260},       // no sounding initial: short
        {"한아", {"ha", "na"}, {13, 13}, 520},
        {"간은", {"ka", "nMn_}"}, {13, 20}, 660},
        {"갑나", {"kam_}", "na"}, {20, 13}, 660},
        {"가아", {"kaa", "a"}, {13, 13}, 520},  // the next bare vowel is carried
        {"가에", {"kaE", "E"}, {13, 13}, 520},
        {"각 아", {"kak_}", "a"}, {20, 13}, 860},  // a rest breaks the pair
        {"한-아", {"ha", "na"}, {33, 13}, 920},     // an extension does not; its length was set before the pass
        {"닭고", {"tal_}", "ko"}, {20, 13}, 660},   // before any initial k the final becomes l
        {"읽어", {"il_}", "kV"}, {13, 13}, 520},
        {"밟는", {"pam_}", "nMn_}"}, {20, 20}, 800},
        {"희의", {"hiM", "M\\i"}, {13, 13}, 520},
        {"S57한아", {"ha", "na"}, {6, 6}, 240},     // 400 - 140 - 140 = 120 ms
        {"S63한아", {"ha", "na"}, {1, 1}, 40},      // 140 ms or less becomes 20
        {"가\xEF\xBC\x8D", {"ka"}, {26}, 520},     // full-width dash
        {"가\xE2\x80\x95", {"ka"}, {26}, 520},     // horizontal bar
        {"각~", {"kak_}"}, {40}, 800},
        {"가\xE3\x80\x80가", {"ka", "ka"}, {13, 13}, 720},  // ideographic space
        {"가,가", {"ka", "ka"}, {13, 13}, 720},
        {"[가]가", {"ka"}, {13}, 260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const GvCompiled run = CompileK(c.body);
        EXPECT_EQ(run.last, 0);
        std::vector<std::string> symbols;
        std::vector<uint32_t> ticks;
        for (const GvNote& n : GvNotes(run)) {
            symbols.push_back(n.symbol);
            ticks.push_back(n.duration);
        }
        EXPECT_EQ(symbols, c.symbols);
        EXPECT_EQ(ticks, c.ticks);
        // The deltas also cover the rests, which no note duration shows: "각 아" has 20 + 13 ticks
        // of notes, 660 ms, and the space adds 200 ms to make 860.
        EXPECT_EQ(SumGvTicks(run) * 20, c.ms);
    }
}

TEST(GvScriptCoreKTest, CommandsInAsciiAndFullWidthAndForeignCharacters)
{
    // The third note sets no octave and keeps the one from c2, so D sharp is 60 + 3 = 63.
    std::vector<GvNote> notes = GvNotes(CompileK("Ｃ３가c2가Ｖ５Ｄ＃가"));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].note, 72);
    EXPECT_EQ(notes[1].note, 60);
    EXPECT_EQ(notes[2].note, 63);
    EXPECT_EQ(notes[2].velocity, 127);

    // A Shift-JIS kana is skipped and costs two bytes of the segment.
    const std::string kana = "\x82\xA9";
    // The kana bytes are joined on after the conversion, because EucKr would throw on them as
    // invalid UTF-8.
    const GvCompiled one = CompileWithCore(kCore, "GV#K" + kana + EucKr("가"));
    EXPECT_EQ(GvNotes(one).size(), 1u);
    EXPECT_EQ(SumGvTicks(one) * 20, 260u);
    std::string fortyNine;
    for (int i = 0; i < 49; ++i) fortyNine += "가";
    // Fifty syllables are 100 bytes and stay in one segment, with a single event that is not a
    // note.
    EXPECT_EQ(GvOtherEvents(CompileWithCore(kCore, "GV#K" + EucKr(fortyNine + "가"))).size(), 1u);
    // The same fifty syllables with the kana between them come to 98 + 2 + 2 = 102 bytes, so a
    // second segment starts although the kana itself gives no note.
    const GvCompiled split = CompileWithCore(kCore, "GV#K" + EucKr(fortyNine) + kana + EucKr("가"));
    EXPECT_EQ(GvNotes(split).size(), 50u);
    EXPECT_EQ(GvOtherEvents(split).size(), 2u);
}
