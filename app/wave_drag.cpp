/*
 * Runs one wave drag at a time for an owner widget. Begin grabs the mouse and stores the slot,
 * Move asks the target under the cursor whether it accepts and sets the picture, and Release or
 * Cancel finishes through End. The event filter on the owner also calls End when the grab is lost,
 * so the cursor and overlay are restored on each of these ways out.
 */
#include "app/wave_drag.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QWidget>

namespace {

// The one replaceable lookup shared by all drags; it is created on first use and empty until
// SetWidgetLookup fills it.
std::function<QWidget*(const QPoint&)>& Lookup()
{
    static std::function<QWidget*(const QPoint&)> lookup;
    return lookup;
}

// Picture 2660: a wave on a note sheet, 32 x 32.
QPixmap WavePicture()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setPen(QPen(QColor(0, 0, 128), 2));
    p.setBrush(QColor(255, 255, 224));
    p.drawRect(2, 4, 27, 23);
    QPainterPath wave;
    wave.moveTo(4, 16);
    wave.cubicTo(9, 4, 12, 4, 16, 16);
    wave.cubicTo(20, 28, 23, 28, 28, 16);
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);
    return pix;
}

QPixmap NoEntryPicture()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 0, 0), 3));
    p.drawEllipse(4, 4, 24, 24);
    p.drawLine(8, 24, 24, 8);
    return pix;
}

} // namespace

CWaveDrag::CWaveDrag(QWidget* owner, TargetAt targetAt) : QObject(owner), m_owner(owner), m_targetAt(std::move(targetAt))
{
    if (owner) owner->installEventFilter(this);
}

// The overlay is a top-level label without a parent, so no other object deletes it.
CWaveDrag::~CWaveDrag() { delete m_overlay; }

QWidget* CWaveDrag::WidgetAt(const QPoint& screenPoint)
{
    if (Lookup()) return Lookup()(screenPoint);
    return QApplication::widgetAt(screenPoint);
}

void CWaveDrag::SetWidgetLookup(std::function<QWidget*(const QPoint&)> lookup) { Lookup() = std::move(lookup); }

bool CWaveDrag::Begin(int slot, const QPoint& screenPoint)
{
    if (m_dragging || !m_owner) return false;
    m_slot = slot;
    m_dragging = true;
    m_owner->grabMouse();
    m_owner->setCursor(Qt::BlankCursor);
    // The overlay is made on the first drag and reused. It lets input pass through, so it does not
    // get in the way of the mouse.
    if (!m_overlay) {
        m_overlay = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput);
        m_overlay->setAttribute(Qt::WA_TranslucentBackground);
        m_overlay->resize(32, 32);
    }
    // Sets picture and position before the overlay appears.
    Move(screenPoint);
    m_overlay->show();
    return true;
}

void CWaveDrag::ShowPicture(bool accept, const QPoint& screenPoint)
{
    m_accept = accept;
    if (!m_overlay) return;
    m_overlay->setPixmap(accept ? WavePicture() : NoEntryPicture());
    // The picture's point (5, 5) lies on the cursor: a cursor at (100, 80) puts the overlay at
    // (95, 75).
    m_overlay->move(screenPoint - QPoint(5, 5));
}

void CWaveDrag::Move(const QPoint& screenPoint)
{
    if (!m_dragging) return;
    IWaveDropTarget* target = m_targetAt ? m_targetAt(screenPoint) : nullptr;
    ShowPicture(target && target->CanDropWave(screenPoint, m_slot), screenPoint);
}

void CWaveDrag::Release(const QPoint& screenPoint)
{
    if (!m_dragging) return;
    // The grab and overlay are gone before the target acts, so DropWave may open windows of its
    // own. End leaves m_slot set for the call below.
    End();
    if (IWaveDropTarget* target = m_targetAt ? m_targetAt(screenPoint) : nullptr)
        target->DropWave(screenPoint, m_slot);
}

void CWaveDrag::Cancel()
{
    if (m_dragging) End();
}

void CWaveDrag::End()
{
    // Cleared first, because releaseMouse below sends the owner an UngrabMouse event, and the
    // filter would otherwise call End again.
    m_dragging = false;
    m_accept = false;
    if (m_overlay) m_overlay->hide();
    if (m_owner) {
        // After a lost grab another widget may hold the mouse, and its grab must be left alone.
        if (QWidget::mouseGrabber() == m_owner) m_owner->releaseMouse();
        m_owner->unsetCursor();
    }
}

bool CWaveDrag::eventFilter(QObject* watched, QEvent* event)
{
    // Another grab took the mouse away: the drag ends without a drop.
    if (watched == m_owner && m_dragging && event->type() == QEvent::UngrabMouse) End();
    return QObject::eventFilter(watched, event);
}
