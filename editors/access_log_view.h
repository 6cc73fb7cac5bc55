#pragma once
#include "app/editor_window.h"
#include "app/wheel_wnd.h"

class CKwtApp;
class IEditorHost;

// The File Access Log window's view: the application's log of file
// operations as plain text, scrolled by characters and lines. It keeps no
// copy of the log; every paint reads the lines from the application.
class CAccessLogView : public CWheelWnd, public IEditorView, public IAccessLogView {
    Q_OBJECT
public:
    static constexpr int kMaxColumn = 255; // first character shown
    static constexpr int kMaxLine = 499;   // first line shown

    CAccessLogView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    // Horizontal and vertical scroll requests (SB_ codes of app/wheel_wnd.h):
    // a line step is 10 characters or 2 lines, a page the visible ones;
    // the result stays inside the ranges.
    void OnHScroll(int code, int position);
    void VScroll(int code, int position, QScrollBar* bar) override;

    // The application added lines: when the newest one is below the visible
    // area, scroll so that it shows, then repaint.
    void OnLogAppended() override;
    void Refresh(const void* sender) override;

    int FirstLine() const;
    int FirstColumn() const;
    int VisibleLines() const;
    int VisibleColumns() const;
    QSize CellSize() const { return QSize(m_cellWidth, m_cellHeight); }
    // The text of the visible row (0 = top) as painted: the stored line with
    // the first FirstColumn() characters skipped, empty past the end.
    QString RowText(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void UpdatePages();
    void OnHScrollAction(int action);

    CKwtApp& m_app;
    IEditorHost& m_host;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
};
