/*
 * Checks how a path is made absolute and how it is split into folder, name and extension.
 * GetFullPathName reports success in its return value and fills the caller's string only then. The
 * splitters work on the text of the path, so the files named here need not exist.
 */
#include "platform/file_path.h"

#include <gtest/gtest.h>

#include <climits>

TEST(FilePath, ResolvesRelativeAgainstCurrentFolderWithoutRequiringTheFile)
{
    std::string out = "unchanged";
    // The part "such/.." cancels out, leaving "no/file.tnf" below the current folder.
    ASSERT_TRUE(platform::GetFullPathName("no/such/../file.tnf", out));
    EXPECT_EQ(out.front(), '/');
    EXPECT_NE(out.find("/no/file.tnf"), std::string::npos);
}

TEST(FilePath, RefusesEmptyAndOverlongPathsAndKeepsTheOldValue)
{
    std::string out = "old";
    EXPECT_FALSE(platform::GetFullPathName("", out));
    EXPECT_FALSE(platform::GetFullPathName("/" + std::string(PATH_MAX, 'a'), out));
    EXPECT_EQ(out, "old");
    EXPECT_TRUE(platform::GetFullPathName("/" + std::string(258, 'a'), out)); // 259 + terminator
}

// The system takes paths up to PATH_MAX bytes with the terminator: so does
// the document, whole.
TEST(FilePath, TakesEveryPathTheSystemTakesWhole)
{
    for (const std::size_t length : {std::size_t(259), std::size_t(260), std::size_t(300), std::size_t(PATH_MAX - 1)}) {
        // The slash counts towards the length, so 259 means a slash and 258 letters.
        const std::string path = "/" + std::string(length - 1, 'a');
        std::string out;
        EXPECT_TRUE(platform::GetFullPathName(path, out)) << length;
        EXPECT_EQ(out, path) << length;
    }
    std::string out = "old";
    EXPECT_FALSE(platform::GetFullPathName("/" + std::string(PATH_MAX - 1, 'a'), out)); // no room for the terminator
    EXPECT_EQ(out, "old");
}

TEST(FilePath, SplitsFolderNameAndExtension)
{
    struct Case { const char* path; const char* folder; const char* name; const char* ext; };
    // In "/a.b/song" the dot belongs to the folder, so the extension is empty. An extension keeps
    // its case and loses its dot.
    const Case cases[] = {
        {"/a/b/song.mid", "/a/b/", "song.mid", "mid"},
        {"song", "", "song", ""},
        {"/a.b/song", "/a.b/", "song", ""},
        {"/x/song.Z5N", "/x/", "song.Z5N", "Z5N"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::FolderOf(c.path), c.folder) << c.path;
        EXPECT_EQ(platform::FileNameOf(c.path), c.name) << c.path;
        EXPECT_EQ(platform::ExtensionOf(c.path), c.ext) << c.path;
    }
}
