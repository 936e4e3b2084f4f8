#include "testing/builders/RegionMap.h"

#include "common/text/WideString.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/RtgMapData.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

using mapfixture::RegionSize;

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(SketchNodeKeys, ReadBackEveryWidthAndRefuseKeysOutOfRange) {
    const std::vector<uint32_t> keys = {'a', 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x1FFFFF};
    std::string nodes;
    for (const uint32_t key : keys) {
        mapfixture::AppendSketchNode(nodes, key);
    }
    EXPECT_EQ(mapfixture::SketchNodeKeys(nodes), keys);
    // A drawn sketch's letters stand for themselves.
    EXPECT_EQ(mapfixture::SketchNodeKeys("abc"), (std::vector<uint32_t>{'a', 'b', 'c'}));
    std::string bad;
    EXPECT_THROW(mapfixture::AppendSketchNode(bad, 0), std::invalid_argument);
    EXPECT_THROW(mapfixture::AppendSketchNode(bad, 0x200000), std::invalid_argument);
    EXPECT_THROW(mapfixture::SketchNodeKeys(nodes.substr(0, nodes.size() - 1)),
                 std::invalid_argument);
}

// The small region as the tests use it: two countries, the capital's named streets with house
// numbers on both sides, a dozen towns and a hundred villages, the whole network open as the
// routing map data set, every built node where the builder says it is, and the border crossed.
TEST(RegionMap, SmallRegionOpensAsTheRoutingMapDataSetAndIsTheSameOnEveryRun) {
    ScratchFolder folder("regionmap");
    const mapfixture::WrittenRegion written =
        mapfixture::WriteRegionMap(folder.Path(), 1, RegionSize::Small);
    const mapfixture::Region& region = written.region;
    ASSERT_EQ(written.map.countries.size(), 2U);
    EXPECT_EQ(region.towns.size(), 113U);
    EXPECT_EQ(region.towns.front().name, region.capital);
    EXPECT_GT(region.capitalStreets.size(), 100U);
    std::set<std::string> names;
    for (const mapfixture::RegionStreet& street : region.capitalStreets) {
        names.insert(street.name);
        EXPECT_GT(street.lastLeft, 1U);
        EXPECT_EQ(street.lastRight, street.lastLeft + 1);
    }
    EXPECT_EQ(names.size(), region.capitalStreets.size()) << "a street name given twice";
    for (const char* layer : mapfixture::kRegionMapLayers) {
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/" + layer + "/vel.rtg")) << layer;
    }
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/Town.twn/Street.N.nam"));
    EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/map.ini"));
    for (int level = 1; level <= 5; ++level) {
        EXPECT_TRUE(std::filesystem::exists(folder.Path() + "/f_rgn.lv" + std::to_string(level)));
    }

    CDataAccessManager_Impl manager(WideString::FromUtf8((folder.Path() + "/none.ini").c_str()));
    RtgMapData data(2);
    ASSERT_EQ(data.Open(&manager, WideString::FromUtf8(folder.Path().c_str())), 0);
    ASSERT_EQ(data.CountryCount(), 2);
    size_t nodes = 0;
    for (const mapfixture::BuiltCountry& country : written.map.countries) {
        SCOPED_TRACE(country.base);
        ASSERT_NE(data.FindCountryIndex(country.code), 65535);
        for (const mapfixture::BuiltNode& node : country.nodes) {
            const POINT at =
                data.GetNodeGridPosition(CUniqueID(country.code, node.tile, node.index));
            ASSERT_EQ(std::make_pair(int32_t{at.x}, int32_t{at.y}), std::make_pair(node.x, node.y));
        }
        nodes += country.nodes.size();
    }
    EXPECT_GT(nodes, 2000U);
    // The roads that cross the border meet in nodes of both countries, joined by teleporters.
    const auto& [west, east] = std::pair(written.map.countries[0], written.map.countries[1]);
    std::set<std::pair<int32_t, int32_t>> westNodes;
    for (const mapfixture::BuiltNode& node : west.nodes) {
        westNodes.emplace(node.x, node.y);
    }
    int border = 0;
    for (const mapfixture::BuiltNode& node : east.nodes) {
        border += westNodes.contains({node.x, node.y}) ? 1 : 0;
    }
    EXPECT_GE(border, 2);
    EXPECT_EQ(data.Close(), 0);

    // The same seed writes the same bytes; another seed another region.
    ScratchFolder again("regionmap");
    mapfixture::WriteRegionMap(again.Path(), 1, RegionSize::Small);
    for (const char* file : {"vel.rtg", "vel.lv1", "vel.gcd", "osk.rtg", "Town.twn/Street.N.nam"}) {
        EXPECT_EQ(Bytes(folder.Path() + "/" + file), Bytes(again.Path() + "/" + file)) << file;
    }
    const mapfixture::Region other = mapfixture::GenerateRegion(2, RegionSize::Small);
    EXPECT_NE(other.capitalStreets.front().name, region.capitalStreets.front().name);
}

// The pieces that the roads of classes 0 to k fall into, for k from the motorways to the
// secondary roads (the ferry is not a road).
std::vector<size_t> PiecesUpToClass(const mapfixture::Sketch& sketch) {
    std::vector<size_t> pieces;
    for (int k = 0; k <= static_cast<int>(mapfixture::RoadClass::Secondary); ++k) {
        std::unordered_map<uint32_t, uint32_t> parent;
        const auto root = [&parent](uint32_t key) {
            uint32_t r = key;
            while (parent.at(r) != r) {
                r = parent.at(r);
            }
            while (parent.at(key) != r) {
                key = std::exchange(parent.at(key), r);
            }
            return r;
        };
        for (const mapfixture::SketchWay& way : sketch.ways) {
            if (static_cast<int>(way.roadClass) > k) {
                continue;
            }
            const std::vector<uint32_t> keys = mapfixture::SketchNodeKeys(way.nodes);
            for (const uint32_t key : keys) {
                parent.emplace(key, key);
            }
            for (size_t i = 1; i < keys.size(); ++i) {
                parent.at(root(keys[i])) = root(keys[0]);
            }
        }
        std::set<uint32_t> roots;
        for (const auto& [key, up] : parent) {
            roots.insert(root(key));
        }
        pieces.push_back(roots.size());
    }
    return pieces;
}

// The road hierarchy of a real country, which the routing's levelling relies on far from both
// ends of a route: the motorway, the motorway with the trunk roads, and so on down to the
// secondary roads, each one network across both countries (through the towns and villages and
// round the capital), while the capital's streets keep their class.
TEST(RegionMap, EachRoadClassWithTheClassesAboveItIsOneNetwork) {
    for (const RegionSize size : {RegionSize::Small, RegionSize::Country}) {
        SCOPED_TRACE(size == RegionSize::Small ? "small" : "country");
        const mapfixture::Region region = mapfixture::GenerateRegion(1, size);
        EXPECT_EQ(PiecesUpToClass(region.sketch), (std::vector<size_t>{1, 1, 1, 1}))
            << "pieces of the network of classes 0 to k, k = 0 to 3";
        std::set<std::string> streets;
        for (const mapfixture::RegionStreet& street : region.capitalStreets) {
            streets.insert(street.name);
        }
        for (const mapfixture::SketchWay& way : region.sketch.ways) {
            if (way.town == region.capital && streets.contains(way.name)) {
                EXPECT_EQ(way.roadClass, mapfixture::RoadClass::Local) << way.name;
            }
        }
    }
}

// Where a road crosses the river (its course through the river's pieces, tile by tile), that
// stretch of the road is a bridge, and a bridge is nothing more: no bridge lies beside the
// water. The motorway has one tunnel, a short one.
TEST(RegionMap, RoadsCrossTheRiverOnBridgesAndTheMotorwayHasOneShortTunnel) {
    using Cell = std::pair<int64_t, int64_t>;
    const auto side = [](const Cell& p, const Cell& q, const Cell& r) {
        const int64_t cross = (q.first - p.first) * (r.second - p.second) -
                              (q.second - p.second) * (r.first - p.first);
        return (cross > 0) - (cross < 0);
    };
    const auto meet = [&side](const Cell& a, const Cell& b, const Cell& c, const Cell& d) {
        return side(a, b, c) * side(a, b, d) <= 0 && side(c, d, a) * side(c, d, b) <= 0 &&
               (side(a, b, c) != 0 || side(a, b, d) != 0);
    };
    for (const RegionSize size : {RegionSize::Small, RegionSize::Country}) {
        SCOPED_TRACE(size == RegionSize::Small ? "small" : "country");
        const mapfixture::Region region = mapfixture::GenerateRegion(1, size);
        std::unordered_map<uint32_t, Cell> cells;
        for (const mapfixture::SketchNode& node : region.sketch.nodes) {
            cells.emplace(mapfixture::SketchNodeKey(node), Cell{node.column, node.row});
        }
        std::vector<Cell> river;
        for (const mapfixture::SketchArea& area : region.sketch.areas) {
            if (area.kind == "river") {
                for (const uint32_t key : mapfixture::SketchNodeKeys(area.nodes)) {
                    river.push_back(cells.at(key));
                }
            }
        }
        ASSERT_GT(river.size(), 20U);
        const auto crosses = [&](const Cell& a, const Cell& b) {
            for (size_t i = 0; i + 1 < river.size(); ++i) {
                if (meet(a, b, river[i], river[i + 1])) {
                    return true;
                }
            }
            return false;
        };
        size_t bridges = 0;
        size_t tunnels = 0;
        for (const mapfixture::SketchWay& way : region.sketch.ways) {
            if (way.roadClass == mapfixture::RoadClass::Ferry) {
                continue;
            }
            const std::vector<uint32_t> keys = mapfixture::SketchNodeKeys(way.nodes);
            for (size_t i = 0; i + 1 < keys.size(); ++i) {
                const Cell& a = cells.at(keys[i]);
                const Cell& b = cells.at(keys[i + 1]);
                ASSERT_EQ(crosses(a, b), way.bridge)
                    << way.name << " from " << a.first << "," << a.second << " to " << b.first
                    << "," << b.second;
            }
            bridges += way.bridge ? 1 : 0;
            if (way.tunnel) {
                ++tunnels;
                EXPECT_EQ(way.roadClass, mapfixture::RoadClass::Motorway);
                ASSERT_EQ(keys.size(), 2U);
                const double metres =
                    double(std::abs(cells.at(keys[1]).first - cells.at(keys[0]).first)) *
                    mapfixture::kColumnUnits * mapfixture::kRegionMapOptions.lengthScale;
                EXPECT_GT(metres, 500.0);
                EXPECT_LT(metres, 2000.0);
            }
        }
        EXPECT_GE(bridges, 3U) << "the motorway and the roads between the places";
        EXPECT_EQ(tunnels, 1U);
    }
}

// The country size holds about a million routing nodes: its sketch's nodes and the cuts at the
// tile borders.
TEST(RegionMap, CountrySizeHasTheNodesOfACountry) {
    const mapfixture::Region region = mapfixture::GenerateRegion(1, RegionSize::Country);
    EXPECT_GT(region.sketch.nodes.size(), 500000U);
    EXPECT_GT(region.capitalStreets.size(), 2000U);
}

} // namespace
