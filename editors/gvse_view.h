#pragma once
#include "app/gv_views.h"
#include "editors/proll_event_pane.h"
#include "editors/score_gv_measure.h"

#include <cstdint>

class CMidiEvent;
class CZR1Doc;

// The Piano Roll's GV Sequence pane: the notes of the GV channel, each the
// id of a GV-Script of the song, drawn as long as the script sings. Notes
// are moved with the mouse, erased by the context menu, the Erase command
// or the Delete key, their script edited by double click, and scripts
// dragged from the GV-Script Assign Map land here as notes.
class CGVSEView : public CPRollEventPane, public IScriptDropTarget, public IGvSequenceView {
    Q_OBJECT
public:
    CGVSEView(CKwtApp& app, CPRollPanes& owner, QWidget* parent = nullptr);
    ~CGVSEView() override;

    // CPRollPane
    void Refresh(const void* sender) override;

    // Chip mode 5 with GV on, not in contents classes 4 and 6, the
    // stream-PCM row not switched off.
    bool InUse() const;
    // The song's GV-Script set sings (type 1).
    bool SetInUse() const;

    // The script's playing time in ticks: 0 for no script or one the
    // compiler refuses, 1 when its length cannot be determined.
    uint32_t MeasureScript(unsigned id);

    bool HitNote(int x, int y, uint32_t& tick) const;
    bool HitArea(int x, int y, uint32_t& tick) const;
    const CMidiEvent* FindNoteAt(uint32_t tick);
    // Cuts the neighbours of a placed note so that none overlaps it.
    void TrimNeighbours(CMidiEvent& note);

    void EraseEvent(const CMidiEvent* note) override;

    // IGvSequenceView
    void OnGvChanged() override;
    // IScriptDropTarget
    int CanDropScript(const QPoint& screenPoint) override;
    int DropScript(const QPoint& screenPoint, int scriptId) override;

protected:
    void Draw(QImage& picture) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    const CMidiEventList& EventList(const CZR1Doc& doc) const override;
    CMidiEventList& EditEventList(CZR1Doc& doc) const override;
    void EndMove(const QPoint& pos) override;
    void ScrollOtherPanes(int code) override;
    const CMidiEvent* EventAt(const QPoint& pos) override;

private:
    int GvChannel() const;
    bool IsGvNote(const CMidiEvent* e) const;
    bool StartTaken(uint32_t start, const CMidiEvent* except) const;
    // The end of a note as drawn: start + script length, or its own end.
    uint64_t SpanEnd(const CMidiEvent& e, uint32_t length) const;
    void ReloadScriptList();
    void DrawNote(QPainter& p, const CMidiEvent& e);

    CScoreGvMeasure m_measure;
};
