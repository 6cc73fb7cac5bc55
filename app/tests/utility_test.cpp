#include "app/drop_guard.h"
#include "app/path_split.h"
#include "app/whole_file.h"
#include "app/tests/support/app_test_support.h"

#include <memory>

TEST(PathSplit, SplitsAndAnswersOnlyForCompletePaths)
{
    struct Case {
        const char* path;
        const char *dir, *name, *ext;
        bool complete;
    };
    const Case cases[] = {
        {"/songs/demo.mmf", "/songs/", "demo", ".mmf", true},
        {"/a/b.c/name.tar.gz", "/a/b.c/", "name.tar", ".gz", true},
        {"demo.mmf", "", "demo", ".mmf", false},
        {"/songs/demo", "/songs/", "demo", "", false},
        {"/songs/.mmf", "/songs/", "", ".mmf", false},
        {"/songs/", "/songs/", "", "", false},
        {"", "", "", "", false},
    };
    for (const auto& c : cases) {
        CPathSplit split;
        split.SetPath(c.path);
        EXPECT_EQ(split.Drive(), "");
        EXPECT_EQ(split.Dir(), c.dir) << c.path;
        EXPECT_EQ(split.Name(), c.name) << c.path;
        EXPECT_EQ(split.Ext(), c.ext) << c.path;
        std::string name = "unchanged", ext = "unchanged";
        EXPECT_EQ(split.GetName(name), c.complete) << c.path;
        EXPECT_EQ(split.GetExtension(ext), c.complete) << c.path;
        EXPECT_EQ(name, c.complete ? c.name : "unchanged");
        EXPECT_EQ(ext, c.complete ? c.ext : "unchanged");
    }
}

TEST(WholeFile, ReadsAFileWholeOrReportsFailure)
{
    TempDir dir;
    const std::string content("\x00\x01\xFFZR", 5);
    WriteAll(dir.File("data.bin"), content);
    WriteAll(dir.File("empty.bin"), "");

    CWholeFile file(dir.File("data.bin"));
    ASSERT_EQ(file.GetSize(), 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.GetData()), 5), content);

    EXPECT_TRUE(file.Load(dir.File("empty.bin")));
    EXPECT_EQ(file.GetSize(), 0);

    ASSERT_TRUE(file.Load(dir.File("data.bin")));
    EXPECT_FALSE(file.Load(dir.File("missing.bin")));
    EXPECT_EQ(file.GetSize(), 0); // the buffer was emptied first
    EXPECT_FALSE(file.Load(dir.Path()));
    CWholeFile missing(dir.File("missing.bin"));
    EXPECT_EQ(missing.GetSize(), 0);
}

TEST(DropGuard, SwitchesDropsOffOnlyWhereTheyWereOn)
{
    QWidget accepting;
    accepting.setAcceptDrops(true);
    {
        CDropGuard guard(&accepting);
        EXPECT_TRUE(guard.IsArmed());
        EXPECT_FALSE(accepting.acceptDrops());
    }
    EXPECT_TRUE(accepting.acceptDrops());

    QWidget refusing;
    {
        CDropGuard guard(&refusing);
        EXPECT_FALSE(guard.IsArmed());
        guard.Release();
        EXPECT_FALSE(refusing.acceptDrops());
    }
    EXPECT_FALSE(refusing.acceptDrops());

    CDropGuard none(nullptr);
    EXPECT_FALSE(none.IsArmed());

    auto gone = std::make_unique<QWidget>();
    gone->setAcceptDrops(true);
    CDropGuard guard(gone.get());
    gone.reset();
    guard.Release(); // the window no longer exists: nothing to switch back
    EXPECT_FALSE(guard.IsArmed());
}
