#include "app/busy_dlg.h"

#include "app/ctrl_id.h"
#include "app/dialog_support.h"
#include "app/main_frame.h"
#include "strings/string_ids.h"

#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <thread>
#include <vector>

namespace {

// The window is 160 x 40 dialog units: a quarter of the average character
// width across, an eighth of the character height down.
QSize DialogUnits(int x, int y)
{
    const QFontMetrics metrics(QApplication::font());
    return QSize(x * metrics.averageCharWidth() / 4, y * metrics.height() / 8);
}

} // namespace

// ---------------------------------------------------------------------------

CBusyAnimation::CBusyAnimation(QWidget* parent) : QWidget(parent)
{
    m_timer.setInterval(kFrameMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { update(); });
}

int CBusyAnimation::Frame() const
{
    if (!m_clock.isValid()) return 0;
    return int((m_clock.elapsed() / kFrameMs) % kFrames);
}

bool CBusyAnimation::Open(int mode)
{
    switch (mode) {
    case 0:
    case 3:
    case 4: m_kind = Kind::kConvert; break;
    case 1: m_kind = Kind::kRead; break;
    case 2: m_kind = Kind::kBuild; break;
    case 5: m_kind = Kind::kScan; break;
    case 6: m_kind = Kind::kPlay; break;
    case 7: m_kind = Kind::kFirmware; break;
    default: m_kind = Kind::kNone; return false;
    }
    m_clock.invalidate();
    update();
    return true;
}

void CBusyAnimation::Play()
{
    if (m_kind == Kind::kNone) return;
    m_clock.start();
    m_timer.start();
}

void CBusyAnimation::Stop()
{
    m_timer.stop();
}

void CBusyAnimation::paintEvent(QPaintEvent*)
{
    if (m_kind == Kind::kNone) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
    const double t = double(Frame()) / kFrames; // 0 .. <1 through the loop
    const QColor ink = palette().color(QPalette::WindowText);
    const QColor accent = palette().color(QPalette::Highlight);
    p.setPen(QPen(ink, 1.5));

    // Two boxes at the ends: where the work comes from and where it goes.
    const double box = std::min(area.height(), area.width() / 5);
    const QRectF from(area.left(), area.center().y() - box / 2, box, box);
    const QRectF to(area.right() - box, area.center().y() - box / 2, box, box);
    const double laneLeft = from.right() + 4, laneRight = to.left() - 4;
    const double laneY = area.center().y();

    switch (m_kind) {
    case Kind::kConvert: // blocks travel from one box to the other
    case Kind::kFirmware:
        p.drawRect(from);
        p.drawRect(to);
        p.setBrush(accent);
        for (int i = 0; i < 3; ++i) {
            const double s = std::fmod(t + i / 3.0, 1.0);
            const double x = laneLeft + s * (laneRight - laneLeft - box / 3);
            p.drawRect(QRectF(x, laneY - box / 6, box / 3, box / 3));
        }
        if (m_kind == Kind::kFirmware) {
            // the chip's legs under the target box
            for (int i = 1; i < 4; ++i) {
                const double x = to.left() + i * box / 4;
                p.drawLine(QPointF(x, to.bottom()), QPointF(x, to.bottom() + 3));
            }
        }
        break;
    case Kind::kRead: // a page slides out of the file into the program
        p.drawRect(from);
        p.setBrush(accent);
        p.drawRect(QRectF(laneLeft + t * (laneRight - laneLeft - box), from.top(), box * 0.7, box));
        break;
    case Kind::kBuild: { // a bar fills up
        const QRectF bar(laneLeft, laneY - box / 4, laneRight - laneLeft, box / 2);
        p.drawRect(bar);
        p.setBrush(accent);
        p.drawRect(QRectF(bar.left(), bar.top(), bar.width() * (t + 1.0 / kFrames), bar.height()));
        p.setBrush(Qt::NoBrush);
        p.drawRect(to);
        break;
    }
    case Kind::kScan: { // a lens moves over a row of lines
        for (int i = 0; i < 6; ++i) {
            const double x = area.left() + i * area.width() / 6;
            p.drawLine(QPointF(x, laneY - box / 3), QPointF(x + area.width() / 8, laneY - box / 3));
            p.drawLine(QPointF(x, laneY + box / 3), QPointF(x + area.width() / 8, laneY + box / 3));
        }
        const double x = area.left() + box / 2 + (0.5 - 0.5 * std::cos(t * 2 * M_PI)) * (area.width() - box);
        p.setPen(QPen(accent, 2.5));
        p.drawEllipse(QPointF(x, laneY), box / 2.5, box / 2.5);
        break;
    }
    case Kind::kPlay: { // notes bounce in turn
        p.setBrush(accent);
        for (int i = 0; i < 5; ++i) {
            const double x = area.left() + (i + 0.5) * area.width() / 5;
            const double lift = std::max(0.0, std::sin((t - i / 5.0) * 2 * M_PI)) * box / 3;
            p.drawEllipse(QPointF(x, laneY + box / 4 - lift), box / 6, box / 8);
            p.drawLine(QPointF(x + box / 6, laneY + box / 4 - lift), QPointF(x + box / 6, laneY - box / 3 - lift));
        }
        break;
    }
    case Kind::kNone: break;
    }
}

// ---------------------------------------------------------------------------

QSize CBusyDlg::TemplateSize()
{
    return DialogUnits(160, 40);
}

QString CBusyDlg::TextOf(int mode)
{
    switch (mode) {
    case 0:
    case 3:
    case 4: return DlgText(str::kBusyConvert);
    case 1: return DlgText(str::kBusyRead);
    case 2: return DlgText(str::kBusyBuild);
    case 5: return DlgText(str::kBusyScan);
    case 6: return DlgText(str::kBusyPlay);
    case 7: return DlgText(str::kBusyFirmware);
    default: return QString();
    }
}

CBusyDlg::CBusyDlg(int mode, QWidget* owner)
    : QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_mode(mode), m_animate(new CBusyAnimation(this)),
      m_text(new QLabel(this)), m_owner(owner)
{
    setModal(false);
    setAutoFillBackground(true);
    setAttribute(Qt::WA_ShowWithoutActivating);
    SetCtrlId(m_animate, kAnimationCtrl);
    SetCtrlId(m_text, kTextCtrl);
    m_text->setAlignment(Qt::AlignCenter);
    resize(TemplateSize());
    m_animate->setGeometry(rect());
    m_text->hide();
    OnInitDialog();
}

CBusyDlg::~CBusyDlg()
{
    m_animate->Stop();
    hide();
}

void CBusyDlg::OnInitDialog()
{
    // Without an animation the window keeps its size and stays hidden.
    if (!m_animate->Open(m_mode)) return;
    const QRect control = m_animate->geometry();
    if (control.isEmpty()) return;
    setGeometry(0, 0, control.width(), control.height());
    // The text takes one line at the foot; the animation the rest above it.
    m_text->setText(TextOf(m_mode));
    const int line = m_text->sizeHint().height() + 4;
    const int pictures = std::max(control.height() - line, control.height() / 2);
    m_animate->setGeometry(0, 0, control.width(), pictures);
    m_text->setGeometry(2, pictures, control.width() - 4, control.height() - pictures - 2);
    m_text->show();
    m_animate->Play();
    // Centred over the owner (or on the screen), shown and painted at once:
    // work that follows on this thread keeps the event loop from painting.
    QWidget* owner = m_owner ? m_owner->window() : nullptr;
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry()
                       : screen()                  ? screen()->availableGeometry()
                                                   : QRect();
    if (!over.isEmpty()) move(over.center() - QPoint(width() / 2, height() / 2));
    // Kept above the main window by the window manager, as its dialogs are.
    if (owner && owner->isVisible()) {
        winId();
        if (QWindow* own = owner->windowHandle()) windowHandle()->setTransientParent(own);
    }
    // Everything is laid out: shown, then painted whole before the caller's
    // work begins (a repaint paints at once and runs no queued events).
    show();
    repaint();
}

void CBusyDlg::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The window has no frame of its own: a thin rule sets it off from the
    // main window behind it.
    QPainter p(this);
    p.setPen(QPen(palette().color(QPalette::Mid), 1));
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

namespace {

// While the work runs: user input waits (the loop excludes it), closing is
// refused and the main window's posted messages are held for later.
class CHoldBack : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            event->ignore();
            return true;
        }
        if (event->type() > QEvent::User && event->type() <= QEvent::MaxUser) {
            if (auto* posted = dynamic_cast<CPostedMessageEvent*>(event)) {
                held.push_back({watched, posted->m_message, posted->m_wParam, posted->m_lParam});
                return true;
            }
        }
        return false;
    }
    struct Held {
        QPointer<QObject> to;
        unsigned message;
        uintptr_t wParam;
        intptr_t lParam;
    };
    std::vector<Held> held;
};

} // namespace

void CBusyDlg::RunWhileShown(const std::function<void()>& work)
{
    QEventLoop loop;
    std::atomic<bool> done{false};
    std::exception_ptr failure;
    CHoldBack holdBack;
    QCoreApplication::instance()->installEventFilter(&holdBack);
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    QCoreApplication::instance()->removeEventFilter(&holdBack);
    for (const CHoldBack::Held& h : holdBack.held)
        if (h.to) QCoreApplication::postEvent(h.to, new CPostedMessageEvent(h.message, h.wParam, h.lParam));
    if (failure) std::rethrow_exception(failure);
}
