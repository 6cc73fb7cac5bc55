#pragma once
// The entries of the chip emulator and driver libraries, as this program calls
// them. Every entry returns a 32-bit integer: 0 done, negative failure, unless
// its comment says otherwise. The libraries are loaded by name at run time;
// these are the signatures their exports are called with. The built-in silent
// engine and the test fakes export the same signatures.
#include <cstdint>

extern "C" {

// Called by the library with one byte; 127 means the end of play.
typedef void (*ZrSoundCallback)(uint8_t value);
// Called by the library with an event record; the record's second 32-bit
// field is -1 at the end of play (the first holds the slot).
typedef void (*TunletEvHandler)(const void* record);

// Record of data-slot control 22: the data belong to the caller.
struct ZrDataSlotRecord {
    int32_t slot;
    int32_t size;
    const void* data;
};

// ZR-3 libraries take no arguments; the ZR-5 library takes the 32-byte
// settings block.
typedef int32_t (*ZrSound_InitializeZr3Fn)();
typedef int32_t (*ZrSound_TerminateZr3Fn)();
typedef int32_t (*ZrSound_InitializeZr5Fn)(const uint8_t* settings);
typedef int32_t (*ZrSound_TerminateZr5Fn)(const uint8_t* settings);

typedef int32_t (*ZrSound_EmuInitializeFn)(int32_t rate, int32_t mode, int32_t subMode);
typedef int32_t (*ZrSound_EmuTerminateFn)();
// The firmware or emulator version word for 0; other numbers ask other words.
typedef int32_t (*ZrSound_GetEmuInfoFn)(int32_t n);
// Renders samples; bound but not called by this program.
typedef int32_t (*ZrSound_GenerateFn)(void* buffer, int32_t samples);
typedef int32_t (*ZrSound_DeviceControlFn)(int32_t code, int32_t a, int32_t b, int32_t c);
// An engine handle, >= 0.
typedef int32_t (*ZrSound_CreateFn)(int32_t mode);
// A data handle, >= 0.
typedef int32_t (*ZrSound_LoadFn)(int32_t handle, const void* data, int32_t size, int32_t mode,
                                  ZrSoundCallback callback, void* parameter);
// Code 6 answers the status 0..5, 4 the position and 5 the length (ms);
// other codes take their value through the pointer.
typedef int32_t (*ZrSound_ControlFn)(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                                     int32_t a);
typedef int32_t (*ZrSound_OpenFn)(int32_t handle, int32_t dataHandle, int32_t a, int32_t b);
// Standby, Pause, Restart, Stop, Close and Unload.
typedef int32_t (*ZrSound_DataFn)(int32_t handle, int32_t dataHandle, int32_t a);
// repeat 1 plays once, 0 repeats.
typedef int32_t (*ZrSound_StartFn)(int32_t handle, int32_t dataHandle, int32_t repeat, int32_t a);
typedef int32_t (*ZrSound_SeekFn)(int32_t handle, int32_t dataHandle, int32_t position, int32_t a,
                                  int32_t b);
typedef int32_t (*ZrSound_DeleteFn)(int32_t handle);

// 0 when the engine accepted the message.
typedef int32_t (*SetMidiMsgFn)(const uint8_t* message, int32_t length);
// The length of the message copied into the buffer; 0 none yet; -1 none to
// come.
typedef int32_t (*GetMidiMsgFn)(int32_t zero, uint8_t* buffer, int32_t size);

// Tunlet_Initialize, _Terminate and _Kill.
typedef int32_t (*Tunlet_VoidFn)();
typedef int32_t (*Tunlet_GetInfoFn)(int32_t slot, void* info);
typedef int32_t (*Tunlet_CheckDataFn)(const void* data, int32_t size);
typedef int32_t (*Tunlet_SetDataFn)(int32_t slot, const void* data, int32_t size, int32_t a);
// RemoveData, Pause, Restart, Stop, GetStatus, GetPosition, GetLength,
// GetVolume, GetLink and GetPanpot.
typedef int32_t (*Tunlet_SlotFn)(int32_t slot);
// Play (slot, repeat), Seek, SetVolume, SetLink and SetPanpot (slot, value).
typedef int32_t (*Tunlet_SlotValueFn)(int32_t slot, int32_t value);
typedef int32_t (*Tunlet_SetEvHandlerFn)(TunletEvHandler handler);

} // extern "C"
