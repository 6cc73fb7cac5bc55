#include "platform/file_bytes.h"

#include "platform/atomic_file.h"

#include <gtest/gtest.h>

#include <cstdio>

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
