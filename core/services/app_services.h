#pragma once
#include "core/services/modes.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

// The services that the lower layers ask of the application and its main
// frame: mode queries, messages, the File Access Log, profile values and view
// refreshes. The application installs its implementation at start-up; tests
// install fakes. Everything here runs on the user-interface thread.

// One argument of a string-table message ("%d" or "%s" in its text).
struct MsgArg {
    MsgArg(int v) : isText(false), number(v) {}
    MsgArg(unsigned v) : isText(false), number(v) {}
    MsgArg(long v) : isText(false), number(v) {}
    MsgArg(long long v) : isText(false), number(v) {}
    // A chip mode or contents class is shown by its number.
    MsgArg(ChipMode mode) : isText(false), number(chip::NumberOf(mode)) {}
    MsgArg(ContentsClass contentsClass) : isText(false), number(contents::NumberOf(contentsClass)) {}
    MsgArg(const char* v) : isText(true), text(v ? v : "") {}
    MsgArg(std::string v) : isText(true), text(std::move(v)) {}

    bool isText;
    long long number = 0;
    std::string text;
};

class CVoiceLibrary;
class CUndoStack;
class IVamView;
class IEventDensView;
class IStmSizeView;
class IVelocityChangeDlg;

// Message box buttons as the string-table messages answer them.
enum MsgButton { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Message box styles: one button set ORed with one icon, as MessageBoxId and
// MessageBoxText take them.
enum MsgStyle : unsigned {
    kMbOk = 0x00, kMbOkCancel = 0x01, kMbYesNoCancel = 0x03, kMbYesNo = 0x04,
    kMbButtonMask = 0x0F,
    kMbIconStop = 0x10, kMbIconQuestion = 0x20, kMbIconExclamation = 0x30, kMbIconInformation = 0x40,
    kMbIconMask = 0xF0,
};

class IAppServices {
public:
    virtual ~IAppServices() = default;

    // Working chip mode: ZR-1, ZR-2, ZR-3 or ZR-5.
    virtual ChipMode GetZRMode() = 0;
    // Current contents class, 1..9.
    virtual ContentsClass GetContentsClass() = 0;
    // Contents class of the initialisation file, before the start-up dialog.
    virtual ContentsClass GetInstalledContentsClass() = 0;
    virtual int GetMakerID() = 0;
    virtual bool IsGVOn() = 0;
    virtual bool IsGVSGOn() = 0;
    virtual int GetCodeType() = 0;
    virtual int GetVentraCodeType() = 0;
    virtual uint8_t GetOriginPch() = 0;
    virtual int GetMasterVolume() = 0;
    virtual int GetHeadphoneVolume() = 0;
    // Folder of the program, ending with '/'.
    virtual std::string GetAppFolder() = 0;
    // Interface language: 1 English, 2 Japanese, 3 Korean, 4 Chinese, 0 other.
    virtual int GetUILanguage() = 0;

    // Profile values of the per-user settings.
    virtual int GetProfileInt(const std::string& section, const std::string& key, int defaultValue) = 0;
    virtual void WriteProfileInt(const std::string& section, const std::string& key, int value) = 0;

    // A string-table message as a message box; the button pressed, or -1 when
    // the id has no text.
    virtual int MessageBox(int id, const std::vector<MsgArg>& args) = 0;
    // A string-table message in a box of the given style; in batch mode the
    // default answer without a box.
    virtual int MessageBoxId(int defaultAnswer, int id, unsigned style, int helpId) = 0;
    // A ready text in a box of the given style; in batch mode the default.
    virtual int MessageBoxText(int defaultAnswer, const std::string& text, unsigned style, int helpId) = 0;
    // A line of the File Access Log: the id's text and a detail line.
    virtual void LogMessage(int id, const std::string& detail) = 0;

    bool IsContentsClass5Or7() { return contents::IsClass5Or7(GetContentsClass()); }

    // --- Busy dialog (converter library binding) ---
    // Shows the modeless busy dialog with its animation mode, without a
    // parent, while a long call blocks the user-interface thread; EndBusy
    // closes it. Without an application nothing is shown.
    virtual void BeginBusy(int animationMode) { (void)animationMode; }
    virtual void EndBusy() {}
    // Runs a long call that needs nothing of the application (a converter
    // library's entry) with the busy dialog of the mode shown. The
    // application may run it on a worker thread so that the dialog keeps
    // moving meanwhile; here it runs at once.
    virtual void RunBusy(int animationMode, const std::function<void()>& work)
    {
        BeginBusy(animationMode);
        try {
            work();
        } catch (...) {
            EndBusy();
            throw;
        }
        EndBusy();
    }

    // --- Profile texts and conversion reports (application settings and
    // messages). The defaults answer as the headless stand-in does: nothing
    // stored, nothing shown.
    virtual std::string GetProfileString(const std::string& section, const std::string& key,
                                         const std::string& defaultValue) { (void)section; (void)key; return defaultValue; }
    // False when the value could not be stored.
    virtual bool WriteProfileString(const std::string& section, const std::string& key,
                                    const std::string& value) { (void)section; (void)key; (void)value; return false; }
    // The message of a failed converter call (converter type 0..36, the
    // call's result and returned flags); the button, or 0 when the result
    // carries no message.
    virtual int ReportConverterError(int converterType, uint32_t result, uint32_t flags)
    { (void)converterType; (void)result; (void)flags; return 0; }
    // The joined warnings of a successful call in one box: 1 when there is
    // nothing to show, else the button (2 is Cancel), 0 in batch mode.
    virtual int ReportConverterWarnings(int converterType, uint32_t flags)
    { (void)converterType; (void)flags; return 1; }
    // The warnings of an in-process tool SMF import; false for a failed
    // import (a negative word).
    virtual bool ReportImportResult(int flags) { return flags >= 0; }
    // Asks each content warning of the image writer; true when none was
    // refused (always for a negative word: no check was made).
    virtual bool ReportContentWarnings(int flags) { (void)flags; return true; }

    // --- Voice library (voice sets) ---
    // The application's one voice library; null until the application has
    // one (the voice sets then fall back to a fresh default voice).
    virtual CVoiceLibrary* GetVoiceLibrary() { return nullptr; }

    // --- Device RAM and output checks, GV and PCM voice checks ---
    // Whether the sound device of the chip mode is there; with show the
    // reason is shown when it is not. False without an application.
    virtual bool CheckDevice(ChipMode chipMode, bool show) { (void)chipMode; (void)show; return false; }
    // The string-table text of a message with its arguments, for the model's
    // boxes that join several texts; empty without an application.
    virtual std::string LoadMessageText(int id, const std::vector<MsgArg>& args)
    { (void)id; (void)args; return {}; }

    // --- Batch runs ---
    // In a batch run, a line on standard error that says more than the
    // message before it (which channel, which file, the system's reason);
    // nothing otherwise.
    virtual void BatchDetail(const std::string& text) { (void)text; }
    // Whether the run converts a song without a window: it writes one file,
    // which names what the song lost with the file's own losses.
    virtual bool IsBatchRun() { return false; }
};

// What the model asks of the main frame.
class IMainFrameServices {
public:
    virtual ~IMainFrameServices() = default;
    virtual void UpdateEventViews() = 0;
    virtual void UpdateVoiceViews() = 0;
    virtual void UpdateControlBar() = 0;
    virtual void UpdateReportBar() {}
    virtual void RefreshSectionCombo() = 0;
    // Takes the volume bar's values into the application and gives them to
    // the device as the chip mode needs (the document's reset asks for it).
    virtual void ApplyVolumeBar() {}
    // Section code of the control bar's section box, 0 "Overall" .. 7.
    virtual int GetSelectedSection() = 0;
    // The transport's play state; 1 is the state in which the document's
    // start offset applies.
    virtual int GetPlayState() = 0;
    virtual void SetPositionEditRange(int fromMs, int toMs) = 0;

    // ---- ZR-1 song image ----
    // The FMM mode word of the main frame (profile value "FMMMode" of
    // "Setting", read when the frame is created); 0 (off) without a frame.
    virtual int GetFMMMode() { return 0; }

    // ---- Voice assign map: the undo stack and the open view ----
    // The main frame's undo stack of voice-assign-map edits; null until the
    // main frame has one (the document's reset then has nothing to clear).
    virtual CUndoStack* GetVamUndoStack() { return nullptr; }
    // The view of the open Voice Assign Map window; null while it is closed.
    virtual IVamView* GetOpenVamView() { return nullptr; }

    // ---- Editor windows: the open Event Density, STM Size and Velocity
    // Change windows; null while closed ----
    virtual IEventDensView* GetOpenEventDensView() { return nullptr; }
    virtual IStmSizeView* GetOpenStmSizeView() { return nullptr; }
    virtual IVelocityChangeDlg* GetVelocityChangeDlg() { return nullptr; }

    // ---- Edit history ----
    // Posts a menu command (by its id) to the main frame, which runs it
    // after the current operation has returned. Without a frame: nothing.
    virtual void PostCommand(int commandId) { (void)commandId; }
};

// The installed services. Until the application (or a test) installs its
// own, a headless stand-in answers as an unconfigured installation without
// a user: chip mode 5, contents class 9, maker 1, GV off, every message box
// -1 (nothing shown), profile defaults, and no views.
IAppServices& App();
IMainFrameServices& MainFrame();
void InstallAppServices(IAppServices* services);       // null restores the stand-in
void InstallMainFrameServices(IMainFrameServices* services);

// The chip mode of this run (`chip::kZr1` ...).
inline ChipMode ZrMode() { return App().GetZRMode(); }

// Shows a string-table message with its arguments; the button, or -1.
inline int AppMessageBox(int id, std::initializer_list<MsgArg> args = {})
{
    return App().MessageBox(id, std::vector<MsgArg>(args));
}
// Appends the id's text and the detail line to the File Access Log.
inline void AppLogMessage(int id, const std::string& detail)
{
    App().LogMessage(id, detail);
}

// Shows the busy dialog for the lifetime of the object.
class ScopedBusyDialog {
public:
    explicit ScopedBusyDialog(int animationMode) { App().BeginBusy(animationMode); }
    ~ScopedBusyDialog() { App().EndBusy(); }
    ScopedBusyDialog(const ScopedBusyDialog&) = delete;
    ScopedBusyDialog& operator=(const ScopedBusyDialog&) = delete;
};

// ---- Playback: window messages posted from any thread ----
// The sound engine's end-of-play callbacks and the playback threads post
// application messages to a window of the user interface; the application
// installs a poster that queues them for its main thread. Unlike the
// services above, PostMessage is called from any thread. Until one is
// installed, posted messages are dropped.
using WindowHandle = void*;

class IMessagePoster {
public:
    virtual ~IMessagePoster() = default;
    virtual void PostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam) = 0;
    // ---- Playback engine: coalesced notifications ----
    // Drops the messages of this kind still waiting for the window. The
    // playback threads call it before each position notification, so that at
    // most one of each kind waits however slow the main thread is. Any
    // thread.
    virtual void RemovePosted(WindowHandle window, unsigned message) { (void)window; (void)message; }
};

void InstallMessagePoster(IMessagePoster* poster);   // null drops messages again
void AppPostMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);
// Drops the waiting messages of this kind, then posts one.
void AppReplacePostedMessage(WindowHandle window, unsigned message, uintptr_t wParam, intptr_t lParam);

// Conversion reports of the application (see IAppServices).
inline int ReportConverterError(int converterType, uint32_t result, uint32_t flags)
{
    return App().ReportConverterError(converterType, result, flags);
}
inline int ReportConverterWarnings(int converterType, uint32_t flags)
{
    return App().ReportConverterWarnings(converterType, flags);
}
inline bool ReportImportResult(int flags) { return App().ReportImportResult(flags); }
inline bool ReportContentWarnings(int flags) { return App().ReportContentWarnings(flags); }
// The image writer's name for ReportContentWarnings.
inline bool ConfirmImageWarnings(int flags) { return ReportContentWarnings(flags); }
