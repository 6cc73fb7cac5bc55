#pragma once
#include <cstdint>
#include <string>

#include "playback/sound_engine_entries.h"

// One loaded chip emulator or driver library, bound by device kind, with a
// wrapper per entry. A wrapper calls its entry with the arguments unchanged
// and gives -1 when the library lacks it. The devices (ZR-3, ZR-5) derive from
// it and say how the library is initialised and terminated.
//
// Libraries are counted per group (kinds 1 to 7 each a group of their own,
// kinds 8 to 21 one group): the first user of a group initialises the device,
// the last one terminates it.
class CZrSoundLib {
public:
    static constexpr int kGroupCount = 8;

    CZrSoundLib() = default;
    virtual ~CZrSoundLib();
    CZrSoundLib(const CZrSoundLib&) = delete;
    CZrSoundLib& operator=(const CZrSoundLib&) = delete;

    // Loads and binds the library of a device kind (1 to 21); 1 on success,
    // 0 when the kind has no library, the file is missing or the first user's
    // initialisation fails.
    int Load(int kind, int generation);
    // The library file of a kind; empty for kinds outside 1 to 21.
    static std::string GetLibraryName(int kind, int generation);
    // Use count of a group (1 to 8); the group of a kind (0 for none).
    static int GetUseCount(int group);
    static int GroupOfKind(int kind);
    // Whether the built-in silent engine stands in for a library file that
    // is not there (on by default).
    static void SetBuiltinEngineAllowed(bool allowed);

    int GetDeviceKind() const { return m_kind; }
    int GetGeneration() const { return m_generation; }
    bool IsLoaded() const { return m_library != nullptr; }
    // True when the silent engine stands in for the library.
    bool IsBuiltinEngine() const { return m_builtin; }

    virtual int Bind();
    virtual void Unbind();
    virtual int DeviceInitialize() = 0;
    virtual int DeviceTerminate() = 0;

    // Entry wrappers, in the order of the library's entries.
    virtual int32_t ZrSound_GetEmuInfo(int32_t n);
    // 0 when the entry is missing.
    virtual int32_t ZrSound_Generate(void* buffer, int32_t samples);
    // A system-exclusive message to the engine; -1 here.
    virtual int32_t SendMessage(const uint8_t* message, int32_t length);
    // A message from the engine; -1 here.
    virtual int32_t ReadMessage(int32_t zero, uint8_t* buffer, int32_t size);
    virtual int32_t ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c);
    virtual int32_t ZrSound_Create(int32_t mode);
    virtual int32_t ZrSound_Load(int32_t handle, const void* data, int32_t size, int32_t mode,
                                 ZrSoundCallback callback, void* parameter);
    virtual int32_t ZrSound_Open(int32_t handle, int32_t dataHandle, int32_t a, int32_t b);
    virtual int32_t ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                                    int32_t a);
    virtual int32_t ZrSound_Standby(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Seek(int32_t handle, int32_t dataHandle, int32_t position, int32_t a,
                                 int32_t b);
    virtual int32_t ZrSound_Start(int32_t handle, int32_t dataHandle, int32_t repeat, int32_t a);
    virtual int32_t ZrSound_Pause(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Restart(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Stop(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Close(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Unload(int32_t handle, int32_t dataHandle, int32_t a);
    virtual int32_t ZrSound_Delete(int32_t handle);
    virtual int32_t Tunlet_Initialize();
    virtual int32_t Tunlet_GetInfo(int32_t slot, void* info);
    virtual int32_t Tunlet_CheckData(const void* data, int32_t size);
    virtual int32_t Tunlet_SetData(int32_t slot, const void* data, int32_t size, int32_t a);
    virtual int32_t Tunlet_Seek(int32_t slot, int32_t position);
    virtual int32_t Tunlet_Play(int32_t slot, int32_t repeat);
    virtual int32_t Tunlet_Pause(int32_t slot);
    virtual int32_t Tunlet_Restart(int32_t slot);
    virtual int32_t Tunlet_Stop(int32_t slot);
    virtual int32_t Tunlet_RemoveData(int32_t slot);
    virtual int32_t Tunlet_Kill();
    virtual int32_t Tunlet_GetStatus(int32_t slot);
    virtual int32_t Tunlet_GetPosition(int32_t slot);
    virtual int32_t Tunlet_GetVolume(int32_t slot);
    virtual int32_t Tunlet_GetLink(int32_t slot);
    virtual int32_t Tunlet_SetPanpot(int32_t slot, int32_t value);
    virtual int32_t Tunlet_SetVolume(int32_t slot, int32_t value);
    virtual int32_t Tunlet_SetLink(int32_t slot, int32_t mask);
    virtual int32_t Tunlet_SetEvHandler(TunletEvHandler handler);
    virtual int32_t Tunlet_Terminate();
    virtual int32_t Tunlet_GetLength(int32_t slot);
    virtual int32_t Tunlet_GetPanpot(int32_t slot);
    // Whether the chip RAM can take the data sent so far; 1 here.
    virtual int IsRamAvailable();

protected:
    // An entry of the loaded library by name, or null.
    void* Entry(const char* name) const;
    template <class F>
    F EntryAs(const char* name) const { return reinterpret_cast<F>(Entry(name)); }

private:
    void ReleaseLibrary();

    struct Entries {
        ZrSound_GetEmuInfoFn getEmuInfo = nullptr;
        ZrSound_GenerateFn generate = nullptr;
        ZrSound_DeviceControlFn deviceControl = nullptr;
        ZrSound_CreateFn create = nullptr;
        ZrSound_LoadFn load = nullptr;
        ZrSound_OpenFn open = nullptr;
        ZrSound_ControlFn control = nullptr;
        ZrSound_DataFn standby = nullptr;
        ZrSound_SeekFn seek = nullptr;
        ZrSound_StartFn start = nullptr;
        ZrSound_DataFn pause = nullptr;
        ZrSound_DataFn restart = nullptr;
        ZrSound_DataFn stop = nullptr;
        ZrSound_DataFn close = nullptr;
        ZrSound_DataFn unload = nullptr;
        ZrSound_DeleteFn del = nullptr;
        Tunlet_VoidFn tInitialize = nullptr;
        Tunlet_GetInfoFn tGetInfo = nullptr;
        Tunlet_CheckDataFn tCheckData = nullptr;
        Tunlet_SetDataFn tSetData = nullptr;
        Tunlet_SlotValueFn tSeek = nullptr;
        Tunlet_SlotValueFn tPlay = nullptr;
        Tunlet_SlotFn tPause = nullptr;
        Tunlet_SlotFn tRestart = nullptr;
        Tunlet_SlotFn tStop = nullptr;
        Tunlet_SlotFn tRemoveData = nullptr;
        Tunlet_VoidFn tKill = nullptr;
        Tunlet_SlotFn tGetStatus = nullptr;
        Tunlet_SlotFn tGetPosition = nullptr;
        Tunlet_SlotFn tGetVolume = nullptr;
        Tunlet_SlotFn tGetLink = nullptr;
        Tunlet_SlotValueFn tSetPanpot = nullptr;
        Tunlet_SlotValueFn tSetVolume = nullptr;
        Tunlet_SlotValueFn tSetLink = nullptr;
        Tunlet_SetEvHandlerFn tSetEvHandler = nullptr;
        Tunlet_VoidFn tTerminate = nullptr;
        Tunlet_SlotFn tGetLength = nullptr;
        Tunlet_SlotFn tGetPanpot = nullptr;
    };

    int m_kind = 0;
    void* m_library = nullptr;
    bool m_builtin = false;
    int m_generation = 0;
    Entries m_entries;
};
