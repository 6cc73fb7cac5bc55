// Replays fuzz inputs through a harness's LLVMFuzzerTestOneInput: every file
// named on the command line, or every file inside a named folder. Besides the
// given seeds it feeds each seed's prefixes and byte flips (bounded for large
// seeds), so a plain ctest run already walks the truncated and corrupted
// forms of every seed. With -DSONQUILL_FUZZ=ON (clang) the harnesses are
// linked with libFuzzer instead of this file.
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

// Seeds up to this size get every prefix and every byte flipped; of a larger
// seed, the first kDetail bytes do, and kSpread more cuts and flips are spread
// evenly over the rest. A large seed still has its header and first records
// walked byte by byte without costing minutes of replay.
constexpr size_t kWhole = 1024;
constexpr size_t kDetail = 256;
constexpr size_t kSpread = 128;

static std::vector<size_t> Positions(size_t size)
{
    std::vector<size_t> at;
    const size_t detail = size <= kWhole ? size : kDetail;
    for (size_t i = 0; i < detail; ++i) at.push_back(i);
    if (detail < size) {
        const size_t rest = size - detail;
        for (size_t k = 0; k < kSpread; ++k) at.push_back(detail + rest * k / kSpread);
    }
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

static void Replay(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Feed(bytes);
    const std::vector<size_t> at = Positions(bytes.size());
    // Prefixes: the readers must refuse each truncation cleanly.
    for (size_t n : at) {
        Feed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)));
    }
    // Deterministic corruption: set each chosen byte to 0xFF, to 0x00 and to
    // a pseudo-random value in turn.
    uint32_t state = 0x12345678u;
    for (size_t i : at) {
        std::vector<uint8_t> copy = bytes;
        copy[i] = 0xFF;
        Feed(copy);
        copy[i] = 0x00;
        Feed(copy);
        state = state * 1103515245u + 12345u;
        copy[i] = static_cast<uint8_t>(state >> 16);
        Feed(copy);
    }
    std::printf("replayed %s (%zu bytes, %zu cuts and flips)\n", file.string().c_str(), bytes.size(), at.size());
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
