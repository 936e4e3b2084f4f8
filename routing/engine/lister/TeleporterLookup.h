#pragma once
// TeleporterLookup: the teleporter of a tile for a requested kind and class. Every entry of
// the tile's teleporter table with that kind and class whose third byte is 255 names a
// candidate segment; the candidates are tried in ascending order through the caller's segment
// reader, and the first one it accepts answers. One thread per lookup.

#include <cstdint>
#include <functional>
#include <span>

namespace rtg::lister {

struct TeleporterEntry {
    uint8_t kind = 0;
    uint8_t networkClass = 0;
    uint8_t third = 0;
    uint32_t segment = 0;
};

class TeleporterLookup {
public:
    // Reads the candidate segment and fills the caller's output; true when it is the one.
    using SegmentReader = std::function<bool(uint32_t segment)>;

    static bool Find(std::span<const TeleporterEntry> table, uint8_t kind, uint8_t networkClass,
                     const SegmentReader& reader);
};

} // namespace rtg::lister
