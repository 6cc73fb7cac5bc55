#include "app/drop_guard.h"
#include "app/tests/support/app_test_support.h"

#include <memory>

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
