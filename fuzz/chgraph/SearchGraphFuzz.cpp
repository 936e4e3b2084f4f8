// A "SearchGraph" member read from arbitrary bytes: every count is checked against the bytes
// before anything is allocated; a graph that reads is queried as the query program would,
// route and matrix, so that stored middle nodes and edge lists are exercised too.

#include "fuzz/FuzzSeeds.h"
#include "routing/engine/ContractionHierarchiesTools/Contraction.h"
#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(bytes);
    chtools::SearchGraph graph;
    if (chtools::ReadSearchGraph(in, size, graph, {}) != chtools::GraphRead::Ok ||
        graph.NodeCount() == 0) {
        return 0;
    }
    chtools::ContractionHierarchy hierarchy;
    hierarchy.FromSearchGraph(graph);
    const uint32_t last = graph.NodeCount() - 1;
    hierarchy.Route({{0, 0, 0, 0}}, {{last, 0, 0, 0}});
    hierarchy.Matrix({{{0, 0, 0, 0}}, {{last, 1, 1, 1}}}, {{{last, 0, 0, 0}}});
    return 0;
}

// A graph of three nodes as the data tool writes it: an upward edge, a shortcut and a downward
// edge.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    chtools::SearchGraph graph;
    graph.firstEdge = {0, 2, 3, 3};
    graph.edges = {{1, 5, 50, 500, -1, chtools::SearchEdge::kUpward},
                   {2, 9, 90, 900, 1, chtools::SearchEdge::kUpward},
                   {0, 4, 40, 400, -1, chtools::SearchEdge::kDownward}};
    std::ostringstream out;
    chtools::WriteSearchGraph(out, graph);
    fuzzseeds::Write({out.str()});
    return 0;
}
