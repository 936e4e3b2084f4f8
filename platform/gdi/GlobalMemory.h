#pragma once
// Global memory blocks: the movable blocks in which packed DIBs and other data travel
// between components.
//
// A movable block (GMEM_MOVEABLE) is named by a 32-bit handle from the process-wide handle
// table; GlobalLock gives its address, valid until the matching GlobalUnlock, and counts
// locks. A fixed block (GMEM_FIXED) is named by its address, as on Windows, and GlobalLock
// gives that same address. New bytes are always cleared (with GMEM_ZEROINIT or
// without), also those a reallocation adds, so no block shows stale heap contents.
//
// Errors: a value that names no live block gives null or 0 with ERROR_INVALID_HANDLE; a
// locked movable block or a fixed block is not moved to grow it by GlobalReAlloc (null,
// ERROR_ACCESS_DENIED); GlobalUnlock of a block that is not locked answers FALSE with
// ERROR_NOT_LOCKED; sizes above 1 GiB fail with ERROR_NOT_ENOUGH_MEMORY. GlobalFree
// returns null on success and the handle on failure. Any thread may call these functions;
// a block's bytes are shared by whoever holds its address.

#include "platform/gdi/GdiTypes.h"

#include <cstddef>

HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
HGLOBAL GlobalReAlloc(HGLOBAL memory, size_t bytes, UINT flags);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
HGLOBAL GlobalFree(HGLOBAL memory);
size_t GlobalSize(HGLOBAL memory);
