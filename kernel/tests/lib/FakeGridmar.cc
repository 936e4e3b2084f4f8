// A stand-in of the coordinate library for the kernel's binding tests: its three entries
// answer fixed values, and SetCoorType records each call for FakeGridmarCoorTypes.

#include <cstdint>

namespace {
constexpr int kMaxCalls = 8;
int32_t g_types[kMaxCalls] = {};
int g_calls = 0;
} // namespace

extern "C" {

[[gnu::visibility("default")]] int16_t SetCoorType(int32_t type) noexcept {
    if (g_calls < kMaxCalls) {
        g_types[g_calls] = type;
    }
    ++g_calls;
    return 1;
}

[[gnu::visibility("default")]] int16_t ExtKoorTrans(int16_t, double x, double y, double* outX,
                                                    double* outY, int16_t*) noexcept {
    *outX = x;
    *outY = y;
    return 1;
}

#ifndef FAKE_GRIDMAR_WITHOUT_DISTANCE
[[gnu::visibility("default")]] double MercatorLuftlinie(double, double, double, double) noexcept {
    return 42.0;
}
#endif

// The types SetCoorType was called with, in order; *count is the number of calls.
[[gnu::visibility("default")]] const int32_t* FakeGridmarCoorTypes(int* count) noexcept {
    *count = g_calls;
    return g_types;
}

} // extern "C"
