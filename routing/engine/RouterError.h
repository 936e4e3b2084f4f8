#pragma once
// The result codes that the router's machinery returns, named after their entries in the
// engine error catalogue (routing/base/EngineErrors.h), which holds their texts.

#include <cstdint>

namespace rtg::routererr {

inline constexpr int32_t Ok = 0;
inline constexpr int32_t Unexpected = -3001;
inline constexpr int32_t OutOfMemory = -3201;
inline constexpr int32_t InvalidCountryCode = -3202;
inline constexpr int32_t InvalidNode = -3204;
inline constexpr int32_t EmptyQueue = -3221;
inline constexpr int32_t InternalError = -3231;
inline constexpr int32_t InvalidScope = -3241;
inline constexpr int32_t InvalidOptimizationFactor = -3242;
inline constexpr int32_t InvalidProgressFrequency = -3250;
inline constexpr int32_t StepCountTooLarge = -3268;
inline constexpr int32_t StepLengthInvalid = -3269;
inline constexpr int32_t StepRangeTooLong = -3270;
inline constexpr int32_t QueryClientMissing = -3283;
inline constexpr int32_t QueryTooClose = -3285;

} // namespace rtg::routererr

// Codes of the one-to-one search.
namespace rtg::routererr {

inline constexpr int32_t EmptyRoute = -3206;
inline constexpr int32_t RouteNotFound = -3211;
inline constexpr int32_t MaximumCostExceeded = -3232;
inline constexpr int32_t NoCalcField = -3233;
inline constexpr int32_t Canceled = -3503;

} // namespace rtg::routererr
