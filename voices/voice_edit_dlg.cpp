/*
 * Runs a modal sheet of editor pages around one working copy of a voice and keeps the sound device
 * in step with it. SetVoice has to come before DoModal: it fills the voice copies and hands the
 * pages pointers to them, then DoModal checks the voice, switches the device to audition, sends
 * the channel setup and shows the first page. Tab clicks pass through SetActivePage, where the
 * page being left or the one being entered can refuse. The senders at the end reach the device
 * through SendableEngine, and uploads of voices and waves finish in AfterUpload, which can start a
 * reset and a resend.
 */
#include "voices/voice_edit_dlg.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"
#include "voices/voice_edit_ids.h"
#include "voices/voice_edit_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One RAM overflow recovery at a time in the process: an overflow while it
// runs only reports itself.
bool g_recoveringRamOverflow = false;

constexpr const char* kSetting = "Setting";
constexpr const char* kModeSetting = "ZR-3_ModeSetting";

} // namespace

// ---------------------------------------------------------------------------
// Construction

CZRxVoiceEditDlg::CZRxVoiceEditDlg(CKwtApp& app, int captionId, QWidget* parent, int startPage, IEditorHost* host)
    : QDialog(parent), m_app(app), m_host(host), m_active(startPage)
{
    SetCtrlId(this, ctl::kVoiceEditSheet);
    setWindowTitle(VoiceEditText(captionId));
    // Held in the sheet because SetVoice gives the pages pointers to these two bytes; the RAM
    // recovery reads the volume back from here.
    m_auditionMv = std::uint8_t(app.GetAuditionVolume());
    m_auditionVelocity = std::uint8_t(app.GetAuditionVelocity());
    m_resetDevice = [this] { m_app.ConfirmResetDevice(false, false); };

    m_ok = new QPushButton(VoiceEditText(str::kVoiceEditOk), this);
    m_cancel = new QPushButton(VoiceEditText(str::kVoiceEditCancel), this);
    SetCtrlId(m_ok, ctl::kOk);
    SetCtrlId(m_cancel, ctl::kCancel);
    // Return never closes the sheet: no button takes it.
    for (QPushButton* button : {m_ok, m_cancel}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(m_ok, &QPushButton::clicked, this, [this] { OnOk(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // After the buttons: a search by id meets the sheet's OK and Cancel
    // before the controls of the pages.
    m_tabs = new QTabWidget(this);
    SetCtrlId(m_tabs, ctl::kVoiceEditTabs);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    const ChipMode mode = app.GetZRMode();
    const ContentsClass contentsClass = app.GetContentsClass();
    if (chip::IsZr35(mode)) {
        AddPage(VoiceEditPageKind::kFm);
        // In class 6 the sheet has the FM page alone whatever the mode; in class 4 that holds for
        // kZr3, while kZr5 still gets the PCM page but no AL page.
        const bool fmOnly = contentsClass == contents::kClass6 || (mode == chip::kZr3 && contentsClass == contents::kClass4);
        if (!fmOnly) AddPage(VoiceEditPageKind::kPcm);
        if (mode == chip::kZr5 && contents::IsClass1To8(contentsClass) && contentsClass != contents::kClass4 && contentsClass != contents::kClass6)
            AddPage(VoiceEditPageKind::kAl);
    }
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CZRxVoiceEditDlg::~CZRxVoiceEditDlg()
{
    // Deleting a page takes its tab out and can emit currentChanged, which would run OnTabChanged
    // on pages that are being destroyed.
    disconnect(m_tabs, nullptr, this, nullptr);
    // The device leaves audition with the song's level, and the next Play
    // loads the song again.
    VoiceEditSendMasterVolume(m_app.GetMasterVolume());
    if (CZR1Doc* doc = m_app.GetDocument()) doc->SetModified(2);
    if (m_host) m_host->DropPlayImage();
    if (qApp) qApp->removeEventFilter(this);
    // The pages go with the tab widget (AL, PCM, FM in reverse order).
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) delete *it;
    m_pages.clear();
}

void CZRxVoiceEditDlg::AddPage(VoiceEditPageKind kind)
{
    CVoiceEditPage* page = MakeVoiceEditPage(kind, *this);
    if (!page) return;
    m_pages.push_back(page);
    // The first tab added to an empty tab widget becomes current and emits currentChanged;
    // blocked, so that no page is activated before ShowStartPage.
    const QSignalBlocker block(m_tabs);
    m_tabs->addTab(page, VoiceEditText(page->TitleId()));
}

// Takes a page out of both the tabs and m_pages, then deletes it. The page's index must be looked
// up before the delete. If m_active now points past the end it falls back to the first page: with
// three pages and m_active 2, two remain and m_active becomes 0.
void CZRxVoiceEditDlg::RemovePage(VoiceEditPageKind kind)
{
    CVoiceEditPage* page = FindPage(kind);
    if (!page) return;
    const QSignalBlocker block(m_tabs);
    m_tabs->removeTab(m_tabs->indexOf(page));
    m_pages.erase(m_pages.begin() + IndexOf(page));
    delete page;
    if (m_active >= GetPageCount()) m_active = 0;
}

CVoiceEditPage* CZRxVoiceEditDlg::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[std::size_t(index)] : nullptr;
}

CVoiceEditPage* CZRxVoiceEditDlg::FindPage(VoiceEditPageKind kind) const
{
    for (CVoiceEditPage* page : m_pages)
        if (page->Kind() == kind) return page;
    return nullptr;
}

int CZRxVoiceEditDlg::IndexOf(const CVoiceEditPage* page) const
{
    for (int n = 0; n < GetPageCount(); ++n)
        if (m_pages[std::size_t(n)] == page) return n;
    return -1;
}

TMidiOutCtrl* CZRxVoiceEditDlg::Engine() const { return m_host ? m_host->HostEngine() : nullptr; }

int CZRxVoiceEditDlg::GetModeSetting() const { return m_app.GetProfileInt(kSetting, kModeSetting, 0); }

// ---------------------------------------------------------------------------
// The voice

int CZRxVoiceEditDlg::SetVoice(const CVoiceItem& voice, int source, int shareMode)
{
    m_source = source;
    m_bankMsb = int(voice.GetBankMSB() & 0xFF);
    m_bankLsb = int(voice.GetBankLSB() & 0xFF);
    m_program = int(voice.GetProgram() & 0xFF);
    m_userVoice = voice.IsUserVoice() ? 1 : 0;
    m_startVoice.Assign(voice);
    m_editVoice.Assign(voice);

    VoiceEditContext context;
    context.startVoice = &m_startVoice;
    context.editVoice = &m_editVoice;
    context.source = source;
    context.userVoice = m_userVoice;
    context.mv = &m_auditionMv;
    context.velocity = &m_auditionVelocity;
    for (CVoiceEditPage* page : m_pages) page->SetContext(context);
    m_alShareMode = shareMode;

    // Mode setting 2 drops the AL page. With 0 or 1 it stays unless the source is 2, where the
    // document must exist and report the voice number as IsGvOnlyVoice. Other settings keep it.
    if (FindPage(VoiceEditPageKind::kAl)) {
        const int modeSetting = GetModeSetting();
        bool keep = true;
        if (modeSetting == 0 || modeSetting == 1) {
            if (source == 2) {
                const CZR1Doc* doc = m_app.GetDocument();
                keep = doc && doc->IsGvOnlyVoice(int(voice.GetVoiceNo()));
            }
        } else if (modeSetting == 2) {
            keep = false;
        }
        if (!keep) RemovePage(VoiceEditPageKind::kAl);
    }
    return 1;
}

// Tells whether the voice cannot be edited here. A missing engine is no reason to refuse, but a
// busy one is. Drum voices pass for notes 13 to 91: 12 and 92 are themselves refused.
bool CZRxVoiceEditDlg::IsRefused() const
{
    if (const TMidiOutCtrl* engine = Engine(); engine && engine->IsBusy()) return true;
    if (m_bankMsb == 0) return true;
    if (m_editVoice.IsPresetVoice()) return true;
    if (m_editVoice.IsDrumVoice() && (m_editVoice.GetNote() <= 12 || m_editVoice.GetNote() >= 92)) return true;
    if (GetModeSetting() == 2 && m_editVoice.IsAL()) return true;
    return false;
}

// Returns 1 when the sheet was accepted, and 2 both for Cancel and for a refused voice, in which
// case nothing was sent or shown.
int CZRxVoiceEditDlg::DoModal()
{
    if (IsRefused()) return 2;
    // Must precede the sends below, since it may reopen the device on another connection and they
    // go to the one open at that moment. Its result is ignored: the sheet opens even when there is
    // no audition.
    SetAudition(1);
    VoiceEditSendChannelSwitch(0, m_editVoice.IsAL() ? 1 : 0);
    VoiceEditSendBankSelect(0, m_bankMsb, m_bankLsb);
    VoiceEditSendProgramChange(0, m_program);
    SelectStartPage();
    ShowStartPage();
    // The sheet opens where the user left it last time.
    m_app.RestoreWindowPlacement(this, 0, x(), y(), 0, 0);
    const int result = exec() == QDialog::Accepted ? 1 : 2;
    m_app.SaveWindowPlacement(this);
    m_running = false;
    SetAudition(0);
    return result;
}

// ---------------------------------------------------------------------------
// Page switching

int CZRxVoiceEditDlg::SelectStartPage()
{
    const ContentsClass contentsClass = m_app.GetContentsClass();
    const bool pcm = m_startVoice.GetKind() == 1;
    CVoiceEditPage* fm = FindPage(VoiceEditPageKind::kFm);
    CVoiceEditPage* pcmPage = FindPage(VoiceEditPageKind::kPcm);
    CVoiceEditPage* al = FindPage(VoiceEditPageKind::kAl);
    CVoiceEditPage* target = nullptr;
    bool check = true;
    if (!contents::IsClass1To8(contentsClass)) {
        target = pcm && pcmPage ? pcmPage : fm;
        check = false;
    } else if (contentsClass == contents::kClass4) {
        target = pcm && pcmPage ? pcmPage : fm;
    } else if (contentsClass == contents::kClass6) {
        target = fm;
        check = !pcm;
    } else if (m_startVoice.IsAL() && al) {
        target = al;
        check = false;
    } else {
        // Also an AL voice whose AL page was removed: as in class 4.
        target = pcm && pcmPage ? pcmPage : fm;
    }
    // m_pages holds no null entry because AddPage drops them, so a null target gives -1 and ends
    // here.
    const int index = IndexOf(target);
    if (index < 0) return 0;
    return ActivatePage(index, check);
}

// With checkActive set, asking for the page that is already active does nothing and returns 0,
// provided the sheet is running or that page was shown before. Callers pass a valid index, because
// GetPage is dereferenced without a test.
int CZRxVoiceEditDlg::ActivatePage(int index, bool checkActive)
{
    if (checkActive && index == m_active && (m_running || GetPage(index)->WasShown())) return 0;
    if (!m_running) {
        // Before the sheet shows, the page is only chosen as the first one.
        m_active = index;
        return 1;
    }
    return SetActivePage(GetPage(index));
}

void CZRxVoiceEditDlg::ShowStartPage()
{
    CVoiceEditPage* page = GetActivePage();
    if (!page) return;
    {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_tabs->indexOf(page));
    }
    // Marks the page as seen before it is activated; OnOk and reject pass over pages without this
    // mark.
    page->SetShown();
    page->OnSetActive();
    // Set last, so that from here on ActivatePage switches pages for real instead of just noting
    // the index.
    m_running = true;
}

// Switches pages in a fixed order: the old page is asked to leave, the new one to enter, and
// m_active changes after both agree. After a tab click the tab widget has already moved, so a
// refusal has to put the old tab back. The signal blockers keep these corrections from coming back
// in through OnTabChanged.
int CZRxVoiceEditDlg::SetActivePage(CVoiceEditPage* page)
{
    const int index = IndexOf(page);
    if (index < 0) return 0;
    CVoiceEditPage* leaving = GetActivePage();
    if (page == leaving) return 1;
    if (leaving && !leaving->OnKillActive()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(m_tabs->indexOf(leaving));
        return 0;
    }
    page->SetShown();
    if (!page->OnSetActive()) {
        const QSignalBlocker block(m_tabs);
        m_tabs->setCurrentIndex(leaving ? m_tabs->indexOf(leaving) : 0);
        return 0;
    }
    m_active = index;
    const QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(m_tabs->indexOf(page));
    return 1;
}

void CZRxVoiceEditDlg::OnTabChanged(int index)
{
    auto* page = qobject_cast<CVoiceEditPage*>(m_tabs->widget(index));
    if (page) SetActivePage(page);
}

// Applies the pages in tab order and closes when all of the shown ones agree. The active page must
// first allow being left, which is where a wrong entry can hold the sheet open. Pages never shown
// are skipped.
void CZRxVoiceEditDlg::OnOk()
{
    CVoiceEditPage* active = GetActivePage();
    if (active && !active->OnKillActive()) return;
    for (CVoiceEditPage* page : m_pages) {
        if (!page->WasShown()) continue;
        if (!page->OnApply()) {
            if (page != active) {
                // Brings the page that failed to the front. SetActivePage is bypassed because the
                // active page has already had its OnKillActive above.
                m_active = IndexOf(page);
                const QSignalBlocker block(m_tabs);
                m_tabs->setCurrentIndex(m_tabs->indexOf(page));
                page->OnSetActive();
            }
            return;
        }
    }
    accept();
}

// Qt also comes here for Escape and for the window's close button, so the shown pages get their
// OnCancel on those ways out too.
void CZRxVoiceEditDlg::reject()
{
    for (CVoiceEditPage* page : m_pages)
        if (page->WasShown()) page->OnCancel();
    QDialog::reject();
}

// ---------------------------------------------------------------------------
// Keys: Return and Enter never reach a control of the sheet; the active page
// sees every other key first.

void CZRxVoiceEditDlg::showEvent(QShowEvent* event)
{
    // The filter sits on the application because keys are delivered to the focused control, not to
    // the sheet. It is installed just while the sheet is visible.
    qApp->installEventFilter(this);
    QDialog::showEvent(event);
}

void CZRxVoiceEditDlg::hideEvent(QHideEvent* event)
{
    qApp->removeEventFilter(this);
    QDialog::hideEvent(event);
}

bool CZRxVoiceEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf stops at window borders, so the open list of a combo box or a message box above
    // the sheet still gets its Return key.
    if (!widget || (widget != this && !isAncestorOf(widget))) return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return true;
    // Releases and shortcut overrides are not offered to the page. A press that a control ignores
    // is passed on by Qt to its parent and comes through here again, with the parent as watched,
    // unless the page took it.
    if (type == QEvent::KeyPress)
        if (CVoiceEditPage* page = GetActivePage(); page && page->PreTranslateKey(watched, key)) return true;
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Audition

int CZRxVoiceEditDlg::SetAudition(int on)
{
    TMidiOutCtrl* engine = Engine();
    IEditorHost* frame = m_host;
    if (on) {
        const ContentsClass contentsClass = m_app.GetContentsClass();
        const int maker = m_app.GetMakerID();
        if (!contents::IsClass1To8(contentsClass)) return 0;
        // Classes 1, 6 and 7 get audition with maker 2, 4 or 5 alone; the other classes from 1 to
        // 8 do not depend on the maker.
        if ((contentsClass == contents::kClass1 || contentsClass == contents::kClass6 || contentsClass == contents::kClass7) && maker != 2 && maker != 4 && maker != 5) return 0;
        if (!frame || !engine) return 0;
        // Transport Stop, synchronously, before the device is switched.
        if (!frame->CommandRouter().Execute(cmd::kTransportStop)) frame->StopPlayback();
        // Remembered for the closing call, which must restore this type and not the audition one:
        // 4 is running as 5 by then.
        m_savedConnection = engine->GetConnectionType();
        switch (m_savedConnection) {
        case 0:
        case 1:
        case 2: return 1;
        case 3:
            engine->GetSoundPlayer().Shutdown(1);
            return engine->OpenConnection(3);
        case 4:
            engine->GetSoundPlayer().Shutdown(1);
            return engine->OpenConnection(5);
        default: return 0;
        }
    }
    switch (m_savedConnection) {
    case 0:
    case 1:
    case 2: return 1;
    case 3:
    case 4: {
        if (!frame || !engine) return 0;
        engine->GetSoundPlayer().Shutdown(1);
        const int opened = engine->OpenConnection(m_savedConnection);
        // The volume bar is loaded again just after a successful reopen, while the document is
        // marked below whether it succeeded or not.
        if (opened == 1) frame->LoadVolumeBar(1);
        if (CZR1Doc* doc = m_app.GetDocument()) doc->SetModified(2);
        return opened;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Device operations

TMidiOutCtrl* CZRxVoiceEditDlg::SendableEngine() const
{
    TMidiOutCtrl* engine = Engine();
    if (!engine || engine->IsBusy()) return nullptr;
    const int type = engine->GetConnectionType();
    return type == TMidiOutCtrl::kMidiDevice || type == TMidiOutCtrl::kEngine ? engine : nullptr;
}

int CZRxVoiceEditDlg::VoiceEditSendAudition(int channel, int note, int velocity, int msb, int lsb, int program)
{
    TMidiOutCtrl* engine = SendableEngine();
    return engine ? engine->SendVoiceAudition(channel, note, velocity, msb, lsb, program) : 1;
}

int CZRxVoiceEditDlg::VoiceEditSendBankSelect(int channel, int msb, int lsb)
{
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendBankSelect(channel, msb, lsb);
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditSendProgramChange(int channel, int program)
{
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendProgramChange(channel, program);
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditSendMasterVolume(int value)
{
    // Keeps the low byte: 300 would be sent as 44.
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendMasterVolume(value & 0xFF);
    return 1;
}

// Checks for a RAM overflow after an upload, on a kEngine connection. The recovery uploads again
// and so comes back here; g_recoveringRamOverflow stops that from starting a second reset.
void CZRxVoiceEditDlg::AfterUpload()
{
    TMidiOutCtrl* engine = Engine();
    if (engine && engine->GetConnectionType() == TMidiOutCtrl::kEngine && !engine->GetSoundPlayer().IsRamAvailable())
        VoiceEditRecoverRamOverflow();
}

int CZRxVoiceEditDlg::VoiceEditSendVoice(const CVoiceItem& voice)
{
    TMidiOutCtrl* engine = SendableEngine();
    if (!engine) return 1;
    engine->SendVoice(voice, 0);
    AfterUpload();
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditFreeVoice(const CVoiceItem& voice)
{
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendFreeVoice(voice);
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditSendVoiceWave(const CVoiceItem& voice)
{
    TMidiOutCtrl* engine = SendableEngine();
    if (!engine) return 1;
    engine->SendVoiceWave(voice);
    AfterUpload();
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditDeleteVoiceWave(int waveNumber)
{
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendDeleteVoiceWave(waveNumber);
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditSendWaveTableData(int slot, const std::uint8_t* data, int size)
{
    // Connection 3 takes no wave table: nothing is sent.
    TMidiOutCtrl* engine = SendableEngine();
    if (!engine) return 1;
    engine->SendWaveTableData(slot, data, size);
    AfterUpload();
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditDeleteWaveTableData(int slot)
{
    if (TMidiOutCtrl* engine = SendableEngine()) engine->SendDeleteWaveTableData(slot);
    return 1;
}

int CZRxVoiceEditDlg::VoiceEditSendChannelSwitch(int channel, int on)
{
    if (m_app.GetZRMode() != chip::kZr5) return 1;
    TMidiOutCtrl* engine = SendableEngine();
    if (engine && engine->GetConnectionType() == TMidiOutCtrl::kEngine) engine->SendChannelSwitch(channel, on);
    return 1;
}

// Puts the basic waves back, from the voice library for source 1 and from the document for source
// 2. Other sources, a missing document and empty slots send nothing. A slot is deleted before its
// new data is sent.
void CZRxVoiceEditDlg::ResendBasicWaves()
{
    if (m_source != 1 && m_source != 2) return;
    CZR1Doc* doc = m_app.GetDocument();
    for (int slot = 0; slot < CVoiceLibrary::kBasicWaveSlots; ++slot) {
        const CNamedBlock* wave =
            m_source == 1 ? m_app.GetVoiceLibrary().GetBasicWave(slot) : doc ? doc->GetBasicWave(slot) : nullptr;
        if (!wave || wave->GetDataSize() == 0) continue;
        VoiceEditDeleteWaveTableData(slot);
        VoiceEditSendWaveTableData(slot, wave->GetData(), wave->GetDataSize());
    }
}

// Resets the device after an overflow and sends the edited voice's state again. If it overflows
// once more during the refill, this is reported and m_overflowReported makes later calls return
// without another reset, so a voice that cannot fit does not reset the device over and over.
int CZRxVoiceEditDlg::VoiceEditRecoverRamOverflow()
{
    if (g_recoveringRamOverflow) {
        // An overflow while the device is being refilled: said once.
        if (!m_overflowReported) {
            // Set before the message box, whose event loop could lead to another upload and a
            // second message.
            m_overflowReported = 1;
            m_app.AppMessageBox(msg::kRamOverflow);
        }
        return 1;
    }
    if (m_overflowReported) return 1;
    g_recoveringRamOverflow = true;
    m_app.AppMessageBox(msg::kRamOverflowReset);
    if (m_resetDevice) m_resetDevice();
    // The channel setup of DoModal is repeated along with the audition volume, and the voice and
    // its waves follow. The edited copy is sent, not the start voice, so changes made so far stay
    // audible.
    VoiceEditSendChannelSwitch(0, m_editVoice.IsAL() ? 1 : 0);
    VoiceEditSendMasterVolume(m_auditionMv);
    VoiceEditSendBankSelect(0, m_bankMsb, m_bankLsb);
    VoiceEditSendProgramChange(0, m_program);
    VoiceEditSendVoice(m_editVoice);
    VoiceEditSendVoiceWave(m_editVoice);
    ResendBasicWaves();
    g_recoveringRamOverflow = false;
    return 1;
}
