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

uint8_t RecordedBank(uint8_t value)
{
    return value == 122 ? 124 : value == 123 ? 125 : value;
}

uint32_t Tick32(uint64_t tick)
{
    return static_cast<uint32_t>(std::min<uint64_t>(tick, std::numeric_limits<uint32_t>::max()));
}

// Writes events with delta times from the event written before.
class DeltaWriter {
public:
    explicit DeltaWriter(CByteStream& out) : m_out(out) {}
    void Begin(uint64_t tick)
    {
        const uint64_t delta = tick >= m_lastTick ? tick - m_lastTick : 0;
        if (delta > kVlqMaxValue) throw kGapTooLong;
        WriteVlq(m_out, static_cast<uint32_t>(delta));
        m_lastTick = std::max(m_lastTick, tick);
    }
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

struct ChannelState {
    bool used = false;
    bool programSeen = false;
    uint8_t program = 0;
    uint8_t bankMsb = kNone;
    bool drum = false;
    int firstSlot = 0;
    int slotCount = 0;   // slots assigned to the channel
};

} // namespace

int CSmfChannelSpreader::Spread(const uint8_t* image, std::size_t length)
{
    m_output.reset();
    std::fill(std::begin(m_slotCounts), std::end(m_slotCounts), kNone);
    for (auto& slot : m_slots) slot = CSmfSlotState();
    try {
        return Run(image, length);
    } catch (int) {
        return 0;
    }
}

int CSmfChannelSpreader::Run(const uint8_t* image, std::size_t length)
{
    if (length > static_cast<std::size_t>(INT_MAX / 4)) return 0;
    CSmfEventMerge merge;
    if (!merge.Open(image, length, 1)) return 0;

    // First pass: the channels that play notes and the slot counts declared
    // at tick 0 before any program change.
    ChannelState channels[16];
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
            if (e.Data(0) == kSlotCountController && e.tick == 0 && !ch.programSeen)
                m_slotCounts[e.Channel()] = std::min<uint8_t>(e.Data(1), kSlotCount);
            break;
        case 0xC0: ch.programSeen = true; break;
        default: break;
        }
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;
    if (std::all_of(std::begin(m_slotCounts), std::end(m_slotCounts), [](uint8_t n) { return n == kNone; })) return 0;

    // Consecutive slots: a declaring channel takes its count, a used channel
    // without a declaration one.
    int next = 0;
    for (int c = 0; c < 16 && next <= 15; ++c) {
        int want = 0;
        if (m_slotCounts[c] != kNone)
            want = m_slotCounts[c];
        else if (channels[c].used)
            want = 1;
        else
            continue;
        channels[c].firstSlot = next;
        channels[c].slotCount = std::min(want, kSlotCount - next);
        for (int s = next; s < next + channels[c].slotCount; ++s) m_slots[s].m_sourceChannel = static_cast<uint8_t>(c);
        next += want;
    }

    m_output = std::make_unique<CByteStream>();
    CByteStream& out = *m_output;
    const int lengthPosition = sq::toolsmf::WriteImageHead(out, merge.Header().division);
    DeltaWriter writer(out);

    for (auto& ch : channels) {
        ch.programSeen = false;
        ch.bankMsb = kNone;
        ch.drum = false;
    }

    merge.Restart();
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        const uint64_t tick = e.tick;
        if (!e.IsChannelMessage()) {
            writer.Raw(tick, e.bytes, e.size);
            if (e.IsEndOfTrack()) merge.EndTrack(e.track);
            continue;
        }
        const int c = e.Channel();
        ChannelState& ch = channels[c];
        const int first = ch.firstSlot;
        const int last = ch.firstSlot + ch.slotCount;   // one past
        switch (e.Kind()) {
        case 0xB0:
            if (e.Data(0) == kSlotCountController) break;
            if (e.Data(0) == 0) ch.bankMsb = RecordedBank(e.Data(1));
            for (int s = first; s < last; ++s) writer.Channel(tick, static_cast<uint8_t>(0xB0 | s), e.Data(0), e.Data(1));
            break;
        case 0xE0:
            for (int s = first; s < last; ++s) writer.Channel(tick, static_cast<uint8_t>(0xE0 | s), e.Data(0), e.Data(1));
            break;
        case 0xC0: {
            ch.programSeen = true;
            ch.program = e.Data(0);
            if (ch.bankMsb == kDrumBank) {
                ch.drum = true;
            } else if (c == kDrumChannel && (ch.bankMsb == 0 || ch.bankMsb == kNone)) {
                ch.drum = true;
                ch.bankMsb = kDrumBank;
            } else {
                ch.drum = false;
            }
            for (int s = first; s < last; ++s) {
                CSmfSlotState& slot = m_slots[s];
                const uint8_t noteOn = static_cast<uint8_t>(0x90 | s);
                // Notes held under the other use end here.
                if (ch.drum && slot.m_melodicNote != kNone) {
                    for (int k = 0; k < slot.m_melodicCount; ++k) writer.Channel(tick, noteOn, slot.m_melodicNote, 0);
                    slot.m_melodicNote = kNone;
                    slot.m_melodicCount = 0;
                    slot.m_startTick = 0;
                } else if (!ch.drum && (slot.m_drumNote != kNone || slot.m_drumReserved != kNone)) {
                    if (slot.m_drumNote != kNone) {
                        for (int k = 0; k < slot.m_drumCount; ++k) writer.Channel(tick, noteOn, slot.m_drumNote, 0);
                    }
                    slot.m_drumNote = kNone;
                    slot.m_drumReserved = kNone;
                    slot.m_drumCount = 0;
                    slot.m_startTick = 0;
                }
                writer.Channel(tick, static_cast<uint8_t>(0xC0 | s), ch.program);
            }
            break;
        }
        case 0x80:
        case 0x90: {
            const uint8_t note = e.Data(0);
            const bool start = e.Kind() == 0x90 && e.Data(1) > 0;
            if (!ch.programSeen) {
                ch.bankMsb = 0;
                if (c == kDrumChannel) {
                    ch.bankMsb = kDrumBank;
                    ch.drum = true;
                }
            }
            auto writeOn = [&](int s) { writer.Channel(tick, static_cast<uint8_t>(e.Kind() | s), note, e.Data(1)); };
            if (m_slotCounts[c] == kNone) {
                if (ch.slotCount > 0) writeOn(first);
                break;
            }
            if (!ch.drum) {
                if (start) {
                    int chosen = -1;
                    for (int s = first; s < last && chosen < 0; ++s)
                        if (m_slots[s].m_melodicNote == note) chosen = s;
                    if (chosen >= 0) {
                        CSmfSlotState& slot = m_slots[chosen];
                        if (slot.m_melodicCount < 255) ++slot.m_melodicCount;
                        slot.m_startTick = Tick32(tick);
                        writeOn(chosen);
                        break;
                    }
                    for (int s = first; s < last && chosen < 0; ++s)
                        if (m_slots[s].m_melodicNote == kNone) chosen = s;
                    if (chosen < 0) {
                        // Steal the oldest note, unless it started no earlier.
                        for (int s = first; s < last; ++s)
                            if (chosen < 0 || m_slots[s].m_startTick < m_slots[chosen].m_startTick) chosen = s;
                        if (chosen < 0 || m_slots[chosen].m_startTick >= Tick32(tick)) break;
                        writer.Channel(tick, static_cast<uint8_t>(0x90 | chosen), m_slots[chosen].m_melodicNote, 0);
                    }
                    CSmfSlotState& slot = m_slots[chosen];
                    slot.m_melodicNote = note;
                    slot.m_melodicCount = 1;
                    slot.m_startTick = Tick32(tick);
                    writeOn(chosen);
                } else {
                    for (int s = first; s < last; ++s) {
                        CSmfSlotState& slot = m_slots[s];
                        if (slot.m_melodicNote != note) continue;
                        if (slot.m_melodicCount > 0) --slot.m_melodicCount;
                        if (slot.m_melodicCount == 0) {
                            slot.m_melodicNote = kNone;
                            slot.m_startTick = 0;
                        }
                        writeOn(s);
                        break;
                    }
                }
                break;
            }
            if (note < kLowestDrumNote || note > kHighestDrumNote) break;
            if (start) {
                int chosen = -1;
                for (int s = first; s < last && chosen < 0; ++s) {
                    const CSmfSlotState& slot = m_slots[s];
                    if (slot.m_drumReserved == note && (slot.m_drumNote == note || slot.m_drumNote == kNone)) chosen = s;
                }
                for (int s = first; s < last && chosen < 0; ++s) {
                    if (m_slots[s].m_drumReserved == kNone) {
                        chosen = s;
                        m_slots[s].m_drumReserved = note;
                    }
                }
                if (chosen < 0) break;
                CSmfSlotState& slot = m_slots[chosen];
                slot.m_drumNote = note;
                if (slot.m_drumCount < 255) ++slot.m_drumCount;
                slot.m_startTick = Tick32(tick);
                writeOn(chosen);
            } else {
                for (int s = first; s < last; ++s) {
                    CSmfSlotState& slot = m_slots[s];
                    if (slot.m_drumNote != note) continue;
                    if (slot.m_drumCount > 0) --slot.m_drumCount;
                    if (slot.m_drumCount == 0) {
                        slot.m_drumNote = kNone;
                        slot.m_startTick = 0;
                    }
                    writeOn(s);
                    break;
                }
            }
            break;
        }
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
    if (!destination || length > static_cast<std::size_t>(GetOutputSize())) return 0;
    if (length) std::memcpy(destination, m_output->GetData(), length);
    return 1;
}
