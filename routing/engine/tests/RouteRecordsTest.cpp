// The route records: request defaults, segment counts, service times, deep copies.

#include "routing/engine/ExceptionLists.h"
#include "routing/engine/RouteRequest.h"

#include <gtest/gtest.h>

namespace {

using rtg::CEngineRoute;
using rtg::CRouteLink;
using rtg::CServiceTimes;

// A request is built without setting anything, so these are the values a caller gets who fills in
// no field; the copy test below counts on the first of them.
TEST(RouteRecords, RequestDefaultsAskForNodeIdentifiersOnly) {
    const rtg::C1To1RouteRequest request;
    EXPECT_TRUE(request.m_bNodeIDsWanted);
    EXPECT_FALSE(request.m_bGeoNodeIDsWanted);
    EXPECT_EQ(request.m_nWaypointCount, 0U);
}

// A copied request holds its own waypoints and candidates: changing or freeing the source
// leaves the copy as it was; assigning a request to itself keeps it whole.
TEST(RouteRecords, CopiedRequestOwnsItsWaypoints) {
    auto source = std::make_unique<rtg::C1To1RouteRequest>();
    source->m_bFirstFlag = true;
    source->m_bGeoNodeIDsWanted = true;
    source->m_nWaypointCount = 2;
    // The arrays carry no length of their own, so each count has to match the size allocated here.
    // Waypoint 0 stays as constructed, which makes the copy also handle an entry that was given no
    // link list.
    source->m_pWaypoints = std::make_unique<CLinkDesc[]>(2);
    source->m_pWaypoints[1].m_nWaypointType = 2;
    source->m_pWaypoints[1].m_nLinkCount = 1;
    source->m_pWaypoints[1].m_pLinkList = std::make_unique<CStandardLinkDesc[]>(1);
    source->m_pWaypoints[1].m_pLinkList[0].m_pElementId = std::make_unique<CUniqueID>(49, 7, 3);
    source->m_PreferredStreetNames = "Hauptstrasse/Ring";

    rtg::C1To1RouteRequest copy = *source;
    // Changing the innermost object first shows a pointer shared at the deepest level: the copy
    // would then read 9 instead of 3. Freeing the source afterwards shows storage that is still
    // borrowed.
    source->m_pWaypoints[1].m_pLinkList[0].m_pElementId->index = 9;
    source.reset();
    EXPECT_TRUE(copy.m_bFirstFlag);
    // Not set on the source above, so this is the default carried over.
    EXPECT_TRUE(copy.m_bNodeIDsWanted);
    EXPECT_TRUE(copy.m_bGeoNodeIDsWanted);
    ASSERT_EQ(copy.m_nWaypointCount, 2U);
    EXPECT_EQ(copy.m_pWaypoints[1].m_nWaypointType, 2);
    ASSERT_EQ(copy.m_pWaypoints[1].m_nLinkCount, 1U);
    EXPECT_EQ(copy.m_pWaypoints[1].m_pLinkList[0].m_pElementId->index, 3);
    EXPECT_EQ(copy.m_PreferredStreetNames, "Hauptstrasse/Ring");

    rtg::C1To1RouteRequest assigned;
    assigned = copy;
    // Assigning through a reference avoids the warning clang gives for a plain self-assignment. An
    // operator that freed its own waypoints before copying them would lose count, identifier or
    // names here.
    const rtg::C1To1RouteRequest& self = assigned;
    assigned = self;
    ASSERT_EQ(assigned.m_nWaypointCount, 2U);
    EXPECT_EQ(assigned.m_pWaypoints[1].m_pLinkList[0].m_pElementId->index, 3);
    EXPECT_EQ(assigned.m_PreferredStreetNames, "Hauptstrasse/Ring");
}

// Segments lie between nodes, so n nodes give n - 1 of them, while the identifier lists hold one
// entry per node and stay empty when their flag is false.
TEST(RouteRecords, NewRouteAndSegmentCounts) {
    CEngineRoute route;
    EXPECT_EQ(route.m_DynamicTravelTimes, std::vector<int32_t>{0});
    EXPECT_EQ(route.m_nRouteLinkCount, 2);
    EXPECT_EQ(route.m_RouteLinks[1].position, 1);
    EXPECT_EQ(route.m_RouteLinks[0].segmentIndex, -1);
    route.SetNodeCount(2, true, false);
    EXPECT_EQ(route.m_pSegments.size(), 1U);
    EXPECT_EQ(route.m_pNodeIDs.size(), 2U);
    EXPECT_TRUE(route.m_pGeoNodeIDs.empty());
    // The lower edge: one node leaves 1 - 1 = 0 segments, and the segment of the earlier call has
    // to go.
    route.SetNodeCount(1, true, true);
    EXPECT_TRUE(route.m_pSegments.empty());
    EXPECT_EQ(route.m_pGeoNodeIDs.size(), 1U);
}

// With times 100 and 200 and a duration of 50, arrival 80 waits 100 - 80 = 20. Arrival 160 would
// end at 210, past 200, and gives status 3; arrival 210 is itself past 200 and gives 2. With kind
// 0 the same arrival 160 gives status 1.
TEST(RouteRecords, ServiceTimes) {
    struct Case {
        int32_t kind;
        int32_t arrival;
        int32_t waiting;
        int32_t status;
    };
    const Case cases[] = {{1, 80, 20, 1}, {1, 160, 0, 3}, {1, 210, 0, 2}, {0, 160, 0, 1}};
    for (const Case& c : cases) {
        // The kind is part of the trace because arrival 160 occurs twice: 1601 and 1600.
        SCOPED_TRACE(c.arrival * 10 + c.kind);
        CRouteLink link;
        link.SetServiceTimes(CServiceTimes{100, 200, 50, c.kind}, c.arrival);
        EXPECT_EQ(link.waitingTime, c.waiting);
        EXPECT_EQ(link.serviceStatus, c.status);
        EXPECT_EQ(link.serviceDuration, 50);
    }
    // Default times give status 0, whatever the arrival, which sets them apart from the cases
    // above.
    CRouteLink none;
    none.SetServiceTimes(CServiceTimes{}, 500);
    EXPECT_EQ(none.serviceStatus, 0);
}

TEST(RouteRecords, CopiedRouteOwnsItsViolations) {
    auto source = std::make_unique<CEngineRoute>();
    source->m_Violations.emplace_back(rtg::RouteElementId{49, 0x00030004, 7},
                                      rtg::ViolationCode{1, 12, 2501, 1});
    CEngineRoute copy = *source;
    copy.m_Violations[0].codeRecord.value = 5;
    // Has to be read before the move below, which leaves source null.
    EXPECT_EQ(source->m_Violations[0].codeRecord.value, 2501);
    rtg::C1To1RouteResponse response;
    response.m_pRoute = std::move(source);
    rtg::C1To1RouteResponse copied = response;
    // Clearing the first response must not reach the route held by the copied one.
    response.Clear();
    ASSERT_NE(copied.m_pRoute, nullptr);
    EXPECT_EQ(copied.m_pRoute->m_Violations[0].segment.tile, 0x00030004U);
    // The tile is printed in decimal: 0x00030004 is 3 * 65536 + 4 = 196612.
    EXPECT_STREQ(copied.m_pRoute->m_Violations[0].Text().CStr(), "1,12,2501,1 | -1 | 49,196612,7");
    EXPECT_EQ(copied.m_pRoute->m_Violations[0].reserved, 0);
}

TEST(RouteRecords, AssignedRouteReplacesTheOldOne) {
    CEngineRoute first;
    first.SetNodeCount(3, false, false);
    first.m_nRouteCost = 70;
    CEngineRoute second;
    second = first;
    EXPECT_EQ(second.SegmentCount(), 2U);
    EXPECT_EQ(second.m_nRouteCost, 70);
    // Assigning a fresh route over a filled one must drop the two segments of the old, and leave
    // first, from which they were copied, untouched.
    second = CEngineRoute();
    EXPECT_EQ(second.SegmentCount(), 0U);
    EXPECT_EQ(first.m_nRouteCost, 70);
}

// A list may hold positions alone: HasIds stays false although count is 2, and the copy must
// neither need identifiers nor make them up.
TEST(RouteRecords, ExceptionListWithoutIdentifiersCopiesWithout) {
    rtg::CExceptionListElem list;
    list.count = 2;
    list.positions = {{49, 1, 2, 3, 0}, {49, 1, 5, 6, 0}};
    list.malus = 30;
    const rtg::CExceptionListElem copy = list;
    EXPECT_FALSE(copy.HasIds());
    EXPECT_EQ(copy.positions.size(), 2U);
    EXPECT_EQ(copy.malus, 30);
}

} // namespace
