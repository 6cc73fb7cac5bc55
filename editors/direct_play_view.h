#pragma once
#include "app/editor_window.h"
#include "app/transport.h"

#include <QTimer>

#include <functional>
#include <string>

// The Direct Play window's view: a small looping animation (308 x 81, four
// frames of 100 ms) that runs while the chosen file sounds. It holds the
// path of the file to play; the transport reads it and starts and stops the
// animation through IDirectPlaySource.
class CDirectPlayView : public QWidget, public IEditorView, public IDirectPlaySource {
    Q_OBJECT
public:
    static constexpr int kWidth = 308;
    static constexpr int kHeight = 81;
    static constexpr int kFrames = 4;
    static constexpr int kFrameMs = 100;

    explicit CDirectPlayView(QWidget* parent = nullptr);

    QSize sizeHint() const override { return QSize(kWidth, kHeight); }
    void Refresh(const void*) override {}
    void SetFilePath(const std::string& path) override { m_path = path; }
    const std::string& GetFilePath() const { return m_path; }

    // Plays from the first frame to the last, repeating without end.
    void PlayAnimation();
    void StopAnimation() override;
    bool IsAnimating() const { return m_timer.isActive(); }
    int CurrentFrame() const { return m_frame; }
    void StepFrame();

    std::string GetPlayPath() override { return m_path; }
    void StartAnimation() override { PlayAnimation(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_path;
    QTimer m_timer;
    int m_frame = 0;
};

// The Direct Play window's frame: it wraps the animation exactly (the user
// cannot resize it, it has no minimise or maximise box), keeps its own
// title, saves no placement and stops the board's playback before it goes.
class CZRxDirectPlayFrm : public CEditorFrame {
    Q_OBJECT
public:
    explicit CZRxDirectPlayFrm(IEditorHost& host);
    ~CZRxDirectPlayFrm() override;

    bool SetFilePath(const std::string& path);
    std::string GetFilePath() const;
    CDirectPlayView* View() const;

    // What stops the board's playback (CKwtApp::StopBoardPlay); tests
    // replace it to see the call.
    static void SetBoardStopForTest(std::function<void()> stop);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    void FitToView();
};
