#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/services/app_services.h"
#include "playback/sound_engine_entries.h"
#include "playback/zr_play_settings.h"
#include "playback/zr_sound_lib.h"

class CZr5SoundDevice;

// Where the end of play is reported: a window message.
struct PlayNotifyTarget {
    WindowHandle window = nullptr;
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// The front of the sound engine. It owns the current sound device, the
// engine and data handles and copies of the data it hands to the library,
// holds back the play controls until the engine can take them, and arms the
// end-of-play notification when a play starts.
//
// Device kinds 7 and 20 play Tunlet data in four slots, kind 19 downloads
// firmware, every other kind plays one song. The player keeps no status of
// its own: it asks the engine (control 6, or the current Tunlet slot) and
// refuses with -1 what the status does not allow. Main thread only, except
// the two end-of-play callbacks, which the library calls on its own thread.
class CZrSoundPlayer {
public:
    static constexpr int kTunletSlots = 4;
    static constexpr int kDataSlots = 17; // 0 to 15, and slot 255 as the last

    CZrSoundPlayer();
    virtual ~CZrSoundPlayer();
    CZrSoundPlayer(const CZrSoundPlayer&) = delete;
    CZrSoundPlayer& operator=(const CZrSoundPlayer&) = delete;

    // Replaces the device by one of a kind 1 to 21; 1 on success.
    int SelectDevice(int kind, const CZrPlaySettings& settings);
    void SetNotifyTarget(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

    int Create(int mode);
    int Delete();
    // The data handle, or a negative value.
    int Load(const void* data, int size, int mode, ZrSoundCallback callback, void* parameter);
    int Open(int a, int b);
    int Standby(int a);
    int Start(int a);
    int Stop(int a);
    int Seek(int position, int a, int b);
    int CloseData(int a);
    int Unload(int a);

    // value points to the control's value (an int32_t; the record of
    // control 22).
    int Control(int code, void* value, int a);
    int SetRepeat(int value);
    void SetTunletFlag(int value) { m_tunletFlag = value; }

    int SetTunletData(int slot, const void* data, int size, int a);
    int RemoveTunletData(int slot);
    int LinkTunletSlots();

    void Shutdown(int deleteDevice);
    void ClearPosition();
    int ResetEngine(int mode, int createMode);
    // 1 when the firmware went down and the device answered again.
    int DownloadFirmware(const void* data, int size, int mode);

    int GetDeviceKind() const;
    // ZR-5 kinds: 2 with the engine initialised, else 1; 0 otherwise.
    int GetFirmwareState();
    int QueryDeviceInfo();
    int SetEqualizer3(int a, int b, int c);
    int IsRamAvailable();
    int SendToEngine(const uint8_t* message, int length);
    int ReadEngineMessage(int a, uint8_t* buffer, int size);
    int GetEmuInfo(int n);

    // The engine's status: 0 nothing loaded, 1 loaded, 2 opened, 3 ready,
    // 4 playing, 5 paused; -1 without a handle. Tunlet kinds: the low four
    // bits of the current slot's status.
    int GetStatus();
    int ApplyPendingControls();

    // The firmware download waits between its tries with this (ms).
    void SetSleepFunction(std::function<void(unsigned)> sleep) { m_sleep = std::move(sleep); }

    CZrSoundLib* GetDevice() { return m_device.get(); }
    int GetHandle() const { return m_handle; }
    int GetDataHandle() const { return m_dataHandle; }
    int GetCurrentSlot() const { return m_currentSlot; }
    int GetRepeat() const { return m_repeat; }
    const PlayNotifyTarget& GetNotifyTarget() const { return m_target; }
    bool HasTunletData(int slot) const { return slot >= 0 && slot < kTunletSlots && m_tunletCopies[slot].held; }
    bool HasSlotData(int index) const { return index >= 0 && index < kDataSlots && m_dataSlots[index].held; }

    // The armed end-of-play notification of the program.
    static PlayNotifyTarget GetArmedNotification();
    // The callbacks the library calls at the end of play.
    static void OnEndOfPlay(uint8_t value);
    static void OnTunletEvent(const void* record);

private:
    struct Copy {
        std::vector<uint8_t> bytes;
        bool held = false;
        // False when the bytes cannot be allocated.
        bool Assign(const void* data, int size);
        void Free()
        {
            std::vector<uint8_t>().swap(bytes);
            held = false;
        }
    };
    struct HeldControl {
        bool pending = false;
        bool remembered = false;
        int32_t value = 0;
    };

    CZr5SoundDevice* Zr5();
    bool AnyControlPending() const;
    void MarkRememberedPending();
    // Sends a control to the engine.
    int SendControl(int code, void* value, int a);
    int SendEndPoint(int32_t end, int a);
    // Stores a volume, tempo or key; sends it once the engine is opened.
    int StoreControl(HeldControl& control, int code, int32_t value, int a);
    void FreeDataSlots();
    void FreeTunletCopies();
    // Arms the end-of-play notification with this player's target; a player
    // that releases its device takes back what it armed.
    void Arm();
    void Disarm();

    std::unique_ptr<CZrSoundLib> m_device;
    int32_t m_handle = -1;
    int32_t m_dataHandle = -1;
    int32_t m_currentSlot = 0;
    std::array<Copy, kTunletSlots> m_tunletCopies;
    std::array<Copy, kDataSlots> m_dataSlots;
    uint8_t m_slotSelect = 0;
    int16_t m_repeat = 1;
    int32_t m_tunletFlag = 0;
    struct {
        bool pending = false;
        bool remembered = false;
        int32_t start = 0;
        int32_t end = 0;
    } m_points;
    HeldControl m_key{false, false, 0};
    HeldControl m_tempo{false, false, 100};
    HeldControl m_volume{false, false, 100};
    bool m_controlsChanged = false;
    PlayNotifyTarget m_target;
    // The value whose address the load passes to the firmware engine.
    int32_t m_loadFlagValue = 0;
    std::function<void(unsigned)> m_sleep;
};
