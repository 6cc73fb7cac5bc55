/*
 * Checks the path of a message from its numbered text to the user: the text is looked up by id and
 * language, its placeholders are filled, a style is chosen by id, and the result is shown as a
 * box, printed as lines on standard error or written to the access log. Tests on the AppTest
 * fixture run the application against scripted windows and a scripted interface, which records
 * boxes and opened files and gives prepared answers. An output path puts the application in batch
 * mode, where caller-styled boxes return their default and loss reports wait until the file is
 * written. The string table is shared by the whole program, so a test that changes its language
 * directly puts it back. Note names and the opening of the manuals are checked too.
 */
#include "app/kwt_app_services.h"
#include "app/message_format.h"
#include "app/message_style.h"
#include "app/qt_ui_services.h"
#include "app/tests/support/app_test_support.h"
#include "strings/string_ids.h"

#include <gtest/gtest-spi.h>

#include <QPushButton>

#include <climits>
#include <set>
#include <string>
#include <vector>

namespace {

// An icon alone already means a box with just OK, since kMbOk adds no bits: 7080 is expected as
// kExcl in the style table and as kExcl | kMbOk when shown.
constexpr unsigned kStop = kMbIconStop, kExcl = kMbIconExclamation, kInfo = kMbIconInformation,
                   kQuest = kMbIconQuestion;

// Parses a table file beside the built program into a map of its own, apart from the shared
// StringTable() and its chosen language.
std::map<int, std::string> ProgramTable(const char* file)
{
    return CStringTable::Parse(ReadAll(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/strings/" + file));
}

} // namespace

// ------------------------------------------------------------ string tables

TEST(StringTable, ParsesIdTabTextLines)
{
    // One line for each rule of the format. The text starts after the first tab, and a name may
    // stand between id and tab. The ids 99999 and 123456 are dropped with their lines, as are
    // lines without a number or a tab. A carriage return before the line end is not part of the
    // text, an unknown escape such as \q keeps its backslash, and the last line counts even
    // without a line end.
    const auto table = CStringTable::Parse("# comment\n"
                                           "7080\tAutomatically operated.\\n- System has been changed to use COM%d\r\n"
                                           "\n"
                                           "2083\tZR-1 file (*.zr1)|*.zr1|All files (*.*)|*.*||\n"
                                           "8012\t&Delete\\tDel\n"
                                           "7091 msg::kSaveChanges\tSave the changed document?\n"
                                           "7092 \tan empty name is no name\n"
                                           "1\tback\\\\slash \\q kept\n"
                                           "x12\tnot an id\n"
                                           "99999\ttoo large\n"
                                           "123456\ttoo long\n"
                                           "no tab here\n"
                                           "\tno id\n"
                                           "5\t");
    // The whole map is compared, so a skipped line that slipped in under some id would fail the
    // test as well.
    const std::map<int, std::string> expected = {
        {7080, "Automatically operated.\n- System has been changed to use COM%d"},
        {2083, "ZR-1 file (*.zr1)|*.zr1|All files (*.*)|*.*||"},
        {8012, "&Delete\tDel"},
        {7091, "Save the changed document?"},
        {7092, "an empty name is no name"},
        {1, "back\\slash \\q kept"},
        {5, ""},
    };
    EXPECT_EQ(table, expected);
}

TEST(StringTable, ChineseTableHasEveryEnglishStringWithTheSamePlaceholders)
{
    const auto en = ProgramTable("strings_en.txt");
    const auto zh = ProgramTable("strings_zh_CN.txt");
    // A file that was missing or hardly parsed would let the loop below pass with little to
    // compare, so the size is checked first.
    ASSERT_GT(en.size(), 250u);
    // The printf conversions of a text: %, flags, width, precision, letter.
    auto conversions = [&](const std::string& s) {
        // Takes each conversion out as written: for "%-3d" the scan starts at the percent sign,
        // passes the flag "-" and the digit 3, and stores "%-3d" on reaching the letter.
        std::vector<std::string> out;
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '%') continue;
            size_t j = i + 1;
            while (j < s.size() && std::string("-+ #0").find(s[j]) != std::string::npos) ++j;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            // A dot counts as precision only with a digit behind it, and j + 1 must be in range
            // before that digit is read.
            if (j + 1 < s.size() && s[j] == '.' && std::isdigit(static_cast<unsigned char>(s[j + 1]))) {
                ++j;
                while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
            }
            if (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) {
                out.push_back(s.substr(i, j - i + 1));
                // The loop's own increment then moves past the conversion letter.
                i = j;
            }
        }
        return out;
    };
    for (const auto& [id, text] : en) {
        const auto it = zh.find(id);
        ASSERT_NE(it, zh.end()) << id;
        // The order counts as well as the number: arguments are handed over by position, so a
        // translation that swapped %d and %s would show the wrong values.
        EXPECT_EQ(conversions(it->second), conversions(text)) << id;
        // A text must end with a newline in both tables or in neither. The empty checks come first
        // because back() must not be called on an empty string.
        EXPECT_EQ(!text.empty() && text.back() == '\n', !it->second.empty() && it->second.back() == '\n') << id;
    }
    // The loop has found each English id in the Chinese table, so equal sizes mean that the
    // Chinese table has no ids of its own.
    EXPECT_EQ(zh.size(), en.size());
}

TEST(StringTable, LanguageProbeAndEnglishFallback)
{
    struct Case {
        ResLanguage language;
        int uiLanguage;
        bool englishTexts;
    };
    const Case cases[] = {
        {ResLanguage::English, kUiEnglish, true},
        {ResLanguage::Japanese, kUiJapanese, true},
        {ResLanguage::Korean, kUiKorean, true},
        {ResLanguage::Chinese, kUiChinese, false},
    };
    // The table is shared with the other tests, so the language is noted here and put back after
    // the loop.
    const ResLanguage saved = StringTable().GetLanguage();
    for (const auto& c : cases) {
        StringTable().SetLanguage(c.language);
        EXPECT_EQ(GetUILanguage(), c.uiLanguage);
        std::string text;
        ASSERT_TRUE(StringTable().Load(7091, text));
        // Japanese and Korean are expected to give the English text, which shows the fallback.
        // Only Chinese has its own text for 7091.
        EXPECT_EQ(text == "Save the changed document?", c.englishTexts) << text;
        EXPECT_FALSE(StringTable().Load(4242, text));
    }
    StringTable().SetLanguage(saved);

    CStringTable empty;
    // A folder that can't be read reports failure, and lookups in that table then fail too rather
    // than crash.
    EXPECT_FALSE(empty.LoadFolder("/nonexistent/"));
    std::string text;
    EXPECT_FALSE(empty.Load(6500, text));
}

TEST(StringTable, AFolderTableIsReadWhenItsLanguageIsChosen)
{
    TempDir dir;
    WriteAll(dir.File("strings_en.txt"), "7091\tSave?\n");
    WriteAll(dir.File("strings_zh_CN.txt"), "7091\tBaocun?\n");
    CStringTable table;
    ASSERT_TRUE(table.LoadFolderFor(dir.Path(), ResLanguage::English));
    // Read on being chosen, not before: a table written after the start
    // is the one shown.
    WriteAll(dir.File("strings_zh_CN.txt"), "7091\tBaocun wendang?\n");
    table.SetLanguage(ResLanguage::Chinese);
    std::string text;
    ASSERT_TRUE(table.Load(7091, text));
    EXPECT_EQ(text, "Baocun wendang?");

    // A table set by hand stays when its language is chosen.
    CStringTable set;
    ASSERT_TRUE(set.LoadFolderFor(dir.Path(), ResLanguage::English));
    set.SetTable(ResLanguage::Chinese, {{7091, "own"}});
    set.SetLanguage(ResLanguage::Chinese);
    // The folder holds a Chinese table with the same id, so "own" shows that choosing the language
    // did not read the file over the table set by hand.
    ASSERT_TRUE(set.Load(7091, text));
    EXPECT_EQ(text, "own");
}

// A table read from a folder finds each id as Parse reads the same text:
// out of order, written twice (the first counts), escaped, with CRLF, in
// the chosen language or else in English.
TEST(StringTable, AFolderTableFindsWhatParseReads)
{
    // The ids are out of order and 7 appears twice, so a lookup that trusted the order of the
    // lines, or took the last of two, would fail below.
    const std::string english = "# comment\n"
                                "9000\tnine\\tthousand\r\n"
                                "12 msg::kTwelve\ttwelve\n"
                                "7\tfirst\n"
                                "x8\tnot an id\n"
                                "7\tsecond\n"
                                "65535\tlast\\\\\n"
                                "3\t";
    const std::string chinese = "12\tshi'er\n7\tqi\n7\tqi again\n";
    TempDir dir;
    WriteAll(dir.File("strings_en.txt"), english);
    WriteAll(dir.File("strings_zh_CN.txt"), chinese);
    CStringTable table;
    ASSERT_TRUE(table.LoadFolderFor(dir.Path(), ResLanguage::Chinese));
    std::map<int, std::string> expected = CStringTable::Parse(english);
    // The five ids are 3, 7, 12, 9000 and 65535. The x8 line and the second 7 add none.
    ASSERT_EQ(expected.size(), 5u);
    EXPECT_EQ(expected[7], "first");
    EXPECT_EQ(expected[9000], "nine\tthousand");
    // Lays the Chinese texts over the English ones: 7 and 12 become Chinese, while 3, 9000 and
    // 65535 keep the English text that the table must fall back to.
    for (const auto& [id, text] : CStringTable::Parse(chinese)) expected[id] = text;
    // The table was loaded for Chinese, so the first round also checks that it can change to
    // English afterwards.
    for (ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        table.SetLanguage(language);
        const std::map<int, std::string> want =
            language == ResLanguage::English ? CStringTable::Parse(english) : expected;
        for (const auto& [id, text] : want) {
            std::string found;
            ASSERT_TRUE(table.Load(id, found)) << id;
            EXPECT_EQ(found, text) << id;
        }
        std::string none;
        // These lie before, between or right beside ids that exist, such as 8 and 13 after 7 and
        // 12, so a search that settles for a neighbour is caught. 8 is also the number in the
        // rejected x8 line.
        for (int id : {0, 8, 13, 8999, 65534}) EXPECT_FALSE(table.Load(id, none)) << id;
    }
}

TEST(StringTable, InterfaceLanguageFromTheLocaleWithAnOverride)
{
    struct Case {
        const char* override_;
        const char* lcAll;
        ResLanguage expected;
    };
    // The part before the underscore decides, so zh_TW gives Chinese just as zh_CN does, and
    // locales of other languages give English. A language in the override wins over the locale:
    // "en" with ja_JP gives English.
    const Case cases[] = {
        {nullptr, "zh_CN.UTF-8", ResLanguage::Chinese}, {nullptr, "zh_TW.Big5", ResLanguage::Chinese},
        {nullptr, "ja_JP", ResLanguage::Japanese},      {nullptr, "ko_KR.UTF-8", ResLanguage::Korean},
        {nullptr, "de_DE", ResLanguage::English},       {nullptr, "C", ResLanguage::English},
        {"zh_CN", "en_US.UTF-8", ResLanguage::Chinese}, {"en", "ja_JP", ResLanguage::English},
        {"", "ko_KR", ResLanguage::Korean},
    };
    for (const auto& c : cases) {
        // Both variables are objects of the loop body, so they last until the environment has been
        // read below, and the next case makes its own.
        ScopedEnv over("SONQUILL_LANG", c.override_);
        ScopedEnv all("LC_ALL", c.lcAll);
        EXPECT_EQ(ResLanguageFromEnvironment(), c.expected) << (c.override_ ? c.override_ : "-") << " " << c.lcAll;
    }
}

// --------------------------------------------------------------- formatting

TEST(MessageFormat, FormatsPrintfConversionsIntoAGrowingText)
{
    struct Case {
        const char* format;
        std::vector<MsgArg> args;
        std::string expected;
    };
    // Longer than a typical fixed buffer, so a formatter that cut its result at some set size
    // would fail.
    const std::string longPath(5000, 'p');
    // Arguments carry their own type, so a mismatch has a defined result: a number under %s is
    // written out, a text under %d gives 0, and a missing argument counts as 0 or as no text. A
    // star takes its width from the list before the value, so {4, 9} under "%*d" prints 9 in four
    // columns. Under %u, -1 is read as 32 bits and gives 4294967295.
    const Case cases[] = {
        {"COM%d", {2}, "COM2"},
        {"%u / %u", {1, -1}, "1 / 4294967295"},
        {"WS(15):%s", {"wave.wav"}, "WS(15):wave.wav"},
        {"%s", {longPath}, longPath},
        {"%5d|%-3d|%03d", {42, 7, 5}, "   42|7  |005"},
        {"%x %X %c", {255, 255, 'A'}, "ff FF A"},
        {"100%% %d", {1}, "100% 1"},
        {"%ld %lu", {3, 4}, "3 4"},
        {"%d and %s", {}, "0 and "},
        {"%s", {12}, "12"},
        {"%d", {"text"}, "0"},
        {"%*d", {4, 9}, "   9"},
        // A negative width left-justifies; a negative precision counts as
        // none (not as 0, which prints no digits for a 0).
        {"%*d|", {-4, 9}, "9   |"},
        {"%.*d|%.*d", {-5, 42, 0, 0}, "42|"},
        {"%.*s|%5.*d|%.*f", {-1, "abc", -3, 7, -2, 1}, "abc|    7|1.000000"},
        {"%.2f", {3}, "3.00"},
        {"tail %", {}, "tail %"},
        {"odd %y here", {1}, "odd %y here"},
        {"%99999999d", {1}, ""},
    };
    for (const auto& c : cases) {
        // The case with the huge width is told apart by its format, as only an upper limit on its
        // length is checked and its expected field is not used.
        const std::string out = FormatMessageText(c.format, c.args);
        if (std::string(c.format) == "%99999999d") EXPECT_LE(out.size(), 10000u); // width digits are capped
        else EXPECT_EQ(out, c.expected) << c.format;
    }
}

// ------------------------------------------------------------ styles by id

TEST(MessageStyle, IconAndButtonsAreFixedPerId)
{
    struct Case {
        int id;
        unsigned style;
    };
    // The style depends on the id alone, not on there being a text: 7000 has a style here, though
    // AppMessageBox(7000) shows nothing.
    const Case cases[] = {
        {7001, kStop},   {7003, kStop},   {7004, kMbOk},  {7005, kStop},  {7017, kExcl},  {7052, kStop},
        {7060, kInfo | kMbOkCancel},      {7063, kStop},  {7064, kQuest | kMbYesNo},     {7065, kInfo | kMbYesNoCancel},
        {7067, kMbOkCancel},              {7073, kExcl | kMbYesNo},  {7080, kExcl},      {7081, kStop},
        {7091, kExcl | kMbYesNoCancel},   {7096, kExcl | kMbYesNo},  {7124, kExcl | kMbOkCancel},
        {7125, kExcl | kMbOkCancel},      {7126, kExcl | kMbOkCancel}, {7127, kStop},    {7131, kInfo | kMbOkCancel},
        {7134, kQuest | kMbOkCancel},     {7136, kMbOkCancel},       {7141, kInfo | kMbYesNo}, {7151, kExcl},
        {7162, kExcl},  {7163, kExcl},    {7176, kMbOk},  {7178, kStop},  {7186, kExcl | kMbYesNo},
        {7188, kStop},  {7200, kInfo},    {7206, kExcl},  {7207, kStop},  {6500, kInfo},  {7000, kMbOk},
        {7208, kMbOk},  {7515, kMbOk},    {2078, kMbOk},
        {7290, kStop},  {7291, kStop},    {7292, kExcl},  {7293, kStop},  {7296, kStop},  {7297, kMbOk},
        {7300, kExcl},  {7301, kExcl},    {7302, kExcl},  {7303, kExcl}, {7304, kExcl},
        // the tempo notices are information; the boxes of the chip modes'
        // windows and of failed saves
        {7053, kStop},  {7054, kInfo},    {7055, kStop},  {7324, kInfo},  {7323, kStop}, {7325, kStop},
        {7420, kStop},  {7335, kExcl},    {7424, kStop},  {7425, kStop},  {7426, kInfo | kMbOkCancel},
    };
    for (const auto& c : cases) EXPECT_EQ(GetMessageBoxStyle(c.id), c.style) << c.id;
}

// The "Automatically operated." texts that tell no loss of a song: named
// here, so that a new text of that first line is sorted by whoever adds it.
const std::set<int> kCorrectionsOfNoSong = {msg::kComPortChanged, msg::kNotesTied, msg::kProfileSetAside,
                                            msg::kStringTableFallback, msg::kMenusFallback};

// The texts of the English table that tell how a file or load plays the
// song otherwise than the song has it, as the table says it: a first line
// of "Playing sound disagree on mobiles." in a message that asks nothing
// (one with OK and Cancel asks before a file is written), or of
// "Automatically operated." for a correction of the song.
std::vector<int> LossTexts()
{
    // The ids come out in ascending order, as the table is a map. The batch test below says its
    // reports in this order.
    std::vector<int> ids;
    for (const auto& [id, text] : ProgramTable("strings_en.txt")) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The newline in the prefix makes it cover the whole first line and not just its
        // beginning.
        if (text.rfind("Playing sound disagree on mobiles.\n", 0) == 0) {
            // Masking off the icon leaves the buttons, and kMbOk alone means that there is nothing
            // to choose.
            if ((GetMessageBoxStyle(id) & kMbButtonMask) == kMbOk) ids.push_back(id);
        } else if (text.rfind("Automatically operated.\n", 0) == 0 && !kCorrectionsOfNoSong.count(id)) {
            ids.push_back(id);
        }
    }
    return ids;
}

// Every text of a loss is a loss report, wherever it is added in the table:
// it shows with the losses' icon (the tempo notices with theirs).
TEST(MessageStyle, EveryTextOfALossIsALossReport)
{
    const std::vector<int> losses = LossTexts();
    // Should the first lines be reworded, LossTexts would find few or no ids and the loop would
    // pass unnoticed. This limit prevents that.
    ASSERT_GT(losses.size(), 50u);
    const std::set<int> tempoNotices = {msg::kTempoAdjusted, msg::kTempoRaisedToTable, msg::kTempoRoundedUp};
    for (const int id : losses) {
        EXPECT_TRUE(IsLossReport(id)) << id << ": a loss report, or a correction of no song (then name it above)";
        EXPECT_EQ(GetMessageBoxStyle(id), tempoNotices.count(id) ? kInfo : kExcl) << id;
    }
    for (const int id : kCorrectionsOfNoSong) EXPECT_FALSE(IsLossReport(id)) << id;
    for (const int id : {msg::kWarnStopPoint, msg::kWarnStreamPcmInterval, msg::kWarnPairedStreamPcm})
        EXPECT_FALSE(IsLossReport(id)) << id << " asks before its file is written";
}

// The answer depends only on the buttons and is the first of them, so a box with Yes, No and
// Cancel is answered Yes.
TEST(MessageStyle, FirstButtonAnswersBoxesWithoutAUser)
{
    EXPECT_EQ(FirstButtonOf(kStop), kIdOk);
    EXPECT_EQ(FirstButtonOf(kExcl | kMbOkCancel), kIdOk);
    EXPECT_EQ(FirstButtonOf(kExcl | kMbYesNoCancel), kIdYes);
    EXPECT_EQ(FirstButtonOf(kQuest | kMbYesNo), kIdYes);
}

// ------------------------------------------------------------ message boxes

TEST_F(AppTest, AppMessageBoxFormatsTheTextAndUsesTheIdsStyle)
{
    // The scripted interface hands out these answers instead of waiting for a user, and records
    // each box it is asked to show.
    ui.answers = {kIdOk};
    EXPECT_EQ(app.AppMessageBox(7080, {2}), kIdOk);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].id, 7080);
    EXPECT_EQ(ui.boxes[0].text, "Automatically operated.\n- System has been changed to use COM2");
    EXPECT_EQ(ui.boxes[0].style, kExcl | kMbOk);
    EXPECT_EQ(ui.boxes[0].helpId, 0);
    // AppMessageBox closes the splash window when it shows a box.
    EXPECT_EQ(windows.splashCloses, 1);

    ui.answers = {kIdCancel};
    EXPECT_EQ(app.AppMessageBox(7091), kIdCancel);
    EXPECT_EQ(ui.boxes[1].style, kExcl | kMbYesNoCancel);
}

TEST_F(AppTest, AnUnknownIdShowsNothing)
{
    // With no text for the id there is no box, so the result is -1 and the splash stays open.
    EXPECT_EQ(app.AppMessageBox(4242, {1}), -1);
    EXPECT_EQ(app.AppMessageBox(7000), -1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(windows.splashCloses, 0);
    // The first argument is the caller's default, returned here because 4242 has no text.
    EXPECT_EQ(app.MessageBoxId(7, 4242, kMbYesNo, 0), 7);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AppTest, BatchModeAnswersTheCallerStyledBoxesAndPrintsTheirTexts)
{
    // Nobody answers in a batch run: the caller's default stands, and what
    // the box would have said is on standard error, one line per message.
    app.SetOutputPath("/tmp/out.mmf");
    ui.answers = {kIdOk};
    // Not every box is silenced in a batch run: this one still goes to the interface and gets its
    // answer from there. It is the single box counted at the end.
    EXPECT_EQ(app.AppMessageBox(7081), kIdOk);
    ::testing::internal::CaptureStderr();
    // The text holds two messages. The first has no "- " line and is printed alone, while "- Why."
    // is joined to "Can not convert.", so two lines come out.
    EXPECT_EQ(app.MessageBoxText(0, "Bank Number is adjusted automatically.\nCan not convert.\n- Why.", kExcl | kMbOkCancel, 0), 0);
    EXPECT_EQ(app.MessageBoxId(kIdNo, 7096, kExcl | kMbYesNo, 0), kIdNo);
    EXPECT_EQ(app.MessageBoxId(kIdNo, 4242, kExcl | kMbYesNo, 0), kIdNo); // no text: nothing said
    app.BatchDetail("a detail");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "sonquill: Bank Number is adjusted automatically.\n"
              "sonquill: Can not convert. - Why.\n"
              "sonquill: Overwriting Voice List. - Save the changed voice parameters?\n"
              "sonquill: a detail\n");
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Exit application.\n- Unexpected problem is occurred.");

    app.SetOutputPath("");
    ::testing::internal::CaptureStderr();
    app.BatchDetail("not a batch run");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// In a batch run every loss report waits for the file it is true of and is
// printed once the file is written, in the order the run said them, after
// whatever the run printed before: none shows as a box, and none comes
// before a refusal or the run's other lines.
TEST_F(AppTest, ABatchRunHoldsEveryLossReportUntilItsFileIsWritten)
{
    app.SetOutputPath(dir.File("out.mmf"));
    std::string held;
    ::testing::internal::CaptureStderr();
    for (const int id : LossTexts()) {
        // No arguments are passed, so the expected lines below are also formatted from an empty
        // list. Otherwise texts with placeholders would not match.
        app.AppMessageBox(id);
        std::string text;
        ASSERT_TRUE(StringTable().Load(id, text)) << id;
        for (const std::string& line : MessageLines(FormatMessageText(text, {}))) held += "sonquill: " + line + "\n";
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a loss report printed before its file was written";
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().id;

    ::testing::internal::CaptureStderr();
    // The path must be the one set as the output path above. Writing that file is what releases
    // the reports held so far.
    app.BatchWrote(dir.File("out.mmf"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), held);
}

TEST_F(AppTest, CallerStyledBoxesShowWithTheCallersStyle)
{
    // The answers are used in order: Cancel for the first box and No for the second.
    ui.answers = {kIdCancel, kIdNo};
    EXPECT_EQ(app.MessageBoxText(0, "Joined\ntext", kExcl | kMbOkCancel, 12), kIdCancel);
    EXPECT_EQ(windows.splashCloses, 1);
    // The default kIdYes plays no part once a box is shown, and the scripted answer comes back
    // instead.
    EXPECT_EQ(app.MessageBoxId(kIdYes, 7096, kQuest | kMbYesNo, 0), kIdNo);
    EXPECT_EQ(windows.splashCloses, 1); // the id box leaves the splash alone
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].style, kExcl | kMbOkCancel);
    EXPECT_EQ(ui.boxes[0].helpId, 12);
    EXPECT_EQ(ui.boxes[0].id, kComposedMessage) << "a text of the caller's has no id";
    EXPECT_EQ(ui.boxes[1].id, 7096);
    EXPECT_EQ(ui.boxes[1].text, "Overwriting Voice List.\n- Save the changed voice parameters?");
    // The id's own style is kExcl | kMbYesNo, so the question icon here shows that the caller's
    // style was used.
    EXPECT_EQ(ui.boxes[1].style, kQuest | kMbYesNo);
}

TEST_F(AppTest, BoxesReachTheApplicationThroughTheInstalledServices)
{
    CKwtAppServices services(app);
    InstallAppServices(&services);
    ui.answers = {kIdOk};
    // This is the free function, which finds the application through the installed services, not
    // the member called in the other tests.
    EXPECT_EQ(AppMessageBox(7080, {3}), kIdOk);
    AppLogMessage(7515, "/songs/a.mid");
    // The services object is a local, so it must be taken out before the test ends or the
    // installed pointer would outlive it.
    InstallAppServices(nullptr);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Automatically operated.\n- System has been changed to use COM3");
    EXPECT_EQ(app.GetAccessLogLine(0), "Open file");
}

TEST(ConsoleUi, PrintsTheTextAndAnswersTheFirstButton)
{
    CConsoleUiServices console;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(console.ShowMessageBox(0, "Exit application.\n- As board not found.", kStop, 0), kIdOk);
    EXPECT_EQ(console.ShowMessageBox(0, "Save the changed document?", kExcl | kMbYesNoCancel, 0), kIdYes);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // One line per message: its "- " lines joined to its first.
    EXPECT_EQ(err, "sonquill: Exit application. - As board not found.\nsonquill: Save the changed document?\n");
    // The console has no way to show a document and says so, which lets the caller report it.
    EXPECT_FALSE(console.OpenDocument("/tmp/x.pdf"));
}

// Every box holds its reason. A box whose text has nothing to read is
// reported before it is shown, whichever interface shows it: the tests'
// answerer fails the test that shows it, the console and Qt's (without a
// display, as the tests run) write a line on standard error. A batch run's
// box, written as lines and never shown, is reported the same way.
TEST_F(AppTest, ABoxWithoutTextIsReportedWhereverItIsShown)
{
    for (const char* text : {"", " ", "\n", " \n\t"}) {
        SCOPED_TRACE(testing::Message() << '"' << text << '"');
        ScriptedUi scripted;
        // The macro passes only if the statement raises exactly one non-fatal failure containing
        // this text, so a silent empty box and a doubled report would both fail here.
        EXPECT_NONFATAL_FAILURE(scripted.ShowMessageBox(7127, text, kStop, 0), "a message box without text");
        // The box is still recorded after the failure is reported.
        EXPECT_EQ(scripted.boxes.size(), 1u);
        CConsoleUiServices console;
        CQtUiServices qt;
        ::testing::internal::CaptureStderr();
        console.ShowMessageBox(7127, text, kStop, 0);
        qt.ShowMessageBox(7127, text, kStop, 0);
        const std::string err = ::testing::internal::GetCapturedStderr();
        const std::string line = "sonquill: a message box without text (message 7127, style 0x10): its reason is missing\n";
        // The console and Qt each write the line once, in the same words, so the expected output
        // is the line twice.
        EXPECT_EQ(err, line + line);
    }
    // The application's boxes, shown and unshown (a batch run's).
    EXPECT_NONFATAL_FAILURE(app.MessageBoxText(kIdOk, "", kStop, 0), "a message box without text");
    app.SetOutputPath(dir.File("out.tnf"));
    ::testing::internal::CaptureStderr();
    EXPECT_NONFATAL_FAILURE(app.MessageBoxText(kIdOk, " \n", kStop, 0), "a message box without text");
    // In a batch run the fault is seen as the expected test failure only, and a text without
    // anything to read adds no line to standard error.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // A text with something to read is no fault.
    ScriptedUi scripted;
    scripted.ShowMessageBox(7081, "Exit application.\n- Unexpected problem is occurred.", kStop, 0);
    EXPECT_EQ(scripted.boxes.size(), 1u);
}

TEST(ConsoleUi, MessageLinesGiveOneLinePerMessage)
{
    // A line starting with "- " is joined by a blank to the message before it, another line starts
    // a new message, and empty lines and trailing blanks are dropped. So "A", "- b", "- c  ", an
    // empty line and "D" become "A - b - c" and "D".
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } rows[] = {
        {"", {}},
        {"\nStream PCM Assign Map\n", {"Stream PCM Assign Map"}},
        {"Can not convert.\n- Program Change is specified at the timing of sounding notes.",
         {"Can not convert. - Program Change is specified at the timing of sounding notes."}},
        // Joined warnings of one box: each its own line.
        {"Bank Number is adjusted automatically.\nMore than one Note messages found.\n- Only the last.\n",
         {"Bank Number is adjusted automatically.", "More than one Note messages found. - Only the last."}},
        {"A\n- b\n- c  \n\nD", {"A - b - c", "D"}},
    };
    for (const auto& row : rows) EXPECT_EQ(MessageLines(row.text), row.lines) << row.text;
}

TEST(QtUi, WithoutADisplayBoxesGoToStandardError)
{
    CQtUiServices qt;
    // An ASSERT, so that on a machine with a display the test stops here instead of going on to
    // show a box.
    ASSERT_FALSE(CQtUiServices::HasDisplay()); // the tests run on the offscreen platform
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(qt.ShowMessageBox(0, "Confirm operation.", kInfo | kMbYesNo, 0), kIdYes);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Confirm operation."), std::string::npos);
}

TEST(QtUi, BuildsTheBoxOfAStyle)
{
    struct Case {
        unsigned style;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton first;
    };
    const Case cases[] = {
        {kStop, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok},
        {kExcl | kMbOkCancel, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {kExcl | kMbYesNoCancel, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
         QMessageBox::Yes},
        {kInfo | kMbYesNo, QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
        {kQuest | kMbOkCancel, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
        {kMbOkCancel, QMessageBox::NoIcon, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok},
    };
    for (const auto& c : cases) {
        // The text is UTF-8 beyond ASCII, so a box that took the bytes as Latin-1 would fail the
        // comparison below.
        const auto box = CQtUiServices::BuildMessageBox("\xE6\x97\xA0\xE6\xB3\x95", c.style, nullptr);
        EXPECT_EQ(box->icon(), c.icon) << c.style;
        EXPECT_EQ(box->standardButtons(), c.buttons) << c.style;
        // Qt gives the default button as a widget, which is turned back into its enum value here.
        // It must be the first button, the same one that answers when there is no user.
        EXPECT_EQ(box->standardButton(box->defaultButton()), c.first) << c.style;
        EXPECT_EQ(box->text(), QString::fromUtf8("\xE6\x97\xA0\xE6\xB3\x95"));
    }
    EXPECT_EQ(CQtUiServices::ButtonToId(QMessageBox::Ok), kIdOk);
    EXPECT_EQ(CQtUiServices::ButtonToId(QMessageBox::Cancel), kIdCancel);
    EXPECT_EQ(CQtUiServices::ButtonToId(QMessageBox::Yes), kIdYes);
    EXPECT_EQ(CQtUiServices::ButtonToId(QMessageBox::No), kIdNo);
}

// --------------------------------------------------------- File Access Log

TEST_F(AppTest, NothingIsLoggedBeforeTheMainWindowExists)
{
    // The entry is dropped, not kept for later: the count stays 0 and no refresh is asked for.
    windows.mainWindow = false;
    app.AppLogMessage(7515, "/songs/a.mid");
    EXPECT_EQ(app.GetAccessLogCount(), 0u);
    EXPECT_EQ(windows.logRefreshes, 0);
}

TEST_F(AppTest, EachEntryIsTwoLinesAndAFullLogDropsFurtherEntries)
{
    // An id without a text adds nothing, not even the path.
    app.AppLogMessage(4242, "/unknown/id");
    EXPECT_EQ(app.GetAccessLogCount(), 0u);

    app.AppLogMessage(7527, "/waves/w15.wav", {15});
    EXPECT_EQ(app.GetAccessLogLine(0), "FM Voice Edit : WS15 Load");
    EXPECT_EQ(app.GetAccessLogLine(1), "    /waves/w15.wav");
    // An entry adds two lines but asks for a single refresh.
    EXPECT_EQ(windows.logRefreshes, 1);

    for (int i = 1; i < 250; ++i) app.AppLogMessage(7518, "/songs/" + std::to_string(i) + ".mmf");
    EXPECT_EQ(app.GetAccessLogCount(), 500u);
    EXPECT_EQ(app.GetAccessLogLine(498), "Save file");
    EXPECT_EQ(app.GetAccessLogLine(499), "    /songs/249.mmf");

    app.AppLogMessage(7515, "/songs/251st.mid");
    EXPECT_EQ(app.GetAccessLogCount(), 500u);
    EXPECT_EQ(app.GetAccessLogLine(499), "    /songs/249.mmf");
    // Reading past the end gives an empty text, so callers need not check the count first.
    EXPECT_EQ(app.GetAccessLogLine(500), "");
}

TEST_F(AppTest, LogLinesAreCutTo256Characters)
{
    app.AppendAccessLog(std::string(300, 't').c_str(), std::string(300, 'd').c_str());
    EXPECT_EQ(app.GetAccessLogLine(0), std::string(256, 't'));
    // The four blanks of the indent count towards the limit: 4 + 252 = 256.
    EXPECT_EQ(app.GetAccessLogLine(1), "    " + std::string(252, 'd'));
    // A cut never splits a character of a UTF-8 path.
    app.AppendAccessLog("x", (std::string(251, 'd') + "\xE4\xB8\xAD").c_str());
    // The indent and 251 letters make 255, which leaves one byte for a character of three. It is
    // dropped whole, so the line ends one short of the limit.
    EXPECT_EQ(app.GetAccessLogLine(3), "    " + std::string(251, 'd'));
    app.AppendAccessLog(nullptr, "detail");
    app.AppendAccessLog("text", nullptr);
    // A null text or detail adds no line at all, so only the two entries made above are counted.
    EXPECT_EQ(app.GetAccessLogCount(), 4u);
}

// --------------------------------------------------------------- note names

TEST(NoteName, PitchClassBlankAndOctaveFromTheOrigin)
{
    struct Case {
        int note, origin;
        const char* text;
    };
    // The octave is the note divided by 12, less 2, plus the origin: 60 gives 5 - 2 = 3, or 4 with
    // origin 1, and 0 gives -2. The pitch class is padded to two characters before the blank, so
    // "C  3" and "C# 3" line up. Notes outside 0 to 127 give an empty text.
    const Case cases[] = {
        {60, 0, "C  3"}, {60, 1, "C  4"}, {61, 0, "C# 3"}, {0, 0, "C  -2"}, {127, 0, "G  8"},
        {71, 0, "B  3"}, {70, 1, "A# 4"}, {128, 0, ""},     {-1, 0, ""},     {INT_MAX, 0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNoteName(c.note, c.origin), c.text) << c.note;
}

TEST_F(AppTest, NoteNamesUseTheApplicationsNoteOrigin)
{
    app.SetOriginNote(1);
    EXPECT_EQ(app.FormatNoteName(60), "C  4");
}

// --------------------------------------------------------------------- help

TEST_F(AppTest, HelpOpensTheManualOfTheInterfaceLanguage)
{
    struct Case {
        ResLanguage language;
        const char* file;
    };
    const Case cases[] = {
        {ResLanguage::English, "AT_Manual_e.pdf"}, {ResLanguage::Japanese, "AT_Manual_j.pdf"},
        {ResLanguage::Korean, "AT_Manual_k.pdf"},  {ResLanguage::Chinese, "AT_Manual_c.pdf"},
    };
    // The manuals written in earlier rounds stay in the folder, so from the second round on the
    // right one must be picked by language and not just by being there.
    for (const auto& c : cases) {
        WriteAll(dir.File(c.file), "%PDF");
        SetLanguage(c.language);
        ui.opened.clear();
        app.OnHelpManual();
        ASSERT_EQ(ui.opened.size(), 1u);
        // The folder's path already ends with its separator, so the file name is simply added to
        // it.
        EXPECT_EQ(ui.opened[0], dir.Path() + c.file);
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AppTest, TheBuiltProgramFolderHoldsTheManualsHelpOpens)
{
    // The build writes both manuals beside the program, so Help finds them
    // in English and in Chinese without the "help file" message.
    app.SetProgramDir(std::string(std::getenv("SONQUILL_BIN_DIR")) + "/");
    for (ResLanguage language : {ResLanguage::English, ResLanguage::Chinese}) {
        SetLanguage(language);
        ui.opened.clear();
        app.OnHelpManual();
        ASSERT_EQ(ui.opened.size(), 1u) << int(language);
        std::ifstream pdf(ui.opened[0], std::ios::binary);
        // One byte more than is read, and zeroed, so the text is terminated even when the file is
        // short or didn't open.
        char head[5] = {};
        pdf.read(head, 4);
        EXPECT_EQ(std::string(head), "%PDF") << ui.opened[0];
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AppTest, HelpReportsAMissingManualAndAFailedViewer)
{
    // No manual has been written to the folder yet, so nothing is opened and a box tells why. The
    // texts expected here rely on the fixture starting in English.
    app.OnHelpManual();
    EXPECT_TRUE(ui.opened.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, "Can not open help.\n- Help file doesn't exist.");

    // With the file in place the check for it passes, and the failing viewer is what gets
    // reported, with a reason of its own.
    WriteAll(dir.File("AT_Manual_e.pdf"), "%PDF");
    ui.openSucceeds = false;
    app.OnHelpManual();
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[1].text, "Can not open help.\n- Viewer application doesn't exist.");
}
