#pragma once

#include <cstdint>

namespace gridmar {

// The library's one logging call (level 20 is an error). There is no logging client in
// this library yet, so a call does nothing.
void Log(int32_t level, const char* format, ...) noexcept __attribute__((format(printf, 2, 3)));

} // namespace gridmar
