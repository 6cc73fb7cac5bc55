/*
 * Checks the answers of the GV services with no layer installed, where texts are refused and
 * durations come back as 0, and with a fake that lives for one scope. Callers can therefore use
 * the objects without asking first whether a layer exists.
 */
#include "core/services/gv_services.h"

#include "fake_gv_services.h"

#include <gtest/gtest.h>

TEST(GvServicesTest, WithoutTheGvLayerEveryTextIsRefusedAndNothingMeasured)
{
    auto text = Gv().CreateScriptText();
    EXPECT_EQ(text->SetScript(0x52000000, "GV#J", 4, 100), kGvTextFormatRefused);
    // The refusal code has its top bit set, so callers that test for a negative result see a
    // failure.
    EXPECT_LT(static_cast<int32_t>(text->SetScript(0x52000000, "GV#J", 4, 100)), 0);
    EXPECT_NE(text->CheckAndFix(1, 0), 0u);
    EXPECT_FALSE(text->CheckSegmentLength(100));
    const char* bytes = "x";
    int length = 5;
    EXPECT_EQ(text->GetScriptBuffer(&bytes, &length), kGvTextNoLanguage);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text->GetLanguage(), -1);

    auto source = Gv().CreateScriptSource();
    // Set succeeds even here; the missing layer shows only in GetDuration, which also clears the
    // output.
    EXPECT_EQ(source->Set(0x52100000, "GV#J", 4), 1);
    uint32_t ms = 77;
    EXPECT_FALSE(source->GetDuration(&ms));
    EXPECT_EQ(ms, 0u);
}

TEST(GvServicesTest, AnInstalledFakeAnswersUntilItGoes)
{
    {
        ScopedFakeGvServices fake;
        fake.gv.durationMs = 320;
        auto source = Gv().CreateScriptSource();
        source->Set(0x53100000, "GV#K", 4);
        uint32_t ms = 0;
        EXPECT_TRUE(source->GetDuration(&ms));
        EXPECT_EQ(ms, 320u);
        ASSERT_EQ(fake.gv.measured.size(), 1u);
        EXPECT_EQ(fake.gv.measured[0].formatCode, 0x53100000u);
        EXPECT_EQ(fake.gv.measured[0].text, "GV#K");
    }
    uint32_t ms = 1;
    // The fake went at the closing brace, so the default answers again.
    EXPECT_FALSE(Gv().CreateScriptSource()->GetDuration(&ms));
}
