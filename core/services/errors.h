#pragma once

// Integer codes that the song model and the codecs throw and that callers
// catch around a whole operation (a load, a save, a conversion).
namespace sq {

constexpr int kErrNoMemory = -108;    // an allocation failed
constexpr int kErrReadPastEnd = -48;  // a read ran past the end of a byte stream
constexpr int kErrArrayGrow = 999;    // a pointer array could not grow

} // namespace sq
