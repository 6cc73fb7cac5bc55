/*
 * Filters items one at a time into encoder entries and ties overlapping notes as they pass. The
 * list function runs the collector over a whole list. Items must come in time order, because a
 * note is compared only with the last kept note of its channel and key.
 */
#include "converters/orva_tunlet/orva_sequ_items.h"

#include "core/services/errors.h"

#include <algorithm>
#include <new>

namespace orva_cnv {

CSequCollector::CSequCollector(CSequItems& out) : m_out(out)
{
    try {
        m_lastNote.assign(4 * 256, kNone);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

void CSequCollector::Reserve(std::size_t more)
{
    try {
        m_out.reserve(m_out.size() + more);
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

void CSequCollector::Add(const CMidiItem* item)
{
    try {
        if (item->GetSkipMark() || item->m_length == 0) return;
        if ((item->GetByte(0) & 0xF0) != 0x90) {
            m_out.push_back({item, item->m_tick, item->GetEndTime()});
            return;
        }
        const int channel = item->GetByte(0) & 0x0F;
        // An end before the start counts as no length at all.
        if (channel > 3 || item->GetEndTime() <= item->m_tick) return;
        std::size_t& last = m_lastNote[static_cast<std::size_t>(channel) * 256 + item->GetByte(1)];
        // A note from 0 to 10 followed by the same key from 6 to 14 leaves one entry, 0 to 14; a
        // start at exactly 10 makes a new entry.
        if (last != kNone && item->m_tick < m_out[last].end) {
            m_out[last].end = std::max(m_out[last].end, item->GetEndTime());
            return;
        }
        m_out.push_back({item, item->m_tick, item->GetEndTime()});
        // An index is kept, not a pointer, since a growing vector moves its entries.
        last = m_out.size() - 1;
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

void CollectSequItems(const CMidiItemList& items, CSequItems& out)
{
    CSequCollector collector(out);
    collector.Reserve(static_cast<std::size_t>(items.GetCount()));
    CMidiItem* item = nullptr;
    for (CMidiItemListIter it(items); it.Step(item);) collector.Add(item);
}

} // namespace orva_cnv
