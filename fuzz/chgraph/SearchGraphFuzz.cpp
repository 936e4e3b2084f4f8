// A "SearchGraph" member read from arbitrary bytes: every count is checked against the bytes
// before anything is allocated; a graph that reads is queried as the query program would,
// route and matrix, so that stored middle nodes and edge lists are exercised too.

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
