/*
 * Defines the process-wide lock of the reference counts and allocates and frees the count words,
 * through a replaceable allocator kept in an atomic pointer.
 */
#include "foundation/socket/refptr.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

constinit CRITICAL_SECTION g_csRefPtr;

namespace nk_refptr {
namespace {
std::atomic<CountAllocator> g_alloc{nullptr};
}

std::int32_t* AllocCount()
{
    CountAllocator alloc = g_alloc.load();
    void* p = alloc ? alloc(sizeof(std::int32_t)) : std::malloc(sizeof(std::int32_t));
    if (!p) {
        std::fputs("CRefPtr: out of memory for a reference count\n", stderr);
        std::abort();
    }
    auto* count = static_cast<std::int32_t*>(p);
    *count = 1;
    return count;
}

// Calls std::free whichever allocator is set, so a replacement must return memory that free
// accepts.
void FreeCount(std::int32_t* count) { std::free(count); }

void SetCountAllocator(CountAllocator alloc) { g_alloc.store(alloc); }
}  // namespace nk_refptr
