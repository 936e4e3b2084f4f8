#pragma once

#include <cstdint>

// Interfaces carry window and device-context handles in 32-bit LONG arguments. The handle
// tables hand out values below 2^32, so the low 32 bits name the handle; HandleFromLong in
// platform/sync/BaseTypes.h turns such a value back into the handle.
template <class Handle> int32_t LongFromHandle(Handle handle) noexcept {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(handle));
}
