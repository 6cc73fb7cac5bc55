#pragma once
#include <cstdint>

// The seven ROM waves of the sound chip that PCM voices play when RM is set,
// embedded in the program as 4-bit ADPCM data under their resource ids
// 2618 to 2624 (generated at build time by tools/rom_wave_gen).
struct RomWaveResource {
    const uint8_t* data;
    uint32_t size;
};

// The embedded wave with this resource id; {nullptr, 0} for any other id.
RomWaveResource FindRomWaveResource(int resourceId);
