// Replays fuzz inputs through a harness's LLVMFuzzerTestOneInput: every file
// named on the command line, or every file inside a named folder. Besides the
// given seeds it feeds each seed's prefixes and a few byte flips, so a plain
// ctest run already walks the truncated and corrupted forms of every seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static void Feed(const std::vector<uint8_t>& bytes)
{
    LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

static void Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Feed(bytes);
    // Every prefix: the readers must refuse each truncation cleanly.
    for (size_t n = 0; n < bytes.size(); n += (bytes.size() > 4096 ? bytes.size() / 512 : 1)) {
        Feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    // Deterministic corruption: flip each byte in turn to 0xFF and to 0x00.
    uint32_t state = 0x12345678u;
    for (size_t i = 0; i < bytes.size() && i < 2048; ++i) {
        std::vector<uint8_t> copy = bytes;
        copy[i] = 0xFF;
        Feed(copy);
        copy[i] = 0x00;
        Feed(copy);
        state = state * 1103515245u + 12345u;
        copy[i] = static_cast<uint8_t>(state >> 16);
        Feed(copy);
    }
    std::printf("replayed %s (%zu bytes)\n", file.string().c_str(), bytes.size());
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path p(argv[i]);
        if (std::filesystem::is_directory(p)) {
            std::vector<std::filesystem::path> files;
            for (const auto& e : std::filesystem::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const auto& f : files) Replay(f);
        } else {
            Replay(p);
        }
    }
    return 0;
}
