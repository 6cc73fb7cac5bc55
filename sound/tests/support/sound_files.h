#pragma once

// Sound files on disk for the reader tests: a temporary folder per test,
// WAV files put together by hand (so that a test can break any field), and
// files made by sox. sox is required: CI installs it with tools/install-deps,
// and a test that cannot run it fails instead of passing unseen.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace sound_files {

using Bytes = std::vector<uint8_t>;

// A fresh folder, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/sq_sound_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            m_path = name.data();
    }
    ~TempDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool Ok() const { return !m_path.empty(); }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs sox with the given arguments (no shell in between) in repeatable mode
// without dither, so that the same arguments always give the same file.
// Fails the test with a clear message when sox is missing or fails.
inline ::testing::AssertionResult Sox(const std::vector<std::string>& args)
{
    std::vector<std::string> all = {"sox", "-R", "-D", "-V1"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "sox", nullptr, nullptr, argv.data(), environ) != 0)
        return ::testing::AssertionFailure() << "sox could not be started: install it (tools/install-deps does)";
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return ::testing::AssertionFailure() << "waiting for sox failed";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (code == 127)
            return ::testing::AssertionFailure() << "sox not found on PATH: install it (tools/install-deps does)";
        return ::testing::AssertionFailure() << "sox failed with status " << code;
    }
    return ::testing::AssertionSuccess();
}

// A sine file made by sox: `frames` sample frames at `rate`, `channels`
// channels (the right one at a different pitch), `bits` 8 or 16. The type
// follows the extension of `path`.
inline ::testing::AssertionResult SoxSine(const std::string& path, int rate, int channels, int bits, int frames)
{
    const std::string encoding =
        bits == 8 && path.size() > 4 && path.compare(path.size() - 4, 4, ".wav") == 0 ? "unsigned-integer"
                                                                                     : "signed-integer";
    std::vector<std::string> args = {"-r", std::to_string(rate), "-c", std::to_string(channels), "-n",
                                     "-b", std::to_string(bits), "-e", encoding, path,
                                     "synth", std::to_string(frames) + "s", "sine", "440"};
    if (channels == 2) {
        args.push_back("sine");
        args.push_back("1250");
    }
    return Sox(args);
}

inline Bytes Concat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---------------------------------------------------------------- RIFF

inline void PutU16LE(Bytes& b, uint32_t v)
{
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32LE(Bytes& b, uint32_t v)
{
    PutU16LE(b, v & 0xFFFF);
    PutU16LE(b, v >> 16);
}

// A RIFF chunk with the pad byte after an odd body; `claimed` overrides the
// size field.
inline Bytes RiffChunk(const std::string& id, const Bytes& body, int64_t claimed = -1)
{
    Bytes b(id.begin(), id.begin() + 4);
    PutU32LE(b, static_cast<uint32_t>(claimed >= 0 ? claimed : static_cast<int64_t>(body.size())));
    b.insert(b.end(), body.begin(), body.end());
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

// The body of a "fmt " chunk; `extra` bytes follow the 16-byte record.
inline Bytes FmtBody(int tag, int channels, uint32_t rate, int bits, size_t extra = 0)
{
    Bytes b;
    const uint32_t align = static_cast<uint32_t>(channels * bits / 8);
    PutU16LE(b, static_cast<uint32_t>(tag));
    PutU16LE(b, static_cast<uint32_t>(channels));
    PutU32LE(b, rate);
    PutU32LE(b, rate * align);
    PutU16LE(b, align);
    PutU16LE(b, static_cast<uint32_t>(bits));
    b.insert(b.end(), extra, 0);
    return b;
}

inline Bytes Riff(const std::vector<Bytes>& chunks, const std::string& form = "WAVE")
{
    Bytes body(form.begin(), form.end());
    for (const Bytes& c : chunks)
        body.insert(body.end(), c.begin(), c.end());
    return RiffChunk("RIFF", body);
}

// A plain WAVE file: "fmt " then "data".
inline Bytes Wave(int channels, uint32_t rate, int bits, const Bytes& data)
{
    return Riff({RiffChunk("fmt ", FmtBody(1, channels, rate, bits)), RiffChunk("data", data)});
}

inline Bytes Samples16LE(const std::vector<int16_t>& samples)
{
    Bytes b;
    for (int16_t s : samples)
        PutU16LE(b, static_cast<uint16_t>(s));
    return b;
}

// The body of the first chunk `id` at the top level of a RIFF (little-endian
// sizes) or FORM (big-endian) file; empty when there is none.
inline Bytes ChunkBody(const Bytes& file, const std::string& id, bool bigEndian)
{
    size_t at = 12;
    while (file.size() >= 8 && at <= file.size() - 8) {
        const uint8_t* p = file.data() + at;
        const uint32_t size = bigEndian ? (uint32_t(p[4]) << 24 | uint32_t(p[5]) << 16 | uint32_t(p[6]) << 8 | p[7])
                                        : (uint32_t(p[7]) << 24 | uint32_t(p[6]) << 16 | uint32_t(p[5]) << 8 | p[4]);
        if (std::string(p, p + 4) == id) {
            const size_t n = std::min<size_t>(size, file.size() - at - 8);
            return Bytes(p + 8, p + 8 + n);
        }
        at += 8 + size + (size & 1);
    }
    return {};
}

} // namespace sound_files
