/*
 * Turns a search graph into a little-endian byte stream and back. The writer passes once over
 * header, first-edge array and edges, and the reader takes the fields in the same order, so the
 * two must change together, along with the length sum that the header carries and the reader
 * computes anew. A read that ends in Bad or Canceled leaves the caller's graph empty, never half
 * filled.
 */
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <cstring>

namespace chtools {
namespace {

// Shifting, rather than copying memory, makes the byte order independent of the machine. A
// negative value is sign-extended before the shifts, so an int32 of -1 becomes four bytes of 0xFF,
// which Get turns back into -1.
template <typename T> void Put(std::ostream& out, T value) {
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// On a short read `value` keeps what it held, and the false lets a chain of calls stop there.
template <typename T> bool Get(std::istream& in, T& value) {
    uint8_t bytes[sizeof(T)] = {};
    if (!in.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        return false;
    }
    uint64_t wide = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        wide |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    }
    value = static_cast<T>(wide);
    return true;
}

} // namespace

uint64_t SearchGraph::ByteLength() const {
    return kHeaderSize + 4 * static_cast<uint64_t>(firstEdge.size()) +
           SearchGraph::kEdgeSize * edges.size();
}

void WriteSearchGraph(std::ostream& out, const SearchGraph& graph) {
    out.write(SearchGraph::kMagic, 8);
    Put<uint32_t>(out, SearchGraph::kVersion);
    Put<uint32_t>(out, graph.NodeCount());
    Put<uint32_t>(out, static_cast<uint32_t>(graph.edges.size()));
    Put<uint64_t>(out, graph.ByteLength());
    for (const uint32_t first : graph.firstEdge) {
        Put<uint32_t>(out, first);
    }
    for (const SearchEdge& edge : graph.edges) {
        Put<uint32_t>(out, edge.target);
        Put<int32_t>(out, edge.cost);
        Put<int32_t>(out, edge.distance);
        Put<int32_t>(out, edge.time);
        Put<int32_t>(out, edge.middle);
        Put<uint32_t>(out, edge.kind);
    }
}

GraphRead ReadSearchGraph(std::istream& in, uint64_t fileBytesLeft, SearchGraph& graph,
                          const std::function<bool(int32_t)>& progress) {
    graph = SearchGraph{};
    char magic[8] = {};
    uint32_t version = 0;
    uint32_t nodes = 0;
    uint32_t edges = 0;
    uint64_t length = 0;
    if (fileBytesLeft < SearchGraph::kHeaderSize || !in.read(magic, 8) ||
        std::memcmp(magic, SearchGraph::kMagic, 8) != 0 || !Get(in, version) ||
        version != SearchGraph::kVersion || !Get(in, nodes) || !Get(in, edges) ||
        !Get(in, length)) {
        return GraphRead::Bad;
    }
    // Every count against the member's length, and that against the file, before allocating.
    const uint64_t expected = SearchGraph::kHeaderSize + 4 * (static_cast<uint64_t>(nodes) + 1) +
                              SearchGraph::kEdgeSize * static_cast<uint64_t>(edges);
    // The sum is made in 64 bits with the node count widened before the + 1, so even the largest
    // counts cannot wrap to a small length.
    if (length != expected || length > fileBytesLeft) {
        return GraphRead::Bad;
    }
    if (progress && !progress(0)) {
        return GraphRead::Canceled;
    }
    graph.firstEdge.resize(static_cast<size_t>(nodes) + 1);
    for (uint32_t& first : graph.firstEdge) {
        if (!Get(in, first) || first > edges) {
            graph = SearchGraph{};
            return GraphRead::Bad;
        }
    }
    // Without nodes the single entry is both front and back, so only an edge count of 0 passes.
    if (graph.firstEdge.front() != 0 || graph.firstEdge.back() != edges) {
        graph = SearchGraph{};
        return GraphRead::Bad;
    }
    graph.edges.resize(edges);
    // The + 1 keeps the modulus below from being 0 when there are fewer than 20 edges; 1000 edges
    // give a step of 51 and 20 reports.
    const uint32_t step = edges / 20 + 1;
    for (uint32_t i = 0; i < edges; ++i) {
        SearchEdge& edge = graph.edges[i];
        // The range tests run only once all six fields are read. A middle of -1 must stay out of
        // the unsigned comparison, where it would count as 4294967295.
        if (!Get(in, edge.target) || !Get(in, edge.cost) || !Get(in, edge.distance) ||
            !Get(in, edge.time) || !Get(in, edge.middle) || !Get(in, edge.kind) ||
            edge.target >= nodes || edge.cost < 0 || edge.distance < 0 || edge.time < 0 ||
            edge.middle < -1 || (edge.middle >= 0 && static_cast<uint32_t>(edge.middle) >= nodes) ||
            (edge.kind != SearchEdge::kUpward && edge.kind != SearchEdge::kDownward)) {
            graph = SearchGraph{};
            return GraphRead::Bad;
        }
        if (progress && i % step == 0 &&
            !progress(static_cast<int32_t>(static_cast<uint64_t>(i) * 100 / edges))) {
            graph = SearchGraph{};
            return GraphRead::Canceled;
        }
    }
    // The answer is ignored here, as the graph is already complete.
    if (progress) {
        progress(100);
    }
    return GraphRead::Ok;
}

} // namespace chtools
