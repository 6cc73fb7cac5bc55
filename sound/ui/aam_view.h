#pragma once
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/wave_drag.h"
#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "sound/ui/stream_pcm_map_ops.h"

#include <functional>
#include <string>

class IEditorHost;
class TMidiOutCtrl;
class CKwtApp;
class CWaveDrag;
class CWaveItem;
class CZR1Doc;
class QMenu;
class QImage;

namespace cmd {
inline constexpr int kAamDelete = 32793;
inline constexpr int kAamNew = 32794;
inline constexpr int kAamImport = 32826;
inline constexpr int kAamExport = 32827;
} // namespace cmd

// The Stream PCM Assign Map's view: one row per wave ID 1..32 with the
// slot's rate, key, wave type, pan, size and (chip mode 5) name and stereo
// mark. Its commands assign sound files, delete waves and import or export
// the whole map; a wave dragged out of it goes to the Piano Roll's
// stream-PCM pane.
class CAAMView : public CWheelWnd, public ICommandTarget, public IEditorView {
    Q_OBJECT
public:
    CAAMView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);
    ~CAAMView() override;

    // IEditorView
    void Refresh(const void* sender) override;
    void SetChipMode(ChipMode mode) override { SetColumnLayout(mode); }
    // ICommandTarget
    CCommandMap& Commands() override { return m_commands; }

    void SetColumnLayout(ChipMode chipMode);
    const aam::Layout& Layout() const { return m_layout; }
    // The column under a viewport point, -1 for none; slot of its row.
    int HitTest(const QPoint& point, int& slot) const;
    bool IsSlotUnplayed(int slot) const;

    int SelectedSlot() const { return m_selected; }
    void SetSelectedSlot(int slot) { m_selected = slot; }
    CWaveDrag& Drag() { return *m_drag; }

    // The commands and their operations.
    void OnNew();
    void OnDelete();
    void OnImport();
    // True when the file was written.
    bool OnExport();
    void DeleteSlotZR3(int slot, bool withPartner);
    int AddPairEvent(int slot, int partner, bool send);
    int RemovePairEvents(int a, int b);
    bool ImportSz3(const std::string& path);
    bool ImportSz5(const std::string& path);
    void ReserveForSlot(int slot, bool stereo);
    void ReleaseForSlot(int slot, bool stereo);

    // The program-wide map-changed flag.
    static bool IsMapChanged();
    static void SetMapChanged(bool on);

    // The pop-up menus are shown through one function (tests answer a
    // command id, or 0); the default runs the menu at the point.
    using MenuTracker = std::function<int(QMenu& menu, const QPoint& globalPos)>;
    static void SetMenuTracker(MenuTracker tracker);
    // The panpot dialog's run, replaceable by tests: answers accepted and
    // sets kind and value.
    using PanpotRunner = std::function<bool(int& kind, int& value)>;
    static void SetPanpotRunner(PanpotRunner runner);

    // Paints the whole view into the image (the paint handler's work).
    void Render(QImage& image) const;

protected:
    void VScroll(int code, int position, QScrollBar* bar) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    CZR1Doc* Doc() const;
    ChipMode CurrentChipMode() const;
    bool IsStopped() const;
    bool HoldsWave(int slot) const;
    bool AnyWave() const;
    void ResetSlot(int slot);
    void RefreshAll();
    void UpdateScrollPages();
    void ApplyReserve(int needed, int current);
    void RefreshChannelViews();
    IWaveDropTarget* DropTargetAt(const QPoint& screenPoint) const;
    int TrackMenu(QMenu& menu, const QPoint& globalPos);
    std::string AskFile(bool save, int extId, int filterId);

    // The program's engine (a view drawn on its own, as the benchmark does,
    // never asks for it).
    TMidiOutCtrl& Engine() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    aam::Layout m_layout;
    int m_selected = -1;
    CWaveDrag* m_drag = nullptr;
};

// The Stream PCM Assign Map window's frame.
CEditorFrame* MakeAAMFrame(CKwtApp& app, IEditorHost& host);
