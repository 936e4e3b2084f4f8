/*
 * Keeps an entry count and a mode per thread in a thread_local state, which therefore needs no
 * lock. Each S_OK or S_FALSE from an entry call needs one CoUninitialize on the same thread.
 */
#include "platform/com/Apartment.h"

#include "platform/com/ErrorInfo.h"

namespace {

struct ThreadState {
    ULONG count = 0;
    bool multithreaded = false;
};

ThreadState& State() {
    thread_local ThreadState state;
    return state;
}

} // namespace

HRESULT CoInitializeEx(void* /*pvReserved*/, DWORD dwCoInit) noexcept {
    ThreadState& state = State();
    // Only this bit decides the mode, so entries that differ in other flags still match.
    const bool multithreaded = (dwCoInit & COINIT_APARTMENTTHREADED) == 0;
    if (state.count == 0) {
        state.count = 1;
        state.multithreaded = multithreaded;
        return S_OK;
    }
    if (state.multithreaded != multithreaded) {
        return RPC_E_CHANGED_MODE;
    }
    ++state.count;
    return S_FALSE;
}

HRESULT CoInitialize(void* pvReserved) noexcept {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

void CoUninitialize() noexcept {
    ThreadState& state = State();
    if (state.count == 0) {
        return;
    }
    // The mode may stay stale at zero, because the next first entry overwrites it.
    if (--state.count == 0) {
        com::ClearThreadErrorInfo();
    }
}

namespace com {
ULONG ThreadInitCount() noexcept {
    return State().count;
}
} // namespace com
