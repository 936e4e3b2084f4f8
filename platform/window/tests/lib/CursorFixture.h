#pragma once
// The cursor of the test module's "Pointer" resource: 16 x 16 pixels, hot spot at 3, 5.

namespace window_test {
constexpr int kPointerSide = 16;
constexpr int kPointerHotX = 3;
constexpr int kPointerHotY = 5;
} // namespace window_test
