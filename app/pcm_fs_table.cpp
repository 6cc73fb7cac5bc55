/*
 * Accepts a frequency when snapping leaves it unchanged.
 */
#include "app/pcm_fs_table.h"

#include "core/voices/voice_set.h"

bool CPcmFsTable::IsSupported(std::uint32_t hz) const
{
    // The lower bound is needed because frequencies below 4125 also come back unchanged.
    return hz >= 4125 && hz <= 48000 && SnapToAllowedRate(hz) == hz;
}

std::uint32_t CPcmFsTable::RoundDown(std::uint32_t hz) const { return SnapToAllowedRate(hz); }
