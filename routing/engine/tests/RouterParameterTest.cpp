// The router parameter set and its precomputed copy: the dump's exact text, speed rows,
// effective tables, deep copies, the derived tables and the two refused parameter sets.

#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterLogicException.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using rtg::CIsochroneRoutingParam;
using rtg::PrecomputedRouterParameter;
using rtg::RouterParameter;

// The text is compared as a whole, so a dump line that is added, renamed or moved has to change
// here as well. The speed rows run evenly from fastest to slowest and are rounded: class 0 falls
// from 135 to 70 in seven steps of about 9.29, which gives 126, 116, 107 and so on. A default set
// prints no m_rectangle line.
const char* const kDefaultDump = "RouterParameter:\n"
                                 "RoutingMode = KBISTAR\n"
                                 "AstarAggressiveness = 1.000000\n"
                                 "VehicleType = CAR\n"
                                 "VehicleGreenZoneType = GREEN\n"
                                 "DistanceTimeWeighting = 80\n"
                                 "SpeedForLinkDistance = 36\n"
                                 "MaximumSpeed = 255\n"
                                 "SpeedTableNetworkClass0=135,126,116,107,98,89,79,70\n"
                                 "SpeedTableNetworkClass1=125,112,99,86,74,61,48,35\n"
                                 "SpeedTableNetworkClass2=85,76,68,59,51,42,34,25\n"
                                 "SpeedTableNetworkClass3=60,55,50,45,40,35,30,25\n"
                                 "SpeedTableNetworkClass4=50,46,41,37,33,29,24,20\n"
                                 "SpeedTableNetworkClass5=40,37,34,31,27,24,21,18\n"
                                 "SpeedTableNetworkClass6=16,15,14,13,12,11,10,9\n"
                                 "SpeedTableNetworkClass7=6,6,5,5,5,5,4,4\n"
                                 "NetworkClassLevellingScope = -1,-1,-1,-1,20,10,10,10\n"
                                 "NetworkClassMalus = 0,0,0,10,20,50,100,100\n"
                                 "FerryMalus = 0\n"
                                 "PiggyBackMalus = 0\n"
                                 "TollSegmentsMalus = 0\n"
                                 "ExtraTollSegmentsMalus = 0\n"
                                 "VignetteSegmentsMalus = 0\n"
                                 "ResidentialSegmentsMalus = 0\n"
                                 "BlockedInWinterSegmentsMalus = 0\n"
                                 "BlockedTimeDependentSegmentsMalus = 0\n"
                                 "BlockedForProjectSegmentsMalus = 0\n"
                                 "FreeForDeliverySegmentsMalus = 2501\n"
                                 "FreeForEmergencySegmentsMalus = 2501\n"
                                 "FreeForProjectSegmentsMalus = 2501\n"
                                 "RampSegmentsMalus = 0\n"
                                 "ForbiddenGreenZoneSegmentsMalus = 2500\n"
                                 "StreetNameSegmentsMalus = -99\n"
                                 "UrbanSegmentsMalus = 0\n"
                                 "AgainstOneWayMalus = 2501\n"
                                 "MinimumUrbanNetworkClass = 2\n"
                                 "IgnoreFreeForAuthorizedVehiclesBannedTurns = false\n"
                                 "IgnoreFreeForEmergencyBannedTurns = false\n"
                                 "IgnoreFreeForProjectBannedTurns = false\n"
                                 "FreeForAuthorizedVehiclesBannedTurnsCost = 0\n"
                                 "FreeForEmergencyBannedTurnsCost = 0\n"
                                 "FreeForProjectBannedTurnsCost = 0\n"
                                 "StreetNameSegmentsCost = 1\n"
                                 "UTurnCost = 5000\n"
                                 "BlockedSegmentsMalus = 2501\n"
                                 "ConsiderBannedTurns = true\n"
                                 "EnableDynamicWithFreeFlowSpeed = false\n"
                                 "OnlyCostDistTimeForCH = false\n"
                                 "IsolatedAreaSize = 0\n"
                                 "\n"
                                 "AllowedCountries = \n"
                                 "ForbiddenCountries = \n"
                                 "m_RectangleExtension = 0\n"
                                 "m_nStartTime = 0\n"
                                 "m_bIsDestTime = false\n"
                                 "m_bEnableDynamic = false\n"
                                 "m_calculateDynamicTravelTime = false\n"
                                 "m_calculateDynamicTravelTimeStepCount = 1l\n"
                                 "m_calculateDynamicTravelTimeStepSize = 0l\n"
                                 "m_bEnableRoadEditor = false\n"
                                 "m_enableAdditionalBlockingCost = false\n"
                                 "m_additionalBlockingCost = 50000\n";

// The characters are copied into a std::string within the return statement, so the result does not
// depend on the lifetime of what the set's own Dump returned, and EXPECT_EQ compares text instead
// of pointers.
std::string Dump(const RouterParameter& parameters) {
    return parameters.Dump().CStr();
}

// Takes the first place where the name occurs, even inside a longer name, up to but without the
// newline. A name must therefore be long enough to be unique: "StreetNameSegments" would give the
// Malus line, not the later Cost line. A name that is not found gives an empty string, which fails
// the comparison instead of throwing.
std::string LineOf(const std::string& dump, const std::string& name) {
    const size_t at = dump.find(name);
    return at == std::string::npos ? "" : dump.substr(at, dump.find('\n', at) - at);
}

TEST(RouterParameter, DefaultDumpIsExact) {
    EXPECT_EQ(Dump(RouterParameter()), kDefaultDump);
}

// The cap is applied while dumping, as the smaller of the stored speed and MaximumSpeed. With 60,
// the whole of class 0 prints as 60 because its slowest entry is 70, while class 3 starts at 60
// and prints unchanged.
TEST(RouterParameter, MaximumSpeedCapsTheDumpNotTheRows) {
    RouterParameter parameters;
    parameters.m_speedTable.MaximumSpeed = 60;
    const std::string dump = Dump(parameters);
    EXPECT_EQ(LineOf(dump, "SpeedTableNetworkClass0"),
              "SpeedTableNetworkClass0=60,60,60,60,60,60,60,60");
    EXPECT_EQ(LineOf(dump, "SpeedTableNetworkClass3"),
              "SpeedTableNetworkClass3=60,55,50,45,40,35,30,25");
    // The stored row must keep its 135, otherwise raising MaximumSpeed again could not bring the
    // faster speeds back.
    EXPECT_EQ(parameters.m_speedTable.Speeds[0][0], 135);
}

TEST(RouterParameter, RowsFromFastestAndSlowest) {
    RouterParameter parameters;
    // The arguments are the class, the fastest and the slowest speed. Equal ends give a flat row;
    // 7 down to 0 over eight entries gives steps of exactly 1, so no rounding is involved, and 0
    // is accepted as a slowest speed.
    parameters.SetSpeedTableRow(2, 10, 10);
    parameters.SetSpeedTableRow(3, 7, 0);
    const std::vector<uint8_t> ten(8, 10);
    const std::vector<uint8_t> seven{7, 6, 5, 4, 3, 2, 1, 0};
    // The row is a plain array, so it is copied into a vector to have its elements compared and
    // printed, not its address.
    EXPECT_EQ(std::vector<uint8_t>(parameters.m_speedTable.Speeds[2],
                                   parameters.m_speedTable.Speeds[2] + 8),
              ten);
    EXPECT_EQ(std::vector<uint8_t>(parameters.m_speedTable.Speeds[3],
                                   parameters.m_speedTable.Speeds[3] + 8),
              seven);
}

TEST(RouterParameter, CountryListsDumpWithTrailingCommasAndCopyDeeply) {
    RouterParameter parameters;
    parameters.AllowedCountries = {49, 43};
    // A comma follows the last country too, so a reader of the dump must expect an empty item at
    // the end.
    EXPECT_EQ(LineOf(Dump(parameters), "AllowedCountries"), "AllowedCountries = 49,43,");
    RouterParameter copy = parameters;
    // Only the copy is changed from here on; if the lists were shared, 41 and 33 would show up in
    // the original below.
    copy.AllowedCountries.push_back(41);
    copy.ForbiddenCountries = {33};
    EXPECT_EQ(parameters.AllowedCountries, (std::vector<uint16_t>{49, 43}));
    EXPECT_TRUE(parameters.ForbiddenCountries.empty());
    // The rectangle line appears in the dump once the mode is Custom. The rectangle passed as 1,
    // 4, 3, 2 is printed with its second and fourth numbers exchanged. LineOf is case-sensitive,
    // so the m_RectangleExtension line is not mistaken for it.
    parameters.RectangleRestrictionMode = rtg::rectanglemode::Custom;
    parameters.SetRectangle({1, 4, 3, 2});
    EXPECT_EQ(LineOf(Dump(parameters), "m_rectangle"), "m_rectangle = (1,2,3,4)");
}

// The getters look at the flag when they are called: while it is set they give malus 0 and scope
// -1 for the eight classes, and once it is cleared the stored 100 and 20 are back. The dump shows
// the stored tables, so it cannot tell whether the flag is set.
TEST(RouterParameter, EnforceShortestRouteChangesOnlyTheEffectiveTables) {
    RouterParameter parameters;
    parameters.EnforceShortestRoute = true;
    for (int32_t c = 0; c < 8; ++c) {
        EXPECT_EQ(parameters.GetEffectiveNetworkClassMalus()[c], 0);
        EXPECT_EQ(parameters.GetEffectiveLevellingScope()[c], -1);
    }
    EXPECT_EQ(Dump(parameters), kDefaultDump);
    parameters.EnforceShortestRoute = false;
    EXPECT_EQ(parameters.GetEffectiveNetworkClassMalus()[7], 100);
    EXPECT_EQ(parameters.GetEffectiveLevellingScope()[4], 20);
}

TEST(CIsochroneRoutingParam, DefaultsAndReset) {
    CIsochroneRoutingParam parameters;
    EXPECT_EQ(parameters.Filter, 0);
    EXPECT_EQ(parameters.MaxEmptyAngle, 360.0);
    EXPECT_EQ(parameters.GetVertexReductionLength(), 1.0);
    // The mode is passed by pointer, and a null pointer means no change: the 1 set first is still
    // there after the second call.
    const int32_t tileBased = 1;
    parameters.SetPolyCalcMode(&tileBased);
    parameters.SetPolyCalcMode(nullptr);
    // These values differ from the defaults so that Reset has something to undo; without them the
    // checks after it would pass even if it did nothing.
    parameters.SetVertexReductionLength(5.0);
    parameters.UseLevelling = true;
    parameters.Smoothe2 = 2.5;
    EXPECT_EQ(parameters.PolyCalcMode, 1);
    parameters.Reset();
    EXPECT_EQ(parameters.PolyCalcMode, 0);
    EXPECT_FALSE(parameters.UseLevelling);
    EXPECT_EQ(parameters.Smoothe2, 0.0);
    EXPECT_EQ(parameters.GetVertexReductionLength(), 1.0);
}

TEST(PrecomputedRouterParameter, DefaultTables) {
    const PrecomputedRouterParameter p{RouterParameter()};
    // The two weights share 100, so a time weight of 80 leaves 20 for distance. The link distance
    // speed of 36 km/h becomes 3600 / 36 = 100 seconds per km.
    EXPECT_EQ(p.TimeWeight(), 80);
    EXPECT_EQ(p.DistanceWeight(), 20);
    EXPECT_EQ(p.LinkDistanceSecondsPerKm(), 100);
    EXPECT_EQ(p.EffectiveUTurnCost(), 5000);
    // Seconds per km are 3600 divided by the speed, rounded to the nearest: 3600 / 135 = 26.67
    // gives 27 and 3600 / 116 = 31.03 gives 31. Class 7 has speeds 6, 5 and 4, hence 600, 720 and
    // 900.
    const uint16_t class0[] = {27, 29, 31, 34, 37, 40, 46, 51};
    const uint16_t class7[] = {600, 600, 720, 720, 720, 720, 900, 900};
    // Levelling is unlimited where the default scope is -1, which holds for the first four
    // classes.
    const uint8_t unlimited[] = {1, 1, 1, 1, 0, 0, 0, 0};
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(p.SecondsPerKm(0, k), class0[k]) << k;
        EXPECT_EQ(p.SecondsPerKm(7, k), class7[k]) << k;
        EXPECT_EQ(p.IsUnlimitedLevelling(k), unlimited[k] != 0) << k;
        for (int32_t c = 0; c < 8; ++c) {
            // No default class malus exceeds 100 and no default speed is 0, so neither reason for
            // blocking applies.
            EXPECT_FALSE(p.IsBlocked(c, k));
        }
    }
    EXPECT_FALSE(p.SpecialSegments());
    EXPECT_TRUE(p.BothForbidden());
}

TEST(PrecomputedRouterParameter, SpecialSegmentsFlag) {
    struct Case {
        int32_t vehicle;
        int16_t residential;
        int16_t winter;
        bool special;
    };
    // A winter malus raises the flag for the three vehicle types tried, but a residential malus
    // does so only for type 1: the same 10 leaves it down for types 0 and 2.
    const Case cases[] = {{1, 10, 0, true}, {0, 10, 0, false}, {0, 0, 5, true},
                          {1, 0, 5, true},  {2, 0, 5, true},   {2, 10, 0, false}};
    for (const Case& c : cases) {
        // The sum is a different number for each case, such as 110 for the first and 205 for the
        // fifth, so a failure names its row.
        SCOPED_TRACE(c.vehicle * 100 + c.residential + c.winter);
        RouterParameter parameters;
        parameters.VehicleType = c.vehicle;
        parameters.ResidentialSegmentsMalus = c.residential;
        parameters.BlockedInWinterSegmentsMalus = c.winter;
        EXPECT_EQ(PrecomputedRouterParameter(parameters).SpecialSegments(), c.special);
    }
}

// The code the construction throws, 0 when it succeeds.
int32_t ConstructionCode(const RouterParameter& parameters) {
    // Only RouterLogicException is turned into a code; another exception type leaves the function
    // and fails the calling test.
    try {
        const PrecomputedRouterParameter p(parameters);
        return 0;
    } catch (const kx::RouterLogicException& e) {
        // The exception carries no text, so a caller can tell the refusals apart only by the code,
        // and the readable reason goes to the log.
        EXPECT_STREQ(e.what(), "");
        return e.ErrorCode();
    }
}

TEST(PrecomputedRouterParameter, OptimizationFactorLimit) {
    RouterParameter parameters;
    // 100 is the last value accepted and puts the full weight on time; 101 would make the distance
    // weight -1.
    parameters.DistanceTimeWeighting = 100;
    EXPECT_EQ(ConstructionCode(parameters), 0);
    EXPECT_EQ(PrecomputedRouterParameter(parameters).DistanceWeight(), 0);
    parameters.DistanceTimeWeighting = 101;
    // The record is fetched right before the construction under test, so the message checked below
    // is the one written by the refusal.
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(ConstructionCode(parameters), rtg::routererr::InvalidOptimizationFactor);
    EXPECT_EQ(log->format, "Invalid optimization factor.");
    EXPECT_EQ(log->channel, "Router");
    EXPECT_EQ(log->level, 20);
}

TEST(PrecomputedRouterParameter, LevellingScopeContinuity) {
    struct Case {
        std::vector<int16_t> scopes;
        bool enforceShortest;
        int32_t code;
    };
    // A scope larger than the one directly before it is refused, as in 5 then 10 or 20 then 30.
    // Equal or falling scopes pass, and -1 breaks the comparison, so 10, -1, 40 is accepted. The
    // check uses the effective scopes: the refused 20, 30 row passes under EnforceShortestRoute,
    // where they are -1 throughout.
    const Case cases[] = {
        {{-1, -1, -1, -1, 20, 10, 10, 10}, false, 0},
        {{-1, 30, 20, 10, 10, 10, 10, 10}, false, 0},
        {{-1, 5, 10, 10, 10, 10, 10, 10}, false, rtg::routererr::InvalidScope},
        {{20, 30, 10, 10, 10, 10, 10, 10}, false, rtg::routererr::InvalidScope},
        {{20, 30, 10, 10, 10, 10, 10, 10}, true, 0},
        {{10, 10, 10, 10, 10, 10, 10, 10}, false, 0},
        {{10, -1, 40, 10, 10, 10, 10, 10}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.scopes));
        RouterParameter parameters;
        // The target is a fixed array of eight, so a case must list exactly eight scopes: more
        // would write past its end, fewer would leave defaults in place.
        std::copy(c.scopes.begin(), c.scopes.end(), parameters.NetworkClassLevellingScope);
        parameters.EnforceShortestRoute = c.enforceShortest;
        FakeLogRecord* log = fixtures::FreshLogRecord();
        ASSERT_NE(log, nullptr);
        EXPECT_EQ(ConstructionCode(parameters), c.code);
        // The count relies on a new record per case: one message for a refusal, none for an
        // accepted set.
        EXPECT_EQ(log->writes, c.code != 0 ? 1 : 0);
        if (c.code != 0) {
            EXPECT_EQ(log->format, "Uncontinous scope for levelling.");
        }
    }
}

TEST(PrecomputedRouterParameter, BlockedClassAndZeroSpeeds) {
    RouterParameter parameters;
    // A malus of 2501 blocks the class at its eight speed entries, whereas a speed of 0 blocks
    // just its own entry.
    parameters.NetworkClassMalus[3] = 2501;
    parameters.m_speedTable.Speeds[5][2] = 0;
    const PrecomputedRouterParameter blocked(parameters);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_TRUE(blocked.IsBlocked(3, k));
        EXPECT_FALSE(blocked.IsBlocked(2, k));
    }
    EXPECT_TRUE(blocked.IsBlocked(5, 2));
    // The zero speed is not divided by; the entry stays 0, so it has to be read together with
    // IsBlocked or the road would seem to take no time.
    EXPECT_EQ(blocked.SecondsPerKm(5, 2), 0);
    // The flag makes the effective malus 0, which opens class 3 again, but it does not touch
    // speeds, so the entry with speed 0 stays blocked. The tables are worked out on construction,
    // hence the second object.
    parameters.EnforceShortestRoute = true;
    const PrecomputedRouterParameter shortest(parameters);
    EXPECT_FALSE(shortest.IsBlocked(3, 0));
    EXPECT_TRUE(shortest.IsBlocked(5, 2));
}

TEST(PrecomputedRouterParameter, LinkDistanceSpeedZeroAndHugeRectangle) {
    RouterParameter parameters;
    // A speed of 0 counts as 1 km/h, giving 3600 seconds per km instead of a division by zero.
    parameters.SpeedForLinkDistance = 0;
    PrecomputedRouterParameter p(parameters);
    EXPECT_EQ(p.LinkDistanceSecondsPerKm(), 3600);
    // Coordinates become tiles of 254 units. The right edge is rounded up, to 8454661, and the
    // bottom edge down: 255 / 254 gives 1, not 2. The left edge, -254, is an exact multiple and
    // gives -1.
    p.SetRectangle({-254, INT32_MAX, INT32_MAX, 255});
    EXPECT_EQ(p.TileRect().left, -1);
    // Adding 253 to INT32_MAX overflows 32 bits, so the expected value is computed in 64 bits.
    EXPECT_EQ(p.TileRect().right, (int64_t{INT32_MAX} + 253) / 254);
    EXPECT_EQ(p.TileRect().bottom, 1);
    // The rectangle itself is kept in the original units beside the tile one, with its extreme top
    // unchanged.
    EXPECT_EQ(p.m_rectangle.top, INT32_MAX);
}

} // namespace
