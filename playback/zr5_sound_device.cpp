/*
 * Drives a bound sound library through its emulator, engine and MIDI-message entries, and mirrors
 * in m_settings what the library was told. ApplySettings belongs before DeviceInitialize, because
 * the settings type decides the emulator mode and which calls reach the library. Bind fetches the
 * entries; DeviceInitialize then starts the emulator before the engine, and DeviceTerminate stops
 * them in reverse order. Messages the library accepts pass through MirrorMessage, which keeps the
 * settings and the count of voice and wave RAM in step.
 */
#include "playback/zr5_sound_device.h"

#include "playback/sysex_packing.h"

namespace {

// The types whose settings block goes to the library's own initialise and terminate entries;
// kEngineNoSetup only toggles a flag there.
bool IsSettingsType12(int32_t type)
{
    return type == CZrPlaySettings::kEmulator || type == CZrPlaySettings::kEngine;
}

} // namespace

CZr5SoundDevice::CZr5SoundDevice() = default;

CZr5SoundDevice::~CZr5SoundDevice()
{
    Unbind();
}

// Only stores values; the library sees them at the next DeviceInitialize. An unknown type leaves
// the sub mode and rate as they were.
void CZr5SoundDevice::ApplySettings(const CZrPlaySettings& settings)
{
    m_settings = settings;
    switch (settings.GetType()) {
    case CZrPlaySettings::kEmulator:
        m_subMode = 3;
        m_outputRate = 32000;
        break;
    case CZrPlaySettings::kEngine:
    case CZrPlaySettings::kEngineNoSetup:
        m_subMode = 129;
        m_outputRate = settings.GetOutputRate();
        break;
    default:
        break;
    }
}

// An empty result makes DeviceInitialize fail with -1 before it calls the library. For
// kEngineNoSetup the mode is 0 whatever the device kind.
std::optional<int32_t> CZr5SoundDevice::GetEmulatorMode() const
{
    const int32_t type = m_settings.GetType();
    if (type == CZrPlaySettings::kEngineNoSetup) return 0;
    if (!IsSettingsType12(type)) return std::nullopt;
    switch (GetDeviceKind()) {
    case 8: return 0x10006;
    case 9: return 0x20006;
    case 10: return 0x40006;
    case 11: return 0;
    case 12: return 1;
    case 13:
    case 20: return 2;
    case 14: return 3;
    case 15: return 4;
    case 16: return 5;
    case 17:
    case 18: return 6;
    case 19: return 127;
    case 21: return 7;
    default: return std::nullopt;
    }
}

// An entry that is not found stays null, and the wrapper that would call it returns -1.
int CZr5SoundDevice::Bind()
{
    m_emuInitialize = EntryAs<ZrSound_EmuInitializeFn>("ZrSound_EmuInitialize");
    m_emuTerminate = EntryAs<ZrSound_EmuTerminateFn>("ZrSound_EmuTerminate");
    m_initialize = EntryAs<ZrSound_InitializeZr5Fn>("ZrSound_Initialize");
    m_terminate = EntryAs<ZrSound_TerminateZr5Fn>("ZrSound_Terminate");
    m_setMidiMsg = EntryAs<SetMidiMsgFn>("SetMidiMsg");
    m_getMidiMsg = EntryAs<GetMidiMsgFn>("GetMidiMsg");
    return CZrSoundLib::Bind();
}

void CZr5SoundDevice::Unbind()
{
    CZrSoundLib::Unbind();
    m_emuInitialize = nullptr;
    m_emuTerminate = nullptr;
    m_initialize = nullptr;
    m_terminate = nullptr;
    m_setMidiMsg = nullptr;
    m_getMidiMsg = nullptr;
}

// The emulator must run before the engine is initialised, and the controls need the first
// initialisation done, or kEmulator would get -1 for them. A negative result returns at once and
// leaves the earlier steps in place.
int CZr5SoundDevice::DeviceInitialize()
{
    const std::optional<int32_t> mode = GetEmulatorMode();
    if (!mode) return -1;
    if (GetDeviceKind() == 19) {
        // Firmware download: the engine runs without audio output.
        m_outputRate = 0;
        return EmuInitialize(0, *mode, m_subMode);
    }
    int32_t r = EmuInitialize(m_outputRate, *mode, m_subMode);
    if (r < 0) return r;
    r = Initialize();
    if (r < 0) return r;
    static constexpr int32_t kControls[][4] = {
        {2, 31, 0, 0}, {3, 0, 31, 31}, {4, 31, 0, 0}, {5, 2, 0, 0},
        {6, 0, 0, 0},  {8, 2, 0, 0},   {9, 0, 0, 0},
    };
    for (const auto& c : kControls) {
        r = ZrSound_DeviceControl(c[0], c[1], c[2], c[3]);
        if (r < 0) return r;
    }
    // Sub mode 129, set for both engine types, restarts the engine after the controls, and the
    // Terminate in between also sends the settings messages. Sub mode 3 ends with the engine
    // stopped but the emulator still up.
    if (m_subMode == 1 || m_subMode == 129) {
        r = Terminate();
        if (r < 0) return r;
        return Initialize();
    }
    if (m_subMode == 3) return Terminate();
    return r;
}

int CZr5SoundDevice::DeviceTerminate()
{
    // Both steps run even if the first fails, and the engine's error wins: -1 and 0 give -1, 0 and
    // -1 also give -1.
    const int32_t r = Terminate();
    const int32_t e = EmuTerminate();
    return r < 0 ? r : e;
}

int32_t CZr5SoundDevice::EmuInitialize(int32_t rate, int32_t mode, int32_t subMode)
{
    return m_emuInitialize ? m_emuInitialize(rate, mode, subMode) : -1;
}

int32_t CZr5SoundDevice::EmuTerminate()
{
    // Cleared even without a library entry, so that the next Initialize sends its first-time
    // notice again.
    m_firstInitDone = false;
    return m_emuTerminate ? m_emuTerminate() : -1;
}

// Can be called repeatedly: m_engineInitialized keeps the library's initialise entry from running
// twice, while the language is sent each time. A failed call leaves the flag clear, so a later
// call tries again.
int32_t CZr5SoundDevice::Initialize()
{
    const int32_t type = m_settings.GetType();
    if (type == CZrPlaySettings::kEngineNoSetup) {
        m_engineInitialized = true;
        return 0;
    }
    if (!IsSettingsType12(type)) return -1;
    if (!m_engineInitialized) {
        const CZrPlaySettings::Block block = m_settings.ToBlock();
        const int32_t r = m_initialize ? m_initialize(block.data()) : -1;
        if (r < 0) return r;
        m_engineInitialized = true;
    }
    if (!m_firstInitDone) {
        // The notice goes to the library itself: the device-control slot
        // holds code 13 back until this first initialisation is done.
        CZrSoundLib::ZrSound_DeviceControl(13, 0, 0, 0);
        m_firstInitDone = true;
    }
    // Must follow the flag above, since kEmulator refuses controls before it is set. For kEngine
    // the filter in ZrSound_DeviceControl answers code 21 with 0, so the language does not reach
    // the library.
    ZrSound_DeviceControl(21, m_settings.GetLanguage(), 0, 0);
    return 0;
}

int32_t CZr5SoundDevice::Terminate()
{
    const int32_t type = m_settings.GetType();
    if (type == CZrPlaySettings::kEngineNoSetup) {
        if (m_engineInitialized) {
            m_engineInitialized = false;
            SendSettings();
        }
        return 0;
    }
    if (!IsSettingsType12(type)) return -1;
    if (m_engineInitialized) {
        const CZrPlaySettings::Block block = m_settings.ToBlock();
        const int32_t r = m_terminate ? m_terminate(block.data()) : -1;
        if (r < 0) return r;
        // Cleared only after the library has agreed, so a failed terminate can be repeated. Once
        // it is clear, another call sends no messages.
        m_engineInitialized = false;
        SendSettings();
    }
    return 0;
}

void CZr5SoundDevice::SendSettings()
{
    const CZrPlaySettings& s = m_settings;
    // Bits 0 to 2 hold the profile kind, bit 3 the chip and bits 4 to 6 the values A, B and C.
    // Kind 2, chip 1 and B 1 give 2 + 8 + 32 = 0x2A, which MirrorMessage splits the same way.
    const uint8_t profile = uint8_t((s.GetProfileKind() & 7) | (s.GetChip() & 1) << 3 | (s.GetProfileA() & 1) << 4 |
                                    (s.GetProfileB() & 1) << 5 | (s.GetProfileC() & 1) << 6);
    // The values are copied before the first send, because each accepted message writes back into
    // m_settings through MirrorMessage.
    const uint8_t mode = s.GetModeSetting();
    const uint8_t reserve = s.GetStreamPcmReserve();
    const uint8_t volume = s.GetMasterVolume();
    const bool full = IsSettingsType12(s.GetType());

    const uint8_t profileMsg[] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x13, profile, 0xF7};
    const uint8_t modeMsg[] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x11, mode, 0xF7};
    const uint8_t reserveMsg[] = {0xF0, 0x43, 0x79, 0x06, 0x7F, 0x07, reserve, 0xF7};
    const uint8_t volumeMsg[] = {0xF0, 0x43, 0x79, 0x06, 0x7E, 0x09, volume, 0xF7};
    SendMessage(profileMsg, sizeof profileMsg);
    SendMessage(modeMsg, sizeof modeMsg);
    if (full) {
        SendMessage(reserveMsg, sizeof reserveMsg);
        SendMessage(volumeMsg, sizeof volumeMsg);
    }
    if (m_mirrorReset) ResetMirror();
}

// Slots, counters and the RAM total are cleared together: a counter left over would later be
// subtracted from a total that no longer contains it.
void CZr5SoundDevice::ResetMirror()
{
    m_voiceSlots.fill(VoiceSlot{});
    m_waveCounters.fill(0);
    m_waveTableCounters.fill(0);
    m_settings.ClearRamInUse();
}

int32_t CZr5SoundDevice::SendMessage(const uint8_t* message, int32_t length)
{
    return SetMidiMsg(message, length);
}

int32_t CZr5SoundDevice::ReadMessage(int32_t zero, uint8_t* buffer, int32_t size)
{
    return GetMidiMsg(zero, buffer, size);
}

int32_t CZr5SoundDevice::SetMidiMsg(const uint8_t* message, int32_t length)
{
    if (!m_setMidiMsg) return -1;
    const int32_t r = m_setMidiMsg(message, length);
    // Mirrored only on a result of exactly 0, so a message the library turned down does not change
    // the settings or the RAM count.
    if (r == 0 && message && length > 0) MirrorMessage(message, std::size_t(length));
    return r;
}

int32_t CZr5SoundDevice::GetMidiMsg(int32_t zero, uint8_t* buffer, int32_t size)
{
    return m_getMidiMsg ? m_getMidiMsg(zero, buffer, size) : -1;
}

void CZr5SoundDevice::MirrorMessage(const uint8_t* m, std::size_t n)
{
    // Every offset read below is checked against the message length first:
    // the messages come from anywhere in the program, some of them built from
    // file contents.
    if (n < 6 || m[0] != 0xF0 || m[1] != 0x43 || m[2] != 0x79) return;
    const uint8_t model = m[3];
    CZrPlaySettings& s = m_settings;

    // Messages of exactly 8 bytes carry one value in byte 6. This branch returns, so the longer
    // forms below are not tried for them.
    if (model == 0x06 && n == 8) {
        const uint8_t v = m[6];
        if (m[4] == 0x7E && m[5] == 0x09) {
            s.SetMasterVolume(v);
        } else if (m[4] == 0x7F) {
            switch (m[5]) {
            case 0x07: s.SetStreamPcmReserve(v); break;
            case 0x11: s.SetModeSetting(v); break;
            case 0x13:
                s.SetChip((v >> 3) & 1);
                s.SetDeviceProfile(v & 7, (v >> 4) & 1, (v >> 5) & 1, (v >> 6) & 1);
                break;
            case 0x04:
                if (v < kWaveCounters) {
                    // Gives back what was added for this index since its last release; zeroing the
                    // counter makes a repeated message subtract 0.
                    s.SubtractRamInUse(m_waveCounters[v]);
                    m_waveCounters[v] = 0;
                }
                break;
            case 0x0D:
                // There are 32 wave-table counters; other indices are ignored.
                if (v < kWaveTableCounters) {
                    s.SubtractRamInUse(m_waveTableCounters[v]);
                    m_waveTableCounters[v] = 0;
                }
                break;
            default: break;
            }
        }
        return;
    }

    if (model == 0x06 && m[4] == 0x7F) {
        switch (m[5]) {
        case 0x02: // free a voice by its key
            if (n >= 10) {
                for (VoiceSlot& slot : m_voiceSlots) {
                    if (slot.bankMsb == m[6] && slot.bankLsb == m[7] && slot.program == m[8] &&
                        slot.drumNote == m[9]) {
                        // Only the first slot with this key is freed, so a voice recorded twice
                        // needs two such messages.
                        s.SubtractRamInUse(slot.ramBytes);
                        slot = VoiceSlot{};
                        break;
                    }
                }
            }
            break;
        case 0x03: // a voice wave: header of 8 bytes, packed data, F7
            if (n >= 9 && m[6] < kWaveCounters) {
                const std::size_t unpacked = UnpackedSize(n - 9);
                // Rounded up to an even count: 7 unpacked bytes count as 8, and 8 stay 8.
                const uint32_t bytes = uint32_t((unpacked + 1) & ~std::size_t(1));
                s.AddRamInUse(bytes);
                // Adds instead of replacing, so several messages for one index build up until
                // message 0x04 releases the sum.
                m_waveCounters[m[6]] += bytes;
            }
            break;
        case 0x0C: // a wave table
            if (n > 8 && m[6] < kWaveTableCounters) {
                // A flat 2048 bytes whatever the message length; two messages for one index count
                // 4096 until 0x0D releases them.
                s.AddRamInUse(2048);
                m_waveTableCounters[m[6]] += 2048;
            }
            break;
        default: break;
        }
        return;
    }

    if (model == 0x07 && m[4] == 0x7F && m[5] == 0x01 && n >= 12) {
        // A voice: key bytes 6..9, kind in bit 0 of byte 10, the packed
        // parameters from byte 11 up to the closing F7.
        const std::vector<uint8_t> params = UnpackSevenBit(m + 11, n - 12);
        const bool pcm = (m[10] & 1) != 0;
        uint32_t bytes;
        if (pcm) {
            if (params.size() < 16) return;
            bytes = (params[15] & 0x80) ? 0 : 14;
        } else {
            if (params.size() < 3) return;
            // The low three bits of the third parameter decide: 0x41 leaves 1 and costs 16 bytes,
            // 0x45 leaves 5 and costs 30.
            bytes = (params[2] & 7) < 2 ? 16 : 30;
        }
        // Takes the first free slot. When none is free the voice is neither stored nor counted, so
        // bytes are added only where a slot remembers them for release.
        for (VoiceSlot& slot : m_voiceSlots) {
            if (!slot.IsFree()) continue;
            slot.bankMsb = m[6];
            slot.bankLsb = m[7];
            slot.program = m[8];
            slot.drumNote = m[9];
            slot.ramBytes = bytes;
            s.AddRamInUse(bytes);
            break;
        }
    }
}

// Filters controls by settings type. The engine types forward codes 5, 6, 8 and 9, and answer most
// others with 0 without forwarding them, so codes 2 to 4 from DeviceInitialize pass there as
// successes.
int32_t CZr5SoundDevice::ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c)
{
    switch (m_settings.GetType()) {
    case CZrPlaySettings::kEmulator:
        return m_firstInitDone ? CZrSoundLib::ZrSound_DeviceControl(code, a, b, c) : -1;
    case CZrPlaySettings::kEngine:
    case CZrPlaySettings::kEngineNoSetup:
        switch (code) {
        case 5:
        case 6:
        case 8:
        case 9:
            return CZrSoundLib::ZrSound_DeviceControl(code, a, b, c);
        case 13:
            return m_firstInitDone ? CZrSoundLib::ZrSound_DeviceControl(code, a, b, c) : -1;
        default:
            return 0;
        }
    default:
        return -1;
    }
}

int32_t CZr5SoundDevice::ZrSound_Create(int32_t mode)
{
    const int32_t r = CZrSoundLib::ZrSound_Create(mode);
    // Kept only when the create succeeded; ZrSound_Load reads it to decide whether to pass the
    // profile value.
    if (r >= 0) m_createMode = mode;
    return r;
}

int32_t CZr5SoundDevice::ZrSound_Load(int32_t handle, const void* data, int32_t size, int32_t mode,
                                      ZrSoundCallback callback, void* parameter)
{
    const int kind = GetDeviceKind();
    if (kind < 8 || kind > 21 || kind == 20) return -1;
    const bool takesProfile = (kind >= 8 && kind <= 10) || (kind >= 16 && kind <= 18);
    if (takesProfile && m_createMode != 9) {
        switch (m_settings.GetType()) {
        case CZrPlaySettings::kEmulator:
            // Replaces the caller's parameter: B 1 and C 0 give 2, both set give 3. The value
            // lives in a member, so the pointer outlasts this call.
            m_loadProfileValue = (int32_t(m_settings.GetProfileB()) << 1) | m_settings.GetProfileC();
            parameter = &m_loadProfileValue;
            break;
        case CZrPlaySettings::kEngine:
            break;
        default:
            return -1;
        }
    }
    return CZrSoundLib::ZrSound_Load(handle, data, size, mode, callback, parameter);
}

int32_t CZr5SoundDevice::ZrSound_Control(int32_t handle, int32_t dataHandle, int32_t code, void* value,
                                         int32_t a)
{
    // Without a data handle, code 6 counts as done and the library is not called.
    if (code == 6 && dataHandle < 0) return 0;
    return CZrSoundLib::ZrSound_Control(handle, dataHandle, code, value, a);
}

int CZr5SoundDevice::IsRamAvailable()
{
    // Use exactly equal to kChipRamBytes still counts as available.
    return m_settings.GetRamUse() <= kChipRamBytes ? 1 : 0;
}
