// Rectangle, category and map-level queries of the town and street layers on a map whose objects
// all lie in its last row of tiles. The map's extent names the origins of its outer tiles, so a
// layer whose whole-map rectangle stopped there would find nothing in those tiles once a CATEGORY
// or MAPLEVEL condition joins the query.

#include "common/variant/VariantArray.h"
#include "kernel/layers/builtin/LocatingEngineRecordset.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownModel.h"
#include "testing/LayerMapFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

// One row of tiles, two columns: "Dorf" at a in the first, "Weiler" at d in the last.
const char* const kEdgeSketch = R"(
map:
  a-----b
  |
  c-------------------d
ways:
  ab "Kurzer Weg" class=local
  ac "Querweg" class=residential
  cd "Langer Weg" class=local
countries:
  49 "Germany" deu columns=0-39
towns:
  "Dorf" country=49 state="Land" postcodes=12345 at=a
  "Weiler" country=49 state="Land" postcodes=12346 at=d class=3
)";

std::u16string Where(const std::u16string& query) {
    return query.substr(query.find(u"RECTANGLE"));
}

class EdgeTileQuery : public ::testing::Test {
protected:
    // The address search is installed as the kernel module installs it on load: the town
    // layer's predicates need its engine.
    void SetUp() override {
        InstallAddressSearch(true);
        ASSERT_EQ(CreateComInstance<CTownModel>(nullptr, IID_IGeoConnection, m_towns.PutVoid()),
                  S_OK);
        ASSERT_EQ(CreateComInstance<CStreetModel>(nullptr, IID_IGeoConnection, m_streets.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_map.Open(*m_towns.Get()), S_OK);
        ASSERT_EQ(m_map.Open(*m_streets.Get()), S_OK);
    }
    void TearDown() override { InstallAddressSearch(false); }

    template <class Record>
    std::vector<std::string> Names(IGeoConnection& connection, const std::u16string& query) {
        const ExtBSTR text(query.c_str());
        ComPtr<IGeoRecordset> rows;
        EXPECT_EQ(connection.Execute(text.Get(), nullptr, -1, rows.ReleaseAndGetAddressOf()), S_OK)
            << ErrorText();
        std::vector<std::string> names;
        if (!rows) {
            return names;
        }
        for (const Record& record : Rows<Record>(*rows.Get())) {
            names.push_back(Name(record));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static std::string Name(const TownRecord& town) {
        return Narrow(std::u16string(town.m_town.View()));
    }
    static std::string Name(const StreetRecord& street) {
        return street.m_name.substr(0, street.m_name.find('\\'));
    }

    LayerMap m_map{kEdgeSketch, "ad"};
    ComPtr<IGeoConnection> m_towns;
    ComPtr<IGeoConnection> m_streets;
};

TEST_F(EdgeTileQuery, TownsOfTheLastTileRowAreFoundByRectangleCategoryAndMapLevel) {
    const std::u16string aroundA = LayerMap::Around({m_map.nodes[0]});
    const std::u16string aroundD = LayerMap::Around({m_map.nodes[1]});
    const std::vector<std::string> dorf{"Dorf"};
    const std::vector<std::string> weiler{"Weiler"};
    const std::vector<std::string> both{"Dorf", "Weiler"};
    struct Case {
        std::u16string query;
        std::vector<std::string> towns;
    };
    const Case cases[] = {
        {aroundA, dorf},
        {u"SELECT * WHERE CATEGORY IN (0,255) AND " + Where(aroundA), dorf},
        {u"SELECT * WHERE " + Where(aroundD) + u" AND CATEGORY IN (0,255)", weiler},
        {u"SELECT * WHERE CATEGORY IN (0,255) AND " + Where(aroundA) + u" AND MAPLEVEL IS 0", dorf},
        {u"SELECT * WHERE " + Where(aroundD) + u" AND MAPLEVEL IS 1", weiler},
        {u"SELECT * WHERE MAPLEVEL IS 1", both},
        {u"SELECT * WHERE CATEGORY IN (0,255)", both},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Names<TownRecord>(*m_towns.Get(), c.query), c.towns) << Narrow(c.query);
    }
}

TEST_F(EdgeTileQuery, StreetsOfTheLastTileRowAreFoundByRectangleCategoryAndMapLevel) {
    const std::u16string aroundD = LayerMap::Around({m_map.nodes[1]});
    const std::vector<std::string> lastOnly{"Langer Weg"};
    for (const std::u16string& query :
         {aroundD,
          u"SELECT * WHERE CATEGORY IN (1,255) AND " + Where(aroundD) + u" AND MAPLEVEL IS 0",
          u"SELECT * WHERE " + Where(aroundD) + u" AND MAPLEVEL IS 1"}) {
        EXPECT_EQ(Names<StreetRecord>(*m_streets.Get(), query), lastOnly) << Narrow(query);
    }
    const std::vector<std::string> all{"Kurzer Weg", "Langer Weg", "Querweg"};
    EXPECT_EQ(Names<StreetRecord>(*m_streets.Get(), u"SELECT * WHERE CATEGORY IN (0,255)"), all);
}

// The layers' own rectangle search (four corners in boundary order) asks with the category and
// map-level conditions: it finds the object of the last tile, and nothing in an empty corner.
TEST_F(EdgeTileQuery, TheLayerRectangleSearchFindsTheObjectsOfTheLastTile) {
    const POINT d = m_map.nodes[1];
    const auto columns = [](IGeoConnection& connection, POINT at) -> LONG {
        ComPtr<ILayerGeoSearch> search;
        EXPECT_EQ(connection.QueryInterface(IID_ILayerGeoSearch, search.PutVoid()), S_OK);
        POINT corners[] = {{at.x - 20, at.y + 20},
                           {at.x + 20, at.y + 20},
                           {at.x + 20, at.y - 20},
                           {at.x - 20, at.y - 20}};
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = search->PolygonSearch(corners, 4, &result);
        LONG found = -1;
        if (hr == S_OK) {
            const VariantArray table(result);
            EXPECT_EQ(table.Rows(), 2);
            found = table.Columns();
        }
        VariantClear(&result);
        return found;
    };
    EXPECT_EQ(columns(*m_towns.Get(), d), 1);
    EXPECT_EQ(columns(*m_streets.Get(), d), 1);
    // Between the two roads, away from every town: no hit (the search answers no table).
    const POINT empty{d.x - 200, d.y + 20};
    EXPECT_LE(columns(*m_towns.Get(), empty), 0);
}

} // namespace
