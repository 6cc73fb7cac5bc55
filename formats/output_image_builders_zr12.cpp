// The ORVA files of chip modes 1 and 2, written in process.
#include "formats/output_image_builders.h"

#include "core/services/app_services.h"
#include "core/chunks/byte_stream.h"
#include "core/chunks/setup_data.h"
#include "core/services/errors.h"
#include "core/services/notes_left_out.h"
#include "core/document/program_changes_left_out.h"
#include "core/document/zr1_doc.h"
#include "formats/orva_audio_track.h"
#include "formats/orva_file.h"
#include "formats/orva_score_track.h"
#include "formats/zr1_song_image.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace sq;

constexpr int kStatusOffset = 192;
constexpr int kChannelWordOffset = 208;

template <class T, class... Args>
std::unique_ptr<T> Make(Args&&... args)
{
    try {
        return std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
}

// The setup block of the encoders; in chip mode 2 the channel words name the
// voice assign map entries whose ZR-2 voices the song uses.
COrvaSetupBlock SetupBlockOf(CZR1Doc& doc, const COutputChannelBlock& block, bool zr2)
{
    COrvaSetupBlock setup(block.data());
    if (zr2) {
        for (int i = 0; i < 16; ++i) {
            uint32_t word = 0;
            std::memcpy(&word, block.data() + kChannelWordOffset + 4 * i, sizeof word);
            if (word != 0 && word <= 16) setup.zr2Voices[i] = doc.GetVamZr2VoicePtr(static_cast<int>(word - 1));
        }
    }
    return setup;
}

// The timebase a track is written with: the document's when it has a code,
// else the 4 ms that the code 0x02 stands for.
int WrittenTimebaseMs(int timebaseMs)
{
    switch (timebaseMs) {
    case 1: case 2: case 4: case 5: case 10: case 20: case 40: case 50: return timebaseMs;
    default: return 4;
    }
}

bool IsNoteItem(const CMidiItem& item)
{
    return item.GetSkipMark() == 0 && (item.GetByte(0) & 0xF0) == 0x90;
}

// The tracks count their durations in steps of their timebase, while the
// song counts ticks of its division at its tempo. Every time of the items
// becomes the nearest step, counted from the song's start so that rounding
// does not add up; the division the encoders take their shortest note from
// becomes the steps of a quarter note. A song whose tick lasts one step
// is left as it is.
class CTimebaseSteps {
public:
    CTimebaseSteps(int tempo, int division, int timebaseMs)
        : m_ticksDen(uint64_t(tempo > 0 ? tempo : 1) * uint64_t(division > 0 ? division : 1) *
                     uint64_t(timebaseMs)),
          m_stepsDen(uint64_t(tempo > 0 ? tempo : 1) * uint64_t(timebaseMs))
    {
    }
    uint32_t Steps(uint32_t tick) const
    {
        const uint64_t steps = (uint64_t(tick) * 60000 + m_ticksDen / 2) / m_ticksDen;
        return steps > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(steps);
    }
    int Division() const { return static_cast<int>((60000 + m_stepsDen / 2) / m_stepsDen); }
    void Apply(CMidiItemList& items) const
    {
        CMidiItemListIter walk(items);
        CMidiItem* item = nullptr;
        while (walk.Step(item)) {
            const uint32_t tick = item->m_tick;
            const uint32_t end = item->GetEndTime();
            const bool lasts = end > tick;  // a note; other events end at 0 or 1
            item->m_tick = Steps(tick);
            if (!IsNoteItem(*item)) {
                if (lasts) item->SetEndTime(Steps(end));
            } else if (lasts) {
                // A note keeps a step at least, however short: the encoders
                // leave out only notes of no length.
                item->SetEndTime(std::max(Steps(end), item->m_tick == UINT32_MAX ? UINT32_MAX : item->m_tick + 1));
            } else if (end == tick) {
                // A note on and off at one tick stays one of no length (its
                // end is a tick of the song, not a step).
                item->SetEndTime(item->m_tick);
            }
        }
    }

private:
    uint64_t m_ticksDen;  // tempo x division x timebase: 60000 ticks' steps
    uint64_t m_stepsDen;  // tempo x timebase: 60000 quarter notes' steps
};

// What a file made of a note of the song: a note of its file, or one of
// the pieces the load cut such a note into.
enum class Fate {
    kWritten,
    kTied,       // it only lengthens a note of its key that sounds
    kNotStruck,  // the file starts it nowhere
    kAbsent,     // not in the file; said, if at all, by what left it out
};

struct NoteFate {
    int channel;
    int key;
    uint32_t tick;  // the song's
    Fate fate;
};

// The notes of the song's file of which a file writes no piece, per channel,
// by what became of their first piece: a note the load cut into pieces is
// written when any of them is.
struct NotesOfFileLost {
    std::map<int, CNotesLeftOut> tied;
    std::map<int, CNotesLeftOut> notStruck;
};

NotesOfFileLost NotesLost(const CZR1Doc& doc, const std::vector<NoteFate>& notes, bool cutByTheLoad = true)
{
    const CSongLoadLosses& loaded = doc.GetLoadLosses();
    auto lostHere = [](const NoteFate& n) { return n.fate == Fate::kTied || n.fate == Fate::kNotStruck; };
    struct Pieces {
        bool written = false;
        const NoteFate* first = nullptr;  // the first piece lost here
    };
    std::map<std::pair<int, int>, Pieces> pieced;  // by channel and the note's number
    std::vector<const NoteFate*> lost;
    for (const NoteFate& n : notes) {
        const int of = cutByTheLoad ? loaded.PieceOf(n.channel, n.tick, n.key) : -1;
        if (of < 0) {
            if (lostHere(n)) lost.push_back(&n);
            continue;
        }
        Pieces& note = pieced[{n.channel, of}];
        if (n.fate == Fate::kWritten) note.written = true;
        else if (lostHere(n) && (!note.first || n.tick < note.first->tick)) note.first = &n;
    }
    for (const auto& [of, note] : pieced)
        if (!note.written && note.first) lost.push_back(note.first);
    NotesOfFileLost named;
    for (const NoteFate* n : lost) (n->fate == Fate::kTied ? named.tied : named.notStruck)[n->channel].Add(n->key);
    return named;
}

// The notes tied to a sounding note of their key, one line a channel; a
// line already said since the song last changed is not said again when
// `notice` is given.
void SayTiedNotes(CZR1Doc& doc, const std::map<int, CNotesLeftOut>& tied, const char* notice)
{
    for (const auto& [channel, notes] : tied) {
        const std::string keys = notes.KeyCountList();
        if (notice && !doc.TakeNotice(notice + std::to_string(channel) + ":" + keys)) continue;
        AppMessageBox(notes.count == 1 ? msg::kSmfNoteTiedOnKey : msg::kSmfNotesTiedOnKeys,
                      {channel + 1, notes.count, keys});
    }
}

// The notes of an ORVA image's item list that only lengthen a note of their
// slot and key struck in the same step of the file (orva_seq::PrepareItems),
// named with the notes of the song's file they leave unwritten. Made before
// the items are timed in steps, to know their ticks.
class COrvaTieWatch {
public:
    // The notes of the channels below `channels`; `streamPcm` for the
    // Stream PCM notes, which the load does not cut into pieces.
    COrvaTieWatch(const CZR1Doc& doc, CMidiItemList& items, int channels, bool streamPcm = false)
        : m_streamPcm(streamPcm)
    {
        const uint32_t offset = static_cast<uint32_t>(doc.GetPlayRangeStart());
        CMidiItemListIter walk(items);
        CMidiItem* item = nullptr;
        while (walk.Step(item)) {
            if (!IsNoteItem(*item) || item->m_length < 3 || (item->GetByte(0) & 0x0F) >= channels) continue;
            m_notes.push_back({item, {item->GetByte(0) & 0x0F, item->GetByte(1) & 0x7F, item->m_tick + offset,
                                      Fate::kWritten}});
        }
    }
    std::vector<const CMidiItem*>* Tied() { return &m_tied; }
    void Say(CZR1Doc& doc) const
    {
        if (m_tied.empty()) return;
        const std::set<const CMidiItem*> tied(m_tied.begin(), m_tied.end());
        std::vector<NoteFate> notes;
        for (const auto& [item, note] : m_notes) {
            notes.push_back(note);
            if (tied.count(item)) notes.back().fate = Fate::kTied;
        }
        SayTiedNotes(doc, NotesLost(doc, notes, !m_streamPcm).tied, m_streamPcm ? "orva stream ties " : "orva ties ");
    }

private:
    bool m_streamPcm;
    std::vector<std::pair<const CMidiItem*, NoteFate>> m_notes;
    std::vector<const CMidiItem*> m_tied;
};

// A ZR-1 track plays channels 1 to 4. The notes of other channels are not
// written: each such channel is named once with the count and keys of its
// notes, those the load left out of it included, and a song that would keep
// no note at all is refused, since a handset file without notes is no song.
bool CheckZr1Channels(CZR1Doc& doc, CMidiItemList& items)
{
    bool written = false;
    std::map<int, CNotesLeftOut> left;
    CMidiItemListIter walk(items);
    CMidiItem* item = nullptr;
    const CSongLoadLosses& loaded = doc.GetLoadLosses();
    while (walk.Step(item)) {
        if (item->GetSkipMark() != 0 || item->m_length < 3 || (item->GetByte(0) & 0xF0) != 0x90) continue;
        const int channel = item->GetByte(0) & 0x0F;
        if (channel < 4) written = true;
        // A channel read from a Standard MIDI File is named with the notes
        // the file gave it: the load cut some of them into pieces, and left
        // others out.
        else if (!loaded.sourceNotes.count(channel)) left[channel].Add(item->GetByte(1));
    }
    for (const auto& [channel, notes] : loaded.sourceNotes)
        if (channel >= 4) left[channel] = notes;
    // A save builds the song twice (the ZR-1 image, then the file): what
    // is left out is said once until the song changes, in one box for all
    // the channels.
    std::string notice = "zr1 channels";
    for (const auto& [channel, notes] : left)
        notice += " " + std::to_string(channel + 1) + ":" + std::to_string(notes.count) + ":" + notes.KeyList();
    if (!left.empty() && doc.TakeNotice(notice)) AppMessageBox(msg::kZr1ChannelNotesLeftOut, {ChannelLossLines(left)});
    if (!written) AppMessageBox(msg::kZr1NoNotesWritten);
    return written;
}

// The channels with a note that sounds.
using ChannelsThatPlay = std::array<bool, CSongLoadLosses::kChannels>;
ChannelsThatPlay ChannelsWithNotes(const CZR1Doc& doc)
{
    ChannelsThatPlay plays{};
    for (const CMidiEvent* e : doc.GetMidiList())
        if (e->m_length >= 3 && e->Classify() == kEventNoteOn && e->GetByte(2) != 0) plays[e->GetByte(0) & 0x0F] = true;
    return plays;
}

// The channels with notes that the song starts in a bank the files of
// chip modes 1 and 2 do not hold, as the load noted them, each with what the
// song selects and what the file starts the channel with: the voice the load
// gave it, which may be another channel's of the same program in bank 0. A
// channel whose voice an edit has changed since starts with the voice chosen
// for it, and needs no line.
void SayBanksNotHeld(CZR1Doc& doc, int channels, const ChannelsThatPlay& plays)
{
    const auto& banks = doc.GetLoadLosses().banksNotHeld;
    if (banks.empty()) return;
    const CSetupData& setup = doc.GetSetup();
    std::string lines;
    for (const auto& [ch, noted] : banks) {
        if (ch >= channels || !plays[ch]) continue;
        const int msb = setup.GetChannelBankMSB(ch), program = setup.GetChannelProgram(ch);
        if (setup.GetChannelVamIndex(ch) != noted.entry || msb != noted.voiceMsb ||
            setup.GetChannelBankLSB(ch) != noted.voiceLsb || program != noted.voiceProgram)
            continue;
        // The channel block starts a channel in the banks the files hold
        // only; in any other, with bank 0 and program 0.
        const bool held = msb == 0 || msb == 124 || msb == 125;
        if (!lines.empty()) lines += '\n';
        lines += App().LoadMessageText(str::kChannelBankProgram,
                                       {ch + 1, noted.bank, noted.program, held ? msb : 0, held ? program : 0});
    }
    if (!lines.empty() && doc.TakeNotice(std::to_string(msg::kZr12BanksNotHeld) + " " + lines))
        AppMessageBox(msg::kZr12BanksNotHeld, {lines});
}

} // namespace

void SayZr12FileLosses(CZR1Doc& doc, int channels, Zr12File file)
{
    const ChannelsThatPlay plays = ChannelsWithNotes(doc);
    SayBanksNotHeld(doc, channels, plays);
    SayLaterBanksNotHeld(doc, channels, file);
    std::map<int, std::map<int, int>> bends;
    std::map<int, std::map<int, int>> pressure;
    for (const CMidiEvent* e : doc.GetMidiList()) {
        if (e->m_length < 2) continue;
        const int kind = e->GetByte(0) & 0xF0;
        const int channel = e->GetByte(0) & 0x0F;
        if (kind == 0xE0) ++bends[channel][0];
        else if (kind == 0xA0 || kind == 0xD0) ++pressure[channel][kind];
    }
    // The controllers the chips keep, of the channels with notes that a file
    // of the chip's channels leaves out whole (their notes are named with
    // the file's channels); a file of every channel writes them.
    std::map<int, std::map<int, int>> unplayed;
    for (const auto& [channel, counts] : doc.GetLoadLosses().unplayedChannelControllers)
        if (channel >= channels && plays[channel]) unplayed[channel] = counts;
    const struct {
        const std::map<int, std::map<int, int>>& messages;
        int id;
        bool controllers;
    } kinds[] = {{doc.GetLoadLosses().controllers, msg::kZr12ControllersLeftOut, true},
                 {unplayed, msg::kZr1UnplayedChannelControllers, true},
                 {bends, msg::kZr12PitchBendsLeftOut, false},
                 {pressure, msg::kZr12PressureLeftOut, false}};
    for (const auto& kind : kinds) {
        if (kind.messages.empty()) continue;
        const std::string lines = MessageCountLines(kind.messages, kind.controllers);
        // A save builds the song more than once: said once until it changes.
        if (doc.TakeNotice(std::to_string(kind.id) + " " + lines)) AppMessageBox(kind.id, {lines});
    }
    // The load named the program changes it deleted on the channels the
    // chip plays; a file that holds more channels names those of the others.
    SayProgramChangesLeftOut(doc, doc.GetLoadLosses().programChanges.Of(0, channels), true);
    SayLostTempoChanges(doc, channels);
}

void SayZr12VelocitiesNotHeld(CZR1Doc& doc, int channels)
{
    // The velocities of the notes of each channel the file holds, in the
    // play range when one is set.
    const bool ranged = doc.IsPlayRangeOn() != 0;
    const uint32_t rangeStart = static_cast<uint32_t>(doc.GetPlayRangeStart());
    const uint32_t rangeEnd = static_cast<uint32_t>(doc.GetPlayRangeEnd());
    const auto inRange = [&](uint32_t tick, uint32_t endTick) {
        return !ranged || (tick < rangeEnd && endTick > rangeStart);
    };
    std::map<int, std::set<int>> velocities;
    for (const CMidiEvent* e : doc.GetMidiList()) {
        if (e->m_length < 3 || e->Classify() != kEventNoteOn || e->GetByte(2) == 0) continue;
        const int channel = e->GetByte(0) & 0x0F;
        if (channel >= channels || !inRange(e->m_tick, e->GetEndTick())) continue;
        velocities[channel].insert(e->GetByte(2));
    }
    std::string lines;
    for (const auto& [channel, heard] : velocities) {
        if (heard.size() == 1 && *heard.begin() == kZr12ReadBackVelocity) continue;
        // The velocities of the channel's notes in the song: the load's
        // chords, unisons and notes without length among them.
        std::set<int> song = heard;
        const auto left = doc.GetLoadLosses().notesLeftOut.find(channel);
        if (left != doc.GetLoadLosses().notesLeftOut.end())
            for (const CSongLoadLosses::NoteLeftOut& note : left->second)
                if (inRange(note.tick, std::max(note.endTick, note.tick + 1))) song.insert(note.velocity);
        const int lowest = *song.begin(), highest = *song.rbegin();
        if (!lines.empty()) lines += '\n';
        lines += lowest == highest ? App().LoadMessageText(str::kVelocityOfChannel, {channel + 1, lowest})
                                   : App().LoadMessageText(str::kVelocityRangeOfChannel, {channel + 1, lowest, highest});
    }
    // A save builds the song more than once: said once until it changes.
    if (!lines.empty() && doc.TakeNotice(std::to_string(msg::kZr12VelocitiesNotHeld) + " " + lines))
        AppMessageBox(msg::kZr12VelocitiesNotHeld, {lines});
}

void SayZr1FileProgramChanges(CZR1Doc& doc)
{
    // The items the song's ORVA image is written of: a program change among
    // them is a control event of its channel's sequence, after the one that
    // starts the channel with its voice, which alone the ZR-1 file keeps.
    COutputChannelBlock block{};
    doc.GetSetupBlock(block.data(), 0);
    COwnedItemLists lists;
    if (!doc.makeMidiList(lists.items, block.data(), 0)) return;
    const uint32_t offset = static_cast<uint32_t>(doc.GetPlayRangeStart());
    std::map<int, std::vector<uint32_t>> ticks;
    CMidiItemListIter walk(lists.items);
    CMidiItem* item = nullptr;
    while (walk.Step(item)) {
        if (item->GetSkipMark() != 0 || item->m_length < 2 || (item->GetByte(0) & 0xF0) != 0xC0) continue;
        const int channel = item->GetByte(0) & 0x0F;
        if (channel < 4) ticks[channel].push_back(item->m_tick + offset);
    }
    SayZr1ProgramChangesNotHeld(doc, ticks);
}

namespace {

// How the ZR-1 ORVA image of a song times the song's ticks: from the start of
// the play range, in steps of the track's timebase; and which of the song's
// notes the image holds (those of channels 1 to 4 with a length, inside the
// play range where one is on).
class CZr1ImageClock {
public:
    explicit CZr1ImageClock(const CZR1Doc& doc)
        : m_timebase(WrittenTimebaseMs(doc.GetTimebaseMs())),
          m_steps(doc.GetTempo(), doc.GetSongDivision(), m_timebase),
          m_offset(static_cast<uint32_t>(doc.GetPlayRangeStart())),
          m_ranged(doc.IsPlayRangeOn() != 0),
          m_rangeEnd(static_cast<uint32_t>(doc.GetPlayRangeEnd()))
    {
    }
    int64_t Ms(uint32_t tick) const { return int64_t{m_steps.Steps(tick < m_offset ? 0 : tick - m_offset)} * m_timebase; }
    // The image starts a note that sounds from before the play range at the
    // range's start.
    uint32_t StartTick(uint32_t tick) const { return std::max(tick, m_offset); }
    // The first tick the image times at `ms` or later.
    uint32_t TickAt(int64_t ms) const
    {
        uint64_t low = m_offset;
        uint64_t high = UINT32_MAX;
        while (low < high) {
            const uint64_t middle = low + (high - low) / 2;
            if (Ms(static_cast<uint32_t>(middle)) >= ms) high = middle;
            else low = middle + 1;
        }
        return static_cast<uint32_t>(low);
    }
    // The note's channel (0 to 3), or -1 for a note the image does not hold.
    int ChannelOf(const CMidiEvent& e) const
    {
        if (e.m_length < 3 || e.Classify() != kEventNoteOn || e.GetByte(2) == 0 || e.GetByte(1) > 127) return -1;
        const int channel = e.GetByte(0) & 0x0F;
        if (channel >= 4 || e.GetEndTick() <= e.m_tick) return -1;
        if (m_ranged && (e.m_tick >= m_rangeEnd || e.GetEndTick() <= m_offset)) return -1;
        return channel;
    }

private:
    int m_timebase;
    CTimebaseSteps m_steps;
    uint32_t m_offset;
    bool m_ranged;
    uint32_t m_rangeEnd;
};

} // namespace

std::string Zr1ImageNoteTimeText(const CZR1Doc& doc, int channel, int key, int64_t imageMs)
{
    // The song's note of that channel and key that the image starts there
    // (the first, where the image starts more than one at one step).
    const CZr1ImageClock clock(doc);
    bool found = false;
    uint32_t tick = 0;
    for (const CMidiEvent* e : doc.GetMidiList()) {
        if (clock.ChannelOf(*e) != channel || e->GetByte(1) != key || clock.Ms(e->m_tick) != imageMs) continue;
        if (!found || e->m_tick < tick) tick = e->m_tick;
        found = true;
    }
    return Zr12TimeText(doc, found ? clock.StartTick(tick) : clock.TickAt(imageMs));
}

void SayZr1NotesNotStruck(CZR1Doc& doc, const std::vector<COrvaNoteOutcome>& outcomes, int tempoCode)
{
    if (std::all_of(outcomes.begin(), outcomes.end(),
                    [](const COrvaNoteOutcome& o) { return o.kind == COrvaNoteOutcome::kStruck; }))
        return;
    // The notes as the image's ORVA image times them.
    const CZr1ImageClock clock(doc);
    auto msOf = [&clock](uint32_t tick) { return clock.Ms(tick); };

    // The image's notes by channel and key: where the struck ones start, and
    // the others.
    std::map<std::pair<int, int>, std::vector<int64_t>> struck;
    std::map<std::tuple<int, int, int64_t>, std::vector<COrvaNoteOutcome::Kind>> others;
    for (const COrvaNoteOutcome& o : outcomes) {
        if (o.kind == COrvaNoteOutcome::kStruck) struck[{o.channel, o.note}].push_back(o.timeMs);
        else others[{o.channel, o.note, o.timeMs}].push_back(o.kind);
    }
    for (auto& [key, starts] : struck) std::sort(starts.begin(), starts.end());

    // The song's notes of channels 1 to 4, by channel and key in tick order.
    std::map<std::pair<int, int>, std::vector<const CMidiEvent*>> byKey;
    for (const CMidiEvent* e : doc.GetMidiList()) {
        const int channel = clock.ChannelOf(*e);
        if (channel >= 0) byKey[{channel, e->GetByte(1)}].push_back(e);
    }
    // A note is written when a struck note of its key starts while it
    // sounds (a modulation change strikes a note anew), up to the next note
    // of its key; else it is what the image made of a note at its start.
    std::vector<NoteFate> notes;
    for (const auto& [key, events] : byKey) {
        const std::vector<int64_t>* starts = struck.count(key) ? &struck.at(key) : nullptr;
        for (std::size_t i = 0; i < events.size(); ++i) {
            const CMidiEvent* e = events[i];
            const uint32_t end = i + 1 < events.size() ? std::min(e->GetEndTick(), events[i + 1]->m_tick) : e->GetEndTick();
            const int64_t from = msOf(e->m_tick);
            const int64_t to = std::max(msOf(end), from + 1);
            NoteFate note{key.first, key.second, e->m_tick, Fate::kAbsent};
            if (starts) {
                const auto at = std::lower_bound(starts->begin(), starts->end(), from);
                if (at != starts->end() && *at < to) note.fate = Fate::kWritten;
            }
            if (note.fate != Fate::kWritten) {
                const auto it = others.find({key.first, key.second, from});
                if (it != others.end() && !it->second.empty()) {
                    note.fate = it->second.back() == COrvaNoteOutcome::kTied ? Fate::kTied : Fate::kNotStruck;
                    it->second.pop_back();
                }
            }
            notes.push_back(note);
        }
    }
    const NotesOfFileLost lost = NotesLost(doc, notes);
    SayTiedNotes(doc, lost.tied, nullptr);
    // The steps the image starts notes on, in tenths of a millisecond and
    // without the locale's decimal sign.
    const long tenths = std::lround(Zr1NoteStepMs(tempoCode) * 10);
    const std::string step = std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
    for (const auto& [channel, left] : lost.notStruck)
        AppMessageBox(left.MessageOf(msg::kZr1NoteNotStruck, msg::kZr1NotesOfKeyNotStruck, msg::kZr1NotesNotStruck),
                      {channel + 1, left.count, left.KeyList(), step});
}

int COutputImageBuilders::BuildOrvaImageZR1(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block)
{
    COwnedItemLists lists;
    if (!doc.makeMidiList(lists.items, block.data(), 0)) return 0;
    if (!CheckZr1Channels(doc, lists.items)) return 0;

    const COrvaSetupBlock setup = SetupBlockOf(doc, block, false);
    const int timebase = WrittenTimebaseMs(doc.GetTimebaseMs());
    const CTimebaseSteps steps(doc.GetTempo(), doc.GetSongDivision(), timebase);
    COrvaTieWatch ties(doc, lists.items, 4);
    steps.Apply(lists.items);
    COrvaSeqHolder holder;
    auto sequence = Make<COrvaScoreSeqChunk>();
    sequence->Build(doc.GetTempo(), steps.Division(), timebase, setup, lists.items, nullptr, holder, 0, ties.Tied());
    ties.Say(doc);
    const uint8_t code = OrvaTimebaseCode(timebase);
    auto track = Make<COrvaScoreTrackChunk>(uint8_t{0}, uint8_t{0}, uint8_t{0}, code, code, uint16_t{0});
    if (doc.GetFMMMode() == 0) track->SetSetupChunk(Make<COrvaSetupChunk>(setup, doc.GetTempo(), 0).release());
    if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaSeekInfoChunk>(holder).release());
    track->SetSequenceChunk(sequence.release());

    auto file = Make<COrvaFileChunk>();
    file->AddScoreTrack(track.get());
    track.release();
    file->SetContentsInfo(doc.GetContentsInfo());
    file->WriteFile(image);
    return 1;
}

int COutputImageBuilders::BuildOrvaImageZR2(CZR1Doc& doc, CByteStream& image, COutputChannelBlock block)
{
    COwnedItemLists lists;
    if (!doc.MakeOutputMidiList(lists.items, lists.pcmItems, block.data(), 0)) return 0;
    doc.CheckImageLists(doc.GetMidiList(), doc.GetMidiListPCM());

    const COrvaSetupBlock setup = SetupBlockOf(doc, block, true);
    const int tempo = doc.GetTempo();
    const int timebase = WrittenTimebaseMs(doc.GetTimebaseMs());
    const CTimebaseSteps steps(tempo, doc.GetSongDivision(), timebase);
    COrvaTieWatch ties(doc, lists.items, 16);
    COrvaTieWatch streamTies(doc, lists.pcmItems, 4, true);
    steps.Apply(lists.items);
    steps.Apply(lists.pcmItems);
    const int division = steps.Division();
    const uint8_t code = OrvaTimebaseCode(timebase);
    auto file = Make<COrvaFileChunk>();

    for (int t = 1; t <= 4; ++t) {
        COrvaSeqHolder holder;
        auto sequence = Make<COrvaScoreSeqChunk>();
        sequence->Build(tempo, division, timebase, setup, lists.items, nullptr, holder, t, ties.Tied());
        auto track = Make<COrvaScoreTrackChunk>(static_cast<uint8_t>(t), uint8_t{0}, uint8_t{0}, code, code,
                                                Zr2ChannelStatus(block, t));
        if (t == 1 && doc.GetFMMMode() == 0) track->SetSetupChunk(Make<COrvaSetupChunk>(setup, tempo, 1).release());
        if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaSeekInfoChunk>(holder).release());
        track->SetSequenceChunk(sequence.release());
        file->AddScoreTrack(track.get());
        track.release();
    }

    ties.Say(doc);

    if (!doc.GetMidiListPCM().empty() && lists.pcmItems.GetCount() > 0) {
        COrvaSeqHolder holder;
        auto sequence = Make<COrvaAudioSeqChunk>();
        sequence->Build(tempo, division, timebase, lists.pcmItems, nullptr, holder, streamTies.Tied());
        streamTies.Say(doc);
        CStateBlock state;
        doc.CopyStateBlock(state);
        const uint32_t format = (uint32_t(state.words[0]) << 15) | (uint32_t(state.words[1]) << 12) |
                                ((uint32_t(state.words[2]) & 0xFF) << 8) | (uint32_t(state.words[3]) << 4);
        auto track = Make<COrvaAudioTrackChunk>(uint8_t{0}, uint8_t{0}, uint8_t{0}, code, code,
                                                static_cast<uint16_t>(format));
        if (holder.HasAny()) track->SetSeekInfoChunk(Make<COrvaAudioSeekInfoChunk>(holder).release());
        track->SetSequenceChunk(sequence.release());
        track->AddWaves(UserWaves(doc), 0);
        file->AddAudioTrack(track.get());
        track.release();
    }

    file->SetContentsInfo(doc.GetContentsInfo());
    file->WriteFile(image);
    return 1;
}

uint16_t COutputImageBuilders::Zr2ChannelStatus(const COutputChannelBlock& block, int track)
{
    if (track < 1 || track > 4) return 0;
    uint16_t word = 0;
    for (int slot = 0; slot < 4; ++slot) {
        const uint8_t status = block[kStatusOffset + 4 * (track - 1) + slot];
        word = static_cast<uint16_t>(word | ((status & 0x0F) << (12 - 4 * slot)));
    }
    return word;
}

std::vector<COrvaUserWave> COutputImageBuilders::UserWaves(const CZR1Doc& doc)
{
    std::vector<COrvaUserWave> waves;
    try {
        const CStreamPcmSlots& slots = doc.GetStreamPcmSlots();
        for (int slot = 1; slot <= CStreamPcmSlots::kSlotCount; ++slot) {
            const CWaveItem* wave = slots.GetSlot(slot);
            if (!wave || wave->IsEmpty() || wave->GetDataSize() == 0) continue;
            COrvaUserWave user;
            user.name = wave->GetName();
            user.number = wave->GetKey();
            user.data.assign(wave->GetData(), wave->GetData() + wave->GetDataSize());
            waves.push_back(std::move(user));
        }
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    return waves;
}
