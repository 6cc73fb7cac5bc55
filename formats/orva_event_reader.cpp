/*
 * Converts an ORVA image into a stream of note words. Parse verifies the checksum, walks the
 * chunks to note where each score track's sequence lies, scans those sequences, and then settles
 * the voices and octaves before it writes the head and the notes. Octaves depend on the channels'
 * note ranges and the custom voices, so they cannot be placed before the scan. A fault met on the
 * way is thrown as a Failure, whose code Parse returns. The last methods keep the running time and
 * state of the chip channels while words are written.
 */
#include "formats/orva_event_reader.h"

#include <algorithm>
#include <cstring>

#include "core/chunks/orva_chunk.h"

namespace {
constexpr uint32_t kChunkMtsq = sq::MakeChunkId('M', 't', 's', 'q');
}

int COrvaEventReader::Parse()
{
    if (!m_host || !m_sink) return kOrvaErrConvert;
    ResetRun();
    for (CustomVoice& v : m_customVoices) v = CustomVoice{};
    m_customVoiceCount = 0;
    try {
        CheckChecksum();
        WalkChunks();
        for (int track = 0; track < kTracks; ++track)
            if (m_tracks[track].sequenceSize > 0) ScanTrack(track);
        ReadChannelSettings();
        PlaceOctaves();
        // Without a tempo message, code 30 stands in; it must be set before the head is written.
        if (!m_tempoFound) m_tempoCode = 30;
        WriteImageHead();
        ConvertNotes();
    } catch (const Failure& failure) {
        return failure.code;
    }
    return 0;
}

void COrvaEventReader::WalkChunks()
{
    SeekTo(0);
    uint32_t id = 0;
    uint32_t size = 0;
    ReadChunkHeader(id, size);
    // The 8 bytes are the outer chunk's id and size. The sum is made in 64 bits so that a huge
    // size cannot wrap round.
    const int64_t end = int64_t(m_mmmdSize) + 8;
    // The last two bytes are the checksum, so there are chunks to read only if something lies
    // before them.
    if (m_position + 2 < end) {
        for (;;) {
            ReadChunkHeader(id, size);
            if (!IsScoreTrackId(id)) {
                Skip(size);
                continue;
            }
            const int number = int(id & 0xFF);
            if (number >= kTracks) {
                // No track record for it: passed over like any chunk that
                // is not read, keeping the other tracks intact.
                Skip(size);
                if (m_position + 2 >= end) break;
                continue;
            }
            uint8_t fields[6];
            ReadBytes(fields, sizeof fields);
            if (fields[0] != 0) Fail(kOrvaErrFormatType);
            if (fields[1] != 0) Fail(kOrvaErrSequenceType);
            Track& t = m_tracks[number];
            t.timebaseD = TimebaseMs(fields[2]);
            t.timebaseG = TimebaseMs(fields[3]);
            if (t.timebaseD == 0 || t.timebaseG == 0) Fail(kOrvaErrTimebase);
            t.status[0] = fields[4];
            t.status[1] = fields[5];
            // Subchunks ahead of "Mtsq" are passed over. The walk returns to the outer level right
            // after it, so "Mtsq" has to be the last subchunk of its track.
            for (;;) {
                uint32_t subId = 0;
                uint32_t subSize = 0;
                ReadChunkHeader(subId, subSize);
                if (subId == kChunkMtsq) {
                    t.sequenceOffset = m_position;
                    t.sequenceSize = subSize;
                    Skip(subSize);
                    break;
                }
                Skip(subSize);
            }
            if (m_position + 2 >= end) break;
        }
    }
    uint8_t checksum[2];
    ReadBytes(checksum, sizeof checksum);
    // The chunks must fill the file exactly: with a size of 100 the end is 108, and the last chunk
    // has to stop at 106.
    if (m_position != end) Fail(kOrvaErrChunkEnd);
}

// Finds the record of a program, or with add set takes the next free one, cleared. The result is
// null when the program is unknown and add is false, or when all records are taken.
COrvaEventReader::CustomVoice* COrvaEventReader::FindCustomVoice(int program, bool add)
{
    for (int i = 0; i < m_customVoiceCount; ++i)
        if (m_customVoices[i].program == program) return &m_customVoices[i];
    if (!add || m_customVoiceCount == kCustomVoices) return nullptr;
    CustomVoice& v = m_customVoices[m_customVoiceCount++];
    v = CustomVoice{};
    v.program = program;
    return &v;
}

// The model-1 messages 43 01 ...: pieces of custom voices and the tempo.
void COrvaEventReader::ScanExclusive(const Event& event)
{
    const uint8_t* m = event.data;
    const int length = event.length;
    if (length < 2 || m[0] != 0x43 || m[1] != 0x01) return;
    int i = 2;
    const auto need = [&](int n) {
        if (n > length - i) Fail(kOrvaErrExclusive);
    };
    for (;;) {
        // A message that runs out before its 0xF7 fails here instead of being read past its
        // length.
        need(1);
        if (m[i] == 0xF7) break;
        need(2);
        const uint8_t e = m[i];
        const uint8_t f = m[i + 1];
        i += 2;
        // A voice arrives in pieces at offsets 0, 4 and 8 with four bytes each, and at 12 with
        // one. For example 05 04 and four bytes fill bytes 4 to 7 of program 5's record.
        if (e < 0x80 && (f == 0 || f == 4 || f == 8 || f == 12)) {
            const int n = f == 12 ? 1 : 4;
            need(n);
            if (CustomVoice* v = FindCustomVoice(e, true)) std::memcpy(v->record + f, m + i, size_t(n));
            // The bytes are consumed even when no record was free, so that the next piece is still
            // found.
            i += n;
        } else if (e == 0x80 && f == 0x31) {
            need(1);
            m_tempoCode = m[i++];
            m_tempoFound = true;
        } else {
            break;
        }
    }
}

void COrvaEventReader::PlaceOctaves()
{
    for (int i = 0; i < m_channelCount; ++i) {
        Channel& c = m_channels[i];
        // The note named is the highest unless only the lowest is out of reach.
        const auto outside = [&] {
            if (c.lowest < 104 && c.highest <= 174) NoteOutside(c, c.lowest, c.lowestMs);
            else NoteOutside(c, c.highest, c.highestMs);
            Fail(kOrvaErrNoteRange);
        };
        // Within these limits the octave numbers below run from (104 - 80) / 12 = 2 to (174 - 80)
        // / 12 = 7.
        if (c.lowest < 104 || c.highest > 174) outside();
        const int hi = (c.highest - 80) / 12;
        const int lo = (c.lowest - 80) / 12;
        if (hi - lo > 2) outside();

        // A custom voice from the file takes precedence over the host's voice for the same
        // program.
        if (const CustomVoice* v = FindCustomVoice(c.program, false)) {
            std::memcpy(c.voice, v->record, kVoiceRecordSize);
        } else {
            const uint8_t* record = nullptr;
            if (!m_host->GetVoice(c.program, c.bank, &record) || !record) Fail(kOrvaErrConvert);
            std::memcpy(c.voice, record, kVoiceRecordSize);
        }
        const int base = c.voice[12] & 3;
        const int mask = c.voice[12] >> 4;
        // The voice's own octave setting is tried first, then its neighbours by distance, the
        // higher before the lower. A base of 1 gives 1, 2, 0, 3; values outside 0 to 3 are passed
        // over.
        const int order[7] = {base, base + 1, base - 1, base + 2, base - 2, base + 3, base - 3};
        bool placed = false;
        for (int e : order) {
            if (e < 0 || e > 3 || !(mask & (1 << e))) continue;
            // Setting e reaches octaves e + 2 to e + 4, so e = 1 holds notes 116 to 151.
            if (lo >= e + 2 && e + 4 >= hi) {
                PlaceOctave(c, e);
                placed = true;
                break;
            }
        }
        if (!placed) outside();
    }
}

void COrvaEventReader::FirstCall(int chip, int64_t h)
{
    // A first note at step 0 has no silence before it, so there is nothing to prepare.
    if (h <= 0) return;
    ChipChannel& c = m_chips[chip];
    c.time = 0;
    c.noteEnd = 0;
    c.modulation = false;
    c.state = kStateSounding;
    c.noteByte = uint8_t(chip);
    m_lastChip = chip;
}

int64_t COrvaEventReader::FlushTarget()
{
    if (m_channelCount == 0) return -1;
    int64_t latest = m_chips[0].noteEnd;
    for (int i = 0; i < m_channelCount; ++i)
        if (m_chips[i].state != kStateOff) latest = std::max(latest, m_chips[i].noteEnd);
    // Gives the next even step strictly after the latest end: 5 becomes 6, and 6 becomes 8.
    return (latest + 2) & ~int64_t(1);
}

void COrvaEventReader::AfterNote(int chip, int64_t timeMs, int64_t gateMs, int64_t h, uint8_t noteByte, bool tie)
{
    ChipChannel& c = m_chips[chip];
    c.modulation = m_channels[chip].modulation > 63;
    // A tied note leaves time, end and state alone, so the note already running goes on.
    if (!tie) {
        c.time = h;
        c.noteEnd = Steps(timeMs + gateMs);
        // A note too short to fill a step has equal start and end; it keeps the former note byte
        // and state.
        if (c.time != c.noteEnd) {
            c.noteByte = noteByte;
            c.state = kStateNew;
        }
    }
    m_lastChip = chip;
}

void COrvaEventReader::EmitWord(int chip, int len, int gate, int64_t newTime, bool winner)
{
    (void)newTime;
    (void)winner;
    ChipChannel& c = m_chips[chip];
    // Lengths are looked up in units of two steps, and the cell says which duration and gate codes
    // to write and whether more must follow.
    const StepChoice& s = Table().cell[len / 2][gate];
    // A gate makes a note word: modulation in bit 7, the duration from bit 3 and the gate below,
    // so duration 2 and gate 5 with modulation give 0x95. Without a gate a word carrying just the
    // duration is written, and nothing at all for length 0.
    if (gate > 0)
        WriteWord(c.noteByte, uint8_t((c.modulation ? 0x80 : 0) | (s.duration << 3) | s.gate));
    else if (len > 0)
        WriteWord(uint8_t(0x30 | chip), uint8_t(s.duration << 3));
    c.state = s.more ? kStateSounding : kStateOff;
    // Time moves by the duration actually written, not by len, so a remainder is left for a later
    // word.
    if (len > 0) c.time += DurationSteps(s.duration);
}
