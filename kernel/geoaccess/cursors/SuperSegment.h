#pragma once
// A super segment value: the network edges that one super segment stands for and its 32-bit
// value. Copying copies the whole edge list and the value.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <vector>

struct SuperSegment {
    std::vector<CUniqueEdge> edges;
    int32_t value = 0;
};
