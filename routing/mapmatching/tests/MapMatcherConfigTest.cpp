/*
 * Checks MapMatcherConfig and the rating helpers built from it against fixed numbers. The road
 * preset supplies the support points for the rate functions, while the network class table is
 * filled by hand. The dump tests compare text exactly, so a renamed, reordered or reformatted
 * member shows up there. The copy tests then use that same dump as a quick equality check, next to
 * direct looks at the arrays.
 */
#include "routing/mapmatching/MapMatcherConfig.h"

#include <gtest/gtest.h>

namespace {

TEST(MapMatcherConfig, RoadMatchingRatingsFollowTheirSupportPoints) {
    const MapMatcherConfig config = RoadMatchingConfig();
    const RateFunction distance(config.m_pDistRateFuncObjPoints);
    const RateFunction angle(config.m_pAngleRateFuncObjPoints);
    const RateFunction quality(config.m_pQualityRateFuncObjPoints);
    // Values between two support points are interpolated linearly. The distance points are (0, 1),
    // (10, 0.9) and (50, 0), so 30 lies halfway along the second segment and rates 0.9 / 2 = 0.45.
    // From the last point on, the rating stays 0.
    const struct {
        double value;
        double expected;
    } distances[] = {{0, 1.0}, {5, 0.95}, {10, 0.9}, {30, 0.45}, {50, 0.0}, {50.5, 0.0}, {80, 0.0}};
    for (const auto& c : distances) {
        SCOPED_TRACE(c.value);
        EXPECT_NEAR(distance.RateDistance(c.value), c.expected, 1e-12);
    }
    EXPECT_NEAR(angle.RateAngle(10), 0.9, 1e-12);
    EXPECT_NEAR(angle.RateAngle(50), 0.18, 1e-12);
    EXPECT_EQ(angle.RateAngle(-1), 0.0);
    // Quality is not cut off like distance: its last support point rates 100, yet 150 gives 150,
    // so the final segment's line is carried on past its end.
    EXPECT_NEAR(quality.RateQuality(150), 150.0, 1e-12);
    EXPECT_NEAR(quality.RateQuality(40), 40.0, 1e-12);
    // Fewer than two points rate nothing.
    EXPECT_EQ(RateFunction({{0, 1}}).RateDistance(0), 0.0);
    // Carrying the line back from (10, 0) to 5 would give -0.5; below the first point the rating
    // is 0 instead.
    EXPECT_EQ(RateFunction({{10, 0}, {20, 1}}).RateQuality(5), 0.0);
}

TEST(MapMatcherConfig, NetworkClassTableRatesBySpeedAndIgnoresUnknownClasses) {
    MapMatcherConfig config;
    // A default config has a class count of 0, so even class 0 is already outside the table.
    EXPECT_EQ(NetworkClassTable(config).Rate(0, 10.0), 0.0);
    // The count decides which classes exist, so it has to match the three vectors, which are
    // indexed by class.
    config.m_nNCRateFuncObjCounter = 2;
    config.m_pNCRateV0Vector = {50.0, 30.0};
    config.m_pNCRateMinorV0Vector = {0.2, 0.9};
    config.m_pNCRateMajorV0Vector = {1.0, 0.4};
    const NetworkClassTable table(config);
    EXPECT_EQ(table.Rate(0, 10.0), 0.2);       // 36 km/h below 50
    EXPECT_EQ(table.Rate(0, 50.0 / 3.6), 1.0); // at the limit: major
    // 5 m/s is 18 km/h, below class 1's 30, so the minor rating applies.
    EXPECT_EQ(table.Rate(1, 5.0), 0.9);
    // A negative speed rates 0 rather than falling into the minor branch, which would give 0.2.
    EXPECT_EQ(table.Rate(0, -1.0), 0.0);
    // A class at or past the table's count rates 0.
    EXPECT_EQ(table.Rate(2, 10.0), 0.0);
    EXPECT_EQ(table.Rate(7, 10.0), 0.0);
}

// Flags print as 0 or 1 and floating-point values with three decimals. An empty array prints its
// label without a line break, which is why several labels share a line.
const char* const kDefaultDump =
    "m_sNetpath = \n"
    "m_bLogging = 0\n"
    "m_sLoggingpath = \n"
    "m_bInputLogging = 0\n"
    "m_sInputLoggingpath = \n"
    "m_bOutputLogging = 0\n"
    "m_sRawPositionsLoggingpath = \n"
    "m_bRawPositionsLogging = 0\n"
    "m_sMapMatchedPositionsLoggingpath = \n"
    "m_bMapMatchedPositionsLogging = 0\n"
    "m_sNavteqSegmentLoggingpath = \n"
    "m_bNavteqSegmentLogging = 0\n"
    "m_sSpecialCasesPositionsLoggingpath = \n"
    "m_bSpecialCasesPositionsLogging = 0\n"
    "m_eVehicleType = 0\n"
    "m_bUseBlockingInfo = 1\n"
    "m_bUseBannedTurnInfo = 1\n"
    "m_bUTurnsAllowed = 0\n"
    "m_nDistRateFuncObjPointCounter = 0\n"
    "m_nAngleRateFuncObjPointCounter = 0\n"
    "m_nQualityRateFuncObjPointCounter = 0\n"
    "m_pDistRateFuncObjPoints.x = m_pDistRateFuncObjPoints.y = m_pAngleRateFuncObjPoints.x = "
    "m_pAngleRateFuncObjPoints.y = m_pQualityRateFuncObjPoints.x = "
    "m_pQualityRateFuncObjPoints.y = m_nNCRateFuncObjCounter = 0\n"
    "m_pNCRateV0Vector = m_pNCRateMinorV0Vector = m_pNCRateMajorV0Vector = "
    "m_fTunnelCorrectionIncreaseFactor = 0.000\n"
    "m_fTunnelCorrectionDecreaseFactor = 0.000\n"
    "m_nMinGPSQuality = 0\n"
    "m_fMaxStoppingVelocity = 0.000\n"
    "m_eMovingDistanceSource = 0\n"
    "m_bUsingOdometer = 0\n"
    "m_fOdometerMaxStoppingVelocity = 0.000\n"
    "m_fOdometerMaxDistanceStraight = 0.000\n"
    "m_nMaxLinkingDistance = 0\n"
    "m_fMaxHeadingTolerance = 0.000\n"
    "m_nMaxNumOfCandidatesLocalRatingReduced = 0\n"
    "m_fMinLocalRating = 0.000\n"
    "m_fMaxQuotientLocalRating = 0.000\n"
    "m_nMinAdditionalMovingDistance = 0\n"
    "m_nMaxAdditionalMovingDistance = 0\n"
    "m_nRelNormAdditionalMovingDistance = 0\n"
    "m_nMaxAbsCrawlingDistance = 0\n"
    "m_nMaxNumOfCandidatesRouteRatingReduced = 0\n"
    "m_fMinRouteRating = 0.000\n"
    "m_fMaxQuotientRouteRating = 0.000\n"
    "m_fBonusBestRating = 0.000\n"
    "m_nMinPropability = 0\n"
    "m_fMinTurnDetectionAngle = 0.000\n"
    "m_fMinWanderingDetectionDistance = 0.000\n"
    "m_nMaxLocalMatchingDelay = 0\n"
    "m_bDoAreaMatching = 1\n"
    "m_fWeightLinkingDistance = 0.000\n"
    "m_fWeightHeadingTolerance = 0.000\n"
    "m_fWeightGPSQuality = 0.000\n"
    "m_fWeightLocalRating = 0.000\n"
    "m_fWeightDistanceDifference = 0.000\n"
    "m_fWeightDistanceDifferenceWandering = 0.000\n"
    "m_fWeightNetworkClass = 0.000\n"
    "m_fWeightPlannedRoute = 0.000\n"
    "m_fWeightHistoryRating = 0.000\n"
    "m_fWeightTurnHeadingTolerance = 0.000\n"
    "m_bDoHistoryHandling = 1\n"
    "m_nMaxNumberHistoryElements = 0\n";

TEST(MapMatcherConfig, DefaultDumpListsEveryMemberWithEmptyArraysRunningOn) {
    const std::string dump = MapMatcherConfig().Dump();
    EXPECT_EQ(dump, kDefaultDump);
    // 69 members on 60 lines: the nine empty arrays run into the next line.
    EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 69 - 9);
}

TEST(MapMatcherConfig, DumpPrintsArrayValuesOnOneLine) {
    const std::string dump = RoadMatchingConfig().Dump();
    EXPECT_NE(dump.find("m_pDistRateFuncObjPoints.x = 0.000,10.000,50.000\n"
                        "m_pDistRateFuncObjPoints.y = 1.000,0.900,0.000\n"),
              std::string::npos);
    // Once an array has values its line is ended, so the counter after it starts on a line of its
    // own, unlike in the default dump.
    EXPECT_NE(dump.find("m_pQualityRateFuncObjPoints.y = 0.000,100.000\n"
                        "m_nNCRateFuncObjCounter = 0\n"),
              std::string::npos);
}

TEST(MapMatcherConfig, CopyIsDeepAndCopyOntoItselfKeepsEverything) {
    MapMatcherConfig source = RoadMatchingConfig();
    // The counts must be set as well as the vectors, because copying goes by the count.
    source.m_nNCRateFuncObjCounter = 1;
    source.m_pNCRateV0Vector = {50.0};
    source.m_pNCRateMinorV0Vector = {0.5};
    source.m_pNCRateMajorV0Vector = {1.0};
    source.m_nSpecialCasesCounter = 3;
    source.m_pSpecialCases = {1, 0, 1};
    MapMatcherConfig copy;
    copy = source;
    // Changing the source only after the assignment exposes shared storage: the copy must still
    // hold 0.9, 50 and 1.
    source.m_pDistRateFuncObjPoints[1].y = 0.5;
    source.m_pNCRateV0Vector[0] = 10.0;
    source.m_pSpecialCases[0] = 0;
    EXPECT_EQ(copy.m_pDistRateFuncObjPoints[1].y, 0.9);
    EXPECT_EQ(copy.m_pNCRateV0Vector[0], 50.0);
    // The default dump has no line for the special cases, so comparing dumps would not reveal a
    // lost or shared array here.
    EXPECT_EQ(copy.m_pSpecialCases[0], 1);
    EXPECT_EQ(copy.Dump(), MapMatcherConfig(copy).Dump());

    // An array whose count is 0 is not copied; the target's old array goes.
    MapMatcherConfig counted = RoadMatchingConfig();
    counted.m_nAngleRateFuncObjPointCounter = 0;
    // The target starts with angle points of its own, so an empty result proves they were dropped
    // and not merely left unassigned.
    MapMatcherConfig target = RoadMatchingConfig();
    target = counted;
    EXPECT_TRUE(target.m_pAngleRateFuncObjPoints.empty());

    MapMatcherConfig& self = copy;
    const std::string before = copy.Dump();
    // Both sides are the same object here. An assignment that cleared its target before reading
    // the source would lose the three distance points checked below.
    copy = self;
    EXPECT_EQ(copy.Dump(), before);
    EXPECT_EQ(copy.m_pDistRateFuncObjPoints.size(), 3U);
}

} // namespace
