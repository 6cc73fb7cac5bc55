/*
 * Turns an ORVA image, read through a host, into a ZR-1 song image handed to a sink, using steps
 * shared by readers that supply their own step table and hooks. The work runs in passes over the
 * same event sequences: the checksum, a scan that lists the channels with notes, a pass that
 * collects settings and pitch ranges, and a last pass that schedules the notes. Channels, chip
 * channels and the stream position are shared state, so the channel list must be complete and each
 * channel's octave placed before the head or a note is written. Notes from several tracks are
 * merged in time order, and the scheduler lets the channels catch up to each note in words taken
 * from the step table. Errors leave through Fail, and the code after such a call relies on it not
 * coming back.
 */
#include "formats/orva_reader_base.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "formats/orva_crc.h"
#include "core/voices/zr1_loudness.h"

namespace {

// ---- tables, written as runs: "from-to:value" or "column:value" ----

// Parses a number at p and moves p past it.
int TakeNumber(const char*& p)
{
    // Without a digit at p the result is 0 and p stays where it is, so callers step over the
    // separators themselves.
    int v = 0;
    while (*p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return v;
}

// Calls apply(from, to, p) for each run "from-to:..." or "from:..." of a
// table text, with p just past the ':'; apply reads the run's values.
template <class Apply>
void ForEachRun(const char* p, Apply apply)
{
    while (*p) {
        while (*p == ' ') ++p;
        // Trailing spaces would otherwise be taken for one more run.
        if (!*p) break;
        const int from = TakeNumber(p);
        int to = from;
        if (*p == '-') {
            ++p;
            to = TakeNumber(p);
        }
        // The character is skipped unchecked, so the texts must be well formed: "9-10:0/7/1" gives
        // from 9, to 10 and p at "0/7/1". The callback must leave p just behind its values.
        ++p;  // ':'
        apply(from, to, p);
    }
}

// Fills rows `rowFrom`..`rowTo` of a step table from runs
// "c0-c1:d/g/f c2:d/g/f ...".
void FillStepRows(COrvaReaderBase::StepTable& table, int rowFrom, int rowTo, const char* runs)
{
    // Cells that no run names keep their value and later runs replace earlier ones, which lets
    // table B be made by patching table A.
    ForEachRun(runs, [&](int from, int to, const char*& p) {
        const int d = TakeNumber(p);
        ++p;  // '/'
        const int g = TakeNumber(p);
        ++p;  // '/'
        const int f = TakeNumber(p);
        for (int row = rowFrom; row <= rowTo; ++row)
            for (int column = from; column <= to; ++column)
                table.cell[row][column] = {uint8_t(d), uint8_t(g), uint8_t(f)};
    });
}

COrvaReaderBase::StepTable BuildStepTableA()
{
    // A row is half the steps left to the target and a column the steps left of the note's gate,
    // as Advance looks them up. Row 25 stands for more than 48 steps to go, column 49 for a gate
    // of more than 48. Where no gate code fits, a short word with gate code 7 comes first: row 2,
    // column 4 gives 2 steps, and the 2 steps then left find an exact gate of 2 in row 1, column
    // 2.
    COrvaReaderBase::StepTable t;
    // An unfilled cell would show as duration code 0xFF.
    for (auto& row : t.cell)
        for (auto& cell : row) cell = {0xFF, 0xFF, 0xFF};
    FillStepRows(t, 0, 0,
                 "0-1:0/0/0 2:0/1/0 3:0/2/0 4:0/7/1 5:0/3/0 6:0/7/1 7:0/4/0 8:0/5/0 9-10:0/7/1 11:0/6/0 "
                 "12-14:0/7/1 15:11/0/0 16:0/7/1 17:0/7/0 18-22:11/1/1 23:11/1/0 24-28:11/2/1 29:11/2/0 "
                 "30-31:11/3/1 32:11/3/0 33-34:11/4/1 35:11/4/0 36-40:11/5/1 41:11/5/0 42-46:11/6/1 "
                 "47:11/6/0 48-49:11/7/1");
    FillStepRows(t, 1, 1,
                 "0-1:1/0/0 2:1/1/0 3:1/2/0 4:1/7/1 5:1/3/0 6:1/7/1 7:1/4/0 8:1/5/0 9-10:1/7/1 11:1/6/0 "
                 "12-49:1/7/1");
    FillStepRows(t, 2, 2,
                 "0-1:3/0/0 2:3/1/0 3:3/2/0 4:1/7/1 5:3/3/0 6:3/7/1 7:3/4/0 8:3/5/0 9-10:3/7/1 11:3/6/0 "
                 "12-49:3/7/1");
    FillStepRows(t, 3, 3,
                 "0-1:4/0/0 2:4/1/0 3:4/2/0 4:1/7/1 5:4/3/0 6:3/7/1 7:4/4/0 8:4/5/0 9-10:4/7/1 11:4/6/0 "
                 "12-49:4/7/1");
    FillStepRows(t, 4, 4,
                 "0-1:5/0/0 2:5/1/0 3:5/2/0 4:1/7/1 5:5/3/0 6:3/7/1 7:5/4/0 8:5/5/0 9:4/7/1 10:5/7/1 "
                 "11:5/6/0 12-49:5/7/1");
    FillStepRows(t, 5, 5,
                 "0:5/0/2 1:1/0/2 2:1/1/2 3:3/2/2 4:1/7/1 5:4/3/2 6:3/7/1 7:5/4/2 8:5/5/2 9-49:5/7/1");
    FillStepRows(t, 6, 6,
                 "0-1:7/0/0 2:7/1/0 3:7/2/0 4:1/7/1 5:7/3/0 6:3/7/1 7:7/4/0 8:7/5/0 9-10:5/7/1 11:7/6/0 "
                 "12-49:5/7/1");
    FillStepRows(t, 7, 7,
                 "0-1:7/0/2 2:7/1/2 3:7/2/2 4:1/7/1 5:7/3/2 6:3/7/1 7:7/4/2 8:7/5/2 9-10:5/7/1 11:7/6/2 "
                 "12:5/7/1 13-49:7/7/1");
    FillStepRows(t, 8, 8,
                 "0:12/0/0 1:7/0/2 2:7/1/2 3:7/2/2 4:1/7/1 5:7/3/2 6:3/7/1 7:7/4/2 8:7/5/2 9-10:5/7/1 "
                 "11:7/6/2 12:5/7/1 13-14:7/7/1 15:12/0/0 16:7/7/1 17-22:12/7/1 23:12/1/0 24-28:12/7/1 "
                 "29:12/2/0 30-31:12/7/1 32:12/3/0 33-34:12/7/1 35:12/4/0 36-40:12/7/1 41:12/5/0 "
                 "42-46:12/7/1 47:12/6/0 48-49:12/7/1");
    FillStepRows(t, 9, 9,
                 "0-1:8/0/0 2:8/1/0 3:8/2/0 4:1/7/1 5:8/3/0 6:3/7/1 7:8/4/0 8:8/5/0 9-10:5/7/1 11:8/6/0 "
                 "12:5/7/1 13-49:7/7/1");
    FillStepRows(t, 10, 11,
                 "0-1:8/0/2 2:8/1/2 3:8/2/2 4:1/7/1 5:8/3/2 6:3/7/1 7:8/4/2 8:8/5/2 9-10:5/7/1 11:8/6/2 "
                 "12:5/7/1 13-49:7/7/1");
    FillStepRows(t, 12, 12,
                 "0-1:9/0/0 2:9/1/0 3:9/2/0 4:1/7/1 5:9/3/0 6:3/7/1 7:9/4/0 8:9/5/0 9-10:5/7/1 11:8/6/2 "
                 "12:5/7/1 13-14:7/7/1 15:13/0/0 16:7/7/1 17-22:12/7/1 23:13/1/0 24:12/7/1 25-28:13/7/1 "
                 "29:13/2/0 30-31:13/7/1 32:13/3/0 33-34:13/7/1 35:13/4/0 36-40:13/7/1 41:13/5/0 "
                 "42-46:13/7/1 47:13/6/0 48-49:13/7/1");
    FillStepRows(t, 13, 17,
                 "0-1:9/0/2 2:9/1/2 3:9/2/2 4:1/7/1 5:9/3/2 6:3/7/1 7:9/4/2 8:9/5/2 9-12:5/7/1 "
                 "13-49:7/7/1");
    FillStepRows(t, 18, 18,
                 "0:14/0/0 1:9/0/2 2:9/1/2 3:9/2/2 4:1/7/1 5:9/3/2 6:3/7/1 7:9/4/2 8:9/5/2 9-12:5/7/1 "
                 "13-14:7/7/1 15:14/0/0 16:7/7/1 17-22:12/7/1 23:14/1/0 24:12/7/1 25-28:13/7/1 29:14/2/0 "
                 "30-31:13/7/1 32:14/3/0 33-34:13/7/1 35:14/4/0 36:13/7/1 37-40:14/7/1 41:14/5/0 "
                 "42-46:14/7/1 47:14/6/0 48-49:14/7/1");
    FillStepRows(t, 19, 23,
                 "0:14/0/2 1:9/0/2 2:9/1/2 3:9/2/2 4:1/7/1 5:9/3/2 6:3/7/1 7:9/4/2 8:9/5/2 9-12:5/7/1 "
                 "13-49:7/7/1");
    FillStepRows(t, 24, 24,
                 "0-1:10/0/0 2:10/1/0 3:10/2/0 4:1/7/1 5:10/3/0 6:3/7/1 7:10/4/0 8:10/5/0 9-12:5/7/1 "
                 "13-14:7/7/1 15:15/0/0 16:7/7/1 17-22:12/7/1 23:15/1/0 24:12/7/1 25-28:13/7/1 29:15/2/0 "
                 "30-31:13/7/1 32:15/3/0 33-34:13/7/1 35:15/4/0 36:13/7/1 37-40:14/7/1 41:15/5/0 "
                 "42-46:14/7/1 47:15/6/0 48:14/7/1 49:15/7/1");
    FillStepRows(t, 25, 25,
                 "0-1:10/0/1 2:10/1/1 3:10/2/1 4:1/7/1 5:10/3/1 6:3/7/1 7:10/4/1 8:10/5/1 9-12:5/7/1 "
                 "13-14:7/7/1 15:15/0/1 16:7/7/1 17-22:12/7/1 23:15/1/1 24:12/7/1 25-28:13/7/1 29:15/2/1 "
                 "30-31:13/7/1 32:15/3/1 33-34:13/7/1 35:15/4/1 36:13/7/1 37-40:14/7/1 41:15/5/1 "
                 "42-46:14/7/1 47:15/6/1 48:14/7/1 49:15/7/1");
    return t;
}

// Reader B holds longer durations where reader A holds duration code 7 for
// long gates.
COrvaReaderBase::StepTable BuildStepTableB()
{
    // The patches must come after the copy. In rows 9 to 11, for example, gates of 17 and more
    // change from code 7, 12 steps, to code 12, 16 steps. The runs start at different columns in
    // rows 19 and 20 to 23, so these calls cannot be merged.
    COrvaReaderBase::StepTable t = BuildStepTableA();
    FillStepRows(t, 9, 11, "17-49:12/7/1");
    FillStepRows(t, 13, 17, "17-24:12/7/1 25-49:13/7/1");
    FillStepRows(t, 19, 19, "17-24:12/7/1 25-36:13/7/1 37-49:14/7/1");
    FillStepRows(t, 20, 23, "18-24:12/7/1 25-36:13/7/1 37-49:14/7/1");
    return t;
}

// Codes 0 and 11 last no time; they fill row 0 of the step tables. Codes 2 and 6, the odd lengths
// 3 and 9, are used by neither table.
constexpr int kDurationSteps[16] = {0, 2, 3, 4, 6, 8, 9, 12, 18, 24, 48, 0, 16, 24, 36, 48};
// Gates for duration codes 0 to 10; those for codes 11 to 15 follow in the next table.
constexpr int kShortGates[8] = {1, 2, 3, 5, 7, 8, 11, 17};
constexpr int kLongGates[8] = {15, 23, 29, 32, 35, 41, 47, 56};
// Key codes of the semitones 0..11 above the lowest note of an octave block.
constexpr uint8_t kKeyCodes[12] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};

} // namespace

// ---------------------------------------------------------------------------
// Tables

const COrvaReaderBase::StepTable& COrvaReaderBase::StepTableA()
{
    // Built once, on the first call, and then shared by all readers.
    static const StepTable table = BuildStepTableA();
    return table;
}

const COrvaReaderBase::StepTable& COrvaReaderBase::StepTableB()
{
    static const StepTable table = BuildStepTableB();
    return table;
}

int COrvaReaderBase::Attenuation(int volume)
{
    return Zr1Attenuation(volume);
}

int COrvaReaderBase::DurationSteps(int code)
{
    // The mask keeps the index inside the table, so an unfilled cell's 0xFF would read as code 15,
    // 48 steps.
    return kDurationSteps[code & 0x0F];
}

int COrvaReaderBase::GateSteps(int durationCode, int gateCode)
{
    // The same gate code means different lengths by duration code: gate code 3 is 5 steps with
    // duration code 10 and 32 steps with duration code 11.
    return durationCode < 11 ? kShortGates[gateCode & 7] : kLongGates[gateCode & 7];
}

int COrvaReaderBase::TimebaseMs(uint8_t code)
{
    switch (code) {
    case 0x00: return 1;
    case 0x01: return 2;
    case 0x02: return 4;
    case 0x03: return 5;
    case 0x10: return 10;
    case 0x11: return 20;
    case 0x12: return 40;
    case 0x13: return 50;
    // A timebase of 0 marks a code outside the list; used as it is, it would make durations count
    // as no time at all.
    default: return 0;
    }
}

// Takes the nearer of two step counts that lie around ms, the upper one on a tie. With a tempo
// from the file both counts are even. At 0.1 steps per ms, 127 ms lies between 12 and 14 steps and
// gives 12; without a tempo from the file it lies between 12 and 13 and gives 13.
int64_t COrvaReaderBase::MsToSteps(int64_t ms, int tempoCode, bool tempoFromFile)
{
    const double e = StepsPerMs(tempoCode);
    double c1;
    double c2;
    if (tempoFromFile) {
        c1 = 2.0 * std::trunc(double(ms / 2) * e);
        c2 = c1 + 2.0;
    } else {
        c1 = std::trunc(double(ms) * e);
        c2 = c1 + 1.0;
    }
    const double m = double(ms);
    return int64_t(m - c1 / e < c2 / e - m ? c1 : c2);
}

// ---------------------------------------------------------------------------
// Reading through the host

void COrvaReaderBase::SeekTo(int64_t position)
{
    // The position kept is the one asked for, even if the host clamps it to its image; a place
    // past the end then shows as a failed read.
    if (!m_host->Seek(position)) Fail(kOrvaErrConvert);
    m_position = position;
}

void COrvaReaderBase::ReadBytes(void* destination, uint32_t n, int errorCode)
{
    // COrvaImportHost answers true to a short read and leaves the count at 0, so the return value
    // alone does not show that bytes are missing.
    uint32_t count = 0;
    // A short read never counts: its bytes are not used.
    if (!m_host->Read(destination, n, count) || count != n) Fail(errorCode);
    // Moved only after a full read, since the passes use it to come back to an event and to find
    // the end of the checked bytes.
    m_position += n;
}

uint8_t COrvaReaderBase::ReadByte()
{
    uint8_t b = 0;
    ReadBytes(&b, 1);
    return b;
}

uint32_t COrvaReaderBase::ReadWordBE()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return uint32_t(b[0]) << 8 | b[1];
}

uint32_t COrvaReaderBase::ReadDwordBE()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

void COrvaReaderBase::ReadChunkHeader(uint32_t& id, uint32_t& size)
{
    uint8_t b[8];
    ReadBytes(b, 8, kOrvaErrChunkHeader);
    id = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    size = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
}

// Reads one to three bytes whose ranges do not overlap: one byte gives 0 to 127, two give 128 to
// 16,511 and three start at 16,512. So 0x80 0x00 is 128 and 0x80 0x80 0x00 is 129 * 128 = 16,512.
// A third byte with its top bit set fails.
uint32_t COrvaReaderBase::ReadDuration()
{
    const uint32_t b0 = ReadByte();
    if (b0 < 0x80) return b0;
    const uint32_t b1 = ReadByte();
    if (b1 < 0x80) return ((b0 & 0x7F) << 7) + b1 + 128;
    const uint32_t b2 = ReadByte();
    if (b2 >= 0x80) Fail(kOrvaErrConvert);
    return (((b0 & 0x7F) << 7) + (b1 & 0x7F) + 129) * 128 + b2;
}

// Fills only the fields that belong to the kind found. Callers reuse one Event, so the other
// fields may still hold values of an earlier event and must not be read.
void COrvaReaderBase::ReadEvent(Event& event)
{
    event.duration = ReadDuration();
    const uint8_t first = ReadByte();
    if (first == 0x00) {
        const uint8_t second = ReadByte();
        const uint8_t third = ReadByte();
        // Both bits 4 and 5 must be set for a control. 0xB7, for example, is slot 2, code 7.
        if ((second & 0x30) == 0x30) {
            event.kind = Event::kControl;
            event.slot = second >> 6;
            event.code = second & 0x0F;
            event.value = third;
        } else if (second == 0 && third == 0 && event.duration == 0) {
            // Only zeros throughout, the duration included, end a sequence; the same bytes after a
            // nonzero duration are passed over as another event.
            event.kind = Event::kEnd;
        } else {
            event.kind = Event::kOther;
        }
    } else if (first == 0xFF) {
        const uint8_t second = ReadByte();
        if (second == 0xF0) {
            event.kind = Event::kExclusive;
            // The length is a single byte, so the data field must have room for 255 bytes.
            event.length = ReadByte();
            ReadBytes(event.data, event.length);
        } else {
            event.kind = second == 0x00 ? Event::kNop : Event::kOther;
        }
    } else {
        event.kind = Event::kNote;
        event.noteByte = first;
        event.slot = first >> 6;
        // A note's gate has the same variable length as a duration, but callers multiply it by the
        // track's gate timebase.
        event.gate = ReadDuration();
    }
}

int COrvaReaderBase::PitchOf(uint8_t noteByte, int shift)
{
    // Bits 4 and 5 choose the octave, the low four bits the semitone, and the slot bits are left
    // out. With no shift, 0x65 gives 2 * 12 + 5 + 103 = 132.
    return ((noteByte >> 4) & 3) * 12 + (noteByte & 0x0F) + shift + 103;
}

// ---------------------------------------------------------------------------
// Passes

void COrvaReaderBase::ResetRun()
{
    m_position = 0;
    m_mmmdSize = 0;
    for (Track& t : m_tracks) t = Track{};
    for (Channel& c : m_channels) c = Channel{};
    m_channelCount = 0;
    for (ChipChannel& c : m_chips) c = ChipChannel{};
    // While this is negative, ScheduleNote and Flush leave the channels' targets alone.
    m_lastChip = -1;
    m_firstNote = true;
    m_tempoFound = false;
    m_tempoCode = 0;
    m_written = 0;
    m_outOfRange = NoteOutOfRange{};
}

// Must run before anything relies on m_mmmdSize, which it sets. The size is not compared with the
// image's length; one that is too large ends in a failed read.
void COrvaReaderBase::CheckChecksum()
{
    SeekTo(0);
    uint8_t header[8];
    ReadBytes(header, 8);
    if (std::memcmp(header, "MMMD", 4) != 0) Fail(kOrvaErrConvert);
    m_mmmdSize = uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 | uint32_t(header[6]) << 8 | header[7];

    // The last two bytes of "MMMD" (its size counts them) hold the
    // complemented checksum of every byte before them.
    SeekTo(0);
    // Eight header bytes plus the size, less the two checksum bytes. A size of 100 checks bytes 0
    // to 105 and finds the checksum at 106. The sum is taken in 64 bits so that a size near 4 GB
    // does not wrap.
    const int64_t checked = int64_t(m_mmmdSize) + 6;
    uint16_t crc = kOrvaCrcStart;
    uint8_t block[512];
    while (m_position < checked) {
        const uint32_t n = uint32_t(std::min<int64_t>(int64_t(sizeof block), checked - m_position));
        ReadBytes(block, n);
        crc = Crc16OrvaUpdate(crc, block, n);
    }
    // The loop stops exactly at the checksum, so no seek is needed.
    uint8_t stored[2];
    ReadBytes(stored, sizeof stored);
    if (uint16_t(stored[0] << 8 | stored[1]) != uint16_t(crc ^ 0xFFFF)) Fail(kOrvaErrChecksum);
}

int COrvaReaderBase::FindChannel(int track, int slot) const
{
    // The index found here is also the channel's number on the chip: m_chips and the low bits of
    // the note byte use it.
    for (int i = 0; i < m_channelCount; ++i)
        if (m_channels[i].track == track && m_channels[i].slot == slot) return i;
    return -1;
}

void COrvaReaderBase::AddChannels(int track, const bool used[4])
{
    // Slots are added in rising order behind those of tracks scanned earlier, and that order later
    // decides between notes of equal time. A slot already listed is not added twice.
    for (int slot = 0; slot < 4; ++slot) {
        if (!used[slot] || FindChannel(track, slot) >= 0) continue;
        if (m_channelCount == kMaxChannels) Fail(kOrvaErrConvert);
        Channel& c = m_channels[m_channelCount++];
        c = Channel{};
        c.track = track;
        c.slot = slot;
    }
}

// Lists the slots of a track that have at least one note; slots with controls alone get no
// channel. A sequence without an end event ends in a failed read.
void COrvaReaderBase::ScanTrack(int track)
{
    const Track& t = m_tracks[track];
    SeekTo(t.sequenceOffset);
    int64_t timeMs = 0;
    bool used[4] = {};
    Event e;
    for (;;) {
        // The hook sees the offset of the event about to be read, but the time reached by the one
        // before it, as this event's duration is not known yet.
        BeforeScanEvent(track, m_position, timeMs);
        ReadEvent(e);
        timeMs += int64_t(e.duration) * t.timebaseD;
        if (e.kind == Event::kNote)
            used[e.slot] = true;
        else if (e.kind == Event::kExclusive)
            ScanExclusive(e);
        else if (e.kind == Event::kEnd)
            break;
    }
    AddChannels(track, used);
}

// Reads each track once for all its channels. Program, bank and volume keep the first value found,
// while the octave shift follows every change so that each note's pitch is measured as it will be
// played.
void COrvaReaderBase::ReadChannelSettings()
{
    bool done[kTracks] = {};
    Event e;
    for (int i = 0; i < m_channelCount; ++i) {
        const int track = m_channels[i].track;
        if (done[track]) continue;
        done[track] = true;
        for (int k = 0; k < m_channelCount; ++k)
            if (m_channels[k].track == track) m_channels[k].shift = 0;

        const Track& t = m_tracks[track];
        SeekTo(t.sequenceOffset);
        int64_t timeMs = 0;
        for (;;) {
            ReadEvent(e);
            timeMs += int64_t(e.duration) * t.timebaseD;
            if (e.kind == Event::kEnd) break;
            if (e.kind != Event::kControl && e.kind != Event::kNote) continue;
            const int index = FindChannel(track, e.slot);
            if (index < 0) continue;
            Channel& c = m_channels[index];
            if (e.kind == Event::kControl) {
                switch (e.code) {
                // The top bit is the sign and the rest counts octaves: 0x02 is 24 semitones up,
                // 0x81 is 12 down.
                case 2: c.shift = (e.value & 0x80) ? -(e.value & 0x7F) * 12 : e.value * 12; break;
                case 0: if (c.program < 0) c.program = e.value; break;
                case 1: if (c.bank < 0) c.bank = e.value; break;
                case 7: if (c.volume < 0) c.volume = e.value; break;
                default: break;
                }
            } else if (CountsForRange(timeMs, e.gate)) {
                const int pitch = PitchOf(e.noteByte, c.shift);
                // The strict comparisons keep the time of the first note that reached each
                // extreme.
                if (pitch < c.lowest) {
                    c.lowest = pitch;
                    c.lowestMs = timeMs;
                }
                if (pitch > c.highest) {
                    c.highest = pitch;
                    c.highestMs = timeMs;
                }
            }
        }
    }
    // A channel without a volume keeps its negative value, which tells WriteImageHead to leave the
    // voice's own attenuation alone.
    for (int i = 0; i < m_channelCount; ++i) {
        if (m_channels[i].program < 0) m_channels[i].program = 0;
        if (m_channels[i].bank < 0) m_channels[i].bank = 0;
    }
}

void COrvaReaderBase::NoteOutside(const Channel& channel, int pitch, int64_t timeMs)
{
    // Only the first report of a run is kept, until ResetRun clears it.
    if (m_outOfRange.found) return;
    m_outOfRange.found = true;
    m_outOfRange.channel = SongChannelOf(channel);
    m_outOfRange.note = pitch - 67;
    m_outOfRange.timeMs = timeMs;
}

// Sets a window of 36 semitones. For e = 1 the offset is 0 and the window 116 to 151, which
// NoteByteFor maps to 0 to 35; the three formulas must change together with the 116 there.
void COrvaReaderBase::PlaceOctave(Channel& channel, int e)
{
    channel.offset = e * 12 - 12;
    channel.lowestPlayable = 104 + 12 * e;
    channel.highestPlayable = 139 + 12 * e;
}

void COrvaReaderBase::WriteImageHead()
{
    // Bytes 0 and 1 stay zero here; COrvaImportHost::Run puts the image's length there at the end.
    // Four voice records of 8 bytes follow from byte 2.
    uint8_t head[84] = {};
    for (int i = 0; i < 4 && m_channelCount > 0; ++i) {
        // Places beyond the last channel repeat the first channel's record; without channels all
        // four stay zero.
        const Channel& c = m_channels[i < m_channelCount ? i : 0];
        uint8_t record[kVoiceRecordSize];
        std::memcpy(record, c.voice, sizeof record);
        // The octave's key-range byte gives the top bits of bytes 0 and 4.
        const int octave = (c.offset + 12) / 12;
        // Undoes the offset formula of PlaceOctave, so the octave must be placed by now. A
        // key-range byte of 0x25 puts 2 into the top bits of byte 0 and 5 into those of byte 4.
        const uint8_t k = record[8 + octave];
        record[0] = uint8_t((((k >> 4) & 7) << 5) | (record[0] & 0x1F));
        record[4] = uint8_t((record[4] & 0x1F) | ((k & 7) << 5));
        if (c.volume >= 0) {
            // The attenuation is split over two bytes: 0x25 puts 5 into the high half of byte 7
            // and 2 into the low bits of byte 6. It must stay below 64, or it would spill into the
            // other bits of byte 6.
            const int a = Attenuation(c.volume);
            record[7] = uint8_t((record[7] & 0x0F) | ((a << 4) & 0xF0));
            record[6] = uint8_t((record[6] & 0xFC) | (a >> 4));
        }
        std::memcpy(head + 2 + 8 * i, record, 8);
    }
    head[66] = 0x32;
    head[67] = 0x10;
    head[68] = 0x00;
    head[69] = uint8_t(m_tempoCode);
    WriteImage(head, sizeof head);
}

// Merges the tracks by time. Every track has a cursor that stops at its next accepted note, and
// each round schedules the cursors' notes that share the earliest time.
void COrvaReaderBase::ConvertNotes()
{
    // The host has a single read position, so each track keeps its own place and time here and
    // seeks back before reading on.
    struct Cursor {
        int track = 0;
        int64_t position = 0;
        int64_t timeMs = 0;
        bool finished = false;
        bool pending = false;
        int chip = 0;
        int pitch = 0;
        int64_t noteMs = 0;
        int64_t gateMs = 0;
    };
    Cursor cursors[kTracks];
    int cursorCount = 0;
    for (int i = 0; i < m_channelCount; ++i) {
        Channel& c = m_channels[i];
        // The settings pass left the shift at its last value in the song; it has to start from 0
        // again, or early notes would be played in the wrong octave.
        c.shift = 0;
        c.modulation = 0;
        bool known = false;
        // Channels of the same track share one cursor, as their events lie in one sequence.
        for (int k = 0; k < cursorCount; ++k) known = known || cursors[k].track == c.track;
        if (known) continue;
        cursors[cursorCount].track = c.track;
        cursors[cursorCount].position = m_tracks[c.track].sequenceOffset;
        ++cursorCount;
    }

    Event e;
    const auto readToNote = [&](Cursor& cur) {
        const Track& t = m_tracks[cur.track];
        SeekTo(cur.position);
        for (;;) {
            ReadEvent(e);
            cur.timeMs += int64_t(e.duration) * t.timebaseD;
            if (e.kind == Event::kEnd) {
                cur.finished = true;
                break;
            }
            if (e.kind != Event::kControl && e.kind != Event::kNote) continue;
            const int index = FindChannel(cur.track, e.slot);
            if (index < 0) continue;
            Channel& c = m_channels[index];
            if (e.kind == Event::kControl) {
                if (e.code == 2) c.shift = (e.value & 0x80) ? -(e.value & 0x7F) * 12 : e.value * 12;
                else if (e.code == 3) c.modulation = e.value;
                continue;
            }
            // The note is dropped, but its duration has already been added, so later notes keep
            // their time. The same holds for notes that AcceptNote declines.
            if (e.gate == 0) continue;
            const int pitch = PitchOf(e.noteByte, c.shift);
            if (!AcceptNote(c, pitch, cur.timeMs)) continue;
            cur.pending = true;
            cur.chip = index;
            cur.pitch = pitch;
            cur.noteMs = cur.timeMs;
            cur.gateMs = int64_t(e.gate) * t.timebaseG;
            // Stopping here keeps later controls unread, so the channel's shift and modulation are
            // still those of this note when it is scheduled.
            break;
        }
        cur.position = m_position;
    };

    for (;;) {
        for (int k = 0; k < cursorCount; ++k)
            if (!cursors[k].finished && !cursors[k].pending) readToNote(cursors[k]);
        bool any = false;
        int64_t earliest = 0;
        for (int k = 0; k < cursorCount; ++k) {
            if (!cursors[k].pending) continue;
            if (!any || cursors[k].noteMs < earliest) earliest = cursors[k].noteMs;
            any = true;
        }
        // After the refill above, a cursor without a waiting note is a finished one, so nothing is
        // left to schedule.
        if (!any) break;
        // The notes of that time, in the order of the channel list.
        for (int chip = 0; chip < m_channelCount; ++chip) {
            for (int k = 0; k < cursorCount; ++k) {
                Cursor& cur = cursors[k];
                if (!cur.pending || cur.chip != chip || cur.noteMs != earliest) continue;
                // Frees the cursor to read on in the next round. A second note of the same track
                // at the same time thus waits for that round, even if its channel comes earlier in
                // the list.
                cur.pending = false;
                ScheduleNote(chip, cur.pitch, cur.noteMs, cur.gateMs);
            }
        }
    }
    // Needed because scheduling a note only brings the channels up to its start; the last notes'
    // remaining time is still to be written.
    Flush();
}

// ---------------------------------------------------------------------------
// Scheduler

uint8_t COrvaReaderBase::NoteByteFor(int chip, int pitch) const
{
    // With offset 0, pitch 132 gives 16: block 2 and key code 6, so for chip channel 1 the byte is
    // 0x80 | 0x18 | 1 = 0x99. The channel has just the two lowest bits, so its index must be 0 to
    // 3.
    const int q = pitch - m_channels[chip].offset - 116;
    // The octave placement keeps every scheduled note inside its three blocks.
    if (q < 0 || q > 35) Fail(kOrvaErrConvert);
    return uint8_t(((q / 12 + 1) << 6) | (kKeyCodes[q % 12] << 2) | chip);
}

// Starts a note on one channel after bringing all channels up to its time. If the channel still
// holds the same note byte, the old note is lengthened; a different note is cut, at once if the
// channel already stands at this step, otherwise by Advance when it gets there.
void COrvaReaderBase::ScheduleNote(int chip, int pitch, int64_t timeMs, int64_t gateMs)
{
    // Starts are rounded down to an even step, 13 to 12 for instance, while a note's end keeps its
    // exact step.
    const int64_t h = Steps(timeMs) & ~int64_t(1);
    const uint8_t noteByte = NoteByteFor(chip, pitch);
    if (m_firstNote) {
        m_firstNote = false;
        FirstCall(chip, h);
    }
    bool tie = false;
    ChipChannel& c = m_chips[chip];
    if (c.state != kStateOff && h < c.noteEnd) {
        if (c.noteByte == noteByte) {
            c.noteEnd = Steps(timeMs + gateMs);
            tie = true;
        } else if (c.time == h) {
            // The note the channel took at this step gives way before it
            // sounds.
            if (c.state == kStateNew) SettleTaken(chip, COrvaNoteOutcome::kNotStruck);
            c.state = kStateOff;
        }
    }
    if (m_lastChip >= 0)
        for (int i = 0; i < m_channelCount; ++i) m_chips[i].target = h;
    // The old note's words must be written before AfterNote, whose effect on the channel's state
    // the checks below read.
    Advance(h, chip, tie);
    AfterNote(chip, timeMs, gateMs, h, noteByte, tie);
    if (tie) {
        Settle(chip, pitch, timeMs, COrvaNoteOutcome::kTied);
    } else if (c.state == kStateNew && c.time == h) {
        // The outcome stays open until Advance writes the note's first word, or until another note
        // or the end of the song takes its place.
        c.unsettled = true;
        c.unsettledPitch = pitch;
        c.unsettledMs = timeMs;
    } else {
        // It ends within the step it starts in: the channel does not take it.
        Settle(chip, pitch, timeMs, COrvaNoteOutcome::kNotStruck);
    }
}

void COrvaReaderBase::Flush()
{
    const int64_t h = FlushTarget();
    // A negative target means there is no time to fill.
    if (h >= 0) {
        if (m_lastChip >= 0)
            for (int i = 0; i < m_channelCount; ++i) m_chips[i].target = h;
        // No channel has the number -1, so none is stopped for a new note.
        Advance(h, -1, false);
    }
    // A note the end of the song leaves unsounded.
    for (int i = 0; i < m_channelCount; ++i)
        if (m_chips[i].unsettled) SettleTaken(i, COrvaNoteOutcome::kNotStruck);
}

void COrvaReaderBase::Settle(int chip, int pitch, int64_t timeMs, COrvaNoteOutcome::Kind kind)
{
    COrvaNoteOutcome outcome;
    outcome.channel = SongChannelOf(m_channels[chip]);
    // The same numbering as in NoteOutside, so both reports name a pitch alike.
    outcome.note = pitch - 67;
    outcome.timeMs = timeMs;
    outcome.kind = kind;
    m_sink->NoteSettled(outcome);
}

void COrvaReaderBase::SettleTaken(int chip, COrvaNoteOutcome::Kind kind)
{
    ChipChannel& c = m_chips[chip];
    // Does nothing when no outcome is open, so callers need not check and a note is not reported
    // twice.
    if (!c.unsettled) return;
    c.unsettled = false;
    Settle(chip, c.unsettledPitch, c.unsettledMs, kind);
}

// Moves every active channel behind h forward. Each round takes the channels at the earliest time,
// writes one word for each and moves them all by the shortest duration among them, so channels at
// the same time stay together.
void COrvaReaderBase::Advance(int64_t h, int chip, bool tie)
{
    const StepTable& table = Table();
    for (;;) {
        // The channels that are behind, at the earliest time among them.
        bool any = false;
        int64_t earliest = 0;
        for (int i = 0; i < m_channelCount; ++i) {
            const ChipChannel& c = m_chips[i];
            if (c.state == kStateOff || c.time >= h) continue;
            if (!any || c.time < earliest) earliest = c.time;
            any = true;
        }
        if (!any) break;
        int candidates[kMaxChannels];
        int lens[kMaxChannels];
        int gates[kMaxChannels];
        int count = 0;
        int winner = 0;
        int best = 0;
        for (int i = 0; i < m_channelCount; ++i) {
            const ChipChannel& c = m_chips[i];
            if (c.state == kStateOff || c.time != earliest) continue;
            const int64_t len = c.target - c.time;
            if (len < 0) Fail(kOrvaErrConvert);
            const int64_t gate = std::max<int64_t>(0, c.noteEnd - c.time);
            // Longer distances and gates are cut to the last row and column; what is left over is
            // dealt with in later rounds.
            lens[count] = len > 48 ? 50 : int(len);
            gates[count] = gate > 48 ? 49 : int(gate);
            const int steps = DurationSteps(table.cell[lens[count] / 2][gates[count]].duration);
            // The strict comparison gives equal durations to the first channel in the list.
            if (count == 0 || steps < best) {
                best = steps;
                winner = count;
            }
            candidates[count++] = i;
        }
        const ChipChannel& first = m_chips[candidates[0]];
        // With targets 8 steps away and gates of 4 and 8 left, the table gives 2 and 8 steps, so
        // both channels move by 2 and are looked up again. The step does not pass the target even
        // if the table's duration would.
        const int64_t step = std::min<int64_t>(best, first.target - first.time);
        // Every round must move time on, or the song would never end.
        if (step <= 0) Fail(kOrvaErrConvert);
        const int64_t newTime = earliest + step;
        // A note taken and not yet sounded sounds from its first word.
        for (int k = 0; k < count; ++k)
            if (m_chips[candidates[k]].state == kStateNew) SettleTaken(candidates[k], COrvaNoteOutcome::kStruck);
        for (int k = 0; k < count; ++k)
            if (k != winner) EmitWord(candidates[k], 0, gates[k], newTime, false);
        // The winner comes last and alone gets its real length; the others were given length 0, so
        // the shared step is counted once.
        EmitWord(candidates[winner], lens[winner], gates[winner], newTime, true);
        for (int k = 0; k < count; ++k) {
            ChipChannel& c = m_chips[candidates[k]];
            c.time = newTime;
            // The channel that gets the new note stops its old one here.
            if (candidates[k] == chip && c.time >= h && !tie && c.noteEnd > c.time && c.state != kStateOff)
                c.state = kStateOff;
        }
    }
}

void COrvaReaderBase::WriteImage(const void* bytes, uint32_t n)
{
    // Checked before writing, so no byte goes past the limit; the 64-bit sum cannot wrap.
    if (uint64_t(m_written) + n > uint64_t(kZr1SongImageMaxSize)) Fail(kOrvaErrImageTooLong);
    if (!m_sink->Write(bytes, n)) Fail(kOrvaErrSinkRefused);
    // Counts only what the sink has taken.
    m_written += n;
}

void COrvaReaderBase::WriteWord(uint8_t first, uint8_t second)
{
    // Both bytes go out in one call, so the size check accepts or refuses the word as a whole.
    const uint8_t word[2] = {first, second};
    WriteImage(word, 2);
}
