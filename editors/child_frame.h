#pragma once
#include "app/editor_window.h"
#include "core/services/modes.h"
#include "editors/score_layout.h"

class CKwtApp;
class CScoreView;

// The Score Window's frame: the document's main window. It is only as tall
// as its rows (width is free), closing it closes the song, and its first
// show reopens the windows the profile says were open with the song.
class CChildFrame : public CEditorFrame {
    Q_OBJECT
public:
    CChildFrame(CKwtApp& app, IEditorHost& host, const CEditorMetrics& metrics);

    CScoreView* ScoreView() const { return m_view; }
    // The tallest the frame may be in the current chip mode and mode
    // setting; SetChipMode applies it anew.
    int MaxFrameHeight() const;
    void ApplyMaxHeight();
    void SetChipMode(ChipMode mode) override;
    // Set while the File Close that this window's close started runs.
    static bool IsClosingDocument() { return s_closingDocument; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void ReopenWindows();

    CKwtApp& m_app;
    CScoreView* m_view;
    CEditorMetrics m_metrics;
    bool m_shown = false;
    static bool s_closingDocument;
};
