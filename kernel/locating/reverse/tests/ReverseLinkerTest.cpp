/*
 * Checks ReverseLinker without any map data: one replaced function plays the network linker,
 * another turns each linked segment into a named result. Link asks the first for candidates in
 * passes with a growing maximum, and the results that the second appends decide whether another
 * pass follows. Request setup and the reading of one link are also called directly, as is the
 * result filter, which works on a list filled beforehand through Append.
 */
#include "kernel/locating/reverse/ReverseLinker.h"
#include "kernel/locating/reverse/ReverseLocatingData.h"
#include "kernel/network/LinkerTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A linker that offers `available` links (at most the request's maximum), each with its ends
// and linked point, and fails in the pass `failingPass` (counted from 1; 0 never).
struct FakeLinker {
    uint32_t available = 0;
    int32_t failingPass = 0;
    std::vector<int32_t> asked;

    int32_t operator()(CLinkRequest& request, CLinkResponse& response) {
        asked.push_back(request.m_nMaxCandidates);
        // The pass is recorded before this check, so the list's size is the pass number counted
        // from 1, and a failing pass still shows up in the list. A failingPass of 0 can never
        // match.
        if (static_cast<int32_t>(asked.size()) == failingPass) {
            return -1;
        }
        const uint32_t count =
            std::min<uint32_t>(available, static_cast<uint32_t>(request.m_nMaxCandidates));
        response.m_nLinkDescCount = 1;
        response.m_pLinkDescList = std::make_unique<CLinkDesc[]>(1);
        CLinkDesc& entry = response.m_pLinkDescList[0];
        entry.m_nLinkCount = count;
        // With no links available the response still has its one entry, holding an empty array and
        // a count of 0.
        entry.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(count);
        for (uint32_t i = 0; i < count; ++i) {
            CStandardLinkDesc& link = entry.m_pLinkList[i];
            link.m_pElementId = std::make_unique<CUniqueID>(49, 0x00640064, i);
            link.m_pGeoEnds = std::make_unique<UniqueGeoID[]>(2);
            // The ends are given as positions inside the tile; the linked segment holds them as
            // map-wide values, so the 1 here becomes 100 * 254 + 1 = 25401.
            link.m_pGeoEnds[0] = UniqueGeoID(49, 0x00640064, 1, 2, 0);
            link.m_pGeoEnds[1] = UniqueGeoID(49, 0x00640064, 3, 4, 0);
            link.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{100.0 + i, 7.0});
        }
        return 0;
    }
};

class ReverseLinkerTest : public ::testing::Test {
protected:
    // Each linked segment gives one result named after its link index.
    ReverseLinker& Linker(FakeLinker& fake) {
        m_linker = std::make_unique<ReverseLinker>(m_data, m_parameters);
        // The fake is captured by reference so that the test can read the recorded passes
        // afterwards; it must therefore outlive every call of Link on this linker.
        m_linker->SetLinkFunctionForTesting(
            [&fake](CLinkRequest& q, CLinkResponse& r) { return fake(q, r); });
        // Append is called without asking AcceptResult first, so the filter mode has no part in
        // the result counts of the pass tests.
        m_linker->SetSegmentFunctionForTesting(
            [](ReverseLinker& linker, const LinkedSegment& segment) {
                ReverseLocationResult result;
                result.street = Utf8String::FormatNew("link %d", segment.linkIndex);
                result.x = segment.linkedX;
                linker.Append(result);
            });
        return *m_linker;
    }

    // The linker is built from the data and the parameters; declared after them, it is destroyed
    // before them.
    ReverseLocatingData m_data;
    ReverseLocatorParameters m_parameters;
    std::unique_ptr<ReverseLinker> m_linker;
};

TEST_F(ReverseLinkerTest, PassesGrowUntilEnoughResults) {
    struct Case {
        uint32_t available;
        std::vector<int32_t> passes;
        size_t results;
    };
    const Case cases[] = {
        {30, {40}, 21},                 // more than the target size: the loop stops at 21
        {20, {40}, 20},                 // exactly the target size
        {19, {40, 160, 640, 2560}, 19}, // never enough: four passes, then stop
        {0, {40, 160, 640, 2560}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        FakeLinker fake{c.available, 0, {}};
        ReverseLinker& linker = Linker(fake);
        EXPECT_EQ(linker.Link(5.0, 6.0), 0);
        EXPECT_EQ(fake.asked, c.passes);
        EXPECT_EQ(linker.Passes(), c.passes);
        // With 19 links offered in each of four passes the list ends at 19, not 76: a pass does
        // not add to the results of the pass before.
        ASSERT_EQ(linker.Results().size(), c.results);
        // The linker's order, never re-sorted.
        for (size_t i = 0; i < c.results; ++i) {
            EXPECT_EQ(std::string(linker.Results()[i].street.CStr()), "link " + std::to_string(i));
        }
    }
}

TEST_F(ReverseLinkerTest, FailureInAnyPassLeavesNoResults) {
    for (int32_t pass : {1, 2, 4}) {
        SCOPED_TRACE(pass);
        // Five links stay below the target size, so Link goes on as far as the fourth pass. When
        // that one fails, the links offered by the three passes before it must leave no results
        // either.
        FakeLinker fake{5, pass, {}};
        ReverseLinker& linker = Linker(fake);
        EXPECT_EQ(linker.Link(5.0, 6.0), reverse::kLinkingFailed);
        EXPECT_EQ(fake.asked.size(), static_cast<size_t>(pass));
        EXPECT_TRUE(linker.Results().empty());
    }
}

TEST_F(ReverseLinkerTest, RequestAndLinkedSegment) {
    m_parameters.filterMode = reverse::kKeepAll;
    FakeLinker fake{1, 0, {}};
    ReverseLinker& linker = Linker(fake);
    CLinkRequest request;
    ASSERT_EQ(linker.SetupLinkRequest(request, 12.7, -3.2, 160), 0);
    EXPECT_FALSE(request.m_bConsiderRestrictions);
    EXPECT_TRUE(request.m_bFillRtgIds);
    EXPECT_TRUE(request.m_bFillGeoIds);
    EXPECT_DOUBLE_EQ(request.m_dCandidateFactor, 1.6);
    EXPECT_EQ(request.m_nMaxCandidates, 160);
    ASSERT_EQ(request.m_nWaypointCount, 1u);
    const CWaypointDesc& waypoint = request.m_pWaypointList[0];
    EXPECT_EQ(waypoint.m_nWaypointType, 0);
    ASSERT_EQ(waypoint.m_nLocationCount, 1u);
    const CLocation& location = waypoint.m_pLocationList[0];
    EXPECT_EQ(location.m_nLinkType, CLocation::ltSegment);
    EXPECT_FALSE(location.m_bNeedStreetName);
    EXPECT_FALSE(location.m_bNeedAnyName);
    ASSERT_TRUE(location.m_pCoordinate);
    EXPECT_DOUBLE_EQ(location.m_pCoordinate->x, 12.7);

    CLinkResponse response;
    // The fake answers the request just built: one link is available and the maximum is 160, so
    // index 0 is the only one that can be read.
    ASSERT_EQ(fake(request, response), 0);
    LinkedSegment segment;
    ASSERT_EQ(linker.ReadLinkedSegment(0, response, segment), 0);
    EXPECT_EQ(segment.country, 49);
    EXPECT_EQ(segment.tile, 0x00640064u);
    EXPECT_EQ(segment.beginX, 100 * 254 + 1);
    EXPECT_EQ(segment.endY, 100 * 254 + 4);
    EXPECT_DOUBLE_EQ(segment.linkedX, 100.0);
    EXPECT_EQ(linker.ReadLinkedSegment(1, response, segment), reverse::kNotReadable);
    EXPECT_EQ(linker.ReadLinkedSegment(0, CLinkResponse(), segment), reverse::kNotReadable);

    // Every other filter mode asks the linker for named roads.
    m_parameters.filterMode = reverse::kNamedOnly;
    CLinkRequest named;
    // Linker replaces the fixture's linker and destroys the former one, so the reference obtained
    // at the start of this test must not be used from here on.
    Linker(fake).SetupLinkRequest(named, 0, 0, 40);
    EXPECT_TRUE(named.m_pWaypointList[0].m_pLocationList[0].m_bNeedAnyName);
}

ReverseLocationResult Candidate(const char* street, const char* number, int32_t side) {
    ReverseLocationResult result;
    // Street names go through FromUtf8 because one case uses a letter outside ASCII.
    result.street = Utf8String::FromUtf8(street);
    result.houseNumber = number;
    result.side = side;
    return result;
}

TEST_F(ReverseLinkerTest, FilterModes) {
    constexpr int32_t kRange = reverse::kRangeSide;
    constexpr int32_t kOpposite = reverse::kOppositeSide;
    constexpr int32_t kUnknown = reverse::kUnknownSide;
    struct Case {
        const char* name;
        int32_t mode;
        std::vector<ReverseLocationResult> held;
        ReverseLocationResult candidate;
        bool accepted;
        // AcceptResult may remove a held result but does not add the candidate. When a single held
        // result is replaced, the list is therefore empty afterwards although the candidate was
        // accepted.
        size_t heldAfter;
    };
    // In mode 2 a street already held blocks further results of that street, even with another
    // number (3 held, 5 offered). The exception is a held result without number on the opposite
    // side: it gives way to a candidate that has a number and does not itself lie on the opposite
    // side. Results of other streets, such as B, stay.
    const Case cases[] = {
        {"mode 0 keeps a nameless road", 0, {}, Candidate("", "", 0), true, 0},
        {"mode 0 keeps a second piece",
         0,
         {Candidate("A", "3", 0)},
         Candidate("A", "3", 0),
         true,
         1},
        {"mode 1 drops a nameless road", 1, {}, Candidate("", "", 0), false, 0},
        {"mode 1 keeps a second piece",
         1,
         {Candidate("A", "3", 0)},
         Candidate("A", "3", 0),
         true,
         1},
        {"mode 2 drops a nameless road", 2, {}, Candidate("", "", 0), false, 0},
        {"same number", 2, {Candidate("A", "3", kRange)}, Candidate("A", "3", kRange), false, 1},
        {"no numbers", 2, {Candidate("A", "", kOpposite)}, Candidate("A", "", kRange), false, 1},
        {"other number", 2, {Candidate("A", "3", kRange)}, Candidate("A", "5", kRange), false, 1},
        {"replaces the opposite side",
         2,
         {Candidate("B", "", 0), Candidate("A", "", kOpposite)},
         Candidate("A", "5", kRange),
         true,
         1},
        {"unknown side replaces too",
         2,
         {Candidate("A", "", kOpposite)},
         Candidate("A", "5", kUnknown),
         true,
         0},
        {"opposite never replaces",
         2,
         {Candidate("A", "", kOpposite)},
         Candidate("A", "5", kOpposite),
         false,
         1},
        {"other street", 2, {Candidate("A", "3", 0)}, Candidate("Ä", "3", 0), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The mode is set before the linker is built, and the fake is never asked, since this test
        // does not call Link.
        m_parameters.filterMode = c.mode;
        FakeLinker fake;
        ReverseLinker& linker = Linker(fake);
        for (const ReverseLocationResult& held : c.held) {
            linker.Append(held);
        }
        EXPECT_EQ(linker.AcceptResult(c.candidate), c.accepted);
        EXPECT_EQ(linker.Results().size(), c.heldAfter);
    }
}

} // namespace
