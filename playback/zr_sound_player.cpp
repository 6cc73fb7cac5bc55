/*
 * Drives one sound device through the life of a song, or of four Tunlet slots, and tells a window
 * when play ends. A song moves up by status: Load needs 0, Open 1, Standby 2 and Start 3, and a
 * call at the wrong status gives -1. Controls set too early are remembered and sent by Open. A
 * successful Start arms a notification that all players share, and the library's callback takes
 * and posts it. Shutdown walks back down, reading the status again after each step.
 */
#include "playback/zr_sound_player.h"

#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

#include "playback/zr3_sound_device.h"
#include "playback/zr5_sound_device.h"

namespace {

// The kinds split three ways: 7 and 20 are driven by slot, 19 only takes a firmware load, and the
// others work through a handle and a data handle.
bool IsTunletKind(int kind) { return kind == 7 || kind == 20; }
bool IsSongKind(int kind) { return (kind >= 1 && kind <= 6) || (kind >= 8 && kind <= 18) || kind == 21; }
bool IsZr5Kind(int kind) { return kind >= 8 && kind <= 21; }
// The kinds that take tempo, key and the start and end points.
bool TakesPlayControls(int kind) { return (kind >= 1 && kind <= 4) || (kind >= 8 && kind <= 18) || kind == 21; }

// Entry n holds the bits of all slots but n itself, so a slot is never linked to itself: for slot
// 1 it is 15 - 2 = 13.
constexpr int kLinkMasks[CZrSoundPlayer::kTunletSlots] = {14, 13, 11, 7};

// The end-of-play notification armed by the last successful start, and the
// player that started. It is armed on the main thread and taken on the
// library's thread, so the hand-over goes under a lock: one end posts it
// once.
std::mutex g_armedMutex;
// A null window means that nothing is armed. One target serves the whole program, so a start in a
// second player replaces what the first one armed.
PlayNotifyTarget g_armed;
// Only compared with `this` in Disarm and never dereferenced.
const CZrSoundPlayer* g_armedBy = nullptr;

std::optional<PlayNotifyTarget> TakeArmed()
{
    std::lock_guard<std::mutex> lock(g_armedMutex);
    if (!g_armed.window) return std::nullopt;
    // Copying and clearing under the same lock means that of two ends reported at once, one gets
    // the target and the other finds nothing.
    const PlayNotifyTarget target = g_armed;
    g_armed = PlayNotifyTarget{};
    g_armedBy = nullptr;
    return target;
}

void PostArmed()
{
    // TakeArmed has let go of the lock by the time it returns, so the message is posted without
    // holding it.
    if (const std::optional<PlayNotifyTarget> t = TakeArmed())
        AppPostMessage(t->window, t->message, t->wParam, t->lParam);
}

} // namespace

bool CZrSoundPlayer::Copy::Assign(const void* data, int size)
{
    // Runs before the checks, so null data or a size of 0 gives up the old contents as well.
    Free();
    if (!data || size <= 0) return false;
    try {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.assign(p, p + size);
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes an ordinary failure, and the callers turn it into -1.
        return false;
    }
    // Set last, so that a copy counts as held only when its bytes are complete.
    held = true;
    return true;
}

CZrSoundPlayer::CZrSoundPlayer()
    : m_sleep([](unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

CZrSoundPlayer::~CZrSoundPlayer()
{
    // Deletes the device too, so the library's callbacks end before the player's members go away.
    Shutdown(1);
}

// ---- the armed notification ----

void CZrSoundPlayer::Arm()
{
    // The target is copied, so a later SetNotifyTarget does not change a notification that is
    // already armed.
    std::lock_guard<std::mutex> lock(g_armedMutex);
    g_armed = m_target;
    g_armedBy = this;
}

void CZrSoundPlayer::Disarm()
{
    std::lock_guard<std::mutex> lock(g_armedMutex);
    // Another player may have started since, or the end may have been posted already; in both
    // cases the armed state is not this player's to clear.
    if (g_armedBy != this) return;
    g_armed = PlayNotifyTarget{};
    g_armedBy = nullptr;
}

PlayNotifyTarget CZrSoundPlayer::GetArmedNotification()
{
    std::lock_guard<std::mutex> lock(g_armedMutex);
    return g_armed;
}

void CZrSoundPlayer::OnEndOfPlay(uint8_t value)
{
    // Runs on the library's thread and touches only the shared armed state, no player. Values
    // other than 127 are ignored.
    if (value == 127) PostArmed();
}

void CZrSoundPlayer::OnTunletEvent(const void* record)
{
    if (!record) return;
    int32_t fields[2];
    // The record is read as two 32-bit values, copied out so that its alignment does not matter.
    // Only the second one decides: -1 reports the end of play.
    std::memcpy(fields, record, sizeof fields);
    if (fields[1] == -1) PostArmed();
}

void CZrSoundPlayer::SetNotifyTarget(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // Takes effect with the next successful Start. Shutdown(1) clears the target, and SelectDevice
    // calls it when a device is present, so set the target after selecting the device.
    m_target = PlayNotifyTarget{window, message, wParam, lParam};
}

// ---- device ----

int CZrSoundPlayer::GetDeviceKind() const
{
    // Kind 0, for no device, lies outside all the kind ranges. Methods that test the kind first
    // therefore need no separate null check of m_device.
    return m_device ? m_device->GetDeviceKind() : 0;
}

CZr5SoundDevice* CZrSoundPlayer::Zr5()
{
    // Null without a device and for a ZR-3 device, which is how ResetEngine turns those away.
    return dynamic_cast<CZr5SoundDevice*>(m_device.get());
}

int CZrSoundPlayer::SelectDevice(int kind, const CZrPlaySettings& settings)
{
    Delete();
    if (m_device) Shutdown(1);
    if (kind >= 1 && kind <= 7) {
        m_device = std::make_unique<CZr3SoundDevice>();
    } else if (kind >= 8 && kind <= 21) {
        auto device = std::make_unique<CZr5SoundDevice>();
        // The settings must be in place before Load, since loading as the first user of the group
        // initialises the library with them.
        device->ApplySettings(settings);
        m_device = std::move(device);
    } else {
        return 0;
    }
    int r = m_device->Load(kind, settings.GetGeneration());
    if (r != 1) return r;
    // Song kinds get their end-of-play callback in Load, while Tunlet kind 7 registers its handler
    // here. A refused handler makes the selection fail and skips the steps below.
    if (kind == 7) r = m_device->Tunlet_SetEvHandler(&CZrSoundPlayer::OnTunletEvent) == 0 ? 1 : 0;
    if (r == 1 && ((kind >= 1 && kind <= 3) || (kind >= 8 && kind <= 18) || kind == 21)) {
        // The results of these two controls are not looked at, so they cannot make the selection
        // fail.
        m_device->ZrSound_DeviceControl(5, 2, 0, 0);
        m_device->ZrSound_DeviceControl(8, 2, 0, 0);
    }
    if (r == 1 && ((kind >= 8 && kind <= 18) || kind == 20 || kind == 21)) {
        int32_t volume = 127;
        // Kind 20 sets all four slots at once. The song kinds have no handle yet, so the call
        // gives -1 but remembers 127, and the next Open sends it.
        Control(0, &volume, 0);
    }
    return r;
}

int CZrSoundPlayer::GetStatus()
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    if (IsTunletKind(kind)) {
        const int32_t s = m_device->Tunlet_GetStatus(m_currentSlot);
        // Only the low four bits carry the status, so a result of 0x12 counts as 2; negative
        // results all become -1.
        return s < 0 ? -1 : (s & 0x0F);
    }
    if (m_handle < 0) return -1;
    // Code 6 asks the engine for the status, which comes back as the return value.
    return m_device->ZrSound_Control(m_handle, m_dataHandle, 6, nullptr, 0);
}

// ---- handles and data ----

int CZrSoundPlayer::Create(int mode)
{
    // One handle at a time: while one is held, a second Create is refused and the first is not
    // lost.
    if (!m_device || !IsSongKind(GetDeviceKind()) || m_handle >= 0) return -1;
    const int32_t r = m_device->ZrSound_Create(mode);
    // 0 is a valid handle; only negative results are errors.
    if (r >= 0) m_handle = r;
    return r;
}

int CZrSoundPlayer::Delete()
{
    int r = -1;
    if (m_device) {
        const int kind = GetDeviceKind();
        if (IsTunletKind(kind)) {
            r = m_device->Tunlet_Kill();
        } else if (kind != 19 && m_handle >= 0) {
            r = m_device->ZrSound_Delete(m_handle);
            // If the library refuses, the handle is kept so that a later Delete or Shutdown can
            // try again.
            if (r == 0) m_handle = -1;
        }
    }
    // Happens on every path, even without a device or when the library refused.
    FreeDataSlots();
    return r;
}

int CZrSoundPlayer::Load(const void* data, int size, int mode, ZrSoundCallback callback, void* parameter)
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    // The firmware goes straight from the caller's buffer with handle 0. There is no copy and no
    // callback, and the data handle stays as it was.
    if (kind == 19) return m_device->ZrSound_Load(0, data, size, mode, nullptr, nullptr);
    if (!IsSongKind(kind) || GetStatus() != 0) return -1;
    if ((kind == 3 || kind == 4) && m_tunletFlag == 0 && !parameter) parameter = this;
    // State 2 means the engine is initialised. For these kinds the caller's parameter is then
    // replaced by the address of a flag, 1 when m_tunletFlag is 0 and otherwise 0. The flag is a
    // member, so the address stays valid after this call.
    if (((kind >= 8 && kind <= 10) || (kind >= 16 && kind <= 18)) && GetFirmwareState() == 2) {
        m_loadFlagValue = m_tunletFlag == 0 ? 1 : 0;
        parameter = &m_loadFlagValue;
    }
    // Songs use the first Tunlet copy as their buffer, which works because one device is never
    // both a song kind and a Tunlet kind. The library reads this copy, so the caller may free its
    // own data after the call.
    Copy& copy = m_tunletCopies[0];
    if (!copy.Assign(data, size)) return -1;
    // A callback from the caller takes the place of OnEndOfPlay, so unless it passes the end on,
    // the notification armed by Start is not posted.
    const int32_t r = m_device->ZrSound_Load(m_handle, copy.bytes.data(), size, mode,
                                             callback ? callback : &CZrSoundPlayer::OnEndOfPlay, parameter);
    if (r < 0) return r;
    m_dataHandle = r;
    return m_dataHandle;
}

int CZrSoundPlayer::Open(int a, int b)
{
    if (!m_device || !IsSongKind(GetDeviceKind()) || GetStatus() != 1) return -1;
    const int32_t r = m_device->ZrSound_Open(m_handle, m_dataHandle, a, b);
    // A fresh open puts the song at status 2, the one at which start and end points are sent. The
    // result returned is that of the open, not of the controls.
    if (r == 0) ApplyPendingControls();
    return r;
}

int CZrSoundPlayer::Standby(int a)
{
    if (!m_device || !IsSongKind(GetDeviceKind()) || GetStatus() != 2) return -1;
    return m_device->ZrSound_Standby(m_handle, m_dataHandle, a);
}

int CZrSoundPlayer::CloseData(int a)
{
    if (!m_device || !IsSongKind(GetDeviceKind())) return -1;
    const int status = GetStatus();
    // Closing is for an open song that is not playing; a playing one has to be stopped first.
    if (status != 2 && status != 3) return -1;
    return m_device->ZrSound_Close(m_handle, m_dataHandle, a);
}

int CZrSoundPlayer::Unload(int a)
{
    if (!m_device || !IsSongKind(GetDeviceKind()) || GetStatus() != 1) return -1;
    const int32_t r = m_device->ZrSound_Unload(m_handle, m_dataHandle, a);
    if (r == 0) {
        m_dataHandle = -1;
        // The start and end points belong to the song and go with it. Key, tempo and volume stay
        // remembered and apply to the next one.
        m_points = {};
    }
    return r;
}

int CZrSoundPlayer::Start(int a)
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    int r = -1;
    if (IsTunletKind(kind)) {
        const int status = GetStatus();
        // At 2 play begins with the repeat count; at 5 it resumes, and Tunlet_Restart takes no
        // count.
        if (status == 2)
            r = m_device->Tunlet_Play(m_currentSlot, m_repeat);
        else if (status == 5)
            r = m_device->Tunlet_Restart(m_currentSlot);
    } else if (kind != 19) {
        // Points can be sent only at status 2, so a waiting song is closed, opened again, which
        // sends the remembered controls, and brought back to standby.
        if ((AnyControlPending() || m_controlsChanged) && GetStatus() == 3) {
            CloseData(0);
            Open(0, 0);
            Standby(0);
        }
        // The status is read again because the results of the three steps above are not checked:
        // if one failed, the song is not at 3 and Start gives -1.
        if (GetStatus() == 3) r = m_device->ZrSound_Start(m_handle, m_dataHandle, m_repeat, a);
    }
    // Every successful start arms the end-of-play notification, Tunlet
    // kinds included: their end is reported the same way.
    if (r == 0) Arm();
    return r;
}

int CZrSoundPlayer::Stop(int a)
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    // Tunlet kinds are paused rather than stopped, so that Start can resume them when their status
    // is 5.
    if (IsTunletKind(kind)) return GetStatus() >= 3 ? m_device->Tunlet_Pause(m_currentSlot) : -1;
    if (kind == 19) return -1;
    // Status 3 is standby with nothing sounding, so only higher values are stopped.
    return GetStatus() > 3 ? m_device->ZrSound_Stop(m_handle, m_dataHandle, a) : -1;
}

int CZrSoundPlayer::Seek(int position, int a, int b)
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    if (IsTunletKind(kind)) {
        // A Tunlet slot can seek only at 2, so play is stopped first and the status read again.
        // Play is not resumed here; the caller has to call Start.
        if (GetStatus() > 2) m_device->Tunlet_Stop(m_currentSlot);
        return GetStatus() == 2 ? m_device->Tunlet_Seek(m_currentSlot, position) : -1;
    }
    if (kind == 19 || GetStatus() != 3) return -1;
    return m_device->ZrSound_Seek(m_handle, m_dataHandle, position, a, b);
}

// ---- controls ----

bool CZrSoundPlayer::AnyControlPending() const
{
    // `remembered` means a value was set at some time, `pending` that it still has to reach the
    // engine.
    return m_points.pending || m_key.pending || m_tempo.pending || m_volume.pending;
}

void CZrSoundPlayer::MarkRememberedPending()
{
    // Values that were never set are left out, so the engine keeps its own defaults for them.
    if (m_points.remembered) m_points.pending = true;
    if (m_key.remembered) m_key.pending = true;
    if (m_tempo.remembered) m_tempo.pending = true;
    if (m_volume.remembered) m_volume.pending = true;
}

int CZrSoundPlayer::SendControl(int code, void* value, int a)
{
    return m_device->ZrSound_Control(m_handle, m_dataHandle, code, value, a);
}

int CZrSoundPlayer::SendEndPoint(int32_t end, int a)
{
    // An end beyond the song goes out as the song's length.
    const int32_t length = m_device->ZrSound_Control(m_handle, m_dataHandle, 5, nullptr, 0);
    // A negative length means the engine gave none, and the end goes out unchanged. With a length
    // of 90000, an end of 120000 is sent as 90000, while m_points keeps 120000.
    if (length >= 0 && end > length) end = length;
    return SendControl(13, &end, a);
}

int CZrSoundPlayer::StoreControl(HeldControl& control, int code, int32_t value, int a)
{
    control.value = value;
    control.remembered = true;
    // Before the song is open the value is only kept, and -1 means "not sent yet" rather than
    // "lost".
    if (GetStatus() < 2) {
        control.pending = true;
        return -1;
    }
    int32_t v = control.value;
    const int r = SendControl(code, &v, a);
    // A refused value stays pending, so the next Start reopens the song and sends it again.
    control.pending = r != 0;
    return r;
}

int CZrSoundPlayer::Control(int code, void* value, int a)
{
    if (!m_device) return -1;
    const int kind = GetDeviceKind();
    const bool bothHandles = m_handle >= 0 && m_dataHandle >= 0;
    // Copies the value out without relying on its alignment. It does not test for null, so each
    // case checks `value` before using it.
    const auto valueOf = [value] { int32_t v; std::memcpy(&v, value, sizeof v); return v; };

    switch (code) {
    case 0: // volume
        if (!value) return -1;
        if (IsTunletKind(kind)) {
            int r = 0;
            for (int slot = 0; slot < kTunletSlots; ++slot) {
                // Each slot is tried even after a failure, and the last nonzero result is
                // returned. Tunlet volumes are not remembered.
                const int s = m_device->Tunlet_SetVolume(slot, valueOf());
                if (s != 0) r = s;
            }
            return r;
        }
        if (kind == 19) return -1;
        return StoreControl(m_volume, 0, valueOf(), a);
    case 1: // tempo
        if (!value || !TakesPlayControls(kind)) return -1;
        return StoreControl(m_tempo, 1, valueOf(), a);
    case 2: // key
        if (!value || !TakesPlayControls(kind)) return -1;
        return StoreControl(m_key, 2, valueOf(), a);
    case 4: { // position
        const int status = GetStatus();
        if (IsTunletKind(kind)) return status == 3 || status == 5 ? m_device->Tunlet_GetPosition(m_currentSlot) : -1;
        return kind != 19 && status > 2 ? SendControl(4, value, a) : -1;
    }
    case 5: { // length
        const int status = GetStatus();
        if (IsTunletKind(kind)) return status >= 2 ? m_device->Tunlet_GetLength(m_currentSlot) : -1;
        return kind != 19 && status > 1 ? SendControl(5, value, a) : -1;
    }
    case 6:
        return GetStatus();
    case 12: // start point
    case 13: { // end point
        if (!value || !TakesPlayControls(kind)) return -1;
        (code == 12 ? m_points.start : m_points.end) = valueOf();
        m_points.remembered = true;
        // Narrower than for key, tempo and volume, which are also sent at 3 and above. At any
        // other status the point waits for the next Open, or for the reopening in Start.
        if (GetStatus() != 2) {
            m_points.pending = true;
            return -1;
        }
        if (code == 12) {
            int32_t v = m_points.start;
            return SendControl(12, &v, a);
        }
        return SendEndPoint(m_points.end, a);
    }
    case 22: { // data slot
        if (!value || !bothHandles) return -1;
        ZrDataSlotRecord record;
        std::memcpy(&record, value, sizeof record);
        // Slots 0 to 15, and slot 255 kept as the seventeenth.
        const int index = record.slot == 255 ? 16 : (record.slot >= 0 && record.slot < 16 ? record.slot : -1);
        // A slot such as 16 or -2 maps to no copy and is refused before anything is freed.
        if (index < 0) return -1;
        Copy& slot = m_dataSlots[index];
        if (record.data) {
            if (!slot.Assign(record.data, record.size)) return -1;
            // The engine is given the address of the player's copy instead of the caller's, so the
            // caller's buffer may go after the call.
            ZrDataSlotRecord copy{record.slot, record.size, slot.bytes.data()};
            const int r = SendControl(22, &copy, a);
            if (r != 0) slot.Free();
            return r;
        }
        const int r = SendControl(22, &record, a);
        // Null data is passed on as it is, and the copy is freed only once the engine has accepted
        // it; until then the engine may still use the old bytes.
        if (r == 0) slot.Free();
        return r;
    }
    case 23: { // slot select
        if (!value || !bothHandles) return -1;
        int32_t v = valueOf() & 0xFF;
        // Bit 0x80 asks for data sent with code 22. For 0x83 the low part is 3, so 0x83 goes out
        // if slot 3 or slot 255 is held and otherwise becomes 0. Low parts of 16 and up can rely
        // only on slot 255.
        if (v & 0x80) {
            const int low = v & 0x7F;
            const bool held = m_dataSlots[16].held || (low < 16 && m_dataSlots[low].held);
            if (!held) v = 0;
        }
        m_slotSelect = uint8_t(v);
        return SendControl(23, &v, a);
    }
    default: // 7, 8 and the others go to the engine as they are
        // These codes are not remembered, so they reach the engine only while both handles exist.
        return bothHandles ? SendControl(code, value, a) : -1;
    }
}

int CZrSoundPlayer::ApplyPendingControls()
{
    m_controlsChanged = false;
    // One pending value makes the whole remembered set go out again. If only the tempo is waiting
    // and a volume was set earlier, both are sent.
    if (AnyControlPending()) MarkRememberedPending();
    const int status = GetStatus();
    int r = 0;
    // Points out of order are not sent: a start of 5000 with an end of 3000 stays pending until
    // one of them changes.
    if (status == 2 && m_points.pending && m_points.end >= m_points.start) {
        int32_t start = m_points.start;
        const int rs = SendControl(12, &start, 0);
        r = SendEndPoint(m_points.end, 0);
        // The two points count as one setting, so both are sent again later if either was refused.
        if (rs == 0 && r == 0) m_points.pending = false;
    }
    if (status > 1) {
        for (auto [control, code] : {std::pair{&m_key, 2}, std::pair{&m_tempo, 1}, std::pair{&m_volume, 0}}) {
            if (!control->pending) continue;
            int32_t v = control->value;
            // The method returns the result of the last value sent, or 0 if nothing was sent.
            r = SendControl(code, &v, 0);
            if (r == 0) control->pending = false;
        }
    }
    return r;
}

int CZrSoundPlayer::SetRepeat(int value)
{
    // Only the low 16 bits count, so 65537 is the same as 1. An unchanged value returns here and
    // does not disturb the play.
    if (int16_t(value) == m_repeat) return 0;
    m_repeat = int16_t(value);
    MarkRememberedPending();
    // The repeat count is passed only when play starts, so the next Start is made to reopen the
    // song.
    m_controlsChanged = true;
    // A Tunlet slot is stopped outright, because resuming a paused one would carry on with the old
    // count.
    if (m_device && IsTunletKind(GetDeviceKind()) && GetStatus() > 2) return m_device->Tunlet_Stop(m_currentSlot);
    return 0;
}

// ---- Tunlet slots ----

int CZrSoundPlayer::SetTunletData(int slot, const void* data, int size, int a)
{
    if (!m_device || !IsTunletKind(GetDeviceKind()) || slot < 0 || slot >= kTunletSlots) return -1;
    // This is the status of the current slot, which need not be the slot being filled: while the
    // current one plays, no slot takes new data.
    const int status = GetStatus();
    if (status < 0 || status > 2) return -1;
    Copy& copy = m_tunletCopies[slot];
    if (!copy.Assign(data, size)) return -1;
    return m_device->Tunlet_SetData(slot, copy.bytes.data(), size, a);
}

int CZrSoundPlayer::RemoveTunletData(int slot)
{
    if (!m_device || !IsTunletKind(GetDeviceKind()) || slot < 0 || slot >= kTunletSlots) return -1;
    int r = 0;
    if (GetStatus() == 2) r = m_device->Tunlet_RemoveData(slot);
    m_tunletCopies[slot].Free();
    return r;
}

int CZrSoundPlayer::LinkTunletSlots()
{
    if (!m_device) return -1;
    int held = 0;
    // Counting down leaves m_currentSlot at the lowest slot that holds data. If none does, it
    // stays where it was.
    for (int slot = kTunletSlots - 1; slot >= 0; --slot) {
        if (!m_tunletCopies[slot].held) continue;
        held |= 1 << slot;
        m_currentSlot = slot;
    }
    // With data in slots 0 and 2, `held` is 5, the current slot is 0 and the mask is 14 & 5 = 4,
    // so slot 2 is linked to slot 0. With a single slot held the mask is 0 and nothing is linked.
    const int mask = kLinkMasks[m_currentSlot] & held;
    if (mask == 0) return -1;
    return m_device->Tunlet_SetLink(m_currentSlot, mask);
}

// ---- shutting down ----

void CZrSoundPlayer::FreeDataSlots()
{
    // Frees only the player's copies and does not tell the engine, so call it when the engine has
    // no more use for them.
    for (Copy& c : m_dataSlots) c.Free();
}

void CZrSoundPlayer::FreeTunletCopies()
{
    for (Copy& c : m_tunletCopies) c.Free();
}

void CZrSoundPlayer::ClearPosition()
{
    m_points = {};
}

void CZrSoundPlayer::Shutdown(int deleteDevice)
{
    if (m_device) {
        const int kind = GetDeviceKind();
        const bool tunlet = IsTunletKind(kind);
        const bool song = !tunlet && kind != 19;
        int status = GetStatus();
        if (tunlet && (status == 3 || status == 5)) {
            m_device->Tunlet_Stop(m_currentSlot);
        } else if (song && (status == 4 || status == 5)) {
            // A playing song has to come down two steps, from playing to stopped and then to
            // closed, before it can be unloaded.
            m_device->ZrSound_Stop(m_handle, m_dataHandle, 0);
            m_device->ZrSound_Close(m_handle, m_dataHandle, 0);
        } else if (song && (status == 2 || status == 3)) {
            m_device->ZrSound_Close(m_handle, m_dataHandle, 0);
        }
        // Read afresh after each stage, since a stage may have failed and the next must go by
        // where the engine really is.
        status = GetStatus();
        if (tunlet && status == 2) {
            for (int slot = 0; slot < kTunletSlots; ++slot) {
                m_device->Tunlet_RemoveData(slot);
                // Freed after the library has been told to remove the data, which lies in this
                // copy.
                m_tunletCopies[slot].Free();
            }
        } else if (song && status >= 1 && status <= 5) {
            if (m_device->ZrSound_Unload(m_handle, m_dataHandle, 0) == 0) m_dataHandle = -1;
        }
        status = GetStatus();
        if (tunlet && status >= 1 && status <= 5) {
            m_device->Tunlet_Kill();
        } else if (song && status >= 0 && status <= 5) {
            if (m_device->ZrSound_Delete(m_handle) == 0) m_handle = -1;
        }
    }
    // With any other argument the device, the remembered controls and the notification target
    // stay, which is what ResetEngine relies on.
    if (deleteDevice != 1) return;
    // Goes before the copies below are freed, because the library may hold pointers into them
    // until it is let go.
    m_device.reset();
    // The device that was to report the end of this player's play is gone
    // (an end it reported while it stopped has been posted by now), so the
    // notification it armed goes too: left armed, it named a window of a
    // play that can no longer end, beyond the life of the player.
    Disarm();
    m_handle = -1;
    m_dataHandle = -1;
    m_currentSlot = 0;
    FreeTunletCopies();
    FreeDataSlots();
    m_slotSelect = 0;
    m_repeat = 1;
    m_tunletFlag = 0;
    m_key = HeldControl{false, false, 0};
    // Tempo and volume go back to 100 but are not marked as remembered, so they are not sent until
    // someone sets them.
    m_tempo = HeldControl{false, false, 100};
    m_volume = HeldControl{false, false, 100};
    ClearPosition();
    m_controlsChanged = false;
    m_target = PlayNotifyTarget{};
}

int CZrSoundPlayer::ResetEngine(int mode, int createMode)
{
    CZr5SoundDevice* zr5 = Zr5();
    if (!zr5) return 0;
    const int kind = GetDeviceKind();
    const auto terminateKeepingMirror = [zr5] {
        // With the reset switched off, the RAM mirror survives this termination; it is switched on
        // again at once so that later terminations clear it.
        zr5->SetMirrorReset(false);
        zr5->Terminate();
        zr5->SetMirrorReset(true);
    };
    int32_t volume = 127;
    if ((kind >= 8 && kind <= 18) || kind == 21) {
        Shutdown(0);
        terminateKeepingMirror();
        // Mode 1 only takes the engine down. Mode 2 starts it again, and any other mode also
        // leaves it terminated but gives 0.
        if (mode == 1) return 1;
        if (mode == 2 && createMode != -1) {
            if (zr5->Initialize() != 0) return 0;
            // Replaces the remembered volume by 127. There is no handle at this point, so the
            // value waits for the next Open.
            Control(0, &volume, 0);
            return Create(createMode) >= 0 ? 1 : 0;
        }
        return 0;
    }
    if (kind == 20) {
        Shutdown(0);
        // The Tunlet part is ended before the engine under it, and below the two are started in
        // the opposite order.
        zr5->Tunlet_Terminate();
        terminateKeepingMirror();
        if (mode == 1) return 1;
        if (mode == 2) {
            if (zr5->Initialize() != 0 || zr5->Tunlet_Initialize() != 0) return 0;
            Control(0, &volume, 0);
            // The handler is registered again after the restart, since without it the end of a
            // Tunlet play would not be reported.
            return zr5->Tunlet_SetEvHandler(&CZrSoundPlayer::OnTunletEvent) == 0 ? 1 : 0;
        }
    }
    return 0;
}

// ---- firmware and others ----

int CZrSoundPlayer::DownloadFirmware(const void* data, int size, int mode)
{
    if (mode != 0 && mode != 1) return 0;
    CZrPlaySettings block;
    block.SetType(CZrPlaySettings::kEmulator);
    // Taken now because SelectDevice drops the current device. Without one, the generation stays
    // at the default of 5.
    if (m_device) block.SetGeneration(uint8_t(m_device->GetGeneration()));
    if (SelectDevice(19, block) != 1 || Load(data, size, mode, nullptr, nullptr) < 0) return 0;
    Shutdown(1);
    // The device restarts with the new firmware; it answers again after a
    // while.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Blocks the calling thread for a second before each try, so a device that never answers
        // costs at least ten seconds.
        m_sleep(1000);
        if (SelectDevice(11, block) == 1) {
            // The kind 11 selection only tests for an answer. Nothing is selected on success, and
            // the caller has to select its device and set its notification target again.
            Shutdown(1);
            return 1;
        }
    }
    return 0;
}

int CZrSoundPlayer::GetFirmwareState()
{
    const int kind = GetDeviceKind();
    if (!IsZr5Kind(kind) || kind == 19) return 0;
    CZr5SoundDevice* zr5 = Zr5();
    // Gives 0 when the kind has no such state, 1 for a ZR-5 device whose engine is not initialised
    // and 2 once it is. Load depends on the 2.
    return zr5 && zr5->IsEngineInitialized() ? 2 : 1;
}

int CZrSoundPlayer::QueryDeviceInfo()
{
    const int kind = GetDeviceKind();
    // This also covers the case without a device, whose kind is 0. Here that gives 0, whereas the
    // methods below give -1.
    if (!IsZr5Kind(kind) || kind == 19) return 0;
    return m_device->ZrSound_DeviceControl(20, 0, 0, 0);
}

int CZrSoundPlayer::SetEqualizer3(int a, int b, int c)
{
    const int kind = GetDeviceKind();
    // Only `a` is checked, for 1 to 3; `b` and `c` reach the engine as they are.
    if (!IsZr5Kind(kind) || kind == 19 || a < 1 || a > 3) return -1;
    return m_device->ZrSound_DeviceControl(127, a, b, c);
}

int CZrSoundPlayer::IsRamAvailable()
{
    // Without a device there is no RAM to run short of, so the answer is yes.
    return m_device ? m_device->IsRamAvailable() : 1;
}

int CZrSoundPlayer::SendToEngine(const uint8_t* message, int length)
{
    const int kind = GetDeviceKind();
    if (!IsZr5Kind(kind) || kind == 19) return -1;
    // Goes through the device's SendMessage so that its RAM mirror follows the message;
    // IsRamAvailable would miss data sent any other way.
    return m_device->SendMessage(message, length);
}

int CZrSoundPlayer::ReadEngineMessage(int a, uint8_t* buffer, int size)
{
    const int kind = GetDeviceKind();
    if (!IsZr5Kind(kind) || kind == 19) return -1;
    return m_device->ReadMessage(a, buffer, size);
}

int CZrSoundPlayer::GetEmuInfo(int n)
{
    const int kind = GetDeviceKind();
    if (!IsZr5Kind(kind) || kind == 19) return -1;
    return m_device->ZrSound_GetEmuInfo(n);
}
