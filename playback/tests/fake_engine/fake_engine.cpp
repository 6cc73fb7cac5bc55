// A fake chip emulator library for the playback tests. It records every call
// as a line "Entry(arguments)", plays the engine's statuses without making
// time pass, and lets the test script results and fire the end-of-play
// callbacks from a thread of its own.
//
// Built as each library file the devices load: FAKE_ENGINE_ZR5 selects the
// ZR-5 form of ZrSound_Initialize/_Terminate (with the settings block),
// FAKE_ENGINE_PARTIAL leaves out ZrSound_EmuInitialize and Tunlet_SetVolume.
//
// A program run cannot script the fake through its controls: the entries
// named in the environment variable FAKE_ENGINE_REFUSE (separated by commas)
// answer -1 there, as an engine that refuses them would.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "playback/sound_engine_entries.h"

// Stands in for an emulator library behind exported C entries. An entry usually hands its name and
// printed arguments to Call, which writes the log line and picks the answer: -1 if the environment
// refuses the entry, else the scripted result, else the entry's default. Steps that move a status
// look at that answer first, so a refused call is logged but leaves the status alone. The state is
// global, shared by the library's handles, and lasts until FakeEngine_Reset.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Recursive because ZrSound_Create and ZrSound_Load hold it across their own work and then enter
// Call, which locks it again on the same thread; a plain mutex would hang there.
std::recursive_mutex g_mutex;
std::string g_log;
std::map<std::string, int32_t> g_results;
// One status for the whole library, not one per handle: 1 loaded, 2 open, 3 standing by or
// stopped, 4 started, 5 paused, 0 unloaded. ZrSound_Control hands it out under code 6.
int32_t g_status = 0;
// One status per slot, on another scale than g_status: 0 empty, 2 data set or stopped, 3 playing,
// 5 paused. The slot is masked with 3 before indexing, so slot 5 lands on slot 1.
int32_t g_tunletStatus[4] = {};
int32_t g_length = 60000;
int32_t g_position = 0;
int32_t g_nextHandle = 0;
int32_t g_nextData = 0;
ZrSoundCallback g_callback = nullptr;
TunletEvHandler g_handler = nullptr;
void* g_lastParam = nullptr;
std::string g_pendingReply;

std::string Hex(const uint8_t* p, int n)
{
    std::string s;
    char b[4];
    for (int i = 0; i < n; ++i) {
        // Four bytes just hold the longest piece: a blank, two digits and the closing zero. The
        // first byte goes without the blank, so {0xF0, 0x43} gives "F0 43".
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

bool RefusedByEnvironment(const char* entry)
{
    const char* list = std::getenv("FAKE_ENGINE_REFUSE");
    if (!list) return false;
    // The added commas make the match cover whole names: with "ZrSound_Opened" listed,
    // ZrSound_Open is not refused. Blanks are not trimmed, so a name written after ", " does not
    // match.
    const std::string names = std::string(",") + list + ",";
    return names.find(std::string(",") + entry + ",") != std::string::npos;
}

// Records a call; the scripted result of the entry, or `result`.
int32_t Call(const char* entry, const std::string& args, int32_t result)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_log += entry;
    g_log += "(" + args + ")\n";
    if (RefusedByEnvironment(entry)) return -1;
    const auto it = g_results.find(entry);
    return it == g_results.end() ? result : it->second;
}

std::string Ints(std::initializer_list<int32_t> v)
{
    std::string s;
    for (int32_t x : v) {
        if (!s.empty()) s += ",";
        s += std::to_string(x);
    }
    return s;
}

// Zero counts as success because the first handle and the first data number are 0. Step and
// TunletStep are stricter and want exactly 0.
bool Ok(int32_t r) { return r >= 0; }

} // namespace

// ---- control of the fake ----

FAKE_EXPORT void FakeEngine_Reset()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_log.clear();
    g_results.clear();
    g_status = 0;
    std::memset(g_tunletStatus, 0, sizeof g_tunletStatus);
    g_length = 60000;
    g_position = 0;
    g_nextHandle = 0;
    g_nextData = 0;
    // Without these the Fire functions answer -1 until a new load or handler comes in.
    g_callback = nullptr;
    g_handler = nullptr;
    g_lastParam = nullptr;
    g_pendingReply.clear();
}

FAKE_EXPORT int32_t FakeEngine_Log(char* buffer, int32_t size)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (buffer && size > 0) {
        // One byte is kept for the closing zero: a log of 10 characters and a size of 5 copy 4
        // characters, while the return value is still 10.
        const std::size_t n = std::min<std::size_t>(g_log.size(), std::size_t(size) - 1);
        std::memcpy(buffer, g_log.data(), n);
        buffer[n] = 0;
    }
    return int32_t(g_log.size());
}

FAKE_EXPORT void FakeEngine_ClearLog()
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_log.clear();
}

FAKE_EXPORT void FakeEngine_SetResult(const char* entry, int32_t value)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // Holds for later calls of the entry whatever their arguments: a result for ZrSound_Control
    // replaces the answers to codes 4, 5 and 6 alike.
    g_results[entry] = value;
}

FAKE_EXPORT void FakeEngine_SetStatus(int32_t status) { g_status = status; }
FAKE_EXPORT void FakeEngine_SetTunletStatus(int32_t slot, int32_t status) { g_tunletStatus[slot & 3] = status; }
FAKE_EXPORT void FakeEngine_SetLength(int32_t length) { g_length = length; }
FAKE_EXPORT void* FakeEngine_LastLoadParam() { return g_lastParam; }

// Calls the load's callback with the value from a thread of the fake.
FAKE_EXPORT int32_t FakeEngine_FireEnd(int32_t value)
{
    // Works without g_mutex: the callback runs on another thread while this one waits in join, so
    // a callback that calls into the library would hang if the lock were held here. After the join
    // its effects can be checked at once.
    const ZrSoundCallback callback = g_callback;
    if (!callback) return -1;
    std::thread([callback, value] { callback(uint8_t(value)); }).join();
    return 0;
}

// Calls the Tunlet handler with the record (slot, code) from a thread.
FAKE_EXPORT int32_t FakeEngine_FireTunletEvent(int32_t slot, int32_t code)
{
    const TunletEvHandler handler = g_handler;
    if (!handler) return -1;
    std::thread([handler, slot, code] {
        // The record lives on the thread's stack, so the handler must copy what it wants to keep.
        const int32_t record[2] = {slot, code};
        handler(record);
    }).join();
    return 0;
}

// ---- the library's entries ----

#if FAKE_ENGINE_ZR5
FAKE_EXPORT int32_t ZrSound_Initialize(const uint8_t* settings)
{
    return Call("ZrSound_Initialize", Hex(settings, 32), 0);
}
FAKE_EXPORT int32_t ZrSound_Terminate(const uint8_t* settings)
{
    return Call("ZrSound_Terminate", Hex(settings, 32), 0);
}
#else
FAKE_EXPORT int32_t ZrSound_Initialize() { return Call("ZrSound_Initialize", "", 0); }
FAKE_EXPORT int32_t ZrSound_Terminate() { return Call("ZrSound_Terminate", "", 0); }
#endif

#if !FAKE_ENGINE_PARTIAL
FAKE_EXPORT int32_t ZrSound_EmuInitialize(int32_t rate, int32_t mode, int32_t subMode)
{
    return Call("ZrSound_EmuInitialize", Ints({rate, mode, subMode}), 0);
}
#endif
FAKE_EXPORT int32_t ZrSound_EmuTerminate() { return Call("ZrSound_EmuTerminate", "", 0); }
FAKE_EXPORT int32_t ZrSound_GetEmuInfo(int32_t n) { return Call("ZrSound_GetEmuInfo", Ints({n}), 0x01040102); }
FAKE_EXPORT int32_t ZrSound_Generate(void*, int32_t samples) { return Call("ZrSound_Generate", Ints({samples}), 0); }
FAKE_EXPORT int32_t ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c)
{
    return Call("ZrSound_DeviceControl", Ints({code, a, b, c}), code == 20 ? 1 : 0);
}
FAKE_EXPORT int32_t ZrSound_Create(int32_t mode)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // The number is taken before Call decides, so a refused create uses one up as well: if the
    // second of three is refused, the third gets 2.
    return Call("ZrSound_Create", Ints({mode}), g_nextHandle++);
}
FAKE_EXPORT int32_t ZrSound_Load(int32_t handle, const void*, int32_t size, int32_t mode, ZrSoundCallback callback,
                                 void* parameter)
{
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const std::string args = Ints({handle, size, mode}) + (callback ? ",cb" : ",null") + (parameter ? ",param" : ",null");
    const int32_t r = Call("ZrSound_Load", args, g_nextData);
    if (Ok(r)) {
        // Unlike the handle count, this moves only on an accepted load. The newest accepted load
        // also owns the end-of-play callback, so loading with null removes the earlier one.
        ++g_nextData;
        g_status = 1;
        g_callback = callback;
        g_lastParam = parameter;
    }
    return r;
}
FAKE_EXPORT int32_t ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value, int32_t a)
{
    std::string v = "null";
    if (value) {
        int32_t x;
        std::memcpy(&x, value, sizeof x); // control 22: the record's slot
        v = std::to_string(x);
    }
    const std::string args = Ints({handle, dataHandle, code}) + "," + v + "," + std::to_string(a);
    int32_t answer = 0;
    if (code == 6) answer = g_status;
    if (code == 4) answer = g_position;
    if (code == 5) answer = g_length;
    return Call("ZrSound_Control", args, answer);
}

namespace {
int32_t Step(const char* entry, int32_t handle, int32_t dataHandle, std::initializer_list<int32_t> more, int32_t status)
{
    std::string args = Ints({handle, dataHandle});
    for (int32_t x : more) args += "," + std::to_string(x);
    const int32_t r = Call(entry, args, 0);
    // A negative status stands for no change, which ZrSound_Seek uses. The status held before is
    // not checked, so a start without a load also gives 4.
    if (r == 0 && status >= 0) g_status = status;
    return r;
}
} // namespace

FAKE_EXPORT int32_t ZrSound_Open(int32_t h, int32_t d, int32_t a, int32_t b) { return Step("ZrSound_Open", h, d, {a, b}, 2); }
FAKE_EXPORT int32_t ZrSound_Standby(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Standby", h, d, {a}, 3); }
FAKE_EXPORT int32_t ZrSound_Start(int32_t h, int32_t d, int32_t repeat, int32_t a)
{
    return Step("ZrSound_Start", h, d, {repeat, a}, 4);
}
FAKE_EXPORT int32_t ZrSound_Stop(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Stop", h, d, {a}, 3); }
FAKE_EXPORT int32_t ZrSound_Pause(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Pause", h, d, {a}, 5); }
FAKE_EXPORT int32_t ZrSound_Restart(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Restart", h, d, {a}, 4); }
FAKE_EXPORT int32_t ZrSound_Close(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Close", h, d, {a}, 1); }
// Callback and parameter outlive the unload, so FakeEngine_FireEnd still reaches the callback
// afterwards.
FAKE_EXPORT int32_t ZrSound_Unload(int32_t h, int32_t d, int32_t a) { return Step("ZrSound_Unload", h, d, {a}, 0); }
FAKE_EXPORT int32_t ZrSound_Seek(int32_t h, int32_t d, int32_t position, int32_t a, int32_t b)
{
    return Step("ZrSound_Seek", h, d, {position, a, b}, -1);
}
FAKE_EXPORT int32_t ZrSound_Delete(int32_t handle) { return Call("ZrSound_Delete", Ints({handle}), 0); }

FAKE_EXPORT int32_t SetMidiMsg(const uint8_t* message, int32_t length)
{
    const int32_t r = Call("SetMidiMsg", Hex(message, length), 0);
    // The length test comes first, so that bytes 4 and 5 are there to read. Two queries in a row
    // leave one reply, and a scripted result other than 0 leaves none.
    if (r == 0 && length >= 6 && message[4] == 0x7E && message[5] == 0x07) g_pendingReply = "reply";
    return r;
}
FAKE_EXPORT int32_t GetMidiMsg(int32_t zero, uint8_t* buffer, int32_t size)
{
    Call("GetMidiMsg", Ints({zero, size}), 0);
    // The result of Call is dropped, so scripting this entry changes nothing; script SetMidiMsg to
    // keep a reply from arising. With a buffer under 8 bytes the reply stays pending.
    if (g_pendingReply.empty() || size < 8) return -1;
    g_pendingReply.clear();
    const uint8_t reply[8] = {0xF0, 0x43, 0x79, 0x05, 0x7E, 0x08, 0x00, 0xF7};
    std::memcpy(buffer, reply, 8);
    return 8;
}

FAKE_EXPORT int32_t Tunlet_Initialize() { return Call("Tunlet_Initialize", "", 0); }
FAKE_EXPORT int32_t Tunlet_Terminate() { return Call("Tunlet_Terminate", "", 0); }
FAKE_EXPORT int32_t Tunlet_Kill()
{
    const int32_t r = Call("Tunlet_Kill", "", 0);
    if (r == 0) std::memset(g_tunletStatus, 0, sizeof g_tunletStatus);
    return r;
}
FAKE_EXPORT int32_t Tunlet_GetInfo(int32_t slot, void*) { return Call("Tunlet_GetInfo", Ints({slot}), 0); }
FAKE_EXPORT int32_t Tunlet_CheckData(const void*, int32_t size) { return Call("Tunlet_CheckData", Ints({size}), 0); }
FAKE_EXPORT int32_t Tunlet_SetData(int32_t slot, const void*, int32_t size, int32_t a)
{
    const int32_t r = Call("Tunlet_SetData", Ints({slot, size, a}), 0);
    if (Ok(r)) g_tunletStatus[slot & 3] = 2;
    return r;
}

namespace {
int32_t TunletStep(const char* entry, int32_t slot, std::initializer_list<int32_t> more, int32_t from, int32_t status)
{
    std::string args = std::to_string(slot);
    for (int32_t x : more) args += "," + std::to_string(x);
    const int32_t r = Call(entry, args, 0);
    int32_t& s = g_tunletStatus[slot & 3];
    // from is the least status the step acts on, or -1 for any. Stop passes 3, so it takes 3 or 5
    // to 2; an empty slot stays at 0, yet the call still answers 0.
    if (r == 0 && status >= 0 && (from < 0 || s >= from)) s = status;
    return r;
}
} // namespace

FAKE_EXPORT int32_t Tunlet_RemoveData(int32_t slot) { return TunletStep("Tunlet_RemoveData", slot, {}, -1, 0); }
FAKE_EXPORT int32_t Tunlet_Play(int32_t slot, int32_t repeat) { return TunletStep("Tunlet_Play", slot, {repeat}, -1, 3); }
FAKE_EXPORT int32_t Tunlet_Pause(int32_t slot) { return TunletStep("Tunlet_Pause", slot, {}, 3, 5); }
FAKE_EXPORT int32_t Tunlet_Restart(int32_t slot) { return TunletStep("Tunlet_Restart", slot, {}, 5, 3); }
FAKE_EXPORT int32_t Tunlet_Stop(int32_t slot) { return TunletStep("Tunlet_Stop", slot, {}, 3, 2); }
FAKE_EXPORT int32_t Tunlet_Seek(int32_t slot, int32_t position) { return TunletStep("Tunlet_Seek", slot, {position}, -1, -1); }
// Goes past Call, so polling leaves no log lines, and neither scripting nor the environment can
// change the answer.
FAKE_EXPORT int32_t Tunlet_GetStatus(int32_t slot) { return g_tunletStatus[slot & 3]; }
FAKE_EXPORT int32_t Tunlet_GetPosition(int32_t slot) { return Call("Tunlet_GetPosition", Ints({slot}), g_position); }
FAKE_EXPORT int32_t Tunlet_GetLength(int32_t slot) { return Call("Tunlet_GetLength", Ints({slot}), g_length); }
FAKE_EXPORT int32_t Tunlet_GetVolume(int32_t slot) { return Call("Tunlet_GetVolume", Ints({slot}), 0); }
FAKE_EXPORT int32_t Tunlet_GetLink(int32_t slot) { return Call("Tunlet_GetLink", Ints({slot}), 0); }
FAKE_EXPORT int32_t Tunlet_GetPanpot(int32_t slot) { return Call("Tunlet_GetPanpot", Ints({slot}), 0); }
FAKE_EXPORT int32_t Tunlet_SetPanpot(int32_t slot, int32_t v) { return Call("Tunlet_SetPanpot", Ints({slot, v}), 0); }
#if !FAKE_ENGINE_PARTIAL
FAKE_EXPORT int32_t Tunlet_SetVolume(int32_t slot, int32_t v) { return Call("Tunlet_SetVolume", Ints({slot, v}), 0); }
#endif
FAKE_EXPORT int32_t Tunlet_SetLink(int32_t slot, int32_t mask) { return Call("Tunlet_SetLink", Ints({slot, mask}), 0); }
FAKE_EXPORT int32_t Tunlet_SetEvHandler(TunletEvHandler handler)
{
    const int32_t r = Call("Tunlet_SetEvHandler", handler ? "handler" : "null", 0);
    // Accepting null removes the handler; a refused call keeps the old one.
    if (r == 0) g_handler = handler;
    return r;
}
