/*
 * Builds a seeded road network on a jittered grid split between two countries, dumps it as text,
 * and packs it into the sections of one routing file per country. GenerateRoadNetwork draws
 * everything from one random sequence in a fixed order: node positions, then grid links,
 * connections, turn bans, and last the optional twins, which draw nothing. Nodes and edges refer
 * to each other by their position in the network's vectors, and a node's index counts the nodes of
 * its country and tile in creation order. BuildRoutingFiles relies on that order when it fills the
 * tile records, and reports where each edge ended up through its second argument.
 */
#include "testing/builders/RoadNetworkGenerator.h"

#include "testing/writers/CommonMetaInfoWriter.h"
#include "testing/writers/NetworkRecordWriter.h"
#include "testing/writers/RtgFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace fixtures {

namespace {

// Tile numbers are coordinates divided by this size, with the column in the upper 16 bits and the
// row in the lower 16. PositionOf and the links' step codes rest on the same division.
constexpr int32_t kTileSize = 254;
constexpr int32_t kSpacing = 200;
// Each coordinate moves by up to 40 units either way, so neighbours on the grid lie 120 to 280
// units apart along their axis and keep their order. At more than 254 units a step can jump over a
// whole tile; addLink then refuses the link.
constexpr int32_t kJitter = 40;
// About 50 degrees north.
constexpr int32_t kOriginY = 5500000;
constexpr int32_t kOriginX = 2000000;

// splitmix64: a small generator whose sequence is the same on every platform.
class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    // Each call moves the state on by one step, so one draw more or less shifts everything
    // generated after it.
    uint64_t Next() {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n - 1.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }
    // The argument is in thousandths: 920 means 92 per cent. The call takes one draw whatever the
    // chance is.
    bool Chance(uint32_t percentTimesTen) { return Below(1000) < percentTimesTen; }

private:
    uint64_t m_state;
};

// Takes the larger of the two ends' scales and rounds up, so that the result does not fall below
// the straight distance between the nodes.
uint32_t StraightMetres(const GeneratedNode& a, const GeneratedNode& b) {
    const double units = std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y);
    const double perUnit = std::max(MetresPerMapUnitAt(static_cast<uint32_t>(a.y)),
                                    MetresPerMapUnitAt(static_cast<uint32_t>(b.y)));
    return static_cast<uint32_t>(std::ceil(units * perUnit));
}

} // namespace

// Undoes the Mercator projection on a sphere of 6371000 m radius: y becomes metres north of the
// equator, then a latitude, whose cosine shrinks the equator's unit. For y = 5500000 the latitude
// is about 50 degrees and a unit about 3.09 m, so a grid step of 200 units is some 618 m.
double MetresPerMapUnitAt(uint32_t y) {
    constexpr double kPerUnit = 4.809543;
    constexpr double kQuarterPi = 0.78539816339744830962;
    return kPerUnit * std::cos(2.0 * (std::atan(std::exp((kPerUnit * y - 20015087.0) / 6371000.0)) -
                                      kQuarterPi));
}

// The same settings give the same network, since each random choice comes from this one generator.
// A new draw belongs after the existing ones, or it changes every network made from a known seed.
GeneratedNetwork GenerateRoadNetwork(const RoadNetworkSettings& settings) {
    Random random(settings.seed);
    GeneratedNetwork net;
    // The floor of 4 keeps the side at 2 or more, so that border is at least 1 and "border - 1"
    // below cannot wrap round. For 10 nodes the side is 4 and there are 3 rows, the last with 2
    // nodes.
    const auto side =
        static_cast<uint32_t>(std::ceil(std::sqrt(std::max<uint32_t>(settings.nodeCount, 4))));
    const uint32_t rows = (settings.nodeCount + side - 1) / side;
    const uint32_t border = side / 2;
    net.nodes.reserve(static_cast<size_t>(side) * rows);
    std::map<std::pair<uint16_t, uint32_t>, uint16_t> perTile;
    // Maps a grid cell to its node number; -1 stays in the cells of the last row that the node
    // count does not reach.
    std::vector<int64_t> at(static_cast<size_t>(side) * rows, -1);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < side; ++c) {
            if (net.nodes.size() >= settings.nodeCount) {
                break;
            }
            GeneratedNode node;
            node.country = c < border ? settings.westCountry : settings.eastCountry;
            node.x = kOriginX + static_cast<int32_t>(c) * kSpacing +
                     static_cast<int32_t>(random.Below(2 * kJitter + 1)) - kJitter;
            node.y = kOriginY + static_cast<int32_t>(r) * kSpacing +
                     static_cast<int32_t>(random.Below(2 * kJitter + 1)) - kJitter;
            // x = 2000000 falls into tile column 7874, 4 units from its left edge, and y = 5500000
            // into row 21653, 138 units up.
            node.tile = static_cast<uint32_t>(node.x / kTileSize) << 16 |
                        static_cast<uint32_t>(node.y / kTileSize);
            // Counted per country as well as per tile, because a tile on the border can hold nodes
            // of both countries and each country's file numbers its own from 0.
            node.index = perTile[{node.country, node.tile}]++;
            at[static_cast<size_t>(r) * side + c] = static_cast<int64_t>(net.nodes.size());
            net.nodes.push_back(node);
        }
    }
    auto nodeAt = [&](uint32_t r, uint32_t c) -> int64_t {
        // Gives -1 beyond the grid too, so callers may ask for c + 1 or r + 1 without checking the
        // edge themselves.
        return r < rows && c < side ? at[static_cast<size_t>(r) * side + c] : -1;
    };
    auto classOf = [](uint32_t r, uint32_t c, bool horizontal) -> uint8_t {
        const uint32_t line = horizontal ? r : c;
        if (line % 16 == 0) {
            return 0;
        }
        if (line % 4 == 0) {
            return static_cast<uint8_t>(2 + line % 8 / 4);
        }
        return static_cast<uint8_t>(4 + (r + c) % 3);
    };
    // Classes 0 to 3 count as main roads, and just when the settings ask for open ones.
    const auto mainRoad = [&settings](uint8_t networkClass) {
        return settings.openMainRoads && networkClass <= 3;
    };
    // A link that only open main roads have takes no seeded draw (drawn false), so that the
    // links after it come out as in the plain network.
    auto addLink = [&](uint32_t a, uint32_t b, uint8_t networkClass, uint32_t extra,
                       bool drawn = true) {
        // The routing tiles hold a link only when its ends lie in the same or neighbouring
        // tiles, one of them at most one column and one row forward of the other.
        const auto dx = static_cast<int32_t>(net.nodes[b].tile >> 16) -
                        static_cast<int32_t>(net.nodes[a].tile >> 16);
        const auto dy = static_cast<int32_t>(net.nodes[b].tile & 0xFFFF) -
                        static_cast<int32_t>(net.nodes[a].tile & 0xFFFF);
        // The product is -1 where one tile lies a column forward and a row back of the other.
        // ForwardCode has no code for that in either direction, so BuildRoutingFiles could not
        // store the link. Returning here takes no draw, and callers can tell a refusal by the
        // unchanged edge count.
        if (dx < -1 || dx > 1 || dy < -1 || dy > 1 || dx * dy == -1) {
            return;
        }
        GeneratedEdge edge;
        // The category comes from the node numbers instead of a draw, and the access, flag and
        // restriction fields keep their defaults.
        if (!drawn) {
            edge.from = a;
            edge.to = b;
            edge.networkClass = networkClass;
            edge.category = static_cast<uint8_t>((a + b) % 8);
            edge.length = StraightMetres(net.nodes[a], net.nodes[b]) + extra;
            net.edges.push_back(edge);
            return;
        }
        // Half of the links run against the grid direction, so that both orders of the end tiles
        // reach BuildRoutingFiles.
        const bool flip = random.Chance(500);
        edge.from = flip ? b : a;
        edge.to = flip ? a : b;
        edge.networkClass = networkClass;
        edge.category = static_cast<uint8_t>(random.Below(8));
        edge.length = StraightMetres(net.nodes[a], net.nodes[b]) + extra + random.Below(21);
        if (random.Chance(100)) {
            // The same value, 1 or 2, goes into bits 12-13 and bits 14-15, giving 0x5000 or
            // 0xA000. BuildRoutingFiles reads the lower pair as the car blocking and the upper
            // pair as the truck blocking.
            const uint16_t oneWay = static_cast<uint16_t>(1 + random.Below(2));
            edge.accessWord = static_cast<uint16_t>(oneWay << 12 | oneWay << 14);
        }
        // Replaces a one-way value set just before. The second chance is drawn when the first
        // fails, so a link gets bits from one of the two lists at most.
        if (random.Chance(20)) {
            edge.accessWord = static_cast<uint16_t>(3U << 12 | 3U << 14);
            const uint8_t opened[] = {0x02, 0x04, 0x20, 0x00};
            edge.restrictionBits = opened[random.Below(4)];
        } else if (random.Chance(30)) {
            const uint8_t closures[] = {0x08, 0x10, 0x40, 0x01};
            edge.restrictionBits = closures[random.Below(4)];
        }
        if (random.Chance(10)) {
            edge.flagWord |= 0x8000;
        }
        // Clears what was drawn above instead of skipping the draws, so that the sequence is the
        // same with and without open main roads. Moving this test before the draws would change
        // every later link.
        if (mainRoad(networkClass)) {
            edge.accessWord = 0;
            edge.restrictionBits = 0;
            edge.flagWord = static_cast<uint16_t>(edge.flagWord & ~0x8000U);
        }
        if (random.Chance(300)) {
            edge.flagWord |= 0x0800;
        }
        // The class is tested first, so links of classes 0 to 3 take no draw here. The number of
        // draws therefore depends on the class, which is the same for both settings of
        // openMainRoads.
        if (networkClass >= 4 && random.Chance(100)) {
            edge.flagWord |= 0x2000;
        }
        if (networkClass <= 1 && random.Chance(200)) {
            edge.flagWord |= 0x1000;
        }
        net.edges.push_back(edge);
    };
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < side; ++c) {
            const int64_t a = nodeAt(r, c);
            if (a < 0) {
                continue;
            }
            const int64_t right = nodeAt(r, c + 1);
            // Links do not cross the border; teleporters and ferries do below.
            if (right >= 0 && c + 1 != border) {
                // Drawn before the main road test, so that a link added in spite of a failed draw
                // uses up exactly as much of the sequence as one left out.
                const bool drawn = random.Chance(920);
                if (drawn || mainRoad(classOf(r, c, true))) {
                    addLink(static_cast<uint32_t>(a), static_cast<uint32_t>(right),
                            classOf(r, c, true), 0, drawn);
                }
            }
            const int64_t up = nodeAt(r + 1, c);
            if (up >= 0) {
                const bool drawn = random.Chance(920);
                if (drawn || mainRoad(classOf(r, c, false))) {
                    addLink(static_cast<uint32_t>(a), static_cast<uint32_t>(up),
                            classOf(r, c, false), 0, drawn);
                }
            }
            // Long winding links beside corridors: 2047 m and more between neighbours.
            if (r % 16 == 0 && c % 8 == 1 && right >= 0 && c + 1 != border) {
                // Runs between the same two nodes as the ordinary link of the row, so a pair of
                // nodes can have two edges. An edge is identified by its number, not by its ends.
                addLink(static_cast<uint32_t>(a), static_cast<uint32_t>(right), 0, 2047);
            }
        }
    }
    // Connections: ferries and piggy-backs inside a country, teleporters across the border.
    struct Crossing {
        // An index and not a pointer, because the edge vector still grows after the crossing is
        // noted.
        uint32_t edge;
        uint32_t row;
    };
    std::vector<Crossing> crossings;
    // Takes rows 1, 8, 15 and so on. Stopping one row early keeps row r + 1 on the grid for the
    // ferry's far end.
    for (uint32_t r = 1; r + 1 < rows; r += 7) {
        const int64_t west = nodeAt(r, border - 1);
        const int64_t east = nodeAt(r, border);
        if (west >= 0 && east >= 0) {
            GeneratedEdge teleporter;
            teleporter.from = static_cast<uint32_t>(west);
            teleporter.to = static_cast<uint32_t>(east);
            teleporter.kind = edgekind::Teleporter;
            crossings.push_back({static_cast<uint32_t>(net.edges.size()), r});
            net.edges.push_back(teleporter);
        }
        const int64_t a = nodeAt(r, 1);
        // Holds the far end to the western columns on a narrow grid: with a side of 4 the border
        // is 2, and column 1 is taken instead of 3.
        const int64_t b = nodeAt(r + 1, std::min<uint32_t>(3, border - 1));
        if (a >= 0 && b >= 0 && a != b) {
            GeneratedEdge ferry;
            ferry.from = static_cast<uint32_t>(a);
            ferry.to = static_cast<uint32_t>(b);
            // The step of 7 changes parity each time, so the two kinds alternate: a ferry in row
            // 1, a piggy-back in row 8, a ferry in row 15.
            ferry.kind = r % 2 == 0 ? edgekind::PiggyBack : edgekind::Ferry;
            ferry.duration = 300 + random.Below(3600);
            // Three in ten connections get length 0, so that readers also meet one without a
            // distance.
            ferry.length = random.Chance(300)
                               ? 0
                               : StraightMetres(net.nodes[ferry.from], net.nodes[ferry.to]) +
                                     random.Below(500);
            ferry.accessWord = random.Chance(100) ? static_cast<uint16_t>(3U << 12) : 0;
            net.edges.push_back(ferry);
        }
    }
    // Turn bans at some nodes with at least three links.
    std::vector<std::vector<uint32_t>> incident(net.nodes.size());
    // Lists each link at both of its ends. Connections are left out, since a ban names its two
    // links by their place among the node's link references.
    for (uint32_t e = 0; e < net.edges.size(); ++e) {
        if (net.edges[e].kind == edgekind::Link) {
            incident[net.edges[e].from].push_back(e);
            incident[net.edges[e].to].push_back(e);
        }
    }
    const uint8_t exemptions[] = {0x00, 0x01, 0x02, 0x04, 0x08};
    for (uint32_t n = 0; n < net.nodes.size(); ++n) {
        // Nodes with fewer than three links take no draw. Of the others about 3 per cent get a
        // ban, one at most per node.
        if (incident[n].size() >= 3 && random.Chance(30)) {
            const uint32_t from =
                incident[n][random.Below(static_cast<uint32_t>(incident[n].size()))];
            uint32_t to = incident[n][random.Below(static_cast<uint32_t>(incident[n].size()))];
            // Moves on to the next link of the node, wrapping at the end: with four links and
            // "from" the last, "to" becomes the first. With three links or more the two always
            // differ.
            if (to == from) {
                to = incident[n][(std::find(incident[n].begin(), incident[n].end(), from) -
                                  incident[n].begin() + 1) %
                                 incident[n].size()];
            }
            net.bans.push_back({n, from, to, exemptions[random.Below(5)]});
        }
    }
    if (settings.teleporterEnds == TeleporterEnds::Twins) {
        // The twins come last and draw nothing, so that every other node, edge and ban is the
        // same as with the teleporters across one grid step.
        for (const Crossing& crossing : crossings) {
            // This reference is valid until the edge vector grows, so the teleporter's new end is
            // set before addLink is called below.
            GeneratedEdge& teleporter = net.edges[crossing.edge];
            // The twin keeps the western node's position and tile, so that the teleporter now
            // joins two nodes at one point. Only its country changes, and with it the index, which
            // continues the eastern country's count in that tile.
            GeneratedNode twin = net.nodes[teleporter.from];
            twin.country = settings.eastCountry;
            twin.index = perTile[{twin.country, twin.tile}]++;
            const auto twinNumber = static_cast<uint32_t>(net.nodes.size());
            net.nodes.push_back(twin);
            teleporter.to = twinNumber;
            // The twin's link to the first east column, or to a node beside it where the
            // routing tiles cannot hold the link (its tile one column east and one row south).
            for (const uint32_t row : {crossing.row, crossing.row + 1, crossing.row - 1}) {
                // The crossing's own row is tried first, then the row above, then the one below.
                // Crossings start at row 1, so the last of these does not wrap.
                const int64_t east = nodeAt(row, border);
                const size_t before = net.edges.size();
                if (east >= 0) {
                    addLink(twinNumber, static_cast<uint32_t>(east),
                            classOf(crossing.row, border, true), 0, false);
                }
                // A grown edge list means that addLink took the link; without this test a twin
                // could get up to three.
                if (net.edges.size() != before) {
                    break;
                }
            }
        }
    }
    return net;
}

// One line per record: N for nodes, E for edges, B for bans, each kind in vector order, so that
// equal networks give equal text. Green zones, toll flags and tile level bits are not part of it.
std::string GeneratedNetwork::EdgeListText() const {
    std::string text;
    text.reserve(nodes.size() * 40 + edges.size() * 60);
    char line[160];
    for (size_t i = 0; i < nodes.size(); ++i) {
        const GeneratedNode& n = nodes[i];
        const int written = std::snprintf(line, sizeof(line), "N %zu %u %u %u %d %d\n", i,
                                          static_cast<unsigned>(n.country), n.tile,
                                          static_cast<unsigned>(n.index), n.x, n.y);
        text.append(line, static_cast<size_t>(written));
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        const GeneratedEdge& e = edges[i];
        const GeneratedNode& a = nodes[e.from];
        const GeneratedNode& b = nodes[e.to];
        // Ends are written as country:tile:index, the way the routing files address a node, while
        // the B lines below use plain node and edge numbers.
        const int written = std::snprintf(
            line, sizeof(line), "E %zu %u:%u:%u %u:%u:%u %u %u %u %u %u %u %u %u\n", i,
            static_cast<unsigned>(a.country), a.tile, static_cast<unsigned>(a.index),
            static_cast<unsigned>(b.country), b.tile, static_cast<unsigned>(b.index),
            static_cast<unsigned>(e.kind), static_cast<unsigned>(e.networkClass),
            static_cast<unsigned>(e.category), e.length, static_cast<unsigned>(e.accessWord),
            static_cast<unsigned>(e.flagWord), static_cast<unsigned>(e.restrictionBits),
            e.duration);
        text.append(line, static_cast<size_t>(written));
    }
    for (const GeneratedTurnBan& ban : bans) {
        const int written =
            std::snprintf(line, sizeof(line), "B %u %u %u %u\n", ban.node, ban.fromEdge, ban.toEdge,
                          static_cast<unsigned>(ban.exemptions));
        text.append(line, static_cast<size_t>(written));
    }
    return text;
}

namespace {

// The tile offset code of tile b relative to tile a when b lies at most one step forward.
bool ForwardCode(uint32_t a, uint32_t b, uint8_t& code) {
    // From tile (5, 7), tile (6, 8) gives kStepXY. Tile (4, 7) gives false, but succeeds with the
    // arguments swapped, which is how BuildRoutingFiles handles it. Tile (6, 6) fails both ways.
    // On false the code is left untouched.
    const auto dx = static_cast<int32_t>(b >> 16) - static_cast<int32_t>(a >> 16);
    const auto dy = static_cast<int32_t>(b & 0xFFFF) - static_cast<int32_t>(a & 0xFFFF);
    if (dx == 0 && dy == 0) {
        code = kSameTile;
    } else if (dx == 1 && dy == 0) {
        code = kStepX;
    } else if (dx == 1 && dy == 1) {
        code = kStepXY;
    } else if (dx == 0 && dy == 1) {
        code = kStepY;
    } else {
        return false;
    }
    return true;
}

// The tile was derived from the same coordinates, so each offset lies between 0 and 253 and fits
// its byte.
NetPosition PositionOf(const GeneratedNode& node) {
    return NetPosition{
        static_cast<uint8_t>(node.x - static_cast<int32_t>(node.tile >> 16) * 254),
        static_cast<uint8_t>(node.y - static_cast<int32_t>(node.tile & 0xFFFF) * 254), 0};
}

// The two records of one tile are filled in step: their nodes must come in the same order, and the
// description needs one value for each link of the network record.
struct TileRecords {
    NetworkRecord network;
    DescriptionRecord description;
};

} // namespace

// Nodes are laid down first, since links, bans and connections address them by index; then come
// the edges, the bans, and one file per country in ascending code. "stored" is overwritten with an
// entry per edge: the tile and place of its link, or for a connection the tile of its starting end
// and its place among that tile's records. An edge that could not be stored keeps the default
// entry.
std::vector<GeneratedCountryFile> BuildRoutingFiles(const GeneratedNetwork& network,
                                                    std::vector<StoredEdge>& stored) {
    std::map<uint16_t, std::map<uint32_t, TileRecords>> countries;
    for (const GeneratedNode& node : network.nodes) {
        TileRecords& tile = countries[node.country][node.tile];
        if (const auto bits = network.tileLevelBits.find({node.country, node.tile});
            bits != network.tileLevelBits.end()) {
            tile.network.levelBits = bits->second;
        }
        // Appending in network order puts each node at the place its index names. A network whose
        // nodes were reordered without new indices would have its references attached to the wrong
        // nodes.
        tile.network.nodes.emplace_back();
        tile.description.nodes.push_back(PositionOf(node));
    }
    stored.assign(network.edges.size(), StoredEdge{});
    // The position of each link in the reference lists of its two end nodes, for the bans.
    std::map<std::pair<uint32_t, uint32_t>, uint8_t> positions;
    // Connection records per tile in insertion order, to find their positions after the
    // writer's stable sort by start node.
    std::map<std::pair<uint16_t, uint32_t>, std::vector<std::pair<uint16_t, int64_t>>> free;
    // Kept apart from the free ones because a position is counted within its own group, each
    // starting at 0.
    std::map<std::pair<uint16_t, uint32_t>, std::vector<std::pair<uint16_t, int64_t>>> charged;
    for (size_t e = 0; e < network.edges.size(); ++e) {
        const GeneratedEdge& edge = network.edges[e];
        const GeneratedNode& a = network.nodes[edge.from];
        const GeneratedNode& b = network.nodes[edge.to];
        if (edge.kind == edgekind::Link) {
            uint8_t code = 0;
            NetworkLink link;
            link.nodeA = a.index;
            link.nodeB = b.index;
            uint32_t home = a.tile;
            // The link is stored in the tile from which the other end lies forward, and the other
            // end carries the step code. With a in column 7874 and b in column 7875 of one row,
            // home is a's tile and stepB is kStepX; with the ends exchanged, home is b's tile and
            // stepA gets the code.
            if (ForwardCode(a.tile, b.tile, code)) {
                link.stepB = code;
            } else if (ForwardCode(b.tile, a.tile, code)) {
                home = b.tile;
                link.stepA = code;
            } else {
                continue; // the generator makes no such link
            }
            link.carBlocking = static_cast<uint8_t>((edge.accessWord >> 12) & 3);
            link.truckBlocking = static_cast<uint8_t>((edge.accessWord >> 14) & 3);
            link.networkClass = edge.networkClass;
            link.speedClass = edge.category;
            link.length = edge.length;
            link.urban = (edge.flagWord & 0x0800) != 0;
            link.ramp = (edge.flagWord & 0x1000) != 0;
            link.residentsOnly = (edge.flagWord & 0x2000) != 0;
            link.keepsLevel = (edge.flagWord & 0x4000) != 0;
            link.refused = (edge.flagWord & 0x8000) != 0;
            if (edge.restrictionBits != 0) {
                link.routingFlags = edge.restrictionBits;
            }
            link.greenZone = edge.greenZone;
            if (edge.tollFlags) {
                link.toll = true;
                link.tollFlags = edge.tollFlags;
            }
            // A link goes into the country of its first end, so both ends must be of one country;
            // the generator crosses the border with teleporters alone. The reference survives the
            // lookups below, as map entries do not move when others are added.
            TileRecords& tile = countries[a.country][home];
            const auto index = static_cast<uint16_t>(tile.network.links.size());
            tile.network.links.push_back(link);
            auto& fromReferences = countries[a.country][a.tile].network.nodes[a.index].references;
            // The count before the push is the link's position at this node. It has to stay below
            // 16, as a ban keeps it in half a byte.
            positions[{edge.from, static_cast<uint32_t>(e)}] =
                static_cast<uint8_t>(fromReferences.size());
            fromReferences.push_back(LinkReference(index, link.stepA));
            auto& toReferences = countries[b.country][b.tile].network.nodes[b.index].references;
            positions[{edge.to, static_cast<uint32_t>(e)}] =
                static_cast<uint8_t>(toReferences.size());
            toReferences.push_back(LinkReference(index, link.stepB));
            stored[e] = StoredEdge{home, index};
            continue;
        }
        const bool isCharged = edge.kind != edgekind::Teleporter;
        // A connection is recorded twice, once in the tile of each end and pointing to the other.
        // The outward record carries the edge number as its owner and the return record -1, so
        // "stored" names the outward one.
        auto record = [&](const GeneratedNode& from, const GeneratedNode& to, int64_t owner) {
            Teleporter t;
            t.startNode = from.index;
            // Takes all four access bits at once: 3 << 12 becomes 3.
            t.codes = static_cast<uint8_t>(edge.accessWord >> 12);
            t.endA = PositionOf(from);
            t.endB = PositionOf(to);
            t.tileB = to.tile;
            t.countryB = to.country;
            t.charged = isCharged;
            if (isCharged) {
                t.value1 = edge.duration;
                t.value1High = edge.kind == edgekind::PiggyBack ? 1 : 0;
                t.value2 = edge.length;
            }
            // The record and its entry in the matching list are added together; the sort below can
            // find the record's final place just as long as both keep the same order.
            countries[from.country][from.tile].network.teleporters.push_back(t);
            (isCharged ? charged : free)[{from.country, from.tile}].push_back({from.index, owner});
        };
        record(a, b, static_cast<int64_t>(e));
        record(b, a, -1);
    }
    // A ban names its entering link (low nibble) and its leaving link (high nibble) by their
    // positions at the node; the exemption bits go into the ban's flag byte.
    for (const GeneratedTurnBan& ban : network.bans) {
        const auto from = positions.find({ban.node, ban.fromEdge});
        const auto to = positions.find({ban.node, ban.toEdge});
        // A ban is dropped when one of its edges has no reference at the node, as for a link that
        // was skipped above.
        if (from == positions.end() || to == positions.end()) {
            continue;
        }
        const GeneratedNode& node = network.nodes[ban.node];
        countries[node.country][node.tile].network.nodes[node.index].bannedTurns.push_back(
            BannedTurn{from->second, to->second, ban.exemptions});
    }
    for (auto* lists : {&free, &charged}) {
        for (auto& [key, list] : *lists) {
            // Has to order exactly as the writer does. Records with start nodes 3, 1, 3 and owners
            // 5, -1, 9 become 1, 3, 3, so edge 5 is stored at place 1 and edge 9 at place 2.
            std::stable_sort(list.begin(), list.end(),
                             [](const auto& x, const auto& y) { return x.first < y.first; });
            for (size_t k = 0; k < list.size(); ++k) {
                if (list[k].second >= 0) {
                    stored[static_cast<size_t>(list[k].second)] =
                        StoredEdge{key.second, static_cast<uint16_t>(k)};
                }
            }
        }
    }
    std::vector<GeneratedCountryFile> files;
    for (auto& [code, tiles] : countries) {
        RtgFileLayout layout;
        layout.categories = 1;
        CommonMetaValues meta;
        meta.dataSetId = code;
        // Starts at the highest value so that the first tile's column and row replace it.
        meta.left = 0xFFFF;
        meta.bottom = 0xFFFF;
        for (const auto& [number, records] : tiles) {
            const auto column = static_cast<uint16_t>(number >> 16);
            const auto row = static_cast<uint16_t>(number & 0xFFFF);
            meta.left = std::min(meta.left, column);
            meta.right = std::max(meta.right, column);
            meta.bottom = std::min(meta.bottom, row);
            meta.top = std::max(meta.top, row);
        }
        // Every tile of the rectangle is present (empty where no node lies), so that the
        // tile-link steps between neighbours always find their tile.
        for (uint16_t column = meta.left; column <= meta.right; ++column) {
            for (uint16_t row = meta.bottom; row <= meta.top; ++row) {
                tiles[TileNumber(column, row)];
            }
        }
        // Collected after the rectangle is filled, so that the empty tiles count too. The map
        // hands the numbers out in ascending order, column by column, which the binary search
        // below needs.
        std::vector<uint32_t> numbers;
        for (const auto& entry : tiles) {
            numbers.push_back(entry.first);
        }
        auto position = [&numbers](uint32_t number) -> int64_t {
            const auto it = std::lower_bound(numbers.begin(), numbers.end(), number);
            return it != numbers.end() && *it == number ? it - numbers.begin() : -1;
        };
        // Adding 0x10000 to a tile number moves one column on in the same row. The tile link holds
        // how far away those neighbours are in the sorted list: in a rectangle three rows high
        // both distances are 3, and 0 stands for no neighbour at the first and last column.
        for (auto& [number, records] : tiles) {
            const int64_t here = position(number);
            const int64_t next = position(number + 0x10000U);
            const int64_t previous = position(number - 0x10000U);
            RtgTile tile;
            tile.tile = number;
            tile.link = TileLinkValue(static_cast<uint16_t>(previous >= 0 ? here - previous : 0),
                                      static_cast<uint16_t>(next >= 0 ? next - here : 0));
            const std::vector<uint8_t> networkBytes = BuildNetworkRecord(records.network);
            // Every link has its four link flags in the description record, all clear.
            records.description.linkValues.assign(records.network.links.size(), 0);
            const std::vector<uint8_t> descriptionBytes =
                BuildDescriptionRecord(records.description);
            tile.record = std::string(networkBytes.begin(), networkBytes.end());
            tile.description = std::string(descriptionBytes.begin(), descriptionBytes.end());
            layout.tiles.push_back(std::move(tile));
        }
        GeneratedCountryFile file;
        file.code = code;
        file.sections = BuildRtgSections(layout);
        // Set after BuildRtgSections, whose result would otherwise replace it.
        file.sections[17] = BuildCommonMetaInfo(meta);
        files.push_back(std::move(file));
    }
    return files;
}

} // namespace fixtures
