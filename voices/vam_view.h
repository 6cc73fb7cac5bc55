#pragma once
// The Voice Assign Map window: the entries of the song's voice assign map as
// a grid, one row per entry and one column per property, with tabs that
// show the entries of one channel or one Tunlet part. Its edits (voices
// pasted, edited, copied, entries made and freed) change the song at once;
// pastes in chip modes 3 and 5 go on the main frame's undo stack.
#include "app/command_router.h"
#include "app/editor_window.h"
#include "app/wheel_wnd.h"
#include "core/services/modes.h"
#include "core/services/voice_view_services.h"
#include "voices/vam_layout.h"

#include <QImage>
#include <QPoint>

#include <functional>

class CKwtApp;
class CMainFrame;
class IEditorHost;
class CVoiceItem;
class CZR1Doc;
class QMenu;
class QTabBar;

namespace vam {
inline constexpr int kTabCtrl = 2125;
// Command ids of the window's menus.
inline constexpr int kCmdDelete = 32793;
inline constexpr int kCmdNew = 32794;
inline constexpr int kCmdCopy = 32786;
inline constexpr int kCmdPaste = 32787;
inline constexpr int kCmdImport = 40981;
inline constexpr int kCmdExport = 40982;
inline constexpr int kCmdSend = 32824;
// Library paste ids: drum voices (bank 125) and melody voices (bank 124).
inline constexpr int kFirstDrumPaste = 0x8100;
inline constexpr int kFirstMelodyPaste = 0x8600;
inline constexpr int kLastLibraryPaste = 0x8AFF;
// The library voice an id names: (msb, lsb, program, key); false for
// another id.
bool DecodeLibraryPaste(int id, int& msb, int& lsb, int& program, int& key);

// Shows a pop-up menu at a global position and answers the chosen command
// id (the actions' data), 0 for none. Tests replace it.
using MenuTracker = std::function<int(QMenu& menu, QPoint globalPos)>;
MenuTracker& VamMenuTracker();
} // namespace vam

class CVAMView : public CWheelWnd, public IEditorView, public ICommandTarget, public IVamView {
    Q_OBJECT
public:
    CVAMView(CKwtApp& app, IEditorHost& host, QWidget* parent = nullptr);
    ~CVAMView() override;

    // IEditorView: the layout of the chip mode (tabs and scroll ranges stay).
    void SetChipMode(ChipMode mode) override;
    void Refresh(const void* sender) override;
    CCommandMap& Commands() override { return m_commands; }
    // IVamView: selects the entry and puts a copy of the voice in it.
    int RestoreVoice(const CVoiceItem& voice, int entry) override;

    ChipMode GetChipMode() const { return m_chipMode; }
    int GetTabHeight() const { return vam::TabHeight(m_chipMode); }
    // The client rectangle (tab strip included) below the tab strip.
    QRect GetGridRect() const;
    void InvalidateGrid();
    int HitTest(QPoint clientPoint, int* entry = nullptr) const;
    const vam::Widths& Widths() const { return m_widths; }
    int GetSelectedEntry() const { return m_selected; }
    int GetTabFilter() const { return m_filter; }
    int GetLastEntry() const { return m_lastEntry; }
    int GetHorizontalPage() const { return m_hPage; }
    QTabBar* TabCtrl() const { return m_tab; }
    int FirstColumn() const;
    int FirstEntry() const;
    // Some channel uses the entry.
    bool IsUsedByAnyChannel(int entry) const;
    // The entry is used by a channel of the current tab.
    bool IsUsedInScope(int entry) const;

    // The whole client area as a paint draws it (tab strip area white).
    QImage Picture();

    // The handlers, with client points (tab strip included).
    void OnLButtonDown(QPoint point);
    void OnLButtonDblClk(QPoint point);
    void OnRButtonDown(QPoint point);
    void OnRButtonUp(QPoint point);
    bool OnKeyDown(int key, bool ctrl);
    void OnTabChanged(int tab);
    void HScroll(int code, int position);
    void VScroll(int code, int position, QScrollBar* bar) override;

    // Editing.
    int SetEntryVoice(CVoiceItem& voice);
    bool CanPaste() const;
    void OnEditCopy();
    void OnEditPaste();
    void OnVamNew();
    void OnVamDelete();
    void OnVamImport();
    void OnVamExport();
    // The command hook: a library paste id pastes that voice. Answers
    // whether the id was one.
    bool OnCommand(int id);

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
    void BuildTabs();
    void UpdateScrollRanges();
    void PaintGrid(class QPainter& p);
    void PaintEntry(QPainter& p, int entry, int y, const QColor& text);
    QPoint ClientPoint(QPoint viewportPoint) const { return viewportPoint + QPoint(0, GetTabHeight()); }
    bool IsAssigned(int entry) const;
    bool InRange(int entry) const { return entry >= 0 && entry <= m_lastEntry; }
    CVoiceItem* EntryVoice(int entry) const;
    void RamCheck();
    void UpdatePartVoicesFlag();
    void RunCommand(int id);
    int TrackMenu(QMenu& menu, QPoint clientPoint);
    void ShowCellMenu(QPoint clientPoint);
    void ShowHeaderMenu(QPoint clientPoint);
    void ShowEditMenu(QPoint clientPoint);
    void PushEdit(int entry, const CVoiceItem& old);
    // The wave number of a RAM PCM voice put into the entry: the number of
    // an entry with the same bytes, else the lowest free one. 0, or the
    // message that refuses the voice.
    int ChooseWaveNo(int entry, CVoiceItem& voice);
    void EditEntryVoice(int entry);
    void OnPartCell(int column, int entry);
    void OnAlCell(int entry);
    CKwtApp& App() const;
    IEditorHost& Host() const;
    CZR1Doc* Doc() const;

    CKwtApp& m_app;
    IEditorHost& m_host;
    CCommandMap m_commands;
    QTabBar* m_tab = nullptr;
    ChipMode m_chipMode;
    int m_slotCount = 0;
    int m_selected = -1;
    int m_filter = vam::kFilterAll;
    int m_lastEntry = 0;
    int m_hPage = 1;
    vam::Widths m_widths{};
};

// The frame: the editor child frame of the kind with the view inside.
class CVAMFrm : public CEditorFrame {
    Q_OBJECT
public:
    CVAMFrm(CKwtApp& app, IEditorHost& host);
};

// The song voice editors the Voice Assign Map and the Score Window open,
// installed among the main frame's host dialogs.
void InstallSongVoiceDialogs(CMainFrame& frame);
