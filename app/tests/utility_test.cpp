/*
 * Checks two small helpers: a guard that turns a widget's drop acceptance off and puts it back,
 * and the lookup from a file name to its song kind. The guard is tried on a widget that accepts
 * drops, one that refuses them, a null pointer and a widget destroyed before it.
 */
#include "app/drop_guard.h"
#include "app/file_command_paths.h"
#include "app/tests/support/app_test_support.h"
#include "strings/string_ids.h"

#include <memory>
#include <string>

TEST(DropGuard, SwitchesDropsOffOnlyWhereTheyWereOn)
{
    QWidget accepting;
    accepting.setAcceptDrops(true);
    {
        CDropGuard guard(&accepting);
        EXPECT_TRUE(guard.IsArmed());
        EXPECT_FALSE(accepting.acceptDrops());
    }
    // The end of the guard's scope alone switches drops back on, without a call to Release().
    EXPECT_TRUE(accepting.acceptDrops());

    // A new QWidget refuses drops, so the guard has nothing to undo and must not switch them on.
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

// The song files a name opens, by extension in any case: ORVA files go to
// the File List, songs into a document with their File Access Log text.
TEST(SongFileKinds, ByExtensionInAnyCase)
{
    // `toFileList` and `logId` are compared with the kind found only where `known` is true; the
    // rows that go to the File List have log id 0.
    struct Case {
        const char* path;
        bool known;
        bool toFileList;
        int logId;
    };
    const Case cases[] = {
        {"/a/one.MMF", true, true, 0},
        {"/a/one.tnf", true, true, 0},
        {"one.Mld", true, true, 0},
        {"/a/song.zr1", true, false, msg::kLogOpenFile},
        {"/a/song.MID", true, false, msg::kLogImportSmf},
        {"/a/song.Z3N", true, false, msg::kLogImportZr3Native},
        {"/a/song.z5n", true, false, msg::kLogImportZr5Native},
        {"/a/picture.png", false, false, 0},
        {"/a/song.mid.bak", false, false, 0},
        {"/a/mid", false, false, 0},
        {"", false, false, 0},
    };
    for (const Case& c : cases) {
        const SongFileKind* kind = SongFileKindOf(c.path);
        // Unknown names must give null: only the last extension counts ("song.mid.bak"), and "mid"
        // without a dot is none.
        ASSERT_EQ(kind != nullptr, c.known) << c.path;
        EXPECT_EQ(IsOrvaFileName(c.path), c.toFileList) << c.path;
        if (!kind) continue;
        EXPECT_EQ(kind->toFileList, c.toFileList) << c.path;
        EXPECT_EQ(kind->logId, c.logId) << c.path;
    }
}
