/*
 * Works in two passes over the same merged events. The first gathers slot counts and channel use,
 * from which each channel gets a fixed run of slots; the second writes the events again through
 * one DeltaWriter, with a ChannelState per source channel choosing the melodic or the drum path. A
 * slot's index is also its output channel, so it goes straight into the status byte. The slot
 * array serves the note allocation and stays readable after the run. A gap too long to write is
 * thrown as an int and becomes a 0 result in Spread.
 */
#include "formats/smf_channel_spreader.h"

#include "formats/smf_event_merge.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>

namespace {

constexpr uint8_t kNone = CSmfSlotState::kNone;
constexpr uint8_t kDrumBank = 125;
constexpr int kDrumChannel = 9;
constexpr uint8_t kLowestDrumNote = 13;
constexpr uint8_t kHighestDrumNote = 91;
constexpr int kGapTooLong = 1;   // thrown when a delta time cannot state a gap

// Value 123 is recorded as 125, so it counts as the drum bank at the next program change. Only the
// record is mapped; the controller itself is written with the value it came with.
uint8_t RecordedBank(uint8_t value)
{
    return value == 122 ? 124 : value == 123 ? 125 : value;
}

// Slot start ticks are 32 bits wide, so later ticks are capped instead of wrapping. A note started
// at the cap is never older than a new one, so SpreadMelodicNote does not steal it.
uint32_t Tick32(uint64_t tick)
{
    return static_cast<uint32_t>(std::min<uint64_t>(tick, std::numeric_limits<uint32_t>::max()));
}

// Writes events with delta times from the event written before.
class DeltaWriter {
public:
    explicit DeltaWriter(CByteStream& out) : m_out(out) {}
    // A tick before the last one written gets delta 0 and leaves m_lastTick alone, so time never
    // runs backwards. Ticks 96, 96 and 144 give deltas 96, 0 and 48.
    void Begin(uint64_t tick)
    {
        const uint64_t delta = tick >= m_lastTick ? tick - m_lastTick : 0;
        if (delta > kVlqMaxValue) throw kGapTooLong;
        WriteVlq(m_out, static_cast<uint32_t>(delta));
        m_lastTick = std::max(m_lastTick, tick);
    }
    // The status byte is written every time, so no channel event here depends on running status.
    void Channel(uint64_t tick, uint8_t status, uint8_t d1)
    {
        Begin(tick);
        const uint8_t b[2] = {status, d1};
        m_out.Write(b, 2);
    }
    void Channel(uint64_t tick, uint8_t status, uint8_t d1, uint8_t d2)
    {
        Begin(tick);
        const uint8_t b[3] = {status, d1, d2};
        m_out.Write(b, 3);
    }
    void Raw(uint64_t tick, const uint8_t* bytes, uint32_t size)
    {
        Begin(tick);
        m_out.Write(bytes, size);
    }

private:
    CByteStream& m_out;
    uint64_t m_lastTick = 0;
};

// Lives through both passes: used, firstSlot and slotCount are settled before the second pass,
// while programSeen, bankMsb and drum then follow the events.
struct ChannelState {
    bool used = false;
    bool programSeen = false;
    uint8_t program = 0;
    uint8_t bankMsb = kNone;
    bool drum = false;
    int firstSlot = 0;
    int slotCount = 0;   // slots assigned to the channel
};

// The first pass: the channels that play notes, and the slot counts
// declared at tick 0 before any program change. False for a malformed file.
bool ScanChannels(CSmfEventMerge& merge, ChannelState (&channels)[16], uint8_t (&slotCounts)[16])
{
    CSmfEventMerge::Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        if (e.IsEndOfTrack()) {
            merge.EndTrack(e.track);
            continue;
        }
        if (!e.IsChannelMessage()) continue;
        ChannelState& ch = channels[e.Channel()];
        switch (e.Kind()) {
        case 0x80:
        case 0x90: ch.used = true; break;
        case 0xB0:
            // A later declaration at tick 0 replaces an earlier one, and values above 16 count as
            // 16. A declared 0 is not kNone: the channel gets no slots and its messages are
            // dropped.
            if (e.Data(0) == CSmfChannelSpreader::kSlotCountController && e.tick == 0 && !ch.programSeen)
                slotCounts[e.Channel()] = std::min<uint8_t>(e.Data(1), CSmfChannelSpreader::kSlotCount);
            break;
        case 0xC0: ch.programSeen = true; break;
        default: break;
        }
    }
    return r != CSmfEventMerge::Result::kMalformed;
}

// Consecutive slots: a declaring channel takes its count, a used channel
// without a declaration one.
void AssignSlots(ChannelState (&channels)[16], const uint8_t (&slotCounts)[16], CSmfSlotState* slots)
{
    constexpr int kSlots = CSmfChannelSpreader::kSlotCount;
    int next = 0;
    // Slots go out in channel order until none is left. If the first two takers want 10 and 8,
    // they get slots 0 to 9 and 10 to 15; next becomes 18, which ends the loop, and later channels
    // keep slotCount 0.
    for (int c = 0; c < 16 && next <= 15; ++c) {
        int want = 0;
        if (slotCounts[c] != kNone)
            want = slotCounts[c];
        else if (channels[c].used)
            want = 1;
        else
            continue;
        channels[c].firstSlot = next;
        channels[c].slotCount = std::min(want, kSlots - next);
        for (int s = next; s < next + channels[c].slotCount; ++s) slots[s].m_sourceChannel = static_cast<uint8_t>(c);
        next += want;
    }
}

// The second pass's place of one channel: its slots and the writer.
struct SpreadTarget {
    CSmfSlotState* slots;
    DeltaWriter& writer;
    int first;
    int last;   // one past
};

// A program change goes to every slot of its channel; notes held under the
// other use (melodic or drum) end there.
void SpreadProgramChange(ChannelState& ch, int c, uint8_t program, uint64_t tick, SpreadTarget& to)
{
    ch.programSeen = true;
    ch.program = program;
    // A bank select takes effect only here. Bank 125 puts any channel on drums. Channel 9 also
    // goes there with bank 0 or none, and then records 125, so further program changes keep it on
    // drums until another bank is selected; with bank 1 it turns melodic.
    if (ch.bankMsb == kDrumBank) {
        ch.drum = true;
    } else if (c == kDrumChannel && (ch.bankMsb == 0 || ch.bankMsb == kNone)) {
        ch.drum = true;
        ch.bankMsb = kDrumBank;
    } else {
        ch.drum = false;
    }
    for (int s = to.first; s < to.last; ++s) {
        CSmfSlotState& slot = to.slots[s];
        const uint8_t noteOn = static_cast<uint8_t>(0x90 | s);
        // Held melodic notes end before the program change is written, one velocity-0 note-on for
        // each unended note-on. Their own note-offs would later take the drum path, which looks
        // only at m_drumNote, and the notes would hang.
        if (ch.drum && slot.m_melodicNote != kNone) {
            for (int k = 0; k < slot.m_melodicCount; ++k) to.writer.Channel(tick, noteOn, slot.m_melodicNote, 0);
            slot.m_melodicNote = kNone;
            slot.m_melodicCount = 0;
            slot.m_startTick = 0;
        } else if (!ch.drum && (slot.m_drumNote != kNone || slot.m_drumReserved != kNone)) {
            // A reservation without a sounding note also leads here, because the slot must become
            // free for melodic use. While a channel stays on drums, its reservations survive
            // program changes.
            if (slot.m_drumNote != kNone) {
                for (int k = 0; k < slot.m_drumCount; ++k) to.writer.Channel(tick, noteOn, slot.m_drumNote, 0);
            }
            slot.m_drumNote = kNone;
            slot.m_drumReserved = kNone;
            slot.m_drumCount = 0;
            slot.m_startTick = 0;
        }
        to.writer.Channel(tick, static_cast<uint8_t>(0xC0 | s), ch.program);
    }
}

// A melodic note: a note-on takes the slot that plays its key, a free slot,
// or steals the oldest note (unless that started no earlier); a note-off
// ends its key on the first slot that plays it.
void SpreadMelodicNote(const CSmfEventMerge::Event& e, SpreadTarget& to)
{
    const uint64_t tick = e.tick;
    const uint8_t note = e.Data(0);
    CSmfSlotState* slots = to.slots;
    auto writeOn = [&](int s) { to.writer.Channel(tick, static_cast<uint8_t>(e.Kind() | s), note, e.Data(1)); };
    // A note-on with velocity 0 counts as a note-off. writeOn keeps the kind and velocity that
    // came in.
    if (!(e.Kind() == 0x90 && e.Data(1) > 0)) {
        for (int s = to.first; s < to.last; ++s) {
            CSmfSlotState& slot = slots[s];
            if (slot.m_melodicNote != note) continue;
            // The slot is freed only when each note-on of the key has been matched, but the
            // note-off is written either way. If no slot plays the key, as after a steal, nothing
            // is written.
            if (slot.m_melodicCount > 0) --slot.m_melodicCount;
            if (slot.m_melodicCount == 0) {
                slot.m_melodicNote = kNone;
                slot.m_startTick = 0;
            }
            writeOn(s);
            break;
        }
        return;
    }
    int chosen = -1;
    for (int s = to.first; s < to.last && chosen < 0; ++s)
        if (slots[s].m_melodicNote == note) chosen = s;
    // A repeated key stays on its slot, so a key never plays on two slots of one channel. The new
    // start tick makes it the youngest when a slot must be stolen.
    if (chosen >= 0) {
        CSmfSlotState& slot = slots[chosen];
        if (slot.m_melodicCount < 255) ++slot.m_melodicCount;
        slot.m_startTick = Tick32(tick);
        writeOn(chosen);
        return;
    }
    for (int s = to.first; s < to.last && chosen < 0; ++s)
        if (slots[s].m_melodicNote == kNone) chosen = s;
    if (chosen < 0) {
        // Equal starts go to the lowest slot. With starts 0, 96 and 48, a new note at tick 120
        // takes the first slot.
        for (int s = to.first; s < to.last; ++s)
            if (chosen < 0 || slots[s].m_startTick < slots[chosen].m_startTick) chosen = s;
        // chosen is still negative only when the channel has no slots. A note no later than the
        // oldest is dropped: with three slots all started at this tick, the fourth note of the
        // chord is lost.
        if (chosen < 0 || slots[chosen].m_startTick >= Tick32(tick)) return;
        // Must come before the slot is overwritten below, since it reads the old key from it.
        to.writer.Channel(tick, static_cast<uint8_t>(0x90 | chosen), slots[chosen].m_melodicNote, 0);
    }
    CSmfSlotState& slot = slots[chosen];
    slot.m_melodicNote = note;
    slot.m_melodicCount = 1;
    slot.m_startTick = Tick32(tick);
    writeOn(chosen);
}

// A drum note of the drum range: a note-on takes the slot reserved for its
// key, or reserves a free one; a note-off ends its key on the first slot
// that plays it.
void SpreadDrumNote(const CSmfEventMerge::Event& e, SpreadTarget& to)
{
    const uint64_t tick = e.tick;
    const uint8_t note = e.Data(0);
    CSmfSlotState* slots = to.slots;
    // Holds for note-offs too, so keys outside 13 to 91 reach neither the output nor the slots.
    if (note < kLowestDrumNote || note > kHighestDrumNote) return;
    auto writeOn = [&](int s) { to.writer.Channel(tick, static_cast<uint8_t>(e.Kind() | s), note, e.Data(1)); };
    if (e.Kind() == 0x90 && e.Data(1) > 0) {
        int chosen = -1;
        for (int s = to.first; s < to.last && chosen < 0; ++s) {
            const CSmfSlotState& slot = slots[s];
            if (slot.m_drumReserved == note && (slot.m_drumNote == note || slot.m_drumNote == kNone)) chosen = s;
        }
        for (int s = to.first; s < to.last && chosen < 0; ++s) {
            // A reservation outlives its note and drums do not steal, so the slots limit the
            // number of different keys: with 4 slots a fifth key is dropped, even when nothing
            // sounds.
            if (slots[s].m_drumReserved == kNone) {
                chosen = s;
                slots[s].m_drumReserved = note;
            }
        }
        if (chosen < 0) return;
        CSmfSlotState& slot = slots[chosen];
        slot.m_drumNote = note;
        if (slot.m_drumCount < 255) ++slot.m_drumCount;
        slot.m_startTick = Tick32(tick);
        writeOn(chosen);
        return;
    }
    for (int s = to.first; s < to.last; ++s) {
        CSmfSlotState& slot = slots[s];
        if (slot.m_drumNote != note) continue;
        if (slot.m_drumCount > 0) --slot.m_drumCount;
        // Only the sounding note is cleared; m_drumReserved stays, so the key returns to this
        // slot.
        if (slot.m_drumCount == 0) {
            slot.m_drumNote = kNone;
            slot.m_startTick = 0;
        }
        writeOn(s);
        break;
    }
}

} // namespace

int CSmfChannelSpreader::Spread(const uint8_t* image, std::size_t length)
{
    m_output.reset();
    // ScanChannels writes only the counts it finds, so those of an earlier run must be cleared
    // first.
    std::fill(std::begin(m_slotCounts), std::end(m_slotCounts), kNone);
    for (auto& slot : m_slots) slot = CSmfSlotState();
    try {
        return Run(image, length);
    } catch (int) {
        return 0;
    }
}

// The steps: scan the channels and their declared slot counts, assign the
// slots, then write every event again on its slots.
int CSmfChannelSpreader::Run(const uint8_t* image, std::size_t length)
{
    if (length > static_cast<std::size_t>(INT_MAX / 4)) return 0;
    CSmfEventMerge merge;
    if (!merge.Open(image, length, 1)) return 0;

    ChannelState channels[16];
    if (!ScanChannels(merge, channels, m_slotCounts)) return 0;
    // A declared 0 passes this test. It runs before m_output is created, so a file without
    // declarations leaves no output.
    if (std::all_of(std::begin(m_slotCounts), std::end(m_slotCounts), [](uint8_t n) { return n == kNone; })) return 0;
    AssignSlots(channels, m_slotCounts, m_slots);

    m_output = std::make_unique<CByteStream>();
    CByteStream& out = *m_output;
    const int lengthPosition = sq::toolsmf::WriteImageHead(out, merge.Header().division);
    DeltaWriter writer(out);
    // After the scan programSeen means a program change anywhere in the song; from here it must
    // mean one already met.
    for (auto& ch : channels) {
        ch.programSeen = false;
        ch.bankMsb = kNone;
        ch.drum = false;
    }
    merge.Restart();
    CSmfEventMerge::Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        const uint64_t tick = e.tick;
        if (!e.IsChannelMessage()) {
            writer.Raw(tick, e.bytes, e.size);
            if (e.IsEndOfTrack()) merge.EndTrack(e.track);
            continue;
        }
        const int c = e.Channel();
        ChannelState& ch = channels[c];
        // The range is empty for a channel that declared 0, found no slot left, or neither
        // declared nor played; the loops below then write nothing.
        SpreadTarget to{m_slots, writer, ch.firstSlot, ch.firstSlot + ch.slotCount};
        switch (e.Kind()) {
        case 0xB0:
            if (e.Data(0) == kSlotCountController) break;
            if (e.Data(0) == 0) ch.bankMsb = RecordedBank(e.Data(1));
            for (int s = to.first; s < to.last; ++s) writer.Channel(tick, static_cast<uint8_t>(0xB0 | s), e.Data(0), e.Data(1));
            break;
        case 0xE0:
            for (int s = to.first; s < to.last; ++s) writer.Channel(tick, static_cast<uint8_t>(0xE0 | s), e.Data(0), e.Data(1));
            break;
        case 0xC0:
            SpreadProgramChange(ch, c, e.Data(0), tick, to);
            break;
        case 0x80:
        case 0x90:
            // Until the first program change, each note sets the bank anew, whatever was selected
            // before. On channel 0, bank 125, a note and then a program change give a melodic
            // channel.
            if (!ch.programSeen) {
                ch.bankMsb = 0;
                if (c == kDrumChannel) {
                    ch.bankMsb = kDrumBank;
                    ch.drum = true;
                }
            }
            // This path leaves the slot's note state untouched, so a program change finds no held
            // notes to end here.
            if (m_slotCounts[c] == kNone) {
                // An undeclared channel keeps its one slot.
                if (ch.slotCount > 0) writer.Channel(tick, static_cast<uint8_t>(e.Kind() | to.first), e.Data(0), e.Data(1));
            } else if (!ch.drum) {
                SpreadMelodicNote(e, to);
            } else {
                SpreadDrumNote(e, to);
            }
            break;
        default:
            break;   // polyphonic and channel pressure are dropped
        }
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;
    sq::toolsmf::PatchTrackLength(out, lengthPosition);
    return 1;
}

int CSmfChannelSpreader::GetOutputSize() const
{
    return m_output ? m_output->GetPosition() : 0;
}

int CSmfChannelSpreader::CopyOutput(uint8_t* destination, std::size_t length) const
{
    // Length 0 succeeds even without an output, because the copy, which needs m_output, is
    // skipped.
    if (!destination || length > static_cast<std::size_t>(GetOutputSize())) return 0;
    if (length) std::memcpy(destination, m_output->GetData(), length);
    return 1;
}
