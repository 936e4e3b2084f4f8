/*
 * Checks how map nodes, named by country, tile and index, convert to and from consecutive graph
 * node numbers, using a small in-memory node source. A test fills the source, adds tiles to a
 * mapper and compares the conversions; several then export the tables and import them into a
 * second mapper that must give the same answers. The plain mapper gives a node one graph number or
 * none, while the banned-turn mapper may give it one per link, so flags and link counts from the
 * source shape its numbering. Numbers are handed out in the order of the AddTile calls, so the
 * expected values depend on that order.
 */
#include "routing/engine/ch/ChNodeMapper.h"
#include "routing/engine/RouterParameter.h"
#include "routing/engine/ch/ChArchive.h"

#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace kx {
namespace {

// Nodes by {country, tile, index} with their flags and link counts.
class TableNodeSource : public ChNodeSource {
public:
    // Adding a key again replaces its flags and links, so a test can call Build first and then
    // change single nodes.
    void Add(const ChKxNode& node, uint32_t flags, uint32_t links) {
        m_nodes[{node.country, node.tile, node.index}] = {flags, links};
    }
    // Scans the whole map and compares country and tile only. A tile without nodes gives count 0
    // and false, so a caller cannot tell an unknown tile from an empty one.
    bool TileNodeCount(uint16_t country, uint32_t tile, uint32_t& count) const override {
        count = 0;
        for (const auto& [key, facts] : m_nodes) {
            if (std::get<0>(key) == country && std::get<1>(key) == tile) {
                ++count;
            }
        }
        return count > 0;
    }
    // Returns the list that Join stored for exactly this node. Links are not mirrored: joining A
    // to B leaves B without neighbours until it gets a Join of its own. For a node that was never
    // joined, out is emptied.
    void Neighbours(const ChKxNode& node, std::vector<ChKxNode>& out) const override {
        const auto found = m_neighbours.find({node.country, node.tile, node.index});
        out = found == m_neighbours.end() ? std::vector<ChKxNode>{} : found->second;
    }
    void NeighbourTurns(const ChKxNode& node, std::vector<ChNeighbourTurns>& out) const override {
        const auto found = m_turns.find({node.country, node.tile, node.index});
        out = found == m_turns.end() ? std::vector<ChNeighbourTurns>{} : found->second;
    }
    // The key is the node a mapper asks about, not the neighbour at which the listed turns lie.
    void SetNeighbourTurns(const ChKxNode& node, std::vector<ChNeighbourTurns> turns) {
        m_turns[{node.country, node.tile, node.index}] = std::move(turns);
    }
    void Join(const ChKxNode& node, std::vector<ChKxNode> next) {
        m_neighbours[{node.country, node.tile, node.index}] = std::move(next);
    }
    // Leaves facts untouched when the node is unknown. The tests below see that case as node class
    // -1.
    bool ReadNode(const ChKxNode& node, ChNodeFacts& facts) const override {
        const auto found = m_nodes.find({node.country, node.tile, node.index});
        if (found == m_nodes.end()) {
            return false;
        }
        facts = found->second;
        return true;
    }

private:
    // The three maps are filled independently: a node can have neighbours or turns without flags,
    // and the other way round.
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, ChNodeFacts> m_nodes;
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, std::vector<ChKxNode>> m_neighbours;
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, std::vector<ChNeighbourTurns>> m_turns;
};

class RecordingProgress : public ProgressCallback {
public:
    // Stores phase and percent as they stand at the moment of the call and leaves cancel alone, so
    // a watched import runs to its end.
    void Notify(bool& /*cancel*/) override { seen.emplace_back(phase, percent); }
    std::vector<std::pair<int32_t, int32_t>> seen;
};

// Two countries: 49 with tiles 10 (3 nodes) and 12 (2 nodes), 40 with tile 7 (4 nodes).
void Build(CompressedMapper& mapper, TableNodeSource& source) {
    // The order of these calls fixes the graph numbers: 0 to 2 for tile 10, 3 and 4 for tile 12,
    // and 5 to 8 for country 40, although 40 sorts before 49.
    mapper.AddTile(49, 10, 3);
    mapper.AddTile(49, 12, 2);
    mapper.AddTile(40, 7, 4);
    for (const auto& [country, tile, count] : std::vector<std::tuple<uint16_t, uint32_t, uint16_t>>{
             {49, 10, 3}, {49, 12, 2}, {40, 7, 4}}) {
        for (uint16_t i = 0; i < count; ++i) {
            source.Add({country, tile, i}, 0, 3);
        }
    }
    mapper.SetNodeSource(&source);
}

std::string FileBytes(const std::string& path) {
    // Binary mode keeps line-end translation from changing bytes, which the layout comparison
    // would report as a difference.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Low byte first, whatever the byte order of the host: 49 becomes the bytes 0x31 0x00.
void PutU16(std::string& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
// Low byte first as well: 0x40000000 becomes 0x00 0x00 0x00 0x40.
void PutU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

TEST(CompressedMapperTest, EveryNodeRoundTrips) {
    CompressedMapper mapper;
    TableNodeSource source;
    Build(mapper, source);
    EXPECT_EQ(1, mapper.GetMapperKind());
    EXPECT_EQ(9u, mapper.GetChNodeCount());
    uint32_t expected = 0;
    for (const auto& [country, tile, count] : std::vector<std::tuple<uint16_t, uint32_t, uint16_t>>{
             {49, 10, 3}, {49, 12, 2}, {40, 7, 4}}) {
        // The counter runs on across tiles and countries, so {49, 12, 1} is expected at 4 and {40,
        // 7, 0} at 5.
        for (uint16_t i = 0; i < count; ++i, ++expected) {
            std::vector<uint32_t> ch;
            ASSERT_EQ(0, mapper.KxToCh({country, tile, i}, ch));
            EXPECT_EQ(std::vector<uint32_t>{expected}, ch);
            ChKxNode back;
            int32_t link = -1;
            ASSERT_EQ(0, mapper.ChToKx(expected, back, link));
            EXPECT_EQ((ChKxNode{country, tile, i}), back);
            EXPECT_EQ(0, link);
        }
    }
    // Both outputs start with values other than their defaults, so the checks below prove that a
    // failed lookup resets them. With nine nodes the last valid number is 8.
    ChKxNode node{1, 1, 1};
    int32_t link = 5;
    EXPECT_EQ(-3721, mapper.ChToKx(9, node, link));
    EXPECT_EQ(ChKxNode{}, node);
    EXPECT_EQ(0, link);
    EXPECT_FALSE(mapper.IsValidChNode(9));
    EXPECT_TRUE(mapper.IsValidChNode(8));
}

TEST(CompressedMapperTest, DegreeTwoNodesWithoutExtraDataHaveNoGraphNode) {
    CompressedMapper mapper;
    TableNodeSource source;
    Build(mapper, source);
    // These calls replace the three-link entries made by Build, so nodes the tables already list
    // now have two links.
    source.Add({49, 10, 1}, 0, 2);
    source.Add({49, 10, 2}, ChNodeSource::kExtraData, 2);
    source.Add({40, 7, 0}, 0, 258); // link counts are taken modulo 256
    // The stale 99 shows that a failed conversion empties the vector instead of leaving an old
    // number in it.
    std::vector<uint32_t> ch = {99};
    EXPECT_EQ(0, mapper.GetNodeClass({49, 10, 1}));
    EXPECT_EQ(-3722, mapper.KxToCh({49, 10, 1}, ch));
    EXPECT_TRUE(ch.empty());
    EXPECT_EQ(1, mapper.GetNodeClass({49, 10, 2}));
    EXPECT_EQ(0, mapper.GetNodeClass({40, 7, 0}));
    // The source does not know this node. Its class is -1 rather than 0, yet KxToCh reports the
    // same -3722 as for a contracted node, so only the class tells the two apart.
    EXPECT_EQ(-1, mapper.GetNodeClass({49, 11, 0}));
    EXPECT_EQ(-3722, mapper.KxToCh({49, 11, 0}, ch));
    // The switch takes effect on a mapper that already has its tiles: the same two-link node goes
    // from class 0 to class 1.
    mapper.SetContractDegreeTwoNodes(false);
    EXPECT_EQ(1, mapper.GetNodeClass({49, 10, 1}));
    // A node of a country or tile the tables do not list has none either.
    source.Add({41, 1, 0}, 0, 3);
    // The source knows this node, but tile 9 was never added and lies below the first listed tile,
    // 10.
    source.Add({49, 9, 0}, 0, 3);
    EXPECT_EQ(-3722, mapper.KxToCh({41, 1, 0}, ch));
    EXPECT_EQ(-3722, mapper.KxToCh({49, 9, 0}, ch));
}

TEST(CompressedMapperTest, ExportedTablesAreTheLayoutAndImportBack) {
    CompressedMapper mapper;
    TableNodeSource source;
    Build(mapper, source);
    ScratchFolder folder("chmapper");
    const std::string path = folder.File("MapChKx");
    mapper.ExportMappings(path);

    std::string expected;
    // The layout is a 16-bit country count, then for each country its 16-bit code, its first graph
    // number, a tile count with the tile ids, and a list count with the first graph number of each
    // tile. The total number of graph nodes ends the member.
    PutU16(expected, 2);
    PutU16(expected, 49);
    PutU32(expected, 0);
    PutU32(expected, 2);
    PutU32(expected, 10);
    PutU32(expected, 12);
    PutU32(expected, 2);
    PutU32(expected, 0);
    PutU32(expected, 3);
    PutU16(expected, 40);
    PutU32(expected, 5);
    PutU32(expected, 1);
    PutU32(expected, 7);
    PutU32(expected, 1);
    // The first number of a tile counts from the start of the whole graph, not of its country:
    // tile 7 has 5 here, not 0.
    PutU32(expected, 5);
    PutU32(expected, 9);
    EXPECT_EQ(expected, FileBytes(path));

    CompressedMapper imported;
    RecordingProgress progress;
    imported.SetProgressCallback(&progress);
    ASSERT_EQ(0, imported.ImportMappingsFromFile(path));
    EXPECT_EQ(mapper.Countries(), imported.Countries());
    EXPECT_EQ(mapper.CountryFirstChNodes(), imported.CountryFirstChNodes());
    EXPECT_EQ(mapper.CountryCodes(), imported.CountryCodes());
    EXPECT_EQ(9u, imported.GetChNodeCount());
    // The whole sequence of calls is compared, including the repeated 0. With two countries there
    // is a step at 50, which the one-country import further down does not have.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {1, 50}, {1, 100}}),
              progress.seen);
    // Three tiles and two countries at 8 bytes each are 40 bytes, which rounds down to 0.
    EXPECT_EQ(0, imported.GetMemoryUsageMB());

    // A file that cannot be opened raises an exception, while a readable file with bad content
    // gives a negative return code.
    EXPECT_THROW(imported.ImportMappingsFromFile(folder.File("none")), CResourceException);
    EXPECT_THROW(mapper.ExportMappings(folder.File("no/such/folder")), CResourceException);
}

// Every graph node of imported tables maps to the node its tile numbers it as, as the built
// tables map it: tiles without nodes between others, tiles of one node and of many, a country
// whose list comes back after another's.
TEST(CompressedMapperTest, ImportedTablesMapEveryGraphNodeBackToItsTile) {
    struct Tile {
        uint16_t country;
        uint32_t tile;
        uint32_t nodes;
    };
    std::vector<Tile> tiles;
    for (uint32_t t = 0; t < 700; ++t) {
        // Node counts repeat as 0, 3, 2, 1, so every fourth tile is empty and shares its first
        // graph number with the next one. Tile id 1051 gets 900 nodes, so that one tile covers a
        // long run of numbers.
        tiles.push_back({49, 3 * t + 1, t == 350 ? 900 : (t * 7) % 4});
    }
    for (uint32_t t = 0; t < 40; ++t) {
        tiles.push_back({40, t, t % 3});
    }
    // Country 49 returns after country 40, so its graph numbers form two separate ranges. A lookup
    // that assumes one range per country would fail on the last two nodes.
    tiles.push_back({49, 5000, 2});
    CompressedMapper built;
    std::vector<ChKxNode> expected;
    for (const Tile& tile : tiles) {
        built.AddTile(tile.country, tile.tile, tile.nodes);
        for (uint32_t i = 0; i < tile.nodes; ++i) {
            // The position in this vector is the graph number the node must have, as tiles are
            // added in the same order.
            expected.push_back({tile.country, tile.tile, static_cast<uint16_t>(i)});
        }
    }
    ScratchFolder folder("chmapper");
    const std::string path = folder.File("MapChKx");
    built.ExportMappings(path);
    CompressedMapper imported;
    ASSERT_EQ(0, imported.ImportMappingsFromFile(path));
    ASSERT_EQ(expected.size(), imported.GetChNodeCount());
    // The built tables go through the same checks as the imported ones, so a difference between
    // the two shows up in one of the rounds.
    for (const CompressedMapper* mapper : {&built, &imported}) {
        for (uint32_t n = 0; n < expected.size(); ++n) {
            ChKxNode node;
            int32_t link = -1;
            ASSERT_EQ(0, mapper->ChToKx(n, node, link)) << n;
            ASSERT_EQ(expected[n], node) << n;
            EXPECT_EQ(0, link);
        }
        ChKxNode node;
        int32_t link = 0;
        EXPECT_EQ(-3721, mapper->ChToKx(static_cast<uint32_t>(expected.size()), node, link));
        // A path of all of them, from the last to the first and back, converts alike; one
        // beyond the tables fails it.
        std::vector<uint32_t> route;
        // The test comes before the decrement, so the body sees the last index down to 0 and the
        // unsigned counter is never used after it wraps.
        for (uint32_t k = static_cast<uint32_t>(expected.size()); k-- > 0;) {
            route.push_back(k);
        }
        for (uint32_t k = 0; k < expected.size(); k += 3) {
            route.push_back(k);
        }
        std::vector<ChKxNode> nodes;
        std::vector<int32_t> links;
        ASSERT_EQ(0, mapper->ChToKxAll(route, nodes, links));
        ASSERT_EQ(route.size(), nodes.size());
        for (size_t k = 0; k < route.size(); ++k) {
            ASSERT_EQ(expected[route[k]], nodes[k]) << k;
            EXPECT_EQ(0, links[k]);
        }
        route.push_back(static_cast<uint32_t>(expected.size()));
        EXPECT_EQ(-3721, mapper->ChToKxAll(route, nodes, links));
        // A path wanders as a route does: mostly a node or a few on, within its tile or into
        // the tiles beside it (empty ones and other countries' among them), now and then far.
        route.clear();
        uint32_t at = 0;
        uint32_t seed = 7;
        for (int k = 0; k < 20000; ++k) {
            // A fixed seed and unsigned arithmetic, which wraps by definition, give the same route
            // on every run, so a failure can be repeated.
            seed = seed * 1103515245U + 12345U;
            const uint32_t draw = seed >> 16;
            const auto count = static_cast<uint32_t>(expected.size());
            // One draw in sixteen may jump anywhere in the graph; the others move 0 to 6 nodes.
            const uint32_t step = draw % 16 == 0 ? draw % count : draw % 7;
            // Even draws go forward and odd ones back, both wrapping at the ends. Adding count
            // before subtracting keeps the unsigned value from going below zero: with 1989 nodes,
            // a step of 5 back from 2 gives 1986.
            at = draw % 2 == 0 ? (at + step) % count : (at + count - step % count) % count;
            route.push_back(at);
        }
        ASSERT_EQ(0, mapper->ChToKxAll(route, nodes, links));
        for (size_t k = 0; k < route.size(); ++k) {
            ASSERT_EQ(expected[route[k]], nodes[k]) << k << ": node " << route[k];
        }
    }
}

TEST(CompressedMapperTest, MemberCutShortOrOverCountedIsRefused) {
    CompressedMapper mapper;
    TableNodeSource source;
    Build(mapper, source);
    ScratchFolder folder("chmapper");
    const std::string path = folder.File("MapChKx");
    mapper.ExportMappings(path);
    const std::string whole = FileBytes(path);
    // The cuts fall inside the country count, inside the tile count of the first country and just
    // before the last byte of the total, so the beginning, the middle and the end of the member
    // are covered.
    for (size_t cut : {size_t{1}, size_t{10}, whole.size() - 1}) {
        std::istringstream shorter(whole.substr(0, cut));
        CompressedMapper imported;
        EXPECT_EQ(-3720, imported.ImportMappings(shorter)) << cut;
        // A refused import must leave no partly filled tables behind.
        EXPECT_EQ(0u, imported.GetChNodeCount());
    }
    // A count far beyond the bytes left allocates nothing and fails.
    std::string huge;
    PutU16(huge, 1);
    PutU16(huge, 49);
    PutU32(huge, 0);
    // This stands where the tile count is read. At 4 bytes per tile id it would need 2^32 bytes, a
    // size that becomes 0 in 32-bit arithmetic, so the count has to be checked without such a
    // product.
    PutU32(huge, 0x40000000);
    std::istringstream stream(huge);
    CompressedMapper imported;
    EXPECT_EQ(-3720, imported.ImportMappings(stream));
}

TEST(CompressedMapperTest, MemoryUsageCountsTilesAndCountries) {
    CompressedMapper mapper;
    for (uint32_t t = 0; t < 131071; ++t) {
        mapper.AddTile(49, t, 1);
    }
    // (131071 tiles + 1 country) x 8 bytes = 1 MiB.
    EXPECT_EQ(1, mapper.GetMemoryUsageMB());
    // One more tile and one more country add 16 bytes, and the result stays at 1 because it is
    // given in whole MiB.
    mapper.AddTile(40, 0, 1);
    EXPECT_EQ(1, mapper.GetMemoryUsageMB());
    mapper.Clear();
    EXPECT_EQ(0u, mapper.GetChNodeCount());
    EXPECT_EQ(0, mapper.GetMemoryUsageMB());
}

// The compressed tables of one country 49 with tile 10 of `nodes` nodes, as typed bytes.
std::string CompressedPart(uint32_t total) {
    // The fields follow the exported layout checked above. The parameter only sets the closing
    // total; the single tile always starts at graph number 0.
    std::string bytes;
    PutU16(bytes, 1);
    PutU16(bytes, 49);
    PutU32(bytes, 0);
    PutU32(bytes, 1);
    PutU32(bytes, 10);
    PutU32(bytes, 1);
    PutU32(bytes, 0);
    PutU32(bytes, total);
    return bytes;
}

int32_t Import(BannedTurnMapper& mapper, const std::string& bytes) {
    // Each call reads a new stream from its beginning, so one mapper can be given several members
    // in turn.
    std::istringstream stream(bytes);
    return mapper.ImportMappings(stream);
}

TEST(BannedTurnMapperTest, NodeWithBannedTurnsStandsForOneGraphNodePerLink) {
    TableNodeSource source;
    source.Add({49, 10, 0}, 0, 3);
    source.Add({49, 10, 1}, ChNodeSource::kBannedTurns, 3);
    source.Add({49, 10, 2}, 0, 2); // contracted
    source.Add({49, 10, 3}, 0, 4);
    BannedTurnMapper mapper;
    mapper.SetNodeSource(&source);
    mapper.AddTile(49, 10, 4);
    EXPECT_EQ(3, mapper.GetMapperKind());
    // Node 0 takes one number, node 1 three, node 2 none and node 3 one. The tile was added with
    // four nodes, so the fifth number comes from the flags and link counts in the source.
    EXPECT_EQ(5u, mapper.GetChNodeCount());
    EXPECT_EQ(2, mapper.GetNodeClass({49, 10, 1}));
    EXPECT_EQ(0, mapper.GetNodeClass({49, 10, 2}));

    std::vector<uint32_t> ch;
    ASSERT_EQ(0, mapper.KxToCh({49, 10, 1}, ch));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), ch);
    ChKxNode node;
    int32_t link = -1;
    // Numbers 1 to 3 belong to node 1, and the link is the offset within that run: 2 - 1 = 1.
    ASSERT_EQ(0, mapper.ChToKx(2, node, link));
    EXPECT_EQ((ChKxNode{49, 10, 1}), node);
    EXPECT_EQ(1, link);
    ASSERT_EQ(0, mapper.ChToKx(4, node, link));
    EXPECT_EQ((ChKxNode{49, 10, 3}), node);
    EXPECT_EQ(0, link);
    EXPECT_EQ(-3721, mapper.ChToKx(5, node, link));
    EXPECT_EQ(-3722, mapper.KxToCh({49, 10, 2}, ch));

    // The same answers without the node-index table, from the imported tables.
    ScratchFolder folder("chbanned");
    // From version 2 on the member also carries the node-index lists, so writer and reader must be
    // set to the same version.
    mapper.SetMapperVersion(2);
    mapper.ExportMappings(folder.File("m"));
    BannedTurnMapper imported;
    imported.SetNodeSource(&source);
    imported.SetMapperVersion(2);
    ASSERT_EQ(0, imported.ImportMappingsFromFile(folder.File("m")));
    EXPECT_EQ(mapper.TilesFirstKxNodeIdx(), imported.TilesFirstKxNodeIdx());
    for (uint16_t i = 0; i < 4; ++i) {
        std::vector<uint32_t> built;
        std::vector<uint32_t> read;
        // Return codes are compared too, so the contracted node 2 has to fail in the same way on
        // both sides.
        EXPECT_EQ(mapper.KxToCh({49, 10, i}, built), imported.KxToCh({49, 10, i}, read)) << i;
        EXPECT_EQ(built, read) << i;
    }
    for (uint32_t n = 0; n < 5; ++n) {
        ChKxNode a;
        ChKxNode b;
        int32_t la = 0;
        int32_t lb = 0;
        EXPECT_EQ(mapper.ChToKx(n, a, la), imported.ChToKx(n, b, lb));
        EXPECT_EQ(a, b);
        EXPECT_EQ(la, lb);
    }
}

// From mapperVersion 3 on a degree-two node stays in the graph when a neighbour enforces a
// banned turn between two of its other links; before, it is always contracted.
TEST(BannedTurnMapperTest, VersionThreeNeighboursVetoTheContraction) {
    // Node 1 lies between node 0 (three links; link 0 leads back to node 1) and node 2.
    const ChKxNode middle{49, 10, 1};
    // Each entry holds the neighbour, the number of its link back to the middle node, its link
    // count and its banned turns. The two hex digits of a code are link numbers: 0x21 concerns
    // links 2 and 1, and 0x10 touches link 0, the link back.
    const auto withTurn = [](uint8_t code, uint8_t exemptions) {
        ChNeighbourTurns near{{49, 10, 0}, 0, 3, {{code, exemptions}}};
        ChNeighbourTurns far{{49, 10, 2}, 1, 2, {}};
        return std::vector<ChNeighbourTurns>{near, far};
    };
    rtg::RouterParameter truck;
    truck.VehicleType = 1;
    // An expected class of 1 means the middle node stays in the graph, 0 that it is contracted. A
    // link count of 3 allows links 0 to 2, which is why code 0x31 has no effect.
    const struct {
        const char* name;
        int32_t version;
        std::vector<ChNeighbourTurns> neighbours;
        const rtg::RouterParameter* parameters;
        bool contractAll;
        int32_t expected;
    } cases[] = {
        {"version 2 ignores the turn", 2, withTurn(0x21, 0), nullptr, true, 0},
        {"a ban between the other links vetoes", 3, withTurn(0x21, 0), nullptr, true, 1},
        {"in either packing order", 3, withTurn(0x12, 0), nullptr, true, 1},
        {"a ban touching the link back does not", 3, withTurn(0x10, 0), nullptr, true, 0},
        {"a U-turn ban at the neighbour vetoes", 3, withTurn(0x22, 0), nullptr, true, 1},
        {"a truck-only ban binds no car", 3, withTurn(0x21, 0x01), nullptr, true, 0},
        {"but binds a truck", 3, withTurn(0x21, 0x01), &truck, true, 1},
        {"a link beyond the neighbour's count", 3, withTurn(0x31, 0), nullptr, true, 0},
        {"neighbours without bans", 3, {}, nullptr, true, 0},
        {"no contraction at all", 3, {}, nullptr, false, 1},
    };
    for (const auto& c : cases) {
        TableNodeSource source;
        source.Add({49, 10, 0}, 0, 3);
        source.Add(middle, 0, 2);
        source.Add({49, 10, 2}, 0, 2);
        source.SetNeighbourTurns(middle, c.neighbours);
        // A new mapper for each case keeps the version, the contraction switch and the truck
        // parameters from carrying over to the next one.
        BannedTurnMapper mapper;
        mapper.SetNodeSource(&source);
        mapper.SetMapperVersion(c.version);
        mapper.SetContractDegreeTwoNodes(c.contractAll);
        // Cases without parameters skip the call, so they run with what a new mapper assumes,
        // under which the truck-only ban does not apply.
        if (c.parameters != nullptr) {
            mapper.SetRouterParameters(*c.parameters);
        }
        EXPECT_EQ(c.expected, mapper.GetNodeClass(middle)) << c.name;
    }
}

TEST(BannedTurnMapperTest, BitFieldIsReadOnlyWithAUTurnCost) {
    // Half of a U-turn cost of 1 is 0: no bit field follows the tables.
    BannedTurnMapper none;
    none.SetHalfUTurnCost(1 / 2);
    none.SetMapperVersion(2);
    std::string withoutField = CompressedPart(4);
    // These two words are the node-index list: one entry with value 0. It follows the compressed
    // tables directly here.
    PutU32(withoutField, 1);
    PutU32(withoutField, 0);
    EXPECT_EQ(0, Import(none, withoutField));

    struct Case {
        uint32_t words;
        uint32_t bits;
        int32_t result;
    };
    // 33 bits need two 32-bit words, so one word is refused, while 32 bits fill one word exactly.
    for (const Case c : {Case{2, 33, 0}, Case{1, 33, -3720}, Case{1, 32, 0}}) {
        BannedTurnMapper mapper;
        mapper.SetHalfUTurnCost(2500);
        mapper.SetMapperVersion(2);
        std::string bytes = CompressedPart(4);
        PutU32(bytes, 1);
        PutU32(bytes, c.words);
        PutU32(bytes, c.bits);
        for (uint32_t w = 0; w < c.words; ++w) {
            // Word 0 has only its top bit set, which is bit 31, and word 1 only its lowest, which
            // is bit 32. Together they test the step from one word to the next.
            PutU32(bytes, w == 1 ? 1u : 0x80000000u);
        }
        // The node-index list comes after the bit field, so a reader that skips or misjudges the
        // field would take the wrong words for it.
        PutU32(bytes, 1);
        PutU32(bytes, 0);
        EXPECT_EQ(c.result, Import(mapper, bytes)) << c.words << "/" << c.bits;
        if (c.result == 0) {
            EXPECT_EQ(c.bits, mapper.MultipleNodes().bits);
            EXPECT_TRUE(mapper.MultipleNodes().Test(31));
            // With 32 bits, index 32 lies just past the end and must read as false.
            EXPECT_EQ(c.bits == 33, mapper.MultipleNodes().Test(32));
        }
    }
}

TEST(BannedTurnMapperTest, VersionOneBuildsTheNodeIndexListsFromTheMap) {
    TableNodeSource source;
    for (uint16_t i = 0; i < 4; ++i) {
        source.Add({49, 10, i}, 0, 3);
    }
    BannedTurnMapper first;
    first.SetNodeSource(&source);
    RecordingProgress progress;
    first.SetProgressCallback(&progress);
    ASSERT_EQ(0, Import(first, CompressedPart(4)));
    EXPECT_EQ((std::map<uint16_t, std::vector<uint32_t>>{{49, {0}}}), first.TilesFirstKxNodeIdx());
    // One country gives no step between 0 and 100, and this import ends with a second call at 100.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 0}, {1, 100}, {1, 100}}),
              progress.seen);

    // Version 2 data must carry them; without them the member is cut short.
    BannedTurnMapper second;
    second.SetNodeSource(&source);
    second.SetMapperVersion(2);
    EXPECT_EQ(-3720, Import(second, CompressedPart(4)));
    std::string carried = CompressedPart(4);
    PutU32(carried, 1);
    // The value 7 differs from the 0 that version 1 derives for the same tile, which proves that
    // the list is read and not computed. The mapper is the one whose import has just failed, so a
    // refusal must not prevent a later success.
    PutU32(carried, 7);
    ASSERT_EQ(0, Import(second, carried));
    EXPECT_EQ((std::map<uint16_t, std::vector<uint32_t>>{{49, {7}}}), second.TilesFirstKxNodeIdx());
}

// With a U-turn cost the bit field decides which nodes stand for one graph node per link:
// building marks the uncontracted nodes with banned turns and their neighbours (but not a
// contracted neighbour) and numbers the graph nodes by the marks, so the built tables, the
// exported ones and every lookup agree.
TEST(BannedTurnMapperTest, BuildingMarksTheNodesWithBannedTurnsAndNumbersByTheMarks) {
    TableNodeSource source;
    source.Add({49, 10, 0}, 0, 3);
    source.Add({49, 10, 1}, ChNodeSource::kBannedTurns, 3);
    source.Add({49, 10, 2}, ChNodeSource::kBannedTurns, 2); // contracted
    source.Add({49, 12, 0}, ChNodeSource::kBannedTurns, 4);
    source.Add({49, 12, 1}, 0, 3);
    // Node {49, 12, 1} has no banned turns itself; this link is what gets it marked, and with its
    // three links it then takes three graph numbers.
    source.Join({49, 12, 0}, {{49, 12, 1}, {49, 10, 2}});
    BannedTurnMapper mapper;
    mapper.SetNodeSource(&source);
    mapper.SetHalfUTurnCost(2500);
    mapper.SetMapperVersion(2);
    mapper.AddTile(49, 10, 3);
    mapper.AddTile(49, 12, 2);
    // The argument must cover the 3 + 2 nodes of the added tiles. Four is refused, and the call
    // can then be repeated with the right count.
    EXPECT_EQ(-3720, mapper.BuildMultipleNodes(4));
    ASSERT_EQ(0, mapper.BuildMultipleNodes(5));
    EXPECT_EQ(5u, mapper.MultipleNodes().bits);
    // Bits follow the nodes in tile order: 0 to 2 for tile 10, 3 and 4 for tile 12. A set bit does
    // not give a contracted node any graph number, as node 2 of tile 10 adds 0 to the sum below.
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(k != 0, mapper.MultipleNodes().Test(k)) << k;
    }
    // 1 + 3 + 0 in tile 10, 4 + 3 in tile 12.
    ASSERT_EQ(11u, mapper.GetChNodeCount());
    EXPECT_EQ((std::vector<uint32_t>{0, 4}), mapper.Tiles(49)->tilesFirstChNodeIdx);
    std::vector<uint32_t> ch;
    ASSERT_EQ(0, mapper.KxToCh({49, 12, 0}, ch));
    EXPECT_EQ((std::vector<uint32_t>{4, 5, 6, 7}), ch);

    ScratchFolder folder("chbuilt");
    mapper.ExportMappings(folder.File("m"));
    BannedTurnMapper imported;
    imported.SetNodeSource(&source);
    // Cost and version decide whether the reader expects a bit field and node-index lists, so they
    // are set as on the writer before the import.
    imported.SetHalfUTurnCost(2500);
    imported.SetMapperVersion(2);
    ASSERT_EQ(0, imported.ImportMappingsFromFile(folder.File("m")));
    ASSERT_EQ(mapper.GetChNodeCount(), imported.GetChNodeCount());
    for (uint32_t n = 0; n < mapper.GetChNodeCount(); ++n) {
        ChKxNode node;
        int32_t link = 0;
        ASSERT_EQ(0, imported.ChToKx(n, node, link)) << n;
        std::vector<uint32_t> built;
        ASSERT_EQ(0, mapper.KxToCh(node, built)) << n;
        ASSERT_LT(static_cast<size_t>(link), built.size()) << n;
        // Going from number to node and link and back must return the same number. For n = 6 the
        // node is {49, 12, 0} with link 2, and entry 2 of its list 4, 5, 6, 7 is 6.
        EXPECT_EQ(n, built[static_cast<size_t>(link)]) << n;
        EXPECT_EQ(0, imported.KxToCh(node, ch));
        EXPECT_EQ(built, ch) << n;
    }
}

} // namespace
} // namespace kx
