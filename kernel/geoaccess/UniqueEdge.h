#pragma once
// Identifiers of a tile, of a position inside a tile, of one object or node (tile and
// position) and of one road edge (a line record of one tile between two end nodes), used as
// compact keys by the readers, the network, the routing module, the road editor and the geo
// search.
//
// Grid: a tile covers 254 positions per side; x and y run from 0 to 253, and 254 stands for
// position 0 of the next tile column (row). A tile number holds the column in bits 16-31 and
// the row in bits 0-15.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int32_t kTileGridSize = 254;

// The nearest integer; halves are rounded away from zero (2.5 gives 3, -2.5 gives -3).
int32_t RoundHalfAway(double value);

#pragma pack(push, 1)
// A tile of one map level (6 bytes).
struct CTileID {
    int16_t level = 0;
    uint32_t tileNumber = 0;

    CTileID() = default;
    CTileID(int16_t levelValue, uint32_t tile) : level(levelValue), tileNumber(tile) {}
    void Clear() {
        level = 0;
        tileNumber = 0;
    }
    bool operator==(const CTileID&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(CTileID) == 6);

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

#pragma pack(push, 1)
// One object or node: a tile of a level and a position inside it (9 bytes).
struct UniqueGeoID {
    int16_t level = 0;
    uint32_t tileNumber = 0;
    XYNOffset offset;

    UniqueGeoID() = default;
    UniqueGeoID(int16_t levelValue, uint32_t tile, uint8_t x, uint8_t y, uint8_t n)
        : level(levelValue), tileNumber(tile), offset(x, y, n) {}
    void Clear() { *this = UniqueGeoID(); }

    bool operator==(const UniqueGeoID& other) const {
        return tileNumber == other.tileNumber && level == other.level &&
               offset == other.offset;
    }
    // Tile number (unsigned), then level (unsigned 16-bit), then the offset.
    bool operator<(const UniqueGeoID& other) const;
    // An x (y) of 254 becomes 0 in the next column (row). code: 0 nothing changed, 1 only x
    // wrapped, 2 both, 3 only y.
    void Normalize(int32_t* code = nullptr);
    // Equal as they stand, or after normalising both.
    bool EqualsNormalized(const UniqueGeoID& other) const;
    // The absolute grid position: column * 254 + x, row * 254 + y.
    void GetXY(int32_t& x, int32_t& y) const;
    // "(level;tile;x;y;n)": the level as an unsigned 16-bit number, the tile number as a
    // signed 32-bit number.
    std::string ToString() const;
    // Reads the text form back. The five values are taken in every case; false when the text
    // lacks its brackets, a field is missing or empty, or a field is not a number.
    bool FromString(std::string_view text);
};
#pragma pack(pop)
static_assert(sizeof(UniqueGeoID) == 9);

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
