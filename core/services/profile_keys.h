#pragma once

// Profile names that the song model and the playback engine read below the
// application (which declares its values with their defaults in
// app/profile_values.h over these names).
namespace profile_keys {

inline constexpr const char* kSetting = "Setting";
// The stream-PCM channels reserved on the device (0..2).
inline constexpr const char* kStreamPcmReserve = "ZR-3_StreamPCMReserve";

} // namespace profile_keys
