#pragma once
// Entering and leaving the component model on a thread. There are no apartments here: calls
// between objects are always direct. What stays is the bookkeeping that callers rely on: per
// thread, a count of entries and the mode of the first one, so that CoInitializeEx answers
// S_OK for the first entry, S_FALSE for a further entry in the same mode and
// RPC_E_CHANGED_MODE (without counting) for an entry in the other mode. Leaving for the last
// time empties the thread's error info.

#include "platform/com/Hresult.h"

inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
inline constexpr DWORD COINIT_DISABLE_OLE1DDE = 0x4;
inline constexpr DWORD COINIT_SPEED_OVER_MEMORY = 0x8;

HRESULT CoInitializeEx(void* pvReserved, DWORD dwCoInit) noexcept;
// CoInitializeEx with COINIT_APARTMENTTHREADED.
HRESULT CoInitialize(void* pvReserved) noexcept;
// Leaves once; a call without a matching entry does nothing.
void CoUninitialize() noexcept;

namespace com {
// The calling thread's entry count (0 outside the component model).
ULONG ThreadInitCount() noexcept;
} // namespace com
