#include "formats/orva_sequence_body.h"

#include "core/services/errors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace sq::orva_seq {

namespace {

constexpr int kMarkStart = 8;
constexpr int kMarkStop = 9;
constexpr char kPartLetters[] = "IEABSKR";  // mark kinds 1 to 7

std::unique_ptr<CMidiItem> Copy(const CMidiItem& item)
{
    try {
        return std::unique_ptr<CMidiItem>(new CMidiItem(item));
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
}

uint32_t LengthOf(const CMidiItem& item)
{
    return item.GetEndTime() > item.m_tick ? item.GetEndTime() - item.m_tick : 0;
}

} // namespace

uint32_t Quantum(int division)
{
    const int q = division / 24;
    return q < 1 ? 1u : static_cast<uint32_t>(q);
}

ItemArray PrepareItems(CMidiItemList& items, int division, const SlotOf& slotOf, std::vector<const CMidiItem*>* tied)
{
    const uint32_t q = Quantum(division);
    ItemArray out;
    try {
        out.reserve(static_cast<size_t>(items.GetCount()));

        // Notes of other channels and notes of no length are left out; a
        // note shorter than the quantum lasts one quantum, the shortest the
        // chips place a note in, rather than being lost. A note that starts
        // with the last kept note of its slot and key lengthens it, one that
        // starts later while it sounds ends it.
        CMidiItem* kept[4][128] = {};
        CMidiItemListIter walk(items);
        CMidiItem* item = nullptr;
        while (walk.Step(item)) {
            if (!IsNote(*item)) {
                out.push_back(Copy(*item));
                continue;
            }
            const int slot = slotOf(ChannelOf(*item));
            const uint32_t length = LengthOf(*item);
            if (slot < 0 || slot > 3 || length == 0) continue;
            const uint32_t end = length >= q ? item->GetEndTime()
                                             : static_cast<uint32_t>(std::min<uint64_t>(
                                                   uint64_t{item->m_tick} + q, UINT32_MAX));
            CMidiItem*& last = kept[slot][item->GetByte(1) & 0x7F];
            if (last && last->GetEndTime() > item->m_tick) {
                if (item->m_tick == last->m_tick) {
                    if (end > last->GetEndTime()) last->SetEndTime(end);
                    if (tied) tied->push_back(item);
                    continue;
                }
                // The key struck again is a new note: the one before ends
                // where it starts.
                last->SetEndTime(item->m_tick);
            }
            out.push_back(Copy(*item));
            out.back()->SetEndTime(end);
            last = out.back().get();
        }

        // A modulation change while a note of its slot still sounds for at
        // least a quantum ends that note a quantum later and strikes it anew
        // at the change, so the change is heard on the note.
        // The struck notes go right after their changes, into a new array
        // as it fills (inserting each into the old one would move all that
        // follows it, once a change).
        CMidiItem* lastNote[4] = {};
        ItemArray struck;
        struck.reserve(out.size());
        for (size_t i = 0; i < out.size(); ++i) {
            CMidiItem& it = *out[i];
            struck.push_back(std::move(out[i]));
            const int slot = slotOf(ChannelOf(it));
            if (slot < 0 || slot > 3) continue;
            if (IsNote(it)) {
                lastNote[slot] = &it;
                continue;
            }
            if (it.GetSkipMark() != 0 || (it.GetByte(0) & 0xF0) != 0xB0 || it.GetByte(1) != 1) continue;
            CMidiItem* note = lastNote[slot];
            const uint64_t tick = it.m_tick;
            if (!note || note->GetEndTime() < tick + q) continue;
            std::unique_ptr<CMidiItem> again = Copy(*note);
            again->m_tick = it.m_tick;
            again->SetEndTime(note->GetEndTime() > it.m_tick ? note->GetEndTime() : it.m_tick + 1);
            note->SetEndTime(static_cast<uint32_t>(tick + q));
            lastNote[slot] = again.get();
            struck.push_back(std::move(again));
        }
        out = std::move(struck);
    } catch (const std::bad_alloc&) {
        throw kErrNoMemory;
    }
    return out;
}

void SequenceBody::Delta(uint32_t tick)
{
    WriteOrvaDuration(m_bytes, tick > m_lastTick ? tick - m_lastTick : 0);
    if (tick > m_lastTick) m_lastTick = tick;
}

void SequenceBody::Mark(const CMidiItem& item)
{
    Delta(item.m_tick);
    Put({0xFF, 0x00});
    const uint32_t offset = static_cast<uint32_t>(m_bytes.size());
    const int kind = item.GetSkipMark();
    if (kind == kMarkStart) {
        m_holder.m_start = offset;
    } else if (kind == kMarkStop) {
        m_holder.m_stop = offset;
    } else if (kind >= 1 && kind <= 7) {
        m_holder.m_parts.push_back({static_cast<uint8_t>(kPartLetters[kind - 1]), offset, 0});
    }
}

void SequenceBody::Close()
{
    const bool parts = !m_holder.m_parts.empty();
    if (parts || (m_holder.m_stop && *m_holder.m_stop >= m_bytes.size())) {
        if (parts) {
            // The last part runs until the last note has sounded.
            Delta(m_latestNoteEnd);
            Put({0xFF, 0x00});
        }
        m_holder.m_end = static_cast<uint32_t>(m_bytes.size());
        Put({0x00, 0xFF, 0x00});
    }
    Put({0x00, 0x00, 0x00, 0x00});
}

void TakeBody(COrvaChunk& chunk, std::vector<uint8_t>& bytes)
{
    chunk.SetDataCopy(bytes.data(), static_cast<uint32_t>(bytes.size()));
    bytes.clear();
}

} // namespace sq::orva_seq
