// The reshaping of a song read in chip mode ZR-1 or ZR-2 (CSongImport::
// FinishLoadZR12): the channels' voices, one note at a time per channel, the
// events the chips keep, and the channels that play notes.
#include "core/document/song_import.h"

#include "core/document/song_import_support.h"
#include "core/document/song_note_overlaps.h"
#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/chip_profile.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

using namespace song_import_detail;

namespace {

// A note-on as the velocity line weighs it: its channel, tick, key and
// velocity, its end, and its place in its list.
struct NoteAt {
    int channel;
    uint32_t tick;
    int key;
    int velocity;
    uint32_t end;
    std::size_t order;

    static NoteAt Of(const CMidiEvent& e, std::size_t order)
    {
        return {ChannelOf(e), e.m_tick, e.GetByte(1), e.GetByte(2), e.GetEndTick(), order};
    }
    // At one tick: by channel, key and velocity, then in list order.
    bool operator<(const NoteAt& other) const
    {
        return std::tie(channel, key, velocity, order) < std::tie(other.channel, other.key, other.velocity, other.order);
    }
    bool SameAs(const NoteAt& other) const
    {
        return channel == other.channel && key == other.key && velocity == other.velocity;
    }
};

// The song's notes that no kept note of their channel, tick, key and
// velocity is left for: of m such notes of the song and k kept, the first
// m - k in the song's order. Both lists are walked a tick at a time, each
// tick's few notes sorted, in one pass beside each other (a list out of
// time order is put in order first).
std::vector<NoteAt> NotesLeftOut(std::vector<NoteAt> song, std::vector<NoteAt> kept)
{
    const auto earlierTick = [](const NoteAt& a, const NoteAt& b) { return a.tick < b.tick; };
    for (std::vector<NoteAt>* notes : {&song, &kept})
        if (!std::is_sorted(notes->begin(), notes->end(), earlierTick))
            std::stable_sort(notes->begin(), notes->end(), earlierTick);
    std::vector<NoteAt> left;
    std::size_t k = 0;
    for (std::size_t s = 0; s < song.size();) {
        const uint32_t tick = song[s].tick;
        std::size_t sEnd = s;
        while (sEnd < song.size() && song[sEnd].tick == tick) ++sEnd;
        while (k < kept.size() && kept[k].tick < tick) ++k;
        std::size_t kEnd = k;
        while (kEnd < kept.size() && kept[kEnd].tick == tick) ++kEnd;
        const auto songBegin = song.begin() + static_cast<std::ptrdiff_t>(s);
        const auto keptBegin = kept.begin() + static_cast<std::ptrdiff_t>(k);
        std::sort(songBegin, song.begin() + static_cast<std::ptrdiff_t>(sEnd));
        std::sort(keptBegin, kept.begin() + static_cast<std::ptrdiff_t>(kEnd));
        std::size_t j = k;
        for (std::size_t i = s; i < sEnd;) {
            std::size_t same = i;
            while (same < sEnd && song[same].SameAs(song[i])) ++same;
            while (j < kEnd && kept[j] < song[i] && !kept[j].SameAs(song[i])) ++j;
            std::size_t keptSame = 0;
            while (j < kEnd && kept[j].SameAs(song[i])) {
                ++keptSame;
                ++j;
            }
            for (std::size_t n = i; n + keptSame < same; ++n) left.push_back(song[n]);
            i = same;
        }
        s = sEnd;
        k = kEnd;
    }
    return left;
}

} // namespace

// ---- the ZR-1/ZR-2 reshaping ----

int CSongImport::FinishLoadZR12()
{
    if (!chip::IsZr12(ZrMode())) return 1;
    if (m_doc.m_events.Timing().GetTempo() < 9) m_doc.m_events.EditTiming().SetTempo(9);
    for (int i = 0; i < CSetupData::kMapEntries; ++i) m_doc.m_setupData.SetChannelVamIndex(i, 255);
    std::map<int, CSongLoadLosses::BankNotHeld> banksNotHeld;
    for (int ch = 0; ch < kChannels; ++ch) {
        const int msb = m_doc.m_setupData.GetChannelBankMSB(ch);
        if (msb != 0 && msb != 124 && msb != 125 && msb != CSetupData::kUnset)
            banksNotHeld[ch] = {msb, m_doc.m_setupData.GetChannelProgram(ch)};
    }
    for (int ch = 0; ch < kChannels; ++ch) {
        const int msb = m_doc.m_setupData.GetChannelBankMSB(ch);
        const int lsb = m_doc.m_setupData.GetChannelBankLSB(ch);
        const int program = m_doc.m_setupData.GetChannelProgram(ch);
        int entry = m_doc.FindVamIndex(msb, lsb, program, 255);
        if (entry == -1) {
            entry = m_doc.FindFreeMelodyEntry(program);
            if (entry < 0) continue;
            m_doc.SetChannelVamIndex(ch, entry);
            m_doc.AssignVoice(entry, msb, lsb, program, 0);
        } else {
            m_doc.SetChannelVamIndex(ch, entry);
        }
    }
    for (auto& [ch, noted] : banksNotHeld) {
        noted.entry = m_doc.m_setupData.GetChannelVamIndex(ch);
        noted.voiceMsb = m_doc.m_setupData.GetChannelBankMSB(ch);
        noted.voiceLsb = m_doc.m_setupData.GetChannelBankLSB(ch);
        noted.voiceProgram = m_doc.m_setupData.GetChannelProgram(ch);
    }
    CSongLoadLosses& losses = m_doc.m_loadLosses;
    losses = CSongLoadLosses();
    losses.banksNotHeld = std::move(banksNotHeld);
    // The chips keep controllers 0, 1, 7, 10 and 11 only: the validation
    // after the load deletes the others. Every note of the song is noted
    // with its velocity: those that the load leaves out are the ones that
    // no note of their channel, tick, key and velocity is left for.
    std::vector<NoteAt> songNotes;
    for (const CMidiEvent* e : m_doc.m_events.List()) {
        if (IsNoteOnEvent(*e) && e->GetByte(1) < 128) {
            losses.sourceNotes[ChannelOf(*e)].Add(e->GetByte(1));
            songNotes.push_back(NoteAt::Of(*e, songNotes.size()));
        }
        if (e->m_length < 3 || (e->GetByte(0) & 0xF0) != 0xB0) continue;
        const int controller = e->GetByte(1);
        if (controller == 0 || controller == 1 || controller == 7 || controller == 10 || controller == 11) {
            if (ChannelOf(*e) >= m_doc.GetUsableChannelCount()) ++losses.unplayedChannelControllers[ChannelOf(*e)][controller];
            continue;
        }
        ++losses.controllers[ChannelOf(*e)][controller];
    }
    ResolveNoteOverlaps(true, &losses);
    // Notes that start with another of their channel have no time of their
    // own on a chip that plays one note at a time per channel; two notes of
    // one key that start together play as one; a note that ends where it
    // starts is no note to the chip. Said per channel the song plays: the
    // other channels' are said by the file that leaves them out or writes
    // them (a ZR-1 file leaves them out, a Standard MIDI File writes them).
    for (int channel = 0; channel < m_doc.GetUsableChannelCount() && channel < kChannels; ++channel)
        SayLoadNoteLosses(losses, channel);
    m_doc.ValidateMidiList(0);
    // The channels that play notes, for the windows that draw the others as
    // empty and for Mute.
    for (int ch = 0; ch < kChannels; ++ch) m_doc.m_noteFlags[ch] = m_doc.m_noteFlagsPcm[ch] = 0;
    std::vector<NoteAt> keptNotes;
    for (const CMidiEvent* e : m_doc.m_events.List()) {
        if (!IsNoteOnEvent(*e)) continue;
        m_doc.m_noteFlags[ChannelOf(*e)] = 1;
        keptNotes.push_back(NoteAt::Of(*e, keptNotes.size()));
    }
    for (const NoteAt& note : NotesLeftOut(std::move(songNotes), std::move(keptNotes)))
        losses.notesLeftOut[note.channel].push_back({note.tick, note.end, note.velocity});
    for (const CMidiEvent* e : m_doc.m_events.PcmList())
        if (IsNoteOnEvent(*e)) m_doc.m_noteFlagsPcm[ChannelOf(*e)] = 1;
    return 1;
}

int CSongImport::ResolveNoteOverlapsZR12(bool struckAgainIsNew)
{
    return ResolveNoteOverlaps(struckAgainIsNew, nullptr);
}

int CSongImport::ResolveNoteOverlaps(bool struckAgainIsNew, CSongLoadLosses* losses)
{
    CMidiEventList& events = m_doc.m_events.EditList();
    auto start = [](const CMidiEvent* e) { return int64_t{e->m_tick}; };
    auto end = [](const CMidiEvent* e) { return int64_t{e->GetEndTick()}; };
    auto isNote = [](const CMidiEvent* e) { return IsNoteOnEvent(*e) && e->GetByte(1) < 128; };

    // 1. Notes of one key that start together become one note; a key struck
    // again while it still sounds is a new note, which ends the one before
    // (a tie of the text score lengthens it instead).
    {
        std::vector<CMidiEvent*> last(kChannels * 128, nullptr);
        for (auto it = events.begin(); it != events.end();) {
            CMidiEvent* e = *it;
            if (!isNote(e)) {
                ++it;
                continue;
            }
            CMidiEvent*& kept = last[ChannelOf(*e) * 128 + e->GetByte(1)];
            if (struckAgainIsNew && kept && start(e) < end(kept) && start(e) > start(kept)) {
                kept->SetEndTick(e->m_tick);
                kept = e;
                ++it;
            } else if (kept && start(e) < end(kept)) {
                // With a key struck again being a new note, only a note
                // that starts with the kept one comes here: a unison.
                if (losses) losses->unisonNotes[ChannelOf(*e)].Add(e->GetByte(1));
                kept->SetEndTick(std::max(kept->GetEndTick(), e->GetEndTick()));
                it = events.erase(it);
                delete e;
            } else {
                kept = e;
                ++it;
            }
        }
    }
    if (!losses) {
        SequenceChannelNotes(events, nullptr);
        return 1;
    }

    // The notes without length, which the chips do not play. The next step
    // keeps some of them, given the length up to the next note of their
    // channel; the others it drops without a word, or leaves as they are for
    // the validation to delete. By channel: their keys at their ticks.
    std::map<int, std::multiset<std::pair<uint32_t, int>>> empty;
    std::set<const CMidiEvent*> emptyEvents;
    for (const CMidiEvent* e : events) {
        if (!isNote(e) || end(e) > start(e)) continue;
        empty[ChannelOf(*e)].insert({e->m_tick, e->GetByte(1)});
        emptyEvents.insert(e);
    }
    SequenceChannelNotes(events, &losses->chordNotes, nullptr, &losses->pieces);
    for (const CMidiEvent* e : events) {
        if (!isNote(e) || end(e) <= start(e) || !emptyEvents.count(e)) continue;
        auto& notes = empty[ChannelOf(*e)];
        if (const auto it = notes.find({e->m_tick, e->GetByte(1)}); it != notes.end()) notes.erase(it);
    }
    for (const auto& [channel, notes] : empty)
        for (const auto& [tick, key] : notes) losses->emptyNotes[channel].Add(key);
    return 1;
}

void SayLoadNoteLosses(const CSongLoadLosses& losses, int channel)
{
    // A message of notes of one key names it as one (the same message where
    // it names the keys with their notes).
    const auto say = [channel](const std::map<int, CNotesLeftOut>& kind, int many, int oneKey, int one, bool keyCounts) {
        const auto it = kind.find(channel);
        if (it == kind.end()) return;
        const CNotesLeftOut& notes = it->second;
        AppMessageBox(notes.MessageOf(one, oneKey, many),
                      {channel + 1, notes.count, keyCounts ? notes.KeyCountList() : notes.KeyList()});
    };
    say(losses.chordNotes, msg::kZr12ChordNotesLeftOut, msg::kZr12ChordNotesOfKeyLeftOut, msg::kZr12ChordNoteLeftOut,
        false);
    say(losses.unisonNotes, msg::kSmfNotesTiedOnKeys, msg::kSmfNotesTiedOnKeys, msg::kSmfNoteTiedOnKey, true);
    say(losses.emptyNotes, msg::kZr12EmptyNotesLeftOut, msg::kZr12EmptyNotesOfKeyLeftOut, msg::kZr12EmptyNoteLeftOut,
        false);
}
