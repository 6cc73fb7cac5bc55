#pragma once

class CMainFrame;

// Installs the window makers of the sound windows (Stream PCM Assign Map) in
// the main frame; called by the program when the frame is made.
void RegisterSoundWindows(CMainFrame& frame);
