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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {

// Frees whatever waits in an open of the FIFO for reading, should the code
// under test wait there after all: after `seconds` it opens the FIFO's
// writing end, which ends that wait, and says it had to.
class FifoWatchdog {
public:
    FifoWatchdog(std::string fifo, int seconds) : m_fifo(std::move(fifo))
    {
        m_thread = std::thread([this, seconds] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_finished; })) return;
            m_fired = true;
            lock.unlock();
            const int fd = ::open(m_fifo.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
        });
    }
    // True when the watchdog had to free a waiting open.
    bool Finish()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
        return m_fired;
    }
    ~FifoWatchdog()
    {
        if (m_thread.joinable()) Finish();
    }

private:
    std::string m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_fired = false;
    std::thread m_thread;
};

} // namespace

// The probe takes a regular file that opens for reading; a pipe, a device
// or a folder of that name is looked at, never opened, so nothing beside a
// song can hold the window.
TEST(ReloadSourceCheck, TheProbeTakesReadableRegularFilesAndNeverWaits)
{
    TempDir dir;
    WriteAll(dir.File("song.mid"), "MThd");
    ASSERT_EQ(::mkfifo(dir.File("pipe.mid").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.File("folder.mid"));
    std::filesystem::create_symlink(dir.File("song.mid"), dir.File("link.mid"));
    std::filesystem::create_symlink(dir.File("pipe.mid"), dir.File("pipelink.mid"));
    const struct {
        std::string path;
        bool readable;
    } cases[] = {
        {dir.File("song.mid"), true},     {dir.File("link.mid"), true},       {dir.File("pipe.mid"), false},
        {dir.File("pipelink.mid"), false}, {dir.File("folder.mid"), false},  {dir.File("missing.mid"), false},
        {"/dev/null", false},
    };
    for (const auto& c : cases) {
        FifoWatchdog watchdog(dir.File("pipe.mid"), 10);
        CReloadSourceCheck check;
        EXPECT_EQ(check.Exists(c.path), c.readable) << c.path;
        EXPECT_FALSE(watchdog.Finish()) << c.path << ": the probe waited in open()";
    }
}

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
            return IsReadableFile(path);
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

// A song whose SMF beside it is a FIFO: the menu update answers at once
// (Reload from SMF disabled), the window is never held.
TEST_F(StartupTest, AFifoBesideTheSongDoesNotHoldTheWindow)
{
    WriteIni(2);
    CMainFrame* frame = nullptr;
    StartRunning(frame);
    std::filesystem::create_directories(dir.File("songs"));
    auto doc = std::make_unique<CZR1Doc>();
    doc->SetPathName(dir.File("songs/song.Z5N"));
    app.SetDocument(std::move(doc));
    ASSERT_EQ(::mkfifo(dir.File("songs/song.mid").c_str(), 0600), 0);
    FifoWatchdog watchdog(dir.File("songs/song.mid"), 10);
    CCmdUI ui(cmd::kFileReloadSmf);
    ASSERT_TRUE(app.Commands().FindUpdater(cmd::kFileReloadSmf));
    (*app.Commands().FindUpdater(cmd::kFileReloadSmf))(ui);
    frame->Router().UpdateAll();
    EXPECT_FALSE(watchdog.Finish()) << "the update waited in open()";
    EXPECT_FALSE(ui.IsEnabled());
}
