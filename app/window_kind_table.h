#pragma once
// The window kinds' one table: per kind what its frame is (class name, title,
// first placement, whether it keeps its placement), its place in each of the
// main frame's walks over the open windows (closing with the song, closing
// with the tool windows, the refreshes after event and voice edits, and what
// the transport asks of the windows) and whether and when it opens again as
// the profile says it was open. The frames, the frame and the transport keep
// no list of kinds of their own: a kind's row is all that makes it take part.
#include "app/window_kind.h"

#include <QRect>

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

// The walks. Each visits its members from the lowest place up; a member
// that is not open (a window) or not made (a dialog) is passed over.
enum class WindowWalk {
    kCloseWithSong,  // the song goes (CMainFrame::CloseEditorWindows): the window closes
    kCloseWithTools, // CMainFrame::HideToolWindows: the window closes; a dialog is reset and hidden
    kEventEdit,      // CMainFrame::UpdateEventViews: refreshed
    kVoiceEdit,      // CMainFrame::UpdateVoiceViews: refreshed
    kRewind,         // Rewind: scrolls to the song's start (ITransportView::ScrollToStart)
    kStop,           // Stop: refreshed
    kStopNotice,     // Stop, after kStop: told that play stopped (ITransportView::OnPlayStopped)
    kIdleEdit,       // each control-bar update: edit controls enabled only while nothing plays
                     // (ITransportView::EnableEditControls)
    // The two walks of windows that open again by themselves, over the
    // members that are not open: a member whose value under "WindowState"
    // (its class name) is not 0, as the program last closed, opens again,
    // by its reopen command when its row names one (sent once however many
    // members name it), else as its kind.
    kReopenAtStart,   // the main window comes up (CKwtApp::ShowMainWindow)
    kReopenWithScore, // a song's Score Window first shows (CChildFrame)
    kCount
};
constexpr int kWindowWalkCount = int(WindowWalk::kCount);

// A member's place in each walk; 0 leaves it out. The places are tens, so a
// new member goes between two without moving the others; no two members of
// a walk share one.
struct WalkPlaces {
    int closeWithSong = 0;
    int closeWithTools = 0;
    int eventEdit = 0;
    int voiceEdit = 0;
    int rewind = 0;
    int stop = 0;
    int stopNotice = 0;
    int idleEdit = 0;
    int reopenAtStart = 0;
    int reopenWithScore = 0;

    int At(WindowWalk walk) const;
};

// The main frame's song dialogs, by their slot (CMainFrame::GetSongDialog):
// no window kinds, made hidden with the frame, but members of some walks.
// The administration dialog has a slot and is never made.
enum class SongDialog : std::size_t { kMixer, kMixerCh16, kAdministration, kVelocityChange, kCount };
constexpr std::size_t kSongDialogCount = std::size_t(SongDialog::kCount);

struct WindowKindInfo {
    WindowKind kind = WindowKind::kCount;
    const char* runtimeClass = nullptr; // the frame's class name: its key in the profile
    int titleId = 0;                    // the string that holds its title
    const char* title = nullptr;        // the title when the string table has none
    QRect defaultRect;                  // its first placement, when the profile has none
    WalkPlaces walks;
    // The command that opens it again in a reopen walk (the Voice Lists'
    // Window command, which opens the chip mode's own); 0: its kind opens.
    int reopenCommand = 0;
    // Saves its placement when it closes; one that opens where it is put
    // (Direct Play, as small as its animation) saves none.
    bool keepsPlacement = true;
};

struct SongDialogInfo {
    SongDialog dialog = SongDialog::kCount;
    const char* runtimeClass = nullptr; // the dialog's class name: its key in the profile
    WalkPlaces walks;
    int reopenCommand = 0; // the command that shows it in a reopen walk
};

// The row of a kind, and of a song dialog.
const WindowKindInfo& InfoOf(WindowKind kind);
const SongDialogInfo& InfoOf(SongDialog dialog);
// Every kind's row, kind k at index k, and the song dialogs' rows likewise.
const std::array<WindowKindInfo, kWindowKindCount>& WindowKindRows();
const std::array<SongDialogInfo, kSongDialogCount>& SongDialogRows();

// One member of a walk: a window kind or a song dialog.
struct WalkMember {
    bool isDialog = false;
    WindowKind kind = WindowKind::kCount;
    SongDialog dialog = SongDialog::kMixer;
    bool operator==(const WalkMember&) const = default;
};
// The members of a walk, in the walk's order.
const std::vector<WalkMember>& WalkOrder(WindowWalk walk);

// One step of a reopen walk: a command to run, or else a kind to open.
struct ReopenStep {
    int command = 0;
    WindowKind kind = WindowKind::kCount;
    bool operator==(const ReopenStep&) const = default;
};
// What a reopen walk opens again, in its order: each member whose value under
// "WindowState" says it was open (wasOpen of its class name) and, for a
// window kind, that is not open now; a command named by several members
// once.
std::vector<ReopenStep> ReopenSteps(WindowWalk walk, const std::function<bool(const char* runtimeClass)>& wasOpen,
                                    const std::function<bool(WindowKind)>& isOpen);
