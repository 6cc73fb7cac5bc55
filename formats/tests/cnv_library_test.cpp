/*
 * Tests the binding that picks a converter library by type number, loads it, calls its entry and
 * turns the outcome into a result code. Many tests script a fake library through shared state:
 * they hold the library open, set what the entry shall answer, call the binding, then read back
 * what the entry saw. The fixture points the library search at the fakes and prepares one
 * parameter record. Other tests run the SMF folder itself, damaged library files in a temporary
 * folder, or a plain callback in place of an entry.
 */
#include "formats/cnv_library.h"

#include "fake_app_services.h"
#include "fake_converter.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// File names are appended with a plain +, so the macro has to end in a path separator.
const std::string kFakeDir = SQ_FAKE_CNV_DIR;
constexpr int kFakeType = 10;         // "CnvZR3MFi.DLL": the complete fake
constexpr int kFromOnlyType = 11;     // "CnvZR3MFi_N.DLL": exports CnvFrom only

// Points the library search at another folder for the lifetime of the object.
class ScopedProgramDir {
public:
    explicit ScopedProgramDir(const std::string& dir)
    {
        if (const char* old = std::getenv("SONQUILL_BIN_DIR")) m_old = old;
        setenv("SONQUILL_BIN_DIR", dir.c_str(), 1);
    }
    ~ScopedProgramDir()
    {
        if (m_old) setenv("SONQUILL_BIN_DIR", m_old->c_str(), 1);
        else unsetenv("SONQUILL_BIN_DIR");
    }

private:
    // Empty means the variable was not set, so the destructor removes it again; a variable set to
    // an empty string is put back as one.
    std::optional<std::string> m_old;
};

// Holds one fake library open, so that its state lives on between the
// binding's loads, and resets its script.
class FakeLibrary {
public:
    // Opens the library by its full path, independent of the search folder. Throws when the state
    // entry is missing, before anything can read `state`.
    explicit FakeLibrary(const std::string& file) : m_lib(kFakeDir + file)
    {
        const auto stateFn = m_lib.Function<FakeCnvStateFn>(FAKE_CNV_STATE_ENTRY);
        if (!stateFn) throw std::runtime_error("fake converter not built: " + file);
        state = stateFn();
        const FakeCnvState fresh = *state;
        // Clears the fields in front of `layout` but keeps `layout` itself, since the library's
        // side of the record layout is read from it. Without the clearing, values scripted by an
        // earlier test could leak into the next.
        std::memset(state, 0, offsetof(FakeCnvState, layout));
        std::memcpy(state->layout, fresh.layout, sizeof fresh.layout);
        // With nothing scripted the entry answers an error. Scripted output bytes take precedence:
        // the first conversion test expects 4 after scripting four bytes, with this result still
        // in place.
        state->result = CNV_ERR_FAILED;
    }
    FakeCnvState* state = nullptr;

private:
    platform::DynamicLibrary m_lib;
};

// The parameter record points into `input` and `output`, so a test must not resize either vector.
// Members go in reverse order: the fake is closed before the old search folder is restored.
struct BindingTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedProgramDir dir{kFakeDir};
    FakeLibrary fake{"CnvZR3MFi.so"};
    std::vector<uint8_t> input = {1, 2, 3, 4, 5};
    std::vector<uint8_t> output = std::vector<uint8_t>(32, 0xEE);
    CnvParam param{};

    void SetUp() override
    {
        param.flags = CNV_MODE_BITS | CNV_FLAG_GV;
        param.input = input.data();
        param.inputLength = static_cast<uint32_t>(input.size());
        param.output = output.data();
        param.outputSize = static_cast<uint32_t>(output.size());
    }
    // An empty list sets the count to 0, and the entry then answers `result`. The list has to fit
    // the fake's output array, as nothing here checks it.
    void Script(std::initializer_list<uint8_t> bytes)
    {
        std::copy(bytes.begin(), bytes.end(), fake.state->output);
        fake.state->outputCount = static_cast<uint32_t>(bytes.size());
    }
    bool OutputUntouched() const
    {
        for (uint8_t b : output) {
            if (b != 0xEE) return false;
        }
        return param.outputSize == output.size();
    }
};

// Builds 53 bytes: a 14-byte header, a tempo track of 8 + 11 and a note track of 8 + 12. The
// note's end has no status byte of its own (running status) and is a note-on with velocity 0. One
// zero byte follows the last end-of-track event, still counted in the track's length.
std::vector<uint8_t> Format1File()
{
    // Two tracks: a tempo track and a note that starts at tick 0 and ends at 96.
    return {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0, 96,
            'M', 'T', 'r', 'k', 0, 0, 0, 11, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00,
            'M', 'T', 'r', 'k', 0, 0, 0, 12, 0x00, 0x90, 60, 100, 0x60, 60, 0, 0x00, 0xFF, 0x2F, 0x00, 0x00};
}

} // namespace

// An empty name means that no library belongs to the type, which also covers -1 and 1000. Types 22
// and 27 are missing from the fixed table since their answer depends on the app's settings.
TEST(CnvLibraryNames, EveryTypeMapsToItsLibrary)
{
    ScopedFakeServices services;
    const std::vector<std::pair<int, const char*>> fixed = {
        {0, "CnvZR1SMF.DLL"}, {1, "CnvZR1Orva.DLL"}, {2, "CnvZR1.DLL"}, {3, "CnvZR1MFi.DLL"},
        {4, "CnvZR2SMF.DLL"}, {5, "CnvZR2Orva.DLL"}, {6, "CnvZR2MFi.DLL"}, {7, "CnvZR3SMF.DLL"},
        {8, "CnvZR3Orva_SW.DLL"}, {9, "CnvZR3HARD.DLL"}, {10, "CnvZR3MFi.DLL"}, {11, "CnvZR3MFi_N.DLL"},
        {12, "CnvZR3MFi_F.DLL"}, {13, "CnvZR3MFi_S.DLL"}, {14, ""}, {15, ""}, {16, ""},
        {17, "CnvZR3MFiTunlet.DLL"}, {18, "CnvZR3MFiTunlet_N.DLL"}, {19, "CnvZR3MFiTunlet_SO.DLL"},
        {20, "CnvZR3OrvaTunlet_SW.DLL"}, {21, "CnvZR3Orva_SW.DLL"}, {23, ""}, {24, "CnvZR5SMF.DLL"},
        {25, "CnvZR5Orva_SW.DLL"}, {26, "CnvZR5MFi.DLL"}, {28, "CnvZR5MFi_S.DLL"},
        {29, "CnvZR5OrvaTunlet_SW.DLL"}, {30, "CnvZR5MFiTunlet.DLL"}, {31, "CnvZR5MFiTunlet_N.DLL"},
        {32, "CnvZR5MFiTunlet_SO.DLL"}, {33, "CnvZR5Orva_SW.DLL"}, {34, "CnvZR5HARD.DLL"},
        {35, "ZRxGVDLL.DLL"}, {36, "CnvZR5MLD_SS.DLL"}, {37, ""}, {1000, ""}, {-1, ""},
    };
    for (const auto& [type, name] : fixed) EXPECT_EQ(CCnvLibrary::GetLibraryName(type), name) << type;

    // The song checker follows the chip mode, type 27 the contents class.
    const std::vector<std::tuple<int, ChipMode, ContentsClass, const char*>> installed = {
        {22, chip::kZr5, contents::kClass9, "ZR5Crestcheck.dll"}, {22, chip::kZr3, contents::kClass9, "Crestcheck.DLL"},
        {22, chip::kZr1, contents::kClass9, "Crestcheck.DLL"},    {27, chip::kZr5, contents::kClass1, "CnvZR5MLD_N.DLL"},
        {27, chip::kZr5, contents::kClass7, "CnvZR5MFiDEV_N.DLL"}, {27, chip::kZr5, contents::kClass4, ""},
        {27, chip::kZr5, contents::kClass9, ""},
    };
    for (const auto& [type, mode, contentsClass, name] : installed) {
        services.app.zrMode = mode;
        services.app.contentsClass = contentsClass;
        EXPECT_EQ(CCnvLibrary::GetLibraryName(type), name) << type << " mode " << mode << " class " << contentsClass;
    }

    EXPECT_EQ(CCnvLibrary::GetEntryName(0), "CnvFrom");
    EXPECT_EQ(CCnvLibrary::GetEntryName(1), "CnvTo");
    EXPECT_EQ(CCnvLibrary::GetEntryName(2), "");
    EXPECT_EQ(CCnvLibrary::GetEntryName(-1), "");
}

// The record crosses a library boundary. The fake reports the size and offsets it was compiled
// with, and a mismatch with the program's values would make an entry read pointers and lengths
// from the wrong places.
TEST(CnvParamLayout, ProgramAndLibraryAgree)
{
    FakeLibrary fake("CnvZR3MFi.so");
    const uint32_t program[6] = {
        static_cast<uint32_t>(sizeof(CnvParam)), offsetof(CnvParam, flags), offsetof(CnvParam, input),
        offsetof(CnvParam, inputLength), offsetof(CnvParam, output), offsetof(CnvParam, outputSize)};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(fake.state->layout[i], program[i]) << i;
    EXPECT_EQ(CNV_PARAM_SIZE, sizeof(CnvParam));
    EXPECT_EQ(sizeof(CnvParam::input), sizeof(void*));
}

// Follows one record through both directions: the fields arrive unchanged, the length and flags
// come back in the same record, and each busy mode that was opened is closed again.
TEST_F(BindingTest, ConvertHandsTheRecordToTheDirectionsEntry)
{
    Script({0x4D, 0x54, 0x68, 0x64});
    fake.state->flagsOr = CNV_WARN_BANK_ADJUSTED;
    CCnvLibrary lib;
    ASSERT_EQ(lib.Convert(&param, 20, kFakeType, CCnvLibrary::kFrom), 4u);
    EXPECT_STREQ(fake.state->last.entry, "CnvFrom");
    // The entry is given CNV_PARAM_SIZE, although the caller passed 20.
    EXPECT_EQ(fake.state->last.paramSize, CNV_PARAM_SIZE);
    const CnvParam& seen = fake.state->last.seen;
    EXPECT_EQ(seen.flags, CNV_MODE_BITS | CNV_FLAG_GV);
    EXPECT_EQ(seen.input, input.data());
    EXPECT_EQ(seen.inputLength, 5u);
    EXPECT_EQ(seen.output, output.data());
    EXPECT_EQ(seen.outputSize, 32u);
    EXPECT_EQ(param.outputSize, 4u);
    EXPECT_EQ(param.flags, CNV_MODE_BITS | CNV_FLAG_GV | CNV_WARN_BANK_ADJUSTED);
    // The fifth byte is still filler: nothing was written past the answered count.
    EXPECT_EQ(std::vector<uint8_t>(output.begin(), output.begin() + 5), (std::vector<uint8_t>{0x4D, 0x54, 0x68, 0x64, 0xEE}));
    EXPECT_EQ(services.app.busyModes, std::vector<int>{4});
    EXPECT_EQ(services.app.busyOpen, 0);

    // The first call left outputSize at 4, so the same four bytes now fill the room exactly.
    ASSERT_EQ(lib.Convert(&param, 20, kFakeType, CCnvLibrary::kTo), 4u);
    EXPECT_STREQ(fake.state->last.entry, "CnvTo");
    EXPECT_EQ(services.app.busyModes, (std::vector<int>{4, 3}));
    EXPECT_TRUE(services.app.messageIds.empty());
}

// With no bytes scripted the entry answers `result`, and the binding must pass each code on
// unchanged. The bare 0x80000200 checks that a code need not be one of the named constants.
TEST_F(BindingTest, ConvertReturnsTheLibrarysErrorCodes)
{
    for (uint32_t code : {CNV_ERR_FAILED, CNV_ERR_UNSUPPORTED_TYPE, CNV_ERR_TOO_MANY_VOICES, 0x80000200u}) {
        fake.state->result = code;
        CCnvLibrary lib;
        EXPECT_EQ(lib.Convert(&param, 20, kFakeType, CCnvLibrary::kTo), code);
        EXPECT_FALSE(CNV_SUCCEEDED(code));
    }
    // A result that does not fit comes back as overflow and leaves outputSize alone.
    param.outputSize = 2;
    Script({1, 2, 3});
    CCnvLibrary lib;
    EXPECT_EQ(lib.Convert(&param, 20, kFakeType, CCnvLibrary::kTo), CNV_ERR_OUTPUT_OVERFLOW);
    EXPECT_EQ(param.outputSize, 2u);
    EXPECT_TRUE(services.app.messageIds.empty());
}

// An exception from the library must not reach the caller. It becomes 0, the busy mode is closed
// and the output is left as it was.
TEST_F(BindingTest, AnExceptionLeavingTheEntryGivesZero)
{
    fake.state->throwFromEntry = 1;
    CCnvLibrary lib;
    EXPECT_EQ(lib.Convert(&param, 20, kFakeType, CCnvLibrary::kFrom), 0u);
    EXPECT_EQ(services.app.busyOpen, 0);
    EXPECT_TRUE(OutputUntouched());
}

// Each way of having nothing to call answers 0 from Convert and false from IsAvailable. No entry
// runs, no busy mode opens and no message appears.
TEST_F(BindingTest, MissingLibraryEntryOrNameFailsQuietly)
{
    struct Case { const char* what; int type; int direction; };
    // Class 9 gives type 27 no library, which one of the cases relies on.
    services.app.contentsClass = contents::kClass9;
    const Case cases[] = {
        {"library absent", 0, CCnvLibrary::kFrom},
        {"deliverable absent from this folder", 29, CCnvLibrary::kTo},
        {"no library for type 14", 14, CCnvLibrary::kFrom},
        {"no library for type 23", 23, CCnvLibrary::kTo},
        {"type 27 outside classes 1 and 7", 27, CCnvLibrary::kTo},
        {"type above 36", 37, CCnvLibrary::kFrom},
        {"negative type", -3, CCnvLibrary::kFrom},
        {"direction 2", kFakeType, 2},
        {"entry not exported", kFromOnlyType, CCnvLibrary::kTo},
    };
    for (const Case& c : cases) {
        CCnvLibrary lib;
        EXPECT_EQ(lib.Convert(&param, 20, c.type, c.direction), 0u) << c.what;
        EXPECT_FALSE(lib.IsAvailable(c.type, c.direction)) << c.what;
        EXPECT_TRUE(OutputUntouched()) << c.what;
    }
    EXPECT_EQ(fake.state->callCount, 0);
    EXPECT_TRUE(services.app.busyModes.empty());
    EXPECT_TRUE(services.app.messageIds.empty());
    EXPECT_TRUE(services.app.texts.empty());

    // Type 11 failed for kTo but is available for kFrom: availability is judged per entry, not per
    // library.
    CCnvLibrary lib;
    EXPECT_TRUE(lib.IsAvailable(kFakeType, CCnvLibrary::kFrom));
    EXPECT_TRUE(lib.IsAvailable(kFakeType, CCnvLibrary::kTo));
    EXPECT_TRUE(lib.IsAvailable(kFromOnlyType, CCnvLibrary::kFrom));
    EXPECT_EQ(lib.GetVersion(0), 0u);
    EXPECT_EQ(lib.GetVersion(kFromOnlyType), 0u);
    EXPECT_EQ(lib.GetVersion(16), 0u);
    // Starts non-empty to show that the text is cleared. The answer is 1 even though the library
    // is absent.
    std::string text = "x";
    EXPECT_EQ(lib.GetVersionText(0, text), 1);
    EXPECT_EQ(text, "");
}

// A library whose file is there but cannot be used (the judgement or the
// loader refuses it) is no absent library: the call answers that it is
// unusable and the binding keeps the file and why, for the caller's
// message; the library is never called, the output never touched. An
// absent file stays the quiet case above. So for the SMF folder, whose
// absence lets the import go on with the file as it is.
TEST_F(BindingTest, ALibraryThatIsThereButCannotBeUsedIsSaidWithWhy)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs side by side out of each other's folder; remove_all clears
    // leftovers of an earlier run with the same id.
    const fs::path folder = fs::temp_directory_path() / ("sq_cnv_unusable_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    ScopedProgramDir here(folder.string() + "/");
    // Half of a working library has a proper start and a missing end, which must be told apart
    // from a file that never was a library.
    const std::string whole = [] {
        std::ifstream in(kFakeDir + "CnvZR3MFi.so", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    // Guards against a failed read: an empty string would turn the "cut short" case into the
    // "empty" one.
    ASSERT_GT(whole.size(), 1000u);
    using Failure = platform::LibraryFailure;
    const struct {
        const char* what;
        std::string bytes;
        bool folder;
        Failure::Kind kind;
    } cases[] = {
        {"cut short", whole.substr(0, whole.size() / 2), false, Failure::kCutShort},
        {"random bytes", std::string(4096, '\x5a'), false, Failure::kNotLibrary},
        {"empty", "", false, Failure::kNotLibrary},
        {"a folder", "", true, Failure::kFile},
    };
    for (const char* name : {"CnvZR3MFi.so", "SmfFold.so"}) {
        const std::string file = (folder / name).string();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            // The folder case follows one that left a file under this name, and create_directories
            // would fail on it.
            fs::remove_all(file);
            if (c.folder) fs::create_directories(file);
            else std::ofstream(file, std::ios::binary) << c.bytes;
            CCnvLibrary lib;
            std::vector<uint8_t> song = Format1File();
            const std::vector<uint8_t> original = song;
            const uint32_t result = name == std::string("SmfFold.so") ? lib.FoldSmf1To0(song)
                                                                       : lib.Convert(&param, 20, kFakeType, CCnvLibrary::kFrom);
            EXPECT_EQ(result, CNV_ERR_LIBRARY_UNUSABLE);
            // LastRefusal belongs to the class, not to `lib`, so it is read before any further
            // call.
            EXPECT_EQ(CCnvLibrary::LastRefusal().file, file);
            EXPECT_EQ(CCnvLibrary::LastRefusal().failure.kind, c.kind);
            EXPECT_EQ(song, original);
            EXPECT_TRUE(OutputUntouched());
        }
        fs::remove_all(file);
        CCnvLibrary lib;
        std::vector<uint8_t> song = Format1File();
        EXPECT_EQ(name == std::string("SmfFold.so") ? lib.FoldSmf1To0(song) : lib.Convert(&param, 20, kFakeType, CCnvLibrary::kFrom), 0u)
            << name << " absent";
    }
    EXPECT_EQ(fake.state->callCount, 0);
    EXPECT_TRUE(services.app.messageIds.empty());
    fs::remove_all(folder);
}

// Counts library loads to show when a probe's answer is reused. The counter and the kept answers
// are shared by all CCnvLibrary objects, so the test first forgets the answers and then counts
// from `start`.
TEST_F(BindingTest, ProbesLoadEachLibraryOnceUntilAnAnswerIsForgotten)
{
    CCnvLibrary::ForgetProbes();
    const uint64_t start = CCnvLibrary::GetLoadCount();
    auto loads = [&] { return CCnvLibrary::GetLoadCount() - start; };
    // A second of menu updates: each library file is loaded for its first
    // question only, both directions answered from that load; a type
    // without a library file loads nothing.
    for (int update = 0; update < 8; ++update) {
        EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFakeType, CCnvLibrary::kFrom));
        EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFakeType, CCnvLibrary::kTo));
        EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFromOnlyType, CCnvLibrary::kFrom));
        EXPECT_FALSE(CCnvLibrary::ProbeAvailable(kFromOnlyType, CCnvLibrary::kTo));
        EXPECT_FALSE(CCnvLibrary::ProbeAvailable(0, CCnvLibrary::kFrom));  // absent
        EXPECT_FALSE(CCnvLibrary::ProbeAvailable(14, CCnvLibrary::kFrom)); // no file
        EXPECT_FALSE(CCnvLibrary::ProbeAvailable(kFakeType, 2));
    }
    // Types 10, 11 and 0 account for one load each: the failed attempt at the absent type 0
    // counts, and its answer is kept too.
    EXPECT_EQ(loads(), 3u);
    EXPECT_EQ(fake.state->callCount, 0);  // probing calls no entry

    // A conversion that goes through keeps the answers; one that fails makes
    // the next probe load its library again, and only that one.
    Script({7, 7});
    // The conversion loads the library itself, which makes 4; the probe after it adds none.
    EXPECT_EQ(CCnvLibrary().Convert(&param, CNV_PARAM_SIZE, kFakeType, CCnvLibrary::kFrom), 2u);
    EXPECT_EQ(loads(), 4u);
    EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFakeType, CCnvLibrary::kTo));
    EXPECT_EQ(loads(), 4u);
    // Clears the count left by the two bytes, otherwise the entry would succeed again and the
    // error would not show.
    Script({});
    fake.state->result = CNV_ERR_ILLEGAL_FORMAT;
    EXPECT_EQ(CCnvLibrary().Convert(&param, CNV_PARAM_SIZE, kFakeType, CCnvLibrary::kTo), CNV_ERR_ILLEGAL_FORMAT);
    EXPECT_EQ(loads(), 5u);
    EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFakeType, CCnvLibrary::kFrom));
    EXPECT_FALSE(CCnvLibrary::ProbeAvailable(kFromOnlyType, CCnvLibrary::kTo));
    // The failed conversion was load 5 and type 10's new probe load 6. Type 11 was still answered
    // from its first load.
    EXPECT_EQ(loads(), 6u);

    // A new chip mode or installation forgets every answer.
    CCnvLibrary::ForgetProbes();
    EXPECT_TRUE(CCnvLibrary::ProbeAvailable(kFromOnlyType, CCnvLibrary::kFrom));
    EXPECT_EQ(loads(), 7u);
}

// Bits 15-12, 11-8 and 7-4 of the word become the three numbers, so 0x1941 reads 1.9.4. The lowest
// four bits are not shown and the upper 16 are ignored; a word whose low 16 bits are zero gives an
// empty text.
TEST_F(BindingTest, VersionWordsAndTexts)
{
    CCnvLibrary lib;
    fake.state->version = 0x1941;
    EXPECT_EQ(lib.GetVersion(kFakeType), 0x1941u);
    std::string text;
    EXPECT_EQ(lib.GetVersionText(kFakeType, text), 1);
    EXPECT_EQ(text, "1.9.4");
    fake.state->version = 0x00030000; // low 16 bits empty
    EXPECT_EQ(lib.GetVersionText(kFakeType, text), 1);
    EXPECT_EQ(text, "");

    // 0x0001 gives 0.0.0 and no empty text, as the four hidden bits still count as a version.
    // 0xFFFF shows that each part is written in decimal.
    const std::vector<std::pair<uint32_t, const char*>> words = {
        {0x3221, "3.2.2"}, {0x3220, "3.2.2"}, {0xFFFF, "15.15.15"}, {0x0001, "0.0.0"}, {0x12340000, ""}};
    for (const auto& [word, expected] : words) EXPECT_EQ(CCnvLibrary::VersionWordText(word), expected) << word;
}

// A file without a version and a missing file both answer 0 and clear the text, unlike
// GetVersionText, which answers 1 with an empty text.
TEST(CnvLibraryFileVersion, ReadsTheVersionALibraryCarries)
{
    std::string text = "x";
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(kFakeDir + "CnvZR3MFi.so", text), 1);
    EXPECT_EQ(text, "3.2.2");
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(kFakeDir + "CnvZR3MFi_N.so", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(CCnvLibrary::GetFileVersionText(kFakeDir + "NoSuchLibrary.so", text), 0);
    EXPECT_EQ(text, "");
    // Our SMF folder in the program folder.
    EXPECT_EQ(CCnvLibrary::GetFileVersionText("SmfFold.DLL", text), 1);
    EXPECT_EQ(text, "1.0.0");
}

// The report comes from the library the object holds since its last Convert, so an object that has
// converted nothing answers CNV_ERR_FAILED.
TEST_F(BindingTest, ReportComesFromTheLibraryOfTheLastConvert)
{
    fake.state->reportResult = 0;
    const uint8_t scripted[4] = {9, 8, 7, 6};
    std::memcpy(fake.state->report, scripted, 4);
    uint8_t report[4] = {};
    {
        CCnvLibrary lib; // nothing held yet
        EXPECT_EQ(lib.GetCnvReport(report, 4, kFakeType), CNV_ERR_FAILED);
    }
    CCnvLibrary lib;
    // The conversion fails on purpose: its library must stay held for the report even then.
    fake.state->result = CNV_ERR_ILLEGAL_EVENT;
    lib.Convert(&param, 20, kFakeType, CCnvLibrary::kTo);
    EXPECT_EQ(lib.GetCnvReport(report, 4, 14), CNV_ERR_FAILED) << "a type without a library";
    uint8_t small[2] = {};
    EXPECT_EQ(lib.GetCnvReport(small, 2, kFakeType), CNV_ERR_FAILED) << "a report smaller than 4 bytes";
    EXPECT_EQ(lib.GetCnvReport(report, 4, kFakeType), 0u);
    EXPECT_EQ(std::memcmp(report, scripted, 4), 0);
    EXPECT_EQ(fake.state->reportSizeSeen, 4u);
    fake.state->reportResult = CNV_ERR_ILLEGAL_PARAMETER;
    EXPECT_EQ(lib.GetCnvReport(report, 8, kFakeType), CNV_ERR_ILLEGAL_PARAMETER);
    fake.state->throwFromEntry = 1;
    // An exception becomes CNV_ERR_FAILED here, while Convert answers 0: for a report, 0 is the
    // success value.
    EXPECT_EQ(lib.GetCnvReport(report, 4, kFakeType), CNV_ERR_FAILED);

    CCnvLibrary fromOnly;
    fromOnly.Convert(&param, 20, kFromOnlyType, CCnvLibrary::kFrom);
    EXPECT_EQ(fromOnly.GetCnvReport(report, 4, kFromOnlyType), CNV_ERR_FAILED) << "no report entry";
}

// Runs the folder itself, not a fake. The 53 bytes become 41: the file header, now saying format 0
// and one track, 8 bytes of track header and 19 of events. The note's end gets its status byte
// 0x90 written out, and the two end-of-track events become one.
TEST(CnvLibraryFold, FoldsAFormat1FileThroughOurFolder)
{
    std::vector<uint8_t> block = Format1File();
    CnvParam param{};
    param.input = block.data();
    param.inputLength = static_cast<uint32_t>(block.size());
    CCnvLibrary lib;
    ASSERT_EQ(lib.FoldSmf1To0(&param, block), 0u);
    // Folding puts new bytes into the block, so the record has to follow the block's present data
    // and length.
    EXPECT_EQ(param.input, block.data());
    EXPECT_EQ(param.inputLength, block.size());
    const std::vector<uint8_t> expected = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96,
        'M', 'T', 'r', 'k', 0, 0, 0, 19, 0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0x90, 60, 100,
        0x60, 0x90, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
    EXPECT_EQ(block, expected);

    // A format-0 file goes on as it is.
    const std::vector<uint8_t> format0 = block;
    ASSERT_EQ(lib.FoldSmf1To0(&param, block), 0u);
    EXPECT_EQ(param.input, block.data());
    EXPECT_EQ(block, format0);

    // Anything else is an illegal format.
    std::vector<uint8_t> garbage = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 3, 0, 96};
    CnvParam bad{};
    bad.input = garbage.data();
    bad.inputLength = static_cast<uint32_t>(garbage.size());
    EXPECT_EQ(lib.FoldSmf1To0(&bad, garbage), CNV_ERR_ILLEGAL_FORMAT);
    EXPECT_EQ(bad.input, garbage.data());
    CnvParam empty{};
    std::vector<uint8_t> none;
    EXPECT_EQ(lib.FoldSmf1To0(&empty, none), CNV_ERR_ILLEGAL_FORMAT);
}

TEST(CnvLibraryFold, WithoutTheFolderTheImportGoesOn)
{
    ScopedProgramDir dir(kFakeDir + "no-such-folder/");
    std::vector<uint8_t> block = Format1File();
    const std::vector<uint8_t> original = block;
    CnvParam param{};
    param.input = block.data();
    param.inputLength = static_cast<uint32_t>(block.size());
    CCnvLibrary lib;
    EXPECT_EQ(lib.FoldSmf1To0(&param, block), 0u);
    EXPECT_EQ(param.input, block.data());
    EXPECT_EQ(block, original);
}

// Scripts the folder's answer and checks the code the import sees: -2 passes as 0, -6 becomes
// overflow, and the other failures tried here become an illegal format. None of these cases may
// change the block or the record's input pointer.
TEST(CnvLibraryFold, FolderResultsMapToImportErrors)
{
    ScopedProgramDir dir(kFakeDir);
    FakeLibrary fold("SmfFold.so");
    std::vector<uint8_t> block = Format1File();
    const std::vector<uint8_t> original = block;
    CnvParam param{};
    param.input = block.data();
    param.inputLength = static_cast<uint32_t>(block.size());

    struct Case { const char* what; int32_t result; uint32_t count; int throws; uint32_t expected; };
    const Case cases[] = {
        {"no folding needed", -2, 0, 0, 0},
        {"destination too small", -6, 0, 0, CNV_ERR_OUTPUT_OVERFLOW},
        {"malformed", -1, 0, 0, CNV_ERR_ILLEGAL_FORMAT},
        {"zero", 0, 0, 0, CNV_ERR_ILLEGAL_FORMAT},
        {"other failure", -3, 0, 0, CNV_ERR_ILLEGAL_FORMAT},
        {"exception", 0, 0, 1, CNV_ERR_ILLEGAL_FORMAT},
        {"count past the scratch buffer", 0, 1000, 0, CNV_ERR_ILLEGAL_FORMAT},
    };
    for (const Case& c : cases) {
        fold.state->foldResult = c.result;
        fold.state->outputCount = c.count;
        fold.state->throwFromEntry = c.throws;
        CCnvLibrary lib;
        EXPECT_EQ(lib.FoldSmf1To0(&param, block), c.expected) << c.what;
        EXPECT_EQ(param.input, block.data()) << c.what;
        EXPECT_EQ(block, original) << c.what;
        EXPECT_EQ(fold.state->foldSourceSizeSeen, original.size()) << c.what;
        // The scratch room is twice the source: 53 bytes give 106, so the count of 1000 in the
        // last case does not fit.
        EXPECT_EQ(fold.state->foldCapacitySeen, 2 * original.size()) << c.what;
    }

    // A success replaces the block with exactly the folded bytes.
    fold.state->throwFromEntry = 0;
    // foldResult is still 0 from the last case, so the count of 3 decides the answer.
    fold.state->outputCount = 3;
    std::memcpy(fold.state->output, "abc", 3);
    CCnvLibrary lib;
    EXPECT_EQ(lib.FoldSmf1To0(&param, block), 0u);
    EXPECT_EQ(block, (std::vector<uint8_t>{'a', 'b', 'c'}));
    EXPECT_EQ(param.input, block.data());
    EXPECT_EQ(param.inputLength, 3u);
}

// The one sizing and overflow rule of every converter call over bytes.
TEST(CnvLibraryBytes, OneOverflowRuleForEveryCall)
{
    std::vector<uint8_t> input{1, 2, 3, 4};
    struct Case {
        const char* what;
        uint64_t capacity;
        uint32_t answer;       // what the entry answers
        uint32_t expected;     // what the call answers
        std::size_t kept;      // bytes left in the output
        bool called;
    };
    // Capacity 8 is tried just inside, at and past the limit. The last row's capacity is 2^32,
    // which a 32-bit outputSize would hold as 0, so the call must refuse before the entry runs.
    const Case cases[] = {
        {"a count inside the block", 8, 3, 3, 3, true},
        {"a count filling the block", 8, 8, 8, 8, true},
        {"a count past the block", 8, 9, CNV_ERR_OUTPUT_OVERFLOW, 0, true},
        {"an error code", 8, CNV_ERR_FAILED, CNV_ERR_FAILED, 0, true},
        {"no block, a count", 0, 1, CNV_ERR_OUTPUT_OVERFLOW, 0, true},
        {"a block past 32-bit counts", uint64_t(UINT32_MAX) + 1, 3, CNV_ERR_OUTPUT_OVERFLOW, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        uint32_t flags = 0x10;
        bool called = false;
        // Two old bytes, to show that a failing call empties the output.
        std::vector<uint8_t> output{9, 9};
        const uint32_t result = CCnvLibrary::CallWithBuffers(
            input.data(), input.size(), c.capacity, flags, output, [&](CnvParam& param) {
                called = true;
                EXPECT_EQ(param.flags, 0x10u);
                EXPECT_EQ(param.inputLength, 4u);
                EXPECT_EQ(param.outputSize, uint32_t(c.capacity));
                EXPECT_EQ(param.output == nullptr, c.capacity == 0);
                // Fills the whole block whatever count is answered, so the checks below show the
                // output cut to that count: an answer of 3 leaves 1, 2, 3 of the eight bytes.
                for (uint32_t i = 0; i < param.outputSize; ++i) param.output[i] = uint8_t(i + 1);
                param.flags |= 0x100;
                return c.answer;
            });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(called, c.called);
        // Flags set by the entry come back even when the call ends in an error; they stay 0x10
        // only where no entry ran.
        EXPECT_EQ(flags, c.called ? 0x110u : 0x10u);
        ASSERT_EQ(output.size(), c.kept);
        for (std::size_t i = 0; i < output.size(); ++i) EXPECT_EQ(output[i], uint8_t(i + 1));
    }
}
