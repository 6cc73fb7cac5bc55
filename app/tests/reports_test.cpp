/*
 * Feeds result codes and flag words to the application's converter, import and content reports,
 * then checks the returned answer and the message boxes collected in ui.boxes. Answers queued in
 * ui.answers are used up in order, one per box, and a box with none queued answers kIdOk. Setting
 * an output path switches to batch mode, where converter warnings and import results show no box
 * while converter errors and content warnings still do. The last test reaches the same reports
 * through the free functions, which depend on the installed services object.
 */
#include "app/kwt_app_services.h"
#include "app/tests/support/app_test_support.h"
#include "formats/cnv_interface.h"
#include "formats/cnv_library.h"
#include "strings/string_ids.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned kExcl = kMbIconExclamation;

const char* const k7112 = "Bank Number is adjusted automatically.\n";
const char* const k7113 = "Nonsupport chunk detect.\n- DLL: Illegal chunk found in ORVA.\n";
const char* const k7114 = "Note Number(115-127) in ORVA is not supported.\n- DLL: Note Message (#115-127) is ignored.\n";
const char* const k7119 = "- DLL: Illegal Magic Code.\n";
const char* const k7121 = "ATSig Information.\n";
const char* const k7122 = "Please check pitch of actual playing sound.\n- Fs of PCM wave is adjusted automatically.\n";
const char* const k7123 = "More than one Note messages found on the same duration in a mono mode channel.\n"
                          "- Only the last Note message will be accepted.\n";
// This text and the two after it have no closing line break, so when reports are joined the next
// text follows directly: "...were tied.Can not output...". The expected strings below keep that
// form.
const char* const k7151 = "Automatically operated.\n- Overlapping notes were tied.";
const char* const k7176 = "Can not output Information to SMF.\n- Invalid Information.";
const char* const k7049 = "Can not convert.\n- Program Change is specified at the timing of sounding notes.";

} // namespace

TEST_F(AppTest, ConverterErrorsByResultFlagsAndType)
{
    // One call of ReportConverterError() and the box it should give. The converter type picks the
    // wording, and the flags matter only for some types and results.
    struct Case {
        int type;
        uint32_t result, flags;
        const char* text; // null: nothing shown, result 0
    };
    // The code is matched as a whole, not bit by bit: 0x80000003 | 0x80000100 shows nothing,
    // although 0x80000100 alone has a text. Code 0x80000040 changes with the type: an SMF text for
    // 0, 4 and 24, an ORVA text for 1 and 33, nothing for 9. In the second row both flags are set
    // and the LED text wins over the sampling frequency text.
    const Case cases[] = {
        {29, 0x80000000u, 0x2000000u | 0x40000u, "Can not save ORVA.\n- DLL:Sampling Frequency is not supported."},
        {29, 0x80000000u, 0x8000000u | 0x2000000u, "Can not save ORVA.\n- Any channel is not checked LED control."},
        {24, 0x80000000u, 0x2000000u, "Can not convert ORVA.\n- DLL: Duration / Gatetime is out of range."},
        {8, 0x80000000u, 0, "Can not convert.\n- DLL: Can not create file."},
        {7, 0x80000001u, 0, "Can not convert.\n- DLL: Output buffer overflow."},
        {7, 0x80000002u, 0, "Can not convert.\n- DLL: Illegal format type."},
        {7, 0x80000003u, 0, nullptr},
        {7, 0x80000004u, 0, "Can not convert.\n- DLL: Illegal parameter of function."},
        {7, 0x80000008u, 0, "Can not convert.\n- DLL: Illegal event."},
        {7, 0x80000010u, 0, "Can not convert.\n- DLL: Temporary buffer overflow."},
        {7, 0x80000020u, 0, "Can not convert.\n- DLL: RAM size overflow."},
        {0, 0x80000040u, 0, "Can not convert SMF.\n- DLL: Format 1 of SMF is not supported."},
        {4, 0x80000040u, 0, "Can not convert SMF.\n- DLL: Format 1 of SMF is not supported."},
        {24, 0x80000040u, 0, "Can not convert SMF.\n- DLL: Format 1 of SMF is not supported."},
        {1, 0x80000040u, 0, "Can not convert ORVA.\n- DLL: Contents type is not supported."},
        {33, 0x80000040u, 0, "Can not convert ORVA.\n- DLL: Contents type is not supported."},
        {9, 0x80000040u, 0, nullptr},
        {8, 0x80000080u, 0, "Can not convert.\n- DLL:Total length is less than 20(msec)."},
        {8, 0x80000100u, 0, "Can not convert.\n- DLL: Illegal ORVA file."},
        {8, 0x80000003u | 0x80000100u, 0, nullptr},
        {8, 0x80000200u, 0, nullptr},
        {8, 1234, 0, nullptr},
        {8, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        // Boxes pile up over the calls, so they are cleared for the count of one below to belong
        // to this row alone.
        ui.boxes.clear();
        const int answer = app.ReportConverterError(c.type, c.result, c.flags);
        if (!c.text) {
            EXPECT_EQ(answer, 0) << std::hex << c.result;
            EXPECT_TRUE(ui.boxes.empty()) << std::hex << c.result;
            continue;
        }
        EXPECT_EQ(answer, kIdOk) << std::hex << c.result;
        ASSERT_EQ(ui.boxes.size(), 1u) << std::hex << c.result;
        EXPECT_EQ(ui.boxes[0].text, c.text);
        EXPECT_EQ(ui.boxes[0].style, kMbIconStop);
    }
}

TEST_F(AppTest, ConverterErrorsShowInBatchModeAndAMissingLibraryIsNamed)
{
    // A non-empty output path puts the application in batch mode.
    app.SetOutputPath("/tmp/out.mmf");
    EXPECT_EQ(app.ReportConverterError(7, 0x80000001u, 0), kIdOk);
    EXPECT_EQ(ui.boxes.size(), 1u);

    ::testing::internal::CaptureStderr();
    // Result 0 means that no library was found for the type. In batch mode this gives a line on
    // stderr instead of a box, and the answer stays 0.
    EXPECT_EQ(app.ReportConverterError(29, 0, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sonquill: the converter library of converter type 29 was not found\n");
    // In the run's language.
    StringTable().SetLanguage(ResLanguage::Chinese);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.ReportConverterError(29, 0, 0), 0);
    // The string table is shared by the whole program, so English is put back before later checks
    // compare texts.
    StringTable().SetLanguage(ResLanguage::English);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "sonquill: 未找到转换类型 29 的转换库\n");
    // Clearing the path leaves batch mode, and then the same call writes nothing and shows no box
    // either.
    app.SetOutputPath("");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(app.ReportConverterError(29, 0, 0), 0);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // Still the single box of the first error: none of the missing library reports added one.
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// A converter library that is there but cannot be used is named with its
// file and why, in a window's box as on a batch run's line, whichever
// command loaded it (an import, an export, a save, a device's play all
// report through here); the words of the judgement the binding kept.
TEST_F(AppTest, AConverterLibraryThatCannotBeUsedIsNamedWithWhy)
{
    // The path of the real library is read before the next lines point SONQUILL_BIN_DIR at the
    // test's own folder; in the other order it would name the file about to be overwritten.
    const std::string library = std::string(std::getenv("SONQUILL_BIN_DIR")) + "/CnvZR3SMF.so";
    std::filesystem::create_directories(dir.File("lib"));
    ScopedEnv folder("SONQUILL_BIN_DIR", dir.File("lib").c_str());
    const std::string file = dir.File("lib/CnvZR3SMF.so");
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {ReadAll(library).substr(0, 20000), "it is cut short"},
        {ReadAll(std::filesystem::canonical("/bin/sh").string()), "it is not a library this system can load"},
        {"", "it is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        WriteAll(file, c.bytes);
        std::vector<uint8_t> in(16, 0), out(64, 0);
        CnvParam param{};
        param.input = in.data();
        param.inputLength = uint32_t(in.size());
        param.output = out.data();
        param.outputSize = uint32_t(out.size());
        // A new object for each round, since the file at the same path has just been replaced and
        // has to be judged afresh.
        CCnvLibrary converter;
        const uint32_t result = converter.Convert(&param, CNV_PARAM_SIZE, 7, CCnvLibrary::kFrom);
        ASSERT_EQ(result, CNV_ERR_LIBRARY_UNUSABLE);
        ui.boxes.clear();
        // Only the type and the general code are passed in, so the file name and reason in the box
        // must come from what was kept when the load failed.
        EXPECT_EQ(app.ReportConverterError(7, result, 0), kIdOk);
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_EQ(ui.boxes[0].id, msg::kCnvLibraryUnusable);
        EXPECT_EQ(ui.boxes[0].text, "Can not convert.\n- The converter library \"" + file + "\" can not be used: " + c.reason + ".");
        EXPECT_EQ(ui.boxes[0].style, kMbIconStop);
    }
}

TEST_F(AppTest, ConverterWarningsJoinedByType)
{
    // One call of ReportConverterWarnings(). The cancel field tells whether the box offers a
    // Cancel button besides OK.
    struct Case {
        int type;
        uint32_t flags;
        std::string text; // empty: nothing shown, result 1
        bool cancel;
    };
    // A flag's meaning depends on the type: 0x01000000 gives the bank number text for type 7 and
    // the chunk text for type 8. For type 29 the top four bits are read as one number, not as
    // separate flags: 4 gives "Upper version", 5 the magic code text, and 7 shows nothing although
    // it contains the bits of both. Texts join in a fixed order that is not the order of the bit
    // values, as the type 33 row shows.
    const Case cases[] = {
        {7, 0x01000000u | 0x08000000u | 0x20000000u, std::string(k7112) + k7151 + k7176, false},
        {24, 0x20000000u | 0x08000000u, std::string(k7151) + k7176, false},
        {7, 0x04000000u | 0x00080000u, "", false},
        {29, 0x04000000u | 0x50000000u, std::string(k7114) + k7121 + k7119, true},
        {29, 0x70000000u, "", false},
        {8, 0x01000000u | 0x10000000u, std::string(k7113) + k7121 + "- DLL: Created by software version.\n", false},
        {20, 0x60000000u, std::string(k7121) + "- DLL: ATSig not found.\n", false},
        {33, 0x00020000u | 0x00100000u | 0x00080000u, std::string(k7122) + k7151 + k7123, false},
        {21, 0x20000000u, std::string(k7121) + "- DLL: Created by other tool.\n", false},
        {25, 0x30000000u, std::string(k7121) + "- DLL: Created by Lower version.\n", false},
        {29, 0x40000000u, std::string(k7121) + "- DLL: Created by Upper version.\n", false},
        {23, 0x00080000u, k7123, false},
        {23, 0x01000000u | 0x04000000u, "", false},
        {6, 0xFFFFFFFFu, "", false},
        {34, 0xFFFFFFFFu, "", false},
        {-1, 0xFFFFFFFFu, "", false},
    };
    for (const auto& c : cases) {
        ui.boxes.clear();
        const int result = app.ReportConverterWarnings(c.type, c.flags);
        if (c.text.empty()) {
            // With nothing to tell the user the answer is 1, which sets it apart from the 0 that
            // batch mode gives for a warning it holds back.
            EXPECT_EQ(result, 1) << c.type;
            EXPECT_TRUE(ui.boxes.empty()) << c.type;
            continue;
        }
        EXPECT_EQ(result, kIdOk) << c.type;
        ASSERT_EQ(ui.boxes.size(), 1u) << c.type;
        EXPECT_EQ(ui.boxes[0].text, c.text) << c.type;
        EXPECT_EQ(ui.boxes[0].style, kExcl | (c.cancel ? kMbOkCancel : kMbOk)) << c.type;
    }
}

TEST_F(AppTest, ConverterTypesWithoutWarnings)
{
    // Every flag is set, so it is the type alone that keeps these silent.
    for (int type : {9, 10, 15, 19, 22, 26, 27, 28, 30, 31, 32})
        EXPECT_EQ(app.ReportConverterWarnings(type, 0xFFFFFFFFu), 1) << type;
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(AppTest, ConverterWarningsCancelAndBatchAnswers)
{
    ui.answers = {kIdCancel};
    EXPECT_EQ(app.ReportConverterWarnings(29, 0x04000000u | 0x50000000u), kIdCancel);

    app.SetOutputPath("/tmp/out.mmf");
    // The flag has a text for type 7, so batch mode drops the box and answers 0. The next call has
    // no text to show and answers 1 as it would in a window. The box count stays at the one shown
    // before the path was set.
    EXPECT_EQ(app.ReportConverterWarnings(7, 0x01000000u), 0);
    EXPECT_EQ(app.ReportConverterWarnings(29, 0x70000000u), 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(AppTest, ImportResults)
{
    EXPECT_FALSE(app.ReportImportResult(-1));
    // A negative result is a failure and is not read as flags: 0x221 shows three texts below,
    // while its negative shows none.
    EXPECT_FALSE(app.ReportImportResult(-0x221));
    EXPECT_TRUE(app.ReportImportResult(0));
    // Bits without a text of their own still count as a successful import and open no box.
    EXPECT_TRUE(app.ReportImportResult(0x2 | 0x400));
    EXPECT_TRUE(ui.boxes.empty());

    // 0x221 is 0x200 + 0x20 + 0x1, and its three texts are joined in one box. The import still
    // succeeds, as these are only warnings.
    EXPECT_TRUE(app.ReportImportResult(0x221));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, std::string(k7112) + k7122 + k7049);
    EXPECT_EQ(ui.boxes[0].style, kExcl | kMbOk);

    app.SetOutputPath("/tmp/out.mid");
    // In batch mode the warning is dropped and the result stays true, so the count remains at the
    // earlier box.
    EXPECT_TRUE(app.ReportImportResult(0x201));
    EXPECT_EQ(ui.boxes.size(), 1u);
}

TEST_F(AppTest, ContentWarningsAskEachFlaggedQuestion)
{
    // -1 has every bit set, yet no question is asked: a negative value is sorted out before the
    // flags are looked at.
    EXPECT_TRUE(app.ReportContentWarnings(-1));
    EXPECT_TRUE(app.ReportContentWarnings(0));
    EXPECT_TRUE(ui.boxes.empty());

    ui.answers = {kIdOk, kIdCancel};
    // 0xC0 is 0x80 + 0x40, so two questions come, each in a box of its own. The OK to the first
    // does not outweigh the Cancel to the second.
    EXPECT_FALSE(app.ReportContentWarnings(0xC0));
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, "Playing sound disagree on mobiles.\n- Note messages stride over the Stop Point.");
    EXPECT_EQ(ui.boxes[1].text,
              "Playing sound disagree on mobiles.\n- Note message of StreamPCM does not have enough interval.");
    EXPECT_EQ(ui.boxes[1].style, kExcl | kMbOkCancel);

    ui.boxes.clear();
    // The Cancel comes first here, and the two OK answers after it must not turn the result back
    // to true. 0x1C0 is 0x100 + 0x80 + 0x40, hence three boxes.
    ui.answers = {kIdCancel, kIdOk, kIdOk};
    EXPECT_FALSE(app.ReportContentWarnings(0x1C0)); // every flagged box shows, also after a Cancel
    EXPECT_EQ(ui.boxes.size(), 3u);

    ui.boxes.clear();
    app.SetOutputPath("/tmp/out.mmf"); // content warnings still show in batch mode
    EXPECT_TRUE(app.ReportContentWarnings(0x100));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text,
              "Playing sound disagree on mobiles.\n- Paired Stream PCM note messages are in VS/LED synchronous channel.");
}

TEST_F(AppTest, ReportsReachTheApplicationThroughTheInstalledServices)
{
    CKwtAppServices services(app);
    // Installs the object by address, so it has to be taken out again before it goes out of scope
    // at the end of the test.
    InstallAppServices(&services);
    ui.answers = {kIdOk, kIdCancel};
    EXPECT_EQ(ReportConverterError(7, 0x80000002u, 0), kIdOk);
    EXPECT_EQ(ReportConverterWarnings(29, 0x04000000u), kIdCancel);
    // A failed import opens no box and so takes no answer from the queue, and the same holds for
    // the -1 below.
    EXPECT_FALSE(ReportImportResult(-5));
    EXPECT_TRUE(ConfirmImageWarnings(-1));
    ui.answers = {kIdCancel};
    EXPECT_FALSE(ConfirmImageWarnings(0x40));
    InstallAppServices(nullptr);
    // Three calls opened a box: the converter error, the converter warning and the image warning
    // 0x40.
    EXPECT_EQ(ui.boxes.size(), 3u);
    // The stand-in shows nothing.
    EXPECT_EQ(ReportConverterError(7, 0x80000002u, 0), 0);
    // Without installed services the answers match those for having nothing to show: 0 for an
    // error, 1 for a warning and true for an image question, so a caller goes on without a user to
    // ask.
    EXPECT_EQ(ReportConverterWarnings(29, 0x04000000u), 1);
    EXPECT_TRUE(ConfirmImageWarnings(0x40));
    EXPECT_EQ(ui.boxes.size(), 3u);
}
