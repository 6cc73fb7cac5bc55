// Edit history of the document: the one kept edit command and the transpose.
#include "core/document/zr1_doc.h"

// A transpose is tested over its whole range before a command is made, so a refused one changes
// neither the song nor the history.
void CZR1Doc::DropKeptEditCommand()
{
    m_editHistory.Execute(nullptr);
}

void CZR1Doc::ExecuteCommand(CEditCommand* command)
{
    m_editHistory.Execute(command);
}

int CZR1Doc::CanTranspose(int channel, int semitones, int from, int to) const
{
    if (channel == -1) {
        // Channel -1 means all usable channels: one that cannot move refuses the rest, and one
        // without notes in the range passes.
        for (int ch = 0; ch < m_usableChannels && ch < kChannels; ++ch)
            if (!CanTranspose(ch, semitones, from, to)) return 0;
        return 1;
    }
    if (m_events.List().empty()) return 0;
    for (const CMidiEvent* e : m_events.List()) {
        if (e->m_length < 2 || (e->GetByte(0) & 0xF0) != 0x90 || (e->GetByte(0) & 0x0F) != channel) continue;
        const int64_t tick = e->m_tick;
        if (tick < from || tick > to) continue;
        const int note = e->GetByte(1);
        // Notes must stay within 0 to 127: note 120 leaves 7 semitones, so 8 up is refused.
        if (semitones > 0 && 127 - note < semitones) return 0;
        if (semitones < 0 && note < -semitones) return 0;
    }
    return 1;
}

int CZR1Doc::Transpose(int channel, int semitones, int from, int to)
{
    if (!CanTranspose(channel, semitones, from, to)) return 0;
    SetModified(0);
    ExecuteCommand(new CTransposeCommand(this, channel, semitones, from, to));
    return 1;
}
