#pragma once
// Saving generated link flags into the routing data files: per country every tile record
// (which holds the changed link-flag array) is written back, and only when all of them were
// written is the header mark set that declares the country's flags valid. A failed or
// interrupted save therefore never leaves a file that claims flags it does not hold.

#include <cstdint>
#include <vector>

class TileSetBase;

namespace rtg {

// One country's routing data as the save sees it.
class LinkFlagStore {
public:
    virtual int32_t TileCount() = 0;
    // Writes the tile record at position back into the file; 0 or the failure.
    virtual int32_t RewriteTile(int32_t position) = 0;
    // Sets the mark of valid link flags in the country's header; 0 or the failure.
    virtual int32_t MarkFlagsValid() = 0;

protected:
    ~LinkFlagStore() = default;
};

// Rewrites every tile of every country, in order, and marks each country whose tiles were all
// written. Returns 0 or the first failure; a country with a failed tile keeps its mark unset
// and its remaining tiles are still written.
int32_t SaveLinkFlags(const std::vector<LinkFlagStore*>& countries);

// Writes the sized record at position of a tile table back into it unchanged in size.
int32_t RewriteTileRecord(TileSetBase& table, int32_t position);

} // namespace rtg
