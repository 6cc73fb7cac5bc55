/*
 * Ties one view to its window kind's slot in the host for as long as the window is open. The
 * constructor takes its names and first placement from the kind's row, embeds the view, registers
 * and then restores the placement. Closing saves the placement at most once and frees the slot.
 */
#include "app/editor_window.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/editor_host.h"
#include "app/window_kind_table.h"

#include <QCloseEvent>
#include <QVariant>

CEditorFrame::CEditorFrame(IEditorHost& host, WindowKind kind, QWidget* view) : m_host(host), m_kind(kind)
{
    const WindowKindInfo& row = InfoOf(kind);
    // A window that opens where it is put saves no placement when it closes.
    m_placementSaved = !row.keepsPlacement;
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("sqRuntimeClass", QString::fromLatin1(row.runtimeClass));
    setObjectName(QString::fromLatin1(row.runtimeClass));
    if (!view) view = new CEmptyView;
    SetCtrlId(view, ctl::kEditorView);
    setWidget(view);
    host.RegisterWindow(kind, this);
    host.RestorePlacement(this, 1, row.defaultRect);
}

CEditorFrame::~CEditorFrame()
{
    // After an accepted close this is a second call for the same frame; it also covers a frame
    // deleted without being closed. Passing the frame lets the host tell it from a newer one in
    // the slot.
    m_host.UnregisterWindow(m_kind, this);
}

ICommandTarget* CEditorFrame::ViewTarget() const { return dynamic_cast<ICommandTarget*>(widget()); }
IEditorView* CEditorFrame::EditorView() const { return dynamic_cast<IEditorView*>(widget()); }

void CEditorFrame::RefreshView(const void* sender)
{
    if (IEditorView* view = EditorView()) view->Refresh(sender);
}

void CEditorFrame::SetChipMode(ChipMode mode)
{
    if (IEditorView* view = EditorView()) view->SetChipMode(mode);
}

bool CEditorFrame::CloseFromProgram()
{
    // close() runs closeEvent before it returns, so the flag is set exactly while a close handler
    // can ask IsClosingFromProgram.
    m_programClose = true;
    const bool closed = close();
    m_programClose = false;
    return closed;
}

void CEditorFrame::closeEvent(QCloseEvent* event)
{
    // Each kind reopens where it was.
    if (!m_placementSaved) {
        m_host.SavePlacement(this);
        m_placementSaved = true;
    }
    QMdiSubWindow::closeEvent(event);
    // The slot is free as soon as the window is closed, before it is deleted.
    if (event->isAccepted()) m_host.UnregisterWindow(m_kind, this);
}

void CEditorFrame::focusInEvent(QFocusEvent* event)
{
    QMdiSubWindow::focusInEvent(event);
    if (widget()) widget()->setFocus();
}
