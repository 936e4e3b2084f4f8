#pragma once
// One street segment as the level renderer hands it on: its tile, its points as offsets inside
// that tile (0 ... 254 on each axis), its width type and its house numbers (0 = none).

#include "platform/base/Rect.h"

#include <cstdint>
#include <vector>

struct LineRecord {
    int32_t tileX = 0;
    int32_t tileY = 0;
    std::vector<POINT> points;
    int32_t widthType = 0;
    int32_t firstLeft = 0;
    int32_t firstRight = 0;
    int32_t lastLeft = 0;
    int32_t lastRight = 0;
};
