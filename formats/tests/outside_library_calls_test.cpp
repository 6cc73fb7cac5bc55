/*
 * Checks the calls into two outside libraries, the song checker behind CSmfImageBuffer and the
 * editor behind CGvEditContext, using fake builds of both. A test points SONQUILL_BIN_DIR at the
 * fakes or at a directory without them, makes the call, then reads what the fake recorded through
 * a state pointer the fake hands out. The test keeps its own handle on the library open for as
 * long as it uses that state. The first test needs no library and covers loading and allocating
 * the image.
 */
#include "formats/gv_voice_edit_call.h"
#include "formats/smf_image_buffer.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "fake_app_services.h"
#include "fake_converter.h"
#include "fake_gv_editor.h"
#include "platform/dynamic_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// File names are appended to this directly, so the build has to define it with a trailing
// separator.
const std::string kOutsideDir = SQ_FAKE_OUTSIDE_DIR;

// The environment belongs to the whole process, so the destructor restores it even when an ASSERT
// leaves the test early.
class ScopedLibraryDir {
public:
    explicit ScopedLibraryDir(const std::string& dir)
    {
        // The value is copied because setenv may invalidate the pointer from getenv. An unset
        // variable leaves m_old empty, which the destructor tells apart from an empty string.
        if (const char* old = std::getenv("SONQUILL_BIN_DIR")) m_old = old;
        setenv("SONQUILL_BIN_DIR", dir.c_str(), 1);
    }
    ~ScopedLibraryDir()
    {
        if (m_old) setenv("SONQUILL_BIN_DIR", m_old->c_str(), 1);
        else unsetenv("SONQUILL_BIN_DIR");
    }

private:
    std::optional<std::string> m_old;
};

// Holds the fake song checker open so its state outlives the binding's load.
class FakeChecker {
public:
    explicit FakeChecker(const char* file) : m_lib(kOutsideDir + file)
    {
        const auto stateFn = m_lib.Function<FakeCnvStateFn>(FAKE_CNV_STATE_ENTRY);
        if (!stateFn) throw std::runtime_error("fake checker not built");
        state = stateFn();
        // Clears only the fields before layout; layout and what follows it keep their values.
        std::memset(state, 0, offsetof(FakeCnvState, layout));
    }
    FakeCnvState* state = nullptr;

private:
    platform::DynamicLibrary m_lib;
};

struct CheckerTest : ::testing::Test {
    ScopedFakeServices services;
    CSmfImageBuffer image;
    uint8_t byte1 = 0xAA, byte2 = 0xAA;
    int reason = -1;
    uint32_t libraryResult = 0xDEAD;

    void SetUp() override
    {
        // A header chunk alone: 4 + 4 + 6 = 14 bytes, format 0, one track, division 0x01E0 = 480.
        const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 1, 0xE0};
        CByteStream in(smf, sizeof smf);
        image.LoadFrom(in);
    }
    int Run(int allVoices, int modeCheck)
    {
        return image.RunMaxVoiceCheck(allVoices, modeCheck, &byte1, &byte2, &reason, &libraryResult);
    }
};

} // namespace

TEST(SmfImageBuffer, LoadCopiesTheStreamAndRefusesARunOut)
{
    CSmfImageBuffer buffer;
    const uint8_t bytes[] = {1, 2, 3, 4};
    CByteStream in(bytes, 4);
    buffer.LoadFrom(in);
    EXPECT_EQ(buffer.GetSize(), 4u);
    EXPECT_EQ(buffer.GetLength(), 4u);
    EXPECT_EQ(buffer.GetData()[3], 4);

    in.Seek(0, 2);  // two bytes short of the stream's size
    CSmfImageBuffer cut;
    // EXPECT_THROW would check only the type, so the int is caught to compare its value.
    try {
        cut.LoadFrom(in);
        ADD_FAILURE() << "no throw";
    } catch (int code) {
        EXPECT_EQ(code, sq::kErrReadPastEnd);
    }
    // Size is the room and length the bytes loaded, so a fresh allocation has size 8 and length 0.
    EXPECT_NE(buffer.Alloc(8), nullptr);
    EXPECT_EQ(buffer.GetSize(), 8u);
    EXPECT_EQ(buffer.GetLength(), 0u);
}

TEST_F(CheckerTest, MissingCheckerAnswersNotAvailable)
{
    ScopedLibraryDir dir(::testing::TempDir() + "no-libraries-here/");
    EXPECT_EQ(Run(1, 0), 0);
    EXPECT_EQ(reason, CSmfImageBuffer::kReasonNoChecker);
    EXPECT_EQ(libraryResult, 0u);

    // An image with nothing loaded gives reason 0 although the checker is missing here too; the
    // other outputs may be null.
    CSmfImageBuffer empty;
    EXPECT_EQ(empty.RunMaxVoiceCheck(1, 0, nullptr, nullptr, &reason, nullptr), 0);
    EXPECT_EQ(reason, 0);
}

TEST_F(CheckerTest, CallsTheCheckerWithTheImageAndTwiceItsSize)
{
    ScopedLibraryDir dir(kOutsideDir);
    FakeChecker checker("ZR5Crestcheck.so");  // chip mode 5
    checker.state->result = 1;
    // The top two bytes of the flags come back separately: 0x12340000 gives byte1 0x12 and byte2
    // 0x34.
    checker.state->flagsOr = 0x12340000u;
    EXPECT_EQ(Run(1, 1), 1);
    EXPECT_EQ(checker.state->callCount, 1);
    EXPECT_STREQ(checker.state->last.entry, CNV_ENTRY_TO);
    EXPECT_EQ(checker.state->last.seen.flags, 2u + 0x10u);
    EXPECT_EQ(checker.state->last.seen.inputLength, 14u);
    EXPECT_EQ(checker.state->last.seen.outputSize, 28u);
    EXPECT_EQ(byte1, 0x12);
    EXPECT_EQ(byte2, 0x34);
    EXPECT_EQ(reason, 0);
    EXPECT_EQ(libraryResult, 1u);
}

TEST_F(CheckerTest, ResultsAndTheModeCheckBit)
{
    services.app.zrMode = chip::kZr3;
    ScopedLibraryDir dir(kOutsideDir);
    FakeChecker checker("Crestcheck.so");
    struct Case { uint32_t result; uint32_t flagsOr; int setting; int modeCheck; int expected; int reason; };
    // With modeCheck 1, acceptance also needs the bit of value 8 after the call: setting 2 passes,
    // setting 3 is refused although the checker answered 5. That refusal leaves reason 0; a result
    // of 0 gives reason 3.
    const Case cases[] = {
        {5, 0, 0, 0, 1, 0},
        {CNV_ERR_ILLEGAL_FORMAT, 0, 0, 0, 0, 0},  // an error of the checker
        {0, 0, 0, 0, 0, 3},                        // the call failed: never acceptance
        {5, 0, 2, 1, 1, 0},                        // bit 8 set on the way in, still set
        {5, 0, 3, 1, 0, 0},
        {5, 8, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result);
        checker.state->result = c.result;
        checker.state->flagsOr = c.flagsOr;
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.setting;
        EXPECT_EQ(Run(0, c.modeCheck), c.expected);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(libraryResult, c.result);
    }
    EXPECT_EQ(checker.state->last.seen.flags & 2u, 0u);
}

TEST(GvVoiceEditCall, PassesTheFourValuesAndAnswersWhatTheEditorSays)
{
    ScopedLibraryDir dir(kOutsideDir);
    platform::DynamicLibrary lib(kOutsideDir + "ZRxGVDLL.so");
    const auto stateFn = lib.Function<FakeGvEditorStateFn>(FAKE_GV_EDITOR_STATE_ENTRY);
    ASSERT_NE(stateFn, nullptr);
    FakeGvEditorState* state = stateFn();
    state->result = 2;
    // Zeroed first, so 0xED in byte 0 shows that the call writes into the caller's own buffer.
    uint8_t request[120] = {};
    uint8_t reply[4] = {};
    CGvEditContext context;
    EXPECT_EQ(context.CallGVVoiceEditFromAT(request, 120, reply, 4), 2);
    EXPECT_EQ(state->request, request);
    EXPECT_EQ(state->requestSize, 120);
    EXPECT_EQ(state->reply, reply);
    EXPECT_EQ(state->replySize, 4);
    EXPECT_EQ(request[0], 0xED);
}

TEST(GvVoiceEditCall, MissingEditorAnswersMinusOneAndLeavesTheRequest)
{
    ScopedLibraryDir dir(::testing::TempDir() + "no-libraries-here/");
    uint8_t request[120];
    std::memset(request, 0x5C, sizeof request);
    uint8_t reply[4] = {};
    CGvEditContext context;
    EXPECT_EQ(context.CallGVVoiceEditFromAT(request, 120, reply, 4), -1);
    for (uint8_t b : request) ASSERT_EQ(b, 0x5C);
}
