#pragma once
#include <QObject>
#include <QPoint>
#include <QPointer>

#include <functional>

class QLabel;
class QWidget;

// A window that takes a dragged wave (the Piano Roll's stream-PCM pane):
// whether it accepts the slot's wave at a screen point, and the drop.
class IWaveDropTarget {
public:
    virtual ~IWaveDropTarget() = default;
    virtual bool CanDropWave(const QPoint& screenPoint, int slot) = 0;
    virtual void DropWave(const QPoint& screenPoint, int slot) = 0;
};

// The open windows that show stream-PCM channels and must follow a change of
// the reserved stream-PCM channels: the Piano Roll (its pane's channel combos
// and its channel tabs) and the Event List (its tab names).
class IStreamPcmChannelViews {
public:
    virtual ~IStreamPcmChannelViews() = default;
    virtual void RefreshChannelCombos() {}
    virtual void RebuildChannelTabs() {}
    virtual void UpdateChannelTabNames() {}
};

// Dragging a wave out of a map window: Begin grabs the mouse, an overlay
// follows the cursor showing the wave picture where the target under it
// accepts the wave and a no-entry picture elsewhere; Release over a target
// hands it the drop; Cancel (Escape) or a lost grab ends without one. The
// owner forwards its mouse moves, release and Escape.
class CWaveDrag : public QObject {
    Q_OBJECT
public:
    // The drop target under a screen point, or null.
    using TargetAt = std::function<IWaveDropTarget*(const QPoint& screenPoint)>;

    CWaveDrag(QWidget* owner, TargetAt targetAt);
    ~CWaveDrag() override;

    bool Begin(int slot, const QPoint& screenPoint);
    void Move(const QPoint& screenPoint);
    // Ends the drag; a target under the point gets DropWave once.
    void Release(const QPoint& screenPoint);
    void Cancel();
    bool IsDragging() const { return m_dragging; }
    int Slot() const { return m_slot; }
    // True while the overlay shows the accepting picture.
    bool IsShowingAccept() const { return m_accept; }

    // The widget under a screen point: one lookup for every drag, replaced
    // by tests.
    static QWidget* WidgetAt(const QPoint& screenPoint);
    static void SetWidgetLookup(std::function<QWidget*(const QPoint&)> lookup);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void End();
    void ShowPicture(bool accept, const QPoint& screenPoint);

    QPointer<QWidget> m_owner;
    TargetAt m_targetAt;
    QLabel* m_overlay = nullptr;
    bool m_dragging = false;
    bool m_accept = false;
    int m_slot = -1;
};
