#pragma once
// Identifiers of a position inside a tile and of one road edge (a line record of one tile
// between two end nodes), used as compact keys by the routing module, the road editor and the
// geo search.

#include <cstdint>

// A position inside a tile: x and y from 0 to 253, or 254 for position 0 of the next tile
// column or row; n is a third component that compares with them.
struct XYNOffset {
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;

    XYNOffset() = default;
    XYNOffset(uint8_t xValue, uint8_t yValue, uint8_t nValue) : x(xValue), y(yValue), n(nValue) {}
    void Set(uint8_t xValue, uint8_t yValue, uint8_t nValue) {
        x = xValue;
        y = yValue;
        n = nValue;
    }
    bool operator==(const XYNOffset&) const = default;
    // x, then y, then n.
    bool operator<(const XYNOffset& other) const {
        if (x != other.x) {
            return x < other.x;
        }
        if (y != other.y) {
            return y < other.y;
        }
        return n < other.n;
    }
};

// One edge: data set id (0xFFFF for any), tile number (column << 16 | row) and the two end
// offsets.
struct CUniqueEdge {
    int16_t dataSetId = 0;
    uint32_t tileNumber = 0;
    XYNOffset from;
    XYNOffset to;

    // Tile, data set id and both offsets equal.
    bool operator==(const CUniqueEdge&) const = default;
    // Tile number (unsigned) first, then data set id (signed), then from, then to.
    bool operator<(const CUniqueEdge& other) const {
        if (tileNumber != other.tileNumber) {
            return tileNumber < other.tileNumber;
        }
        if (dataSetId != other.dataSetId) {
            return dataSetId < other.dataSetId;
        }
        if (!(from == other.from)) {
            return from < other.from;
        }
        return to < other.to;
    }
    // Puts the smaller end offset first.
    void Normalize() {
        if (to < from) {
            const XYNOffset t = from;
            from = to;
            to = t;
        }
    }
};
