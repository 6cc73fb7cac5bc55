#pragma once
#include <string>

// What the transport asks of the windows that take part in a play. Each
// window's view implements the interfaces that fit it; the main frame finds
// them on the open window's view.

// The File List window: the file its selection names (empty: none).
class IFileListSource {
public:
    virtual ~IFileListSource() = default;
    virtual std::string GetSelectedPath() = 0;
};

// The Direct Play window: the file it plays and its animation.
class IDirectPlaySource {
public:
    virtual ~IDirectPlaySource() = default;
    virtual std::string GetPlayPath() = 0;
    virtual void StartAnimation() = 0;
    virtual void StopAnimation() = 0;
};

// A window that follows the transport: the Score Window and the Piano Roll
// scroll to the start on Rewind, the Piano Roll's stream-PCM pane enables
// its controls again when play stops, the Text Score and the mixers enable
// their edit controls only while nothing plays, and a visible Velocity Change
// dialog decides again after Play and Stop which of its controls are enabled.
class ITransportView {
public:
    virtual ~ITransportView() = default;
    virtual void ScrollToStart() {}
    virtual void OnPlayStopped() {}
    virtual void EnableEditControls(bool enable) { (void)enable; }
};

// The sections of the section box: code and name string, in the order the
// box lists them after "Overall".
struct SectionName {
    int code;
    int textId;
};
const SectionName* SectionOrder(int& count);
