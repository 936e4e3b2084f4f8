#pragma once
// LevellingScopeTable: the highest network class the one-to-many search may expand in each
// tile around its destinations. One byte per tile of the rectangle that covers every
// destination's tiles grown by the largest levelling scope; near a destination every class
// up to the one whose scope still reaches the tile is allowed, farther away only the classes
// that are not levelled at all.
//
// Tiles are (x, y) with x the high and y the low 16 bits of a tile number. Only destinations
// with exactly one standard link description mark the table. A tile that no destination
// reaches, inside or outside the rectangle, allows the classes below the first levelled class
// c0 (class 0 when c0 is 0: class 0 is never cut off).
//
// initialize returns 0, or -3201 when the cells cannot be allocated. One thread.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <vector>

namespace rtg {

class RouterParameter;

class LevellingScopeTable {
public:
    // Rebuilds the table for the destinations with the effective levelling scopes of the
    // parameters. With no levelled class no table is built (Built() is false).
    int32_t initialize(uint32_t count, const CLinkDesc* destinations,
                       const RouterParameter& parameters);
    // The same with the eight scopes given (negative: the class is not levelled).
    int32_t initialize(uint32_t count, const CLinkDesc* destinations, const int16_t* scopes);

    bool Built() const { return !m_Cells.empty(); }
    // The highest class allowed in the tile; 7 when no class is levelled.
    uint8_t Lookup(int32_t x, int32_t y) const;
    uint8_t LookupTile(uint32_t tileNumber) const {
        return Lookup(static_cast<int16_t>(tileNumber >> 16),
                      static_cast<int16_t>(tileNumber & 0xFFFF));
    }

    uint8_t FirstLevelledClass() const { return m_nFirstLevelled; }
    int32_t MinX() const { return m_nMinX; }
    int32_t MaxX() const { return m_nMaxX; }
    int32_t MinY() const { return m_nMinY; }
    int32_t MaxY() const { return m_nMaxY; }
    uint64_t Size() const { return m_Cells.size(); }
    // How many times the cells were built, for callers that keep a table across requests.
    uint32_t BuildCount() const { return m_nBuilds; }

private:
    uint8_t Unreached() const;

    int32_t m_nMinX = 0;
    int32_t m_nMaxX = -1;
    int32_t m_nMinY = 0;
    int32_t m_nMaxY = -1;
    std::vector<uint8_t> m_Cells;
    uint8_t m_nFirstLevelled = 8;
    uint32_t m_nBuilds = 0;
};

} // namespace rtg
