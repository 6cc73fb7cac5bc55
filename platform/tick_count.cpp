/*
 * Cuts the steady clock's milliseconds to their low 32 bits, so the count wraps after about 49.7
 * days.
 */
#include "platform/tick_count.h"

#include <chrono>

namespace platform {

uint32_t GetTickCount()
{
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(ms);
}

} // namespace platform
