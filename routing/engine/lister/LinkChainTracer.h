#pragma once
// LinkChainTracer: the whole chain of a link split by continuation nodes. Given a link as its
// two nodes in one tile, it finds the link in the tile's link table (either orientation), then
// steps over continuation nodes (attribute nibble 15, exactly two links) at both ends and
// lists the node pairs of the chain in driving order, each with its link record number.
// -6113 when a node or the link is not in the tile. A link end with a tile step is a node of a
// neighbour tile, none of this tile's: the chain stops before it. The tile is read through
// ChainTile; the link table is read in whole 7-byte entries, never past its end. One thread per
// tracer.
//
// No command reaches it: the map-id lookups answer from a segment's own two nodes (segment id
// to provider id) or from the node chain the id mapping file holds (provider id to segment
// id), and neither answer has a place for a traced chain.

#include "kernel/geoaccess/UniqueEdge.h"

#include <cstdint>
#include <span>
#include <vector>

namespace rtg::lister {

inline constexpr int32_t kLinkNotFound = -6113;

// A link-table entry: first word {direction at the first node: bits 0-1, first node: 2-13,
// direction at the second node: 14-15}, second word {second node: bits 0-11}, 3 more bytes.
struct LinkTableEntry {
    static constexpr size_t kSize = 7;
    uint16_t first = 0;
    uint16_t second = 0;
};

class ChainTile {
public:
    virtual ~ChainTile() = default;
    virtual bool FindNode(const UniqueGeoID& node, uint16_t& index) = 0;
    virtual UniqueGeoID NodeId(uint16_t index) = 0;
    virtual uint8_t NodeNibble(uint16_t index) = 0;
    virtual std::span<const uint8_t> LinkTable() = 0;
};

struct ChainPair {
    UniqueGeoID a;
    UniqueGeoID b;
    uint32_t record = 0;
};

class LinkChainTracer {
public:
    virtual ~LinkChainTracer() = default;
    // 0 and the chain's node pairs in order, or -6113.
    virtual int32_t Trace(ChainTile& tile, const UniqueGeoID& a, const UniqueGeoID& b,
                          std::vector<ChainPair>& out);
};

} // namespace rtg::lister
