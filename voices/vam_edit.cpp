// The Voice Assign Map's edits: the column actions, the voice editors, the
// pop-up menus, New and Delete, copy and paste, the library paste and the
// rule by which a voice put into an entry gets its wave number.
#include "voices/vam_view.h"

#include "app/command_ids.h"
#include "app/dialog_support.h"
#include "app/kwt_app.h"
#include "app/main_frame.h"
#include "app/string_table.h"
#include "core/services/modes.h"
#include "core/chunks/named_block.h"
#include "core/voices/undo_stack.h"
#include "core/voices/voice_item.h"
#include "core/voices/voice_library.h"
#include "core/document/zr1_doc.h"
#include "core/voices/zr2_fm_voice.h"
#include "strings/string_ids.h"
#include "voices/voice_choice_dlg.h"
#include "voices/voice_edit_dlg.h"
#include "voices/zr1_voice_edit_dlg.h"
#include "voices/zr2_voice_edit_dlg.h"

#include <QMenu>

#include <algorithm>
#include <cstring>

using namespace vam;

namespace {

// The id travels in the action's data, where TrackMenu reads it back once the user has chosen.
QAction* AddItem(QMenu& menu, int id, const QString& text, bool enabled)
{
    QAction* action = menu.addAction(text);
    action->setData(id);
    action->setEnabled(enabled);
    return action;
}

// Wave numbers matter for these voices alone: the clash test, ChooseWaveNo and DropVamWave are all
// reached through this check.
bool IsRamPcm(const CVoiceItem& v) { return v.GetKind() == 1 && !v.GetRomWave(); }

// Two empty waves do not count as the same, so a voice without wave data can't take over a number
// through this test. The sizes are compared first, which keeps memcmp inside both buffers.
bool SameWave(const CVoiceItem& a, const CVoiceItem& b)
{
    const uint32_t n = a.GetWaveDataSize();
    return n == b.GetWaveDataSize() && n > 0 && std::memcmp(a.GetWaveData(), b.GetWaveData(), n) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Commands and menus

void CVAMView::BuildCommands()
{
    // The Edit menu's id and the cell menu's own id share one handler and one enable rule.
    for (int id : {cmd::kEditCopy, kCmdCopy}) {
        m_commands.On(id, [this] { OnEditCopy(); });
        m_commands.OnUpdate(id, [this](CCmdUI& ui) {
            bool on = m_host.IsStopped() && m_selected >= 0;
            // With these chips a preset voice can't be copied; with the others a selection is
            // enough.
            if (on && chip::IsZr35(m_chipMode)) {
                const CVoiceItem* voice = EntryVoice(m_selected);
                on = voice && !voice->IsPresetVoice();
            }
            ui.Enable(on);
        });
    }
    for (int id : {cmd::kEditPaste, kCmdPaste}) {
        m_commands.On(id, [this] { OnEditPaste(); });
        m_commands.OnUpdate(id, [this](CCmdUI& ui) {
            CZR1Doc* doc = Doc();
            // Each chip family has its own clipboard, so a voice copied from one can't enable
            // Paste in another. OnEditPaste repeats the clipboard tests before it writes.
            bool on = false;
            if (m_host.IsStopped() && doc && m_selected >= 0) {
                if (m_chipMode == chip::kZr1) on = m_host.GetZR1VoiceClipboard() != nullptr;
                else if (m_chipMode == chip::kZr2)
                    on = m_host.GetZR2VoiceClipboard() && doc->CheckVoiceForSlot(m_selected, *m_host.GetZR2VoiceClipboard());
                else on = m_host.GetVoiceClipboardKind() != 0 && CanPaste();
            }
            ui.Enable(on);
        });
    }
    // These four have no update handler; the pop-up menus work out their enabled state while they
    // are built.
    m_commands.On(kCmdNew, [this] { OnVamNew(); });
    m_commands.On(kCmdDelete, [this] { OnVamDelete(); });
    m_commands.On(kCmdImport, [this] { OnVamImport(); });
    m_commands.On(kCmdExport, [this] { OnVamExport(); });
}

// An id of 0 means that the menu was closed without a choice. Library paste ids are tried first,
// then the view's own commands, and what is left goes to the main frame's router.
void CVAMView::RunCommand(int id)
{
    if (id == 0 || OnCommand(id)) return;
    if (const CCommandMap::Handler* handler = m_commands.FindHandler(id)) (*handler)();
    else m_host.CommandRouter().Execute(id);
}

// Returns the id of the chosen item, or 0. The tab height is taken off because the view's points
// count from above the widget: with tabs 20 high, a point at y 50 lies at y 30 in the widget. An
// installed tracker replaces the real menu and returns the id itself.
int CVAMView::TrackMenu(QMenu& menu, QPoint clientPoint)
{
    const QPoint global = mapToGlobal(clientPoint - QPoint(0, GetTabHeight())) ;
    if (const MenuTracker& tracker = VamMenuTracker()) return tracker(menu, global);
    const QAction* chosen = menu.exec(global);
    return chosen ? chosen->data().toInt() : 0;
}

// Menus open only while the host is stopped. For the chips that IsZr12 accepts, the name column
// gives the edit menu and the other columns give New and Delete; otherwise the header row and the
// name cells have menus of their own.
void CVAMView::OnRButtonUp(QPoint point)
{
    CZR1Doc* doc = Doc();
    if (!doc || !m_host.IsStopped()) return;
    int entry = -1;
    const int column = HitTest(point, &entry);
    if (chip::IsZr12(m_chipMode)) {
        if (column == kColName) {
            ShowEditMenu(point);
        } else if (column >= 0) {
            // A hit below the last entry acts on the last one: with m_lastEntry at 15, entry 20
            // becomes 15.
            entry = std::min(entry, m_lastEntry);
            if (!doc->IsVamEntryEditable(entry)) return;
            m_selected = entry;
            InvalidateGrid();
            QMenu menu;
            // New and Delete are never enabled together. Whether a channel still uses the entry is
            // tested here and not in OnVamDelete.
            AddItem(menu, kCmdNew, DlgText(str::kVamMenuNew), !IsAssigned(entry));
            AddItem(menu, kCmdDelete, DlgText(str::kVamMenuDelete), IsAssigned(entry) && !IsUsedByAnyChannel(entry));
            RunCommand(TrackMenu(menu, point));
        }
        return;
    }
    const QRect grid = GetGridRect();
    // The row test is half open, so the pixel row at top + kRowHeight already belongs to the first
    // entry. The right edge is included because QRect::right() is the last column inside the
    // rectangle.
    if (point.y() >= grid.top() && point.y() < grid.top() + kRowHeight && point.x() >= 0 && point.x() <= grid.right()) {
        ShowHeaderMenu(point);
        return;
    }
    // The entry under the pointer only decides whether the menu opens; ShowCellMenu itself works
    // on m_selected.
    if (column == kColName && entry >= 0 && entry < m_slotCount) ShowCellMenu(point);
}

// Needs a document, which OnRButtonUp has checked. Only Copy and Paste can be enabled here; the
// other commands are shown greyed in every state.
void CVAMView::ShowEditMenu(QPoint point)
{
    QMenu menu;
    const bool selected = m_selected >= 0;
    bool paste = false;
    if (selected && m_chipMode == chip::kZr1) paste = m_host.GetZR1VoiceClipboard() != nullptr;
    if (selected && m_chipMode == chip::kZr2)
        paste = m_host.GetZR2VoiceClipboard() && Doc()->CheckVoiceForSlot(m_selected, *m_host.GetZR2VoiceClipboard());
    AddItem(menu, cmd::kEditUndo, DlgText(str::kVamMenuUndo), false);
    AddItem(menu, cmd::kEditRedo, DlgText(str::kVamMenuRedo), false);
    menu.addSeparator();
    AddItem(menu, cmd::kEditCut, DlgText(str::kVamMenuCut), false);
    AddItem(menu, cmd::kEditCopy, DlgText(str::kVamCopy), selected);
    AddItem(menu, cmd::kEditPaste, DlgText(str::kVamPaste), paste);
    menu.addSeparator();
    AddItem(menu, cmd::kEditTranspose, DlgText(str::kVamMenuTranspose), false);
    AddItem(menu, cmd::kEditDuplicateMove, DlgText(str::kVamMenuDuplicateMove), false);
    AddItem(menu, cmd::kEditErase, DlgText(str::kVamMenuErase), false);
    RunCommand(TrackMenu(menu, point));
}

// Import and Export need at least one channel with notes and at least one assigned entry.
void CVAMView::ShowHeaderMenu(QPoint point)
{
    CZR1Doc* doc = Doc();
    bool notes = false, assigned = false;
    for (int ch = 0; ch < 16; ++ch) notes = notes || doc->ChannelHasNotes(ch);
    for (int e = 0; e <= m_lastEntry; ++e) assigned = assigned || IsAssigned(e);
    const CUndoStack* stack = m_host.GetVamUndoStack();
    QMenu menu;
    AddItem(menu, kCmdImport, DlgText(str::kVamMenuImport), notes && assigned);
    AddItem(menu, kCmdExport, DlgText(str::kVamMenuExport), notes && assigned);
    menu.addSeparator();
    // The cursor is the number of commands that can be undone. With 3 commands and one of them
    // undone it stands at 2, so both Undo and Redo are enabled; at 0 there is nothing to undo, and
    // at 3 nothing to redo.
    AddItem(menu, cmd::kEditUndo, DlgText(str::kVamMenuUndo), stack && stack->GetCursor() > 0);
    AddItem(menu, cmd::kEditRedo, DlgText(str::kVamMenuRedo), stack && stack->GetCursor() < stack->GetCount());
    RunCommand(TrackMenu(menu, point));
}

void CVAMView::ShowCellMenu(QPoint point)
{
    const CVoiceItem* voice = EntryVoice(m_selected);
    // No selection or a preset voice: no menu.
    if (m_selected < 0 || !voice || voice->IsPresetVoice()) return;
    CVoiceLibrary& library = App().GetVoiceLibrary();
    // The origin shifts only the program numbers shown to the user; the ids and the library
    // lookups keep counting from 0.
    const int origin = App().GetOriginPch();
    QMenu menu;
    // Only a user voice can be replaced from the library, the same condition that SetEntryVoice
    // enforces.
    if (voice->IsUserVoice()) {
        QMenu* paste = menu.addMenu(DlgText(str::kVamPasteVoiceList));
        QMenu* normal = paste->addMenu(DlgText(str::kVamNormal));
        for (int lsb = 0; lsb < 10; ++lsb) {
            QMenu* bank = normal->addMenu(DlgText(str::kVamBankLPrefix) + QString::number(lsb));
            for (int program = 0; program < 128; ++program) {
                const CVoiceItem* v = library.GetVoice(124, unsigned(lsb), unsigned(program), 255);
                // Each bank takes 128 ids, so bank 2, program 5 is kFirstMelodyPaste + 261.
                // DecodeLibraryPaste has to reverse this formula. A voice that the library lacks
                // still gets an item, with blank text; choosing it does nothing, because OnCommand
                // stops on a null source.
                AddItem(*bank, kFirstMelodyPaste + 128 * lsb + program, v ? QString::fromLatin1(v->GetName()) : QString(),
                        true);
            }
        }
        QMenu* drum = paste->addMenu(DlgText(str::kVamDrum));
        for (int program = 0; program < 10; ++program) {
            QMenu* set = drum->addMenu(DlgText(str::kVamPchPrefix) + QString::number(program + origin));
            for (int key = 13; key <= 91; ++key) {
                const CVoiceItem* v = library.GetVoice(125, 0, unsigned(program), unsigned(key));
                // Keys 13 to 91 use 79 of the 128 ids set aside for each program: program 3, key
                // 36 is kFirstDrumPaste + 384 + 23 = 407 above the base.
                AddItem(*set, kFirstDrumPaste + 128 * program + key - 13, v ? QString::fromLatin1(v->GetName()) : QString(),
                        true);
            }
        }
    } else {
        menu.addAction(DlgText(str::kVamPasteVoiceList))->setEnabled(false);
    }
    menu.addSeparator();
    AddItem(menu, kCmdCopy, DlgText(str::kVamCopy), true);
    AddItem(menu, kCmdPaste, DlgText(str::kVamPaste), CanPaste());
    RunCommand(TrackMenu(menu, point));
}

// ---------------------------------------------------------------------------
// Column actions and the voice editors

void CVAMView::RamCheck()
{
    // This only warns and takes nothing back, so the callers run it after the edit is stored. For
    // class 4 the limit holds for each of the four parts by itself, and the first part over it
    // ends the check, so the user sees one message at most.
    CZR1Doc* doc = Doc();
    if (!doc || !chip::IsZr35(m_chipMode)) return;
    if (App().GetContentsClass() == contents::kClass4) {
        for (int part = 1; part <= 4; ++part)
            if (doc->GetPartRamSize(part) > doc->GetRamLimit()) {
                AppMessageBox(msg::kConvertRamOverflow);
                return;
            }
        return;
    }
    if (doc->GetUsedRamSize() > doc->GetRamLimit()) AppMessageBox(msg::kConvertRamOverflow);
}

// The flag is worked out afresh from the whole map, so taking away the last part voice also clears
// it. One entry with part 1 to 4, on a channel that itself belongs to part 1 to 4, is enough to
// set it. The caller must have checked the document.
void CVAMView::UpdatePartVoicesFlag()
{
    CZR1Doc* doc = Doc();
    int flag = 0;
    for (int ch = 0; ch < 16 && !flag; ++ch) {
        const int part = doc->GetChannelPart(ch);
        if (part < 1 || part > 4) continue;
        for (int e = 0; e < m_slotCount && !flag; ++e) {
            const int p = doc->GetVoicePart(ch, e);
            if (p >= 1 && p <= 4) flag = 1;
        }
    }
    doc->SetPartVoicesFlag(flag);
    m_host.UpdateControlBar();
}

void CVAMView::OnPartCell(int column, int entry)
{
    CZR1Doc* doc = Doc();
    if (!doc) return;
    const int ch = column - kColCh1;
    const int part = doc->GetChannelPart(ch);
    // A click counts only for a channel that the filter shows: under All, under the channel
    // itself, or under its part. Part 2 matches kFilterFirstPart + 1, while a channel with part 0
    // matches no part filter.
    const bool inScope = m_filter == kFilterAll || m_filter == ch || (part > 0 && m_filter == kFilterFirstPart + part - 1);
    if (!inScope) return;
    if (InRange(entry) && doc->SelectPartVoice(ch, entry, 1)) {
        doc->SetModified(0);
        InvalidateGrid();
        if (chip::IsZr35(m_chipMode) && App().GetContentsClass() == contents::kClass4) RamCheck();
        m_host.UpdateReportBar();
    }
    // The flag is brought up to date even when SelectPartVoice changed nothing.
    UpdatePartVoicesFlag();
}

void CVAMView::OnAlCell(int entry)
{
    CZR1Doc* doc = Doc();
    CVoiceItem* voice = EntryVoice(entry);
    if (!doc || !voice || !InRange(entry) || !m_host.IsStopped()) return;
    // AL is allowed only on a user voice for which IsGvOnlyVoice holds; both paste paths clear it
    // under the same document test.
    if (!doc->IsGvOnlyVoice(entry) || !voice->IsUserVoice()) return;
    if (doc->SetVoiceAL(voice, voice->IsAL() ? 0 : 1)) {
        doc->SetModified(0);
        InvalidateGrid();
        Refresh(this);
    }
}

void CVAMView::OnLButtonDblClk(QPoint point)
{
    int entry = -1;
    if (HitTest(point, &entry) != kColName || !IsAssigned(entry) || !InRange(entry)) return;
    if (chip::IsZr12(m_chipMode)) {
        // These editors are given the entry's number rather than a voice, so a result of 1 leaves
        // nothing to store here, only the view to refresh.
        if (Host().Dialogs().EditEntryVoice(m_chipMode == chip::kZr1, this, entry) == 1) Refresh(this);
        return;
    }
    if (!chip::IsZr35(m_chipMode)) return;
    // Under a filter, an entry that isn't used in the filtered scope does not open.
    if (m_filter != kFilterAll && !IsUsedInScope(entry)) return;
    EditEntryVoice(entry);
}

void CVAMView::EditEntryVoice(int entry)
{
    CZR1Doc* doc = Doc();
    const CVoiceItem* stored = EntryVoice(entry);
    if (!stored || stored->IsPresetVoice() || !Host().Dialogs().editSongVoice) return;
    // The dialog works on a copy, so the entry stays as it was until the result has been accepted.
    CVoiceItem voice;
    voice.Assign(*stored);
    int shareMode = doc->GetAlShareMode();
    bool stored_ = false;
    if (Host().Dialogs().EditSongVoice(this, voice, shareMode) == 1) {
        const ContentsClass cc = App().GetContentsClass();
        // A RAM wave numbered 127 is accepted only in classes 1, 6 and 7, as in ChooseWaveNo.
        // Otherwise the edit is given up just as on Cancel.
        const bool wave127 = IsRamPcm(voice) && voice.GetWaveDataSize() > 0 && voice.GetWaveNo() == 127;
        if (wave127 && cc != contents::kClass1 && cc != contents::kClass6 && cc != contents::kClass7) {
            AppMessageBox(msg::kWave127);
        } else {
            doc->SetVamVoiceItem(entry, voice, 1);
            // Both calls need the voice that the document now holds, not the local copy, so it is
            // fetched after the store.
            doc->MergeSameWaves(doc->GetVamVoiceItem(entry));
            doc->SetAlShareMode(shareMode, doc->GetVamVoiceItem(entry));
            stored_ = true;
        }
    }
    // Runs on Cancel, on the refusal of wave 127 and on any other way out that stored nothing.
    if (!stored_) doc->DropMissingBasicWaves(doc->GetVamVoiceItem(entry));
    RamCheck();
    Refresh(this);
    m_host.UpdateReportBar();
}

// ---------------------------------------------------------------------------
// New, Delete, copy and paste

void CVAMView::OnVamNew()
{
    CZR1Doc* doc = Doc();
    if (!doc || m_selected < 0 || IsAssigned(m_selected)) return;
    const int entry = m_selected;
    // The entry is assigned before the dialog opens, so that the dialog has a voice to change.
    // Unless the dialog returns 1, the entry is reset and is free again.
    if (!doc->AssignVoiceZR12(entry, 0, 0)) return;
    if (Host().Dialogs().VoiceChange(this, entry) == 1) {
        Refresh(this);
        return;
    }
    doc->ResetVamEntry(entry);
    Refresh(this);
}

void CVAMView::OnVamDelete()
{
    CZR1Doc* doc = Doc();
    if (!doc || m_selected < 0) return;
    doc->ResetVamEntry(m_selected);
    m_host.UpdateVoiceViews();
}

// Each chip fills its own clipboard and hands over ownership of a fresh object. The last case
// marks its voice as kind 2, which sends OnEditPaste down the path for song voices instead of
// through SetEntryVoice.
void CVAMView::OnEditCopy()
{
    CZR1Doc* doc = Doc();
    if (!doc || m_selected < 0) return;
    if (m_chipMode == chip::kZr1) {
        auto record = std::make_unique<uint8_t[]>(CVoiceAssignMap::kZr1VoiceSize);
        doc->GetVamZr1Voice(record.get(), m_selected);
        m_host.SetZR1VoiceClipboard(std::move(record));
    } else if (m_chipMode == chip::kZr2) {
        auto voice = std::make_unique<CZR2FmVoice>();
        doc->GetVamZr2Voice(*voice, m_selected);
        m_host.SetZR2VoiceClipboard(std::move(voice));
    } else if (const CVoiceItem* voice = EntryVoice(m_selected)) {
        auto copy = std::make_unique<CVoiceItem>();
        copy->Assign(*voice);
        m_host.SetVoiceClipboard(std::move(copy), 2);
    }
}

// The target must hold a user voice; the clipboard's kind is not looked at here.
bool CVAMView::CanPaste() const
{
    const CVoiceItem* voice = EntryVoice(m_selected);
    return m_selected >= 0 && m_host.GetVoiceClipboard() && voice && voice->IsUserVoice();
}

// Call this after the new voice is stored, because the new state is read from the entry itself.
// The caller must have copied the old voice beforehand. Without an undo stack the edit simply goes
// unrecorded.
void CVAMView::PushEdit(int entry, const CVoiceItem& old)
{
    if (CUndoStack* stack = m_host.GetVamUndoStack())
        stack->Push(std::make_unique<CVoiceEditCommand>(entry, *EntryVoice(entry), old));
}

void CVAMView::OnEditPaste()
{
    CZR1Doc* doc = Doc();
    if (!doc || m_selected < 0) return;
    const int entry = m_selected;
    if (m_chipMode == chip::kZr1) {
        if (const uint8_t* clip = m_host.GetZR1VoiceClipboard()) {
            doc->SetVamZr1Voice(entry, clip);
            m_host.UpdateVoiceViews();
        }
        return;
    }
    if (m_chipMode == chip::kZr2) {
        const CZR2FmVoice* clip = m_host.GetZR2VoiceClipboard();
        if (clip && doc->CheckVoiceForSlot(entry, *clip)) {
            doc->SetVamZr2Voice(entry, *clip);
            m_host.UpdateVoiceViews();
        }
        return;
    }
    const CVoiceItem* clip = m_host.GetVoiceClipboard();
    const CVoiceItem* current = EntryVoice(entry);
    if (!clip || !current) return;
    // The old voice is copied before anything is written, since current refers to the entry that
    // is about to be replaced.
    CVoiceItem old;
    old.Assign(*current);
    CVoiceItem copy;
    copy.Assign(*clip);
    const int kind = m_host.GetVoiceClipboardKind();
    // Kind 1 takes the same route as a library paste, with new wave numbering and basic waveforms.
    // If it is refused, no undo command is pushed.
    if (kind == 1) {
        if (!SetEntryVoice(copy)) return;
    } else if (kind == 2) {
        if (copy.IsAL() && !doc->IsGvOnlyVoice(entry)) copy.SetAL(0);
        // The clipboard outlives the song its voice came from: a wave number
        // that another entry holds with other bytes would give one number
        // two waves, so such a voice is numbered as a new one.
        if (IsRamPcm(copy) && copy.GetWaveDataSize() > 0) {
            // The entry itself is left out, since its wave is being replaced. If the copy has
            // number 5 and another entry holds 5 with the same bytes, the number stays; with
            // different bytes, ChooseWaveNo picks another.
            bool clash = false;
            for (int i = 0; i < doc->GetVamMelodyCount() && !clash; ++i) {
                const CVoiceItem* other = doc->GetVamVoiceItem(i);
                clash = i != entry && other && IsRamPcm(*other) && other->GetWaveDataSize() > 0 &&
                        other->GetWaveNo() == copy.GetWaveNo() && !SameWave(*other, copy);
            }
            if (clash) {
                // A refusal leaves before the store, so both the entry and the undo stack stay
                // untouched.
                const int refusal = ChooseWaveNo(entry, copy);
                if (refusal) {
                    AppMessageBox(refusal);
                    return;
                }
            }
        }
        doc->SetVamVoiceItem(entry, copy, 0);
        doc->SetAlShareMode(doc->GetAlShareMode(), doc->GetVamVoiceItem(entry));
        RamCheck();
        m_host.UpdateVoiceViews();
        m_host.UpdateReportBar();
    } else {
        return;
    }
    // Reached only after a successful store, which PushEdit relies on.
    PushEdit(entry, old);
}

bool CVAMView::OnCommand(int id)
{
    int msb = 0, lsb = 0, program = 0, key = 0;
    // The result says whether the id is a library paste, not whether a voice was pasted. False
    // lets RunCommand try the next handler; true ends the search even if nothing could be done.
    if (!DecodeLibraryPaste(id, msb, lsb, program, key)) return false;
    const CVoiceItem* current = EntryVoice(m_selected);
    const CVoiceItem* source =
        App().GetVoiceLibrary().GetVoice(unsigned(msb), unsigned(lsb), unsigned(program), unsigned(key));
    if (m_selected < 0 || !current || !source) return true;
    const int entry = m_selected;
    CVoiceItem old;
    old.Assign(*current);
    CVoiceItem voice;
    voice.Assign(*source);
    if (SetEntryVoice(voice)) PushEdit(entry, old);
    return true;
}

int CVAMView::RestoreVoice(const CVoiceItem& voice, int entry)
{
    // SetEntryVoice writes to the selected entry, so the selection has to move first. Nothing is
    // pushed on the undo stack, because SetEntryVoice leaves recording to its callers.
    m_selected = entry;
    CVoiceItem copy;
    copy.Assign(voice);
    SetEntryVoice(copy);
    return 1;
}

// ---------------------------------------------------------------------------
// The wave number rule

int CVAMView::ChooseWaveNo(int entry, CVoiceItem& voice)
{
    // Returns 0 once the voice has its number, or else the id of the message to show; on a refusal
    // the voice is left unchanged.
    CZR1Doc* doc = Doc();
    const ContentsClass cc = App().GetContentsClass();
    int w = -1;
    if (voice.GetWaveDataSize() > 0) {
        // A voice with the same bytes lends its number: if entry 4 holds this wave as 12, the new
        // voice also gets 12 and no further number is used. The first match ends the search, and
        // if its number is 255, a free one is looked for instead.
        for (int i = 0; i < doc->GetVamMelodyCount(); ++i) {
            const CVoiceItem* other = doc->GetVamVoiceItem(i);
            if (other && IsRamPcm(*other) && SameWave(*other, voice)) {
                if (other->GetWaveNo() != 255) w = int(other->GetWaveNo());
                break;
            }
        }
    }
    if (w < 0) w = doc->FindFreeWaveNo(entry);
    // This also catches a 127 borrowed from an equal wave, not just one from FindFreeWaveNo. A
    // result of 255 means that no number can be given, and the class decides which message says
    // so.
    if (w == 127 && cc != contents::kClass1 && cc != contents::kClass6 && cc != contents::kClass7) return msg::kWave127;
    if (w == 255) return cc == contents::kClass1 || cc == contents::kClass7 ? msg::kTooManyWaves : msg::kTooManyWavesOrva;
    voice.SetWaveId(unsigned(w));
    voice.SetWaveNo(unsigned(w));
    return 0;
}

// Returns 1 if the voice was stored and 0 if it was refused. The voice passed in is changed on the
// way (wave number, AL), so callers hand over their own copy. The entry must already hold a user
// voice.
int CVAMView::SetEntryVoice(CVoiceItem& voice)
{
    CZR1Doc* doc = Doc();
    // The selection is checked before the entry's voice is read.
    if (!doc || m_selected < 0 || m_selected >= m_slotCount) return 0;
    const int entry = m_selected;
    CVoiceItem* current = EntryVoice(entry);
    if (!current || !current->IsUserVoice()) return 0;
    const ContentsClass cc = App().GetContentsClass();
    if (IsRamPcm(voice)) {
        // The number is chosen while the entry's old wave is still in the map, so pasting the same
        // wave again finds its old number.
        const int refusal = ChooseWaveNo(entry, voice);
        if (refusal) {
            AppMessageBox(refusal);
            return 0;
        }
        // Dropping the old wave this early can't leave a half-done edit: the one refusal still to
        // come concerns kind 0, and this branch handles kind 1.
        if (IsRamPcm(*current)) doc->DropVamWave(entry);
    }
    if (voice.IsAL() && !doc->IsGvOnlyVoice(entry)) voice.SetAL(0);
    const int setting = doc->GetZR3ModeSetting();
    // With mode setting 1 or 2, algorithms above 1 are refused outside classes 4 and 6. Algorithm
    // 4 under setting 1 in class 1 gets the message, while algorithm 1 passes.
    if (voice.GetKind() == 0 && voice.GetAlgorithm() > 1 && (setting == 1 || setting == 2) && cc != contents::kClass4 &&
        cc != contents::kClass6) {
        AppMessageBox(msg::kPasteFourOperatorsGm1);
        return 0;
    }
    doc->SetVamVoiceItem(entry, voice, 0);
    CVoiceItem* stored = doc->GetVamVoiceItem(entry);
    doc->MergeSameWaves(stored);
    doc->SetAlShareMode(doc->GetAlShareMode(), stored);

    // The user basic waveforms the voice selects come with it from the library.
    bool marked[32] = {};
    // Operators count from 1. The mask keeps the index inside the 32 slots, so a selection of 33
    // would mark slot 1. For other kinds of voice nothing is marked and the copying below does
    // nothing.
    if (voice.GetKind() == 0)
        for (int op = 1; op <= voice.GetOperatorCount(); ++op) marked[voice.GetWaveSelect(op) & 31] = true;
    CVoiceLibrary& library = App().GetVoiceLibrary();
    for (int slot = 0; slot < 32; ++slot) {
        if (!marked[slot]) continue;
        const CNamedBlock* wave = library.GetBasicWave(slot);
        if (!wave) continue;
        const CNamedBlock* mine = doc->GetBasicWave(slot);
        // A waveform missing from the song always has to be copied. One that is present is
        // compared over the shorter of the two lengths, so a difference in length alone does not
        // replace it.
        bool differs = !mine;
        if (mine) {
            const unsigned n = std::min<unsigned>(mine->GetDataSize(), wave->GetDataSize());
            differs = n > 0 && std::memcmp(mine->GetData(), wave->GetData(), n) != 0;
        }
        if (differs) doc->SetBasicWave(slot, wave);
    }
    RamCheck();
    m_host.UpdateVoiceViews();
    m_host.UpdateReportBar();
    return 1;
}

// ---------------------------------------------------------------------------
// The library commands

// The header menu's copies between the song and the voice library are the
// main frame's (Edit > Import/Export from Voice List), with their checks of
// operators, wave numbers and RAM.
void CVAMView::OnVamImport()
{
    m_host.ImportFromVoiceList();
}

void CVAMView::OnVamExport()
{
    m_host.ExportToVoiceList();
}

// ---------------------------------------------------------------------------
// The song's voice dialogs, for this window and the Score Window

void InstallSongVoiceDialogs(CMainFrame& frame)
{
    // The dialog functions keep references to the application and the frame, so both must live as
    // long as the functions can be called. Until this has run, EditEntryVoice finds no
    // editSongVoice and returns at once.
    CKwtApp& app = frame.App();
    EditorHostDialogs& dialogs = frame.HostDialogs();
    dialogs.editSongVoice = [&app, &frame](QWidget* parent, CVoiceItem& voice, int& shareMode) {
        CZRxVoiceEditDlg sheet(app, str::kVListVoiceEditCaption, parent, 0, &frame);
        sheet.SetVoice(voice, 2, shareMode);
        // The caller's voice and share mode are written only when the sheet returns 1; on any
        // other result they keep their values.
        if (sheet.DoModal() != 1) return 0;
        voice.Assign(sheet.GetEditedVoice());
        shareMode = sheet.GetAlShareMode();
        return 1;
    };
    dialogs.editZr1EntryVoice = [&app, &frame](QWidget* parent, int entry) {
        CZR1VoiceEditDlg dlg(app, parent, &frame);
        dlg.SetVoiceIndex(entry);
        return dlg.DoModal();
    };
    dialogs.editZr2EntryVoice = [&app](QWidget* parent, int entry) {
        CZR2VoiceEditDlg dlg(app, parent);
        dlg.LoadVoice(entry);
        return dlg.DoModal();
    };
    dialogs.voiceIndexDialog = [&app](QWidget* parent, int channel) {
        CVoiceIndexDlg dlg(app, parent);
        dlg.SetChannel(channel);
        return dlg.DoModal();
    };
    // OnVamNew depends on this result: anything but 1 makes it reset the entry that it has just
    // assigned.
    dialogs.voiceChangeDialog = [&app, &frame](QWidget* parent, int entry) {
        CVoiceChangeDlg dlg(app, parent, &frame);
        dlg.SetVamEntry(entry);
        return dlg.DoModal();
    };
}
