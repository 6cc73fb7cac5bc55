#pragma once
// The window kinds' one table: per kind what its frame is (class name, title,
// first placement) and its place in each of the main frame's walks over the
// open windows (closing with the song, closing with the tool windows, the
// refreshes after event and voice edits, and what the transport asks of the
// windows). The frame and the transport keep no list of kinds of their own:
// a kind's row is all that makes it take part.
#include "app/window_kind.h"

#include <QRect>

#include <array>
#include <cstddef>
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

    int At(WindowWalk walk) const;
};

// The main frame's song dialogs, by their slot (CMainFrame::SongDialog):
// no window kinds, made hidden with the frame, but members of some walks.
enum class SongDialog : std::size_t { kMixer = 0, kMixerCh16 = 1, kAdministration = 2, kVelocityChange = 3 };

struct WindowKindInfo {
    WindowKind kind;
    const char* runtimeClass; // the frame's class name: its key in the profile
    int titleId;              // the string that holds its title
    const char* title;        // the title when the string table has none
    QRect defaultRect;        // its placement when the profile has none
    WalkPlaces walks;
};

struct SongDialogInfo {
    SongDialog dialog;
    WalkPlaces walks;
};

// The row of a kind.
const WindowKindInfo& InfoOf(WindowKind kind);
// Every kind's row, kind k at index k, and the song dialogs' rows.
const std::array<WindowKindInfo, kWindowKindCount>& WindowKindRows();
const std::array<SongDialogInfo, 3>& SongDialogRows();

// One member of a walk: a window kind or a song dialog.
struct WalkMember {
    bool isDialog = false;
    WindowKind kind = WindowKind::kCount;
    SongDialog dialog = SongDialog::kMixer;
    bool operator==(const WalkMember&) const = default;
};
// The members of a walk, in the walk's order.
const std::vector<WalkMember>& WalkOrder(WindowWalk walk);
