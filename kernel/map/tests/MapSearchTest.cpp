// The map-wide searches over prepared layer answers: the result table, the layers that
// contribute, duplicate hits in a nearest search, the coordinate conversion per layer of the
// map model's searches and the choice of layer views of the map view's searches.

#include "kernel/map/MapSearch.h"

#include "common/variant/VariantArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "testing/ErrorInfoReader.h"
#include "testing/PrivateRegistry.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/doubles/RecordingGeoRecordset.h"
#include "testing/doubles/SearchLayerFakes.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using namespace testing_fakes;
using fixtures::ObjectId;

// Owns one VARIANT and clears it at the end of the scope, which frees a result table on each way
// out of a test, failed assertions included. It cannot be copied because two copies would clear
// the same contents twice.
class Variant {
public:
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT v;
};

// Record k of a search result: its layer model, its handles and the distances.
struct Record {
    // Borrowed and used for comparing identities; the tests hold their own references to the
    // layers.
    IUnknown* layer = nullptr;
    // Pairs of high and low part. The low part is unsigned, so ids from 0x80000000 upwards compare
    // as they are meant.
    std::vector<std::pair<LONG, ULONG>> handles;
    // Runs parallel to the handles, entry by entry, and stays empty for results with two fields.
    std::vector<LONG> distances;
};

// In the result table the rows are fields and the columns are records: field 0 holds the layer
// model, field 1 its handle set and field 2, in nearest searches, a nested array of distances. The
// caller says how many fields it expects, 2 or 3.
std::vector<Record> Records(VARIANT& result, int32_t fields) {
    VariantArray table(result);
    EXPECT_EQ(table.Rows(), fields);
    std::vector<Record> records;
    for (int32_t k = 0; k < table.Columns(); ++k) {
        Record record;
        record.layer = table.GetAt(0, k).punkVal;
        ComPtr<IHandleSet2> set;
        table.GetAt(1, k).punkVal->QueryInterface(IID_IHandleSet2, set.PutVoid());
        LONG count = 0;
        set->get_Count(&count);
        // Handle sets count from 1, so the last index is count itself, while the distance array
        // below starts at 0.
        for (LONG j = 1; j <= count; ++j) {
            LONG high = 0;
            ULONG low = 0;
            set->GetHandleEx(j, &high, &low);
            record.handles.emplace_back(high, low);
        }
        if (fields == 3) {
            VARIANT distances = table.GetAt(2, k);
            const VariantArray list(distances);
            for (int32_t j = 0; j < list.Rows(); ++j) {
                record.distances.push_back(list.GetAt(j).lVal);
            }
        }
        records.push_back(record);
    }
    return records;
}

// The commando under test is tied to a fake map model, and tests add layers to that model
// afterwards, so the layers are looked up at search time. The recording transform stands in for
// the real one and logs each conversion.
class MapCommandoTest : public ::testing::Test {
protected:
    ComPtr<SearchLayerModel> AddLayer(ECoordFormat format = cfMERCATOR) {
        auto layer = MakeComObject<SearchLayerModel>(format);
        // The map keeps its own reference, so a test may drop the returned pointer and the layer
        // still takes part in the searches.
        m_map->layers.emplace_back(static_cast<ILayerModel*>(layer.Get()));
        return layer;
    }
    // The list of calls is static and shared by all tests, so entries of an earlier one would
    // spoil the counts.
    void SetUp() override { RecordingTransform::calls().clear(); }

    SelectionServerInProcess m_selection;
    mapfakes::ClassRegistration m_enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    mapfakes::ClassRegistration m_transform{CLSID_Transform, &RecordingTransform::Create};
    ComPtr<SearchMapModel> m_map = MakeComObject<SearchMapModel>();
    // Built from *m_map, so it has to stay below m_map in the declaration order.
    maps::CMapCommando m_commando{*m_map->GetUnknown()};
};

// No hits is S_FALSE and not an error, and the result is still a table with the right number of
// fields and zero records. Callers can read it without a special case.
TEST_F(MapCommandoTest, NoHitsAnswerAnEmptyTable) {
    AddLayer()->searches.answer = S_FALSE;
    Variant result;
    POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    EXPECT_EQ(m_commando.PolygonSearch(cfMERCATOR, square, 4, &result.v), S_FALSE);
    EXPECT_TRUE(Records(result.v, 2).empty());
    Variant nearest;
    EXPECT_EQ(m_commando.NearestSearch(cfMERCATOR, POINT{}, 5, &nearest.v), S_FALSE);
    EXPECT_TRUE(Records(nearest.v, 3).empty());
    EXPECT_EQ(m_commando.TextSearch(0, nullptr, &result.v), E_NOTIMPL);
}

TEST_F(MapCommandoTest, LayersWithHitsGiveOneRecordEachInLayerOrder) {
    auto first = AddLayer();
    auto silent = AddLayer();
    auto second = AddLayer();
    // The layer reports {0, 1} twice; a handle set holds it once, in the place where it first
    // came.
    first->searches.SetTable(fixtures::IdTable({{0, 1}, {0, 2}, {0, 1}}));
    // A layer that fails is passed over: it gives no record and does not spoil the search, which
    // still answers S_OK for the other two.
    silent->searches.answer = E_FAIL;
    // The table carries the low part as a signed number, here -16. It has to come back as
    // 0xFFFFFFF0 and not as a negative value.
    second->searches.SetTable(fixtures::IdTable({{7, static_cast<int32_t>(0xFFFFFFF0)}}));
    Variant result;
    POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    ASSERT_EQ(m_commando.PolygonSearch(cfMERCATOR, square, 4, &result.v), S_OK);
    const auto records = Records(result.v, 2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].layer, static_cast<ILayerModel*>(first.Get()));
    EXPECT_EQ(records[0].handles, (std::vector<std::pair<LONG, ULONG>>{{0, 1}, {0, 2}}));
    EXPECT_EQ(records[1].layer, static_cast<ILayerModel*>(second.Get()));
    EXPECT_EQ(records[1].handles, (std::vector<std::pair<LONG, ULONG>>{{7, 0xFFFFFFF0}}));
}

TEST_F(MapCommandoTest, ANearestHitReportedTwiceKeepsItsLastDistance) {
    auto layer = AddLayer();
    // {0, 1} comes first with 50 and again with 30. It keeps its first place in the handle set and
    // takes the later distance, so the lists read {0, 1}, {0, 2} and 30, 20. A second entry would
    // push the two lists out of step.
    layer->searches.SetTable(fixtures::NearestTable({{{0, 1}, 50}, {{0, 2}, 20}, {{0, 1}, 30}}));
    Variant result;
    ASSERT_EQ(m_commando.NearestSearch(cfMERCATOR, POINT{3, 4}, 10, &result.v), S_OK);
    const auto records = Records(result.v, 3);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].handles, (std::vector<std::pair<LONG, ULONG>>{{0, 1}, {0, 2}}));
    EXPECT_EQ(records[0].distances, (std::vector<LONG>{30, 20}));
    // The limit on the number of hits is handed to the layer unchanged.
    EXPECT_EQ(layer->searches.maxResultsSeen, std::vector<LONG>{10});
    // The transform is called even though the search and the layer both use Mercator, once for the
    // layer and with one point.
    ASSERT_EQ(RecordingTransform::calls().size(), 1U);
    EXPECT_EQ(RecordingTransform::calls()[0].count, 1);
}

TEST_F(MapCommandoTest, EllipseCornersAreConvertedPerLayer) {
    auto mercator = AddLayer(cfMERCATOR);
    auto geographic = AddLayer(cfGEOMINSEK);
    Variant result;
    // The result code is not checked, since the layers are given no answer here and the points
    // they receive are what counts.
    m_commando.EllipseSearch(cfGEODECIMAL, RECT{1, 2, 3, 4}, &result.v);
    ASSERT_EQ(RecordingTransform::calls().size(), 2U);
    for (const auto& call : RecordingTransform::calls()) {
        EXPECT_EQ(call.from, cfGEODECIMAL);
        // A rectangle goes through the transform as two points, its two opposite corners, in one
        // call.
        EXPECT_EQ(call.count, 2);
    }
    // Each layer gets the caller's corners converted into its own format, as one rectangle.
    ASSERT_EQ(mercator->searches.pointsSeen.size(), 1U);
    // The fake transform makes the target format visible in x: 1 arrives as 3001 and 3 as 3003 in
    // the Mercator layer, while y is left alone.
    EXPECT_EQ(mercator->searches.pointsSeen[0][0].x, 3001);
    EXPECT_EQ(mercator->searches.pointsSeen[0][1].x, 3003);
    EXPECT_EQ(mercator->searches.pointsSeen[0][1].y, 4);
    // Has to start from the caller's 1 again. If the corners converted for the first layer were
    // converted once more, the result would not be 5001.
    EXPECT_EQ(geographic->searches.pointsSeen[0][0].x, 5001);
}

TEST_F(MapCommandoTest, PixelsAreRefusedBeforeAnyLayerIsAsked) {
    auto layer = AddLayer();
    Variant result;
    // The format is checked before the layers are walked, so neither a layer nor the transform
    // sees a pixel rectangle.
    EXPECT_EQ(m_commando.EllipseSearch(cfPIXEL, RECT{1, 2, 3, 4}, &result.v), E_INVALIDARG);
    EXPECT_TRUE(layer->searches.pointsSeen.empty());
    EXPECT_TRUE(RecordingTransform::calls().empty());
}

TEST_F(MapCommandoTest, FilteredAnswersCountWithTheirTwoHandleFields) {
    auto filtered = AddLayer();
    auto plain = AddLayer();
    // A filtered answer has a third field next to the two handle fields. Intersection and polygon
    // searches read the first two and ignore the rest, so both layers count.
    filtered->searches.SetTable(fixtures::FilteredTable({{0, 1}}));
    plain->searches.SetTable(fixtures::IdTable({{0, 2}}));
    POINT line[2] = {{0, 0}, {9, 9}};
    Variant cut;
    ASSERT_EQ(m_commando.IntersectionSearch(cfMERCATOR, line, 2, &cut.v), S_OK);
    auto records = Records(cut.v, 2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].layer, static_cast<ILayerModel*>(filtered.Get()));
    EXPECT_EQ(records[0].handles, (std::vector<std::pair<LONG, ULONG>>{{0, 1}}));
    EXPECT_EQ(records[1].layer, static_cast<ILayerModel*>(plain.Get()));
    // A free polygon of five corners is answered in the same filtered form.
    POINT pentagon[5] = {{0, 0}, {6, 0}, {8, 4}, {3, 8}, {-2, 4}};
    Variant polygon;
    ASSERT_EQ(m_commando.PolygonSearch(cfMERCATOR, pentagon, 5, &polygon.v), S_OK);
    EXPECT_EQ(Records(polygon.v, 2).size(), 2U);
    // The empty rectangle when nothing names a layer.
    Variant none;
    // Three fields and no records, so there is no layer to ask.
    none.v = fixtures::MakeTable({}, 3);
    RECT r{};
    ASSERT_EQ(m_commando.GetMinimalBoundingRect(none.v, &r), S_OK);
    // The answer is an inverted rectangle, left at the maximum and right at the minimum. It is the
    // neutral start value for a union, so a caller has to check for it before using the rectangle.
    EXPECT_EQ(r.left, INT32_MAX);
    EXPECT_EQ(r.top, INT32_MIN);
    EXPECT_EQ(r.right, INT32_MIN);
    EXPECT_EQ(r.bottom, INT32_MAX);
}

// A layer's handle cells in the types a recordset may deliver them in.
TEST_F(MapCommandoTest, HandleCellsAreReadAsIntegersAndRecordsWithoutOneAreSkipped) {
    auto layer = AddLayer();
    VARIANT table;
    VariantInit(&table);
    {
        // Two fields by five records, both counted from 0. The inner block ends the accessor's
        // life before the table is handed to the layer.
        VariantArray cells(table, 2, 0, 5, 0);
        auto put = [&](int32_t record, VARIANT high, VARIANT low) {
            cells.SetAt(high, 0, record);
            cells.SetAt(low, 1, record);
            // The cells come in by value and VARIANT has no destructor, so the strings among them
            // have to be freed here.
            VariantClear(&high);
            VariantClear(&low);
        };
        auto i2 = [](SHORT v) {
            VARIANT c;
            VariantInit(&c);
            c.vt = VT_I2;
            c.iVal = v;
            return c;
        };
        auto r8 = [](double v) {
            VARIANT c;
            VariantInit(&c);
            c.vt = VT_R8;
            c.dblVal = v;
            return c;
        };
        auto ui4 = [](ULONG v) {
            VARIANT c;
            VariantInit(&c);
            c.vt = VT_UI4;
            c.ulVal = v;
            return c;
        };
        auto text = [](const char16_t* v) {
            VARIANT c;
            VariantInit(&c);
            c.vt = VT_BSTR;
            c.bstrVal = SysAllocString(v);
            return c;
        };
        // The low part -2 is read as an unsigned 32-bit number, 0xFFFFFFFE, while the high part 3
        // keeps its sign.
        put(0, i2(3), i2(-2));
        put(1, r8(7.0), r8(123456.0));
        put(2, i2(1), ui4(0xFFFFFFF0));
        put(3, text(u"not a number"), i2(9)); // skipped
        // Text that holds a number is accepted and gives {42, 43}; just the record above, whose
        // text is no number, is left out.
        put(4, text(u"42"), text(u"43"));
    }
    layer->searches.SetTable(table);
    POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    Variant result;
    ASSERT_EQ(m_commando.PolygonSearch(cfMERCATOR, square, 4, &result.v), S_OK);
    const auto records = Records(result.v, 2);
    // All usable rows come from one layer and so end up in one record, with four handles out of
    // five rows.
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].handles, (std::vector<std::pair<LONG, ULONG>>{
                                      {3, 0xFFFFFFFE}, {7, 123456}, {1, 0xFFFFFFF0}, {42, 43}}));
}

// Stands apart from the fixture because that one brings a selection server with it.
TEST(MapCommandoWithoutSelectionServer, SearchesFailNamingTheMissingServer) {
    PrivateRegistry registry; // nothing registered
    // The other two classes are registered, so the handle set is the one thing the search cannot
    // create.
    mapfakes::ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    mapfakes::ClassRegistration transform{CLSID_Transform, &RecordingTransform::Create};
    auto map = MakeComObject<SearchMapModel>();
    auto layer = MakeComObject<SearchLayerModel>(cfMERCATOR);
    // The layer needs a hit, so that the search has something to put into a handle set.
    layer->searches.SetTable(fixtures::IdTable({{0, 1}}));
    map->layers.emplace_back(static_cast<ILayerModel*>(layer.Get()));
    maps::CMapCommando commando{*map->GetUnknown()};
    POINT square[4] = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
    Variant result;
    EXPECT_TRUE(FAILED(commando.PolygonSearch(cfMERCATOR, square, 4, &result.v)));
    // The HRESULT alone does not name the cause. The error text left for the thread has to mention
    // both the class and the server.
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_NE(error.description.find(u"Alertis.HandleSet"), std::u16string::npos);
    EXPECT_NE(error.description.find(u"selection server"), std::u16string::npos);
}

TEST_F(MapCommandoTest, CommandsGoToTheLayerOfTheObject) {
    auto a = AddLayer();
    auto b = AddLayer();
    // The bounding rectangle takes the smallest left and bottom and the largest right and top:
    // min(0, -3) = -3, max(10, 4) = 10, max(5, 2) = 5 and min(2, -8) = -8.
    a->rect = RECT{0, 10, 5, 2};
    b->rect = RECT{-3, 4, 2, -8};
    // Records (IDHIGH, IDLOW, layer model), one without a layer.
    Variant objects;
    {
        SAFEARRAYBOUND bounds[2] = {{3, 0}, {3, 0}};
        objects.v.vt = VT_ARRAY | VT_VARIANT;
        objects.v.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
        IUnknown* layers[3] = {static_cast<ILayerModel*>(a.Get()), nullptr,
                               static_cast<ILayerModel*>(b.Get())};
        for (LONG k = 0; k < 3; ++k) {
            VARIANT cell;
            VariantInit(&cell);
            cell.vt = VT_I4;
            cell.lVal = k;
            // The first index is the field and the second the record, the same layout as in the
            // search results.
            LONG at[2] = {0, k};
            SafeArrayPutElement(objects.v.parray, at, &cell);
            cell.lVal = 100 + k;
            at[0] = 1;
            SafeArrayPutElement(objects.v.parray, at, &cell);
            // Without a layer the third cell stays VT_EMPTY, and the record in the middle has to
            // be skipped without an error.
            if (layers[k] != nullptr) {
                // The cell just borrows the pointer and is not cleared afterwards;
                // SafeArrayPutElement adds the array's own reference.
                cell.vt = VT_UNKNOWN;
                cell.punkVal = layers[k];
                at[0] = 2;
                SafeArrayPutElement(objects.v.parray, at, &cell);
            }
        }
    }
    RECT r{};
    ASSERT_EQ(m_commando.GetMinimalBoundingRect(objects.v, &r), S_OK);
    EXPECT_EQ(r.left, -3);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.bottom, -8);
    // Layer b is asked for its own record alone, the one at index 2, with the high and low part
    // written there: 2 and 100 + 2.
    EXPECT_EQ(b->idsSeen, (std::vector<std::pair<LONG, LONG>>{{2, 102}}));
    Variant vector;
    // A one-dimensional array has no records, so it is refused and not taken for an empty table.
    vector.v.vt = VT_ARRAY | VT_VARIANT;
    vector.v.parray = SafeArrayCreateVector(VT_VARIANT, 0, 3);
    EXPECT_EQ(m_commando.GetMinimalBoundingRect(vector.v, &r), E_INVALIDARG);

    // The layer's failure is not passed on; a missing layer is.
    BSTR text = nullptr;
    EXPECT_EQ(m_commando.GetDescription(a.Get(), 0, 1, 0, &text), S_OK);
    SysFreeString(text);
    EXPECT_EQ(m_commando.GetDescription(nullptr, 0, 1, 0, &text), E_FAIL);
}

// The counterpart for a map view: the search is tied to the view and picks among its layer views
// by their state. No transform is registered, since these searches pass the points on as they are.
class MapGeoSearchTest : public ::testing::Test {
protected:
    ComPtr<SearchLayerView> AddView(int32_t state) {
        auto view = MakeComObject<SearchLayerView>(state);
        view->model = static_cast<ILayerModel*>(MakeComObject<SearchLayerModel>().Get());
        // The size is read before the view is added, so the first view answers with handle {0, 0},
        // the second with {0, 1} and so on, and each has a hit unless a test replaces the table.
        view->searches.SetTable(
            fixtures::IdTable({{0, static_cast<int32_t>(m_view->layerViews.size())}}));
        m_view->layerViews.emplace_back(static_cast<ILayerView*>(view.Get()));
        return view;
    }

    SelectionServerInProcess m_selection;
    mapfakes::ClassRegistration m_enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    ComPtr<mapfakes::StubMapView> m_view = MakeComObject<mapfakes::StubMapView>();
    maps::CMapGeoSearch m_search{*m_view->GetUnknown()};
};

TEST_F(MapGeoSearchTest, OnlyVisibleSelectableViewsAreSearched) {
    auto a = AddView(lsVISIBLE | lsSELECTABLE);
    // This view and the next lack one flag each, which shows that a view needs both to be
    // searched.
    auto hidden = AddView(lsSELECTABLE);
    auto fixed = AddView(lsVISIBLE);
    auto b = AddView(lsVISIBLE | lsSELECTABLE);
    // A three-field answer counts here.
    b->searches.SetTable(fixtures::FilteredTable({{0, 3}}));
    POINT triangle[3] = {{0, 0}, {9, 0}, {4, 9}};
    Variant result;
    ASSERT_EQ(m_search.PolygonSearch(triangle, 3, &result.v), S_OK);
    const auto records = Records(result.v, 2);
    ASSERT_EQ(records.size(), 2U);
    EXPECT_EQ(records[0].layer, a->model.Get());
    EXPECT_EQ(records[1].layer, b->model.Get());
    // Having no points seen means the view was not asked at all, not just that its answer was
    // dropped.
    EXPECT_TRUE(hidden->searches.pointsSeen.empty());
    EXPECT_TRUE(fixed->searches.pointsSeen.empty());
    // The caller's points arrive unchanged.
    EXPECT_EQ(a->searches.pointsSeen.at(0)[2].y, 9);
}

TEST_F(MapGeoSearchTest, TheExclusivelySelectableViewIsSearchedAlone) {
    auto a = AddView(lsVISIBLE | lsSELECTABLE);
    // Comes first in the order but is not visible, so it must neither be chosen nor stop the
    // search for a visible exclusive view.
    auto exclusiveHidden = AddView(lsEXCLUSIVESELECTABLE);
    auto exclusive = AddView(lsVISIBLE | lsEXCLUSIVESELECTABLE);
    auto b = AddView(lsVISIBLE | lsSELECTABLE);
    Variant result;
    ASSERT_EQ(m_search.EllipseSearch(RECT{0, 0, 9, 9}, &result.v), S_OK);
    const auto records = Records(result.v, 2);
    ASSERT_EQ(records.size(), 1U);
    // One visible exclusive view shuts out all the others, including the two that are visible and
    // selectable and would be searched otherwise.
    EXPECT_EQ(records[0].layer, exclusive->model.Get());
    EXPECT_TRUE(a->searches.pointsSeen.empty());
    EXPECT_TRUE(exclusiveHidden->searches.pointsSeen.empty());
    EXPECT_TRUE(b->searches.pointsSeen.empty());
}

// A nearest search takes only answers that carry the distances; its points go unchanged.
TEST_F(MapGeoSearchTest, ANearestSearchTakesOnlyAnswersWithDistances) {
    auto handlesOnly = AddView(lsVISIBLE | lsSELECTABLE); // two fields
    auto withDistances = AddView(lsVISIBLE | lsSELECTABLE);
    // {0, 4} is reported twice, so the last distance counts here as well: 50 gives way to 30, and
    // the lists stay parallel at two entries.
    withDistances->searches.SetTable(
        fixtures::NearestTable({{{0, 4}, 50}, {{0, 5}, 20}, {{0, 4}, 30}}));
    Variant result;
    ASSERT_EQ(m_search.NearestSearch(POINT{-7, 8}, 2, &result.v), S_OK);
    const auto records = Records(result.v, 3);
    ASSERT_EQ(records.size(), 1U);
    EXPECT_EQ(records[0].layer, withDistances->model.Get());
    EXPECT_EQ(records[0].handles, (std::vector<std::pair<LONG, ULONG>>{{0, 4}, {0, 5}}));
    EXPECT_EQ(records[0].distances, (std::vector<LONG>{30, 20}));
    EXPECT_EQ(withDistances->searches.maxResultsSeen, std::vector<LONG>{2});
    // The first view was asked like the other; its answer was left out afterwards because it has
    // no distances.
    ASSERT_EQ(handlesOnly->searches.pointsSeen.size(), 1U);
    EXPECT_EQ(handlesOnly->searches.pointsSeen[0].at(0).x, -7);
    EXPECT_EQ(handlesOnly->searches.pointsSeen[0].at(0).y, 8);
}

TEST_F(MapGeoSearchTest, NoHitsAnswerAnEmptyTable) {
    // An S_FALSE from the layer view outweighs the table that AddView has already given it.
    AddView(lsVISIBLE | lsSELECTABLE)->searches.answer = S_FALSE;
    Variant result;
    EXPECT_EQ(m_search.NearestSearch(POINT{}, 5, &result.v), S_FALSE);
    EXPECT_TRUE(Records(result.v, 3).empty());
}

} // namespace
