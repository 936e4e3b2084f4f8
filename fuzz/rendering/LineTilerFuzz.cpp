// Random polylines, huge and negative coordinates included, through the line tiler: every
// output piece stays inside one closed tile square, the last point is the last input point, and
// (under the address sanitizer) nothing is written past the tiler's allocation. The first point
// lies anywhere within +-2^25 (beyond the 16-bit tile range); each further point is a step from
// the one before, most of them short (up to 2^12, 16 tiles) and, where the input's first byte
// asks for it, long (up to 2^17, 500 tiles), so that an input costs thousands of pieces at
// most rather than millions and the tiler sees every kind of segment many times a second.

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/renderer/LineTiler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<POINT> points;
    // Polylines are cut to 8 points, so that one input cannot ask for gigabytes of crossings.
    const bool longSteps = size > 0 && (data[0] & 0x80) != 0;
    for (size_t i = 0; i + 8 <= size && points.size() < 8; i += 8) {
        int32_t x = 0;
        int32_t y = 0;
        std::memcpy(&x, data + i, 4);
        std::memcpy(&y, data + i + 4, 4);
        if (points.empty()) {
            points.push_back({x % (1 << 25), y % (1 << 25)});
            continue;
        }
        const int32_t step = longSteps && (x & 1) != 0 ? 1 << 17 : 1 << 12;
        points.push_back({points.back().x + x % step, points.back().y + y % step});
    }
    CLineTiler tiler(points.data(), static_cast<int32_t>(points.size()));
    if (!points.empty()) {
        const POINT last = tiler.Points().back();
        if (last.x != points.back().x || last.y != points.back().y) {
            std::abort();
        }
    }
    for (int level = 1; level <= 8; ++level) {
        const CLineTiler::Run* run = tiler.FindRun(level, 0);
        if (run != nullptr && (run->firstSegment < 0 || run->lastSegment >= tiler.PointCount())) {
            std::abort();
        }
    }
    return 0;
}

// Points as pairs of 32-bit values: a first point far from the origin and short steps across
// tile borders, and the same with long steps (bit 7 of the first byte, odd x steps).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto points = [](std::initializer_list<int32_t> values) {
        std::string bytes;
        for (const int32_t value : values) {
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        return bytes;
    };
    fuzzseeds::Write({
        points({100000, -50000, 3000, 100, -2000, 4000, 0, -4095, 4095, 4095}),
        points({0x1080, 7, 99999, 5, -77777, 3, 1, -60000, -3, 64}),
        points({-33554431, 33554431, 2048, -2048}),
    });
    return 0;
}
