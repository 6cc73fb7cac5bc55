// Any bytes in a library's or a program's place are judged, each read
// bounded by their size, to one of the judgement's answers: never a fault
// or a read outside them.
#include "platform/library_file.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using Failure = platform::LibraryFailure;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (const Failure::Kind kind : {platform::LibraryBytesFault(bytes), platform::ProgramBytesFault(bytes)}) {
        switch (kind) {
        case Failure::kNone:
        case Failure::kNotLibrary:
        case Failure::kDamaged:
        case Failure::kCutShort: break;
        default: std::abort();
        }
    }
    return 0;
}
