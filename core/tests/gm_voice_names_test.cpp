/*
 * Checks the name and operator text lookups for melody programs and drum notes, including the null
 * answers outside their ranges. The fixture puts fake application services in place. The last test
 * changes the contents class, maker and profile setting there, which decide the operator text of
 * the outer drum notes.
 */
#include "core/voices/gm_voice_names.h"

#include "fake_app_services.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct GMVoiceNamesTest : ::testing::Test {
    // Declared before names, so the fakes exist when names is constructed and are still there when
    // it is destroyed.
    ScopedFakeServices services;
    CGMVoiceNames names;
};

// Turns null into printable text, since a std::string must not be built from null, and makes
// EXPECT_EQ compare characters rather than pointers.
std::string Text(const char* text) { return text ? text : "(null)"; }

} // namespace

TEST_F(GMVoiceNamesTest, MelodyNamesByProgramOnly)
{
    EXPECT_EQ(Text(names.GetMelodyName(0, 0, 0)), "GrandPno");
    EXPECT_EQ(Text(names.GetMelodyName(124, 10, 0)), "GrandPno");
    EXPECT_EQ(Text(names.GetMelodyName(0, 0, 26)), "Jazz Gtr");
    EXPECT_EQ(Text(names.GetMelodyName(0, 0, 87)), "Bass &Ld");
    EXPECT_EQ(Text(names.GetMelodyName(0, 5, 127)), "Gunshot");
    for (int program = 0; program < 128; ++program) {
        const char* name = names.GetMelodyName(0, 0, program);
        ASSERT_NE(name, nullptr) << program;
        EXPECT_LE(std::strlen(name), 8u) << program;
        EXPECT_EQ(Text(names.GetMelodyOperatorText(0, 0, program)), "F2");
    }
    for (int program : {-1, 128, 255, 1 << 20}) EXPECT_EQ(names.GetMelodyName(0, 0, program), nullptr) << program;
}

TEST_F(GMVoiceNamesTest, DrumNamesByNote)
{
    struct Case { int note; const char* name; };
    // The cases sit on the borders: 12 and 92 have no name, 13, 23, 85 and 91 get the generic one,
    // 24 and 84 their own.
    const Case cases[] = {
        {24, "Seq Click H"}, {35, "Bass Drum M"}, {36, "Bass Drum H"}, {42, "Hi-Hat Closed"}, {84, "Bell Tree"},
        {13, "Drum"}, {23, "Drum"}, {85, "Drum"}, {91, "Drum"},
        {12, nullptr}, {92, nullptr}, {0, nullptr}, {-5, nullptr}, {127, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(names.GetDrumName(0, 0, 0, c.note)), Text(c.name)) << c.note;
}

TEST_F(GMVoiceNamesTest, PresetDrumOperatorTexts)
{
    const int pcm[] = {31, 33, 35, 36, 38, 40, 41, 45, 50, 51, 55, 57, 59};
    const int fm[] = {24, 30, 32, 34, 37, 39, 52, 54, 56, 58, 60, 84};
    for (int note : pcm) EXPECT_EQ(Text(names.GetOperatorText(0, 0, 0, note)), "P") << note;
    for (int note : fm) EXPECT_EQ(Text(names.GetOperatorText(0, 0, 0, note)), "F2") << note;
    for (int note : {0, 12, 92, 200}) EXPECT_EQ(names.GetOperatorText(0, 0, 0, note), nullptr) << note;
}

TEST_F(GMVoiceNamesTest, UserDrumOperatorTextsFollowTheInstallation)
{
    struct Case { ContentsClass cls; int maker, setting; const char* text; };
    const Case cases[] = {
        {contents::kClass1, 5, 0, "F4"}, {contents::kClass1, 5, 1, "F2"}, {contents::kClass7, 1, 2, "F2"}, {contents::kClass1, 2, 3, nullptr},
        {contents::kClass1, 3, 0, nullptr}, {contents::kClass7, 4, 0, "F2"}, {contents::kClass1, 8, 0, "F2"}, {contents::kClass1, 9, 0, nullptr}, {contents::kClass1, 0, 0, nullptr},
        {contents::kClass2, 3, 0, "F2"}, {contents::kClass9, 5, 0, "F2"},
    };
    for (const auto& c : cases) {
        services.app.contentsClass = c.cls;
        services.app.makerId = c.maker;
        services.app.profile["Setting/ZR-3_ModeSetting"] = c.setting;
        // One note from each outer range, below 24 and above 84. The same names object answers
        // every case, so the text must follow the settings as they stand at the call.
        for (int note : {20, 85}) {
            EXPECT_EQ(Text(names.GetOperatorText(0, 0, 0, note)), Text(c.text))
                << "class " << c.cls << " maker " << c.maker << " setting " << c.setting << " note " << note;
        }
    }
}
