// Upkeep of the event lists after edits and loads: validation, velocity
// scaling, the stream-PCM pair messages and stream tracks, the GV channel
// mark and the master volume in front of the first note.
#include "core/document/zr1_doc.h"

#include "core/chunks/setup_data.h"
#include "core/document/program_changes_left_out.h"
#include "core/services/app_services.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

bool IsNoteOn(const CMidiEvent& e) { return e.m_length >= 2 && (e.GetByte(0) & 0xF0) == 0x90; }

// A bank select (controller 0) or volume (controller 7).
bool IsStartControl(const CMidiEvent& e)
{
    return e.m_length >= 2 && (e.GetByte(0) & 0xF0) == 0xB0 && (e.GetByte(1) == 0 || e.GetByte(1) == 7);
}

// The tick of each channel's first note, none for a channel without notes.
using FirstNotes = std::array<std::optional<uint32_t>, CSetupData::kChannels>;
FirstNotes FirstNoteTicks(CEventArray& events)
{
    FirstNotes first;
    for (const CMidiEvent* e : events) {
        if (!IsNoteOn(*e)) continue;
        std::optional<uint32_t>& tick = first[e->GetByte(0) & 0x0F];
        if (!tick || e->m_tick < *tick) tick = e->m_tick;
    }
    return first;
}

// The bank select and volume at or before its first note of a channel the
// chip does not play (it takes no set-up) that a file holding the channel
// (the chip-mode-1 Standard MIDI File) starts it with: the last of each as
// the song gives them, which the sort by time does not keep among
// controllers of one tick. The earlier ones change nothing that sounds and
// go here; the second pass keeps the last.
void KeepLastStartControls(CEventArray& events, int firstChannel)
{
    const FirstNotes first = FirstNoteTicks(events);
    auto atStart = [&](const CMidiEvent& e) {
        const int ch = e.GetByte(0) & 0x0F;
        return IsStartControl(e) && ch >= firstChannel && first[ch] && e.m_tick <= *first[ch];
    };
    std::array<std::array<const CMidiEvent*, 2>, CSetupData::kChannels> last{};
    for (const CMidiEvent* e : events)
        if (atStart(*e)) last[e->GetByte(0) & 0x0F][e->GetByte(1) == 0 ? 0 : 1] = e;
    CEventArray kept(events.GetSize());
    std::vector<CMidiEvent*> dropped;
    for (CMidiEvent* e : events) {
        if (atStart(*e) && last[e->GetByte(0) & 0x0F][e->GetByte(1) == 0 ? 0 : 1] != e)
            dropped.push_back(e);
        else
            kept.Add(e);
    }
    events = std::move(kept);
    for (CMidiEvent* e : dropped) delete e;
}

// Whether a program change starts its channel: it comes before the
// channel's first note, and at that note's tick before its note-on in the
// song's order (a note is struck with the program in force then; one after
// the note-on is a later program change). `struck` tells whether the list
// has given a note-on of the channel at the first note's tick so far.
bool StartsChannel(const CMidiEvent& e, uint32_t firstNote, bool struck)
{
    return e.m_tick < firstNote || (e.m_tick == firstNote && !struck);
}

// The bank selects before their first note that channels the chip plays
// keep for a later program change. A bank select waits for the next program
// change: one after the program change a channel starts with (or with none
// there) is not the channel's start, but a later program change takes it,
// also one after the first note's note-on at its tick. The last such of a
// channel is kept when the channel's next program change comes after its
// first note's note-on, with no bank select between, and when it selects
// another bank than the channel starts in (the same one changes nothing).
// Found in the song's order, which the sort by time keeps between a
// channel's bank selects and program change of one tick.
std::set<const CMidiEvent*> BanksForLaterPrograms(CEventArray& events, int firstChannel, const CZR1Doc& doc)
{
    const FirstNotes first = FirstNoteTicks(events);
    std::array<const CMidiEvent*, CSetupData::kChannels> pending{};
    std::array<bool, CSetupData::kChannels> decided{};
    std::array<bool, CSetupData::kChannels> struck{};
    std::set<const CMidiEvent*> kept;
    for (const CMidiEvent* e : events) {
        if (e->m_length < 2) continue;
        const int type = e->GetByte(0) & 0xF0;
        const int ch = e->GetByte(0) & 0x0F;
        if (ch >= firstChannel || !first[ch] || decided[ch]) continue;
        if (IsNoteOn(*e) && e->m_tick == *first[ch]) struck[ch] = true;
        const bool atStart = e->m_tick <= *first[ch];
        if (type == 0xC0) {
            if (StartsChannel(*e, *first[ch], struck[ch])) {
                pending[ch] = nullptr;
            } else {
                decided[ch] = true;
                if (pending[ch] && pending[ch]->GetByte(2) != doc.GetSongStartBank(ch)) kept.insert(pending[ch]);
            }
        } else if (type == 0xB0 && e->m_length >= 3 && e->GetByte(1) == 0) {
            if (atStart) pending[ch] = e;
            else decided[ch] = true;  // a later bank select is the one the program change takes
        }
    }
    return kept;
}

// The program changes that a channel the chip does not play starts with in
// program 0 of bank 0 (MSB and LSB), as the song's order has its bank
// selects: a file that starts such a channel with no program change plays
// that voice too.
std::set<const CMidiEvent*> PlainStartPrograms(CEventArray& events, int firstChannel)
{
    const FirstNotes first = FirstNoteTicks(events);
    std::array<std::array<int, 2>, CSetupData::kChannels> bank{};
    std::array<bool, CSetupData::kChannels> struck{};
    std::set<const CMidiEvent*> plain;
    for (const CMidiEvent* e : events) {
        if (e->m_length < 2) continue;
        const int type = e->GetByte(0) & 0xF0;
        const int ch = e->GetByte(0) & 0x0F;
        if (ch < firstChannel || !first[ch] || e->m_tick > *first[ch]) continue;
        if (IsNoteOn(*e)) struck[ch] = true;
        if (type == 0xB0 && e->m_length >= 3 && (e->GetByte(1) == 0x00 || e->GetByte(1) == 0x20))
            bank[ch][e->GetByte(1) == 0x00 ? 0 : 1] = e->GetByte(2);
        else if (type == 0xC0 && StartsChannel(*e, *first[ch], struck[ch]) && e->GetByte(1) == 0 && bank[ch][0] == 0 &&
                 bank[ch][1] == 0)
            plain.insert(e);
    }
    return plain;
}

// The bank whose voice a later program change plays in the files of chip
// modes 1 and 2: the one selected by then where the files hold it (124,
// 125), else bank 0. A ZR-1 file keeps a channel's bank selects as they
// stand; a ZR-2 file holds a bank select only directly before a program
// change of its channel, where the item list puts each bank select that a
// later program change takes (`CZR1Doc::PairChannelPrograms`).
int VoiceBank(int selected)
{
    return selected == 124 || selected == 125 ? selected : 0;
}

} // namespace

int CZR1Doc::GetFMMMode() const
{
    return MainFrame().GetFMMMode();
}

// ---- validation ----

int CZR1Doc::GetSongStartBank(int channel) const
{
    const int msb = m_setupData.GetChannelBankMSB(channel);
    const auto noted = m_loadLosses.banksNotHeld.find(channel);
    if (noted == m_loadLosses.banksNotHeld.end()) return msb;
    // The load gave the channel another voice; an edit of its voice since
    // makes the channel's start the chosen one.
    const bool asLoaded = m_setupData.GetChannelVamIndex(channel) == noted->second.entry &&
                          msb == noted->second.voiceMsb &&
                          m_setupData.GetChannelBankLSB(channel) == noted->second.voiceLsb &&
                          m_setupData.GetChannelProgram(channel) == noted->second.voiceProgram;
    return asLoaded ? noted->second.bank : msb;
}

void CZR1Doc::ValidateSecondPass(CEventArray& events, const uint32_t (&latestEnd)[kChannels], CProgramChangesLeftOut& lost,
                                 const std::set<const CMidiEvent*>& laterBanks,
                                 const std::set<const CMidiEvent*>& plainStarts)
{
    const FirstNotes firstNote = FirstNoteTicks(events);
    // The last program change at or before each channel's first note: the
    // one the channel starts with, when the set-up gave it its voice (one
    // after the note-on at its tick, which the sort keeps after that note,
    // comes last). And the bank LSB the song selects for the program change
    // the set-up took: the last before the channel's first note-on, or the
    // channel's last where it has no notes. The set-up of chip modes 1 and 2
    // holds a voice by its bank MSB and program, and an LSB of its voice
    // map entry, which another channel may share.
    std::array<const CMidiEvent*, kChannels> startProgram{};
    std::array<int, kChannels> startLsb{};
    {
        std::array<int, kChannels> lsb{};
        std::array<bool, kChannels> struck{};
        for (const CMidiEvent* e : events) {
            if (e->m_length < 2) continue;
            const int ch = e->GetByte(0) & 0x0F;
            const int type = e->GetByte(0) & 0xF0;
            if (IsNoteOn(*e)) {
                struck[ch] = true;
            } else if (type == 0xB0 && e->m_length >= 3 && e->GetByte(1) == 0x20) {
                lsb[ch] = e->GetByte(2);
            } else if (type == 0xC0) {
                if (firstNote[ch] && e->m_tick <= *firstNote[ch]) startProgram[ch] = e;
                if (!struck[ch]) startLsb[ch] = lsb[ch];
            }
        }
    }
    // A voice as MIDI has it: the program of a program change in the bank
    // (MSB and LSB) selected by then. The voice the set-up starts a channel
    // with, in the song's bank where the load gave it another.
    using Voice = std::array<int, 3>;
    auto setupVoice = [&](int ch) {
        return Voice{GetSongStartBank(ch), startLsb[ch], m_setupData.GetChannelProgram(ch)};
    };
    // Per channel: the bank the song selects so far and the voice in force
    // as the song plays it; the voice the files play (the set-up's, then
    // that of each program change kept); and the program changes left out
    // since its last note-on or program change kept because the files keep
    // none there (while a note sounds, in FMM mode). Those are named where
    // the song's voice after them, at the channel's next note, program
    // change kept or end, is not the files': program changes that come back
    // to the voice in force change nothing that sounds.
    std::array<int, kChannels> selectedMsb{}, selectedLsb{};
    std::array<Voice, kChannels> songVoice{}, fileVoice{};
    std::array<std::vector<std::pair<uint32_t, ProgramChangeLoss>>, kChannels> unheard;
    for (int ch = 0; ch < kChannels; ++ch) songVoice[ch] = fileVoice[ch] = setupVoice(ch);
    auto settle = [&](int ch) {
        if (songVoice[ch] != fileVoice[ch])
            for (const auto& [tick, why] : unheard[ch]) lost.Add(ch, tick, why);
        unheard[ch].clear();
    };
    std::array<bool, kChannels> struck{};
    uint32_t noteEnd[kChannels] = {};
    // The bank selected on each channel so far: the one it starts in, then
    // each bank select the channel keeps.
    int bank[kChannels];
    for (int ch = 0; ch < kChannels; ++ch) bank[ch] = m_setupData.GetChannelBankMSB(ch);
    const bool fmm = GetFMMMode() != 0;
    CEventArray kept(events.GetSize());
    std::vector<CMidiEvent*> dropped;
    for (CMidiEvent* e : events) {
        bool keep = true;
        const int status = e->m_length ? e->GetByte(0) : 0;
        const int ch = status & 0x0F;
        const bool beforeFirstNote = !firstNote[ch] || e->m_tick <= *firstNote[ch];
        if (fmm && e->GetMarkKind() != 0) {
            SetMarkerPoint(e->GetMarkKind(), -1, 0);
            keep = false;
        } else if (IsNoteOn(*e)) {
            noteEnd[ch] = std::max(noteEnd[ch], e->GetEndTick());
            if (!struck[ch]) songVoice[ch] = fileVoice[ch] = setupVoice(ch);
            struck[ch] = true;
            settle(ch);
        } else if ((status & 0xF0) == 0xB0 && e->m_length >= 2) {
            const int controller = e->GetByte(1);
            if ((controller == 0 || controller == 7) && beforeFirstNote)
                // The set-up holds them; a channel the chip does not play
                // keeps the last of each (KeepLastStartControls), and a bank
                // select that waits for a later program change stays.
                keep = (ch >= m_usableChannels && firstNote[ch].has_value()) || laterBanks.count(e) != 0;
            else
                keep = controller == 0 || controller == 1 || controller == 7 || controller == 10 || controller == 11;
            if (keep && controller == 0 && e->m_length >= 3) bank[ch] = e->GetByte(2);
            if ((controller == 0x00 || controller == 0x20) && e->m_length >= 3)
                (controller == 0x00 ? selectedMsb : selectedLsb)[ch] = e->GetByte(2);
        } else if ((status & 0xF0) == 0xC0 && e->m_length >= 2) {
            const int program = e->GetByte(1);
            const Voice voice{selectedMsb[ch], selectedLsb[ch], program};
            std::optional<ProgramChangeLoss> why;
            if (!firstNote[ch]) why = ProgramChangeLoss::kNoNotes;
            else if (beforeFirstNote && ch >= m_usableChannels) why = ProgramChangeLoss::kBeforeFirstNoteUnplayed;
            else if (beforeFirstNote) why = ProgramChangeLoss::kBeforeFirstNote;
            else if (fmm) why = ProgramChangeLoss::kFmmMode;
            else if (e->m_tick > latestEnd[ch]) why = ProgramChangeLoss::kAfterLastNote;
            // One the song has after a note-on of its channel at its tick
            // stays after that note (SortMidiEvents), which sounds then.
            else if (e->m_tick < noteEnd[ch]) why = ProgramChangeLoss::kWhileNoteSounds;
            else if (const int voiceBank = VoiceBank(bank[ch]); FindVamIndex(voiceBank, 0, program, 255) < 0) {
                const int entry = FindFreeMelodyEntry(program);
                if (entry < 0 || !AssignVoiceZR12(entry, voiceBank, program))
                    why = ProgramChangeLoss::kNoFreeEntry;
            }
            // After the channel's first note-on the song's voice changes
            // with each one, at that note's tick too.
            if (struck[ch]) {
                if (!why) settle(ch);  // the files take the song's voice again
                songVoice[ch] = voice;
                if (!why) fileVoice[ch] = voice;
            }
            if (why) {
                keep = false;
                // Before a channel's first note only the last program change
                // counts: the channel starts with it, as the set-up took it,
                // and the earlier ones change nothing that sounds. It is lost
                // when the channel starts with another voice: the one its
                // set-up held before an edit put this one there, or none (a
                // channel the chip does not play). A channel without notes
                // keeps the voice its set-up took, and loses the others.
                bool named = true;
                if (*why == ProgramChangeLoss::kBeforeFirstNote)
                    named = e == startProgram[ch] && voice != setupVoice(ch);
                else if (*why == ProgramChangeLoss::kBeforeFirstNoteUnplayed)
                    // Program 0 of bank 0 is the voice the file plays there.
                    named = e == startProgram[ch] && plainStarts.count(e) == 0;
                else if (*why == ProgramChangeLoss::kNoNotes)
                    named = ch >= m_usableChannels || voice != setupVoice(ch);
                if (*why == ProgramChangeLoss::kWhileNoteSounds || *why == ProgramChangeLoss::kFmmMode)
                    unheard[ch].push_back({e->m_tick, *why});
                else if (named)
                    lost.Add(ch, e->m_tick, *why);
            }
        }
        if (keep)
            kept.Add(e);
        else
            dropped.push_back(e);
    }
    for (int ch = 0; ch < kChannels; ++ch) settle(ch);
    events = std::move(kept);
    for (CMidiEvent* e : dropped) delete e;
}

int CZR1Doc::ValidateMidiList(int secondPass)
{
    (void)secondPass; // every caller runs the whole validation
    if (m_loading) return 1;
    SetupChannelVoices();
    if (!chip::IsZr12(ZrMode())) return 1; // ZR-3/ZR-5 keep every event in its order

    // The list is rebuilt (its nodes freed): through the events' gate,
    // which first stops a player that walks it.
    CMidiEventList& list = m_events.EditList();
    CEventArray events(100);
    for (CMidiEvent* e : list) events.Add(e);
    list.clear();
    CProgramChangesLeftOut lost;
    {
        // The array owns the events until the list takes them back.
        struct GiveBack {
            CEventArray& events;
            CMidiEventList& list;
            ~GiveBack()
            {
                for (CMidiEvent* e : events) list.push_back(e);
            }
        } giveBack{events, list};

        uint32_t latestEnd[kChannels];
        CSongEvents::DropEmptyNotes(events, latestEnd);
        const std::set<const CMidiEvent*> plainStarts = PlainStartPrograms(events, m_usableChannels);
        KeepLastStartControls(events, m_usableChannels);
        const std::set<const CMidiEvent*> laterBanks = BanksForLaterPrograms(events, m_usableChannels, *this);
        // The second pass judges each event by the notes before it in time.
        SortMidiEvents(events.begin(), events.end());
        ValidateSecondPass(events, latestEnd, lost, laterBanks, plainStarts);
        ValidateSecondPass(events, latestEnd, lost, laterBanks, plainStarts);
        SortMidiEvents(events.begin(), events.end());
    }
    // A load names what it deleted once the song is in; an edit that makes
    // a program change fall where the chip cannot keep it is told at once.
    if (m_programChangesHeld) m_programChangesHeld->Take(lost);
    else if (!lost.Empty()) SayProgramChangesLeftOut(*this, lost, false);
    return 1;
}

// ---- velocities ----

// The notes of the GV channel keep their velocities while GV plays them.
int CZR1Doc::VelocitySkipChannel() const
{
    const CGvScriptSet& gv = GetGvScriptSet();
    return App().IsGVOn() && gv.GetType() == 1 ? static_cast<int>(gv.GetChannel()) : -1;
}

int CZR1Doc::ScaleVelocity(int channel, int percent)
{
    try {
        if (!m_events.ScaleVelocities(channel, percent, VelocitySkipChannel())) return 0;
    } catch (...) {
        return 0;
    }
    SetModified(0);
    return 1;
}

int CZR1Doc::ApplyVelocityCurve(int channel, int curve)
{
    try {
        if (!m_events.CurveVelocities(channel, curve, VelocitySkipChannel())) return 0;
    } catch (...) {
        return 0;
    }
    SetModified(0);
    return 1;
}

// ---- stream-PCM pairs and tracks ----

int CZR1Doc::AddStreamPcmPairEvent(int slotA, int slotB)
{
    try {
        CMidiEventList& list = m_events.EditPcmList();
        auto last = list.end();
        bool exists = false;
        for (auto it = list.begin(); it != list.end(); ++it) {
            const CMidiEvent& e = **it;
            if (e.GetMarkKind() != 0) continue;
            if (IsNoteOn(e)) {
                const int slot = CStreamPcmSlots::SlotOfKey(e.GetByte(1));
                if (slot == slotA || slot == slotB) break;
                continue;
            }
            if (e.Classify() != kEventStmPair) continue;
            last = it;
            const int a = e.GetByte(8), b = e.GetByte(9);
            if ((a == slotA && b == slotB) || (a == slotB && b == slotA)) exists = true;
        }
        if (exists) return 1;
        const uint8_t bytes[] = {0xF0, 0x09, 0x43, 0x79, 0x06, 0x7F, 0x08, 0x00,
                                 static_cast<uint8_t>(slotA), static_cast<uint8_t>(slotB), 0xF7};
        const uint32_t tick = last == list.end() ? 0 : (*last)->m_tick;
        auto pair = std::make_unique<CMidiEvent>(tick, 0, static_cast<uint32_t>(sizeof bytes), bytes);
        list.insert(last == list.end() ? list.begin() : std::next(last), pair.get());
        pair.release();
    } catch (...) {
        return 0;
    }
    return 1;
}

int CZR1Doc::AllocateStreamTracks()
{
    const int reserve = m_setupData.GetStreamPcmSetting();
    if (reserve != 0 && reserve != 1 && reserve != 2 && reserve != 255) return 1;

    CMidiEventList& list = m_events.EditPcmList();
    // The note a track plays, with its place in the walk (for equal starts).
    struct TrackNote {
        CMidiEventList::iterator it{};
        long order = 0;
        bool stereo = false;
    };
    // A track's note, or none. Not std::optional: g++ 12 at -O2 takes the
    // payload of a disengaged optional here for uninitialised.
    struct Track {
        TrackNote note;
        bool on = false;
        explicit operator bool() const { return on; }
        const TrackNote* operator->() const { return &note; }
        Track& operator=(const TrackNote& n)
        {
            note = n;
            on = true;
            return *this;
        }
        void reset() { on = false; }
    };
    Track track1, track2;
    bool used1 = false, used2 = false;
    int pairA = -1, pairB = -1, joined = 0;
    const ChipMode mode = ZrMode();

    // Notes that had a length and lost it all to a note starting with them
    // on their track: they leave the song, and are named below.
    std::map<int, CNotesLeftOut> cutAway;
    // Cuts a track's note at a tick; a note left without length leaves the
    // list and the track.
    auto cut = [&](Track& track, uint32_t tick) {
        if (!track) return;
        CMidiEvent* note = *track->it;
        const bool sounded = note->GetEndTick() > note->m_tick && note->GetByte(2) != 0;
        if (note->GetEndTick() > tick) note->SetEndTick(tick);
        if (note->GetEndTick() <= note->m_tick) {
            if (sounded) cutAway[note->GetByte(0) & 0x0F].Add(note->GetByte(1));
            list.erase(track->it);
            delete note;
            track.reset();
        }
    };
    auto ended = [](const Track& track, uint32_t tick) {
        return !track || (*track->it)->GetEndTick() <= tick;
    };

    long order = 0;
    for (auto it = list.begin(); it != list.end(); ++it, ++order) {
        CMidiEvent* e = *it;
        if (e->Classify() == kEventStmPair) {
            pairA = e->GetByte(8);
            pairB = e->GetByte(9);
            joined = e->GetByte(7);
            continue;
        }
        if (!IsNoteOn(*e)) continue;

        const int slot = m_stmSlots.FindSlotByKey(e->GetByte(1));
        const CWaveItem* wave = slot != CStreamPcmSlots::kNoSlot ? m_stmSlots.GetSlot(slot) : nullptr;
        const bool found = wave && !wave->IsEmpty();
        bool stereo = found && (wave->IsStereo() || (mode == chip::kZr3 && wave->GetPairSlot() != CWaveItem::kUnset));
        if (slot != CStreamPcmSlots::kNoSlot && (slot == pairA || slot == pairB)) stereo = joined == 0;

        const uint32_t start = e->m_tick;
        const TrackNote self{it, order, stereo};
        int track;
        if (reserve == 1) {
            cut(track1, start);
            track = 1;
        } else if (stereo) {
            cut(track1, start);
            cut(track2, start);
            track = 1;
            if (found) used2 = true;
        } else if (!track1 || track1->stereo) {
            cut(track1, start);
            track = 1;
        } else if (ended(track1, start)) {
            track = 1;
        } else if (ended(track2, start)) {
            track = 2;
        } else if (track1->order <= track2->order ? (*track1->it)->m_tick <= (*track2->it)->m_tick
                                                  : (*track1->it)->m_tick < (*track2->it)->m_tick) {
            cut(track1, start);
            track = 1;
        } else {
            cut(track2, start);
            track = 2;
        }
        e->SetStmTrack(track);
        if (track == 1) {
            track1 = self;
            if (found) used1 = true;
        } else {
            track2 = self;
            if (found) used2 = true;
        }
    }

    for (const auto& [channel, notes] : cutAway) {
        const std::string keys = notes.KeyList();
        if (TakeNotice("stream-PCM notes cut " + std::to_string(channel) + ": " + keys))
            AppMessageBox(notes.MessageOf(msg::kStreamPcmNoteCut, msg::kStreamPcmNotesOfKeyCut, msg::kStreamPcmNotesCut),
                          {channel + 1, notes.count, keys});
    }

    if (reserve != 255) return 1;
    if (used2) {
        m_setupData.SetStreamPcmSetting(2);
    } else if (used1) {
        m_setupData.SetStreamPcmSetting(1);
        for (CMidiEvent* e : list)
            if (IsNoteOn(*e) && e->GetStmTrack() == 2) e->SetPlayFlag(0);
    } else {
        m_setupData.SetStreamPcmSetting(0);
        for (CMidiEvent* e : list)
            if (IsNoteOn(*e)) e->SetPlayFlag(0);
        SetChannelHasPcmNotes(kChannels, 0);
    }
    return 1;
}

// ---- the GV channel mark and the start master volume ----

int CZR1Doc::SetGvChannelMark(int channel, int on)
{
    const uint8_t status = static_cast<uint8_t>(0xB0 | (channel & 0x0F));
    const uint8_t value = static_cast<uint8_t>(on);
    bool rewritten = false;
    CMidiEventList& list = m_events.EditList();
    auto volume = list.end();
    for (auto it = list.begin(); it != list.end() && (*it)->m_tick == 0; ++it) {
        CMidiEvent* e = *it;
        const int kind = e->Classify();
        if (kind == kEventGvChannelMark) {
            e->GetData()[0] = status;
            e->GetData()[2] = value;
            rewritten = true;
        } else if (kind == kEventMasterVolume && volume == list.end()) {
            volume = it;
        }
    }
    if (!rewritten) {
        if (volume == list.end()) return 0;
        const uint8_t bytes[] = {status, 0x38, value};
        auto mark = std::make_unique<CMidiEvent>(0, 0, static_cast<uint32_t>(sizeof bytes), bytes);
        list.insert(std::next(volume), mark.get());
        mark.release();
    }
    m_setupData.SetGVChannel(on == 1 ? static_cast<uint8_t>(channel) : CSetupData::kUnset);
    MainFrame().UpdateEventViews();
    return 1;
}

int CZR1Doc::SetStartMasterVolume(int volume)
{
    const ContentsClass contents = App().GetContentsClass();
    if (contents::IsMelodyClass(contents)) return 1;

    std::optional<uint32_t> first;
    for (const CMidiEventList* list : {&m_events.List(), &m_events.PcmList()})
        for (const CMidiEvent* e : *list)
            if (IsNoteOn(*e) && (!first || e->m_tick < *first)) first = e->m_tick;
    if (!first) return 0;

    const CMidiEvent* master = nullptr;
    for (const CMidiEvent* e : m_events.List()) {
        if (e->m_tick > *first) {
            CMidiEvent* edited = master && master->m_length > 7 ? m_events.EditEvent(*master) : nullptr;
            if (!edited) return 0;
            edited->GetData()[7] = static_cast<uint8_t>(volume);
            return 1;
        }
        if (e->Classify() == kEventMasterVolume) master = e;
    }
    return 0;
}

int CZR1Doc::SetChannelHasPcmNotes(int channel, int flag)
{
    auto set = [&](int ch) {
        m_noteFlagsPcm[ch] = flag;
        if (!flag && !ChannelHasNotes(ch)) {
            SetChannelLED(ch, 0);
            SetChannelVS(ch, 0);
        }
    };
    if (channel == kChannels) {
        for (int ch = 0; ch < kChannels; ++ch) set(ch);
    } else if (channel >= 0 && channel < kChannels) {
        set(channel);
    }
    return 1;
}
