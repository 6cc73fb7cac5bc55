#pragma once

class CVoiceItem;

// What the model asks of the voice windows: the open Voice Assign Map view,
// which the undo stack's voice commands hand their voices to. The main frame
// hands out the open view (IMainFrameServices::GetOpenVamView); tests use a
// recording fake.
class IVamView {
public:
    virtual ~IVamView() = default;
    // Puts a copy of the voice into the voice-assign-map entry as the view
    // does for a user's choice, without pushing an undo command; 1.
    virtual int RestoreVoice(const CVoiceItem& voice, int entry) = 0;
};
