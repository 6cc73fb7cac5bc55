/*
 * Compiles score track 0 of an image in passes that must run in order. The chunk walk notes where
 * the sequence lies and collects points, parts and setup voices. The part filter may then replace
 * the points, and the scan turns their byte offsets into times. Octave placement relies on the
 * voices found by both, and note conversion writes the words. The overrides at the end keep one
 * clock per chip channel, counted in steps, and decide which words are written. Failures are
 * thrown as Failure and become return codes in Parse.
 */
#include "formats/orva_event_reader_ex.h"

#include <algorithm>
#include <cstring>

#include "core/chunks/orva_chunk.h"

namespace {
constexpr uint32_t kChunkMMMD = sq::MakeChunkId('M', 'M', 'M', 'D');
constexpr uint32_t kChunkMtsq = sq::MakeChunkId('M', 't', 's', 'q');
constexpr uint32_t kChunkMspI = sq::MakeChunkId('M', 's', 'p', 'I');
constexpr uint32_t kChunkMtsu = sq::MakeChunkId('M', 't', 's', 'u');
}

int COrvaEventReaderEx::SetPartMarkFilter(const char* text)
{
    if (!text) {
        m_filterOn = false;
        return 1;
    }
    if (text[0] != 'P') return 0;
    const char letter = text[1];
    // strchr also matches the terminating zero, so a bare "P" has to be ruled out first. The
    // accepted letters keep the later index letter - 'A' between 0 and 57, inside m_parts.
    if ((letter >= 'a' && letter <= 'z') || (letter != '\0' && std::strchr("ABEIKRS", letter))) {
        m_filter[0] = 'P';
        m_filter[1] = letter;
        m_filterOn = true;
    }
    return 1;
}

int COrvaEventReaderEx::Parse()
{
    if (!m_host || !m_sink) return kOrvaErrConvert;
    ResetRun();
    // One reader can run several times, so points, parts and voices of the previous song are
    // cleared here. The part filter is left as it was set.
    m_start = Point{};
    m_stop = Point{};
    for (Part& p : m_parts) p = Part{};
    for (SetupVoice& v : m_setupVoices) v = SetupVoice{};
    m_notesDropped = false;
    try {
        CheckChecksum();
        WalkChunks();
        ApplyPartFilter();
        // The scan must follow the filter, because it gives times to whichever points the filter
        // left. Without a sequence no point gets a time, and HasStart and HasStop stay false.
        if (m_tracks[0].sequenceSize > 0) ScanTrack(0);
        ReadChannelSettings();
        PlaceOctaves();
        if (!m_tempoFound) m_tempoCode = 30;
        WriteImageHead();
        ConvertNotes();
    } catch (const Failure& failure) {
        // A refusing sink is reported as a positive result that still carries the dropped-notes
        // flag. Any other failure returns its code alone.
        if (failure.code != kOrvaErrSinkRefused) return failure.code;
        return (m_notesDropped ? 1 : 0) + 2;
    }
    return m_notesDropped ? 1 : 0;
}

void COrvaEventReaderEx::WalkChunks()
{
    SeekTo(0);
    uint32_t id = 0;
    uint32_t size = 0;
    ReadChunkHeader(id, size);
    if (id != kChunkMMMD) Fail(kOrvaErrConvert);
    // The size field leaves out the 8 header bytes. A size of 100 gives end 108, the loop stops at
    // 106, and the two checksum bytes bring the position to 108 exactly.
    const int64_t end = int64_t(size) + 8;
    while (m_position + 2 < end) {
        ReadChunkHeader(id, size);
        // The low byte of the id is the track number and indexes m_tracks, so it is checked
        // against m_trackCount before use.
        if (!IsScoreTrackId(id) || int(id & 0xFF) >= m_trackCount) {
            Skip(size);
            continue;
        }
        const int64_t trackEnd = m_position + size;
        uint8_t fields[6];
        ReadBytes(fields, sizeof fields);
        if (fields[0] != 0) Fail(kOrvaErrFormatType);
        if (fields[1] != 0) Fail(kOrvaErrSequenceType);
        Track& t = m_tracks[id & 0xFF];
        t.timebaseD = TimebaseMs(fields[2]);
        t.timebaseG = TimebaseMs(fields[3]);
        if (t.timebaseD == 0 || t.timebaseG == 0) Fail(kOrvaErrTimebase);
        t.status[0] = fields[4];
        t.status[1] = fields[5];
        while (m_position < trackEnd) {
            uint32_t subId = 0;
            uint32_t subSize = 0;
            ReadChunkHeader(subId, subSize);
            const int64_t bodyEnd = m_position + subSize;
            if (subId == kChunkMtsq) {
                t.sequenceOffset = m_position;
                t.sequenceSize = subSize;
            } else if (subId == kChunkMspI) {
                ReadSeekInfo(subSize);
            } else if (subId == kChunkMtsu) {
                ReadSetup(subSize);
            }
            // Moves to the end of the body however much of it was read, which also passes over
            // unknown chunks and a sequence that was only noted.
            SeekTo(bodyEnd);
        }
    }
    uint8_t checksum[2];
    ReadBytes(checksum, sizeof checksum);
    // Chunk sizes that do not add up show here: a last child ending one byte late leaves the
    // position one past the end.
    if (m_position != end) Fail(kOrvaErrChunkEnd);
}

// Items "st:" offset ",", "sp:" offset ",", "P" letter ":" start end ",".
void COrvaEventReaderEx::ReadSeekInfo(uint32_t size)
{
    const int64_t end = m_position + size;
    while (end - m_position >= 3) {
        const int64_t room = end - m_position;
        uint8_t tag[3];
        ReadBytes(tag, 3);
        // The room is measured before the tag, so 7 is the tag plus one 4-byte offset, and 11
        // below is the tag plus two. A shorter item is passed over.
        if (tag[0] == 's' && (tag[1] == 't' || tag[1] == 'p') && room >= 7) {
            Point& p = tag[1] == 't' ? m_start : m_stop;
            p.offset = ReadDwordBE();
            p.present = true;
        } else if (tag[0] == 'P' && tag[1] >= 'A' && tag[1] <= 'z' && room >= 11) {
            Part& p = m_parts[tag[1] - 'A'];
            p.start = ReadDwordBE();
            p.end = ReadDwordBE();
            p.startPresent = true;
            p.endPresent = true;
        }
        // Skips to the comma that ends the item, known or not. Offsets were read whole before
        // this, so a comma value inside them does not end the item early.
        while (m_position < end)
            if (ReadByte() == ',') break;
    }
}

// Exclusive messages FF F0 L ...; every other byte is passed over.
void COrvaEventReaderEx::ReadSetup(uint32_t size)
{
    const int64_t end = m_position + size;
    // The length is a single byte, so the longest message fits exactly.
    uint8_t message[255];
    while (m_position < end) {
        if (ReadByte() != 0xFF) continue;
        if (ReadByte() != 0xF0) continue;
        const uint8_t length = ReadByte();
        ReadBytes(message, length);
        ReadSetupMessage(message, length);
    }
}

// 43 02 80 T: the tempo code; 43 02 f (0..7) bank program byte12 bytes0-11:
// setup voice f, unless it is already there.
void COrvaEventReaderEx::ReadSetupMessage(const uint8_t* m, int length)
{
    if (length < 3 || m[0] != 0x43 || m[1] != 0x02) return;
    const uint8_t f = m[2];
    if (f == 0x80) {
        if (length < 4) Fail(kOrvaErrExclusive);
        // The last tempo message wins, whereas for voices below the first one is kept.
        m_tempoCode = m[3];
        m_tempoFound = true;
    } else if (f < kSetupVoices) {
        // Three leading bytes, then bank, program, byte 12 and twelve record bytes, 18 in all. The
        // length is checked even when the voice is already there.
        if (length < 3 + 15) Fail(kOrvaErrExclusive);
        SetupVoice& v = m_setupVoices[f];
        // The setup chunk is read before the sequence is scanned, so its voices take precedence
        // over those in the sequence's exclusive messages.
        if (v.present) return;
        v.present = true;
        v.bank = m[3];
        v.program = m[4];
        v.record[12] = m[5];
        std::memcpy(v.record, m + 6, 12);
    }
}

void COrvaEventReaderEx::ApplyPartFilter()
{
    if (!m_filterOn) return;
    const Part& p = m_parts[m_filter[1] - 'A'];
    if (p.startPresent && p.endPresent) {
        // The new points have offsets but no times yet; the scan fills them in.
        m_start = Point{true, p.start, false, 0};
        m_stop = Point{true, p.end, false, 0};
    } else {
        // A part the file does not mark clears the file's own points too, so the whole song is
        // compiled.
        m_start = Point{};
        m_stop = Point{};
    }
}

void COrvaEventReaderEx::BeforeScanEvent(int track, int64_t position, int64_t timeMs)
{
    const int64_t sequence = m_tracks[track].sequenceOffset;
    for (Point* p : {&m_start, &m_stop}) {
        // A point takes the time of the first event at or after its offset: with events at 18 and
        // 22, offset 20 gets the time of the one at 22. An offset beyond the last event never gets
        // a time and has no effect.
        if (p->present && !p->timeFound && position >= sequence + p->offset) {
            p->timeMs = timeMs;
            p->timeFound = true;
        }
    }
}

bool COrvaEventReaderEx::CountsForRange(int64_t timeMs, uint32_t gate) const
{
    if (gate == 0) return false;
    if (HasStart() && timeMs < m_start.timeMs) return false;
    if (HasStop() && timeMs >= m_stop.timeMs) return false;
    return true;
}

bool COrvaEventReaderEx::AcceptNote(const Channel& channel, int pitch, int64_t timeMs)
{
    // The section includes its start and excludes its stop. This test comes before the pitch test
    // so that notes outside the section do not count as dropped.
    if (HasStart() && timeMs < m_start.timeMs) return false;
    if (HasStop() && timeMs >= m_stop.timeMs) return false;
    if (pitch < channel.lowestPlayable || pitch > channel.highestPlayable) {
        m_notesDropped = true;
        NoteOutside(channel, pitch, timeMs);
        return false;
    }
    return true;
}

void COrvaEventReaderEx::PlaceOctaves()
{
    for (int i = 0; i < m_channelCount; ++i) {
        Channel& c = m_channels[i];
        const SetupVoice* setup = nullptr;
        for (const SetupVoice& v : m_setupVoices) {
            if (v.present && v.bank == c.bank && v.program == c.program) {
                setup = &v;
                break;
            }
        }
        if (setup) {
            std::memcpy(c.voice, setup->record, kVoiceRecordSize);
        } else {
            const uint8_t* record = nullptr;
            if (!m_host->GetVoice(c.program, c.bank, &record) || !record) Fail(kOrvaErrConvert);
            std::memcpy(c.voice, record, kVoiceRecordSize);
        }

        // Blocks of twelve counted from 80: notes from 104 to 127 lie in blocks 2 and 3.
        const int lo = (c.lowest - 80) / 12;
        const int hi = (c.highest - 80) / 12;
        // Byte 12 holds the base octave in its low two bits and one permission bit per octave in
        // its high four. 0x61 means base 1 with octaves 1 and 2 allowed.
        const int base = c.voice[12] & 3;
        const int mask = c.voice[12] >> 4;
        // Nearest octave first, upward before downward. Base 1 gives 1, 2, 0, 3, and the values
        // outside 0 to 3 are discarded by allowed before the shift.
        const int order[7] = {base, base + 1, base - 1, base + 2, base - 2, base + 3, base - 3};
        const auto allowed = [mask](int e) { return e >= 0 && e <= 3 && (mask & (1 << e)); };
        int chosen = -1;
        // The first window that holds the notes or that they cover ...
        for (int e : order) {
            if (!allowed(e)) continue;
            // Octave e plays blocks e + 2 to e + 4. Notes in blocks 3 to 5 with base 0 fail at e =
            // 0 and fit at e = 1, if allowed.
            if ((lo >= e + 2 && hi <= e + 4) || (lo <= e + 2 && hi >= e + 4)) {
                chosen = e;
                break;
            }
        }
        // ... else the first that overlaps them by two blocks, one, none.
        for (int want = 2; chosen < 0 && want >= 0; --want) {
            for (int e : order) {
                if (!allowed(e)) continue;
                const int overlap = std::max(0, std::min(hi, e + 4) - std::max(lo, e + 2) + 1);
                if (overlap == want) {
                    chosen = e;
                    break;
                }
            }
        }
        // A voice that allows no octave at all plays in its base octave.
        if (chosen < 0) chosen = base;
        PlaceOctave(c, chosen);
    }
}

void COrvaEventReaderEx::FirstCall(int chip, int64_t h)
{
    // Even like every other step, so that time always moves in whole steps
    // of the tables.
    const int64_t t = HasStart() ? Steps(m_start.timeMs) & ~int64_t(1) : 0;
    // A note right at the start needs no lead-in. Otherwise the clock begins at t with a note that
    // has already ended there.
    if (h == t) return;
    ChipChannel& c = m_chips[chip];
    c.time = t;
    c.noteEnd = t;
    c.modulation = false;
    c.state = kStateSounding;
    c.noteByte = uint8_t(chip);
    m_lastChip = chip;
}

int64_t COrvaEventReaderEx::FlushTarget()
{
    if (m_channelCount == 0) return -1;
    if (HasStop()) {
        const int64_t stop = Steps(m_stop.timeMs);
        for (int i = 0; i < m_channelCount; ++i) {
            ChipChannel& c = m_chips[i];
            // Notes still sounding are cut at the stop point so that they do not run past the
            // section.
            if (c.state != kStateOff && c.noteEnd > stop) c.noteEnd = stop;
        }
        return stop & ~int64_t(1);
    }
    int64_t latest = m_chips[0].noteEnd;
    for (int i = 0; i < m_channelCount; ++i)
        if (m_chips[i].state != kStateOff) latest = std::max(latest, m_chips[i].noteEnd);
    return latest & ~int64_t(1);
}

void COrvaEventReaderEx::AfterNote(int chip, int64_t timeMs, int64_t gateMs, int64_t h, uint8_t noteByte, bool tie)
{
    ChipChannel& c = m_chips[chip];
    const bool was = c.modulation;
    if (m_channels[chip].modulation > 63) {
        c.modulation = true;
        // A tie writes no new note, so a change of modulation is marked to make EmitWord write a
        // word even while the note still sounds.
        if (tie && !was) c.modulationMark = true;
    } else {
        c.modulation = false;
        if (tie && was) c.modulationMark = true;
    }
    if (!tie) {
        c.time = h;
        c.noteEnd = Steps(timeMs + gateMs);
        // No word covers this note yet, so the silent test in EmitWord fails for any newTime from
        // h on.
        c.soundedUntil = h;
        // A gate that rounds to zero steps leaves the previous note byte and state in place.
        if (c.time != c.noteEnd) {
            c.noteByte = noteByte;
            c.state = kStateNew;
        }
    }
    m_lastChip = chip;
}

void COrvaEventReaderEx::EmitWord(int chip, int len, int gate, int64_t newTime, bool winner)
{
    ChipChannel& c = m_chips[chip];
    const StepChoice& s = Table().cell[len / 2][gate];
    if (gate > 0) {
        const int64_t gateEnd = c.time + GateSteps(s.duration, s.gate);
        // A note that sounds on past the common time needs no new word.
        const bool silent = !winner && s.more != 0 && !c.modulationMark && newTime < c.soundedUntil &&
                            newTime < gateEnd;
        if (!silent) {
            c.modulationMark = false;
            // Modulation in bit 7, duration from bit 3, gate below: duration 5 and gate 2 with
            // modulation give 0xAA.
            WriteWord(c.noteByte, uint8_t((c.modulation ? 0x80 : 0) | (s.duration << 3) | s.gate));
            c.soundedUntil = gateEnd;
        }
    } else if (len > 0) {
        WriteWord(uint8_t(0x30 | chip), uint8_t(s.duration << 3));
    }
    if (s.more != 0)
        c.state = kStateSounding;
    else
        c.state = c.target >= c.noteEnd ? kStateOff : kStateSounding;
    // The clock advances by the duration the table chose, not by len, and also when the word was
    // left out.
    if (len > 0) c.time += DurationSteps(s.duration);
}
