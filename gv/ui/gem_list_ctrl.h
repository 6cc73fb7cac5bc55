#pragma once
#include "core/gv/gv_voice_record.h"

#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

// Events a GV voice list reports to its host (the view decides).
namespace gemev {
inline constexpr int kChanged = 1;
inline constexpr int kCopied = 2;
inline constexpr int kImport = 3;
inline constexpr int kExport = 4;
inline constexpr int kEdit = 5;
inline constexpr int kConfirmDelete = 7;
inline constexpr int kBeforeImport = 8;
inline constexpr int kFocusIn = 9;
inline constexpr int kFocusOut = 10;
} // namespace gemev

// What event 5 hands the host: the 120-byte edit block the list filled and
// the voice image it describes; the host leaves the edited image in `edited`
// when the edit succeeded.
struct GemEditRequest {
    static constexpr int kBlockSize = 120;
    std::array<uint8_t, kBlockSize> block{};
    std::vector<uint8_t> voiceImage;
    std::vector<uint8_t> edited;
};

// A report-view list of GV voice records, one per row. It knows nothing of
// the song: everything goes to its host through the callback.
class CGemVoiceListCtrl : public QTreeWidget {
    Q_OBJECT
public:
    // (event, argument) -> result.
    using Callback = std::function<int(int event, void* argument)>;

    explicit CGemVoiceListCtrl(QWidget* parent = nullptr);

    int SetCallback(Callback callback);
    // Replaces the records (no more than the rows), the rest default records
    // numbered by position; rebuilds the rows and raises event 1.
    int SetRecords(const CGvVoiceRecordList& records);
    // Key -1: the selected row's record; otherwise a row index.
    virtual int GetRecord(CGvVoiceRecord& out, int key) const;
    int UpdateRow(int row);
    virtual int EditRecord(int key) { (void)key; return 0; }
    // The private clipboard shared by every list of this kind.
    static int GetClipboard(CGvVoiceRecord& out);
    static int SetClipboard(const CGvVoiceRecord& record);
    static void ResetClipboard();
    int Init(int rowCount, int layoutFlags);
    bool HasEditedRecord() const;
    int GetUsedCount() const;
    int DoCommand(int id);
    virtual int DisplayRow(int row);
    virtual int ShowHeaderMenu(const QPoint& globalPos) { (void)globalPos; return 0; }
    virtual int ShowItemMenu(const QPoint& globalPos);
    virtual int DeleteSelected();
    int CopySelected();
    virtual int PasteSelected();
    int GetSelected(CGvVoiceRecord& out) const;
    int FireEvent(int event, void* argument = nullptr);
    virtual int ReplaceRecord(const CGvVoiceRecord& record) { (void)record; return 0; }

    int SelectedRow() const;
    void SelectRow(int row);
    int RowCount() const { return int(m_records.size()); }
    const CGvVoiceRecord& Record(int row) const { return m_records[std::size_t(row)]; }
    // Whether the row is drawn as one not in use.
    bool IsRowGray(int row) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    virtual QString ProgramText(const CGvVoiceRecord& record) const;
    void RebuildRows();
    void LayoutColumns();

    CGvVoiceRecordList m_records;
    Callback m_callback;
    int m_layoutFlags = 0;
};

// The GV Extend Voice Map's list: sixteen rows for the programs 0..15.
class CGvExtVoiceListCtrl : public CGemVoiceListCtrl {
    Q_OBJECT
public:
    static constexpr int kRows = 16;

    explicit CGvExtVoiceListCtrl(QWidget* parent = nullptr);

    // Key: a program number (-1 the selected row).
    int GetRecord(CGvVoiceRecord& out, int key) const override;
    int EditRecord(int key) override;
    int ShowHeaderMenu(const QPoint& globalPos) override;
    int DeleteSelected() override;
    int PasteSelected() override;
    int ReplaceRecord(const CGvVoiceRecord& record) override;

    int Rebuild();
    // The records of a GV extend voice element; 0 (nothing changed) when it
    // cannot be read.
    int ParseGvp(const uint8_t* data, std::size_t size);
    int SerializeGvp(std::vector<uint8_t>& out) const;
    bool AllMarked() const;
    int ClearMarks();
    int SetPchOrigin(int origin);
    int GetPchOrigin() const { return m_origin; }
    int SetSendItem(int flag) { m_sendItem = flag; return 1; }
    bool HasUsedRecord() const { return GetUsedCount() > 0; }
    int Serialize(std::vector<uint8_t>& out, int mode) const;
    int SetFlagsOfUsed(uint32_t set, uint32_t clear);
    static bool IsUsed(const CGvVoiceRecord& record) { return record.IsUsed(); }
    bool IsBusy() const { return m_busy; }

    // Takes the edited image an editor answered: 1 when every voice in it
    // found its row.
    int ApplyEdited(const std::vector<uint8_t>& image);

protected:
    QString ProgramText(const CGvVoiceRecord& record) const override;

private:
    static int ReadGvp(const uint8_t* data, std::size_t size, CGvVoiceRecordList& out);

    int m_origin = 0;
    bool m_busy = false;
    int m_sendItem = 0;
};
