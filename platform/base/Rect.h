#pragma once
// The platform's integer rectangle: left, top, right and bottom edges as 32-bit values.

#include "platform/base/Types.h"

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
