// Handles that cross the interfaces as 32-bit LONG values come back as the same handle, also
// when the table's value has its top bit set (a slot of a high generation).

#include "platform/sync/BaseTypes.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(HandleValue, ALongValueComesBackAsTheHandleItWasMadeFrom) {
    for (const uint32_t raw : {0x4u, 0x7FFFFFFCu, 0x80000004u, 0xFFFFFFF8u}) {
        const auto window = reinterpret_cast<HWND>(static_cast<uintptr_t>(raw));
        const auto carried = static_cast<int32_t>(raw);
        EXPECT_EQ(HandleFromLong<HWND>(carried), window) << std::hex << raw;
    }
    EXPECT_EQ(HandleFromLong<HWND>(0), nullptr);
}

} // namespace
