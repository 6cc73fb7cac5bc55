/*
 * Exercises the text checker at two levels: whole runs through CGVScriptText, judged by result
 * code, text and language, and direct calls to the fold, the converters, the normaliser and the
 * tables. Most tests walk a list of inputs and expected outputs. Scripts are written as UTF-8
 * literals that helpers convert to the bytes of their language, or as raw bytes where the exact
 * encoding matters.
 */
#include "gv/gv_script_format.h"
#include "gv/gv_script_text.h"
#include "gv/gv_script_text_convert.h"
#include "gv/gv_script_text_tables.h"

#include "support/euc_kr.h"
#include "support/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Checked {
    uint32_t result;
    std::string text;
    uint32_t language;
};

// Runs one script through a fresh checker, so no state passes from case to case. A refused
// SetScript is recorded as a failure but does not stop the run. With the default limit of 100 a
// comment may hold up to 91 bytes.
Checked Check(uint32_t format, const std::string& text, uint32_t flags, uint32_t bits = 0, int limit = 100)
{
    CGVScriptText checker;
    EXPECT_EQ(checker.SetScript(format, text.data(), static_cast<int>(text.size()), limit), 0u);
    const uint32_t result = checker.CheckAndFix(flags, bits);
    return {result, checker.GetText(), checker.GetLanguageCode()};
}

std::string J(const std::string& utf8) { return "GV#J" + Sjis(utf8); }
std::string K(const std::string& utf8) { return "GV#K" + EucKr(utf8); }

} // namespace

TEST(GvScriptCheckerTest, TablesHaveTheirRows)
{
    // 147 is 64 kana pairs plus the 83 single kana from 0x9F to 0xF1.
    EXPECT_EQ(GvKanaRomajiEntryCount(), 147u);
    EXPECT_EQ(GvRomajiKanaEntryCount(), 178u);
    // The rows picked lie at the edges of the groups, so a row missing from one group shows up as
    // a shift in a later one.
    EXPECT_EQ(GvWidthTableRow(0).sjis, 0x8260);
    EXPECT_EQ(GvWidthTableRow(51).ksc, 0xA3FA);
    EXPECT_EQ(GvWidthTableRow(61).sjis, 0x8258);
    EXPECT_EQ(GvWidthTableRow(82).narrow, '_');
    EXPECT_EQ(GvWidthTableRow(83).ksc, 0xA1A1);
    EXPECT_EQ(GvWidthTableRow(91).sjis, 0x814A);
    EXPECT_EQ(GvWidthTableRow(91).ksc, 0);
    // Every kana spelling and its romaji convert both ways.
    for (uint8_t kana = 0x9F; kana <= 0xF1; ++kana) {
        const char* romaji = GvKanaRomaji(kana);
        // ASSERT ends the test on a null, because the next line builds a std::string from the
        // pointer.
        ASSERT_NE(romaji, nullptr) << int(kana);
        const std::string back = GvRomajiKana(romaji);
        if (std::string(romaji) != "wi" && std::string(romaji) != "we") {
            EXPECT_EQ(back, std::string({'\x82', static_cast<char>(kana)})) << romaji;
        }
    }
    EXPECT_STREQ(GvKanaPairRomaji(0xAB, 0xE1), "kya");  // きゃ
    EXPECT_EQ(GvKanaPairRomaji(0xA9, 0xE1), nullptr);    // かゃ is no pair
    EXPECT_EQ(GvRomajiKana("la"), "");
}

TEST(GvScriptCheckerTest, ResultCodes)
{
    struct Case {
        const char* what;
        uint32_t format;
        std::string text;
        uint32_t flags;
        uint32_t result;
    };
    // 92 bytes is one too many for a limit of 100, which allows 100 - 9 = 91, and just fits a
    // limit of 101.
    std::string longComment = "[" + std::string(92, 'x') + "]";
    // In the flags, 0x01 mends the header, 0x02 rewrites the option block, 0x10 asks for kana,
    // 0x20 for romaji, and 0x80 adjusts. A header of another language fails the adjusting with
    // 0xF0000007, but passes when 0x01 mends it.
    const Case cases[] = {
        {"nothing asked", 0x52000000, J("か"), 0, 0xFF000002},
        {"only the low byte counts", 0x52000000, J("か"), 0x100, 0xFF000002},
        {"header of another language", 0x52000000, K("가"), 0x80, 0xF0000007},
        {"no header at all", 0x52000000, "ka", 0x80, 0xF0000007},
        {"the header is mended first", 0x52000000, K("가") + Sjis("か"), 0x01, 0},
        {"adjusting", 0x52000000, J("かか"), 0x80, 0},
        {"kana asked of kana", 0x52000000, J("か"), 0x10, 0xF0000004},
        {"romaji asked of Korean", 0x53000000, K("가"), 0x20, 0xF0000007},
        {"romaji asked of pinyin", 0x55000000, "GV#Cba1", 0x20, 0xF0000007},
        {"an open option block", 0x52000000, "GV#J[##T" + Sjis("か"), 0x02, 0xF0000007},
        {"a comment too long", 0x52000000, "GV#J" + longComment + Sjis("か"), 0x80, 0xF000000A},
        {"romaji to kana", 0x54000000, "GV#Gka", 0x10, 0},
        {"kana to romaji", 0x52000000, J("か"), 0x20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Check(c.format, c.text, c.flags).result, c.result);
    }

    // One object takes both scripts, so the comment verdict must follow the latest check: true
    // under 101, then false under 100.
    CGVScriptText text;
    const std::string script = "GV#J" + longComment + Sjis("か");
    text.SetScript(0x52000000, script.data(), static_cast<int>(script.size()), 101);
    EXPECT_EQ(text.CheckAndFix(0x80, 0), 0u) << "92 bytes fit a limit of 101";
    EXPECT_TRUE(text.IsCommentOk());
    text.SetScript(0x52000000, script.data(), static_cast<int>(script.size()), 100);
    EXPECT_EQ(text.CheckAndFix(0x80, 0), 0xF000000Au);
    EXPECT_FALSE(text.IsCommentOk());
}

TEST(GvScriptCheckerTest, HeaderAndOptionBlock)
{
    // Only the header letter is replaced; the Korean bytes B0 A1 stay as they are, now under a
    // Japanese header.
    Checked c = Check(0x52000000, K("가") + Sjis("か"), 0x01);
    EXPECT_EQ(c.text, "GV#J\xB0\xA1" + Sjis("か"));
    EXPECT_EQ(Check(0x52000000, Sjis("か"), 0x01).text, J("か"));

    struct Case {
        std::string text;
        uint32_t format;
        uint32_t bits;
        std::string expected;
    };
    // The block is rebuilt from the bits, not merged with the old one: 1 gives T, 4 gives S and 2
    // gives E, written in that order, so 6 becomes SE and 7 becomes TSE. Full-width blocks are
    // recognised and come back in ASCII.
    const Case cases[] = {
        {J("か"), 0x52000000, 6, "GV#J[##SE]" + Sjis("か")},
        {J("か"), 0x52000000, 7, "GV#J[##TSE]" + Sjis("か")},
        {"GV#J[##SE]" + Sjis("か"), 0x52000000, 0, J("か")},  // no bits: the block goes
        {"GV#J[##T]" + Sjis("か"), 0x52000000, 2, "GV#J[##E]" + Sjis("か")},
        {"GV#J[##]" + Sjis("か"), 0x52000000, 1, "GV#J[##T]" + Sjis("か")},
        {J("［＃＃Ｔ］か"), 0x52000000, 1, "GV#J[##T]" + Sjis("か")},
        {J("［##Ｔ］か"), 0x52000000, 4, "GV#J[##S]" + Sjis("か")},
        {K("［＃＃Ｔ］가"), 0x53000000, 1, "GV#K[##T]" + EucKr("가")},
        {"GV#C[##T]ba1", 0x55000000, 4, "GV#C[##S]ba1"},
        {"GV#Cba1[##T]", 0x55000000, 1, "GV#C[##T]ba1[##T]"},  // only a block at the start is one
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.expected);
        const Checked r = Check(k.format, k.text, 0x02, k.bits);
        EXPECT_EQ(r.result, 0u);
        EXPECT_EQ(r.text, k.expected);
    }
}

TEST(GvScriptCheckerTest, RomajiAndKana)
{
    // Both ways through the checker.
    Checked toKana = Check(0x54000000, "GV#Gka shi", 0x10);
    EXPECT_EQ(toKana.text, J("か　し"));
    EXPECT_EQ(toKana.language, kGvLanguageJapanese);
    // Feeds the converted text back. The full-width space returns to ASCII, but "shi" comes back
    // as "si", the one spelling the kana table has for し.
    Checked toRomaji = Check(0x52000000, toKana.text, 0x20);
    EXPECT_EQ(toRomaji.text, "GV#Gka si");
    EXPECT_EQ(toRomaji.language, kGvLanguageRomaji);
    // A romaji text adjusted stays romaji.
    Checked adjusted = Check(0x54000000, "GV#GV4kyaC3", 0x80);
    // The normaliser refuses romaji when called directly, yet here V4 and the trailing C3 must go
    // while the header stays GV#G.
    EXPECT_EQ(adjusted.result, 0u);
    EXPECT_EQ(adjusted.text, "GV#Gkya");
    EXPECT_EQ(adjusted.language, kGvLanguageRomaji);

    struct Case {
        std::string romaji;
        std::string kana;
    };
    // In "k2a" the 2 is copied at once while "k" waits, so it ends up before か. "kannna" splits as
    // ka, nn, na and gives かんな.
    const Case toKanaCases[] = {
        {"GV#Gk2a", "GV#J2" + Sjis("か")},  // the consonant waits for its vowel
        {"GV#Gkak", J("か")},                // and is dropped at the end
        {"GV#Gkannna", J("かんな")},
        {"GV#Gkya chi tsu xtsu", J("きゃ　ち　つ　っ")},
        {"GV#Gla", "GV#Jla"},  // no entry: the token itself
        {"GV#G[ka]ka-~", "GV#J[ka]" + Sjis("か－～")},
        {"GV#GC3ka", "GV#JC3" + Sjis("か")},
    };
    for (const Case& c : toKanaCases) EXPECT_EQ(GvRomajiToKana(c.romaji), c.kana) << c.romaji;

    // Pairs win over single kana, so きゃ becomes "kya" and not "kixya". Kana inside a comment keep
    // their Shift-JIS bytes.
    const Case toRomajiCases[] = {
        {"GV#Gkyasyuxtu -~", J("きゃしゅっ　－～")},
        {"GV#Gkixi", J("きぃ")},  // きぃ is no pair
        {"GV#Gfa", J("ふぁ")},
        {"GV#G[" + Sjis("か") + "]ka", "GV#J[" + Sjis("か") + "]" + Sjis("か")},
        {"GV#Gka" + Sjis("Ａ"), J("かＡ漢、")},  // other kana-page characters stay, others go
    };
    for (const Case& c : toRomajiCases) EXPECT_EQ(GvKanaToRomaji(c.kana), c.romaji) << c.romaji;
}

TEST(GvScriptCheckerTest, WidthFold)
{
    struct Case {
        std::string text;
        std::string folded;
    };
    // "h" is no command letter and keeps its case. う with a voicing mark takes a following small
    // vowel with it, so う゛ぁ becomes ば and う゛ alone becomes ぶ. A "]" survives where it closes a
    // comment and goes elsewhere.
    const Case cases[] = {
        {"GV#Jc3v5h" + Sjis("か"), "GV#JC3V5h" + Sjis("か")},
        {"GV#J -~", J("　－～")},
        {"GV#J\xA1\xA4\xB0", "GV#J.," + Sjis("－")},
        {J("、。ー―‐"), "GV#J,." + Sjis("－－－")},
        {J("う゛う゛ぁう゛ぃう゛ぇう゛ぉ"), J("ぶばびべぼ")},
        {"GV#J" + Sjis("う") + "\xDE" + Sjis("ぃ"), J("び")},
        {J("ＣＶ３ｃＨ？＊［ａ］"), "GV#JCV3C" + Sjis("Ｈ") + "?*[" + Sjis("ａ") + "]"},
        {J("か]か[x］"), J("かか") + "[x]"},
        {"GV#J[a -]a", "GV#J[a -]A"},
        {"GV#K -~c" + EucKr("ｃ３"), K("　－～") + "CC3"},
        {"GV#Cba1]c -[x]]", "GV#Cba1c -[x]"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_TRUE(FoldGvScriptWidth(text));
        EXPECT_EQ(text, c.folded) << c.folded;
    }
    // X names no language, and two bytes are too short to hold a header, so both calls must return
    // false.
    std::string none = "GV#Xab";
    EXPECT_FALSE(FoldGvScriptWidth(none));
    none = "GV";
    EXPECT_FALSE(FoldGvScriptWidth(none));
}

TEST(GvScriptCheckerTest, NormaliserDropsWhatChangesNothing)
{
    struct Case {
        std::string text;
        std::string normalised;
    };
    const Case cases[] = {
        {J("V4か"), J("か")},  // the velocity in force from the start
        {J("V5かV5か"), J("V5かか")},
        {J("C3かC3かCか"), J("C3かかか")},
        {J("C3かC2か"), J("C3かC2か")},
        {J("E#3か"), J("E3か")},
        {J("C#3か"), J("C#3か")},
        {J("#3か"), J("か")},
        {J("3か"), J("か")},
        {J("か3"), J("か")},
        {J("U3か"), J("か")},
        {J("@!か,"), J("!か,")},
        {J("か@,"), J("か,")},
        {J("@,"), J(",")},
        {J("+'か^か"), J("+かか")},
        {J("<か/,"), J("<か,")},
        {J("か/?"), J("か/?")},
        {J("か??"), J("か?2")},
        {J("か?2?3*"), J("か?5*")},
        {J("かV5"), J("か")},
        {J("かK12"), J("かK12")},
        {J("かC3[end]"), J("か[end]")},
        {J("かVか"), J("かか")},
        {J("V9L5W0か"), J("か")},
        {J("L0かL1かL1か"), J("かL1かか")},
        {J("S50かS49か"), J("かS49か")},
        {"GV#J" + Sjis("か") + "\r\n" + Sjis("か"), J("かか")},
        {J("か　か－～"), J("か　か－～")},
        {J("かhＨ漢か"), J("かか")},
        {"GV#Cba1 -~", "GV#Cba1 -~"},
        {"GV#Cbx1ba12huar1aor1baxxxxxxxba1xxxxxxxba1", "GV#Cba1huar1ba1"},
        {"GV#Cba1@ba1", "GV#Cba1ba1"},
        {"GV#Cba1v5H", "GV#Cba1"},
        {K("가각") + "\x82\xA9", K("가각")},
        {K("가　가－"), K("가　가－")},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(NormaliseGvScript(text, false, 100), GvNormaliseResult::kDone);
        EXPECT_EQ(text, c.normalised) << c.normalised;
    }

    std::string keep = J("U3か");
    EXPECT_EQ(NormaliseGvScript(keep, true, 100), GvNormaliseResult::kDone);
    EXPECT_EQ(keep, J("U3か")) << "the U command stays under variant 1";
    std::string romaji = "GV#Gka";
    EXPECT_EQ(NormaliseGvScript(romaji, false, 100), GvNormaliseResult::kFailed);
    std::string comment = "GV#J[" + std::string(91, 'x') + "]";
    EXPECT_EQ(NormaliseGvScript(comment, false, 100), GvNormaliseResult::kDone);
    // The bracket is left open here, and the length is still what gets reported.
    comment = "GV#J[" + std::string(92, 'x');
    EXPECT_EQ(NormaliseGvScript(comment, false, 100), GvNormaliseResult::kCommentTooLong);

    // Under the document's variant 0 a script loses its U even when only
    // converted.
    EXPECT_EQ(Check(0x54000000, "GV#GU3ka", 0x10).text, J("か"));
    // This format differs from the one above in the bit 0x00100000 alone, and with it set the U3
    // stays.
    EXPECT_EQ(Check(0x54100000, "GV#GU3ka", 0x10).text, J("U3か"));
}
