/*
 * Checks the toll calculation by feeding it short scripted routes and reading back its visits,
 * costs, country sums and trace. Each route is a list of Step values that Feed turns into
 * segments, and the fake reader decides which of their nodes are toll locations and what sections
 * and prices follow. The closing end-of-route segment is sent for tests that read costs, while
 * tests that read the visits look at them before it. Tests with several cases call SetUp again for
 * each one, which resets the calculation but leaves the reader's contents in place. The last test
 * needs no route and merges leg prices directly.
 */
#include "routing/toll/TollCalc.h"
#include "routing/toll/tests/FakeTollReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace toll {
namespace {

using namespace tollflag;

// One scripted segment: the node it ends at (0: a node of its own; else the x offset of a
// location node), its flags, length and class.
struct Step {
    uint8_t node = 0;
    uint8_t flags = kStdToll;
    int32_t distance = 100;
    // Classes 0 to 7 are accepted; 8 makes the walk fail.
    uint8_t nc = 0;
    // A lower rank wins over this default: a node of rank 3 takes over the visit from one of rank
    // 65535.
    int32_t rank = 65535;
    int32_t via = kNoViaStation;
    uint16_t country = 49;
    int32_t street = 1;
    int32_t leg = 0;
};

// Each step is 100 m long, so expected distances are step counts times 100. The copies are
// independent, and a test alters single ones by index.
std::vector<Step> Plain(size_t count, uint8_t flags = kStdToll) {
    Step step;
    step.flags = flags;
    return std::vector<Step>(count, step);
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    // The search resumes one character after a hit, so overlapping hits count separately: "aa"
    // occurs twice in "aaa". The text searched for must not be empty.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

class TollWalk : public ::testing::Test {
protected:
    // Runs before the test body and again for each case of a looping test. It clears the status,
    // the trace and the walk's state, but not the reader, so cases that script other locations or
    // sections clear those themselves. It also switches the trace flag back on.
    void SetUp() override {
        status.Reset();
        calc.ClearTrace();
        calc.SetTraceFlag(true);
        calc.resetTollChangeDetector();
        ASSERT_TRUE(calc.resetResultLists(status));
    }
    // Feeds the steps from route list index 1 on; with end, the end-of-route segment too.
    bool Feed(const std::vector<Step>& steps, bool end = true) {
        // Stops at the first segment the walk refuses; later steps and the end-of-route segment
        // are then not sent.
        for (size_t k = 0; k < steps.size(); ++k) {
            const Step& s = steps[k];
            TollSegment segment;
            // Route list indices are 1-based: steps[4] becomes index 5. Many expected values below
            // depend on this shift.
            segment.routeListIndex = static_cast<int32_t>(k) + 1;
            // Steps without a location get a node in another tile than AddLocation uses, so they
            // can never match a scripted location. Their offset k + 1 has to fit a byte, which
            // keeps the nodes distinct for up to 255 steps.
            segment.toNode =
                s.node != 0 ? UniqueGeoID(static_cast<int16_t>(s.country), 0x00010001, s.node, 0, 0)
                            : UniqueGeoID(static_cast<int16_t>(s.country), 0x00020002,
                                          static_cast<uint8_t>(k + 1), 0, 0);
            segment.time = 1700000000 + static_cast<int64_t>(k) * 60;
            segment.duration = 60;
            segment.distance = s.distance;
            segment.networkClass = s.nc;
            segment.rank = s.rank;
            segment.viaStation = s.via;
            segment.tollFlags = s.flags;
            segment.streetIndex = s.street;
            segment.legIndex = s.leg;
            if (!calc.setNextSegment(segment, status)) {
                return false;
            }
        }
        if (end) {
            // The end of the route is marked by the level of the node alone; the other fields keep
            // their defaults.
            TollSegment last;
            last.toNode.level = static_cast<int16_t>(kEndOfRoute);
            return calc.setNextSegment(last, status);
        }
        return true;
    }
    // The argument is the position in the country results, not a country code: 0 is the first
    // country driven through.
    std::vector<TollCostEntry> Costs() const { return calc.CountryCostList(0); }
    std::vector<TollCostEntry> Sections() const {
        std::vector<TollCostEntry> sections;
        for (const TollCostEntry& e : Costs()) {
            // Via entries, which cover driving that no section pays for, carry section id -1.
            if (e.sectionId != -1) {
                sections.push_back(e);
            }
        }
        return sections;
    }

    // The reader and the vehicle must be declared before calc, whose constructor takes them:
    // members are built in the order of declaration and destroyed in reverse.
    FakeTollReader reader;
    TollVehicle vehicle;
    TollCalc calc{vehicle, reader};
    TollError status;
};

// --- the walk ----------------------------------------------------------------------------------

TEST_F(TollWalk, RouteWithoutTollLocationsKeepsItsSumsPerCountryAndClass) {
    reader.national = false;
    // Steps 0 to 7 lie in country 49 and steps 8 to 11 in 45, which gives 800 m and 400 m. The one
    // class 2 step takes 100 m of the 800, leaving seven steps with 700 m and 420 s in class 0.
    // Only step 4 carries a toll flag, hence 100 m of toll distance.
    std::vector<Step> steps = Plain(12, 0);
    steps[3].nc = 2;
    steps[4].flags = kStdToll;
    for (size_t k = 8; k < steps.size(); ++k) {
        steps[k].country = 45;
    }
    ASSERT_TRUE(Feed(steps));
    ASSERT_TRUE(status.Ok()) << status.message;
    const auto& results = calc.CountryResults();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].countryCode, 49);
    EXPECT_EQ(results[0].totalDistance, 800);
    EXPECT_EQ(results[0].distance[2], 100);
    EXPECT_EQ(results[0].distance[0], 700);
    EXPECT_EQ(results[0].tollDistanceByClass[0], 100);
    EXPECT_EQ(results[0].duration[0], 7 * 60);
    EXPECT_EQ(results[1].countryCode, 45);
    EXPECT_EQ(results[1].totalDistance, 400);
    // Only the visit appended at the country change: one distance-priced via entry.
    const std::vector<TollCostEntry> costs = Costs();
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_EQ(costs[0].type, 10);
    EXPECT_EQ(costs[0].distance, 100);
    EXPECT_EQ(results[0].nationalCostMarker, -1);
}

// A waypoint ends the visit at its segment whatever its node index: on a route of more than
// 65,535 nodes an index such as 65535 or 70000 is a waypoint like any other, and only "none"
// means none.
TEST_F(TollWalk, AWaypointOfAnyNodeIndexEndsTheVisit) {
    for (const int32_t via : {5, 65535, 70000, kNoViaStation}) {
        SCOPED_TRACE(via);
        // A fresh start for each case, so that the trace counted below holds the lines of this
        // walk only.
        SetUp();
        std::vector<Step> steps = Plain(6);
        steps[2].via = via;
        ASSERT_TRUE(Feed(steps));
        ASSERT_TRUE(status.Ok()) << status.message;
        EXPECT_EQ(Count(calc.Trace(), "via-station at this routelistpos detected"),
                  via == kNoViaStation ? 0u : 1u);
    }
}

TEST_F(TollWalk, TwoNodesOfOneLocationMakeOneVisit) {
    reader.AddLocation(7, -1, 10);
    reader.AddLocation(7, -1, 11);
    // The location is first reached at index 5 after 5 x 100 m, and this stays the visit's
    // distance of 500. The second node at index 6 has the better rank, so the visit takes over its
    // rank and index, and the 40 m driven between the two nodes count as distance before the rank.
    std::vector<Step> steps = Plain(10);
    steps[4].node = 10;
    steps[5].node = 11;
    steps[5].rank = 3;
    steps[5].distance = 40;
    ASSERT_TRUE(Feed(steps, false));
    ASSERT_EQ(calc.Visits().size(), 1u);
    const TollLocationExt& visit = calc.Visits()[0];
    EXPECT_EQ(visit.rank, 3);
    EXPECT_EQ(visit.routeListIndex, 6);
    EXPECT_EQ(visit.lastSegmentAtLocation, 6);
    EXPECT_EQ(visit.distanceBeforeRank, 40u);
    EXPECT_EQ(visit.distanceAfterRank, 0u);
    EXPECT_EQ(visit.distance, 500);
}

TEST_F(TollWalk, OpenLocationCountsAgainOnlyMoreThanTwentySegmentsLater) {
    // Both passes are at the same node, first at index 1. Coming back at index 22 is 21 segments
    // later and opens a second visit; at index 21 it is exactly 20 later and still belongs to the
    // first.
    for (const auto& [again, visits] : std::vector<std::pair<size_t, size_t>>{{22, 2}, {21, 1}}) {
        SCOPED_TRACE(again);
        SetUp();
        reader.locations.clear();
        reader.AddLocation(5, 0, 10);
        // The section from 5 to 5 is what makes this an open location; entry and exit are the same
        // place.
        reader.sections[0] = {FakeTollReader::Section(50, 5, 5, 1, -1)};
        std::vector<Step> steps = Plain(30);
        steps[0].node = 10;
        steps[again - 1].node = 10;
        ASSERT_TRUE(Feed(steps, false));
        EXPECT_EQ(calc.Visits().size(), visits);
        EXPECT_EQ(calc.FoundLocations().size(), visits);
    }
}

TEST_F(TollWalk, TollChangeNeedsMoreThanTenSegments) {
    // The last step drops the toll flag at index 11 or 12, which is 10 or 11 segments after the
    // start. Only the distance of 11 exceeds ten and adds a second detection. The short dip at
    // index 4 and the return at index 5 add none in either case.
    for (const auto& [changeAt, detected] :
         std::vector<std::pair<size_t, size_t>>{{11, 1}, {12, 2}}) {
        SCOPED_TRACE(changeAt);
        SetUp();
        calc.ClearTrace();
        std::vector<Step> steps = Plain(changeAt);
        steps[changeAt - 1].flags = 0;
        steps[3].flags = 0; // back and forth within ten segments
        ASSERT_TRUE(Feed(steps, false));
        EXPECT_EQ(Count(calc.Trace(), "TOLL_CHANGE_DETECTED."), detected);
    }
}

TEST_F(TollWalk, StdTollRatioBelowHalfDropsTheFlag) {
    const struct {
        int32_t plain;
        bool dropped;
    } cases[] = {{1500, true}, {1000, false}};
    // The toll share is 1000 / (1500 + 1000) = 0.4 in the first case, so the flag goes. In the
    // second it is 1000 / 2000 = 0.5, and exactly half is enough to keep it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        SetUp();
        reader.locations.clear();
        reader.AddLocation(3, -1, 10);
        std::vector<Step> steps(2);
        steps[0].flags = 0;
        steps[0].distance = c.plain;
        steps[1].distance = 1000;
        steps[1].node = 10;
        ASSERT_TRUE(Feed(steps, false));
        ASSERT_EQ(calc.Visits().size(), 1u);
        EXPECT_EQ(calc.Visits()[0].ratioTooSmall != 0, c.dropped);
        EXPECT_EQ((calc.Visits()[0].flags & kStdToll) == 0, c.dropped);
    }
}

TEST_F(TollWalk, NetworkClassEightStopsTheWalkAndLaterSegmentsAreIgnored) {
    std::vector<Step> steps = Plain(3);
    steps[1].nc = 8;
    EXPECT_FALSE(Feed({steps[0], steps[1]}, false));
    EXPECT_EQ(status.code, -7001);
    EXPECT_EQ(status.message, "Segment network class > 7.");
    EXPECT_EQ(status.location, "At TollCalc::setNextSegment. ");
    const int32_t distance = calc.CurrentResult().totalDistance;
    // Built by hand because Feed numbers its segments from 1 again, while this one has to continue
    // the stopped walk at index 3.
    TollSegment more;
    more.routeListIndex = 3;
    more.toNode = UniqueGeoID(49, 0x00020002, 3, 0, 0);
    more.distance = 500;
    // A stopped walk still returns true for later segments but adds nothing, so the return value
    // alone does not show that a segment was counted. The earlier failure has to be read from the
    // status.
    EXPECT_TRUE(calc.setNextSegment(more, status));
    EXPECT_EQ(calc.CurrentResult().totalDistance, distance);
}

TEST_F(TollWalk, ReturnFarAfterTheLastVisitSumsThirtyTwoBitDistances) {
    reader.AddLocation(7, -1, 10);
    reader.AddLocation(7, -1, 11);
    std::vector<Step> steps = Plain(3);
    steps[0].node = 10;
    // No other location lies between the two nodes, so they stay one visit in spite of the
    // distance. The ranks are equal, so the first node keeps the rank and everything driven
    // afterwards adds up behind it: 70000 + 5000 = 75000, more than 16 bits can hold.
    steps[1].distance = 70000; // between the two nodes of one location
    steps[2].node = 11;
    steps[2].distance = 5000;
    ASSERT_TRUE(Feed(steps, false));
    ASSERT_EQ(calc.Visits().size(), 1u);
    EXPECT_EQ(calc.Visits()[0].distanceAfterRank, 75000u);
}

// The route leaves a toll location onto another street only with the segment right after the
// one that reached it.
TEST_F(TollWalk, ExitManoeuvreWhenTheNextSegmentTakesAnotherStreet) {
    const struct {
        size_t otherStreetAt; // 0: every segment on one street
        int32_t manoeuvre;
    } cases[] = {{5, kManoeuvreExit}, {0, 0}, {6, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherStreetAt);
        SetUp();
        reader.locations.clear();
        reader.AddLocation(7, -1, 10);
        std::vector<Step> steps = Plain(8);
        steps[4].node = 10;
        if (c.otherStreetAt != 0) {
            // Only this single step is on the other street. The location is reached by steps[4],
            // so a change at steps[5] counts as leaving there, while one at steps[6] comes after a
            // further segment on the old street and does not.
            steps[c.otherStreetAt].street = 2;
        }
        ASSERT_TRUE(Feed(steps, false));
        ASSERT_FALSE(calc.Visits().empty());
        EXPECT_EQ(calc.Visits()[0].manoeuvre, c.manoeuvre);
    }
}

TEST_F(TollWalk, VisitsKeepTheLegOfTheirFirstSegmentAndLegsGetTheirTollDistance) {
    reader.national = false;
    std::vector<Step> steps = Plain(6);
    for (size_t k = 3; k < steps.size(); ++k) {
        steps[k].leg = 1;
    }
    steps[1].flags = 0;
    // The waypoint closes the visit at the last step of leg 0, so the visit read below holds that
    // leg's index although leg 1 has already been driven.
    steps[2].via = 3; // the waypoint between the legs
    ASSERT_TRUE(Feed(steps, false));
    ASSERT_EQ(calc.Visits().size(), 1u);
    EXPECT_EQ(calc.Visits()[0].legIndex, 0);
    // Sends nothing but the end-of-route segment and so finishes the walk begun above, with no
    // reset in between.
    ASSERT_TRUE(Feed({}, true));
    ASSERT_TRUE(status.Ok()) << status.message;
    // One element per leg, addressed by leg index. Leg 0 has three steps, one of them without
    // toll, giving 200 m; all three steps of leg 1 count, giving 300 m.
    std::vector<RouteLegToll> legs(2);
    calc.AddLegTollDistances(legs);
    EXPECT_EQ(legs[0].tollDistance, 200u);
    EXPECT_EQ(legs[1].tollDistance, 300u);
}

TEST_F(TollWalk, AFailingLocationSearchStopsTheWalk) {
    reader.throwOnLocation = true;
    // The reader's exception does not leave setNextSegment; it arrives as a false return with the
    // code and message checked here.
    EXPECT_FALSE(Feed(Plain(1), false));
    EXPECT_EQ(status.code, -7017);
    EXPECT_EQ(status.message, "The searching for a toll location failed with exception. ");
    EXPECT_EQ(status.location, "At TollCalc::setNextSegment. ");
}

TEST_F(TollWalk, NoTraceWithoutTheTraceFlagOrTheReadersLog) {
    calc.SetTraceFlag(false);
    reader.AddLocation(7, -1, 10);
    std::vector<Step> steps = Plain(6);
    steps[2].node = 10;
    steps[4].country = 45;
    ASSERT_TRUE(Feed(steps));
    EXPECT_EQ(calc.Trace(), "");
    reader.logActivated = true;
    SetUp();
    // SetUp has just switched the trace flag on, so it must be cleared after that call; otherwise
    // this would not show that the reader's log setting is enough by itself.
    calc.SetTraceFlag(false);
    ASSERT_TRUE(Feed(steps));
    EXPECT_EQ(Count(calc.Trace(), "=== Begin new Country. ID=45 "), 1u);
}

// --- section matching and costing --------------------------------------------------------------

class TollMatching : public TollWalk {
protected:
    // Locations with ids 1, 2, 3 ... at x offsets 10, 20, 30 ...
    void Locations(const std::vector<std::pair<int32_t, int32_t>>& idAndOffset) {
        for (const auto& [id, offset] : idAndOffset) {
            // The node offset is the id times ten, as in Passing, which is how a route finds these
            // locations. It has to fit a byte, so ids may go up to 25.
            reader.AddLocation(id, offset, static_cast<uint8_t>(id * 10));
        }
    }
    // A route of 30 segments passing the locations in order, every fifth segment.
    std::vector<Step> Passing(const std::vector<int32_t>& ids, uint8_t flags = kStdToll) {
        // Five steps for each location and five more after the last: three ids give 20 steps, with
        // the locations at steps 4, 9 and 14, that is at route list indices 5, 10 and 15.
        std::vector<Step> steps = Plain(5 * ids.size() + 5, flags);
        for (size_t k = 0; k < ids.size(); ++k) {
            steps[5 * k + 4].node = static_cast<uint8_t>(ids[k] * 10);
        }
        return steps;
    }
    // The offset has to equal the price offset given to a section. A second call with the same
    // offset replaces the price.
    void Price(int32_t offset, int32_t price, int32_t currency = 1) {
        reader.prices[offset] = TollPriceRecord{price, currency, 0, 3, -1};
    }
};

TEST_F(TollMatching, ClosedSystemUsesEntryToExitAndDropsTheLocationBetween) {
    Locations({{1, 0}, {2, -1}, {3, -1}});
    // Both sections start at location 1 and both exits are passed. The farther exit wins, so the
    // driver pays 500 for 1 to 3, and location 2 at visit index 1 is deleted as a mere point on
    // the way.
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100),
                          FakeTollReader::Section(13, 1, 3, 1, 200)};
    Price(100, 300);
    Price(200, 500);
    ASSERT_TRUE(Feed(Passing({1, 2, 3})));
    ASSERT_TRUE(status.Ok()) << status.message;
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].sectionId, 13);
    EXPECT_EQ(sections[0].fromId, 1);
    EXPECT_EQ(sections[0].toId, 3);
    EXPECT_EQ(sections[0].price, 500);
    EXPECT_EQ(sections[0].type, 9);
    EXPECT_EQ(Count(calc.Trace(), "INSERT SECTION"), 1u);
    EXPECT_EQ(Count(calc.Trace(), "DELETE TOLL LOCATION:   1  Location ID:      2"), 1u);
}

TEST_F(TollMatching, AWaypointReachedWithoutTollEndsTheClosedSystemBeforeIt) {
    Locations({{1, 0}, {2, -1}, {3, -1}});
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100),
                          FakeTollReader::Section(13, 1, 3, 1, 200)};
    Price(100, 300);
    Price(200, 500);
    std::vector<Step> steps = Passing({1, 2, 3});
    // Step 11 is route list index 12, between location 2 at index 10 and location 3 at index 15.
    // With the toll flag gone at a waypoint, the search for an exit may go no farther than visit
    // index 1, so section 12 for 300 replaces the 500 of the unbroken drive. A waypoint on the
    // toll road would not show this.
    steps[11].flags = 0; // off the toll road to a waypoint between 2 and 3
    steps[11].via = 4;
    ASSERT_TRUE(Feed(steps));
    ASSERT_TRUE(status.Ok()) << status.message;
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].sectionId, 12);
    EXPECT_EQ(sections[0].toId, 2);
    EXPECT_EQ(sections[0].price, 300);
    EXPECT_EQ(Count(calc.Trace(), "TollChange detected, set MaxToTollLocationIdx = 1."), 1u);
}

TEST_F(TollMatching, LoopSectionAtABarrierRunsFromAToA) {
    Locations({{1, 0}});
    reader.sections[0] = {FakeTollReader::Section(11, 1, 1, 1, 100)};
    Price(100, 250);
    // A single visit serves as both entry and exit here.
    ASSERT_TRUE(Feed(Passing({1})));
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].fromId, 1);
    EXPECT_EQ(sections[0].toId, 1);
    EXPECT_EQ(sections[0].price, 250);
}

TEST_F(TollMatching, OpenedSectionInsideTheLastClosedOneReplacesIt) {
    Locations({{1, 0}, {2, 40}, {3, -1}});
    reader.sections[0] = {FakeTollReader::Section(13, 1, 3, 1, 100)};
    // Location 2 lies inside the closed section from 1 to 3 and has a section of its own. The
    // closed section is given up for it, so only section 22 is left, and the prices 900 and 150
    // are not both charged.
    reader.sections[40] = {FakeTollReader::Section(22, 2, 2, 1, 200)};
    Price(100, 900);
    Price(200, 150);
    ASSERT_TRUE(Feed(Passing({1, 2, 3})));
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].sectionId, 22);
    EXPECT_NE(calc.Trace().find("An opened toll system section was found inside a closed"),
              std::string::npos);
}

TEST_F(TollMatching, ReversalStopsTheSearchBeforeTheSecondVisit) {
    Locations({{1, 0}, {2, -1}, {3, -1}});
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100),
                          FakeTollReader::Section(13, 1, 3, 1, 200)};
    Price(100, 300);
    Price(200, 500);
    // Location 1 is passed twice. From the first pass the search must not reach beyond the second,
    // or section 13 would swallow the turn; so 1 to 2 is charged first, and 1 to 3 is charged from
    // the second pass.
    ASSERT_TRUE(Feed(Passing({1, 2, 1, 3})));
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].sectionId, 12);
    EXPECT_EQ(sections[1].sectionId, 13);
    EXPECT_NE(calc.Trace().find("FOUND REVERSAL LOCATION AT   1"), std::string::npos);
}

TEST_F(TollMatching, LocationWithoutSectionsIsDeletedAndTheSameIndexExaminedNext) {
    // Location 9 has no sections and is removed at index 0, which moves location 1 to index 0. The
    // search has to look at that index again; stepping on to 1 would skip the entry and lose the
    // section.
    Locations({{9, -1}, {1, 0}, {2, -1}});
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100)};
    Price(100, 300);
    ASSERT_TRUE(Feed(Passing({9, 1, 2})));
    EXPECT_NE(calc.Trace().find("DELETE TOLL LOCATION:   0  Location ID:      9"),
              std::string::npos);
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].fromId, 1);
    // The record's length is 0 here, and the 500 m are the five steps between the two locations.
    EXPECT_EQ(sections[0].distance, 500); // the metres driven from A to B
}

TEST_F(TollMatching, SectionTypesNeedTheirFlags) {
    // Type 3 is used with the extra toll flag but not with the standard one, and type 1 the other
    // way round. A toll gap still lets type 1 through, and type 2 is used with no flag at all.
    const struct {
        int32_t type;
        uint8_t flags;
        bool used;
    } cases[] = {
        {3, kStdToll, false},   {3, kExtraToll, true}, {2, 0, true},
        {1, kExtraToll, false}, {1, kTollGap, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " flags " << int(c.flags));
        SetUp();
        // The locations must go, or each case would add the same two again. The price needs no
        // clearing because it is written anew at the same offset.
        reader.locations.clear();
        reader.sections.clear();
        Locations({{1, 0}, {2, -1}});
        reader.sections[0] = {FakeTollReader::Section(12, 1, 2, c.type, 100)};
        Price(100, 300);
        ASSERT_TRUE(Feed(Passing({1, 2}, c.flags)));
        EXPECT_EQ(Sections().size(), c.used ? 1u : 0u);
        EXPECT_EQ(calc.Trace().find("SECTION FOUND BUT NOT USED") != std::string::npos, !c.used);
    }
}

TEST_F(TollMatching, SectionWithoutPriceForTheVehicleLeavesOnlyViaEntries) {
    Locations({{1, 0}, {2, -1}});
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100)};
    // No price is scripted, so the cost lookup fails and the section cannot be used. This is no
    // error: the status stays clear, and all 15 steps of the route, 1500 m, end up in one via
    // entry.
    ASSERT_TRUE(Feed(Passing({1, 2})));
    ASSERT_TRUE(status.Ok());
    const auto costs = Costs();
    EXPECT_TRUE(Sections().empty());
    ASSERT_EQ(costs.size(), 1u); // one visit left after both locations were dropped
    EXPECT_EQ(costs[0].type, 10);
    EXPECT_EQ(costs[0].distance, 1500);
    EXPECT_NE(calc.Trace().find("!!! NO MORE SECTIONS !!!"), std::string::npos);
}

TEST_F(TollMatching, TwoCurrenciesSetTheMixedFlagAndKeepTheFirst) {
    Locations({{1, 0}, {2, 31}, {3, -1}});
    // Location 2 is the exit of the first section and the entry of the second, so both are
    // charged. The country keeps currency 1 of the first, and the flag is the sign that its
    // sections do not share one currency.
    reader.sections[0] = {FakeTollReader::Section(12, 1, 2, 1, 100)};
    reader.sections[31] = {FakeTollReader::Section(23, 2, 3, 1, 200)};
    Price(100, 300, 1);
    Price(200, 700, 2);
    ASSERT_TRUE(Feed(Passing({1, 2, 3})));
    ASSERT_EQ(Sections().size(), 2u);
    EXPECT_EQ(calc.CountryResults()[0].currency, 1);
    EXPECT_EQ(calc.CountryResults()[0].mixedCurrencies, 1);
}

TEST_F(TollMatching, MandatoryTollDistancesGiveATypeEightViaEntry) {
    // There are no locations, so the ten steps of 100 m form a single entry of 1000 m. The
    // mandatory toll flag gives it type 8, where driving under the standard flag gives type 10.
    ASSERT_TRUE(Feed(Plain(10, kMandatoryToll)));
    const auto costs = Costs();
    ASSERT_EQ(costs.size(), 1u);
    EXPECT_EQ(costs[0].type, 8);
    EXPECT_EQ(costs[0].distance, 1000);
    EXPECT_DOUBLE_EQ(costs[0].regionalReductionFactor, 1.0);
    EXPECT_NE(calc.Trace().find("reductionId=0, distance=1000m"), std::string::npos);
}

TEST_F(TollMatching, CostingChecksOfTheUsedSections) {
    const struct {
        int32_t from;
        int32_t to;
        int32_t type;
        int32_t priceOffset;
        int32_t code;
        const char* message;
    } cases[] = {
        {-1, 1, 1, 100, -7020, "FROM TollLocationIndex is invalid for a tollsection. "},
        {0, 0, 1, 100, -7020, "TO TollLocationIndex is invalid for a tollsection. "},
        {0, 5, 1, 100, -7020, "Tolllocation FROM or TO is not found for a tollsection. "},
        {0, 1, 2, -1, -7019, "The costs for a tollsection are missing in the database. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        reader.locations.clear();
        Locations({{1, -1}, {2, -1}});
        // The end-of-route segment is left out so that both visits are still there when the
        // costing is called by hand.
        ASSERT_TRUE(Feed(Passing({1, 2}), false));
        TollSectionRecord section = FakeTollReader::Section(12, 1, 2, c.type, c.priceOffset);
        section.fromLocationIndex = c.from;
        section.toLocationIndex = c.to;
        // Replaces the whole list, so the error can only come from this section.
        calc.MutableUsedSections() = {section};
        TollError costing;
        calc.costUsedSections(costing);
        EXPECT_EQ(costing.code, c.code);
        EXPECT_EQ(costing.message, c.message);
        EXPECT_EQ(costing.location, "At TollCalc::calcTollSectionsForCountry. ");
    }
}

TEST_F(TollMatching, ThroughSectionReplacesItsRunAndIsPriced) {
    Locations({{1, 0}, {2, 31}, {3, -1}});
    TollSectionRecord first = FakeTollReader::Section(12, 1, 2, 1, 100);
    TollSectionRecord second = FakeTollReader::Section(23, 2, 3, 1, 200);
    // Both sections name the same through section, which is what lets it take the place of the run
    // from 1 to 3.
    first.throughSectionOffset = second.throughSectionOffset = 400;
    reader.sections[0] = {first};
    reader.sections[31] = {second};
    reader.sections[400] = {FakeTollReader::Section(13, 1, 3, 1, 300, 4200)};
    Price(100, 300);
    Price(200, 700);
    Price(300, 850);
    ASSERT_TRUE(Feed(Passing({1, 2, 3})));
    const auto sections = Sections();
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].sectionId, 13);
    // The through section's own price counts, not the sum 300 + 700 = 1000. Likewise the distance
    // is the 4200 m of its record and not the 1000 m driven between the locations.
    EXPECT_EQ(sections[0].price, 850);
    EXPECT_EQ(sections[0].distance, 4200);
    EXPECT_EQ(sections[0].fromId, 1);
    EXPECT_EQ(sections[0].toId, 3);
}

// --- leg prices -------------------------------------------------------------------------------

TEST(LegPrices, MergeLegPriceAndMergeLegPrices) {
    // The values of a LegPrice are price, currency, country and toll type. Types are reduced to
    // groups: 8 and 9 join group 1, 4 goes to group 0, and 11 fits none and becomes INT_MAX.
    // Entries add up only if group, currency and country agree, and two INT_MAX entries stay apart
    // even then.
    const struct {
        const char* name;
        std::vector<LegPrice> list;
        LegPrice added;
        std::vector<LegPrice> merged; // after MergeLegPrice
    } cases[] = {
        {"empty list takes the group as type", {}, {100, 1, 49, 9}, {{100, 1, 49, 1}}},
        {"same group adds", {{100, 1, 49, 1}}, {50, 1, 49, 8}, {{150, 1, 49, 1}}},
        {"special charges form group 0",
         {{100, 1, 49, 1}},
         {20, 1, 49, 4},
         {{100, 1, 49, 1}, {20, 1, 49, 0}}},
        {"other currency stays apart",
         {{100, 1, 49, 1}},
         {50, 2, 49, 1},
         {{100, 1, 49, 1}, {50, 2, 49, 1}}},
        {"other country stays apart",
         {{100, 1, 49, 1}},
         {50, 1, 45, 1},
         {{100, 1, 49, 1}, {50, 1, 45, 1}}},
        {"type outside the groups never merges",
         {{7, 1, 49, INT_MAX}},
         {5, 1, 49, 11},
         {{7, 1, 49, INT_MAX}, {5, 1, 49, INT_MAX}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<LegPrice> list = c.list;
        MergeLegPrice(list, c.added);
        ASSERT_EQ(list.size(), c.merged.size());
        for (size_t k = 0; k < list.size(); ++k) {
            EXPECT_EQ(list[k].price, c.merged[k].price);
            EXPECT_EQ(list[k].currency, c.merged[k].currency);
            EXPECT_EQ(list[k].country, c.merged[k].country);
            EXPECT_EQ(list[k].tollType, c.merged[k].tollType);
        }
        // The whole list merged at once gives the same.
        std::vector<LegPrice> rebuilt = c.list;
        // The list now mixes types that are already groups with a raw one. The merge must leave
        // the former as they are, or the result would differ from adding the price singly.
        rebuilt.push_back(c.added);
        MergeLegPrices(rebuilt);
        ASSERT_EQ(rebuilt.size(), c.merged.size());
        for (size_t k = 0; k < rebuilt.size(); ++k) {
            EXPECT_EQ(rebuilt[k].price, c.merged[k].price);
            EXPECT_EQ(rebuilt[k].tollType, c.merged[k].tollType);
        }
    }
}

} // namespace
} // namespace toll
