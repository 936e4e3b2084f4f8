// Approaches of the waypoint kinds and the same-segment check: empty route, direct
// connection, stretches too short, blocked stretches and unknown countries.

#include "routing/engine/search/SearchStart.h"

#include "routing/engine/RouterError.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/SupportRecords.h"
#include "routing/engine/search/WaypointLinkIndex.h"

#include <gtest/gtest.h>

namespace {

using namespace rtg;

// The three parts are country code, tile number and index. The segment and both its nodes lie in
// the same tile, so the tests tell them apart by index: 7 for the segment, 1 and 2 for the nodes.
const CUniqueID kSegment{49, 0x00030004, 7};
const CUniqueID kFirst{49, 0x00030004, 1};
const CUniqueID kSecond{49, 0x00030004, 2};

// One segment of 1000 m from kFirst to kSecond in country 49, at 1 ms per metre.
struct OneSegment final : SameSegmentNetwork {
    // Both maluses are percentages that a test changes between calls: 0 leaves the cost as it is,
    // 100 doubles it, and 2501 blocks the stretch.
    int16_t fixedMalus = 0;
    int16_t dynamicMalus = 0;
    // The index is written even for an unknown country, so the return value alone tells whether
    // the code is known.
    bool CountryIndex(uint16_t code, uint16_t& index) const override {
        index = 0;
        return code == 49;
    }
    bool Segment(const CUniqueID&, uint32_t& length, CUniqueID& first, CUniqueID& second) override {
        length = 1000;
        first = kFirst;
        second = kSecond;
        return true;
    }
    // Milliseconds equal metres here, so a test can pass the same number to LinkCost as time and
    // as length.
    int32_t TravelTime(const CUniqueID&, bool, uint32_t length, int32_t) override {
        return static_cast<int32_t>(length);
    }
    int16_t StaticMalus(const CUniqueID&, bool) override { return fixedMalus; }
    int16_t DynamicMalus(const CUniqueID&, bool) override { return dynamicMalus; }
};

// A waypoint on kSegment at point x with the partial lengths to both nodes.
CLinkDesc OnSegment(double x, int32_t toFirst, int32_t toSecond, double approach = 0.0,
                    int32_t type = 0, CUniqueID segment = kSegment) {
    // Builds a waypoint with a single link, so tests reach it as m_pLinkList[0]. The country of
    // the segment can be replaced through the last parameter, but the two node ids stay in country
    // 49.
    CLinkDesc desc;
    desc.m_nWaypointType = type;
    desc.m_nLinkCount = 1;
    desc.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    CStandardLinkDesc& link = desc.m_pLinkList[0];
    link.m_nLinkType = CLocation::ltSegment;
    link.m_pElementId = std::make_unique<CUniqueID>(segment);
    link.m_nNodeCount = 2;
    link.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(2);
    link.m_pRtgNodeIds[0] = kFirst;
    link.m_pRtgNodeIds[1] = kSecond;
    // Length 1 belongs to node entry 0 and length 2 to entry 1. On the 1000 m segment a point 300
    // m from kFirst therefore carries 300 and 700.
    link.m_nLength1 = toFirst;
    link.m_nLength2 = toSecond;
    link.m_dDistance = approach;
    link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{x, 0.0});
    return desc;
}

TEST(SearchStart, ApproachCostsOnlyForStartAndDestinationOffTheNodes) {
    // The braces matter: with round ones around RouterParameter() the line would declare a
    // function instead of an object.
    const PrecomputedRouterParameter p{RouterParameter()};
    struct Case {
        int32_t type;
        int32_t kind;
        bool charged;
    };
    // Types 0, 2 and 5 are charged for the way from the point to the link, types 1 and 4 are not.
    // A main node costs nothing even for type 0, because there the waypoint lies on the node
    // itself.
    for (const Case c :
         {Case{0, CLocation::ltSegment, true}, Case{2, CLocation::ltSegment, true},
          Case{1, CLocation::ltSegment, false}, Case{4, CLocation::ltSegment, false},
          Case{0, CLocation::ltMainNode, false}, Case{5, CLocation::ltSmart, true}}) {
        CStandardLinkDesc link;
        link.m_nLinkType = c.kind;
        // A fraction is used to show the rounding: the length becomes 100 m, while the time is
        // still taken from the exact 99.6 m.
        link.m_dDistance = 99.6;
        const Approach approach = ApproachOf(p, c.type, link);
        if (!c.charged) {
            EXPECT_EQ(approach.cost, 0) << c.type << " " << c.kind;
            EXPECT_EQ(approach.length, 0);
            continue;
        }
        EXPECT_EQ(approach.length, 100);
        // Metres times seconds per kilometre gives milliseconds directly: 99.6 m at 100 s per km
        // would be 9960 ms.
        EXPECT_EQ(approach.timeMs, std::lround(99.6 * p.LinkDistanceSecondsPerKm()));
        EXPECT_EQ(approach.cost,
                  LinkCost(approach.timeMs, 100, p.TimeWeight(), p.DistanceWeight()));
    }
}

TEST(SearchStart, StartAndDestinationAtOnePointAreAnEmptyRoute) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    // Both waypoints share the point and the partial lengths and differ in their approach alone,
    // 20 m against 40 m, so the two can be told apart in the leg.
    const CLinkDesc start = OnSegment(500.0, 300, 700, 20.0);
    const CLinkDesc destination = OnSegment(500.0, 300, 700, 40.0);
    MeetingRecord meeting;
    CEngineRoute leg;
    // The empty route is reported by its own code, yet the leg is filled: one segment for each
    // approach, start first, both on the shared segment. The meeting record stays untouched by a
    // direct connection.
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg),
              routererr::EmptyRoute);
    ASSERT_EQ(leg.SegmentCount(), 2U);
    EXPECT_EQ(leg.m_pSegments[0].length, 20);
    EXPECT_EQ(leg.m_pSegments[1].length, 40);
    EXPECT_EQ(leg.m_pSegments[1].id, (RouteElementId{49, 0x00030004, 7}));
    EXPECT_FALSE(meeting.found);
}

TEST(SearchStart, DirectConnectionAlongTheSharedSegment) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    // Both partial lengths run from the point to the node of their entry, as the linker gives
    // them; the connection drives towards the common node that lies beyond the destination.
    // Each approach of 0 m still costs the smallest cost, 1.
    struct Case {
        CLinkDesc start;
        CLinkDesc destination;
        int32_t length;
        uint8_t orientation; // 0: along the stored direction, towards the second node
    };
    // The length is the difference of the partial lengths to the node ahead. First case: towards
    // kSecond, 700 - 100 = 600 m. Second case: the destination lies nearer to kFirst, so the drive
    // is against the stored direction, 600 - 300 = 300 m.
    const Case cases[] = {{OnSegment(300.0, 300, 700), OnSegment(900.0, 900, 100), 600, 0},
                          {OnSegment(600.0, 600, 400), OnSegment(300.0, 300, 700), 300, 1}};
    for (const Case& c : cases) {
        MeetingRecord meeting;
        CEngineRoute leg;
        EXPECT_EQ(FindSameSegmentRoute(p, network, c.start, c.destination, meeting, leg), 0);
        ASSERT_TRUE(meeting.found);
        EXPECT_TRUE(meeting.direct);
        EXPECT_EQ(meeting.directLength, c.length);
        // The 2 at the end is the smallest cost of 1 for the start's approach plus the same for
        // the destination's.
        EXPECT_EQ(meeting.bestCost, LinkCost(c.length, static_cast<uint16_t>(c.length),
                                             p.TimeWeight(), p.DistanceWeight()) +
                                        2);
        // The direct time is in whole seconds, rounded half up from milliseconds: 600 ms gives
        // 1100 / 1000 = 1, and 300 ms gives 800 / 1000 = 0.
        EXPECT_EQ(meeting.directTime, (c.length + 500) / 1000);
        EXPECT_EQ(meeting.orientation, c.orientation);
        EXPECT_EQ(meeting.segmentLinkIndex, 7);
    }
}

TEST(SearchStart, BlockedStretchLeavesTheLegToTheSearch) {
    RouterParameter base;
    OneSegment network;
    // The two points are 700 - 500 = 200 m apart towards kSecond; this is the stretch charged in
    // the cost checks further down.
    const CLinkDesc start = OnSegment(300.0, 300, 700);
    const CLinkDesc destination = OnSegment(500.0, 500, 500);
    CEngineRoute leg;
    // The static and the dynamic malus are blocked in turn, so each is shown to close the stretch
    // alone. The first pair spells out its type because the element type cannot be deduced from
    // bare braces.
    for (const auto& [fixed, dynamic] : {std::pair<int16_t, int16_t>{2501, 0}, {0, 2501}}) {
        network.fixedMalus = fixed;
        network.dynamicMalus = dynamic;
        MeetingRecord meeting;
        // A blocked stretch is no error: the check returns 0 and leaves found false, which tells
        // the caller that no direct connection exists.
        EXPECT_EQ(FindSameSegmentRoute(PrecomputedRouterParameter(base), network, start,
                                       destination, meeting, leg),
                  0);
        EXPECT_FALSE(meeting.found) << fixed << " " << dynamic;
    }
    // With additional blocking a stretch the exceptions block is charged instead; a blocked
    // segment malus still closes it.
    base.m_enableAdditionalBlockingCost = true;
    // From here on a dynamic malus above the blocking limit adds this fixed amount to the cost
    // instead of closing the stretch.
    base.m_additionalBlockingCost = 50000;
    const PrecomputedRouterParameter p(base);
    MeetingRecord meeting;
    network.fixedMalus = 2501;
    network.dynamicMalus = 0;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg), 0);
    EXPECT_FALSE(meeting.found);
    // The static malus has to go back to 0 first, since it would close the stretch whatever the
    // dynamic one says.
    network.fixedMalus = 0;
    network.dynamicMalus = 2501;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg), 0);
    ASSERT_TRUE(meeting.found);
    // The blocked 2501 is not applied as a percentage as well: the stretch keeps its plain cost
    // for 200 m, then come the 50000 and 1 for each approach.
    EXPECT_EQ(meeting.bestCost, LinkCost(200, 200, p.TimeWeight(), p.DistanceWeight()) + 50000 + 2);
    // A percentage applies.
    network.dynamicMalus = 100;
    // The record still holds the connection found above; after clearing, the cost checked below
    // can come from the next call alone.
    meeting.Clear();
    FindSameSegmentRoute(p, network, start, destination, meeting, leg);
    // A malus of 100 percent doubles the cost of the stretch but not the two approaches, which
    // stay at 1 each. Additional blocking is still enabled and adds nothing, as 100 is no blocking
    // value.
    EXPECT_EQ(meeting.bestCost, 2 * LinkCost(200, 200, p.TimeWeight(), p.DistanceWeight()) + 2);
}

TEST(SearchStart, UnknownCountryFailsTheCheck) {
    const PrecomputedRouterParameter p{RouterParameter()};
    OneSegment network;
    // Start and destination must share this segment, or the same-segment check would have nothing
    // to compare. The node ids are still in country 49, so the unknown code 77 comes from the
    // segment id alone.
    const CUniqueID foreign{77, 0x00030004, 7};
    const CLinkDesc start = OnSegment(300.0, 300, 700, 0.0, 0, foreign);
    const CLinkDesc destination = OnSegment(100.0, 900, 100, 0.0, 2, foreign);
    MeetingRecord meeting;
    CEngineRoute leg;
    EXPECT_EQ(FindSameSegmentRoute(p, network, start, destination, meeting, leg),
              routererr::InvalidCountryCode);
}

} // namespace

namespace {

// Seeding over kSegment in country 49 (index 0): tile 0x00030004 has 4 nodes; node kFirst is
// reached along the segment, kSecond against it; partial stretches at 1 ms per metre.
struct SeedFake final : SameSegmentNetwork, SeedNetwork {
    // The switches below are changed by the tests between seedings; the defaults describe an open
    // segment in an allowed country with no potential.
    bool allowed = true;
    int16_t fixedMalus = 0;
    int16_t dynamicMalus = 0;
    int32_t potential = 0;
    // Keeps each report in order of arrival, duplicates included.
    std::vector<uint32_t> tiles;
    bool CountryIndex(uint16_t code, uint16_t& index) const override {
        index = 0;
        return code == 49;
    }
    bool Segment(const CUniqueID&, uint32_t& length, CUniqueID& first, CUniqueID& second) override {
        length = 1000;
        first = kFirst;
        second = kSecond;
        return true;
    }
    int32_t TravelTime(const CUniqueID&, bool, uint32_t length, int32_t) override {
        return static_cast<int32_t>(length);
    }
    int16_t StaticMalus(const CUniqueID&, bool) override { return fixedMalus; }
    int16_t DynamicMalus(const CUniqueID&, bool) override { return dynamicMalus; }
    bool CountryAllowed(uint16_t) const override { return allowed; }
    uint8_t NodeFlags(const CUniqueID&) override { return 0; }
    // Four fields cover the node indexes 0 to 3, so kFirst at 1 and kSecond at 2 both fit.
    uint32_t TileFieldCount(const CUniqueID&, bool) override { return 4; }
    void BuildChains(BucketCalcFieldAgency&, uint32_t, const CUniqueID&, uint8_t) override {}
    bool LinkReference(const CUniqueID&, const CUniqueID& segment,
                       ChainLinkReference& reference) override {
        // Passes the segment's own index on as the link index, which is why a seeded field shows
        // 7.
        reference = {segment.index, 0};
        return true;
    }
    // Time again equals the partial length in metres. The direction depends on the node alone,
    // whatever side is being seeded.
    bool PartialSegment(const CUniqueID&, const CUniqueID& node, uint8_t, uint32_t partialLength,
                        int32_t, int32_t& timeMs, int16_t& staticMalus, int16_t& dynamic,
                        bool& against) override {
        timeMs = static_cast<int32_t>(partialLength);
        staticMalus = fixedMalus;
        dynamic = dynamicMalus;
        against = node == kSecond;
        return true;
    }
    // Answers for a direct connection along the stored direction: from the start it runs through
    // kSecond, from the destination back through kFirst. The orientation in the record is not
    // looked at, so a test need only set direct.
    bool CoveredByDirect(const MeetingRecord& meeting, const CUniqueID& node,
                         uint8_t side) override {
        return meeting.direct && node == (side == 0 ? kSecond : kFirst);
    }
    int32_t SeedPotential(const CUniqueID&, uint8_t) override { return potential; }
    void ReportTile(uint8_t, uint32_t tile) override { tiles.push_back(tile); }
};

class Seeding : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs on an
    // agency that was not set up.
    void SetUp() override { ASSERT_EQ(agency.Init(100, 1, 1000), 0); }

    // Seeds one side with the fixture's shared agency, heap, seed list and meeting record. The
    // heap is not initialised here, so a test calls heap.Init before its first seeding.
    int32_t Seed(const CLinkDesc& waypoint, uint8_t side, bool targetsOnly = false,
                 const RouterParameter& parameters = RouterParameter()) {
        return InitQueue(PrecomputedRouterParameter(parameters), network, agency, nullptr, true,
                         waypoint, targetsOnly, side, heap, seeds, meeting);
    }
    // Finds the tile by country index 0, not by code 49, and adds the node index to the tile's
    // first field for that side. Each use follows a seeding of the same side.
    const CalcField& FieldOf(const CUniqueID& node, uint8_t side) {
        uint32_t own = 0;
        uint32_t other = 0;
        agency.FindTile({0, node.number}, side, own, other);
        return *agency.Field(own + node.index);
    }

    SeedFake network;
    BucketCalcFieldAgency agency{true, false, false};
    Heap heap;
    std::vector<SeedListEntry> seeds;
    MeetingRecord meeting;
};

TEST_F(Seeding, BothEndsOfTheSegmentWithTheirPartialCosts) {
    ASSERT_EQ(heap.Init(8), 0);
    const PrecomputedRouterParameter p{RouterParameter()};
    const CLinkDesc start = OnSegment(300.0, 300, 700, 10.0);
    ASSERT_EQ(Seed(start, 0), 0);
    ASSERT_EQ(seeds.size(), 2U);
    const Approach approach = ApproachOf(p, 0, start.m_pLinkList[0]);
    // Approach and partial stretch are costed separately and then added, each with its own
    // rounding; only the length is one sum, 10 + 300 = 310 m.
    const int32_t toFirst = approach.cost + LinkCost(300, 300, p.TimeWeight(), p.DistanceWeight());
    EXPECT_EQ(seeds[0].cost, toFirst);
    EXPECT_EQ(seeds[0].length, 310);
    // nodeEntry is the position in the waypoint's node list, here 0 for kFirst, while nodeIndex
    // below is the node's index inside its tile, here 2 for kSecond.
    EXPECT_EQ(seeds[0].nodeEntry, 0);
    EXPECT_EQ(seeds[1].nodeIndex, 2);
    const CalcField& first = FieldOf(kFirst, 0);
    EXPECT_TRUE(first.IsReached());
    EXPECT_TRUE(first.IsSeed());
    EXPECT_EQ(first.Cost(), toFirst);
    EXPECT_EQ(first.LinkIndex(), 7);
    EXPECT_FALSE(first.IsAgainstDirection());
    EXPECT_TRUE(FieldOf(kSecond, 0).IsAgainstDirection());
    EXPECT_EQ(heap.Size(), 2U);
    PriorityQueueElement top;
    ASSERT_EQ(heap.PopMin(top), 0);
    // kFirst comes out first because its stretch is 300 m against 700 m after the same approach.
    // The key equals the plain cost since the potential is 0.
    EXPECT_EQ(top.key, toFirst);
    // Both nodes lie in one tile and still give two reports.
    EXPECT_EQ(network.tiles.size(), 2U);

    // The destination side's seeds are targets only in a one-sided search: fields, no heap.
    Heap backward;
    // A heap of its own is needed, as the forward one still holds the seed of kSecond and could
    // not show that nothing was pushed.
    ASSERT_EQ(backward.Init(8), 0);
    ASSERT_EQ(InitQueue(p, network, agency, nullptr, true, OnSegment(800.0, 800, 200), true, 1,
                        backward, seeds, meeting),
              0);
    EXPECT_EQ(backward.Size(), 0U);
    EXPECT_EQ(FieldOf(kSecond, 1).Side(), 1);
}

TEST_F(Seeding, SkippedEntries) {
    ASSERT_EQ(heap.Init(8), 0);
    // A type-5 waypoint drops entry 0 forward and entry 1 backward.
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700, 0.0, CWaypointDesc::wtByName), 0), 0);
    ASSERT_EQ(seeds.size(), 1U);
    EXPECT_EQ(seeds[0].nodeEntry, 1);
    // The list is refilled by each seeding: it holds one entry again, not the two of both calls
    // together.
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700, 0.0, CWaypointDesc::wtByName), 1), 0);
    ASSERT_EQ(seeds.size(), 1U);
    EXPECT_EQ(seeds[0].nodeEntry, 0);
    // A country outside the allowed set, and a blocked stretch: no seed at all.
    network.allowed = false;
    // Leaving out a country is not a failure: the call returns 0 with an empty list.
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700), 0), 0);
    EXPECT_TRUE(seeds.empty());
    network.allowed = true;
    network.dynamicMalus = 2501;
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700), 0), 0);
    EXPECT_TRUE(seeds.empty());
    // With additional blocking a blocked segment malus still seeds nothing; the exceptions'
    // blocking is charged.
    RouterParameter additional;
    additional.m_enableAdditionalBlockingCost = true;
    network.dynamicMalus = 0;
    network.fixedMalus = 2501;
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700), 0, false, additional), 0);
    EXPECT_TRUE(seeds.empty());
    network.fixedMalus = 0;
    network.dynamicMalus = 2501;
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700), 0, false, additional), 0);
    EXPECT_EQ(seeds.size(), 2U);
}

TEST_F(Seeding, CoveredEntryIsListedButNotSeeded) {
    ASSERT_EQ(heap.Init(8), 0);
    // The record is set by hand as a found direct connection would leave it. For side 0 the fake
    // then reports kSecond as covered, so it is listed while kFirst alone reaches the heap.
    meeting.found = true;
    meeting.direct = true;
    ASSERT_EQ(Seed(OnSegment(300.0, 300, 700), 0), 0);
    EXPECT_EQ(seeds.size(), 2U);
    EXPECT_EQ(heap.Size(), 1U);
    EXPECT_FALSE(FieldOf(kSecond, 0).IsReached());
}

TEST_F(Seeding, SeedReachingTheMaximumCostFails) {
    ASSERT_EQ(heap.Init(8), 0);
    CLinkDesc node = OnSegment(300.0, 300, 700);
    node.m_pLinkList[0].m_nLinkType = CLocation::ltMainNode; // no approach, no partial cost
    // With no cost of its own the seed's key is the potential alone. 536870911, which is 2^29 - 1,
    // is the last value accepted; one more reaches the maximum and fails.
    network.potential = 536870911;
    ASSERT_EQ(Seed(node, 0), 0);
    network.potential = 536870912;
    EXPECT_EQ(Seed(node, 0), routererr::MaximumCostExceeded);
    EXPECT_TRUE(seeds.empty());
}

} // namespace

namespace {

// The waypoint link index over the same segment: entry nodes of the approach kinds, countries
// left out, blocked stretches and a start and destination at one point.
class WaypointLinks : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so the parameters and the network
    // must stand before the index that is built from them.
    const PrecomputedRouterParameter params{RouterParameter()};
    SeedFake network;
    // The same fake is passed twice because it serves both interfaces, the one for the shared
    // segment and the one for seeding.
    WaypointLinkIndex index{params, network, network};
};

TEST_F(WaypointLinks, AViaOnASegmentHasNoLinkPartButItsStretch) {
    // Type 1 is a via point and type 0 a stop. Both have the same 40 m approach, so any difference
    // in the entries comes from the waypoint type.
    const CLinkDesc via = OnSegment(300.0, 300, 700, 40.0, 1);
    const CLinkDesc stop = OnSegment(300.0, 300, 700, 40.0, 0);
    const CLinkDesc destination = OnSegment(900.0, 900, 100);
    ASSERT_EQ(index.setupForRoute(via, destination), 0);
    const WaypointLinkIndex::Part none = index.linkPartInfo(WaypointLinkIndex::kStartSide, 0, 0);
    EXPECT_EQ(none.cost, 0);
    EXPECT_EQ(none.length, 0);
    EXPECT_EQ(none.timeMs, 0);
    ASSERT_EQ(index.StartEntries().size(), 2U);
    const int32_t stretch = LinkCost(300, 300, params.TimeWeight(), params.DistanceWeight());
    EXPECT_EQ(index.StartEntries()[0].node, kFirst);
    EXPECT_EQ(index.StartEntries()[0].cost, stretch);
    EXPECT_EQ(index.StartEntries()[0].length, 300);

    // The same point as an ordinary stop adds its approach of 40 m.
    ASSERT_EQ(index.setupForRoute(stop, destination), 0);
    ASSERT_EQ(index.StartEntries().size(), 2U);
    EXPECT_GT(index.StartEntries()[0].cost, stretch);
    // The entry's length joins approach and stretch, 40 + 300 = 340 m, where the via had 300 m.
    EXPECT_EQ(index.StartEntries()[0].length, 340);
}

TEST_F(WaypointLinks, EntriesLeftOutAndFailures) {
    struct Case {
        const char* name;
        bool allowed;
        int16_t fixedMalus;
        uint16_t country;
        int32_t result;
        size_t entries;
    };
    // 2500 and 2501 mark the two sides of the blocking limit: the first keeps both entries, the
    // second leaves none.
    const Case cases[] = {
        {"open", true, 0, 49, 0, 2},
        {"country outside the allowed ones: no entry, no failure", false, 0, 49, 0, 0},
        {"blocked stretch: its node is no entry", true, 2501, 49, 0, 0},
        {"a malus below blocking keeps the entries", true, 2500, 49, 0, 2},
        {"unknown country", true, 0, 33, routererr::InvalidCountryCode, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        network.allowed = c.allowed;
        network.fixedMalus = c.fixedMalus;
        CLinkDesc start = OnSegment(300.0, 300, 700);
        // The country is replaced in the node ids while the segment id stays in 49, so the entry
        // nodes' own code decides the result.
        start.m_pLinkList[0].m_pRtgNodeIds[0].code = c.country;
        start.m_pLinkList[0].m_pRtgNodeIds[1].code = c.country;
        const CLinkDesc destination = OnSegment(900.0, 900, 100);
        std::vector<WaypointLinkIndex::Entry> entries;
        // The setup succeeds even for the unknown country; the error appears when the entry nodes
        // are collected, and the entry list is then empty.
        ASSERT_EQ(index.setupForRoute(start, destination), 0);
        EXPECT_EQ(index.collectEntryNodes(0, WaypointLinkIndex::kStartSide, entries), c.result);
        EXPECT_EQ(entries.size(), c.entries);
    }
    EXPECT_EQ(index.setupForMatrix(nullptr, 0, nullptr, 0), -3207);
    // A one-to-many request without destinations, also one whose array is there but empty.
    rtg::C1ToNRouteRequest oneToMany;
    oneToMany.m_pStart = std::make_unique<CLinkDesc>(OnSegment(300.0, 300, 700));
    EXPECT_EQ(index.setupForOneToMany(&oneToMany), -3207);
    // The array now has one element but the count is still 0, and the count decides: the request
    // is refused until it is set to 1.
    oneToMany.m_pDestinations = std::make_unique<CLinkDesc[]>(1);
    EXPECT_EQ(index.setupForOneToMany(&oneToMany), -3207);
    oneToMany.m_nDestinationCount = 1;
    EXPECT_EQ(index.setupForOneToMany(&oneToMany), 0);
}

TEST_F(WaypointLinks, StartAndDestinationAtOnePointMeetWithoutCost) {
    const CLinkDesc start = OnSegment(300.0, 300, 700);
    const CLinkDesc destination = OnSegment(300.0, 300, 700);
    ASSERT_EQ(index.setupForRoute(start, destination), 0);
    std::vector<WaypointLinkIndex::DirectConnection> direct;
    ASSERT_EQ(index.findDirectConnections(0, direct), 0);
    // Although both end nodes are shared, the common point gives one connection, not one for each
    // node.
    ASSERT_EQ(direct.size(), 1U);
    EXPECT_TRUE(direct[0].samePoint);
    EXPECT_EQ(direct[0].cost, 0);
    EXPECT_EQ(direct[0].length, 0);

    // A destination further along the segment is one direct connection of 600 m.
    const CLinkDesc ahead = OnSegment(900.0, 900, 100);
    ASSERT_EQ(index.setupForRoute(start, ahead), 0);
    // Emptied so that the size checked below counts the connections of the second setup alone.
    direct.clear();
    ASSERT_EQ(index.findDirectConnections(0, direct), 0);
    ASSERT_EQ(direct.size(), 1U);
    EXPECT_FALSE(direct[0].samePoint);
    // Towards kSecond the start has 700 m left and the destination 100 m, which leaves 600 m
    // between them.
    EXPECT_EQ(direct[0].segmentLength, 600);
}

} // namespace
