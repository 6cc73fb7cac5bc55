/*
 * Joins the script list to the song. ReloadScripts copies the song's entries into the list and
 * marks those its GV notes use; in the other direction list events arrive in OnListEvent, and a
 * change goes through OnListChanged into the song and on to the device. Loading a file is nested:
 * LoadGs5File hands the bytes to the list, which calls back with kValidate and then kChanged
 * before the load returns. The list needs its decoder before it is first filled.
 */
#include "gv/ui/sam_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_script_set.h"
#include "core/chunks/midi_event.h"
#include "core/document/zr1_doc.h"
#include "gv/gv_script_format.h"
#include "gv/ui/gv_script_codec.h"
#include "gv/ui/gv_ui_common.h"
#include "gv/ui/sam_list_ctrl.h"
#include "strings/string_ids.h"

namespace {

// Import, export and the question about saving first share this one description, so they agree on
// the extension and filter.
const gvui::MapFile kGs5File{str::kGs5Ext, str::kGs5Filter, ".gs5", msg::kLogGs5Import, msg::kLogGs5Export, 1};

std::string ScriptOf(const CGvScriptEntry& e)
{
    const CChunkBuffer& b = e.GetScriptBuffer();
    return b.GetData() ? std::string(reinterpret_cast<const char*>(b.GetData()), b.GetSize()) : std::string();
}

} // namespace

CSAMView::CSAMView(CKwtApp& app, IEditorHost& host, QWidget* parent) : QWidget(parent), m_app(app), m_host(host)
{
    m_list = new CGvScriptListCtrl(this);
    SetCtrlId(m_list, ctl::kSamList);
    setFocusProxy(m_list);
    // Set before ReloadScripts, because the rows are decoded as they are filled; a decoder set
    // later would not redraw them.
    m_list->SetDecoder([this](const std::string& bytes) { return gvcodec::Decode(bytes, m_app); });
    m_list->SetCallback([this](int event, void* argument) { return OnListEvent(event, argument); });
    ReloadScripts();
    m_drag = new CWaveDrag(m_list->viewport(), [this](const QPoint& p) { return DropTargetAt(p); });
    m_list->SetDrag(m_drag);

    m_commands.On(cmd::kEditCopy, [this] { m_list->DoCommand(gvcmd::kCopy); })
        .OnUpdate(cmd::kEditCopy,
                  [this](CCmdUI& ui) {
                      CGvScriptEntry e;
                      // GetSelectedEntry also succeeds on an empty slot, so the second test is
                      // what keeps Copy disabled there.
                      ui.Enable(m_list->GetSelectedEntry(e) && CGvScriptListCtrl::HoldsScript(e));
                  })
        .On(cmd::kEditPaste, [this] { m_list->DoCommand(gvcmd::kPaste); })
        .OnUpdate(cmd::kEditPaste, [this](CCmdUI& ui) {
            CGvScriptEntry clip;
            m_list->GetClipboard(clip);
            // Only the clipboard decides here; a missing selection is caught by the list's Paste,
            // which then does nothing.
            ui.Enable(CGvScriptListCtrl::HoldsScript(clip));
        });
}

// The list is a child widget, deleted by the base destructor after this body. Clearing its pointer
// keeps its mouse and key handlers from using the drag in between.
CSAMView::~CSAMView() { m_list->SetDrag(nullptr); }

CZR1Doc* CSAMView::Doc() const { return m_host.HostDocument(); }
bool CSAMView::IsStopped() const { return m_host.IsStopped(); }

void CSAMView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

// Without a song the list still gets its rows, all empty and unmarked.
void CSAMView::ReloadScripts()
{
    CGvScriptEntryList entries;
    const CZR1Doc* doc = Doc();
    if (doc) doc->GetGvScriptSet().CopyEntriesTo(entries);
    m_list->Fill(entries, 1);
    // Fill keeps old marks, so they are cleared before the song's notes set new ones.
    m_list->SetMark(-1, 0);
    if (!doc) return;
    const CGvScriptSet& set = doc->GetGvScriptSet();
    const unsigned channel = set.GetChannel();
    // Marks need a GV channel and a set of type 1; otherwise note numbers are not taken as script
    // ids.
    if (channel == CGvScriptSet::kNone || set.GetType() != 1) return;
    // A note-on status is 0x90 with the channel in its low four bits, so channel 9 is looked up as
    // 0x99. The note number is the script id: note 12 marks row 12, and numbers beyond the last
    // row are refused by SetMark.
    for (const CMidiEvent* e : doc->GetMidiList())
        if (e && e->GetByte(0) == (0x90 | channel)) m_list->SetMark(e->GetByte(1), 1);
}

void CSAMView::Refresh(const void* sender)
{
    gvui::RefreshMapView(m_host, *this, *m_list, sender);
}

// An open Piano Roll takes precedence, and the Score window is refreshed just when there is none.
void CSAMView::RefreshGvDisplay()
{
    if (CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll)) {
        if (auto* gv = dynamic_cast<IGvSequenceView*>(roll->widget())) gv->OnGvChanged();
        return;
    }
    if (CEditorFrame* score = m_host.GetWindow(WindowKind::kScore))
        if (auto* view = dynamic_cast<IEditorView*>(score->widget())) view->Refresh(nullptr);
}

// The meaning of argument depends on the event, and each cast has to match what the list passes; a
// missing argument answers 0. Events not listed answer 1. The GV display is refreshed after every
// event, whatever the result.
int CSAMView::OnListEvent(int event, void* argument)
{
    int result = 1;
    switch (event) {
    case samev::kChanged: result = OnListChanged(); break;
    case samev::kCopied: result = 1; break;
    case samev::kLoad: result = LoadGs5File(); break;
    case samev::kSave: result = SaveGs5File(); break;
    case samev::kEdit: result = argument ? EditScript(*static_cast<CGvScriptEntry*>(argument)) : 0; break;
    case samev::kValidate:
        result = argument ? ValidateScripts(*static_cast<CGvScriptEntryList*>(argument)) : 0;
        break;
    case samev::kConfirmDelete: result = m_app.AppMessageBox(msg::kGvDeleteScript) == kIdYes ? 1 : 0; break;
    case samev::kBeforeLoad:
        // When no save is wanted, result keeps its 1 and the import goes on. Otherwise the save
        // has to succeed, or DoCommand never sends kLoad.
        if (gvui::WantsSaveFirst(m_app, kGs5File, m_list->HasEntries(), msg::kGvScriptMapOverwrite))
            // Loading over scripts that could not be saved would lose them.
            result = SaveGs5File() ? 1 : 0;
        break;
    case samev::kPressed: result = argument ? BeginDragScript(*static_cast<QPoint*>(argument)) : 0; break;
    default: break;
    }
    RefreshGvDisplay();
    return result;
}

int CSAMView::OnListChanged()
{
    CGvScriptEntryList entries;
    m_list->GetEntries(entries);
    if (CZR1Doc* doc = Doc()) {
        // The song's whole set is replaced, so a slot emptied in the list disappears from the song
        // too. This comes before SendGVSetup, which has to send the new scripts.
        doc->GetGvScriptSet().SetEntries(entries);
        doc->SendGVSetup(1, 0, 1);
        doc->SetGVMapState(1, 1);
        doc->SetModified(0);
    }
    return 0;
}

int CSAMView::LoadGs5File()
{
    return gvui::ImportMapFile(m_app, kGs5File,
                               [this](const std::vector<uint8_t>& bytes) { return m_list->LoadFromBuffer(bytes) != 0; });
}

int CSAMView::SaveGs5File()
{
    std::vector<uint8_t> bytes;
    // Nothing to save, or a buffer that cannot be built, ends here before the export is started.
    if (!m_list->HasEntries() || !m_list->SaveToBuffer(bytes)) return 0;
    return gvui::ExportMapFile(m_app, kGs5File, bytes);
}

int CSAMView::EditScript(CGvScriptEntry& entry)
{
    if (!IsStopped()) return 0;
    // The dialog works on its own copy, so entry changes only when an edit is accepted.
    CGvScriptEntry edited = entry;
    if (RunGvScriptEdit(nullptr, edited) == 1) {
        // Accepting an empty script counts as no edit, and the slot keeps what it had.
        if (edited.GetScriptBuffer().GetSize() == 0) return 0;
        entry = edited;
        return 1;
    }
    // The dialog played on the device: its scripts go back.
    if (CZR1Doc* doc = Doc()) doc->SendGVSetup(1, 0, 1);
    return 0;
}

// Runs up to two passes over the entries read from a file and answers whether the list may take
// them. Without a song there is nothing to check against, and the file is refused.
int CSAMView::ValidateScripts(CGvScriptEntryList& entries)
{
    CZR1Doc* doc = Doc();
    if (!doc) return 0;
    const bool class5Or7 = m_app.IsContentsClass5Or7();
    bool removed = false;
    // Keeps the entries `keep` answers true for, in their order, in one
    // pass however many a file holds and however many go.
    auto keepWhere = [&](auto keep) {
        auto out = entries.begin();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (!keep(*it)) {
                removed = true;
                continue;
            }
            // Moves kept entries down over the gaps. With A, B, C and B dropped, C moves to index
            // 1, out stops at 2 and the erase cuts the tail.
            if (out != it) *out = std::move(*it);
            ++out;
        }
        entries.erase(out, entries.end());
    };
    if (m_app.IsGVSGOn()) {
        bool told = false;
        keepWhere([&](CGvScriptEntry& entry) {
            std::string text = ScriptOf(entry);
            if (text.empty()) return true;
            // The message is shown for the first such script only, though all of them are dropped.
            if (!class5Or7 && GetGvLanguageNumber(GetGvLanguageCode(text)) != 4) {
                if (!told) m_app.AppMessageBox(msg::kGvScriptDeleteInvalid);
                told = true;
                return false;
            }
            // The normalized text is stored now, so that the check below reads it and the list
            // receives it.
            if (doc->NormalizeGVScriptJP(text)) entry.SetScript(text.data(), uint32_t(text.size()));
            return true;
        });
    }
    bool reported = false;
    keepWhere([&](const CGvScriptEntry& entry) {
        const std::string text = ScriptOf(entry);
        // The second argument is 1 until a script fails and 0 from then on. A failing script stays
        // in the list when class5Or7 is set and is dropped otherwise.
        if (text.empty() || doc->CheckGVScript(text, reported ? 0 : 1, 1)) return true;
        reported = true;
        return class5Or7;
    });
    // One dropped entry refuses the whole file: with nine good scripts out of ten the answer is 0,
    // and LoadFromBuffer leaves the rows alone.
    return class5Or7 || !removed ? 1 : 0;
}

int CSAMView::BeginDragScript(const QPoint& screenPoint)
{
    const CZR1Doc* doc = Doc();
    CGvScriptEntry entry;
    // The list selects the pressed row before it fires kPressed, so the selected entry is the one
    // under the mouse.
    if (!doc || doc->GetGvScriptSet().GetType() != 1 || !m_list->GetSelectedEntry(entry) ||
        !CGvScriptListCtrl::HoldsScript(entry))
        return 0;
    return m_drag->Begin(int(entry.GetId()), screenPoint) ? 1 : 0;
}

IWaveDropTarget* CSAMView::DropTargetAt(const QPoint& screenPoint)
{
    CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll);
    if (!roll) return nullptr;
    // Starts at the innermost widget and climbs, since the point may lie on a child of the pane. A
    // script target outside the open Piano Roll is turned down.
    for (QWidget* w = CWaveDrag::WidgetAt(screenPoint); w; w = w->parentWidget()) {
        if (auto* target = dynamic_cast<IScriptDropTarget*>(w)) {
            if (!roll->isAncestorOf(w)) return nullptr;
            // The adapter is a member because its address is returned and used after this call;
            // each hit points it at the target just found.
            m_dropAdapter.target = target;
            return &m_dropAdapter;
        }
        if (w == roll) break;
    }
    return nullptr;
}

CEditorFrame* MakeSamFrame(CKwtApp& app, IEditorHost& host)
{
    return host.MakeEditorFrame(WindowKind::kGvScriptMap, new CSAMView(app, host));
}
