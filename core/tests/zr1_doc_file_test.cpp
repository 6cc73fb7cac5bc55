// Loading by extension and saving the output images to files.
#include "core/document/zr1_doc.h"

#include "fake_app_services.h"
#include "fake_device_services.h"
#include "fake_tool_smf_codec.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

bool Has(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

struct FileTest : ::testing::Test {
    ScopedFakeServices services;
    ScopedFakeDeviceServices device;
    ScopedFakeToolSmfCodecs codecs;
    std::unique_ptr<CZR1Doc> doc;
    fs::path folder;

    FileTest()
    {
        services.app.zrMode = chip::kZr5;
        doc = std::make_unique<CZR1Doc>();
        folder = fs::path(::testing::TempDir()) /
                 ("zr1_doc_file_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    ~FileTest() override { fs::remove_all(folder); }
    std::string Path(const std::string& name) const { return (folder / name).string(); }

    // Output images as a build leaves them: the images exist, and the test
    // fills those it wants to hold bytes.
    void Images(std::initializer_list<std::pair<int, const char*>> contents)
    {
        doc->MakeOrvaImages(COrvaBuildOptions());
        for (const auto& [index, text] : contents) {
            CByteStream* image = doc->GetOutputImage(index);
            ASSERT_NE(image, nullptr);
            image->WriteString(text);
        }
        services.app.messageIds.clear();
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

} // namespace

TEST_F(FileTest, AFailedBuildWritesNothingAndKeepsTheSongUnsaved)
{
    const std::string path = Path("song.mmf");
    WriteText(path, "old song");
    doc->SetModified(0);
    // The build leaves no bytes: nothing may replace the old file, and the
    // builder's own message is the only one.
    EXPECT_EQ(doc->OnSaveDocument(path), 0);
    EXPECT_EQ(ReadText(path), "old song");
    EXPECT_EQ(Files(), std::vector<std::string>{"song.mmf"});
    EXPECT_EQ(doc->IsModified(1), 1);
    EXPECT_FALSE(Has(services.app.messageIds, 7030));
    EXPECT_FALSE(Has(services.app.messageIds, 7031));
    EXPECT_EQ(doc->GetOutputImage(0), nullptr);
}

TEST_F(FileTest, TheFirstImageIsWrittenOverTheOldFileAndTheSongCountsAsSaved)
{
    const std::string path = Path("song.mmf");
    WriteText(path, "old song");
    doc->SetModified(0);
    Images({{0, "ORVA-image"}});
    ASSERT_EQ(doc->OnSaveDocument(path), 1);
    EXPECT_EQ(ReadText(path), "ORVA-image");
    EXPECT_EQ(Files(), std::vector<std::string>{"song.mmf"}); // no temporary file left behind
    EXPECT_EQ(doc->IsModified(3), 2);
    EXPECT_EQ(doc->GetOutputImage(0), nullptr);
    EXPECT_EQ(doc->GetPathName(), fs::absolute(path).lexically_normal().string());
}

// A file that cannot be written is named with the system's reason in every
// chip mode (chip modes 1 and 2 said nothing, and their Save As came back
// without a word).
// The box's first line names the kind of file saved, by the name's
// extension, whatever the chip mode and contents class; its second line the
// file and the system's reason.
TEST_F(FileTest, AFileErrorNamesTheKindOfFileTheFileAndReasonAndKeepsTheFlags)
{
    const struct {
        ChipMode mode;
        ContentsClass contentsClass;
        const char* name;
        int message;
    } cases[] = {{chip::kZr5, contents::kClass1, "song.mld", 7425}, {chip::kZr5, contents::kClass7, "song.MLD", 7425}, {chip::kZr3, contents::kClass2, "song.mmf", 7361},
                 {chip::kZr5, contents::kClass9, "song.mmf", 7361}, {chip::kZr2, contents::kClass2, "song.mmf", 7361}, {chip::kZr1, contents::kClass1, "song.mmf", 7361},
                 {chip::kZr3, contents::kClass2, "song.tnf", 7424}, {chip::kZr5, contents::kClass9, "song.TNF", 7424}, {chip::kZr5, contents::kClass2, "song.Z5N", 7360}};
    for (const auto& c : cases) {
        const std::string path = Path(std::string("missing-folder/") + c.name);
        services.app.zrMode = c.mode;
        services.app.contentsClass = c.contentsClass;
        services.app.messages.clear();
        services.app.messageIds.clear();
        doc = std::make_unique<CZR1Doc>();
        doc->SetModified(0);
        Images({{0, "bytes"}});
        EXPECT_EQ(doc->OnSaveDocument(path), 0);
        EXPECT_EQ(doc->IsModified(1), 1);
        EXPECT_TRUE(doc->GetSavedFiles().empty());
        const std::string where = std::to_string(chip::NumberOf(c.mode)) + "/" + std::to_string(contents::NumberOf(c.contentsClass)) + " " + c.name;
        EXPECT_EQ(services.app.messageIds, std::vector<int>{c.message}) << where;
        ASSERT_EQ(services.app.messages.size(), 1u) << where;
        const auto& args = services.app.messages[0].args;
        ASSERT_EQ(args.size(), 2u) << where;
        EXPECT_EQ(args[0].text, path) << where;
        // The system's reason in the words of the tables (the fake gives a
        // text as its id).
        EXPECT_EQ(args[1].text, "#" + std::to_string(msg::kReasonNoSuchFile)) << where;
    }
}

TEST_F(FileTest, TunletPartsGoToOneFileEach)
{
    services.app.contentsClass = contents::kClass4;
    doc = std::make_unique<CZR1Doc>();
    Images({{0, "part one"}, {2, "part three"}});
    const std::string path = Path("song.tnf");
    ASSERT_EQ(doc->OnSaveDocument(path), 1);
    EXPECT_EQ(Files(), (std::vector<std::string>{"song.tnf", "song_3.tnf"}));
    EXPECT_EQ(ReadText(path), "part one");
    EXPECT_EQ(ReadText(Path("song_3.tnf")), "part three");
    EXPECT_EQ(doc->GetSavedFiles(), (std::vector<std::string>{path, Path("song_3.tnf")}));
    ASSERT_EQ(services.app.log.size(), 2u);
    EXPECT_EQ(services.app.log[0], (std::pair<int, std::string>{7504, path}));
    EXPECT_EQ(services.app.log[1].second, Path("song_3.tnf"));
}

// The File Access Log holds the parts written: a part that fails is named
// in the message, not in the log, and the parts after it are not tried.
TEST_F(FileTest, ATunletPartThatCannotBeWrittenIsNotLogged)
{
    services.app.contentsClass = contents::kClass4;
    doc = std::make_unique<CZR1Doc>();
    Images({{0, "part one"}, {1, "part two"}, {3, "part four"}});
    fs::create_directories(Path("song_2.tnf")); // a folder stands where part 2 goes
    const std::string path = Path("song.tnf");
    EXPECT_EQ(doc->OnSaveDocument(path), 0);
    EXPECT_EQ(ReadText(path), "part one");
    EXPECT_FALSE(fs::exists(Path("song_4.tnf")));
    EXPECT_EQ(doc->GetSavedFiles(), std::vector<std::string>{path});
    EXPECT_EQ(services.app.log, (std::vector<std::pair<int, std::string>>{{7504, path}}));
    ASSERT_EQ(services.app.messages.size(), 1u);
    EXPECT_EQ(services.app.messages[0].id, 7424);
    ASSERT_EQ(services.app.messages[0].args.size(), 2u);
    EXPECT_EQ(services.app.messages[0].args[0].text, Path("song_2.tnf"));
    EXPECT_EQ(services.app.messages[0].args[1].text, "#" + std::to_string(str::kReasonIsFolder));
}

TEST_F(FileTest, ATunletSaveToAPathOfFourCharactersFails)
{
    services.app.contentsClass = contents::kClass4;
    doc = std::make_unique<CZR1Doc>();
    Images({{0, "part one"}});
    EXPECT_EQ(doc->OnSaveDocument(".tnf"), 0);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7424});
    EXPECT_TRUE(services.app.log.empty());
    EXPECT_FALSE(fs::exists(".tnf"));
    EXPECT_NE(doc->GetOutputImage(0), nullptr); // not written, so not deleted
}

// A path as long as the system allows is saved to and loaded from, and the
// document keeps it whole (it kept none beyond 259 characters).
TEST_F(FileTest, ALongPathIsSavedAndLoadedWhole)
{
    std::string deep = folder.string();
    while (deep.size() < 700) deep += "/" + std::string(120, 'd');
    fs::create_directories(deep);
    const std::string path = deep + "/song.Z5N";
    Images({{0, "image"}});
    ASSERT_EQ(doc->OnSaveDocument(path), 1);
    EXPECT_EQ(ReadText(path), "image");
    EXPECT_EQ(doc->GetPathName(), path);

    codecs.codecs.script.onRead = [](FakeToolSmfCodec& codec) { codec.AddItem(0, {0x90, 60, 100}, 480); };
    doc = std::make_unique<CZR1Doc>();
    ASSERT_EQ(doc->OnOpenDocument(path), 1);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_EQ(doc->GetMidiList().size(), 1u);
}

TEST_F(FileTest, NativeFilesLoadWithTheirKindAndRefusalsReport7092)
{
    codecs.codecs.script.onRead = [](FakeToolSmfCodec& codec) {
        codec.AddItem(0, {0x90, 60, 100}, 480);
        codec.AddItem(480, {0xFF, 0x2F, 0x00});
    };
    WriteText(Path("a.Z5N"), "image");
    WriteText(Path("b.z3n"), "image");
    ASSERT_EQ(doc->OnOpenDocument(Path("a.Z5N")), 1);
    EXPECT_EQ(doc->GetLoadKind(), 7);
    EXPECT_EQ(doc->GetMidiList().size(), 2u);
    EXPECT_EQ(doc->GetSongDivision(), 480);
    EXPECT_EQ(doc->IsModified(3), 2);
    ASSERT_EQ(doc->OnOpenDocument(Path("b.z3n")), 1);
    EXPECT_EQ(doc->GetLoadKind(), 6);
    EXPECT_TRUE(services.app.messageIds.empty());

    codecs.codecs.script.readResult = 0;
    EXPECT_EQ(doc->OnOpenDocument(Path("a.Z5N")), 0);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7092});
    EXPECT_TRUE(doc->GetMidiList().empty());
    doc->SetLoadMessages(0);
    EXPECT_EQ(doc->OnOpenDocument(Path("a.Z5N")), 0);
    EXPECT_EQ(services.app.messageIds.size(), 1u);
}

TEST_F(FileTest, ANativeImageTheImportReportRefusesIsNotTaken)
{
    codecs.codecs.script.onRead = [](FakeToolSmfCodec& codec) { codec.AddItem(0, {0x90, 60, 100}, 480); };
    services.app.importAnswer = false;
    WriteText(Path("a.Z5N"), "image");
    EXPECT_EQ(doc->OnOpenDocument(Path("a.Z5N")), 0);
    EXPECT_TRUE(doc->GetMidiList().empty());
}

TEST_F(FileTest, AZr1FileThatCannotBeReadReports7034)
{
    services.app.zrMode = chip::kZr1;
    doc = std::make_unique<CZR1Doc>();
    WriteText(Path("song.zr1"), std::string(85, '\0'));
    EXPECT_EQ(doc->OnOpenDocument(Path("song.zr1")), 0);
    EXPECT_EQ(services.app.messageIds, std::vector<int>{7034});
}

TEST_F(FileTest, AnEmptySongFileAndAZr1SongOutsideChipModeZr1AreNamed)
{
    // Every kind of song file, in every chip mode: an empty one is named as
    // empty; a ZR-1 song in another chip mode says where it opens.
    const std::string zr1(84, '\0');
    for (const ChipMode mode : {chip::kZr1, chip::kZr2, chip::kZr3, chip::kZr5}) {
        services.app.zrMode = mode;
        for (const char* name : {"a.mid", "b.zr1", "c.Z3N", "d.z5n"}) {
            SCOPED_TRACE(testing::Message() << name << ", chip mode " << mode);
            WriteText(Path(name), "");
            services.app.messages.clear();
            doc = std::make_unique<CZR1Doc>();
            EXPECT_EQ(doc->OnOpenDocument(Path(name)), 0);
            ASSERT_EQ(services.app.messages.size(), 1u);
            EXPECT_EQ(services.app.messages[0].id, msg::kOpenFileEmpty);
            EXPECT_EQ(services.app.messages[0].args[0].text, Path(name));
        }
        WriteText(Path("b.zr1"), zr1);
        services.app.messageIds.clear();
        doc = std::make_unique<CZR1Doc>();
        EXPECT_EQ(doc->OnOpenDocument(Path("b.zr1")), mode == chip::kZr1 ? 1 : 0);
        EXPECT_EQ(services.app.messageIds,
                  mode == chip::kZr1 ? std::vector<int>{} : std::vector<int>{msg::kOpenZr1OtherChipMode});
    }
    // Dropped files open quietly: the load-message switch holds these too.
    services.app.zrMode = chip::kZr2;
    services.app.messageIds.clear();
    doc = std::make_unique<CZR1Doc>();
    doc->SetLoadMessages(0);
    EXPECT_EQ(doc->OnOpenDocument(Path("b.zr1")), 0);
    WriteText(Path("a.mid"), "");
    EXPECT_EQ(doc->OnOpenDocument(Path("a.mid")), 0);
    EXPECT_TRUE(services.app.messageIds.empty());
}
