#pragma once

// What the model asks of the editor windows: the Event Density and STM Size
// windows reload their samples after the document took new figures, and the
// Velocity Change window refills its channel list. The main frame hands out
// the open ones (IMainFrameServices); tests use recording fakes.

class IEventDensView {
public:
    virtual ~IEventDensView() = default;
    // Reloads the density samples and the time signatures from the document
    // and redraws.
    virtual void Rebuild() = 0;
};

class IStmSizeView {
public:
    virtual ~IStmSizeView() = default;
    // Reloads the stream-PCM size samples and the time signatures and
    // redraws.
    virtual void Rebuild() = 0;
};

class IVelocityChangeDlg {
public:
    virtual ~IVelocityChangeDlg() = default;
    // Remembers the mode setting and refills the channel list: channels 1-16
    // (without the GV channel while GV is on and the GV-Script set has type
    // 1), "STM" unless the contents class is 4 or the mode setting 2, "ALL".
    virtual void FillChannelCombo(int modeSetting) = 0;
};
