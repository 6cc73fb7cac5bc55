// The flattened, time-ordered item list that every writer of the song takes.
#include "core/document/zr1_doc.h"

#include "core/services/app_services.h"
#include "core/services/errors.h"
#include "core/services/modes.h"
#include "core/services/notes_left_out.h"
#include "strings/string_ids.h"

#include <algorithm>
#include <array>
#include <deque>
#include <exception>
#include <map>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kStatusNoteOn = 0x90;
constexpr uint8_t kStatusControl = 0xB0;
constexpr uint8_t kStatusProgram = 0xC0;

// Channel block bytes of a channel: bank, program and volume rows.
constexpr int kBlockBank = 0;
constexpr int kBlockProgram = 16;
constexpr int kBlockVolume = 32;

// The channel block holds a drum set of the drum bank as the set + 128,
// with program 13.
constexpr uint8_t kDrumBank = 125;
constexpr uint8_t kDrumSetProgram = 13;
constexpr int kMaxDataByte = 0x7F;
uint8_t DrumSetCode(int program) { return static_cast<uint8_t>(program | 0x80); }

uint8_t Kind(uint8_t status) { return status & 0xF0; }
int ChannelOf(uint8_t status) { return status & 0x0F; }

bool IsBankSelect(const CMidiItem& item)
{
    return Kind(item.GetByte(0)) == kStatusControl && item.GetByte(1) == 0;
}
bool IsProgramOf(const CMidiItem& item, int channel)
{
    return item.GetByte(0) == (kStatusProgram | channel);
}
bool IsBankSelectOfPair(const CMidiItem& item, int channel)
{
    return IsBankSelect(item) && (ChannelOf(item.GetByte(0)) >> 1) == (channel >> 1);
}

// Appends a new item; an item or list node that cannot be had throws -108.
// The list owns nothing, so an item that could not be linked is freed here.
void AppendItem(CMidiItemList& list, uint32_t tick, uint32_t length, const uint8_t* data, uint32_t end, int mark)
{
    CMidiItem* item = nullptr;
    try {
        item = new CMidiItem(tick, length, data, end, mark);
        list.AddItem(item);
    } catch (const std::bad_alloc&) {
        delete item;
        throw sq::kErrNoMemory;
    }
}

CMidiItem* NewItem(uint32_t tick, uint32_t length, const uint8_t* data, uint32_t end, int mark)
{
    try {
        return new CMidiItem(tick, length, data, end, mark);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

// Times of an item, shifted so that the offset becomes tick 0: an earlier
// start becomes 0 and an earlier end 1.
uint32_t ShiftTick(uint32_t tick, uint32_t offset) { return tick < offset ? 0 : tick - offset; }
uint32_t ShiftEnd(uint32_t end, uint32_t offset) { return end < offset ? 1 : end - offset; }

// The items of the channel-pair pass while they are out of their list. Any
// that are still held when a throw leaves the pass are deleted, since the
// list no longer holds them.
struct HeldItems {
    std::vector<CMidiItem*> items;
    ~HeldItems()
    {
        for (CMidiItem* item : items) delete item;
    }
    // Room for `more` items, so that the inserts that follow cannot throw.
    // The room at least doubles when it grows, so that making room again
    // and again copies the items a few times in all, not once each time.
    void Reserve(size_t more)
    {
        try {
            if (items.size() + more > items.capacity())
                items.reserve(std::max(items.size() + more, 2 * items.capacity()));
        } catch (const std::exception&) {
            throw sq::kErrNoMemory;
        }
    }
};

// The settings a song makes before a play range starts that are still in
// force at its start, in the order they were last made: tempo, time
// signature and master volume, and per channel each controller, the program
// and the pitch bend.
class CRangeLead {
public:
    void Take(const CMidiEvent& e)
    {
        const int key = KeyOf(e);
        if (key < 0) return;
        auto [at, fresh] = m_last.try_emplace(key, m_events.size());
        if (!fresh) m_events[at->second] = nullptr;
        at->second = m_events.size();
        m_events.push_back(&e);
    }
    std::vector<const CMidiEvent*> Events() const
    {
        std::vector<const CMidiEvent*> events;
        for (const CMidiEvent* e : m_events)
            if (e) events.push_back(e);
        return events;
    }

private:
    // One key per setting; -1 for events that set nothing that lasts (notes,
    // marks, texts, the mode messages of controllers 120 to 127).
    static int KeyOf(const CMidiEvent& e)
    {
        if (e.GetMarkKind() != 0 || e.m_length < 2) return -1;
        switch (e.Classify()) {
        case kEventTempo: return 1;
        case kEventNativeTempo: return 2;
        case kEventTimeSignature: return 3;
        case kEventMasterVolume: return 4;
        default: break;
        }
        const uint8_t status = e.GetByte(0);
        const int ch = ChannelOf(status);
        switch (Kind(status)) {
        case kStatusControl: return e.m_length >= 3 && e.GetByte(1) < 120 ? 0x1000 + ch * 128 + e.GetByte(1) : -1;
        case kStatusProgram: return 0x2000 + ch;
        case 0xE0: return 0x2100 + ch;
        default: return -1;
        }
    }

    std::vector<const CMidiEvent*> m_events;
    std::map<int, std::size_t> m_last;
};

} // namespace

int CZR1Doc::makeMidiList(CMidiItemList& items, uint8_t* channelBlock, int muteNotes, bool midiBanks)
{
    const ChipMode mode = App().GetZRMode();
    const bool rangeOn = m_playRangeOn != 0;
    const uint32_t rangeStart = static_cast<uint32_t>(m_playRangeStart);
    const uint32_t rangeEnd = static_cast<uint32_t>(m_playRangeEnd);
    uint32_t offset = 0;
    auto it = m_events.List().begin();

    // What happens before the range start goes into the channel block: the
    // bank, program and (for muted channels) silenced volume in force there.
    // The ZR-3/ZR-5 writers take no channel block: their songs carry the
    // settings in force at the range start as events at its tick.
    // Whether the block holds the channel's drum set in its own code: a
    // channel the set-up starts in the drum bank.
    auto holdsDrumSet = [&](const uint8_t* block, int ch) {
        return ch < kChannels && m_setupData.GetChannelBankMSB(ch) == kDrumBank && block[kBlockBank + ch] > kMaxDataByte;
    };
    CRangeLead lead;
    if (rangeOn) {
        for (; it != m_events.List().end(); ++it) {
            const CMidiEvent& e = **it;
            if (e.m_tick >= rangeStart || e.GetEndTick() > rangeStart) break;
            if (chip::IsZr35(mode)) lead.Take(e);
            const uint8_t status = e.GetByte(0);
            const int ch = ChannelOf(status);
            if (e.m_length >= 4 || ch >= m_channelCount || !channelBlock) continue;
            if (Kind(status) == kStatusControl && e.GetByte(1) == 0) {
                channelBlock[kBlockBank + ch] = e.GetByte(2);
            } else if (Kind(status) == kStatusControl && e.GetByte(1) == 7) {
                if (GetChannelMute(ch)) channelBlock[kBlockVolume + ch] = 0;
            } else if (Kind(status) == kStatusProgram) {
                if (holdsDrumSet(channelBlock, ch)) {
                    // The channel is in the drum bank, which the block holds
                    // as the set's own code.
                    channelBlock[kBlockBank + ch] = DrumSetCode(e.GetByte(1));
                    channelBlock[kBlockProgram + ch] = kDrumSetProgram;
                } else {
                    channelBlock[kBlockProgram + ch] = e.GetByte(1);
                }
            }
        }
        offset = rangeStart;
    }
    const uint32_t clip = rangeOn ? rangeEnd - offset : 0;
    auto endOf = [&](const CMidiEvent& e) {
        const uint32_t end = ShiftEnd(e.GetEndTick(), offset);
        return rangeOn && end > clip ? clip : end;
    };

    // A range after the whole song lists nothing.
    if (it == m_events.List().end()) lead = CRangeLead();
    for (const CMidiEvent* e : lead.Events()) {
        const uint8_t status = e->GetByte(0);
        std::vector<uint8_t> bytes(e->GetData(), e->GetData() + e->m_length);
        // A muted channel stays silent, as its block volume does.
        if (Kind(status) == kStatusControl && e->m_length >= 3 && bytes[1] == 7 && GetChannelMute(ChannelOf(status)))
            bytes[2] = 0;
        AppendItem(items, 0, e->m_length, bytes.data(), 1, 0);
    }

    // The bank code each channel's sequence is in: the block's, then its
    // bank selects'. A channel that starts with a drum set holds it in the
    // block as the set's own code, which names that set and no bank: a
    // later program change with no bank select of its own would play the
    // melody voice of that code. By then the drum bank is selected, and the
    // program change goes with a bank select of it, as one of a song that
    // selects the drum bank again.
    std::array<int, kChannels> bankCode{};
    if (channelBlock && chip::IsZr12(mode) && !midiBanks)
        for (int ch = 0; ch < kChannels && ch < m_channelCount; ++ch)
            bankCode[ch] = holdsDrumSet(channelBlock, ch) ? channelBlock[kBlockBank + ch] : 0;

    int noteSeen = 0;
    for (; it != m_events.List().end(); ++it) {
        const CMidiEvent& e = **it;
        const uint8_t status = e.GetByte(0);
        if (e.GetMarkKind() != 0 || status == 0xFF) {
            if (rangeOn && (e.m_tick > rangeEnd || (e.m_tick == rangeEnd && e.GetMarkKind() == 0))) break;
            AppendItem(items, ShiftTick(e.m_tick, offset), e.m_length, e.GetData(), endOf(e), e.GetMarkKind());
            continue;
        }
        if (rangeOn && e.m_tick >= rangeEnd) break;
        const uint32_t tick = ShiftTick(e.m_tick, offset);
        if (Kind(status) == kStatusNoteOn) {
            if (chip::IsZr35(mode) && muteNotes == 1 && IsChannelOfStatusMuted(status)) continue;
            if (!noteSeen && mode == chip::kZr2) {
                // The headphone volume goes ahead of the first note.
                const uint8_t volume = static_cast<uint8_t>(App().GetHeadphoneVolume());
                for (uint8_t lead : {0xF0, 0xF4, 0xF8, 0xFC}) {
                    const uint8_t bytes[3] = {lead, 0xF0, volume};
                    AppendItem(items, tick, 3, bytes, 0, 0);
                }
            }
            noteSeen = 1;
        }
        const int ch = ChannelOf(status);
        if (Kind(status) == kStatusControl && e.m_length >= 3 && e.GetByte(1) == 0) {
            bankCode[ch] = e.GetByte(2);
        } else if (Kind(status) == kStatusProgram && bankCode[ch] > kMaxDataByte) {
            const uint8_t bank[3] = {static_cast<uint8_t>(kStatusControl | ch), 0, kDrumBank};
            AppendItem(items, tick, 3, bank, endOf(e), 0);
            bankCode[ch] = kDrumBank;
        }
        AppendItem(items, tick, e.m_length, e.GetData(), endOf(e), 0);
    }

    if (mode == chip::kZr2) PairChannelPrograms(items, channelBlock);
    return noteSeen;
}

void CZR1Doc::PairChannelPrograms(CMidiItemList& items, const uint8_t* channelBlock)
{
    HeldItems held;
    {
        CMidiItemListIter walk(items);
        CMidiItem* item = nullptr;
        held.Reserve(static_cast<size_t>(items.GetCount()));
        while (walk.Step(item)) held.items.push_back(item);
        items.RemoveAll();
    }
    std::vector<CMidiItem*>& a = held.items;

    // A bank select counts only together with its program change, and takes
    // effect at the channel's next program change: it goes directly before
    // that one, at its time (it changes nothing that sounds before it). Of
    // the bank selects before one program change the last counts; one with
    // no program change after it changes nothing, and goes.
    {
        std::array<CMidiItem*, kChannels> waiting{};
        size_t kept = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            CMidiItem* item = a[i];
            a[i] = nullptr;
            const int ch = ChannelOf(item->GetByte(0));
            if (IsBankSelect(*item)) {
                delete waiting[ch];
                waiting[ch] = item;
                continue;
            }
            if (IsProgramOf(*item, ch) && waiting[ch]) {
                waiting[ch]->m_tick = item->m_tick;
                a[kept++] = waiting[ch];
                waiting[ch] = nullptr;
            }
            a[kept++] = item;
        }
        for (CMidiItem*& item : waiting) {
            delete item;
            item = nullptr;
        }
        a.resize(kept);
    }

    // Each channel's bank and program as the file has them: those it starts
    // with, then its own bank selects and program changes.
    int bank[kChannels] = {};
    int program[kChannels] = {};
    if (channelBlock) {
        for (int ch = 0; ch < kChannels; ++ch) {
            bank[ch] = channelBlock[kBlockBank + ch];
            program[ch] = channelBlock[kBlockProgram + ch];
        }
    }
    // The partner's bank select and program change, made from a bank
    // select's item: same tick and end time. `made` owns them until the
    // walk is over.
    HeldItems made;
    auto partnerItems = [&](const CMidiItem& from, int partner, CMidiItem*& bankItem, CMidiItem*& programItem) {
        const uint8_t bankBytes[3] = {static_cast<uint8_t>(kStatusControl | partner), 0,
                                      static_cast<uint8_t>(bank[partner])};
        const uint8_t programBytes[2] = {static_cast<uint8_t>(kStatusProgram | partner),
                                         static_cast<uint8_t>(program[partner])};
        made.Reserve(2);
        bankItem = NewItem(from.m_tick, 3, bankBytes, from.GetEndTime(), from.GetSkipMark());
        made.items.push_back(bankItem);
        programItem = NewItem(from.m_tick, 2, programBytes, from.GetEndTime(), from.GetSkipMark());
        made.items.push_back(programItem);
    };

    // The walk over the items with the partners' items put in as it goes:
    // the items behind it (`done`) stay as they are, and the items still
    // ahead are the few put in just ahead of it (`ahead`) followed by the
    // list's items from `next` on, so that putting two items in costs the
    // same wherever the walk stands.
    std::vector<CMidiItem*> done;
    std::deque<CMidiItem*> ahead;
    size_t next = 0;
    try {
        done.reserve(a.size());
        auto left = [&] { return ahead.size() + (a.size() - next); };
        auto at = [&](size_t offset) { return offset < ahead.size() ? ahead[offset] : a[next + offset - ahead.size()]; };
        while (left() > 0) {
            CMidiItem* current = at(0);
            const uint8_t status = current->GetByte(0);
            const int ch = ChannelOf(status);
            if (Kind(status) == kStatusProgram) program[ch] = current->GetByte(1);
            bool step = true;
            if (IsBankSelect(*current)) {
                bank[ch] = current->GetByte(2);
                const bool even = (ch & 1) == 0;
                // An even channel's partner follows its program change, unless
                // the partner's bank select stands there anyway; an odd
                // channel's partner goes before it, unless the partner's bank
                // select came just before.
                const bool paired = even ? left() <= 2 || IsBankSelectOfPair(*at(2), ch)
                                         : done.size() >= 2 && IsBankSelectOfPair(*done[done.size() - 2], ch);
                if (!paired) {
                    CMidiItem* bankItem = nullptr;
                    CMidiItem* programItem = nullptr;
                    partnerItems(*current, even ? ch + 1 : ch - 1, bankItem, programItem);
                    if (even) {
                        while (ahead.size() < 2) ahead.push_back(a[next++]);
                        ahead.insert(ahead.begin() + 2, {bankItem, programItem});
                    } else {
                        // The walk goes on at the inserted bank select, which
                        // the even channel's rule then finds paired.
                        ahead.push_front(programItem);
                        ahead.push_front(bankItem);
                        step = false;
                    }
                }
            }
            if (!step) continue;
            done.push_back(at(0));
            if (!ahead.empty())
                ahead.pop_front();
            else
                ++next;
        }
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
    // The walked items in their order take the place of the held ones.
    a.swap(done);
    made.items.clear();

    for (CMidiItem*& item : a) {
        try {
            items.AddItem(item);
        } catch (const std::bad_alloc&) {
            throw sq::kErrNoMemory;
        }
        item = nullptr;
    }
    a.clear();
}

int CZR1Doc::MakeOutputMidiList(CMidiItemList& items, CMidiItemList& pcmItems, uint8_t* channelBlock, int muteNotes)
{
    const int channelNotes = makeMidiList(items, channelBlock, muteNotes);
    if (muteNotes == 1 && m_stmMute) return channelNotes;

    const bool rangeOn = m_playRangeOn != 0;
    const uint32_t rangeStart = static_cast<uint32_t>(m_playRangeStart);
    const uint32_t rangeEnd = static_cast<uint32_t>(m_playRangeEnd);
    const uint32_t offset = rangeOn ? rangeStart : 0;
    int pcmNotes = 0;
    for (const CMidiEvent* e : m_events.PcmList()) {
        if (e->GetPlayFlag() == 0) continue;
        if (e->GetMarkKind() == 0 && rangeOn && (e->m_tick < rangeStart || e->GetEndTick() >= rangeEnd)) continue;
        AppendItem(pcmItems, ShiftTick(e->m_tick, offset), e->m_length, e->GetData(),
                   ShiftEnd(e->GetEndTick(), offset), e->GetMarkKind());
        if (Kind(e->GetByte(0)) == kStatusNoteOn) pcmNotes = 1;
    }
    return channelNotes || pcmNotes ? 1 : 0;
}

void CZR1Doc::NameUnwrittenStreamNotes()
{
    std::map<int, CNotesLeftOut> left;
    const bool rangeOn = m_playRangeOn != 0;
    const uint32_t rangeStart = static_cast<uint32_t>(m_playRangeStart);
    const uint32_t rangeEnd = static_cast<uint32_t>(m_playRangeEnd);
    for (const CMidiEvent* e : m_events.PcmList()) {
        if (e->GetPlayFlag() != 0 || e->GetMarkKind() != 0 || e->m_length < 3) continue;
        // A note without length is a note too: its slot's missing wave
        // leaves it out as it does the others.
        if (Kind(e->GetByte(0)) != kStatusNoteOn || e->GetByte(2) == 0) continue;
        if (rangeOn && (e->m_tick < rangeStart || e->GetEndTick() >= rangeEnd)) continue;
        left[ChannelOf(e->GetByte(0))].Add(e->GetByte(1));
    }
    for (const auto& [channel, notes] : left) {
        const std::string keys = notes.KeyList();
        if (TakeNotice("stream-PCM notes " + std::to_string(channel) + ": " + keys))
            AppMessageBox(notes.MessageOf(msg::kStreamPcmNoteLeftOut, msg::kStreamPcmNotesOfKeyLeftOut,
                                          msg::kStreamPcmNotesLeftOut),
                          {channel + 1, notes.count, keys});
    }
}
