#pragma once
// The platform's integer point, rectangle and extent: coordinates, left, top, right and bottom
// edges, and width and height as 32-bit values.

#include "platform/base/Types.h"

struct POINT {
    LONG x;
    LONG y;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};
