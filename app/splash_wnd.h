#pragma once
#include <QPixmap>
#include <QWidget>

class QEvent;

// The splash window: two pictures one after the other, chosen by contents
// class and maker id; a key press or a click moves on, and every message
// box closes it first. At most one exists.
class CSplashWnd : public QWidget {
    Q_OBJECT
public:
    explicit CSplashWnd(QWidget* parent);
    ~CSplashWnd() override;

    // Loads the first picture of the state and shows the window; false when
    // the state has no pictures.
    bool Create();
    // The timer's and the key's step: the second picture, or the end.
    void Advance();
    int GetPictureId() const { return m_pictureId; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    bool LoadPicture(int id);
    void RestartTimer(int ms);

    QPixmap m_picture;
    int m_pictureId = 0;
    int m_timer = 0;
};

// The process-wide splash state: enabled (off in batch mode) and the picture
// set (3 for contents class 4, 4 for classes 5 and 7, 7 otherwise; 8, 9 or 10
// once the second picture shows).
void SetSplashState(bool enabled, int state);
int GetSplashState();
CSplashWnd* GetSplash();
// Creates the splash over the parent when enabled and none exists.
void CreateSplash(QWidget* parent);
void CloseSplash();
// A key press or mouse press while the splash shows advances it and is
// eaten (true).
bool SplashPreTranslate(const QEvent* event);

// The picture of a splash bitmap id, drawn here (no picture of any other
// product is used); null for an unknown id.
QPixmap SplashPicture(int id);
