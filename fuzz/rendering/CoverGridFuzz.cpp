// Cover-grid shapes of random geometry: rectangles, texts at any angle and size, symbols and
// oriented boxes with huge and negative coordinates, on the pixel grid and the map-unit grid.
// Every counter write stays inside the counter buffer (checked by the address sanitizer), and a
// test-only request leaves the counters as they were.

#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "testing/PlainRenderConfiguration.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    int32_t Int() {
        int32_t v = 0;
        if (m_at + 4 <= m_size) {
            std::memcpy(&v, m_data + m_at, 4);
        }
        m_at += 4;
        return v;
    }
    bool More() const { return m_at < m_size; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

std::vector<int32_t> Counters(const CCoverGrid& grid) {
    std::vector<int32_t> out;
    for (int32_t r = 0; r < grid.Rows(); ++r) {
        for (int32_t c = 0; c < grid.Columns(); ++c) {
            out.push_back(grid.Counter(c, r));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto config = MakePlainConfiguration(1.0, 1000000, 3000000);
    if (config == nullptr) {
        return 0;
    }
    // The grids are kept for the run: attached to the same view again each is only cleared,
    // where a new one would allocate and clear its counters for every input.
    static CCoverGridInPixel pixel;
    static CCoverGridInMap map;
    if (!pixel.Attach({0, 0, 200, 150}, *config) || !map.Attach({0, 0, 200, 150}, *config)) {
        return 0;
    }
    Reader in(data, size);
    for (int round = 0; round < 64 && in.More(); ++round) {
        const int32_t op = in.Int() & 7;
        const int32_t a = in.Int();
        const int32_t b = in.Int();
        const int32_t c = in.Int();
        const int32_t d = in.Int();
        const int32_t m = in.Int() % 64;
        switch (op) {
        case 0: {
            const std::vector<int32_t> before = Counters(pixel);
            pixel.OccupyRect({a, b, c, d}, m, 0, true, false);
            if (Counters(pixel) != before) {
                std::abort();
            }
            break;
        }
        case 1:
            pixel.OccupyRect({a, b, c, d}, m, m / 2, false, (a & 1) != 0);
            break;
        case 2:
            pixel.OccupyText(a, b, c % 4096, static_cast<double>(d % 720), static_cast<int8_t>(m),
                             d & 0x55, false, m, m & 3);
            break;
        case 3:
            pixel.OccupySymbol({a, b}, c % 10000, d % 10000, m, 0, false, false);
            break;
        case 4:
            map.OccupyOrientedBox({a, b}, {c, d}, m * 1000, m, m, m, (a & 1) != 0, false);
            break;
        case 5:
            map.OccupyTextBetween({a, b}, {c, d}, m, m, false, false, m);
            break;
        case 6:
            map.OccupySymbol({a, b}, c % 10000, d % 10000, m, 0, false, false);
            break;
        default:
            pixel.Attach({a % 1200, b % 1200, c % 1200, d % 1200}, *config);
            break;
        }
    }
    return 0;
}

// Shapes as 32-bit values (the kind, four coordinates and a margin each): rectangles, a text,
// a symbol and an oriented box, on the grid and far outside it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    auto shapes = [](std::initializer_list<int32_t> values) {
        std::string bytes;
        for (const int32_t value : values) {
            bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        }
        return bytes;
    };
    fuzzseeds::Write({
        shapes({1, 10, 10, 60, 40, 3, 0, 20, 20, 30, 30, 2, 2, 100, 75, 300, 45, 12}),
        shapes({3, 150, 20, 16, 16, 1, 4, 50000, 90000, 120000, 30000, 5, 1, -2000000000, -5,
                2000000000, 9, 63}),
    });
    return 0;
}
