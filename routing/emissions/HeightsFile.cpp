/*
 * Reads terrain heights from a tiled file and turns the heights along a route into gradient
 * classes. Opening loads the header and tile index into memory; a height query then maps a point
 * to a tile key, finds the tile in the index and interpolates between its samples. The gradient
 * builder queries the end point of each segment, replaces heights inside tunnels by bridged ones
 * and derives slope and class from neighbouring records. Queries move the shared stream and reuse
 * one sample buffer, so they can't run in parallel on one object.
 */
#include "routing/emissions/HeightsFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace emissions {

namespace {
constexpr uint64_t kPairSize = 8;
constexpr int32_t kCellMetres = 5;

uint32_t Le32(const uint8_t* p) noexcept {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

int64_t Trunc(double v) {
    return static_cast<int64_t>(std::trunc(v));
}
} // namespace

const HeightsRegion HeightsFile::kEurope{5475000, 375000, 345000, 475000};
const HeightsRegion HeightsFile::kNorthAmerica{20145000, 750000, 19000, 450000};

// Type 3, for example, means 8 by 8 samples of 2 bytes, 128 bytes in all. An unknown type returns
// false and leaves both outputs unset.
bool HeightsFile::GridOf(uint8_t gridType, int32_t& perSide, int32_t& bytes) {
    static constexpr int32_t kSides[] = {1, 4, 8, 8, 11, 11};
    static constexpr int32_t kBytes[] = {1, 1, 1, 2, 1, 2};
    if (gridType >= std::size(kSides)) {
        return false;
    }
    perSide = kSides[gridType];
    bytes = kBytes[gridType];
    return true;
}

bool HeightsFile::ReadAt(uint64_t offset, void* target, uint64_t length) {
    if (offset > m_fileSize || length > m_fileSize - offset) {
        return false;
    }
    // An earlier short read leaves error flags set, and with them seekg and read would fail.
    m_file.clear();
    m_file.seekg(static_cast<std::streamoff>(offset));
    m_file.read(static_cast<char*>(target), static_cast<std::streamsize>(length));
    return static_cast<uint64_t>(m_file.gcount()) == length;
}

// One object serves one file: once loaded, it returns true for any path. A file that opened but
// was rejected is not tried again, while a path that could not be opened leaves the object free
// for another attempt.
bool HeightsFile::Open(const std::string& path) {
    if (m_loaded) {
        return true;
    }
    if (m_opened) {
        return false;
    }
    m_file.open(path, std::ios::binary);
    if (!m_file) {
        return false;
    }
    m_opened = true;
    m_file.seekg(0, std::ios::end);
    // tellg gives -1 on failure, which becomes size 0 here and makes the header read fail.
    m_fileSize = static_cast<uint64_t>(std::max<std::streamoff>(m_file.tellg(), 0));
    if (!ReadAt(0, m_header.data(), m_header.size()) || m_header[10] != 1 || m_header[11] != 0) {
        return false;
    }
    if (std::memcmp(&m_header[12], "EU7", 3) == 0) {
        m_region = kEurope;
    } else if (std::memcmp(&m_header[12], "NAM7", 4) == 0) {
        m_region = kNorthAmerica;
    } else {
        return false;
    }
    const uint64_t count = Le32(&m_header[44]);
    m_dataOffset = Le32(&m_header[48]);
    const uint64_t indexOffset = Le32(&m_header[52]);
    // The index must lie inside the file before it is allocated.
    if (count == 0 || indexOffset > m_fileSize || count > (m_fileSize - indexOffset) / kPairSize) {
        return false;
    }
    std::vector<uint8_t> raw(static_cast<size_t>(count * kPairSize));
    if (!ReadAt(indexOffset, raw.data(), raw.size())) {
        return false;
    }
    m_index.resize(static_cast<size_t>(count));
    for (size_t n = 0; n < m_index.size(); ++n) {
        m_index[n] = {Le32(&raw[n * kPairSize]), Le32(&raw[n * kPairSize + 4])};
    }
    m_loaded = true;
    return true;
}

// Counts 5-metre cells along both axes and splits each count into a tile number and a cell within
// the tile. The key is column * 100000 + row, so column 12 and row 345 give 1200345.
uint32_t HeightsFile::TileKeyOf(const HeightsRegion& region, int64_t x, int64_t y, uint8_t& i,
                                uint8_t& k) {
    const int64_t u = -region.x1 - Trunc(-0.2 * static_cast<double>(x + region.x0));
    const int64_t v = -region.y1 - Trunc(-0.2 * static_cast<double>(y - region.y0));
    int64_t column = u / kTileCells;
    int64_t row = v / kTileCells;
    // For positive counts the cells in a tile run from 1 to kTileCells, not from 0. A count of 2 *
    // kTileCells is therefore the last cell of column 1, not the first of column 2.
    if (u % kTileCells == 0) {
        --column;
    }
    if (v % kTileCells == 0) {
        --row;
    }
    i = static_cast<uint8_t>(u - kTileCells * column);
    k = static_cast<uint8_t>(v - kTileCells * row);
    return static_cast<uint32_t>(column * 100000 + row);
}

bool HeightsFile::HeightAt(const routing::RouteListPoint& point, int32_t& height) {
    if (!m_loaded) {
        return false;
    }
    const routing::RouteListPoint mercator = routing::BriskUnitsToMercator(point);
    uint8_t i = 0;
    uint8_t k = 0;
    const uint32_t key = TileKeyOf(m_region, mercator.x, mercator.y, i, k);
    // The binary search needs the index ascending by key, which Open does not check.
    const auto found = std::lower_bound(m_index.begin(), m_index.end(), key,
                                        [](const std::pair<uint32_t, uint32_t>& entry,
                                           uint32_t value) { return entry.first < value; });
    if (found == m_index.end() || found->first != key) {
        return false;
    }
    const uint64_t tile = uint64_t{m_dataOffset} + found->second;
    uint8_t head[5];
    if (!ReadAt(tile, head, sizeof head)) {
        return false;
    }
    const int32_t base = static_cast<int32_t>(Le32(head));
    int32_t n = 0;
    int32_t bytes = 0;
    if (!GridOf(head[4], n, bytes)) {
        return false;
    }
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    m_samples.resize(count * static_cast<size_t>(bytes));
    if (!ReadAt(tile + sizeof head, m_samples.data(), m_samples.size())) {
        return false;
    }
    auto sample = [&](size_t m) -> double {
        return bytes == 1 ? m_samples[m]
                          : static_cast<double>(m_samples[2 * m] | (m_samples[2 * m + 1] << 8));
    };
    double value = 0;
    if (n == 1) {
        value = sample(0);
    } else {
        // Samples lie step cells apart in descending order: sample 0 is at (start, start) and the
        // last at (0, 0). The smallest grid here has 4 samples per side, so n - 1 is not 0 and
        // three neighbours exist.
        const int32_t step = kTileCells / (n - 1);
        const int32_t start = step * (n - 1);
        struct Near {
            double squared;
            size_t m;
        };
        std::vector<Near> near(count);
        for (size_t m = 0; m < count; ++m) {
            const int32_t a = start - step * static_cast<int32_t>(m / static_cast<size_t>(n));
            const int32_t b = start - step * static_cast<int32_t>(m % static_cast<size_t>(n));
            const double di = kCellMetres * (static_cast<double>(i) - a);
            const double dk = kCellMetres * (static_cast<double>(k) - b);
            near[m] = {di * di + dk * dk, m};
        }
        std::partial_sort(near.begin(), near.begin() + 3, near.end(),
                          [](const Near& l, const Near& r) { return l.squared < r.squared; });
        double d[3];
        double total = 0;
        for (int j = 0; j < 3; ++j) {
            d[j] = std::sqrt(near[static_cast<size_t>(j)].squared);
            total += d[j];
        }
        double weighted = 0;
        double weights = 0;
        for (int j = 0; j < 3; ++j) {
            // Nearer samples weigh more. Distances 10, 20 and 20 total 50 and give weights 5, 2.5
            // and 2.5, so samples 40, 44 and 48 yield 43. A distance of practically 0 would divide
            // by zero, so it weighs as much as one of 1 metre.
            const double w = d[j] > 0.000001 ? total / d[j] : total;
            weighted += sample(near[static_cast<size_t>(j)].m) * w;
            weights += w;
        }
        // Sample positions differ, so at most one distance is 0 and the weights are positive.
        value = std::trunc(weighted / weights);
    }
    // A base height near the lower limit of its field cannot take the sample off it.
    const int64_t result = int64_t{base} - static_cast<int64_t>(value);
    // Samples are subtracted and never negative, so the result can't exceed the base and needs no
    // upper check.
    if (result < std::numeric_limits<int32_t>::min()) {
        return false;
    }
    height = static_cast<int32_t>(result);
    return true;
}

// Yields an even percentage from -6 to 6, cut towards 0. A slope of 0.05 becomes 2.5, then 2, then
// class 4. The 0.01 keeps values just short of a step, such as 1.995, from dropping a class.
int8_t GradientBuilder::ClassOfSlope(double slope) noexcept {
    const double v = std::clamp(50.0 * slope, -3.0, 3.0);
    const double c = v >= 0 ? std::trunc(v + 0.01) : std::trunc(v - 0.01);
    return static_cast<int8_t>(2 * static_cast<int32_t>(c));
}

int8_t GradientBuilder::ClassOf(size_t segment) const noexcept {
    return segment < m_records.size() ? m_records[segment].gradientClass : int8_t{0};
}

// The records are cleared first, so after a failed build ClassOf answers 0 for every segment.
bool GradientBuilder::Build(HeightsFile& heights, const routing::RouteListResponse& route) {
    m_records.clear();
    m_startHeight = 0;
    if (!heights.IsLoaded() || route.points.empty() || route.segments.empty()) {
        return false;
    }
    auto heightAt = [&](int32_t pointIndex) -> int16_t {
        int32_t h = 0;
        if (pointIndex < 0 || static_cast<size_t>(pointIndex) >= route.points.size() ||
            !heights.HeightAt(route.points[static_cast<size_t>(pointIndex)], h)) {
            return 0;
        }
        return static_cast<int16_t>(h);
    };
    m_startHeight = heightAt(0);
    m_records.resize(route.segments.size());
    for (size_t j = 0; j < route.segments.size(); ++j) {
        const routing::RouteListSegment& segment = route.segments[j];
        GradientRecord& r = m_records[j];
        r.height = heightAt(segment.pointIndex);
        r.noGradient = segment.kind == routing::kSegmentKindTunnel ||
                       segment.kind == routing::kSegmentKindTunnel2;
        const int32_t before = j == 0 ? 0 : route.segments[j - 1].cumulativeDistance;
        r.length = static_cast<uint32_t>(std::max(segment.cumulativeDistance - before, 0));
        r.bridgedHeight = r.height;
    }
    // Bridging looks ahead to the record behind a tunnel, so it needs all records filled, and the
    // slopes below need its result.
    Bridge();
    for (size_t j = 0; j < m_records.size(); ++j) {
        GradientRecord& r = m_records[j];
        const double previous = j == 0 ? m_startHeight : m_records[j - 1].bridgedHeight;
        r.slope = r.length > 0 ? (r.bridgedHeight - previous) / r.length : 0.0;
        r.gradientClass = ClassOfSlope(r.slope);
    }
    return true;
}

// Handles each run of noGradient records as a whole. A run at the start of the route is levelled
// to the height at e, one at the end to the height before it, and one in between gets a steady
// climb.
void GradientBuilder::Bridge() {
    const size_t count = m_records.size();
    size_t b = 0;
    while (b < count) {
        if (!m_records[b].noGradient) {
            ++b;
            continue;
        }
        const size_t s = b == 0 ? 0 : b - 1;
        size_t e = b;
        while (e < count && m_records[e].noGradient) {
            ++e;
        }
        const bool reachesEnd = e == count;
        if (reachesEnd) {
            e = count - 1;
        }
        double total = 0;
        // The record after the run counts too, because the climb ends at its end point. From 100
        // to 150 with tunnel lengths 300 and 100 and a following length of 100, the bridged
        // heights are 130 and 140.
        for (size_t r = s + 1; r <= e; ++r) {
            total += m_records[r].length;
        }
        if (b == 0) {
            m_startHeight = m_records[e].height;
            for (size_t r = 0; r <= e; ++r) {
                m_records[r].bridgedHeight = m_records[e].height;
            }
        } else if (!reachesEnd) {
            const double from = m_records[s].height;
            const double to = m_records[e].height;
            double run = 0;
            for (size_t r = s + 1; r < e; ++r) {
                run += m_records[r].length;
                // Runs without length keep the height before them instead of dividing by 0.
                m_records[r].bridgedHeight = total > 0 ? from + (to - from) * run / total : from;
            }
        } else {
            for (size_t r = s; r <= e; ++r) {
                m_records[r].bridgedHeight = m_records[s].height;
            }
        }
        // Record e is either outside a tunnel or the last one, so it can be skipped. It may still
        // serve as s for a run that starts right after it.
        b = e + 1;
    }
}

} // namespace emissions
