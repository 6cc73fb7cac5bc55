// The document's loads (CSongImport): the Standard MIDI File import in every
// chip mode, the ZR-1 song file, and the reshaping of a ZR-1/ZR-2 song after
// a load.
#include "core/document/song_import.h"

#include "core/document/zr1_doc.h"
#include "core/services/app_services.h"
#include "core/services/device_services.h"
#include "core/services/document_io_services.h"
#include "core/services/editor_view_services.h"
#include "core/voices/fm_voice_bank.h"
#include "core/services/chip_profile.h"
#include "core/document/song_file_limit.h"
#include "core/document/smf_track_heads.h"
#include "core/services/tool_smf_codec_services.h"
#include "core/voices/voice_library.h"
#include "platform/file_bytes.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

bool IsNoteOnEvent(const CMidiEvent& e) { return e.m_length >= 3 && (e.GetByte(0) & 0xF0) == 0x90; }
int ChannelOf(const CMidiEvent& e) { return e.GetByte(0) & 0x0F; }

// Why the chip-mode-1/2 reader refused a file. A fault of the file's form
// throws the plain failure, and the fault check of the file formats names
// it, as the import of the other chip modes names it. A refusal that is
// this reader's own carries its message: said as it stands when
// `definite`, else only when the fault check finds the form whole.
struct SmfReadFailure {
    int messageId = 0;
    std::vector<MsgArg> args;
    bool definite = false;
};

// Bytes of a file region, every read checked against what is left.
class BoundedReader {
public:
    BoundedReader(const uint8_t* data, size_t pos, size_t end) : m_data(data), m_pos(pos), m_end(end) {}
    size_t Left() const { return m_end - m_pos; }
    bool AtEnd() const { return m_pos >= m_end; }
    size_t Position() const { return m_pos; }
    const uint8_t* Here() const { return m_data + m_pos; }
    uint8_t Peek() const { if (AtEnd()) throw SmfReadFailure{}; return m_data[m_pos]; }
    uint8_t Byte() { if (AtEnd()) throw SmfReadFailure{}; return m_data[m_pos++]; }
    void Skip(size_t n) { if (n > Left()) throw SmfReadFailure{}; m_pos += n; }
    // A variable-length quantity of at most four bytes.
    uint32_t Quantity()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t b = Byte();
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) return value;
        }
        throw SmfReadFailure{};
    }

private:
    const uint8_t* m_data;
    size_t m_pos;
    size_t m_end;
};

uint32_t Be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3]; }
uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// The SMF converter's flag that asks for the GV part.
constexpr uint32_t kImportFlagGv = 0x00000004;

// The latest tick an event may have: marker points and ranges are ints.
constexpr uint64_t kMaxTick = INT_MAX;

struct TrackState {
    BoundedReader reader;
    uint64_t next = 0;     // time of the next event
    size_t eventAt = 0;    // where the next event begins (its delta time)
    uint8_t running = 0;   // running status of channel messages
    bool active = true;
};

} // namespace

// ---- Standard MIDI File import ----

int CSongImport::LoadSmf(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return LoadSmfImage(std::move(file));
}

int CSongImport::LoadSmfImage(std::vector<uint8_t> file)
{
    // A division in SMPTE frames (top bit set) counts no ticks per quarter
    // note: no chip mode reads such a file, and it says so rather than
    // letting a later step find the song too short or its file malformed.
    if (file.size() >= 14 && std::memcmp(file.data(), "MThd", 4) == 0 && (file[12] & 0x80)) {
        AppMessageBox(msg::kOpenSmpteTiming);
        return 0;
    }
    if (App().GetProfileInt("Setting", "GVSG", 0) != 0) App().WriteProfileInt("Setting", "GVType", 0);
    const chip::Profile& row = chip::ProfileOf(ZrMode());
    switch (row.songs) {
    case chip::SongPath::kZr1:
    case chip::SongPath::kZr2:
        return ReadSmfZR1Image(file.data(), file.size());
    case chip::SongPath::kConverter: {
        const int result = ImportSmfThroughConverter(std::move(file), 0);
        // The Velocity Change window (ZR-5 only) lists the channels the
        // mode setting gives the song.
        if (result && row.mode == chip::kZr5)
            if (IVelocityChangeDlg* dialog = MainFrame().GetVelocityChangeDlg())
                dialog->FillChannelCombo(m_doc.GetZR3ModeSetting());
        return result;
    }
    case chip::SongPath::kNone:
        break;
    }
    return 0;
}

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

    tracks.reserve(trackCount);
    size_t pos = 8 + size_t{headerLength};
    for (unsigned t = 0; t < trackCount; ++t) {
        if (size - pos < 8) throw SmfReadFailure{};
        if (std::memcmp(data + pos, "MTrk", 4) != 0) {
            // Chip modes 1 and 2 read tracks only; a chunk of another kind
            // that the other chip modes pass over is refused here, by name.
            throw SmfReadFailure{msg::kZr12SmfForeignChunk,
                                 {static_cast<int>(t + 1), static_cast<long long>(pos),
                                  "\"" + std::string(reinterpret_cast<const char*>(data + pos), 4) + "\""}};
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

// The step of the sequencer a song read from a file plays at; the load moves
// the song's tempo to the table tempo at or below it at this step.
constexpr int kLoadedSongStepMs = 4;

int QuarterNotesPerMinute(uint32_t quarterMicros)
{
    return static_cast<int>((quarterMicros / 2 + 60000000u) / quarterMicros);
}

// A time as "seconds.milliseconds s".
std::string SecondsText(uint64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu s", static_cast<unsigned long long>(ms / 1000),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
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
    return micros / division / 1000;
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
    m_doc.m_events.List().push_back(e);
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
        m_doc.m_events.Timing().SetTimebaseMs(static_cast<int>(r.division));
        // The events count the file's ticks: the song's division is the
        // file's, or every time taken from them would be off.
        m_doc.m_events.Timing().SetDivision(static_cast<int>(r.division));
        m_doc.m_events.Timing().SetLoadDivision(static_cast<int>(r.division));
        // A file without a tempo plays at 120 quarter notes a minute, as
        // every player of these files and the other chip modes time it.
        const uint32_t quarter = StartingTempo(r.tempos);
        m_doc.m_events.Timing().SetTempo(quarter ? QuarterNotesPerMinute(quarter) : kSmfDefaultTempo);
        m_doc.m_events.Timing().SetFileQuarterMicros(quarter ? quarter : kSmfDefaultQuarterMicros);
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

// Chip modes 1 and 2 play a whole song at one tempo, the one it starts
// with: the later tempo changes of the file are said, with the first of them
// and where the song then ends, at the table tempo it will play at, against
// where the file ends it.
void CSongImport::ReportLostTempoChanges(const CSmfZr1Read& r)
{
    int changes = 0;
    uint64_t firstChange = 0;
    const uint32_t starting = StartingTempo(r.tempos);
    int previous = starting ? QuarterNotesPerMinute(starting) : 0;
    for (const auto& [tick, value] : r.tempos) {
        // The tempos of the first tempo's tick are the one it starts with.
        if (tick == r.tempos.front().first) continue;
        const int tempo = QuarterNotesPerMinute(value);
        if (tempo == previous) continue;
        previous = tempo;
        if (changes++ == 0) firstChange = tick;
    }
    if (changes == 0) return;

    uint64_t lastTick = 0;
    for (const CMidiEvent* e : m_doc.m_events.List()) {
        lastTick = std::max<uint64_t>(lastTick, e->m_tick);
        if (IsNoteOnEvent(*e)) lastTick = std::max<uint64_t>(lastTick, e->GetEndTick());
    }
    const int played = CSongTiming::QuantizeTempo(m_doc.m_events.Timing().GetTempo(), kLoadedSongStepMs);
    const uint64_t playedEnd = lastTick * 60000 / (static_cast<uint64_t>(played > 0 ? played : 1) * r.division);
    AppMessageBox(msg::kZr12TempoChangesLost, {changes, SecondsText(FileTimeMs(r.tempos, firstChange, r.division)),
                                               SecondsText(playedEnd),
                                               SecondsText(FileTimeMs(r.tempos, lastTick, r.division))});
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
        if (length >= 2 && body[1] == 2 && (body[0] == 3 || body[0] == 4)) m_doc.m_events.Timing().SetBeatsPerMeasure(body[0]);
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

int CSongImport::ConvertFromSMF_ZR3(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ImportSmfThroughConverter(std::move(file), 0);
}

int CSongImport::ConvertFromSMF_ZR3Image(const std::vector<uint8_t>& file)
{
    return ImportSmfThroughConverter(file, 0);
}

int CSongImport::ReloadFromSmf(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ImportSmfThroughConverter(std::move(file), 1);
}

// The SMF converter's import: the file becomes a tool SMF image through the
// converter library, the codec decodes it, the rebuild takes it over and the
// imported song is checked.
int CSongImport::ImportSmfThroughConverter(std::vector<uint8_t> file, int reload)
{
    const int mode = ZrMode();
    const int contentsClass = App().GetContentsClass();
    const int modeSetting = m_doc.GetZR3ModeSetting();
    const bool gvOn = App().IsGVOn();
    constexpr uint32_t kFlagA = 0x04000000;
    constexpr uint32_t kFlagB = 0x10000000;

    uint32_t flags = modeSetting == 1 ? 0x03u : modeSetting == 2 ? 0x0Bu : 0x01u;
    if (mode == chip::kZr5 && gvOn) flags |= kImportFlagGv;
    // The mode's SMF converter; the ZR-5 one for a mode that has none.
    const chip::Profile& chipRow = chip::ProfileOf(mode);
    const int type = chipRow.UsesConverters() ? chipRow.smfConverter : cnvtype::kZr5Smf;

    std::vector<uint8_t> image;
    const uint32_t converted = DocumentIo().ConvertSmfToToolImage(type, std::move(file), flags, image);
    if (converted == 0 || converted > 0x7FFFFFFFu) {
        // The library's plain failure, with none of its reason flags, is a
        // file it could not read: no file was to be created on an import.
        constexpr uint32_t kReasonFlags = 0x40000u | 0x8000000u | 0x2000000u;
        if (converted == 0x80000000u && !(flags & kReasonFlags)) AppMessageBox(msg::kCnvMalformedSmf);
        else if (converted) App().ReportConverterError(type, converted, flags);
        return 0;
    }
    App().ReportConverterWarnings(type, flags);
    if (image.size() > static_cast<size_t>(INT_MAX)) return 0;

    try {
        std::unique_ptr<IToolSmfCodec> codec = DecodeImportImage(image, reload);
        // The codec holds the song now: the image goes before the rebuild
        // makes the song's events.
        std::vector<uint8_t>().swap(image);
        if (!codec) return 0;
        AdjustImportedContentsInfo(codec->GetContentsInfo(), flags, gvOn, contentsClass);

        int rebuilt = 0;
        if (CheckContentsCodeType(*codec, mode, contentsClass)) {
            m_doc.m_convFlagA = (flags & kFlagA) ? 1 : 0;
            if (reload) {
                m_doc.m_convFlagB = (flags & kFlagB) ? 1 : 0;
                m_doc.ClearStmSize(1);
                if (DiffersFromCodec(*codec)) m_doc.SetModified(0);
                rebuilt = init(*codec, 0, 0);
                m_doc.m_contentsInfo.SetLcFirst(static_cast<uint8_t>(m_doc.GetUserLanguageCode()));
            } else {
                rebuilt = init(*codec, 1, 1);
            }
        }
        if (rebuilt == 1) CheckImportedSong(mode, contentsClass, modeSetting, reload);
        if (!reload) {
            m_doc.SelectChannels(m_doc.m_loadChannelMask);
            FinishLoadZR12();
        }
        return rebuilt;
    } catch (...) {
        return 0;
    }
}

// The codec that decoded the converter's image (while the busy dialog
// shows); null when there is no codec, the reader refused the image or the
// user stopped at its report.
std::unique_ptr<IToolSmfCodec> CSongImport::DecodeImportImage(std::vector<uint8_t>& image, int reload)
{
    ScopedBusyDialog busy(1);
    std::unique_ptr<IToolSmfCodec> codec = ToolSmfCodecs().CreateCodec(m_doc);
    if (!codec) return nullptr;
    codec->GetContentsInfo().SetLcFirst(m_doc.m_contentsInfo.GetLcFirst());
    codec->GetContentsInfo().SetLcSecond(m_doc.m_contentsInfo.GetLcSecond());
    codec->SetDensityWindow(static_cast<uint32_t>(App().GetProfileInt("Setting", "DensWidth", 500)));

    CByteStream stream(image.data(), static_cast<int>(image.size()));
    uint32_t result = 0;
    // The image is used only when the reader accepted it.
    if (codec->ConvertFromZR3Native(stream, &result, reload ? 0 : 1, 1) != 1) return nullptr;
    if (!App().ReportImportResult(static_cast<int>(result))) return nullptr;
    NameNotesNotRead(*codec);
    return codec;
}

// The decoded contents information as this installation keeps it: the
// mode setting's type code, the GV variant of the type, and the Tunlet
// class's fixed class and type.
void CSongImport::AdjustImportedContentsInfo(CContentsInfo& info, uint32_t flags, bool gvOn, int contentsClass)
{
    info.ComposeContentsType(info.GetTargetZRMode(), info.GetContentsTypeGroup(), m_doc.GetModeSettingCode());
    if (gvOn && (flags & kImportFlagGv)) {
        if (info.GetContentsType() == 0x34) info.SetContentsType(0x35);
        else if (info.GetContentsType() == 0x36) info.SetContentsType(0x37);
    }
    if (contentsClass == contents::kClass4) {
        CContentsInfo copy = info;
        copy.SetContentsClass(0);
        copy.SetContentsType(0xF0);
        info = copy;
    }
}

// After a rebuilt import: the density and RAM warnings, the library's basic
// waveforms of a fresh import, the velocity dialog of a reload and the
// first playing channel's light in contents class 3.
void CSongImport::CheckImportedSong(int mode, int contentsClass, int modeSetting, int reload)
{
    if (contentsClass == contents::kClass1 || contentsClass == contents::kClass2 || contentsClass == contents::kClass3 || contentsClass == contents::kClass8) {
        if (m_doc.GetMaxDensity() > 1000) AppMessageBox(msg::kConvertMaxDensity);
        if (m_doc.GetAverageDensity() > 500) AppMessageBox(msg::kConvertAverageDensity);
    }
    if (!reload) TakeLibraryBasicWaves();
    if (chip::IsZr35(mode)) {
        const int limit = m_doc.GetRamLimit();
        bool over = false;
        if (contentsClass == contents::kClass4) {
            for (int part = 1; part <= 4; ++part) over = over || m_doc.GetPartRamSize(part) > limit;
        } else {
            over = m_doc.GetUsedRamSize() > limit;
        }
        if (over) AppMessageBox(msg::kConvertRamOverflow);
    }
    if (reload && mode == chip::kZr5)
        if (IVelocityChangeDlg* dialog = MainFrame().GetVelocityChangeDlg()) dialog->FillChannelCombo(modeSetting);
    if (contentsClass == contents::kClass3) LightFirstPlayingChannel();
}

// The voice library's basic waveforms that the FM voices select and the
// song does not hold yet go to the song and the device.
void CSongImport::TakeLibraryBasicWaves()
{
    bool marked[kBasicWaveSlots] = {};
    for (int i = 0; i <= m_doc.m_voiceSlotCount && i < kVamEntries; ++i) {
        if (m_doc.m_vam.IsFree(i)) continue;
        const CVoiceItem& voice = *m_doc.m_vam.GetVoiceItem(i);
        if (voice.GetKind() != 0) continue;
        for (int op = 1; op <= voice.GetOperatorCount(); ++op) {
            const unsigned slot = voice.GetWaveSelect(op);
            if (slot < static_cast<unsigned>(kBasicWaveSlots)) marked[slot] = true;
        }
    }
    CVoiceLibrary* library = App().GetVoiceLibrary();
    for (int slot = 0; slot < kBasicWaveSlots && library; ++slot) {
        const CNamedBlock* wave = marked[slot] && !m_doc.m_basicWaves[slot] ? library->GetBasicWave(slot) : nullptr;
        if (!wave) continue;
        m_doc.SetBasicWave(slot, wave);
        m_doc.m_setupData.SetBasicWave(slot, m_doc.m_basicWaves[slot].get());
        Device().SendDeleteWaveTableData(slot);
        Device().SendWaveTableData(slot, m_doc.m_basicWaves[slot]->GetData(), m_doc.m_basicWaves[slot]->GetDataSize());
    }
}

// Without any lit channel, the channel of the first sounding note-on lights.
void CSongImport::LightFirstPlayingChannel()
{
    bool lit = false;
    for (int ch = 0; ch < kChannels; ++ch) lit = lit || m_doc.GetChannelLED(ch);
    if (lit) return;
    int first = -1;
    for (const CMidiEventList* list : {&m_doc.m_events.List(), &m_doc.m_events.PcmList()}) {
        for (const CMidiEvent* e : *list)
            if (IsNoteOnEvent(*e) && e->GetByte(2) > 0) {
                first = ChannelOf(*e);
                break;
            }
        if (first >= 0) break;
    }
    if (first >= 0) m_doc.SetChannelLED(first, 1);
}

bool CSongImport::DiffersFromCodec(IToolSmfCodec& codec) const
{
    auto differs = [](const CMidiEventList& events, CMidiItemList& items) {
        if (static_cast<size_t>(items.GetCount()) != events.size()) return true;
        CMidiItemListIter it(items);
        CMidiItem* item = nullptr;
        for (const CMidiEvent* e : events) {
            if (!it.Step(item) || !e->IsSameAsItem(*item)) return true;
        }
        return false;
    };
    return differs(m_doc.m_events.List(), codec.GetItemList()) || differs(m_doc.m_events.PcmList(), codec.GetPcmItemList());
}

// ---- the ZR-1/ZR-2 reshaping ----

int CSongImport::FinishLoadZR12()
{
    if (!chip::IsZr12(ZrMode())) return 1;
    if (m_doc.m_events.Timing().GetTempo() < 9) m_doc.m_events.Timing().SetTempo(9);
    for (int i = 0; i < CSetupData::kMapEntries; ++i) m_doc.m_setupData.SetChannelVamIndex(i, 255);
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
    std::map<int, CNotesLeftOut> lost;
    ResolveNoteOverlaps(true, &lost);
    // Notes that start with another of their channel have no time of their
    // own on a chip that plays one note at a time per channel: said per
    // channel the song plays (ZR-1 says once which channels it leaves out).
    for (const auto& [channel, notes] : lost) {
        if (channel >= m_doc.GetUsableChannelCount()) continue;
        AppMessageBox(msg::kZr12ChordNotesLeftOut, {channel + 1, notes.count, notes.KeyList()});
    }
    m_doc.ValidateMidiList(0);
    // The channels that play notes, for the windows that draw the others as
    // empty and for Mute.
    for (int ch = 0; ch < kChannels; ++ch) m_doc.m_noteFlags[ch] = m_doc.m_noteFlagsPcm[ch] = 0;
    for (const CMidiEvent* e : m_doc.m_events.List())
        if (IsNoteOnEvent(*e)) m_doc.m_noteFlags[ChannelOf(*e)] = 1;
    for (const CMidiEvent* e : m_doc.m_events.PcmList())
        if (IsNoteOnEvent(*e)) m_doc.m_noteFlagsPcm[ChannelOf(*e)] = 1;
    return 1;
}

int CSongImport::ResolveNoteOverlapsZR12(bool struckAgainIsNew)
{
    return ResolveNoteOverlaps(struckAgainIsNew, nullptr);
}

int CSongImport::ResolveNoteOverlaps(bool struckAgainIsNew, std::map<int, CNotesLeftOut>* lost)
{
    constexpr int64_t kGap = 20;
    auto start = [](const CMidiEvent* e) { return int64_t{e->m_tick}; };
    auto end = [](const CMidiEvent* e) { return int64_t{e->GetEndTick()}; };
    auto isNote = [](const CMidiEvent* e) { return IsNoteOnEvent(*e) && e->GetByte(1) < 128; };

    // 1. Notes of one key that start together become one note; a key struck
    // again while it still sounds is a new note, which ends the one before
    // (a tie of the text score lengthens it instead).
    {
        std::vector<CMidiEvent*> last(kChannels * 128, nullptr);
        for (auto it = m_doc.m_events.List().begin(); it != m_doc.m_events.List().end();) {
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
                kept->SetEndTick(std::max(kept->GetEndTick(), e->GetEndTick()));
                it = m_doc.m_events.List().erase(it);
                delete e;
            } else {
                kept = e;
                ++it;
            }
        }
    }

    // 2. and 3. Notes of a channel that overlap by more than the gap follow
    // each other.
    std::vector<std::unique_ptr<CMidiEvent>> output;
    std::vector<std::unique_ptr<CMidiEvent>> groups[kChannels];
    // Which note of the song each note in the groups is a piece of, and
    // whether some piece of it was kept.
    struct Origin {
        int channel;
        int key;
        bool sounds;  // it lasts: a note on and off at one tick sounds nothing
        bool kept;
    };
    std::vector<Origin> origins;
    std::unordered_map<const CMidiEvent*, size_t> originOf;
    auto keep = [&](std::unique_ptr<CMidiEvent> note) {
        if (auto it = originOf.find(note.get()); it != originOf.end()) origins[it->second].kept = true;
        output.push_back(std::move(note));
    };
    auto flush = [&](std::vector<std::unique_ptr<CMidiEvent>>& group) {
        while (!group.empty()) {
            if (group.size() == 1) {
                keep(std::move(group.front()));
                group.clear();
                break;
            }
            size_t p = 0;
            for (size_t i = 1; i < group.size(); ++i)
                if (start(group[i].get()) < start(group[p].get())) p = i;
            size_t q = p == 0 ? 1 : 0;
            for (size_t i = 0; i < group.size(); ++i)
                if (i != p && start(group[i].get()) < start(group[q].get())) q = i;
            CMidiEvent* pe = group[p].get();
            CMidiEvent* qe = group[q].get();
            const int64_t qStart = start(qe);
            if (end(pe) <= end(qe)) {
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
            } else {
                auto rest = std::make_unique<CMidiEvent>(*pe);
                if (auto it = originOf.find(pe); it != originOf.end()) originOf[rest.get()] = it->second;
                int64_t latest = end(qe);
                std::unique_ptr<CMidiEvent> note = std::move(group[p]);
                group.erase(group.begin() + static_cast<std::ptrdiff_t>(p));
                note->SetEndTick(static_cast<uint32_t>(qStart + kGap));
                if (end(note.get()) - start(note.get()) > kGap) keep(std::move(note));
                for (size_t i = 0; i < group.size(); ++i)
                    if (i != p) latest = std::max(latest, end(group[i].get()));
                // The rest of the long note follows once the others ended;
                // it only ever moves later, so the group always shrinks.
                if (latest < end(rest.get()) && latest > start(rest.get())) {
                    rest->SetTick(static_cast<uint32_t>(latest));
                    group.push_back(std::move(rest));
                }
            }
        }
    };

    for (CMidiEvent* e : m_doc.m_events.List()) {
        std::unique_ptr<CMidiEvent> owned(e);
        if (!isNote(e)) {
            output.push_back(std::move(owned));
            continue;
        }
        auto& group = groups[ChannelOf(*e)];
        if (!group.empty()) {
            int64_t latest = 0;
            for (const auto& n : group) latest = std::max(latest, end(n.get()));
            if (start(e) > latest - kGap) flush(group);
        }
        originOf[e] = origins.size();
        origins.push_back({ChannelOf(*e), e->GetByte(1), end(e) > start(e), false});
        group.push_back(std::move(owned));
    }
    m_doc.m_events.List().clear();
    for (auto& group : groups) flush(group);
    if (lost) {
        for (const Origin& o : origins) {
            if (o.kept || !o.sounds) continue;
            (*lost)[o.channel].Add(o.key);
        }
    }

    std::stable_sort(output.begin(), output.end(),
                     [](const std::unique_ptr<CMidiEvent>& a, const std::unique_ptr<CMidiEvent>& b) {
                         return a->m_tick < b->m_tick;
                     });
    for (auto& e : output) {
        m_doc.m_events.List().push_back(e.get());
        e.release();
    }
    return 1;
}

// ---- the ZR-1 song file ----

int CSongImport::ReadZR1File(const std::string& path)
{
    std::vector<uint8_t> file;
    if (!platform::ReadFileBytes(path, file, kMaxSongFileBytes)) return 0;
    return ReadZR1Image(file.data(), file.size());
}

namespace {

// The time of the ZR-1 image's steps in the song's ticks. A step lasts
// 5000 (t + 1) / 8739 ms at tempo word t (1.7478 steps a millisecond at
// word 0). The song takes the image's tempo as a whole number of quarter
// notes a minute: 48 steps a quarter note with the load factor 2, or twice
// that tempo with 24 steps a quarter note with the factor 1 (the same music
// in notes of twice the length). Every time is the step's time at the
// image's own tempo, counted in ticks of 480 a quarter note at the song's
// whole tempo: ten ticks a step with the factor 2, twenty with 1, corrected
// by the rounding of the tempo, so that the song lasts what the image lasts
// however long it is, and no step code is cut short.
class CZr1StepTime {
public:
    CZr1StepTime(unsigned tempoWord, int factor)
        : m_stepScale(uint64_t{tempoWord} + 1),
          m_tempo(std::max(1, static_cast<int>(8739.0 / (tempoWord + 1) / (2.0 * factor) + 0.5)))
    {
    }
    int Tempo() const { return m_tempo; }
    // ms of `steps` = steps x 5000 (t + 1) / 8739; a tick lasts
    // 60000 / (tempo x 480) = 125 / tempo ms.
    uint64_t Ticks(uint64_t steps) const
    {
        return (steps * 40 * m_stepScale * static_cast<uint64_t>(m_tempo) + kWordScale / 2) / kWordScale;
    }

private:
    static constexpr uint64_t kWordScale = 8739;
    uint64_t m_stepScale;
    int m_tempo;
};

} // namespace

int CSongImport::ReadZR1Image(const uint8_t* data, size_t size)
{
    if (ZrMode() != chip::kZr1 || !data) return 0;
    const int option = m_doc.m_zr1LoadTempoOption;
    if (option <= 0) return 0;
    constexpr size_t kSongStart = 84;
    if (size < kSongStart) return 0;

    static const int kKey[16] = {0, 0, 1, 2, 0, 3, 4, 5, 0, 6, 7, 8, 0, 9, 10, 11};
    static const int kNoteSteps[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
    static const int kRestSteps[16] = {3, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 1, 16, 24, 36, 48};
    static const int kGateShort[8] = {1, 2, 3, 5, 7, 8, 11, 17};
    // A long gate of code 7 holds its note into the channel's next word (56
    // steps, as the image's writer counts it): that word, up to 56 steps
    // later, goes on with the note instead of striking it again.
    static const int kGateLong[8] = {15, 23, 29, 32, 35, 41, 47, 56};

    try {
        CVoiceLibrary* library = App().GetVoiceLibrary();
        for (int v = 0; v < 8; ++v) {
            uint8_t record[CFmVoiceBank::kVoiceSize] = {};
            if (library) std::memcpy(record, library->GetZR1Voice(0, 0), sizeof record);
            std::memcpy(record + CFmVoiceBank::kWordOffset, data + 2 + 8 * v, 8);
            m_doc.AssignZr1Voice(v, 0, v, record);
        }
        const uint16_t channelVoices = Be16(data + 66);
        for (int c = 0; c < 4; ++c) m_doc.SetChannelVamIndex(c, (channelVoices >> (4 * c)) & 7);
        const CZr1StepTime time(Be16(data + 68), option);
        m_doc.SetTempo(time.Tempo());

        // Steps are counted from the song's start, and each time becomes
        // ticks from there, so that no rounding adds up.
        uint64_t step = 0;
        int modulation[4] = {};
        auto add = [&](uint64_t fromStep, uint64_t toStep, std::initializer_list<uint8_t> bytes, int mark) {
            const uint64_t from = time.Ticks(fromStep);
            const uint64_t to = toStep ? time.Ticks(toStep) : 0;
            if (to > kMaxTick) throw SmfReadFailure{};
            const std::vector<uint8_t> b(bytes);
            auto event = std::make_unique<CMidiEvent>(static_cast<uint32_t>(from), static_cast<uint32_t>(to),
                                                      static_cast<uint32_t>(b.size()), b.data(), mark);
            m_doc.m_events.List().push_back(event.get());
            event.release();
        };
        size_t pos = kSongStart;
        for (; size - pos >= 2; pos += 2) {
            if (time.Ticks(step) > kMaxTick) return 0;
            const unsigned w = Be16(data + pos);
            if (w == 0) continue;
            const int c = (w >> 8) & 3;
            const int d = (w >> 3) & 15;
            if ((w & 0xFC00) == 0x3000) {
                if (w & 0x80) {
                    const int voice = static_cast<int>(w & 7);
                    add(step, 0, {static_cast<uint8_t>(0xC0 + c), static_cast<uint8_t>(m_doc.m_vam.GetProgram(voice))}, 0);
                }
                step += static_cast<uint64_t>(kRestSteps[d]);
                continue;
            }
            const int k = (w >> 10) & 15;
            const int octave = static_cast<int>(w >> 14);
            const int g = static_cast<int>(w & 7);
            const int m = (w >> 7) & 1;
            const int key = kKey[k] + 12 * octave + 37;
            const uint64_t end = step + static_cast<uint64_t>(d < 11 ? kGateShort[g] : kGateLong[g]);
            if (m != modulation[c]) {
                add(step, end, {static_cast<uint8_t>(0xB0 + c), 1, static_cast<uint8_t>(m ? 127 : 0)}, 0);
                modulation[c] = m;
            }
            if (k != 8 && k != 12) {
                const uint8_t velocity = k == 0 ? 0xFF : 100;
                add(step, end, {static_cast<uint8_t>(0x90 + c), static_cast<uint8_t>(key), velocity},
                    d >= 11 && g == 7 ? -1 : 0);
            }
            step += static_cast<uint64_t>(kNoteSteps[d]);
        }
        // An odd byte after the last whole word is a read past the end.
        if (pos != size) return 0;

        MergeZr1Ties();
        m_doc.ValidateMidiList(0);
        for (int ch = 0; ch < m_doc.m_usableChannels; ++ch) m_doc.SetChannelVolume(ch, 127);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CSongImport::MergeZr1Ties()
{
    auto isNote = [](const CMidiEvent* e) { return IsNoteOnEvent(*e); };
    for (;;) {
        bool merged = false;
        std::vector<CMidiEvent*> kept;
        // Per channel the kept events that may still reach a later note.
        std::vector<CMidiEvent*> open[kChannels];
        for (CMidiEvent* r : m_doc.m_events.List()) {
            if (!isNote(r)) {
                kept.push_back(r);
                if (r->GetByte(0) < 0xF0) open[ChannelOf(*r)].push_back(r);
                continue;
            }
            auto& channel = open[ChannelOf(*r)];
            if (r->GetByte(2) == 0xFF) {
                for (CMidiEvent* s : channel)
                    if (s->GetEndTick() > r->m_tick) s->SetEndTick(r->m_tick + 10);
                delete r;
                continue;
            }
            channel.erase(std::remove_if(channel.begin(), channel.end(),
                                         [&](const CMidiEvent* s) { return s->GetEndTick() < r->m_tick; }),
                          channel.end());
            bool taken = false;
            for (CMidiEvent* s : channel) {
                const bool reaches = s->GetMarkKind() == -1 || s->GetEndTick() > r->m_tick;
                if (!reaches) continue;
                if (isNote(s) && s->GetByte(1) == r->GetByte(1)) {
                    s->SetEndTick(r->GetEndTick());
                    s->SetMarkKind(r->GetMarkKind());
                    taken = true;
                    break;
                }
                s->SetEndTick(r->m_tick + 10);
            }
            if (taken) {
                delete r;
                merged = true;
                continue;
            }
            kept.push_back(r);
            channel.push_back(r);
        }
        m_doc.m_events.List().clear();
        m_doc.m_events.List().insert(m_doc.m_events.List().end(), kept.begin(), kept.end());
        if (!merged) break;
    }
    for (CMidiEvent* e : m_doc.m_events.List())
        if (e->GetMarkKind() == -1) e->SetMarkKind(0);
    return 1;
}
