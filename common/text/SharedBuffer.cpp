#include "common/text/SharedBuffer.h"

#include <type_traits>

// The outside logging library reads a record as {data pointer, 32-bit count}.
struct SharedBufferLayout {
    static_assert(std::is_standard_layout_v<SharedBuffer>);
    static_assert(offsetof(SharedBuffer, m_data) == 0);
    static_assert(offsetof(SharedBuffer, m_count) == sizeof(void*));
    static_assert(sizeof(std::atomic<int32_t>) == sizeof(int32_t));
    static_assert(std::atomic<int32_t>::is_always_lock_free);
};
