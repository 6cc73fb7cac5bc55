#pragma once
#include "core/services/modes.h"
#include "editors/proll_pane.h"

#include <cstdint>
#include <memory>

class CMidiEvent;
class CMidiEventList;
class CZR1Doc;

// What the Piano Roll's event panes (the GV Sequence and the stream-PCM
// rows) share: a note list of the document they edit, the note being
// dragged, the mouse held while a drag runs, and the putting back of a
// moved note when its move does not land.
class CPRollEventPane : public CPRollPane {
public:
    enum DragMode { kNone = 0, kStartEdge = 1, kEndEdge = 2, kMove = 3, kMoveBlocked = 4 };

    ~CPRollEventPane() override;

    // CPRollPane: chip mode 1 has 4 channels, modes 2, 3 and 5 have 16.
    void SetChipMode(ChipMode mode) override;

    int GetDragMode() const { return m_mode; }
    int GetChannelCount() const { return m_channelCount; }
    const CMidiEvent* GetSelected() const { return m_selected; }
    void SetLowColour(bool low) { m_lowColour = low; update(); }
    // The right edge (exclusive) of the drawing area.
    int DrawRight() const;

    // The Erase command: the selected note, then no selection.
    void OnErase();
    // Erases the note if the pane's list holds it.
    virtual void EraseEvent(const CMidiEvent* e) = 0;

protected:
    CPRollEventPane(CKwtApp& app, CPRollPanes& owner, QWidget* parent);

    int TimeRight() const override { return DrawRight(); }
    void mouseReleaseEvent(QMouseEvent* event) override;
    // Losing the focus ends a drag: an edge-dragged note goes back into
    // start order, a moved one back where it was.
    void focusOutEvent(QFocusEvent* event) override;

    // The document's list that holds the pane's notes, to read and to
    // change (through the gate of the song's events).
    virtual const CMidiEventList& EventList(const CZR1Doc& doc) const = 0;
    virtual CMidiEventList& EditEventList(CZR1Doc& doc) const = 0;
    // Ends the drag the mouse held, at the release point.
    virtual void EndMove(const QPoint& pos) = 0;
    // Scrolls the Piano Roll's other panes with this one.
    virtual void ScrollOtherPanes(int code) = 0;
    // The note drawn at a point of the pane, or null.
    virtual const CMidiEvent* EventAt(const QPoint& pos) = 0;

    CZR1Doc* Doc() const;
    bool IsStopped() const;
    bool ListHolds(const CMidiEvent* e) const;
    // After the notes that start no later.
    void InsertInStartOrder(CMidiEvent* e);
    // The list stays in start order after an edge moved.
    void PlaceInStartOrder(const CMidiEvent* e);

    // A right press only takes the focus (when stopped) and leaves the
    // menu to the context menu event; answers whether it was one.
    bool OnRightPress(QMouseEvent* event);
    // Selects the note a drag may start on and keeps its state to go back to.
    void HoldForDrag(const CMidiEvent* e);
    // Starts moving the selected note, grabbed at tick: the note leaves the
    // list and a copy follows the mouse until the move ends.
    void BeginMove(const CMidiEvent* e, uint32_t tick, int64_t end);
    void CaptureMouse();
    void ReleaseCapture();
    // Ends a move with the note placed, or (placed null) with the kept
    // note put back.
    void SettleMove(CMidiEvent* placed);
    // Forgets the drag, shows the plain cursor, tells the other views.
    void FinishDrag();
    void ClearDrag();
    void UpdateCursor();
    // Scrolls all panes a line when the mouse is dragged past either edge.
    void AutoScroll(int x);
    // The context menu on a note: selects it and, when stopped, offers to
    // erase it.
    void RunEraseMenu(QContextMenuEvent* event);
    // The Delete key: erases the note under the mouse cursor when stopped.
    void EraseAtCursor();
    // Shows the song after a note was erased: the pane, the length, the
    // control and density bars.
    void ShowErased(CZR1Doc& doc);

    ChipMode m_chipMode;
    int m_channelCount = 16;
    bool m_lowColour = false;
    bool m_captured = false;
    int m_mode = kNone;
    // A note of the list (read), or the moving copy while a move runs.
    const CMidiEvent* m_selected = nullptr;
    std::unique_ptr<CMidiEvent> m_saved;
    std::unique_ptr<CMidiEvent> m_moving;
    int64_t m_grab1 = 0;
    int64_t m_grab2 = 0;
};
