// Town records read from the map's city records: a small map with a town, a part of it and a
// second town in another tile.

#include "kernel/layers/builtin/TownFromMapData.h"
#include "kernel/layers/builtin/StreetEdges.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/access/ObjectHandle.h"
#include "kernel/geoaccess/cursors/GeoRecordCursors.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "testing/TempTree.h"
#include "testing/builders/MapFixtureBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using namespace builtinlayers;

// "Wedding" is a part of "Berlin" and has no postcode of its own; "Dorf" lies in another tile.
const char* const kSketch = R"sketch(
map:
  a-----b-----c---------------------g                e-f
        |
        d
ways:
  abc "Hauptstraße" class=local hn=1-99,2-98 town=Berlin
  bd  "Seestraße" class=local town=Wedding
  cg  "Landstraße" class=primary town=Berlin
  ef  "Dorfweg" class=local town=Dorf
countries:
  49 "Germany" deu columns=0-59
towns:
  "Berlin" country=49 state="Berlin" district="Mitte" postcodes=10115,10117 at=b
  "Wedding" country=49 within="Berlin" at=d
  "Dorf" country=49 state="Brandenburg" postcodes=14467 at=e
junctions:
  "Kreuz Ost (3)" at=g
)sketch";

// A city's record number: its main record number << 16 | its sub-record number.
constexpr int32_t kWedding = 1 << 16;

class TownFromMapData : public ::testing::Test {
protected:
    void SetUp() override {
        m_manager = std::make_unique<CDataAccessManager_Impl>(
            WideString::FromUtf8((m_tree.Root() + "/none.ini").c_str()));
        mapfixture::BuildMap(m_sketch, m_tree.Root(), *m_manager->GetFileCache());
        m_source = std::make_unique<GeoAccessSource>(m_manager.get());
        m_source->Open(WideString::FromUtf8((m_tree.Root() + "/deu").c_str()));
        ASSERT_TRUE(m_source->IsOpen());
        m_sources = {m_source.get()};
    }
    void TearDown() override {
        m_source.reset();
        m_manager.reset();
    }

    POINT Grid(char node) const {
        const auto [x, y] = mapfixture::GridPosition(m_sketch, *m_sketch.FindNode(node));
        return POINT{x, y};
    }
    POINT Mercator(char node) const {
        const POINT at = Grid(node);
        return POINT{coord::ScaleToMercatorOrigin(at.x), coord::ScaleToMercatorOrigin(at.y)};
    }
    uint32_t TileOf(char node) const {
        const POINT at = Grid(node);
        return static_cast<uint32_t>(at.x / 254) << 16 | static_cast<uint32_t>(at.y / 254);
    }
    // The first point object of a tile.
    static int64_t MakeHandle(uint32_t tile, uint16_t dataSet) {
        return static_cast<int64_t>(MakeObjectHandle(tile, 0, dataSet, -1));
    }

    // The town record of every city of the map, by its name.
    std::vector<TownRecord> AllTowns() {
        std::vector<TownRecord> towns;
        CityRecordCursor cursor(m_source.get());
        for (int32_t step = cursor.SelectTileRange(0, 0xFFFF, 0xFFFF, 0);
             step == 0 && !cursor.IsAtEnd(); step = cursor.MoveNext()) {
            TownRecord record;
            EXPECT_TRUE(FillTownRecord(record, cursor, m_sources, m_source.get()));
            towns.push_back(record);
        }
        return towns;
    }

    const mapfixture::Sketch m_sketch = mapfixture::ParseSketch(kSketch);
    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<GeoAccessSource> m_source;
    MapSources m_sources;
};

// The city records in walk order: Berlin without postcode, with 10115, with 10117; Wedding;
// Dorf without postcode, with 14467.
TEST_F(TownFromMapData, ACityWithAParentIsAPartOfTheParentsTown) {
    const std::vector<TownRecord> towns = AllTowns();
    ASSERT_EQ(towns.size(), 6U);
    const TownRecord& wedding = towns[3];
    EXPECT_EQ(wedding.m_town.View(), u"Berlin");
    EXPECT_EQ(wedding.m_district.View(), u"Wedding");
    // Berlin, in Wedding's tile with its state region, is a main city and part of no other.
    EXPECT_EQ(towns[0].m_town.View(), u"Berlin");
    EXPECT_TRUE(towns[0].m_district.View().empty());
    const POINT at = Grid('d');
    EXPECT_EQ(wedding.m_x, coord::ScaleToMercatorOrigin(at.x));
    EXPECT_EQ(wedding.m_y, coord::ScaleToMercatorOrigin(at.y));
    EXPECT_EQ(static_cast<uint64_t>(wedding.m_handle), uint64_t{kWedding} << 32 | TileOf('d'));
    // Every town from map data: found there, a street "@", no search flags.
    for (const TownRecord& town : towns) {
        EXPECT_EQ(town.m_street.View(), u"@");
        EXPECT_EQ(town.m_flags, -1);
        EXPECT_EQ(town.m_category, 3);
        EXPECT_TRUE(town.m_houseNumber.View().empty());
    }
}

TEST_F(TownFromMapData, AFallbackPostcodeIsMarkedInTheTownFlags) {
    const std::vector<TownRecord> towns = AllTowns();
    ASSERT_EQ(towns.size(), 6U);
    struct Case {
        size_t row;
        const char16_t* postcode;
        int32_t flags;
    };
    for (const Case& c : {Case{0, u"10115", 1}, Case{1, u"10115", 0}, Case{2, u"10117", 0},
                          Case{4, u"14467", 1}, Case{5, u"14467", 0}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(towns[c.row].m_postcode.View(), c.postcode);
        EXPECT_EQ(towns[c.row].m_postcodeCopy.View(), c.postcode);
        EXPECT_EQ(towns[c.row].m_valueA, c.flags);
    }
}

TEST_F(TownFromMapData, ATownIsFoundByItsIdInTheFirstSourceThatHasIt) {
    TownRecord town;
    ASSERT_TRUE(FindTownById(town, TileOf('d'), kWedding, {nullptr, m_source.get()}));
    EXPECT_EQ(town.m_district.View(), u"Wedding");
    EXPECT_EQ(town.m_town.View(), u"Berlin");

    TownRecord none;
    EXPECT_FALSE(FindTownById(none, TileOf('d'), 7 << 16, m_sources));
    EXPECT_FALSE(FindTownById(none, TileOf('g'), 0, m_sources));
    EXPECT_FALSE(FindTownById(none, TileOf('d'), kWedding, {}));
}

TEST_F(TownFromMapData, TheTownOfAMapObjectIsTheCityOfItsTileThatAgreesBest) {
    CDataAccess* level1 = m_source->GetDataAccess();
    ASSERT_NE(level1, nullptr);
    const auto dataSet = static_cast<uint16_t>(level1->GetMetaInfo().GetDataSetId());
    CGeoSearch search(&level1, 1);

    // Dorf's town point: same data set, same position and name.
    TownRecord town;
    ASSERT_TRUE(FindTownForObject(town, search, MakeHandle(TileOf('e'), dataSet), m_sources));
    // A main city: the town is its own name, no district.
    EXPECT_EQ(town.m_town.View(), u"Dorf");
    EXPECT_TRUE(town.m_district.View().empty());
    EXPECT_EQ(town.m_postcode.View(), u"14467");

    // The junction point's tile holds no city; no sources; no object.
    TownRecord none;
    EXPECT_FALSE(FindTownForObject(none, search, MakeHandle(TileOf('g'), dataSet), m_sources));
    EXPECT_FALSE(FindTownForObject(none, search, MakeHandle(TileOf('e'), dataSet), {}));
    EXPECT_FALSE(FindTownForObject(none, search, 0, m_sources));
}

// Street lines carry their way's first node as reference position: Hauptstraße a, Landstraße c
// (from c across two tile borders to g).
TEST_F(TownFromMapData, StreetEdgesAtAPositionAreOneKeyPerStreetChain) {
    const int32_t dataSet = m_source->GetDataAccess()->GetMetaInfo().GetDataSetId();
    std::vector<uint64_t> keys{42};
    std::vector<uint32_t> visited;
    // Hauptstraße is cut at b, where Seestraße leaves it: two lines of one tile, two chains.
    ASSERT_TRUE(CollectStreetEdges(Mercator('a'), dataSet, keys, m_sources, &visited));
    ASSERT_EQ(keys.size(), 2U);
    EXPECT_NE(keys[0], keys[1]);
    for (const uint64_t key : keys) {
        EXPECT_EQ(static_cast<uint32_t>(key >> 32), TileOf('a'));
    }
    EXPECT_EQ(visited.front(), TileOf('a'));

    // Landstraße is one line per tile, cut at the tile borders: one chain whose lines are
    // found again in the next tiles, reported once.
    visited.clear();
    ASSERT_TRUE(CollectStreetEdges(Mercator('c'), dataSet, keys, m_sources, &visited));
    EXPECT_EQ(keys.size(), 1U);
    EXPECT_NE(std::find(visited.begin(), visited.end(), TileOf('g')), visited.end());
}

TEST_F(TownFromMapData, NoStreetEdgesWithoutALineAtExactlyThePosition) {
    const int32_t dataSet = m_source->GetDataAccess()->GetMetaInfo().GetDataSetId();
    std::vector<uint64_t> keys{42};
    std::vector<uint32_t> visited;
    // d ends Seestraße, but no street starts there: only d's tile is walked.
    EXPECT_FALSE(CollectStreetEdges(Mercator('d'), dataSet, keys, m_sources, &visited));
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(visited, std::vector<uint32_t>{TileOf('d')});

    // A data set of no source: the map data are not read.
    visited.clear();
    ASSERT_FALSE(m_source->IsAccessed());
    EXPECT_FALSE(CollectStreetEdges(Mercator('a'), dataSet + 1, keys, m_sources, &visited));
    EXPECT_TRUE(visited.empty());
    EXPECT_FALSE(m_source->IsAccessed());
}

} // namespace
