#pragma once

#include <cstdint>

namespace gridmar {

// The library's one logging call (level 20 is an error), on the channel "Gridmar" through
// the base library's logging client; silent when no logging library is installed.
void Log(int32_t level, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

} // namespace gridmar
