/*
 * Keeps one process-wide table from numeric handles to zero-filled heap blocks, guarded by a
 * single mutex. Calls look their block up by handle under that mutex. The lock count is
 * bookkeeping alone: it neither pins a block nor holds back a free. The bytes sit in an array of
 * their own, so an address handed out stays good when the table rehashes.
 */
#include "platform/global_memory.h"

#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace platform {
namespace {

struct Block {
    std::unique_ptr<uint8_t[]> bytes;
    std::size_t size = 0;
    unsigned locks = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<GlobalHandle, Block> blocks;
    GlobalHandle next = 1;
};

// Never destroyed: blocks owned by objects of static storage may be freed
// after every other static object is gone.
Table& TheTable()
{
    static Table* table = new Table;
    return *table;
}

} // namespace

GlobalHandle GlobalAlloc(std::size_t size)
{
    if (size == 0) return 0;
    // The trailing () zero-fills, and nothrow turns an exhausted heap into null. This runs before
    // the mutex is taken, so clearing a large block holds up no other thread.
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[size]());
    if (!bytes) return 0;

    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Skip 0 and any handle still in use after the counter wrapped.
    while (t.next == 0 || t.blocks.count(t.next)) ++t.next;
    const GlobalHandle handle = t.next++;
    // The map itself may fail to allocate its entry; bytes then still owns the array and frees it
    // on return.
    try {
        Block& b = t.blocks[handle];
        b.bytes = std::move(bytes);
        b.size = size;
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return handle;
}

void* GlobalLock(GlobalHandle handle)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    if (it == t.blocks.end()) return nullptr;
    ++it->second.locks;
    return it->second.bytes.get();
}

bool GlobalUnlock(GlobalHandle handle)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    if (it == t.blocks.end() || it->second.locks == 0) return false;
    --it->second.locks;
    return true;
}

GlobalHandle GlobalFree(GlobalHandle handle)
{
    // Declared outside the locked scope, so the memory is released only after the mutex is.
    std::unique_ptr<uint8_t[]> doomed;
    {
        Table& t = TheTable();
        std::lock_guard<std::mutex> lock(t.mutex);
        auto it = t.blocks.find(handle);
        if (it == t.blocks.end()) return handle;
        doomed = std::move(it->second.bytes);
        t.blocks.erase(it);
    }
    return 0;
}

std::size_t GlobalSize(GlobalHandle handle)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    return it == t.blocks.end() ? 0 : it->second.size;
}

unsigned GlobalLockCount(GlobalHandle handle)
{
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(handle);
    return it == t.blocks.end() ? 0 : it->second.locks;
}

} // namespace platform
