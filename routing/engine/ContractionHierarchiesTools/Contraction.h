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
// of items, each a node with an initial cost, distance and time. The route query gives the
// cheapest meeting and its path unpacked into graph nodes joined by original edges; the matrix
// query uses buckets: one backward search per target group, one forward search per source
// group, each cell the cheapest over the item pairs of its two groups. Costs are summed in 64
// bits; a cost that no route reaches is kNoRoute. Plain values; a built hierarchy may be
// queried from several threads, each with its own query object.

#include "routing/engine/ContractionHierarchiesTools/SearchGraph.h"

#include <cstdint>
#include <functional>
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
    // cells[s * targets + t]; a cell without route has cost -1.
    std::vector<RouteAnswer> Matrix(const std::vector<std::vector<GroupItem>>& sources,
                                    const std::vector<std::vector<GroupItem>>& targets) const;

    std::vector<uint32_t> rank;
    // Per node the edges to nodes of higher rank: up (leaving the node) and down (entering it,
    // target = the edge's source).
    std::vector<std::vector<HierarchyEdge>> up;
    std::vector<std::vector<HierarchyEdge>> down;
    uint64_t shortcuts = 0;

private:
    struct Label {
        int64_t cost;
        int64_t distance;
        int64_t time;
        int64_t parent; // node, -1 at a seed
        int32_t edge;   // index in the parent's list
    };
    // The labels of every node for one search. A search clears only the labels the one before
    // touched, so a query costs what it visits rather than the size of the graph.
    struct Labels {
        std::vector<Label> of;
        std::vector<uint32_t> touched;
        // Every label unreached, for a graph of count nodes.
        void Prepare(uint32_t count);
    };
    // An upward search from the items: up edges forward, down edges backward.
    void Search(const std::vector<GroupItem>& items, bool forward, Labels& labels,
                std::vector<uint32_t>& settled) const;
    // A stored graph may name middle nodes in a cycle: past 1000 levels of nesting, or once
    // the path holds more nodes than the graph, an edge is kept as it is.
    void Unpack(uint32_t from, const HierarchyEdge& edge, std::vector<uint32_t>& path,
                uint32_t depth = 0) const;
    const HierarchyEdge* FindUp(uint32_t from, uint32_t to) const;
    const HierarchyEdge* FindDown(uint32_t at, uint32_t source) const;
};

} // namespace chtools
