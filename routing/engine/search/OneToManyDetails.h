#pragma once
// What a one-to-many search leaves behind when its request asks for the routes as well: the
// search tree that leads to every reached destination, once as a route graph (nodes and
// edges, the union of the best paths) and once as route pieces for the recalculation of the
// travel times without a new search.
//
// Pieces and edges are parallel: piece i is edge i. Every piece's parent (the piece ending
// where it begins) comes before it; a piece that begins at the start has parent -1 and its
// edge begins at node index kStartNode. Plain values.

#include "kernel/network/RtgMapData.h"

#include <cstdint>
#include <map>
#include <vector>

namespace rtg {

// One step of the search tree.
struct OneToManyPiece {
    static constexpr int32_t kSegment = 0;    // a road link
    static constexpr int32_t kConnection = 1; // a charged teleporter (ferry)
    static constexpr int32_t kNoOwnTime = 2;  // a free teleporter
    // The link, or for a connection its departure record (tile and record index).
    CUniqueID id;
    int32_t kind = kSegment;
    uint8_t against = 0; // 0 when the link is driven along its stored direction
    int32_t parent = -1;
};

// An edge of the route graph: the node indexes of its two ends in driving order of the search.
struct OneToManyEdge {
    CUniqueID segment;
    int32_t from = 0;
    int32_t to = 0;
    uint8_t flag = 0; // the piece's kind
};

class OneToManyDetails {
public:
    static constexpr int32_t kStartNode = 0; // the reserved node index of the start

    void Clear() { *this = OneToManyDetails(); }

    uint32_t direction = 0; // 0 forward, 1 backward
    std::vector<OneToManyPiece> pieces;
    // Piece index of a piece that begins at the start -> the start candidate it leaves by (a
    // segment, or the node of a node candidate).
    std::map<int32_t, CUniqueID> startSegments;
    // Per destination: the candidate segment (or node) it was reached on; zero when not reached.
    std::vector<CUniqueID> destinationSegments;
    // Per destination: the piece at whose end it was reached; -1 when reached without one.
    std::vector<int32_t> destinationPieces;

    // The route graph. nodes[kStartNode] stays zero: the start has several seeds.
    std::vector<CUniqueID> nodes;
    std::vector<OneToManyEdge> edges;
    std::vector<int32_t> destinationNodes; // node index per destination, -1 not reached
    std::vector<CUniqueID> destinationNodeIds;
    // Per edge that begins at the start: the seed node it leaves from.
    std::map<int32_t, CUniqueID> startNodes;
};

} // namespace rtg
