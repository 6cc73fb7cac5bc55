/*
 * Links the list of GV extend voices to the open song in both directions. LoadFromDocument fills
 * the list from the song's voice data. The list's events come back through OnListEvent, and a
 * change ends in OnListChanged, which serializes the whole list and stores it in the song's script
 * set. m_loading cuts that return path while the list is being filled. Editing one voice borrows
 * the playback device: the player is shut down, an outside editor is called with a filled block,
 * and the connection is opened again.
 */
#include "gv/ui/gem_view.h"

#include "app/command_ids.h"
#include "app/control_ids.h"
#include "app/ctrl_id.h"
#include "app/kwt_app.h"
#include "app/command_router.h"
#include "app/editor_host.h"
#include "app/string_table.h"
#include "core/chunks/chunk_buffer.h"
#include "core/gv/gv_script_set.h"
#include "core/document/zr1_doc.h"
#include "formats/gv_voice_edit_call.h"
#include "gv/ui/gem_list_ctrl.h"
#include "gv/ui/gv_ui_common.h"
#include "playback/midi_out_ctrl.h"
#include "playback/player_notify.h"
#include "playback/zr_sound_player.h"
#include "strings/string_ids.h"

#include <cstring>

namespace {

// Stores v low byte first whatever the host's byte order: 0x1234 at offset 76 leaves 34 12 00 00
// in bytes 76 to 79. Nothing checks the offset, so it must stay within 0..116.
void PutDword(std::array<uint8_t, GemEditRequest::kBlockSize>& b, int at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[std::size_t(at + i)] = uint8_t(v >> (8 * i));
}

// Reads what PutDword writes, starting from the top byte so that each shift makes room for the
// next lower one.
uint32_t GetDword(const std::array<uint8_t, GemEditRequest::kBlockSize>& b, int at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | b[std::size_t(at + i)];
    return v;
}

const gvui::MapFile kGvpFile{str::kGvpExt, str::kGvpFilter, ".gvp", msg::kLogGvExtImport, msg::kLogGvExtExport, 2};

// The language word handed to the outside editor and the script player.
uint32_t EditLanguage(bool gvsgOn)
{
    // GVSG mode outranks the interface language: a Korean interface gives 1, but 0 while GVSG is
    // on.
    if (gvsgOn) return 0;
    switch (GetUILanguage()) {
    case kUiKorean: return 1;
    case kUiChinese: return 2;
    default: return 0;
    }
}

} // namespace

CGvExtVoiceMapView::CGvExtVoiceMapView(CKwtApp& app, IEditorHost& host, QWidget* parent)
    : QWidget(parent), m_app(app), m_host(host)
{
    m_list = new CGvExtVoiceListCtrl(this);
    SetCtrlId(m_list, ctl::kGemList);
    setFocusProxy(m_list);
    // The rows are built before the callback is set, so nothing this first fill raises can reach
    // the song.
    m_list->Rebuild();
    m_list->SetCallback([this](int event, void* argument) { return OnListEvent(event, argument); });
    LoadFromDocument();
    // Masked to the low byte as in Refresh, which compares the stored origin with a masked value;
    // without the mask the two could differ for good.
    m_list->SetPchOrigin(m_app.GetOriginPch() & 0xFF);

    m_commands.On(cmd::kEditCopy, [this] { m_list->DoCommand(gvcmd::kCopy); })
        .OnUpdate(cmd::kEditCopy,
                  [this](CCmdUI& ui) {
                      CGvVoiceRecord r;
                      ui.Enable(m_list->GetSelected(r) && r.IsUsed());
                  })
        .On(cmd::kEditPaste, [this] { m_list->DoCommand(gvcmd::kPaste); })
        .OnUpdate(cmd::kEditPaste, [this](CCmdUI& ui) {
            CGvVoiceRecord clip;
            ui.Enable(m_list->SelectedRow() >= 0 && CGemVoiceListCtrl::GetClipboard(clip) && clip.IsUsed());
        });
}

CZR1Doc* CGvExtVoiceMapView::Doc() const { return m_host.HostDocument(); }

void CGvExtVoiceMapView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_list->setGeometry(rect());
}

void CGvExtVoiceMapView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    m_list->setFocus();
}

int CGvExtVoiceMapView::LoadFromDocument()
{
    const CZR1Doc* doc = Doc();
    // Reading the song's own data back is no change of the song.
    m_loading = true;
    // A document that is absent counts like a song without voices. The result is 0 when ParseGvp
    // cannot read the data, and the rows then stay as they were.
    int result = 1;
    const CChunkBuffer* data = doc ? &doc->GetGvScriptSet().GetVoiceDataBuffer() : nullptr;
    if (data && data->GetSize()) {
        result = m_list->ParseGvp(data->GetData(), data->GetSize());
    } else {
        // A song without voices must not keep showing the last song's.
        result = m_list->Rebuild();
    }
    m_loading = false;
    return result;
}

void CGvExtVoiceMapView::Refresh(const void* sender)
{
    if (!gvui::RefreshMapView(m_host, *this, *m_list, sender)) return;
    const int origin = m_app.GetOriginPch() & 0xFF;
    if (origin != m_list->GetPchOrigin()) m_list->SetPchOrigin(origin);
}

// The return value is the answer the list acts on: for a delete, 1 means the user said yes, and
// for an import, 0 means it should not go ahead. Events not handled here answer 1.
int CGvExtVoiceMapView::OnListEvent(int event, void* argument)
{
    switch (event) {
    case gemev::kChanged: return OnListChanged();
    case gemev::kCopied: return 1;
    case gemev::kImport: return ImportGvpFile();
    case gemev::kExport: return ExportGvpFile();
    case gemev::kEdit: return argument ? EditVoice(*static_cast<GemEditRequest*>(argument)) : 0;
    case gemev::kConfirmDelete: return m_app.AppMessageBox(msg::kGvDeleteVoice) == kIdYes ? 1 : 0;
    case gemev::kBeforeImport:
        if (gvui::WantsSaveFirst(m_app, kGvpFile, m_list->HasUsedRecord(), msg::kGvExtMapOverwrite))
            // Loading over a map that could not be saved would lose it.
            return ExportGvpFile() ? 1 : 0;
        return 1;
    case gemev::kFocusIn: {
        // The list's clipboard is static and the host keeps one of its own, so they are matched on
        // focus changes. An unused host record is not taken over, which leaves an earlier copy in
        // the list's clipboard.
        const CGvVoiceRecord& shared = m_host.GvVoiceClipboard();
        if (shared.IsUsed()) CGemVoiceListCtrl::SetClipboard(shared);
        return 1;
    }
    case gemev::kFocusOut: {
        CGvVoiceRecord clip;
        if (CGemVoiceListCtrl::GetClipboard(clip)) m_host.GvVoiceClipboard().CopyFrom(clip);
        return 1;
    }
    default: return 1;
    }
}

// A list that serializes is stored in the song. One that does not, yet holds a used record,
// answers 0 and leaves the song's data alone. Only a list without used records clears the voice
// data.
int CGvExtVoiceMapView::OnListChanged()
{
    CZR1Doc* doc = Doc();
    if (m_loading || !doc) return 1;
    CGvScriptSet& set = doc->GetGvScriptSet();
    std::vector<uint8_t> buffer;
    if (m_list->SerializeGvp(buffer)) {
        const CChunkBuffer& held = set.GetVoiceDataBuffer();
        // The sizes are compared first, so memcmp runs on equal lengths. This has to come before
        // SetVoiceData, because held refers to the very buffer that call replaces.
        const bool same = held.GetSize() == buffer.size() && std::memcmp(held.GetData(), buffer.data(), buffer.size()) == 0;
        if (!same) {
            doc->SetModified(0);
            doc->SetGVMapState(2, 1);
        }
        // Storing and sending happen even for equal bytes; only the modified marks depend on a
        // difference.
        set.SetVoiceData(buffer.data(), uint32_t(buffer.size()));
        doc->SendGVSetup(1, 1, 0);
        return 1;
    }
    if (m_list->HasUsedRecord()) return 0;
    set.SetVoiceData(nullptr, 0);
    doc->SetModified(0);
    return 1;
}

int CGvExtVoiceMapView::ImportGvpFile()
{
    // m_loading stays false here, unlike in LoadFromDocument, so a change event raised by the list
    // does reach the song.
    return gvui::ImportMapFile(m_app, kGvpFile, [this](const std::vector<uint8_t>& bytes) {
        return m_list->ParseGvp(bytes.data(), bytes.size()) != 0;
    });
}

int CGvExtVoiceMapView::ExportGvpFile()
{
    std::vector<uint8_t> bytes;
    if (!m_list->SerializeGvp(bytes)) return 0;
    return gvui::ExportMapFile(m_app, kGvpFile, bytes);
}

// Edits one voice in the outside editor. It needs an engine and a stopped song, and answers 1 only
// when the editor reports an edit; request.edited then holds the new image for the list to apply.
int CGvExtVoiceMapView::EditVoice(GemEditRequest& request)
{
    TMidiOutCtrl* engine = m_host.HostEngine();
    if (!engine || !m_host.IsStopped()) return 0;
    TMidiOutCtrl& midi = *engine;
    CZrSoundPlayer& player = midi.GetSoundPlayer();
    // Read before the shutdown: the connection type is needed to reopen the device the same way,
    // and the other two values go into the block.
    const int connection = midi.GetConnectionType();
    const uint32_t firmware = uint32_t(player.GetFirmwareState());
    const uint32_t kind = uint32_t(player.GetDeviceKind());
    player.Shutdown(1);
    CZR1Doc* doc = Doc();
    if (doc) doc->SetModified(2);
    // The editor plays on the device: the song's image there is gone.
    m_host.DropFileImage();

    auto& b = request.block;
    PutDword(b, 76, kind);
    PutDword(b, 80, firmware);
    const uint8_t play[8] = {1, 1, 0, 0, 1, 2, 0, 100};
    // Fills bytes 84 to 91, so the language word at 92 follows directly.
    std::copy(std::begin(play), std::end(play), b.begin() + 84);
    PutDword(b, 92, EditLanguage(m_app.IsGVSGOn()));
    // The bit is added to the flags the list already put there: 0x03 becomes 0x23.
    PutDword(b, 108, GetDword(b, 108) | 0x20);
    b[116] = uint8_t(m_app.GetGvMasterVolume() & 0xFF);
    b[117] = 5;

    std::unique_ptr<CGvEditContext> editor = CGvEditContext::Make();
    editor->voiceImage = request.voiceImage;
    if (doc) {
        // 100/104 would carry an address too: the scripts travel beside.
        CGvScriptSet scripts = doc->GetGvScriptSet();
        // Normalizing works on a copy of the set, so the song's own scripts stay as the user wrote
        // them.
        doc->NormalizeGVScripts(scripts);
        CChunkBuffer out;
        if (WriteGvScriptFile(scripts.GetEntries(), out) && out.GetSize())
            editor->scriptImage.assign(out.GetData(), out.GetData() + out.GetSize());
    }
    uint8_t context[4];
    CKwtApp::BeginGvEditCall(context);
    const int answer = editor->CallGVVoiceEditFromAT(b.data(), GemEditRequest::kBlockSize, context, int(sizeof context));
    CKwtApp::EndGvEditCall(context);
    int result = 0;
    if (answer == CGvEditContext::kEdited) {
        if (doc) doc->SetModified(0);
        // Byte 116 carries the master volume both ways; the value is taken back only after an
        // edit, so leaving the editor without one keeps the old volume.
        m_app.SetGvMasterVolume(b[116]);
        request.edited = editor->editedVoices;
        result = 1;
    }
    // An edit already made stays in the list and the song even when the
    // device does not come back.
    if (midi.OpenConnection(connection) == 1) {
        if (doc) doc->SendGVSetup(1, 1, 1);
        m_host.LoadVolumeBar(0);
        m_host.UpdateControlBar();
    }
    // The editor ships apart from the program: without it the double click
    // would end in silence, as if the voice had been looked at and kept.
    if (answer == CGvEditContext::kMissing) m_app.AppMessageBox(msg::kGvVoiceEditorMissing);
    return result;
}

CEditorFrame* MakeGemFrame(CKwtApp& app, IEditorHost& host)
{
    return host.MakeEditorFrame(WindowKind::kGvExtendVoiceMap, new CGvExtVoiceMapView(app, host));
}
