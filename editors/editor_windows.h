#pragma once

class CMainFrame;
struct CEditorMetrics;

// Installs the window makers of the editor windows in the main frame. The
// program calls it (through CKwtApp::SetWindowRegistration) when the frame is
// made, before a song named on the command line opens its Score Window.
void RegisterEditorWindows(CMainFrame& frame);
// The same with the system sizes the windows are laid out with (tests and
// benchmarks fix them; the program takes them from the style).
void RegisterEditorWindows(CMainFrame& frame, const CEditorMetrics& metrics);
