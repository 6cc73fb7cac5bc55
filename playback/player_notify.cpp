/*
 * Defines the values shared across threads; each starts at 0.
 */
#include "playback/player_notify.h"

std::atomic<int> g_repeatOn{0};
std::atomic<int> g_playPosition{0};
std::atomic<int> g_notifyBusy{0};
std::atomic<int> g_fileImageLoaded{0};
std::atomic<int> g_forceRebuild{0};
