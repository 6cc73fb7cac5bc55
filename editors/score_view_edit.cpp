// The Score Window's table as an editor: clicks change a channel's settings,
// a double click on a name edits the channel's voice, the part column cycles
// the Tunlet part. Every change goes straight into the song (no undo).
#include "editors/score_view.h"

#include "app/busy_cursor.h"
#include "app/gv_views.h"
#include "app/kwt_app.h"
#include "app/editor_host.h"
#include "app/editor_window.h"
#include "app/wave_drag.h"
#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/services/editor_view_services.h"
#include "core/gv/gv_script_set.h"
#include "core/services/modes.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/voices/voice_item.h"
#include "core/document/zr1_doc.h"
#include "strings/string_ids.h"

#include <QMouseEvent>

bool CScoreView::IsStopped() const { return m_host.IsStopped(); }

// Yields a channel only when a document is open, GV is on, the script set's type is 1 and its
// channel is below 16. In the other cases it is -1, which equals no row's channel, so callers can
// compare a channel with it directly.
int CScoreView::GvChannel() const
{
    const CZR1Doc* doc = m_host.HostDocument();
    if (!doc || !m_app.IsGVOn()) return -1;
    const CGvScriptSet& set = doc->GetGvScriptSet();
    return set.GetType() == 1 && set.GetChannel() < 16 ? int(set.GetChannel()) : -1;
}

void CScoreView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) OnLButtonDblClk(event->position().toPoint());
    QWidget::mouseDoubleClickEvent(event);
}

void CScoreView::OnLButtonDown(QPoint point)
{
    int row = 0;
    const int code = HitTest(point, &row);
    if (code < 0) return;
    m_lastHitRow = row;
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc) return;
    // Row 1 stands for channel 0, hence row - 1 below. The PCM row is the one right after the last
    // channel row and exists only when extraRow is set: with 16 rows it is row 17.
    const bool channelRow = row >= 1 && row <= m_columns.rows;
    const bool pcmRow = m_columns.extraRow && row == m_columns.rows + 1;
    const int ch = row - 1;
    // Testing channelRow first keeps ch in range for the document call; for row 0 ch would be -1.
    const bool notes = channelRow && doc->ChannelHasNotes(ch);
    const bool stopped = IsStopped();
    const ContentsClass cc = m_app.GetContentsClass();
    const bool available = IsStatusColumnAvailable(cc);
    auto changed = [&] {
        doc->SetModified(0);
        m_host.UpdateVoiceViews();
    };

    switch (code) {
    case kColKS:
        if (!stopped || !notes || !available) return;
        // In these two contents classes only the GV channel's KS can be clicked, and it flips
        // between 1 and 2 (a stored 0 becomes 2). In the other classes the value cycles 0, 1, 2,
        // 0.
        if (cc == contents::kClass2 || cc == contents::kClass8) {
            if (ch != GvChannel()) return;
            doc->SetChannelKS(ch, doc->GetChannelKS(ch) == 2 ? 1 : 2);
        } else {
            doc->SetChannelKS(ch, (doc->GetChannelKS(ch) + 1) % 3);
        }
        changed();
        return;
    case kColVS:
    case kColLED:
        if (!stopped || !available) return;
        if (notes) {
            if (code == kColVS) doc->SetChannelVS(ch, doc->GetChannelVS(ch) ? 0 : 1);
            else doc->SetChannelLED(ch, doc->GetChannelLED(ch) ? 0 : 1);
            changed();
        } else if (pcmRow && doc->ChannelHasPcmNotes(16)) {
            m_host.Dialogs().ChannelStatus(this);
        }
        return;
    case kColCTyp:
        if (!stopped || !notes || !available) return;
        doc->SetChannelType(ch, (doc->GetChannelType(ch) + 1) % 4);
        changed();
        return;
    case kColGV:
        // GetGvChannel() is the document's value that the AL column sets below, not this view's
        // GvChannel(). While it holds a channel, the GV assignment cannot be changed here.
        if (!stopped || doc->GetGvChannel() != -1 || !notes || !m_app.IsGVOn()) return;
        ChangeGvChannel(ch);
        return;
    case kColAL:
        if (!stopped || !notes || ch == GvChannel()) return;
        if (doc->SetGvChannel(ch, 1)) m_host.UpdateVoiceViews();
        return;
    case kColMute:
        if (!stopped) return;
        if (notes) {
            doc->SetChannelMute(ch, doc->GetChannelMute(ch) ? 0 : 1);
            changed();
        } else if (pcmRow && doc->ChannelHasPcmNotes(16) && !doc->GetMidiListPCM().empty()) {
            doc->SetPcmMute(doc->GetPcmMute() ? 0 : 1);
            changed();
        }
        return;
    case kColVo:
        // Opened while playing too.
        if (!notes) return;
        if (m_host.Dialogs().VoiceIndex(this, ch) == 1) {
            // The validation rebuilds the event list: a player that walks it
            // stops first (the gate of the song's events).
            doc->ValidateMidiList(0);
            m_host.UpdateVoiceViews();
        }
        return;
    case kColRegion:
        if (!channelRow) return;
        if (m_host.Dialogs().EditEntryVoice(true, this, doc->GetChannelVamIndex(ch)) == 1)
            m_host.UpdateVoiceViews();
        // The table is drawn again whatever the dialog returned, while the voice views are updated
        // only on a result of 1.
        m_tableDirty = true;
        update(DataArea());
        return;
    case kColName: SetSelectedRow(channelRow ? ch : -1); return;
    case kColCv:
        if (channelRow) CyclePart(ch, 1);
        return;
    default: return;
    }
}

void CScoreView::OnRButtonDown(QPoint point)
{
    int row = 0;
    // CyclePart uses the document and the channel without testing them, so the row range and the
    // document are checked here first.
    if (HitTest(point, &row) == kColCv && row >= 1 && row <= m_columns.rows && m_host.HostDocument()) CyclePart(row - 1, -1);
}

void CScoreView::OnLButtonDblClk(QPoint point)
{
    int row = 0;
    if (HitTest(point, &row) != kColName) return;
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc || row < 1 || row > m_columns.rows) return;
    const int ch = row - 1;
    // These chip modes edit the entry the channel points to, with or without notes. The ZR-3 and
    // ZR-5 modes below edit the channel's own voice, and only for a channel that has notes and
    // does not sing GV.
    if (chip::IsZr12(m_chipMode)) {
        if (m_host.Dialogs().EditEntryVoice(m_chipMode == chip::kZr1, this, doc->GetChannelVamIndex(ch)) == 1)
            m_host.UpdateVoiceViews();
        return;
    }
    if (chip::IsZr35(m_chipMode) && doc->ChannelHasNotes(ch) && ch != GvChannel()) EditChannelVoice(ch);
}

// ---------------------------------------------------------------------------

void CScoreView::RamCheck()
{
    CZR1Doc* doc = m_host.HostDocument();
    if (!doc) return;
    // In this class parts 1 to 4 are each held against the limit on their own, and the first one
    // over it gives the single message. In other classes the total is compared. A size equal to
    // the limit passes.
    if (m_app.GetContentsClass() == contents::kClass4) {
        for (int part = 1; part <= 4; ++part)
            if (doc->GetPartRamSize(part) > doc->GetRamLimit()) {
                AppMessageBox(msg::kConvertRamOverflow);
                return;
            }
        return;
    }
    if (doc->GetUsedRamSize() > doc->GetRamLimit()) AppMessageBox(msg::kConvertRamOverflow);
}

// Needs an open document. The dialog works on a copy, so the stored voice changes only when it
// returns 1. A preset voice or an index outside the table opens no dialog, but the RAM check and
// the refresh still run.
void CScoreView::EditChannelVoice(int ch)
{
    CZR1Doc* doc = m_host.HostDocument();
    const int index = doc->GetChannelVamIndex(ch);
    const CVoiceItem* stored = index >= 0 && index < CZR1Doc::kVamEntries ? doc->GetVamVoiceItem(index) : nullptr;
    if (stored && !stored->IsPresetVoice()) {
        CVoiceItem voice;
        voice.Assign(*stored);
        int shareMode = doc->GetAlShareMode();
        if (m_host.Dialogs().EditSongVoice(this, voice, shareMode) == 1) {
            // The target is looked up by the edited voice's bank, program and note, not by the old
            // index, so the result can go to another entry than the one opened. When the voice is
            // no user voice or no entry matches, target is -1 and nothing is stored.
            const int target = voice.IsUserVoice()
                                   ? doc->FindVamIndex(int(voice.GetBankMSB()), int(voice.GetBankLSB()),
                                                       int(voice.GetProgram()), int(voice.GetNote()))
                                   : -1;
            if (target != -1) {
                doc->SetVamVoiceItem(target, voice, 1);
                doc->MergeSameWaves(doc->GetVamVoiceItem(target));
                doc->SetAlShareMode(shareMode, doc->GetVamVoiceItem(target));
            }
        } else {
            doc->DropMissingBasicWaves(doc->GetVamVoiceItem(index));
        }
    }
    RamCheck();
    Refresh(this);
    m_host.UpdateReportBar();
}

// The flag becomes 1 as soon as one channel with a part of 1 to 4 also has one of its 128 voice
// entries in a part of 1 to 4. Channels on part 0 are skipped, whatever their entries hold.
void CScoreView::UpdatePartVoicesFlag()
{
    CZR1Doc* doc = m_host.HostDocument();
    int flag = 0;
    for (int ch = 0; ch < m_columns.rows && ch < 16 && !flag; ++ch) {
        const int part = doc->GetChannelPart(ch);
        if (part < 1 || part > 4) continue;
        for (int e = 0; e < 128 && !flag; ++e) {
            const int p = doc->GetVoicePart(ch, e);
            if (p >= 1 && p <= 4) flag = 1;
        }
    }
    doc->SetPartVoicesFlag(flag);
    m_host.UpdateControlBar();
}

void CScoreView::CyclePart(int ch, int direction)
{
    CBusyCursor busy;
    CZR1Doc* doc = m_host.HostDocument();
    const int part = doc->GetChannelPart(ch);
    // The part runs through five values, 0 to 4, and wraps at both ends: forward 4 goes to 0,
    // backward 0 goes to 4. The document can refuse the step, and then only the part voices flag
    // is worked out again.
    const int next = direction > 0 ? (part + 1) % 5 : (part == 0 ? 4 : part - 1);
    if (doc->SetChannelPart(ch, next, direction > 0 ? 1 : -1)) {
        doc->SetModified(0);
        m_host.UpdateVoiceViews();
        if (chip::IsZr35(m_chipMode) && m_app.GetContentsClass() == contents::kClass4) {
            RamCheck();
            m_host.UpdateReportBar();
        }
        m_tableDirty = true;
        update(DataArea());
    }
    UpdatePartVoicesFlag();
}

// Rebuilds the song through its own tool SMF image, so that the GV channel's
// notes take their new part; 1 when the song was rebuilt.
static int RebuildThroughImage(CZR1Doc& doc, int densityWindow)
{
    CByteStream image;
    if (!doc.makeZR3NativeFormat(image, 0, 1, 0)) return 0;
    std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(doc);
    if (!codec) return 0;
    try {
        codec->SetDensityWindow(uint32_t(densityWindow));
        // The stream has just been written, so it must go back to its start before the codec reads
        // it. Exceptions from the conversion count as failure, and every failure up to here
        // returns before init is called on the document.
        image.Rewind();
        uint32_t result = 0;
        if (codec->ConvertFromZR3Native(image, &result, 1, 1) != 1) return 0;
    } catch (...) {
        return 0;
    }
    doc.SetRedecodeFlag(1);
    doc.SetLoading(1);
    const int ok = doc.init(*codec, 0, 0);
    // Both flags are taken back before the result is looked at, so a failed init does not leave
    // the document marked as loading.
    doc.SetLoading(0);
    doc.SetRedecodeFlag(0);
    if (!ok) return 0;
    doc.ClearStmSize(1);
    return 1;
}

void CScoreView::ChangeGvChannel(int ch)
{
    CZR1Doc* doc = m_host.HostDocument();
    CGvScriptSet& set = doc->GetGvScriptSet();
    // The old assignment is kept because the set is changed before the rebuild. Clicking the
    // channel that holds GV switches it off through type 0; another channel takes it over. If GV
    // moves from channel 3 to 5 and the rebuild fails, channel 3 and the old type are put back.
    const unsigned oldChannel = set.GetChannel(), oldType = set.GetType();
    if (ch == GvChannel()) {
        set.SetType(0);
    } else {
        set.SetChannel(unsigned(ch));
        set.SetType(1);
    }
    const int ok = RebuildThroughImage(*doc, m_app.GetProfileInt("Setting", "DensWidth", 500));
    if (ok && !doc->CheckUsedEntryCount()) AppMessageBox(msg::kAssignedVoicesOver128);
    if (!ok) {
        // The song stays as it was; the GV assignment goes back with it,
        // including the channel that held GV before a move.
        if (oldChannel < 16) set.SetChannel(oldChannel);
        set.SetType(oldType);
    }
    if (chip::IsZr35(m_chipMode)) RamCheck();

    const int modeSetting = m_app.GetProfileInt("Setting", "ZR-3_ModeSetting", 0);
    IVelocityChangeDlg* velocity = m_host.GetVelocityChangeDlg();
    if (velocity) velocity->FillChannelCombo(modeSetting);
    m_host.UpdateControlBar();
    m_host.UpdateReportBar();
    m_host.UpdateVoiceViews();
    // The window may be closed, and its view need not offer the interface, so both are tested
    // before use.
    if (CEditorFrame* list = m_host.GetWindow(WindowKind::kEventList))
        if (auto* views = dynamic_cast<IStreamPcmChannelViews*>(list->View())) views->UpdateChannelTabNames();
    if (CEditorFrame* roll = m_host.GetWindow(WindowKind::kPianoRoll)) {
        if (auto* views = dynamic_cast<IStreamPcmChannelViews*>(roll->View())) {
            views->RebuildChannelTabs();
            views->RefreshChannelCombos();
        }
        if (auto* gv = dynamic_cast<IGvSequenceView*>(roll->View())) gv->OnGvChanged();
    }
    if (velocity) velocity->FillChannelCombo(modeSetting);
}
