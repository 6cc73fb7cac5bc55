#pragma once
#include <atomic>
#include <cstdint>

// The application messages by which the playback engine's worker threads,
// its MIDI input callback and the board's poll thread report to the main
// frame. They are posted (core/services/app_services.h: AppPostMessage) and handled
// on the main thread; wParam carries the code below, lParam the sender.
constexpr unsigned WM_BOARD_POLL = 0x8001;    // board poll thread
constexpr unsigned WM_PLAY_END = 0x8002;      // the device reported the end of play
constexpr unsigned WM_PLAY_TICK = 0x8003;     // the position advanced
constexpr unsigned WM_PLAY_PROGRESS = 0x8004; // the position advanced by more than a second
// A message box that a worker thread cannot show itself: wParam is the
// string id, lParam the string id of a reason the box adds on a line of its
// own (0 for none). The main frame shows it and, when nothing plays any more,
// returns the transport to rest.
constexpr unsigned WM_PLAY_MESSAGE = 0x8005;
// The ZR-1 sequencer has played the song through with Repeat on and waits
// for its next round, which the main frame hands over
// (TMidiOutCtrl::HandOverRound); lParam is the engine.
constexpr unsigned WM_PLAY_ROUND = 0x8006;

constexpr uintptr_t kPlayEndCode = 9;
constexpr uintptr_t kPlayTickCode = 8;
constexpr uintptr_t kPlayProgressCode = 10;
constexpr uintptr_t kPlayRoundCode = 11;

// How often the windows follow a play: the device timer of chip modes 3 and
// 5 reports the position at this pace, and the ZR-1 sequencer and the ZR-2
// timer, which step far more often to keep their time, post their position
// notices no faster.
constexpr unsigned kPlayFollowIntervalMs = 125;

// The window command by which the sound engine's end of play stops the
// transport.
constexpr unsigned WM_COMMAND = 0x0111;
constexpr uintptr_t kTransportStopCommand = 1391;

// Values that the main frame and the engine share across threads.
extern std::atomic<int> g_repeatOn;        // repeat switch
extern std::atomic<int> g_playPosition;    // play position in ms (the start position when a play starts)
extern std::atomic<int> g_notifyBusy;      // the main frame is refreshing: drop ticks
extern std::atomic<int> g_fileImageLoaded; // a Direct Play or File List image is on the device
extern std::atomic<int> g_forceRebuild;    // rebuild the play image on the next play
