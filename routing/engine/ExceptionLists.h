#pragma once
// The exception lists a caller hands the router: each a chain of consecutive network nodes,
// given by position or by identifier, with one malus and one time for the whole chain.
// Plain records: copies are deep; one thread at a time.

#include <cstdint>
#include <vector>

namespace rtg {

// A node by its position in its tile (9 bytes packed in the interface).
struct ExceptionNodePosition {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t n = 0;
};

// A node by its index in its tile (8 bytes packed in the interface).
struct ExceptionNodeId {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t node = 0;
};

struct CExceptionListElem {
    uint32_t count = 0;
    std::vector<ExceptionNodePosition> positions; // count entries
    // count entries when present; then used instead of the positions.
    std::vector<ExceptionNodeId> ids;
    int16_t malus = 0;
    int16_t time = 0; // >= 0: seconds for the whole list; < 0: minus the seconds of each link

    bool HasIds() const { return !ids.empty(); }
};

struct CExceptionLists {
    uint32_t count = 0;
    std::vector<CExceptionListElem> lists;
};

} // namespace rtg
