#pragma once
#include "app/command_router.h"
#include "app/document_shell.h"
#include "app/editor_window.h"

#include <QWidget>

#include <string>
#include <vector>

class CEditorFrame;
class CGvExtVoiceListCtrl;
class CKwtApp;
class IEditorHost;
class CZR1Doc;
struct GemEditRequest;

// The GV Extend Voice Map's view: the song's sixteen GV extend voices in a
// list; the list reports its events here and the view changes the song.
class CGvExtVoiceMapView : public QWidget, public ICommandTarget, public IEditorView, public IGvVoiceMapView {
    Q_OBJECT
public:
    CGvExtVoiceMapView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);

    // IEditorView
    void Refresh(const void* sender) override;
    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    CGvExtVoiceListCtrl& List() { return *m_list; }
    // Takes the song's GV extend voices into the list (the song stays as it
    // is); a song without any shows sixteen empty rows.
    int LoadFromDocument() override;

    // The host's answers to the list's events.
    int OnListEvent(int event, void* argument);
    int OnListChanged();
    int ImportGvpFile();
    int ExportGvpFile();
    int EditVoice(GemEditRequest& request);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CZR1Doc* Doc() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    CGvExtVoiceListCtrl* m_list = nullptr;
    bool m_loading = false;
};

// The GV Extend Voice Map window's frame.
CEditorFrame* MakeGemFrame(CKwtApp& app, IEditorHost& host);
