#pragma once
// The size of the road network's class and speed tables, shared by the route options and the
// engine's parameter sets: eight network classes, eight speed categories each.

#include <cstdint>

namespace rtg {

inline constexpr int32_t kNetworkClasses = 8;
inline constexpr int32_t kSpeedCategories = 8;

} // namespace rtg
