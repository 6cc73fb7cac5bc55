/*
 * Draws one row for each script slot from m_entries, which holds the scripts themselves; the rows
 * are just a picture of it. DisplayRow is the path from slot to screen, so code that changes a
 * slot or a mark has to call it afterwards. Menu, key and mouse input ends in Edit, Delete, Copy,
 * Paste or DoCommand, and FireEvent passes to the host what the list cannot settle alone, such as
 * file access, editing and the question before a delete. Fill has to come first, since it makes
 * the columns before the rows.
 */
#include "gv/ui/sam_list_ctrl.h"

#include "app/dialog_support.h"
#include "app/wave_drag.h"
#include "core/chunks/chunk_buffer.h"
#include "gv/ui/gv_ui_common.h"
#include "strings/string_ids.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

constexpr int kColumnBlank = 0;
constexpr int kColumnId = 1;
constexpr int kColumnName = 2;
constexpr int kColumnScript = 3;

// Takes the length from the buffer and not from a terminator, so zero bytes inside a name or
// script survive; a buffer without data gives an empty string.
std::string Bytes(const CChunkBuffer& buffer)
{
    const uint8_t* data = buffer.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data), buffer.GetSize()) : std::string();
}

} // namespace

CGvScriptListCtrl::CGvScriptListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    gvui::SetUpReportList(*this, [this](const QPoint& globalPos) { ShowHeaderMenu(globalPos); });
}

// Without a callback the answer is 1, which the callers that ask a question read as yes.
int CGvScriptListCtrl::FireEvent(int event, void* argument)
{
    return m_callback ? m_callback(event, argument) : 1;
}

void CGvScriptListCtrl::LayoutColumns()
{
    int width = viewport()->width();
    // A list that has not been laid out yet has no usable width, so 400 stands in until
    // resizeEvent calls this again.
    if (width <= 0 || viewport()->height() <= 0) width = 400;
    // The scroll bar's width is set aside even while the bar is hidden. With a width of 400 and a
    // bar of 17, unit is 383 / 10 = 38, and the columns get 38, 114 and 228.
    const int unit = std::max(0, (width - verticalScrollBar()->sizeHint().width()) / 10);
    header()->setSectionResizeMode(kColumnBlank, QHeaderView::Fixed);
    header()->resizeSection(kColumnBlank, 0);
    header()->resizeSection(kColumnId, unit);
    header()->resizeSection(kColumnName, 3 * unit);
    header()->resizeSection(kColumnScript, 6 * unit);
}

void CGvScriptListCtrl::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // Before the first Fill the columns do not exist, and LayoutColumns would address header
    // sections that are not there.
    if (columnCount() == 4) LayoutColumns();
}

int CGvScriptListCtrl::Fill(const CGvScriptEntryList& entries, int mode)
{
    (void)mode;
    // SetEntries leaves kRows rows behind, so the columns are set up on the first call and later
    // calls just replace the entries.
    if (topLevelItemCount() == 0) {
        gvui::SetUpColumns(*this, str::kSamColumns);
        headerItem()->setTextAlignment(kColumnId, Qt::AlignRight | Qt::AlignVCenter);
        LayoutColumns();
    }
    return SetEntries(entries);
}

// Rebuilds every row from the list given. Ids without a script there become empty slots, and
// entries with an id outside the rows are dropped. The marks stay as they were, and DisplayRow
// applies them to the new rows.
int CGvScriptListCtrl::SetEntries(const CGvScriptEntryList& entries)
{
    const int selected = SelectedRow();
    clear();
    for (int id = 0; id < kRows; ++id) {
        CGvScriptEntry row;
        // The first entry with this id and a non-empty script wins, so a later duplicate is
        // ignored.
        for (const CGvScriptEntry& e : entries)
            if (int(e.GetId()) == id && e.GetScriptBuffer().GetSize()) {
                row = e;
                break;
            }
        m_entries[std::size_t(id)] = row;
        auto* item = new QTreeWidgetItem(this);
        item->setTextAlignment(kColumnId, Qt::AlignRight | Qt::AlignVCenter);
        DisplayRow(id);
    }
    // clear() also dropped the selection, which is why the row number was read before it.
    if (selected >= 0) SelectRow(selected);
    return 1;
}

int CGvScriptListCtrl::DisplayRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return 0;
    const CGvScriptEntry& e = m_entries[std::size_t(row)];
    const bool holds = HoldsScript(e);
    item->setText(kColumnId, QString::number(row));
    // A name read from a file carries its zero padding.
    const std::string name = Bytes(e.GetNameBuffer());
    // A name stored as "ab" and two zeros is cut at index 2 and shows "ab"; without a zero, find
    // gives npos and the whole name stays.
    item->setText(kColumnName, holds ? AnsiToQt(name.substr(0, name.find('\0'))) : QString());
    QString script;
    if (holds) {
        const std::string bytes = Bytes(e.GetScriptBuffer());
        script = m_decoder ? m_decoder(bytes) : QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
        // Joins the lines, so that a script of "A", a line break and "B" shows as "AB" in its
        // single row.
        script.remove(QStringLiteral("\r\n"));
    }
    item->setText(kColumnScript, script);
    // A mark on an empty slot is not painted but stays in m_marks, and appears once the slot is
    // filled.
    gvui::PaintRow(*item, holds && m_marks[std::size_t(row)], holds);
    return 1;
}

bool CGvScriptListCtrl::IsRowGray(int row) const { return gvui::IsRowGray(*this, row, kColumnId); }

// Gives the scripts in id order. An empty list still answers 1, so callers have to look at out to
// learn whether there was anything; 0 means that out was not empty on entry.
int CGvScriptListCtrl::GetEntries(CGvScriptEntryList& out) const
{
    if (!out.empty()) return 0;
    for (const CGvScriptEntry& e : m_entries)
        if (HoldsScript(e)) out.push_back(e);
    return 1;
}

bool CGvScriptListCtrl::HasEntries() const
{
    for (const CGvScriptEntry& e : m_entries)
        if (HoldsScript(e)) return true;
    return false;
}

int CGvScriptListCtrl::SaveToBuffer(std::vector<uint8_t>& out) const
{
    CGvScriptEntryList list;
    GetEntries(list);
    if (list.empty()) return 0;
    CChunkBuffer buffer;
    if (!WriteGvScriptFile(list, buffer) || !buffer.GetSize()) return 0;
    // out is written here and nowhere earlier, so a failed save leaves the caller's bytes alone.
    out.assign(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    return 1;
}

int CGvScriptListCtrl::LoadFromBuffer(const std::vector<uint8_t>& bytes)
{
    CGvScriptEntryList list;
    if (bytes.empty() || !ReadGvScriptFile(bytes.data(), bytes.size(), list)) return 0;
    // The host may change or drop entries in this local list. The rows are untouched until it
    // answers 1, so a refused file leaves the map as it was.
    if (FireEvent(samev::kValidate, &list) != 1) return 0;
    SetEntries(list);
    FireEvent(samev::kChanged);
    return 1;
}

int CGvScriptListCtrl::SetMark(int id, int flag)
{
    if (id >= 0 && id < kRows) {
        m_marks[std::size_t(id)] = flag != 0;
        DisplayRow(id);
        return 1;
    }
    // The pair -1 and 0 clears all marks at once; -1 with any other flag is refused, as are ids
    // outside the rows.
    if (id == -1 && flag == 0) {
        m_marks.fill(false);
        for (int row = 0; row < topLevelItemCount(); ++row) DisplayRow(row);
        return 1;
    }
    return 0;
}

int CGvScriptListCtrl::GetMark(int id) const
{
    return id >= 0 && id < kRows && m_marks[std::size_t(id)] ? 1 : 0;
}

// Succeeds for a selected empty slot as well, so callers that need a script must also test
// HoldsScript.
int CGvScriptListCtrl::GetSelectedEntry(CGvScriptEntry& out) const
{
    const int row = SelectedRow();
    if (row < 0) return 0;
    out = m_entries[std::size_t(row)];
    return 1;
}

int CGvScriptListCtrl::GetClipboard(CGvScriptEntry& out) const
{
    out = m_clipboard;
    return 1;
}

int CGvScriptListCtrl::SelectedRow() const { return gvui::SelectedRow(*this, kRows); }

void CGvScriptListCtrl::SelectRow(int row) { gvui::SelectRow(*this, row); }

int CGvScriptListCtrl::DoCommand(int id)
{
    switch (id) {
    // An answer of 0 to kBeforeLoad stops the import before any file is chosen. On kLoad the host
    // is the one to call LoadFromBuffer.
    case gvcmd::kImport: return FireEvent(samev::kBeforeLoad) ? FireEvent(samev::kLoad) : 0;
    case gvcmd::kExport: return FireEvent(samev::kSave);
    case gvcmd::kNew: {
        const int row = SelectedRow();
        if (row < 0 || HoldsScript(m_entries[std::size_t(row)])) return 0;
        const int result = Edit();
        if (result) FireEvent(samev::kChanged);
        return result;
    }
    case gvcmd::kDelete: return Delete();
    case gvcmd::kCopy: return Copy();
    case gvcmd::kPaste: return Paste();
    default: return 0;
    }
}

// Lets the host edit a copy, and stores it only if the host agrees and something differs, so a
// cancelled edit fires no kChanged.
int CGvScriptListCtrl::Edit()
{
    const int row = SelectedRow();
    if (m_busy || row < 0) return 0;
    // While the host's editor is open, a second Edit or a Paste is refused, so neither can alter
    // the slot behind it.
    m_busy = true;
    CGvScriptEntry copy = m_entries[std::size_t(row)];
    // An empty slot has no id yet. The copy gets the row number, so that a new script belongs to
    // the row it was made on.
    if (!HoldsScript(copy)) copy.SetId(unsigned(row));
    int result = FireEvent(samev::kEdit, &copy);
    if (result && copy != m_entries[std::size_t(row)]) {
        m_entries[std::size_t(row)] = copy;
        DisplayRow(row);
        FireEvent(samev::kChanged);
    }
    m_busy = false;
    return result;
}

int CGvScriptListCtrl::Delete()
{
    const int row = SelectedRow();
    // The order matters: the host is asked to confirm just when there is a script to delete.
    if (row < 0 || !HoldsScript(m_entries[std::size_t(row)]) || FireEvent(samev::kConfirmDelete) != 1) return 0;
    m_entries[std::size_t(row)] = CGvScriptEntry();
    DisplayRow(row);
    FireEvent(samev::kChanged);
    return 1;
}

int CGvScriptListCtrl::Copy()
{
    const int row = SelectedRow();
    if (row < 0 || !HoldsScript(m_entries[std::size_t(row)])) return 0;
    m_clipboard = m_entries[std::size_t(row)];
    FireEvent(samev::kCopied);
    return 1;
}

// Replaces whatever the selected row holds, without asking.
int CGvScriptListCtrl::Paste()
{
    const int row = SelectedRow();
    if (m_busy || row < 0 || !HoldsScript(m_clipboard)) return 0;
    CGvScriptEntry pasted = m_clipboard;
    // The id follows the row: a script copied from row 5 and pasted on row 9 becomes script 9.
    pasted.SetId(unsigned(row));
    m_entries[std::size_t(row)] = pasted;
    DisplayRow(row);
    FireEvent(samev::kChanged);
    return 1;
}

void CGvScriptListCtrl::ShowHeaderMenu(const QPoint& globalPos)
{
    QMenu menu(this);
    gvui::AddCommand(menu, str::kGs5MenuImport, gvcmd::kImport);
    gvui::AddCommand(menu, str::kGs5MenuExport, gvcmd::kExport, HasEntries());
    // A menu closed without a choice gives 0, and no command runs.
    if (const int chosen = gvui::ChosenCommand(menu, globalPos)) DoCommand(chosen);
}

void CGvScriptListCtrl::ShowItemMenu(const QPoint& globalPos)
{
    const int row = SelectedRow();
    if (row < 0) return;
    const bool holds = HoldsScript(m_entries[std::size_t(row)]);
    QMenu menu(this);
    gvui::AddCommand(menu, str::kFileListNew, gvcmd::kNew, !holds);
    gvui::AddCommand(menu, str::kFileListDelete, gvcmd::kDelete, holds);
    menu.addSeparator();
    gvui::AddCommand(menu, str::kMenuCopyText, gvcmd::kCopy, holds);
    gvui::AddCommand(menu, str::kMenuPasteText, gvcmd::kPaste, HoldsScript(m_clipboard));
    if (const int chosen = gvui::ChosenCommand(menu, globalPos)) DoCommand(chosen);
}

void CGvScriptListCtrl::contextMenuEvent(QContextMenuEvent* event) { ShowItemMenu(gvui::MenuPoint(*this, *event)); }

void CGvScriptListCtrl::mousePressEvent(QMouseEvent* event)
{
    QTreeWidgetItem* item = event->button() == Qt::LeftButton ? itemAt(event->position().toPoint()) : nullptr;
    if (!item) {
        QTreeWidget::mousePressEvent(event);
        return;
    }
    // A pressed row is selected without the list's own click handling, so
    // that the press may start a drag.
    SelectRow(indexOfTopLevelItem(item));
    // Escape reaches a running drag through keyPressEvent, so the list needs the focus.
    setFocus();
    // The host gets a pointer to this local, which is valid only during the call.
    QPoint global = event->globalPosition().toPoint();
    FireEvent(samev::kPressed, &global);
}

void CGvScriptListCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (m_drag && m_drag->IsDragging()) {
        m_drag->Move(event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseMoveEvent(event);
}

void CGvScriptListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_drag && m_drag->IsDragging() && event->button() == Qt::LeftButton) {
        m_drag->Release(event->globalPosition().toPoint());
        return;
    }
    QTreeWidget::mouseReleaseEvent(event);
}

void CGvScriptListCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Any drag begun by the first press ends before Edit opens the host's editor. The base handler
    // is not called, so itemDoubleClicked is not emitted.
    if (m_drag) m_drag->Cancel();
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint())) Edit();
}

void CGvScriptListCtrl::keyPressEvent(QKeyEvent* event)
{
    // Escape belongs to a drag while one runs; otherwise it falls through to the base class with
    // the other unhandled keys.
    if (event->key() == Qt::Key_Escape && m_drag && m_drag->IsDragging()) {
        m_drag->Cancel();
        return;
    }
    switch (gvui::ListKeyOf(*event)) {
    case gvui::ListKey::kEdit: Edit(); return;
    case gvui::ListKey::kDelete: Delete(); return;
    case gvui::ListKey::kCopy: Copy(); return;
    case gvui::ListKey::kPaste: Paste(); return;
    case gvui::ListKey::kNone: break;
    }
    QTreeWidget::keyPressEvent(event);
}
