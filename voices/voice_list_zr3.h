#pragma once
// The Voice List window of chip modes 3 and 5: the user banks of the voice
// library as a grid (tabs Normal, Drum and, with GV on, GV), with copy and
// paste, the voice editor sheet, and bank import and export.
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "voices/voice_list_ops.h"

#include <QPoint>

class CKwtApp;
class IEditorHost;
class QTabBar;

class CVListViewZR3 : public CWheelWnd, public IEditorView, public ICommandTarget {
    Q_OBJECT
public:
    // Grid geometry, in pixels of the client area.
    static constexpr int kTabHeight = 25;
    static constexpr int kHeaderHeight = 60;
    static constexpr int kGvHeaderHeight = 40;
    static constexpr int kLeftWidth = 55;
    static constexpr int kColumnWidth = 225;
    static constexpr int kRowHeight = 20;
    static constexpr int kLastColumn = 9;
    static constexpr int kLastRow = 127;
    static constexpr int kVRangeMax = 130;

    CVListViewZR3(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    // IEditorView
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override;
    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    // The layout's chip mode: ZR-5 (with GV on, three tabs) or ZR-3.
    ChipMode GetListMode() const { return m_listMode; }
    int GetTabCount() const { return m_tabCount; }
    // 0 Normal, 1 Drum, 2 GV.
    int GetTabKind() const;
    QTabBar* TabCtrl() const { return m_tab; }
    // A client point (tab strip included) on a cell of the current tab.
    bool HitTestCell(QPoint point, int& row, int& column) const;
    int FirstColumn() const;
    int FirstRow() const;
    // The cell selection (-1 none) and the bank selection.
    const int* Selection() const { return m_sel; }
    const vlist::BankSelection& GetBankSelection() const { return m_bank; }

    // The handlers, as the messages and commands call them (points are
    // client points, tab strip included).
    void OnButtonDown(QPoint point);
    void OnRightButtonUp(QPoint point);
    void OnDoubleClick(QPoint point);
    // A key of the grid: true when it scrolled.
    bool OnKeyDown(int key, bool ctrl);
    void OnCopy();
    void OnPaste();
    void OnImport();
    void OnExport();
    void VScroll(int code, int position, QScrollBar* bar) override;
    void HScroll(int code, int position);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void BuildCommands();
    void RebuildTabs();
    void UpdateScrollRanges();
    void PaintGrid(class QPainter& p, const QRect& client);
    void PaintGvGrid(class QPainter& p, const QRect& client);
    QPoint ClientPoint(QPoint viewportPoint) const { return viewportPoint + QPoint(0, kTabHeight); }
    bool SelectionOnTab(int tab) const;
    bool CanCopy() const;
    bool CanPaste() const;
    // The library voice the Normal/Drum selection names.
    class CVoiceItem* SelectedVoice() const;
    CKwtApp& App() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    QTabBar* m_tab = nullptr;
    ChipMode m_listMode = chip::kZr3;
    int m_tabCount = 2;
    int m_sel[4] = {-1, -1, -1, -1};
    vlist::BankSelection m_bank;
    int m_hPage = 1;
};

// The frame of a Voice List window. Its class name keys its saved
// placement, which it takes again once it sits in the MDI area (placing it
// before that lets the area choose its own position); both are its kind's
// row.
class CVoiceListFrame : public CEditorFrame {
    Q_OBJECT
public:
    CVoiceListFrame(IEditorHost& host, WindowKind kind, QWidget* view);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
};

class CVListFrmZR3 : public CVoiceListFrame {
    Q_OBJECT
public:
    CVListFrmZR3(CKwtApp& app, IEditorHost& host);
};
