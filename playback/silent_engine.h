#pragma once
#include <string>

// The built-in silent engine: it stands in for a chip emulator or driver
// library that is not installed, under the library file names the devices
// load. It answers every entry the program calls, follows the statuses a real
// engine reports, keeps time with a steady clock and reports the end of play
// from a thread of its own, but makes no sound.
//
// Like a loaded library it is one engine for the process: every open of it
// shares the same state, and the last close resets it.
namespace silent_engine {

// Opens the engine under a library name ("Z5_EmuPellam5.dll" …); null for a
// name it does not stand in for.
void* Open(const std::string& libraryName);
// The entry of that name, or null.
void* Symbol(void* handle, const char* name);
// The last close stops every play (joining its thread) and forgets all data.
void Close(void* handle);

} // namespace silent_engine
