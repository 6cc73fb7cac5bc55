#pragma once
#include <QDialog>

#include <array>

class CKwtApp;
class IEditorHost;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// Control ids of the range edit dialogs.
namespace ctl {
inline constexpr int kRangeSource = 1403;
inline constexpr int kRangeOption = 1402;
inline constexpr int kRangeTarget = 1416;
inline constexpr int kRangeFromMeasure = 1404;
inline constexpr int kRangeToMeasure = 1413;
inline constexpr int kRangeTargetMeasure = 1417;
inline constexpr int kRangeTargetGroup = 1400;
inline constexpr int kTransposeChannel = 1930;
inline constexpr int kTransposeValue = 1931;
inline constexpr int kRangeOk = 1;
inline constexpr int kRangeCancel = 2;
} // namespace ctl

// A measure/beat/sub position of the range dialogs (measures 1..999, beats
// 1..5, subs 0..23) as three edits with their up-down buttons.
class CRangePosition : public QWidget {
    Q_OBJECT
public:
    // firstId: the measure edit's id; the beat and sub edits follow it.
    CRangePosition(int firstId, QWidget* parent);
    QLineEdit* Measure() const { return m_edits[0]; }
    // The position's tick; false after the range message (focus on the field).
    bool Read(CKwtApp& app, int& tick) const;

private:
    std::array<QLineEdit*, 3> m_edits{};
};

// Duplicate, Move (mode 1, 2) and Erase (mode 3): a range of one channel or
// of all, and where it goes. It only collects the choices.
class CNoteEditDlg : public QDialog {
    Q_OBJECT
public:
    enum Mode { kDuplicate = 1, kMove = 2, kErase = 3 };
    CNoteEditDlg(CKwtApp& app, int channels, QWidget* parent = nullptr);
    void SetMode(int mode);
    int DoModal();

    // -1: all channels.
    int GetSourceChannel() const { return m_source; }
    // -1 when the source is all channels.
    int GetTargetChannel() const { return m_target; }
    // 0 From, 1 To, 2 Target, in ticks.
    int GetPosition(int which) const { return which >= 0 && which < 3 ? m_positions[std::size_t(which)] : 0; }
    int GetOption() const { return m_option; }

    void accept() override;
    QComboBox* Source() const { return m_sourceBox; }
    QComboBox* Target() const { return m_targetBox; }
    QCheckBox* Option() const { return m_optionBox; }

private:
    void OnSourceChanged();
    void Collect();

    CKwtApp& m_app;
    int m_mode = kDuplicate;
    QComboBox* m_sourceBox;
    QComboBox* m_targetBox;
    QCheckBox* m_optionBox;
    QWidget* m_targetGroup;
    CRangePosition* m_from;
    CRangePosition* m_to;
    CRangePosition* m_at;
    int m_source = -1;
    int m_target = -1;
    std::array<int, 3> m_positions{};
    int m_option = 0;
};

// Transpose: a range of one channel or of all shifted by a number of
// semitones through the document.
class CTransposeDlg : public QDialog {
    Q_OBJECT
public:
    CTransposeDlg(CKwtApp& app, IEditorHost& host, int channels, QWidget* parent = nullptr);
    int DoModal();
    void accept() override;

    // The shift of a value text ("3 Octave Up" 36, "+5" 5, "No Shift" 0).
    static int ShiftOf(int index);
    QComboBox* Channel() const { return m_channelBox; }
    QComboBox* Value() const { return m_valueBox; }

private:
    CKwtApp& m_app;
    IEditorHost& m_host;
    QComboBox* m_channelBox;
    QComboBox* m_valueBox;
    CRangePosition* m_from;
    CRangePosition* m_to;
    QPushButton* m_ok;
};

// The Edit menu's Duplicate/Move, Erase and Transpose on the main frame.
class CMainFrame;
void RegisterRangeEditCommands(CMainFrame& frame);
