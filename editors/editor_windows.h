#pragma once

class CMainFrame;

// Installs the window makers of the editor windows in the main frame. The
// program calls it (through CKwtApp::SetWindowRegistration) when the frame is
// made, before a song named on the command line opens its Score Window.
void RegisterEditorWindows(CMainFrame& frame);
