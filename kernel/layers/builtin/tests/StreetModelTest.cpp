// The street model over a map written by the map fixture builder: its interfaces, its
// recordsets' searches on the map data and the segment end points of a real segment.

#include "kernel/layers/builtin/StreetModel.h"

#include "common/variant/VariantArray.h"
#include "kernel/layers/builtin/SelectedSegments.h"
#include "testing/LayerMapFixture.h"
#include "testing/SelectionServerInProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace builtinlayers;
using namespace layermap;

// Throws instead of returning nothing, which gtest reports as a failure of the running test. The
// reference points into the caller's vector, so that vector has to outlive it.
const StreetRecord& Named(const std::vector<StreetRecord>& streets, const std::string& name) {
    const auto found = std::find_if(streets.begin(), streets.end(),
                                    [&](const StreetRecord& s) { return s.m_name == name; });
    if (found == streets.end()) {
        throw std::runtime_error("no street " + name);
    }
    return *found;
}

// The model and the connection are two interfaces of one object. Opening the map through the
// connection therefore also gives the data to the searches reached through the model.
class StreetModelMap : public ::testing::Test {
protected:
    void SetUp() override {
        m_nodes = m_map.nodes;
        // A failed ASSERT in SetUp keeps the test body from running, so the tests can use both
        // pointers without checking them.
        ASSERT_EQ(CreateComInstance<CStreetModel>(nullptr, IID_IStreetModel, m_model.PutVoid()),
                  S_OK);
        ASSERT_EQ(m_model->QueryInterface(IID_IGeoConnection, m_connection.PutVoid()), S_OK);
        ASSERT_EQ(m_map.Open(*m_connection.Get()), S_OK);
    }
    void TearDown() override {
        // Both pointers hold the same object, so both have to be cleared for it to be released
        // before the fixture's map goes.
        m_connection = nullptr;
        m_model = nullptr;
    }

    // A failed query is reported with its error text, but the function still returns, possibly
    // with an empty pointer; callers check the recordset before reading rows.
    ComPtr<IGeoRecordset> Execute(const std::u16string& query) {
        ComPtr<IGeoRecordset> recordset;
        const ExtBSTR text(query.c_str());
        EXPECT_EQ(
            m_connection->Execute(text.Get(), nullptr, -1, recordset.ReleaseAndGetAddressOf()),
            S_OK)
            << ErrorText();
        return recordset;
    }
    LayerMap m_map;
    std::vector<POINT> m_nodes; // a, b, c in map units
    ComPtr<IStreetModel> m_model;
    ComPtr<IGeoConnection> m_connection;
};

TEST_F(StreetModelMap, ARectangleFindsEveryStreetJoinedFromItsPieces) {
    ComPtr<IGeoRecordset> rows = Execute(LayerMap::Around({m_nodes[0], m_nodes[1], m_nodes[2]}));
    ASSERT_TRUE(rows);
    const std::vector<StreetRecord> streets = Rows<StreetRecord>(*rows);
    ASSERT_EQ(streets.size(), 2U);
    // The expected names include a trailing backslash, so a search without it would throw.
    const StreetRecord& longWay = Named(streets, "Langer Weg\\");
    // Two pieces joined head to head: a, the cut point at the tile border, b.
    ASSERT_EQ(longWay.m_points.size(), 3U);
    // The joined street may run from a to b or the other way. If the first point has a's x, b is
    // expected at the end, otherwise at the front; the cut point is in the middle either way.
    const bool forward = longWay.m_points.front().x == m_nodes[0].x;
    EXPECT_EQ((forward ? longWay.m_points.back() : longWay.m_points.front()).x, m_nodes[1].x);
    // The cut point has a's y, so splitting at the tile border must not move the line up or down.
    EXPECT_EQ(longWay.m_points[1].y, m_nodes[0].y);
    EXPECT_TRUE(longWay.HasHouseNumbers());
    EXPECT_EQ(longWay.m_countryCode, 49);
    const StreetRecord& shortWay = Named(streets, "Kurzer Weg\\");
    EXPECT_EQ(shortWay.m_points.size(), 2U);
    EXPECT_EQ(shortWay.m_roadClass, 5); // residential
}

TEST_F(StreetModelMap, TheNearestStreetOfAPointAndTheEndPointsOfItsSegment) {
    // Slightly off node c, so the search has to find the street by distance and not by an exact
    // hit.
    const POINT nearC{m_nodes[2].x + 3, m_nodes[2].y + 5};
    ComPtr<IGeoRecordset> rows = Execute(u"SELECT * WHERE POINT IS (" + Decimal(nearC.x) + u"," +
                                         Decimal(nearC.y) + u") RADIUS IS 1 NUMELEMENTS IN (1, 1)");
    ASSERT_TRUE(rows);
    const std::vector<StreetRecord> streets = Rows<StreetRecord>(*rows);
    ASSERT_EQ(streets.size(), 1U);
    EXPECT_EQ(streets[0].m_name, "Kurzer Weg\\");

    ComPtr<ISegmentProvider> segments;
    ASSERT_EQ(m_model->QueryInterface(IID_ISegmentProvider, segments.PutVoid()), S_OK);
    POINT from{};
    POINT to{};
    // A 64-bit handle travels as two signed halves. Handle 8589934590, for example, gives high 1
    // and low -2; the low half is negative whenever its top bit is set.
    const auto high = static_cast<LONG>(streets[0].m_handle >> 32);
    const auto low = static_cast<LONG>(streets[0].m_handle & 0xFFFFFFFF);
    ASSERT_EQ(segments->GetSegmentCoordinates(high, low, &from, &to), S_OK) << ErrorText();
    // The direction of the segment is not fixed, so nodes a and c are looked for at either end.
    const std::vector<POINT> ends = {from, to};
    for (const POINT& node : {m_nodes[0], m_nodes[2]}) {
        EXPECT_TRUE(std::any_of(ends.begin(), ends.end(),
                                [&](const POINT& p) { return p.x == node.x && p.y == node.y; }));
    }
    // A handle that names no segment.
    EXPECT_EQ(segments->GetSegmentCoordinates(high, low + (1 << 22) * 100, &from, &to),
              E_INVALIDARG);
    EXPECT_EQ(ErrorText(), "Invalid SegmentID");
}

TEST_F(StreetModelMap, TheLayerSearchesRunOnTheQueryEngine) {
    ComPtr<ILayerCommando> commando;
    ASSERT_EQ(m_model->QueryInterface(IID_ILayerCommando, commando.PutVoid()), S_OK);
    const POINT& a = m_nodes[0];
    const POINT& b = m_nodes[1];
    const POINT& c = m_nodes[2];
    VARIANT result;
    // One variant takes the results of three searches. It is cleared after each, so that the array
    // of one search is freed before the next is stored.
    VariantInit(&result);
    // A rectangle around the three nodes: both streets, as the two-field table.
    POINT box[4] = {
        {a.x - 10, a.y + 10}, {b.x + 10, a.y + 10}, {b.x + 10, c.y - 10}, {a.x - 10, c.y - 10}};
    // The box leaves 10 units around the nodes. Its upper side is a.y + 10 and its lower side c.y
    // - 10, so y grows upwards and c lies below a.
    ASSERT_EQ(commando->PolygonSearch(box, 4, &result), S_OK);
    {
        // The block ends the life of the table before the variant it was built from is cleared.
        // The later searches do the same.
        const VariantArray table(result);
        EXPECT_EQ(table.Rows(), 2);
        EXPECT_EQ(table.Columns(), 2);
    }
    VariantClear(&result);
    // A cut line across the short street only.
    POINT cut[2] = {{a.x - 50, (a.y + c.y) / 2}, {a.x + 50, (a.y + c.y) / 2}};
    // The line runs halfway between the heights of a and c, 50 units to each side of a. The long
    // street lies at a's height and is not touched.
    ASSERT_EQ(commando->IntersectionSearch(cut, 2, &result), S_OK);
    LONG high = 0;
    LONG low = 0;
    {
        const VariantArray table(result);
        // The first index is the field and the second the hit: three fields and one column for the
        // one street crossed. Fields 0 and 1 hold the halves of its handle.
        ASSERT_EQ(table.Rows(), 3);
        ASSERT_EQ(table.Columns(), 1);
        high = table.GetAt(0, 0).lVal;
        low = table.GetAt(1, 0).lVal;
    }
    VariantClear(&result);
    BSTR name = nullptr;
    // Turns the handle halves back into a name, which shows that they belong to the short street.
    // They are used again for the nearest search below.
    ASSERT_EQ(commando->GetDescription(high, low, 0, &name), S_OK);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(Narrow(std::u16string(name, SysStringLen(name))), "Kurzer Weg\\");
    SysFreeString(name);
    // The nearest street of a point beside c.
    ASSERT_EQ(commando->NearestSearch(POINT{c.x + 3, c.y}, 1, &result), S_OK);
    {
        const VariantArray table(result);
        ASSERT_EQ(table.Rows(), 4);
        // More than one street may be answered, so only the first column is checked; it has to be
        // the nearest one.
        ASSERT_GE(table.Columns(), 1);
        EXPECT_EQ(table.GetAt(1, 0).lVal, low);
        // The point lies 3 units to the side of c, which is the 3 expected here.
        EXPECT_EQ(table.GetAt(2, 0).lVal, 3);
    }
    VariantClear(&result);
}

TEST_F(StreetModelMap, SelectedSegmentsAreReadOnceForTheSameSelection) {
    ComPtr<IGeoRecordset> all = Execute(LayerMap::Around({m_nodes[0], m_nodes[1], m_nodes[2]}));
    const std::vector<StreetRecord> streets = Rows<StreetRecord>(*all);
    ASSERT_EQ(streets.size(), 2U);
    // Has to exist before the handle set is created by class id. Declared before the handles, it
    // is also destroyed after them.
    testing_fakes::SelectionServerInProcess selection;
    ComPtr<IHandleSet2> handles;
    ASSERT_EQ(CoCreateInstance(CLSID_HandleSet, nullptr, CLSCTX_INPROC_SERVER, IID_IHandleSet2,
                               handles.PutVoid()),
              S_OK);
    for (const StreetRecord& street : streets) {
        // The low half goes in as unsigned here, while GetSegmentCoordinates and GetDescription
        // are given it signed; the bits are the same.
        handles->AddHandleEx(static_cast<LONG>(street.m_handle >> 32),
                             static_cast<ULONG>(street.m_handle & 0xFFFFFFFF));
    }
    ComPtr<IGeoRecordset> recordset = Execute(u"");
    ASSERT_TRUE(recordset);
    SelectedSegments cache;
    ASSERT_EQ(cache.Load(*handles.Get(), *recordset.Get()), S_OK);
    ASSERT_EQ(cache.Count(), 2U);
    int32_t count = 0;
    // Starts as true so that the check in the loop proves Get has written it.
    bool reversed = true;
    int16_t category = 0;
    size_t largest = 0;
    for (size_t i = 0; i < cache.Count(); ++i) {
        const POINT* points = cache.Get(i, count, reversed, category);
        ASSERT_NE(points, nullptr);
        // The order of the segments in the cache is not assumed, so the largest count is collected
        // over both. It is 3 for the long street: a, the cut point and b.
        largest = std::max(largest, static_cast<size_t>(count));
        EXPECT_FALSE(reversed);
    }
    EXPECT_EQ(largest, 3U);
    EXPECT_EQ(cache.LargestPointCount(), 3U);
    // Two segments have the indexes 0 and 1. An index past the end gives a null pointer, which
    // callers can use as the end of the list.
    EXPECT_EQ(cache.Get(2, count, reversed, category), nullptr);
    // The same selection again: nothing is read (a closed recordset would fail the read).
    recordset->Close();
    ASSERT_EQ(cache.Load(*handles.Get(), *recordset.Get()), S_OK);
    EXPECT_EQ(cache.Count(), 2U);
    // An empty selection empties the list.
    handles->Clear();
    // The recordset is still closed, so an empty selection must also be handled without reading.
    ASSERT_EQ(cache.Load(*handles.Get(), *recordset.Get()), S_OK);
    EXPECT_EQ(cache.Count(), 0U);
}

} // namespace
