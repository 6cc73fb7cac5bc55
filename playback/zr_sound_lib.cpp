#include "playback/zr_sound_lib.h"

#include "platform/dynamic_library.h"
#include "playback/silent_engine.h"

namespace {

// Use counts by group 1 to 8 (index 0 unused). Main thread only.
int g_useCount[CZrSoundLib::kGroupCount + 1] = {};
bool g_builtinAllowed = true;

} // namespace

CZrSoundLib::~CZrSoundLib()
{
    // The devices unbind in their own destructors, where terminating the
    // device still reaches their entries; here only the library is let go.
    ReleaseLibrary();
}

std::string CZrSoundLib::GetLibraryName(int kind, int generation)
{
    switch (kind) {
    case 1:
    case 7:
        return "zr3pellamemu_kaleo.dll";
    case 2:
        return "zr3pellamemu.dll";
    case 3:
    case 5:
        return "Pellamemu_N.dll";
    case 4:
    case 6:
        return "Pellamemu_SO.dll";
    default:
        break;
    }
    if (kind >= 8 && kind <= 21) return generation == 6 ? "Z6_EmuPellam6.dll" : "Z5_EmuPellam5.dll";
    return {};
}

int CZrSoundLib::GroupOfKind(int kind)
{
    if (kind >= 1 && kind <= 7) return kind;
    if (kind >= 8 && kind <= 21) return 8;
    return 0;
}

int CZrSoundLib::GetUseCount(int group)
{
    return group >= 1 && group <= kGroupCount ? g_useCount[group] : 0;
}

void CZrSoundLib::SetBuiltinEngineAllowed(bool allowed)
{
    g_builtinAllowed = allowed;
}

int CZrSoundLib::Load(int kind, int generation)
{
    const std::string name = GetLibraryName(kind, generation);
    if (name.empty()) return 0;
    Unbind();
    m_kind = kind;
    m_generation = generation;
    m_library = platform::LoadLibrary(name);
    m_builtin = false;
    if (!m_library && g_builtinAllowed) {
        m_library = silent_engine::Open(name);
        m_builtin = m_library != nullptr;
    }
    if (!m_library) return 0;
    ++g_useCount[GroupOfKind(kind)];
    return Bind();
}

void* CZrSoundLib::Entry(const char* name) const
{
    if (!m_library) return nullptr;
    return m_builtin ? silent_engine::Symbol(m_library, name) : platform::GetProcAddress(m_library, name);
}

int CZrSoundLib::Bind()
{
    if (!m_library) return 0;
    if (m_kind >= 1 && m_kind <= 21) {
        Entries& e = m_entries;
        e.getEmuInfo = EntryAs<ZrSound_GetEmuInfoFn>("ZrSound_GetEmuInfo");
        e.generate = EntryAs<ZrSound_GenerateFn>("ZrSound_Generate");
        e.deviceControl = EntryAs<ZrSound_DeviceControlFn>("ZrSound_DeviceControl");
        e.create = EntryAs<ZrSound_CreateFn>("ZrSound_Create");
        e.load = EntryAs<ZrSound_LoadFn>("ZrSound_Load");
        e.open = EntryAs<ZrSound_OpenFn>("ZrSound_Open");
        e.control = EntryAs<ZrSound_ControlFn>("ZrSound_Control");
        e.standby = EntryAs<ZrSound_DataFn>("ZrSound_Standby");
        e.seek = EntryAs<ZrSound_SeekFn>("ZrSound_Seek");
        e.start = EntryAs<ZrSound_StartFn>("ZrSound_Start");
        e.pause = EntryAs<ZrSound_DataFn>("ZrSound_Pause");
        e.restart = EntryAs<ZrSound_DataFn>("ZrSound_Restart");
        e.stop = EntryAs<ZrSound_DataFn>("ZrSound_Stop");
        e.close = EntryAs<ZrSound_DataFn>("ZrSound_Close");
        e.unload = EntryAs<ZrSound_DataFn>("ZrSound_Unload");
        e.del = EntryAs<ZrSound_DeleteFn>("ZrSound_Delete");
        e.tInitialize = EntryAs<Tunlet_VoidFn>("Tunlet_Initialize");
        e.tGetInfo = EntryAs<Tunlet_GetInfoFn>("Tunlet_GetInfo");
        e.tCheckData = EntryAs<Tunlet_CheckDataFn>("Tunlet_CheckData");
        e.tSetData = EntryAs<Tunlet_SetDataFn>("Tunlet_SetData");
        e.tSeek = EntryAs<Tunlet_SlotValueFn>("Tunlet_Seek");
        e.tPlay = EntryAs<Tunlet_SlotValueFn>("Tunlet_Play");
        e.tPause = EntryAs<Tunlet_SlotFn>("Tunlet_Pause");
        e.tRestart = EntryAs<Tunlet_SlotFn>("Tunlet_Restart");
        e.tStop = EntryAs<Tunlet_SlotFn>("Tunlet_Stop");
        e.tRemoveData = EntryAs<Tunlet_SlotFn>("Tunlet_RemoveData");
        e.tKill = EntryAs<Tunlet_VoidFn>("Tunlet_Kill");
        e.tGetStatus = EntryAs<Tunlet_SlotFn>("Tunlet_GetStatus");
        e.tGetPosition = EntryAs<Tunlet_SlotFn>("Tunlet_GetPosition");
        e.tGetVolume = EntryAs<Tunlet_SlotFn>("Tunlet_GetVolume");
        e.tGetLink = EntryAs<Tunlet_SlotFn>("Tunlet_GetLink");
        e.tSetPanpot = EntryAs<Tunlet_SlotValueFn>("Tunlet_SetPanpot");
        e.tSetVolume = EntryAs<Tunlet_SlotValueFn>("Tunlet_SetVolume");
        e.tSetLink = EntryAs<Tunlet_SlotValueFn>("Tunlet_SetLink");
        e.tSetEvHandler = EntryAs<Tunlet_SetEvHandlerFn>("Tunlet_SetEvHandler");
        e.tTerminate = EntryAs<Tunlet_VoidFn>("Tunlet_Terminate");
        e.tGetLength = EntryAs<Tunlet_SlotFn>("Tunlet_GetLength");
        e.tGetPanpot = EntryAs<Tunlet_SlotFn>("Tunlet_GetPanpot");
    }
    const int uses = GetUseCount(GroupOfKind(m_kind));
    if (uses > 1) return 1;
    if (uses == 1) return DeviceInitialize() == 0 ? 1 : 0;
    return 0;
}

void CZrSoundLib::Unbind()
{
    if (m_library) {
        const int group = GroupOfKind(m_kind);
        if (GetUseCount(group) == 1) DeviceTerminate();
    }
    ReleaseLibrary();
    m_kind = 0;
}

void CZrSoundLib::ReleaseLibrary()
{
    if (m_library) {
        if (m_builtin)
            silent_engine::Close(m_library);
        else
            platform::FreeLibrary(m_library);
        const int group = GroupOfKind(m_kind);
        if (group != 0 && g_useCount[group] > 0) --g_useCount[group];
    }
    m_library = nullptr;
    m_builtin = false;
    m_entries = Entries{};
}

// ---- entry wrappers ----

int32_t CZrSoundLib::ZrSound_GetEmuInfo(int32_t n)
{
    return m_entries.getEmuInfo ? m_entries.getEmuInfo(n) : -1;
}

int32_t CZrSoundLib::ZrSound_Generate(void* buffer, int32_t samples)
{
    return m_entries.generate ? m_entries.generate(buffer, samples) : 0;
}

int32_t CZrSoundLib::SendMessage(const uint8_t*, int32_t)
{
    return -1;
}

int32_t CZrSoundLib::ReadMessage(int32_t, uint8_t*, int32_t)
{
    return -1;
}

int32_t CZrSoundLib::ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c)
{
    return m_entries.deviceControl ? m_entries.deviceControl(code, a, b, c) : -1;
}

int32_t CZrSoundLib::ZrSound_Create(int32_t mode)
{
    return m_entries.create ? m_entries.create(mode) : -1;
}

int32_t CZrSoundLib::ZrSound_Load(int32_t handle, const void* data, int32_t size, int32_t mode,
                                  ZrSoundCallback callback, void* parameter)
{
    return m_entries.load ? m_entries.load(handle, data, size, mode, callback, parameter) : -1;
}

int32_t CZrSoundLib::ZrSound_Open(int32_t handle, int32_t dataHandle, int32_t a, int32_t b)
{
    return m_entries.open ? m_entries.open(handle, dataHandle, a, b) : -1;
}

int32_t CZrSoundLib::ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                                     int32_t a)
{
    return m_entries.control ? m_entries.control(handle, dataHandle, code, value, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Standby(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.standby ? m_entries.standby(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Seek(int32_t handle, int32_t dataHandle, int32_t position, int32_t a,
                                  int32_t b)
{
    return m_entries.seek ? m_entries.seek(handle, dataHandle, position, a, b) : -1;
}

int32_t CZrSoundLib::ZrSound_Start(int32_t handle, int32_t dataHandle, int32_t repeat, int32_t a)
{
    return m_entries.start ? m_entries.start(handle, dataHandle, repeat, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Pause(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.pause ? m_entries.pause(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Restart(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.restart ? m_entries.restart(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Stop(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.stop ? m_entries.stop(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Close(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.close ? m_entries.close(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Unload(int32_t handle, int32_t dataHandle, int32_t a)
{
    return m_entries.unload ? m_entries.unload(handle, dataHandle, a) : -1;
}

int32_t CZrSoundLib::ZrSound_Delete(int32_t handle)
{
    return m_entries.del ? m_entries.del(handle) : -1;
}

int32_t CZrSoundLib::Tunlet_Initialize()
{
    return m_entries.tInitialize ? m_entries.tInitialize() : -1;
}

int32_t CZrSoundLib::Tunlet_GetInfo(int32_t slot, void* info)
{
    return m_entries.tGetInfo ? m_entries.tGetInfo(slot, info) : -1;
}

int32_t CZrSoundLib::Tunlet_CheckData(const void* data, int32_t size)
{
    return m_entries.tCheckData ? m_entries.tCheckData(data, size) : -1;
}

int32_t CZrSoundLib::Tunlet_SetData(int32_t slot, const void* data, int32_t size, int32_t a)
{
    return m_entries.tSetData ? m_entries.tSetData(slot, data, size, a) : -1;
}

int32_t CZrSoundLib::Tunlet_Seek(int32_t slot, int32_t position)
{
    return m_entries.tSeek ? m_entries.tSeek(slot, position) : -1;
}

int32_t CZrSoundLib::Tunlet_Play(int32_t slot, int32_t repeat)
{
    return m_entries.tPlay ? m_entries.tPlay(slot, repeat) : -1;
}

int32_t CZrSoundLib::Tunlet_Pause(int32_t slot)
{
    return m_entries.tPause ? m_entries.tPause(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_Restart(int32_t slot)
{
    return m_entries.tRestart ? m_entries.tRestart(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_Stop(int32_t slot)
{
    return m_entries.tStop ? m_entries.tStop(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_RemoveData(int32_t slot)
{
    return m_entries.tRemoveData ? m_entries.tRemoveData(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_Kill()
{
    return m_entries.tKill ? m_entries.tKill() : -1;
}

int32_t CZrSoundLib::Tunlet_GetStatus(int32_t slot)
{
    return m_entries.tGetStatus ? m_entries.tGetStatus(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_GetPosition(int32_t slot)
{
    return m_entries.tGetPosition ? m_entries.tGetPosition(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_GetVolume(int32_t slot)
{
    return m_entries.tGetVolume ? m_entries.tGetVolume(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_GetLink(int32_t slot)
{
    return m_entries.tGetLink ? m_entries.tGetLink(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_SetPanpot(int32_t slot, int32_t value)
{
    return m_entries.tSetPanpot ? m_entries.tSetPanpot(slot, value) : -1;
}

int32_t CZrSoundLib::Tunlet_SetVolume(int32_t slot, int32_t value)
{
    return m_entries.tSetVolume ? m_entries.tSetVolume(slot, value) : -1;
}

int32_t CZrSoundLib::Tunlet_SetLink(int32_t slot, int32_t mask)
{
    return m_entries.tSetLink ? m_entries.tSetLink(slot, mask) : -1;
}

int32_t CZrSoundLib::Tunlet_SetEvHandler(TunletEvHandler handler)
{
    return m_entries.tSetEvHandler ? m_entries.tSetEvHandler(handler) : -1;
}

int32_t CZrSoundLib::Tunlet_Terminate()
{
    return m_entries.tTerminate ? m_entries.tTerminate() : -1;
}

int32_t CZrSoundLib::Tunlet_GetLength(int32_t slot)
{
    return m_entries.tGetLength ? m_entries.tGetLength(slot) : -1;
}

int32_t CZrSoundLib::Tunlet_GetPanpot(int32_t slot)
{
    return m_entries.tGetPanpot ? m_entries.tGetPanpot(slot) : -1;
}

int CZrSoundLib::IsRamAvailable()
{
    return 1;
}
