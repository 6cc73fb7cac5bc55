#pragma once

class CMainFrame;

// Installs the window makers of the voice windows (Voice Lists, Voice Assign
// Map) in the main frame; called by the program when the frame is made.
void RegisterVoiceWindows(CMainFrame& frame);
