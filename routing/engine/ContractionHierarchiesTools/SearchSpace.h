#pragma once
// The per-search state of the contraction-hierarchies queries and the pool that keeps it
// between queries. A search space holds one label per graph node: cost, the node it was
// reached from and the edge it was reached by lie together, so a relaxation touches one cache
// line of the node it reaches. Only the costs are set up front (every node unreached); the
// other fields, and the distances and times kept apart, are read only where a node was
// reached or settled, so their pages are not touched elsewhere. A search clears only the costs
// the one before touched, so a query costs what it visits rather than the size of the graph.
// Part of the tools' graph library.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace chtools {

struct SearchSpace {
    static constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();
    static constexpr uint32_t kSeed = std::numeric_limits<uint32_t>::max();

    // Per node, by its number in the search's lists: the cost (kUnreached until reached); where
    // reached, the node it was reached from (kSeed at a seed) and the position of that edge in
    // the lists the search relaxes.
    struct Label {
        int64_t cost;
        uint32_t parent;
        uint32_t edge;
    };
    std::unique_ptr<Label[]> labels;
    uint32_t count = 0; // the number of labels
    // Per node the distance and time: at a seed once it is reached; elsewhere where a search
    // that completes its labels settled the node.
    std::unique_ptr<int64_t[]> distance;
    std::unique_ptr<int64_t[]> time;
    // The nodes reached by the last search, and those it settled in the order it settled them
    // (numbers in the search's lists).
    std::vector<uint32_t> touched;
    std::vector<uint32_t> settled;
    // The search's queue, a binary heap; kept for its storage. Entries are ordered by cost,
    // then by graph node, so that equal costs settle in the order of the graph nodes: `outer`
    // gives the graph node of each number in the search's lists, looked up only where costs are
    // equal. No two entries compare equal: a node is queued again only at a lower cost.
    struct Entry {
        int64_t cost;
        uint32_t inner;
    };
    std::vector<Entry> heap;
    // The heap's order: `After(a, b)` when a comes out after b.
    struct After {
        const uint32_t* outer;
        bool operator()(const Entry& a, const Entry& b) const {
            return a.cost != b.cost ? a.cost > b.cost : outer[a.inner] > outer[b.inner];
        }
    };
    void Push(const Entry& entry, const uint32_t* outer) {
        heap.push_back(entry);
        std::push_heap(heap.begin(), heap.end(), After{outer});
    }
    // The least entry, taken off; the heap must not be empty.
    Entry Pop(const uint32_t* outer) {
        std::pop_heap(heap.begin(), heap.end(), After{outer});
        const Entry least = heap.back();
        heap.pop_back();
        return least;
    }
    // Scratch of the route query, kept for its storage: the chain of edges from a seed to the
    // meeting node.
    std::vector<std::pair<uint32_t, uint32_t>> chain;

    // Every node unreached, for a graph of `nodes` nodes.
    void Prepare(uint32_t nodes);
};

// The buckets of a many-to-many matrix: per node the entries that the backward searches left
// there, found through a per-node slot that is cleared through the list of nodes with entries.
struct BucketEntry {
    uint32_t target = 0;
    int64_t cost = 0;
    int64_t distance = 0;
    int64_t time = 0;
};

class Buckets {
public:
    static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

    // Empty, for a graph of `count` nodes.
    void Prepare(uint32_t count);
    // Adds one entry at `node`; first every entry is counted, then, after Arrange, placed.
    void Count(uint32_t node);
    void Arrange();
    void Place(uint32_t node, const BucketEntry& entry);
    // The entries at `node`, in the order they were placed.
    std::pair<const BucketEntry*, const BucketEntry*> At(uint32_t node) const {
        const uint32_t k = m_slot[node];
        if (k == kNone) {
            return {nullptr, nullptr};
        }
        return {m_entries.data() + m_first[k], m_entries.data() + m_first[k + 1]};
    }

private:
    std::vector<uint32_t> m_slot; // per node, kNone without entries
    std::vector<uint32_t> m_nodes;
    std::vector<uint32_t> m_first; // per slot its first entry, then the end of the last
    std::vector<uint32_t> m_fill;  // per slot where its next entry goes
    std::vector<BucketEntry> m_entries;
};

// Objects kept for reuse by queries on any thread. A copy starts empty: what it keeps belongs
// to the graph of the object it is a member of.
template <typename T> class Pool {
public:
    Pool() = default;
    Pool(const Pool& /*other*/) {}
    Pool& operator=(const Pool& other) {
        if (this != &other) {
            const std::lock_guard lock(m_mutex);
            m_free.clear();
        }
        return *this;
    }
    ~Pool() = default;

    std::unique_ptr<T> Take() {
        {
            const std::lock_guard lock(m_mutex);
            if (!m_free.empty()) {
                std::unique_ptr<T> kept = std::move(m_free.back());
                m_free.pop_back();
                return kept;
            }
        }
        return std::make_unique<T>();
    }
    void Give(std::unique_ptr<T> object) {
        const std::lock_guard lock(m_mutex);
        m_free.push_back(std::move(object));
    }
    void Clear() {
        const std::lock_guard lock(m_mutex);
        m_free.clear();
    }

private:
    std::mutex m_mutex;
    std::vector<std::unique_ptr<T>> m_free;
};

// One object of a pool for a scope.
template <typename T> class Borrowed {
public:
    explicit Borrowed(Pool<T>& pool) : m_pool(pool), m_object(pool.Take()) {}
    ~Borrowed() { m_pool.Give(std::move(m_object)); }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    T& operator*() const { return *m_object; }
    T* operator->() const { return m_object.get(); }

private:
    Pool<T>& m_pool;
    std::unique_ptr<T> m_object;
};

} // namespace chtools
