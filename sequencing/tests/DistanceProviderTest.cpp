/*
 * Checks three sources of a leg: a matrix filled by a distance library, a matrix handed in by the
 * caller, and a straight line that needs no matrix. The matrix cases follow a fixed order:
 * CalcMatDistlib or SetMat supplies the locations, MapStops gives the stops their locationIndex
 * into them, and Lookup then reads the cell between two stops. The outcome of the mapping is kept
 * in the provider, so a failed mapping also decides what later lookups return. The last test
 * covers the coordinate conversion by itself.
 */
#include "sequencing/DistanceProvider.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "sequencing/GridmarImports.h"
#include "sequencing/tests/SequencingTestSupport.h"
#include "testing/BuildPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tourvy;
using seqtest::Record;

namespace {

using CountFn = int32_t (*)();

struct FakeDistanceLibrary {
    FakeDistanceLibrary()
        : library(LoadLibraryA(fixtures::FromProgramFolder(FAKEDISTLIB_LIBRARY_FILE).c_str())) {}
    platform::dynlib::Library library;
};

StopList Stops(const std::vector<StopRecord>& records) {
    StopList stops;
    // CopyFrom gets a bare pointer and no count, so the list must have its size before the copy.
    stops.Resize(records.size());
    (void)stops.CopyFrom(records.data());
    return stops;
}

TEST(DistanceProvider, StopsAtOnePointShareALocation) {
    FakeDistanceLibrary fake;
    ASSERT_TRUE(fake.library.Loaded());
    StopList stops = Stops({Record(1, 500, 0), Record(2, 100, 0), Record(3, 500, 0)});
    DistanceProvider legs;
    legs.SetStraightLine(false);
    ASSERT_EQ(legs.CalcMatDistlib(stops, fake.library.Handle(), 0), 0);
    // The three stops hold two distinct points, and the expected 2002 is built from those two.
    EXPECT_EQ(fake.library.Proc<CountFn>("FakeMatCalcLastSize")(), 2 * 1000 + 2);
    ASSERT_EQ(legs.Locations().size(), 2u);
    // The locations are ordered by coordinate, not by input: x 100 comes first although stop 1
    // stands at x 500.
    EXPECT_EQ(legs.Locations()[0].x, 100);
    ASSERT_EQ(legs.MapStops(stops), 0);
    EXPECT_EQ(stops[0].locationIndex, stops[2].locationIndex);
    const Leg leg = legs.Lookup(stops[1], stops[0]);
    EXPECT_EQ(leg.distance, 400);
    // Times are in ten-second units: 400 / 10 gives 40 units, and 40 / 6 is cut to 6 whole
    // minutes.
    EXPECT_EQ(leg.minutes, 40 / 6);
    EXPECT_EQ(legs.Lookup(stops[0], stops[2]).distance, 0);
}

TEST(DistanceProvider, DistanceLibraryFailures) {
    FakeDistanceLibrary fake;
    StopList none;
    StopList stops = Stops({Record(1, 0, 0), Record(2, 10, 0)});
    DistanceProvider legs;
    EXPECT_EQ(legs.CalcMatDistlib(none, fake.library.Handle(), 0), status::kNoLocations);
    EXPECT_EQ(legs.CalcMatDistlib(stops, nullptr, 0), status::kDistanceLibraryFailed);
    EXPECT_EQ(legs.CalcMatDistlib(stops, fake.library.Handle(), 3), status::kDistanceLibraryFailed);
    // A loaded library without "MATCALC": the library of the coordinate conversions.
    platform::dynlib::Library other(LoadLibraryA("gridmar.dll"));
    ASSERT_TRUE(other.Loaded());
    EXPECT_EQ(legs.CalcMatDistlib(stops, other.Handle(), 0), status::kDistanceLibraryFailed);
}

TEST(DistanceProvider, SetMatArguments) {
    DistanceProvider legs;
    const CoordinatePair pair{0, 0};
    const MatrixCell cell{};
    EXPECT_EQ(legs.SetMat(0, &pair, &cell, 0), status::kStopCount);
    EXPECT_EQ(legs.SetMat(-3, &pair, &cell, 0), status::kStopCount);
    EXPECT_EQ(legs.SetMat(1, &pair, &cell, 2), status::kCoordinateMode);
    // A count whose n × n cells cannot be held is refused before anything is read.
    EXPECT_EQ(legs.SetMat(std::numeric_limits<int32_t>::max(), &pair, &cell, 0), status::kStorage);
    EXPECT_EQ(legs.SetMat(1, &pair, &cell, 0), 0);
}

TEST(DistanceProvider, MissingLocationFailsMapping) {
    StopList stops = Stops({Record(1, 0, 0), Record(2, 10, 0)});
    DistanceProvider legs;
    legs.SetStraightLine(false);
    // Both locations are the same point, so stop 1 finds a match while stop 2 at x 10 has none.
    const std::vector<CoordinatePair> pairs = {{0, 0}, {0, 0}};
    const std::vector<MatrixCell> cells(4);
    ASSERT_EQ(legs.SetMat(2, pairs.data(), cells.data(), 0), 0);
    EXPECT_EQ(legs.MapStops(stops), status::kStopNotInMatrix);
    EXPECT_EQ(stops[0].locationIndex, 0); // the first equal location wins
    EXPECT_EQ(legs.MappingState(), DistanceProvider::Mapping::kFailed);
    // Stop 1 did get an index, yet its lookup fails too, because the failure holds for the
    // provider as a whole.
    EXPECT_EQ(legs.Lookup(stops[0], stops[0]).status, status::kStopNotInMatrix);
    StopList empty;
    EXPECT_EQ(legs.MapStops(empty), status::kStopCount);
}

TEST(DistanceProvider, CellValuesToLegs) {
    struct Case {
        MatrixCell cell;
        Leg leg;
        Leg penalised;
    };
    // 599 ten-second units become 599 / 6 = 99 minutes. A negative distance or time marks a
    // missing connection: the raw values are then passed on undivided (300 stays 300) with a
    // status, and PenalisedLeg swaps both for large finite costs.
    const Case cases[] = {
        {{1000, 599}, {1000, 99, 0}, {1000, 99, 0}},
        {{-1, 300}, {-1, 300, status::kNoConnection}, {10000000, 10080, 0}},
        {{500, -1}, {500, -1, status::kNoConnection}, {10000000, 10080, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell.time);
        seqtest::TourFixture tour({Record(1, 0, 0), Record(2, 10, 0)},
                                  [&c](const CoordinatePair& a, const CoordinatePair& b) {
                                      return a == b ? MatrixCell{} : c.cell;
                                  });
        const Leg leg = tour.legs.Lookup(tour.stops[0], tour.stops[1]);
        EXPECT_EQ(leg.distance, c.leg.distance);
        EXPECT_EQ(leg.minutes, c.leg.minutes);
        EXPECT_EQ(leg.status, c.leg.status);
        const Leg penalised = PenalisedLeg(leg);
        EXPECT_EQ(penalised.distance, c.penalised.distance);
        EXPECT_EQ(penalised.minutes, c.penalised.minutes);
        // The dummy ends cost nothing either way.
        const Leg free = tour.legs.Lookup(tour.dummy, tour.stops[1]);
        EXPECT_EQ(free.distance + free.minutes + free.status, 0);
        EXPECT_EQ(tour.legs.Lookup(tour.stops[0], tour.dummy).distance, 0);
    }
}

TEST(DistanceProvider, StraightLineLegsAtSixtyKilometresAnHour) {
    struct Case {
        int32_t metres, minutes;
    };
    // At 1000 metres a minute, 1499 metres take 1.499 minutes and round to 1, while 1500 round up
    // to 2.
    for (const Case c : {Case{1499, 1}, Case{1500, 2}}) {
        StopList stops = Stops({Record(1, 0, 0), Record(2, c.metres, 0)});
        DistanceProvider legs;
        legs.SetStraightLine(true);
        const Leg leg = legs.Lookup(stops[0], stops[1]);
        EXPECT_EQ(leg.distance, c.metres);
        EXPECT_EQ(leg.minutes, c.minutes);
    }
    // Points further apart than an int32 of metres: the longest distance, not an overflow.
    StopList far = Stops({Record(1, -2000000000, 0), Record(2, 2000000000, 0)});
    DistanceProvider legs;
    legs.SetStraightLine(true);
    const Leg leg = legs.Lookup(far[0], far[1]);
    EXPECT_EQ(leg.distance, std::numeric_limits<int32_t>::max());
    // 4,000,000,000 metres / 1000: the minutes come from the full distance, since the capped one
    // would give about 2,147,484.
    EXPECT_EQ(leg.minutes, 4000000);
}

TEST(DistanceProvider, ModeOneConvertsThroughTheCoordinateLibrary) {
    CoordinatePair pair{3500000, 5400000};
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    int16_t zone = 32767;
    // The expected point is built by chaining two library calls, the output of the first feeding
    // the second, so the test pins that sequence and the rounding, not the accuracy of the
    // conversion.
    ExtKoorTrans(28, pair.x, pair.y, &x1, &y1, &zone);
    ExtKoorTrans(33, x1, y1, &x2, &y2, &zone);
    ConvertCoordinates(pair, 1);
    // Adding 0.5 before the truncating cast rounds a positive coordinate to the nearest integer.
    EXPECT_EQ(pair.x, static_cast<int32_t>(x2 + 0.5));
    EXPECT_EQ(pair.y, static_cast<int32_t>(y2 + 0.5));
    // Guards against a conversion that leaves the point unchanged, which the two comparisons above
    // could not tell apart.
    EXPECT_NE(pair.x, 3500000);
    CoordinatePair same{3500000, 5400000};
    ConvertCoordinates(same, 0);
    EXPECT_EQ(same.x, 3500000);
}

} // namespace
