#pragma once
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTimer>

#include <functional>

// The looping picture of the busy dialog: one drawn animation per mode,
// played from its first to its last frame over and over.
class CBusyAnimation : public QWidget {
    Q_OBJECT
public:
    explicit CBusyAnimation(QWidget* parent = nullptr);

    // The animation of a mode (see CBusyDlg); false when the mode has none.
    bool Open(int mode);
    void Play();
    void Stop();
    bool IsOpen() const { return m_kind != Kind::kNone; }
    bool IsPlaying() const { return m_timer.isActive(); }
    // The frame follows the time since Play, so every paint shows the frame
    // of its moment, however late it comes.
    int Frame() const;

    static constexpr int kFrames = 12;
    static constexpr int kFrameMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The animations by what the waiting is for.
    enum class Kind { kNone, kConvert, kRead, kBuild, kScan, kPlay, kFirmware };
    Kind m_kind = Kind::kNone;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// The modeless waiting window that long operations create around their
// work (file reads, image builds, converter calls, uploads). The window
// exists from construction to destruction; the work that runs meanwhile
// blocks the event loop, so the window is painted once when it appears.
//
// Modes: 0, 3, 4 converter calls; 1 reading a song; 2 building an image;
// 5 the voice-usage scan; 6 playback start and upload; 7 the firmware
// upload; above 7 no animation, and the window stays hidden. Under the
// animation a line of text says what the waiting is for.
//
// The pictures and the text are in place before the window is shown, and
// the window paints itself at once as it appears: the first frame the user
// sees is whole, though the work that follows keeps the event loop from
// painting again.
//
// The owner (the main window) is the window the dialog stays on top of and
// is centred over; it does not own the dialog.
class CBusyDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBusyDlg(int mode, QWidget* owner = nullptr);
    ~CBusyDlg() override;
    CBusyDlg(const CBusyDlg&) = delete;
    CBusyDlg& operator=(const CBusyDlg&) = delete;

    // The control ids of the animation and of the text under it.
    static constexpr int kAnimationCtrl = 2634;
    static constexpr int kTextCtrl = 2641;

    int GetMode() const { return m_mode; }
    CBusyAnimation& Animation() { return *m_animate; }
    // The text of a mode ("" above 7: no animation, no text).
    static QString TextOf(int mode);
    // The size of the empty window before the animation sets it.
    static QSize TemplateSize();

    // Runs the work on a worker thread while this thread keeps the dialog
    // painted, and returns when the work has ended (an exception of the
    // work is thrown on here). Meanwhile the user's input waits, a request
    // to close a window is refused, and messages posted to the main window
    // are held back and posted again afterwards, so nothing of the program
    // runs beside the work but its timers' refreshes. The work must need
    // nothing of the user interface.
    void RunWhileShown(const std::function<void()>& work);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnInitDialog();

    int m_mode;
    CBusyAnimation* m_animate;
    QLabel* m_text;
    QPointer<QWidget> m_owner;
};
