#pragma once
// Installs the ZR-1 and ZR-2 voice dialogs where the Voice Lists reach them
// (GetVoiceListDialogs) and the main frame's ZR-1 voice edit command.
class CMainFrame;

void RegisterFmVoiceDialogs(CMainFrame& frame);
