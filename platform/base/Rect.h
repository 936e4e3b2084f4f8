#pragma once
// The platform's integer point and rectangle: coordinates and left, top, right and bottom
// edges as 32-bit values.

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
