/*
 * Checks how stations are read from and written to COM variants, and how the block of search
 * results holds its shared state. Test data enters as a two-column array of key and value rows,
 * which assignment to a station decodes row by row; a station list goes through its own variant
 * and back. Failures are compared as text that joins message and location, so both the wording and
 * the nesting of locations are pinned.
 */
#include "routing/engine/search/Stations.h"

#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "routing/base/RtgException.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rtg {
namespace {

// A station form built from (key, value) rows; an empty key is a row with an empty variant.
struct Row {
    int32_t key;
    int32_t value;
    // Set for a row whose key cell stays VT_EMPTY, which is a different input from the integer key
    // 0.
    bool emptyKey = false;
};

// Rows count from 1, and the two cells always go to columns 1 and 2, whatever bounds the caller
// gives the array. Shifting the lower bound therefore changes which columns exist, not where the
// data is written: bound 0 with three columns gives 0..2, which still holds both.
void StationForm(VARIANT& out, const std::vector<Row>& rows, int32_t columnLowerBound = 1,
                 int32_t columns = 2) {
    VariantArray array(out, static_cast<int32_t>(rows.size()), 1, columns, columnLowerBound);
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto row = static_cast<int32_t>(i) + 1;
        VARIANT key{};
        if (!rows[i].emptyKey) {
            key.vt = VT_I4;
            key.lVal = rows[i].key;
        }
        VARIANT value{};
        value.vt = VT_I4;
        value.lVal = rows[i].value;
        array.SetAt(key, row, 1);
        array.SetAt(value, row, 2);
    }
}

// Turns the outcome of a call into one comparable string: "message @ location" for an
// RtgException, "no failure" for a normal return. An exception of another type passes through and
// fails the test.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RtgException& error) {
        return std::string(ExtBSTR(error.Message()).ToNarrow()) + " @ " +
               ExtBSTR(error.Location()).ToNarrow();
    }
    return "no failure";
}

// Row order matters here: a link type before the first esMultiPoint row belongs to the station,
// while one after it belongs to the group that row opened. The rows with keys 0 and 13 and the one
// with an empty key change none of the fields checked.
TEST(StationsTest, StationFormReadsFieldsAndMultiPointGroups) {
    OwnedVariant form;
    StationForm(form.Get(), {{esNodeId, 17},
                             {0, 5},
                             {13, 9},
                             {0, 0, true},
                             {esViaRadius, -20},
                             {esLinkType, 2},
                             {esSegmentIdLO, 7},
                             {esSegmentIdHI, -1},
                             {esMultiPoint, 0},
                             {esXCoord, 10},
                             {esYCoord, 20},
                             {esLinkType, 3},
                             {esMultiPoint, 0},
                             {esXCoord, 20},
                             {esYCoord, 41}});
    tStation station;
    station = form.Get();
    EXPECT_EQ(station.NodeID, 17);
    EXPECT_EQ(station.ViaRadius, 0); // negative radius
    EXPECT_EQ(station.LinkType, eltNode);
    // The high half -1 supplies the bits FFFFFFFF and the low half 7 the rest.
    EXPECT_EQ(station.SegmentID, 0xFFFFFFFF00000007ULL);
    ASSERT_EQ(station.MultiPoints.size(), 2U);
    EXPECT_EQ(station.MultiPoints[0], (tMultiPoint{10, 20, 3}));
    // The second group has no link type row, so its type is 0 and not the 3 of the group before.
    EXPECT_EQ(station.MultiPoints[1], (tMultiPoint{20, 41, 0}));
    // No coordinate of its own: the mean of the multi-points.
    EXPECT_EQ(station.XCoord, 15);
    // (20 + 41) / 2 is 30.5, and the fraction is dropped.
    EXPECT_EQ(station.YCoord, 30);
}

// The halves 7 and 3 make 0x0000000300000007, whose bit 63 is clear, so the id reads as 0. Only
// the id is lost; the coordinates of the same form stay.
TEST(StationsTest, SegmentIdWithoutTopBitIsDropped) {
    OwnedVariant form;
    StationForm(form.Get(), {{esXCoord, 1}, {esYCoord, 2}, {esSegmentIdLO, 7}, {esSegmentIdHI, 3}});
    tStation station;
    station = form.Get();
    EXPECT_EQ(station.SegmentID, 0U);
    EXPECT_EQ(station.XCoord, 1);
    EXPECT_EQ(station.YCoord, 2);
}

// Bounds 0 with two columns give columns 0..1, so column 2 is absent and the form is refused. A
// lone X, or a multi-point without coordinates, counts as incomplete, whereas a form with no rows
// at all is accepted.
TEST(StationsTest, BadFormsFail) {
    struct Case {
        std::vector<Row> rows;
        int32_t columnLowerBound;
        int32_t columns;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {{{esXCoord, 1}}, 0, 2, "Bad bounds. @ tStation::op="},
        {{{esXCoord, 1}}, 1, 2, "Coordinate not complete. @ tStation::op="},
        {{{esMultiPoint, 0}, {esLinkType, 1}}, 1, 2, "Coordinate not complete. @ tStation::op="},
        {{}, 1, 2, "no failure"},                             // a station at (0, 0)
        {{{esXCoord, 1}, {esYCoord, 1}}, 0, 3, "no failure"}, // columns 0..2
    };
    for (const Case& c : cases) {
        OwnedVariant form;
        StationForm(form.Get(), c.rows, c.columnLowerBound, c.columns);
        tStation station;
        EXPECT_EQ(MessageOf([&] { station = form.Get(); }), c.expected);
    }
    // A variant that holds a plain number and no array ends in the same bounds failure.
    tStation station;
    VARIANT number{};
    number.vt = VT_I4;
    EXPECT_EQ(MessageOf([&] { station = number; }), "Bad bounds. @ tStation::op=");
}

// The "@@" marks separate description, buffer and comment, and the middle part is read as a
// number. Text without marks leaves a description that is already set untouched.
TEST(StationsTest, DescriptionSplitsIntoBufferAndComment) {
    tStation station;
    station.SplitDescription(ExtBSTR("Depot@@15@@Ramp 2"));
    EXPECT_TRUE(station.Description == ExtBSTR("Depot"));
    EXPECT_EQ(station.Buffer, 15);
    EXPECT_TRUE(station.Comment == ExtBSTR("Ramp 2"));
    tStation plain;
    plain.Description = ExtBSTR("Depot");
    plain.SplitDescription(ExtBSTR("Main street"));
    EXPECT_TRUE(plain.Description == ExtBSTR("Depot"));
}

TEST(StationsTest, ListRoundTripsAndCopiesKeepTheirOwnLinkHint) {
    CStationVector stations;
    stations.resize(3);
    for (int32_t i = 0; i < 3; ++i) {
        stations[i].Clear();
        stations[i].XCoord = 100 * (i + 1);
        stations[i].YCoord = -50 * i;
        stations[i].Description = ExtBSTR("Stop");
        stations[i].Comment = ExtBSTR("c");
        stations[i].Buffer = i;
    }
    // The id sits on the last station because a list whose first station has one is refused on
    // reading. Its top bit is set, or it would come back as 0.
    stations[2].SegmentID = 0x8000000100000002ULL;
    stations[1].MultiPoints = {{1, 2, 4}};
    // Replaces the 200 from the loop. The station has a coordinate of its own, so its multi-point
    // {1, 2} must not replace it on the way back.
    stations[1].XCoord = 7;
    stations[1].LinkType = eltTollStation;
    stations[1].AllowDeviantFerryCoordinates = true;
    stations[1].LinkHint = std::make_unique<StationLinkHint>();

    OwnedVariant list;
    stations.MakeVariant(&list.Get());
    CStationVector back;
    back = list.Get();
    ASSERT_EQ(back.size(), 3U);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].XCoord, stations[i].XCoord) << i;
        EXPECT_EQ(back[i].YCoord, stations[i].YCoord) << i;
        EXPECT_EQ(back[i].SegmentID, stations[i].SegmentID) << i;
        EXPECT_EQ(back[i].MultiPoints, stations[i].MultiPoints) << i;
        EXPECT_EQ(back[i].LinkType, stations[i].LinkType) << i;
        EXPECT_EQ(back[i].AllowDeviantFerryCoordinates, stations[i].AllowDeviantFerryCoordinates);
        EXPECT_TRUE(back[i].Comment == ExtBSTR("c"));
    }
    EXPECT_TRUE(back.HasBuffer());
    back.NumberStations();
    // Numbering starts at 0, so the third station gets 2.
    EXPECT_EQ(back[2].Index, 2);

    tStation copy;
    copy = stations[1];
    EXPECT_EQ(copy.XCoord, 7);
    // The hint belongs to one station through a unique_ptr; assignment copies the other data and
    // leaves the copy without a hint.
    EXPECT_EQ(copy.LinkHint, nullptr);

    EXPECT_EQ(MessageOf([&] { stations.MakeVariant(nullptr); }),
              "StationsVariant==NULL @ Stations::MakeVariant/MakeVariant");
}

// Writing such a list succeeds and only reading it fails. The location names both the assignment
// and the inner AddListVar, and the target list is left empty.
TEST(StationsTest, FirstStationWithSegmentIdFailsAndKeepsNothingAfter) {
    CStationVector stations;
    stations.resize(2);
    stations[0].SegmentID = 0x8000000000000001ULL;
    OwnedVariant list;
    stations.MakeVariant(&list.Get());
    CStationVector back;
    EXPECT_EQ(MessageOf([&] { back = list.Get(); }),
              "First station can not be a destination port @ "
              "CStationVector::op=/CStationVector::AddListVar");
    EXPECT_TRUE(back.empty());
    // An empty variant is no error for AddListVar: nothing is added and nothing is thrown.
    VARIANT none{};
    back.AddListVar(none);
    EXPECT_TRUE(back.empty());
}

// Counts deletions through the shared pointer's deleter, which shows when the block lets go of its
// state.
TEST(StationsTest, ResultBlockReleasesReplacedStateOnly) {
    struct Counted {
        int* deleted;
    };
    int deleted = 0;
    RouteResultBlock block;
    auto* raw = new Counted{&deleted};
    // Counted stands in for the route state behind a cast pointer, so the deleter has to cast back
    // before it counts and deletes. The block must not read through this pointer in the test.
    std::shared_ptr<AlternativeRouteState> state(reinterpret_cast<AlternativeRouteState*>(raw),
                                                 [](AlternativeRouteState* p) {
                                                     auto* c = reinterpret_cast<Counted*>(p);
                                                     ++*c->deleted;
                                                     delete c;
                                                 });
    block.SetState(state);
    // Setting the state already held must not release it.
    block.SetState(state);
    // Drops the test's own reference, so the block is the last owner and the next SetState decides
    // the deletion.
    state.reset();
    EXPECT_EQ(deleted, 0);
    block.SetState(nullptr);
    EXPECT_EQ(deleted, 1);
    block.Result(4).calculated = 1;
    block.Result(4).points.push_back({1, 2});
    block.Result(4).Reset();
    EXPECT_EQ(block.Result(4).calculated, 0);
    EXPECT_TRUE(block.Result(4).points.empty());
}

} // namespace
} // namespace rtg
