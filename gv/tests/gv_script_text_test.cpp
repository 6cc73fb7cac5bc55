/*
 * Checks how script text is recognised, cut into segments, stored, measured and saved. The tests
 * climb from the free format functions through CGVScriptText to the objects made by the installed
 * services, and end with the file on disk. Each usable script starts with a four-byte header whose
 * last letter picks the language, and the language decides how the following bytes are counted.
 * The services test installs a local object globally, so it has to uninstall it before returning.
 */
#include "gv/gv_script_format.h"
#include "gv/gv_script_services.h"
#include "gv/gv_script_text.h"
#include "gv/gvs_file.h"

#include "support/sjis.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

TEST(GvScriptFormatTest, TheHeaderNamesTheLanguage)
{
    struct Case {
        std::string text;
        uint32_t code;
        int number;
    };
    // The header is matched by exact case and at the very start; whatever follows it is ignored.
    // Text without a known header gives code 0, which maps to number -1 and to no header string.
    const Case cases[] = {
        {"GV#J", kGvLanguageJapanese, 2}, {"GV#Kxx", kGvLanguageKorean, 3}, {"GV#Gka", kGvLanguageRomaji, 4},
        {"GV#Cba1", kGvLanguageChinese, 5}, {"GV#j", 0, -1}, {"GV#", 0, -1}, {"", 0, -1}, {"XGV#J", 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GetGvLanguageCode(c.text), c.code);
        EXPECT_EQ(GetGvLanguageNumber(c.code), c.number);
    }
    EXPECT_STREQ(GetGvHeader(kGvLanguageChinese), "GV#C");
    EXPECT_EQ(GetGvHeader(0), nullptr);
}

TEST(GvScriptFormatTest, FormatCodesAndTheOptionBlock)
{
    EXPECT_TRUE(GvFormatCode{0x52000000}.IsValid());
    EXPECT_TRUE(GvFormatCode{0x55100000}.IsValid());
    EXPECT_TRUE(GvFormatCode{0xF2000000}.IsValid());
    // This code differs from the accepted 0x52000000 only in its third hex digit, and the next one
    // only in its first; the last two fail on the second digit.
    EXPECT_FALSE(GvFormatCode{0x52300000}.IsValid());
    EXPECT_FALSE(GvFormatCode{0x42000000}.IsValid());
    EXPECT_FALSE(GvFormatCode{0x56000000}.IsValid());
    EXPECT_FALSE(GvFormatCode{0x51000000}.IsValid());

    // No options give no block at all, not an empty pair of brackets.
    EXPECT_EQ(MakeGvOptionBlock(0), "");
    EXPECT_EQ(MakeGvOptionBlock(kGvOptionTrans | kGvOptionEdit | kGvOptionSave), "[##TSE]");
    // The letters keep the fixed order T, S, E, whichever of them are present.
    EXPECT_EQ(MakeGvOptionBlock(kGvOptionEdit | kGvOptionSave), "[##SE]");
    GvOptionBlock block = FindGvOptionBlock("GV#J[##SE]ka");
    EXPECT_TRUE(block.present);
    // The size includes the brackets and both # signs: 4 + 2 letters = 6.
    EXPECT_EQ(block.size, 6u);
    EXPECT_EQ(block.bits, kGvOptionEdit | kGvOptionSave);
    // A block counts only when it is closed and stands directly behind a complete header; these
    // three each break one of those conditions.
    EXPECT_FALSE(FindGvOptionBlock("GV#J[##SE").present);
    EXPECT_FALSE(FindGvOptionBlock("GV#Jka[##T]").present);
    EXPECT_FALSE(FindGvOptionBlock("GV").present);
}

TEST(GvScriptFormatTest, SegmentsEndAfterTheirMarksAndCountAsTheLimitDoes)
{
    struct Case {
        std::string text;
        uint32_t language;
        std::vector<size_t> counts;
        bool tooManyDigits;
    };
    // The counts leave out the header. A kana counts 2, a half-width mark 1, and digits after ? or
    // * belong to the mark: "か?12" is 2 + 1 + 2 = 5 and ends there. Two digits are accepted, while
    // the three in "か*123" raise the flag.
    const Case cases[] = {
        {"GV#J" + Sjis("か、か"), kGvLanguageJapanese, {4, 2}, false},
        {"GV#J" + Sjis("か,か。"), kGvLanguageJapanese, {3, 4}, false},
        {"GV#J" + Sjis("か?12か"), kGvLanguageJapanese, {5, 2}, false},
        {"GV#J" + Sjis("か*123"), kGvLanguageJapanese, {6}, true},
        {"GV#J" + Sjis("か -~"), kGvLanguageJapanese, {8}, false},  // half-width signs count 2
        {"GV#Cba1 -~", kGvLanguageChinese, {6}, false},           // but not in pinyin
        {"GV#J" + Sjis("ーか,か"), kGvLanguageJapanese, {5, 2}, false},  // 81 5B is no "["
        {"GV#J" + Sjis("か[,]か"), kGvLanguageJapanese, {7}, false},    // a comment ends nothing
        {"GV#Cba1.ba1", kGvLanguageChinese, {4, 3}, false},
        {"GV#J", kGvLanguageJapanese, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<GvSegment> segments = SplitGvSegments(c.text.data(), c.text.size(), c.language);
        std::vector<size_t> counts;
        bool tooMany = false;
        // The first segment starts behind the four header bytes. Each must begin where the one
        // before ended and the last must reach the end of the text, so no byte is lost or taken
        // twice. This walk uses bytes and not count, since the two differ for " -~" in a kana
        // script.
        size_t next = 4;
        for (const GvSegment& s : segments) {
            counts.push_back(s.count);
            tooMany |= s.tooManyDigits;
            EXPECT_EQ(s.offset, next);
            next = s.offset + s.bytes;
        }
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(tooMany, c.tooManyDigits);
        if (!segments.empty()) {
            EXPECT_EQ(next, c.text.size());
        }
    }
}

TEST(GvScriptTextTest, SetScriptAcceptsOnlyTextFormatCodes)
{
    CGVScriptText text;
    EXPECT_EQ(text.SetScript(0x56000000, "GV#Jxx", 6, 80), 0xFF000001u);
    EXPECT_EQ(text.GetText(), "");
    // The limit is stored even though the format code was refused and the text stayed empty.
    EXPECT_EQ(text.GetCommentLimit(), 80);
    EXPECT_EQ(text.SetScript(0x52300000, "GV#Jxx", 6, 100), 0xFF000001u);
    EXPECT_EQ(text.SetScript(0x53100000, "GV#Kxx", 6, 100), 0u);
    EXPECT_EQ(text.GetLanguageCode(), kGvLanguageKorean);
    // The variant is the third hex digit of the format code, left in its place.
    EXPECT_EQ(text.GetVariant(), 0x00100000u);
    // At most the given length is copied, up to a terminator inside it.
    EXPECT_EQ(text.SetScript(0x52000000, "GV#Jabcdef", 6, 100), 0u);
    EXPECT_EQ(text.GetText(), "GV#Jab");
    // The length of 8 covers the embedded terminator at index 4, so copying stops there.
    EXPECT_EQ(text.SetScript(0x52000000, "GV#J\0abc", 8, 100), 0u);
    EXPECT_EQ(text.GetText(), "GV#J");
    // A length of zero is accepted and clears the text that was stored before.
    EXPECT_EQ(text.SetScript(0x52000000, "GV#J", 0, 100), 0u);
    EXPECT_EQ(text.GetText(), "");
}

TEST(GvScriptTextTest, TheScriptBufferSaysWhetherThereIsAnythingToSing)
{
    struct Case {
        std::string text;
        uint32_t result;
    };
    // Something to sing means a syllable outside brackets. Romaji "kk[a]" has its only vowel
    // inside a comment, and pinyin needs both the letters and the tone number, so "ba" and "1"
    // alone do not count.
    const Case cases[] = {
        {"GV#J" + Sjis("か"), 0},
        {"GV#JC3V5", 0xF0000008},  // commands only
        {"GV#J", 0xF0000008},
        {"GV#J" + Sjis("[か]"), 0xF0000008},
        {"GV#Gka", 0},
        {"GV#Gkk[a]", 0xF0000008},
        {"GV#Cba1", 0},
        {"GV#Cba", 0xF0000008},
        {"GV#C1", 0xF0000008},
        {"GV#K\xB0\xA1", 0},
        {"GV#Xka", 0xF0000005},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CGVScriptText text;
        ASSERT_EQ(text.SetScript(0x52000000, c.text.data(), static_cast<int>(c.text.size()), 100), 0u);
        const char* bytes = nullptr;
        int length = 0;
        EXPECT_EQ(text.GetScriptBuffer(&bytes, &length), c.result);
        // The buffer is handed out whole for the error results in this table too, so a caller has
        // to look at the result and not at the pointer.
        EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), c.text);
    }
    // A text shorter than the header is different: the call fails and leaves both outputs as they
    // were, which the -1 makes visible.
    CGVScriptText shortText;
    shortText.SetScript(0x52000000, "GV#", 3, 100);
    const char* bytes = nullptr;
    int length = -1;
    EXPECT_EQ(shortText.GetScriptBuffer(&bytes, &length), 0xF0000005u);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, -1);
}

TEST(GvScriptTextTest, SegmentLengthsAndLanguage)
{
    std::string fifty, fiftyTwo;
    for (int i = 0; i < 50; ++i) fifty += "か";
    fiftyTwo = fifty + "かか";
    CGVScriptText text;
    const std::string pass = "GV#J" + Sjis(fifty);
    ASSERT_EQ(text.SetScript(0x52000000, pass.data(), static_cast<int>(pass.size()), 100), 0u);
    // Fifty kana are 100 bytes, so the limit itself still passes; fifty-two make 104.
    EXPECT_TRUE(text.CheckSegmentLength(100));
    EXPECT_EQ(text.GetLanguage(), 2);
    const std::string fail = "GV#J" + Sjis(fiftyTwo);
    ASSERT_EQ(text.SetScript(0x52000000, fail.data(), static_cast<int>(fail.size()), 100), 0u);
    EXPECT_FALSE(text.CheckSegmentLength(100));
    // The mark counts with its segment.
    const std::string marked = "GV#J" + Sjis(fifty.substr(3) + "、" + fifty);
    ASSERT_EQ(text.SetScript(0x52000000, marked.data(), static_cast<int>(marked.size()), 100), 0u);
    EXPECT_TRUE(text.CheckSegmentLength(100));
    EXPECT_FALSE(text.CheckSegmentLength(99));
    // This text is far below the limit and fails only for its three digits.
    ASSERT_EQ(text.SetScript(0x52000000, "GV#Jka?123", 10, 100), 0u);
    EXPECT_FALSE(text.CheckSegmentLength(100));

    // A romaji text is measured in kana and stays romaji: 50 "ka" are 100
    // bytes of kana, 51 are too many.
    std::string romaji = "GV#G";
    for (int i = 0; i < 50; ++i) romaji += "ka";
    ASSERT_EQ(text.SetScript(0x54000000, romaji.data(), static_cast<int>(romaji.size()), 100), 0u);
    EXPECT_TRUE(text.CheckSegmentLength(100));
    // The conversion to kana is done for measuring only; the stored text is unchanged.
    EXPECT_EQ(text.GetText(), romaji);
    romaji += "ka";
    ASSERT_EQ(text.SetScript(0x54000000, romaji.data(), static_cast<int>(romaji.size()), 100), 0u);
    EXPECT_FALSE(text.CheckSegmentLength(100));
    EXPECT_EQ(text.GetLanguage(), 4);
    // Answers for the text passed in, Chinese, while the object goes on holding the romaji script.
    EXPECT_EQ(text.SetTextAndGetLanguage("GV#Cba1"), 5);
    EXPECT_EQ(text.GetLanguageCode(), kGvLanguageRomaji) << "the stored language stays";
}

TEST(GvScriptServicesTest, TheInstalledServicesCheckAndMeasureWithTheseClasses)
{
    CGvScriptServices services;
    InstallGvServices(&services);
    const std::string kana = "GV#J" + Sjis("かー");
    auto source = Gv().CreateScriptSource();
    EXPECT_EQ(source->Set(0x52100000, kana.c_str(), static_cast<int>(kana.size())), 1);
    uint32_t ms = 0;
    EXPECT_TRUE(source->GetDuration(&ms));
    EXPECT_EQ(ms, 320u);

    auto text = Gv().CreateScriptText();
    EXPECT_EQ(text->SetScript(0x52000000, kana.c_str(), static_cast<int>(kana.size()), 100), 0u);
    EXPECT_EQ(text->GetLanguage(), 2);
    EXPECT_TRUE(text->CheckSegmentLength(100));
    const char* bytes = nullptr;
    int length = 0;
    EXPECT_EQ(text->GetScriptBuffer(&bytes, &length), 0u);
    EXPECT_EQ(std::string(bytes, static_cast<size_t>(length)), kana);
    // Error results have the top bit set, so read as a signed number they are negative.
    EXPECT_LT(static_cast<int32_t>(text->SetScript(0x57000000, kana.c_str(), 4, 100)), 0);
    EXPECT_EQ(text->CheckAndFix(0x80, 0), 0u);
    EXPECT_EQ(text->CheckAndFix(0x100, 0), 0xFF000002u);
    // The installed pointer refers to a local object and must be cleared before that object goes
    // out of scope. The test uses EXPECT throughout, so a failed check cannot skip this line.
    InstallGvServices(nullptr);
}

TEST(GvsFileTest, AScriptIsStoredAsItsBytesAlone)
{
    const std::string folder = testing::TempDir() + "gvs_file_test/";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "song.gvs";
    const std::string script = "GV#J[##S]" + Sjis("かー、き");
    ASSERT_TRUE(WriteGvsFile(path, script));
    // Reading the raw file without ReadGvsFile shows that no length, terminator or extra header is
    // stored; a mistake shared by writer and reader would otherwise cancel out.
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), script);
    std::string read;
    ASSERT_TRUE(ReadGvsFile(path, read));
    EXPECT_EQ(read, script);

    // The shorter script replaces a longer one, so a tail left from the old file would show in the
    // comparison.
    ASSERT_TRUE(WriteGvsFile(path, "GV#Cba1"));
    ASSERT_TRUE(ReadGvsFile(path, read));
    EXPECT_EQ(read, "GV#Cba1");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left behind";

    // The writer does not create a missing folder; it fails.
    EXPECT_FALSE(WriteGvsFile(folder + "missing/x.gvs", script));
    // A failed read must leave the caller's string alone, which the marker text proves.
    read = "kept";
    EXPECT_FALSE(ReadGvsFile(folder + "none.gvs", read));
    EXPECT_EQ(read, "kept");

    // The extension is compared without regard to case, must end the name and needs its dot.
    EXPECT_TRUE(HasGvsExtension("a/b.gvs"));
    EXPECT_TRUE(HasGvsExtension("B.GVS"));
    EXPECT_FALSE(HasGvsExtension("b.gvsx"));
    EXPECT_FALSE(HasGvsExtension("gvs"));
    std::filesystem::remove_all(folder);
}
