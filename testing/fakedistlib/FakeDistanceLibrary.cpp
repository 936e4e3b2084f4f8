// A distance library for the sequencing tests, loaded as "fakedistlib.dll". "MATCALC" fills
// each cell from the two pairs: distance |dx| + |dy|, time distance / 10. A non-zero parameter
// is returned as the status instead, with no cell written. The eight other entry points of a
// distance library exist and do nothing. FakeMatCalcCalls and FakeMatCalcLastSize let a test
// see what was asked.

#include "sequencing/TourRecords.h"

#include <cstdint>
#include <cstdlib>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int32_t g_calls = 0;
int32_t g_lastFrom = 0;
int32_t g_lastTo = 0;
} // namespace

FAKE_EXPORT int16_t MATCALC(int32_t parameter, const tourvy::CoordinatePair* from, int32_t nFrom,
                            const tourvy::CoordinatePair* to, int32_t nTo,
                            tourvy::MatrixCell* cells) {
    ++g_calls;
    g_lastFrom = nFrom;
    g_lastTo = nTo;
    if (parameter != 0) {
        return static_cast<int16_t>(parameter);
    }
    for (int32_t i = 0; i < nFrom; ++i) {
        for (int32_t j = 0; j < nTo; ++j) {
            const int32_t distance = std::abs(from[i].x - to[j].x) + std::abs(from[i].y - to[j].y);
            cells[static_cast<size_t>(i) * static_cast<size_t>(nTo) + static_cast<size_t>(j)] =
                tourvy::MatrixCell{distance, distance / 10};
        }
    }
    return 0;
}

FAKE_EXPORT int32_t FakeMatCalcCalls() {
    return g_calls;
}
FAKE_EXPORT int32_t FakeMatCalcLastSize() {
    return g_lastFrom * 1000 + g_lastTo;
}

FAKE_EXPORT int16_t DISTINIT() {
    return 0;
}
FAKE_EXPORT int16_t DISTEND() {
    return 0;
}
FAKE_EXPORT int16_t SETZEZEITFAKTOR() {
    return 0;
}
FAKE_EXPORT int16_t SETZEGESCHW() {
    return 0;
}
FAKE_EXPORT int16_t SETHIGHWAYSELRAD() {
    return 0;
}
FAKE_EXPORT int16_t SETGLTABINDIZES() {
    return 0;
}
FAKE_EXPORT int16_t TISETDESTTIME() {
    return 0;
}
FAKE_EXPORT int16_t DISTCALCWEG() {
    return 0;
}
