/*
 * Turns the tiles of each destination's link into a bounding box, grows the boxes by one levelling
 * scope and fills a byte grid with the highest class allowed per tile. A rebuild first drops the
 * old grid and finds the first levelled class, since the growth, the fill value and the answer
 * outside the grid depend on it. Lookup then reads the grid with the same column-by-column index
 * that the build writes with.
 */
#include "routing/engine/search/LevellingScopeTable.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterParameter.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <new>

namespace rtg {

namespace {
constexpr const char* kChannel = "Router";
constexpr int kClasses = 8;

struct Box {
    // The inverted limits mark an empty box, so the first Extend sets both ends of each axis.
    // Extend touches both axes together, which is why Empty can test x alone.
    int32_t minX = INT32_MAX;
    int32_t maxX = INT32_MIN;
    int32_t minY = INT32_MAX;
    int32_t maxY = INT32_MIN;
    bool Empty() const { return minX > maxX; }
    void Extend(int32_t x, int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

int32_t TileX(uint32_t tile) {
    // The 16-bit cast restores the sign: tile 0xFFFF0002 gives x = -1, y = 2.
    return static_cast<int16_t>(tile >> 16);
}
int32_t TileY(uint32_t tile) {
    return static_cast<int16_t>(tile & 0xFFFF);
}
// Distance from v to the range lo..hi, 0 inside it: for 8..12, 5 gives 3 and 14 gives 2.
int32_t Gap(int32_t v, int32_t lo, int32_t hi) {
    if (v < lo) {
        return lo - v;
    }
    return v > hi ? v - hi : 0;
}
} // namespace

uint8_t LevellingScopeTable::Unreached() const {
    if (m_nFirstLevelled >= kClasses) {
        return kClasses - 1;
    }
    // The classes below the first levelled one; class 0 is never levelled away.
    return m_nFirstLevelled == 0 ? 0 : static_cast<uint8_t>(m_nFirstLevelled - 1);
}

uint8_t LevellingScopeTable::Lookup(int32_t x, int32_t y) const {
    if (m_Cells.empty() || x < m_nMinX || x > m_nMaxX || y < m_nMinY || y > m_nMaxY) {
        return Unreached();
    }
    const uint64_t height = static_cast<uint64_t>(m_nMaxY - m_nMinY) + 1;
    // Columns lie one after another, each height cells long: with minX -2 and y from 3 to 6, tile
    // (-1, 5) is cell 1 * 4 + 2 = 6.
    return m_Cells[static_cast<uint64_t>(x - m_nMinX) * height +
                   static_cast<uint64_t>(y - m_nMinY)];
}

int32_t LevellingScopeTable::initialize(uint32_t count, const CLinkDesc* destinations,
                                        const RouterParameter& parameters) {
    return initialize(count, destinations, parameters.GetEffectiveLevellingScope());
}

int32_t LevellingScopeTable::initialize(uint32_t count, const CLinkDesc* destinations,
                                        const int16_t* scopes) {
    LogText(kChannel, loglevel::Trace, "--> LevellingScopeTable::initialize()");
    // The empty rectangle and grid stay in place on an early return or a failed allocation, so
    // Lookup then answers with Unreached().
    m_nMinX = 0;
    m_nMaxX = -1;
    m_nMinY = 0;
    m_nMaxY = -1;
    // The swap releases the old storage before the new grid is allocated; clear() would keep the
    // capacity.
    std::vector<uint8_t>().swap(m_Cells);
    m_nFirstLevelled = 0;
    // Reads up to eight entries and stops at the first that is not negative; a scope of 0 counts
    // as levelled.
    while (m_nFirstLevelled < kClasses && scopes[m_nFirstLevelled] < 0) {
        ++m_nFirstLevelled;
    }
    if (m_nFirstLevelled >= kClasses) {
        return routererr::Ok;
    }
    const int32_t s = scopes[m_nFirstLevelled];

    std::vector<Box> boxes(count);
    Box area;
    for (uint32_t i = 0; i < count; ++i) {
        const CLinkDesc& d = destinations[i];
        if (d.m_nLinkCount == 1 && d.m_pLinkList) {
            const CStandardLinkDesc& link = d.m_pLinkList[0];
            for (int16_t n = 0; n < link.m_nNodeCount && link.m_pRtgNodeIds; ++n) {
                const uint32_t tile = link.m_pRtgNodeIds[n].number;
                boxes[i].Extend(TileX(tile), TileY(tile));
            }
        }
        // A link without nodes or node identifiers leaves its box empty and must not stretch the
        // area.
        if (!boxes[i].Empty()) {
            // Two opposite corners of the grown box are enough to extend both axes.
            area.Extend(boxes[i].minX - s, boxes[i].maxY + s);
            area.Extend(boxes[i].maxX + s, boxes[i].minY - s);
        }
    }
    // The size in 64 bits: a wide area must not wrap to a short array.
    uint64_t size = 0;
    if (!area.Empty()) {
        size = (static_cast<uint64_t>(area.maxY - area.minY) + 1) *
               (static_cast<uint64_t>(area.maxX - area.minX) + 1);
    }
    LogFormat(kChannel, loglevel::Trace,
              "Now, create the following levelling scope table: (Left = %d, Right = %d, Top = %d, "
              "Bottom = %d, Size[bytes] = %" PRIu64 ")",
              area.Empty() ? 0 : area.minX, area.Empty() ? 0 : area.maxX,
              area.Empty() ? 0 : area.maxY, area.Empty() ? 0 : area.minY, size);
    if (size > 0) {
        try {
            // Tiles between distant destinations keep this value, as the marking below visits the
            // grown boxes alone.
            m_Cells.assign(size, Unreached());
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array m_pLevellingScopeTable.");
            return routererr::OutOfMemory;
        } catch (const std::length_error&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array m_pLevellingScopeTable.");
            return routererr::OutOfMemory;
        }
        m_nMinX = area.minX;
        m_nMaxX = area.maxX;
        m_nMinY = area.minY;
        m_nMaxY = area.maxY;
        ++m_nBuilds;
    }
    // With no grid the bounds 0 and -1 make this wrap to 0, which goes unused because every box is
    // then empty.
    const uint64_t height = static_cast<uint64_t>(m_nMaxY - m_nMinY) + 1;
    for (const Box& b : boxes) {
        if (b.Empty()) {
            continue;
        }
        for (int32_t x = b.minX - s; x <= b.maxX + s; ++x) {
            for (int32_t y = b.minY - s; y <= b.maxY + s; ++y) {
                // The larger of the two axis gaps, so a scope covers a square: gaps 3 and 1 give
                // 3. Inside the grown box it never exceeds s.
                const int32_t d = std::max(Gap(x, b.minX, b.maxX), Gap(y, b.minY, b.maxY));
                int32_t u = m_nFirstLevelled;
                // Stops at the first class whose scope falls short, even if a later one is wider.
                // With first levelled class 2 and scopes 10, 4, 1 from there, distance 3 gives
                // class 3 and distance 5 gives class 2.
                while (u < kClasses - 1 && scopes[u + 1] >= d) {
                    ++u;
                }
                uint8_t& cell = m_Cells[static_cast<uint64_t>(x - m_nMinX) * height +
                                        static_cast<uint64_t>(y - m_nMinY)];
                // Where grown boxes overlap the most permissive destination wins, whatever their
                // order.
                cell = std::max(cell, static_cast<uint8_t>(u));
            }
        }
    }
    LogText(kChannel, loglevel::Trace, "<-- LevellingScopeTable::initialize()");
    return routererr::Ok;
}

} // namespace rtg
