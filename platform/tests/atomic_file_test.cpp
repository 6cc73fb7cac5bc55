#include "platform/atomic_file.h"

#include "platform/file_bytes.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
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

// The sweep removes only what a save of the program made: a temporary file
// of the same name whose process is gone. A user's own file stays, also one
// of the shape older versions gave their temporary files.
TEST_F(AtomicFileTest, TheNextSaveRemovesTheLeftoversOfDeadSaves)
{
    const std::string dead = std::to_string(DeadProcessId());
    const auto temp = [](const std::string& name, const std::string& pid, int n) {
        return "." + name + ".sonquill-save-" + pid + "-" + std::to_string(n) + ".tmp";
    };
    const std::string deadLeftover = temp("song.tnf", dead, 3);
    // A running process's save in progress and another file's leftover stay.
    const std::string liveTemp = temp("song.tnf", std::to_string(::getppid()), 0);
    const std::string otherLeftover = temp("other.tnf", dead, 0);
    const std::string userFiles[] = {
        ".song.tnf.tmp" + dead + ".3", // the shape of older versions' names
        ".song.tnf.tmp" + dead + ".0",
        temp("song.tnf", dead, 4) + ".keep",
        temp("song.tnf", dead + "x", 4),
        ".song.tnf.sonquill-save-" + dead + ".tmp",
    };
    for (const std::string& name : {deadLeftover, liveTemp, otherLeftover}) ASSERT_TRUE(Write(File(name), "x"));
    for (const std::string& name : userFiles) ASSERT_TRUE(Write(File(name), "mine"));
    // Not a plain file: a folder and a link of a leftover's name.
    fs::create_directory(File(temp("song.tnf", dead, 5)));
    fs::create_symlink(File(otherLeftover), File(temp("song.tnf", dead, 6)));

    ASSERT_TRUE(Write(File("song.tnf"), "new song"));
    std::vector<std::string> expected = {otherLeftover, liveTemp, "song.tnf", temp("song.tnf", dead, 5),
                                         temp("song.tnf", dead, 6)};
    expected.insert(expected.end(), std::begin(userFiles), std::end(userFiles));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
    EXPECT_EQ(Read(File("song.tnf")), "new song");
    for (const std::string& name : userFiles) EXPECT_EQ(Read(File(name)), "mine") << name;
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

// A name of 255 bytes (the most a file name holds) saves, through a
// temporary name that fits beside it, and its saves' leftovers are swept as
// those of shorter names are: names of 228 bytes and more took the short
// form, and one of 200 bytes the long one.
TEST_F(AtomicFileTest, TheLongestNamesSaveAndTheirLeftoversAreSwept)
{
    const std::string dead = std::to_string(DeadProcessId());
    for (const std::size_t length : {200u, 228u, 255u}) {
        SCOPED_TRACE(length);
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        // A multibyte name: 255 bytes end in ".mmf" after three-byte letters.
        std::string name;
        while (name.size() + 3 + 4 <= length) name += "\xE6\x9B\xB2";
        name += std::string(length - 4 - name.size(), 'a') + ".mmf";
        ASSERT_EQ(name.size(), length);
        const std::string leftover = platform::SaveTemporaryName(name, std::stol(dead), 7);
        const std::string other = platform::SaveTemporaryName("other" + name.substr(5), std::stol(dead), 7);
        EXPECT_LE(leftover.size(), 255u);
        EXPECT_EQ(leftover.find(name) != std::string::npos, length == 200u) << leftover;
        ASSERT_TRUE(Write(File(leftover), "x"));
        ASSERT_TRUE(Write(File(other), "x"));
        ASSERT_TRUE(Write(File(name), "song"));
        ASSERT_TRUE(Write(File(name), "song again"));
        EXPECT_EQ(Read(File(name)), "song again");
        std::vector<std::string> expected = {name, other};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Names(), expected);
    }
}
