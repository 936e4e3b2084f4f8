#include "routing/engine/ContractionHierarchiesTools/Contraction.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <queue>
#include <utility>

namespace chtools {
namespace {

constexpr int64_t kInfinite = std::numeric_limits<int64_t>::max();
constexpr uint32_t kMaximumNesting = 1000;

using Queue = std::priority_queue<std::pair<int64_t, uint32_t>,
                                  std::vector<std::pair<int64_t, uint32_t>>, std::greater<>>;

// The graph while it is contracted: the edges among the nodes not yet contracted.
struct WorkGraph {
    std::vector<std::vector<HierarchyEdge>> out;
    std::vector<std::vector<HierarchyEdge>> in; // target = the edge's source
    std::vector<bool> contracted;
    std::vector<int32_t> contractedNeighbours;
    // Witness search state, reset through the touched list.
    std::vector<int64_t> dist;
    std::vector<int32_t> hops;
    std::vector<uint32_t> touched;

    static void Keep(std::vector<HierarchyEdge>& list, const HierarchyEdge& edge) {
        for (HierarchyEdge& e : list) {
            if (e.target == edge.target) {
                if (edge.cost < e.cost) {
                    e = edge;
                }
                return;
            }
        }
        list.push_back(edge);
    }
    void Add(uint32_t from, uint32_t to, int32_t cost, int32_t distance, int32_t time,
             int32_t middle) {
        if (from == to) {
            return;
        }
        Keep(out[from], HierarchyEdge{to, cost, distance, time, middle});
        Keep(in[to], HierarchyEdge{from, cost, distance, time, middle});
    }
    static bool Erase(std::vector<HierarchyEdge>& list, uint32_t target) {
        const auto it = std::remove_if(list.begin(), list.end(), [target](const HierarchyEdge& e) {
            return e.target == target;
        });
        const bool any = it != list.end();
        list.erase(it, list.end());
        return any;
    }

    // The cheapest cost from u to the nodes reached without passing `avoid`, up to maxCost.
    void Witness(uint32_t u, uint32_t avoid, int64_t maxCost, const ContractionSettings& s) {
        for (const uint32_t t : touched) {
            dist[t] = kInfinite;
            hops[t] = 0;
        }
        touched.clear();
        Queue queue;
        dist[u] = 0;
        touched.push_back(u);
        queue.emplace(0, u);
        int32_t settled = 0;
        while (!queue.empty() && settled < s.witnessSettled) {
            const auto [d, x] = queue.top();
            queue.pop();
            if (d != dist[x]) {
                continue;
            }
            if (d > maxCost) {
                break;
            }
            ++settled;
            if (hops[x] >= s.witnessHops) {
                continue;
            }
            for (const HierarchyEdge& e : out[x]) {
                if (e.target == avoid || contracted[e.target]) {
                    continue;
                }
                const int64_t nd = d + e.cost;
                if (nd < dist[e.target]) {
                    if (dist[e.target] == kInfinite) {
                        touched.push_back(e.target);
                    }
                    dist[e.target] = nd;
                    hops[e.target] = hops[x] + 1;
                    queue.emplace(nd, e.target);
                }
            }
        }
    }

    // The shortcuts that contracting v needs; with `apply` they are added.
    int32_t Shortcuts(uint32_t v, const ContractionSettings& s, bool apply) {
        int32_t count = 0;
        const std::vector<HierarchyEdge> ins = in[v];
        const std::vector<HierarchyEdge> outs = out[v];
        for (const HierarchyEdge& a : ins) {
            int64_t maxCost = 0;
            for (const HierarchyEdge& b : outs) {
                if (b.target != a.target) {
                    maxCost = std::max<int64_t>(maxCost, int64_t{a.cost} + b.cost);
                }
            }
            Witness(a.target, v, maxCost, s);
            for (const HierarchyEdge& b : outs) {
                if (b.target == a.target) {
                    continue;
                }
                const int64_t via = int64_t{a.cost} + b.cost;
                if (dist[b.target] <= via) {
                    continue;
                }
                ++count;
                if (apply) {
                    Add(a.target, b.target, static_cast<int32_t>(std::min<int64_t>(via, INT32_MAX)),
                        a.distance + b.distance, a.time + b.time, static_cast<int32_t>(v));
                }
            }
        }
        return count;
    }

    int64_t Priority(uint32_t v, const ContractionSettings& s) {
        const auto degree = static_cast<int64_t>(in[v].size() + out[v].size());
        return Shortcuts(v, s, false) - degree + contractedNeighbours[v];
    }
};

} // namespace

bool ContractionHierarchy::Build(uint32_t nodeCount, const std::vector<InputEdge>& edges,
                                 const ContractionSettings& settings,
                                 const std::function<bool(int32_t)>& progress) {
    WorkGraph g;
    g.out.assign(nodeCount, {});
    g.in.assign(nodeCount, {});
    g.contracted.assign(nodeCount, false);
    g.contractedNeighbours.assign(nodeCount, 0);
    g.dist.assign(nodeCount, kInfinite);
    g.hops.assign(nodeCount, 0);
    for (const InputEdge& e : edges) {
        if (e.from < nodeCount && e.to < nodeCount) {
            g.Add(e.from, e.to, e.cost, e.distance, e.time, -1);
        }
    }
    rank.assign(nodeCount, 0);
    up.assign(nodeCount, {});
    down.assign(nodeCount, {});
    shortcuts = 0;
    Queue queue;
    for (uint32_t v = 0; v < nodeCount; ++v) {
        queue.emplace(g.Priority(v, settings), v);
    }
    uint32_t next = 0;
    int32_t reported = -1;
    while (!queue.empty()) {
        const uint32_t v = queue.top().second;
        queue.pop();
        if (g.contracted[v]) {
            continue;
        }
        const int64_t priority = g.Priority(v, settings);
        if (!queue.empty() && priority > queue.top().first) {
            queue.emplace(priority, v);
            continue;
        }
        rank[v] = next++;
        up[v] = g.out[v];
        down[v] = g.in[v];
        shortcuts += static_cast<uint64_t>(g.Shortcuts(v, settings, true));
        g.contracted[v] = true;
        for (const HierarchyEdge& e : g.in[v]) {
            WorkGraph::Erase(g.out[e.target], v);
            ++g.contractedNeighbours[e.target];
        }
        for (const HierarchyEdge& e : g.out[v]) {
            WorkGraph::Erase(g.in[e.target], v);
            ++g.contractedNeighbours[e.target];
        }
        g.in[v].clear();
        g.out[v].clear();
        const auto percent = static_cast<int32_t>(uint64_t{next} * 100 / nodeCount);
        if (progress && percent != reported) {
            reported = percent;
            if (!progress(percent)) {
                return false;
            }
        }
    }
    return true;
}

void ContractionHierarchy::Labels::Prepare(uint32_t count) {
    const Label unreached{kInfinite, 0, 0, -1, -1};
    if (of.size() != count) {
        of.assign(count, unreached);
    } else {
        for (const uint32_t x : touched) {
            of[x] = unreached;
        }
    }
    touched.clear();
}

void ContractionHierarchy::Search(const std::vector<GroupItem>& items, bool forward,
                                  Labels& workspace, std::vector<uint32_t>& settled) const {
    workspace.Prepare(NodeCount());
    std::vector<Label>& labels = workspace.of;
    const auto set = [&](uint32_t x, const Label& label) {
        if (labels[x].cost == kInfinite) {
            workspace.touched.push_back(x);
        }
        labels[x] = label;
    };
    settled.clear();
    Queue queue;
    for (const GroupItem& item : items) {
        if (item.node < NodeCount() && item.cost < labels[item.node].cost) {
            set(item.node, Label{item.cost, item.distance, item.time, -1, -1});
            queue.emplace(item.cost, item.node);
        }
    }
    const auto& relax = forward ? up : down;
    const auto& stall = forward ? down : up;
    while (!queue.empty()) {
        const auto [d, x] = queue.top();
        queue.pop();
        if (d != labels[x].cost) {
            continue;
        }
        settled.push_back(x);
        bool stalled = false;
        for (const HierarchyEdge& e : stall[x]) {
            if (labels[e.target].cost != kInfinite && labels[e.target].cost + e.cost < d) {
                stalled = true;
                break;
            }
        }
        if (stalled) {
            continue;
        }
        const std::vector<HierarchyEdge>& list = relax[x];
        for (size_t k = 0; k < list.size(); ++k) {
            const HierarchyEdge& e = list[k];
            const int64_t nd = d + e.cost;
            if (nd < labels[e.target].cost) {
                set(e.target, Label{nd, labels[x].distance + e.distance, labels[x].time + e.time, x,
                                    static_cast<int32_t>(k)});
                queue.emplace(nd, e.target);
            }
        }
    }
}

const HierarchyEdge* ContractionHierarchy::FindUp(uint32_t from, uint32_t to) const {
    for (const HierarchyEdge& e : up[from]) {
        if (e.target == to) {
            return &e;
        }
    }
    return nullptr;
}

const HierarchyEdge* ContractionHierarchy::FindDown(uint32_t at, uint32_t source) const {
    for (const HierarchyEdge& e : down[at]) {
        if (e.target == source) {
            return &e;
        }
    }
    return nullptr;
}

// Appends the nodes after `from` of the edge from -> edge.target in original edges.
void ContractionHierarchy::Unpack(uint32_t from, const HierarchyEdge& edge,
                                  std::vector<uint32_t>& path, uint32_t depth) const {
    // A shortest path visits every node once at most; a stored graph whose middle nodes lead
    // round in circles is cut off there, and nested no deeper than kMaximumNesting.
    if (edge.middle < 0 || depth > kMaximumNesting || path.size() > NodeCount()) {
        path.push_back(edge.target);
        return;
    }
    const auto middle = static_cast<uint32_t>(edge.middle);
    const HierarchyEdge* first = FindDown(middle, from);
    const HierarchyEdge* second = FindUp(middle, edge.target);
    if (first == nullptr || second == nullptr) {
        path.push_back(edge.target);
        return;
    }
    Unpack(from, HierarchyEdge{middle, first->cost, first->distance, first->time, first->middle},
           path, depth + 1);
    Unpack(middle, *second, path, depth + 1);
}

SearchGraph ContractionHierarchy::ToSearchGraph() const {
    SearchGraph graph;
    graph.firstEdge.reserve(NodeCount() + 1);
    for (uint32_t v = 0; v < NodeCount(); ++v) {
        graph.firstEdge.push_back(static_cast<uint32_t>(graph.edges.size()));
        for (const HierarchyEdge& e : up[v]) {
            graph.edges.push_back(
                SearchEdge{e.target, e.cost, e.distance, e.time, e.middle, SearchEdge::kUpward});
        }
        for (const HierarchyEdge& e : down[v]) {
            graph.edges.push_back(
                SearchEdge{e.target, e.cost, e.distance, e.time, e.middle, SearchEdge::kDownward});
        }
    }
    graph.firstEdge.push_back(static_cast<uint32_t>(graph.edges.size()));
    return graph;
}

void ContractionHierarchy::FromSearchGraph(const SearchGraph& graph) {
    const uint32_t n = graph.NodeCount();
    rank.assign(n, 0);
    up.assign(n, {});
    down.assign(n, {});
    shortcuts = 0;
    for (uint32_t v = 0; v < n; ++v) {
        for (uint32_t k = graph.firstEdge[v]; k < graph.firstEdge[v + 1]; ++k) {
            const SearchEdge& e = graph.edges[k];
            const HierarchyEdge edge{e.target, e.cost, e.distance, e.time, e.middle};
            (e.kind == SearchEdge::kUpward ? up : down)[v].push_back(edge);
            shortcuts += e.middle >= 0 && e.kind == SearchEdge::kUpward ? 1 : 0;
        }
    }
}

RouteAnswer ContractionHierarchy::Route(const std::vector<GroupItem>& sources,
                                        const std::vector<GroupItem>& targets) const {
    RouteAnswer answer;
    // Kept per thread between queries: each search clears only what the one before touched.
    thread_local Labels forwardLabels;
    thread_local Labels backwardLabels;
    std::vector<uint32_t> settledForward;
    std::vector<uint32_t> settledBackward;
    Search(sources, true, forwardLabels, settledForward);
    Search(targets, false, backwardLabels, settledBackward);
    const std::vector<Label>& forward = forwardLabels.of;
    const std::vector<Label>& backward = backwardLabels.of;
    int64_t best = kInfinite;
    int64_t meeting = -1;
    for (const uint32_t x : settledForward) {
        if (backward[x].cost != kInfinite && forward[x].cost + backward[x].cost < best) {
            best = forward[x].cost + backward[x].cost;
            meeting = x;
        }
    }
    if (meeting < 0) {
        return answer;
    }
    const auto m = static_cast<uint32_t>(meeting);
    answer.cost = best;
    answer.distance = forward[m].distance + backward[m].distance;
    answer.time = forward[m].time + backward[m].time;
    // Up to the meeting node: the chain of forward edges, unpacked from the source on.
    std::vector<std::pair<uint32_t, int32_t>> chain;
    for (uint32_t x = m; forward[x].parent >= 0; x = static_cast<uint32_t>(forward[x].parent)) {
        chain.emplace_back(static_cast<uint32_t>(forward[x].parent), forward[x].edge);
    }
    uint32_t at = chain.empty() ? m : chain.back().first;
    answer.path.push_back(at);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Unpack(it->first, up[it->first][static_cast<size_t>(it->second)], answer.path);
        at = up[it->first][static_cast<size_t>(it->second)].target;
    }
    // From the meeting node down to the target: each backward edge x -> parent stands for the
    // original direction x -> parent.
    for (uint32_t x = m; backward[x].parent >= 0; x = static_cast<uint32_t>(backward[x].parent)) {
        const auto parent = static_cast<uint32_t>(backward[x].parent);
        const HierarchyEdge& e = down[parent][static_cast<size_t>(backward[x].edge)];
        Unpack(x, HierarchyEdge{parent, e.cost, e.distance, e.time, e.middle}, answer.path);
    }
    return answer;
}

std::vector<RouteAnswer>
ContractionHierarchy::Matrix(const std::vector<std::vector<GroupItem>>& sources,
                             const std::vector<std::vector<GroupItem>>& targets) const {
    struct Bucket {
        uint32_t target;
        int64_t cost;
        int64_t distance;
        int64_t time;
    };
    std::vector<std::vector<Bucket>> buckets(NodeCount());
    Labels workspace;
    const std::vector<Label>& labels = workspace.of;
    std::vector<uint32_t> settled;
    for (size_t t = 0; t < targets.size(); ++t) {
        Search(targets[t], false, workspace, settled);
        for (const uint32_t x : settled) {
            buckets[x].push_back(Bucket{static_cast<uint32_t>(t), labels[x].cost,
                                        labels[x].distance, labels[x].time});
        }
    }
    std::vector<RouteAnswer> cells(sources.size() * targets.size());
    for (size_t s = 0; s < sources.size(); ++s) {
        Search(sources[s], true, workspace, settled);
        for (const uint32_t x : settled) {
            for (const Bucket& b : buckets[x]) {
                RouteAnswer& cell = cells[s * targets.size() + b.target];
                const int64_t cost = labels[x].cost + b.cost;
                if (cell.cost < 0 || cost < cell.cost) {
                    cell.cost = cost;
                    cell.distance = labels[x].distance + b.distance;
                    cell.time = labels[x].time + b.time;
                }
            }
        }
    }
    return cells;
}

} // namespace chtools
