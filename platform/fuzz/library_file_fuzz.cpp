// Any bytes in a library's place are judged, each read bounded by their
// size, to one of the judgement's answers: never a fault or a read outside
// them.
#include "platform/library_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Failure = platform::LibraryFailure;
    switch (platform::LibraryBytesFault(std::string_view(reinterpret_cast<const char*>(data), size))) {
    case Failure::kNone:
    case Failure::kNotLibrary:
    case Failure::kDamaged:
    case Failure::kCutShort: return 0;
    default: std::abort();
    }
}
