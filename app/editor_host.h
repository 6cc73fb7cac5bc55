#pragma once
// What the windows of the window layers (editors/, voices/, sound/ui/,
// gv/ui/) ask of the program. The main frame implements it and hands itself
// to every window maker at registration; a view's own test may hand a fake.
// A window reaches the program through this and nothing else of the frame's.
#include "app/window_kind.h"

#include <QFont>
#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CCommandRouter;
class CEditorFrame;
class CGvVoiceRecord;
class CUndoStack;
class CVoiceItem;
class CZR1Doc;
class CZR2FmVoice;
class IVelocityChangeDlg;
class TMidiOutCtrl;
class QWidget;

// The dialogs a window opens that live in another window layer (or in the
// application), filled by the layer that owns them at registration. Each
// runs modally and answers 1 for OK; an empty one answers 0 and opens
// nothing.
struct EditorHostDialogs {
    // The voice editor sheet on a copy of a song voice: on OK the voice and
    // the AL share mode are the edited ones.
    std::function<int(QWidget* parent, CVoiceItem& voice, int& alShareMode)> editSongVoice;
    // The ZR-1 and ZR-2 voice dialogs on a voice-assign-map entry.
    std::function<int(QWidget* parent, int entry)> editZr1EntryVoice;
    std::function<int(QWidget* parent, int entry)> editZr2EntryVoice;
    // "Voice Index" on a channel, "Voice Change" on an entry.
    std::function<int(QWidget* parent, int channel)> voiceIndexDialog;
    std::function<int(QWidget* parent, int entry)> voiceChangeDialog;
    // "Channel Status" of the song.
    std::function<int(QWidget* parent)> channelStatusDialog;

    int EditSongVoice(QWidget* parent, CVoiceItem& voice, int& alShareMode) const
    {
        return editSongVoice ? editSongVoice(parent, voice, alShareMode) : 0;
    }
    int EditEntryVoice(bool zr1, QWidget* parent, int entry) const
    {
        const auto& edit = zr1 ? editZr1EntryVoice : editZr2EntryVoice;
        return edit ? edit(parent, entry) : 0;
    }
    int VoiceIndex(QWidget* parent, int channel) const { return voiceIndexDialog ? voiceIndexDialog(parent, channel) : 0; }
    int VoiceChange(QWidget* parent, int entry) const { return voiceChangeDialog ? voiceChangeDialog(parent, entry) : 0; }
    int ChannelStatus(QWidget* parent) const { return channelStatusDialog ? channelStatusDialog(parent) : 0; }

    // The names of the empty slots (what a program that left them empty
    // would silently not open).
    std::vector<std::string> Missing() const
    {
        std::vector<std::string> missing;
        auto check = [&missing](bool set, const char* name) {
            if (!set) missing.emplace_back(name);
        };
        check(bool(editSongVoice), "editSongVoice");
        check(bool(editZr1EntryVoice), "editZr1EntryVoice");
        check(bool(editZr2EntryVoice), "editZr2EntryVoice");
        check(bool(voiceIndexDialog), "voiceIndexDialog");
        check(bool(voiceChangeDialog), "voiceChangeDialog");
        check(bool(channelStatusDialog), "channelStatusDialog");
        return missing;
    }
};

class IEditorHost {
public:
    virtual ~IEditorHost() = default;

    // The song (null without one).
    virtual CZR1Doc* HostDocument() = 0;

    // Playback as the main frame's player notification records it; views
    // only read it. The position is in ms; tracking is set while playback
    // runs (views follow the position and list views keep their rows);
    // transferring while a song image goes to the device.
    virtual int GetPlayPositionMs() const = 0;
    virtual bool IsPlayTracking() const = 0;
    virtual bool IsImageTransferring() const = 0;
    // A window changed what a loaded Direct Play or File List image was
    // made from: the image is loaded again at the next play.
    virtual void DropFileImage() = 0;

    // The refresh fan-out: every open view of the event set, of the voice
    // set, and the control and report bars.
    virtual void UpdateEventViews() = 0;
    virtual void UpdateVoiceViews() = 0;
    virtual void UpdateControlBar() = 0;
    virtual void UpdateReportBar() = 0;
    // The density report bar, after the song's ZR-3 native form was made
    // again.
    virtual void UpdateDensityReportBar() = 0;
    // The volume bar set again from the song (or from the defaults).
    virtual void LoadVolumeBar(int useDefaults) = 0;

    // The transport: nothing plays.
    virtual bool IsStopped() const = 0;
    // Runs the transport's Stop command, and sets the device's levels from
    // the volume bar.
    virtual void StopTransport() = 0;
    virtual void ApplyVolumeBar() = 0;
    // The engine the views send to (null in a host without one).
    virtual TMidiOutCtrl* HostEngine() = 0;

    // The open window of a kind (null while closed), and the Velocity Change
    // dialog (null before it exists).
    virtual CEditorFrame* GetWindow(WindowKind kind) const = 0;
    virtual IVelocityChangeDlg* GetVelocityChangeDlg() = 0;
    // Opens a window of the kind, or activates the open one.
    virtual CEditorFrame* OpenWindow(WindowKind kind) = 0;

    // The dialogs of the other layers.
    virtual const EditorHostDialogs& Dialogs() const = 0;

    // --- Windows. A frame of the kind around the view (an empty view when
    // null), with the kind's profile name and default placement: what a
    // window maker returns.
    virtual CEditorFrame* MakeEditorFrame(WindowKind kind, QWidget* view) = 0;
    // Called by CEditorFrame only: the kind's slot while the frame exists.
    virtual void RegisterWindow(WindowKind kind, CEditorFrame* frame) = 0;
    virtual void UnregisterWindow(WindowKind kind, CEditorFrame* frame) = 0;
    // The placement a window keeps in the profile under its class name.
    virtual void RestorePlacement(QWidget* window, int showMode, const QRect& defaultRect) = 0;
    virtual void SavePlacement(QWidget* window) = 0;
    // Makes an open window the active one.
    virtual void ActivateWindow(CEditorFrame* frame) = 0;
    // The font the views select for their grids, graphs and tabs.
    virtual QFont HostFont() const = 0;
    // The menu bar again (the document's menu while a song is open).
    virtual void UpdateMenuBar() = 0;

    // --- Commands: the program's router (menus of the views ask it what is
    // enabled and run through it), and a command run once the current one
    // has returned.
    virtual CCommandRouter& CommandRouter() = 0;
    virtual void PostCommand(int commandId) = 0;

    // --- The transport beyond Stop: the engine stopped at once (also when
    // the Stop command is disabled), Rewind, the selected section and the
    // position edit's range, and the song's play image dropped (the next
    // Play loads the song into the device again).
    virtual void StopPlayback() = 0;
    virtual void RewindTransport() = 0;
    virtual int GetSelectedSection() = 0;
    virtual void SetPositionEditRange(int fromMs, int toMs) = 0;
    virtual void DropPlayImage() = 0;
    // The evaluation board's note stopped (Direct Play's own stop).
    virtual void StopBoardPlay() = 0;
    // The File List: the application's pending paths it takes and gives
    // back, and whether it holds a file the transport can play.
    virtual std::vector<std::string>& PendingFileList() = 0;
    virtual void SetFileListFilled(bool filled) = 0;

    // --- The voice clipboards, each an owned copy: a 33-byte ZR-1 voice
    // record, a ZR-2 voice, and the ZR-3/ZR-5 voice with its kind (0 empty,
    // 1 copied in a voice list, 2 copied in the Voice Assign Map). A setter
    // frees the held one and takes the new one (null empties it).
    virtual const std::uint8_t* GetZR1VoiceClipboard() const = 0;
    virtual void SetZR1VoiceClipboard(std::unique_ptr<std::uint8_t[]> record) = 0;
    virtual CZR2FmVoice* GetZR2VoiceClipboard() const = 0;
    virtual void SetZR2VoiceClipboard(std::unique_ptr<CZR2FmVoice> voice) = 0;
    virtual CVoiceItem* GetVoiceClipboard() const = 0;
    virtual int GetVoiceClipboardKind() const = 0;
    virtual void SetVoiceClipboard(std::unique_ptr<CVoiceItem> voice, int kind) = 0;
    // The voice editor's operator clipboard: the seven parameter bytes of
    // one FM operator. Set with null empties it; Get gives 0 when empty.
    virtual int SetVoiceEditClip(const std::uint8_t* bytes) = 0;
    virtual int GetVoiceEditClip(std::uint8_t* bytes) const = 0;
    virtual bool HasVoiceEditClip() const = 0;
    // The GV voice clipboard the Voice List's GV banks and the GV Extend
    // Voice Map share.
    virtual CGvVoiceRecord& GvVoiceClipboard() = 0;

    // --- The Voice Assign Map's undo stack (null in a host without one),
    // and the copies between the song's assigned voices and the voice
    // library (each asks first and refreshes the views).
    virtual CUndoStack* GetVamUndoStack() = 0;
    virtual void ImportFromVoiceList() = 0;
    virtual void ExportToVoiceList() = 0;
};
