// Any bytes must parse, and what the parser keeps must write out and read
// back unchanged.
#include "platform/ini_file.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::IniFile ini;
    ini.Parse(std::string(reinterpret_cast<const char*>(data), size));
    const std::string once = ini.Serialize();
    platform::IniFile again;
    again.Parse(once);
    if (again.Serialize() != once) std::abort();
    for (const auto& section : ini.SectionNames())
        for (const auto& key : ini.KeyNames(section))
            (void)ini.GetInt(section, key, -7);
    return 0;
}
