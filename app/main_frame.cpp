#include "app/main_frame.h"
#include "app/dialog_support.h"
#include "core/services/voice_view_services.h"
#include "app/program_services.h"
#include "core/services/editor_view_services.h"

#include "app/app_file_commands.h"
#include "app/channel_status_dlg.h"
#include "app/command_ids.h"
#include "app/control_bar.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/document_shell.h"
#include "app/drop_guard.h"
#include "app/file_command_paths.h"
#include "app/first_start_layout.h"
#include "app/gv_views.h"
#include "app/information_dlg.h"
#include "app/kwt_app.h"
#include "app/mixer_ch16_dlg.h"
#include "app/mld_info_dlg.h"
#include "app/playback_document.h"
#include "app/splash_wnd.h"
#include "app/string_table.h"
#include "app/toolbar_icons.h"
#include "app/velocity_change_dlg.h"
#include "app/window_kind_table.h"
#include "app/window_placement.h"
#include "core/services/device_services.h"
#include "core/document/edit_history.h"
#include "core/services/chip_profile.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "platform/file_path.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

using namespace settings;

namespace {

// The window title: a document-template string ("\nVoice List\n") or a
// plain one ("File Access Log Window").
QString TitleOf(WindowKind kind)
{
    const WindowKindInfo& info = InfoOf(kind);
    std::string text;
    if (StringTable().Load(info.titleId, text)) {
        const auto first = text.find('\n');
        if (first == std::string::npos && !text.empty()) return QString::fromStdString(text);
        if (first != std::string::npos) {
            const auto second = text.find('\n', first + 1);
            const std::string name = text.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                        : second - first - 1);
            if (!name.empty()) return QString::fromStdString(name);
        }
    }
    return QString::fromLatin1(info.title);
}

const int kDialogBarIds[kDialogBarCount] = {ctl::kControlBar, ctl::kReportBar, ctl::kVolumeBar, ctl::kDensityReportBar,
                                             ctl::kZr5sControlBar, ctl::kLedMtrBar, ctl::kPreferenceBar, ctl::kGvBar,
                                             ctl::kContentsInfoBar};
// The bars' names, as the toolbar's context menu lists them.
const int kDialogBarTitles[kDialogBarCount] = {
    str::kBarControl, str::kBarReport, str::kBarVolume, str::kBarDensityReport, str::kBarZr5sControl,
    str::kBarLedMtr, str::kBarPreference, str::kBarGv, str::kBarContentsInfo};

int ModeSetting() { return ::App().GetProfileInt(kSectionSetting, "ZR-3_ModeSetting", 0); }

} // namespace

int DialogBarTemplateId(DialogBar bar) { return kDialogBarIds[int(bar)]; }

// ---------------------------------------------------------------------------
// Construction

namespace {

// Edit Undo and Redo in chip modes 1 and 2: the current document's one-level
// history, which a toggle undoes or does again.
class CDocumentUndoHistory final : public IUndoHistory {
public:
    explicit CDocumentUndoHistory(CKwtApp& app) : m_app(app) {}
    bool CanUndo() override { return History() && History()->CanUndo(); }
    bool CanRedo() override { return History() && History()->CanRedo(); }
    void Undo() override { if (CanUndo()) History()->Toggle(); }
    void Redo() override { if (CanRedo()) History()->Toggle(); }

private:
    CEditHistory* History()
    {
        CZR1Doc* doc = m_app.GetDocument();
        return doc ? &doc->GetEditHistory() : nullptr;
    }
    CKwtApp& m_app;
};

// Edit Undo and Redo in chip modes 3 and 5: the voice-assign-map stack.
class CVamUndoHistory final : public IUndoHistory {
public:
    explicit CVamUndoHistory(CUndoStack& stack) : m_stack(stack) {}
    bool CanUndo() override { return m_stack.CanUndo(); }
    bool CanRedo() override { return m_stack.CanRedo(); }
    void Undo() override { m_stack.Undo(); }
    void Redo() override { m_stack.Redo(); }

private:
    CUndoStack& m_stack;
};

} // namespace

CMainFrame::CMainFrame(CKwtApp& app) : m_app(app)
{
    m_docHistory = std::make_unique<CDocumentUndoHistory>(app);
    m_vamHistory = std::make_unique<CVamUndoHistory>(m_vamUndoStack);
    setObjectName(QStringLiteral("CMainFrame"));
    SetCtrlId(this, ctl::kMainFrame);
    m_transport = std::make_unique<CFrameTransport>(*this, app);
    m_deviceSend = std::make_unique<CFrameDeviceSend>(*this, app);
    m_volume = std::make_unique<CFrameVolumeBar>(*this, app);
    SetupControlsForMode(app.GetZRMode());
    m_pPlayer = std::make_unique<TMidiOutCtrl>();
    m_bGvAvailableAtStart = app.IsGVAvailable();
    m_playImages = std::make_unique<CDevicePlayImages>(*this);
    // The application's own dialog among the windows' dialogs.
    m_hostDialogs.channelStatusDialog = [this](QWidget* parent) {
        CZR1Doc* doc = m_app.GetDocument();
        if (!doc) return 0;
        CChannelStatusDlg dlg(m_app, *doc, parent);
        return dlg.DoModal();
    };

    // The lower layers reach the frame, its engine and its window messages
    // through their seams from now on.
    app.Services().AttachMainFrame({*this, *this, *this, *m_pPlayer, *m_playImages, *this});

    m_router.SetChain([this] {
        std::vector<ICommandTarget*> chain;
        if (QMdiSubWindow* active = m_mdi ? m_mdi->activeSubWindow() : nullptr) {
            if (auto* frame = dynamic_cast<CEditorFrame*>(active)) {
                chain.push_back(frame->ViewTarget());
                chain.push_back(frame);
            }
        }
        chain.push_back(this);
        chain.push_back(&m_app);
        return chain;
    });
    BuildCommands();
    m_transport->BuildCommands();
    // The window layers install their makers before any window opens.
    if (const auto& registration = app.GetWindowRegistration()) registration(*this);
}

CMainFrame::~CMainFrame()
{
    m_transport->EnableBoardPoll(false);
    // The windows go before the registry they clear themselves from.
    // (also those closed and waiting to be deleted)
    for (CEditorFrame* w : findChildren<CEditorFrame*>()) delete w;
    m_pPlayer->Stop();
    if (CProgramServices* services = m_app.GetServices()) services->DetachMainFrame();
    QCoreApplication::removePostedEvents(this);
}

bool CMainFrame::Create()
{
    // Dropped files open songs once the program runs.
    setAcceptDrops(true);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdiClient"));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this] { OnActivateChild(); });

    if (!CreateToolBar()) return false;
    CreateStatusBar();
    CreateDialogBars();
    LoadBarStates();
    ApplyInstallationVisibility();
    CreateSongDialogs();
    UpdateFrameTitle();
    setWindowIcon(ApplicationIcon());
    CreateSplash(this);

    // Commands are updated when menus open, after each command and while
    // the program is idle.
    auto* idle = new QTimer(this);
    connect(idle, &QTimer::timeout, &m_router, &CCommandRouter::UpdateAll);
    // The caption follows the song however it came (command line, drop,
    // File List, import): no path that opens one can leave it behind.
    connect(idle, &QTimer::timeout, this, &CMainFrame::UpdateFrameTitle);
    idle->start(250);
    return true;
}

void CMainFrame::RestorePlacementHidden()
{
    m_app.RestoreWindowPlacement(this, 0, 0, 0, 800, 600);
    hide();
}

std::vector<QToolBar*> CMainFrame::AllBars() const
{
    std::vector<QToolBar*> bars{m_toolBar};
    bars.insert(bars.end(), m_bars.begin(), m_bars.end());
    return bars;
}

void CMainFrame::FitToScreen()
{
    if (!m_toolBar) return;
    if (m_barLayoutRestored) {
        KeepKeptPlaceOnScreen();
        return;
    }
    const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!shown) return;
    first_start::Fit(*this, AllBars(), shown->availableGeometry());
}

void CMainFrame::KeepKeptPlaceOnScreen()
{
    // The place and size the window was left at, kept while a screen holds
    // its whole frame; a screen made smaller or taken away since would leave
    // part of it, its title bar perhaps, out of reach.
    std::vector<QRect> screens;
    for (const QRect& screen : AvailableScreens()) screens.push_back(screen.marginsRemoved(first_start::kDecoration));
    if (layout()) layout()->activate();
    const int index = KeptRectScreen(geometry(), screens);
    if (index < 0) return;
    // A bar layout kept on a wider screen may hold rows this one cannot: the
    // window could be made no narrower than they are, and would stick out.
    // Those rows are wrapped for this screen; the rows that fit stay as the
    // user left them.
    if (first_start::WrapRowsWiderThan(*this, AllBars(), screens[std::size_t(index)].width()) && layout())
        layout()->activate();
    // A maximised window lies on its screen whatever its normal place.
    if (isMaximized() || isMinimized()) return;
    // The size the window takes once its layout holds its bars, not the one
    // the profile asked for, is the one that must fit.
    const QRect kept = geometry();
    const QRect fitted = KeptRectOnScreen(kept, screens);
    if (fitted != kept) setGeometry(fitted);
}

void CMainFrame::RefreshGvMapWindows()
{
    if (CEditorFrame* window = GetWindow(WindowKind::kGvExtendVoiceMap))
        if (auto* view = dynamic_cast<IGvVoiceMapView*>(window->widget())) view->LoadFromDocument();
    if (CEditorFrame* window = GetWindow(WindowKind::kGvScriptMap))
        if (auto* view = dynamic_cast<IGvScriptListView*>(window->widget())) view->ReloadScripts();
}

CZR1Doc* CMainFrame::HostDocument() { return m_app.GetDocument(); }

int CMainFrame::GetPlayPositionMs() const { return g_playPosition.load(); }

void CMainFrame::DropFileImage() { g_fileImageLoaded = 0; }

void CMainFrame::StopTransport() { m_router.Execute(cmd::kTransportStop); }

void CMainFrame::StopBoardPlay() { m_app.StopBoardPlay(); }

CGvVoiceRecord& CMainFrame::GvVoiceClipboard() { return m_app.GetGvVoiceClipboard(); }

std::vector<std::string>& CMainFrame::PendingFileList() { return m_app.GetPendingFileList(); }

void CMainFrame::SetFileListIntake(std::function<bool(const std::string& path)> intake)
{
    m_app.GetSeams().addToFileList = std::move(intake);
}

void CMainFrame::SetTransposeDialog(std::function<void()> dialog)
{
    m_app.GetSeams().transposeDialog = std::move(dialog);
}

void CMainFrame::RenewChannelTabs()
{
    for (CEditorFrame* window : m_windows)
        if (window)
            if (IEditorView* view = window->EditorView()) view->RenewChannelTabs();
}

int CMainFrame::ToolBarResourceFor(ContentsClass contentsClass, int makerId, bool gvAvailable)
{
    if (contentsClass == contents::kClass4) return 1018;
    if (contentsClass == contents::kClass6) return 1019;
    if ((contentsClass == contents::kClass1 || contentsClass == contents::kClass7) && makerId == 5) return 1021;
    return gvAvailable ? 1024 : 1021;
}

std::vector<int> CMainFrame::ToolBarButtons(int resource)
{
    using namespace cmd;
    switch (resource) {
    case 1018:
        return {kFileOpen, kFileImportSmf, kFileReloadSmf, kFileSave, 0, kEditUndo, kEditRedo, kEditCopy, kEditPaste, 0,
                kWindowVoiceList, kWindowEditInformation, kHelpManual, kWindowVoiceAssignMap, kEditImportFromVoiceList,
                kEditExportToVoiceList};
    case 1019:
        return {kFileImportSmf, kFileReloadSmf, kFileSave, 0, kEditUndo, kEditRedo, kEditCopy, kEditPaste, 0,
                kWindowVoiceList, kWindowMixer, kWindowEditInformation, kHelpManual, kWindowVoiceAssignMap,
                kEditImportFromVoiceList, kEditExportToVoiceList};
    case 1021:
    case 1024: {
        std::vector<int> b = {kFileOpen, kFileImportSmf, kFileReloadSmf, kFileSave, 0, kEditUndo, kEditRedo, kEditCopy,
                              kEditPaste, 0, kWindowVoiceList, kWindowMixer, kWindowEditInformation, kHelpManual,
                              kWindowVoiceAssignMap, kEditImportFromVoiceList, kEditExportToVoiceList,
                              kWindowStreamPcmMap};
        if (resource == 1024) {
            b.push_back(kWindowGvExtendVoiceMap);
            b.push_back(kWindowGvScriptMap);
        }
        return b;
    }
    default: return {};
    }
}

bool CMainFrame::CreateToolBar()
{
    m_toolBarResource = ToolBarResourceFor(m_app.GetContentsClass(), m_app.GetMakerID(), m_app.IsGVAvailable());
    const std::vector<int> buttons = ToolBarButtons(m_toolBarResource);
    if (buttons.empty()) return false;
    // A batch run never shows its window: it makes no bars, whose pictures
    // load the image readers as they are made.
    if (m_app.IsBatchMode()) return true;
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    SetCtrlId(m_toolBar, m_toolBarResource);
    m_toolBar->setWindowTitle(DlgText(str::kBarToolbar));
    m_toolBar->setIconSize(QSize(16, 16));
    for (int id : buttons) {
        if (id == 0) {
            m_toolBar->addSeparator();
            continue;
        }
        QAction* action = m_router.CreateAction(id, QString(), m_toolBar);
        action->setIcon(ToolbarIcon(id));
        ApplyCommandTips(action, id);
        m_toolBar->addAction(action);
    }
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    return true;
}

void CMainFrame::CreateStatusBar()
{
    // A batch run never shows its window, and a status bar loads the fonts
    // as it is made (for its height): it has none.
    if (m_app.IsBatchMode()) return;
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("statusBar"));
    const int ids[4] = {ctl::kPaneMessage, ctl::kPaneTotalLength, ctl::kPaneSize, ctl::kPaneChip};
    const int widths[4] = {0, 150, 90, 0};
    std::string fixed;
    if (!StringTable().Load(ctl::kPaneChip, fixed)) fixed = "ZR-5";
    const QString texts[4] = {QString(), DlgText(str::kPaneTotalLength), DlgText(str::kPaneSize), QString::fromStdString(fixed)};
    for (int n = 0; n < 4; ++n) {
        auto* pane = new QLabel(texts[n], bar);
        pane->setObjectName(QStringLiteral("pane_%1").arg(ids[n]));
        SetCtrlId(pane, ids[n]);
        if (widths[n] > 0) pane->setMinimumWidth(widths[n]);
        if (n == 0) bar->addWidget(pane, 1);
        else bar->addPermanentWidget(pane);
        m_panes[std::size_t(n)] = pane;
    }
}

QLabel* CMainFrame::StatusPane(int id) const
{
    for (QLabel* pane : m_panes)
        if (pane && CtrlId(pane) == id) return pane;
    return nullptr;
}

void CMainFrame::CreateDialogBars()
{
    if (m_app.IsBatchMode()) return;  // no bars in a batch run (see CreateToolBar)
    // Each dialog bar is a toolbar that holds the bar's panel; the panels'
    // controls come with the bars themselves.
    for (int n = 0; n < kDialogBarCount; ++n) {
        auto* bar = new QToolBar(DlgText(kDialogBarTitles[n]), this);
        bar->setObjectName(QStringLiteral("dialogBar_%1").arg(kDialogBarIds[n]));
        SetCtrlId(bar, kDialogBarIds[n]);
        bar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
        auto* panel = new QWidget(bar);
        panel->setObjectName(QStringLiteral("dialogBarPanel_%1").arg(kDialogBarIds[n]));
        SetCtrlId(panel, kDialogBarIds[n]);
        bar->addWidget(panel);
        addToolBar(Qt::TopToolBarArea, bar);
        m_bars[std::size_t(n)] = bar;
        if (n == int(DialogBar::kControl)) m_transport->CreateControlBar(panel);
        else CreateBarPanel(DialogBar(n), panel);
    }
    UpdateControlBar();
    UpdateReportBar();
    UpdateDensityReportBar();
}

void CMainFrame::ApplyInstallationVisibility()
{
    if (!Bar(DialogBar::kGv)) return;  // a batch run's frame has no bars
    const ContentsClass cc = m_app.GetContentsClass();
    const bool gv = m_app.IsGVAvailable();
    if (cc == contents::kClass1 || cc == contents::kClass7) Bar(DialogBar::kContentsInfo)->hide();
    else if (!gv) Bar(DialogBar::kGv)->hide();
    if (!gv) {
        Bar(DialogBar::kGv)->hide();
        Bar(DialogBar::kLedMtr)->hide();
    }
    if (cc == contents::kClass4) Bar(DialogBar::kVolume)->hide();
}

void CMainFrame::LoadBarStates()
{
    std::vector<std::uint8_t> state;
    if (m_app.GetProfileBinary(kSectionToolBarState, "State", state) && !state.empty())
        m_barLayoutRestored =
            restoreState(QByteArray(reinterpret_cast<const char*>(state.data()), qsizetype(state.size())));
    m_volume->SetVolumePreset(m_app.GetProfileString(kSectionVolume, "Set", "Default"));
}

void CMainFrame::SaveBarStates()
{
    const QByteArray state = saveState();
    m_app.WriteProfileBinary(kSectionToolBarState, "State", std::vector<std::uint8_t>(state.begin(), state.end()));
}

// ---------------------------------------------------------------------------
// Menus

void CMainFrame::SetMenus(const CMenuResource& frameMenu, const CMenuResource& docMenu)
{
    m_frameMenu = frameMenu;
    m_docMenu = docMenu;
    if (m_bZr5sBarInUse) AddZr5sViewItem();
    m_menusSet = true;
    m_showingDocMenu = !HasDocument(); // force a rebuild
    UpdateMenuBar();
}

QMenu* CMainFrame::BuildMenu(const CMenuItem& popup)
{
    auto* menu = new QMenu(QString::fromStdString(popup.text), this);
    connect(menu, &QMenu::aboutToShow, &m_router, &CCommandRouter::UpdateAll);
    for (const CMenuItem& item : popup.children) {
        switch (item.kind) {
        case CMenuItem::kSeparator: menu->addSeparator(); break;
        case CMenuItem::kPopup: menu->addMenu(BuildMenu(item)); break;
        case CMenuItem::kCommand: {
            const std::string& text = item.text;
            const auto tab = text.find('\t');
            QAction* action = m_router.CreateAction(item.id, QString::fromStdString(text.substr(0, tab)), menu);
            if (tab != std::string::npos)
                action->setShortcut(QKeySequence(QString::fromStdString(text.substr(tab + 1))));
            ApplyCommandTips(action, item.id);
            menu->addAction(action);
            break;
        }
        }
    }
    return menu;
}

void CMainFrame::UpdateMenuBar()
{
    if (!m_menusSet) return;
    const bool wantDoc = HasDocument();
    if (wantDoc == m_showingDocMenu && !menuBar()->actions().isEmpty()) return;
    m_showingDocMenu = wantDoc;
    QMenuBar* bar = menuBar();
    for (QAction* a : bar->actions()) {
        if (QMenu* m = a->menu()) m->deleteLater();
    }
    bar->clear();
    for (const CMenuItem& popup : (wantDoc ? m_docMenu : m_frameMenu).Popups())
        if (popup.kind == CMenuItem::kPopup) bar->addMenu(BuildMenu(popup));
    m_router.UpdateAll();
}

// ---------------------------------------------------------------------------
// Window registry

void CMainFrame::SetWindowMaker(WindowKind kind, WindowMaker maker) { m_makers[std::size_t(kind)] = std::move(maker); }

void CMainFrame::RegisterWindow(WindowKind kind, CEditorFrame* frame) { m_windows[std::size_t(kind)] = frame; }

void CMainFrame::UnregisterWindow(WindowKind kind, CEditorFrame* frame)
{
    if (m_windows[std::size_t(kind)] == frame) m_windows[std::size_t(kind)] = nullptr;
}

void CMainFrame::RestorePlacement(QWidget* window, int showMode, const QRect& r)
{
    m_app.RestoreWindowPlacement(window, showMode, r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}

void CMainFrame::SavePlacement(QWidget* window) { m_app.SaveWindowPlacement(window); }

void CMainFrame::ActivateWindow(CEditorFrame* frame)
{
    if (m_mdi && frame) m_mdi->setActiveSubWindow(frame);
}

CEditorFrame* CMainFrame::MakeEditorFrame(WindowKind kind, QWidget* view)
{
    return new CEditorFrame(*this, kind, view);
}

WindowKind CMainFrame::VoiceListKind(ChipMode chipMode)
{
    return chipMode == chip::kZr1 ? WindowKind::kVoiceListZr1 : chipMode == chip::kZr2 ? WindowKind::kVoiceListZr2 : WindowKind::kVoiceListZr3;
}

CEditorFrame* CMainFrame::OpenWindow(WindowKind kind)
{
    if (CEditorFrame* open = GetWindow(kind)) {
        m_mdi->setActiveSubWindow(open);
        return open;
    }
    const WindowMaker& maker = m_makers[std::size_t(kind)];
    CEditorFrame* frame = maker ? maker(*this) : MakeEditorFrame(kind, nullptr);
    if (!frame) return nullptr;
    frame->setWindowTitle(TitleOf(kind));
    // The MDI area places a new child at its origin: keep the restored place.
    const QRect placed = frame->geometry();
    m_mdi->addSubWindow(frame);
    if (!m_mdi->updatesEnabled()) frame->setUpdatesEnabled(false);
    frame->setGeometry(placed);
    frame->show();
    KeepWholeInArea(*frame);
    m_router.RequestUpdate();
    return frame;
}

void CMainFrame::KeepWholeInArea(QMdiSubWindow& window)
{
    // A place kept in a larger area (the main window on a larger screen)
    // may lie partly or wholly beyond this one's edges, where the window
    // cannot be reached: it is pulled whole inside, made smaller only where
    // it is larger than the area. An area not shown yet (a batch run) sets
    // no limit.
    if (!m_mdi->isVisible() || window.isMaximized() || window.isMinimized()) return;
    const QRect kept = window.geometry();
    const QRect fitted = KeptRectOnScreen(kept, {QRect(QPoint(), m_mdi->viewport()->size())});
    if (fitted != kept) window.setGeometry(fitted);
}

void CMainFrame::CloseWindow(WindowKind kind)
{
    if (CEditorFrame* frame = GetWindow(kind)) frame->CloseFromProgram();
    m_router.RequestUpdate();
}

void CMainFrame::ToggleWindow(WindowKind kind)
{
    if (GetWindow(kind)) CloseWindow(kind);
    else OpenWindow(kind);
}

void CMainFrame::ForEachInWalk(WindowWalk walk, const std::function<void(const WalkStop&)>& visit)
{
    // Each member is looked up as the walk reaches it: what an earlier one
    // did may have closed or opened it.
    for (const WalkMember& member : WalkOrder(walk)) {
        WalkStop stop;
        if (member.isDialog) stop.dialog = GetSongDialog(member.dialog);
        else stop.window = GetWindow(member.kind);
        if (stop.window || stop.dialog) visit(stop);
    }
}

// A walk that closes: every window kind of it is closed, open or not, and
// every dialog reset and hidden.
void CMainFrame::CloseInWalk(WindowWalk walk)
{
    for (const WalkMember& member : WalkOrder(walk)) {
        if (!member.isDialog) {
            CloseWindow(member.kind);
            continue;
        }
        QWidget* dialog = GetSongDialog(member.dialog);
        if (!dialog) continue;
        if (auto* mixer = qobject_cast<CMixerBase*>(dialog)) mixer->Reset();
        else if (auto* velocity = qobject_cast<CVelocityChangeDlg*>(dialog)) velocity->Reset();
        dialog->hide();
    }
}

void CMainFrame::CloseEditorWindows()
{
    StopPlayback();
    CloseInWalk(WindowWalk::kCloseWithSong);
    UpdateFrameTitle();
}

void CMainFrame::HideToolWindows() { CloseInWalk(WindowWalk::kCloseWithTools); }

bool CMainFrame::SaveWindowStates()
{
    m_app.DeleteProfileSection(kSectionWindowState);
    for (const WindowKindInfo& row : WindowKindRows()) {
        const CEditorFrame* frame = GetWindow(row.kind);
        if (frame && !m_app.WriteProfileInt(kSectionWindowState, row.runtimeClass, frame->isVisible() ? 1 : 0))
            return false;
    }
    for (const SongDialogInfo& row : SongDialogRows()) {
        const QWidget* dialog = GetSongDialog(row.dialog);
        if (dialog && !m_app.WriteProfileInt(kSectionWindowState, row.runtimeClass, dialog->isVisible() ? 1 : 0))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Refresh fan-out

// A window refreshes its view; a mixer shows the song again.
void CMainFrame::RefreshInWalk(WindowWalk walk)
{
    ForEachInWalk(walk, [](const WalkStop& stop) {
        if (stop.window) stop.window->RefreshView(nullptr);
        else if (auto* mixer = qobject_cast<CMixerBase*>(stop.dialog)) mixer->Refresh();
    });
}

void CMainFrame::UpdateEventViews()
{
    CopyMixerChannelTable();
    RefreshInWalk(WindowWalk::kEventEdit);
}

void CMainFrame::UpdateVoiceViews()
{
    CopyMixerChannelTable();
    RefreshInWalk(WindowWalk::kVoiceEdit);
}

// The graph windows' views, for the document to rebuild them.
IEventDensView* CMainFrame::GetOpenEventDensView()
{
    CEditorFrame* window = GetWindow(WindowKind::kEventDensity);
    return window ? dynamic_cast<IEventDensView*>(window->View()) : nullptr;
}

IStmSizeView* CMainFrame::GetOpenStmSizeView()
{
    CEditorFrame* window = GetWindow(WindowKind::kStmSize);
    return window ? dynamic_cast<IStmSizeView*>(window->View()) : nullptr;
}

IVamView* CMainFrame::GetOpenVamView()
{
    CEditorFrame* window = GetWindow(WindowKind::kVoiceAssignMap);
    return window ? dynamic_cast<IVamView*>(window->View()) : nullptr;
}

void CMainFrame::RefreshAccessLog()
{
    // The log view scrolls to the new lines; a fan-out only repaints it.
    // Nothing else in the window shows the log: it is not painted again for
    // a new line (a song's load logs while the window is up, and every
    // such paint would draw the whole window again).
    if (CEditorFrame* log = GetWindow(WindowKind::kAccessLog)) {
        if (auto* view = dynamic_cast<IAccessLogView*>(log->View()))
            view->OnLogAppended();
        else
            log->RefreshView(nullptr);
    }
}

void CMainFrame::SetChipMode(ChipMode mode)
{
    SetupControlsForMode(mode);
    for (CEditorFrame* frame : m_windows)
        if (frame) frame->SetChipMode(mode);
}

void CMainFrame::CloseSplash() { ::CloseSplash(); }

// ---------------------------------------------------------------------------
// Commands

bool CMainFrame::HasDocument() const { return m_app.GetDocument() != nullptr; }

void CMainFrame::AddWindowCommand(int id, WindowKind kind, std::function<bool()> enabled)
{
    m_commands.On(id, [this, kind, enabled] {
        if (enabled()) ToggleWindow(kind);
    });
    m_commands.OnUpdate(id, [this, kind, enabled](CCmdUI& ui) {
        ui.Enable(enabled());
        ui.SetCheck(GetWindow(kind) != nullptr);
    });
}

void CMainFrame::BuildCommands()
{
    using namespace cmd;
    auto zr35 = [this] { return chip::IsZr35(m_app.GetZRMode()); };

    // Voice List: the window of the current chip mode.
    m_commands.On(kWindowVoiceList, [this] { ToggleWindow(VoiceListKind(m_app.GetZRMode())); });
    m_commands.OnUpdate(kWindowVoiceList,
                        [this](CCmdUI& ui) { ui.SetCheck(GetWindow(VoiceListKind(m_app.GetZRMode())) != nullptr); });

    AddWindowCommand(kWindowVoiceAssignMap, WindowKind::kVoiceAssignMap, [this] { return HasDocument(); });
    AddWindowCommand(kWindowStreamPcmMap, WindowKind::kStreamPcmMap, [this, zr35] {
        if (!zr35() || !HasDocument()) return false;
        const ContentsClass cc = m_app.GetContentsClass();
        if (cc == contents::kClass4 || cc == contents::kClass6) return false;
        if (!contents::IsClass1To8(cc)) return true;
        return ModeSetting() == 0 || ModeSetting() == 1;
    });
    auto gvMaps = [this] { return m_app.GetZRMode() == chip::kZr5 && m_app.IsGVOn() && HasDocument(); };
    AddWindowCommand(kWindowGvExtendVoiceMap, WindowKind::kGvExtendVoiceMap, gvMaps);
    AddWindowCommand(kWindowGvScriptMap, WindowKind::kGvScriptMap, gvMaps);
    m_commands.On(kWindowEventDensity, [this] { ToggleWindow(WindowKind::kEventDensity); });
    m_commands.OnUpdate(kWindowEventDensity,
                        [this](CCmdUI& ui) { ui.SetCheck(GetWindow(WindowKind::kEventDensity) != nullptr); });
    AddWindowCommand(kWindowStmSize, WindowKind::kStmSize, [this] {
        const ChipMode mode = m_app.GetZRMode();
        if (mode == chip::kZr3) return true;
        return mode == chip::kZr5 && HasDocument() && (ModeSetting() == 0 || ModeSetting() == 1);
    });
    // STM Size opens only for the contents classes that have its figures.
    m_commands.On(kWindowStmSize, [this] {
        if (GetWindow(WindowKind::kStmSize)) {
            CloseWindow(WindowKind::kStmSize);
            return;
        }
        const ContentsClass cc = m_app.GetContentsClass();
        if (cc == contents::kClass2 || cc == contents::kClass3 || cc == contents::kClass5 || cc == contents::kClass8) OpenWindow(WindowKind::kStmSize);
    });
    m_commands.On(kWindowAccessLog, [this] { ToggleWindow(WindowKind::kAccessLog); });
    m_commands.OnUpdate(kWindowAccessLog,
                        [this](CCmdUI& ui) { ui.SetCheck(GetWindow(WindowKind::kAccessLog) != nullptr); });
    // The File List is the ZR-3 and ZR-5 modes' window; in chip modes 1 and
    // 2 Open or a drop may open it too, and the menu then closes it.
    AddWindowCommand(kWindowFileList, WindowKind::kFileList,
                     [this, zr35] { return zr35() || GetWindow(WindowKind::kFileList) != nullptr; });

    // Undo and redo.
    m_commands.On(kEditUndo, [this] { RunUndo(false); });
    m_commands.OnUpdate(kEditUndo, [this](CCmdUI& ui) { UpdateUndo(ui, false); });
    m_commands.On(kEditRedo, [this] { RunUndo(true); });
    m_commands.OnUpdate(kEditRedo, [this](CCmdUI& ui) { UpdateUndo(ui, true); });

    // The toolbar and the status bar.
    m_commands.On(kViewToolbar, [this] { if (m_toolBar) m_toolBar->setVisible(!m_toolBar->isVisible()); });
    m_commands.OnUpdate(kViewToolbar, [this](CCmdUI& ui) { ui.SetCheck(m_toolBar && m_toolBar->isVisible()); });
    m_commands.On(kViewStatusBar, [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    // A batch run makes no status bar (see CreateStatusBar): the check
    // must not make one.
    m_commands.OnUpdate(kViewStatusBar, [this](CCmdUI& ui) { ui.SetCheck(m_panes[0] && statusBar()->isVisible()); });

    BuildSongDialogCommands();
    BuildBarCommands();
}

void CMainFrame::UpdateUndo(CCmdUI& ui, bool redo)
{
    // The edits Undo and Redo take back or do again are greyed while a song
    // plays, and so are they (RunUndo asks this first).
    if (!IsStopped()) {
        ui.Enable(false);
        return;
    }
    const ChipMode mode = m_app.GetZRMode();
    IUndoHistory* history = nullptr;
    if (chip::IsZr12(mode)) history = HasDocument() ? m_docHistory.get() : nullptr;
    else if (GetWindow(WindowKind::kVoiceAssignMap)) history = m_vamHistory.get();
    ui.Enable(history && (redo ? history->CanRedo() : history->CanUndo()));
}

void CMainFrame::RunUndo(bool redo)
{
    CCmdUI ui(redo ? cmd::kEditRedo : cmd::kEditUndo);
    UpdateUndo(ui, redo);
    if (!ui.IsEnabled()) return;
    const ChipMode mode = m_app.GetZRMode();
    IUndoHistory* history = chip::IsZr12(mode) ? m_docHistory.get() : m_vamHistory.get();
    if (redo) history->Redo();
    else history->Undo();
    if (chip::IsZr12(mode)) UpdateEventViews();
    else UpdateVoiceViews();
}

void CMainFrame::PostCommand(int commandId)
{
    PostMessage(this, WM_COMMAND, static_cast<uintptr_t>(commandId), 0);
}

void CMainFrame::OnActivateChild()
{
    m_router.RequestUpdate();
}

// ---------------------------------------------------------------------------
// Title, transport seams, board poll

// Only the windows' area is held: a view's refresh there paints at once and
// would paint every changed part of the window with it. The bars stay as
// they are: their changes wait for the event loop's pass anyway, and
// releasing them would paint the bars that did not change a second time.
// Windows opened during the hold are held with the area (an explicit hold
// on each, as a new child does not take its area's).
void CMainFrame::HoldPaints(bool held)
{
    m_mdi->setUpdatesEnabled(!held);
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) sub->setUpdatesEnabled(!held);
}

void CMainFrame::UpdateFrameTitle()
{
    const CZR1Doc* doc = m_app.GetDocument();
    const std::string path = doc ? doc->GetPathName() : std::string();
    const ChipMode mode = m_app.GetZRMode();
    if (chip::IsZr35(mode) && m_app.GetContentsClass() == contents::kClass4) {
        setWindowTitle(DlgText(str::kCaptionTunletTool) + QStringLiteral(" ") + QString::fromStdString(path));
        return;
    }
    const QString name = QStringLiteral("Sonquill");
    if (path.empty()) setWindowTitle(name);
    else setWindowTitle(QFileInfo(QString::fromStdString(path)).fileName() + QStringLiteral(" - ") + name);
}

int CMainFrame::SetVoiceEditClip(const std::uint8_t* bytes)
{
    if (!bytes) {
        m_bVoiceEditClip = false;
        return 0;
    }
    std::copy(bytes, bytes + m_voiceEditClip.size(), m_voiceEditClip.begin());
    m_bVoiceEditClip = true;
    return 1;
}

int CMainFrame::GetVoiceEditClip(std::uint8_t* bytes) const
{
    if (!m_bVoiceEditClip || !bytes) return 0;
    std::copy(m_voiceEditClip.begin(), m_voiceEditClip.end(), bytes);
    return 1;
}

int CMainFrame::SetMidiOutDevice(int n) { return m_pPlayer->SetMidiOutDevice(n); }

void CMainFrame::GetDeviceProfile(uint8_t profile[4])
{
    profile[0] = 255;
    profile[1] = profile[2] = profile[3] = 0;
    m_app.GetDeviceProfile(profile[0], profile[1], profile[2], profile[3]);
}

int CMainFrame::GetPellamModeKind() { return m_app.GetPellamModeKind(); }

int CMainFrame::VoiceBankToIndex(int value) { return CVoiceLibrary::ToIndex(value); }

// ---------------------------------------------------------------------------
// Posted messages

void CMainFrame::PostMessage(WindowHandle, unsigned message, uintptr_t wParam, intptr_t lParam)
{
    QCoreApplication::postEvent(this, new CPostedMessageEvent(message, wParam, lParam));
}

void CMainFrame::RemovePosted(WindowHandle, unsigned message)
{
    QCoreApplication::removePostedEvents(this, CPostedMessageEvent::TypeFor(message));
}

bool CMainFrame::event(QEvent* event)
{
    if (event->type() > QEvent::User && event->type() <= QEvent::MaxUser) {
        if (auto* posted = dynamic_cast<CPostedMessageEvent*>(event)) {
            OnPlayerNotify(posted->m_message, posted->m_wParam, posted->m_lParam);
            return true;
        }
    }
    return QMainWindow::event(event);
}

// ---------------------------------------------------------------------------
// Input, drops, closing

void CMainFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space && m_transport->HandleSpace(QApplication::focusWidget())) return;
    QMainWindow::keyPressEvent(event);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent* event)
{
    std::vector<std::string> paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    OnDropFiles(paths);
}

void CMainFrame::OnDropFiles(const std::vector<std::string>& paths)
{
    if (!acceptDrops() || !IsStopped()) return;
    activateWindow();
    CDropGuard guard(this);
    // A path the system can open is taken whole, however long.
    if (paths.size() != 1 || paths[0].size() >= platform::kMaxPath) return;
    const std::string& path = paths[0];
    const ChipMode mode = m_app.GetZRMode();
    int logId = 0;
    // ORVA files go to the File List in every chip mode, as Open's do.
    if (IsOrvaFileName(path)) {
        OpenWindow(WindowKind::kFileList);
        if (auto& add = m_app.GetSeams().addToFileList) add(path);
        return;
    }
    // The kinds of song file a name opens (app/file_command_paths.h); any
    // other is refused before the song in the window is closed for it, in
    // every chip mode.
    const SongFileKind* kind = SongFileKindOf(path);
    if (!kind) {
        CAppFileCommands::SayFileRefused(m_app, path);
        return;
    }
    if (chip::IsZr35(mode)) logId = kind->logId;
    if (!m_app.CloseDocument(true)) return;
    const chip::Profile& row = m_app.GetChipProfile();
    const unsigned said = m_app.GetMessagesShown();
    if (!m_app.OpenDocumentFile(path, row.IsKnown() ? row.loadChannelMask : 0xFFFF)) {
        // The load of chip modes 1 and 2 says its own refusals; a file it
        // could not read is said here in every chip mode.
        CAppFileCommands::SaySongLoadFailure(m_app, path, said,
                                             chip::IsZr35(mode) ? msg::kOpenFileIllegalFormatNamed : msg::kOpenOrvaSmfIllegalFormat);
    } else {
        OpenWindow(WindowKind::kScore);
        if (logId) ::AppLogMessage(logId, path);
    }
    UpdateMenuBar();
    UpdateControlBar();
    UpdateReportBar();
    UpdateEventViews();
    UpdateVoiceViews();
    UpdateFrameTitle();
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    SaveWindowStates();
    m_app.SaveWindowPlacement(this);
    for (QToolBar* bar : m_bars)
        if (bar && bar->isFloating()) addToolBar(Qt::TopToolBarArea, bar);
    if (m_toolBar && m_toolBar->isFloating()) addToolBar(Qt::TopToolBarArea, m_toolBar);
    SaveBarStates();
    m_app.WriteProfileString(kSectionVolume, "Set", m_volume->GetVolumePreset());
    if (!m_app.SaveAllModified()) {
        event->ignore();
        return;
    }
    event->accept();
    QCoreApplication::exit(0);
}
