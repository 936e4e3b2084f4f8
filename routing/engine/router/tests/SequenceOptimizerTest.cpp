/*
 * Tests the sequence optimizer against a fake sequencing library that is copied into a scratch
 * folder and loaded from there. The fixture controls the fake through its exported FakeTourvy
 * functions: a test scripts results or failures, runs OptimizeSequence on a few numbered stations,
 * then reads back the calls and matrix cells that the fake recorded. The optimizer looks for its
 * library in the same folder, so both sides work with the same fake. The checks cover the new
 * order, the least number of stations, straight lines, and failures, which must leave the stations
 * as they were.
 */
#include "routing/engine/router/SequenceOptimizer.h"

#include "routing/base/RtgException.h"
#include "testing/BuildPaths.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace rtg {
namespace {

namespace fs = std::filesystem;

// A module folder with the fake sequencing library, and the fake's controls.
class SequenceOptimizerTest : public ::testing::Test {
protected:
    SequenceOptimizerTest() {
        // The copy has to be in place before the load below. The library is asked for as
        // tourvy13.dll, while the file in the folder is libtourvy13.so.
        fs::copy_file(fs::path(fixtures::FromProgramFolder(FAKE_TOURVY_DIR)) / "full" /
                          "libtourvy13.so",
                      fs::path(scratch.Path()) / "libtourvy13.so");
        library = platform::dynlib::Library(
            platform::dynlib::LoadLibraryFrom(u"tourvy13.dll", scratch.Path()));
        // The fake keeps its state inside the library, so each test starts by clearing it.
        library.Proc<void (*)()>("FakeTourvyReset")();
    }

    void Script(const char* name, int32_t result, bool throws = false) {
        library.Proc<void (*)(const char*, int32_t, int32_t)>("FakeTourvyScript")(name, result,
                                                                                  throws);
    }
    int32_t Calls(const char* name) {
        return library.Proc<int32_t (*)(const char*)>("FakeTourvyCalls")(name);
    }
    // Returns a copy of the cells, so the result does not depend on the fake's own memory.
    std::vector<tourvy::MatrixCell> Cells() {
        int32_t n = 0;
        const auto* cells =
            library.Proc<const tourvy::MatrixCell* (*)(int32_t*)>("FakeTourvyCells")(&n);
        return {cells, cells + n};
    }
    // Only the ids are filled in; they stand for the order in which the stops are to be visited.
    void Results(const std::vector<int32_t>& order) {
        std::vector<tourvy::StopResult> results(order.size());
        for (size_t i = 0; i < order.size(); ++i) {
            results[i].id = order[i];
        }
        library.Proc<void (*)(const tourvy::StopResult*, int32_t)>("FakeTourvySetResults")(
            results.data(), static_cast<int32_t>(results.size()));
    }

    // Each station carries its first position as its description, which lets Order show a new
    // sequence as a string: "0213" means that stations 1 and 2 changed places.
    static CStationVector Stations(int n) {
        CStationVector stations;
        for (int i = 0; i < n; ++i) {
            tStation s;
            s.XCoord = 100 * i;
            s.YCoord = 7;
            s.Description = ExtBSTR(std::to_string(i).c_str());
            stations.push_back(std::move(s));
        }
        return stations;
    }
    static std::string Order(const CStationVector& stations) {
        std::string out;
        for (const tStation& s : stations) {
            out += ExtBSTR(s.Description).ToNarrow();
        }
        return out;
    }

    // Square matrix, durations in seconds: 25 s everywhere, -9 on the pair 0 -> 1.
    SequenceOptimizer Optimizer() {
        // The function captures the fixture, so the optimizer must not outlive it. It counts its
        // calls, which shows whether a road matrix was asked for at all.
        return SequenceOptimizer(scratch.Path(), [this](const auto& points, bool) {
            ++matrices;
            std::vector<tourvy::MatrixCell> cells(points.size() * points.size(), {1000, 25});
            // The cells lie row by row, so index 1 is row 0, column 1. There must be at least two
            // points for that cell to exist.
            cells[1] = {-1, -9};
            return cells;
        });
    }

    // Declared before library, so it is destroyed after it and the folder outlasts the handle.
    ScratchFolder scratch{"rtseq"};
    platform::dynlib::Library library;
    int matrices = 0;
};

// Turns the outcome into a string that can be compared. Exceptions of other types pass through and
// fail the test.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const RtgException& e) {
        return ExtBSTR(e.Message()).ToNarrow();
    }
    return "no failure";
}

TEST_F(SequenceOptimizerTest, StationsAreReorderedByTheLibrarysResult) {
    SequenceOptimizer optimizer = Optimizer();
    CStationVector stations = Stations(4);
    Results({0, 2, 1, 3});
    optimizer.OptimizeSequence(stations, 0);
    EXPECT_EQ(Order(stations), "0213");
    EXPECT_EQ(Calls("SOSetMat"), 1);
    EXPECT_EQ(Calls("SOExit"), 1);
    // The library got the durations in ten-second units; a pair without connection as it was.
    const std::vector<tourvy::MatrixCell> cells = Cells();
    ASSERT_EQ(cells.size(), 16U);
    const int32_t leg = cells[2].time;
    const int32_t missing = cells[1].time;
    // 25 seconds make 2 whole units of ten. The -9 has to skip that division, which would turn it
    // into 0 and so into a connection that takes no time.
    EXPECT_EQ(leg, 2);
    EXPECT_EQ(missing, -9);
}

TEST_F(SequenceOptimizerTest, TheNumberOfStationsNeededDependsOnTheOpenEnd) {
    SequenceOptimizer optimizer = Optimizer();
    const std::string tooFew = "For OptimizeSequence the amount of stations must be 4 or more.";
    CStationVector three = Stations(3);
    // Three stations are too few with a fixed end but enough with an open one, where only two are
    // refused. The message names 4 in both cases.
    EXPECT_EQ(MessageOf([&] { optimizer.OptimizeSequence(three, 0); }), tooFew);
    EXPECT_EQ(MessageOf([&] { optimizer.OptimizeSequence(three, SequenceOptimizer::kOpenEnd); }),
              "no failure");
    CStationVector two = Stations(2);
    EXPECT_EQ(MessageOf([&] { optimizer.OptimizeSequence(two, SequenceOptimizer::kOpenEnd); }),
              tooFew);
}

TEST_F(SequenceOptimizerTest, StraightLinesNeedNoRoadMatrix) {
    SequenceOptimizer optimizer = Optimizer();
    CStationVector stations = Stations(4);
    optimizer.OptimizeSequence(stations, SequenceOptimizer::kStraightLine);
    EXPECT_EQ(Calls("SOSetMat"), 0);
    EXPECT_EQ(matrices, 0);
}

TEST_F(SequenceOptimizerTest, FailuresAfterTheStopsStillEndTheLibraryOnce) {
    struct Case {
        const char* function;
        bool throws;
        std::string message;
        int32_t code;
    };
    // The codes show two ways to fail: a returned error is passed on as it is, while an exception
    // out of the library is reported as -2.
    const Case cases[] = {
        {"SODoSequencing", false, "DoSequencing failed.", -1014},
        {"SODoSequencing", true, "DoSequencing failed.", -2},
        {"SOSetMat", false, "MatCalc failed", -1008},
        {"SOSetCostValues", false, "SetCostValues failed", -1001},
    };
    for (const Case& c : cases) {
        // Clears the call counts too, so the single SOExit expected below belongs to this case
        // alone.
        library.Proc<void (*)()>("FakeTourvyReset")();
        // A throwing case is scripted with result 0, so its expected -2 cannot have come from the
        // fake. The first case scripts -1014 and expects the same number back.
        Script(c.function, c.code < 0 && !c.throws ? c.code : 0, c.throws);
        SequenceOptimizer optimizer = Optimizer();
        CStationVector stations = Stations(4);
        try {
            optimizer.OptimizeSequence(stations, 0);
            ADD_FAILURE() << c.function;
        } catch (const RtgException& e) {
            EXPECT_EQ(ExtBSTR(e.Message()).ToNarrow(), c.message);
            EXPECT_EQ(e.Code(), c.code);
            EXPECT_EQ(std::string(ExtBSTR(e.Location()).ToNarrow()),
                      "OptimizeSequence/DoSequenceOpt");
        }
        EXPECT_EQ(Calls("SOExit"), 1) << c.function;
        // The stations are still in their first order, so a failure leaves no half-sorted list
        // behind.
        EXPECT_EQ(Order(stations), "0123");
    }
    // A failing SOInit comes before the stops: the library is not ended.
    library.Proc<void (*)()>("FakeTourvyReset")();
    Script("SOInit", -5);
    SequenceOptimizer optimizer = Optimizer();
    CStationVector stations = Stations(4);
    EXPECT_EQ(MessageOf([&] { optimizer.OptimizeSequence(stations, 0); }), "SOInit failed");
    EXPECT_EQ(Calls("SOExit"), 0);
}

TEST_F(SequenceOptimizerTest, WithoutTheLibraryOrWithABrokenOrderNothingMoves) {
    // The matrix function can stay empty, because the missing library ends the call before a
    // matrix is needed.
    SequenceOptimizer missing(scratch.Path() + "/elsewhere", {});
    CStationVector stations = Stations(4);
    EXPECT_EQ(MessageOf([&] { missing.OptimizeSequence(stations, 1); }), "No TourvyDll found");
    SequenceOptimizer optimizer = Optimizer();
    // Stop 2 appears twice and stop 1 not at all; applying this would lose one station and repeat
    // another.
    Results({0, 2, 2, 3});
    EXPECT_EQ(MessageOf([&] { optimizer.OptimizeSequence(stations, 1); }),
              "the sequencer returned an invalid order");
    // Covers both failures above, as they were given the same stations.
    EXPECT_EQ(Order(stations), "0123");
}

} // namespace
} // namespace rtg
