// The messages of files that could not be opened: each names the file and
// what is wrong with it (missing, a folder, a pipe, unreadable, too large,
// or read but of an illegal content), in the head of the command that
// failed.
#include "app/file_command_paths.h"
#include "app/message_format.h"
#include "app/string_table.h"
#include "app/tests/support/app_test_support.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// Checks the complete text a user sees when a file cannot be opened. The test first creates one
// path for each kind of failure in a temporary folder, then builds a message for each and compares
// it with the expected wording. Text turns a message into that wording by loading the format of
// its id from the shared string table and filling in the arguments. The result depends on the
// table's current language, so the test sets English before it compares anything.
std::string Text(const FileMessage& m)
{
    std::string format;
    StringTable().Load(m.id, format);
    return FormatMessageText(format, m.args);
}

// A file of `size` bytes that takes no room on the disk.
void WriteSparse(const std::string& path, std::uintmax_t size)
{
    WriteAll(path, "");
    std::filesystem::resize_file(path, size);
}

TEST(FileFailureMessages, EachNamesTheFileAndWhatIsWrongWithIt)
{
    // The member initialiser saves the current language before the constructor body changes it.
    // The destructor puts it back even when an ASSERT leaves the test early, so later tests are
    // not affected.
    struct Language {
        ResLanguage saved = StringTable().GetLanguage();
        Language() { StringTable().SetLanguage(ResLanguage::English); }
        ~Language() { StringTable().SetLanguage(saved); }
    } english;
    TempDir dir;
    const std::string missing = dir.File("missing.wav");
    const std::string folder = dir.File("folder.wav");
    std::filesystem::create_directories(folder);
    const std::string pipe = dir.File("pipe.wav");
    // Opening a pipe for reading normally waits for a writer, and there is none here. Code that
    // simply opened the path could hang instead of reporting the pipe.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string loop = dir.File("loop.wav");
    // The link points to itself, so resolving it fails with the system's own error text. Unlike a
    // file without read permission, this also fails for the superuser.
    ASSERT_EQ(::symlink("loop.wav", loop.c_str()), 0);
    const std::string text = dir.File("text.wav");
    // This file can be read without trouble, so it leads to the messages about content and not to
    // those about reading.
    WriteAll(text, "not a sound file at all");
    const std::string huge = dir.File("huge.vz5");
    // One byte over the limit is the smallest size that must be refused.
    WriteSparse(huge, platform::kDefaultFileReadLimit + 1);
    const std::string hugeSound = dir.File("huge.aif");
    // Sound files have a larger limit of their own, 256 MB against the 64 MB of the voice files,
    // so they need a separate oversized file.
    WriteSparse(hugeSound, std::uintmax_t(256) * 1024 * 1024 + 1);

    // The two ids are the possible outcomes: the first is used when the file cannot be read, the
    // second when it was read but its content is illegal. Thus the oversized file gives the first
    // and the text file the second.
    const auto voice = [](const std::string& p) {
        return FileOpenFailureMessage(p, platform::kDefaultFileReadLimit, msg::kUserVoiceFileUnreadable, msg::kUserVoiceFileIllegal);
    };
    const auto gv = [](const std::string& p) {
        return FileOpenFailureMessage(p, platform::kDefaultFileReadLimit, msg::kOpenFileUnreadable, msg::kOpenFileIllegalFormatNamed);
    };
    const auto streamPcm = [](const std::string& p) {
        return FileOpenFailureMessage(p, platform::kDefaultFileReadLimit, msg::kAamOpenSpcmUnreadable, msg::kAamOpenSpcmIllegal);
    };
    // The messages are built while this table is initialised, so the files above must all exist by
    // then.
    const struct {
        const char* what;
        FileMessage message;
        std::string expected;
    } cases[] = {
        {"a sound file that is not there", SoundFileFailureMessage(missing),
         "Can not convert sound file.\n- \"" + missing + "\" can not be read: No such file or directory"},
        {"a folder as a sound file", SoundFileFailureMessage(folder),
         "Can not convert sound file.\n- \"" + folder + "\" can not be read: it is a folder"},
        {"a pipe as a sound file", SoundFileFailureMessage(pipe),
         "Can not convert sound file.\n- \"" + pipe + "\" can not be read: it is not a file (a device or a pipe)"},
        {"a sound file that cannot be opened", SoundFileFailureMessage(loop),
         "Can not convert sound file.\n- \"" + loop + "\" can not be read: Too many levels of symbolic links"},
        {"a sound file larger than the reader takes", SoundFileFailureMessage(hugeSound),
         "Can not convert sound file.\n- \"" + hugeSound + "\" can not be read: it is larger than 256 MB"},
        {"a sound file of another content", SoundFileFailureMessage(text),
         "Can not convert sound file.\n- \"" + text + "\" is not a WAV or AIFF file that can be read."},
        {"a voice file over 64 MB", voice(huge),
         "Can not open voice file.\n- \"" + huge + "\" can not be read: it is larger than 64 MB"},
        {"a voice file of another content", voice(text), "Can not open voice file.\n- Illegal file format: \"" + text + "\"."},
        {"a voice file that is a folder", voice(folder),
         "Can not open voice file.\n- \"" + folder + "\" can not be read: it is a folder"},
        {"a GV file that is not there", gv(missing),
         "Can not open file.\n- \"" + missing + "\" can not be read: No such file or directory"},
        {"a GV file of another content", gv(text), "Can not open file.\n- Illegal file format: \"" + text + "\"."},
        {"a Stream PCM set that is a pipe", streamPcm(pipe),
         "Can not open StreamPCM File.\n- \"" + pipe + "\" can not be read: it is not a file (a device or a pipe)"},
        {"a Stream PCM set of another content", streamPcm(text),
         "Can not open StreamPCM File.\n- Illegal file format: \"" + text + "\"."},
    };
    // EXPECT lets the remaining cases run after a mismatch, and the description tells which one
    // failed.
    for (const auto& c : cases) EXPECT_EQ(Text(c.message), c.expected) << c.what;
}

} // namespace
