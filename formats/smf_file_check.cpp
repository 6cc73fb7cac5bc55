#include "formats/smf_file_check.h"

#include "formats/bend_range_messages.h"
#include "formats/smf_event_merge.h"
#include "formats/vlq.h"
#include "core/services/bounded_list.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace smfcheck {

namespace {

constexpr std::size_t kChunkHead = 8;

// One event as the walk hands it over.
struct Event {
    int track;
    uint64_t tick;
    uint8_t status;   // channel status (running status resolved), F0, F7 or FF
    uint8_t metaType; // FF events
    const uint8_t* data;
    std::size_t size;
};

bool IsPrintableId(const uint8_t* id)
{
    for (int i = 0; i < 4; ++i)
        if (id[i] < 0x20 || id[i] > 0x7E) return false;
    return true;
}

// What stands where a track should begin: its four letters when they are
// letters, else its first bytes in hexadecimal.
std::string DescribeChunk(const uint8_t* at, std::size_t available)
{
    if (available >= 4 && IsPrintableId(at)) return "\"" + std::string(reinterpret_cast<const char*>(at), 4) + "\"";
    std::string text;
    for (std::size_t i = 0; i < available && i < 4; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, "%02X", at[i]);
        text += (text.empty() ? "" : " ") + std::string(byte);
    }
    return text.empty() ? "nothing" : text;
}

// Reads the header and every declared track chunk with its events, in file
// order, and hands each event to `onEvent`. The rules are those of the
// folder and the converter together: a format-0 file holds nothing but its
// tracks, a format-1 file may hold chunks of other kinds between them;
// running status starts anew in every track and is kept over system-exclusive
// and meta events; an end-of-track event ends its track. Answers the first
// fault, or kNone.
template <class OnEvent>
SmfFault Walk(const uint8_t* d, std::size_t size, OnEvent&& onEvent)
{
    SmfFault f;
    auto fault = [&](Fault kind) {
        f.kind = kind;
        return f;
    };
    if (!d || size < 4 || std::memcmp(d, "MThd", 4) != 0) {
        if (d && size >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "RMID", 4) == 0)
            return fault(Fault::kRiffMidi);
        return fault(Fault::kNotSmf);
    }
    if (size < 14) return fault(Fault::kHeaderCut);
    const uint32_t headerLength = ReadU32BE(d + 4);
    if (headerLength < 6) {
        f.value = headerLength;
        return fault(Fault::kHeaderLength);
    }
    if (headerLength > size - kChunkHead) return fault(Fault::kHeaderCut);
    const uint16_t format = ReadU16BE(d + 8);
    const uint16_t tracks = ReadU16BE(d + 10);
    if (format > 1) {
        f.value = format;
        return fault(Fault::kFormat);
    }
    if (tracks == 0) return fault(Fault::kNoTracks);
    if (ReadU16BE(d + 12) == 0) return fault(Fault::kDivisionZero);

    std::size_t at = kChunkHead + headerLength;
    uint8_t runningBefore = 0; // left by the track before
    for (int track = 1; track <= tracks;) {
        f.track = track;
        f.offset = at;
        if (size - at < kChunkHead) {
            f.value = tracks;
            f.count = static_cast<uint32_t>(track - 1);
            return fault(Fault::kTracksMissing);
        }
        const uint8_t* head = d + at;
        const uint32_t length = ReadU32BE(head + 4);
        const std::size_t held = size - at - kChunkHead;
        const bool isTrack = std::memcmp(head, "MTrk", 4) == 0;
        if (!isTrack) {
            // Format 1 passes over a chunk of another kind; a chunk that is
            // none (no letters, or a length past the file) is where a track
            // went wrong.
            if (format == 0 || !IsPrintableId(head) || length > held) {
                f.found = DescribeChunk(head, size - at);
                // A whole chunk of another kind is no fault of the file's
                // form: a file of format 0 is read when its track comes
                // first.
                const bool whole = IsPrintableId(head) && length <= held;
                return fault(whole ? Fault::kForeignChunk : Fault::kNotATrack);
            }
            at += kChunkHead + length;
            continue;
        }
        if (length > held) {
            f.value = length;
            f.count = static_cast<uint32_t>(held);
            return fault(Fault::kTrackCut);
        }

        const uint8_t* p = head + kChunkHead;
        const uint8_t* const end = p + length;
        uint64_t tick = 0;
        uint8_t running = 0;
        bool firstEvent = true;
        auto offsetOf = [&](const uint8_t* where) { return static_cast<uint64_t>(where - d); };
        // A delta time or a length; false with the fault set.
        auto number = [&](uint32_t& value) {
            const uint8_t* start = p;
            if (ReadVlq(p, end, value)) return true;
            f.offset = offsetOf(start);
            // Four bytes that all go on: too long; fewer: cut by the end.
            const bool fourContinue = end - start >= kVlqMaxBytes && (start[0] & start[1] & start[2] & start[3] & 0x80);
            f.kind = fourContinue ? Fault::kLongNumber : Fault::kEventCut;
            return false;
        };
        while (p < end) {
            const uint8_t* eventAt = p;
            uint32_t delta = 0;
            if (!number(delta)) return f;
            tick += delta;
            if (p == end) {
                f.offset = offsetOf(eventAt);
                return fault(Fault::kEventCut);
            }
            Event e{track, tick, *p, 0, nullptr, 0};
            if (e.status == 0xFF || e.status == 0xF0 || e.status == 0xF7) {
                ++p;
                if (e.status == 0xFF) {
                    if (p == end) {
                        f.offset = offsetOf(eventAt);
                        return fault(Fault::kEventCut);
                    }
                    e.metaType = *p++;
                }
                uint32_t n = 0;
                if (!number(n)) return f;
                if (n > static_cast<std::size_t>(end - p)) {
                    f.offset = offsetOf(eventAt);
                    return fault(Fault::kEventCut);
                }
                e.data = p;
                e.size = n;
                p += n;
            } else if (e.status >= 0xF0) {
                f.offset = offsetOf(p);
                f.value = e.status;
                return fault(Fault::kSystemMessage);
            } else {
                if (e.status & 0x80) {
                    running = e.status;
                    ++p;
                } else if (!running) {
                    f.offset = offsetOf(p);
                    return fault(firstEvent && track > 1 && runningBefore ? Fault::kRunningStatusAcrossTracks
                                                                         : Fault::kDataWithoutStatus);
                }
                e.status = running;
                const uint8_t kind = running & 0xF0;
                const std::size_t n = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
                for (std::size_t k = 0; k < n; ++k) {
                    if (p + k == end) {
                        f.offset = offsetOf(eventAt);
                        return fault(Fault::kEventCut);
                    }
                    if (p[k] & 0x80) {
                        f.offset = offsetOf(p + k);
                        return fault(Fault::kStatusAsData);
                    }
                }
                e.data = p;
                e.size = n;
                p += n;
            }
            firstEvent = false;
            f.offset = offsetOf(eventAt);
            onEvent(static_cast<const Event&>(e));
            if (e.status == 0xFF && e.metaType == 0x2F) break; // the rest of the chunk is no event
        }
        runningBefore = running;
        at += kChunkHead + length;
        ++track;
    }
    return SmfFault{};
}

} // namespace

SmfFault FindSmfFault(const uint8_t* data, std::size_t size)
{
    // Beside the file's form, the converter refuses a tempo event too short
    // to hold a tempo, and a master volume above 127 when it is the first
    // one and no note comes before it (the notes of a tick play after the
    // other events of that tick, those that end before them).
    SmfFault shortTempo;
    constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    uint64_t firstNote = kNever;
    bool endingNoteFirst = false; // a note that ends at the tick of the first note
    SmfFault volume;
    volume.tick = kNever;
    SmfFault found = Walk(data, size, [&](const Event& e) {
        if (e.status == 0xFF && e.metaType == 0x51 && e.size < 3 && shortTempo.kind == Fault::kNone) {
            shortTempo.kind = Fault::kShortTempo;
            shortTempo.track = e.track;
            shortTempo.tick = e.tick;
            shortTempo.value = static_cast<uint32_t>(e.size);
        }
        const uint8_t kind = e.status & 0xF0;
        if (e.status < 0xF0 && (kind == 0x80 || kind == 0x90)) {
            const bool ending = kind == 0x80 || e.data[1] == 0;
            if (e.tick < firstNote) {
                firstNote = e.tick;
                endingNoteFirst = ending;
            } else if (e.tick == firstNote) {
                endingNoteFirst = endingNoteFirst || ending;
            }
        }
        // F0 7F <device> 04 01 <LSB> <MSB> F7
        if (e.status == 0xF0 && e.size >= 7 && e.data[e.size - 1] == 0xF7 && e.data[0] == 0x7F && e.data[2] == 0x04
            && e.data[3] == 0x01 && e.tick < volume.tick) {
            volume.track = e.track;
            volume.tick = e.tick;
            volume.value = e.data[5];
        }
    });
    if (found.kind != Fault::kNone) return found;
    if (shortTempo.kind != Fault::kNone) return shortTempo;
    const bool volumeFirst = volume.tick < firstNote || (volume.tick == firstNote && !endingNoteFirst);
    if (volume.tick != kNever && volumeFirst && volume.value > 127) {
        volume.kind = Fault::kMasterVolume;
        return volume;
    }
    return SmfFault{};
}

std::vector<TempoAt> TemposOutsideImportRange(const uint8_t* data, std::size_t size)
{
    std::vector<TempoAt> tempos;
    Walk(data, size, [&](const Event& e) {
        if (e.status != 0xFF || e.metaType != 0x51 || e.size < 3) return;
        const uint32_t tempo = (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2];
        if (ImportTempo(tempo) != tempo) tempos.push_back({e.tick, tempo});
    });
    return tempos;
}

FileTempos TemposOf(const uint8_t* data, std::size_t size)
{
    FileTempos file;
    const unsigned division = size >= 14 ? (unsigned(data[12]) << 8) | data[13] : 0;
    if (division == 0 || (division & 0x8000)) return file;
    file.division = division;
    Walk(data, size, [&](const Event& e) {
        if (e.status != 0xFF || e.metaType != 0x51 || e.size < 3) return;
        file.tempos.push_back({e.tick, (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2]});
    });
    std::stable_sort(file.tempos.begin(), file.tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return file;
}

std::vector<TickTimes> TimesOfTicks(const uint8_t* data, std::size_t size, const std::vector<uint64_t>& ticks)
{
    std::vector<TickTimes> times(ticks.size());
    const FileTempos file = TemposOf(data, size);
    const unsigned division = file.division;
    const std::vector<std::pair<uint64_t, uint32_t>>& tempos = file.tempos;
    if (division == 0) return times;
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        // Each in microseconds a quarter note times ticks, exact: the song's
        // by its tempos as they stand, the import's by those it plays (the
        // files written of the song play its tempo messages, not the tick
        // lengths in whole microseconds beside them).
        uint64_t song = 0, import = 0, at = 0;
        uint64_t quarter = kDefaultImportTempo, played = ImportTempo(kDefaultImportTempo);
        for (const auto& [tempoTick, tempo] : tempos) {
            if (tempoTick > ticks[i]) break;
            song += (tempoTick - at) * quarter;
            import += (tempoTick - at) * played;
            at = tempoTick;
            quarter = tempo;
            played = ImportTempo(tempo);
        }
        song += (ticks[i] - at) * quarter;
        import += (ticks[i] - at) * played;
        times[i] = {RoundedMs(song, division), double(song) / division / 1e6, RoundedMs(import, division),
                    double(import) / division / 1e6};
    }
    return times;
}

NoteCounts CountNoteOns(const uint8_t* data, std::size_t size)
{
    NoteCounts counts{};
    Walk(data, size, [&](const Event& e) {
        if ((e.status & 0xF0) == 0x90 && e.status < 0xF0 && e.data[1] != 0)
            ++counts[static_cast<std::size_t>(e.status & 0x0F) * 128 + (e.data[0] & 0x7F)];
    });
    return counts;
}

CMessagesLeftOut ParameterMessagesLeftOut(const uint8_t* data, std::size_t size)
{
    CMessagesLeftOut left;
    // The import keeps a selection over a data entry above 24, for a later
    // entry to set a range with.
    std::vector<CBendRangeMessages> channels(16, CBendRangeMessages(false));
    Walk(data, size, [&](const Event& e) {
        if ((e.status & 0xF0) != 0xB0) return;
        const int channel = e.status & 0x0F;
        const uint8_t controller = e.data[0];
        if (controller == 38) ++left[channel][38];
        else channels[std::size_t(channel)].Take(controller, e.data[1], [&](uint8_t c) { ++left[channel][c]; });
    });
    for (int channel = 0; channel < 16; ++channel)
        channels[std::size_t(channel)].Finish([&](uint8_t c) { ++left[channel][c]; });
    return left;
}

namespace {

// The program changes after a note-on at their tick, found from the events
// of each channel in the song's order: a channel is judged from its own
// note-ons and note-offs, bank selects and program changes alone, a tick
// at a time.
class CProgramsAfterNotes {
public:
    // `order` places the event in the song's order among those of its
    // tick (the found changes are given in the order of their ticks, and
    // at one tick of their orders).
    void Take(uint64_t tick, uint8_t status, uint8_t first, uint8_t second, uint64_t order)
    {
        if (tick != m_now) {
            DecideTick();
            m_now = tick;
        }
        const int channel = status & 0x0F;
        Channel& ch = m_channels[channel];
        const uint8_t kind = status & 0xF0;
        if (kind == 0x90 && second != 0) {
            const int key = first & 0x7F;
            if (ch.struckWith.empty() || !(ch.struckWith.back() == ch.voice)) ch.struckWith.push_back(ch.voice);
            ++ch.struck;
            ch.lastKey = key;
            ch.soundingBefore = m_sounding[std::size_t(channel) * 128 + std::size_t(key)]++;
            ch.endedAfter = 0;
            m_touched = uint16_t(m_touched | (1u << channel));
        } else if (kind == 0x80 || kind == 0x90) {
            const int key = first & 0x7F;
            uint32_t& keySounds = m_sounding[std::size_t(channel) * 128 + std::size_t(key)];
            if (keySounds == 0) return;
            --keySounds;
            if (key == ch.lastKey) ++ch.endedAfter;
        } else if (kind == 0xB0 && (first == 0x00 || first == 0x20)) {
            (first == 0x00 ? ch.selectedMsb : ch.selectedLsb) = second;
        } else if (kind == 0xC0) {
            ch.voice = {ch.selectedMsb, ch.selectedLsb, first};
            if (ch.struck != 0) m_candidates.push_back({{channel, tick, 0}, ch.struckWith.size(), ch.struck, order});
        }
    }
    // The events so far end a tick (the end of a track, or of the song).
    void EndTick()
    {
        DecideTick();
        m_now = 0;
    }
    // What was found, with the order given to each.
    std::vector<std::pair<ProgramAfterNote, uint64_t>>& Found() { return m_found; }

private:
    // A voice as a player takes it: a program change chooses its program in
    // the bank (MSB and LSB) selected by then.
    struct Voice {
        int msb = 0, lsb = 0, program = 0;
        bool operator==(const Voice&) const = default;
    };
    // Each channel: the bank selected so far and the voice in force (bank 0,
    // program 0 before any program change); and of the tick at hand the
    // voices its note-ons were struck with (one for each run of note-ons
    // between program changes), how many were struck, and whether the last
    // of them ends at the tick: `soundingBefore` notes of its key sounded
    // when it was struck, and a note-off ends the oldest note of its channel
    // and key that sounds.
    struct Channel {
        int selectedMsb = 0, selectedLsb = 0;
        Voice voice;
        std::vector<Voice> struckWith;
        std::size_t struck = 0;
        int lastKey = -1;
        uint32_t soundingBefore = 0;
        uint32_t endedAfter = 0;
    };
    // A program change of the tick after a note-on of its channel, with how
    // many runs and notes came before it.
    struct Candidate {
        ProgramAfterNote change;
        std::size_t runs;
        std::size_t notes;
        uint64_t order;
    };

    // Once the tick has passed each note struck at it plays, in the files,
    // the voice in force after it.
    void DecideTick()
    {
        if (m_touched == 0) return;
        for (const Candidate& c : m_candidates) {
            const Channel& ch = m_channels[c.change.channel];
            // Of the channel's runs of note-ons, the first struck with
            // another voice than the one in force now.
            std::size_t otherRun = 0;
            while (otherRun < ch.struckWith.size() && ch.struckWith[otherRun] == ch.voice) ++otherRun;
            ProgramAfterNote change = c.change;
            change.allNotes = otherRun < c.runs;
            change.lastNoteOnly = c.notes == ch.struck && ch.endedAfter <= ch.soundingBefore && !(ch.struckWith.back() == ch.voice);
            if (change.allNotes || change.lastNoteOnly) m_found.push_back({change, c.order});
        }
        m_candidates.clear();
        for (unsigned touched = m_touched; touched != 0; touched &= touched - 1) {
            Channel& ch = m_channels[std::countr_zero(touched)];
            ch.struckWith.clear();
            ch.struck = 0;
            ch.lastKey = -1;
        }
        m_touched = 0;
    }

    Channel m_channels[16];
    std::vector<uint32_t> m_sounding = std::vector<uint32_t>(16 * 128, 0);  // by channel and key
    uint16_t m_touched = 0;  // the channels with a note-on at the tick at hand
    uint64_t m_now = 0;
    std::vector<Candidate> m_candidates;
    std::vector<std::pair<ProgramAfterNote, uint64_t>> m_found;
};

// A note, bank select or program change: what judges a channel's voice.
bool ChoosesOrStrikes(uint8_t status, uint8_t first)
{
    const uint8_t kind = status & 0xF0;
    return kind == 0x80 || kind == 0x90 || kind == 0xC0 || (kind == 0xB0 && (first == 0x00 || first == 0x20));
}

} // namespace

std::vector<ProgramAfterNote> ProgramChangesAfterNotes(const uint8_t* data, std::size_t size, std::size_t* work)
{
    std::vector<ProgramAfterNote> found;
    std::size_t steps = 0;
    CSmfEventMerge merge;
    if (!merge.Open(data, size)) return found;
    const unsigned division = merge.Header().division;
    CProgramsAfterNotes search;
    // Where every channel's notes, bank selects and program changes stand in
    // one track, as they mostly do, each track read on its own gives them
    // in the song's order (the tracks of one tick come in file order), with
    // no merge of the tracks: only the times need the tempos of them all.
    std::vector<std::pair<uint64_t, uint32_t>> tempos;
    int trackOf[16];
    std::fill(std::begin(trackOf), std::end(trackOf), 0);
    int trackNow = 0;
    bool oneTrackEach = true;
    const SmfFault read = Walk(data, size, [&](const Event& e) {
        ++steps;
        if (!oneTrackEach) return;
        if (e.track != trackNow) {
            search.EndTick();
            trackNow = e.track;
        }
        if (e.status == 0xFF) {
            if (e.metaType == 0x51 && e.size >= 3)
                tempos.push_back({e.tick, (uint32_t(e.data[0]) << 16) | (uint32_t(e.data[1]) << 8) | e.data[2]});
            return;
        }
        if (e.status >= 0xF0) return;
        const uint8_t first = e.data[0];
        const uint8_t second = e.size > 1 ? e.data[1] : 0;
        if (ChoosesOrStrikes(e.status, first)) {
            int& track = trackOf[e.status & 0x0F];
            if (track == 0) track = e.track;
            if (track != e.track) {
                oneTrackEach = false;
                return;
            }
        }
        search.Take(e.tick, e.status, first, second, uint64_t(e.track));
    });
    if (read.kind == Fault::kNone && oneTrackEach) {
        search.EndTick();
        std::vector<std::pair<ProgramAfterNote, uint64_t>>& changes = search.Found();
        std::stable_sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
            return a.first.tick != b.first.tick ? a.first.tick < b.first.tick : a.second < b.second;
        });
        // The time of each: the song's microseconds times the division, a
        // tempo in force from its tick (of several at one tick the last in
        // the song's order).
        std::stable_sort(tempos.begin(), tempos.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t next = 0;
        uint64_t micros = 0, timedTo = 0;
        uint32_t quarter = kDefaultImportTempo;
        for (auto& [change, order] : changes) {
            for (; next < tempos.size() && tempos[next].first < change.tick; ++next) {
                micros += (tempos[next].first - timedTo) * quarter;
                timedTo = tempos[next].first;
                quarter = tempos[next].second;
            }
            change.ms = division ? RoundedMs(micros + (change.tick - timedTo) * quarter, division) : 0;
            found.push_back(change);
        }
        if (work) *work = steps;
        return found;
    }

    // A channel of several tracks (or a file the walk finds a fault in):
    // the tracks merged, a tick of the song at a time.
    CProgramsAfterNotes merged;
    // The time of each program change, by the order given to it.
    std::vector<uint64_t> programAt;
    uint64_t now = 0, timedTo = 0;
    uint32_t quarter = kDefaultImportTempo;
    CSmfEventMerge::Event e;
    while (merge.Next(e) == CSmfEventMerge::Result::kOk) {
        ++steps;
        if (e.IsEndOfTrack()) {
            merge.EndTrack(e.track);
            continue;
        }
        now += (e.tick - timedTo) * quarter;
        timedTo = e.tick;
        if (e.IsMeta() && e.metaType == 0x51 && e.dataSize >= 3) quarter = (uint32_t(e.Data(0)) << 16) | (uint32_t(e.Data(1)) << 8) | e.Data(2);
        if (!e.IsChannelMessage()) continue;
        merged.Take(e.tick, e.status, e.Data(0), e.Data(1), programAt.size());
        if (e.Kind() == 0xC0) programAt.push_back(now);
    }
    merged.EndTick();
    for (const auto& [change, at] : merged.Found()) {
        ProgramAfterNote timed = change;
        timed.ms = division ? RoundedMs(programAt[at], division) : 0;
        found.push_back(timed);
    }
    if (work) *work = steps;
    return found;
}

} // namespace smfcheck
