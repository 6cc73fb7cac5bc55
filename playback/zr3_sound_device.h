#pragma once
#include "playback/zr_sound_lib.h"

// The device of the ZR-3 libraries (kinds 1 to 7): kinds 1 to 6 play songs
// through the ZrSound_ entries, kind 7 Tunlet data through the Tunlet_
// entries. These libraries have no device controls.
class CZr3SoundDevice : public CZrSoundLib {
public:
    CZr3SoundDevice() = default;
    ~CZr3SoundDevice() override;

    int Bind() override;
    void Unbind() override;
    int DeviceInitialize() override;
    int DeviceTerminate() override;
    // Does nothing: 0.
    int32_t ZrSound_DeviceControl(int32_t code, int32_t a, int32_t b, int32_t c) override;

    virtual int32_t ZrSound_Initialize();
    virtual int32_t ZrSound_Terminate();

private:
    ZrSound_InitializeZr3Fn m_initialize = nullptr;
    ZrSound_TerminateZr3Fn m_terminate = nullptr;
};
