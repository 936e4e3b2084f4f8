#pragma once
// The search graph of the contraction-hierarchies query program, stored as the ".chData"
// member "SearchGraph" (little-endian):
//
//   offset 0   8 bytes  magic "CvChSrGr"
//   offset 8   uint32   version (2)
//   offset 12  uint32   node count N
//   offset 16  uint32   edge count E
//   offset 20  uint64   byte length of the whole member
//   offset 28  (N + 1) uint32: the first edge of every node, the last entry E
//   then       E edges of 24 bytes: uint32 target, int32 cost, int32 distance in metres,
//              int32 time in milliseconds, int32 middle node (-1 for an original edge, else
//              the node a shortcut passes), uint32 kind (1 an edge leaving the node towards a
//              node of higher rank, 2 an edge entering it from one, the target then being the
//              edge's source)
//
// Reading checks every count against the member's length and the member's length against
// the bytes of the file before it allocates anything, and refuses negative costs, distances
// and times, which would let a search run on forever. This library is linked by the query
// program and the data tool; it uses nothing of the routing engine.

#include <cstdint>
#include <functional>
#include <istream>
#include <ostream>
#include <vector>

namespace chtools {

struct SearchEdge {
    uint32_t target = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
    int32_t middle = -1;
    uint32_t kind = kUpward;

    static constexpr uint32_t kUpward = 1;
    static constexpr uint32_t kDownward = 2;
};

struct SearchGraph {
    static constexpr char kMagic[9] = "CvChSrGr";
    static constexpr uint32_t kVersion = 2;
    static constexpr uint64_t kEdgeSize = 24;
    static constexpr uint64_t kHeaderSize = 28;

    std::vector<uint32_t> firstEdge; // N + 1 entries
    std::vector<SearchEdge> edges;

    uint32_t NodeCount() const {
        return firstEdge.empty() ? 0 : static_cast<uint32_t>(firstEdge.size() - 1);
    }
    // The member's byte length for these arrays.
    uint64_t ByteLength() const;
};

enum class GraphRead {
    Ok,
    Canceled, // the progress callback asked to stop
    Bad,      // a wrong magic or version, counts that do not fit, or bytes missing
};

// Reads the member at the stream's position; `fileBytesLeft` is what the file holds from
// there on. `progress` (may be empty) gets 0..100 and answers false to stop.
GraphRead ReadSearchGraph(std::istream& in, uint64_t fileBytesLeft, SearchGraph& graph,
                          const std::function<bool(int32_t)>& progress);

void WriteSearchGraph(std::ostream& out, const SearchGraph& graph);

} // namespace chtools
