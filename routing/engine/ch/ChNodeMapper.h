#pragma once
// Node mappers between the network's nodes {country, tile, node index} and the query program's
// graph nodes, numbered 0, 1, 2, ... without gaps. The tables hold, per country, its tiles in
// ascending order and the first graph node of each; the graph nodes of one tile are
// consecutive in the order of the tile's nodes.
//
// CompressedMapper gives every kept network node one graph node. A node with at most two links
// and without extra data (flag 0x20) is contracted away when degree-two nodes are contracted.
//
// "MapChKx" member (little-endian; a counted list is a uint32 count n and n uint32 values):
// uint16 country count C; C times {uint16 country code, uint32 first graph node, counted list
// of tile numbers, counted list of the tiles' first graph nodes}; uint32 total graph nodes.
// Counts are checked against the bytes left in the stream before anything is allocated.
//
// Results: 0; -3720 a member that is cut short or inconsistent; -3721 invalid input (a graph
// node not below the total); -3722 a node without a graph node. The tables are read on the
// router's thread only.

#include "routing/engine/ch/ChProgress.h"

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rtg {
class PrecomputedRouterParameter;
class RouterParameter;
} // namespace rtg

namespace kx {

namespace chcode {
inline constexpr int32_t MappingInternal = -3720;
inline constexpr int32_t MappingInvalidInput = -3721;
inline constexpr int32_t NoChNode = -3722;
} // namespace chcode

// A network node as the mappers name it.
struct ChKxNode {
    uint16_t country = 0;
    uint32_t tile = 0;
    uint16_t index = 0;
    friend bool operator==(const ChKxNode&, const ChKxNode&) = default;
};

// What a mapper reads of a network node.
struct ChNodeFacts {
    uint32_t flags = 0;
    uint32_t linkCount = 0;
};

// A neighbour of a node as the contraction rule of mapperVersion 3 reads it: the node at the
// far end of one of the node's links, the position of the link that leads back in the
// neighbour's link list, the neighbour's link count and its banned turns (turn code and
// exemption bits each; none when the neighbour has no turn restrictions).
struct ChNeighbourTurns {
    ChKxNode node;
    uint8_t backPosition = 0;
    uint8_t linkCount = 0;
    std::vector<std::pair<uint8_t, uint8_t>> bannedTurns;
};

// A country of the map data set with its tiles in the order of its routing data, each with
// its node count.
struct ChCountryTiles {
    uint16_t country = 0;
    std::vector<std::pair<uint32_t, uint32_t>> tiles; // tile number, node count
};

// The network as the mappers see it; the map data set gives the real one.
class ChNodeSource {
public:
    static constexpr uint32_t kExtraData = 0x20;
    static constexpr uint32_t kBannedTurns = 0x10;

    ChNodeSource() = default;
    ChNodeSource(const ChNodeSource&) = delete;
    ChNodeSource& operator=(const ChNodeSource&) = delete;
    virtual ~ChNodeSource() = default;
    // False when the node does not exist.
    virtual bool ReadNode(const ChKxNode& node, ChNodeFacts& facts) const = 0;
    // The number of nodes of a tile of the map; false when the map has no such tile.
    virtual bool TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const = 0;
    // The nodes at the far ends of the node's links; none by default.
    virtual void Neighbours(const ChKxNode& /*node*/, std::vector<ChKxNode>& out) const {
        out.clear();
    }
    // The countries of the map data set in its order with their tiles; false (and nothing)
    // when the source has no map data set.
    virtual bool MapTiles(std::vector<ChCountryTiles>& out) const {
        out.clear();
        return false;
    }
    // The neighbours of the node with their banned turns, one entry per link; none by default.
    virtual void NeighbourTurns(const ChKxNode& /*node*/,
                                std::vector<ChNeighbourTurns>& out) const {
        out.clear();
    }
};

class ChNodeMapper {
public:
    ChNodeMapper() = default;
    ChNodeMapper(const ChNodeMapper&) = delete;
    ChNodeMapper& operator=(const ChNodeMapper&) = delete;
    virtual ~ChNodeMapper() = default;

    virtual int32_t GetMapperKind() const = 0;
    virtual void Clear() = 0;
    virtual int32_t KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const = 0;
    virtual int32_t ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const = 0;
    // ChToKx of every graph node of a path, into `nodes` and `linkIndexes` (resized to the
    // path's length); the first failure's result, where the conversion stops, else 0.
    virtual int32_t ChToKxAll(const std::vector<uint32_t>& chNodes, std::vector<ChKxNode>& nodes,
                              std::vector<int32_t>& linkIndexes) const;
    // -1 unknown, 0 no graph node, 1 one graph node.
    virtual int32_t GetNodeClass(const ChKxNode& node) const = 0;
    virtual uint32_t GetChNodeCount() const = 0;
    bool IsValidChNode(uint32_t chNode) const { return chNode < GetChNodeCount(); }
    // Throws CResourceException when the file cannot be written.
    virtual void ExportMappings(const std::string& path) const = 0;
    virtual int32_t ImportMappings(std::istream& stream) = 0;
    // Throws CResourceException when the file cannot be opened.
    int32_t ImportMappingsFromFile(const std::string& path);
    virtual int32_t GetMemoryUsageMB() const = 0;
    // Building: the tiles of the map in order, with their node counts.
    virtual void AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) = 0;
    // Building, after every tile: marks the nodes that stand for one graph node per link
    // (`nodeCount` network nodes in all). The compressed mapper has none.
    virtual int32_t BuildMultipleNodes(uint32_t /*nodeCount*/) { return 0; }

    void SetContractDegreeTwoNodes(bool on) noexcept { m_contractDegreeTwoNodes = on; }
    bool GetContractDegreeTwoNodes() const noexcept { return m_contractDegreeTwoNodes; }
    void SetHalfUTurnCost(int32_t cost) noexcept { m_halfUTurnCost = cost; }
    int32_t GetHalfUTurnCost() const noexcept { return m_halfUTurnCost; }
    void SetProgressCallback(ProgressCallback* callback) noexcept { m_progress = callback; }
    // Borrowed; null leaves every node unknown.
    void SetNodeSource(const ChNodeSource* source) noexcept { m_source = source; }

protected:
    void ReportProgress(int32_t phase, int32_t percent) const;

    const ChNodeSource* m_source = nullptr;
    bool m_contractDegreeTwoNodes = true;
    int32_t m_halfUTurnCost = 0;
    ProgressCallback* m_progress = nullptr;
};

class CompressedMapper : public ChNodeMapper {
public:
    static constexpr uint16_t kNoCountry = 1500;

    struct CountryTiles {
        std::vector<uint32_t> tilesId;
        std::vector<uint32_t> tilesFirstChNodeIdx;
        friend bool operator==(const CountryTiles&, const CountryTiles&) = default;
    };

    int32_t GetMapperKind() const override { return 1; }
    void Clear() override;
    int32_t KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const override;
    int32_t ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const override;
    // The path's nodes are converted a few at a time, with the table entries of each asked
    // for ahead of its turn: a path's graph nodes lie all over the tables.
    int32_t ChToKxAll(const std::vector<uint32_t>& chNodes, std::vector<ChKxNode>& nodes,
                      std::vector<int32_t>& linkIndexes) const override;
    int32_t GetNodeClass(const ChKxNode& node) const override;
    uint32_t GetChNodeCount() const override { return m_total; }
    void ExportMappings(const std::string& path) const override;
    int32_t ImportMappings(std::istream& stream) override;
    int32_t GetMemoryUsageMB() const override;
    void AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) override;

    const std::map<uint16_t, CountryTiles>& Countries() const noexcept { return m_countries; }
    const std::vector<uint32_t>& CountryFirstChNodes() const noexcept { return m_countryFirst; }
    const std::vector<uint16_t>& CountryCodes() const noexcept { return m_countryCodes; }

private:
    // Finds the tile of a graph node in a country's tile list without searching all of it: the
    // graph nodes from the list's first one on fall into buckets of 2^shift (about as many
    // buckets as tiles), and a bucket's entry is the position of the last tile whose first
    // graph node is not above the bucket's first, so a node's tile lies between its bucket's
    // entry and the next one's. Made for a list in ascending order only.
    struct TileFinder {
        // A tile's first graph node and its number side by side, so that the entry a node's
        // search ends on holds the tile's number in the same cache line (the two lists of
        // CountryTiles lie megabytes apart on a large map).
        struct Entry {
            uint32_t first = 0;
            uint32_t tile = 0;
        };
        const CountryTiles* tiles = nullptr;
        uint32_t base = 0;
        uint32_t shift = 0;
        std::vector<uint32_t> starts;
        std::vector<Entry> entries; // the tiles' in the order of CountryTiles
        // The position of the last tile whose first graph node is not above `chNode` (0 when
        // every one is above it); -1 when the node lies beyond the buckets.
        int64_t Find(uint32_t chNode) const;
        // Asks the processor for the bucket entry of the node, and then for the tiles it names.
        void PrefetchBucket(uint32_t chNode) const noexcept;
        void PrefetchTiles(uint32_t chNode) const noexcept;
    };
    // ChToKx, with the position of the node's country in the country list and of its tile in
    // the country's tile list.
    int32_t Convert(uint32_t chNode, ChKxNode& node, int32_t& linkIndex, size_t& at,
                    size_t& tileAt) const;
    // The node when it lies in the tile at `tileAt` of the country list entry `at`, or in the
    // tile before or after it in that country's list (tileAt then names it); false otherwise.
    bool ConvertNear(uint32_t chNode, size_t at, size_t& tileAt, ChKxNode& node) const;
    // The finder of the country list entry of the graph node (below m_total); null when the
    // node is converted without one.
    const TileFinder* FinderOf(uint32_t chNode) const noexcept;
    // Per entry of the country lists, once the tables are complete (imported).
    void MakeFinders();

    std::map<uint16_t, CountryTiles> m_countries;
    std::vector<uint32_t> m_countryFirst;
    std::vector<uint16_t> m_countryCodes;
    std::vector<TileFinder> m_finders;
    uint32_t m_total = 0;
    uint32_t m_counter = 0;
    uint16_t m_currentCountry = kNoCountry;
};

// The bits of the nodes that stand for one graph node per link although they carry no banned
// turn of their own: bit k is bit k mod 32 of word k / 32.
struct NodeBitField {
    std::vector<uint32_t> words;
    uint32_t bits = 0;
    void Resize(uint32_t count) {
        bits = count;
        words.assign((static_cast<uint64_t>(count) + 31) / 32, 0);
    }
    bool Test(uint32_t k) const { return k < bits && ((words[k / 32] >> (k % 32)) & 1U) != 0; }
    void Set(uint32_t k, bool on) {
        if (k < bits) {
            words[k / 32] =
                on ? words[k / 32] | (1U << (k % 32)) : words[k / 32] & ~(1U << (k % 32));
        }
    }
};

// The mapper of data made with banned turns considered: a node that carries banned turns (or,
// when U-turns cost something, one whose bit is set) stands for one graph node per link, so
// that a route tells from which link it enters the node. Its member adds, after the compressed
// tables: the bit field {uint32 tag 1, uint32 word count W, uint32 bit count B, W words} when
// the half U-turn cost is above 0, and for every country in order the counted list of its
// tiles' first global node indexes when mapperVersion is above 1. With mapperVersion 1 those
// lists are built from the map.
//
// A node of at most two links without extra data is contracted when degree-two nodes are
// contracted; from mapperVersion 3 on only when no neighbour vetoes: a neighbour vetoes when
// its banned-turn list holds, between two of its links other than the one leading back, a
// turn that the stored router parameters enforce.
class BannedTurnMapper : public ChNodeMapper {
public:
    BannedTurnMapper();
    ~BannedTurnMapper() override;
    int32_t GetMapperKind() const override { return 3; }
    void Clear() override;
    int32_t KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const override;
    int32_t ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const override;
    // -1 unknown, 0 contracted, 1 one graph node, 2 one graph node per link.
    int32_t GetNodeClass(const ChKxNode& node) const override;
    uint32_t GetChNodeCount() const override { return m_total; }
    void ExportMappings(const std::string& path) const override;
    int32_t ImportMappings(std::istream& stream) override;
    int32_t GetMemoryUsageMB() const override;
    void AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) override;
    // When the half U-turn cost is above 0: sets the bit of every node with banned turns that
    // is not contracted and of the nodes next to it (a route may turn back at a node it entered
    // from a node with banned turns, at the U-turn cost, which its own graph nodes express),
    // clears the others, and numbers the graph nodes again by the new classes (the numbers
    // `AddTile` gave were made before any bit was set). -3720 when a node's global index is not
    // below `nodeCount`.
    int32_t BuildMultipleNodes(uint32_t nodeCount) override;

    void SetMapperVersion(int32_t version) noexcept { m_mapperVersion = version; }
    // The parameters the data was generated with (the defaults until set).
    void SetRouterParameters(const rtg::RouterParameter& parameters);
    int32_t GetMapperVersion() const noexcept { return m_mapperVersion; }
    // The tiles' first global node indexes from the map's tiles, country by country in the
    // map data set's order (from the tables when the source has no map); `total` gets the
    // node count.
    int32_t BuildTilesFirstKxNodeIdx(uint32_t& total);
    // The number of tiles the last BuildTilesFirstKxNodeIdx visited.
    uint32_t TilesVisited() const noexcept { return m_tilesVisited; }
    NodeBitField& MultipleNodes() noexcept { return m_multiple; }

    const std::map<uint16_t, std::vector<uint32_t>>& TilesFirstKxNodeIdx() const noexcept {
        return m_tilesFirstKxNodeIdx;
    }
    const CompressedMapper::CountryTiles* Tiles(uint16_t country) const;

private:
    // The number of graph nodes the node stands for; 0 also for an unknown node.
    uint32_t ChNodeCountOf(const ChKxNode& node) const;
    bool GlobalIndex(const ChKxNode& node, uint32_t& index) const;
    // The position of the node's tile in its country's list; -1 when not listed.
    int64_t TilePosition(uint16_t country, uint32_t tile) const;
    // Numbers the graph nodes of the listed tiles again from their node classes.
    void Renumber();
    // Whether a node without extra data of the given link count is contracted away.
    bool IsContracted(const ChKxNode& node, uint32_t linkCount) const;

    std::map<uint16_t, CompressedMapper::CountryTiles> m_countries;
    std::map<uint16_t, std::vector<uint32_t>> m_tilesFirstKxNodeIdx;
    std::vector<uint32_t> m_countryFirst;
    std::vector<uint16_t> m_countryCodes;
    uint32_t m_total = 0;
    std::vector<uint32_t> m_nodeIndex;
    NodeBitField m_multiple;
    int32_t m_mapperVersion = 1;
    std::unique_ptr<rtg::PrecomputedRouterParameter> m_parameters;
    uint32_t m_kxCounter = 0;
    uint32_t m_tilesVisited = 0;
    uint16_t m_currentCountry = CompressedMapper::kNoCountry;
};

} // namespace kx
