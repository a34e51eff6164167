// Global memory blocks: a table from never-reused handle numbers to the blocks' storage.
#include "platform/base/global_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// Keeps the blocks in one process-wide table guarded by a mutex, keyed by the number inside the
// handle. GlobalAlloc adds an entry, and the other calls look the handle up under the mutex, so a
// number that is not in the table is refused without being dereferenced. GlobalLock counts locks
// and hands out the pointer, but the count does not hold off GlobalFree, which removes the entry
// and its storage.
struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    int locks = 0;
};

struct Table {
    std::mutex mutex;
    std::unordered_map<std::uintptr_t, Block> blocks;
    std::uintptr_t next = 0;
};

Table& Blocks()
{
    static Table* table = new Table;  // outlives every static object that may still free a block
    return *table;
}

std::uintptr_t Key(HGLOBAL block) { return reinterpret_cast<std::uintptr_t>(block); }

}  // namespace

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes)
{
    if (flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE)) return nullptr;
    Block block;
    // Storage is obtained and zeroed before the mutex is taken, so a large request does not hold
    // up other threads.
    if (bytes > 0) {
        block.bytes.reset((flags & GMEM_ZEROINIT) ? new (std::nothrow) unsigned char[bytes]()
                                                  : new (std::nothrow) unsigned char[bytes]);
        if (!block.bytes) return nullptr;
    }
    block.size = bytes;
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Handle numbers step by 16 from 16: never null, never reused, never a small integer.
    t.next += 16;
    t.blocks.emplace(t.next, std::move(block));
    return reinterpret_cast<HGLOBAL>(t.next);
}

void* GlobalLock(HGLOBAL block)
{
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(Key(block));
    // A block of 0 bytes has no storage, and its lock count stays at 0.
    if (it == t.blocks.end() || it->second.size == 0) return nullptr;
    ++it->second.locks;
    // The bytes sit in their own allocation, so the pointer survives a rehash of the table and
    // stays valid until GlobalFree.
    return it->second.bytes.get();
}

BOOL GlobalUnlock(HGLOBAL block)
{
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(Key(block));
    if (it == t.blocks.end() || it->second.locks == 0) return FALSE;
    // With two locks, the first unlock leaves 1 and returns TRUE, the second leaves 0 and returns
    // FALSE.
    return --it->second.locks > 0 ? TRUE : FALSE;
}

std::size_t GlobalSize(HGLOBAL block)
{
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(Key(block));
    return it == t.blocks.end() ? 0 : it->second.size;
}

UINT GlobalFlags(HGLOBAL block)
{
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(Key(block));
    if (it == t.blocks.end()) return GMEM_INVALID_HANDLE;
    // The count is capped before masking: 300 locks read as 255, where the mask alone would give
    // 44.
    return static_cast<UINT>(std::min(it->second.locks, 0xFF)) & GMEM_LOCKCOUNT;
}

HGLOBAL GlobalFree(HGLOBAL block)
{
    // It must be declared before the guard, because locals are destroyed in reverse order.
    Block gone;  // its storage goes after the lock is let go
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.blocks.find(Key(block));
    if (it == t.blocks.end()) return block;
    gone = std::move(it->second);
    t.blocks.erase(it);
    return nullptr;
}

namespace plat {
int GlobalLiveBlocks()
{
    Table& t = Blocks();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<int>(t.blocks.size());
}
}  // namespace plat
