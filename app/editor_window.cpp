#include "app/editor_window.h"

#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"

#include <QCloseEvent>
#include <QVariant>

CEditorFrame::CEditorFrame(CMainFrame& mainFrame, WindowKind kind, const char* runtimeClass, QWidget* view,
                           const QRect& defaultRect)
    : m_mainFrame(mainFrame), m_kind(kind)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setProperty("sqRuntimeClass", QString::fromLatin1(runtimeClass));
    setObjectName(QString::fromLatin1(runtimeClass));
    if (!view) view = new CEmptyView;
    SetCtrlId(view, ctl::kEditorView);
    setWidget(view);
    mainFrame.RegisterWindow(kind, this);
    mainFrame.App().RestoreWindowPlacement(this, 1, defaultRect.left(), defaultRect.top(),
                                           defaultRect.left() + defaultRect.width(),
                                           defaultRect.top() + defaultRect.height());
}

CEditorFrame::~CEditorFrame()
{
    m_mainFrame.UnregisterWindow(m_kind, this);
}

ICommandTarget* CEditorFrame::ViewTarget() const { return dynamic_cast<ICommandTarget*>(widget()); }
IEditorView* CEditorFrame::EditorView() const { return dynamic_cast<IEditorView*>(widget()); }

void CEditorFrame::RefreshView(const void* sender)
{
    if (IEditorView* view = EditorView()) view->Refresh(sender);
}

void CEditorFrame::SetChipMode(int mode)
{
    if (IEditorView* view = EditorView()) view->SetChipMode(mode);
}

bool CEditorFrame::CloseFromProgram()
{
    m_programClose = true;
    const bool closed = close();
    m_programClose = false;
    return closed;
}

void CEditorFrame::closeEvent(QCloseEvent* event)
{
    // Each kind reopens where it was.
    if (!m_placementSaved) {
        m_mainFrame.App().SaveWindowPlacement(this);
        m_placementSaved = true;
    }
    QMdiSubWindow::closeEvent(event);
    // The slot is free as soon as the window is closed, before it is deleted.
    if (event->isAccepted()) m_mainFrame.UnregisterWindow(m_kind, this);
}

void CEditorFrame::focusInEvent(QFocusEvent* event)
{
    QMdiSubWindow::focusInEvent(event);
    if (widget()) widget()->setFocus();
}
