/*
 * Starts and stops the library through entries that Bind fetches and Unbind clears; the device
 * kind picks the ZrSound_ or the Tunlet_ pair, and a missing ZrSound_ entry or a kind outside 1 to
 * 7 gives -1.
 */
#include "playback/zr3_sound_device.h"

CZr3SoundDevice::~CZr3SoundDevice()
{
    // In a destructor this call runs this class's Unbind, not an override in a further derived
    // class.
    Unbind();
}

int CZr3SoundDevice::Bind()
{
    m_initialize = EntryAs<ZrSound_InitializeZr3Fn>("ZrSound_Initialize");
    m_terminate = EntryAs<ZrSound_TerminateZr3Fn>("ZrSound_Terminate");
    return CZrSoundLib::Bind();
}

void CZr3SoundDevice::Unbind()
{
    CZrSoundLib::Unbind();
    m_initialize = nullptr;
    m_terminate = nullptr;
}

int CZr3SoundDevice::DeviceInitialize()
{
    const int kind = GetDeviceKind();
    if (kind >= 1 && kind <= 6) return ZrSound_Initialize();
    if (kind == 7) return Tunlet_Initialize();
    return -1;
}

int CZr3SoundDevice::DeviceTerminate()
{
    const int kind = GetDeviceKind();
    if (kind >= 1 && kind <= 6) return ZrSound_Terminate();
    if (kind == 7) return Tunlet_Terminate();
    return -1;
}

int32_t CZr3SoundDevice::ZrSound_DeviceControl(int32_t, int32_t, int32_t, int32_t)
{
    return 0;
}

int32_t CZr3SoundDevice::ZrSound_Initialize()
{
    return m_initialize ? m_initialize() : -1;
}

int32_t CZr3SoundDevice::ZrSound_Terminate()
{
    return m_terminate ? m_terminate() : -1;
}
