#pragma once
// The windows of the window layers, registered with the main frame: what the
// windowed program hands to CKwtApp::SetWindowRegistration. Each layer
// installs its window makers and fills the host's dialogs and the
// application's slots its windows answer for.
class CMainFrame;

void RegisterProgramWindows(CMainFrame& frame);
