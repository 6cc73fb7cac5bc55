#pragma once
#include <cstdint>
#include <memory>

#include "core/chunks/pointer_array.h"

class CZR1Doc;
class CMidiEvent;

// One undoable edit of the song's events. Do and Undo run the edit's own
// steps and keep the done flag.
class CEditCommand {
public:
    CEditCommand() = default;
    virtual ~CEditCommand() = default;
    CEditCommand(const CEditCommand&) = delete;
    CEditCommand& operator=(const CEditCommand&) = delete;

    // OnUndo, then not done; OnUndo's result.
    virtual int Undo();
    // OnDo, then done; OnDo's result.
    virtual int Do();
    int IsDone() const { return m_done; }

protected:
    virtual int OnUndo() = 0;
    virtual int OnDo() = 0;

private:
    int32_t m_done = 0;
};

// The document's one-level edit history: it keeps the last command, which
// Toggle undoes and does again. Any change of the document made outside a
// running command drops it.
class CEditHistory {
public:
    CEditHistory() = default;
    virtual ~CEditHistory() = default;
    CEditHistory(const CEditHistory&) = delete;
    CEditHistory& operator=(const CEditHistory&) = delete;

    // Drops the kept command and runs and keeps the new one (null: none is
    // kept). A null command while a command runs changes nothing, so the
    // running command's own changes keep it. A command that throws is
    // dropped.
    virtual void Execute(CEditCommand* command);
    // Undoes a done command, does an undone one again.
    virtual void Toggle();
    virtual bool CanUndo() const { return m_command && m_command->IsDone(); }
    virtual bool CanRedo() const { return m_command && !m_command->IsDone(); }

    bool IsBusy() const { return m_busy != 0; }
    const CEditCommand* GetCommand() const { return m_command.get(); }

private:
    std::unique_ptr<CEditCommand> m_command;
    uint8_t m_busy = 0;
};

// Deletes one event of m_midlist.
class CDeleteEventCommand : public CEditCommand {
public:
    // Records an edit, which drops the command kept before.
    // The event is one of the list, found by reading it.
    CDeleteEventCommand(CZR1Doc* doc, const CMidiEvent* event);
    ~CDeleteEventCommand() override;

protected:
    // 0 when the event is no longer in the list.
    int OnDo() override;
    int OnUndo() override;

private:
    CZR1Doc* m_doc;
    const CMidiEvent* m_event;
    // The event after it in the list when it was taken out, none at the
    // end: an Undo puts it back before that one while it is still there, so
    // that it keeps its place among the events of its tick that the order
    // leaves as the song has them (a bank select and its program change).
    const CMidiEvent* m_next = nullptr;
    // The event while the command holds it out of the list: a Do that did
    // not find the event owns nothing.
    CMidiEvent* m_held = nullptr;
};

// Copies (duplicate) or moves the note, control and program events of a
// range of ticks to another tick and channel.
class CDuplicateMoveCommand : public CEditCommand {
public:
    static constexpr int kMove = 1;

    // srcChannel -1: every channel; dstChannel -1: each event keeps its own.
    CDuplicateMoveCommand(CZR1Doc* doc, int srcChannel, int srcStart, int srcEnd, int dstChannel, int dstTick, int mode);
    ~CDuplicateMoveCommand() override;

protected:
    int OnDo() override;
    int OnUndo() override;

private:
    // A new event moved by delta ticks onto the destination channel.
    CMidiEvent* CopyEvent(const CMidiEvent& source, int64_t delta) const;
    void DeleteHeld(CEventArray& events);

    CZR1Doc* m_doc;
    int m_srcChannel;
    int m_srcStart;
    int m_srcEnd;
    int m_dstChannel;
    int m_dstTick;
    int m_mode;
    CEventArray m_sources{100}; // copies of the collected events, owned
    CEventArray m_copies{100};  // the moved copies, owned
};

// Erases the note, control and program events of a range of ticks, and with
// close-gap moves what follows the range back by its length.
class CEraseCommand : public CEditCommand {
public:
    // channel -1: every channel.
    CEraseCommand(CZR1Doc* doc, int channel, int start, int end, int closeGap);
    ~CEraseCommand() override;

protected:
    int OnDo() override;
    int OnUndo() override;

private:
    static constexpr int kMarkKinds = 10;
    int32_t m_markNotMoved[kMarkKinds] = {}; // per mark kind: its mark stayed
    CZR1Doc* m_doc;
    int m_channel;
    int m_start;
    int m_end;
    int m_closeGap;
    CEventArray m_erased{100}; // owned
    CEventArray m_moved{100};  // the unmarked events the gap closing moved
};

// Moves the note numbers of the note-ons of a range of ticks by semitones.
class CTransposeCommand : public CEditCommand {
public:
    // channel -1: every usable channel.
    CTransposeCommand(CZR1Doc* doc, int channel, int semitones, int from, int to);

protected:
    int OnDo() override { return Shift(m_semitones); }
    int OnUndo() override { return Shift(-m_semitones); }

private:
    int Shift(int semitones);

    CZR1Doc* m_doc;
    int m_channel;
    int m_semitones;
    int m_from;
    int m_to;
};
