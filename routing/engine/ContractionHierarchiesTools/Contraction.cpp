#include "routing/engine/ContractionHierarchiesTools/Contraction.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <queue>
#include <thread>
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
    // The witness search's queue, kept from search to search (a heap as std::priority_queue
    // keeps it, so the searches settle in the same order).
    std::vector<std::pair<int64_t, uint32_t>> heap;
    // The nodes a witness search looks for carry its stamp. With no negative edge cost a
    // settled node's cost is final, so the search may end once all of them are settled: what
    // it found for them is what the whole search would have found.
    std::vector<uint32_t> targetStamp;
    uint32_t stamp = 0;
    bool stopWhenFound = true;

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

    // The cheapest cost from u to the nodes reached without passing `avoid`, up to maxCost;
    // final for the targets of `outs` other than u.
    void Witness(uint32_t u, uint32_t avoid, int64_t maxCost, const ContractionSettings& s,
                 const std::vector<HierarchyEdge>& outs) {
        for (const uint32_t t : touched) {
            dist[t] = kInfinite;
            hops[t] = 0;
        }
        touched.clear();
        heap.clear();
        if (++stamp == 0) {
            std::fill(targetStamp.begin(), targetStamp.end(), 0);
            stamp = 1;
        }
        int32_t targets = 0;
        for (const HierarchyEdge& b : outs) {
            if (b.target != u && targetStamp[b.target] != stamp) {
                targetStamp[b.target] = stamp;
                ++targets;
            }
        }
        if (targets == 0) {
            return;
        }
        dist[u] = 0;
        touched.push_back(u);
        heap.emplace_back(0, u);
        int32_t settled = 0;
        while (!heap.empty() && settled < s.witnessSettled) {
            std::pop_heap(heap.begin(), heap.end(), std::greater<>());
            const auto [d, x] = heap.back();
            heap.pop_back();
            if (d != dist[x]) {
                continue;
            }
            if (d > maxCost) {
                break;
            }
            ++settled;
            if (stopWhenFound && targetStamp[x] == stamp && --targets == 0) {
                break;
            }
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
                    heap.emplace_back(nd, e.target);
                    std::push_heap(heap.begin(), heap.end(), std::greater<>());
                }
            }
        }
    }

    // The shortcuts that contracting v needs; with `apply` they are added.
    int32_t Shortcuts(uint32_t v, const ContractionSettings& s, bool apply) {
        int32_t count = 0;
        // Adding a shortcut changes the lists of v's neighbours only, never v's own.
        const std::vector<HierarchyEdge>& ins = in[v];
        const std::vector<HierarchyEdge>& outs = out[v];
        for (const HierarchyEdge& a : ins) {
            int64_t maxCost = 0;
            for (const HierarchyEdge& b : outs) {
                if (b.target != a.target) {
                    maxCost = std::max<int64_t>(maxCost, int64_t{a.cost} + b.cost);
                }
            }
            Witness(a.target, v, maxCost, s, outs);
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
    g.targetStamp.assign(nodeCount, 0);
    for (const InputEdge& e : edges) {
        if (e.from < nodeCount && e.to < nodeCount) {
            g.Add(e.from, e.to, e.cost, e.distance, e.time, -1);
            g.stopWhenFound = g.stopWhenFound && e.cost >= 0;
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
                Flatten();
                return false;
            }
        }
    }
    Flatten();
    return true;
}

void ContractionHierarchy::OrderByLevel() {
    // Both lists of a node lead to nodes of higher rank. A node's level is one above the
    // highest level below it, found in the order of the lists (a stored graph whose lists run
    // in a circle leaves the nodes of the circle at level 0).
    const uint32_t n = NodeCount();
    std::vector<uint32_t> below(n, 0);
    for (uint32_t v = 0; v < n; ++v) {
        for (const auto* lists : {&up, &down}) {
            for (const HierarchyEdge& e : (*lists)[v]) {
                ++below[e.target];
            }
        }
    }
    std::vector<uint32_t> level(n, 0);
    std::vector<uint32_t> ready;
    for (uint32_t v = 0; v < n; ++v) {
        if (below[v] == 0) {
            ready.push_back(v);
        }
    }
    while (!ready.empty()) {
        const uint32_t v = ready.back();
        ready.pop_back();
        for (const auto* lists : {&up, &down}) {
            for (const HierarchyEdge& e : (*lists)[v]) {
                level[e.target] = std::max(level[e.target], level[v] + 1);
                if (--below[e.target] == 0) {
                    ready.push_back(e.target);
                }
            }
        }
    }
    m_outer.resize(n);
    for (uint32_t v = 0; v < n; ++v) {
        m_outer[v] = v;
    }
    std::stable_sort(m_outer.begin(), m_outer.end(),
                     [&level](uint32_t a, uint32_t b) { return level[a] > level[b]; });
    m_inner.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        m_inner[m_outer[i]] = i;
    }
}

void ContractionHierarchy::Flatten() {
    OrderByLevel();
    m_first.clear();
    m_edges.clear();
    m_values.clear();
    m_first.reserve(2 * size_t{NodeCount()} + 1);
    for (const uint32_t v : m_outer) {
        for (const auto* lists : {&down, &up}) {
            m_first.push_back(static_cast<uint32_t>(m_edges.size()));
            for (const HierarchyEdge& e : (*lists)[v]) {
                m_edges.push_back(FlatEdge{m_inner[e.target], e.cost});
                m_values.push_back(FlatValues{e.distance, e.time});
            }
        }
    }
    m_first.push_back(static_cast<uint32_t>(m_edges.size()));
    FindHalves();
    // What the pools kept was sized for the lists before.
    m_spaces.Clear();
    m_buckets.Clear();
}

void ContractionHierarchy::Seed(const std::vector<GroupItem>& items, SearchSpace& space) const {
    space.Prepare(NodeCount());
    SearchSpace::Label* labels = space.labels.get();
    for (const GroupItem& item : items) {
        if (item.node >= NodeCount()) {
            continue;
        }
        const uint32_t x = m_inner[item.node];
        SearchSpace::Label& label = labels[x];
        if (item.cost < label.cost) {
            if (label.cost == SearchSpace::kUnreached) {
                space.touched.push_back(x);
            }
            label = SearchSpace::Label{item.cost, SearchSpace::kSeed, 0};
            space.distance[x] = item.distance;
            space.time[x] = item.time;
            space.Push(SearchSpace::Entry{int64_t{item.cost}, x}, m_outer.data());
        }
    }
}

// One side of a search, settled one node at a time: up edges forward, down edges backward.
class ContractionHierarchy::Side {
public:
    static constexpr uint32_t kNone = SearchSpace::kSeed;

    Side(const ContractionHierarchy& h, bool forward, SearchSpace& space)
        : m_outer(h.m_outer.data()), m_first(h.m_first.data()), m_edges(h.m_edges.data()),
          m_values(h.m_values.data()), m_relax(forward ? 1 : 0), m_space(space) {}

    bool Empty() const { return m_space.heap.empty(); }
    int64_t Least() const { return m_space.heap.front().cost; }

    // Settles the cheapest queued node and relaxes its edges unless a cheaper label above
    // stalls it; kNone when the entry popped was stale. With kComplete the settled node gets
    // its distance and time and joins the settled list, which the matrix reads; the route
    // query sums them along its chains instead.
    template <bool kComplete> uint32_t Step() {
        SearchSpace::Label* labels = m_space.labels.get();
        const SearchSpace::Entry least = m_space.Pop(m_outer);
        const int64_t d = least.cost;
        const uint32_t x = least.inner;
        if (d != labels[x].cost) {
            return kNone;
        }
        // The node most likely settled next: its lists are fetched while this one is settled.
        if (!m_space.heap.empty()) {
            __builtin_prefetch(m_edges + m_first[2 * size_t{m_space.heap.front().inner}]);
        }
        if constexpr (kComplete) {
            // The label is final now: distance and time follow from the node it was reached
            // from.
            Complete(x);
            m_space.settled.push_back(x);
        }
        // The list stalled on lies next to the one relaxed. An unreached label's cost is the
        // largest there is and never stalls.
        const uint32_t* first = m_first + 2 * size_t{x};
        const uint32_t stallBegin = first[1 - m_relax];
        const uint32_t stallEnd = first[2 - m_relax];
        for (uint32_t k = stallBegin; k < stallEnd; ++k) {
            if (labels[m_edges[k].target].cost < d - m_edges[k].cost) {
                return x;
            }
        }
        for (uint32_t k = first[m_relax], end = first[m_relax + 1]; k < end; ++k) {
            const FlatEdge& e = m_edges[k];
            const int64_t nd = d + e.cost;
            SearchSpace::Label& label = labels[e.target];
            if (nd < label.cost) {
                if (label.cost == SearchSpace::kUnreached) {
                    m_space.touched.push_back(e.target);
                }
                label = SearchSpace::Label{nd, x, k};
                m_space.Push(SearchSpace::Entry{nd, e.target}, m_outer);
                // Where its lists begin is fetched before it comes out of the queue.
                __builtin_prefetch(m_first + 2 * size_t{e.target});
            }
        }
        return x;
    }

    // Distance and time of a reached node from the settled node it was reached from.
    void Complete(uint32_t x) {
        if (const SearchSpace::Label& label = m_space.labels[x];
            label.parent != SearchSpace::kSeed) {
            const FlatValues& v = m_values[label.edge];
            m_space.distance[x] = m_space.distance[label.parent] + v.distance;
            m_space.time[x] = m_space.time[label.parent] + v.time;
        }
    }

    // The chain of edges from a seed to x, from x back, into `chain` as (node, position of the
    // edge that reached it); adds the distance and time of the seed and the edges.
    // Answers the seed.
    uint32_t Chain(uint32_t x, std::vector<std::pair<uint32_t, uint32_t>>& chain, int64_t& distance,
                   int64_t& time) const {
        const SearchSpace::Label* labels = m_space.labels.get();
        for (; labels[x].parent != SearchSpace::kSeed; x = labels[x].parent) {
            const FlatValues& v = m_values[labels[x].edge];
            distance += v.distance;
            time += v.time;
            chain.emplace_back(x, labels[x].edge);
        }
        distance += m_space.distance[x];
        time += m_space.time[x];
        return x;
    }

private:
    const uint32_t* m_outer;
    const uint32_t* m_first;
    const FlatEdge* m_edges;
    const FlatValues* m_values;
    // 1 forward, where the up list is relaxed and the down list before it stalled on; 0
    // backward, the other way round.
    uint32_t m_relax;
    SearchSpace& m_space;
};

void ContractionHierarchy::Search(const std::vector<GroupItem>& items, bool forward,
                                  SearchSpace& space) const {
    Seed(items, space);
    Side side(*this, forward, space);
    while (!side.Empty()) {
        side.Step<true>();
    }
}

void ContractionHierarchy::FindHalves() {
    // A shortcut a -> b over m is made of a -> m, kept in m's down list, and m -> b, kept in
    // m's up list.
    const uint32_t n = NodeCount();
    const auto position = [this, n](bool upward, int32_t middle, uint32_t target) -> uint32_t {
        if (middle < 0 || static_cast<uint32_t>(middle) >= n) {
            return Side::kNone;
        }
        const auto m = static_cast<uint32_t>(middle);
        const std::vector<HierarchyEdge>& list = (upward ? up : down)[m];
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].target == target) {
                return m_first[2 * size_t{m_inner[m]} + (upward ? 1 : 0)] +
                       static_cast<uint32_t>(i);
            }
        }
        return Side::kNone;
    };
    const auto halves = [&](int32_t middle, uint32_t from, uint32_t to) {
        const uint32_t first = position(false, middle, from);
        const uint32_t second = position(true, middle, to);
        if (first == Side::kNone || second == Side::kNone) {
            return FlatHalves{-1, 0, 0};
        }
        return FlatHalves{middle, first, second};
    };
    m_halves.clear();
    m_halves.reserve(m_edges.size());
    for (const uint32_t v : m_outer) {
        for (const HierarchyEdge& e : down[v]) {
            m_halves.push_back(halves(e.middle, e.target, v));
        }
        for (const HierarchyEdge& e : up[v]) {
            m_halves.push_back(halves(e.middle, v, e.target));
        }
    }
    // A half that unpacks to itself is marked as such, so that unpacking need not look at it.
    for (FlatHalves& h : m_halves) {
        if (h.middle >= 0) {
            if (m_halves[h.first].middle < 0) {
                h.first = FlatHalves::kOriginal;
            }
            if (m_halves[h.second].middle < 0) {
                h.second = FlatHalves::kOriginal;
            }
        }
    }
}

void ContractionHierarchy::Unpack(uint32_t position, uint32_t head, std::vector<uint32_t>& path,
                                  uint32_t depth) const {
    // A shortest path visits every node once at most; a stored graph whose middle nodes lead
    // round in circles is cut off there, and nested no deeper than kMaximumNesting.
    const FlatHalves& h = m_halves[position];
    if (h.middle < 0 || depth > kMaximumNesting || path.size() > NodeCount()) {
        path.push_back(head);
        return;
    }
    const auto middle = static_cast<uint32_t>(h.middle);
    if (h.first == FlatHalves::kOriginal) {
        path.push_back(middle);
    } else {
        Unpack(h.first, middle, path, depth + 1);
    }
    if (h.second == FlatHalves::kOriginal) {
        path.push_back(head);
    } else {
        Unpack(h.second, head, path, depth + 1);
    }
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
    Flatten();
}

RouteAnswer ContractionHierarchy::Route(const std::vector<GroupItem>& sources,
                                        const std::vector<GroupItem>& targets) const {
    RouteAnswer answer;
    const Borrowed<SearchSpace> forwardSpace(m_spaces);
    const Borrowed<SearchSpace> backwardSpace(m_spaces);
    SearchSpace& forward = *forwardSpace;
    SearchSpace& backward = *backwardSpace;
    Seed(sources, forward);
    Seed(targets, backward);
    Side sides[2] = {Side(*this, true, forward), Side(*this, false, backward)};
    const SearchSpace* spaces[2] = {&forward, &backward};
    // The sides take turns by their least label; a side is done once its least label cannot
    // make a meeting cheaper than the best one found. Every meeting is a path that the two
    // labels stand for, so the best one is a route even where a label is not final yet.
    int64_t best = kInfinite;
    int64_t meeting = -1;
    for (;;) {
        const bool forwardOpen = !sides[0].Empty() && sides[0].Least() < best;
        const bool backwardOpen = !sides[1].Empty() && sides[1].Least() < best;
        if (!forwardOpen && !backwardOpen) {
            break;
        }
        const int s =
            forwardOpen && (!backwardOpen || sides[0].Least() <= sides[1].Least()) ? 0 : 1;
        const uint32_t x = sides[s].Step<false>();
        if (x == Side::kNone) {
            continue;
        }
        const int64_t other = spaces[1 - s]->labels[x].cost;
        if (other != SearchSpace::kUnreached && spaces[s]->labels[x].cost + other < best) {
            best = spaces[s]->labels[x].cost + other;
            meeting = x;
        }
    }
    if (meeting < 0) {
        return answer;
    }
    const auto m = static_cast<uint32_t>(meeting);
    answer.cost = best;
    // Up to the meeting node: the chain of forward edges, unpacked from the source on. The
    // chain holds the searches' numbers; the path holds graph nodes.
    std::vector<std::pair<uint32_t, uint32_t>>& chain = forward.chain;
    chain.clear();
    const uint32_t source = sides[0].Chain(m, chain, answer.distance, answer.time);
    answer.path.push_back(m_outer[source]);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Unpack(it->second, m_outer[it->first], answer.path);
    }
    // From the meeting node down to the target: each backward edge x -> parent stands for the
    // original direction x -> parent.
    chain.clear();
    sides[1].Chain(m, chain, answer.distance, answer.time);
    for (const auto& [x, position] : chain) {
        Unpack(position, m_outer[backward.labels[x].parent], answer.path);
    }
    return answer;
}

namespace {

// Runs work(space, i) for i = 0 .. count - 1 on up to `threads` threads, the calling one among
// them, each with a search space of its own from the pool. An exception ends the work and is
// thrown again once every thread has ended.
template <typename Work>
void RunSpread(Pool<SearchSpace>& pool, size_t threads, size_t count, const Work& work) {
    std::atomic<size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureMutex;
    const auto run = [&] {
        try {
            const Borrowed<SearchSpace> space(pool);
            for (size_t i = next++; i < count; i = next++) {
                work(*space, i);
            }
        } catch (...) {
            const std::lock_guard lock(failureMutex);
            failure = std::current_exception();
            next = count;
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (size_t t = 1; t < threads; ++t) {
        helpers.emplace_back(run);
    }
    run();
    for (std::thread& helper : helpers) {
        helper.join();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

} // namespace

std::vector<RouteAnswer>
ContractionHierarchy::Matrix(const std::vector<std::vector<GroupItem>>& sources,
                             const std::vector<std::vector<GroupItem>>& targets,
                             uint32_t workers) const {
    if (workers == 0) {
        workers = std::max(1U, std::min(std::thread::hardware_concurrency(), kMaximumWorkers));
    }
    const size_t threads =
        std::max<size_t>(1, std::min<size_t>(workers, std::max(sources.size(), targets.size())));
    // Backward searches, one per target group: what each settled.
    std::vector<std::vector<std::pair<uint32_t, BucketEntry>>> reached(targets.size());
    RunSpread(m_spaces, threads, targets.size(), [&](SearchSpace& space, size_t t) {
        Search(targets[t], false, space);
        std::vector<std::pair<uint32_t, BucketEntry>>& list = reached[t];
        list.reserve(space.settled.size());
        for (const uint32_t x : space.settled) {
            list.emplace_back(x, BucketEntry{static_cast<uint32_t>(t), space.labels[x].cost,
                                             space.distance[x], space.time[x]});
        }
    });
    // Per node the entries of the targets in their order.
    const Borrowed<Buckets> buckets(m_buckets);
    buckets->Prepare(NodeCount());
    for (const auto& list : reached) {
        for (const auto& [x, entry] : list) {
            buckets->Count(x);
        }
    }
    buckets->Arrange();
    for (const auto& list : reached) {
        for (const auto& [x, entry] : list) {
            buckets->Place(x, entry);
        }
    }
    reached.clear();
    // Forward searches, one per source group, each filling its own row.
    std::vector<RouteAnswer> cells(sources.size() * targets.size());
    RunSpread(m_spaces, threads, sources.size(), [&](SearchSpace& space, size_t s) {
        Search(sources[s], true, space);
        RouteAnswer* row = cells.data() + s * targets.size();
        for (const uint32_t x : space.settled) {
            const auto [begin, end] = buckets->At(x);
            for (const BucketEntry* b = begin; b != end; ++b) {
                RouteAnswer& cell = row[b->target];
                const int64_t cost = space.labels[x].cost + b->cost;
                if (cell.cost < 0 || cost < cell.cost) {
                    cell.cost = cost;
                    cell.distance = space.distance[x] + b->distance;
                    cell.time = space.time[x] + b->time;
                }
            }
        }
    });
    return cells;
}

} // namespace chtools
