#pragma once
// The road links behind the graph's edges, as the data tool walked them: for every graph node
// the walks from its network node along each of its links (only the link of its graph node for
// a node that stands for one graph node per link) to the next network node that has graph
// nodes, each with its cost as the tool priced it and the links it took. A route of the query
// program then joins two consecutive graph nodes by looking their walk up instead of walking
// the network again.
//
// The "EdgeLinks" member of a ".chData" file (little-endian); files without it route as before:
//   0  8 bytes  "CHEDGLNK"
//   8  uint32   version 1 (a later version is not read)
//  12  uint32   flags: bit 0 set when the walks were made with banned turns considered
//  16  uint32   graph node count N
//  20  uint32   body length B
//  24  uint32   CRC-32 (zlib) of the index and the body
//  28  uint32   0
//  32  (N + 1) uint32: per graph node the offset of its first walk in the body, ascending, the
//      last one B; bit 31 set on a node whose walks were not made (it is walked at query time)
//  then the body. Per graph node its walks in the order of its links, each: uint8 link
//  position, step count (LEB128, at least 1), int32 cost, then per step: uint8 bits (0 driven
//  from the link's first node to its second, 1 the link lies in another country or tile than
//  the node left, 2 the node reached lies in another country or tile than the link, 3 the node
//  left carries ferries or teleporters), uint16 link index, [uint16 country, uint32 tile] when
//  bit 1, uint16 node index of the node reached, [uint16 country, uint32 tile] when bit 2.
//
// A member that fails a check is not used (the routes walk as before); a walk that cannot be
// read back is taken as not made. Read-only after parsing, so any thread may
// look walks up.

#include "routing/engine/ch/ChAdapterBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kx {

class ChEdgeLinksWriter {
public:
    explicit ChEdgeLinksWriter(bool bannedTurns) : m_bannedTurns(bannedTurns) {}

    // Graph nodes in ascending order, each once; a node that is never begun is one whose walks
    // were not made.
    void BeginNode(uint32_t graphNode);
    // A walk of the node begun last from its network node `origin`, with at least one step.
    void AddWalk(uint8_t position, int32_t cost, const ChKxNode& origin,
                 const std::vector<ChWalkStep>& steps);
    // The member's bytes for `graphNodes` graph nodes; empty when the body would reach 2 GiB.
    std::string Finish(uint32_t graphNodes);

private:
    void MarkUpTo(uint32_t graphNode);

    bool m_bannedTurns;
    std::vector<uint32_t> m_index;
    std::string m_body;
    bool m_tooLarge = false;
};

class ChEdgeLinks {
public:
    static constexpr uint32_t kVersion = 1;
    static constexpr size_t kHeaderSize = 32;

    enum class Lookup {
        NotMade,     // the tool did not walk this graph node: walk it now
        Found,       // `steps` holds the walk
        NoneReaches, // no stored walk of the node ends there
    };

    // The member's bytes, checked against the graph node count of the mapping beside it; null
    // with the reason in `why` when a check fails.
    static std::unique_ptr<ChEdgeLinks> Parse(std::string bytes, uint32_t graphNodes,
                                              std::string& why);

    bool BannedTurns() const noexcept { return m_bannedTurns; }
    uint32_t GraphNodeCount() const noexcept { return m_nodes; }

    // The cheapest stored walk of graph node `graphNode`, whose network node is `origin`, that
    // ends at `to` with a cost not above `bound` (the first of equally cheap ones), its steps
    // with both ends of every link. `steps` keeps its room from call to call (a path looks up
    // every one of its edges).
    Lookup Find(uint32_t graphNode, const ChKxNode& origin, const ChKxNode& to, int32_t bound,
                std::vector<ChWalkStep>& steps) const;
    // Asks the processor ahead for what a Find of the node reads: its index entry, or (once
    // that has been asked for earlier) the start of its walks. A path looks its edges up one
    // after the other, each in another part of the member.
    void PrefetchIndex(uint32_t graphNode) const noexcept;
    void PrefetchWalks(uint32_t graphNode) const noexcept;

    ~ChEdgeLinks();
    ChEdgeLinks(const ChEdgeLinks&) = delete;
    ChEdgeLinks& operator=(const ChEdgeLinks&) = delete;

private:
    ChEdgeLinks() = default;
    uint32_t IndexAt(uint32_t graphNode) const noexcept;
    // Takes the member's bytes; a large member is copied onto fresh memory offered for large
    // pages (see ChEdgeLinks.cpp), a small one kept as it is.
    void Keep(std::string bytes);
    const char* Bytes() const noexcept;

    std::string m_bytes;
    // The copy on its own mapping, when made: m_bytes is then empty.
    char* m_mapped = nullptr;
    size_t m_mappedSize = 0;
    size_t m_mappedOffset = 0;
    uint32_t m_nodes = 0;
    bool m_bannedTurns = false;
};

} // namespace kx
