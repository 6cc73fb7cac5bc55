/*
 * Keeps a linear edit history in which a cursor separates done commands from undone ones; a voice
 * edit stores both voices and replays either one through the open view.
 */
#include "core/voices/undo_stack.h"

#include "core/services/app_services.h"
#include "core/services/voice_view_services.h"

CVoiceEditCommand::CVoiceEditCommand(int entry, const CVoiceItem& redoVoice, const CVoiceItem& undoVoice)
    : m_entry(entry)
{
    m_redoVoice.Assign(redoVoice);
    m_undoVoice.Assign(undoVoice);
}

int CVoiceEditCommand::Redo() { return Restore(m_redoVoice); }
int CVoiceEditCommand::Undo() { return Restore(m_undoVoice); }

int CVoiceEditCommand::Restore(const CVoiceItem& voice)
{
    IVamView* view = MainFrame().GetOpenVamView();
    if (!view) return 0;
    return view->RestoreVoice(voice, m_entry);
}

int CUndoStack::Push(std::unique_ptr<CUndoCommand> command)
{
    const int size = GetCount();
    if (!command) return size;
    if (m_cursor < 0) m_cursor = size - 1;
    if (m_cursor > size) m_cursor = size;
    // A push after an undo drops the redo branch: with three commands and the cursor at 2, the
    // third is erased, the new one takes its slot and the cursor ends at 3.
    m_commands.erase(m_commands.begin() + (m_cursor < 0 ? 0 : m_cursor), m_commands.end());
    m_commands.push_back(std::move(command));
    m_cursor = GetCount();
    return m_cursor;
}

void CUndoStack::Undo()
{
    if (!CanUndo()) return;
    --m_cursor;
    // The command's result is ignored, so the cursor moves even when nothing was restored.
    m_commands[static_cast<size_t>(m_cursor)]->Undo();
}

void CUndoStack::Redo()
{
    if (!CanRedo()) return;
    m_commands[static_cast<size_t>(m_cursor)]->Redo();
    ++m_cursor;
}

void CUndoStack::Clear()
{
    m_commands.clear();
    m_cursor = 0;
}
