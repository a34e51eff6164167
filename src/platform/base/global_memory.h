// Global memory blocks: the movable, shareable blocks that data is handed over in between the
// drag source, the drop target and their data objects. A block is reached through its handle,
// locked to get at its bytes and freed by whoever owns it at the time. Handles are never reused,
// so a stale or foreign handle is recognised and refused, never freed twice.
//
// Which thread calls: any (the table is guarded); a block's bytes belong to whoever holds it.
#pragma once

#include "platform/base/wintypes.h"

#include <cstddef>

struct GlobalBlock__;
using HGLOBAL = GlobalBlock__*;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;
constexpr UINT GMEM_INVALID_HANDLE = 0x8000;
constexpr UINT GMEM_LOCKCOUNT = 0x00FF;

// A new block of `bytes` bytes (zero-filled with GMEM_ZEROINIT, otherwise of unspecified
// content); null when the memory is not there or a flag other than the ones above is given.
// A block of 0 bytes is a valid handle that locks to null.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
// The block's bytes, and one more lock on it; null for a stale handle or a block of 0 bytes.
void* GlobalLock(HGLOBAL block);
// One lock fewer. TRUE while the block stays locked, FALSE when this was its last lock (or the
// handle is stale, or the block was not locked).
BOOL GlobalUnlock(HGLOBAL block);
// The block's size in bytes, 0 for a stale handle.
std::size_t GlobalSize(HGLOBAL block);
// The block's lock count (GMEM_LOCKCOUNT bits), GMEM_INVALID_HANDLE for a stale handle.
UINT GlobalFlags(HGLOBAL block);
// Frees the block, locked or not. Null on success; the handle itself when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block);

namespace plat {
// How many blocks are allocated and not yet freed, in the whole process (tests check it comes
// back to where it was).
int GlobalLiveBlocks();
}  // namespace plat
