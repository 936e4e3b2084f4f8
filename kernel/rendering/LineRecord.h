#pragma once
// One street segment as the level renderer hands it on: its tile, its points as offsets inside
// that tile (0 ... 254 on each axis; a first or last point whose x is 255 is a marker, no
// vertex), its road class (widthType) and name type, its house numbers (0 = none), the flags
// the street passes draw by, and the style a segment hook gave it.

#include "platform/base/Rect.h"

#include <cstdint>
#include <vector>

struct LineRecord {
    int32_t tileX = 0;
    int32_t tileY = 0;
    std::vector<POINT> points;
    int32_t widthType = 0; // the road class, 0 ... 15
    // House numbers at the line's ends: "left" is the map data's first range (its A side,
    // right of the line's direction), "right" its second; the label collector places them so.
    int32_t firstLeft = 0;
    int32_t firstRight = 0;
    int32_t lastLeft = 0;
    int32_t lastRight = 0;

    int32_t nameType = 0; // 0 ... 8
    // The points of the lines the level collected before this one in its pass: the line's
    // first point's place in a buffer of all of them, one after the other.
    int32_t firstPoint = 0;
    uint8_t attributeA = 0;
    int32_t attributeB = 0;
    bool houseNumbers = false;
    bool bridge = false;
    bool tunnel = false;
    bool onewayForward = false;
    bool onewayBackward = false;
    // The style a hook stored for the inner pass.
    bool hookStyled = false;
    int32_t hookPen = 0;
    uint8_t hookTransparency = 0;
    bool hookPass = false;
    double hookWidthFactor = 0.0;
    double hookOffsetFactor = 0.0;
};
