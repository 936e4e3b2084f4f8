#include "kernel/geoaccess/UniqueEdge.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

constexpr uint8_t kNextTile = 254;
constexpr int32_t kFields = 5;

// One field of the text form; false when it is empty or not a whole number.
bool ParseField(std::string_view field, int64_t& value) {
    value = 0;
    if (field.empty()) {
        return false;
    }
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error != std::errc() || stop != end) {
        value = 0;
        return false;
    }
    return true;
}

} // namespace

int32_t RoundHalfAway(double value) {
    return static_cast<int32_t>(std::lround(value));
}

bool UniqueGeoID::operator<(const UniqueGeoID& other) const {
    if (tileNumber != other.tileNumber) {
        return tileNumber < other.tileNumber;
    }
    if (level != other.level) {
        return static_cast<uint16_t>(level) < static_cast<uint16_t>(other.level);
    }
    return offset < other.offset;
}

void UniqueGeoID::Normalize(int32_t* code) {
    uint32_t column = tileNumber >> 16;
    uint32_t row = tileNumber & 0xFFFF;
    const bool wrapX = offset.x == kNextTile;
    const bool wrapY = offset.y == kNextTile;
    if (wrapX) {
        offset.x = 0;
        column = (column + 1) & 0xFFFF;
    }
    if (wrapY) {
        offset.y = 0;
        row = (row + 1) & 0xFFFF;
    }
    tileNumber = column << 16 | row;
    if (code != nullptr) {
        *code = wrapX ? (wrapY ? 2 : 1) : (wrapY ? 3 : 0);
    }
}

bool UniqueGeoID::EqualsNormalized(const UniqueGeoID& other) const {
    if (*this == other) {
        return true;
    }
    UniqueGeoID left = *this;
    UniqueGeoID right = other;
    left.Normalize();
    right.Normalize();
    return left == right;
}

void UniqueGeoID::GetXY(int32_t& x, int32_t& y) const {
    x = static_cast<int32_t>(tileNumber >> 16) * kTileGridSize + offset.x;
    y = static_cast<int32_t>(tileNumber & 0xFFFF) * kTileGridSize + offset.y;
}

std::string UniqueGeoID::ToString() const {
    char text[64];
    std::snprintf(text, sizeof(text), "(%d;%d;%d;%d;%d)", static_cast<uint16_t>(level),
                  static_cast<int32_t>(tileNumber), offset.x, offset.y, offset.n);
    return text;
}

bool UniqueGeoID::FromString(std::string_view text) {
    bool valid = true;
    if (!text.empty() && (text.front() == '(' || text.back() == ')') && text.size() >= 2) {
        text = text.substr(1, text.size() - 2);
    } else {
        text = {};
        valid = false;
    }
    int64_t values[kFields] = {};
    for (long& value : values) {
        const size_t cut = text.find(';');
        const std::string_view field = text.substr(0, cut);
        valid = ParseField(field, value) && valid;
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    level = static_cast<int16_t>(values[0]);
    tileNumber = static_cast<uint32_t>(values[1]);
    offset.Set(static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]),
               static_cast<uint8_t>(values[4]));
    return valid;
}

namespace {

bool Adjacent(uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(a - b) == 1 || static_cast<uint16_t>(b - a) == 1;
}

// Moves a node on its tile's border into the neighbouring tile that lies towards the other
// node's tile.
void MoveTowards(UniqueGeoID& node, const UniqueGeoID& other) {
    uint16_t column = static_cast<uint16_t>(node.tileNumber >> 16);
    uint16_t row = static_cast<uint16_t>(node.tileNumber);
    const uint16_t otherColumn = static_cast<uint16_t>(other.tileNumber >> 16);
    const uint16_t otherRow = static_cast<uint16_t>(other.tileNumber);
    uint8_t x = node.offset.x;
    uint8_t y = node.offset.y;
    bool changed = false;
    if (x == 0) {
        if (y == 0) {
            if (Adjacent(column, otherColumn)) {
                --column;
                x = kNextTile;
                changed = true;
            }
            if (Adjacent(row, otherRow)) {
                --row;
                y = kNextTile;
                changed = true;
            }
        } else if (y == kNextTile && Adjacent(row, otherRow)) {
            ++row;
            y = 0;
            changed = true;
        }
        if (x == 0 && Adjacent(column, otherColumn)) {
            --column;
            x = kNextTile;
            changed = true;
        }
    }
    if (x == kNextTile) {
        bool stop = false;
        if (y == 0) {
            if (Adjacent(row, otherRow)) {
                --row;
                y = kNextTile;
                changed = true;
            }
        } else if (y == kNextTile) {
            if (Adjacent(row, otherRow)) {
                ++row;
                y = 0;
                changed = true;
            }
            if (Adjacent(column, otherColumn)) {
                ++column;
                x = 0;
                changed = true;
                stop = true;
            }
        }
        if (!stop && Adjacent(column, otherColumn)) {
            ++column;
            x = 0;
            changed = true;
        }
    }
    if (!changed) {
        if (y == 0) {
            --row;
            y = kNextTile;
        } else if (y == kNextTile) {
            ++row;
            y = 0;
        }
    }
    node.tileNumber = uint32_t{column} << 16 | row;
    node.offset.x = x;
    node.offset.y = y;
}

bool SameTile(const UniqueGeoID& a, const UniqueGeoID& b) {
    return a.tileNumber == b.tileNumber && a.level == b.level;
}

} // namespace

CUniqueEdge MakeEdgeBetweenNodes(const UniqueGeoID& a, const UniqueGeoID& b) {
    CUniqueEdge edge;
    edge.dataSetId = a.level;
    edge.tileNumber = a.tileNumber;
    edge.from = a.offset;
    edge.to = b.offset;
    if (SameTile(a, b)) {
        return edge;
    }
    UniqueGeoID movedA = a;
    UniqueGeoID movedB = b;
    MoveTowards(movedA, b);
    MoveTowards(movedB, a);
    if (SameTile(movedA, b)) {
        edge.dataSetId = b.level;
        edge.tileNumber = b.tileNumber;
        edge.from = movedA.offset;
        edge.to = b.offset;
    } else if (SameTile(movedB, a)) {
        edge.to = movedB.offset;
    } else {
        edge.dataSetId = movedA.level;
        edge.tileNumber = movedA.tileNumber;
        edge.from = movedA.offset;
        edge.to = movedB.offset;
    }
    return edge;
}
