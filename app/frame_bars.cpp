// The main frame's report bar and its blink, the density report bar, the
// LED/MTR bar, the contents information bar and the bars' view toggles.
#include "app/frame_bars.h"

#include "app/blink_edit.h"
#include "app/command_ids.h"
#include "app/contents_info_bar.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/led_mtr_bar.h"
#include "app/main_frame.h"
#include "app/profile_values.h"
#include "app/report_bar.h"
#include "app/string_table.h"
#include "core/document/contents_info.h"
#include "core/services/modes.h"
#include "core/document/zr1_doc.h"
#include "playback/midi_out_ctrl.h"
#include "strings/string_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolBar>

using namespace settings;

namespace {

// The two classes for which UpdateReportBar may show the extra Java figure.
bool BarsMelodyPair(ContentsClass cc) { return cc == contents::kClass1 || cc == contents::kClass7; }

// The contents classes whose density figures are checked against the limits.
bool BarsChecksDensity(ContentsClass cc)
{
    return cc == contents::kClass1 || cc == contents::kClass2 || cc == contents::kClass3 || cc == contents::kClass8;
}

// Both limits are compared with "greater than": an average density of 500 does not blink, 501
// does.
inline constexpr int kBarsAdLimit = 500;
inline constexpr int kBarsMdLimit = 1000;
// Each tick flips the phase, so one full on and off cycle takes two intervals, 1000 ms.
inline constexpr int kBarsReportBlinkMs = 500;
// Both defaults apply in UpdateContentsInfoBar as long as the profile holds no status; the first
// click on the bar stores both.
inline constexpr int kBarsDefaultCopyStatus = 253;
inline constexpr int kBarsDefaultEditStatus = 128;

// The new layout installs itself on the panel, so the panel must not have a layout yet.
void PutBarContent(QWidget* panel, QWidget* content)
{
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
}

} // namespace

// Fills one panel and keeps pointers to its controls in members. Those pointers are null until
// their panel has been made, which is why the update methods test them first. A bar without a case
// here gets no content.
void CFrameBars::CreatePanel(DialogBar bar, QWidget* panel)
{
    switch (bar) {
    case DialogBar::kReport:
        m_reportBar = new CReportBar(panel);
        PutBarContent(panel, m_reportBar);
        // The timer is only prepared here. UpdateReportBar starts it once a RAM size goes over its
        // limit, and StopReportBlinkTimer stops it.
        m_reportTimer = new QTimer(&m_frame);
        m_reportTimer->setInterval(kBarsReportBlinkMs);
        QObject::connect(m_reportTimer, &QTimer::timeout, &m_frame, [this] { OnReportBarTimer(); });
        break;
    case DialogBar::kDensityReport: {
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(2, 0, 2, 0);
        const int ids[3] = {ctl::kDensityAd, ctl::kDensityMd, ctl::kDensityMdp};
        for (int n = 0; n < 3; ++n) {
            auto* edit = new CBlinkEdit(panel);
            edit->setFocusPolicy(Qt::NoFocus);
            edit->setMinimumWidth(110);
            SetCtrlId(edit, ids[n]);
            layout->addWidget(edit);
            // The slot is the position in ids, and GetDensityEdit computes the same slot from the
            // id, so the order of the two must agree.
            m_densityEdits[std::size_t(n)] = edit;
        }
        m_densityStm = new QLineEdit(panel);
        m_densityStm->setReadOnly(true);
        m_densityStm->setFocusPolicy(Qt::NoFocus);
        m_densityStm->setMinimumWidth(110);
        SetCtrlId(m_densityStm, ctl::kDensityStm);
        layout->addWidget(m_densityStm);
        break;
    }
    case DialogBar::kLedMtr:
        m_ledMtrBar = new CLedMtrBar(panel);
        PutBarContent(panel, m_ledMtrBar);
        // The stored choices are put in before the handler is set, so restoring them does not run
        // OnLedMtrBarBlink, which would write them back to the profile and send them to the MIDI
        // output.
        m_ledMtrBar->LedBlink()->setCurrentIndex(m_app.GetProfileValue(kBlinkLED));
        m_ledMtrBar->MtrBlink()->setCurrentIndex(m_app.GetProfileValue(kBlinkMTR));
        m_ledMtrBar->SetBlinkHandler([this] { OnLedMtrBarBlink(); });
        break;
    case DialogBar::kContentsInfo:
        m_contentsInfoBar = new CContentsInfoBar(panel);
        PutBarContent(panel, m_contentsInfoBar);
        m_contentsInfoBar->SetClickHandler([this] { OnContentsInfoBarClick(); });
        UpdateContentsInfoBar();
        break;
    default: break;
    }
}

void CFrameBars::BuildCommands()
{
    using namespace cmd;
    CCommandMap& commands = m_frame.Commands();
    const std::pair<int, DialogBar> toggles[] = {
        {kViewControlBar, DialogBar::kControl},         {kViewReportBar, DialogBar::kReport},
        {kViewVolumeBar, DialogBar::kVolume},           {kViewDensityReportBar, DialogBar::kDensityReport},
        {kViewZr5sControlBar, DialogBar::kZr5sControl}, {kViewLedMtrBar, DialogBar::kLedMtr},
        {kViewPreferenceBar, DialogBar::kPreference},   {kViewGvBar, DialogBar::kGv},
        {kViewContentsInfoBar, DialogBar::kContentsInfo}};
    for (const auto& toggle : toggles) {
        // Plain copies for the lambdas: clang 14 cannot capture a structured
        // binding.
        const int id = toggle.first;
        const DialogBar which = toggle.second;
        commands.On(id, [this, which] {
            // The bar is looked up at each call rather than when the command is registered, so a
            // bar that does not exist yet is simply ignored, and its menu entry is disabled by the
            // update handler below.
            QToolBar* bar = m_frame.Bar(which);
            if (!bar) return;
            // A floating bar is docked at the top first.
            if (bar->isFloating()) m_frame.addToolBar(Qt::TopToolBarArea, bar);
            bar->setVisible(!bar->isVisible());
        });
        commands.OnUpdate(id, [this, which](CCmdUI& ui) {
            QToolBar* bar = m_frame.Bar(which);
            ui.Enable(bar != nullptr);
            ui.SetCheck(bar && bar->isVisible());
        });
    }
    // The contents-information buttons: each turns its flag over.
    for (int id = ctl::kInfoCopyEdit; id <= ctl::kInfoEditTrans; ++id) {
        commands.On(id, [this, id] {
            if (!m_contentsInfoBar) return;
            QCheckBox* box = m_contentsInfoBar->Button(id);
            // Signals are held back while the box changes, so the click handler does not also run
            // through the box; it is called once by hand below, after the new state is in place
            // for it to read.
            const QSignalBlocker block(box);
            box->setChecked(!box->isChecked());
            OnContentsInfoBarClick();
        });
        commands.OnUpdate(id, [this, id](CCmdUI& ui) {
            ui.Enable(m_contentsInfoBar != nullptr);
            ui.SetCheck(m_contentsInfoBar && m_contentsInfoBar->Button(id)->isChecked());
        });
    }
}

CBlinkEdit* CFrameBars::GetDensityEdit(int id) const
{
    // Relies on the three control ids following one another in the order AD, MD, MDP: kDensityAd +
    // 2 gives slot 2. Any other id gives null, and so does a slot whose panel has not been made.
    const int n = id - ctl::kDensityAd;
    return n >= 0 && n < 3 ? m_densityEdits[std::size_t(n)] : nullptr;
}

// ---------------------------------------------------------------------------
// The song's figures, the last steps of the control bar's refresh.

void CFrameBars::UpdateSongFigures()
{
    // The document may be null throughout: the panes then show their labels alone, so no figure of
    // a closed song stays behind.
    CZR1Doc* doc = m_app.GetDocument();
    // 7. Without a song nothing blinks.
    if (!doc) {
        for (CBlinkEdit* edit : m_densityEdits)
            if (edit) edit->StopBlink();
        StopReportBlinkTimer();
    }
    // 8. The song's length and size in the status bar, and its densities.
    if (QLabel* pane = m_frame.StatusPane(ctl::kPaneTotalLength)) {
        QString text = DlgText(str::kPaneTotalLength);
        if (doc) text += QString::fromStdString(doc->GetLengthText());
        pane->setText(text);
    }
    UpdateDensityReportBar();
    if (QLabel* pane = m_frame.StatusPane(ctl::kPaneSize)) {
        QString text = DlgText(str::kPaneSize);
        // A size of 0 counts as not known and leaves the label alone.
        if (doc && doc->GetOutputSize() != 0) text += QString::number(doc->GetOutputSize());
        pane->setText(text);
    }
    // The chip mode the program is in, which a chip-mode switch changes.
    if (QLabel* pane = m_frame.StatusPane(ctl::kPaneChip)) pane->setText(QStringLiteral("ZR-%1").arg(chip::NumberOf(m_app.GetZRMode())));
}

// ---------------------------------------------------------------------------
// The report bar

void CFrameBars::UpdateReportBar()
{
    // Rewrites the RAM figures and decides whether they must blink. Class 4 checks each of the
    // four parts against the limit, other classes check the song as a whole. It runs on refreshes
    // and also at the end of each blink step, so it must not call BlinkReportBar itself.
    if (!m_reportBar) return;
    CZR1Doc* doc = m_app.GetDocument();
    const ContentsClass cc = m_app.GetContentsClass();
    const int maker = m_app.GetMakerID();
    // All three conditions must hold: one of the two melody classes, maker 2 or 5, and ZR-5 mode.
    const bool java = BarsMelodyPair(cc) && (maker == 2 || maker == 5) && m_app.GetZRMode() == chip::kZr5;
    m_reportBar->RsJava()->setVisible(java);

    bool over = false;
    if (cc == contents::kClass4) {
        const int partTexts[4] = {str::kReportPart1, str::kReportPart2, str::kReportPart3, str::kReportPart4};
        // The 0 without a song is never compared, because sizes are read only when there is a
        // document.
        const int limit = doc ? doc->GetRamLimit() : 0;
        for (int part = 1; part <= 4; ++part) {
            QString text = DlgText(partTexts[part - 1]);
            if (doc) {
                const int size = doc->GetPartRamSize(part);
                text += QString::number(unsigned(size));
                const bool partOver = size > limit;
                // The part word carries the result to BlinkReportBar, which blinks just the parts
                // whose word is not 0. With a limit of 1000, a part of 1000 gets 0 and one of 1001
                // gets 1.
                doc->SetPartWord(partOver ? 1 : 0, part);
                over = over || partOver;
            }
            m_reportBar->Item(part)->setText(text);
            m_reportBar->Item(part)->show();
        }
        // Blinking is cleared here only when no part is over. If some still are, the next blink
        // step sets each part by its own word.
        if (!over)
            for (int part = 1; part <= 4; ++part) m_reportBar->SetPartBlink(false, part);
    } else {
        // Item 1 serves both layouts: part 1 for class 4, the whole song's figure otherwise. So
        // only items 2 to 4 are hidden.
        for (int part = 2; part <= 4; ++part) m_reportBar->Item(part)->hide();
        QString text = DlgText(str::kReportRs);
        if (doc) {
            const int size = doc->GetUsedRamSize();
            text += QString::number(unsigned(size));
            over = size > doc->GetRamLimit();
        }
        m_reportBar->Item(1)->setText(text);
        if (!over) m_reportBar->SetBlink(false);
    }
    if (over) {
        // Starting a running QTimer restarts its interval, so without the isActive test frequent
        // refreshes could keep putting off the next tick.
        if (m_reportTimer && !m_reportTimer->isActive()) m_reportTimer->start();
        m_bReportBlinking = true;
    } else {
        // The timer keeps running here. With the flag down, its ticks only flip the phase and
        // leave the bar alone.
        m_bReportBlinking = false;
    }
    if (java) {
        QString text = DlgText(str::kReportRsJava);
        // The figure for Java is the one the melody converter reported when
        // it last converted the song.
        if (doc) text += QString::number(unsigned(doc->GetConverterReportWord()));
        m_reportBar->RsJava()->setText(text);
    }
}

void CFrameBars::OnReportBarTimer()
{
    // The bar is drawn with the current phase before the phase turns over. The phase turns even
    // while nothing blinks, so a new blink may begin with either one.
    if (m_bReportBlinking) BlinkReportBar(m_bReportBlinkPhase);
    m_bReportBlinkPhase = !m_bReportBlinkPhase;
}

bool CFrameBars::IsReportBlinkTimerRunning() const
{
    return m_reportTimer && m_reportTimer->isActive();
}

void CFrameBars::StopReportBlinkTimer()
{
    // The flag goes down together with the timer, so the two agree until UpdateReportBar finds a
    // size over its limit again.
    if (m_reportTimer) m_reportTimer->stop();
    m_bReportBlinking = false;
    if (m_reportBar)
        for (int part = 1; part <= 4; ++part) m_reportBar->SetPartBlink(false, part);
}

void CFrameBars::BlinkReportBar(bool phase)
{
    // In chip modes that IsZr35 does not accept, a tick changes nothing on the bar, even if a size
    // is over its limit.
    if (!m_reportBar || !chip::IsZr35(m_app.GetZRMode())) return;
    CZR1Doc* doc = m_app.GetDocument();
    if (m_app.GetContentsClass() == contents::kClass4) {
        // In the off phase the blink of all four parts is switched off; in the on phase it is
        // switched on only for parts that UpdateReportBar marked as over the limit.
        for (int part = 1; part <= 4; ++part)
            m_reportBar->SetPartBlink(phase && doc && doc->GetPartWord(part) != 0, part);
    } else {
        m_reportBar->SetBlink(phase);
    }
    // Measures the sizes again after each step, so a song that has come to fit since then has its
    // blink cleared and the flag lowered at once.
    UpdateReportBar();
}

// ---------------------------------------------------------------------------
// The density report bar

void CFrameBars::UpdateDensityReportBar()
{
    // CreatePanel makes the stream-rate field after the three density edits, so once it exists the
    // edits do too. That is why the GetDensityEdit results below are used without a null test.
    if (!m_frame.Bar(DialogBar::kDensityReport) || !m_densityStm) return;
    CZR1Doc* doc = m_app.GetDocument();
    const ContentsClass cc = m_app.GetContentsClass();
    // 1. The stream-PCM rate.
    if (cc == contents::kClass1 || cc == contents::kClass4 || cc == contents::kClass6 || cc == contents::kClass7) {
        m_densityStm->hide();
    } else {
        m_densityStm->show();
        QString text = DlgText(str::kPaneStreamRate);
        // A peak rate of -1 means there is none to show; 0 is shown as a figure.
        if (doc && doc->GetStmPeakRate() != -1) text += QString::number(doc->GetStmPeakRate());
        m_densityStm->setText(text);
    }
    // 2 to 4. AD, MD and MDP, or "Error".
    const bool figures = doc && doc->IsDensityValid();
    // An error counts only for valid figures. Without them the fields show bare labels, and the
    // zeros passed as values below are never displayed.
    const bool error = figures && doc->IsDensityError();
    const bool checks = BarsChecksDensity(cc);
    auto show = [&](int id, int label, int value) {
        QString text = DlgText(label);
        if (figures) text += error ? DlgText(str::kDensityError) : QString::number(value);
        GetDensityEdit(id)->setText(text);
    };
    CBlinkEdit* ad = GetDensityEdit(ctl::kDensityAd);
    ad->StopBlink();
    show(ctl::kDensityAd, str::kPaneAverageDensity, figures ? doc->GetAverageDensity() : 0);
    if (figures && checks) {
        if (doc->GetAverageDensity() > kBarsAdLimit) ad->StartBlink();
        else ad->StopBlink();
    }
    show(ctl::kDensityMd, str::kPaneMaxDensity, figures ? doc->GetMaxDensity() : 0);
    show(ctl::kDensityMdp, str::kPaneMaxDensityPosition, figures ? doc->GetDensityFigure3() : 0);
    if (figures && checks) {
        // Both fields follow the maximum density; the value shown in MDP is not tested itself. A
        // maximum of 1001 makes the two blink together, 1000 stops both.
        for (int id : {ctl::kDensityMd, ctl::kDensityMdp}) {
            if (doc->GetMaxDensity() > kBarsMdLimit) GetDensityEdit(id)->StartBlink();
            else GetDensityEdit(id)->StopBlink();
        }
    }
}

// ---------------------------------------------------------------------------
// The LED/MTR bar

void CFrameBars::UpdateLedMtrBar()
{
    if (!m_ledMtrBar) return;
    if (m_frame.IsStopped()) {
        m_ledMtrBar->LedBlink()->setEnabled(true);
        m_ledMtrBar->MtrBlink()->setEnabled(true);
        m_ledMtrBar->SetLamps(false, false);
        return;
    }
    const int state = m_frame.GetMidiOutCtrl().GetEmuInfo(4);
    // Bit 0 drives the first lamp and bit 1 the second, so 2 lights only the second and 3 lights
    // both. A state outside 0 to 3 leaves the lamps as they were.
    if (state >= 0 && state <= 3) m_ledMtrBar->SetLamps(state & 1, state & 2);
}

void CFrameBars::OnLedMtrBarBlink()
{
    if (!m_ledMtrBar) return;
    const int led = m_ledMtrBar->LedBlink()->currentIndex();
    const int mtr = m_ledMtrBar->MtrBlink()->currentIndex();
    // Each choice is stored under the key CreatePanel restores it from, and is also sent to the
    // MIDI output right away, so it takes effect without a restart.
    m_app.WriteProfileInt(kSectionSetting, kBlinkLED.key, led);
    m_app.WriteProfileInt(kSectionSetting, kBlinkMTR.key, mtr);
    m_frame.GetMidiOutCtrl().SendBlinkLed(led);
    m_frame.GetMidiOutCtrl().SendBlinkMtr(mtr);
}

// ---------------------------------------------------------------------------
// The contents-information bar

void CFrameBars::UpdateContentsInfoBar()
{
    if (!m_contentsInfoBar) return;
    // The bar shows the statuses kept in the profile, not those of the open document.
    m_contentsInfoBar->Show(m_app.GetProfileInt(kSectionSetting, "CopyStatus", kBarsDefaultCopyStatus),
                            m_app.GetProfileInt(kSectionSetting, "EditStatus", kBarsDefaultEditStatus));
}

void CFrameBars::OnContentsInfoBarClick()
{
    if (!m_contentsInfoBar) return;
    const int copy = m_contentsInfoBar->GetCopyStatus();
    const int edit = m_contentsInfoBar->GetEditStatus();
    // The profile is written before the document is looked at, so a choice made without a song is
    // kept as well.
    m_app.WriteProfileInt(kSectionSetting, "CopyStatus", copy);
    m_app.WriteProfileInt(kSectionSetting, "EditStatus", edit);
    CZR1Doc* doc = m_app.GetDocument();
    if (!doc) return;
    CContentsInfo& info = doc->GetContentsInfo();
    bool changed = false;
    // Each status is compared before it is set, so the document is marked as modified only when a
    // click really changes one of its values. A click that brings the bar to what the song already
    // holds leaves the song unmodified.
    if (info.GetCopyStatus() != copy) {
        info.SetCopyStatus(uint8_t(copy));
        changed = true;
    }
    if (info.GetEditStatus() != edit) {
        info.SetEditStatus(uint8_t(edit));
        changed = true;
    }
    if (changed) doc->SetModified(1);
}
