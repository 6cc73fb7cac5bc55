#pragma once
#include <cstddef>
#include <cstdint>

// Global memory blocks addressed by handle: allocated zero-filled, locked to
// get their address, unlocked, freed. A block never moves while it exists,
// so an address stays valid until the block is freed; the lock count only
// tells whether someone still holds it. Handles are never 0 and are not
// reused while their block exists. Safe to call from any thread.
namespace platform {

using GlobalHandle = uint32_t;

// A zero-filled block of `size` bytes (1 or more); 0 when the memory cannot
// be had or the size is 0.
GlobalHandle GlobalAlloc(std::size_t size);
// The block's address, counting one more lock; null for an unknown handle.
void* GlobalLock(GlobalHandle handle);
// Counts one lock less; false when the block was not locked or the handle is
// unknown.
bool GlobalUnlock(GlobalHandle handle);
// Frees the block whatever its lock count; 0 on success, the handle itself
// when it is unknown.
GlobalHandle GlobalFree(GlobalHandle handle);
// The block's size in bytes, 0 for an unknown handle.
std::size_t GlobalSize(GlobalHandle handle);
// The current lock count, 0 for an unknown handle.
unsigned GlobalLockCount(GlobalHandle handle);

} // namespace platform
