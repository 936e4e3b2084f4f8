// The eight exports through the platform's library loading, each test on its own copy of
// libtourvy13.so (and its own settings file beside it).

#include "sequencing/TourRecords.h"

#include "platform/dynlib/DynamicLibrary.h"
#include "sequencing/tests/SequencingTestSupport.h"
#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tourvy;
using seqtest::At;
using seqtest::Record;

namespace {

// A test calls Load first, which resolves the exports into the function pointers, and then init,
// because the other exports refuse to work before it. The library keeps stops, matrix, weights and
// settings between calls, so the order of calls within a test is part of what is tested.
// SetUpStops gives a ready state for runs over a matrix, and Tour builds the request for a run.
class Exports : public ::testing::Test {
protected:
    // Loads the copy, with a settings file holding `ini` unless it is null.
    void Load(const char* ini = nullptr) {
        std::filesystem::copy_file(fixtures::FromProgramFolder(TOURVY_LIBRARY_FILE),
                                   m_folder.Path() + "/libtourvy13.so");
        if (ini != nullptr) {
            // The temporary stream is closed at the end of this statement, so the settings are on
            // disk before the library is loaded and init looks for them.
            std::ofstream(m_folder.Path() + "/libtourvy13.ini") << ini;
        }
        // The name asked for is tourvy13.dll while the folder holds libtourvy13.so: the platform's
        // loader maps one to the other.
        m_library =
            platform::dynlib::Library(LoadLibraryA((m_folder.Path() + "/tourvy13.dll").c_str()));
        ASSERT_TRUE(m_library.Loaded());
        init = m_library.Proc<SOInitFn>("SOInit");
        exit = m_library.Proc<SOExitFn>("SOExit");
        setStops = m_library.Proc<SOSetStopsFn>("SOSetStops");
        calcMat = m_library.Proc<SOCalcMatDistlibFn>("SOCalcMatDistlib");
        setMat = m_library.Proc<SOSetMatFn>("SOSetMat");
        setCosts = m_library.Proc<SOSetCostValuesFn>("SOSetCostValues");
        sequence = m_library.Proc<SODoSequencingFn>("SODoSequencing");
        orienteer = m_library.Proc<SODoOrienteeringFn>("SODoOrienteering");
        // A failed ASSERT here leaves Load but not the calling test, so the pointers may still be
        // null when TearDown runs.
        ASSERT_TRUE(init && exit && setStops && calcMat && setMat && setCosts && sequence &&
                    orienteer);
    }
    void TearDown() override {
        // A test may have called exit itself; the second call then just returns a status, which is
        // ignored.
        if (exit != nullptr) {
            exit();
        }
    }

    // Stops and their Manhattan matrix, with distance weight 1.
    void SetUpStops(const std::vector<StopRecord>& stops) {
        // Needs a prior init, otherwise setStops answers kNotInitialised and the helper stops
        // here.
        ASSERT_EQ(setStops(static_cast<int32_t>(stops.size()), stops.data(), 0), 0);
        std::vector<CoordinatePair> pairs;
        for (const StopRecord& s : stops) {
            pairs.push_back({s.x, s.y});
        }
        std::vector<MatrixCell> cells;
        for (const auto& a : pairs) {
            for (const auto& b : pairs) {
                // Cells are stored row by row: with n stops, the leg from stop i to stop j is at i
                // * n + j. Stops at one point are not merged, so the matrix may hold equal
                // locations.
                cells.push_back(seqtest::ManhattanCell(a, b));
            }
        }
        ASSERT_EQ(setMat(static_cast<int32_t>(pairs.size()), pairs.data(), cells.data(), 0), 0);
        // With the other weights at zero, the cost of a route is its distance, which makes the
        // cheapest order easy to work out by hand.
        const CostValues weights{1, 0, 0, 0, 0};
        ASSERT_EQ(setCosts(&weights), 0);
    }

    // Modes 0 and 0 keep the stops in the order the library holds them. The straightLine field is
    // left at its default, so a run reads the matrix unless the test sets that field to 1.
    static SequencingTour Tour(int32_t construction, int32_t improvement, uint8_t windows = 0,
                               uint8_t pairs = 0) {
        SequencingTour tour;
        tour.constructionMode = construction;
        tour.improvementMode = improvement;
        tour.tourStart = At(8, 0);
        tour.tourEnd = At(18, 0);
        tour.timeWindows = windows;
        tour.pairedStops = pairs;
        return tour;
    }

    static std::vector<int32_t> ResultIds(const std::vector<StopResult>& results) {
        std::vector<int32_t> ids;
        for (const StopResult& r : results) {
            ids.push_back(r.id);
        }
        return ids;
    }

    SOInitFn init = nullptr;
    SOExitFn exit = nullptr;
    SOSetStopsFn setStops = nullptr;
    SOCalcMatDistlibFn calcMat = nullptr;
    SOSetMatFn setMat = nullptr;
    SOSetCostValuesFn setCosts = nullptr;
    SODoSequencingFn sequence = nullptr;
    SODoOrienteeringFn orienteer = nullptr;

    // Members are destroyed in reverse order, so declaring the folder first means the library
    // object goes before the folder its file lies in.
    ScratchFolder m_folder{"tourvy-exports"};
    platform::dynlib::Library m_library;
};

using Ints = std::vector<int32_t>;

TEST_F(Exports, InitialisationAndExit) {
    Load();
    const StopRecord stop = Record(1, 0, 0);
    const CostValues weights{};
    SequencingTour tour = Tour(0, 0);
    OrienteeringTour oTour;
    StopResult result;
    int32_t visited = 0;
    // The null pointers passed below are harmless, as the missing initialisation is reported
    // before the arguments matter.
    EXPECT_EQ(setStops(1, &stop, 0), status::kNotInitialised);
    EXPECT_EQ(calcMat(nullptr, 0), status::kNotInitialised);
    EXPECT_EQ(setMat(1, nullptr, nullptr, 0), status::kNotInitialised);
    EXPECT_EQ(setCosts(&weights), status::kNotInitialised);
    EXPECT_EQ(sequence(&tour, 1, &result), status::kNotInitialised);
    EXPECT_EQ(orienteer(&oTour, &visited, 1, &result), status::kNotInitialised);
    EXPECT_EQ(exit(), status::kNotInitialisedAtExit);

    // A missing settings file is reported but does not prevent the initialisation: the calls that
    // follow succeed, and a second init finds the library already initialised.
    EXPECT_EQ(init(), status::kSettingsFileMissing);
    SetUpStops({Record(1, 100, 0), Record(2, 0, 0)});
    EXPECT_EQ(init(), status::kAlreadyInitialised);
    std::vector<StopResult> results(2);
    ASSERT_EQ(sequence(&tour, 2, results.data()), 0); // the stops and matrix are kept
    EXPECT_EQ(ResultIds(results), (Ints{1, 2}));
    EXPECT_EQ(exit(), 0);
    EXPECT_EQ(exit(), status::kNotInitialisedAtExit);
    // The result buffer and the request are still valid here; the refusal comes from the exit
    // alone.
    EXPECT_EQ(sequence(&tour, 2, results.data()), status::kNotInitialised);
}

TEST_F(Exports, SettingsFileBesideTheLibrary) {
    Load("[OPTRIPLESTEPZEKT1]\nStep1Con=3\n");
    EXPECT_EQ(init(), 0);
    SetUpStops({Record(1, 100, 0), Record(2, 0, 0)});
    OrienteeringTour tour;
    tour.budget = 1000000;
    tour.tourStart = At(8, 0);
    tour.tourEnd = At(18, 0);
    int32_t visited = -1;
    // The 3 from the settings file reaches orienteering as its construction mode and is refused
    // there. This shows that the file beside this copy was read, since the request itself carries
    // no such mode.
    EXPECT_EQ(orienteer(&tour, &visited, 0, nullptr), status::kConstructionMode);
}

TEST_F(Exports, SetStopsChecks) {
    Load();
    // The return value is ignored because it is not 0: Load was called without settings, so init
    // reports the missing file and the library works anyway.
    init();
    // The last two arguments are the partner id and the pair kind: stop 1 names stop 2 as its
    // partner and has kind 1. A valid partner must exist, name stop 1 in return and have kind 2.
    const StopRecord one = Record(1, 0, 0, At(0, 0), At(0, 0), 0, 2, 1);
    struct Case {
        const char* name;
        std::vector<StopRecord> stops;
        int32_t mode, rc;
    };
    // Midnight as a window's end counts as the end of the day, so 23:59 to 00:00 is accepted
    // although 0 is less than 1439, while 10:00 to 09:00 is refused.
    const Case cases[] = {
        {"kinds 1 and 1",
         {one, Record(2, 5, 0, At(0, 0), At(0, 0), 0, 1, 1)},
         0,
         status::kPairOrder},
        {"kinds 1 and 2", {one, Record(2, 5, 0, At(0, 0), At(0, 0), 0, 1, 2)}, 0, 0},
        {"partner missing", {one, Record(3, 5, 0)}, 0, status::kPairOrder},
        {"kind 3",
         {Record(1, 0, 0, At(0, 0), At(0, 0), 0, 2, 3), Record(2, 5, 0)},
         0,
         status::kPairOrder},
        {"window ending at midnight", {Record(1, 0, 0, At(23, 59), At(0, 0))}, 0, 0},
        {"window ending before it begins",
         {Record(1, 0, 0, At(10, 0), At(9, 0))},
         0,
         status::kInvalidStop},
        {"negative duration", {Record(1, 0, 0, At(0, 0), At(0, 0), -1)}, 0, status::kInvalidStop},
        {"coordinate mode 2", {Record(1, 0, 0)}, 2, status::kCoordinateMode},
        {"no stops", {}, 0, status::kStopCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(setStops(static_cast<int32_t>(c.stops.size()), c.stops.data(), c.mode), c.rc);
    }
    // After a failed copy a run finds no stops rather than half-linked positions.
    SequencingTour tour = Tour(0, 0);
    // Straight-line legs need no matrix, so the status below can't come from a missing one.
    tour.straightLine = 1;
    EXPECT_EQ(sequence(&tour, 0, nullptr), status::kStopCount);
}

TEST_F(Exports, KeepOrderWithItsSchedule) {
    Load();
    init();
    SetUpStops({Record(1, 1000, 0, At(0, 0), At(0, 0), 10), Record(2, 0, 0, At(9, 0), At(10, 0), 5),
                Record(3, 500, 0)});
    std::vector<StopResult> results(3);
    // The third argument switches the time windows on; without it stop 2 would be served on
    // arrival at 08:26.
    const SequencingTour tour = Tour(0, 0, 1);
    ASSERT_EQ(sequence(&tour, 3, results.data()), 0);
    EXPECT_EQ(ResultIds(results), (Ints{1, 2, 3}));
    // 08:00 at stop 1, 10 minutes of service, 1000 / 10 / 6 = 16 minutes to stop 2 (08:26),
    // waiting until 09:00; then 500 / 60 = 8 minutes after 5 of service.
    EXPECT_EQ(results[0].serviceStart.hours * 60 + results[0].serviceStart.minutes, 480);
    EXPECT_EQ(results[1].serviceStart.hours * 60 + results[1].serviceStart.minutes, 540);
    // Arrival is at 480 + 10 + 16 = 506, and the window opens at 540, so 34 minutes are spent
    // waiting.
    EXPECT_EQ(results[1].waiting, 34);
    EXPECT_EQ(results[1].distance, 1000);
    EXPECT_EQ(results[2].serviceStart.hours * 60 + results[2].serviceStart.minutes, 553);
    // Distances in the records are running totals: 1000 to stop 2 plus 500 to stop 3.
    EXPECT_EQ(results[2].distance, 1500);
    EXPECT_EQ(results[2].serviceStart.dayOfMonth, 3);
    // Months count from 0 in the record, so the March date that At builds comes back as 2.
    EXPECT_EQ(results[2].serviceStart.month, 2);
}

TEST_F(Exports, CountZeroStillReorders) {
    Load();
    init();
    SetUpStops({Record(1, 100, 0), Record(2, 0, 0), Record(3, 50, 0)});
    // Acts as a marker: with a count of 0 the run must not write to the buffer, even though the
    // pointer is valid.
    StopResult untouched;
    untouched.id = -7;
    SequencingTour tour = Tour(1, 2);
    ASSERT_EQ(sequence(&tour, 0, &untouched), 0);
    EXPECT_EQ(untouched.id, -7);
    std::vector<StopResult> results(3);
    // This run keeps the held order, so its result shows what the first run left behind: x 0, 50,
    // 100 with a length of 100, against 150 for the input order.
    tour = Tour(0, 0);
    ASSERT_EQ(sequence(&tour, 3, results.data()), 0);
    EXPECT_EQ(ResultIds(results), (Ints{2, 3, 1}));
}

TEST_F(Exports, ModeAndRangeErrors) {
    Load();
    init();
    struct Case {
        const char* name;
        int32_t stops, construction, improvement, rc;
    };
    // The limit on the number of stops belongs to construction and improvement: 201 stops are
    // refused as soon as either is asked for, but pass when the order is kept. An improvement also
    // needs more than one stop.
    const Case cases[] = {
        {"one stop with improvement", 1, 0, 1, status::kRange},
        {"201 stops with construction", 201, 1, 0, status::kStopCount},
        {"201 stops with improvement", 201, 0, 2, status::kStopCount},
        {"construction mode 3", 3, 3, 0, status::kConstructionMode},
        {"improvement mode 5", 3, 1, 5, status::kImprovementMode},
        {"201 stops kept in order", 201, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<StopRecord> stops;
        for (int32_t i = 0; i < c.stops; ++i) {
            stops.push_back(Record(i + 1, i * 10, 0));
        }
        ASSERT_EQ(setStops(c.stops, stops.data(), 0), 0);
        SequencingTour tour = Tour(c.construction, c.improvement);
        tour.straightLine = 1;
        // A count of 0 allows a null result pointer, so just the status is tested.
        EXPECT_EQ(sequence(&tour, 0, nullptr), c.rc);
    }
    const std::vector<StopRecord> three = {Record(1, 0, 0), Record(2, 5, 0), Record(3, 9, 0)};
    ASSERT_EQ(setStops(3, three.data(), 0), 0);
    OrienteeringTour oTour;
    oTour.orienteeringMode = 1;
    oTour.tourStart = At(8, 0);
    oTour.tourEnd = At(18, 0);
    oTour.straightLine = 1;
    EXPECT_EQ(orienteer(&oTour, nullptr, 0, nullptr), status::kOrienteeringMode);
    // The mode is made valid again so that the negative budget is the one remaining error.
    oTour.orienteeringMode = 0;
    oTour.budget = -1;
    EXPECT_EQ(orienteer(&oTour, nullptr, 0, nullptr), status::kNegativeBudget);
}

TEST_F(Exports, OrienteeringWithBudgetZeroVisitsOneStop) {
    Load();
    init();
    SetUpStops({Record(1, 0, 0), Record(2, 400, 0), Record(3, 900, 0), Record(4, 1500, 0)});
    OrienteeringTour tour;
    tour.budget = 0;
    tour.tourStart = At(8, 0);
    tour.tourEnd = At(18, 0);
    int32_t visited = -1;
    // One slot more than there are stops; the id set in the last slot shows whether the library
    // writes beyond its four records.
    std::vector<StopResult> results(5);
    results[4].id = -7;
    ASSERT_EQ(orienteer(&tour, &visited, 5, results.data()), 0);
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(results[4].id, -7); // at most one record per stop
    // Which stop is visited is left open, so the ids are sorted before they are compared.
    Ints ids = ResultIds(std::vector<StopResult>(results.begin(), results.begin() + 4));
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Ints{1, 2, 3, 4}));
    // The three stops that were not visited still get records after the visited one, with no
    // distance or waiting and with the tour's start, 08:00 on the 3rd, as service time.
    for (size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(results[i].distance, 0);
        EXPECT_EQ(results[i].waiting, 0);
        EXPECT_EQ(results[i].serviceStart.hours, 8);
        EXPECT_EQ(results[i].serviceStart.dayOfMonth, 3);
    }
}

TEST_F(Exports, OrienteeringKeepsThePairSettingOfTheLastSequencing) {
    Load();
    init();
    // Pickup 1 far right of its delivery 2; going down in x is expensive.
    const std::vector<StopRecord> stops = {Record(1, 100, 0, At(0, 0), At(0, 0), 0, 2, 1),
                                           Record(2, 0, 0, At(0, 0), At(0, 0), 0, 1, 2)};
    ASSERT_EQ(setStops(2, stops.data(), 0), 0);
    const std::vector<CoordinatePair> pairs = {{100, 0}, {0, 0}};
    // Row by row in the order of the pairs: 1 to 2 costs 1000, 2 to 1 costs 10. By distance alone
    // the order 2, 1 wins, so 1, 2 can come out only when the pair rule is in force.
    const std::vector<MatrixCell> cells = {{0, 0}, {1000, 600}, {10, 6}, {0, 0}};
    ASSERT_EQ(setMat(2, pairs.data(), cells.data(), 0), 0);
    const CostValues weights{1, 0, 0, 0, 0};
    setCosts(&weights);
    OrienteeringTour oTour;
    oTour.budget = 1000000;
    oTour.tourStart = At(8, 0);
    oTour.tourEnd = At(18, 0);
    // Running with 1 first and 0 second shows that the later sequencing replaces the setting
    // rather than adding to it.
    for (const uint8_t paired : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(paired);
        // Runs reorder the stops held by the library, so each pass puts the input order back. The
        // matrix set before the loop stays usable.
        ASSERT_EQ(setStops(2, stops.data(), 0), 0);
        SequencingTour tour = Tour(0, 0, 0, paired);
        // Orienteering is given no pair flag of its own; this call is what sets it, and neither
        // the records nor the order matter here.
        ASSERT_EQ(sequence(&tour, 0, nullptr), 0);
        std::vector<StopResult> results(2);
        int32_t visited = 0;
        ASSERT_EQ(orienteer(&oTour, &visited, 2, results.data()), 0);
        EXPECT_EQ(ResultIds(results), paired != 0 ? (Ints{1, 2}) : (Ints{2, 1}));
    }
}

TEST_F(Exports, UnreachableLegIsReportedWithTheRecords) {
    Load();
    init();
    const std::vector<StopRecord> stops = {Record(1, 0, 0), Record(2, 10, 0)};
    ASSERT_EQ(setStops(2, stops.data(), 0), 0);
    const std::vector<CoordinatePair> pairs = {{0, 0}, {10, 0}};
    const std::vector<MatrixCell> cells = {{0, 0}, {-1, 300}, {-1, 300}, {0, 0}};
    ASSERT_EQ(setMat(2, pairs.data(), cells.data(), 0), 0);
    std::vector<StopResult> results(2);
    const SequencingTour tour = Tour(0, 0);
    // A status other than 0 doesn't mean that the records are empty: they are written in full,
    // with the penalty distance of 10,000,000 in place of the cell's -1.
    EXPECT_EQ(sequence(&tour, 2, results.data()), status::kUnreachableLeg);
    EXPECT_EQ(results[1].id, 2);
    EXPECT_EQ(results[1].distance, 10000000);
}

TEST_F(Exports, MatrixFromTheDistanceLibrary) {
    Load();
    init();
    platform::dynlib::Library fake(
        LoadLibraryA(fixtures::FromProgramFolder(FAKEDISTLIB_LIBRARY_FILE).c_str()));
    ASSERT_TRUE(fake.Loaded());
    // The handle is good, but there are no stops yet to take locations from.
    EXPECT_EQ(calcMat(fake.Handle(), 0), status::kNoLocations);
    const std::vector<StopRecord> stops = {Record(1, 0, 0), Record(2, 600, 0), Record(3, 60, 0)};
    ASSERT_EQ(setStops(3, stops.data(), 0), 0);
    EXPECT_EQ(calcMat(nullptr, 0), status::kDistanceLibraryFailed);
    EXPECT_EQ(calcMat(fake.Handle(), 5), status::kDistanceLibraryFailed);
    // The failed calls above leave the stops in place, so a correct call succeeds without setting
    // them again.
    ASSERT_EQ(calcMat(fake.Handle(), 0), 0);
    const CostValues weights{1, 0, 0, 0, 0};
    setCosts(&weights);
    std::vector<StopResult> results(3);
    const SequencingTour tour = Tour(1, 2);
    ASSERT_EQ(sequence(&tour, 3, results.data()), 0);
    // The last record holds the total. Going 0, 60, 600 takes 600, while the input order would
    // take 600 + 540 = 1140.
    EXPECT_EQ(results[2].distance, 600);
}

// A matrix too large to hold is refused and leaves the locations it was not made for: the
// next run finds the stops missing from the matrix instead of reading past its cells.
TEST_F(Exports, RefusedMatrixKeepsItsLocations) {
    Load();
    init();
    platform::dynlib::Library fake(
        LoadLibraryA(fixtures::FromProgramFolder(FAKEDISTLIB_LIBRARY_FILE).c_str()));
    ASSERT_TRUE(fake.Loaded());
    // 46341 * 46341 = 2,147,488,281, just above the largest int32, whereas 46340 squared still
    // fits. At 8 bytes a cell that is about 17 GB.
    const int32_t n = 46341; // n × n cells of 8 bytes exceed what a matrix may take
    std::vector<StopRecord> stops;
    for (int32_t i = 0; i < n; ++i) {
        // The x values differ, so no two stops share a location and the matrix really needs n
        // rows.
        stops.push_back(Record(i + 1, i, 0));
    }
    ASSERT_EQ(setStops(n, stops.data(), 0), 0);
    EXPECT_EQ(calcMat(fake.Handle(), 0), status::kStorage);
    // Keeping the order avoids the stop limit of construction and improvement, so the run gets as
    // far as mapping the stops.
    const SequencingTour tour = Tour(0, 0);
    EXPECT_EQ(sequence(&tour, 0, nullptr), status::kStopNotInMatrix);
}

// Calendar fields that no day has are the caller's to send: they give some window and a
// status, never an overflow.
TEST_F(Exports, FarOutCalendarFieldsStillGiveAStatus) {
    Load();
    init();
    StopRecord stop = Record(1, 0, 0, At(0, 0), At(0, 0), 2000);
    // 0x40000000 hours are 64,424,509,440 minutes, far more than an int32 holds.
    stop.windowBegin.hours = 0x40000000;
    stop.windowBegin.yearsSince1900 = 2000000000;
    SetUpStops({stop, Record(2, 0, 0)});
    // Windows are switched on so that the odd fields are really used. The test checks the status
    // and the order but no times, as these fields give no meaningful ones.
    SequencingTour tour = Tour(0, 0, 1);
    tour.tourStart.dayOfMonth = 2147483647;
    std::vector<StopResult> results(2);
    EXPECT_EQ(sequence(&tour, 2, results.data()), 0);
    EXPECT_EQ(ResultIds(results), (Ints{1, 2}));
}

TEST_F(Exports, FailedMappingHoldsUntilNewStopsOrMatrix) {
    Load();
    init();
    SetUpStops({Record(1, 0, 0), Record(2, 10, 0)});
    // The new matrix knows the point of stop 1 but not that of stop 2, so mapping must fail.
    const std::vector<CoordinatePair> pairs = {{0, 0}};
    const std::vector<MatrixCell> cells = {{0, 0}};
    ASSERT_EQ(setMat(1, pairs.data(), cells.data(), 0), 0);
    const SequencingTour tour = Tour(0, 0);
    EXPECT_EQ(sequence(&tour, 0, nullptr), status::kStopNotInMatrix);
    EXPECT_EQ(sequence(&tour, 0, nullptr), status::kStopNotInMatrix);
    SequencingTour straight = tour;
    straight.straightLine = 1;
    // A straight-line run works without the mapping, and it does not clear the failure either: the
    // next matrix run reports it again.
    EXPECT_EQ(sequence(&straight, 0, nullptr), 0);
    EXPECT_EQ(sequence(&tour, 0, nullptr), status::kStopNotInMatrix);
    SetUpStops({Record(1, 0, 0), Record(2, 10, 0)});
    EXPECT_EQ(sequence(&tour, 0, nullptr), 0);
}

} // namespace

namespace {

TEST_F(Exports, CoordinateModeOneConvertsStopsAndMatrixAlike) {
    Load();
    init();
    // Points in the caller's coordinate kind; converted, they still meet in the matrix.
    const std::vector<StopRecord> stops = {Record(1, 3500000, 5400000),
                                           Record(2, 3501000, 5400000)};
    ASSERT_EQ(setStops(2, stops.data(), 1), 0);
    // The locations are listed in the opposite order to the stops, so the stops have to be matched
    // by their converted points and not by position.
    const std::vector<CoordinatePair> pairs = {{3501000, 5400000}, {3500000, 5400000}};
    const std::vector<MatrixCell> cells = {{0, 0}, {700, 60}, {700, 60}, {0, 0}};
    ASSERT_EQ(setMat(2, pairs.data(), cells.data(), 1), 0);
    const CostValues weights{1, 0, 0, 0, 0};
    setCosts(&weights);
    std::vector<StopResult> results(2);
    const SequencingTour tour = Tour(0, 0);
    ASSERT_EQ(sequence(&tour, 2, results.data()), 0);
    EXPECT_EQ(results[1].distance, 700);
    // Unconverted stops miss the converted matrix.
    ASSERT_EQ(setStops(2, stops.data(), 0), 0);
    EXPECT_EQ(sequence(&tour, 2, results.data()), status::kStopNotInMatrix);
}

} // namespace
