#pragma once
#include "core/services/modes.h"

#include <QWidget>

#include <array>
#include <cstdint>

class CKwtApp;
class CScoreView;
class CUpDownButtons;
class QLineEdit;
class QPushButton;

// Control ids of the Score Window's control panel.
namespace ctl {
inline constexpr int kPanelPianoRoll = 1364;
inline constexpr int kPanelEventList = 1359;
inline constexpr int kPanelTextScore = 1366;
inline constexpr int kPanelFromMeasure = 1360;
inline constexpr int kPanelFromBeat = 1355;
inline constexpr int kPanelFromSub = 1367;
inline constexpr int kPanelToMeasure = 1361;
inline constexpr int kPanelToBeat = 1356;
inline constexpr int kPanelToSub = 1368;
inline constexpr int kPanelFromMeasureSpin = 1362;
inline constexpr int kPanelFromBeatSpin = 1357;
inline constexpr int kPanelFromSubSpin = 1369;
inline constexpr int kPanelToMeasureSpin = 1363;
inline constexpr int kPanelToBeatSpin = 1358;
inline constexpr int kPanelToSubSpin = 1370;
inline constexpr int kPanelSet = 1365;
inline constexpr int kPanelOk = 1;
inline constexpr int kPanelNg = 2;
} // namespace ctl

// The tick of a measure/beat/sub triple of the panel: 120 ticks a measure,
// 24 a beat, whatever the song's division.
inline int PanelTick(int measure, int beat, int sub) { return sub + 24 * (beat + 5 * measure) - 144; }

// The Score Window's control panel (the strip at the top of its view): the
// buttons that open the Piano Roll, the Event List and the Text Score, and
// the play range in measures, beats and subs with Set (OK) and NG.
class CScoreCtrlDlg : public QWidget {
    Q_OBJECT
public:
    CScoreCtrlDlg(CKwtApp& app, CScoreView& owner, QWidget* parent = nullptr);

    // The six fields: From measure, beat, sub, To measure, beat, sub.
    enum Field { kFromMeasure, kFromBeat, kFromSub, kToMeasure, kToBeat, kToSub, kFieldCount };
    QLineEdit* Edit(Field field) const { return m_edits[std::size_t(field)]; }

    // Set and OK: the fields' range becomes the play range.
    void OnSet();
    // NG: the play range is cleared.
    void OnNg();
    void OnPianoRoll();
    void OnEventList();
    void OnTextScore();

    // The fields' spin ranges as the panel starts them; the view's refresh
    // puts the subs' back to 0..23.
    void ResetSubSpins();
    // Set is enabled exactly while nothing plays.
    void UpdateSetButton();
    // The TextScore button follows the chip mode (chip mode 1 only).
    void SetChipMode(ChipMode mode);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Spin {
        CUpDownButtons* buttons = nullptr;
        int min = 0;
        int max = 0;
    };
    // Reads and checks the fields (measures 1..999, beats 1..4, subs 0..23);
    // false after the range message, with the focus on the failing field.
    bool ReadFields(std::array<int, kFieldCount>& values);
    void WriteFields(const std::array<int, kFieldCount>& values);

    CKwtApp& m_app;
    CScoreView& m_owner;
    std::array<QLineEdit*, kFieldCount> m_edits{};
    std::array<Spin, kFieldCount> m_spins{};
    QPushButton* m_textScore = nullptr;
    QPushButton* m_set = nullptr;
};
