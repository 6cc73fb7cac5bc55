/*
 * Turns the prepared item list of one score track into the event stream the chips play, and writes
 * the chunks around it. COrvaScoreSeqChunk::Build drives one ScoreEncoder: tempo first, then the
 * starting state of the four slots, then the items in order, and last the tails of long notes and
 * the close. The encoder remembers what the stream has already said (octave shifts, unfinished
 * long notes, half-named voice pairs), so events have to be written in time order. The seek holder
 * is filled during that run, so a COrvaSeekInfoChunk has to be constructed after Build.
 * COrvaScoreTrackChunk then owns the finished chunks and writes them behind its header.
 */
#include "formats/orva_score_track.h"

#include "core/chunks/byte_stream.h"
#include "core/services/errors.h"
#include "core/voices/zr2_fm_voice.h"
#include "formats/orva_sequence_body.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>

namespace sq {

namespace {

using orva_seq::SequenceBody;

constexpr uint8_t kCtrlProgram = 0x30;
constexpr uint8_t kCtrlBank = 0x31;
constexpr uint8_t kCtrlOctave = 0x32;
constexpr uint8_t kCtrlModulation = 0x33;
constexpr uint8_t kCtrlVolume = 0x37;
constexpr uint8_t kCtrlPan = 0x3A;
constexpr uint8_t kCtrlExpression = 0x3B;

// A piece is struck 16,510 ticks after the one before, one tick before that
// one's gate ends.
constexpr uint32_t kPieceStep = kOrvaMaxDuration - 1;

// The slot takes the top two bits and the code the low six, so slot 2 with code 0x37 gives 0xB7.
// Slots above 3 do not fit.
uint8_t Control(int slot, uint8_t code) { return static_cast<uint8_t>((slot << 6) | code); }

// The octave window a note needs: -4 holds note 0 alone, 0 holds 37 to 84,
// each step 12 notes more or less.
int ShiftOf(int note)
{
    // Each note has one fixed shift, whatever was played before: 84 gives 0, 85 gives (85 - 84 +
    // 11) / 12 = 1, 96 still 1, 97 gives 2 and 127 gives 4.
    if (note == 0) return -4;
    if (note <= 12) return -3;
    if (note <= 24) return -2;
    if (note <= 36) return -1;
    if (note <= 84) return 0;
    return (note - 84 + 11) / 12;
}

// Writes the events of one track. Call Tempo, InitialState, Item for each prepared item and Finish
// in that order, and take Bytes last. Track 0 is encoded for the ZR-1, tracks from 1 on for the
// ZR-2.
class ScoreEncoder {
public:
    ScoreEncoder(COrvaSeqHolder& holder, const COrvaSetupBlock& setup, int track)
        : m_body(holder), m_setup(setup), m_track(track), m_zr2(track >= 1), m_model(m_zr2 ? 0x03 : 0x01),
          m_firstChannel(m_zr2 ? 4 * (track - 1) : 0)
    {
    }

    int SlotOf(int channel) const
    {
        // On track 2 the first channel is 4, so channel 6 is slot 2 and channel 8 gives -1. Build
        // hands this same test to PrepareItems.
        const int slot = channel - m_firstChannel;
        return slot >= 0 && slot <= 3 ? slot : -1;
    }

    void Tempo(uint8_t code) { Exclusive({0x80, 0x31, code}); }

    void InitialState()
    {
        // In each of these four-byte groups the first 00 is the zero duration and the second opens
        // the control event, so the whole starting state takes no time.
        if (!m_zr2) {
            for (uint8_t code : {kCtrlBank, kCtrlProgram})
                for (int slot = 0; slot < 4; ++slot)
                    m_body.Put({0x00, 0x00, Control(slot, code), SetupValue(code, slot)});
        } else {
            // The ZR-2 branch goes pair by pair, so that both channels of a pair have their bank
            // and program before the message that joins their voices.
            for (int half = 0; half < 2; ++half) {
                const int a = 2 * half;
                const int b = a + 1;
                for (int slot : {a, b}) {
                    m_body.Put({0x00, 0x00, Control(slot, kCtrlBank), SetupValue(kCtrlBank, slot)});
                    m_body.Put({0x00, 0x00, Control(slot, kCtrlProgram), SetupValue(kCtrlProgram, slot)});
                }
                // Two zero banks name no pair, the same rule as in PairCheck.
                if (SetupValue(kCtrlBank, a) != 0 || SetupValue(kCtrlBank, b) != 0) {
                    FindVoices(SetupValue(kCtrlProgram, a), SetupValue(kCtrlBank, a), SetupValue(kCtrlProgram, b),
                               SetupValue(kCtrlBank, b));
                    // Pairs are numbered over the whole song: track 2, second half gives 2 * 1 + 1
                    // = 3, which equals channel / 2 for channels 6 and 7 as PairBank computes it.
                    PairMessage(2 * (m_track - 1) + half);
                }
            }
        }
        for (int slot = 0; slot < 4; ++slot)
            m_body.Put({0x00, 0x00, Control(slot, kCtrlVolume), SetupValue(kCtrlVolume, slot)});
    }

    void Item(const CMidiItem& item)
    {
        // Marks are handled before the slot test, so they are recorded whichever track is being
        // encoded.
        if (item.GetSkipMark() != 0) {
            // Pieces due before the mark go first, so no time runs backwards.
            Flush(item.m_tick, true);
            m_body.Mark(item);
            return;
        }
        const int slot = SlotOf(orva_seq::ChannelOf(item));
        if (slot < 0) return;
        // Pieces of earlier long notes that start before this item must be written first, since
        // each event's duration counts from the event before it. A piece due at this very tick
        // waits and follows the item.
        Flush(item.m_tick, true);

        const uint8_t status = item.GetByte(0);
        switch (status & 0xF0) {
        case 0x90:
            NoteItem(slot, item);
            break;
        case 0xB0:
            ControlItem(slot, item);
            break;
        case 0xC0:
            ControlEvent(slot, item.m_tick, kCtrlProgram, item.GetByte(1));
            if (m_zr2) PairProgram(item.GetByte(1));
            break;
        case 0xF0:
            if (status == 0xF0) ExclusiveItem(item);
            break;
        default:
            // Pitch bends and the other channel messages have no event in
            // these sequences.
            break;
        }
        // Runs after the item's own event, so a pair message follows the program change that
        // completes the pair.
        if (m_zr2) PairCheck();
    }

    void Finish()
    {
        // With no limit, the limit argument is ignored and the remaining pieces are all written.
        // This must come before Close, which ends the stream.
        Flush(0, false);
        m_body.Close();
    }

    std::vector<uint8_t>& Bytes() { return m_body.Bytes(); }

private:
    // The unwritten rest of a long note. next plus remaining stays equal to the note's end tick,
    // and remaining never reaches 0 while the record exists.
    struct Piece {
        uint64_t next;
        uint64_t remaining;
    };

    uint8_t SetupValue(uint8_t code, int slot) const
    {
        const int channel = m_firstChannel + slot;
        if (code == kCtrlBank) return m_setup.bank[channel];
        if (code == kCtrlProgram) return m_setup.program[channel];
        return m_setup.volume[channel];
    }

    // 00 FF F0 06 43 M, the three bytes, F7 with a zero duration.
    void Exclusive(std::initializer_list<uint8_t> bytes)
    {
        // The length byte 06 counts 43, the model byte, three data bytes and F7, so callers must
        // pass exactly three bytes.
        m_body.Put({0x00, 0xFF, 0xF0, 0x06, 0x43, m_model});
        m_body.Put(bytes);
        m_body.Put(0xF7);
    }

    void ControlEvent(int slot, uint32_t tick, uint8_t code, uint8_t value)
    {
        m_body.Delta(tick);
        m_body.Put({0x00, Control(slot, code), value});
    }

    // Writes one note event, preceded by an octave shift when the slot's current shift does not
    // suit the note. Later pieces of a long note come through here too, because another note may
    // have moved the slot's shift in the meantime.
    void Note(int slot, int note, uint64_t tick, uint32_t gate)
    {
        m_body.Delta(static_cast<uint32_t>(std::min<uint64_t>(tick, UINT32_MAX)));
        const int shift = ShiftOf(note);
        if (shift != m_shift[slot]) {
            // The shift takes the note's time; the note follows at once.
            m_shift[slot] = shift;
            // Sign and magnitude, not two's complement: -2 becomes 0x82 and 3 becomes 0x03. The 00
            // after the value is the zero duration of the note that follows.
            const uint8_t value = static_cast<uint8_t>(shift < 0 ? 0x80 | -shift : shift);
            m_body.Put({0x00, Control(slot, kCtrlOctave), value, 0x00});
        }
        // Note 60 has shift 0, octave (60 - 37) / 12 = 1 and key 12, which on slot 0 gives the
        // byte 0x1C. Keys run from 1 to 12, with 12 for the multiples of 12, so an octave starts
        // at 37, 49, 61 or 73 when the shift is 0.
        const int octave = shift == -4 ? 0 : (note - 12 * shift - 37) / 12;
        const int key = note % 12 == 0 ? 12 : note % 12;
        m_body.Put(static_cast<uint8_t>((((slot << 2) | octave) << 4) | key));
        m_body.Gate(gate);
    }

    void NoteItem(int slot, const CMidiItem& item)
    {
        const uint32_t end = item.GetEndTime();
        // A note without length writes nothing, and the test also keeps the unsigned subtraction
        // below from wrapping.
        if (end <= item.m_tick) return;
        const uint32_t length = end - item.m_tick;
        const int note = item.GetByte(1) & 0x7F;
        // A note of 40,000 ticks at tick 0 is written with gate 16,511 now and leaves 23,490 for
        // tick 16,510. Flush then writes another full piece there, and one of 6,980 at 33,020,
        // which ends at 40,000.
        Note(slot, note, item.m_tick, std::min(length, kOrvaMaxDuration));
        if (length > kOrvaMaxDuration)
            m_pieces[slot * 128 + note] = {uint64_t(item.m_tick) + kPieceStep, uint64_t(length) - kPieceStep};
        // Reports the end of the whole note, even when its later pieces are still to be written.
        m_body.NoteEnds(end);
    }

    void ControlItem(int slot, const CMidiItem& item)
    {
        const uint8_t value = item.GetByte(2);
        switch (item.GetByte(1)) {
        case 0:
            ControlEvent(slot, item.m_tick, kCtrlBank, value);
            if (m_zr2) PairBank(orva_seq::ChannelOf(item), value);
            break;
        case 1: ControlEvent(slot, item.m_tick, kCtrlModulation, value); break;
        case 7: ControlEvent(slot, item.m_tick, kCtrlVolume, OrvaVolume(value)); break;
        case 10: ControlEvent(slot, item.m_tick, kCtrlPan, value); break;
        case 11: ControlEvent(slot, item.m_tick, kCtrlExpression, value); break;
        default: break;
        }
    }

    // The device messages the item list carries on status F0: they sound
    // with the event before them.
    void ExclusiveItem(const CMidiItem& item)
    {
        // Only the low four bits of the first data byte choose the message. Kind 1 carries two
        // values and becomes two messages; kinds above 1 are dropped.
        switch (item.GetByte(1) & 0x0F) {
        case 0:
            Exclusive({0x91, 0x10, item.GetByte(2)});
            break;
        case 1:
            Exclusive({0x90, 0xB0, item.GetByte(2)});
            Exclusive({0x90, 0xC0, item.GetByte(3)});
            break;
        default:
            break;
        }
    }

    // Writes the pieces of long notes that are due: before `limit` when
    // limited, else all of them.
    void Flush(uint32_t limit, bool limited)
    {
        // Each round finds the earliest due time and writes every piece that starts then, in slot
        // and note order. A written piece is either erased or moved on by one step, so the loop
        // ends, and pieces of several long notes come out interleaved by time.
        for (;;) {
            bool found = false;
            uint64_t t = 0;
            for (const auto& [key, piece] : m_pieces) {
                // The limit is exclusive: a piece due exactly at it stays for a later call.
                if (limited && piece.next >= limit) continue;
                if (!found || piece.next < t) t = piece.next;
                found = true;
            }
            if (!found) return;
            for (auto it = m_pieces.begin(); it != m_pieces.end();) {
                Piece& piece = it->second;
                if (piece.next != t) {
                    ++it;
                    continue;
                }
                const int slot = it->first / 128;
                const int note = it->first % 128;
                if (piece.remaining <= kOrvaMaxDuration) {
                    Note(slot, note, t, static_cast<uint32_t>(piece.remaining));
                    it = m_pieces.erase(it);
                } else {
                    Note(slot, note, t, kOrvaMaxDuration);
                    piece.next += kPieceStep;
                    piece.remaining -= kPieceStep;
                    ++it;
                }
            }
        }
    }

    // ---- ZR-2 voice pairs ----
    // A bank select and program change of each channel of a pair name the
    // two voices the pair plays together.
    void PairBank(int channel, uint8_t bank)
    {
        // A third bank select before the pair is complete starts a new pair.
        if (m_bankCount >= 2) m_bankCount = m_programCount = 0;
        ++m_bankCount;
        // The count is raised first, so the two channels use entries 1 and 2 and entry 0 stays
        // unused.
        m_pairBank[m_bankCount] = bank;
        m_pair = channel / 2;
    }
    void PairProgram(uint8_t program)
    {
        // A program change counts only after a bank select, and it belongs to the latest one. A
        // bank select therefore has to come before its program change.
        if (m_bankCount == 0) return;
        m_pairProgram[m_bankCount] = program;
        m_programCount = m_bankCount;
    }
    void PairCheck()
    {
        // Returning here keeps the collected state. Once two banks and a program for the second
        // are in, and at least one bank is not 0, the state is cleared below whether or not a
        // message was written.
        if (m_bankCount != 2 || m_programCount != 2 || (m_pairBank[1] == 0 && m_pairBank[2] == 0)) return;
        if (FindVoices(m_pairProgram[1], m_pairBank[1], m_pairProgram[2], m_pairBank[2]) == 2) PairMessage(m_pair);
        m_bankCount = m_programCount = 0;
    }
    // Leaves the voice numbers in m_voice1 and m_voice2 and returns the number of matches. The two
    // names are tested separately, so one voice named by both channels counts twice and gives 2.
    // With several voices of the same name, the last in the table sets the number.
    int FindVoices(uint8_t program1, uint8_t bank1, uint8_t program2, uint8_t bank2)
    {
        int count = 0;
        for (const CZR2FmVoice* voice : m_setup.zr2Voices) {
            if (!voice) continue;
            if (voice->GetProgramNo() == program1 && voice->GetBankNo() == bank1) {
                m_voice1 = voice->GetVoiceNo();
                ++count;
            }
            if (voice->GetProgramNo() == program2 && voice->GetBankNo() == bank2) {
                m_voice2 = voice->GetVoiceNo();
                ++count;
            }
        }
        return count;
    }
    void PairMessage(int pair)
    {
        // The second voice goes in the high four bits: pair 3 with voices 2 and 5 gives the bytes
        // 0x1B and 0x52.
        Exclusive({0x91, static_cast<uint8_t>((pair & 0x07) | 0x18),
                   static_cast<uint8_t>(((m_voice2 & 0x0F) << 4) | (m_voice1 & 0x0F))});
    }

    SequenceBody m_body;
    // Held by reference, so the setup block must outlive the encoder.
    const COrvaSetupBlock& m_setup;
    const int m_track;
    const bool m_zr2;
    const uint8_t m_model;
    const int m_firstChannel;
    // The shift last written for each slot. It starts at 0, so a slot whose notes stay within 37
    // to 84 never gets a shift event.
    int m_shift[4] = {};
    std::map<int, Piece> m_pieces;  // by slot and note
    int m_bankCount = 0;
    int m_programCount = 0;
    uint8_t m_pairBank[3] = {};
    uint8_t m_pairProgram[3] = {};
    int m_pair = 0;
    uint8_t m_voice1 = 0;
    uint8_t m_voice2 = 0;
};

} // namespace

// ---------------------------------------------------------------------------

COrvaSetupBlock::COrvaSetupBlock() { std::memset(zr1Voices, 0xFF, sizeof zr1Voices); }

// Reads bytes 0 to 47 and 64 to 191 of the block and skips the 16 between them.
COrvaSetupBlock::COrvaSetupBlock(const uint8_t* channelBlock)
{
    std::memcpy(bank, channelBlock, 16);
    std::memcpy(program, channelBlock + 16, 16);
    std::memcpy(volume, channelBlock + 32, 16);
    std::memcpy(zr1Voices, channelBlock + 64, sizeof zr1Voices);
}

uint8_t OrvaTimebaseCode(int timebaseMs)
{
    switch (timebaseMs) {
    case 1: return 0x00;
    case 2: return 0x01;
    case 4: return 0x02;
    case 5: return 0x03;
    case 10: return 0x10;
    case 20: return 0x11;
    case 40: return 0x12;
    case 50: return 0x13;
    default: return 0x02;
    }
}

uint8_t OrvaTempoCode(int tempo)
{
    // Tempo 120 gives 8739 / 480 = 18.2, rounded to 18, less 1: code 17. The floor of 9 gives 243
    // - 1 = 242, which still fits the byte.
    const int t = std::max(tempo, 9);
    // Code 0 is the fastest: a tempo beyond it (a ZR-1 song read at twice
    // its fastest tempo) plays there rather than wrapping to the slowest.
    return static_cast<uint8_t>(std::max(static_cast<int>(8739.0 / (4.0 * t) + 0.5) - 1, 0));
}

uint8_t OrvaVolume(uint8_t value)
{
    // The upper input of each step and the step's value.
    static constexpr uint8_t kSteps[][2] = {
        {8, 8},    {29, 0},   {31, 31},  {32, 32},  {34, 33},  {35, 35},  {37, 36},  {38, 38},
        {40, 40},  {42, 41},  {44, 43},  {46, 45},  {48, 47},  {50, 49},  {52, 51},  {54, 54},
        {57, 56},  {59, 58},  {62, 61},  {65, 64},  {67, 66},  {70, 69},  {74, 72},  {77, 76},
        {80, 79},  {84, 82},  {87, 86},  {91, 90},  {95, 94},  {100, 98}, {104, 102}, {109, 107},
        {114, 112}, {119, 116}, {124, 122}, {127, 127},
    };
    // The first row whose upper input is not below the value decides: 96 to 100 give 98, and 0 to
    // 8 all give 8. The 0 in the second row is a marker for returning the input unchanged, not a
    // volume.
    for (const auto& step : kSteps)
        if (value <= step[0]) return step[1] == 0 ? value : step[1];  // 9 to 29 stay as they are
    // Reached only by values above 127.
    return 127;
}

void WriteOrvaDuration(std::vector<uint8_t>& out, uint32_t value)
{
    // 40,000 becomes two full no-operations and a rest of 6,978. The inner call gets exactly the
    // maximum, so it does not enter this loop again.
    while (value > kOrvaMaxDuration) {
        WriteOrvaDuration(out, kOrvaMaxDuration);
        out.insert(out.end(), {0xFF, 0x00});
        value -= kOrvaMaxDuration;
    }
    if (value < 128) {
        out.push_back(static_cast<uint8_t>(value));
    } else {
        // The two-byte form counts from 128, since smaller values have the short form: 128 is 80
        // 00, 1,000 is 86 68 and 16,511 is FF 7F.
        out.push_back(static_cast<uint8_t>(0x80 | ((value - 128) >> 7)));
        out.push_back(static_cast<uint8_t>((value - 128) & 0x7F));
    }
}

// ---------------------------------------------------------------------------

COrvaSetupChunk::COrvaSetupChunk(const COrvaSetupBlock& setup, int tempo, int zr2) : COrvaChunk(kChunkMtsu)
{
    const uint8_t tempoCode = OrvaTempoCode(tempo);
    std::vector<uint8_t> body;
    try {
        if (!zr2) {
            for (const auto& record : setup.zr1Voices) {
                if (record[1] == 0xFF) continue;
                // The empty body marks the first voice found, so the tempo message is written
                // once, and not at all for a song without voices.
                if (body.empty()) body = {0xFF, 0xF0, 0x05, 0x43, 0x02, 0x80, tempoCode, 0xF7};
                // Length 0x13 is 19: 43, 02, the 16 bytes of the record and F7.
                body.insert(body.end(), {0xFF, 0xF0, 0x13, 0x43, 0x02});
                body.insert(body.end(), record, record + 16);
                body.push_back(0xF7);
            }
        } else {
            for (const CZR2FmVoice* voice : setup.zr2Voices) {
                if (!voice) continue;
                if (body.empty()) body = {0xFF, 0xF0, 0x05, 0x43, 0x03, 0x80, tempoCode, 0xF7};
                const uint32_t n = voice->GetParamsSize();
                // The length counts 43, 03, the n parameter bytes and F7. It is a single byte, so
                // n can be at most 252.
                body.insert(body.end(), {0xFF, 0xF0, static_cast<uint8_t>(n + 3), 0x43, 0x03});
                body.insert(body.end(), voice->GetParams(), voice->GetParams() + n);
                body.push_back(0xF7);
            }
        }
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    if (!body.empty()) SetDataCopy(body.data(), static_cast<uint32_t>(body.size()));
}

COrvaSeekInfoChunk::COrvaSeekInfoChunk(COrvaSeqHolder& holder, uint32_t id) : COrvaChunk(id)
{
    std::vector<uint8_t> body;
    // Offsets are written with the most significant byte first.
    auto dword = [&body](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(v >> shift));
    };
    try {
        if (holder.m_start) {
            body.insert(body.end(), {'s', 't', ':'});
            dword(*holder.m_start);
            body.push_back(',');
        }
        if (holder.m_stop) {
            body.insert(body.end(), {'s', 'p', ':'});
            dword(*holder.m_stop);
            body.push_back(',');
        }
        auto& parts = holder.m_parts;
        for (size_t i = 0; i < parts.size(); ++i) {
            // Changes the caller's record as well as the chunk. With parts starting at 0 and 40
            // and an end offset of 100, the first runs from 0 to 40 and the second from 40 to 100.
            parts[i].end = i + 1 < parts.size() ? parts[i + 1].start : holder.m_end;
            body.insert(body.end(), {'P', parts[i].letter, ':'});
            dword(parts[i].start);
            dword(parts[i].end);
            body.push_back(',');
        }
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    if (!body.empty()) SetDataCopy(body.data(), static_cast<uint32_t>(body.size()));
}

COrvaScoreSeqChunk* COrvaScoreSeqChunk::Build(int tempo, int division, int timebaseMs, const COrvaSetupBlock& setup,
                                              CMidiItemList& items, CMidiItemList* second, COrvaSeqHolder& holder,
                                              int track, std::vector<const CMidiItem*>* tied)
{
    (void)timebaseMs;  // the tracks carry the timebase codes
    (void)second;
    try {
        ScoreEncoder encoder(holder, setup, track);
        orva_seq::ItemArray prepared =
            orva_seq::PrepareItems(items, division, [&encoder](int channel) { return encoder.SlotOf(channel); }, tied);
        encoder.Tempo(OrvaTempoCode(tempo));
        encoder.InitialState();
        // The tempo and starting state are already in the stream here, so they precede the first
        // item even when it is at tick 0.
        for (const auto& item : prepared) encoder.Item(*item);
        encoder.Finish();
        orva_seq::TakeBody(*this, encoder.Bytes());
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    return this;
}

// ---------------------------------------------------------------------------

COrvaScoreTrackChunk::COrvaScoreTrackChunk(uint8_t track, uint8_t formatType, uint8_t sequenceType,
                                           uint8_t timebaseD, uint8_t timebaseG, uint16_t channelStatus)
    : COrvaChunk(MakeChunkId('M', 'T', 'R', track)), m_track(track), m_formatType(formatType),
      m_sequenceType(sequenceType), m_timebaseD(timebaseD), m_timebaseG(timebaseG), m_channelStatus(channelStatus),
      m_sequence(std::make_unique<COrvaChunk>(MakeChunkId('-', 't', 's', 'q')))
{
}

COrvaScoreTrackChunk::~COrvaScoreTrackChunk() = default;

// The three setters take ownership, so pass a heap chunk that nothing else deletes. Null removes
// the chunk, and WriteBody then leaves it out.
void COrvaScoreTrackChunk::SetSequenceChunk(COrvaChunk* chunk) { m_sequence.reset(chunk); }
void COrvaScoreTrackChunk::SetSetupChunk(COrvaChunk* chunk) { m_setup.reset(chunk); }
void COrvaScoreTrackChunk::SetSeekInfoChunk(COrvaChunk* chunk) { m_seekInfo.reset(chunk); }

void COrvaScoreTrackChunk::SetChannelStatusBytes(const uint8_t (&bytes)[16])
{
    std::memcpy(m_statusBytes, bytes, sizeof m_statusBytes);
}

void COrvaScoreTrackChunk::WriteBody(CByteStream& stream)
{
    const uint8_t head[4] = {m_formatType, m_sequenceType, m_timebaseD, m_timebaseG};
    stream.Write(head, sizeof head);
    // From track 5 on, the status word given to the constructor is not written; the 16 bytes are,
    // and they are zero until SetChannelStatusBytes is called.
    if (m_track >= 5)
        stream.Write(m_statusBytes, sizeof m_statusBytes);
    else
        stream.WriteWordBE(m_channelStatus);
    for (COrvaChunk* chunk : {m_setup.get(), m_seekInfo.get(), m_sequence.get()})
        if (chunk) chunk->Write(stream);
}

} // namespace sq
