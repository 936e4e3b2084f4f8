/*
 * Translates between map nodes, named by country, tile and index, and the consecutive node numbers
 * of the contraction-hierarchies graph. Both mappers keep, per country, a list of tile ids and a
 * parallel list of each tile's first graph node, filled by AddTile or ImportMappings and searched
 * by bisection. CompressedMapper reserves one number per map node, so a conversion is a sum or a
 * difference. BannedTurnMapper gives a node none, one or one number per link, and so has to count
 * the nodes in front of it, from a table or by reading the map. Its settings and node source must
 * be in place before tiles are added or mappings imported, because they decide both the counts and
 * the stream layout.
 */
#include "routing/engine/ch/ChNodeMapper.h"

#include "common/log/LogClient.h"
#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/ch/ChArchive.h"
#include "routing/engine/search/ExpansionRules.h"

#include <algorithm>
#include <cstddef>
#include <fstream>

namespace kx {
namespace {

// Reads little-endian values while checking every count against the bytes left.
class MemberReader {
public:
    // Measures the bytes from the current position to the end and returns there, so the stream
    // must be seekable. One that cannot tell its position starts out failed.
    explicit MemberReader(std::istream& stream) : m_stream(stream) {
        const std::streampos here = stream.tellg();
        if (here < 0) {
            m_failed = true;
            return;
        }
        stream.seekg(0, std::ios::end);
        const std::streampos end = stream.tellg();
        stream.seekg(here);
        m_left = end >= here ? static_cast<uint64_t>(end - here) : 0;
    }

    bool Failed() const noexcept { return m_failed; }

    // Failure sticks: after the first short read each later call returns 0 without touching the
    // stream, so callers can read a run of values and ask Failed once. The bytes are put together
    // by shifts, which makes the result independent of the machine's byte order.
    template <typename T> T Value() {
        T value{};
        if (!Take(sizeof value)) {
            return value;
        }
        uint8_t bytes[sizeof(T)] = {};
        m_stream.read(reinterpret_cast<char*>(bytes), sizeof bytes);
        if (!m_stream) {
            m_failed = true;
            return value;
        }
        uint64_t wide = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            wide |= static_cast<uint64_t>(bytes[i]) << (8 * i);
        }
        return static_cast<T>(wide);
    }

    // A counted list; nothing is allocated for a count that the bytes left cannot hold.
    std::vector<uint32_t> List() {
        const uint32_t count = Value<uint32_t>();
        // The product is taken in 64 bits, since a count of 0x40000000 times 4 would wrap to 0 in
        // 32 bits and pass.
        if (m_failed || static_cast<uint64_t>(count) * 4 > m_left) {
            m_failed = true;
            return {};
        }
        std::vector<uint32_t> values(count);
        for (uint32_t& v : values) {
            v = Value<uint32_t>();
        }
        return values;
    }

private:
    bool Take(uint64_t bytes) {
        if (m_failed || bytes > m_left) {
            m_failed = true;
            return false;
        }
        m_left -= bytes;
        return true;
    }

    std::istream& m_stream;
    uint64_t m_left = 0;
    bool m_failed = false;
};

// Writes lowest byte first, the counterpart of MemberReader::Value; the type given decides the
// width in the file, so both sides must name the same one.
template <typename T> void Put(std::ostream& out, T value) {
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) {
        bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
    out.write(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

void PutList(std::ostream& out, const std::vector<uint32_t>& values) {
    Put<uint32_t>(out, static_cast<uint32_t>(values.size()));
    for (const uint32_t v : values) {
        Put<uint32_t>(out, v);
    }
}

// The position of the last entry not greater than `value`; -1 when every entry is greater.
int64_t LastNotGreater(const std::vector<uint32_t>& sorted, uint32_t value) {
    const auto above = std::upper_bound(sorted.begin(), sorted.end(), value);
    return static_cast<int64_t>(above - sorted.begin()) - 1;
}

} // namespace

void ChNodeMapper::ReportProgress(int32_t phase, int32_t percent) const {
    if (m_progress != nullptr) {
        m_progress->phase = phase;
        m_progress->percent = percent;
        bool cancel = false;
        m_progress->Notify(cancel);
    }
}

// Converts one by one and stops at the first error, whose code is returned; entries behind it are
// not converted.
int32_t ChNodeMapper::ChToKxAll(const std::vector<uint32_t>& chNodes, std::vector<ChKxNode>& nodes,
                                std::vector<int32_t>& linkIndexes) const {
    nodes.resize(chNodes.size());
    linkIndexes.resize(chNodes.size());
    for (size_t k = 0; k < chNodes.size(); ++k) {
        if (const int32_t r = ChToKx(chNodes[k], nodes[k], linkIndexes[k]); r != 0) {
            return r;
        }
    }
    return 0;
}

// A file that cannot be opened throws, while bad content comes back as a result code from
// ImportMappings, so callers have to handle both.
int32_t ChNodeMapper::ImportMappingsFromFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open()) {
        throw CResourceException(path, __FILE__, __LINE__);
    }
    return ImportMappings(file);
}

void CompressedMapper::Clear() {
    m_countries.clear();
    m_countryFirst.clear();
    m_countryCodes.clear();
    m_finders.clear();
    m_total = 0;
    m_counter = 0;
    m_currentCountry = kNoCountry;
}

// Gives -1 for a node that cannot be read, 0 for a contracted node, which has no graph node, and 1
// for a node that has one. Nodes with extra data are kept whatever their link count.
int32_t CompressedMapper::GetNodeClass(const ChKxNode& node) const {
    ChNodeFacts facts;
    if (m_source == nullptr || !m_source->ReadNode(node, facts)) {
        return -1;
    }
    if ((facts.flags & ChNodeSource::kExtraData) != 0 || !m_contractDegreeTwoNodes) {
        return 1;
    }
    // Only the low byte of the link count is compared: 3 links give class 1, 2 links give class 0,
    // and a raw count of 258 also counts as 2.
    return (facts.linkCount % 256) > 2 ? 1 : 0;
}

// The graph node is the tile's first number plus the node's index: first 1000 and index 7 give
// 1007. This works because AddTile reserves numbers for contracted nodes as well. Those, and nodes
// that cannot be read, return NoChNode with an empty list.
int32_t CompressedMapper::KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const {
    chNodes.clear();
    if (GetNodeClass(node) != 1) {
        return chcode::NoChNode;
    }
    const auto country = m_countries.find(node.country);
    if (country == m_countries.end()) {
        return chcode::NoChNode;
    }
    const int64_t tile = LastNotGreater(country->second.tilesId, node.tile);
    if (tile < 0) {
        return chcode::NoChNode;
    }
    chNodes.push_back(country->second.tilesFirstChNodeIdx[static_cast<size_t>(tile)] + node.index);
    return 0;
}

int32_t CompressedMapper::ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const {
    size_t at = 0;
    size_t tile = 0;
    return Convert(chNode, node, linkIndex, at, tile);
}

// Inverse of KxToCh, which also hands back the country position and tile position it found, so
// that ChToKxAll can try ConvertNear from there. The link index stays 0, as a node here has no
// more than one graph node.
int32_t CompressedMapper::Convert(uint32_t chNode, ChKxNode& node, int32_t& linkIndex, size_t& at,
                                  size_t& tileAt) const {
    node = ChKxNode{};
    linkIndex = 0;
    if (chNode >= m_total) {
        return chcode::MappingInvalidInput;
    }
    const int64_t position = LastNotGreater(m_countryFirst, chNode);
    if (position < 0) {
        return chcode::MappingInvalidInput;
    }
    const uint16_t code = m_countryCodes[static_cast<size_t>(position)];
    const auto country = m_countries.find(code);
    if (country == m_countries.end() || country->second.tilesId.empty()) {
        return chcode::MappingInvalidInput;
    }
    const CountryTiles& tiles = country->second;
    at = static_cast<size_t>(position);
    node.country = code;
    // The finder is used only if it was built for this very tile list. Otherwise, and when Find
    // answers -1, the bisection below gives the tile.
    if (at < m_finders.size() && m_finders[at].tiles == &tiles) {
        const TileFinder& finder = m_finders[at];
        if (const int64_t tile = finder.Find(chNode); tile >= 0) {
            const TileFinder::Entry& entry = finder.entries[static_cast<size_t>(tile)];
            node.tile = entry.tile;
            node.index = static_cast<uint16_t>(chNode - entry.first);
            tileAt = static_cast<size_t>(tile);
            return 0;
        }
    }
    const int64_t tile = std::max<int64_t>(LastNotGreater(tiles.tilesFirstChNodeIdx, chNode), 0);
    node.tile = tiles.tilesId[static_cast<size_t>(tile)];
    node.index =
        static_cast<uint16_t>(chNode - tiles.tilesFirstChNodeIdx[static_cast<size_t>(tile)]);
    tileAt = static_cast<size_t>(tile);
    return 0;
}

bool CompressedMapper::ConvertNear(uint32_t chNode, size_t at, size_t& tileAt,
                                   ChKxNode& node) const {
    if (at >= m_finders.size() || chNode >= m_total) {
        return false;
    }
    // Only where the finder's list is known to be in order: the tile is then the last one
    // whose first graph node is not above the node, wherever it is looked for.
    const TileFinder& finder = m_finders[at];
    if (finder.tiles == nullptr ||
        LastNotGreater(m_countryFirst, chNode) != static_cast<int64_t>(at)) {
        return false;
    }
    const std::vector<TileFinder::Entry>& entries = finder.entries;
    // Tries the same tile, the next and the one before. For tile 0 the last of these wraps to the
    // largest size_t and is dropped by the bounds test. With equal first numbers only the last
    // tile of the run passes, the same choice LastNotGreater makes.
    for (const size_t tile : {tileAt, tileAt + 1, tileAt - 1}) {
        if (tile < entries.size() && entries[tile].first <= chNode &&
            (tile + 1 == entries.size() || entries[tile + 1].first > chNode)) {
            node.country = m_countryCodes[at];
            node.tile = entries[tile].tile;
            node.index = static_cast<uint16_t>(chNode - entries[tile].first);
            tileAt = tile;
            return true;
        }
    }
    return false;
}

// Layout: the country count, then for each country its code, first graph node and two counted
// lists, then the total. ImportMappings reads in exactly this order and width.
void CompressedMapper::ExportMappings(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        throw CResourceException(path, __FILE__, __LINE__);
    }
    Put<uint16_t>(out, static_cast<uint16_t>(m_countryCodes.size()));
    for (size_t i = 0; i < m_countryCodes.size(); ++i) {
        const uint16_t code = m_countryCodes[i];
        Put<uint16_t>(out, code);
        Put<uint32_t>(out, m_countryFirst[i]);
        const auto country = m_countries.find(code);
        // A code without a tile table is written with two empty lists, so that the reader still
        // finds both counts.
        static const CountryTiles kNone;
        const CountryTiles& tiles = country == m_countries.end() ? kNone : country->second;
        PutList(out, tiles.tilesId);
        PutList(out, tiles.tilesFirstChNodeIdx);
    }
    Put<uint32_t>(out, m_total);
}

// Replaces the present mapping. After a read error the tables are cleared again, so a caller sees
// either the whole mapping or an empty one.
int32_t CompressedMapper::ImportMappings(std::istream& stream) {
    Clear();
    ReportProgress(1, 0);
    MemberReader reader(stream);
    const uint16_t countries = reader.Value<uint16_t>();
    for (uint16_t i = 0; i < countries && !reader.Failed(); ++i) {
        const uint16_t code = reader.Value<uint16_t>();
        const uint32_t first = reader.Value<uint32_t>();
        CountryTiles tiles;
        tiles.tilesId = reader.List();
        tiles.tilesFirstChNodeIdx = reader.List();
        // The two lists are used with one common position, so unequal lengths would lead to reads
        // past the shorter one.
        if (reader.Failed() || tiles.tilesId.size() != tiles.tilesFirstChNodeIdx.size()) {
            Clear();
            return chcode::MappingInternal;
        }
        m_countryCodes.push_back(code);
        m_countryFirst.push_back(first);
        m_countries[code] = std::move(tiles);
        ReportProgress(1, static_cast<int32_t>(i) * 100 / countries);
    }
    m_total = reader.Value<uint32_t>();
    if (reader.Failed()) {
        Clear();
        return chcode::MappingInternal;
    }
    // Must come after the total and all countries are in: the bucket width is derived from
    // m_total, and the finders keep pointers into m_countries.
    MakeFinders();
    ReportProgress(1, 100);
    return 0;
}

// Narrows the search to one bucket of equal width and bisects only between that bucket's tile and
// the next bucket's. With first nodes {0, 100, 250}, total 400 and shift 7, starts is {0, 1, 2,
// 2}: node 200 falls into bucket 1, only entry 2 is compared, its 250 is above 200, and the answer
// is tile 1. A result of -1 means the node lies beyond the buckets.
int64_t CompressedMapper::TileFinder::Find(uint32_t chNode) const {
    if (chNode < base) {
        return 0;
    }
    const uint64_t bucket = (uint64_t{chNode} - base) >> shift;
    if (bucket >= starts.size()) {
        return -1;
    }
    const uint32_t low = starts[bucket];
    const size_t high =
        bucket + 1 < starts.size() ? size_t{starts[bucket + 1]} : entries.size() - 1;
    // Entry low needs no test, since its first node is not above the bucket's start. Entries after
    // high begin above the start of the next bucket, and so above the node.
    const auto above = std::upper_bound(
        entries.begin() + low + 1, entries.begin() + static_cast<ptrdiff_t>(high) + 1, chNode,
        [](uint32_t value, const Entry& entry) { return value < entry.first; });
    return static_cast<int64_t>(above - entries.begin()) - 1;
}

// A hint to the processor that changes no result. For a node below base the subtraction wraps,
// which is harmless because base is compared before the bucket is used.
void CompressedMapper::TileFinder::PrefetchBucket(uint32_t chNode) const noexcept {
    const uint64_t bucket = (uint64_t{chNode} - base) >> shift;
    if (chNode >= base && bucket < starts.size()) {
        __builtin_prefetch(&starts[bucket]);
    }
}

// Reads starts to learn which entry to ask for, so PrefetchBucket should have run for the node
// some time before; otherwise this read itself waits for memory.
void CompressedMapper::TileFinder::PrefetchTiles(uint32_t chNode) const noexcept {
    const uint64_t bucket = (uint64_t{chNode} - base) >> shift;
    if (chNode >= base && bucket < starts.size()) {
        __builtin_prefetch(&entries[starts[bucket]]);
    }
}

const CompressedMapper::TileFinder* CompressedMapper::FinderOf(uint32_t chNode) const noexcept {
    // With a single country the search over the country list is saved. A node outside its range
    // may still get the finder, and the prefetch calls check the range themselves.
    if (m_finders.size() == 1) {
        return m_finders.front().tiles != nullptr ? &m_finders.front() : nullptr;
    }
    const int64_t position = LastNotGreater(m_countryFirst, chNode);
    if (position < 0 || static_cast<size_t>(position) >= m_finders.size()) {
        return nullptr;
    }
    const TileFinder& finder = m_finders[static_cast<size_t>(position)];
    return finder.tiles != nullptr ? &finder : nullptr;
}

// Gives the same results as converting one by one, and differs only in the order in which memory
// is asked for and in trying nearby tiles first.
int32_t CompressedMapper::ChToKxAll(const std::vector<uint32_t>& chNodes,
                                    std::vector<ChKxNode>& nodes,
                                    std::vector<int32_t>& linkIndexes) const {
    nodes.resize(chNodes.size());
    linkIndexes.resize(chNodes.size());
    // The nodes' tile entries are asked for a window of nodes at a time, a window ahead of
    // their turn, and their bucket entries a window before that: a path's nodes lie all over
    // the tables, and asked for together their cache lines arrive together.
    constexpr size_t kWindow = 64;
    const auto prefetch = [&](size_t from, bool tiles) {
        // A window that begins past the end of the list makes end smaller than from, and the loop
        // does not run.
        const size_t end = std::min(from + kWindow, chNodes.size());
        for (size_t k = from; k < end; ++k) {
            if (chNodes[k] < m_total) {
                if (const TileFinder* finder = FinderOf(chNodes[k]); finder != nullptr) {
                    tiles ? finder->PrefetchTiles(chNodes[k]) : finder->PrefetchBucket(chNodes[k]);
                }
            }
        }
    };
    prefetch(0, false);
    prefetch(kWindow, false);
    prefetch(0, true);
    // A path's next node lies mostly in the tile of the node before or in a tile beside it
    // in the list, which are looked at first.
    size_t at = m_finders.size();
    size_t tile = 0;
    for (size_t k = 0; k < chNodes.size(); ++k) {
        if (k % kWindow == 0) {
            // At k = 0 this asks for the tile entries of nodes 64 to 127 and the buckets of nodes
            // 128 to 191; the windows before those were asked for ahead of the loop.
            prefetch(k + kWindow, true);
            prefetch(k + 2 * kWindow, false);
        }
        if (ConvertNear(chNodes[k], at, tile, nodes[k])) {
            linkIndexes[k] = 0;
            continue;
        }
        if (const int32_t r = Convert(chNodes[k], nodes[k], linkIndexes[k], at, tile); r != 0) {
            return r;
        }
    }
    return 0;
}

// Builds one finder per country position. A country without tiles or with first nodes out of order
// keeps an empty finder, whose null tiles pointer sends the callers to the plain search.
void CompressedMapper::MakeFinders() {
    m_finders.assign(m_countryCodes.size(), TileFinder{});
    for (size_t i = 0; i < m_countryCodes.size(); ++i) {
        const auto country = m_countries.find(m_countryCodes[i]);
        if (country == m_countries.end()) {
            continue;
        }
        const std::vector<uint32_t>& firsts = country->second.tilesFirstChNodeIdx;
        if (firsts.empty() || !std::is_sorted(firsts.begin(), firsts.end())) {
            continue;
        }
        TileFinder& finder = m_finders[i];
        finder.base = firsts.front();
        const uint64_t span = m_total > finder.base ? uint64_t{m_total} - finder.base : 1;
        // Widens the buckets until their count is about that of the tiles. For 3 tiles over 400
        // nodes the shift settles at 7, since 400 >> 7 is 3, which gives 4 buckets of 128 nodes.
        while ((span >> finder.shift) > firsts.size()) {
            ++finder.shift;
        }
        finder.starts.resize(static_cast<size_t>(span >> finder.shift) + 1);
        size_t position = 0;
        for (size_t bucket = 0; bucket < finder.starts.size(); ++bucket) {
            const uint64_t first = uint64_t{finder.base} + (uint64_t{bucket} << finder.shift);
            // Finds the last tile that begins at or before the bucket's start. The position
            // carries over from bucket to bucket because both sequences ascend, so the tiles are
            // passed through once.
            while (position + 1 < firsts.size() && firsts[position + 1] <= first) {
                ++position;
            }
            finder.starts[bucket] = static_cast<uint32_t>(position);
        }
        const std::vector<uint32_t>& ids = country->second.tilesId;
        finder.entries.resize(firsts.size());
        for (size_t k = 0; k < firsts.size(); ++k) {
            finder.entries[k] = TileFinder::Entry{firsts[k], ids[k]};
        }
        // Set last, as this pointer marks the finder as usable. It points into m_countries, so the
        // finders must be dropped when that table changes, as AddTile and Clear do.
        finder.tiles = &country->second;
    }
}

// An estimate of 8 bytes per tile and per country, rounded down to whole MiB: one country with
// 262144 tiles gives 2, a small map gives 0. The finders are not counted.
int32_t CompressedMapper::GetMemoryUsageMB() const {
    uint64_t tiles = 0;
    for (const auto& [code, country] : m_countries) {
        tiles += country.tilesId.size();
    }
    return static_cast<int32_t>(((tiles + m_countries.size()) * 8) >> 20);
}

// Tiles must come country by country and with ascending ids, because a change of country opens a
// new entry in the country lists and KxToCh bisects the ids. Each map node takes a number,
// contracted or not: tiles of 30 and 20 nodes begin at 0 and 30 and leave a total of 50.
void CompressedMapper::AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) {
    m_finders.clear();
    if (country != m_currentCountry || m_countryCodes.empty()) {
        m_countryCodes.push_back(country);
        m_countryFirst.push_back(m_counter);
        m_currentCountry = country;
    }
    CountryTiles& tiles = m_countries[country];
    tiles.tilesId.push_back(tile);
    tiles.tilesFirstChNodeIdx.push_back(m_counter);
    m_counter += nodeCount;
    m_total = m_counter;
}

namespace {
constexpr const char* kChannel = "Router";
void Trace(const char* text) {
    LogText(kChannel, loglevel::Trace, text);
}
} // namespace

BannedTurnMapper::BannedTurnMapper()
    : m_parameters(std::make_unique<rtg::PrecomputedRouterParameter>(rtg::RouterParameter())) {}

BannedTurnMapper::~BannedTurnMapper() = default;

// From mapper version 3 on, these parameters help decide which nodes are contracted, so they must
// be the ones the numbering was made with.
void BannedTurnMapper::SetRouterParameters(const rtg::RouterParameter& parameters) {
    m_parameters = std::make_unique<rtg::PrecomputedRouterParameter>(parameters);
}

// Up to mapper version 2 the link count alone decides. From version 3 on, a node of at most two
// links is also kept if a neighbour has a banned turn, between two links other than the one at
// backPosition, that the router parameters do not let pass. Needs a node source, which
// GetNodeClass has checked before it calls.
bool BannedTurnMapper::IsContracted(const ChKxNode& node, uint32_t linkCount) const {
    if (!m_contractDegreeTwoNodes || linkCount % 256 > 2) {
        return false;
    }
    if (m_mapperVersion < 3) {
        return true;
    }
    std::vector<ChNeighbourTurns> neighbours;
    m_source->NeighbourTurns(node, neighbours);
    for (const ChNeighbourTurns& neighbour : neighbours) {
        for (const auto& [code, exemptions] : neighbour.bannedTurns) {
            // Both orders of every pair of links are looked at, so the packing order of the
            // two link positions does not matter.
            const uint8_t first = code & 0x0F;
            const uint8_t second = code >> 4;
            if (first == neighbour.backPosition || second == neighbour.backPosition ||
                first >= neighbour.linkCount || second >= neighbour.linkCount) {
                continue;
            }
            int32_t extra = 0;
            if (!rtg::BannedTurnPassable(*m_parameters, exemptions, extra)) {
                return false;
            }
        }
    }
    return true;
}

void BannedTurnMapper::Clear() {
    m_countries.clear();
    m_tilesFirstKxNodeIdx.clear();
    m_countryFirst.clear();
    m_countryCodes.clear();
    m_total = 0;
    m_nodeIndex.clear();
    m_multiple = NodeBitField{};
    m_kxCounter = 0;
    m_currentCountry = CompressedMapper::kNoCountry;
}

const CompressedMapper::CountryTiles* BannedTurnMapper::Tiles(uint16_t country) const {
    const auto found = m_countries.find(country);
    return found == m_countries.end() ? nullptr : &found->second;
}

int64_t BannedTurnMapper::TilePosition(uint16_t country, uint32_t tile) const {
    const CompressedMapper::CountryTiles* tiles = Tiles(country);
    return tiles == nullptr ? -1 : LastNotGreater(tiles->tilesId, tile);
}

// Numbers the map nodes through all tiles, contracted ones included; m_multiple and m_nodeIndex
// are indexed by this number. The list of first numbers must run parallel to tilesId, since one
// position serves both.
bool BannedTurnMapper::GlobalIndex(const ChKxNode& node, uint32_t& index) const {
    const int64_t position = TilePosition(node.country, node.tile);
    const auto firsts = m_tilesFirstKxNodeIdx.find(node.country);
    if (position < 0 || firsts == m_tilesFirstKxNodeIdx.end() ||
        static_cast<size_t>(position) >= firsts->second.size()) {
        return false;
    }
    index = firsts->second[static_cast<size_t>(position)] + node.index;
    return true;
}

// Class 0 has no graph node, class 1 has one and class 2 has one per link; -1 means that the node
// could not be read or placed. Extra data is tested before contraction, so such a node is kept
// with a single graph node.
int32_t BannedTurnMapper::GetNodeClass(const ChKxNode& node) const {
    ChNodeFacts facts;
    if (m_source == nullptr || !m_source->ReadNode(node, facts)) {
        return -1;
    }
    if ((facts.flags & ChNodeSource::kExtraData) != 0) {
        return 1;
    }
    if (IsContracted(node, facts.linkCount)) {
        return 0;
    }
    // Without a half U-turn cost the node's own banned-turn flag is enough. With one, the
    // neighbours of such nodes are split too, which a single node's flags cannot show, so the
    // field made by BuildMultipleNodes or read by ImportMappings is asked.
    if (m_halfUTurnCost == 0) {
        return (facts.flags & ChNodeSource::kBannedTurns) != 0 ? 2 : 1;
    }
    uint32_t index = 0;
    if (!GlobalIndex(node, index)) {
        return -1;
    }
    return m_multiple.Test(index) ? 2 : 1;
}

// The numbers of a tile are a running sum of these counts, so AddTile, Renumber and both
// conversions have to use this one method. A node of class 2 with 4 links takes 4 numbers, and an
// unreadable one takes none.
uint32_t BannedTurnMapper::ChNodeCountOf(const ChKxNode& node) const {
    switch (GetNodeClass(node)) {
    case 1:
        return 1;
    case 2: {
        ChNodeFacts facts;
        m_source->ReadNode(node, facts);
        return facts.linkCount % 256;
    }
    default:
        return 0;
    }
}

int32_t BannedTurnMapper::KxToCh(const ChKxNode& node, std::vector<uint32_t>& chNodes) const {
    chNodes.clear();
    uint32_t global = 0;
    // The table is filled by AddTile and Renumber but not by ImportMappings, so an imported
    // mapping goes the longer way below.
    if (!m_nodeIndex.empty() && GlobalIndex(node, global) && global < m_nodeIndex.size()) {
        // A node's range ends where the next node's begins. With the table {0, 1, 1, 5} and a
        // total of 6, node 1 has no graph node, node 2 has 1 to 4 and node 3 has 5.
        const uint32_t end = global + 1 < m_nodeIndex.size() ? m_nodeIndex[global + 1] : m_total;
        for (uint32_t n = m_nodeIndex[global]; n < end; ++n) {
            chNodes.push_back(n);
        }
        // A contracted node has an empty range: no graph node, as without the table.
        return chNodes.empty() ? chcode::NoChNode : 0;
    }
    ChNodeFacts facts;
    if (m_source == nullptr || !m_source->ReadNode(node, facts)) {
        return chcode::MappingInvalidInput;
    }
    const int64_t position = TilePosition(node.country, node.tile);
    if (position < 0) {
        return chcode::NoChNode;
    }
    const uint32_t first = Tiles(node.country)->tilesFirstChNodeIdx[static_cast<size_t>(position)];
    uint16_t before = 0;
    // Counts the graph nodes of the nodes in front within the tile, which means reading each of
    // them from the map; the cost grows with the index.
    for (uint16_t i = 0; i < node.index; ++i) {
        before = static_cast<uint16_t>(before + ChNodeCountOf({node.country, node.tile, i}));
    }
    const uint32_t count = ChNodeCountOf(node);
    // Summed in 64 bits so that it cannot wrap. A range past the total shows that the map and the
    // imported mapping do not belong together.
    if (static_cast<uint64_t>(first) + before + count > m_total) {
        return chcode::MappingInternal;
    }
    if (count == 0) {
        return chcode::NoChNode;
    }
    for (uint32_t k = 0; k < count; ++k) {
        chNodes.push_back(first + before + k);
    }
    return 0;
}

// Finds country and tile by bisection, then walks the tile's nodes and adds up their counts until
// the range holding the number is reached. With a tile starting at 100 and counts 1, 0 and 4,
// graph node 103 lies in the third node's range 101 to 104, giving index 2 and link index 2.
int32_t BannedTurnMapper::ChToKx(uint32_t chNode, ChKxNode& node, int32_t& linkIndex) const {
    node = ChKxNode{};
    linkIndex = 0;
    if (chNode >= m_total) {
        return chcode::MappingInvalidInput;
    }
    const int64_t country = LastNotGreater(m_countryFirst, chNode);
    if (country < 0 || m_countryCodes[static_cast<size_t>(country)] == 0) {
        return chcode::MappingInvalidInput;
    }
    const uint16_t code = m_countryCodes[static_cast<size_t>(country)];
    const CompressedMapper::CountryTiles* tiles = Tiles(code);
    if (tiles == nullptr || tiles->tilesId.empty() || m_source == nullptr) {
        return chcode::MappingInvalidInput;
    }
    const auto position = static_cast<size_t>(
        std::max<int64_t>(LastNotGreater(tiles->tilesFirstChNodeIdx, chNode), 0));
    const uint32_t tile = tiles->tilesId[position];
    const uint32_t first = tiles->tilesFirstChNodeIdx[position];
    uint64_t sum = 0;
    ChNodeFacts facts;
    // The counter is wider than the index, because a 16-bit one would wrap and never exceed the
    // limit. The walk normally ends at the first node that cannot be read.
    for (uint32_t i = 0; i <= UINT16_MAX; ++i) {
        const ChKxNode candidate{code, tile, static_cast<uint16_t>(i)};
        if (!m_source->ReadNode(candidate, facts)) {
            break;
        }
        const uint32_t count = ChNodeCountOf(candidate);
        // A contracted node has an empty range, so it can never match.
        if (first + sum <= chNode && chNode < first + sum + count) {
            node = candidate;
            linkIndex = static_cast<int32_t>(chNode - first - sum);
            return 0;
        }
        sum += count;
    }
    return chcode::MappingInvalidInput;
}

// Gives each tile the number of map nodes in front of it: counts 30, 20 and 10 give 0, 30 and 50
// and a total of 60. The sum runs on from country to country, so the order of the countries is
// part of the numbering. The source's complete tile list is preferred; without it the tiles of the
// mapping are asked one by one.
int32_t BannedTurnMapper::BuildTilesFirstKxNodeIdx(uint32_t& total) {
    m_tilesFirstKxNodeIdx.clear();
    m_tilesVisited = 0;
    uint32_t running = 0;
    size_t done = 0;
    std::vector<ChCountryTiles> countries;
    if (m_source != nullptr && m_source->MapTiles(countries)) {
        for (const ChCountryTiles& country : countries) {
            std::vector<uint32_t>& firsts = m_tilesFirstKxNodeIdx[country.country];
            for (const auto& [tile, count] : country.tiles) {
                firsts.push_back(running);
                running += count;
                ++m_tilesVisited;
            }
            ++done;
            ReportProgress(1, 50 + static_cast<int32_t>(50 * done / countries.size()));
        }
        total = running;
        return 0;
    }
    for (const uint16_t code : m_countryCodes) {
        std::vector<uint32_t>& firsts = m_tilesFirstKxNodeIdx[code];
        const CompressedMapper::CountryTiles* tiles = Tiles(code);
        for (const uint32_t tile : tiles != nullptr ? tiles->tilesId : std::vector<uint32_t>{}) {
            firsts.push_back(running);
            ++m_tilesVisited;
            uint32_t count = 0;
            // A tile whose count cannot be read adds nothing but keeps its entry, so the list
            // stays parallel to tilesId.
            if (m_source != nullptr && m_source->TileNodeCount(code, tile, count)) {
                running += count;
            }
        }
        ++done;
        ReportProgress(1, 50 + static_cast<int32_t>(50 * done / m_countryCodes.size()));
    }
    total = running;
    return 0;
}

void BannedTurnMapper::ExportMappings(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        throw CResourceException(path, __FILE__, __LINE__);
    }
    static const CompressedMapper::CountryTiles kNone;
    Put<uint16_t>(out, static_cast<uint16_t>(m_countryCodes.size()));
    for (size_t i = 0; i < m_countryCodes.size(); ++i) {
        const CompressedMapper::CountryTiles* tiles = Tiles(m_countryCodes[i]);
        Put<uint16_t>(out, m_countryCodes[i]);
        Put<uint32_t>(out, m_countryFirst[i]);
        PutList(out, (tiles != nullptr ? *tiles : kNone).tilesId);
        PutList(out, (tiles != nullptr ? *tiles : kNone).tilesFirstChNodeIdx);
    }
    Put<uint32_t>(out, m_total);
    // The bit field and the lists below are written depending on the cost and the mapper version,
    // and ImportMappings decides by its own two settings whether to read them. Both must therefore
    // be the same at export and import.
    if (m_halfUTurnCost > 0) {
        Put<uint32_t>(out, 1);
        Put<uint32_t>(out, static_cast<uint32_t>(m_multiple.words.size()));
        Put<uint32_t>(out, m_multiple.bits);
        for (const uint32_t word : m_multiple.words) {
            Put<uint32_t>(out, word);
        }
    }
    if (m_mapperVersion > 1) {
        for (const uint16_t code : m_countryCodes) {
            const auto firsts = m_tilesFirstKxNodeIdx.find(code);
            PutList(out, firsts == m_tilesFirstKxNodeIdx.end() ? std::vector<uint32_t>{}
                                                               : firsts->second);
        }
    }
}

// Cost, mapper version and, for version 1, the node source must be set first, as they tell which
// sections to expect. Clear also empties the node table, so later conversions count nodes through
// the source.
int32_t BannedTurnMapper::ImportMappings(std::istream& stream) {
    Trace("--> kx::BannedTurnMapper::ImportMappings");
    Clear();
    ReportProgress(1, 0);
    MemberReader reader(stream);
    Trace("read number of countries...");
    const uint16_t countries = reader.Value<uint16_t>();
    Trace("read m_tilesId and m_tilesFirstChNodeIdx vectors...");
    for (uint16_t i = 0; i < countries && !reader.Failed(); ++i) {
        const uint16_t code = reader.Value<uint16_t>();
        const uint32_t first = reader.Value<uint32_t>();
        CompressedMapper::CountryTiles tiles;
        tiles.tilesId = reader.List();
        tiles.tilesFirstChNodeIdx = reader.List();
        // Leaving the loop early makes the number of countries fall short, which the check after
        // the total turns into an error. A failed reader gives two empty lists that pass here, and
        // the same later check catches it.
        if (tiles.tilesId.size() != tiles.tilesFirstChNodeIdx.size()) {
            break;
        }
        m_countryCodes.push_back(code);
        m_countryFirst.push_back(first);
        m_countries[code] = std::move(tiles);
        ReportProgress(1, static_cast<int32_t>(i) * 50 / countries);
    }
    Trace("read total number of CH nodes...");
    m_total = reader.Value<uint32_t>();
    if (reader.Failed() || m_countryCodes.size() != countries) {
        Clear();
        return chcode::MappingInternal;
    }
    int32_t result = 0;
    if (m_halfUTurnCost > 0) {
        Trace("read bit-field that stores which nodes are multiple...");
        reader.Value<uint32_t>(); // the tag
        const uint32_t words = reader.Value<uint32_t>();
        const uint32_t bits = reader.Value<uint32_t>();
        // Whole words for the bits, rounded up: 33 bits need 2 words. The sum is made in 64 bits
        // because a bit count near the 32-bit limit would wrap.
        const uint64_t needed = (static_cast<uint64_t>(bits) + 31) / 32;
        std::vector<uint32_t> values;
        // The words are appended as they arrive and not allocated from the count, so a count
        // larger than the stream ends at the first failed read.
        for (uint32_t w = 0; w < words && !reader.Failed(); ++w) {
            values.push_back(reader.Value<uint32_t>());
        }
        if (words != needed) {
            // The error is kept for the end and reading goes on, as the words have been consumed
            // and the stream stands at the next section. The field stays empty in this case.
            result = chcode::MappingInternal;
        } else if (!reader.Failed()) {
            m_multiple.Resize(bits);
            m_multiple.words = std::move(values);
        }
    }
    if (m_mapperVersion == 1) {
        Trace("build m_tilesFirstKxNodeIdx vector from KX map (input data mapper version 1)...");
        uint32_t nodes = 0;
        const int32_t built = BuildTilesFirstKxNodeIdx(nodes);
        if (built != 0) {
            result = built;
        }
    } else {
        Trace("read m_tilesFirstKxNodeIdx vector from chData (input data mapper version >1)...");
        for (size_t i = 0; i < m_countryCodes.size(); ++i) {
            m_tilesFirstKxNodeIdx[m_countryCodes[i]] = reader.List();
            ReportProgress(1, 50 + static_cast<int32_t>(i * 50 / m_countryCodes.size()));
        }
    }
    // Covers the bit field and the lists together, and takes precedence over a result noted
    // before: a short stream leaves an empty mapper.
    if (reader.Failed()) {
        Clear();
        return chcode::MappingInternal;
    }
    ReportProgress(1, 100);
    Trace("<-- kx::BannedTurnMapper::ImportMappings");
    return result;
}

// The same estimate of 8 bytes per tile and country as in CompressedMapper; the bit field, the
// node table and the map node numbers are not part of it.
int32_t BannedTurnMapper::GetMemoryUsageMB() const {
    uint64_t tiles = 0;
    for (const auto& [code, country] : m_countries) {
        tiles += country.tilesId.size();
    }
    return static_cast<int32_t>(((tiles + m_countries.size()) * 8) >> 20);
}

// Needs the node source, because the graph nodes are counted here by reading each node; without
// one the counts are 0. Tiles must come country by country with ascending ids. At a total of 100,
// counts of 1, 0 and 4 add 100, 101 and 101 to the node table and raise the total to 105.
void BannedTurnMapper::AddTile(uint16_t country, uint32_t tile, uint32_t nodeCount) {
    if (country != m_currentCountry || m_countryCodes.empty()) {
        m_countryCodes.push_back(country);
        m_countryFirst.push_back(m_total);
        m_currentCountry = country;
    }
    CompressedMapper::CountryTiles& tiles = m_countries[country];
    tiles.tilesId.push_back(tile);
    tiles.tilesFirstChNodeIdx.push_back(m_total);
    // Must be in place before the loop: with a half U-turn cost, ChNodeCountOf looks up the node's
    // global index through this list and tilesId, and would otherwise find no place for the tile's
    // nodes.
    m_tilesFirstKxNodeIdx[country].push_back(m_kxCounter);
    m_kxCounter += nodeCount;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < nodeCount && i <= UINT16_MAX; ++i) {
        m_nodeIndex.push_back(m_total + sum);
        sum += ChNodeCountOf({country, tile, static_cast<uint16_t>(i)});
    }
    m_total += sum;
}

// Marks the nodes that get one graph node per link when U-turns at half way have a cost: those
// with banned turns of their own, and their neighbours. nodeCount is the number of map nodes over
// all tiles, and a node beyond it ends the work with an error before anything is renumbered.
// Without a cost the field stays empty and the numbering stands.
int32_t BannedTurnMapper::BuildMultipleNodes(uint32_t nodeCount) {
    m_multiple.Resize(nodeCount);
    if (m_halfUTurnCost <= 0 || m_source == nullptr) {
        return 0;
    }
    std::vector<ChKxNode> neighbours;
    for (const uint16_t code : m_countryCodes) {
        const CompressedMapper::CountryTiles* tiles = Tiles(code);
        const auto firsts = m_tilesFirstKxNodeIdx.find(code);
        if (tiles == nullptr || firsts == m_tilesFirstKxNodeIdx.end()) {
            continue;
        }
        for (size_t p = 0; p < tiles->tilesId.size() && p < firsts->second.size(); ++p) {
            uint32_t count = 0;
            if (!m_source->TileNodeCount(code, tiles->tilesId[p], count)) {
                continue;
            }
            for (uint32_t i = 0; i < count && i <= UINT16_MAX; ++i) {
                const uint64_t global = uint64_t{firsts->second[p]} + i;
                if (global >= nodeCount) {
                    return chcode::MappingInternal;
                }
                const ChKxNode node{code, tiles->tilesId[p], static_cast<uint16_t>(i)};
                ChNodeFacts facts;
                const bool candidate = m_source->ReadNode(node, facts) &&
                                       (facts.flags & ChNodeSource::kBannedTurns) != 0 &&
                                       (facts.flags & ChNodeSource::kExtraData) == 0 &&
                                       (!m_contractDegreeTwoNodes || (facts.linkCount % 256) > 2);
                if (!candidate) {
                    continue;
                }
                m_multiple.Set(static_cast<uint32_t>(global), true);
                m_source->Neighbours(node, neighbours);
                for (const ChKxNode& next : neighbours) {
                    uint32_t index = 0;
                    if (GlobalIndex(next, index)) {
                        if (index >= nodeCount) {
                            return chcode::MappingInternal;
                        }
                        // Set whatever the neighbour's link count is; GetNodeClass tests extra
                        // data and contraction before the bit, so a mark on a contracted node has
                        // no effect.
                        m_multiple.Set(index, true);
                    }
                }
            }
        }
    }
    // Only after the last mark, since a node may have neighbours in tiles already passed, whose
    // counts change with it.
    Renumber();
    return 0;
}

// Repeats the numbering of AddTile over the listed tiles with the classes as they are now. A node
// with 4 links that moves from class 1 to class 2 takes 4 numbers in place of 1 and shifts the
// numbers after it by 3, so the country, tile and node starts are all written anew. The caller has
// checked the node source.
void BannedTurnMapper::Renumber() {
    m_nodeIndex.clear();
    uint32_t running = 0;
    for (size_t c = 0; c < m_countryCodes.size(); ++c) {
        const uint16_t code = m_countryCodes[c];
        m_countryFirst[c] = running;
        const auto found = m_countries.find(code);
        if (found == m_countries.end()) {
            continue;
        }
        CompressedMapper::CountryTiles& tiles = found->second;
        for (size_t p = 0; p < tiles.tilesId.size(); ++p) {
            tiles.tilesFirstChNodeIdx[p] = running;
            uint32_t count = 0;
            if (!m_source->TileNodeCount(code, tiles.tilesId[p], count)) {
                continue;
            }
            for (uint32_t i = 0; i < count && i <= UINT16_MAX; ++i) {
                m_nodeIndex.push_back(running);
                running += ChNodeCountOf({code, tiles.tilesId[p], static_cast<uint16_t>(i)});
            }
        }
    }
    m_total = running;
}

} // namespace kx
