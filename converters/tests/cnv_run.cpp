// cnv_run: runs "CnvTo" or "CnvFrom" of a built converter library on a file,
// to check a conversion by hand or from a test.
//
//   cnv_run to|from <library> <input> [<output>] [options]
//
// <library> is a library name looked up in the program folder (the folder of
// this program, or SONQUILL_BIN_DIR), or a path with a '/'. The result is
// written to <output> when it is given and the conversion succeeded.
// Options:
//   --flags N            the record's flags on entry (default 0)
//   --capacity N         the output buffer's size (default 16 times the input
//                        plus 64 KiB)
//   --expect ok|N        the result wanted: any success, or that exact code
//                        (default ok)
//   --expect-flags M=V   the returned flags AND M must equal V
// Numbers are decimal or 0x-hexadecimal. Prints one line with the result,
// the flags and the number of bytes. Exit status: 0 when the expectations
// hold, 1 when they do not, 2 for a usage, file or library failure.
#include "converters/cnv_interface.h"
#include "platform/atomic_file.h"
#include "platform/dynamic_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Options {
    std::string direction;
    std::string library;
    std::string input;
    std::string output;
    uint32_t flags = 0;
    std::optional<uint64_t> capacity;
    std::optional<uint32_t> expect; // none: any success
    std::optional<std::pair<uint32_t, uint32_t>> expectFlags;
};

int Usage(const char* message)
{
    std::fprintf(stderr, "cnv_run: %s\n", message);
    std::fprintf(stderr, "usage: cnv_run to|from <library> <input> [<output>] [--flags N] [--capacity N]"
                         " [--expect ok|N] [--expect-flags M=V]\n");
    return 2;
}

bool ParseNumber(const std::string& text, uint64_t limit, uint64_t& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long parsed = std::strtoull(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || text[0] == '-' || parsed > limit) return false;
    value = parsed;
    return true;
}

bool ParseWord(const std::string& text, uint32_t& value)
{
    uint64_t v = 0;
    if (!ParseNumber(text, UINT32_MAX, v)) return false;
    value = static_cast<uint32_t>(v);
    return true;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

const char* ResultName(uint32_t result)
{
    switch (result) {
    case 0: return "nothing done";
    case CNV_ERR_FAILED: return "failed";
    case CNV_ERR_OUTPUT_OVERFLOW: return "output overflow";
    case CNV_ERR_ILLEGAL_FORMAT: return "illegal format";
    case CNV_ERR_TOO_MANY_VOICES: return "too many voices";
    case CNV_ERR_ILLEGAL_PARAMETER: return "illegal parameter";
    case CNV_ERR_ILLEGAL_EVENT: return "illegal event";
    case CNV_ERR_TEMP_OVERFLOW: return "temporary overflow";
    case CNV_ERR_RAM_OVERFLOW: return "RAM overflow";
    case CNV_ERR_UNSUPPORTED_TYPE: return "unsupported type";
    case CNV_ERR_TOO_SHORT: return "too short";
    case CNV_ERR_ILLEGAL_ORVA: return "illegal ORVA";
    default: return CNV_SUCCEEDED(result) ? "bytes written" : "error";
    }
}

int ParseArguments(int argc, char** argv, Options& options)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--", 0) != 0) {
            positional.push_back(arg);
            continue;
        }
        if (i + 1 >= argc) return Usage("an option lacks its value");
        const std::string value = argv[++i];
        if (arg == "--flags") {
            if (!ParseWord(value, options.flags)) return Usage("bad --flags");
        } else if (arg == "--capacity") {
            uint64_t capacity = 0;
            if (!ParseNumber(value, UINT32_MAX, capacity)) return Usage("bad --capacity");
            options.capacity = capacity;
        } else if (arg == "--expect") {
            uint32_t code = 0;
            if (value == "ok")
                options.expect.reset();
            else if (ParseWord(value, code))
                options.expect = code;
            else
                return Usage("bad --expect");
        } else if (arg == "--expect-flags") {
            const auto equals = value.find('=');
            uint32_t mask = 0, wanted = 0;
            if (equals == std::string::npos || !ParseWord(value.substr(0, equals), mask) ||
                !ParseWord(value.substr(equals + 1), wanted))
                return Usage("bad --expect-flags");
            options.expectFlags = std::make_pair(mask, wanted);
        } else {
            return Usage("unknown option");
        }
    }
    if (positional.size() < 3 || positional.size() > 4) return Usage("wrong number of arguments");
    options.direction = positional[0];
    if (options.direction != "to" && options.direction != "from") return Usage("the direction is to or from");
    options.library = positional[1];
    options.input = positional[2];
    if (positional.size() == 4) options.output = positional[3];
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (const int status = ParseArguments(argc, argv, options)) return status;

    std::vector<uint8_t> input;
    if (!ReadFile(options.input, input)) return Usage("cannot read the input");
    if (input.size() > UINT32_MAX) return Usage("the input is too large");
    const uint64_t capacity = options.capacity ? *options.capacity
                                               : std::min<uint64_t>(16 * uint64_t(input.size()) + 65536, UINT32_MAX);

    std::string name = options.library;
    if (name.find('/') != std::string::npos && name.front() != '/') {
        if (char* absolute = realpath(name.c_str(), nullptr)) {
            name = absolute;
            std::free(absolute);
        }
    }
    platform::DynamicLibrary library(name);
    if (!library.IsOpen()) return Usage("cannot load the library");
    const auto entry = library.Function<CnvEntryFn>(options.direction == "to" ? CNV_ENTRY_TO : CNV_ENTRY_FROM);
    if (!entry) return Usage("the library lacks the entry");

    std::vector<uint8_t> output(static_cast<std::size_t>(capacity));
    CnvParam param{};
    param.flags = options.flags;
    param.input = input.data();
    param.inputLength = static_cast<uint32_t>(input.size());
    param.output = output.data();
    param.outputSize = static_cast<uint32_t>(capacity);
    const uint32_t result = entry(&param, CNV_PARAM_SIZE);
    std::printf("result 0x%08X (%s)  flags 0x%08X  bytes %u\n", result, ResultName(result), param.flags,
                CNV_SUCCEEDED(result) ? result : 0u);

    if (CNV_SUCCEEDED(result) && result > output.size()) return Usage("the library claims more bytes than it had room for");
    if (CNV_SUCCEEDED(result) && !options.output.empty() &&
        !platform::WriteFileAtomically(options.output, output.data(), result))
        return Usage("cannot write the output");

    bool met = options.expect ? result == *options.expect : CNV_SUCCEEDED(result);
    if (options.expectFlags && (param.flags & options.expectFlags->first) != options.expectFlags->second) met = false;
    if (!met) std::fprintf(stderr, "cnv_run: the result is not the one expected\n");
    return met ? 0 : 1;
}
