#include "platform/atomic_file.h"

#include "platform/file_bytes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::path(::testing::TempDir()) / ("atomic_file_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    static bool Write(const std::string& path, const std::string& text)
    {
        return platform::WriteFileAtomically(path, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    }
    static std::string Read(const std::string& path)
    {
        std::string text;
        EXPECT_TRUE(platform::ReadFileText(path, text)) << path;
        return text;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
};

// A process id that is surely gone: a child that has ended and been reaped.
pid_t DeadProcessId()
{
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

} // namespace

TEST_F(AtomicFileTest, ASaveKilledWhileWritingLeavesNothingBeside)
{
    ASSERT_TRUE(Write(File("song.tnf"), "old song"));
    // The child is killed by the file-size limit in the middle of its write
    // (the kernel's SIGXFSZ), after its temporary file exists and before
    // the rename.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        const std::string big(1 << 20, 'x');
        Write(File("song.tnf"), big);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed";
    EXPECT_EQ(Names(), std::vector<std::string>{"song.tnf"});
    EXPECT_EQ(Read(File("song.tnf")), "old song");
}

TEST_F(AtomicFileTest, TheNextSaveRemovesTheLeftoversOfDeadSaves)
{
    const pid_t dead = DeadProcessId();
    const std::string deadLeftover = ".song.tnf.tmp" + std::to_string(dead) + ".3";
    // A running process's save in progress and another file's leftover stay.
    const std::string liveTemp = ".song.tnf.tmp" + std::to_string(::getppid()) + ".0";
    const std::string otherLeftover = ".other.tnf.tmp" + std::to_string(dead) + ".0";
    for (const std::string& name : {deadLeftover, liveTemp, otherLeftover}) ASSERT_TRUE(Write(File(name), "x"));

    ASSERT_TRUE(Write(File("song.tnf"), "new song"));
    EXPECT_EQ(Names(), (std::vector<std::string>{otherLeftover, liveTemp, "song.tnf"}));
    EXPECT_EQ(Read(File("song.tnf")), "new song");
}

TEST_F(AtomicFileTest, ASaveThroughALinkReplacesTheFileItNamesAndKeepsItsMode)
{
    fs::create_directories(m_dir / "real");
    ASSERT_TRUE(Write(File("real/song.tnf"), "old song"));
    ASSERT_EQ(::chmod(File("real/song.tnf").c_str(), 0600), 0);
    fs::create_symlink("real/song.tnf", m_dir / "link.tnf"); // relative to the link's folder
    fs::create_symlink(m_dir / "link.tnf", m_dir / "link2.tnf");

    ASSERT_TRUE(Write(File("link2.tnf"), "new song"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link.tnf"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "link2.tnf"));
    EXPECT_EQ(Read(File("real/song.tnf")), "new song");
    struct stat st {};
    ASSERT_EQ(::stat(File("real/song.tnf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.tnf", "link2.tnf", "real"}));

    // A mode the file had keeps through a plain save too; a new file gets
    // the usual mode of a created file.
    ASSERT_EQ(::chmod(File("real/song.tnf").c_str(), 0640), 0);
    ASSERT_TRUE(Write(File("real/song.tnf"), "third"));
    ASSERT_EQ(::stat(File("real/song.tnf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ASSERT_TRUE(Write(File("fresh.tnf"), "fresh"));
    ASSERT_EQ(::stat(File("fresh.tnf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

TEST_F(AtomicFileTest, ALoopOfLinksAMissingFolderAndNoRegularFileFailWithoutWriting)
{
    fs::create_symlink(m_dir / "b", m_dir / "a");
    fs::create_symlink(m_dir / "a", m_dir / "b");
    EXPECT_FALSE(Write(File("a"), "x"));
    EXPECT_EQ(errno, ELOOP);
    EXPECT_FALSE(Write(File("missing/song.tnf"), "x"));
    // A link to a device or a folder: nothing is replaced.
    fs::create_symlink("/dev/null", m_dir / "null.tnf");
    fs::create_directories(m_dir / "folder.tnf");
    EXPECT_FALSE(Write(File("null.tnf"), "x"));
    EXPECT_FALSE(Write(File("folder.tnf"), "x"));
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "folder.tnf", "null.tnf"}));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(m_dir / "null.tnf"));
}
