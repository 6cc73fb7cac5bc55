#pragma once
#include <memory>
#include <vector>

#include "core/voices/voice_item.h"

// Many-step undo of the voice-assign-map edits made in the Voice Assign Map
// window. The main frame owns the one stack; the view pushes a command after
// it changed an entry's voice.

// One change that can be replayed both ways. The change is already applied
// when the command is pushed.
class CUndoCommand {
public:
    virtual ~CUndoCommand() = default;
    virtual int Redo() = 0;
    virtual int Undo() = 0;
};

// A change of the voice of one voice-assign-map entry. Both voices are the
// command's own copies. Redo and Undo hand the voice to the open Voice
// Assign Map view, which puts it into the entry (1); with the window closed
// they change nothing (0).
class CVoiceEditCommand : public CUndoCommand {
public:
    CVoiceEditCommand(int entry, const CVoiceItem& redoVoice, const CVoiceItem& undoVoice);
    int Redo() override;
    int Undo() override;

    int GetEntry() const { return m_entry; }
    const CVoiceItem& GetRedoVoice() const { return m_redoVoice; }
    const CVoiceItem& GetUndoVoice() const { return m_undoVoice; }

private:
    int Restore(const CVoiceItem& voice);

    int m_entry;
    CVoiceItem m_redoVoice;
    CVoiceItem m_undoVoice;
};

// The commands and a cursor: the number of commands in the done state.
// Commands at and after the cursor are undone ones that Redo replays.
class CUndoStack {
public:
    CUndoStack() = default;
    ~CUndoStack() { Clear(); }
    CUndoStack(const CUndoStack&) = delete;
    CUndoStack& operator=(const CUndoStack&) = delete;

    // Drops the undone commands, appends this one and returns the new size,
    // which the cursor becomes. A null command is refused (the stack's size).
    int Push(std::unique_ptr<CUndoCommand> command);
    // Steps the cursor back and undoes that command; nothing at 0.
    void Undo();
    // Redoes the command at the cursor and steps past it; nothing at the end.
    void Redo();
    void Clear();

    int GetCursor() const { return m_cursor; }
    int GetCount() const { return static_cast<int>(m_commands.size()); }
    bool CanUndo() const { return m_cursor >= 1 && m_cursor <= GetCount(); }
    bool CanRedo() const { return m_cursor >= 0 && m_cursor < GetCount(); }

private:
    std::vector<std::unique_ptr<CUndoCommand>> m_commands;
    int m_cursor = 0;
};
