#pragma once
// How many alternatives one route keeps: the first route and its alternatives are numbered 0 to
// kAlternatives - 1 in every result, route file and list the module gives.

#include <cstdint>

namespace rtg {

inline constexpr int32_t kAlternatives = 5;

} // namespace rtg
