#pragma once
#include "app/command_router.h"
#include "core/services/modes.h"
#include "editors/proll_pane.h"

#include <QImage>

class QPushButton;
class QScrollBar;
class QTabBar;

// The Piano Roll's note pane: the notes of one channel, one Tunlet part or
// all channels as bars on 128 key rows against the shared time axis, and
// below them a 40-px strip with the controller, program, pitch-bend and mark
// events. Tabs (2123) choose what is shown; "N" and "W" change the row
// height, "ZoomIn" and "ZoomOut" zoom all three panes. It only displays.
class CPRollView : public CPRollPane, public ICommandTarget {
    Q_OBJECT
public:
    CPRollView(CKwtApp& app, CPRollPanes& owner, QWidget* parent = nullptr);
    ~CPRollView() override;

    CCommandMap& Commands() override { return m_commands; }

    void SetChipMode(ChipMode mode) override;
    void ScrollToStart() override;
    void RebuildChannelTabs();
    // The button commands (2094..2097).
    bool OnCommand(int id);
    // Vertical scroll of the key rows by code (SB_LINEUP ...).
    void VScroll(int code, int position);

    int GetVPosition() const { return m_vpos; }
    int GetRowHeight() const { return m_rowHeight; }
    int GetChannelCount() const { return m_channelCount; }
    int GetSelectedChannel() const { return m_selected; }
    QTabBar* Tabs() const { return m_tabs; }
    QScrollBar* VBar() const { return m_vbar; }
    // The "fewer than 15 bits per pixel" display: flat bars.
    void SetLowColour(bool low) { m_lowColour = low; update(); }

    // Geometry in client coordinates.
    int NoteAreaRight() const;   // W - a (exclusive)
    int NoteAreaBottom() const;  // Hc - 40 (exclusive)
    int StripTop() const { return NoteAreaBottom(); }

protected:
    int TimeRight() const override { return NoteAreaRight(); }
    void Draw(QImage& picture) override;
    void ScrollToColumn(int column) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Shown;
    Shown ReadShown() const;
    void FillTabs(bool first);
    void OnTabChanged(int index);
    void UpdateVPage();
    void DrawNoteArea(QPainter& p, const Shown& s);
    void DrawNoteBar(QPainter& p, const QRect& bar, int channel);
    void DrawStrip(QPainter& p, const Shown& s);
    void DrawRangeLines(QPainter& p, int top, int height, bool glyphs);

    CCommandMap m_commands;
    ChipMode m_chipMode;
    int m_channelCount = 16;
    int m_vpos = 55;
    int m_rowHeight = 20;
    int m_selected = 0;
    bool m_lowColour = false;
    bool m_filling = false;
    QImage m_rangeMarks;
    QTabBar* m_tabs = nullptr;
    QScrollBar* m_vbar = nullptr;
    QPushButton* m_buttons[4] = {};
};
