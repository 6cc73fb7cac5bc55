#pragma once
#include <array>
#include <cstddef>

class CBlinkEdit;
class CContentsInfoBar;
class CKwtApp;
class CLedMtrBar;
class CMainFrame;
class CReportBar;
class QLineEdit;
class QTimer;
class QWidget;

// The dialog bars, by template id, in the order the frame creates them.
enum class DialogBar { kControl, kReport, kVolume, kDensityReport, kZr5sControl, kLedMtr, kPreference, kGv, kContentsInfo, kCount };
constexpr int kDialogBarCount = int(DialogBar::kCount);
int DialogBarTemplateId(DialogBar bar);

// The main frame's report bar and its blink, the density report bar, the
// LED/MTR bar and the contents-information bar, with the bars' view toggles:
// a part the frame owns, whose state is the widgets it made in the frame's
// bar panels. The frame keeps the names its callers use as forwarders.
// The part goes with the frame's members, before the frame's widgets, so it
// never outlives the widgets it points at.
class CFrameBars {
public:
    CFrameBars(CMainFrame& frame, CKwtApp& app) : m_frame(frame), m_app(app) {}
    CFrameBars(const CFrameBars&) = delete;
    CFrameBars& operator=(const CFrameBars&) = delete;

    // The content of a report, density report, LED/MTR or contents
    // information panel; the other bars' panels are not this part's.
    void CreatePanel(DialogBar bar, QWidget* panel);
    // The View menu's toggles of every dialog bar and the contents
    // information bar's buttons.
    void BuildCommands();
    // The control bar's refresh, after the other bars: without a song
    // nothing blinks; the song's length, size and densities.
    void UpdateSongFigures();

    CReportBar* GetReportBar() const { return m_reportBar; }
    CLedMtrBar* GetLedMtrBar() const { return m_ledMtrBar; }
    CContentsInfoBar* GetContentsInfoBar() const { return m_contentsInfoBar; }
    CBlinkEdit* GetDensityEdit(int id) const; // 2701, 2702, 2703
    QLineEdit* GetDensityStmEdit() const { return m_densityStm; }

    void UpdateReportBar();
    void UpdateDensityReportBar();
    // The report bar's blink: one tick of its 500 ms timer, and whether the
    // timer runs.
    void OnReportBarTimer();
    bool IsReportBlinkTimerRunning() const;
    bool IsReportBlinking() const { return m_bReportBlinking; }
    void BlinkReportBar(bool phase);
    void StopReportBlinkTimer();
    void UpdateLedMtrBar();
    void OnLedMtrBarBlink();
    void UpdateContentsInfoBar();
    void OnContentsInfoBarClick();

private:
    CMainFrame& m_frame;
    CKwtApp& m_app;
    CReportBar* m_reportBar = nullptr;
    CLedMtrBar* m_ledMtrBar = nullptr;
    CContentsInfoBar* m_contentsInfoBar = nullptr;
    std::array<CBlinkEdit*, 3> m_densityEdits{};
    QLineEdit* m_densityStm = nullptr;
    QTimer* m_reportTimer = nullptr;
    bool m_bReportBlinking = false;
    bool m_bReportBlinkPhase = false;
};
