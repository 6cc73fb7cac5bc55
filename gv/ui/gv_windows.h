#pragma once

class CMainFrame;

// Installs the window makers of the GV windows (GV Extend Voice Map,
// GV-Script Assign Map) in the main frame; called by the program when the
// frame is made.
void RegisterGvWindows(CMainFrame& frame);
