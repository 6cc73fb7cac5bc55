/*
 * Deals the events of one song out to as many as four single-track images, each holding the
 * channels the caller's table assigns to it. Run first gives every assigned channel a part and a
 * slot, then opens the merged event stream and writes an image head for each part in use. Each
 * event is appended with a delta time measured in its own part, and the track lengths are patched
 * in last. GetPartSize and CopyPart read the images that Split left behind.
 */
#include "formats/smf_part_splitter.h"

#include "formats/smf_event_merge.h"
#include "formats/tool_smf_image.h"
#include "formats/vlq.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t kNoChannel = 255;

struct PartState {
    uint8_t channels[CSmfPartSplitter::kChannelsPerPart] = {kNoChannel, kNoChannel, kNoChannel, kNoChannel};
    int channelCount = 0;
    bool used = false;
    // Where the track length stands in the part's image; it is filled in once all events are
    // written.
    int lengthPosition = 0;
    uint64_t lastTick = 0;
};

// The delta time from the part's last event; false when it does not fit a
// quantity.
bool WriteDelta(CByteStream& out, PartState& part, uint64_t tick)
{
    // A tick earlier than the part's last one gives delta 0, and lastTick never moves back.
    const uint64_t delta = tick >= part.lastTick ? tick - part.lastTick : 0;
    if (delta > kVlqMaxValue) return false;
    WriteVlq(out, static_cast<uint32_t>(delta));
    if (tick > part.lastTick) part.lastTick = tick;
    return true;
}

} // namespace

int CSmfPartSplitter::Split(const uint8_t* image, std::size_t length, const uint8_t* channelParts)
{
    for (auto& part : m_parts) part.reset();
    // Errors thrown as int while writing, such as a failed allocation code, become the plain
    // failure result 0.
    try {
        return Run(image, length, channelParts);
    } catch (int) {
        return 0;
    }
}

int CSmfPartSplitter::Run(const uint8_t* image, std::size_t length, const uint8_t* channelParts)
{
    PartState parts[kPartCount];
    // The part and the position in it of each channel.
    int partOf[16];
    int slotOf[16];
    // Slots follow channel order: if channels 2, 5 and 9 all name part 1, they get slots 0, 1 and
    // 2 there.
    for (int ch = 0; ch < 16; ++ch) {
        partOf[ch] = -1;
        slotOf[ch] = 0;
        if (!channelParts) continue;
        const int p = channelParts[ch];
        if (p < 1 || p > kPartCount) continue;
        PartState& part = parts[p - 1];
        if (part.channelCount >= kChannelsPerPart) continue;   // a fifth channel of a part is ignored
        partOf[ch] = p - 1;
        slotOf[ch] = part.channelCount;
        part.channels[part.channelCount++] = static_cast<uint8_t>(ch);
        part.used = true;
    }

    if (length > static_cast<std::size_t>(INT_MAX / 2)) return 0;
    CSmfEventMerge merge;
    if (!merge.Open(image, length)) return 0;

    for (int i = 0; i < kPartCount; ++i) {
        if (!parts[i].used) continue;
        m_parts[i] = std::make_unique<CByteStream>();
        parts[i].lengthPosition = sq::toolsmf::WriteImageHead(*m_parts[i], merge.Header().division);
    }

    // Each input track's end-of-track is held back: one end-of-track closes
    // each part at the latest of them, so no part has events after its end.
    bool sawEnd = false;
    uint64_t endTick = 0;
    CSmfEventMerge::Event e;
    CSmfEventMerge::Result r;
    while ((r = merge.Next(e)) == CSmfEventMerge::Result::kOk) {
        if (!e.IsChannelMessage()) {
            if (e.IsEndOfTrack()) {
                if (!sawEnd || e.tick > endTick) endTick = e.tick;
                sawEnd = true;
                continue;
            }
            for (int i = 0; i < kPartCount; ++i) {
                if (!parts[i].used) continue;
                // Each part keeps its own clock, as it skips the events of other parts. For an
                // event at tick 150, a part last written at 100 gets delta 50 and one last written
                // at 30 gets 120.
                if (!WriteDelta(*m_parts[i], parts[i], e.tick)) return 0;
                m_parts[i]->Write(e.bytes, e.size);
            }
            continue;
        }
        const int p = partOf[e.Channel()];
        if (p < 0) continue;
        const uint8_t kind = e.Kind();
        // Dropped before WriteDelta, so the elapsed time stays in the delta of the next event
        // written.
        if (kind == 0xA0 || kind == 0xD0) continue;   // pressure is not delivered
        CByteStream& out = *m_parts[p];
        if (!WriteDelta(out, parts[p], e.tick)) return 0;
        // The status byte is written for each event, with the slot as its channel: 0x95 on a
        // channel in slot 1 becomes 0x91.
        out.WriteByte(static_cast<uint8_t>(kind | slotOf[e.Channel()]));
        out.Write(e.data, e.dataSize);
    }
    if (r == CSmfEventMerge::Result::kMalformed) return 0;

    for (int i = 0; i < kPartCount; ++i) {
        if (!parts[i].used) continue;
        if (sawEnd) {
            if (!WriteDelta(*m_parts[i], parts[i], endTick)) return 0;
            sq::toolsmf::WriteEndOfTrack(*m_parts[i]);
        }
        sq::toolsmf::PatchTrackLength(*m_parts[i], parts[i].lengthPosition);
    }
    return 1;
}

int CSmfPartSplitter::GetPartSize(int part) const
{
    if (part < 1 || part > kPartCount || !m_parts[part - 1]) return 0;
    return m_parts[part - 1]->GetPosition();
}

int CSmfPartSplitter::CopyPart(int part, uint8_t* destination, std::size_t length) const
{
    if (!destination || part < 1 || part > kPartCount) return 0;
    // An unused part has size 0, so a nonzero length is refused here before the missing stream
    // could be dereferenced.
    if (length > static_cast<std::size_t>(GetPartSize(part))) return 0;
    if (length) std::memcpy(destination, m_parts[part - 1]->GetData(), length);
    return 1;
}
