/*
 * Exercises CCorridorObject with scripted layers and recording progress sinks in place of real
 * ones. A test fills a layer's perRectangle with one list of finds per route point, scans, and
 * reads the answer back as plain rows. The fixture owns the answer, and the latitude transform
 * keeps its settings in static members, so both are put back around each test. After failures the
 * tests also look at the thread's error info, at the closing progress value and at whether the
 * object accepts settings again.
 */
#include "routing/lister/corridor/CorridorObject.h"

#include "common/variant/VariantArray.h"
#include "testing/ErrorInfoReader.h"
#include "testing/doubles/CorridorDoubles.h"
#include "testing/doubles/UnrulyEventSink.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace rtg {
namespace {

using corridortest::CorridorLayer;
using corridortest::Found;
using corridortest::ProgressSink;

struct Pt {
    int32_t x;
    int32_t y;
};

// The points array as the route lister passes it: [1..2][1..n].
VARIANT PointsArray(const std::vector<Pt>& points, int32_t rows = 2) {
    // The caller owns the returned array and clears it. Only rows 1 and 2 are filled, whatever
    // rows says, so 3 gives an array of the wrong shape with valid coordinates in it.
    VARIANT v;
    VariantInit(&v);
    VariantArray array(v, rows, 1, static_cast<int32_t>(points.size()), 1);
    VARIANT cell;
    VariantInit(&cell);
    // One cell serves for all values; a VT_I4 owns nothing, so it needs no clearing between them.
    cell.vt = VT_I4;
    for (size_t i = 0; i < points.size(); ++i) {
        cell.lVal = points[i].x;
        array.SetAt(cell, 1, static_cast<int32_t>(i) + 1);
        cell.lVal = points[i].y;
        array.SetAt(cell, 2, static_cast<int32_t>(i) + 1);
    }
    return v;
}

// One kept object of the answer: its six fields as text (numbers in decimal).
struct Row {
    int32_t distance;
    std::u16string text;
    int32_t x;
    int32_t y;
    // Columns 5 and 6 have no fixed meaning here, since the evaluation flag decides what they
    // hold.
    std::u16string field5;
    std::u16string field6;
};

// A cell that is no string and a null string both read as empty text, so a test cannot tell them
// apart.
std::u16string TextOf(const VARIANT& v) {
    return v.vt == VT_BSTR && v.bstrVal != nullptr ? std::u16string(v.bstrVal) : u"";
}

// The answer per point (index 0 for the first point).
std::vector<std::vector<Row>> Rows(VARIANT& answer) {
    std::vector<std::vector<Row>> result;
    VariantArray outer(answer);
    for (int32_t i = 0; i < outer.Rows(); ++i) {
        std::vector<Row> rows;
        VARIANT* element = outer.Element(outer.RowLowerBound() + i);
        // An empty element leaves an empty list, so the result keeps one entry per route point and
        // its index is the point's index.
        if (element != nullptr && element->vt == (VT_ARRAY | VT_VARIANT)) {
            VariantArray objects(*element);
            // The inner arrays are read from row 1 and column 1, while the outer one is read from
            // its own lower bound. Numbers are taken straight from lVal, so the cells must be
            // VT_I4.
            for (int32_t r = 1; r <= objects.Rows(); ++r) {
                rows.push_back({objects.GetAt(r, 1).lVal, TextOf(objects.GetAt(r, 2)),
                                objects.GetAt(r, 3).lVal, objects.GetAt(r, 4).lVal,
                                TextOf(objects.GetAt(r, 5)), TextOf(objects.GetAt(r, 6))});
            }
        }
        result.push_back(rows);
    }
    return result;
}

class CorridorObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These are static and outlive a test: without the reset, a latitude or failure text set
        // by one test would reach the next.
        corridortest::LatitudeTransform::latitude = 5000000;
        corridortest::LatitudeTransform::missing = nullptr;
        object = MakeComObject<CCorridorObject>();
        layerA = MakeComObject<CorridorLayer>();
        layerB = MakeComObject<CorridorLayer>();
        // Only layerB is renamed; layerA keeps the double's own names, which the tests see as
        // "Hotel layer" and "Hotels".
        layerB->name = u"Depots";
        layerB->visibleName = u"Depot layer";
        VariantInit(&answer);
    }
    void TearDown() override { VariantClear(&answer); }

    // Advises a recording sink at the object's progress point.
    ComPtr<ProgressSink> Advise() {
        // The cookie is dropped, so the sink stays advised for as long as the object keeps its
        // connections. The returned reference lets the test read what was recorded.
        ComPtr<ProgressSink> sink = MakeComObject<ProgressSink>();
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(object->FindConnectionPoint(IID_IProgressCtrl, point.ReleaseAndGetAddressOf()),
                  S_OK);
        DWORD cookie = 0;
        EXPECT_EQ(point->Advise(static_cast<IProgressCtrl*>(sink.Get()), &cookie), S_OK);
        return sink;
    }

    // The points are cleared here, the answer is not: a test that scans again after finds clears
    // it first, or the old array would be lost.
    HRESULT ScanPoints(const std::vector<Pt>& points) {
        VARIANT v = PointsArray(points);
        const HRESULT hr = object->Scan(v, &answer);
        VariantClear(&v);
        return hr;
    }

    // Declared first, so it is made before the object and the layers and destroyed after them.
    corridortest::TransformRegistration transform;
    ComPtr<CCorridorObject> object;
    ComPtr<CorridorLayer> layerA;
    ComPtr<CorridorLayer> layerB;
    VARIANT answer;
};

// Global and per-layer registrations exclude each other until the last layer is removed. S_FALSE
// marks a call that changed nothing, such as a null layer, a repeated one or the removal of an
// unknown one.
TEST_F(CorridorObjectTest, RegistrationRulesKeepGlobalAndPerLayerModesApart) {
    EXPECT_EQ(object->InsertLayerCommando(nullptr), S_FALSE);
    EXPECT_EQ(object->InsertLayerCommando(layerA.Get()), S_OK);
    EXPECT_EQ(object->InsertLayerCommando(layerA.Get()), S_FALSE);
    EXPECT_EQ(object->InsertLayerCommandoExt(layerB.Get(), ecsmAllObjects, 100),
              kCorridorCannotCombine);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"InsertlayerCommando() & InsertlayerCommandoExt() cannot be combined"),
              std::u16string::npos);
    EXPECT_EQ(object->put_SearchModeExt(layerA.Get(), ecsmAllObjects), kCorridorCannotCombine);

    // Removing the last layer ends the global registrations; per-layer ones may follow.
    EXPECT_EQ(object->RemoveLayerCommando(layerB.Get()), S_FALSE);
    EXPECT_EQ(object->RemoveLayerCommando(layerA.Get()), S_OK);
    // ecsmNearestObject is refused for a single layer, both when registering here and through
    // put_SearchModeExt further down.
    EXPECT_EQ(object->InsertLayerCommandoExt(layerA.Get(), ecsmNearestObject, 100), E_INVALIDARG);
    EXPECT_NE(
        fixtures::TakeThreadError().description.find(u"Search mode only possible as global option"),
        std::u16string::npos);
    EXPECT_EQ(object->InsertLayerCommandoExt(layerA.Get(), ecsmNearestObjectOfEachLayer, 100),
              S_OK);
    EXPECT_EQ(object->InsertLayerCommandoExt(layerA.Get(), ecsmNearestObjectOfEachLayer, 100),
              S_FALSE);
    // The same layer and mode with a new distance is an update, not a repeat: 100 becomes 200, and
    // the getter below reads 200.
    EXPECT_EQ(object->InsertLayerCommandoExt(layerA.Get(), ecsmNearestObjectOfEachLayer, 200),
              S_OK);
    LONG distance = 0;
    EXPECT_EQ(object->get_MaxDistanceExt(layerA.Get(), &distance), S_OK);
    EXPECT_EQ(distance, 200);
    EXPECT_EQ(object->InsertLayerCommando(layerB.Get()), kCorridorCannotCombine);
    EXPECT_EQ(object->put_SearchModeExt(layerA.Get(), ecsmNearestObject), E_INVALIDARG);

    // The marker 77 shows that the getter leaves its out value alone for a layer that is not
    // registered.
    auto mode = static_cast<ECorridorSearchMode>(77);
    EXPECT_EQ(object->get_SearchModeExt(layerB.Get(), &mode), S_FALSE);
    EXPECT_EQ(mode, 77);

    EXPECT_EQ(object->RemoveLayerCommando(layerA.Get()), S_OK);
    EXPECT_EQ(object->InsertLayerCommando(layerB.Get()), S_OK);
}

// The first scan lacks both distance and layer, the second only the layer. Neither is an error:
// S_OK comes with an empty answer.
TEST_F(CorridorObjectTest, ScanWithoutDistanceOrLayerAnswersNothing) {
    EXPECT_EQ(ScanPoints({{0, 0}, {10, 0}}), S_OK);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    object->put_MaxDistance(500);
    EXPECT_EQ(ScanPoints({{0, 0}, {10, 0}}), S_OK);
    EXPECT_EQ(answer.vt, VT_EMPTY);
}

TEST_F(CorridorObjectTest, PointsArrayWithThreeRowsIsRefused) {
    // Distance and layer are set because a scan without them answers S_OK with nothing; the
    // failure below must come from the array's shape.
    object->put_MaxDistance(500);
    object->InsertLayerCommando(layerA.Get());
    VARIANT v = PointsArray({{0, 0}, {1, 1}}, 3);
    EXPECT_EQ(object->Scan(v, &answer), E_FAIL);
    VariantClear(&v);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"CCorridorObject.Scan: VariantArray is not conform"),
              std::u16string::npos);
    EXPECT_EQ(answer.vt, VT_EMPTY);
}

TEST_F(CorridorObjectTest, HalfSideFollowsTheLatitude) {
    // With the flag set the side grows with the latitude, from 1633 to 1664; without it the result
    // at 5090000 equals the one at 5000000.
    EXPECT_EQ(CCorridorObject::HalfSide(5000000, 1000, true), 1633);
    EXPECT_EQ(CCorridorObject::HalfSide(5090000, 1000, true), 1664);
    EXPECT_EQ(CCorridorObject::HalfSide(5090000, 1000, false), 1633);

    // The rectangles a layer receives, per-layer and global.
    corridortest::LatitudeTransform::latitude = 5090000;
    // Each point gives four numbers in the order x - h, y + h, x + h, y - h. With h = 1664 the
    // first point (10000, 20000) gives 8336, 21664, 11664 and 18336.
    object->InsertLayerCommandoExt(layerA.Get(), ecsmAllObjects, 1000);
    EXPECT_EQ(ScanPoints({{10000, 20000}, {30000, 20000}}), S_OK);
    EXPECT_EQ(layerA->rectangles,
              (std::vector<int32_t>{10000 - 1664, 20000 + 1664, 10000 + 1664, 20000 - 1664,
                                    30000 - 1664, 20000 + 1664, 30000 + 1664, 20000 - 1664}));
    // The layer has to leave its per-layer registration before it can be registered globally. The
    // global rectangle then has the half side 1633 although the latitude is still 5090000.
    object->RemoveLayerCommando(layerA.Get());
    object->InsertLayerCommando(layerA.Get());
    object->put_MaxDistance(1000);
    EXPECT_EQ(ScanPoints({{10000, 20000}, {30000, 20000}}), S_OK);
    EXPECT_EQ(layerA->rectangles[0], 10000 - 1633);
}

// A distance whose rectangles reach past the map's integer coordinates searches up to their
// ends: the rectangles stay whole, from the lowest to the highest coordinate.
TEST_F(CorridorObjectTest, AHugeDistanceSearchesToTheEndsOfTheCoordinates) {
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(CCorridorObject::HalfSide(5000000, kMax, true), kMax);
    EXPECT_EQ(CCorridorObject::HalfSide(8999999, 2000000000, false), kMax);
    object->InsertLayerCommando(layerA.Get());
    object->put_MaxDistance(2000000000);
    // With h = kMax, 10000 + h would overflow and stops at kMax, and -20000 - h would fall below
    // the range and stops at kMin. 10000 - h and -20000 + h fit and stay exact, so a side that
    // wrapped around would show.
    EXPECT_EQ(ScanPoints({{10000, -20000}, {30000, 20000}}), S_OK);
    // The half side is the largest coordinate: each side lies that far from its point, or at
    // the end of the range.
    EXPECT_EQ(layerA->rectangles, (std::vector<int32_t>{10000 - kMax, -20000 + kMax, kMax, kMin,
                                                        30000 - kMax, kMax, kMax, 20000 - kMax}));
}

TEST_F(CorridorObjectTest, OneKeyKeepsItsNearestFind) {
    object->InsertLayerCommando(layerA.Get());
    object->put_MaxDistance(1000);
    object->put_SearchMode(ecsmAllObjects);
    // A find is written as key, distance, text, x, y and additional text. Key 7 turns up at both
    // points and is kept once, at the second point, where 200 beats 300.
    layerA->perRectangle = {{{7, 300, u"Inn", 5, 5, u""}}, {{7, 200, u"Inn", 5, 5, u""}}};
    ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
    auto rows = Rows(answer);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_TRUE(rows[0].empty());
    ASSERT_EQ(rows[1].size(), 1U);
    EXPECT_EQ(rows[1][0].distance, 200);

    VariantClear(&answer);
    // On equal distances the earlier point keeps the find.
    layerA->perRectangle = {{{7, 300, u"Inn", 5, 5, u""}}, {{7, 300, u"Inn", 5, 5, u""}}};
    ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
    rows = Rows(answer);
    EXPECT_EQ(rows[0].size(), 1U);
    EXPECT_TRUE(rows[1].empty());
}

TEST_F(CorridorObjectTest, SearchModesThinTheFindsAndTheLimitHolds) {
    object->put_MaxDistance(500);
    object->InsertLayerCommando(layerA.Get());
    object->InsertLayerCommando(layerB.Get());
    // The find at 900 lies over the limit of 500 and appears in none of the cases. The others come
    // out ascending by distance across both layers: 400 and 100 from layerA and 300 from layerB
    // give 100, 300, 400.
    layerA->perRectangle = {{{1, 400, u"a1", 0, 0, u""}, {2, 100, u"a2", 0, 0, u""}},
                            {{3, 50, u"a3", 0, 0, u""}, {4, 900, u"far", 0, 0, u""}}};
    layerB->perRectangle = {{{11, 300, u"b1", 0, 0, u""}}, {{12, 20, u"b2", 0, 0, u""}}};

    struct Case {
        ECorridorSearchMode mode;
        std::vector<std::vector<int32_t>> distances; // per point, in answer order
    };
    // One per layer drops the 400 of the first point, as layerA already has 100 there.
    // ecsmNearestObject empties the first point but leaves 20 and 50 at the second.
    // ecsmNearestToRest equals ecsmAllObjects, because the points array carries no rests that the
    // scan could thin by.
    const Case cases[] = {
        {ecsmAllObjects, {{100, 300, 400}, {20, 50}}},
        {ecsmNearestObjectOfEachLayer, {{100, 300}, {20, 50}}},
        {ecsmNearestObject, {{}, {20, 50}}},
        {ecsmNearestToRest, {{100, 300, 400}, {20, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        object->put_SearchMode(c.mode);
        VariantClear(&answer);
        ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
        const auto rows = Rows(answer);
        ASSERT_EQ(rows.size(), 2U);
        for (size_t p = 0; p < 2; ++p) {
            std::vector<int32_t> got;
            for (const Row& r : rows[p]) {
                got.push_back(r.distance);
            }
            EXPECT_EQ(got, c.distances[p]);
        }
    }
}

TEST_F(CorridorObjectTest, EvaluationFlagSelectsFieldsFiveAndSix) {
    object->put_MaxDistance(500);
    object->InsertLayerCommando(layerA.Get());
    object->put_SearchMode(ecsmAllObjects);
    // The key 42, the text and the additional text all differ, so a field filled from the wrong
    // source shows up.
    layerA->perRectangle = {{{42, 10, u"Inn", 3, 4, u"extra"}}, {}};
    struct Case {
        EEvaluation flag;
        std::u16string field5;
        std::u16string field6;
    };
    // Field 5 joins the key and the layer's name. eevVariant1 adds the additional text as field 6,
    // while eevVariant2 puts it in place of the key and leaves field 6 empty.
    const Case cases[] = {{eevStandard, u"42,Hotels", u""},
                          {eevVariant1, u"42,Hotels", u"extra"},
                          {eevVariant2, u"extra,Hotels", u""},
                          {eevStdWithAdditionalInfo, u"42,Hotels", u""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.flag));
        object->put_EvaluationFlag(c.flag);
        VariantClear(&answer);
        ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
        const auto rows = Rows(answer);
        ASSERT_EQ(rows[0].size(), 1U);
        EXPECT_EQ(rows[0][0].text, u"Hotel layer, Inn");
        EXPECT_EQ(rows[0][0].x, 3);
        EXPECT_EQ(rows[0][0].y, 4);
        EXPECT_EQ(rows[0][0].field5, c.field5);
        EXPECT_EQ(rows[0][0].field6, c.field6);
    }
}

TEST_F(CorridorObjectTest, SqlLayersAreNamedByTheirGeoIndex) {
    object->put_MaxDistance(500);
    object->put_SearchMode(ecsmAllObjects);
    object->put_LanguageID(0x0407);
    object->InsertLayerCommando(layerA.Get());
    object->InsertLayerCommando(layerB.Get());
    // A name that starts with "SQL:" does not show up in the answer: field 5 carries the geo index
    // name instead. For layerA the text also begins with "Shop index" rather than the layer's
    // visible name.
    layerA->name = u"SQL:select";
    layerB->name = u"SQL:other";
    layerB->geoIndexName = u"AdrMon Depots";
    // Both finds belong to the first point, and the distances 10 and 20 fix their order as layerA,
    // then layerB.
    layerA->perRectangle = {{{1, 10, u"Shop", 0, 0, u""}}, {}};
    layerB->perRectangle = {{{2, 20, u"Depot", 0, 0, u""}}, {}};
    ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
    const auto rows = Rows(answer);
    ASSERT_EQ(rows[0].size(), 2U);
    EXPECT_EQ(rows[0][0].field5, u"1,AdrMon Shops");
    EXPECT_EQ(rows[0][0].text, u"Shop index, Shop");
    EXPECT_EQ(rows[0][1].field5, u"2,AdrMon Depots");
}

TEST_F(CorridorObjectTest, ProgressEndsWithMinusOneAfterSuccessAndFailure) {
    const ComPtr<ProgressSink> sink = Advise();
    object->put_MaxDistance(500);
    object->put_SearchMode(ecsmAllObjects);
    object->InsertLayerCommando(layerA.Get());
    layerA->perRectangle = {{{1, 10, u"Inn", 0, 0, u""}}, {}};
    ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
    EXPECT_EQ(sink->task, u"%8");
    ASSERT_FALSE(sink->values.empty());
    EXPECT_EQ(sink->values.front(), 0);
    EXPECT_EQ(sink->values.back(), -1);
    // The bound leaves out the last value, the closing -1, which would break the rising order. The
    // values between must rise strictly, so a repeated percentage fails too.
    for (size_t i = 1; i + 1 < sink->values.size(); ++i) {
        EXPECT_GT(sink->values[i], sink->values[i - 1]);
    }

    // A failing layer ends the scan; the busy mark is cleared.
    sink->values.clear();
    layerA->searchResult = E_FAIL;
    VariantClear(&answer);
    EXPECT_EQ(ScanPoints({{0, 0}, {100, 0}}), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"CCorridorObject: Error in Scan: "),
              std::u16string::npos);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(sink->values.back(), -1);
    // A setter that answers S_OK is the proof that the object no longer counts itself as scanning.
    EXPECT_EQ(object->put_SearchMode(ecsmAllObjects), S_OK);
}

// The rectangles' sides depend on the route's latitudes: a transform that cannot find them
// fails the scan with a text that says why.
TEST_F(CorridorObjectTest, RouteLatitudesThatCannotBeFoundFailTheScanAndSayWhy) {
    const ComPtr<ProgressSink> sink = Advise();
    // Registered per layer, because that is the kind whose rectangles follow the latitude, as the
    // half-side test shows.
    object->InsertLayerCommandoExt(layerA.Get(), ecsmAllObjects, 500);
    corridortest::LatitudeTransform::missing =
        u"the coordinate library /opt/app/libgridmar.so is missing";
    EXPECT_EQ(ScanPoints({{0, 0}, {100, 0}}), E_FAIL);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.iid, IID_ICorridorObject);
    EXPECT_NE(error.description.find(u"CCorridorObject.Scan: the route's latitudes cannot be "
                                     u"found: the coordinate library /opt/app/libgridmar.so is "
                                     u"missing"),
              std::u16string::npos);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(sink->values.back(), -1);
}

TEST_F(CorridorObjectTest, LayerThatThrowsFailsTheScanWithItsOwnText) {
    const ComPtr<ProgressSink> sink = Advise();
    object->InsertLayerCommandoExt(layerA.Get(), ecsmAllObjects, 500);
    // The finds are scripted before the throw and stay in place, so the second scan below has
    // something to return.
    layerA->perRectangle = {{{1, 10, u"Inn", 0, 0, u""}}};
    layerA->searchThrows = true;
    EXPECT_EQ(ScanPoints({{0, 0}, {100, 0}}), E_FAIL);
    const fixtures::ThreadError error = fixtures::TakeThreadError();
    EXPECT_EQ(error.iid, IID_ICorridorObject);
    EXPECT_NE(error.description.find(u"CCorridorObject.Scan: Unknown error"), std::u16string::npos);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(sink->values.back(), -1);
    // The busy mark is gone and nothing of the broken scan is kept.
    layerA->searchThrows = false;
    ASSERT_EQ(ScanPoints({{0, 0}, {100, 0}}), S_OK);
    const auto rows = Rows(answer);
    ASSERT_EQ(rows.size(), 2U);
    ASSERT_EQ(rows[0].size(), 1U);
    EXPECT_EQ(rows[0][0].text, u"Hotel layer, Inn");
}

// One point is no route: the find makes the scan fail with E_FAIL, yet no error info is set,
// unlike in the other failures tested here.
TEST_F(CorridorObjectTest, SinglePointWithAFindFailsWithoutText) {
    const ComPtr<ProgressSink> sink = Advise();
    object->put_MaxDistance(500);
    object->InsertLayerCommando(layerA.Get());
    layerA->perRectangle = {{{1, 10, u"Inn", 0, 0, u""}}};
    // Takes away error info left on the thread, so the check below can only see what this scan
    // set.
    fixtures::TakeThreadError();
    EXPECT_EQ(ScanPoints({{0, 0}}), E_FAIL);
    EXPECT_FALSE(fixtures::TakeThreadError().present);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(sink->values.back(), -1);
    EXPECT_EQ(object->put_MaxDistance(600), S_OK);
}

TEST_F(CorridorObjectTest, SinkAnsweringFalseCancelsTheScan) {
    const ComPtr<ProgressSink> sink = Advise();
    sink->stopAt = 10;
    object->put_MaxDistance(500);
    object->InsertLayerCommando(layerA.Get());
    layerA->perRectangle = {{{1, 10, u"Inn", 0, 0, u""}}, {}};
    // A cancel has its own negative result, which FAILED recognises and which differs from the
    // E_FAIL of a broken scan. The sink that asked for the stop still gets the closing -1.
    EXPECT_EQ(ScanPoints({{0, 0}, {100, 0}}), -777);
    EXPECT_EQ(answer.vt, VT_EMPTY);
    EXPECT_EQ(sink->values.back(), -1);
    EXPECT_EQ(object->put_MaxDistance(600), S_OK);
}

// A progress sink that throws, fails or lets go of the object.
class UnrulyProgressSink final : public ComObject<UnrulyProgressSink, IProgressCtrl> {
public:
    // What the sink does wrong is chosen by kind; release is the action for the case that lets go
    // of the object.
    UnrulyProgressSink(fixtures::UnrulyKind kind, std::function<void()> release)
        : behaviour(kind, std::move(release)) {}
    // The stop flag is never written, so this sink disturbs the scan by its result, an exception
    // or the release, not by asking for a cancel.
    HRESULT OnNotifyProgress(BSTR, LONG, VARIANT_BOOL*) override { return behaviour.Act(); }
    fixtures::Misbehaviour behaviour;
};

// The sink after an unruly one hears the whole progress and the scan finds what it would; the
// host's last reference dropped inside the first progress leaves the scan its object.
TEST_F(CorridorObjectTest, ASinkThatThrowsFailsOrLetsGoLeavesTheOthersTheProgress) {
    for (const auto& c : fixtures::kUnrulyCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, since the releasing case ends with the fixture's reference gone
        // and connections of an earlier case must not carry over.
        object = MakeComObject<CCorridorObject>();
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(object->FindConnectionPoint(IID_IProgressCtrl, point.ReleaseAndGetAddressOf()),
                  S_OK);
        auto unruly = MakeComObject<UnrulyProgressSink>(c.kind, [this] { object = nullptr; });
        auto after = MakeComObject<ProgressSink>();
        DWORD cookie = 0;
        // The unruly sink is advised first, so a notification loop that stopped at it would leave
        // the second sink without values.
        ASSERT_EQ(point->Advise(static_cast<IProgressCtrl*>(unruly.Get()), &cookie), S_OK);
        ASSERT_EQ(point->Advise(static_cast<IProgressCtrl*>(after.Get()), &cookie), S_OK);
        // A connection point still held here could keep the object alive, and the release inside
        // the scan would then not drop the last reference.
        point = nullptr;
        object->put_MaxDistance(500);
        object->InsertLayerCommando(layerA.Get());
        layerA->perRectangle = {{{1, 10, u"Inn", 0, 0, u""}}, {}};
        VARIANT points = PointsArray({{0, 0}, {100, 0}});
        // A plain pointer without a reference: object becomes null during the call in the
        // releasing case, so the scan itself has to keep the object alive. The pointer is not used
        // after the scan.
        ICorridorObject* scanned = object.Get();
        VariantClear(&answer);
        EXPECT_EQ(scanned->Scan(points, &answer), S_OK);
        VariantClear(&points);
        ASSERT_FALSE(after->values.empty());
        EXPECT_EQ(after->values.back(), -1);
        // Equal counts show that the unruly sink is still called after it misbehaved and is not
        // dropped from the round.
        EXPECT_EQ(unruly->behaviour.Calls(), after->values.size());
        const auto rows = Rows(answer);
        ASSERT_EQ(rows.size(), 2U);
        ASSERT_EQ(rows[0].size(), 1U);
        EXPECT_EQ(rows[0][0].text, u"Hotel layer, Inn");
        EXPECT_EQ(object == nullptr, c.kind == fixtures::UnrulyKind::Releases);
    }
}

TEST_F(CorridorObjectTest, PerLayerTrimmingDropsFindsBehindTheEnds) {
    object->InsertLayerCommandoExt(layerA.Get(), ecsmAllObjects, 500);
    object->put_EvaluationFlag(eevVariant1);
    // The route runs along y = 0 from x = 0 to 2000. All finds have distance 100, well within 500,
    // so only their place can drop them: x = -100 lies behind the start and x = 2100 past the end,
    // while 100 and 1900 lie between.
    layerA->perRectangle = {{{1, 100, u"behind", -100, 0, u""}, {2, 100, u"ahead", 100, 0, u""}},
                            {{3, 100, u"middle", 1000, 0, u""}},
                            {{4, 100, u"past", 2100, 0, u""}, {5, 100, u"before", 1900, 0, u""}}};
    ASSERT_EQ(ScanPoints({{0, 0}, {1000, 0}, {2000, 0}}), S_OK);
    const auto rows = Rows(answer);
    ASSERT_EQ(rows.size(), 3U);
    ASSERT_EQ(rows[0].size(), 1U);
    EXPECT_EQ(rows[0][0].text, u"Hotel layer, ahead");
    EXPECT_EQ(rows[1].size(), 1U);
    ASSERT_EQ(rows[2].size(), 1U);
    EXPECT_EQ(rows[2][0].text, u"Hotel layer, before");
}

// The object hands out ICorridorObject3, as the last check shows, but claims error info for
// ICorridorObject only. This agrees with the failure tests above, which find that interface's id
// in the error.
TEST_F(CorridorObjectTest, AnswersErrorInfoOnlyForTheFirstInterface) {
    EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_ICorridorObject), S_OK);
    EXPECT_EQ(object->InterfaceSupportsErrorInfo(IID_ICorridorObject2), S_FALSE);
    ComPtr<ICorridorObject3> third;
    EXPECT_EQ(object->QueryInterface(IID_ICorridorObject3, third.PutVoid()), S_OK);
}

} // namespace
} // namespace rtg
