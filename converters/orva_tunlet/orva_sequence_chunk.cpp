/*
 * Translates between a time-ordered list of MIDI items and a compact byte stream in which a delta
 * precedes each event. For encoding, the items are reduced to entries, and a writer walks these
 * while it carries the clock, the octave shifts, the last velocities and the long notes still to
 * be continued. For decoding, a reader rebuilds the clock and the shifts from the stream, so both
 * sides must start from the same shifts and change them at the same events. The chip generation is
 * fixed for a run and selects which events are written or understood.
 */
#include "converters/orva_tunlet/orva_sequence_chunk.h"

#include "converters/cnv_interface.h"
#include "converters/orva_tunlet/orva_sequ_items.h"
#include "converters/orva_tunlet/orva_voice_chunks.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace orva_cnv {

namespace {

// Modulation values by code; the writer codes exactly the values listed
// here (0 as code 1, 127 as code 14).
constexpr uint8_t kModulation[16] = {0, 0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 96, 112, 127, 127};

// The search starts at code 1 because codes 0 and 1 both hold 0. Value 64 gives code 9; 65 is not
// in the table and gives -1, which sends the caller to the 0x33 form with an explicit value.
int ModulationCode(uint8_t value)
{
    for (int code = 1; code <= 14; ++code)
        if (kModulation[code] == value) return code;
    return -1;
}

// The ZR-3 build codes every value: the code of the largest table value not
// above it.
int ModulationCodeAtOrBelow(uint8_t value)
{
    int code = 1;
    // The table rises, so the last match is the largest: value 100 ends at code 12, which stands
    // for 96.
    for (int c = 2; c <= 14; ++c)
        if (kModulation[c] <= value) code = c;
    return code;
}

// Expression codes: 127 is 14, then every eighth value down to 31 (code 2),
// and 0 is 1; other values have code 0 and travel in the 0x3B form.
int ExpressionCode(uint8_t value)
{
    if (value == 0) return 1;
    // Value 39 gives 2 + 8 / 8 = 3, and 127 gives 2 + 96 / 8 = 14.
    if (value >= 31 && value <= 127 && (value - 31) % 8 == 0) return 2 + (value - 31) / 8;
    return 0;
}

// The value of the first row, from 127 down, whose code is n; 0 when none.
uint8_t ExpressionValue(int code)
{
    for (int value = 127; value >= 0; --value)
        if (ExpressionCode(static_cast<uint8_t>(value)) == code) return static_cast<uint8_t>(value);
    return 0;
}

// Larger values are stored less 128 in two bytes of seven bits each, the first with its top bit
// set: 300 becomes 172 and is written as 81 2C. Two bytes reach 16383 + 128 = 16511, so callers
// must split or cap anything longer.
void WriteNumber(CByteStream& out, uint32_t value)
{
    if (value < 128) {
        out.WriteByte(static_cast<uint8_t>(value));
    } else {
        value -= 128;
        out.WriteByte(static_cast<uint8_t>((value >> 7) | 0x80));
        out.WriteByte(static_cast<uint8_t>(value & 0x7F));
    }
}

// The channel fills the top two bits and the type the lower six, so the channel must be 0 to 3 and
// the type below 0x40. The caller writes the delta before this and any value byte after it.
void WriteControl(CByteStream& out, int channel, uint8_t type)
{
    out.WriteByte(0x00);
    out.WriteByte(static_cast<uint8_t>((channel << 6) | type));
}

// A delta with its fillers; `afterFiller` runs after each filler written.
template <typename AfterFiller>
void WriteDeltaWithFillers(CByteStream& out, uint32_t value, AfterFiller afterFiller)
{
    // A delta of 40000 becomes two fillers of 16511 and a final 6978. The final number is written
    // even when it is 0, because the event that follows needs a delta in front of it.
    while (value > kMaxSequNumber) {
        WriteNumber(out, kMaxSequNumber);
        out.WriteByte(0xFF);
        out.WriteByte(0x00);
        value -= kMaxSequNumber;
        afterFiller();
    }
    WriteNumber(out, value);
}

} // namespace

// ---- Number coding and octave windows -----------------------------------------

void WriteSequDelta(CByteStream& out, uint32_t value)
{
    WriteDeltaWithFillers(out, value, [] {});
}

uint32_t ReadSequNumber(CByteStream& in)
{
    const uint32_t a = in.ReadByte();
    if (a < 0x80) return a;
    const uint32_t b = in.ReadByte();
    // The bytes 81 2C give ((1 << 7) | 44) + 128 = 300, the inverse of WriteNumber.
    if (b < 0x80) return (((a & 0x7F) << 7) | b) + 128;
    const uint32_t c = in.ReadByte();
    return (((a & 0x7F) << 14) | ((b & 0x7F) << 7) | c) + kMaxSequNumber;
}

bool IsKeyInWindow(int shift, int key)
{
    if (shift == -4) return key == 0;
    return key >= shift * 12 + 37 && key <= shift * 12 + 84;
}

// The result always has the key in its window: 85 gives (85 - 84 + 11) / 12 = 1 with the window 49
// to 96, and 36 gives -1 with the window 25 to 72. Key 0 needs a shift of its own because the
// window of -3 begins at 1.
int OctaveOfKey(int key)
{
    if (key <= 0) return -4;
    if (key <= 12) return -3;
    if (key <= 24) return -2;
    if (key <= 36) return -1;
    if (key <= 84) return 0;
    return (key - 84 + 11) / 12;
}

int OctaveInWindow(int shift, int key)
{
    return shift == -4 ? 0 : (key - shift * 12 - 37) / 12;
}

// The note's delta must already be written. If a shift event is needed, it uses up that delta, and
// the 0 written after it serves the note. The new shift stays in `shifts`, since later notes of
// the channel are coded against it.
void WriteSequNote(CByteStream& out, int channel, int key, uint32_t gate, int shifts[4])
{
    int& shift = shifts[channel];
    if (!IsKeyInWindow(shift, key)) {
        shift = OctaveOfKey(key);
        WriteControl(out, channel, 0x32);
        // Negative shifts are sent as a magnitude with the top bit set, so -2 becomes 0x82.
        out.WriteByte(static_cast<uint8_t>(shift < 0 ? (-shift) | 0x80 : shift));
        out.WriteByte(0x00);
    }
    // The low four bits run from 1 to 12, so a note byte is never 00 or FF, the two values that
    // introduce other events. Key 60 on channel 0 with shift 0 has octave (60 - 37) / 12 = 1 and
    // note 12, which gives 0x1C.
    const int note = key % 12 == 0 ? 12 : key % 12;
    out.WriteByte(static_cast<uint8_t>((channel << 6) | (OctaveInWindow(shift, key) << 4) | note));
    WriteNumber(out, std::min(gate, kMaxSequNumber));
}

// ---- Encoding -----------------------------------------------------------------

namespace {

// A long note's next segment.
struct Continuation {
    int channel;
    int key;
    // The step at which this segment begins, one before the written end of the segment in front of
    // it.
    uint32_t due;
    // Steps from `due` to the note's real end.
    uint32_t remaining;
};

bool IsEndOfTrack(const CMidiItem& item)
{
    return item.m_length >= 3 && item.GetByte(0) == 0xFF && item.GetByte(1) == 0x2F && item.GetByte(2) == 0x00;
}

// Thrown by the writer when the body grows past its room.
struct CSequRoomExceeded {};

// Holds the running state of one encoding. Nothing resets the clock, shifts or velocities, so an
// instance serves for one call of Run.
class CSequWriter {
public:
    CSequWriter(CByteStream& out, const COrvaChipParams& chip, std::size_t room)
        : m_out(out), m_zr3(chip.generation == 3), m_room(room)
    {
    }

    void Run(CSequItems& work, uint32_t& length)
    {
        // The end of the song: the end-of-track item, or the latest end.
        // The entries hold every item with bytes and without a skip mark
        // that is no note, in list order, so the first end of track among
        // them is the list's.
        bool haveEnd = false;
        for (const CSequItem& w : work) {
            if (!IsEndOfTrack(*w.item)) continue;
            m_end = w.tick;
            haveEnd = true;
            break;
        }
        if (!haveEnd) {
            for (const CSequItem& w : work) m_end = std::max({m_end, w.tick, w.end});
        }
        // Clipping to the song's end also keeps each note's end from lying before its tick, so
        // that the gate, end minus tick, cannot wrap around. A note that starts after the end gets
        // gate 0.
        for (CSequItem& w : work)
            if ((w.item->GetByte(0) & 0xF0) == 0x90) w.end = std::max(w.tick, std::min(w.end, m_end));

        for (const CSequItem& w : work) {
            const uint8_t status = w.item->GetByte(0);
            // Segments due before this item must go out first, or the clock would already have
            // passed them. A status whose low four bits exceed 3 writes no bytes, so the segments
            // can wait for a later item.
            if ((status & 0x0F) <= 3) WriteContinuations(w.tick, false);
            Event(w, status);
            CheckRoom();
        }
        WriteContinuations(0, true);

        // If the last sound ends at 100 and the end of track is at 150, one FF 00 is written at
        // 100 and another at 150, and the length is 150. The outer maximum covers events written
        // after the end of track, where the clock is already further on.
        uint32_t songEnd = std::max(std::min(m_latestEnd, m_end), m_time);
        Delta(songEnd - m_time);
        m_out.WriteByte(0xFF);
        m_out.WriteByte(0x00);
        m_time = songEnd;
        if (m_end > songEnd) {
            Delta(m_end - songEnd);
            m_out.WriteByte(0xFF);
            m_out.WriteByte(0x00);
            m_time = m_end;
        }
        CheckRoom();
        length = m_time;
    }

private:
    // Gives up once the body is past its room. Until the stream has passed
    // its first step the song may yet be refused as too short, and what was
    // written stands for items of the list, so the room waits till then.
    void CheckRoom() const
    {
        if (static_cast<std::size_t>(m_out.GetSize()) > m_room && (m_time > 1 || m_end > 1))
            throw CSequRoomExceeded{};
    }

    // A delta; the room is checked after every filler, so a long pause is
    // cut short as soon as it no longer fits.
    void Delta(uint32_t value)
    {
        WriteDeltaWithFillers(m_out, value, [this] { CheckRoom(); });
    }

    // The delta from the last written event to `tick`; the event is written
    // at that time.
    uint32_t DeltaTo(uint32_t tick)
    {
        // An item earlier than the clock is written at the clock's time with delta 0. The clock
        // moves here, before any byte is written, so the returned delta must then be written; an
        // event that gives no bytes has to be rejected before this call.
        const uint32_t delta = tick > m_time ? tick - m_time : 0;
        m_time = std::max(m_time, tick);
        m_latestEnd = std::max(m_latestEnd, m_time);
        return delta;
    }

    void Event(const CSequItem& w, uint8_t status)
    {
        const int channel = status & 0x0F;
        const uint8_t d1 = w.item->GetByte(1);
        const uint8_t d2 = w.item->GetByte(2);
        switch (status & 0xF0) {
        case 0x90:
            if (channel <= 3) Note(w, channel, d1, d2);
            break;
        case 0xB0:
            if (channel <= 3) Control(w.tick, channel, d1, d2);
            break;
        case 0xC0:
            if (channel <= 3) {
                Delta(DeltaTo(w.tick));
                WriteControl(m_out, channel, 0x30);
                m_out.WriteByte(d1);
            }
            break;
        case 0xE0:
            if (channel <= 3) PitchBend(w.tick, channel, d2);
            break;
        case 0xF0:
            // The end-of-track item has status FF and was already used by Run, so only F0 messages
            // go on.
            if (status == 0xF0) DeviceControl(*w.item);
            break;
        default:
            break;
        }
    }

    void Note(const CSequItem& w, int channel, int key, uint8_t velocity)
    {
        uint32_t delta = DeltaTo(w.tick);
        // A velocity is sent only when it changes. Its event takes the note's delta, which leaves
        // 0 for the note itself.
        if (!m_zr3 && velocity != m_velocity[channel]) {
            Delta(delta);
            WriteControl(m_out, channel, 0x36);
            m_out.WriteByte(velocity);
            m_velocity[channel] = velocity;
            delta = 0;
        }
        Delta(delta);
        const uint32_t gate = w.end - w.tick;
        WriteSequNote(m_out, channel, key, gate, m_shift);
        m_latestEnd = std::max(m_latestEnd, w.tick + std::min(gate, kMaxSequNumber));
        // The next segment starts one step before this one ends, so that the reader finds the note
        // still sounding and ties the two. A gate of 20000 from tick 0 is written as 16511, then
        // as a segment at 16510 with 3490 left, which ends at 20000 again.
        if (gate > kMaxSequNumber)
            m_continuations.push_back({channel, key, w.tick + kMaxSequNumber - 1, gate - (kMaxSequNumber - 1)});
    }

    // Writes the continuations due before `before` (all of them when
    // `all`), earliest first; those due together share one delta.
    void WriteContinuations(uint32_t before, bool all)
    {
        while (!m_continuations.empty()) {
            uint32_t due = m_continuations.front().due;
            for (const Continuation& c : m_continuations) due = std::min(due, c.due);
            if (!all && due >= before) return;
            uint32_t delta = DeltaTo(due);
            // Segments still to come are gathered apart, because adding to m_continuations would
            // invalidate the loop over it. A note that is still too long returns with 16510 steps
            // less each time, so the outer loop comes to an end.
            std::vector<Continuation> later;
            for (const Continuation& c : m_continuations) {
                if (c.due != due) {
                    later.push_back(c);
                    continue;
                }
                Delta(delta);
                delta = 0;
                WriteSequNote(m_out, c.channel, c.key, c.remaining, m_shift);
                // One long note can yield many segments without another item being taken up, so
                // the room is checked here as well.
                CheckRoom();
                m_latestEnd = std::max(m_latestEnd, due + std::min(c.remaining, kMaxSequNumber));
                if (c.remaining > kMaxSequNumber)
                    later.push_back({c.channel, c.key, due + kMaxSequNumber - 1, c.remaining - (kMaxSequNumber - 1)});
            }
            m_continuations = std::move(later);
        }
    }

    void Control(uint32_t tick, int channel, uint8_t controller, uint8_t value)
    {
        Rpn& rpn = m_rpn[channel];
        switch (controller) {
        case 0:
            // The ZR-3 devices take no voice class: bank selects stay out.
            if (m_zr3) return;
            if (value != 0 && value != 1 && value != 0x80 && value != 0x81) return;
            Delta(DeltaTo(tick));
            WriteControl(m_out, channel, 0x31);
            m_out.WriteByte(value);
            // A class with the top bit set is followed at delta 0 by program 0. For 0x80 and 0x81
            // the reader turns that program into 10 or 2.
            if (value & 0x80) {
                m_out.WriteByte(0x00);
                WriteControl(m_out, channel, 0x30);
                m_out.WriteByte(0x00);
            }
            return;
        case 1: {
            Delta(DeltaTo(tick));
            const int code = m_zr3 ? ModulationCodeAtOrBelow(value) : ModulationCode(value);
            if (code >= 0) {
                WriteControl(m_out, channel, static_cast<uint8_t>(0x20 | code));
            } else {
                WriteControl(m_out, channel, 0x33);
                m_out.WriteByte(value);
            }
            return;
        }
        case 10:
            Delta(DeltaTo(tick));
            WriteControl(m_out, channel, 0x3A);
            m_out.WriteByte(value);
            return;
        case 11: {
            Delta(DeltaTo(tick));
            const int code = ExpressionCode(value);
            if (code) {
                WriteControl(m_out, channel, static_cast<uint8_t>(code));
            } else {
                WriteControl(m_out, channel, 0x3B);
                m_out.WriteByte(value);
            }
            return;
        }
        case 101:
        case 100:
            // A data entry counts as a bend range only after both 101 and 100 have come with value
            // 0. Any other selection drops what was collected but keeps `lastWritten`, since that
            // range still stands in the stream.
            if (value == 0) {
                (controller == 101 ? rpn.msb : rpn.lsb) = true;
            } else {
                rpn = Rpn{false, false, -1, false, rpn.lastWritten};
            }
            return;
        case 98:
        case 99:
            rpn = Rpn{false, false, -1, false, rpn.lastWritten};
            return;
        case 6:
            if (!rpn.msb || !rpn.lsb) return;
            if (value <= 24) {
                // The range is only noted here and costs no bytes until PitchBend writes it ahead
                // of the next bend.
                rpn.range = value;
                rpn.pending = true;
            } else {
                rpn = Rpn{false, false, -1, false, rpn.lastWritten};
            }
            return;
        default:
            return;
        }
    }

    void PitchBend(uint32_t tick, int channel, uint8_t msb)
    {
        Rpn& rpn = m_rpn[channel];
        uint32_t delta = DeltaTo(tick);
        // `pending` stays set after the range is written; it is the comparison with `lastWritten`
        // that keeps an unchanged range from being sent again.
        if (rpn.pending && rpn.range != rpn.lastWritten) {
            Delta(delta);
            if (m_zr3) {
                const uint8_t message[9] = {0xFF, 0xF0, 0x06, 0x43, 0x04, 0x02, static_cast<uint8_t>(channel),
                                            static_cast<uint8_t>(rpn.range), 0xF7};
                m_out.Write(message, sizeof message);
            } else {
                WriteControl(m_out, channel, 0x35);
                m_out.WriteByte(static_cast<uint8_t>(rpn.range));
            }
            rpn.lastWritten = rpn.range;
            delta = 0;
        }
        Delta(delta);
        WriteControl(m_out, channel, 0x34);
        // Only the high byte of the bend is kept; the reader supplies 0 for the low one.
        m_out.WriteByte(msb);
    }

    // Only the device-control message F0 07 43 79 06 7F 10 n F7 survives.
    void DeviceControl(const CMidiItem& item)
    {
        static constexpr uint8_t kHead[5] = {0x43, 0x79, 0x06, 0x7F, 0x10};
        // The comparison covers bytes 2 to 6, and byte 7 carries n, hence the minimum of eight.
        // With n = 3 the event is FF 13.
        if (item.m_length < 8) return;
        for (int i = 0; i < 5; ++i)
            if (item.GetByte(2 + i) != kHead[i]) return;
        Delta(DeltaTo(item.m_tick));
        m_out.WriteByte(0xFF);
        m_out.WriteByte(static_cast<uint8_t>(0x10 | item.GetByte(7)));
    }

    struct Rpn {
        bool msb = false;
        bool lsb = false;
        int range = -1;
        bool pending = false;
        // Lies above 24, the largest range accepted, so a channel's first range is always written.
        int lastWritten = 255;
    };

    CByteStream& m_out;
    const bool m_zr3;
    const std::size_t m_room;
    uint32_t m_time = 0;
    uint32_t m_end = 0;
    // The latest time reached by an event or by a written gate; Run places the first end mark by
    // it.
    uint32_t m_latestEnd = 0;
    // The reader starts its shifts at 0 too. If the two differ, keys are decoded in the wrong
    // octave.
    int m_shift[4] = {0, 0, 0, 0};
    // No velocity from 0 to 127 equals 255, so outside the ZR-3 build the first such velocity of a
    // channel is sent.
    int m_velocity[4] = {255, 255, 255, 255};
    Rpn m_rpn[4];
    std::vector<Continuation> m_continuations;
};

} // namespace

std::unique_ptr<COrvaSequenceChunk> COrvaSequenceChunk::Encode(const CMidiItemList& items,
                                                               const COrvaChipParams& chip, std::size_t room)
{
    CSequItems work;
    CollectSequItems(items, work);
    return Encode(std::move(work), chip, room);
}

// The entries are taken by value because Run changes their end times. Passing the room limit
// unwinds the writer and discards the partly filled chunk; other errors go on to the caller.
std::unique_ptr<COrvaSequenceChunk> COrvaSequenceChunk::Encode(CSequItems work, const COrvaChipParams& chip,
                                                               std::size_t room)
{
    auto chunk = std::make_unique<COrvaSequenceChunk>(chip);
    CByteStream out;
    try {
        CSequWriter(out, chip, room).Run(work, chunk->m_length);
    } catch (const CSequRoomExceeded&) {
        return nullptr;
    }
    chunk->m_body = StreamBytes(out);
    return chunk;
}

// ---- Decoding -----------------------------------------------------------------

namespace {

class CSequReader {
public:
    CSequReader(CMidiItemList& items, uint32_t* flags, bool zr3, const COrvaVoiceChunk* voice)
        : m_items(items), m_flags(flags), m_zr3(zr3), m_voice(voice)
    {
        for (auto& row : m_notes) std::fill(std::begin(row), std::end(row), nullptr);
    }

    void Run(CByteStream& in)
    {
        if (in.GetSize() <= 1) return;
        // An event takes at least one delta byte and one more, so a single byte left over is
        // ignored.
        while (in.GetRemaining() >= 2) {
            m_time += ReadSequNumber(in);
            const uint8_t first = in.ReadByte();
            if (first == 0x00) {
                ChannelEvent(in);
            } else if (first == 0xFF) {
                Special(in);
            } else {
                Note(in, first);
            }
        }
        // FF 00 serves both as filler and as end mark, so reading goes on past it, and one
        // end-of-track item is added at the final time.
        if (m_endSeen) Add({0xFF, 0x2F, 0x00}, m_time);
    }

private:
    CMidiItem* Add(std::initializer_list<uint8_t> bytes, uint32_t end)
    {
        // The unique_ptr holds the item until AddItem has returned, so an exception there does not
        // leak it. Note keeps the returned pointer for tying, so items must stay alive while the
        // stream is read.
        auto item = std::make_unique<CMidiItem>(m_time, static_cast<uint32_t>(bytes.size()), bytes.begin(), end, 0);
        m_items.AddItem(item.get());
        return item.release();
    }
    void Add(std::initializer_list<uint8_t> bytes) { Add(bytes, m_time); }

    bool IsDrumClass(int channel) const { return m_class[channel] == 0x80 || m_class[channel] == 0x81; }

    void ChannelEvent(CByteStream& in)
    {
        const uint8_t t = in.ReadByte();
        const int c = t >> 6;
        const uint8_t type = t & 0x3F;
        const uint8_t cc = static_cast<uint8_t>(0xB0 | c);
        if (type >= 0x30) {
            // The value byte is taken before the type is examined, so that types without a meaning
            // here are still passed over whole.
            const uint8_t v = in.ReadByte();
            if (m_zr3 && ZR3ChannelEvent(c, type, v)) return;
            switch (type) {
            case 0x30: {
                const uint8_t program = m_class[c] == 0x80 ? 10 : m_class[c] == 0x81 ? 2 : v;
                Add({static_cast<uint8_t>(0xC0 | c), program});
                // Records that a drum-class channel already has its program, so that Note does not
                // add it again.
                m_drumProgram[c] = IsDrumClass(c);
                break;
            }
            case 0x31: {
                uint8_t msb = 0, lsb = 0;
                if (v == 0) { msb = 124; lsb = 10; }
                else if (v == 1) { msb = 124; lsb = 1; }
                else if (v == 0x80 || v == 0x81) { msb = 125; lsb = 0; }
                Add({cc, 0x00, msb});
                Add({cc, 0x20, lsb});
                m_class[c] = v;
                break;
            }
            case 0x32:
                m_shift[c] = v & 0x80 ? -(v & 0x7F) : v;
                break;
            case 0x33: Add({cc, 0x01, v}); break;
            case 0x34: Add({static_cast<uint8_t>(0xE0 | c), 0x00, v}); break;
            case 0x35:
                // Parameter 0 is selected before the data entry, the order in which the writer's
                // Control accepts a range.
                Add({cc, 0x65, 0x00});
                Add({cc, 0x64, 0x00});
                Add({cc, 0x06, v});
                break;
            case 0x36: m_velocity[c] = v; break;
            case 0x3A: Add({cc, 0x0A, v}); break;
            case 0x3B: Add({cc, 0x0B, v}); break;
            default: break;
            }
        } else if (type >= 0x20) {
            Add({cc, 0x01, kModulation[type & 0x0F]});
        } else if (type < 0x10) {
            Add({cc, 0x0B, ExpressionValue(type & 0x0F)});
        }
    }

    void Special(CByteStream& in)
    {
        const uint8_t x = in.ReadByte();
        if (x <= 0x0F) {
            m_endSeen = true;
        } else if (x <= 0x1F) {
            Add({0xF0, 0x07, 0x43, 0x79, 0x06, 0x7F, 0x10, static_cast<uint8_t>(x & 0x0F), 0xF7});
        } else if (x == 0xF0) {
            if (m_zr3) {
                ZR3Message(in);
                return;
            }
            // The closing F7 is consumed too, so the next byte read begins a delta.
            while (in.ReadByte() != 0xF7) {
            }
        }
    }

    // The ZR-3 build's own meaning of a channel event; false for the events
    // both builds read alike.
    bool ZR3ChannelEvent(int c, uint8_t type, uint8_t v)
    {
        const uint8_t cc = static_cast<uint8_t>(0xB0 | c);
        switch (type) {
        case 0x30: {
            // The program names the VOIC sub-chunk of that place: a device
            // voice (bank 124/10, its number) or a voice of the file (bank
            // 124/1, its place).
            const COrvaVoiceSubChunk* sub = m_voice ? m_voice->GetVoiceAt(v) : nullptr;
            if (sub) {
                Add({cc, 0x00, 0x7C});
                Add({cc, 0x20, static_cast<uint8_t>(sub->m_kind == kKindDeviceVoice ? 10 : 1)});
                Add({static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(sub->GetVoiceNumber() & 0x7F)});
            } else {
                Add({static_cast<uint8_t>(0xC0 | c), 0x00});
            }
            return true;
        }
        case 0x31:
        case 0x35:
        case 0x36:
            // The value byte has already been read, so returning true is enough to drop the event.
            return true;
        default:
            return false;
        }
    }

    // FF F0 .. F7 of the ZR-3 build: 43 04 02 c r sets the bend range of
    // channel c (0 to 3); any other message, and one for a channel above 3,
    // is passed over whole.
    void ZR3Message(CByteStream& in)
    {
        uint8_t head[6] = {};
        int count = 0;
        // Reading goes on to F7 even after six bytes are kept, so that the stream stays in step.
        // The kept bytes of a range message are 06 43 04 02 c r; the first is not compared.
        for (uint8_t b = in.ReadByte(); b != 0xF7; b = in.ReadByte())
            if (count < 6) head[count++] = b;
        if (count < 6 || head[1] != 0x43 || head[2] != 0x04 || head[3] != 0x02 || head[4] > 3) return;
        const uint8_t cc = static_cast<uint8_t>(0xB0 | head[4]);
        Add({cc, 0x65, 0x00});
        Add({cc, 0x64, 0x00});
        Add({cc, 0x06, head[5]});
    }

    void Note(CByteStream& in, uint8_t noteByte)
    {
        const int c = noteByte >> 6;
        const int octave = (noteByte >> 4) & 0x03;
        // Undoes the writer's coding: 0x1C with shift 0 gives (0 + 1 + 3) * 12 + 12 = 60. Key 0,
        // written with shift -4, octave 0 and note 12, comes back as 0.
        int key = (m_shift[c] + octave + 3) * 12 + (noteByte & 0x0F);
        if (!m_zr3 && IsDrumClass(c)) key -= 2;
        // The gate is read before the note can be dropped for its key, or its bytes would be taken
        // for the next delta.
        const uint32_t gate = ReadSequNumber(in);

        // The drum program of a drum-class channel goes before its first note.
        if (!m_zr3 && IsDrumClass(c) && !m_drumProgram[c]) {
            Add({static_cast<uint8_t>(0xC0 | c), static_cast<uint8_t>(m_class[c] == 0x80 ? 10 : 2)});
            m_drumProgram[c] = true;
        }
        // No MIDI key outside 0..127: such a note makes no item.
        if (key < 0 || key > 127) return;

        const uint32_t end = m_time + gate;
        CMidiItem*& recorded = m_notes[c][key];
        // A segment starting at 16510 meets a note recorded up to 16511 and extends it. A repeat
        // that starts exactly at the recorded end makes a new item.
        if (recorded && recorded->GetEndTime() > m_time) {
            recorded->SetEndTime(std::max(recorded->GetEndTime(), end));
            if (m_flags) *m_flags |= CNV_WARN_NOTES_TIED;
            return;
        }
        const uint8_t velocity = m_zr3 ? kZR3Velocity : m_velocity[c];
        recorded = Add({static_cast<uint8_t>(0x90 | c), static_cast<uint8_t>(key), velocity}, end);
    }

    // The ZR-3 devices play every note at one velocity.
    static constexpr uint8_t kZR3Velocity = 100;

    CMidiItemList& m_items;
    uint32_t* m_flags;
    const bool m_zr3;
    const COrvaVoiceChunk* m_voice;
    uint32_t m_time = 0;
    bool m_endSeen = false;
    int m_shift[4] = {0, 0, 0, 0};
    uint8_t m_velocity[4] = {127, 127, 127, 127};
    // Class 1 is no drum class, so programs are taken as they stand until a 0x31 event changes it.
    uint8_t m_class[4] = {1, 1, 1, 1};
    bool m_drumProgram[4] = {false, false, false, false};
    CMidiItem* m_notes[4][128];
};

} // namespace

void COrvaSequenceChunk::Decode(CMidiItemList& items, uint32_t* flags, const COrvaVoiceChunk* voice) const
{
    CByteStream in(m_body.data(), static_cast<int>(m_body.size()));
    CSequReader(items, flags, m_chip.generation == 3, voice).Run(in);
}

} // namespace orva_cnv
