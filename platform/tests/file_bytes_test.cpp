#include "platform/file_bytes.h"

#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

TEST(FileBytes, ReadsEveryByteAndRefusesAMissingFile)
{
    const std::string path = ::testing::TempDir() + "file_bytes_test.bin";
    const std::vector<uint8_t> written = {0x00, 0xFF, 0x1A, 0x0D, 0x0A, 0x00};
    ASSERT_TRUE(platform::WriteFileAtomically(path, written.data(), written.size()));
    std::vector<uint8_t> read = {7};
    ASSERT_TRUE(platform::ReadFileBytes(path, read));
    EXPECT_EQ(read, written);

    ASSERT_TRUE(platform::WriteFileAtomically(path, nullptr, 0));
    ASSERT_TRUE(platform::ReadFileBytes(path, read));
    EXPECT_TRUE(read.empty());
    std::remove(path.c_str());

    EXPECT_FALSE(platform::ReadFileBytes(path + ".missing", read));
}

TEST(FileBytes, RefusesWhatIsNoRegularFileOrIsOverTheBoundWithoutReadingIt)
{
    const std::string folder = ::testing::TempDir() + "file_bytes_bound_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string big = folder + "/big.mid";
    {
        // A sparse file: its size is stated, its bytes were never written.
        std::ofstream(big, std::ios::binary).put('M');
        std::filesystem::resize_file(big, std::uintmax_t(1) << 30);
    }
    const std::string small = folder + "/small.mid";
    std::ofstream(small, std::ios::binary) << "MThd";

    const struct {
        std::string path;
        std::size_t bound;
        platform::FileReadFailure failure;
    } cases[] = {
        {folder, 1 << 20, platform::FileReadFailure::kNotRegular},
        {"/dev/zero", 1 << 20, platform::FileReadFailure::kNotRegular},
        {fifo, 1 << 20, platform::FileReadFailure::kNotRegular}, // and no wait for a writer
        {big, 1 << 20, platform::FileReadFailure::kTooLarge},
        {small, 3, platform::FileReadFailure::kTooLarge},
        {small, 4, platform::FileReadFailure::kNone},
        {folder + "/missing", 1 << 20, platform::FileReadFailure::kOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<uint8_t> bytes = {7};
        EXPECT_EQ(platform::CheckFileForRead(c.path, c.bound), c.failure);
        EXPECT_EQ(platform::ReadFileBytesBounded(c.path, bytes, c.bound), c.failure);
        const std::vector<uint8_t> expected =
            c.failure == platform::FileReadFailure::kNone ? std::vector<uint8_t>{'M', 'T', 'h', 'd'} : std::vector<uint8_t>{7};
        EXPECT_EQ(bytes, expected);
    }
    // A regular file whose stated size is 0 but that holds more (as /proc's
    // do) is still read to its end, and bounded.
    std::string text;
    EXPECT_TRUE(platform::ReadFileText("/proc/self/status", text));
    EXPECT_NE(text.find("Pid:"), std::string::npos);
    EXPECT_FALSE(platform::ReadFileText("/proc/self/status", text, 8));
    // One that runs past the first small read after its stated size (the
    // mappings of a test program run to several kilobytes) ends whole.
    ASSERT_TRUE(platform::ReadFileText("/proc/self/maps", text));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    EXPECT_FALSE(platform::ReadFileText("/proc/self/maps", text, text.size() / 2));
    std::filesystem::remove_all(folder);
}
