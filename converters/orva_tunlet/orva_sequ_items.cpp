#include "converters/orva_tunlet/orva_sequ_items.h"

#include "core/services/errors.h"

#include <algorithm>
#include <new>

namespace orva_cnv {

void CollectSequItems(const CMidiItemList& items, CSequItems& out)
{
    // The entry index of the last kept note per channel and key; a data
    // byte of an odd item may exceed 127, so the table covers every byte
    // value.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> kept(4 * 256, kNone);
    try {
        out.reserve(out.size() + static_cast<std::size_t>(items.GetCount()));
        CMidiItem* item = nullptr;
        for (CMidiItemListIter it(items); it.Step(item);) {
            if (item->GetSkipMark() || item->m_length == 0) continue;
            if ((item->GetByte(0) & 0xF0) != 0x90) {
                out.push_back({item, item->m_tick, item->GetEndTime()});
                continue;
            }
            const int channel = item->GetByte(0) & 0x0F;
            // An end before the start counts as no length at all.
            if (channel > 3 || item->GetEndTime() <= item->m_tick) continue;
            std::size_t& last = kept[static_cast<std::size_t>(channel) * 256 + item->GetByte(1)];
            if (last != kNone && item->m_tick < out[last].end) {
                out[last].end = std::max(out[last].end, item->GetEndTime());
                continue;
            }
            out.push_back({item, item->m_tick, item->GetEndTime()});
            last = out.size() - 1;
        }
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

} // namespace orva_cnv
