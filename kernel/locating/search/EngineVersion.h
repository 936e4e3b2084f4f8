#pragma once
// The version of the address search engine that GetVersion and the search report give.

#include <cstdint>

inline constexpr int32_t kEngineVersionMajor = 1;
inline constexpr int32_t kEngineVersionMinor = 8;
inline constexpr int32_t kEngineVersionRevision = 50;
