#pragma once
#include "app/wave_drag.h"
#include "core/services/modes.h"
#include "editors/proll_event_pane.h"

#include <cstdint>

class CMidiEvent;
class CWaveItem;
class CZR1Doc;
class QComboBox;
class QPushButton;

// The Piano Roll's stream-PCM pane: the song's stream-PCM notes on two
// tracks. Notes are moved and their edges dragged with the mouse, their
// panpot set by double click, and they are erased by the context menu, the
// Erase command or the Delete key. Each track has an enable toggle (which
// notes sound, and how many stream-PCM channels the song reserves on the
// device) and a channel combo (the channel a dropped wave plays on). Waves
// dragged from the Stream PCM Assign Map land here as notes.
class CSTMView : public CPRollEventPane, public IWaveDropTarget {
    Q_OBJECT
public:
    CSTMView(CKwtApp& app, CPRollPanes& owner, QWidget* parent = nullptr);
    ~CSTMView() override;

    // CPRollPane
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override;

    // Where the pane is in use (not in contents classes 4 and 6, not with
    // the stream-PCM row switched off by the mode setting).
    bool InUse() const;
    // After playback stops.
    void EnableControls();

    // Track toggles and reservation.
    void OnEnableTrack(int track);
    void ApplyReservation(int track);
    void ApplyReserveSetting();
    void SyncTrackChecks(int mode);
    void EnableTrack(int track);
    void DisableTrackWhenFree(int track);
    void RefreshChannelCombos();
    void RemoveChannelSetupWhenFree(int channel);
    bool IsTrackChecked(int track) const;

    void EraseEvent(const CMidiEvent* event) override;

    // IWaveDropTarget
    bool CanDropWave(const QPoint& screenPoint, int slot) override;
    void DropWave(const QPoint& screenPoint, int slot) override;
    // DropWave's answer: 1 handled, 0 refused.
    int DropWaveResult(const QPoint& screenPoint, int slot);

    // Hit tests in client coordinates: false outside, with the tick still
    // delivered (the limit tick past the song area).
    bool HitTrack(int x, int y, int& track, uint32_t& tick) const;
    bool HitArea(int x, int y, int& track, uint32_t& tick) const;
    const CMidiEvent* FindEventAt(int track, uint32_t tick) const;

    bool IsStereoEvent(const CMidiEvent& e) const;
    bool OccupiesBothTracks(const CMidiEvent& e) const;
    bool HasWaveEntry(const CMidiEvent& e) const;

    QComboBox* ChannelCombo(int track) const { return m_combo[track == 2 ? 1 : 0]; }
    QPushButton* TrackToggle(int track) const { return m_toggle[track == 2 ? 1 : 0]; }

protected:
    void Draw(QImage& picture) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    const CMidiEventList& EventList(const CZR1Doc& doc) const override;
    CMidiEventList& EditEventList(CZR1Doc& doc) const override;
    void EndMove(const QPoint& pos) override;
    void ScrollOtherPanes(int code) override;
    const CMidiEvent* EventAt(const QPoint& pos) override;

private:
    // The wave entry of a note and its slot (or null).
    const CWaveItem* WaveEntry(const CMidiEvent& e, int* slot = nullptr) const;
    // The pairing of the note's slot as the last pair message before it
    // sets it: -1 none, else 1 on / 0 off, with the other slot.
    int PairState(const CMidiEvent& e, int slot, int& other) const;
    int PartnerSlot(const CMidiEvent& e, const CWaveItem& entry, int slot) const;
    bool Conflicts(const CMidiEvent& a, const CMidiEvent& b) const;
    static int TrackOf(const CMidiEvent& e);
    bool IsStmNote(const CMidiEvent* e) const;
    // Checks the track's toggle (and the other's when the note needs both)
    // and lets the tracks' notes sound.
    void EnsureTrackEnabled(const CMidiEvent& e);
    void SetTrackChecked(int track, bool on);
    void MarkTrackSounding(int track);
    bool TrackNeeded(int track) const;
    void RamCheck();
    void AfterEdit();
    void UpdateControlsShown();
    void SetControlsEnabled(bool on);
    void FillCombos();
    uint32_t LimitTick() const;
    int64_t TickOfX(int px) const;
    void DrawEvent(QPainter& p, const CMidiEvent& e);
    void DrawBox(QPainter& p, int track, uint32_t start, uint32_t end, const QColor& colour, uint32_t id);

    QComboBox* m_combo[2] = {};
    QPushButton* m_toggle[2] = {};
};
