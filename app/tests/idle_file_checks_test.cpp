// An idle program with a song open asks the file system nothing: the menu
// update passes, four a second, take Reload from SMF's state from a kept
// check that probes the file again only when its path changes or the
// system reports a change in its folder.
#include "app/tests/support/startup_fixture.h"

#include "app/command_ids.h"
#include "app/file_command_paths.h"
#include "core/document/zr1_doc.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <filesystem>
#include <fstream>

TEST(ReloadSourceCheck, ProbesOnlyWhenThePathChangesOrTheWatcherSaysSo)
{
    int probes = 0;
    bool present = false;
    std::vector<std::string> watched;
    bool watchable = true;
    CReloadSourceCheck check;
    check.SetProbe([&](const std::string&) {
        ++probes;
        return present;
    });

    // Without a watcher every question probes.
    EXPECT_FALSE(check.Exists("/songs/a.mid"));
    EXPECT_FALSE(check.Exists("/songs/a.mid"));
    EXPECT_EQ(probes, 2);

    check.SetWatch([&](const std::string& folder) {
        watched.push_back(folder);
        return watchable;
    });
    probes = 0;
    for (int i = 0; i < 20; ++i) EXPECT_FALSE(check.Exists("/songs/a.mid"));
    EXPECT_EQ(probes, 1);
    EXPECT_EQ(watched, std::vector<std::string>{"/songs/"});

    present = true;
    EXPECT_FALSE(check.Exists("/songs/a.mid")) << "nothing reported yet";
    check.Invalidate(); // the watcher reports a change in the folder
    EXPECT_TRUE(check.Exists("/songs/a.mid"));
    EXPECT_TRUE(check.Exists("/songs/a.mid"));
    EXPECT_EQ(probes, 2);

    EXPECT_TRUE(check.Exists("/songs/b.mid")) << "another file of the folder";
    EXPECT_EQ(probes, 3);
    EXPECT_EQ(watched.size(), 1u) << "the same folder stays watched";

    // A folder that cannot be watched is asked each time.
    watchable = false;
    EXPECT_TRUE(check.Exists("/gone/a.mid"));
    EXPECT_TRUE(check.Exists("/gone/a.mid"));
    EXPECT_EQ(probes, 5);
    EXPECT_EQ(watched.back(), "/gone/");
}

class IdleFileChecksTest : public StartupTest {
protected:
    int probes = 0;
    CMainFrame* frame = nullptr;

    void SetUp() override
    {
        StartupTest::SetUp();
        WriteIni(2);
        StartRunning(frame);
        app.GetReloadSourceCheck().SetProbe([this](const std::string& path) {
            ++probes;
            return std::ifstream(path, std::ios::binary).is_open();
        });
        std::filesystem::create_directories(dir.File("songs"));
        auto doc = std::make_unique<CZR1Doc>();
        doc->SetPathName(dir.File("songs/song.mmf"));
        app.SetDocument(std::move(doc));
    }
    // The update passes of an idle program: four make a second.
    void Passes(int n)
    {
        for (int i = 0; i < n; ++i) frame->Router().UpdateAll();
    }
};

TEST_F(IdleFileChecksTest, FiveIdleSecondsProbeNoFileAndANewSmfIsNoticed)
{
    Passes(1);
    const int first = probes;
    EXPECT_EQ(first, 1);
    Passes(20);
    EXPECT_EQ(probes, first) << "an idle program probes no file";

    // The song's ".mid" appears: the system tells the watcher, and the next
    // pass probes once.
    WriteAll(dir.File("songs/song.mid"), "MThd");
    for (QDeadlineTimer deadline(20000); probes == first && !deadline.hasExpired();) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        Passes(1);
    }
    EXPECT_EQ(probes, first + 1);
    EXPECT_TRUE(app.GetReloadSourceCheck().Exists(dir.File("songs/song.mid")));
    Passes(20);
    EXPECT_EQ(probes, first + 1);

    // Another input folder is another path: asked at once.
    std::filesystem::create_directories(dir.File("input"));
    app.WriteProfileText(settings::kDefaultDirs[0], dir.File("input"));
    Passes(20);
    EXPECT_EQ(probes, first + 2);
}
