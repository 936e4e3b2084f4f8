#pragma once
// A small surface with its own core for the raster tests: attached and activated, Copy mode,
// pen width 1, background 0 and the pen colour kPen.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "kernel/rendering/raster/RasterCore.h"

namespace rastertest {

constexpr uint32_t kPen = 0x00123456; // stored form
constexpr uint32_t kPenRef = 0x00563412;

using PointSet = std::set<std::pair<int32_t, int32_t>>; // (x, y)

struct Canvas {
    int32_t width;
    int32_t height;
    std::vector<uint32_t> pixels;
    RasterSurfaceRecord record;
    std::unique_ptr<RasterCore> core = std::make_unique<RasterCore>();

    Canvas(int32_t w = 32, int32_t h = 32, uint16_t penWidth = 1)
        : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {
        core->AttachSurface(record, pixels.data(), w, h);
        core->ActivateSurface(record);
        core->SetPenColour(kPenRef);
        core->SetPenWidth(penWidth);
    }

    uint32_t At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    uint32_t& At(int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
    void Fill(uint32_t value) { std::fill(pixels.begin(), pixels.end(), value); }

    // Every pixel that is not `background`.
    PointSet Drawn(uint32_t background = 0) const {
        PointSet set;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                if (At(x, y) != background) {
                    set.insert({x, y});
                }
            }
        }
        return set;
    }
    // The columns of row y that are not `background`, as inclusive runs.
    std::vector<std::pair<int32_t, int32_t>> Runs(int32_t y, uint32_t background = 0) const {
        std::vector<std::pair<int32_t, int32_t>> runs;
        for (int32_t x = 0; x < width; ++x) {
            if (At(x, y) == background) {
                continue;
            }
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.push_back({x, x});
            }
        }
        return runs;
    }
    // First and last rows holding anything, and first and last columns.
    struct Extent {
        int32_t top = INT32_MAX, bottom = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
    };
    Extent Bounds(uint32_t background = 0) const {
        Extent e;
        for (const auto& [x, y] : Drawn(background)) {
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
        }
        return e;
    }
};

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// The points of the inclusive rectangle [x0, x1] x [y0, y1].
inline PointSet Block(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    PointSet set;
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            set.insert({x, y});
        }
    }
    return set;
}

} // namespace rastertest
