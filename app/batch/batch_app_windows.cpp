// The application object's window side in the program without windows: the
// members the windowed program defines with the toolkit (app/kwt_app_windows.cpp,
// the file panels, the command table, the wait cursor), defined here as a
// batch run needs them. That program runs nothing but batch conversions:
// nobody is there to answer a dialog, and no window is ever shown.
#include "app/batch/batch_frame.h"
#include "app/busy_cursor.h"
#include "app/kwt_app.h"
#include "app/pellam_mode_choices.h"
#include "app/string_table.h"

std::unique_ptr<IMainWindow> CKwtApp::MakeMainFrame() { return std::make_unique<CBatchFrame>(*this); }

// The commands are the windows' (menus, buttons, keys): none here.
void CKwtApp::BuildCommands() {}

void CKwtApp::SetSplash(bool, int) {}
void CKwtApp::CloseSplash() {}

// The start-up mode dialog at start-up always offers one choice, which
// confirms itself without being shown: taken here the same way.
bool CKwtApp::ConfirmStartupMode()
{
    const int variant = PellamStartupVariant(m_contentsClass, GetUILanguage());
    if (variant == 0) return true;
    const PellamChoice choice = PellamChoiceOf(variant, 0);
    m_pellamModeKind = choice.kind;
    m_contentsClass = choice.contentsClass;
    return true;
}

void CKwtApp::ShowMainWindow() {}

void CKwtApp::BeginBusy(int) { m_busyDialogs.push_back(nullptr); }

void CKwtApp::EndBusy()
{
    if (!m_busyDialogs.empty()) m_busyDialogs.pop_back();
}

void CKwtApp::RunBusyWork(const std::function<void()>& work) { work(); }

bool CKwtApp::AskFirmwareFile(std::string&) { return false; }

// Nobody to ask: the file dialog is cancelled, as AskFileName says.
bool CKwtApp::AskFileNameWithPanel(FilePanel, FilePanelValues& values, bool save, int extId, int filterId, int dirKind,
                                   std::string& path)
{
    return AskFileName(save, extId, filterId, dirKind, path, values.comment);
}

CBusyCursor::CBusyCursor() = default;
CBusyCursor::~CBusyCursor() = default;
