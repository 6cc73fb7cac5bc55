#include "converters/orva_tunlet/orva_sequ_items.h"

#include "core/services/errors.h"

#include <algorithm>
#include <new>

namespace orva_cnv {

void CollectSequItems(const CMidiItemList& items, CSequItems& out)
{
    // The copy index of the last kept note per channel and key; a data byte
    // of an odd item may exceed 127, so the table covers every byte value.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    std::vector<std::size_t> kept(4 * 256, kNone);
    try {
        CMidiItem* item = nullptr;
        for (CMidiItemListIter it(items); it.Step(item);) {
            if ((item->GetByte(0) & 0xF0) != 0x90) {
                out.push_back(std::make_unique<CMidiItem>(*item));
                continue;
            }
            const int channel = item->GetByte(0) & 0x0F;
            // An end before the start counts as no length at all.
            if (channel > 3 || item->GetEndTime() <= item->m_tick) continue;
            std::size_t& last = kept[static_cast<std::size_t>(channel) * 256 + item->GetByte(1)];
            if (last != kNone && item->m_tick < out[last]->GetEndTime()) {
                out[last]->SetEndTime(std::max(out[last]->GetEndTime(), item->GetEndTime()));
                continue;
            }
            out.push_back(std::make_unique<CMidiItem>(*item));
            last = out.size() - 1;
        }
    } catch (const std::bad_alloc&) {
        throw sq::kErrNoMemory;
    }
}

} // namespace orva_cnv
