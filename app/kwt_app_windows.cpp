// The application object's calls into the toolkit: making the main frame,
// the splash window, the start-up mode dialog, showing the main window, the
// busy dialogs and the firmware file dialog. The other kwt_app files reach
// windows only through the main frame's interface (IMainWindow), the file
// panels and the seams, so that they can be linked without the toolkit; a
// program without windows defines these members anew (app/batch/).
#include "app/kwt_app.h"

#include "app/busy_dlg.h"
#include "app/command_ids.h"
#include "app/dialog_fit.h"
#include "app/main_frame.h"
#include "app/pellam_mode_choices.h"
#include "app/pellam_mode_dlg.h"
#include "app/splash_wnd.h"
#include "app/string_table.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QPointer>

using namespace settings;

CMainFrame* CKwtApp::GetMainFrame() const { return static_cast<CMainFrame*>(m_pMainFrame.get()); }

// Every dialog opens whole on the screen for as long as the main frame lives.
std::unique_ptr<IMainWindow> CKwtApp::MakeMainFrame()
{
    auto frame = std::make_unique<CMainFrame>(*this);
    FitEveryDialog(frame.get());
    return frame;
}

void CKwtApp::SetSplash(bool enabled, int state) { SetSplashState(enabled, state); }
void CKwtApp::CloseSplash() { ::CloseSplash(); }

// The start-up mode dialog, where the installation asks for it.
bool CKwtApp::ConfirmStartupMode()
{
    // Contents classes without a choice need no dialog built to say so.
    if (PellamStartupVariant(m_contentsClass, GetUILanguage()) == 0) return true;
    CPellamModeDlg dlg(nullptr);
    FitEveryDialog(&dlg);
    if (!dlg.Prepare(chip::kZr5, m_contentsClass, true)) return true;
    if (dlg.DoModal() != QDialog::Accepted) {
        m_startup.ReportStartupFailure(GetMessageText(str::kStartupModeNotConfirmed), false);
        return false;
    }
    m_pellamModeKind = dlg.GetSelection();
    m_contentsClass = dlg.GetContentsClass();
    return true;
}

// The windows the rows reopen at start (the Voice List) when they were open
// as the program last closed, and the main window shown (not in batch
// mode). The Voice List's command toggles the window, so it is sent once
// however many of the saved values say so: a second send would close it
// again.
void CKwtApp::ShowMainWindow()
{
    CMainFrame* frame = GetMainFrame();
    const auto wasOpen = [this](const char* key) { return GetProfileInt(kSectionWindowState, key, 0) != 0; };
    const auto isOpen = [frame](WindowKind kind) { return frame->GetWindow(kind) != nullptr; };
    for (const ReopenStep& step : ReopenSteps(WindowWalk::kReopenAtStart, wasOpen, isOpen))
        QMetaObject::invokeMethod(
            frame,
            [frame, step] {
                if (step.command) frame->Router().Execute(step.command);
                else frame->OpenWindow(step.kind);
            },
            Qt::QueuedConnection);
    WatchReloadSource();
    GetMainFrame()->FitToScreen();
    if (!GetCommandLine().hidden) GetMainFrame()->show();
    if (!IsBatchMode()) GetMainFrame()->Router().UpdateAll();
}

// Reload from SMF's menu state learns of changes in its file's folder from
// the system instead of asking for the file on every update pass.
void CKwtApp::WatchReloadSource()
{
    QPointer<QFileSystemWatcher> watcher = new QFileSystemWatcher(GetMainFrame());
    QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, watcher, [this] { m_reloadSource.Invalidate(); });
    m_reloadSource.SetWatch([watcher](const std::string& folder) {
        if (!watcher) return false;
        if (const QStringList old = watcher->directories(); !old.isEmpty()) watcher->removePaths(old);
        return watcher->addPath(QString::fromStdString(folder));
    });
}

// The busy dialogs around long work.
void CKwtApp::BeginBusy(int mode)
{
    // A batch run shows no window; nor does a run without an application.
    if (IsBatchMode() || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        m_busyDialogs.push_back(nullptr);
        return;
    }
    // Over the main window, so that it is not lost behind it.
    m_busyDialogs.push_back(std::make_shared<CBusyDlg>(mode, GetMainFrame()));
}

void CKwtApp::EndBusy()
{
    if (!m_busyDialogs.empty()) m_busyDialogs.pop_back();
}

void CKwtApp::RunBusyWork(const std::function<void()>& work)
{
    CBusyDlg* dialog = m_busyDialogs.empty() ? nullptr : m_busyDialogs.back().get();
    if (dialog && dialog->isVisible()) dialog->RunWhileShown(work);
    else work();
}

// The firmware file of Firmware Upload: an ARM ELF file (".axf"); false
// when the dialog was cancelled or another kind of file was chosen.
bool CKwtApp::AskFirmwareFile(std::string& path)
{
    const QString chosen = QFileDialog::getOpenFileName(GetMainFrame(), QStringLiteral("Open(Firmware File)"), QString(),
                                                        QStringLiteral("ARM ELF Format File (*.axf)"), nullptr,
                                                        QFileDialog::ReadOnly);
    if (chosen.isEmpty() || !chosen.endsWith(QStringLiteral(".axf"), Qt::CaseInsensitive)) return false;
    path = chosen.toStdString();
    return true;
}
