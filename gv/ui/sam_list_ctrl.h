#pragma once
#include "core/gv/gv_script_set.h"

#include <QTreeWidget>

#include <array>
#include <functional>
#include <vector>

class CWaveDrag;

// Events a GV-Script list reports to its host.
namespace samev {
inline constexpr int kChanged = 1;
inline constexpr int kCopied = 2;
inline constexpr int kLoad = 3;
inline constexpr int kSave = 4;
inline constexpr int kEdit = 5;      // argument: the entry, in and out
inline constexpr int kValidate = 7;  // argument: the entries read
inline constexpr int kConfirmDelete = 8;
inline constexpr int kBeforeLoad = 9;
inline constexpr int kPressed = 10;  // argument: the screen point
} // namespace samev

// The 64 GV-Script slots of a song in a report-view list, one row per id,
// with a mark per id for the scripts the song's GV notes use. It knows
// nothing of the song: everything goes to its host through the callback.
class CGvScriptListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    static constexpr int kRows = int(CGvScriptEntry::kIdCount);
    using Callback = std::function<int(int event, void* argument)>;
    // How a script's bytes are shown.
    using Decoder = std::function<QString(const std::string& bytes)>;

    explicit CGvScriptListCtrl(QWidget* parent = nullptr);

    void SetCallback(Callback callback) { m_callback = std::move(callback); }
    void SetDecoder(Decoder decoder) { m_decoder = std::move(decoder); }
    // The drag a press may start; moves, the release and Escape go to it.
    void SetDrag(CWaveDrag* drag) { m_drag = drag; }

    int Fill(const CGvScriptEntryList& entries, int mode);
    int SetEntries(const CGvScriptEntryList& entries);
    int DisplayRow(int row);
    // The target list must be empty; the rows that hold a script.
    int GetEntries(CGvScriptEntryList& out) const;
    bool HasEntries() const;
    // One "GSZ5" element; 0 when there is nothing or an id repeats.
    int SaveToBuffer(std::vector<uint8_t>& out) const;
    int LoadFromBuffer(const std::vector<uint8_t>& bytes);
    int SetMark(int id, int flag);
    int GetMark(int id) const;
    int GetSelectedEntry(CGvScriptEntry& out) const;
    int GetClipboard(CGvScriptEntry& out) const;
    int DoCommand(int id);

    int Edit();
    int SelectedRow() const;
    void SelectRow(int row);
    const CGvScriptEntry& Entry(int row) const { return m_entries[std::size_t(row)]; }
    static bool HoldsScript(const CGvScriptEntry& e) { return e.GetId() != CGvScriptEntry::kUnset; }
    bool IsRowGray(int row) const;
    bool IsBusy() const { return m_busy; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int FireEvent(int event, void* argument = nullptr);
    void ShowHeaderMenu(const QPoint& globalPos);
    void ShowItemMenu(const QPoint& globalPos);
    int Delete();
    int Copy();
    int Paste();
    void LayoutColumns();

    std::array<CGvScriptEntry, CGvScriptEntry::kIdCount> m_entries;
    std::array<bool, CGvScriptEntry::kIdCount> m_marks{};
    CGvScriptEntry m_clipboard;
    Callback m_callback;
    Decoder m_decoder;
    CWaveDrag* m_drag = nullptr;
    bool m_busy = false;
};
