/*
 * Shows voice records as rows of a four-column tree and lets the user copy, paste, delete and edit
 * them. m_records holds the data and the tree items only mirror it by index, so a changed record
 * needs DisplayRow or RebuildRows before it is seen. The owner is reached through one callback,
 * whose answer can also stop an import or a deletion. The derived list ties rows to program
 * numbers, reads and writes its voices as a byte image, and lends such an image to the owner for
 * editing before merging the result. All lists share one clipboard.
 */
#include "gv/ui/gem_list_ctrl.h"

#include "app/dialog_support.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_voice_files.h"
#include "core/gv/gv_voice_param.h"
#include "gv/ui/gv_ui_common.h"
#include "strings/string_ids.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>

#include <cstring>

namespace {

// The one private clipboard of the GV voice lists.
CGvVoiceRecord g_clipboard;
// False until a used record is copied; pasting and GetClipboard depend on it, since an empty
// record alone would not tell.
bool g_clipboardValid = false;

// LayoutColumns gives this column no width, so the visible data starts at column 1.
constexpr int kColumnBlank = 0;
constexpr int kColumnNumber = 1;
constexpr int kColumnProgram = 2;
constexpr int kColumnName = 3;

// The number is zero-based and shown plus one. A negative program leaves the value that the
// record's constructor set.
CGvVoiceRecord DefaultRecord(int number, int program)
{
    CGvVoiceRecord r;
    r.SetNumber(uint8_t(number));
    if (program >= 0) r.SetProgram(uint8_t(program));
    return r;
}

// Compares what makes up the sound and its name, but not number, program or flags, so a record
// that differs only in its marks counts as the same voice. The whole fixed name field is compared,
// including bytes behind a terminator.
bool SameVoice(const CGvVoiceRecord& a, const CGvVoiceRecord& b)
{
    return std::memcmp(a.GetNameBytes(), b.GetNameBytes(), CGvVoiceRecord::kNameSize) == 0 &&
           a.GetPitchHz() == b.GetPitchHz() &&
           std::memcmp(a.GetParamBlock().GetData(), b.GetParamBlock().GetData(), GetGvVoiceParamSize()) == 0;
}

// Stores the value low byte first, so 0x14 at 108 becomes 14 00 00 00. The caller must leave room
// for four bytes.
void PutDword(std::array<uint8_t, GemEditRequest::kBlockSize>& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = uint8_t(v >> (8 * i));
}

} // namespace

// ---- CGemVoiceListCtrl ----

CGemVoiceListCtrl::CGemVoiceListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    gvui::SetUpReportList(*this, [this](const QPoint& globalPos) { ShowHeaderMenu(globalPos); });
}

int CGemVoiceListCtrl::SetCallback(Callback callback)
{
    m_callback = std::move(callback);
    return 1;
}

// Without a callback the answer is 1, which counts as consent: a deletion then goes ahead unasked.
int CGemVoiceListCtrl::FireEvent(int event, void* argument)
{
    return m_callback ? m_callback(event, argument) : 1;
}

// Splits the width into five units: one for the number, one for the program, three for the name,
// which also takes the unit of a hidden column. With 300 pixels and a scroll bar of 15 a unit is
// 57, and the name gets 171, or 228 when the number is hidden.
void CGemVoiceListCtrl::LayoutColumns()
{
    int width = viewport()->width();
    int height = viewport()->height();
    if (width <= 0 || height <= 0) width = 300;
    const int unit = std::max(0, (width - verticalScrollBar()->sizeHint().width()) / 5);
    // Bit 0 hides the number column and bit 1 the program column.
    const bool hideNumber = m_layoutFlags & 1;
    const bool hideProgram = m_layoutFlags & 2;
    header()->setSectionResizeMode(kColumnBlank, QHeaderView::Fixed);
    header()->resizeSection(kColumnBlank, 0);
    // A hidden column is also fixed, so that the user cannot drag it open.
    header()->setSectionResizeMode(kColumnNumber, hideNumber ? QHeaderView::Fixed : QHeaderView::Interactive);
    header()->resizeSection(kColumnNumber, hideNumber ? 0 : unit);
    header()->setSectionResizeMode(kColumnProgram, hideProgram ? QHeaderView::Fixed : QHeaderView::Interactive);
    header()->resizeSection(kColumnProgram, hideProgram ? 0 : unit);
    header()->resizeSection(kColumnName, 3 * unit + (hideNumber ? unit : 0) + (hideProgram ? unit : 0));
}

// Starts the list afresh with unused records numbered from 0. A negative count is refused before
// anything changes. The columns and flags have to be set before LayoutColumns, which addresses the
// sections by index and reads the flags.
int CGemVoiceListCtrl::Init(int rowCount, int layoutFlags)
{
    if (rowCount < 0) return 0;
    gvui::SetUpColumns(*this, str::kGemColumns);
    headerItem()->setTextAlignment(kColumnNumber, Qt::AlignRight | Qt::AlignVCenter);
    headerItem()->setTextAlignment(kColumnProgram, Qt::AlignRight | Qt::AlignVCenter);
    m_layoutFlags = layoutFlags;
    LayoutColumns();
    m_records.clear();
    for (int i = 0; i < rowCount; ++i) m_records.push_back(DefaultRecord(i, -1));
    RebuildRows();
    FireEvent(gemev::kChanged);
    return 1;
}

void CGemVoiceListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // A resize can arrive before Init has created the columns, when there are no such sections to
    // size.
    if (columnCount() == 4) LayoutColumns();
}

// Recreates the items from m_records, which must be complete by then. Clearing the tree drops the
// selection, so it is noted first and restored if that row still exists.
void CGemVoiceListCtrl::RebuildRows()
{
    const int selected = SelectedRow();
    clear();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        auto* item = new QTreeWidgetItem(this);
        item->setTextAlignment(kColumnNumber, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(kColumnProgram, Qt::AlignRight | Qt::AlignVCenter);
        DisplayRow(int(i));
    }
    if (selected >= 0 && selected < RowCount()) SelectRow(selected);
}

// The number of rows is fixed by Init: a longer list is refused and a shorter one padded with
// unused records. Three records in a list of five rows are followed by defaults numbered 3 and 4.
int CGemVoiceListCtrl::SetRecords(const CGvVoiceRecordList& records)
{
    const std::size_t rows = m_records.size();
    if (records.size() > rows) return 0;
    CGvVoiceRecordList next(records.begin(), records.end());
    for (std::size_t i = next.size(); i < rows; ++i) next.push_back(DefaultRecord(int(i), -1));
    m_records = std::move(next);
    RebuildRows();
    FireEvent(gemev::kChanged);
    return 1;
}

// The key is a row here, and -1 stands for the selected one. On failure the output is left
// untouched.
int CGemVoiceListCtrl::GetRecord(CGvVoiceRecord& out, int key) const
{
    const int row = key == -1 ? SelectedRow() : key;
    if (row < 0 || row >= RowCount()) return 0;
    out = m_records[std::size_t(row)];
    return 1;
}

int CGemVoiceListCtrl::UpdateRow(int row)
{
    if (row == -1) {
        for (int i = 0; i < RowCount(); ++i) DisplayRow(i);
        return 1;
    }
    return DisplayRow(row);
}

QString CGemVoiceListCtrl::ProgramText(const CGvVoiceRecord& record) const
{
    if (!record.IsUsed()) return {};
    return QString::number(record.GetProgram() + 1);
}

int CGemVoiceListCtrl::DisplayRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    // topLevelItem returns null for a row outside the tree, negative ones included; the second
    // test protects the access to m_records.
    if (!item || row >= RowCount()) return 0;
    const CGvVoiceRecord& r = m_records[std::size_t(row)];
    item->setText(kColumnNumber, QString::number(r.GetNumber() + 1));
    item->setText(kColumnProgram, ProgramText(r));
    const auto* name = reinterpret_cast<const char*>(r.GetNameBytes());
    // The name field has a fixed size and may be filled to its end without a terminator, so the
    // length is bounded.
    item->setText(kColumnName, AnsiToQt(std::string(name, strnlen(name, CGvVoiceRecord::kNameSize))));
    gvui::PaintRow(*item, r.IsUsed(), r.IsUsed());
    return 1;
}

bool CGemVoiceListCtrl::IsRowGray(int row) const { return gvui::IsRowGray(*this, row, kColumnName); }

int CGemVoiceListCtrl::GetClipboard(CGvVoiceRecord& out)
{
    if (!g_clipboardValid) return 0;
    out = g_clipboard;
    return 1;
}

int CGemVoiceListCtrl::SetClipboard(const CGvVoiceRecord& record)
{
    // An unused record is ignored and the earlier clipboard content stays.
    if (record.IsUsed()) {
        g_clipboard = record;
        g_clipboardValid = true;
    }
    return 0;
}

void CGemVoiceListCtrl::ResetClipboard()
{
    g_clipboard = CGvVoiceRecord();
    g_clipboardValid = false;
}

// Pasting and merging an edit set kFlagWindow2 and clear kFlagWindow1, so this finds used voices
// changed in either way that still carry the flag.
bool CGemVoiceListCtrl::HasEditedRecord() const
{
    for (const CGvVoiceRecord& r : m_records)
        if (r.IsUsed() && (r.GetFlags() & CGvVoiceRecord::kFlagWindow2)) return true;
    return false;
}

int CGemVoiceListCtrl::GetUsedCount() const
{
    int n = 0;
    for (const CGvVoiceRecord& r : m_records) n += r.IsUsed() ? 1 : 0;
    return n;
}

int CGemVoiceListCtrl::DoCommand(int id)
{
    switch (id) {
    // The owner is asked first, and a zero answer drops the import.
    case gvcmd::kImport: return FireEvent(gemev::kBeforeImport) ? FireEvent(gemev::kImport) : 0;
    case gvcmd::kExport: return FireEvent(gemev::kExport);
    case gvcmd::kDelete: return DeleteSelected();
    case gvcmd::kCopy: return CopySelected();
    case gvcmd::kPaste: return PasteSelected();
    default: return 0;
    }
}

int CGemVoiceListCtrl::ShowItemMenu(const QPoint& globalPos)
{
    CGvVoiceRecord selected;
    if (!GetSelected(selected)) return 0;
    QMenu menu(this);
    gvui::AddCommand(menu, str::kFileListDelete, gvcmd::kDelete, selected.IsUsed());
    menu.addSeparator();
    gvui::AddCommand(menu, str::kMenuCopyText, gvcmd::kCopy, selected.IsUsed());
    // Paste depends on the clipboard alone, so an unused row can be filled, whereas deleting and
    // copying need a used one.
    gvui::AddCommand(menu, str::kMenuPasteText, gvcmd::kPaste, g_clipboardValid);
    const int chosen = gvui::ChosenCommand(menu, globalPos);
    return chosen ? DoCommand(chosen) : 0;
}

// Empties the row instead of removing it, so the rows below keep their places. The used test comes
// before the question, so an unused row never prompts, and no answer but 1 confirms.
int CGemVoiceListCtrl::DeleteSelected()
{
    const int row = SelectedRow();
    if (row < 0 || !m_records[std::size_t(row)].IsUsed() || FireEvent(gemev::kConfirmDelete) != 1) return 0;
    m_records[std::size_t(row)] = DefaultRecord(row, -1);
    DisplayRow(row);
    FireEvent(gemev::kChanged);
    return 1;
}

int CGemVoiceListCtrl::CopySelected()
{
    CGvVoiceRecord r;
    if (!GetSelected(r) || !r.IsUsed()) return 0;
    SetClipboard(r);
    FireEvent(gemev::kCopied);
    return 1;
}

int CGemVoiceListCtrl::PasteSelected()
{
    const int row = SelectedRow();
    if (row < 0 || !g_clipboardValid) return 0;
    CGvVoiceRecord& r = m_records[std::size_t(row)];
    // The assignment below overwrites the whole record, so the row's own number is saved and put
    // back.
    const uint8_t number = r.GetNumber();
    r = g_clipboard;
    r.SetNumber(number);
    // The copied program belongs to the source row and is not carried over.
    r.SetProgram(CGvVoiceRecord::kNoProgram);
    r.SetFlags(CGvVoiceRecord::kFlagWindow2, CGvVoiceRecord::kFlagWindow1);
    DisplayRow(row);
    FireEvent(gemev::kChanged);
    return 1;
}

int CGemVoiceListCtrl::GetSelected(CGvVoiceRecord& out) const
{
    const int row = SelectedRow();
    if (row < 0) return 0;
    out = m_records[std::size_t(row)];
    return 1;
}

int CGemVoiceListCtrl::SelectedRow() const { return gvui::SelectedRow(*this, RowCount()); }

void CGemVoiceListCtrl::SelectRow(int row) { gvui::SelectRow(*this, row); }

// Keys handled here return without reaching the tree; others go on to it, which keeps its normal
// navigation.
void CGemVoiceListCtrl::keyPressEvent(QKeyEvent* event)
{
    switch (gvui::ListKeyOf(*event)) {
    case gvui::ListKey::kEdit: EditRecord(-1); return;
    case gvui::ListKey::kDelete: DeleteSelected(); return;
    case gvui::ListKey::kCopy: CopySelected(); return;
    case gvui::ListKey::kPaste: PasteSelected(); return;
    case gvui::ListKey::kNone: break;
    }
    QTreeWidget::keyPressEvent(event);
}

void CGemVoiceListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The tree handles the click first, because EditRecord(-1) works on whatever row is selected
    // afterwards.
    QTreeWidget::mouseDoubleClickEvent(event);
    EditRecord(-1);
}

void CGemVoiceListCtrl::contextMenuEvent(QContextMenuEvent* event) { ShowItemMenu(gvui::MenuPoint(*this, *event)); }

void CGemVoiceListCtrl::focusInEvent(QFocusEvent* event)
{
    QTreeWidget::focusInEvent(event);
    FireEvent(gemev::kFocusIn);
}

void CGemVoiceListCtrl::focusOutEvent(QFocusEvent* event)
{
    QTreeWidget::focusOutEvent(event);
    FireEvent(gemev::kFocusOut);
}

// ---- CGvExtVoiceListCtrl ----

CGvExtVoiceListCtrl::CGvExtVoiceListCtrl(QWidget* parent) : CGemVoiceListCtrl(parent) {}

// Unlike in the base class, a key other than -1 is a program number and not a row; the first match
// wins.
int CGvExtVoiceListCtrl::GetRecord(CGvVoiceRecord& out, int key) const
{
    if (key == -1) return CGemVoiceListCtrl::GetRecord(out, -1);
    for (const CGvVoiceRecord& r : m_records)
        if (r.GetProgram() == key) {
            out = r;
            return 1;
        }
    return 0;
}

// Finds its target by program and changes the data only: redrawing and reporting the change are
// left to the caller.
int CGvExtVoiceListCtrl::ReplaceRecord(const CGvVoiceRecord& record)
{
    for (CGvVoiceRecord& r : m_records)
        if (r.GetProgram() == record.GetProgram()) {
            r = record;
            return 1;
        }
    return 0;
}

// Unused rows show their program too, as each row here stands for one. The origin shifts the
// display only: with origin 1, program 0 reads 1.
QString CGvExtVoiceListCtrl::ProgramText(const CGvVoiceRecord& record) const
{
    if (record.GetProgram() == CGvVoiceRecord::kNoProgram) return QStringLiteral("-");
    return QString::number(m_origin + record.GetProgram());
}

int CGvExtVoiceListCtrl::Rebuild()
{
    // The layout flag 1 hides the number column. Init leaves the rows without a program, so the
    // records built below give each row its own.
    if (!Init(kRows, 1)) return 0;
    CGvVoiceRecordList rows;
    for (int p = 0; p < kRows; ++p) rows.push_back(DefaultRecord(p, p));
    return SetRecords(rows);
}

int CGvExtVoiceListCtrl::ReadGvp(const uint8_t* data, std::size_t size, CGvVoiceRecordList& out)
{
    if (!data || !size) return 0;
    CGvVoiceEntry entry;
    if (entry.Parse(data, size) != 1) return 0;
    return entry.GetVoice(out) == 1 ? 1 : 0;
}

// Places the voices by program number, whatever their order in the data: programs 5 and 2 fill
// rows 5 and 2, and the rest get unused defaults. Of two voices with the same program the first is
// taken, and a program beyond the last row is dropped. Data that cannot be read leaves the list as
// it was.
int CGvExtVoiceListCtrl::ParseGvp(const uint8_t* data, std::size_t size)
{
    CGvVoiceRecordList parsed;
    if (!ReadGvp(data, size, parsed)) return 0;
    CGvVoiceRecordList rows;
    for (int p = 0; p < kRows; ++p) {
        CGvVoiceRecord row = DefaultRecord(p, p);
        for (const CGvVoiceRecord& r : parsed)
            if (r.GetProgram() == p) {
                row = r;
                break;
            }
        // Each row keeps its own number, as a new map numbers them: a
        // file's record carries its place in the file, and the rows the file
        // left out had 0, so the No. column read 1, 1, 1, ..., 2.
        row.SetNumber(uint8_t(p));
        rows.push_back(row);
    }
    return SetRecords(rows);
}

// Writes the used records only. With none, or when writing fails, it returns 0 and leaves the
// output untouched, as that is assigned last.
int CGvExtVoiceListCtrl::Serialize(std::vector<uint8_t>& out, int mode) const
{
    (void)mode;
    CGvVoiceRecordList used;
    for (const CGvVoiceRecord& r : m_records)
        if (r.IsUsed()) used.push_back(r);
    if (used.empty()) return 0;
    CGvVoiceEntry entry;
    CChunkBuffer buffer;
    if (entry.SetVoice(used) != 1 || entry.Write(buffer, 3) != 1 || !buffer.GetSize()) return 0;
    out.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    return 1;
}

int CGvExtVoiceListCtrl::SerializeGvp(std::vector<uint8_t>& out) const { return Serialize(out, 0); }

// Looks only at used records that have a program, so a list without any counts as fully marked.
// ClearMarks covers the same records.
bool CGvExtVoiceListCtrl::AllMarked() const
{
    for (const CGvVoiceRecord& r : m_records)
        if (r.IsUsed() && r.GetProgram() != CGvVoiceRecord::kNoProgram &&
            !(r.GetFlags() & CGvVoiceRecord::kFlagWindow1))
            return false;
    return true;
}

int CGvExtVoiceListCtrl::ClearMarks()
{
    for (CGvVoiceRecord& r : m_records)
        if (r.IsUsed() && r.GetProgram() != CGvVoiceRecord::kNoProgram) r.SetFlags(0, CGvVoiceRecord::kFlagWindow1);
    return 1;
}

int CGvExtVoiceListCtrl::SetPchOrigin(int origin)
{
    m_origin = origin;
    // The origin is part of the displayed program text, so all rows are redrawn; the records do
    // not change.
    UpdateRow(-1);
    return 1;
}

int CGvExtVoiceListCtrl::SetFlagsOfUsed(uint32_t set, uint32_t clear)
{
    for (CGvVoiceRecord& r : m_records)
        if (r.IsUsed()) r.SetFlags(set, clear);
    return 1;
}

int CGvExtVoiceListCtrl::ShowHeaderMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    gvui::AddCommand(menu, str::kGvpMenuImport, gvcmd::kImport);
    gvui::AddCommand(menu, str::kGvpMenuExport, gvcmd::kExport, HasUsedRecord());
    const int chosen = gvui::ChosenCommand(menu, globalPos);
    return chosen ? DoCommand(chosen) : 0;
}

int CGvExtVoiceListCtrl::DeleteSelected()
{
    const int row = SelectedRow();
    if (row < 0 || !m_records[std::size_t(row)].IsUsed() || FireEvent(gemev::kConfirmDelete) != 1) return 0;
    const CGvVoiceRecord old = m_records[std::size_t(row)];
    // The row keeps its number and program, unlike in the base class, because later lookups find
    // it by program.
    m_records[std::size_t(row)] = DefaultRecord(old.GetNumber(), old.GetProgram());
    DisplayRow(row);
    FireEvent(gemev::kChanged);
    return 1;
}

int CGvExtVoiceListCtrl::PasteSelected()
{
    const int row = SelectedRow();
    CGvVoiceRecord clip;
    // Refused while an edit is running, since its result is merged into these same records.
    if (m_busy || row < 0 || !GetClipboard(clip)) return 0;
    CGvVoiceRecord& r = m_records[std::size_t(row)];
    const uint8_t number = r.GetNumber();
    const uint8_t program = r.GetProgram();
    r = clip;
    r.SetNumber(number);
    r.SetProgram(program);
    r.SetFlags(CGvVoiceRecord::kFlagWindow2, CGvVoiceRecord::kFlagWindow1);
    DisplayRow(row);
    FireEvent(gemev::kChanged);
    return 1;
}

// Edits the selected voice through the owner: an image of all used voices goes out in the request,
// and the returned image is merged by ApplyEdited. Only key -1 is accepted, and m_busy blocks a
// second edit or a paste until the callback returns.
int CGvExtVoiceListCtrl::EditRecord(int key)
{
    const int row = SelectedRow();
    if (key != -1 || row < 0 || m_busy) return 0;
    m_busy = true;
    CGvVoiceRecord record = m_records[std::size_t(row)];
    // Serialize skips unused records, so an empty row is flagged as used for the time of the edit;
    // otherwise its voice would be missing from the image.
    const bool markedForEdit = !record.IsUsed();
    if (markedForEdit) {
        record.SetFlags(CGvVoiceRecord::kFlagUsed, 0);
        ReplaceRecord(record);
    }
    int result = 0;
    GemEditRequest request;
    if (GetUsedCount() > 0 && Serialize(request.voiceImage, 0)) {
        auto& b = request.block;
        b[64] = record.GetProgram();
        // The word is split low byte first: 0x1234 would be stored as 34 12.
        b[66] = uint8_t(GetGvVoiceDefaultWord() & 0xFF);
        b[67] = uint8_t(GetGvVoiceDefaultWord() >> 8);
        // 68/72 would carry an address of this program's memory, which a
        // 32-bit field cannot hold: the image travels beside the block.
        PutDword(b, 108, 0x14);
        PutDword(b, 112, uint32_t(m_origin));
        result = FireEvent(gemev::kEdit, &request);
    }
    // A positive answer from the owner is not enough: the edit succeeds only if the returned image
    // can be read and merged.
    if (result) result = ApplyEdited(request.edited);
    // The edit failed, so the local copy from before it goes back without the used flag and the
    // row is empty again.
    if (!result && markedForEdit) {
        record.SetFlags(0, CGvVoiceRecord::kFlagUsed);
        ReplaceRecord(record);
    }
    m_busy = false;
    return result;
}

// Merges a returned image by program number. Voices that did not change are skipped and keep their
// marks; changed ones are replaced and flagged as edited.
int CGvExtVoiceListCtrl::ApplyEdited(const std::vector<uint8_t>& image)
{
    CGvVoiceRecordList parsed;
    if (!ReadGvp(image.data(), image.size(), parsed)) return 0;
    for (const CGvVoiceRecord& p : parsed) {
        CGvVoiceRecord own;
        // A program that no row holds ends the merge with failure.
        if (!GetRecord(own, p.GetProgram())) return 0;
        if (SameVoice(own, p)) continue;
        CGvVoiceRecord next = p;
        next.SetFlags(CGvVoiceRecord::kFlagWindow2, CGvVoiceRecord::kFlagWindow1);
        ReplaceRecord(next);
        // ReplaceRecord does not say which row it changed, so the row is looked up again by its
        // program.
        for (int row = 0; row < RowCount(); ++row)
            if (m_records[std::size_t(row)].GetProgram() == p.GetProgram()) DisplayRow(row);
    }
    FireEvent(gemev::kChanged);
    return 1;
}
