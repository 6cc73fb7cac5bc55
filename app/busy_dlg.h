#pragma once
#include <QDialog>
#include <QTimer>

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
    int Frame() const { return m_frame; }

    static constexpr int kFrames = 12;
    static constexpr int kFrameMs = 100;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The animations by what the waiting is for.
    enum class Kind { kNone, kConvert, kRead, kBuild, kScan, kPlay, kFirmware };
    Kind m_kind = Kind::kNone;
    int m_frame = 0;
    QTimer m_timer;
};

// The modeless waiting window that long operations create around their
// work (file reads, image builds, converter calls, uploads). The window
// exists from construction to destruction; the work that runs meanwhile
// blocks the event loop, so the window is painted once when it appears.
//
// Modes: 0, 3, 4 converter calls; 1 reading a song; 2 building an image;
// 5 the voice-usage scan; 6 playback start and upload; 7 the firmware
// upload; above 7 no animation, and the window stays hidden.
class CBusyDlg : public QDialog {
    Q_OBJECT
public:
    explicit CBusyDlg(int mode, QWidget* parent = nullptr);
    ~CBusyDlg() override;
    CBusyDlg(const CBusyDlg&) = delete;
    CBusyDlg& operator=(const CBusyDlg&) = delete;

    int GetMode() const { return m_mode; }
    CBusyAnimation& Animation() { return *m_animate; }
    // The size of the empty window before the animation sets it.
    static QSize TemplateSize();

private:
    void OnInitDialog();

    int m_mode;
    CBusyAnimation* m_animate;
};
