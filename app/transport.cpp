// The transport of the main frame: the control bar's first row, Play, Stop,
// Rewind and Repeat for the board or the playback engine, tempo, time base,
// sections, key and tempo control, FMM mode, and the reactions to the
// player's notifications.
#include "app/transport.h"
#include "app/frame_transport.h"

#include "app/busy_cursor.h"
#include "app/command_ids.h"
#include "app/control_bar.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/drop_guard.h"
#include "app/file_command_paths.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/numeric_edits.h"
#include "app/playback_document.h"
#include "app/profile_values.h"
#include "app/string_table.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/midi_event.h"
#include "core/services/modes.h"
#include "core/chunks/setup_data.h"
#include "core/document/zr1_doc.h"
#include "platform/file_bytes.h"
#include "playback/board_link.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "strings/string_ids.h"

#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace settings;

namespace {

constexpr int kTargetBoard = 1;
constexpr int kTargetEngine = 2;
constexpr unsigned kBoardPlaying = 1;
constexpr unsigned kBoardIdleInterval = 300000;
constexpr unsigned kBoardPlayInterval = 20;
constexpr int kMarkerKinds = 10;

const SectionName kSections[] = {
    {3, str::kSectionAMelody}, {4, str::kSectionBMelody}, {1, str::kSectionIntro},   {2, str::kSectionEnding},
    {6, str::kSectionInterlude}, {5, str::kSectionBridge}, {7, str::kSectionRefrain},
};

// The frame's immediate repaint after a position change: what the refresh
// and the control bar marked for painting is painted now, and nothing else
// (repainting the whole frame would paint every bar and window again at
// each tick, and the panes that repaint themselves twice).
void PaintPendingNow(QWidget& frame)
{
    QCoreApplication::sendPostedEvents(&frame, QEvent::UpdateRequest);
}

bool IsMelodyPair(ContentsClass contentsClass) { return contentsClass == contents::kClass1 || contentsClass == contents::kClass7; }

template <typename T>
T* ViewOf(CEditorFrame* frame)
{
    return frame ? dynamic_cast<T*>(frame->View()) : nullptr;
}

// The time-base value of a device event F0 <len> 43 79 06 7D 10: three 7-bit
// groups in bytes 7 to 9 (11-byte events) or four in bytes 7 to 10.
bool IsTimebaseEvent(const CMidiEvent& e)
{
    return (e.m_length == 11 || e.m_length == 12) && e.GetByte(0) == 0xF0 && e.GetByte(2) == 0x43 &&
           e.GetByte(3) == 0x79 && e.GetByte(4) == 0x06 && e.GetByte(5) == 0x7D && e.GetByte(6) == 0x10;
}

uint64_t TimebaseEventValue(const CMidiEvent& e)
{
    const uint32_t groups = e.m_length == 11 ? 3 : 4;
    uint64_t w = 0;
    for (uint32_t i = 0; i < groups; ++i) w = w << 7 | (e.GetByte(7 + i) & 0x7F);
    return w;
}

void WriteTimebaseEvent(CMidiEvent& e, uint64_t t)
{
    // The value may need a group more or fewer than the event has room for,
    // so the event's bytes are made anew.
    uint8_t d[12] = {};
    std::memcpy(d, e.GetData(), 7);
    uint32_t length = 11;
    if (t > 0x1FFFFF) {
        for (int i = 0; i < 4; ++i) d[7 + i] = uint8_t((t >> (7 * (3 - i))) & 0x7F);
        d[11] = 0xF7;
        d[1] = 10;
        length = 12;
    } else {
        for (int i = 0; i < 3; ++i) d[7 + i] = uint8_t((t >> (7 * (2 - i))) & 0x7F);
        d[10] = 0xF7;
        d[1] = 9;
    }
    e.SetData(length, d);
}

} // namespace

const SectionName* SectionOrder(int& count)
{
    count = int(std::size(kSections));
    return kSections;
}

// ---------------------------------------------------------------------------
// Set-up

CFrameTransport::CFrameTransport(CMainFrame& frame, CKwtApp& app)
    : m_frame(frame), m_app(app), m_playDoc(std::make_unique<CPlaybackDocument>())
{
    m_bFmmMode = app.GetProfileInt(kSectionSetting, "FMMMode", 0) != 0;
}

CFrameTransport::~CFrameTransport() = default;

TMidiOutCtrl& CFrameTransport::Player() const { return m_frame.GetMidiOutCtrl(); }

void CFrameTransport::CreateControlBar(QWidget* panel)
{
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_controlBar = new CControlBar(m_frame.Router(), &m_frame, panel);
    layout->addWidget(m_controlBar);
    m_controlBar->Section()->addItem(DlgText(str::kSectionOverall), 0);
    m_controlBar->Section()->setCurrentIndex(0);

    m_controlBar->TempoUpDown()->SetDeltaHandler([this](int pos, int delta) { return OnCtrlBarTempoDelta(pos, delta); });
    m_controlBar->TimebaseUpDown()->SetDeltaHandler(
        [this](int pos, int delta) { return OnCtrlBarTimebaseDelta(pos, delta); });
    // Only the user's choices run the handlers, not the refills.
    QObject::connect(m_controlBar->Section(), qOverload<int>(&QComboBox::activated), &m_frame, [this] { OnCtrlBarSection(); });
    QObject::connect(m_controlBar->OverallPartial(), qOverload<int>(&QComboBox::activated), &m_frame,
            [this] { OnCtrlBarOverallPartial(); });
    QObject::connect(m_controlBar->KeyControl(), qOverload<int>(&QComboBox::activated), &m_frame, [this] { OnCtrlBarKeyControl(); });
    QObject::connect(m_controlBar->TempoControl(), qOverload<int>(&QComboBox::activated), &m_frame,
            [this] { OnCtrlBarTempoControl(); });
    m_frame.SetupControlsForMode(m_app.GetZRMode());
    RefreshSectionCombo();
    InstallSpaceFilter();
}

void CFrameTransport::BuildCommands()
{
    using namespace cmd;
    CCommandMap& commands = m_frame.Commands();
    commands.On(kTransportRewind, [this] { OnCtrlBarRewind(); });
    commands.On(kTransportStop, [this] { OnCtrlBarStop(); });
    commands.On(kTransportPlay, [this] { OnCtrlBarPlay(); });
    commands.On(kTransportRepeat, [this] { OnCtrlBarRepeat(); });
    commands.OnUpdate(kTransportStop, [this](CCmdUI& ui) { ui.Enable(!IsStopped() && HasPlaySource()); });
    commands.OnUpdate(kTransportPlay, [this](CCmdUI& ui) { ui.Enable(IsStopped() && HasPlaySource()); });
    commands.OnUpdate(kTransportRewind, [this](CCmdUI& ui) { ui.Enable(IsStopped() && HasPlaySource()); });
    // The repeat button follows the bar's rule (idle with a source); its
    // check is the repeat switch.
    commands.OnUpdate(kTransportRepeat, [this](CCmdUI& ui) {
        ui.Enable(IsStopped() && HasPlaySource());
        ui.SetCheck(g_repeatOn != 0);
    });
    commands.On(kToggleOverallOnly, [this] { OnToggleOverallOnly(); });
    commands.OnUpdate(kToggleOverallOnly, [this](CCmdUI& ui) { ui.SetCheck(m_bFmmMode); });
}

// The space bar starts and stops play wherever the focus is in the frame,
// also on the bar's buttons and edits, which would take it first: the frame
// watches them. The repeat button keeps its own use of the key.
void CFrameTransport::InstallSpaceFilter()
{
    m_controlBar->installEventFilter(&m_frame);
    for (QWidget* w : m_controlBar->findChildren<QWidget*>()) w->installEventFilter(&m_frame);
}

bool CFrameTransport::HandleSpace(QObject* watched)
{
    if (watched && CtrlId(watched) == ctl::kCtrlBarRepeat) return false;
    CDropGuard guard(&m_frame);
    m_frame.Router().Execute(IsStopped() ? cmd::kTransportPlay : cmd::kTransportStop);
    return true;
}

// ---------------------------------------------------------------------------
// State

int CFrameTransport::GetPlayTarget() const
{
    return m_app.GetProfileValue(kOutputType) == 1 ? kTargetEngine : kTargetBoard;
}

bool CFrameTransport::IsStopped() const
{
    if (GetPlayTarget() == kTargetBoard) return !(m_boardPollMode & kBoardPlaying);
    return !Player().IsBusy();
}

// Files of the File List play in the chip modes whose engine takes a file's
// image; chip modes 1 and 2 play the song alone.
bool CFrameTransport::HasPlaySource() const
{
    return (m_app.GetDocument() != nullptr) || (m_bFileListFilled && chip::IsZr35(m_app.GetZRMode()));
}

bool CFrameTransport::IsFileListActive() const
{
    QMdiSubWindow* active = m_frame.MdiArea() ? m_frame.MdiArea()->activeSubWindow() : nullptr;
    return active && active == m_frame.GetWindow(WindowKind::kFileList);
}

IPlaybackDocument* CFrameTransport::GetDocument()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return nullptr;
    // The ZR-1 sequencer reads the song through this adapter while it
    // plays: it is pointed anew only at another song (whose change stopped
    // the sequencer through the events' gate).
    if (m_playDoc->Document() != doc) m_playDoc->SetDocument(doc);
    return m_playDoc.get();
}

int CFrameTransport::GetSelectedSection() const
{
    if (IsMelodyPair(m_app.GetContentsClass()) || !m_controlBar) return 0;
    const QVariant code = m_controlBar->Section()->currentData();
    return code.isValid() ? code.toInt() : 0;
}

int CFrameTransport::GetPlayState() const
{
    if (!m_controlBar) return 0;
    return std::max(0, m_controlBar->OverallPartial()->currentIndex());
}

int CFrameTransport::GetKeyControlValue() const
{
    const QComboBox* combo = m_controlBar ? m_controlBar->KeyControl() : nullptr;
    if (!combo || !combo->isEnabled() || combo->currentIndex() < 0) return 12;
    return 24 - combo->currentIndex();
}

int CFrameTransport::GetTempoControlValue() const
{
    const QComboBox* combo = m_controlBar ? m_controlBar->TempoControl() : nullptr;
    if (!combo || !combo->isEnabled() || combo->currentIndex() < 0) return 100;
    return 70 + combo->currentIndex();
}

int CFrameTransport::SectionStartMs() const
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return 0;
    return doc->GetMarkerTimeMs(GetSelectedSection(), 0) + doc->GetStartOffsetMs();
}

// ---------------------------------------------------------------------------
// The position edit

void CFrameTransport::ClearPositionEdit()
{
    if (!m_controlBar) return;
    m_controlBar->Position()->Reset();
    m_controlBar->Position()->clear();
}

void CFrameTransport::SetPositionEditRange(int fromMs, int toMs)
{
    if (!m_controlBar) return;
    const CZR1Doc* doc = m_app.GetDocument();
    const int offset = doc ? doc->GetStartOffsetMs() : 0;
    m_controlBar->Position()->SetRange(uint32_t(std::max(0, fromMs + offset)), uint32_t(std::max(0, toMs + offset)));
}

int CFrameTransport::GetPositionEditOffset() const
{
    return m_controlBar && m_controlBar->Position()->IsEntered() ? int(m_controlBar->Position()->GetOffset()) : 0;
}

bool CFrameTransport::IsPositionEntered() const { return m_controlBar && m_controlBar->Position()->IsEntered(); }

void CFrameTransport::StartDirectPlayAnimation()
{
    if (auto* view = ViewOf<IDirectPlaySource>(m_frame.GetWindow(WindowKind::kDirectPlay))) view->StartAnimation();
}

void CFrameTransport::StopDirectPlayAnimation()
{
    if (auto* view = ViewOf<IDirectPlaySource>(m_frame.GetWindow(WindowKind::kDirectPlay))) view->StopAnimation();
}

int CFrameTransport::GetTimebaseMicros() const
{
    const CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return 0;
    return chip::IsZr12(m_app.GetZRMode()) ? doc->GetTimebaseMs() * 1000 : doc->GetTimebaseMicros();
}

// ---------------------------------------------------------------------------
// The control bar's refresh and the section boxes

// Steps 1 to 5 of UpdateControlBar (app/main_frame_bars.cpp).
void CFrameTransport::UpdateTransportRow()
{
    if (!m_controlBar) return;
    CControlBar& bar = *m_controlBar;
    CZR1Doc* doc = m_app.GetDocument();
    const bool idle = IsStopped();
    const bool source = HasPlaySource();
    const ChipMode mode = m_app.GetZRMode();
    const ContentsClass cc = m_app.GetContentsClass();

    // 1. What needs a source and rest.
    for (QWidget* w : std::initializer_list<QWidget*>{bar.Position(), bar.Repeat(), bar.Tempo(), bar.TempoUpDown(),
                                                      bar.Timebase(), bar.TimebaseUpDown(), bar.Section()})
        w->setEnabled(idle && source);
    // 2. The windows and dialogs that may be edited only while nothing plays.
    m_frame.ForEachInWalk(WindowWalk::kIdleEdit, [idle](const CMainFrame::WalkStop& stop) {
        if (auto* view = stop.As<ITransportView>()) view->EnableEditControls(idle);
    });
    // 3. FMM mode keeps the section on "Overall".
    if (m_bFmmMode) bar.Section()->setEnabled(false);
    // 4. The song's tempo, time base and the position.
    if (source) {
        if (doc) {
            const int index = chip::IsZr12(mode) ? doc->GetTempoTableIndex(doc->GetTempo()) : doc->GetTempo();
            bar.TempoUpDown()->SetPos(index);
            bar.Tempo()->setText(QString::number(unsigned(doc->GetTempoTableValue(index))));
            bar.Timebase()->ShowTimebase();
            bar.Timebase()->setEnabled(idle);
        }
        if (!bar.Position()->hasFocus()) bar.Position()->Show();
        if (doc) bar.Position()->setEnabled(idle && m_app.GetProfileValue(kOutputFormat) != 0);
    }
    // 5. By chip mode and contents class.
    const bool zr35 = chip::IsZr35(mode);
    bar.TimebaseUpDown()->setVisible(!zr35);
    if (!zr35) return;
    bar.Timebase()->setEnabled(false);
    if (IsMelodyPair(cc)) {
        bar.TimebaseUpDown()->setEnabled(false);
        bar.Section()->hide();
        bar.OverallPartial()->show();
        QComboBox* partial = bar.OverallPartial();
        if (doc) {
            partial->setEnabled(idle);
        } else if (partial->isEnabled()) {
            const int wanted = mode == chip::kZr5 ? 1 : 0;
            const bool changed = partial->currentIndex() != wanted;
            partial->setCurrentIndex(wanted);
            partial->setEnabled(false);
            if (changed) ResendDeviceProfile();
        }
    } else if (cc == contents::kClass4) {
        for (int id : {ctl::kCtrlBarPhLabel, ctl::kCtrlBarSection, ctl::kCtrlBarKcLabel, ctl::kCtrlBarKeyControl,
                       ctl::kCtrlBarTcLabel, ctl::kCtrlBarTempoControl})
            if (QWidget* w = FindByCtrlId(&bar, id)) w->hide();
    } else if (cc == contents::kClass6) {
        for (QWidget* w : std::initializer_list<QWidget*>{bar.TimebaseUpDown(), bar.Timebase(), bar.Section(),
                                                          bar.KeyControl(), bar.TempoControl()})
            w->setEnabled(false);
    }
}

void CFrameTransport::RefreshSectionCombo()
{
    if (!m_controlBar) return;
    const ContentsClass cc = m_app.GetContentsClass();
    const ChipMode mode = m_app.GetZRMode();
    if (IsMelodyPair(cc)) {
        QComboBox* partial = m_controlBar->OverallPartial();
        QSignalBlocker block(partial);
        partial->clear();
        partial->addItem(DlgText(str::kSectionOverall));
        partial->addItem(DlgText(str::kSectionPartial));
        partial->setCurrentIndex(mode == chip::kZr5 ? 1 : 0);
        if (chip::IsZr35(mode)) ResendDeviceProfile();
        return;
    }
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    QComboBox* section = m_controlBar->Section();
    QSignalBlocker block(section);
    const int previous = section->currentIndex() >= 0 ? section->currentData().toInt() : 0;
    section->clear();
    section->addItem(DlgText(str::kSectionOverall), 0);
    for (const SectionName& s : kSections)
        if (doc->GetMarkerPoint(s.code) != -1) section->addItem(DlgText(s.textId), s.code);
    const int at = section->findData(previous);
    section->setCurrentIndex(at >= 0 ? at : 0);
}

void CFrameTransport::ResendDeviceProfile()
{
    m_app.SendDeviceProfile();
    if (CZR1Doc* doc = m_app.GetDocument()) doc->SetModified(2);
    g_fileImageLoaded = 0;
}

// ---------------------------------------------------------------------------
// Rewind, Stop, Play, Repeat

void CFrameTransport::OnCtrlBarRewind()
{
    m_app.RewindBoardPlay();
    if (chip::IsZr35(m_app.GetZRMode())) {
        if (m_app.GetContentsClass() == contents::kClass4) {
            const int slot = Player().GetCurrentSlot();
            Player().SendSlotSeek(slot, 0);
            Player().SendSlotTransport(slot, 0);
            Player().Rewind(1);
        } else {
            Player().SendSeek(0, 0);
        }
    }
    ClearPositionEdit();
    const int start = !IsFileListActive() && (m_app.GetDocument() != nullptr) ? SectionStartMs() : 0;
    Player().SetPosition(start);
    g_playPosition = start;
    m_frame.ForEachInWalk(WindowWalk::kRewind, [](const CMainFrame::WalkStop& stop) {
        if (auto* view = stop.As<ITransportView>()) view->ScrollToStart();
    });
    m_frame.UpdateControlBar();
}

void CFrameTransport::OnCtrlBarStop()
{
    if (GetPlayTarget() == kTargetEngine) {
        Player().Stop();
        // The worker has ended; a position notice it posted before would
        // otherwise follow the play again once the transport rests.
        m_frame.RemovePosted(&m_frame, WM_PLAY_TICK);
    } else if (m_app.StopBoardPlay()) {
        m_boardPollMode &= ~kBoardPlaying;
        if (m_pBoardPoll) {
            m_pBoardPoll->ClearMode(kBoardPlaying);
            m_pBoardPoll->SetInterval(kBoardIdleInterval);
        }
    }
    if (m_app.GetZRMode() == chip::kZr3 && Player().GetConnectionType() == TMidiOutCtrl::kMidiDevice) {
        if (auto& connect = m_app.GetSeams().connectMidiThru)
            connect(m_app.GetProfileValue(kMIDIDeviceThruIn), m_app.GetProfileValue(kMIDIDeviceThruOut));
    }
    RefreshAfterStop();
    m_frame.UpdateControlBar();
    m_frame.Router().UpdateAll();
    if (m_controlBar) {
        m_controlBar->Play()->setEnabled(true);
        m_controlBar->Play()->setFocus();
    }
    RecheckVelocityChange();
}

// A visible Velocity Change dialog decides again which of its controls are
// enabled.
void CFrameTransport::RecheckVelocityChange()
{
    QWidget* dialog = m_frame.GetSongDialog(SongDialog::kVelocityChange);
    if (auto* view = dynamic_cast<ITransportView*>(dialog); view && dialog->isVisible())
        view->EnableEditControls(IsStopped());
}

void CFrameTransport::RefreshAfterStop()
{
    // Playback is no longer followed: the list views that kept their rows
    // while it ran are rebuilt.
    if (m_bPlayTracking) {
        m_bPlayTracking = false;
        m_frame.UpdateEventViews();
    }
    m_frame.RefreshInWalk(WindowWalk::kStop);
    m_frame.ForEachInWalk(WindowWalk::kStopNotice, [](const CMainFrame::WalkStop& stop) {
        if (auto* view = stop.As<ITransportView>()) view->OnPlayStopped();
    });
}

void CFrameTransport::DisconnectMidiThru()
{
    // The engine forgets the output it borrowed before the link closes it.
    Player().ReleaseMidiOut();
    if (IMidiThruLink* thru = m_frame.GetThruLink()) thru->Disconnect();
    else if (auto& connect = m_app.GetSeams().connectMidiThru) connect(-1, -1);
}

void CFrameTransport::OnCtrlBarPlay()
{
    m_frame.ApplyVolumeBar();
    CZR1Doc* doc = m_app.GetDocument();
    const bool fileListActive = IsFileListActive();
    std::string listPath;
    if (fileListActive) {
        if (auto* list = ViewOf<IFileListSource>(m_frame.GetWindow(WindowKind::kFileList))) listPath = list->GetSelectedPath();
        if (!listPath.empty()) m_pPlayListPath = listPath;
    }
    const bool fileTaken = !listPath.empty();
    // Play with the File List in front plays its file, which chip modes 1
    // and 2 cannot: that is said, rather than nothing happening.
    if (fileListActive && !chip::IsZr35(m_app.GetZRMode())) {
        m_app.AppMessageBox(msg::kPlayFileListChipMode, {m_app.GetZRMode()});
        OnCtrlBarStop();
        return;
    }
    // With the File List in front the song does not play: without a file
    // selected there (and no Direct Play file) nothing would, and nothing
    // said why.
    if (fileListActive && !fileTaken && !m_frame.GetWindow(WindowKind::kDirectPlay)) {
        m_app.AppMessageBox(msg::kPlayFileListNoneSelected);
        OnCtrlBarStop();
        return;
    }

    if (doc && !fileTaken && !fileListActive) {
        if (doc->IsModified(2) && !IsPositionEntered()) OnCtrlBarRewind();
        if (GetPlayTarget() == kTargetBoard) {
            if (doc->IsModified(2)) {
                OnCtrlBarStop();
                m_app.BeginBusy(6);
                m_frame.setEnabled(false);
                m_bImageTransferring = true;
                const bool uploaded = m_app.UploadZr1ImageToBoard();
                m_bImageTransferring = false;
                m_frame.setEnabled(true);
                m_app.EndBusy();
                if (!uploaded) return;
                doc->SetModified(4);
                m_bPlayImageLoaded = true;
            }
            if (!m_app.CheckBoardLink()) m_app.EndAfterDeviceFailure(msg::kExitUnexpected);
            m_boardPosition = 0;
            if (m_app.StartBoardPlay()) {
                m_boardPollMode |= kBoardPlaying;
                if (m_pBoardPoll) {
                    m_pBoardPoll->SetMode(kBoardPlaying);
                    m_pBoardPoll->SetInterval(kBoardPlayInterval);
                }
            }
        } else {
            CBusyCursor wait;
            Player().Stop();
            DisconnectMidiThru();
            Player().SetPlaySection(GetSelectedSection());
            Player().SendTempoControl(GetTempoControlValue());
            if (!Player().Play()) Player().Stop();
        }
    } else if (m_frame.GetWindow(WindowKind::kDirectPlay) || fileTaken) {
        CBusyCursor wait;
        Player().Stop();
        std::string path = listPath;
        if (!fileTaken)
            if (auto* direct = ViewOf<IDirectPlaySource>(m_frame.GetWindow(WindowKind::kDirectPlay))) path = direct->GetPlayPath();
        bool load = true;
        if (path != m_directLoadedPath) g_fileImageLoaded = 0;
        else if (g_fileImageLoaded && m_bTransferred) load = false;
        if (load) {
            m_bTransferred = true;
            if (!IsPositionEntered()) OnCtrlBarRewind();
            std::vector<uint8_t> bytes;
            if (path.empty() || !platform::ReadFileBytes(path, bytes)) {
                // A File List file can be gone since it was listed: that is
                // said, with the file and why.
                if (fileTaken)
                    m_app.AppMessageBox(msg::kPlayFileUnreadable,
                                        {path, FileReadFailureReason(path, platform::kDefaultFileReadLimit)});
                OnCtrlBarStop();
                return;
            }
            if (fileTaken) m_directLoadedPath = path;
            if (chip::IsZr35(m_app.GetZRMode())) {
                const int ok = m_app.GetContentsClass() == contents::kClass4 ? Player().LoadFileTunlet(bytes)
                                                                              : Player().LoadFileImage(bytes);
                if (ok) g_fileImageLoaded = 1;
            }
        }
        if (g_fileImageLoaded) {
            DisconnectMidiThru();
            Player().SetPlaySection(GetSelectedSection());
            Player().SendTempoControl(GetTempoControlValue());
            Player().PlayDirect();
        }
    }
    // A Play that started nothing (its step failed after its message, or
    // there was nothing to start) leaves the transport as Stop leaves it.
    if (IsStopped()) {
        OnCtrlBarStop();
        return;
    }
    m_frame.UpdateControlBar();
    m_frame.Router().UpdateAll();
    // Stop takes the focus. Its enable state stays with its command: a worker
    // that failed since the check above has already made Stop unavailable,
    // and a button enabled by hand would outlive the stop that follows.
    if (m_controlBar && m_controlBar->Stop()->isEnabled()) m_controlBar->Stop()->setFocus();
    RecheckVelocityChange();
}

void CFrameTransport::OnCtrlBarRepeat()
{
    g_repeatOn = m_controlBar && m_controlBar->Repeat()->isChecked() ? 1 : 0;
    if (chip::IsZr35(m_app.GetZRMode()) && m_app.GetContentsClass() == contents::kClass4) {
        for (int slot = 0; slot < 4; ++slot) Player().SendSlotRepeat(slot, g_repeatOn ? 0 : 1);
    } else {
        Player().SendRepeat(g_repeatOn);
    }
    const int connection = Player().GetConnectionType();
    if (connection >= TMidiOutCtrl::kMidiDevice && connection <= TMidiOutCtrl::kEngineType2) OnCtrlBarRewind();
}

// ---------------------------------------------------------------------------
// Tempo and time base

bool CFrameTransport::OnCtrlBarTempoDelta(int pos, int delta)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return false;
    const int tempo = doc->GetTempoTableValue(pos + delta);
    if (tempo == 0) return false;
    m_controlBar->Tempo()->setText(QString::number(unsigned(tempo)));
    doc->SetTempo(tempo);
    m_frame.UpdateEventViews();
    return true;
}

bool CFrameTransport::OnCtrlBarTimebaseDelta(int pos, int delta)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return false;
    if (chip::IsZr12(m_app.GetZRMode())) {
        static const int kMs[4] = {1, 2, 4, 5};
        const int index = pos + delta;
        if (index < 0 || index > 3) return false;
        if (!doc->SetTimebaseMs(kMs[index])) return false;
        const int tempoIndex = doc->GetTempoTableIndex(doc->GetTempo());
        m_controlBar->TempoUpDown()->SetPos(tempoIndex);
        m_controlBar->Tempo()->setText(QString::number(unsigned(doc->GetTempoTableValue(tempoIndex))));
        m_frame.UpdateEventViews();
        return true;
    }
    if (delta == 0) return false;
    int value = doc->GetTimebaseMicros() + delta;
    if (delta < 0 && value < 1) value = 1;
    OnCtrlBarTimebase(value);
    return false; // the edit shows the song's value; the up-down is hidden here
}

int CFrameTransport::OnCtrlBarTimebase(int value)
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return 0;
    const uint32_t d = doc->GetSetup().GetTimebase();
    const int64_t limit = d == 0 ? 16777215 : 16777215 / d;
    int64_t v = value < 0 ? 1 : value;
    if (v > limit) v = limit;
    doc->SetModified(0);
    const int old = doc->GetTimebaseMicros();
    if (v != old) {
        doc->SetTimebaseMicros(int(v));
        for (CMidiEvent* e : doc->EditMidiList()) {
            if (!IsTimebaseEvent(*e)) continue;
            uint64_t t = 0;
            if (d != 0) {
                t = uint64_t(d) * uint64_t(v);
            } else {
                const uint64_t ticks = old > 0 ? TimebaseEventValue(*e) / uint64_t(old) : 0;
                t = ticks * uint64_t(v);
                if (t > 0x0FFFFFFF && ticks > 0) {
                    v = int64_t(0x0FFFFFFF / ticks);
                    doc->SetTimebaseMicros(int(v));
                    t = 0x0FFFFFFF;
                }
            }
            WriteTimebaseEvent(*e, t);
        }
        for (CMidiEvent* e : doc->EditMidiList()) {
            if (e->m_length >= 6 && e->GetByte(0) == 0xFF && e->GetByte(1) == 0x51 && e->GetByte(2) == 0x03) {
                uint8_t* p = e->GetData();
                p[3] = uint8_t(v >> 16);
                p[4] = uint8_t(v >> 8);
                p[5] = uint8_t(v);
                break;
            }
        }
    }
    m_frame.UpdateEventViews();
    m_frame.UpdateControlBar();
    return 1;
}

// ---------------------------------------------------------------------------
// Sections, key and tempo control, FMM mode

void CFrameTransport::OnCtrlBarSection()
{
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    const ContentsClass cc = m_app.GetContentsClass();
    const int section = GetSelectedSection();
    if (cc == contents::kClass2 || cc == contents::kClass3 || cc == contents::kClass4 || cc == contents::kClass5 ||
        cc == contents::kClass8) {
        Player().SendPlayMark(uint32_t(doc->GetMarkerTimeMs(0, 1)));
        Player().SendPlayEndPoint(uint32_t(doc->GetSectionLengthMs(0, 1, 0)));
        Player().SendPlayMark(uint32_t(doc->GetMarkerTimeMs(section, 1)));
        Player().SendPlayEndPoint(uint32_t(doc->GetSectionLengthMs(section, 1, 0)));
    }
    SetPositionEditRange(doc->GetMarkerTimeMs(section, 0), doc->GetSectionLengthMs(section, 0, 0));
    if (m_app.GetProfileValue(kOutputFormat) <= 5) {
        Player().SendSeek(0, 0);
        Player().SetPosition(SectionStartMs());
    }
    OnCtrlBarRewind();
}

void CFrameTransport::OnCtrlBarOverallPartial()
{
    ResendDeviceProfile();
    if (CZR1Doc* doc = m_app.GetDocument()) {
        const int section = GetSelectedSection();
        SetPositionEditRange(doc->GetMarkerTimeMs(section, 0), doc->GetSectionLengthMs(section, 0, 0));
    }
}

void CFrameTransport::OnCtrlBarKeyControl() { Player().SendKeyControl(GetKeyControlValue()); }

void CFrameTransport::OnCtrlBarTempoControl() { Player().SendTempoControl(GetTempoControlValue()); }

// The FMM mode on or off with all it brings, the same whichever way it is
// chosen (command 32791 or the ZR-1 Preference dialog).
void CFrameTransport::SetFMMMode(bool on)
{
    if (on == m_bFmmMode) return;
    m_bFmmMode = on;
    m_app.WriteProfileInt(kSectionSetting, "FMMMode", on ? 1 : 0);
    if (m_controlBar) m_controlBar->Section()->setCurrentIndex(0);
    if (CZR1Doc* doc = m_app.GetDocument()) {
        for (int kind = 0; kind < kMarkerKinds; ++kind)
            if (doc->GetMarkerPoint(kind) != -1) doc->SetMarkerPoint(kind, -1, 1);
        // The event list validated for the mode: FMM keeps no mark and no
        // program change after a channel's first note.
        doc->ValidateMidiList(0);
        doc->SetModified(0);
    }
    m_frame.UpdateEventViews();
    m_frame.UpdateControlBar();
}

void CFrameTransport::OnToggleOverallOnly() { SetFMMMode(!m_bFmmMode); }

// ---------------------------------------------------------------------------
// The board poll and the notifications

void CFrameTransport::EnableBoardPoll(bool on)
{
    m_pBoardPoll.reset();
    if (!on) return;
    CBoardPollThread::Reads reads;
    reads.status = [this] { return m_app.IsBoardAlive(); };
    reads.counter = [this](int& value) {
        if (!m_app.ReadBoardCounter(value)) return false;
        m_boardPosition = value;
        return true;
    };
    m_pBoardPoll = std::make_unique<CBoardPollThread>(300000, std::move(reads), &m_frame);
}

bool CFrameTransport::IsBoardPollRunning() const { return m_pBoardPoll && m_pBoardPoll->IsRunning(); }

void CFrameTransport::OnPlayerNotify(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    switch (message) {
    case WM_PLAY_MESSAGE:
        m_app.AppMessageBoxWithReason(int(wParam), int(lParam));
        // The worker that could not play has ended: the transport rests.
        if (IsStopped()) OnCtrlBarStop();
        return;
    case WM_COMMAND: m_frame.Router().Execute(int(wParam)); return;
    case WM_PLAY_ROUND:
        // The ZR-1 sequencer waits for what it plays its next round with,
        // read from the song here, on the song's own thread.
        Player().HandOverRound();
        return;
    case WM_BOARD_POLL:
    case WM_PLAY_END:
    case WM_PLAY_TICK:
    case WM_PLAY_PROGRESS: break;
    default: return;
    }
    if (m_app.GetBoardLink()) {
        OnBoardPoll(wParam, lParam);
        return;
    }
    const bool hasSource = (m_app.GetDocument() != nullptr) || m_frame.GetWindow(WindowKind::kDirectPlay) || m_frame.GetWindow(WindowKind::kFileList);
    switch (wParam) {
    case kPlayTickCode:
        if (!hasSource) {
            OnCtrlBarStop();
            return;
        }
        OnPlayTick();
        return;
    case kPlayEndCode: OnPlayEnd(); return;
    case kPlayProgressCode:
        // The position notices are coalesced: one waiting at most, dropped.
        if (hasSource) m_frame.RemovePosted(&m_frame, WM_PLAY_PROGRESS);
        return;
    default:
        // The board's poll thread ended without a link: it is gone.
        if (message == WM_BOARD_POLL && wParam == 0 && m_pBoardPoll && !m_pBoardPoll->IsRunning()) m_pBoardPoll.reset();
        return;
    }
}

void CFrameTransport::OnBoardPoll(uintptr_t code, intptr_t lParam)
{
    if (code == 0) {
        // The board is lost: the song is offered for saving before the end.
        m_app.EndAfterDeviceFailure(msg::kExitUnexpected);
        return;
    }
    if (code != 1) return;
    if (lParam == 0 || !(m_app.GetDocument() != nullptr)) {
        OnCtrlBarStop();
        return;
    }
    g_notifyBusy = 1;
    g_playPosition = int(m_boardPosition);
    m_bPlayTracking = true;
    m_frame.UpdateEventViews();
    m_frame.UpdateControlBar();
    PaintPendingNow(m_frame);
    g_notifyBusy = 0;
}

void CFrameTransport::OnPlayTick()
{
    if (g_notifyBusy) return;
    g_notifyBusy = 1;
    CZR1Doc* doc = m_app.GetDocument();
    const ChipMode mode = m_app.GetZRMode();
    const ContentsClass cc = m_app.GetContentsClass();
    auto documentTerms = [doc] { return doc ? doc->GetMarkerTimeMs(0, 0) + doc->GetStartOffsetMs() : 0; };
    if (chip::IsZr35(mode)) {
        uint32_t position = 0;
        uint8_t a = 0, b = 0, c = 0;
        if (Player().QueryPlayPosition(&position, &a, &b, &c)) {
            int ms = int(position);
            if (mode == chip::kZr5 || cc == contents::kClass4 || cc == contents::kClass6 || !IsFileListActive())
                ms += documentTerms();
            g_playPosition = ms;
        }
    } else {
        g_playPosition = Player().GetPosition();
    }
    // The views follow the position while playback runs; list views keep
    // their rows until the stop.
    m_bPlayTracking = true;
    m_frame.UpdateEventViews();
    m_frame.UpdateControlBar();
    PaintPendingNow(m_frame);
    g_notifyBusy = 0;
}

void CFrameTransport::OnPlayEnd()
{
    // An engine that already rests has nothing to repeat: its play ended by
    // itself (the ZR-1 sequencer ends so when repeat was off as it finished)
    // and ends as Stop does.
    if (!g_repeatOn || IsStopped()) {
        OnCtrlBarStop();
        return;
    }
    if ((m_app.GetDocument() != nullptr)) Player().RequestResync(1, SectionStartMs());
}

void CFrameTransport::SetPlayImageLoaded(bool loaded)
{
    m_bPlayImageLoaded = loaded;
    if (!loaded) g_fileImageLoaded = 0;
}
