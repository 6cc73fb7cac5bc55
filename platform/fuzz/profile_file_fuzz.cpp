// The per-user profile as the program opens it: the bytes become the
// profile file, which is read when it is well formed (and kept aside
// otherwise), and every value of every section is read as a number, a text
// and a binary value (hexadecimal text), each agreeing with the text the
// profile holds.
#include "platform/ini_file.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// One scratch file per process, removed at exit.
struct ScratchFile {
    ScratchFile()
    {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base && *base ? base : "/tmp") + "/sq_profile_fuzz_" + std::to_string(getpid()) + ".ini";
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    bool Write(const uint8_t* data, size_t size) const
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return false;
        const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }
    std::string path;
};

// Whether the text is whole bytes in hexadecimal digits of either case.
bool IsHexText(const std::string& text)
{
    if (text.size() % 2 != 0) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const ScratchFile scratch;
    if (size > 1 << 16 || !scratch.Write(data, size)) return 0;

    // A well-formed profile is read; anything else is kept aside whole and
    // leaves every value at its default.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    platform::ProfileFile profile;
    const bool read = profile.Open(scratch.path);
    if (read != platform::IniFile::IsWellFormed(bytes)) std::abort();
    platform::IniFile sections;
    sections.Parse(bytes);
    if (!read) {
        if (profile.SetAsidePath() != scratch.path + ".bad") std::abort();
        std::remove(profile.SetAsidePath().c_str());
        for (const std::string& section : sections.SectionNames())
            if (!profile.KeyNames(section).empty()) std::abort();
        return 0;
    }

    for (const std::string& section : sections.SectionNames()) {
        for (const std::string& key : profile.KeyNames(section)) {
            if (!profile.HasKey(section, key)) std::abort();
            const int number = profile.GetInt(section, key, -7);
            const std::string text = profile.GetString(section, key, "\x01");
            if (number != (text.empty() ? -7 : platform::ProfileTextToInt(text))) std::abort();
            std::vector<uint8_t> binary = {0xEE};
            const bool hex = profile.GetBinary(section, key, binary);
            if (hex != IsHexText(text)) std::abort();
            if (!hex && binary != std::vector<uint8_t>{0xEE}) std::abort();
            if (hex) {
                if (binary.size() * 2 != text.size()) std::abort();
                for (std::size_t i = 0; i < binary.size(); ++i)
                    if (binary[i] != std::stoi(text.substr(2 * i, 2), nullptr, 16)) std::abort();
            }
        }
    }
    return 0;
}
