// The route object as the route lister and a host meet it: stations given and prepared for a
// calculation, rectangles of hand-filled alternatives, clearing with change notification,
// entry keys and the entry operations on the route-list trees.

#include "routing/lister/results/Route.h"

#include "common/variant/VariantArray.h"
#include "interfaces/routing/EmissionInterfaces.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/lister/results/StationObjects.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using rtg::CRoute;

// Clears its VARIANT on every way out of a test, a failed ASSERT included. It cannot be copied, as
// both copies would free the same content.
struct OwnedVariant {
    VARIANT v;
    OwnedVariant() { VariantInit(&v); }
    ~OwnedVariant() { VariantClear(&v); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
};

tStation StationAt(int32_t x, int32_t y) {
    tStation station;
    station.XCoord = x;
    station.YCoord = y;
    return station;
}

// The station list form of stations at the points given.
void StationList(VARIANT& out, const std::vector<POINT>& points) {
    CStationVector stations;
    for (const POINT& p : points) {
        stations.push_back(StationAt(p.x, p.y));
    }
    // The variant owns the array made here, so callers pass the member of an OwnedVariant that
    // releases it.
    stations.MakeVariant(out);
}

std::u16string ThreadErrorText() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo hands over the thread's error object and clears it, so a text can be read once:
    // a second call without a new error gives the empty text. The reference obtained has to be
    // released.
    if (GetErrorInfo(0, &info) != S_OK || info == nullptr) {
        return {};
    }
    BSTR text = nullptr;
    info->GetDescription(&text);
    // The length comes from the string's own prefix, and a null description becomes the empty
    // text; SysFreeString accepts null too.
    std::u16string result = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    info->Release();
    return result;
}

// The order is left, top, right, bottom with top as the larger y: Box(100, 500, 300, 200) covers y
// 200 to 500. Swapping the two y values would turn the box upside down.
GeoRect Box(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    GeoRect rect;
    rect.left = left;
    rect.top = top;
    rect.right = right;
    rect.bottom = bottom;
    return rect;
}

// Keeps each notification as a pair of route number and alternative bits, in order of arrival. The
// route is given its address as a plain integer and holds no ownership, so the listener must be
// removed before it is destroyed.
class RecordingListener : public rtg::RouteListener {
public:
    void OnRouteChanged(int32_t serial, int32_t alternatives) override {
        calls.emplace_back(serial, alternatives);
    }
    std::vector<std::pair<int32_t, int32_t>> calls;
};

class RouteTest : public ::testing::Test {
protected:
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(u"Tour A"));
};

TEST_F(RouteTest, PrepareForRoutingNeedsTwoStationsAndFreshResultsWhenKeeping) {
    ASSERT_TRUE(route);
    OwnedVariant out;
    // One station is one too few for a route; the call must fail with its own code and leave the
    // output empty.
    route->Stations().push_back(StationAt(1, 2));
    EXPECT_EQ(route->PrepareForRouting(out.v, false), rtg::routecode::NoStations);
    EXPECT_EQ(ThreadErrorText(), u"IRoute.PrepareForRouting: No valid waypoints set");
    EXPECT_EQ(out.v.vt, VT_EMPTY);

    OwnedVariant list;
    StationList(list.v, {{10, 20}, {30, 40}});
    // New stations make the earlier results out of date, so the next call, which asks to keep
    // results, is answered with OptionsChanged instead of a station list.
    route->SetRouteStations(list.v);
    EXPECT_EQ(route->PrepareForRouting(out.v, true), rtg::routecode::OptionsChanged);
    EXPECT_EQ(out.v.vt, VT_EMPTY);

    // A full preparation clears the mark; then keeping results is allowed.
    ASSERT_EQ(route->PrepareForRouting(out.v, false), S_OK);
    EXPECT_EQ(out.v.vt, VT_ARRAY | VT_VARIANT);
    CStationVector back;
    // Reading the array back into a station vector shows that the output has the same form
    // SetRouteStations takes.
    back = out.v;
    ASSERT_EQ(back.size(), 2U);
    EXPECT_EQ(back[1].XCoord, 30);
    VariantClear(&out.v);
    EXPECT_EQ(route->PrepareForRouting(out.v, true), S_OK);
}

TEST_F(RouteTest, SurroundingRectOfEachKindOfAlternative) {
    struct Case {
        INT alternative;
        HRESULT result;
        RECT rect;
    };
    route->Alternative(1).RouteRect = Box(100, 500, 300, 200);
    // Four zeros are a rectangle at the origin, not the empty one. In the union they pull left
    // from 100 to 0 and bottom from 200 to 0, while top 500 and right 300 stay.
    route->Alternative(3).RouteRect = Box(0, 0, 0, 0);
    // The rectangles were written by hand, so the union answered for -1 has to be brought up to
    // date; clearing an alternative does this by itself.
    route->UpdateRects();
    route->Stations().push_back(StationAt(7, 9));
    route->Stations().push_back(StationAt(-3, 40));
    const GeoRect empty;
    const RECT emptyRect{empty.left, empty.top, empty.right, empty.bottom};
    // The argument -1 means all alternatives, 0 to 4 mean one, and kStationsRect spans the
    // stations: (7,9) and (-3,40) give left -3, top 40, right 7, bottom 9. Four zeros answer
    // S_FALSE, while an alternative never filled answers S_OK with the empty rectangle.
    const std::vector<Case> cases{
        {-1, S_OK, {0, 500, 300, 0}}, // union with the four zeros of alternative 3
        {0, S_OK, emptyRect},         // uncalculated
        {1, S_OK, {100, 500, 300, 200}},
        {3, S_FALSE, {0, 0, 0, 0}},
        {4, S_OK, emptyRect},
        {rtg::kStationsRect, S_OK, {-3, 40, 7, 9}},
    };
    for (const Case& c : cases) {
        // The ones are values no case expects in full, so a call that leaves the rectangle
        // untouched fails the checks.
        RECT rect{1, 1, 1, 1};
        EXPECT_EQ(route->GetSurroundingRect(c.alternative, &rect), c.result) << c.alternative;
        EXPECT_EQ(rect.left, c.rect.left) << c.alternative;
        EXPECT_EQ(rect.top, c.rect.top) << c.alternative;
        EXPECT_EQ(rect.right, c.rect.right) << c.alternative;
        EXPECT_EQ(rect.bottom, c.rect.bottom) << c.alternative;
    }
    RECT rect{};
    // On either side of the range: 5 is past the last alternative and -2 is below the value for
    // all.
    EXPECT_EQ(route->GetSurroundingRect(5, &rect), E_INVALIDARG);
    EXPECT_EQ(route->GetSurroundingRect(-2, &rect), E_INVALIDARG);
}

TEST_F(RouteTest, NewRouteHasAnEmptyRouteRectThatMeetsNothing) {
    RECT rect{};
    EXPECT_EQ(route->GetSurroundingRect(-1, &rect), S_OK);
    EXPECT_EQ(rect.left, GeoRect{}.left);
    // The rectangle asked for is large and lies around the origin, so a route rectangle of four
    // zeros would meet it; the empty one must not.
    EXPECT_EQ(route->IsDataInRect(RECT{-1000, 1000, 1000, -1000}), S_FALSE);

    route->Alternative(0).RouteRect = Box(0, 10, 10, 0);
    route->Alternative(0).CorridorRect = Box(50, 60, 60, 50);
    route->UpdateRects();
    // Both cover x 5 to 10 and y 5 to 10, so they overlap.
    EXPECT_EQ(route->IsDataInRect(RECT{5, 20, 20, 5}), S_OK);
    // This lies within the corridor box of 50 to 60 but outside the route box of 0 to 10, so the
    // two queries have to answer differently.
    EXPECT_EQ(route->IsDataInRect(RECT{55, 58, 58, 55}), S_FALSE);
    EXPECT_EQ(route->IsDataInRouteOrCorridorRect(RECT{55, 58, 58, 55}), S_OK);
    EXPECT_EQ(route->IsDataInRouteOrCorridorRect(RECT{70, 80, 80, 70}), S_FALSE);
}

TEST_F(RouteTest, PointsOfStationsNeedRoomForAll) {
    for (int32_t i = 0; i < 3; ++i) {
        route->Stations().push_back(StationAt(i, 10 * i));
    }
    POINT points[3] = {{-1, -1}, {-1, -1}, {-1, -1}};
    LONG count = 0;
    // Room for two of three points: nothing is written, but the count reports 3, so a caller can
    // make room and ask again.
    EXPECT_EQ(route->GetPointsOfStations(points, &count, 2), S_FALSE);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(points[0].x, -1);
    EXPECT_EQ(route->GetPointsOfStations(points, &count, 3), S_OK);
    EXPECT_EQ(points[2].x, 2);
    EXPECT_EQ(points[2].y, 20);
}

TEST_F(RouteTest, AStationListThatFailsPartWayKeepsTheStationsTheRouteHad) {
    OwnedVariant good;
    StationList(good.v, {{10, 20}, {30, 40}});
    route->SetRouteStations(good.v);
    OwnedVariant bad;
    StationList(bad.v, {{1, 1}, {2, 2}, {3, 3}});
    // The third station is no station form: reading fails after two stations were read.
    LONG third = 3; // the list counts from 1
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 5;
    // The array takes its own copy of the number in place of the third station, so the list stays
    // well formed as an array and fails while its elements are read.
    ASSERT_EQ(SafeArrayPutElement(bad.v.parray, &third, &number), S_OK);
    EXPECT_THROW(route->SetRouteStations(bad.v), rtg::RtgException);
    POINT points[3] = {};
    LONG count = 0;
    ASSERT_EQ(route->GetPointsOfStations(points, &count, 3), S_OK);
    // The count alone proves little, as two of the new stations had been read before the failure.
    // The coordinates decide: the old stations give 10 and 40, the new ones would give 1 and 2.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(points[0].x, 10);
    EXPECT_EQ(points[1].y, 40);
}

TEST_F(RouteTest, IdentityComparesNamesAndRefusesOtherObjects) {
    ComPtr<CRoute> same = CRoute::Create(ExtBSTR(u"Tour A"));
    ComPtr<CRoute> other = CRoute::Create(ExtBSTR(u"Tour B"));
    // The cast through IRoute5 names one way to IUnknown, which a class with several COM
    // interfaces needs to avoid an ambiguous conversion.
    IUnknown* sameUnknown = static_cast<rtg::IRoute5*>(same.Get());
    // Two separate objects count as identical when their names agree; the object address plays no
    // part.
    EXPECT_EQ(route->IsRouteIdentical(sameUnknown), S_OK);
    EXPECT_EQ(route->IsRouteIdentical(static_cast<rtg::IRoute5*>(other.Get())), S_FALSE);
    ComPtr<CStations> stations = MakeComObject<CStations>();
    // An object that is no route, like null below, is an error and not merely a different route,
    // so the answer is E_FAIL and not S_FALSE.
    EXPECT_EQ(route->IsRouteIdentical(static_cast<IStations*>(stations.Get())), E_FAIL);
    EXPECT_EQ(route->IsRouteIdentical(nullptr), E_FAIL);
}

TEST_F(RouteTest, ClearingOneAlternativeNotifiesItsBitAndKeepsTheOthers) {
    RecordingListener listener;
    LONG serial = 0;
    ASSERT_EQ(route->AddListener(reinterpret_cast<intptr_t>(&listener), &serial), S_OK);
    // The same listener is added a second time on purpose; it must still be called once per
    // change.
    ASSERT_EQ(route->AddListener(reinterpret_cast<intptr_t>(&listener), &serial), S_OK);
    EXPECT_EQ(serial, route->SerialNumber());

    route->Alternative(0).RouteRect = Box(0, 10, 10, 0);
    route->Alternative(2).RouteRect = Box(100, 200, 200, 100);
    route->SetCalculated(0, true);
    route->SetCalculated(2, true);
    route->UpdateRects();
    // The notification carries one bit per alternative, so clearing alternative 2 reports 1 << 2 =
    // 4. The calculated mask drops from binary 101 to 1.
    route->ClearAllOfAltRoute(2);

    ASSERT_EQ(listener.calls.size(), 1U); // registered once
    EXPECT_EQ(listener.calls[0], std::make_pair(route->SerialNumber(), 4));
    EXPECT_EQ(route->CalculatedMask(), 1);
    RECT rect{};
    // No UpdateRects is called after the clearing, yet the union has shrunk from 200 to the 10 of
    // alternative 0.
    route->GetSurroundingRect(-1, &rect);
    EXPECT_EQ(rect.right, 10);
    EXPECT_EQ(rect.top, 10);

    route->ClearAll();
    ASSERT_EQ(listener.calls.size(), 2U);
    // Clearing everything is one call with all five bits, 1 + 2 + 4 + 8 + 16 = 31, not five calls.
    EXPECT_EQ(listener.calls[1].second, 31);
    EXPECT_EQ(route->CalculatedMask(), 0);
    // The clearing methods return no HRESULT, so a wrong alternative is reported by an exception.
    EXPECT_THROW(route->ClearAllOfAltRoute(5), rtg::RtgException);
    // The listener is a local and dies before the fixture's route, which would otherwise be left
    // with a dangling address.
    route->RemoveListener(reinterpret_cast<intptr_t>(&listener));
}

TEST_F(RouteTest, RoutesCreatedOnTwoThreadsNeverShareANumber) {
    constexpr int kPerThread = 200;
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    auto make = [](std::vector<int32_t>& numbers) {
        for (int i = 0; i < kPerThread; ++i) {
            // Each route is released at the end of the statement, so the test also demands that a
            // number does not come back after its route is gone.
            numbers.push_back(CRoute::Create(ExtBSTR(u"r"))->SerialNumber());
        }
    };
    // std::thread copies its arguments, and std::ref lets each thread fill the test's own vector.
    // The vectors are separate, so they need no lock; they are merged after both joins.
    std::thread a(make, std::ref(first));
    std::thread b(make, std::ref(second));
    a.join();
    b.join();
    first.insert(first.end(), second.begin(), second.end());
    // Sorting puts equal numbers side by side, where adjacent_find would meet them.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(std::adjacent_find(first.begin(), first.end()), first.end());
}

// Answers -999 for an element that is no VT_I4, which keeps an empty element apart from the -1 the
// route writes for a missing value.
int32_t LongAt(VARIANT& array, int32_t row, int32_t column) {
    VariantArray read(array);
    const VARIANT v = read.GetAt(row, column);
    return v.vt == VT_I4 ? v.lVal : -999;
}

TEST_F(RouteTest, DurationAndDistanceOfTheCalculatedAlternatives) {
    route->Alternative(0).TotalDuration = 36005; // tenths of a second
    route->Alternative(0).TotalDistance = 1000;
    route->SetCalculated(0, true);
    route->Alternative(1).TotalDuration = 50; // not calculated: never read
    OwnedVariant out;
    ASSERT_EQ(route->GetDurationAndDistance(&out.v), S_OK);
    // Tenths of a second are cut, not rounded, to whole seconds: 36005 gives 3600.
    EXPECT_EQ(LongAt(out.v, 1, 1), 3600);
    EXPECT_EQ(LongAt(out.v, 2, 1), 1000);
    // Columns count from 1, so column 2 is alternative 1. Its duration of 50 is set but not marked
    // as calculated, and -1 must appear instead.
    for (int32_t column = 2; column <= 5; ++column) {
        EXPECT_EQ(LongAt(out.v, 1, column), -1);
        EXPECT_EQ(LongAt(out.v, 2, column), -1);
    }
    route->m_General.UseMetricSystem = false;
    ASSERT_EQ(route->GetDurationAndDistance(&out.v), S_OK); // clears what it held
    // Without the metric system the distance is in yards, cut to a whole number: 1000 / 0.9144 is
    // about 1093.6 and gives 1093.
    EXPECT_EQ(LongAt(out.v, 2, 1), 1093);
    // A distance whose yards pass the field's range answers the largest value it holds.
    route->Alternative(0).TotalDistance = std::numeric_limits<int32_t>::max();
    ASSERT_EQ(route->GetDurationAndDistance(&out.v), S_OK);
    EXPECT_EQ(LongAt(out.v, 2, 1), std::numeric_limits<int32_t>::max());
}

TEST_F(RouteTest, DynamicDurationsFollowTheBasisRoute) {
    // The basis route, alternative 0, sets the number of rows: two here. Alternative 2 has one
    // duration, so its second row is filled with -1.
    route->Alternative(0).DynamicDurations = {100, 205};
    route->SetCalculated(0, true);
    route->Alternative(2).DynamicDurations = {300};
    route->SetCalculated(2, true);
    OwnedVariant out;
    ASSERT_EQ(route->GetDynamicDurations(&out.v), S_OK);
    // This array counts from 0 in both directions, with the alternative as the column. 100 gives
    // 10 and 205 is cut to 20.
    EXPECT_EQ(LongAt(out.v, 0, 0), 10);
    EXPECT_EQ(LongAt(out.v, 1, 0), 20);
    EXPECT_EQ(LongAt(out.v, 0, 2), 30);
    EXPECT_EQ(LongAt(out.v, 1, 2), -1); // shorter list: never read past it
    EXPECT_EQ(LongAt(out.v, 0, 1), -1);

    // A basis route without dynamic durations (none accumulated) answers an empty [0 x 5]
    // array, not a failure to allocate.
    route->Alternative(0).DynamicDurations.clear();
    ASSERT_EQ(route->GetDynamicDurations(&out.v), S_OK);
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_VARIANT);
    ASSERT_NE(out.v.parray, nullptr);
    EXPECT_EQ(SafeArrayGetDim(out.v.parray), 2U);
    // The start values differ from the expected bounds 0 and 4, so a failing bounds call cannot
    // pass unnoticed. The second dimension keeps its five alternatives even with no rows.
    LONG lower = -1;
    LONG upper = 0;
    SafeArrayGetLBound(out.v.parray, 2, &lower);
    SafeArrayGetUBound(out.v.parray, 2, &upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 4);
}

rtg::RouteListEntry EntryWith(int32_t x, int32_t y, std::vector<POINT> polygon) {
    rtg::RouteListEntry entry;
    entry.m_X = x;
    entry.m_Y = y;
    entry.m_Polygon = std::move(polygon);
    return entry;
}

TEST_F(RouteTest, PolygonDropsEachEntrysLastPointAndChecksTheCount) {
    rtg::AlternativeRouteData& data = route->Alternative(1);
    // Of three points the first two are kept, and the entry without a polygon gives its own
    // position (7,8), so the rows are 2 + 1 = 3.
    data.Entries.push_back(EntryWith(0, 0, {{1, 2}, {3, 4}, {5, 6}}));
    data.Entries.push_back(EntryWith(7, 8, {}));
    data.PointCount = 4; // one more than the entries give: the array is cut to three rows
    OwnedVariant out;
    ASSERT_EQ(route->GetPolygon(1, &out.v), S_OK);
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_I4);
    LONG upper = 0;
    SafeArrayGetUBound(out.v.parray, 1, &upper);
    EXPECT_EQ(upper, 3);
    const std::vector<POINT> expected{{1, 2}, {3, 4}, {7, 8}};
    for (LONG row = 1; row <= 3; ++row) {
        LONG x = 0;
        LONG y = 0;
        // The row comes first, then the column: 1 for x and 2 for y, both counted from 1.
        LONG ix[2] = {row, 1};
        SafeArrayGetElement(out.v.parray, ix, &x);
        ix[1] = 2;
        SafeArrayGetElement(out.v.parray, ix, &y);
        EXPECT_EQ(x, expected[static_cast<size_t>(row - 1)].x);
        EXPECT_EQ(y, expected[static_cast<size_t>(row - 1)].y);
    }

    // Here the stored count is below the three points found. Too large a count is cut down, but
    // too small a one would write past the array, so it is refused and the former result is
    // cleared.
    data.PointCount = 2;
    EXPECT_EQ(route->GetPolygon(1, &out.v), E_FAIL);
    EXPECT_EQ(ThreadErrorText(), u"CRoute::GetPolygon: Inconsistency in AmountPoints");
    EXPECT_EQ(out.v.vt, VT_EMPTY);
    // A count of 0 means there is no polygon, which is S_FALSE and not an error, even though
    // entries exist.
    data.PointCount = 0;
    EXPECT_EQ(route->GetPolygon(1, &out.v), S_FALSE);
    for (const int32_t bad : {-1, 5}) {
        EXPECT_EQ(route->GetPolygon(bad, &out.v), E_INVALIDARG);
    }
}

// Answers -999.0 for an element that is no double, which is how the tests recognise a key that was
// left empty.
double ValueAt(VARIANT& array, int32_t key) {
    VariantArray read(array);
    const VARIANT v = read.GetAt(key);
    return v.vt == VT_R8 ? v.dblVal : -999.0;
}

TEST_F(RouteTest, SectionsRunBetweenStationsWithoutViaRadius) {
    tStation via = StationAt(5, 5);
    // A via radius makes the station a point to pass near, not the end of a section, so it is
    // skipped when sections are counted.
    via.ViaRadius = 500;
    route->Stations().clear();
    route->Stations().push_back(StationAt(0, 0));
    route->Stations().push_back(via);
    route->Stations().push_back(StationAt(9, 9));
    int32_t first = -1;
    int32_t last = -1;
    // Sections count from 1. The middle station has a radius, so the three stations form one
    // section from 0 to 2, and numbers 2 and 0 name none.
    ASSERT_TRUE(route->SectionStations(1, first, last));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 2);
    EXPECT_FALSE(route->SectionStations(2, first, last));
    EXPECT_FALSE(route->SectionStations(0, first, last));
}

TEST_F(RouteTest, EmissionTotalsAndSectionsAsValueArrays) {
    for (int32_t i = 0; i < 3; ++i) {
        route->Stations().push_back(StationAt(i, i));
    }
    // The set at position 1 is filled and the one at 0 is left unprepared, which the refusals
    // below rely on.
    emissions::EmissionResultSet& cen = route->Alternative(0).Emissions[1];
    ASSERT_TRUE(cen.Prepare(emissions::kResultCen2011, 2, 3));
    emissions::EmissionValuesCEN total(emissions::kResultCen2011);
    total[emissions::EmissionValuesCEN::EnergyTTW] = 10;
    total[emissions::EmissionValuesCEN::EnergyWTW] = 12;
    ASSERT_TRUE(cen.SetTotalValues(total));
    // Station values run up from the start of the route, so a section is the difference of its two
    // ends: section 1 gives 3 and section 2 gives 8 - 3 = 5.
    emissions::EmissionValuesCEN atOne(emissions::kResultCen2011);
    atOne[emissions::EmissionValuesCEN::FC] = 3;
    emissions::EmissionValuesCEN atTwo(emissions::kResultCen2011);
    atTwo[emissions::EmissionValuesCEN::FC] = 8;
    ASSERT_TRUE(cen.SetStationValues(1, atOne));
    ASSERT_TRUE(cen.SetStationValues(2, atTwo));

    OwnedVariant out;
    ASSERT_EQ(route->GetTotalEmissions(&out.v, 0, 1), S_OK);
    // This value is not stored but derived from the two totals: 12 - 10 = 2.
    EXPECT_EQ(ValueAt(out.v, eemEN_WTT), 2.0);
    EXPECT_EQ(ValueAt(out.v, eemC6h6), -999.0); // a key CEN does not give stays empty
    ASSERT_EQ(route->GetSectionEmissions(&out.v, 0, 1, 1), S_OK);
    EXPECT_EQ(ValueAt(out.v, eemFC), 3.0);
    ASSERT_EQ(route->GetSectionEmissions(&out.v, 0, 1, 2), S_OK);
    EXPECT_EQ(ValueAt(out.v, eemFC), 5.0);

    struct Refusal {
        int32_t alternative, set, section;
        HRESULT result;
    };
    // Three stations make two sections, so section 3 is out of range, as are alternative 5 and set
    // 5. Set 0 is a valid number without results and so gets E_FAIL, not E_INVALIDARG.
    for (const Refusal& r : {Refusal{0, 1, 3, E_INVALIDARG}, Refusal{5, 1, 1, E_INVALIDARG},
                             Refusal{0, 5, 1, E_INVALIDARG}, Refusal{0, 0, 1, E_FAIL}}) {
        EXPECT_EQ(route->GetSectionEmissions(&out.v, r.alternative, r.set, r.section), r.result)
            << r.alternative << "/" << r.set << "/" << r.section;
        // The output still held the section result of an earlier call, so this shows that a
        // refusal clears it.
        EXPECT_EQ(out.v.vt, VT_EMPTY);
    }
    EXPECT_EQ(route->GetTotalEmissions(&out.v, 0, 0), E_FAIL);
    EXPECT_EQ(ThreadErrorText(), u"IRoute.GetTotalEmissions: No emissions calculated");
}

TEST_F(RouteTest, SegmentIdsOnePerEntry) {
    OwnedVariant out;
    // An alternative without entries has no ids: the answer is S_FALSE and no array, not an array
    // of length 0.
    EXPECT_EQ(route->GetSegmentIds(2, &out.v), S_FALSE);
    EXPECT_EQ(out.v.vt, VT_EMPTY);
    rtg::RouteListEntry far = EntryWith(0, 0, {});
    far.m_FirstLinkId = 0x7000000000000001LL; // needs all 64 bits
    route->Alternative(2).Entries = {EntryWith(0, 0, {}), far};
    ASSERT_EQ(route->GetSegmentIds(2, &out.v), S_OK);
    // The array is of unsigned 64-bit ids and counts from 1, so index 2 is the second entry.
    ASSERT_EQ(out.v.vt, VT_ARRAY | VT_UI8);
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(out.v.parray, 1, &lower);
    SafeArrayGetUBound(out.v.parray, 1, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    LONG index = 2;
    ULONGLONG id = 0;
    SafeArrayGetElement(out.v.parray, &index, &id);
    EXPECT_EQ(id, 0x7000000000000001ULL);
    EXPECT_EQ(route->GetSegmentIds(-1, &out.v), E_INVALIDARG);
}

TEST_F(RouteTest, CheckDrawDataNarrowsFlagsAndAlternatives) {
    route->Stations().push_back(StationAt(5, 5));
    const RECT around{0, 10, 10, 0};
    const RECT away{100, 200, 200, 100};
    LONG flags = 0x211;
    LONG mask = 0x1F;
    // Flags and mask are both input and output. No alternative is calculated, but the station at
    // (5,5) lies in the rectangle, so the flags shrink to StationsOnly and the mask to 0.
    EXPECT_EQ(route->CheckDrawData(around, &flags, &mask), S_OK);
    EXPECT_EQ(flags, rtg::drawflag::StationsOnly);
    EXPECT_EQ(mask, 0);
    // The call before has narrowed both values, so they must be set again before the next one.
    flags = 0x211;
    mask = 0x1F;
    // Neither a station nor a route lies here, so there is nothing to draw: S_FALSE, with both
    // values set to 0.
    EXPECT_EQ(route->CheckDrawData(away, &flags, &mask), S_FALSE);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(mask, 0);

    route->Alternative(0).RouteRect = Box(0, 10, 10, 0);
    route->Alternative(0).CorridorRect = Box(0, 50, 50, 0);
    route->SetCalculated(0, true);
    // The route covers 0 to 10 and the corridor 0 to 50, which leaves an area where the corridor
    // lies alone.
    route->UpdateRects();
    flags = 0x213;
    mask = 0x1F;
    EXPECT_EQ(route->CheckDrawData(RECT{2, 8, 8, 2}, &flags, &mask), S_OK);
    // All five alternatives were asked for; alternative 0 is the one calculated, so its bit
    // remains.
    EXPECT_EQ(mask, 1);
    EXPECT_EQ(flags, 0x13); // 0x200 cleared, the rest kept
    flags = 0x03;
    mask = 0x1F;
    // From 30 to 40 is outside the route but inside the corridor, so 0x01 is dropped and 0x02 is
    // kept.
    EXPECT_EQ(route->CheckDrawData(RECT{30, 40, 40, 30}, &flags, &mask), S_OK);
    EXPECT_EQ(flags, 0x02); // only the corridor lies there
    flags = 0x01;
    mask = 0x1E; // the basis route not asked for
    // The mask leaves out the one calculated alternative, and the station in the rectangle does
    // not help with flag 0x01 alone.
    EXPECT_EQ(route->CheckDrawData(around, &flags, &mask), S_FALSE);
    EXPECT_EQ(flags, 0);
    EXPECT_EQ(mask, 0);
}

TEST(RouteEntryKey, EntryIdTextsAndDetailClassesAdvanceTheKey) {
    // Each part of the id is one more than the key's, and 0 stands for an unused level, so 2;3;0;0
    // becomes {1, 2, -1, -1}.
    const LevelKey key = CRoute::EntryKeyOf(ExtBSTR(u"2;3;0;0"));
    EXPECT_EQ(key, (LevelKey{1, 2, -1, -1}));

    struct Case {
        int32_t detailClass;
        LevelKey before;
        LevelKey after;
    };
    // A class steps the part of its own level and resets the deeper ones: class 9 turns {0,4,2,1}
    // into {0,5,-1,-1}. A corridor object steps the fourth part and fills unused parts above it
    // with 0, so {1,2,-1,3} becomes {1,2,0,4}. Class 50 belongs to no level and changes nothing.
    const std::vector<Case> cases{
        {1, {-1, -1, -1, -1}, {0, -1, -1, -1}},
        {2, {0, 3, 1, 2}, {1, -1, -1, -1}},
        {3, {0, -1, -1, -1}, {0, 0, -1, -1}},
        {9, {0, 4, 2, 1}, {0, 5, -1, -1}},
        {10, {0, -1, -1, -1}, {0, 0, 0, -1}},
        {13, {0, 2, 5, 1}, {0, 2, 6, -1}},
        {rtg::kCorridorDetailClass, {-1, -1, -1, -1}, {0, 0, 0, 0}},
        {rtg::kCorridorDetailClass, {1, 2, -1, 3}, {1, 2, 0, 4}},
        {50, {1, 2, 3, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // AdvanceEntryKey changes the key in place, so it works on a copy of the constant case.
        LevelKey k = c.before;
        CRoute::AdvanceEntryKey(c.detailClass, k);
        EXPECT_EQ(k, c.after) << c.detailClass;
    }
}

TEST_F(RouteTest, InsertedEntriesAreDeletedByTheirEntryIds) {
    // With all parts at -1 the key stands before the first entry, so the first advance gives
    // {0,-1,-1,-1} and the three items get 0, 1 and 2.
    LevelKey key{-1, -1, -1, -1};
    ExtBSTR error;
    for (int32_t i = 0; i < 3; ++i) {
        CRoute::AdvanceEntryKey(1, key);
        auto item =
            std::make_unique<RouteListItem>(ExtBSTR(u"S"), ExtBSTR(u""), ExtBSTR(u""), i, 0.0, i);
        ASSERT_EQ(route->InsertEntry(0, key, item, error), S_OK);
    }
    EXPECT_EQ(route->Tree(0).Root().size(), 3U);
    // Id 2 names the entry with key 1, the second of the three inserted.
    EXPECT_EQ(route->DeleteEntry(0, ExtBSTR(u"2;0;0;0"), true), S_OK);
    auto item = std::make_unique<RouteListItem>();
    EXPECT_EQ(route->InsertEntry(7, key, item, error), E_FAIL);
    // rfind with start 0 can match at the beginning alone, so this checks that the message starts
    // with the text and leaves its tail open.
    EXPECT_EQ(std::u16string(error.Get()).rfind(u"CCROUTE: Unknown error in insert.;", 0), 0U);
}

TEST_F(RouteTest, CorridorObjectsAreFiledUnderTheirEntryAndListedWithIt) {
    rtg::AlternativeRouteData& data = route->Alternative(0);
    data.Entries.resize(1);
    data.Entries[0].m_Importance = 1;
    data.CorridorObjects.resize(1);
    data.CorridorObjects[0].Text = ExtBSTR(u"Fuel");
    data.CorridorObjects[0].Text2 = ExtBSTR(u"17");
    data.CorridorObjects[0].RouteDistance = 2500;
    // This is a reference to the route's own running key, not a copy. InsertCorridorObject
    // advances that key, which is why the checks below see it changed.
    LevelKey& key = route->RunningEntryKey();
    CRoute::ResetEntryKey(key);
    CRoute::AdvanceEntryKey(1, key);
    ExtBSTR error;
    auto station =
        std::make_unique<RouteListItem>(ExtBSTR(u"A"), ExtBSTR(u""), ExtBSTR(u""), 0, 0.0, 0);
    // The station goes in first because the corridor object is filed beneath the running key; the
    // key moves from {0,-1,-1,-1} to {0,0,0,0}.
    ASSERT_EQ(route->InsertEntry(0, key, station, error), S_OK);
    ASSERT_EQ(route->InsertCorridorObject(0, data.CorridorObjects[0], 0, 0.5), S_OK);
    EXPECT_EQ(key, (LevelKey{0, 0, 0, 0}));
    TreeElement* element = nullptr;
    ASSERT_TRUE(route->Tree(0).FindTreeElement(key, element, error));
    ASSERT_TRUE(element->Item);
    EXPECT_EQ(element->Item->Kind, RouteListItem::kCorridorObject);
    // The object's distance of 2500 metres is stored in the item as 2.5 km.
    EXPECT_DOUBLE_EQ(element->Item->Km, 2.5);

    // Key {0,0,0,0} written as an id, where each part counts from 1.
    ExtBSTR entryId(u"1;1;1;1");
    OwnedVariant entry;
    ASSERT_EQ(route->GetEntry(0, 0, 0, entryId, 1, &entry.v), S_OK);
    EXPECT_EQ(VariantArray(entry.v).Rows(), 11);
    OwnedVariant list;
    ASSERT_EQ(route->GetRoute(0, 1, true, &list.v), S_OK);
    // Level 1 would give the station alone; asking for corridor objects adds the one filed at the
    // fourth part, which makes two.
    EXPECT_EQ(VariantArray(list.v).Rows(), 2);

    ExtBSTR missing(u"4;0;0;0");
    EXPECT_EQ(route->GetEntry(0, 0, 0, missing, 1, &entry.v), E_FAIL);
    EXPECT_EQ(ThreadErrorText(),
              u"TreeNavigator.GetEntryIntern: CRouteListTreeNavigator: EntryId does not exist");
    EXPECT_EQ(route->GetRoute(0, 5, true, &list.v), E_INVALIDARG);
    EXPECT_EQ(ThreadErrorText(), u"ROUTELISTER: Value of Level is invalid.");
}

TEST_F(RouteTest, SectionTollAsCurrencyValuesWithTheLegsTollDistance) {
    OwnedVariant result;
    int32_t key = -1;
    EXPECT_EQ(route->GetSectionToll(0, 1, &result.v, &key), E_FAIL);
    EXPECT_EQ(ThreadErrorText(), u"IRoute.GetSectionToll: No toll calculated");

    rtg::CountryInfoList& info = route->CountryInfo(1);
    // An item holds currency number, country and two costs, after the section's toll distance of
    // 31000. The second item has 700 and 55, so both parts of its sum are non-zero.
    info.SectionTolls.push_back({31000, {{1, 49, 1250, 0}, {93, 43, 700, 55}}});
    info.SectionTolls.push_back({0, {}});
    ASSERT_EQ(route->GetSectionToll(1, 1, &result.v, &key), S_OK);
    // The key argument returns the section's toll distance beside the array.
    EXPECT_EQ(key, 31000);
    {
        // The inner block ends the array view before the variant is passed to the next call, which
        // replaces its content.
        VariantArray array(result.v);
        ASSERT_EQ(array.Rows(), 6);
        ASSERT_EQ(array.Columns(), 2);
        EXPECT_EQ(array.GetAt(0, 0).lVal, 49);
        const LONGLONG first[] = {1250, 1250, 0};
        for (int32_t row = 1; row <= 3; ++row) {
            EXPECT_EQ(array.GetAt(row, 0).vt, VT_CY);
            // CY counts ten-thousandths and the costs are hundredths, hence the factor 100: 1250
            // is stored as 125000, which is 12.50. The rows are the sum, then the two costs.
            EXPECT_EQ(array.GetAt(row, 0).cyVal.int64, first[row - 1] * 100) << row;
        }
        EXPECT_EQ(array.GetAt(4, 0).lVal, 1);
        EXPECT_EQ(array.GetAt(5, 0).lVal, 1);
        // The sum of the second item: (700 + 55) * 100 = 75500.
        EXPECT_EQ(array.GetAt(1, 1).cyVal.int64, 75500);
        EXPECT_EQ(array.GetAt(4, 1).lVal, 162); // currency number 93
        EXPECT_EQ(array.GetAt(5, 1).lVal, 93);
    }
    // Alternatives and sections outside the route's are refused before any use.
    const std::pair<int32_t, int32_t> refused[] = {{-1, 1}, {5, 1}, {1, 0}, {1, 3}};
    for (const auto& [alternative, section] : refused) {
        EXPECT_EQ(route->GetSectionToll(alternative, section, &result.v, &key), E_INVALIDARG)
            << alternative << "/" << section;
        EXPECT_EQ(result.v.vt, VT_EMPTY);
    }
    // A currency number without a currency fails and leaves no result.
    info.SectionTolls[1].Items.push_back({133, 49, 1, 1});
    EXPECT_EQ(route->GetSectionToll(1, 2, &result.v, &key), E_INVALIDARG);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    EXPECT_NE(ThreadErrorText().find(u"unknown currency"), std::u16string::npos);

    // Costs as large as a stored record holds still sum to their total.
    constexpr int32_t kLargest = std::numeric_limits<int32_t>::max();
    info.SectionTolls.push_back({7, {{1, 49, kLargest, kLargest}}});
    ASSERT_EQ(route->GetSectionToll(1, 3, &result.v, &key), S_OK);
    {
        VariantArray array(result.v);
        // Twice the largest 32-bit value is 4294967294, so the sum has to be made in 64 bits; a
        // 32-bit addition would overflow before the factor 100.
        EXPECT_EQ(array.GetAt(1, 0).cyVal.int64, 2 * static_cast<LONGLONG>(kLargest) * 100);
        EXPECT_EQ(array.GetAt(2, 0).cyVal.int64, static_cast<LONGLONG>(kLargest) * 100);
    }
}

TEST(RouteCurrency, NumbersMapToTheirCurrencies) {
    // The mapping is no identity and can cross over: 93 gives 162 and 162 gives 93. Taking a
    // number for a currency would therefore often yield another valid currency and no error.
    const std::pair<int32_t, int32_t> mapped[] = {
        {1, 1},    {12, 34}, {13, 29}, {28, 230},  {35, 235},  {36, 36}, {93, 162},
        {102, 10}, {103, 6}, {149, 8}, {152, 148}, {161, 161}, {162, 93}};
    for (const auto& [id, currency] : mapped) {
        EXPECT_EQ(rtg::CurrencyOfId(id), currency) << id;
    }
    // 0, -1 and 163 lie outside the numbers, while 133 is a gap between them; all must throw and
    // not fall back to some currency.
    for (const int32_t id : {0, 133, 163, -1}) {
        EXPECT_THROW(rtg::CurrencyOfId(id), rtg::RtgException) << id;
    }
}

TEST_F(RouteTest, CountryListsAnswerTheEmptyCasesAndListDespiteAFailedTollCalculation) {
    OwnedVariant result;
    rtg::CountryInfoList& info = route->CountryInfo(0);
    info.Countries.resize(2);
    info.Valid = true;
    // Country information not asked for.
    EXPECT_EQ(route->GetCountryListSingle(0, &result.v), S_FALSE);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    ASSERT_EQ(route->AddCountryInfo(VARIANT_TRUE), S_OK);
    info.Valid = false;
    EXPECT_EQ(route->GetCountryListSumedUp(0, &result.v), S_FALSE);
    info.Valid = true;
    // A failed toll calculation still lists the countries, with the list writer.
    info.Error = ExtBSTR(u"Toll library not found");
    EXPECT_EQ(route->GetCountryListSingle(0, &result.v), E_NOTIMPL);
    info.Countries.clear();
    EXPECT_EQ(route->GetCountryListSingle(0, &result.v), S_FALSE);
    EXPECT_EQ(route->GetCountryListSingle(5, &result.v), E_INVALIDARG);
    // Takes the error object left by the refused call off the thread, so that a later test does
    // not read it as its own.
    ThreadErrorText();
}

// A trail of match points as a two-dimensional array of rows (x, y) from lower.
void Trail(VARIANT& out, const std::vector<POINT>& points, int32_t lower = 0) {
    // Rows start at lower and the two columns at 0. Only the row bound can be shifted, which lets
    // a test make a trail that counts from 1.
    VariantArray array(out, static_cast<int32_t>(points.size()), lower, 2, 0);
    for (size_t i = 0; i < points.size(); ++i) {
        const auto row = static_cast<int32_t>(i) + lower;
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = points[i].x;
        array.SetAt(v, row, 0);
        v.lVal = points[i].y;
        array.SetAt(v, row, 1);
    }
}

TEST_F(RouteTest, MatchPointsGiveTheStationsOfARouteWithout) {
    OwnedVariant out;
    OwnedVariant one;
    Trail(one.v, {{5, 6}});
    EXPECT_EQ(route->PrepareForRouting(out.v, false, &one.v), E_FAIL);
    EXPECT_EQ(ThreadErrorText(),
              u"IRoute.PrepareForRouting: No waypoints and less than 2 match-points");
    OwnedVariant fromOne;
    // Two points would be enough, so the failure is due to the lower bound of 1 alone.
    Trail(fromOne.v, {{5, 6}, {7, 8}}, 1);
    EXPECT_EQ(route->PrepareForRouting(out.v, false, &fromOne.v), E_FAIL);
    EXPECT_EQ(ThreadErrorText(), u"trail-variant needs to be 0-based");
    // Neither failed call may leave stations behind, or the next one would take the route as
    // having waypoints and ignore its trail.
    EXPECT_TRUE(route->Stations().empty());

    OwnedVariant trail;
    Trail(trail.v, {{5, 6}, {7, 8}, {9, 10}});
    ASSERT_EQ(route->PrepareForRouting(out.v, false, &trail.v), S_OK);
    // The first and last match points become stations, (5,6) and (9,10); the one between them does
    // not.
    ASSERT_EQ(route->Stations().size(), 2U);
    EXPECT_EQ(route->Stations()[0].XCoord, 5);
    EXPECT_EQ(route->Stations()[1].YCoord, 10);
    // With stations the match points are not read.
    VariantClear(&out.v);
    // The one-point trail that failed above is accepted now, because the two stations make it
    // irrelevant.
    ASSERT_EQ(route->PrepareForRouting(out.v, false, &one.v), S_OK);
    EXPECT_EQ(route->Stations().size(), 2U);
}

TEST_F(RouteTest, SectionVehiclesOnePerSection) {
    EXPECT_TRUE(route->SectionVehicleData().empty());
    OwnedVariant list;
    StationList(list.v, {{0, 0}, {10, 0}, {20, 0}});
    route->SetRouteStations(list.v);
    // Sections count from 1 here, so section 2 is the second element of the vector; the first must
    // keep its own length.
    ASSERT_EQ(route->put_Length(2, 1800), S_OK);
    const std::vector<rtg::TollVehicleParameter> vehicles = route->SectionVehicleData();
    // Three stations give two sections and so two vehicles; a route without stations gives none.
    ASSERT_EQ(vehicles.size(), 2U);
    EXPECT_NE(vehicles[0].m_Length, 1800);
    EXPECT_EQ(vehicles[1].m_Length, 1800);
}

TEST_F(RouteTest, SaveWritesTheNameBeforeTheOptions) {
    ScratchFolder folder("rtgroute");
    const std::string path = folder.Path() + "/route.ini";
    ComPtr<IPersistFile> file;
    ASSERT_EQ(route->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    ASSERT_EQ(file->Save(ExtBSTR(path.c_str()).Get(), TRUE), S_OK);
    // Binary mode keeps the carriage returns, which the comparison below expects in every line
    // end.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // The match is allowed at position 0 alone, so these three lines must open the file in this
    // order, with the route's name ahead of whatever options follow.
    EXPECT_EQ(text.str().rfind("[Route]\r\nTest=Tour A\r\nMapName=\r\n", 0), 0U);
}

} // namespace
