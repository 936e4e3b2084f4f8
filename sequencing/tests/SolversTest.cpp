/*
 * Checks the solvers that order the stops of a tour: insertion builds an order, two improvers
 * change it by reversing or exchanging segments, and orienteering drops stops to meet a budget. A
 * test builds a TourFixture from stop records and a cell function, takes SolverSettings from it,
 * runs a solver on its route and reads back ids or costs. Route positions count from 1 because
 * entry 0 is a dummy, and the range in the settings limits what may move. Small cases have orders
 * worked out by hand; seeded instances are held against ExhaustiveOptimum and PlainSearch, which
 * reach their answers by brute force.
 */
#include "sequencing/Improvers.h"
#include "sequencing/InsertionConstructor.h"
#include "sequencing/OrienteeringSolver.h"

#include "sequencing/tests/SequencingTestSupport.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <map>

using namespace tourvy;
using seqtest::At;
using seqtest::Ids;
using seqtest::Record;
using seqtest::TourFixture;

namespace {

using Ints = std::vector<int32_t>;

// Legs by stop x: cheap from lower to higher x when `forward` is set, else the other way.
TourFixture::CellFunction OneWayCheap(bool forward) {
    // With `forward` set, going from x 50 to x 100 gives the cell 10 and 1, and the way back 1000
    // and 100. Two different points with the same x count as going down.
    return [forward](const CoordinatePair& a, const CoordinatePair& b) {
        if (a == b) {
            return MatrixCell{};
        }
        const bool up = a.x < b.x;
        const int32_t distance = up == forward ? 10 : 1000;
        return MatrixCell{distance, distance / 10};
    };
}

// Stop 2 goes in first and leaves stop 1 two places, before it or after it. The Manhattan legs
// cost 50 either way, so only the tie rule decides there; OneWayCheap makes one direction 10 and
// the other 1000.
TEST(InsertionConstructor, TwoStopsBetweenDummyNeighbours) {
    struct Case {
        const char* name;
        TourFixture::CellFunction cells;
        Ints order;
    };
    const Case cases[] = {
        {"tie keeps the second after the first", seqtest::ManhattanCell, {2, 1}},
        {"before is strictly cheaper", OneWayCheap(false), {1, 2}},
        {"after is cheaper", OneWayCheap(true), {2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour({Record(1, 100, 0), Record(2, 50, 0)}, c.cells);
        InsertionConstructor constructor(tour.Settings(), tour.route);
        ASSERT_EQ(constructor.Validate(), 0);
        ASSERT_EQ(constructor.Run(), 0);
        EXPECT_EQ(constructor.InsertionOrder(), (Ints{2, 1})); // smaller x first
        EXPECT_EQ(Ids(constructor.Result()), c.order);
    }
}

// Positions 1 and 2 lie outside the range 3 to 5, so their stops stay although their x values are
// far from the rest.
TEST(InsertionConstructor, KeepsTheStopsBeforeTheRange) {
    TourFixture tour(
        {Record(1, 900, 0), Record(2, 800, 0), Record(3, 10, 0), Record(4, 0, 0), Record(5, 5, 0)});
    InsertionConstructor constructor(tour.Settings(3, 5), tour.route);
    ASSERT_EQ(constructor.Run(), 0);
    const Ints ids = Ids(constructor.Result());
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0], 1);
    EXPECT_EQ(ids[1], 2);
    // From the fixed stop at x 800 the order 10, 5, 0 costs 790 + 5 + 5 = 800, while 0, 5, 10
    // would cost 810.
    EXPECT_EQ(Ints(ids.begin() + 2, ids.end()), (Ints{3, 5, 4}));
}

// No insertion can repair a pair whose fixed member already stands on the wrong side of the range,
// so Run has to answer with an error instead of a tour.
TEST(InsertionConstructor, FixedPartBreakingAPairFails) {
    const StopRecord pickup = Record(1, 0, 0, At(0, 0), At(0, 0), 0, 2, 1);
    const StopRecord delivery = Record(2, 10, 0, At(0, 0), At(0, 0), 0, 1, 2);
    const StopRecord other = Record(3, 20, 0);
    struct Case {
        const char* name;
        std::vector<StopRecord> stops;
        int32_t first, last;
    };
    // In the first case the delivery stands at position 1, ahead of the range 2 to 3 that holds
    // its pickup. In the second the pickup stands at position 3, behind the range 1 to 2 that
    // holds its delivery.
    const Case cases[] = {
        {"delivery in the fixed head", {delivery, pickup, other}, 2, 3},
        {"pickup in the fixed tail", {other, delivery, pickup}, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour(c.stops);
        SolverSettings settings = tour.Settings(c.first, c.last);
        settings.pairedStops = true;
        InsertionConstructor constructor(settings, tour.route);
        EXPECT_EQ(constructor.Run(), status::kPairOrder);
        // The same stops and range must succeed with the pair rule off, which shows that the pair
        // alone caused the error.
        settings.pairedStops = false;
        InsertionConstructor unpaired(settings, tour.route);
        EXPECT_EQ(unpaired.Run(), 0);
    }
}

TEST(InsertionConstructor, InsertionDistances) {
    // Ten minutes apart; the candidate's window opens three hours after the placed one's
    // closes; a third stop is unreachable from the first.
    TourFixture tour({Record(1, 0, 0, At(8, 0), At(9, 0)), Record(2, 6000, 0, At(12, 0), At(13, 0)),
                      Record(3, 7, 0)},
                     [](const CoordinatePair& a, const CoordinatePair& b) {
                         if (a == b) {
                             return MatrixCell{};
                         }
                         if (a.x == 0 && b.x == 7) {
                             return MatrixCell{-1, -1};
                         }
                         return MatrixCell{100, 60};
                     });
    // InsertionDistance is called directly below, so the test works out the window minutes itself
    // before it asks for a distance with windows.
    ASSERT_EQ(PrepareTimeWindows(tour.stops, At(8, 0), At(18, 0)), 0);
    SolverSettings settings = tour.Settings(1, 3, 1);
    settings.weights = CostValues{2, 3, 0, 0, 0};
    int32_t rc = 0;
    // With windows on, the answer here is the gap from the close at 9:00 to the opening at 12:00,
    // 180 minutes. The weights 2 and 3 do not enter it.
    EXPECT_EQ(InsertionConstructor(settings, tour.route)
                  .InsertionDistance(tour.stops[0], tour.stops[1], rc),
              180);
    settings.timeWindows = 0;
    const InsertionConstructor plain(settings, tour.route);
    // Without windows the legs count: distance 100 has weight 2, and the cell's 60 enters as 10
    // minutes with weight 3, so 200 + 30 = 230.
    EXPECT_EQ(plain.InsertionDistance(tour.stops[0], tour.stops[1], rc), 2 * 100 + 3 * 10);
    // A missing leg is priced, not reported: 20000000 + 30240 = 20030240, and rc stays 0. The
    // large but finite cost keeps the stop comparable with the others.
    EXPECT_EQ(plain.InsertionDistance(tour.stops[0], tour.stops[2], rc), 2 * 10000000 + 3 * 10080);
    EXPECT_EQ(rc, 0);
}

// By its coordinates stop 4 is the nearest to stop 1, 50 against 100 and 300. Only the price of
// its missing leg can bring it to the front of the insertion order.
TEST(InsertionConstructor, UnreachableCandidateIsInsertedFirst) {
    // Stop 1 is fixed; stop 4 cannot be reached from anywhere.
    TourFixture tour({Record(1, 0, 0), Record(2, 100, 0), Record(3, 300, 0), Record(4, 50, 0)},
                     [](const CoordinatePair& a, const CoordinatePair& b) {
                         if (a == b) {
                             return MatrixCell{};
                         }
                         // Looks at the target only, so legs that leave x 50 keep their Manhattan
                         // length.
                         if (b.x == 50) {
                             return MatrixCell{-1, -1};
                         }
                         return seqtest::ManhattanCell(a, b);
                     });
    InsertionConstructor constructor(tour.Settings(2, 4), tour.route);
    ASSERT_EQ(constructor.Run(), 0);
    EXPECT_EQ(constructor.InsertionOrder().front(), 4);
}

// A range needs at least two stops here, so 1 to 1 is refused like the reversed 2 to 1 and like 1
// to 4, which runs past the three stops. A first position of 0 has a code of its own.
TEST(Solvers, ValidationOfTheRange) {
    TourFixture tour({Record(1, 0, 0), Record(2, 10, 0), Record(3, 20, 0)});
    struct Case {
        int32_t first, last, rc;
    };
    const Case cases[] = {{1, 1, status::kRange},
                          {2, 1, status::kRange},
                          {1, 4, status::kRange},
                          {0, 2, status::kFirstPosition},
                          {1, 3, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first * 10 + c.last);
        SolverSettings settings = tour.Settings(c.first, c.last);
        EXPECT_EQ(InsertionConstructor(settings, tour.route).Validate(), c.rc);
        EXPECT_EQ(SegmentExchangeImprover(settings, tour.route).Validate(), c.rc);
    }
    std::vector<StopRecord> many;
    // The stops are valid in themselves; 201 of them are too many, and the constructor and the
    // improver both have to say so in Validate, before a run.
    for (int32_t i = 0; i < 201; ++i) {
        many.push_back(Record(i + 1, i, 0));
    }
    TourFixture big(many);
    EXPECT_EQ(InsertionConstructor(big.Settings(), big.route).Validate(), status::kStopCount);
    EXPECT_EQ(SegmentReversalImprover(big.Settings(), big.route).Validate(), status::kStopCount);
}

// A move is accepted only when it makes the tour strictly cheaper. Two stops 10 apart cost 10 in
// both orders; if equal cost were enough, a search could swap them back and forth without end.
TEST(Improvers, OptimalTourAndEqualCostAcceptNothing) {
    struct Case {
        const char* name;
        std::vector<StopRecord> stops;
    };
    const Case cases[] = {
        {"optimal", {Record(1, 0, 0), Record(2, 10, 0), Record(3, 20, 0), Record(4, 35, 0)}},
        {"equal cost either way", {Record(1, 0, 0), Record(2, 10, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TourFixture tour(c.stops);
        for (const int32_t mode : {1, 2}) {
            auto improver = MakeImprover(mode, tour.Settings(), tour.route);
            ASSERT_EQ(improver->Validate(), 0);
            // Run answers 0 when it accepted nothing, and the order must then be the one handed
            // in.
            EXPECT_EQ(improver->Run(), 0);
            EXPECT_EQ(Ids(improver->Result()), Ids(tour.route));
        }
    }
    // Mode 3 gives a null pointer, so a caller whose mode may be out of range has to test the
    // result before using it.
    EXPECT_EQ(MakeImprover(3, TourFixture({Record(1, 0, 0)}).Settings(), Route{}), nullptr);
}

// The start order costs 1000 and the swapped one 10. With the pair rule off, both modes take the
// swap as one accepted move; with it on, the swap would put the delivery first and is refused
// although it is cheaper.
TEST(Improvers, ImproveAndKeepPairOrder) {
    // Pickup 1 at x 100 before delivery 2 at x 0: going down in x is expensive.
    const std::vector<StopRecord> stops = {Record(1, 100, 0, At(0, 0), At(0, 0), 0, 2, 1),
                                           Record(2, 0, 0, At(0, 0), At(0, 0), 0, 1, 2)};
    for (const int32_t mode : {1, 2}) {
        SCOPED_TRACE(mode);
        TourFixture tour(stops, OneWayCheap(true));
        SolverSettings settings = tour.Settings();
        auto free = MakeImprover(mode, settings, tour.route);
        EXPECT_EQ(free->Run(), 1);
        EXPECT_EQ(Ids(free->Result()), (Ints{2, 1}));
        settings.pairedStops = true;
        // This search starts from tour.route again and expects 1, 2, so the first improver must
        // have worked on a route of its own.
        auto paired = MakeImprover(mode, settings, tour.route);
        EXPECT_EQ(paired->Run(), 0);
        EXPECT_EQ(Ids(paired->Result()), (Ints{1, 2}));
    }
}

TEST(Improvers, FirstTwoKeepsTheFirstStop) {
    TourFixture tour({Record(1, 50, 0), Record(2, 100, 0), Record(3, 0, 0), Record(4, 60, 0)});
    // Position 1 is outside the range 2 to 4, so stop 1 has to lead whichever moves are taken. How
    // many are taken is left open.
    auto improver = MakeImprover(2, tour.Settings(2, 4), tour.route);
    improver->Run();
    EXPECT_EQ(Ids(improver->Result()).front(), 1);
    auto whole = MakeImprover(2, tour.Settings(1, 4), tour.route);
    EXPECT_GT(whole->Run(), 0);
    // 210 is the cost of the starting order: 50 + 100 + 60.
    EXPECT_LT(RouteCost(whole->Result(), CostValues{1, 0, 0, 0, 0}), 210);
}

// The cheapest order of the stops that keeps every pair, by trying every permutation.
int32_t ExhaustiveOptimum(TourFixture& tour, const SolverSettings& settings) {
    // A copy, so that the fixture's route keeps its order for the caller.
    Route route = tour.route;
    // The first and last entries are the dummies and stay in place; only those between them are
    // permuted.
    std::vector<RouteEntry> real(route.entries.begin() + 1, route.entries.end() - 1);
    // next_permutation reaches all orders only if it starts from the smallest, and it must be
    // given the same comparison as this sort. Four stops give 24 orders, eight give 40320.
    std::sort(real.begin(), real.end(),
              [](const RouteEntry& a, const RouteEntry& b) { return a.stop->id < b.stop->id; });
    // If no order kept the pairs, this maximum would be returned and the caller's comparison would
    // fail.
    int32_t best = std::numeric_limits<int32_t>::max();
    do {
        std::copy(real.begin(), real.end(), route.entries.begin() + 1);
        if (settings.pairedStops && !RoutePassesPairTest(route)) {
            // In a do-while, continue jumps to the condition, so next_permutation still moves on
            // and only this order is left out.
            continue;
        }
        EXPECT_EQ(EvaluateWithWindows(route, settings.day, tour.legs), 0);
        best = std::min(best, RouteCost(route, settings.weights));
    } while (std::next_permutation(
        real.begin(), real.end(),
        [](const RouteEntry& a, const RouteEntry& b) { return a.stop->id < b.stop->id; }));
    return best;
}

// Construction followed by one improver has to give a tour that holds all stops once, keeps pairs
// and windows, and costs no less than the true optimum. Even seeds use pairs, odd ones do not.
TEST(Solvers, CrossCheckAgainstEveryPermutation) {
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        seqfixture::SequencingInstanceOptions options;
        options.seed = seed;
        options.stops = 3 + static_cast<int32_t>(seed % 5); // 4 to 8 stops with the depot
        options.pairs = seed % 2 == 0;
        const seqfixture::SequencingInstance instance = seqfixture::MakeSequencingInstance(options);
        SCOPED_TRACE(seed);
        TourFixture tour(instance.stops,
                         [&instance](const CoordinatePair& a, const CoordinatePair& b) {
                             // Finds the row or column of a point; the cells lie row by row,
                             // origin first. With 5 locations, going from the third to the second
                             // reads cell 2 * 5 + 1 = 11. The points asked for must be among the
                             // locations, since find would otherwise give an index past the last
                             // one.
                             const auto at = [&instance](const CoordinatePair& p) {
                                 return static_cast<size_t>(std::find(instance.locations.begin(),
                                                                      instance.locations.end(), p) -
                                                            instance.locations.begin());
                             };
                             return instance.cells[at(a) * instance.locations.size() + at(b)];
                         });
        // Comes before the first solver, because construction, improvement and the window checks
        // below all use the prepared minutes.
        ASSERT_EQ(PrepareTimeWindows(tour.stops, instance.dayStart, instance.dayEnd), 0);
        SolverSettings settings = tour.Settings(1, 0, 1);
        settings.day = TourDayWindow(instance.dayStart, instance.dayEnd);
        settings.weights = CostValues{1, 10, 0, 10, 100000};
        settings.pairedStops = options.pairs;

        InsertionConstructor constructor(settings, tour.route);
        ASSERT_EQ(constructor.Run(), 0);
        for (const int32_t mode : {1, 2}) {
            auto improver = MakeImprover(mode, settings, constructor.Result());
            improver->Run();
            // Run's answer tells of accepted moves, so an error has to be asked for through
            // Status.
            ASSERT_EQ(improver->Status(), 0);
            Route result = improver->Result();
            Ints ids = Ids(result);
            // Sorted ids must read 1 to n, which catches a stop that was lost as well as one that
            // was doubled.
            std::sort(ids.begin(), ids.end());
            Ints expected(instance.stops.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                expected[i] = static_cast<int32_t>(i) + 1;
            }
            EXPECT_EQ(ids, expected);
            if (options.pairs) {
                EXPECT_TRUE(RoutePassesPairTest(result));
            }
            // Schedules the finished order afresh, so the times tested below do not rest on what
            // the improver left in the entries.
            ASSERT_EQ(EvaluateWithWindows(result, settings.day, tour.legs), 0);
            for (size_t p = 1; p + 1 < result.entries.size(); ++p) {
                const Stop& stop = *result.entries[p].stop;
                // Times run on over several days, so the distance from the opening is taken modulo
                // one day. A window from 480 to 540 and a time of 1930 give 1450 % 1440 = 10,
                // which is within 60. In C++ the remainder of a negative number is not positive,
                // so a time before the first opening shows up below 0.
                const int32_t ofDay = (result.entries[p].time - stop.windowStartMinute) % 1440;
                EXPECT_GE(ofDay, 0);
                EXPECT_LE(ofDay, stop.windowEndMinute - stop.windowStartMinute);
            }
            // A heuristic may miss the optimum but cannot beat it. A lower cost would mean a
            // broken rule or a cost that was added up wrongly.
            EXPECT_GE(RouteCost(result, settings.weights), ExhaustiveOptimum(tour, settings));
        }
    }
}

// The first-improvement searches scheduling every move, the way a change is judged: the tours
// the improvers find must be exactly these.
Route PlainSearch(int32_t mode, const SolverSettings& settings, Route route) {
    // Schedules the route, stores its cost in it and answers the scheduling code. The cost is
    // written even when scheduling fails, so callers look at the code first.
    const auto evaluate = [&](Route& r) {
        const int32_t rc = settings.timeWindows == 1
                               ? EvaluateWithWindows(r, settings.day, *settings.legs)
                               : Evaluate(r, settings.day, *settings.legs);
        r.cost = RouteCost(r, settings.weights);
        return rc;
    };
    // The start needs its cost before the first move, since `better` compares candidates with
    // route.cost.
    EXPECT_EQ(evaluate(route), 0);
    const auto first = static_cast<size_t>(settings.first);
    const auto last = static_cast<size_t>(settings.last);
    const auto better = [&](Route& candidate) {
        // The order of these tests matters. The cheap pair test spares a schedule, and evaluate
        // has to run before the costs are compared, because a fresh candidate still carries the
        // cost copied from the route. An equal cost is refused.
        if ((settings.pairedStops && !RoutePassesPairTest(candidate)) || evaluate(candidate) < 0 ||
            candidate.cost >= route.cost) {
            return false;
        }
        route = candidate;
        return true;
    };
    bool changed = true;
    // An accepted move ends the inner loops and the search starts over from the first position of
    // the new route. It stops after a pass that accepts nothing, which must come because the cost
    // falls with each acceptance and the orders are finite in number.
    while (changed) {
        changed = false;
        if (mode == 1) {
            // Tries the reversal of positions p to q, both included. With p = 2 and q = 4 the
            // order 1 2 3 4 becomes 1 4 3 2.
            for (size_t p = first; p < last && !changed; ++p) {
                for (size_t q = p + 1; q <= last && !changed; ++q) {
                    Route candidate = route;
                    std::reverse(candidate.entries.begin() + static_cast<std::ptrdiff_t>(p),
                                 candidate.entries.begin() + static_cast<std::ptrdiff_t>(q + 1));
                    changed = better(candidate);
                }
            }
            continue;
        }
        // Here i is the entry before the first segment, so i + 1 to j and j + 1 to k are two
        // neighbouring segments inside the range. The range must start at 1 or later, or the
        // unsigned first - 1 would wrap round. Writing i + 2 <= last also avoids a subtraction
        // that could wrap.
        for (size_t i = first - 1; i + 2 <= last && !changed; ++i) {
            for (size_t j = i + 1; j + 1 <= last && !changed; ++j) {
                for (size_t k = j + 1; k <= last && !changed; ++k) {
                    Route candidate = route;
                    const auto a = candidate.entries.begin() + static_cast<std::ptrdiff_t>(i + 1);
                    const auto end = candidate.entries.begin() + static_cast<std::ptrdiff_t>(k + 1);
                    // Swaps the two segments. For the order 1 2 3 4 5 with i = 1, j = 3 and k = 5
                    // this gives 1 4 5 2 3.
                    std::rotate(a, a + static_cast<std::ptrdiff_t>(j - i), end);
                    changed = better(candidate);
                    if (!changed) {
                        // Only if the plain swap was refused, the segment that moved back is also
                        // tried reversed: 1 4 5 2 3 becomes 1 4 5 3 2. The length k - j of the
                        // segment now in front marks where it begins.
                        std::reverse(a + static_cast<std::ptrdiff_t>(k - j), end);
                        changed = better(candidate);
                    }
                }
            }
        }
    }
    return route;
}

// Comparing ids and not just costs ties the improvers to the order in which PlainSearch tries its
// moves. Taking a different improving move first could end in another tour, even at the same cost.
TEST(Improvers, FindTheToursOfSchedulingEveryMove) {
    struct Case {
        const char* name;
        CostValues weights;
        bool windows;
        bool pairs;
    };
    // In the last case a part of the cost has the weight -5, so a tour gets cheaper as that part
    // grows. An improver may therefore not rule out a move on the assumption that the remaining
    // parts can only add to its cost.
    const Case cases[] = {
        {"distance", {1, 0, 0, 0, 0}, false, false},
        {"distance, windows", {1, 0, 0, 0, 0}, true, false},
        {"waiting and days, windows, pairs", {1, 10, 0, 10, 100000}, true, true},
        {"driving only, windows", {0, 1, 0, 0, 0}, true, false},
        {"a negative weight", {1, 0, 0, -5, 0}, true, false},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << c.name << ", seed " << seed);
            seqfixture::SequencingInstanceOptions options;
            options.seed = seed;
            // Asks for 12, 15, 18 and 21 stops, too many to try all orders, which is why a second
            // search serves as the measure here.
            options.stops = 9 + static_cast<int32_t>(seed) * 3;
            options.timeWindows = c.windows;
            options.pairs = c.pairs;
            const seqfixture::SequencingInstance instance =
                seqfixture::MakeSequencingInstance(options);
            TourFixture tour(
                instance.stops, [&instance](const CoordinatePair& a, const CoordinatePair& b) {
                    const auto at = [&instance](const CoordinatePair& p) {
                        return static_cast<size_t>(
                            std::find(instance.locations.begin(), instance.locations.end(), p) -
                            instance.locations.begin());
                    };
                    return instance.cells[at(a) * instance.locations.size() + at(b)];
                });
            ASSERT_EQ(PrepareTimeWindows(tour.stops, instance.dayStart, instance.dayEnd), 0);
            // The range starts at 2, so the stop at position 1 stays, and i in PlainSearch starts
            // at that fixed stop.
            SolverSettings settings = tour.Settings(2, 0, c.windows ? 1 : 0);
            settings.day = TourDayWindow(instance.dayStart, instance.dayEnd);
            settings.weights = c.weights;
            settings.pairedStops = c.pairs;
            for (const int32_t mode : {1, 2}) {
                SCOPED_TRACE(mode);
                auto improver = MakeImprover(mode, settings, tour.route);
                improver->Run();
                ASSERT_EQ(improver->Status(), 0);
                const Route expected = PlainSearch(mode, settings, tour.route);
                EXPECT_EQ(Ids(improver->Result()), Ids(expected));
                EXPECT_EQ(improver->Result().cost, expected.cost);
            }
        }
    }
}

// Orienteering over a settings file written for the test.
class Orienteering : public ::testing::Test {
protected:
    // Writes the text and returns the path. The stream is a temporary that closes at the end of
    // its statement, so the text is on disk before the path is used. The path is the same for each
    // call in a test, and a later call replaces the earlier text.
    std::string Settings(const std::string& text) {
        const std::string path = m_folder.Path() + "/tourvy13.ini";
        std::ofstream(path) << text;
        return path;
    }
    ScratchFolder m_folder{"tourvy-orienteering"};
};

TEST_F(Orienteering, StepsFromTheSettingsFile) {
    // A key under another section does not count: Step1Con=0 stands in the file, yet construction
    // keeps its default 1.
    const OrienteeringSteps defaults = ReadOrienteeringSteps(Settings("[Other]\nStep1Con=0\n"));
    EXPECT_EQ(defaults.construction, 1);
    EXPECT_EQ(defaults.improvement, 2);
    EXPECT_EQ(defaults.deviationWeight, 0.0f);
    const OrienteeringSteps read = ReadOrienteeringSteps(
        Settings("[OPTRIPLESTEPZEKT1]\nStep1Con=0\nStep1Imp=1\nDeviationWeight=250\n"));
    EXPECT_EQ(read.construction, 0);
    EXPECT_EQ(read.improvement, 1);
    // The file gives the deviation weight in hundredths, so 250 is read as 2.5.
    EXPECT_FLOAT_EQ(read.deviationWeight, 2.5f);
    // A missing file is no error and gives the default.
    EXPECT_EQ(ReadOrienteeringSteps(m_folder.Path() + "/missing.ini").construction, 1);
}

TEST_F(Orienteering, BudgetMetVisitsAllWithoutImprovement) {
    TourFixture tour({Record(1, 100, 0), Record(2, 0, 0), Record(3, 50, 0), Record(4, 70, 0)});
    InsertionConstructor constructor(tour.Settings(), tour.route);
    ASSERT_EQ(constructor.Run(), 0);
    const int32_t cost = RouteCost(constructor.Result(), tour.Settings().weights);
    // The budget equals the cost of the constructed tour, so a cost that just meets the budget has
    // to count as within it. The tour must then come out as construction left it.
    OrienteeringSolver solver(tour.Settings(), tour.route, cost, Settings(""));
    ASSERT_EQ(solver.Validate(), 0);
    ASSERT_EQ(solver.Run(), 0);
    EXPECT_EQ(solver.VisitedStops(), 4);
    EXPECT_EQ(Ids(solver.Result()), Ids(constructor.Result()));
}

// Both stops together cost 100, and either one alone costs 0, so one has to go.
TEST_F(Orienteering, BudgetZeroKeepsOneOfTwoStops) {
    TourFixture tour({Record(1, 100, 0), Record(2, 0, 0)});
    OrienteeringSolver solver(tour.Settings(), tour.route, 0, Settings(""));
    ASSERT_EQ(solver.Run(), 0);
    EXPECT_EQ(solver.VisitedStops(), 1);
    const Route& result = solver.Result();
    // The visited stops are followed by the closing dummy, and the dropped stops come after it.
    // One visited stop, one dropped stop and the two dummies make 4 entries.
    ASSERT_EQ(result.entries.size(), 4u);
    // Construction puts stop 2 (smaller x) at position 1; the tie of the savings drops it.
    EXPECT_EQ(result.entries[1].stop->id, 1);
    EXPECT_EQ(result.entries[2].stop, &tour.dummy);
    EXPECT_EQ(result.entries[3].stop->id, 2);
}

// Bad step numbers are found by Run and bad ranges or budgets by Validate. Each bad file is run
// before Settings writes the next one to the same path.
TEST_F(Orienteering, SettingsErrorsAndValidation) {
    TourFixture tour({Record(1, 100, 0), Record(2, 0, 0)});
    OrienteeringSolver badCon(tour.Settings(), tour.route, 1000000,
                              Settings("[OPTRIPLESTEPZEKT1]\nStep1Con=3\n"));
    EXPECT_EQ(badCon.Run(), status::kConstructionMode);
    // The budget is 0 so that the constructed tour, which costs 100, exceeds it and the run gets
    // as far as the improvement step.
    OrienteeringSolver badImp(tour.Settings(), tour.route, 0,
                              Settings("[OPTRIPLESTEPZEKT1]\nStep1Imp=7\n"));
    EXPECT_EQ(badImp.Run(), status::kImprovementMode);
    EXPECT_EQ(OrienteeringSolver(tour.Settings(), tour.route, -1, "").Validate(),
              status::kNegativeBudget);
    // A range of one stop is valid here, unlike for the constructor and the improvers, because a
    // single stop can still be dropped.
    EXPECT_EQ(OrienteeringSolver(tour.Settings(2, 2), tour.route, 0, "").Validate(), 0);
    EXPECT_EQ(OrienteeringSolver(tour.Settings(2, 1), tour.route, 0, "").Validate(),
              status::kRange);
}

// Only position 2 may be dropped. That saves nothing, as 0 to 1000 costs 1000 with or without the
// stop at 500, and the tour stays over the budget of 0. Run still answers 0, so success does not
// mean that the budget was met.
TEST_F(Orienteering, OnlyStopsInTheRangeAreDropped) {
    TourFixture tour({Record(1, 0, 0), Record(2, 500, 0), Record(3, 1000, 0)});
    OrienteeringSolver solver(tour.Settings(2, 2), tour.route, 0, Settings(""));
    ASSERT_EQ(solver.Run(), 0);
    EXPECT_EQ(solver.VisitedStops(), 2);
    const Route& result = solver.Result();
    ASSERT_EQ(result.entries.size(), 5u);
    EXPECT_EQ(result.entries[1].stop->id, 1);
    EXPECT_EQ(result.entries[2].stop->id, 3);
    EXPECT_EQ(result.entries[4].stop->id, 2);
}

// In the given order the legs cost 400 + 5200 + 100 = 5700, 100 over the budget. Dropping N saves
// 600, Far1 nothing and Far2 100, so weight 0 drops N. With weight 100, which is read as 1, the
// distance from F prevails and Far2 goes; the rest costs 5600 and just fits.
TEST_F(Orienteering, DeviationWeightDropsStopsFarFromTheFixedNeighbours) {
    // F fixed at position 1; N makes a detour near F; Far1 and Far2 lie far from F.
    const std::vector<StopRecord> stops = {Record(1, 0, 0), Record(2, 100, 300), Record(3, 5000, 0),
                                           Record(4, 5100, 0)};
    struct Case {
        const char* weight;
        int32_t dropped;
    };
    for (const Case c : {Case{"0", 2}, Case{"100", 4}}) {
        SCOPED_TRACE(c.weight);
        TourFixture tour(stops);
        const std::string file = Settings(
            std::string("[OPTRIPLESTEPZEKT1]\nStep1Con=0\nDeviationWeight=") + c.weight + "\n");
        OrienteeringSolver solver(tour.Settings(2, 4), tour.route, 5600, file);
        ASSERT_EQ(solver.Run(), 0);
        EXPECT_EQ(solver.VisitedStops(), 3);
        EXPECT_EQ(solver.Result().entries.back().stop->id, c.dropped);
    }
}

TEST_F(Orienteering, RejectedInsertionLeavesTheTourCostForTheNextStop) {
    // The drop phase leaves B alone and drops A, then C. Putting C back looks cheapest (50) but
    // its window makes the tour wait 600 minutes, so it is taken out again; A (100) still fits
    // the budget against the cost of the tour without C.
    TourFixture tour({Record(1, 0, 0), Record(3, 50, 0, At(10, 0), At(12, 0)), Record(2, 100, 0)});
    ASSERT_EQ(PrepareTimeWindows(tour.stops, At(0, 0), At(0, 0)), 0);
    SolverSettings settings = tour.Settings(1, 0, 1);
    // Waiting has to count in the cost. By distance alone the three stops cost 100 and would fit
    // the budget of 120 at once.
    settings.weights.waiting = 1;
    OrienteeringSolver solver(settings, tour.route, 120,
                              Settings("[OPTRIPLESTEPZEKT1]\nStep1Con=0\nStep1Imp=0\n"));
    ASSERT_EQ(solver.Run(), 0);
    EXPECT_EQ(solver.VisitedStops(), 2);
    const Route& result = solver.Result();
    ASSERT_EQ(result.entries.size(), 5u);
    EXPECT_EQ(result.entries[1].stop->id, 1);
    EXPECT_EQ(result.entries[2].stop->id, 2);
    EXPECT_EQ(result.entries[4].stop->id, 3);
    // Just the leg from x 0 to x 100; nothing of the refused try with stop 3 may remain in the
    // cost.
    EXPECT_EQ(result.cost, 100);
}

TEST_F(Orienteering, UnreachableStopIsDroppedBeforeReachableOnes) {
    // Stop 3 has no connection in either direction; the other two are close together.
    TourFixture tour({Record(1, 0, 0), Record(2, 10, 0), Record(3, 20, 0)},
                     [](const CoordinatePair& a, const CoordinatePair& b) {
                         if (a == b) {
                             return MatrixCell{};
                         }
                         // Closes both directions, so stop 3 cannot be served from any place in
                         // the order.
                         if (a.x == 20 || b.x == 20) {
                             return MatrixCell{-1, -1};
                         }
                         return seqtest::ManhattanCell(a, b);
                     });
    OrienteeringSolver solver(tour.Settings(), tour.route, 100, Settings(""));
    ASSERT_EQ(solver.Run(), 0);
    EXPECT_EQ(solver.VisitedStops(), 2);
    EXPECT_EQ(solver.Result().entries.back().stop->id, 3);
    // Counts for the tour that is left: with stop 3 behind the closing dummy, no missing leg
    // remains in it.
    EXPECT_EQ(solver.Result().unreachable, 0);
}

} // namespace
