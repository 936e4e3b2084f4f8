/*
 * Checks the value types and free functions used to link a location to a road segment, with no map
 * opened: the tests build their inputs in place and share no state. They run from parameters and
 * request objects through street name tokens and candidate lists to headings, tile rings and
 * lengths. The street name and candidate tests carry one object through several steps, so their
 * statements must keep their order. Small helpers turn the kernel's texts into std::string, which
 * the test library can compare and print.
 */
#include "kernel/network/LinkerCandidates.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/LinkerTypes.h"
#include "kernel/network/PlausibleSteetNames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null CStr() becomes "", because building a std::string from a null pointer is undefined. An
// unset text and an empty one therefore compare equal in these tests.
std::string Text(const AnsiString& text) {
    return text.CStr() == nullptr ? "" : text.CStr();
}

TEST(LinkerParameterTest, DefaultDumpListsEveryFieldInOrder) {
    const LinkerParameter parameters;
    // The default tolerance of 360 lies outside the active range, so headings are ignored until a
    // caller lowers it.
    EXPECT_FALSE(parameters.IsHeadingToleranceActive());
    // The whole text is compared, so a new field, a changed default or a different order fails
    // here.
    EXPECT_EQ(Text(parameters.Dump()), "LinkerParameter:\n"
                                       "VehicleType = CAR\n"
                                       "VehicleGreenZoneType = GREEN\n"
                                       "MaximumDistance = 5000\n"
                                       "MaximumDistanceToCombinedTransport = 100\n"
                                       "MinimumNetworkClass = 0\n"
                                       "MaximumNetworkClass = 7\n"
                                       "MaximumDistanceForHighways = 100\n"
                                       "AllowBlockedSegments = false\n"
                                       "AllowAgainstOneWayDirection = false\n"
                                       "AllowRampSegments = true\n"
                                       "AllowResidentialSegments = true\n"
                                       "AllowTollSegments = true\n"
                                       "AllowUrbanSegments = true\n"
                                       "AllowVignetteSegments = true\n"
                                       "AllowBlockedInWinterSegments = true\n"
                                       "AllowBlockedTimeDependentSegments = true\n"
                                       "AllowBlockedForProjectSegments = true\n"
                                       "AllowFreeForDeliverySegments = false\n"
                                       "AllowFreeForEmergencySegments = false\n"
                                       "AllowFreeForProjectSegments = false\n"
                                       "ConsiderLinkFlags = true\n"
                                       "HeadingTolerance = 360\n"
                                       "SmartMainNodeDistance = 100\n"
                                       "SmartNC0MainNodeDistance = 1500\n"
                                       "SmartNCCheckOnlyForVias = 1\n"
                                       "MaximumTollStationDistance = 1000\n"
                                       "StreetNameMinimumDistance = 100\n"
                                       "StreetNameMaximumDistance = 3000\n"
                                       "StreetNameMaximumMainNodeDistance = 2000\n");
}

TEST(LinkerParameterTest, UnknownTypesDumpAnEmptyValueAndToleranceBoundsTheHeadingTest) {
    LinkerParameter parameters;
    parameters.VehicleType = 9;
    parameters.VehicleGreenZoneType = 4;
    const std::string dump = Text(parameters.Dump());
    // The line feeds before and after each name show that a value without a name leaves its line
    // in place with nothing behind the equals sign.
    EXPECT_NE(dump.find("\nVehicleType = \nVehicleGreenZoneType = \nMaximumDistance"),
              std::string::npos);
    // The rows sit on both edges of the active range: 0 and 179 are the outermost active values,
    // -1 and 180 the first inactive ones.
    for (const auto& [tolerance, active] :
         std::vector<std::pair<int16_t, bool>>{{-1, false}, {0, true}, {179, true}, {180, false}}) {
        parameters.HeadingTolerance = tolerance;
        EXPECT_EQ(parameters.IsHeadingToleranceActive(), active) << tolerance;
    }
}

TEST(LinkRequestTest, CoordinateReplacesAnExplicitElementAndCountsResetTheWaypoint) {
    CLinkRequest request;
    request.SetWaypointCount(2);
    ASSERT_NE(request.m_pWaypointList, nullptr);
    CWaypointDesc& waypoint = request.m_pWaypointList[1];
    EXPECT_EQ(waypoint.Extra()[3], 1);
    waypoint.m_nUserValue = 7;
    waypoint.m_nFuzzyRadius = 300;
    // Setting the location count also zeroes the user value and the fuzzy radius, so a caller has
    // to set the count first and those fields afterwards.
    waypoint.SetLocationCount(1);
    EXPECT_EQ(waypoint.m_nUserValue, 0);
    EXPECT_EQ(waypoint.m_nFuzzyRadius, 0U);
    CLocation& location = waypoint.m_pLocationList[0];
    location.m_pElementId = std::make_unique<CUniqueID>(49, 5, 3);
    location.m_pNodeId = std::make_unique<CUniqueID>(49, 5, 4);
    // A coordinate displaces both ids, so the location is no longer tied to an element or node
    // chosen earlier.
    location.SetCoordinate(12.5, 7.25);
    EXPECT_EQ(location.m_pElementId, nullptr);
    EXPECT_EQ(location.m_pNodeId, nullptr);
    ASSERT_NE(location.m_pCoordinate, nullptr);
    EXPECT_EQ(location.m_pCoordinate->x, 12.5);
    EXPECT_EQ(location.m_pCoordinate->y, 7.25);
    // A count of 0 leaves a null list, so the location reference taken above must not be used from
    // here on.
    waypoint.SetLocationCount(0);
    EXPECT_EQ(waypoint.m_pLocationList, nullptr);
}

TEST(StandardLinkDescTest, CopiesAreDeepAndKeepMissingPartsMissing) {
    CStandardLinkDesc empty;
    empty.m_dDistance = 4.5;
    const CStandardLinkDesc emptyCopy(empty);
    // A null array must stay null in the copy, not turn into an empty allocation.
    EXPECT_EQ(emptyCopy.m_pRtgNodeIds, nullptr);
    EXPECT_EQ(emptyCopy.m_pGeoNodeIds, nullptr);
    EXPECT_EQ(emptyCopy.m_pGeoEnds, nullptr);
    EXPECT_EQ(emptyCopy.m_dDistance, 4.5);

    CStandardLinkDesc full;
    // The arrays do not know their own length, so the count has to be set along with them.
    full.m_nNodeCount = 3;
    full.m_pRtgNodeIds = std::make_unique<CUniqueID[]>(3);
    full.m_pGeoNodeIds = std::make_unique<UniqueGeoID[]>(3);
    for (uint16_t i = 0; i < 3; ++i) {
        full.m_pRtgNodeIds[i] = CUniqueID(45, 100, i);
        full.m_pGeoNodeIds[i] = UniqueGeoID(45, 100, static_cast<uint8_t>(i), 1, 0);
    }
    full.m_pLinkPoint = std::make_unique<LinkPoint>(LinkPoint{1.0, 2.0});
    CStandardLinkDesc copy;
    copy = full;
    // Assigning through this reference makes the object its own source. An assignment that freed
    // its arrays before reading the source would lose them, and the checks below would show it.
    const CStandardLinkDesc& same = copy;
    copy = same;
    ASSERT_NE(copy.m_pRtgNodeIds, nullptr);
    // Different addresses with equal contents prove that the copy owns its own arrays.
    EXPECT_NE(copy.m_pRtgNodeIds.get(), full.m_pRtgNodeIds.get());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(copy.m_pRtgNodeIds[i], full.m_pRtgNodeIds[i]);
        EXPECT_EQ(copy.m_pGeoNodeIds[i], full.m_pGeoNodeIds[i]);
    }
    EXPECT_NE(copy.m_pLinkPoint.get(), full.m_pLinkPoint.get());
    EXPECT_EQ(copy.m_pLinkPoint->y, 2.0);
    copy.Clear();
    EXPECT_EQ(copy.m_nNodeCount, 0);
    EXPECT_EQ(copy.m_pRtgNodeIds, nullptr);
}

std::vector<std::string> Tokens(const char* utf8) {
    std::vector<AnsiString> tokens;
    PlausibleSteetNames::Tokenize(WideString::FromUtf8(utf8), tokens);
    std::vector<std::string> texts;
    for (const AnsiString& token : tokens) {
        texts.push_back(Text(token));
    }
    return texts;
}

TEST(PlausibleSteetNamesTest, TokensAreUpperCaseLettersDigitsAndSlashesWithoutDoubleS) {
    using List = std::vector<std::string>;
    // The sharp s is dropped and so is a double S, so both spellings of the word end in the same
    // token.
    EXPECT_EQ(Tokens("Hauptstraße"), List{"HAUPTSTRAE"});
    EXPECT_EQ(Tokens("HAUPTSTRASSE"), List{"HAUPTSTRAE"});
    // A blank vanishes inside a token, while a slash between two names splits them. The extra
    // parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(Tokens("A 7/B 27"), (List{"A7", "B27"}));
    // A slash with nothing before it stays in the token and does not yield an empty one.
    EXPECT_EQ(Tokens("/B27"), List{"/B27"});
    EXPECT_EQ(Tokens("main st."), List{"MAINST"});
    EXPECT_EQ(Tokens(""), List{});
}

TEST(PlausibleSteetNamesTest, InitRewritesTheNameAndRefusesOneWithoutTokens) {
    PlausibleSteetNames names;
    // Punctuation and blanks leave no token, which is an error here and not an empty request.
    EXPECT_EQ(names.Init(WideString::FromUtf8(" .,-; ")), linkerr::NoStreetNameToken);
    EXPECT_FALSE(names.HasTokens());
    EXPECT_EQ(names.Init(WideString::FromUtf8("A 7/B 27")), 0);
    EXPECT_TRUE(names.HasTokens());
    // The name is put together again from the tokens, so the blanks of the input are gone.
    EXPECT_TRUE(names.RequestedName() == WideString(u"A7/B27"));
    names.Reset();
    EXPECT_FALSE(names.HasTokens());
    EXPECT_TRUE(names.RequestedTokens().empty());
}

TEST(PlausibleSteetNamesTest, SegmentIsPlausibleWhenOneTokenMatches) {
    PlausibleSteetNames names;
    ASSERT_EQ(names.Init(WideString::FromUtf8("main st.")), 0);
    bool plausible = false;
    EXPECT_EQ(names.IsPlausibleForNames(WideString(), WideString(u"Main St"), plausible), 0);
    EXPECT_TRUE(plausible);
    // B27 does not match MAINST, but the second name does, and one match is enough.
    EXPECT_EQ(names.IsPlausibleForNames(WideString(u"B 27"), WideString(u"Main St"), plausible), 0);
    EXPECT_TRUE(plausible);
    // Unlike the requested name, the segment's names keep their own spelling and are only joined
    // by a slash.
    EXPECT_TRUE(names.SegmentNames() == WideString(u"B 27/Main St"));
    // A mismatch is a valid answer: the call returns 0 and only the flag turns false.
    EXPECT_EQ(names.IsPlausibleForNames(WideString(u"B 27"), WideString(u"Ring"), plausible), 0);
    EXPECT_FALSE(plausible);
    EXPECT_EQ(names.IsPlausibleForNames(WideString(), WideString(), plausible),
              linkerr::NoStreetNameToken);
    EXPECT_FALSE(plausible);
}

LinkCandidate At(double distance, int16_t index = 0) {
    LinkCandidate candidate;
    candidate.distance = distance;
    candidate.elementIndex = index;
    return candidate;
}

TEST(LinkCandidateTest, AdmissionFollowsTheBestDistanceFactorAndCount) {
    LinkCandidateList list;
    // An empty list has no best distance to measure against, so even 500 enters.
    EXPECT_EQ(AdmitCandidate(list, 500.0, 1.5, 1), linkcand::kFirst);
    list.push_back(At(100.0));
    EXPECT_EQ(AdmitCandidate(list, 99.0, 1.5, 1), linkcand::kBest);
    // A tie with the best is not a new best, and the list already holds its one candidate. A
    // factor of 0 sets no distance limit.
    EXPECT_EQ(AdmitCandidate(list, 100.0, 0.0, 1), linkcand::kRefused);
    // The limit is 1.5 x 100 = 150 and is itself excluded: 149 enters, 150 does not.
    EXPECT_EQ(AdmitCandidate(list, 149.0, 1.5, 5), linkcand::kBetween);
    EXPECT_EQ(AdmitCandidate(list, 150.0, 1.5, 5), linkcand::kRefused);
    list.push_back(At(120.0));
    // With two of two places taken, a candidate must be strictly nearer than the last one at 120.
    EXPECT_EQ(AdmitCandidate(list, 120.0, 0.0, 2), linkcand::kRefused);
    EXPECT_EQ(AdmitCandidate(list, 119.0, 0.0, 2), linkcand::kBetween);
    // Below 1 stands for 200 candidates.
    EXPECT_EQ(AdmitCandidate(list, 5000.0, 0.0, 0), linkcand::kBetween);
}

TEST(LinkCandidateTest, InsertionKeepsOrderEqualDistancesBehindAndTrims) {
    LinkCandidateList list;
    InsertCandidate(list, At(100.0, 1), linkcand::kAdmitFirst, 0.0, 3);
    InsertCandidate(list, At(300.0, 2), linkcand::kAdmitFirst, 0.0, 3);
    InsertCandidate(list, At(100.0, 3), linkcand::kAdmitFirst, 0.0, 3);
    // Before this call the order is 1, 3, 2, as the second 100 went behind the first. Index 4 goes
    // to the front, and trimming to three drops index 2 at 300.
    InsertCandidate(list, At(50.0, 4), linkcand::kAdmitFirst, 0.0, 3);
    std::vector<int16_t> order;
    for (const LinkCandidate& candidate : list) {
        order.push_back(candidate.elementIndex);
    }
    EXPECT_EQ(order, (std::vector<int16_t>{4, 1, 3}));

    // A new best with a factor drops what lies beyond factor times its distance.
    LinkCandidateList near{At(100.0, 1), At(140.0, 2), At(190.0, 3)};
    // The new limit is 1.5 x 90 = 135, so 100 stays while 140 and 190 go.
    InsertCandidate(near, At(90.0, 4), linkcand::kAdmitFirst, 1.5, 5);
    ASSERT_EQ(near.size(), 2U);
    EXPECT_EQ(near.back().elementIndex, 1);

    LinkCandidateList single{At(100.0, 1)};
    InsertCandidate(single, At(80.0, 2), linkcand::kAdmitFirst, 0.0, 1);
    ASSERT_EQ(single.size(), 1U);
    EXPECT_EQ(single.front().elementIndex, 2);
}

TEST(LinkHeadingTest, DirectionModeDecidesWhichMatchCounts) {
    // The location travels against the piece.
    const int32_t piece = PieceHeading(0.0, 0.0, 10.0, 0.0);
    const int32_t reverse = (piece + 180) % 360;
    // 9 is none of the values expected below, so a call that left it unwritten would show.
    int16_t info = 9;
    // The piece heads 90 and the location 270. Mode 1 accepts only travel along the piece, mode 2
    // accepts travel against it, and mode 0 takes either.
    EXPECT_FALSE(HeadingMatches(piece, reverse, 30, 1, info));
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(HeadingMatches(piece, reverse, 30, 2, info));
    EXPECT_TRUE(HeadingMatches(piece, reverse, 30, 0, info));
    EXPECT_TRUE(HeadingMatches(piece, (piece + 20) % 360, 30, 1, info));
    EXPECT_EQ(info, 1);
    // 180 is 90 degrees away from both 90 and 270, so neither direction lies within the tolerance
    // of 30.
    EXPECT_FALSE(HeadingMatches(piece, (piece + 90) % 360, 30, 0, info));
    EXPECT_EQ(info, -1);
    EXPECT_EQ(PieceHeading(0.0, 0.0, 0.0, 10.0), 180);
    EXPECT_EQ(PieceHeading(0.0, 0.0, 10.0, 0.0), 90);
}

TEST(LinkGeometryTest, RectanglesTouchingOnBothAxesIntersect) {
    const RangeRect tile{254, 0, 0, 254};
    // The first two numbers span one axis and the last two the other, in either order. Here both
    // axes meet at 254 alone, which counts; 255 below misses by one.
    EXPECT_TRUE(RectIntersects(tile, RangeRect{254, 508, 254, 600}));
    EXPECT_FALSE(RectIntersects(tile, RangeRect{255, 508, 0, 254}));
    EXPECT_TRUE(RectIntersects(tile, RangeRect{100, 90, 300, -5}));
    CDataAccessBase* held = nullptr;
    EXPECT_EQ(ReleaseHeldDataAccess(held), 0);
}

} // namespace

namespace {

TEST(LinkRingSearchTest, SidesStartInTheirMiddleAndAlternateOutwards) {
    const TileColumnRow centre{100, 200};
    std::vector<TileColumnRow> top;
    for (int32_t j = 0; j < 4; ++j) {
        // Offsets run 0, +1, -1, +2. The corner at -2 is left to the side on the left, so no
        // corner is visited twice.
        top.push_back(RingTile(centre, 2, j, 0));
    }
    EXPECT_EQ(top, (std::vector<TileColumnRow>{{100, 202}, {101, 202}, {99, 202}, {102, 202}}));
    // Sides 1, 2 and 3 are right, bottom and left. Each first step turns clockwise, which at
    // radius 1 reaches that side's corner.
    EXPECT_EQ(RingTile(centre, 1, 1, 1), (TileColumnRow{101, 199}));
    EXPECT_EQ(RingTile(centre, 1, 1, 2), (TileColumnRow{99, 199}));
    EXPECT_EQ(RingTile(centre, 1, 1, 3), (TileColumnRow{99, 201}));
    // A radius of 0 still searches the centre and the first ring.
    EXPECT_EQ(SearchRingCount(0.0, 5000000.0), 2);
    EXPECT_GT(SearchRingCount(5000.0, 5000000.0), SearchRingCount(1000.0, 5000000.0));
}

TEST(LinkRingSearchTest, SmartLinkWidensNearAHighwayForViasOnly) {
    const LinkerParameter parameters;
    // The wide radius of 1500 needs both the highway result and waypoint kind 1; otherwise the
    // radius stays at 100.
    EXPECT_EQ(SmartMainNodeRadius(parameters, linkerr::NearHighway, 1), 1500);
    EXPECT_EQ(SmartMainNodeRadius(parameters, linkerr::NearHighway, 0), 100);
    EXPECT_EQ(SmartMainNodeRadius(parameters, linkerr::NearHighway, 2), 100);
    EXPECT_EQ(SmartMainNodeRadius(parameters, 0, 1), 100);
    LinkerParameter everyWaypoint;
    everyWaypoint.SmartNCCheckOnlyForVias = 0;
    EXPECT_EQ(SmartMainNodeRadius(everyWaypoint, linkerr::NearHighway, 0), 1500);
}

} // namespace

namespace {

TEST(LinkHeadingTest, HeadingIsCheckedOnlyWhenTheToleranceIsActive) {
    LinkerParameter parameters;
    // Even 400 passes while the tolerance is inactive, as the heading is not looked at then.
    EXPECT_EQ(CheckLocationHeading(parameters, 400), 0);
    EXPECT_FALSE(IsHeadingTestActive(parameters, true, 90));
    parameters.HeadingTolerance = 30;
    EXPECT_TRUE(IsHeadingTestActive(parameters, true, 90));
    EXPECT_FALSE(IsHeadingTestActive(parameters, false, 90));
    EXPECT_FALSE(IsHeadingTestActive(parameters, true, -1));
    // -1 stands for no heading and is accepted, as is 360; the first values beyond either end are
    // refused.
    for (const auto& [heading, expected] :
         std::vector<std::pair<int16_t, int32_t>>{{-1, 0},
                                                  {0, 0},
                                                  {360, 0},
                                                  {361, linkerr::InvalidLocation},
                                                  {-2, linkerr::InvalidLocation}}) {
        EXPECT_EQ(CheckLocationHeading(parameters, heading), expected) << heading;
    }
}

TEST(LinkCandidateTest, MetreLengthsScaleToTheRecordedLength) {
    double fromStart = 30.0;
    double toEnd = 90.0;
    // The two parts add up to 120 against a recorded 60, so each is halved and their sum matches
    // the record.
    ScaleToRecordedLength(fromStart, toEnd, 60);
    EXPECT_DOUBLE_EQ(fromStart, 15.0);
    EXPECT_DOUBLE_EQ(toEnd, 45.0);
    double zeroA = 0.0;
    double zeroB = 0.0;
    // Two zero parts have no sum to divide by. A division would give NaN, which never equals 0.
    ScaleToRecordedLength(zeroA, zeroB, 60);
    EXPECT_EQ(zeroA, 0.0);
}

} // namespace
