#pragma once
#include <QWidget>

#include <functional>

class CCommandRouter;
class CFloatEdit;
class CTimePositionEdit;
class ITimebaseSeekHost;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

// Control ids of the control bar (template 2006) and its first row.
namespace ctl {
inline constexpr int kCtrlBarRewind = 1388;
inline constexpr int kCtrlBarStop = 1391;
inline constexpr int kCtrlBarPlay = 1387;
inline constexpr int kCtrlBarRepeat = 1383;
inline constexpr int kCtrlBarPosition = 1397;
inline constexpr int kCtrlBarTempo = 1392;
inline constexpr int kCtrlBarTempoUpDown = 1393;
inline constexpr int kCtrlBarPhLabel = 2599;
inline constexpr int kCtrlBarSection = 1377;
inline constexpr int kCtrlBarOverallPartial = 2217;
inline constexpr int kCtrlBarTbLabel = 1394;
inline constexpr int kCtrlBarTimebase = 1395;
inline constexpr int kCtrlBarTimebaseUpDown = 1396;
inline constexpr int kCtrlBarTcLabel = 2555;
inline constexpr int kCtrlBarTempoControl = 2556;
inline constexpr int kCtrlBarKcLabel = 2238;
inline constexpr int kCtrlBarKeyControl = 2152;
} // namespace ctl

// An up-down control: a position in a range, moved by its two arrows. Each
// step first asks its owner (position, delta); the owner may refuse, and
// the position then stays as it was. An accepted step moves the position
// by the delta within the range.
class CUpDown : public QWidget {
    Q_OBJECT
public:
    explicit CUpDown(QWidget* parent = nullptr);
    void SetRange(int minimum, int maximum);
    int GetMinimum() const { return m_min; }
    int GetMaximum() const { return m_max; }
    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    // The owner's answer to a step: true lets it happen.
    void SetDeltaHandler(std::function<bool(int pos, int delta)> handler) { m_handler = std::move(handler); }
    // What a click on an arrow does (+1 up, -1 down).
    void Step(int delta);

private:
    int m_min = 0;
    int m_max = 100;
    int m_pos = 0;
    std::function<bool(int, int)> m_handler;
};

// The panel of the control bar: the transport buttons (on the router's
// actions of their commands), the play position, tempo and its up-down,
// the section and overall/partial boxes, the time base and its up-down,
// and the tempo-control and key-control boxes. It only holds the controls;
// the main frame fills and reads them.
class CControlBar : public QWidget {
    Q_OBJECT
public:
    CControlBar(CCommandRouter& router, ITimebaseSeekHost* host, QWidget* parent = nullptr);

    QToolButton* Rewind() const { return m_rewind; }
    QToolButton* Stop() const { return m_stop; }
    QToolButton* Play() const { return m_play; }
    QToolButton* Repeat() const { return m_repeat; }
    CTimePositionEdit* Position() const { return m_position; }
    QLineEdit* Tempo() const { return m_tempo; }
    CUpDown* TempoUpDown() const { return m_tempoUpDown; }
    QComboBox* Section() const { return m_section; }
    QComboBox* OverallPartial() const { return m_overallPartial; }
    CFloatEdit* Timebase() const { return m_timebase; }
    CUpDown* TimebaseUpDown() const { return m_timebaseUpDown; }
    QComboBox* TempoControl() const { return m_tempoControl; }
    QComboBox* KeyControl() const { return m_keyControl; }

private:
    QToolButton* AddButton(CCommandRouter& router, int id, int textId, int iconId, bool checkable);
    QLabel* AddLabel(int id, int textId);

    QToolButton* m_rewind = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_repeat = nullptr;
    CTimePositionEdit* m_position = nullptr;
    QLineEdit* m_tempo = nullptr;
    CUpDown* m_tempoUpDown = nullptr;
    QComboBox* m_section = nullptr;
    QComboBox* m_overallPartial = nullptr;
    CFloatEdit* m_timebase = nullptr;
    CUpDown* m_timebaseUpDown = nullptr;
    QComboBox* m_tempoControl = nullptr;
    QComboBox* m_keyControl = nullptr;
};
