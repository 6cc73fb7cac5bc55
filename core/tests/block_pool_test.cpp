#include "core/chunks/block_pool.h"
#include "core/chunks/midi_event.h"
#include "core/chunks/midi_item.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Fills a block with a stamp that names its owner and its number.
void Stamp(void* block, std::size_t size, uint32_t owner, uint32_t number)
{
    std::vector<uint32_t> words(size / sizeof(uint32_t), owner * 0x10000 + number);
    std::memcpy(block, words.data(), words.size() * sizeof(uint32_t));
}

bool HasStamp(const void* block, std::size_t size, uint32_t owner, uint32_t number)
{
    std::vector<uint32_t> words(size / sizeof(uint32_t));
    std::memcpy(words.data(), block, words.size() * sizeof(uint32_t));
    return std::all_of(words.begin(), words.end(), [&](uint32_t w) { return w == owner * 0x10000 + number; });
}

} // namespace

TEST(BlockPool, BlockSizesHoldAFreeLinkAndKeepPointerAlignment)
{
    const struct {
        std::size_t asked, block;
    } cases[] = {{1, sizeof(void*)}, {sizeof(void*), sizeof(void*)}, {24, 24}, {25, 32}, {56, 56}, {57, 64}};
    for (const auto& c : cases) {
        CBlockPool pool(c.asked);
        EXPECT_EQ(pool.BlockSize(), c.block) << c.asked;
        void* a = pool.Allocate();
        void* b = pool.Allocate();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % alignof(void*), 0u) << c.asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(void*), 0u) << c.asked;
        pool.Free(b);
        pool.Free(a);
    }
}

TEST(BlockPool, BlocksOverManySlabsAreDistinctAndFreedOnesAreHandedOutAgain)
{
    // Slabs of at most 8 blocks: 300 blocks take dozens of them.
    CBlockPool pool(40, 8);
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < 300; ++i) {
        blocks.push_back(pool.Allocate());
        Stamp(blocks.back(), pool.BlockSize(), 1, i);
    }
    for (uint32_t i = 0; i < 300; ++i) EXPECT_TRUE(HasStamp(blocks[i], 40, 1, i)) << i;

    // Freed in a scattered order, they serve the next 300 and no more come
    // from new slabs.
    std::set<void*> freed;
    for (std::size_t i = 0; i < blocks.size(); i += 2) freed.insert(blocks[i]);
    for (std::size_t i = 1; i < blocks.size(); i += 2) freed.insert(blocks[i]);
    for (void* block : freed) pool.Free(block);
    std::set<void*> again;
    for (int i = 0; i < 300; ++i) again.insert(pool.Allocate());
    EXPECT_EQ(again, freed);
    pool.Free(nullptr);
}

TEST(BlockPool, ALargePoolGivesItsSlabsBackWhenItsLastBlockComesBackAndASmallOneKeepsThem)
{
    const struct {
        std::size_t kept;
        bool released;
    } cases[] = {{std::size_t{1} << 20, false}, {0, true}};
    for (const auto& c : cases) {
        CBlockPool pool(40, 8, c.kept);
        std::vector<void*> blocks;
        for (uint32_t i = 0; i < 100; ++i) blocks.push_back(pool.Allocate());
        const std::size_t held = pool.SlabBytes();
        EXPECT_GE(held, 100 * pool.BlockSize()) << c.kept;
        // While one block is out, every slab stays.
        for (std::size_t i = 1; i < blocks.size(); ++i) pool.Free(blocks[i]);
        EXPECT_EQ(pool.SlabBytes(), held) << c.kept;
        pool.Free(blocks[0]);
        EXPECT_EQ(pool.SlabBytes(), c.released ? 0 : held) << c.kept;

        // Either way the pool serves again: 100 distinct blocks that keep
        // what is written into them.
        blocks.clear();
        for (uint32_t i = 0; i < 100; ++i) {
            blocks.push_back(pool.Allocate());
            Stamp(blocks.back(), pool.BlockSize(), 2, i);
        }
        for (uint32_t i = 0; i < 100; ++i) EXPECT_TRUE(HasStamp(blocks[i], 40, 2, i)) << c.kept << ' ' << i;
        EXPECT_EQ(std::set<void*>(blocks.begin(), blocks.end()).size(), blocks.size()) << c.kept;
        for (void* block : blocks) pool.Free(block);
    }
}

TEST(BlockPool, BlocksMadeOnSeveralThreadsAndFreedOnAnotherGoBackToThePool)
{
    // Large enough to keep its slabs when the last block comes back.
    CBlockPool pool(24, 64, std::size_t{1} << 20);
    constexpr uint32_t kThreads = 4, kEach = 2000;
    std::vector<std::vector<void*>> made(kThreads);
    const auto allocateAll = [&] {
        std::vector<std::thread> threads;
        for (uint32_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                made[t].clear();
                for (uint32_t i = 0; i < kEach; ++i) {
                    made[t].push_back(pool.Allocate());
                    Stamp(made[t].back(), 24, t + 1, i);
                    // Some blocks come and go at once, so that the threads
                    // also meet on the free list.
                    if (i % 3 == 0) pool.Free(pool.Allocate());
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
    };

    allocateAll();
    std::set<void*> all;
    for (uint32_t t = 0; t < kThreads; ++t) {
        for (uint32_t i = 0; i < kEach; ++i) {
            EXPECT_TRUE(HasStamp(made[t][i], 24, t + 1, i)) << t << ' ' << i;
            all.insert(made[t][i]);
        }
    }
    EXPECT_EQ(all.size(), std::size_t{kThreads * kEach});

    // Freed here, they are what the threads get the next time.
    for (void* block : all) pool.Free(block);
    allocateAll();
    std::set<void*> again;
    for (const auto& blocks : made) again.insert(blocks.begin(), blocks.end());
    EXPECT_TRUE(std::includes(all.begin(), all.end(), again.begin(), again.end()));
    EXPECT_EQ(again.size(), all.size());
    for (void* block : again) pool.Free(block);
}

TEST(BlockPool, EventListsWithPooledNodesSpliceAndSwapTheirEvents)
{
    const uint8_t on[] = {0x90, 60, 100};
    CMidiEventList first, second;
    for (uint32_t tick = 0; tick < 100; ++tick) (tick % 2 ? first : second).push_back(new CMidiEvent(tick, tick + 1, 3, on));
    first.splice(first.end(), second);
    EXPECT_TRUE(second.empty());
    first.sort([](const CMidiEvent* a, const CMidiEvent* b) { return a->m_tick < b->m_tick; });
    first.swap(second);
    ASSERT_EQ(second.size(), 100u);
    uint32_t tick = 0;
    for (const CMidiEvent* e : second) EXPECT_EQ(e->m_tick, tick++);
    delete second.front();
    second.erase(second.begin());
    EXPECT_EQ(second.front()->m_tick, 1u);
}

TEST(BlockPool, ItemsAndEventsTakeTheBlocksTheirKindFreed)
{
    if (!sq::kBlockPoolsUsed) GTEST_SKIP() << "the sanitizer builds make them on the plain heap";
    const uint8_t on[] = {0x90, 60, 100};
    auto* item = new CMidiItem(0, 3, on, 10, 0);
    void* const itemBlock = item;
    delete item;
    auto* event = new CMidiEvent(0, 10, 3, on);
    void* const eventBlock = event;
    delete event;
    // The most recently freed block of each kind is the next one handed out.
    item = new CMidiItem(5, 3, on, 15, 0);
    event = new CMidiEvent(5, 15, 3, on);
    EXPECT_EQ(static_cast<void*>(item), itemBlock);
    EXPECT_EQ(static_cast<void*>(event), eventBlock);
    EXPECT_EQ(item->GetByte(1), 60);
    EXPECT_EQ(event->GetEndTick(), 15u);
    delete item;
    delete event;
}

TEST(BlockPool, FreedItemsGiveTheirSlabsBackWhileTheSongsEventsLive)
{
    if (!sq::kBlockPoolsUsed) GTEST_SKIP() << "the sanitizer builds make them on the plain heap";
    // Items and events may be the same size; a song's events must still not
    // keep the slabs of the items a conversion made and freed.
    const uint8_t on[] = {0x90, 60, 100};
    std::vector<CMidiItem*> items;
    for (uint32_t i = 0; i < 20000; ++i) items.push_back(new CMidiItem(i, 3, on, i + 10, 0));
    auto* event = new CMidiEvent(0, 10, 3, on);
    EXPECT_GT(sq::SharedBlockPool<CMidiItem>().SlabBytes(), std::size_t{64} << 10);
    for (CMidiItem* item : items) delete item;
    EXPECT_EQ(sq::SharedBlockPool<CMidiItem>().SlabBytes(), 0u);
    EXPECT_GT(sq::SharedBlockPool<CMidiEvent>().SlabBytes(), 0u);
    delete event;
}
