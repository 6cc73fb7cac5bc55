/*
 * Opens a chip library by device kind, looks its entries up by name and passes calls on to them.
 * Load raises the use count of the kind's group and then calls Bind, which fills the entry table
 * and has the first user initialise the device. Unbind goes the other way: the last user
 * terminates the device while its entries still work, then the library is closed and the count
 * lowered. All objects share the counts without a lock, so loading and unbinding must stay on one
 * thread.
 */
#include "playback/zr_sound_lib.h"

#include "platform/dynamic_library.h"
#include "playback/silent_engine.h"

namespace {

// Use counts by group 1 to 8 (index 0 unused). Main thread only.
int g_useCount[CZrSoundLib::kGroupCount + 1] = {};
// Read only inside Load, so a change affects later loads and leaves libraries that are already
// open as they are.
bool g_builtinAllowed = true;

// Calls an entry of the library; `missing` when the library lacks it.
template <class Fn, class... Args>
int32_t CallEntryOr(int32_t missing, Fn entry, Args... args)
{
    // The table holds null for an entry the library lacks, and for every entry before Bind and
    // after ReleaseLibrary, so a call made at the wrong time ends here instead of jumping through
    // a null pointer.
    return entry ? entry(args...) : missing;
}

template <class Fn, class... Args>
int32_t CallEntry(Fn entry, Args... args)
{
    // A caller cannot tell this -1 from a -1 that the entry itself returned.
    return CallEntryOr(-1, entry, args...);
}

} // namespace

CZrSoundLib::~CZrSoundLib()
{
    // The devices unbind in their own destructors, where terminating the
    // device still reaches their entries; here only the library is let go.
    ReleaseLibrary();
}

// The generation matters only for kinds 8 to 21, where 6 picks the Z6 file and any other value the
// Z5 file. Kinds 1 and 7 share a file, as do 3 and 5, and 4 and 6, yet each of these kinds is
// counted as a group of its own.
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
    // A group outside 1 to 8, such as the 0 that GroupOfKind gives for an unknown kind, answers 0
    // without touching the array.
    return group >= 1 && group <= kGroupCount ? g_useCount[group] : 0;
}

void CZrSoundLib::SetBuiltinEngineAllowed(bool allowed)
{
    g_builtinAllowed = allowed;
}

int CZrSoundLib::Load(int kind, int generation)
{
    const std::string name = GetLibraryName(kind, generation);
    // Checked before Unbind, so a kind without a library leaves the current binding untouched.
    if (name.empty()) return 0;
    // Must run before the new kind is stored: it needs the old kind to find the group whose count
    // goes down, and it ends by setting m_kind to 0.
    Unbind();
    m_kind = kind;
    m_generation = generation;
    m_library = platform::LoadLibrary(name);
    m_builtin = false;
    // The silent engine gets the name of the library it replaces. m_builtin records who opened the
    // handle, because lookup and closing must go to the same side.
    if (!m_library && g_builtinAllowed) {
        m_library = silent_engine::Open(name);
        m_builtin = m_library != nullptr;
    }
    if (!m_library) return 0;
    // Counted before Bind, which recognises the first user by a count of 1. With one device of
    // kind 8 loaded, a second of kind 12 brings group 8 to 2 and finds the device already
    // initialised.
    ++g_useCount[GroupOfKind(kind)];
    return Bind();
}

void* CZrSoundLib::Entry(const char* name) const
{
    // Lets Bind and the derived devices look up names without checking first that a library is
    // open.
    if (!m_library) return nullptr;
    return m_builtin ? silent_engine::Symbol(m_library, name) : platform::GetProcAddress(m_library, name);
}

int CZrSoundLib::Bind()
{
    if (!m_library) return 0;
    if (m_kind >= 1 && m_kind <= 21) {
        Entries& e = m_entries;
        // EntryAs casts whatever address the name gives, and nothing checks the signature, so each
        // type here must match the library's function. A name that is not found leaves null and
        // does not fail the bind; only its own wrapper then reports it missing.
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
    // Another object of the group has initialised the device already, so this one only needs its
    // entry table.
    if (uses > 1) return 1;
    // DeviceInitialize reports success as 0 and Bind as 1, hence the conversion.
    if (uses == 1) return DeviceInitialize() == 0 ? 1 : 0;
    return 0;
}

void CZrSoundLib::Unbind()
{
    if (m_library) {
        const int group = GroupOfKind(m_kind);
        // The count still includes this object, so 1 means it is the last user. Termination has to
        // come before ReleaseLibrary, which clears the entries it calls.
        if (GetUseCount(group) == 1) DeviceTerminate();
    }
    ReleaseLibrary();
    // Cleared last, as ReleaseLibrary still reads the kind to find the group.
    m_kind = 0;
}

void CZrSoundLib::ReleaseLibrary()
{
    // With no library open the count is left alone, so an Unbind followed by the destructor lowers
    // it only once.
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
    // The addresses may point into memory that is no longer mapped once the library is freed; with
    // null in their place the wrappers give their missing value.
    m_entries = Entries{};
}

// ---- entry wrappers ----

int32_t CZrSoundLib::ZrSound_GetEmuInfo(int32_t n)
{
    return CallEntry(m_entries.getEmuInfo, n);
}

int32_t CZrSoundLib::ZrSound_Generate(void* buffer, int32_t samples)
{
    // A missing entry gives 0 here and not -1, so a caller that takes the result as an amount
    // never sees a negative one from this wrapper.
    return CallEntryOr(0, m_entries.generate, buffer, samples);
}

int32_t CZrSoundLib::SendMessage(const uint8_t*, int32_t)
{
    // The base knows no message entry. CZr5SoundDevice overrides this and ReadMessage to reach its
    // engine.
    return -1;
}

int32_t CZrSoundLib::ReadMessage(int32_t, uint8_t*, int32_t)
{
    return -1;
}

int32_t CZrSoundLib::ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c)
{
    return CallEntry(m_entries.deviceControl, code, a, b, c);
}

int32_t CZrSoundLib::ZrSound_Create(int32_t mode)
{
    return CallEntry(m_entries.create, mode);
}

int32_t CZrSoundLib::ZrSound_Load(int32_t handle, const void* data, int32_t size, int32_t mode,
                                  ZrSoundCallback callback, void* parameter)
{
    // The data pointer goes on as it is and no copy is made here, so the buffer's lifetime is the
    // caller's concern. CZrSoundPlayer passes its own copy for song kinds.
    return CallEntry(m_entries.load, handle, data, size, mode, callback, parameter);
}

int32_t CZrSoundLib::ZrSound_Open(int32_t handle, int32_t dataHandle, int32_t a, int32_t b)
{
    return CallEntry(m_entries.open, handle, dataHandle, a, b);
}

int32_t CZrSoundLib::ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                                     int32_t a)
{
    // What `value` means depends on the code. The player passes null with codes 5 and 6 when it
    // wants the answer from the return value alone.
    return CallEntry(m_entries.control, handle, dataHandle, code, value, a);
}

int32_t CZrSoundLib::ZrSound_Standby(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.standby, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Seek(int32_t handle, int32_t dataHandle, int32_t position, int32_t a,
                                  int32_t b)
{
    return CallEntry(m_entries.seek, handle, dataHandle, position, a, b);
}

int32_t CZrSoundLib::ZrSound_Start(int32_t handle, int32_t dataHandle, int32_t repeat, int32_t a)
{
    return CallEntry(m_entries.start, handle, dataHandle, repeat, a);
}

int32_t CZrSoundLib::ZrSound_Pause(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.pause, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Restart(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.restart, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Stop(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.stop, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Close(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.close, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Unload(int32_t handle, int32_t dataHandle, int32_t a)
{
    return CallEntry(m_entries.unload, handle, dataHandle, a);
}

int32_t CZrSoundLib::ZrSound_Delete(int32_t handle)
{
    return CallEntry(m_entries.del, handle);
}

int32_t CZrSoundLib::Tunlet_Initialize()
{
    return CallEntry(m_entries.tInitialize);
}

int32_t CZrSoundLib::Tunlet_GetInfo(int32_t slot, void* info)
{
    return CallEntry(m_entries.tGetInfo, slot, info);
}

int32_t CZrSoundLib::Tunlet_CheckData(const void* data, int32_t size)
{
    return CallEntry(m_entries.tCheckData, data, size);
}

int32_t CZrSoundLib::Tunlet_SetData(int32_t slot, const void* data, int32_t size, int32_t a)
{
    // As with ZrSound_Load, the buffer is not copied here; the player keeps one copy per slot.
    return CallEntry(m_entries.tSetData, slot, data, size, a);
}

int32_t CZrSoundLib::Tunlet_Seek(int32_t slot, int32_t position)
{
    return CallEntry(m_entries.tSeek, slot, position);
}

int32_t CZrSoundLib::Tunlet_Play(int32_t slot, int32_t repeat)
{
    return CallEntry(m_entries.tPlay, slot, repeat);
}

int32_t CZrSoundLib::Tunlet_Pause(int32_t slot)
{
    return CallEntry(m_entries.tPause, slot);
}

int32_t CZrSoundLib::Tunlet_Restart(int32_t slot)
{
    return CallEntry(m_entries.tRestart, slot);
}

int32_t CZrSoundLib::Tunlet_Stop(int32_t slot)
{
    return CallEntry(m_entries.tStop, slot);
}

int32_t CZrSoundLib::Tunlet_RemoveData(int32_t slot)
{
    return CallEntry(m_entries.tRemoveData, slot);
}

int32_t CZrSoundLib::Tunlet_Kill()
{
    return CallEntry(m_entries.tKill);
}

int32_t CZrSoundLib::Tunlet_GetStatus(int32_t slot)
{
    return CallEntry(m_entries.tGetStatus, slot);
}

int32_t CZrSoundLib::Tunlet_GetPosition(int32_t slot)
{
    return CallEntry(m_entries.tGetPosition, slot);
}

int32_t CZrSoundLib::Tunlet_GetVolume(int32_t slot)
{
    return CallEntry(m_entries.tGetVolume, slot);
}

int32_t CZrSoundLib::Tunlet_GetLink(int32_t slot)
{
    return CallEntry(m_entries.tGetLink, slot);
}

int32_t CZrSoundLib::Tunlet_SetPanpot(int32_t slot, int32_t value)
{
    return CallEntry(m_entries.tSetPanpot, slot, value);
}

int32_t CZrSoundLib::Tunlet_SetVolume(int32_t slot, int32_t value)
{
    return CallEntry(m_entries.tSetVolume, slot, value);
}

int32_t CZrSoundLib::Tunlet_SetLink(int32_t slot, int32_t mask)
{
    // Bit n of the mask stands for slot n, as CZrSoundPlayer::LinkTunletSlots builds it: a mask of
    // 4 links slot 2.
    return CallEntry(m_entries.tSetLink, slot, mask);
}

int32_t CZrSoundLib::Tunlet_SetEvHandler(TunletEvHandler handler)
{
    return CallEntry(m_entries.tSetEvHandler, handler);
}

int32_t CZrSoundLib::Tunlet_Terminate()
{
    return CallEntry(m_entries.tTerminate);
}

int32_t CZrSoundLib::Tunlet_GetLength(int32_t slot)
{
    return CallEntry(m_entries.tGetLength, slot);
}

int32_t CZrSoundLib::Tunlet_GetPanpot(int32_t slot)
{
    return CallEntry(m_entries.tGetPanpot, slot);
}

int CZrSoundLib::IsRamAvailable()
{
    // The base keeps no count of chip RAM, so it never reports a shortage; the ZR-5 device answers
    // from its own count.
    return 1;
}
