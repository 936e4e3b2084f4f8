#pragma once
// The building step of the data tool: from the router's open routing map data and a router
// parameter set, the node mapper, the search graph over the mapped nodes priced with the
// router's own link prices (chains of contracted degree-two nodes summed as the entry-point
// walks price them) and connection prices (ferries, piggy-backs, teleporters), its contraction, and
// the ".chData" archive with the members "MetaInfo", "MapChKx", "SearchGraph" and "EdgeLinks" (the
// links of every priced walk, ChEdgeLinks.h) under a 1024-byte head.
//
// With banned turns considered the mapper is the banned-turn mapper: a node with banned turns
// (of more than two links) stands for one graph node per link, the node as left by that link,
// so an edge into it exists only for a turn that is not banned and a U-turn costs the U-turn
// cost. Otherwise every kept node is one graph node.
//
// Results: 0; -3702 an empty output name; -3703 a generation that failed (parameters the
// router refuses, a map without tiles, a file that cannot be written). The router's thread
// only.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/RouterParameter.h"

#include <cstdint>
#include <string>

namespace chtools {

inline constexpr int32_t kNoOutputName = -3702;
inline constexpr int32_t kGenerationFailed = -3703;

struct ChDataReport {
    uint32_t graphNodes = 0;
    uint64_t edges = 0;
    uint64_t shortcuts = 0;
};

int32_t BuildChData(rtg::CRouterImpl& router, const rtg::RouterParameter& parameters,
                    const std::string& outputPath, ChDataReport* report = nullptr);

} // namespace chtools
