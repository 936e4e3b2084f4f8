#pragma once
// The road attribute code classes that the routing module's layer access and the layer
// generator's merge share. Pure functions; any thread may call them.

#include <cstdint>

namespace RoadAttributeCodeClasses {

// 67 (tunnel restriction) or 70 to 79 (limits of the malus rules).
constexpr bool IsLimitWithMalus(int32_t code) {
    return code == 67 || (code >= 70 && code <= 79);
}
// 45 to 54, 60 to 65, 90 to 119: flags.
constexpr bool IsFlag(int32_t code) {
    return (code >= 45 && code <= 54) || (code >= 60 && code <= 65) || (code >= 90 && code <= 119);
}
// 20 to 24: dimension and weight limits.
constexpr bool IsLimit(int32_t code) {
    return code >= 20 && code <= 24;
}
// 70 to 79: the maxima of the malus rules.
constexpr bool IsMalusMaximum(int32_t code) {
    return code >= 70 && code <= 79;
}

} // namespace RoadAttributeCodeClasses
