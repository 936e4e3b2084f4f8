/*
 * Tests the validation of link requests and of linker parameters with one table each. A row takes
 * a valid object, changes it through a function and names the code the check has to answer, 0
 * meaning accepted. A row tests its own change only while the unchanged object passes, which the
 * first row of each table confirms. Where a row breaks two rules at once, its expected code shows
 * which rule is tested first.
 */
#include "kernel/network/LinkerChecks.h"
#include "kernel/network/LinkerError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Two waypoints, each with one location at a valid coordinate.
void FillValid(CLinkRequest& request) {
    request.SetWaypointCount(2);
    for (uint32_t i = 0; i < 2; ++i) {
        request.m_pWaypointList[i].SetLocationCount(1);
        // The point lies well inside the accepted range, so a row about something else is never
        // refused for its position.
        request.m_pWaypointList[i].m_pLocationList[0].SetCoordinate(4000000.0, 5000000.0);
    }
}

struct RequestCase {
    std::string name;
    std::function<void(CLinkRequest&)> change;
    int32_t expected;
};

TEST(LinkRequestCheckTest, RulesAnswerInTheirOrder) {
    const std::vector<RequestCase> cases = {
        {"valid", [](CLinkRequest&) {}, 0},
        {"no waypoints", [](CLinkRequest& r) { r.SetWaypointCount(0); },
         linkerr::InvalidWaypointCount},
        {"null waypoint list", [](CLinkRequest& r) { r.m_pWaypointList.reset(); },
         linkerr::InvalidWaypoint},
        {"first without locations",
         [](CLinkRequest& r) { r.m_pWaypointList[0].SetLocationCount(0); },
         linkerr::InvalidLocationCount},
        {"first by name without locations",
         [](CLinkRequest& r) {
             // A waypoint given by name needs no location, so the count of zero that the row above
             // refuses is accepted here.
             r.m_pWaypointList[0].SetLocationCount(0);
             r.m_pWaypointList[0].m_nWaypointType = CWaypointDesc::wtByName;
         },
         0},
        {"first with 1001 locations",
         [](CLinkRequest& r) {
             // The first location gets a coordinate again after the count is set, so that a bare
             // first location cannot be the reason for the refusal; the count of 1001 is.
             r.m_pWaypointList[0].SetLocationCount(1001);
             r.m_pWaypointList[0].m_pLocationList[0].SetCoordinate(4000000.0, 5000000.0);
         },
         linkerr::InvalidLocationCount},
        {"second with 1001 locations",
         [](CLinkRequest& r) { r.m_pWaypointList[1].SetLocationCount(1001); }, 0},
        {"reference node without element",
         [](CLinkRequest& r) {
             // The coordinate is still in place here. The refusal comes from a node id that has no
             // element id beside it.
             r.m_pWaypointList[0].m_pLocationList[0].m_pNodeId = std::make_unique<CUniqueID>();
         },
         linkerr::InvalidLocation},
        {"neither coordinate nor element",
         [](CLinkRequest& r) { r.m_pWaypointList[0].m_pLocationList[0].m_pCoordinate.reset(); },
         linkerr::InvalidLocation},
        {"explicit element",
         [](CLinkRequest& r) {
             CLocation& l = r.m_pWaypointList[0].m_pLocationList[0];
             // An element id replaces the coordinate: with neither, the row above is refused.
             l.m_pCoordinate.reset();
             l.m_pElementId = std::make_unique<CUniqueID>(49, 1, 2);
         },
         0},
        {"only geo ids", [](CLinkRequest& r) { r.m_bFillRtgIds = false; }, 0},
        {"no id kind",
         [](CLinkRequest& r) {
             r.m_bFillRtgIds = false;
             r.m_bFillGeoIds = false;
         },
         linkerr::InvalidNodeIdConversion},
        {"x on the right edge",
         [](CLinkRequest& r) {
             // The right edge is exclusive: 8323072.0 is refused here, and 8323071.9 in the next
             // row passes.
             r.m_pWaypointList[1].m_pLocationList[0].SetCoordinate(8323072.0, 5e6);
         },
         linkerr::InvalidLocation},
        {"x just inside",
         [](CLinkRequest& r) {
             r.m_pWaypointList[1].m_pLocationList[0].SetCoordinate(8323071.9, 5e6);
         },
         0},
        {"y on the bottom edge",
         [](CLinkRequest& r) {
             r.m_pWaypointList[1].m_pLocationList[0].SetCoordinate(4e6, 2080768.0);
         },
         linkerr::InvalidLocation},
        // A later waypoint claiming locations without a list is refused, not read.
        {"second without location list",
         [](CLinkRequest& r) { r.m_pWaypointList[1].m_pLocationList.reset(); },
         linkerr::InvalidLocation},
    };
    for (const RequestCase& c : cases) {
        // Each row starts from a fresh request, so changes do not add up from row to row.
        CLinkRequest request;
        FillValid(request);
        c.change(request);
        EXPECT_EQ(CheckLinkRequest(&request), c.expected) << c.name;
    }
    // The null request stands outside the table because the row functions take a reference.
    EXPECT_EQ(CheckLinkRequest(nullptr), linkerr::NullArgument);
}

TEST(LinkerParameterCheckTest, RefusesOutOfRangeValuesInOrder) {
    const std::vector<std::pair<std::function<void(LinkerParameter&)>, int32_t>> cases = {
        {[](LinkerParameter&) {}, 0},
        {[](LinkerParameter& p) { p.MaximumDistance = 50000; }, 0},
        {[](LinkerParameter& p) { p.MaximumDistance = 50001; }, linkerr::InvalidMaximumDistance},
        {[](LinkerParameter& p) { p.MaximumDistance = -1; }, linkerr::InvalidMaximumDistance},
        {[](LinkerParameter& p) {
             // Distance and network class are both out of range; the distance is tested first and
             // gives the code.
             p.MaximumDistance = -1;
             p.m_minimumNetworkClass = 8;
         },
         linkerr::InvalidMaximumDistance},
        {[](LinkerParameter& p) { p.m_minimumNetworkClass = 8; },
         linkerr::InvalidMinimumNetworkClass},
        {[](LinkerParameter& p) { p.m_maximumNetworkClass = 8; },
         linkerr::InvalidMaximumNetworkClass},
        {[](LinkerParameter& p) { p.StreetNameMinimumDistance = -50; },
         linkerr::InvalidMaximumDistance},
        {[](LinkerParameter& p) { p.StreetNameMinimumDistance = 0; }, 0},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        LinkerParameter parameters;
        cases[i].first(parameters);
        EXPECT_EQ(CheckLinkerParameter(parameters), cases[i].second) << i;
    }
}

} // namespace
