/*
 * Hands the main frame to the editor, voice, sound and Gv layers in turn to register their
 * windows.
 */
#include "program/window_registration.h"

#include "editors/editor_windows.h"
#include "gv/ui/gv_windows.h"
#include "sound/ui/sound_windows.h"
#include "voices/voice_windows.h"

void RegisterProgramWindows(CMainFrame& frame)
{
    RegisterEditorWindows(frame);
    RegisterVoiceWindows(frame);
    RegisterSoundWindows(frame);
    RegisterGvWindows(frame);
}
