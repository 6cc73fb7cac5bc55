// The document's build of its output images: fresh images, the builder the
// contents class picks, what it hands the builder, the report flag and what
// a failed build leaves.
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_output_image_builders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

struct ImagesTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeOutputImageBuilders fake;
    std::unique_ptr<CZR1Doc> doc;

    ImagesTest()
    {
        services.app.zrMode = chip::kZr5;
        doc = std::make_unique<CZR1Doc>();
        doc->SetLoading(0);
    }
    FakeOutputImageBuilders& builders() { return fake.builders; }
    int ImageSize(int i) { return doc->GetOutputImage(i) ? doc->GetOutputImage(i)->GetSize() : -1; }
};

} // namespace

TEST_F(ImagesTest, ContentsClassPicksTheBuilder)
{
    struct Case {
        ContentsClass contentsClass;
        const char* kind;  // empty: no builder runs
        int images;        // images that hold bytes afterwards
    };
    const Case cases[] = {
        {contents::kClass1, "mobile", 1}, {contents::kClass2, "orva", 1}, {contents::kClass3, "orva", 1}, {contents::kClass4, "tunlet", 4}, {contents::kClass5, "orva", 1},
        {contents::kClass6, "mobile", 1}, {contents::kClass7, "mobile", 1}, {contents::kClass8, "orva", 1}, {contents::kClass9, "", 0},    {ContentsClass(), "", 0},
    };
    for (const Case& c : cases) {
        services.app.contentsClass = c.contentsClass;
        builders().calls.clear();
        const int expected = *c.kind ? 1 : 0;
        EXPECT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), expected) << c.contentsClass;
        if (*c.kind) {
            ASSERT_EQ(builders().calls.size(), 1u) << c.contentsClass;
            EXPECT_EQ(builders().calls[0].kind, c.kind) << c.contentsClass;
        } else {
            EXPECT_TRUE(builders().calls.empty()) << c.contentsClass;
        }
        for (int i = 0; i < CZR1Doc::kOutputImages; ++i)
            EXPECT_EQ(ImageSize(i), i < c.images ? 3 : 0) << c.contentsClass << " image " << i;
    }
}

TEST_F(ImagesTest, EachBuildStartsFromFreshImages)
{
    services.app.contentsClass = contents::kClass4;
    ASSERT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 1);
    ASSERT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 1);
    EXPECT_EQ(ImageSize(0), 3);  // not 6: the old bytes went
    EXPECT_EQ(ImageSize(3), 3);
}

TEST_F(ImagesTest, TheBuilderGetsTheOptionsAndTheSetupBlock)
{
    services.app.contentsClass = contents::kClass2;
    doc->GetSetup().SetChannelVolume(3, 77);
    doc->SetChannelMute(3, 1);  // kept in the block of a build
    COrvaBuildOptions options;
    options.timebase = 10;
    options.compress = 1;
    options.dvxOption = 2;
    options.name = "name";
    ASSERT_EQ(doc->MakeOrvaImages(options), 1);
    ASSERT_EQ(builders().calls.size(), 1u);
    const FakeOutputImageBuilders::Call& call = builders().calls[0];
    EXPECT_EQ(call.options.timebase, 10);
    EXPECT_EQ(call.options.compress, 1);
    EXPECT_EQ(call.options.dvxOption, 2);
    EXPECT_EQ(call.options.name, "name");
    uint8_t expected[CSetupData::kChannelBlockSize];
    doc->GetSetupBlock(expected, 1);
    EXPECT_EQ(std::memcmp(call.block.data(), expected, sizeof expected), 0);
    EXPECT_EQ(call.block[32 + 3], 77);
}

TEST_F(ImagesTest, AFailedBuildLeavesEmptyImages)
{
    // A builder that gives up after appending (a Tunlet part that failed, a
    // melody report that could not be had) leaves nothing for the store.
    services.app.contentsClass = contents::kClass4;
    builders().result = 0;
    EXPECT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 0);
    for (int i = 0; i < CZR1Doc::kOutputImages; ++i) EXPECT_EQ(ImageSize(i), 0) << i;

    // A failed allocation in an in-process writer is a failed build.
    builders().result = 1;
    builders().throwNoMemory = true;
    EXPECT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 0);
    for (int i = 0; i < CZR1Doc::kOutputImages; ++i) EXPECT_EQ(ImageSize(i), 0) << i;
}

TEST_F(ImagesTest, ReportFlagAnswersForThisBuildOnly)
{
    services.app.contentsClass = contents::kClass3;
    builders().cancel = true;
    builders().result = 0;
    EXPECT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 0);
    EXPECT_EQ(doc->GetReportFlag(), 1);

    // The next build's failure is not taken for the user's Cancel.
    builders().cancel = false;
    EXPECT_EQ(doc->MakeOrvaImages(COrvaBuildOptions()), 0);
    EXPECT_EQ(doc->GetReportFlag(), 0);
}

TEST(ImagesWithoutBuilders, BuildNothing)
{
    ScopedFakeServices services;
    services.app.contentsClass = contents::kClass2;
    CZR1Doc doc;
    EXPECT_EQ(doc.MakeOrvaImages(COrvaBuildOptions()), 0);
    for (int i = 0; i < CZR1Doc::kOutputImages; ++i) {
        ASSERT_NE(doc.GetOutputImage(i), nullptr);
        EXPECT_EQ(doc.GetOutputImage(i)->GetSize(), 0);
    }
}
