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
    for (int32_t i = 0; i < kFields; ++i) {
        const size_t cut = text.find(';');
        const std::string_view field = text.substr(0, cut);
        valid = ParseField(field, values[i]) && valid;
        text = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    }
    level = static_cast<int16_t>(values[0]);
    tileNumber = static_cast<uint32_t>(values[1]);
    offset.Set(static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3]),
               static_cast<uint8_t>(values[4]));
    return valid;
}
