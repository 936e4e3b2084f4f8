#pragma once
// Contraction hierarchies over a directed graph of graph nodes 0 .. N - 1: the contraction
// that orders the nodes and adds shortcuts, and the queries over the result. Part of the
// tools' graph library: the data tool contracts, the query program answers with it.
//
// Contraction takes the nodes in the order of a priority (edge difference plus contracted
// neighbours, updated lazily) and adds a shortcut u -> w with its middle node v when the witness
// search from u, which avoids v and is bounded in hops and settled nodes, finds no path at
// most as cheap as u -> v -> w. Between two nodes only the cheapest edge is kept. Distance and
// time ride along with the cost of every edge.
//
// Queries run an upward search from both sides with stall-on-demand. A side starts from a group
// of items, each a node with an initial cost, distance and time. The route query runs the two
// sides by turns and stops once neither queue holds a label cheaper than the best meeting; it
// gives that meeting and its path unpacked into graph nodes joined by original edges (each
// shortcut knows where its two halves lie, so unpacking searches no lists); the matrix
// query uses buckets: one backward search per target group, one forward search per source
// group, each cell the cheapest over the item pairs of its two groups. Costs are summed in 64
// bits; without a route the cost is -1. A built hierarchy may be queried from several
// threads at once: the search state of each query comes from a pool the object keeps.

#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"
#include "routing/engine/ContractionHierarchiesTools/SearchSpace.h"

#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace chtools {

struct InputEdge {
    uint32_t from = 0;
    uint32_t to = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
};

// An edge of the hierarchy: to `target`, original when middle is -1, else the shortcut over
// the middle node.
struct HierarchyEdge {
    uint32_t target = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
    int32_t middle = -1;
};

struct ContractionSettings {
    int32_t witnessHops = 8;
    int32_t witnessSettled = 500;
};

struct GroupItem {
    uint32_t node = 0;
    int32_t cost = 0;
    int32_t distance = 0;
    int32_t time = 0;
};

struct RouteAnswer {
    int64_t cost = -1; // -1: no route
    int64_t distance = 0;
    int64_t time = 0;
    std::vector<uint32_t> path; // graph nodes, joined by original edges
};

class ContractionHierarchy {
public:
    // progress (may be empty) gets 0..100 and answers false to stop; false when stopped.
    bool Build(uint32_t nodeCount, const std::vector<InputEdge>& edges,
               const ContractionSettings& settings,
               const std::function<bool(int32_t)>& progress = {});

    uint32_t NodeCount() const { return static_cast<uint32_t>(up.size()); }

    // The stored form: per node its up edges, then its down edges.
    SearchGraph ToSearchGraph() const;
    // The lists of a stored graph; the ranks are not stored and stay 0.
    void FromSearchGraph(const SearchGraph& graph);

    RouteAnswer Route(const std::vector<GroupItem>& sources,
                      const std::vector<GroupItem>& targets) const;
    // cells[s * targets + t]; a cell without route has cost -1. The searches run on `workers`
    // threads (0: as many as the machine has cores, at most kMaximumWorkers); the cells do not
    // depend on how many.
    static constexpr uint32_t kMaximumWorkers = 4;
    std::vector<RouteAnswer> Matrix(const std::vector<std::vector<GroupItem>>& sources,
                                    const std::vector<std::vector<GroupItem>>& targets,
                                    uint32_t workers = 0) const;

    std::vector<uint32_t> rank;
    // Per node the edges to nodes of higher rank: up (leaving the node) and down (entering it,
    // target = the edge's source).
    std::vector<std::vector<HierarchyEdge>> up;
    std::vector<std::vector<HierarchyEdge>> down;
    uint64_t shortcuts = 0;

private:
    // The lists the searches run on, laid out flat in one array: per node, by its number there,
    // its down edges from first[2v] to first[2v + 1], then its up edges to first[2v + 2], each in
    // the order of `down` or `up`, so that the list a search stalls on and the one it relaxes lie
    // side by side; target and cost, which every relaxation reads, apart from the values read
    // once per edge of a route's chains.
    struct FlatEdge {
        uint32_t target;
        int32_t cost;
    };
    struct FlatValues {
        int32_t distance;
        int32_t time;
    };
    // Where a shortcut's halves lie (positions in the flat lists): the first in the middle
    // node's down list, the second in its up list, kOriginal for a half that is an original
    // edge; middle is the graph node between them, -1 for an original edge or a shortcut whose
    // halves the lists lack.
    struct FlatHalves {
        static constexpr uint32_t kOriginal = std::numeric_limits<uint32_t>::max();
        int32_t middle;
        uint32_t first;
        uint32_t second;
    };
    // Makes the flat lists from `up` and `down`; Build and FromSearchGraph end with it. The
    // flat lists number the nodes in an order of their own, for locality: the nodes of the
    // upper levels of the hierarchy, which most searches pass, lie together at the front; within
    // a level the nodes keep their order. m_inner maps a graph node to its number there,
    // m_outer back.
    void Flatten();
    void OrderByLevel();
    // An upward search from the items: up edges forward, down edges backward. The labels and
    // the settled nodes are left in `space`.
    void Search(const std::vector<GroupItem>& items, bool forward, SearchSpace& space) const;
    class Side;
    void Seed(const std::vector<GroupItem>& items, SearchSpace& space) const;
    // Appends the graph nodes after the start of the edge at `position` of the flat lists, whose
    // end in driving direction is `head`. A stored graph may name middle nodes in a cycle: past
    // 1000 levels of nesting, or once the path holds more nodes than the graph, an edge is kept
    // as it is.
    void Unpack(uint32_t position, uint32_t head, std::vector<uint32_t>& path,
                uint32_t depth = 0) const;
    // Fills the halves of the flat lists.
    void FindHalves();

    std::vector<uint32_t> m_inner;
    std::vector<uint32_t> m_outer;
    std::vector<uint32_t> m_first;
    std::vector<FlatEdge> m_edges;
    std::vector<FlatValues> m_values;
    std::vector<FlatHalves> m_halves;
    mutable Pool<SearchSpace> m_spaces;
    mutable Pool<Buckets> m_buckets;
};

} // namespace chtools
