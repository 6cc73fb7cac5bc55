// The chip-mode-1/2 Standard MIDI File reader (CSongImport::ReadSmfZR1Image):
// the tracks read side by side in time, the notes paired with their ends,
// texts, tempos and rehearsal cues, and the refusals with their reasons.
#include "core/document/song_import.h"

#include "core/document/song_import_support.h"
#include "core/document/zr1_doc.h"
#include "core/document/program_changes_left_out.h"
#include "core/services/app_services.h"
#include "core/services/bounded_list.h"
#include "core/services/document_io_services.h"
#include "core/document/song_file_limit.h"
#include "core/document/song_timing.h"
#include "core/document/smf_track_heads.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

using namespace song_import_detail;

namespace {

struct TrackState {
    BoundedReader reader;
    uint64_t next = 0;     // time of the next event
    size_t eventAt = 0;    // where the next event begins (its delta time)
    uint8_t running = 0;   // running status of channel messages
    bool active = true;
};

} // namespace

int CSongImport::ReadSmfZR1(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ReadSmfZR1Image(file.data(), file.size());
}

namespace {

// The header and the track table of a Standard MIDI File of format 0 or 1:
// the division and each track's bounded reader with the time of its first
// event. Throws SmfReadFailure for a file the reader does not take.
void ReadSmfTrackTable(const uint8_t* data, size_t size, unsigned& division, std::vector<TrackState>& tracks)
{
    if (!data || size < 14 || std::memcmp(data, "MThd", 4) != 0) throw SmfReadFailure{};
    const uint32_t headerLength = Be32(data + 4);
    const unsigned format = Be16(data + 8);
    const unsigned trackCount = Be16(data + 10);
    division = Be16(data + 12);
    // Division 0 would divide every tempo by zero; a division in SMPTE
    // frames (top bit set) has no ticks per quarter note to divide by.
    if (division & 0x8000) throw SmfReadFailure{msg::kOpenSmpteTiming, {}, true};
    if (format > 1 || headerLength < 6 || division == 0) throw SmfReadFailure{};
    if (headerLength > size - 8) throw SmfReadFailure{};

    size_t pos = 8 + size_t{headerLength};
    // Room for the tracks the header counts, as far as the bytes after it
    // can hold their chunk heads.
    tracks.reserve(std::min<size_t>(trackCount, (size - pos) / 8));
    for (unsigned t = 0; t < trackCount; ++t) {
        if (size - pos < 8) throw SmfReadFailure{};
        if (std::memcmp(data + pos, "MTrk", 4) != 0) {
            // Chip modes 1 and 2 read tracks only; a chunk of another kind
            // that the other chip modes pass over is refused here, by name.
            // A whole chunk (its id of letters, its length inside the file)
            // is said as it stands: the file is no unreadable one. Else the
            // fault check names what went wrong with the track.
            const bool letters = std::all_of(data + pos, data + pos + 4, [](uint8_t c) { return c >= 0x20 && c < 0x7F; });
            throw SmfReadFailure{msg::kZr12SmfForeignChunk,
                                 {static_cast<int>(t + 1), static_cast<long long>(pos),
                                  "\"" + std::string(reinterpret_cast<const char*>(data + pos), 4) + "\""},
                                 letters && Be32(data + pos + 4) <= size - pos - 8};
        }
        // A track that declares more bytes than the file holds was cut
        // short: the song would miss what the rest of the file held.
        const uint32_t length = Be32(data + pos + 4);
        if (length > size - pos - 8) throw SmfReadFailure{};
        tracks.push_back(TrackState{BoundedReader(data, pos + 8, pos + 8 + length)});
        pos += 8 + length;
    }
    for (TrackState& track : tracks) {
        track.eventAt = track.reader.Position();
        if (track.reader.AtEnd())
            track.active = false;
        else
            track.next = track.reader.Quantity();
    }
}

// The tempo of a file without one, in quarter notes per minute and in
// microseconds per quarter note.
constexpr int kSmfDefaultTempo = 120;
constexpr uint32_t kSmfDefaultQuarterMicros = 500000;

int QuarterNotesPerMinute(uint32_t quarterMicros)
{
    return static_cast<int>((quarterMicros / 2 + 60000000u) / quarterMicros);
}

// Whether an event of the song is a channel message, which ends a channel.
bool IsChannelEvent(const CMidiEvent& e)
{
    return e.m_length != 0 && (e.GetByte(0) & 0xF0) >= 0x80 && (e.GetByte(0) & 0xF0) != 0xF0;
}

// The last tick an event reaches: a note's end, else its tick.
uint64_t LastTickOf(const CMidiEvent& e)
{
    return IsNoteOnEvent(e) ? std::max<uint64_t>(e.m_tick, e.GetEndTick()) : e.m_tick;
}

// The time of a tick as the file times it: every tempo holds from its tick
// on, 500,000 microseconds a quarter note before the first.
uint64_t FileTimeMs(const std::vector<std::pair<uint64_t, uint32_t>>& tempos, uint64_t tick, unsigned division)
{
    uint64_t micros = 0;  // quarter-note microseconds times ticks, summed
    uint64_t at = 0;
    uint32_t quarter = kSmfDefaultQuarterMicros;
    for (const auto& [tempoTick, value] : tempos) {
        if (tempoTick >= tick) break;
        micros += (tempoTick - at) * quarter;
        at = tempoTick;
        quarter = value;
    }
    micros += (tick - at) * quarter;
    return RoundedMs(micros, division);
}

} // namespace

// What the steps of one chip-mode-1/2 read share: the file, its tracks,
// the note-ons waiting for their note-off and the tempos.
struct CSongImport::CSmfZr1Read {
    const uint8_t* data = nullptr;
    unsigned division = 0;
    std::vector<TrackState> tracks;
    // The note-ons of a track, channel and key (WaitingKey) waiting for
    // their note-off, oldest first from `first` on.
    struct Waiting {
        std::vector<CMidiEvent*> notes;
        size_t first = 0;
    };
    std::map<uint32_t, Waiting> waiting;
    // Every tempo of the file in the order read: tick and microseconds per
    // quarter note.
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    int fmm = 0;
    // Events read and tracks visited.
    uint64_t work = 0;
};

namespace {

// The key of a note-on waiting for its note-off: track, channel and key.
// The keys of one track lie together, from WaitingKey(track, 0, 0) on.
uint32_t WaitingKey(size_t track, int channel, int key)
{
    return static_cast<uint32_t>((track << 11) | (static_cast<uint32_t>(channel) << 7) | key);
}

// The tempo the song plays at: the one in force where its first tempo
// stands, which is the last of the tempos of that tick (a later one of one
// tick replaces the earlier before any note sounds), in microseconds per
// quarter note; 0 for a file without a tempo.
uint32_t StartingTempo(const std::vector<std::pair<uint64_t, uint32_t>>& tempos)
{
    uint32_t tempo = 0;
    for (const auto& [tick, value] : tempos) {
        if (tick != tempos.front().first) break;
        tempo = value;
    }
    return tempo;
}

// A quarter note of `division` ticks of a tick length, in microseconds; the
// longest a tempo holds when it is longer.
uint32_t QuarterMicros(uint32_t tickMicros, unsigned division)
{
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{tickMicros} * division, UINT32_MAX));
}

// The division and table tempo that time a tick as long as a tick length
// (microseconds): the tempo times the division must make 60,000,000 / tick
// length. Pairs that time it exactly come first, then those off by less
// than the tenth of a percent a tempo change is named at; of them, the one
// whose tempo is nearest 120 quarter notes a minute (a quarter note of about
// half a second). Without either, the pair off the least, which the load's
// tempo step then names.
struct DivisionAndTempo {
    unsigned division;
    int tempo;
};
DivisionAndTempo TimeTickLength(uint32_t tickMicros)
{
    constexpr long long kMaxDivision = 0x7FFF; // a Standard MIDI File's header holds no more
    constexpr int kNearTempo = 120;
    const double product = 60000000.0 / tickMicros; // tempo x division
    auto tierOf = [](double error) { return error < 1e-9 ? 0 : error < 0.001 ? 1 : 2; };
    DivisionAndTempo best{0, 0};
    double bestError = 0.0;
    for (int tempo = 1; tempo <= 1092; ++tempo) {
        if (CSongTiming::QuantizeTempo(tempo, CSongTiming::kLoadedSongStepMs) != tempo) continue;
        const unsigned division = static_cast<unsigned>(std::clamp(std::llround(product / tempo), 1ll, kMaxDivision));
        const double error = std::abs(double(division) * tempo / product - 1.0);
        const int tier = tierOf(error);
        const int bestTier = tierOf(bestError);
        bool better = best.division == 0 || tier < bestTier;
        if (!better && tier == bestTier)
            better = tier < 2 ? std::abs(tempo - kNearTempo) < std::abs(best.tempo - kNearTempo) : error < bestError;
        if (better) {
            best = {division, tempo};
            bestError = error;
        }
    }
    return best;
}

// Says why the chip-mode-1/2 reader refused a file.
void SayRefusal(const SmfReadFailure& failure, const uint8_t* data, size_t size)
{
    if (!failure.definite && DocumentIo().SaySmfFormFault(data, size)) return;
    // The reader's own reason; or, for a fault of the form the check cannot
    // place, that the file is none this reader takes.
    if (failure.messageId) App().MessageBox(failure.messageId, failure.args);
    else AppMessageBox(msg::kZr12SmfNotRead);
}

} // namespace

CMidiEvent* CSongImport::AddSmfEvent(uint64_t tick, const uint8_t* bytes, size_t length)
{
    auto event = std::make_unique<CMidiEvent>(static_cast<uint32_t>(tick), 0, static_cast<uint32_t>(length), bytes, 0);
    CMidiEvent* e = event.get();
    m_doc.m_events.EditList().push_back(e);
    event.release();
    return e;
}

int CSongImport::ReadSmfZR1Image(const uint8_t* data, size_t size)
{
    m_smfReadWork = 0;
    CSmfZr1Read r;
    r.data = data;
    try {
        ReadSmfTrackTable(data, size, r.division, r.tracks);
        r.fmm = m_doc.GetFMMMode();
        // The tracks are read together, event by event in the song's order:
        // at one tick the tracks in file order, each with all its events of
        // that tick in file order.
        CSmfTrackHeads heads;
        heads.Reserve(r.tracks.size());
        for (size_t t = 0; t < r.tracks.size(); ++t)
            if (r.tracks[t].active) heads.Add(r.tracks[t].next, t);
        heads.Arrange();
        while (!heads.Empty()) {
            const uint64_t now = heads.TopTick();
            const size_t t = heads.TopTrack();
            if (now > kMaxTick) {
                throw SmfReadFailure{msg::kZr12SmfPastLastTick,
                                     {static_cast<int>(t + 1), static_cast<long long>(r.tracks[t].eventAt),
                                      static_cast<long long>(now), static_cast<long long>(kMaxTick)},
                                     true};
            }
            ReadSmfTrackEventsAt(r, t, now);
            if (r.tracks[t].active) heads.MoveTop(r.tracks[t].next);
            else heads.Pop();
        }
        m_smfReadWork = r.work + heads.Work();
        m_doc.m_events.EditTiming().SetTimebaseMs(static_cast<int>(r.division));
        // The events count the file's ticks: the song's division is the
        // file's, or every time taken from them would be off.
        m_doc.m_events.EditTiming().SetDivision(static_cast<int>(r.division));
        m_doc.m_events.EditTiming().SetLoadDivision(static_cast<int>(r.division));
        // A file without a tempo plays at 120 quarter notes a minute, as
        // every player of these files and the other chip modes time it.
        const uint32_t quarter = StartingTempo(r.tempos);
        m_doc.m_events.EditTiming().SetTempo(quarter ? QuarterNotesPerMinute(quarter) : kSmfDefaultTempo);
        m_doc.m_events.EditTiming().SetFileQuarterMicros(quarter ? quarter : kSmfDefaultQuarterMicros);
        m_doc.SelectChannels(m_doc.m_loadChannelMask);
        m_doc.SetupChannelVoices();
        FinishLoadZR12();
        ReportLostTempoChanges(r);
        return 1;
    } catch (const SmfReadFailure& failure) {
        m_smfReadWork = r.work;
        if (m_doc.m_loadMessages) SayRefusal(failure, data, size);
        return 0;
    }
}

// Chip modes 1 and 2 play a whole song at one tempo, the one in force where
// its first tempo stands. A file plays 120 quarter notes a minute before
// its first tempo: where that stands after tick 0 at another tempo, the
// start is played at the song's tempo too. That start and the later tempo
// changes of the file are kept with the song, with where each stands and
// where each channel ends as the file times it, for the file written of the
// song to say them against its own end.
void CSongImport::ReportLostTempoChanges(const CSmfZr1Read& r)
{
    CSongLoadLosses& losses = m_doc.m_loadLosses;
    losses.sourceTempos = r.tempos;
    losses.sourceDivision = r.division;
    int changes = 0;
    uint64_t firstChange = 0;
    // Every tempo that differs from the one before it changes the song's
    // time, and the file keeps none: two tempos of one rounded number of
    // quarter notes a minute still differ (500,000 and 501,000 microseconds
    // both round to 120), so they are told apart by their microseconds.
    const uint32_t starting = StartingTempo(r.tempos);
    uint32_t previous = starting;
    for (const auto& [tick, value] : r.tempos) {
        // The tempos of the first tempo's tick are the one it starts with.
        if (tick == r.tempos.front().first) continue;
        if (value == previous) continue;
        previous = value;
        if (changes++ == 0) firstChange = tick;
    }
    losses.tempoChanges = changes;
    losses.startTempoLost = !r.tempos.empty() && r.tempos.front().first > 0 && starting != kSmfDefaultQuarterMicros;
    if (changes == 0 && !losses.startTempoLost) return;
    if (changes) losses.firstChangeMs = FileTimeMs(r.tempos, firstChange, r.division);
    if (losses.startTempoLost) losses.firstTempoMs = FileTimeMs(r.tempos, r.tempos.front().first, r.division);
    uint64_t lastTick[kChannels] = {};
    for (const CMidiEvent* e : m_doc.m_events.List())
        if (IsChannelEvent(*e)) lastTick[ChannelOf(*e)] = std::max(lastTick[ChannelOf(*e)], LastTickOf(*e));
    for (int ch = 0; ch < kChannels; ++ch) losses.channelEndMs[ch] = FileTimeMs(r.tempos, lastTick[ch], r.division);
}

void CSongImport::TakeNativeTempoZR12()
{
    // The tempos are the song's tempo map of native tempo messages, in
    // quarter notes of the file's division; the read puts the tool's
    // default tempo at the first tick of a song that has none there.
    const CTempoMap& map = m_doc.m_events.Timing().GetTempoMap();
    CSmfZr1Read r;
    if (map.GetDivisor() > 0) {
        r.division = static_cast<unsigned>(map.GetDivisor());
        for (const CTempoPoint& point : map.GetNativePoints())
            if (point.GetValue() != 0) r.tempos.push_back({point.GetTick(), point.GetValue()});
    } else {
        // A song of division 0 (a song read back from a handset file, in
        // steps of 20 ms) counts its ticks in its tick length, which its
        // tempo map holds: the first is the song's, the later ones its
        // changes. It is timed by them as chip modes 3 and 5 time it: at a
        // division whose quarter note of ticks lasts a tempo of the table.
        std::vector<std::pair<uint64_t, uint32_t>> lengths;
        for (const CTempoPoint& point : map.GetTempoPoints())
            if (point.GetValue() != 0) lengths.push_back({point.GetTick(), point.GetValue()});
        const uint32_t starting = StartingTempo(lengths);
        if (!starting) return;
        const DivisionAndTempo timed = TimeTickLength(starting);
        r.division = timed.division;
        for (const auto& [tick, micros] : lengths) r.tempos.push_back({tick, QuarterMicros(micros, timed.division)});
        m_doc.m_events.EditTiming().SetDivision(static_cast<int>(timed.division));
        m_doc.m_events.EditTiming().SetLoadDivision(static_cast<int>(timed.division));
    }
    const uint32_t quarter = StartingTempo(r.tempos);
    if (!quarter) return;
    // Nothing slower than the load takes of any song (FinishLoadZR12).
    m_doc.m_events.EditTiming().SetTempo(std::max(QuarterNotesPerMinute(quarter), 9));
    m_doc.m_events.EditTiming().SetFileQuarterMicros(quarter);
    ReportLostTempoChanges(r);
}

void SayLostTempoChanges(CZR1Doc& doc, int channels)
{
    const CSongLoadLosses& losses = doc.GetLoadLosses();
    if (losses.tempoChanges == 0 && !losses.startTempoLost) return;
    // Where the file ends: the last event of the channels it holds, at the
    // table tempo the song plays at; against where the source ends them.
    uint64_t lastTick = 0;
    uint64_t sourceEnd = 0;
    for (const CMidiEvent* e : doc.GetMidiList())
        if (IsChannelEvent(*e) && ChannelOf(*e) < channels) lastTick = std::max(lastTick, LastTickOf(*e));
    for (int ch = 0; ch < channels && ch < CSongLoadLosses::kChannels; ++ch)
        sourceEnd = std::max(sourceEnd, losses.channelEndMs[ch]);
    const uint64_t playedEnd = Zr12PlayedMs(doc, lastTick);
    const std::string first = SecondsText(losses.firstChangeMs);
    const std::string ends = SecondsText(playedEnd);
    const std::string source = SecondsText(sourceEnd);
    // A save builds the song more than once: said once until it changes.
    if (!doc.TakeNotice("tempo changes " + ends + " " + source)) return;
    if (!losses.startTempoLost) {
        AppMessageBox(losses.tempoChanges == 1 ? msg::kZr12TempoChangeLost : msg::kZr12TempoChangesLost,
                      {losses.tempoChanges, first, ends, source});
        return;
    }
    const std::string firstTempo = SecondsText(losses.firstTempoMs);
    if (losses.tempoChanges == 0) {
        AppMessageBox(msg::kZr12StartTempoLost, {firstTempo, ends, source});
        return;
    }
    AppMessageBox(losses.tempoChanges == 1 ? msg::kZr12StartTempoAndChangeLost : msg::kZr12StartTempoAndChangesLost,
                  {firstTempo, losses.tempoChanges, first, ends, source});
}

// The events of track t due at `now`; throws SmfReadFailure for a file the
// reader does not take.
void CSongImport::ReadSmfTrackEventsAt(CSmfZr1Read& r, size_t t, uint64_t now)
{
    TrackState& track = r.tracks[t];
    BoundedReader& in = track.reader;
    ++r.work;
    while (track.active && track.next <= now) {
        ++r.work;
        uint8_t status = in.Peek();
        if (status & 0x80) {
            in.Byte();
            if (status < 0xF0) track.running = status;
        } else {
            if (!track.running) throw SmfReadFailure{};
            status = track.running;
        }

        if (status < 0xF0) {
            ReadSmfChannelMessage(r, t, status, now);
        } else if (status == 0xF0 || status == 0xF7) {
            const size_t start = in.Position() - 1;
            const uint32_t length = in.Quantity();
            in.Skip(length);
            AddSmfEvent(now, r.data + start, in.Position() - start);
        } else if (status == 0xFF) {
            ReadSmfMetaEvent(r, t, now);
        } else {
            // A system message of its own (F1..FE) has no place in a file.
            throw SmfReadFailure{};
        }

        if (!track.active) break;
        if (in.AtEnd()) {
            track.active = false;
            break;
        }
        track.eventAt = in.Position();
        track.next += in.Quantity();
    }
}

// A channel message: a note-on waits for its note-off, which sets its end;
// every other message is an event of its own.
void CSongImport::ReadSmfChannelMessage(CSmfZr1Read& r, size_t t, uint8_t status, uint64_t now)
{
    BoundedReader& in = r.tracks[t].reader;
    const size_t length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    uint8_t bytes[3] = {status, 0, 0};
    for (size_t i = 1; i < length; ++i) bytes[i] = in.Byte();
    const int type = status & 0xF0;
    const int channel = status & 0x0F;
    if (type == 0x90 && bytes[2] > 0) {
        if (!(bytes[1] & 0x80)) {
            CMidiEvent* e = AddSmfEvent(now, bytes, length);
            r.waiting[WaitingKey(t, channel, bytes[1])].notes.push_back(e);
        }
    } else if (type == 0x80 || type == 0x90) {
        if (!(bytes[1] & 0x80)) {
            auto it = r.waiting.find(WaitingKey(t, channel, bytes[1]));
            if (it != r.waiting.end()) {
                CSmfZr1Read::Waiting& w = it->second;
                w.notes[w.first++]->SetEndTick(static_cast<uint32_t>(now));
                // A key with nothing waiting leaves the table, which so
                // holds only the notes that sound.
                if (w.first == w.notes.size()) r.waiting.erase(it);
            }
        }
    } else {
        AddSmfEvent(now, bytes, length);
    }
}

// A meta event: texts, copyright, rehearsal cues, the end of the track,
// tempo, time signature and the sequencer's marks.
void CSongImport::ReadSmfMetaEvent(CSmfZr1Read& r, size_t t, uint64_t now)
{
    TrackState& track = r.tracks[t];
    BoundedReader& in = track.reader;
    const int T = static_cast<int>(now);
    const size_t start = in.Position() - 1;
    const uint8_t type = in.Byte();
    const uint32_t length = in.Quantity();
    const uint8_t* body = in.Here();
    in.Skip(length);
    const uint8_t* whole = r.data + start;
    const size_t wholeLength = in.Position() - start;
    const std::string text(reinterpret_cast<const char*>(body), length);
    switch (type) {
    case 0x01:
        AddSmfEvent(now, whole, wholeLength);
        TakeSmfLyricHeader(text);
        break;
    case 0x02:
        AddSmfEvent(now, whole, wholeLength);
        m_doc.m_contentsInfo.SetCopyright(text);
        m_doc.m_contentsInfo.SetStatusByte(2, 1);
        m_doc.m_contentsInfo.SetCopyStatus(1);
        break;
    case 0x07:
        if (!TakeSmfRehearsalCue(text, T, r.fmm)) AddSmfEvent(now, whole, wholeLength);
        break;
    case 0x2F: {
        AddSmfEvent(now, whole, wholeLength);
        track.active = false;
        // The notes of this track that still sound end with it.
        const auto first = r.waiting.lower_bound(WaitingKey(t, 0, 0));
        const auto last = r.waiting.lower_bound(WaitingKey(t + 1, 0, 0));
        for (auto it = first; it != last; ++it) {
            CSmfZr1Read::Waiting& w = it->second;
            for (size_t i = w.first; i < w.notes.size(); ++i) w.notes[i]->SetEndTick(static_cast<uint32_t>(now));
        }
        r.waiting.erase(first, last);
        break;
    }
    case 0x51: {
        if (length < 3) throw SmfReadFailure{};
        const uint32_t tempo = (uint32_t{body[0]} << 16) | (uint32_t{body[1]} << 8) | body[2];
        // A tempo of 0 has no quarter-note rate.
        if (tempo == 0)
            throw SmfReadFailure{msg::kZr12SmfTempoZero, {static_cast<int>(t + 1), static_cast<long long>(now)}, true};
        r.tempos.emplace_back(now, tempo);
        const uint32_t perTick = tempo / r.division;
        const uint8_t event[6] = {0xFF, 0x51, 0x03, static_cast<uint8_t>(perTick >> 16),
                                  static_cast<uint8_t>(perTick >> 8), static_cast<uint8_t>(perTick)};
        AddSmfEvent(now, event, sizeof event);
        break;
    }
    case 0x58:
        AddSmfEvent(now, whole, wholeLength);
        if (length >= 2 && body[1] == 2 && (body[0] == 3 || body[0] == 4)) m_doc.m_events.EditTiming().SetBeatsPerMeasure(body[0]);
        break;
    case 0x7F:
        if (length >= 4 && body[0] == 0x43 && body[1] == 0x7B && body[2] == 0x02) {
            const int k = body[3] & 15;
            int kind = 0;
            if (k == 0 || k == 1) kind = k + 1;
            else if (k >= 3 && k <= 7) kind = k;
            if (r.fmm) m_doc.SetPlayRange(1, m_doc.m_playRangeOn ? m_doc.m_playRangeStart : T, T);
            if (kind) m_doc.SetMarkerPoint(kind, T, 1);
        } else {
            AddSmfEvent(now, whole, wholeLength);
        }
        break;
    default:
        AddSmfEvent(now, whole, wholeLength);
        break;
    }
}

// A lyric text that is a contents header gives the song's texts and code
// type; any other text stays only an event.
void CSongImport::TakeSmfLyricHeader(const std::string& text)
{
    if (!IsLyricHeader(text)) return;
    try {
        const CContentsText texts(text);
        m_doc.m_contentsInfo.SetTexts(texts);
        static const char* const kCodes[] = {"JP", "L1", "KR", "HZ", "B5", "CY", "VN"};
        const std::string language = texts.GetLanguage();
        for (int i = 0; i < 7; ++i)
            if (language == kCodes[i]) {
                m_doc.m_contentsInfo.SetCodeType(static_cast<uint8_t>(i));
                break;
            }
    } catch (int) {
        // Not a header the text block can take: the text stays an event.
    }
}

// A "START" or "STOP" cue sets its rehearsal point (true); a misplaced one
// fails the read with its message. Any other cue text answers false.
bool CSongImport::TakeSmfRehearsalCue(const std::string& text, int tick, int fmm)
{
    if (text == "START") {
        const int stop = m_doc.GetMarkerPoint(9);
        if (stop != -1 && tick >= stop) throw SmfReadFailure{msg::kRehearsalMarkPosition, {}, true};
        m_doc.SetMarkerPoint(8, tick, 0);
    } else if (text == "STOP") {
        const int start = m_doc.GetMarkerPoint(8);
        if (start == -1 || tick <= start) throw SmfReadFailure{msg::kRehearsalMarkPosition, {}, true};
        m_doc.SetMarkerPoint(9, tick, 0);
    } else {
        return false;
    }
    if (!fmm && m_doc.GetMarkerPoint(8) != -1 && m_doc.GetMarkerPoint(9) != -1)
        m_doc.SetPlayRange(1, m_doc.GetMarkerPoint(8), m_doc.GetMarkerPoint(9));
    return true;
}
