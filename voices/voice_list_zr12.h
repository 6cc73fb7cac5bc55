#pragma once
// The Voice List windows of chip modes 1 and 2: the ZR-1 banks (default and
// extended) or the ZR-2 banks of the voice library as a grid, the chip's
// voice dialog on a double click, and copy and paste through the main
// frame's ZR-1 and ZR-2 voice clipboards.
#include "app/command_router.h"
#include "app/editor_window.h"
#include "core/services/modes.h"
#include "voices/voice_list_zr3.h"

#include <QAbstractScrollArea>
#include <QPoint>

class CKwtApp;
class IEditorHost;
class CKwtApp;
class QTabBar;

class CVListView : public QAbstractScrollArea, public IEditorView, public ICommandTarget {
    Q_OBJECT
public:
    static constexpr int kTabHeight = 25;
    static constexpr int kHeaderHeight = 20;
    static constexpr int kLeftWidth = 32;
    static constexpr int kColumnWidth = 128;
    static constexpr int kRowHeight = 20;
    static constexpr int kLastRow = 127;

    CVListView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    // ZR-1: the ZR-1 layout (one tab, no strip); ZR-2: the ZR-2 layout
    // (Normal and Drum). Other modes keep the layout. Returns 1.
    int SetMode(ChipMode mode);
    // IEditorView
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override { SetMode(mode); }
    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    ChipMode GetListMode() const { return m_listMode; }
    int TabStripHeight() const { return m_listMode == chip::kZr2 ? kTabHeight : 0; }
    int LastColumn() const { return m_listMode == chip::kZr2 ? 9 : 1; }
    QTabBar* TabCtrl() const { return m_tab; }
    int TabIndex() const;
    // The library bank of a column on the current tab.
    int BankOf(int column) const { return column + 128 * TabIndex(); }
    bool HitTestCell(QPoint point, int& row, int& column) const;
    int SelectedColumn() const { return m_selColumn; }
    int SelectedRow() const { return m_selRow; }
    int FirstColumn() const;
    int FirstRow() const;
    // The name a cell shows (empty: nothing).
    QString CellName(int column, int row) const;

    void OnButtonDown(QPoint point);
    void OnRightButtonUp(QPoint point);
    void OnDoubleClick(QPoint point);
    void OnCopy();
    void OnPaste();
    bool CanCopy() const;
    bool CanPaste() const;
    void VScroll(int code, int position);
    void HScroll(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void RebuildTabs();
    void UpdateScrollRanges();
    QPoint ClientPoint(QPoint viewportPoint) const { return viewportPoint + QPoint(0, TabStripHeight()); }
    CKwtApp& App() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    QTabBar* m_tab = nullptr;
    ChipMode m_listMode = chip::kZr1;
    int m_selColumn = -1;
    int m_selRow = -1;
};

// The frames of the two modes; their class names key their placements.
class CVListFrm : public CVoiceListFrame {
    Q_OBJECT
public:
    CVListFrm(CKwtApp& app, IEditorHost& host);
};

class CVListFrmZR2 : public CVoiceListFrame {
    Q_OBJECT
public:
    CVListFrmZR2(CKwtApp& app, IEditorHost& host);
};
