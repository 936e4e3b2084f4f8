/*
 * Checks how the router section of the parameter manager turns text into fields and fields back
 * into text. A test stores through SetValue, ReadFile or a direct write to the field, then
 * compares the field or the text the manager gives back. The fixture's tests each start with their
 * own manager, while the time zone is process-wide and pinned once for the suite. The last two
 * tests fix the full written section and the reading of older key names.
 */
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/params/tests/ParamFileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <sstream>

namespace rtg::params {
namespace {

using testing::ParamFiles;
using testing::ValueOf;

// Start times are local: the tests pin the zone.
class RouterSectionTest : public ::testing::Test {
protected:
    // tzset makes the C library take over the new zone, and the last argument 1 replaces one
    // already in the environment. Without both, the expected epoch seconds would depend on the
    // machine.
    static void SetUpTestSuite() {
        ::setenv("TZ", "Europe/Berlin", 1);
        ::tzset();
    }

    // The result is no verdict on the text: 0 also comes back for fastest or yesterday below, so a
    // test has to look at the field to learn what was stored.
    int32_t Set(const std::string& key, const std::string& value) {
        return manager.SetValue("RouterParameter." + key, value);
    }
    std::string Get(const std::string& key) { return ValueOf(manager, "RouterParameter." + key); }
    RouterParameter& P() { return manager.Router().Parameter(); }

    // GoogleTest builds a new fixture object for each test, so the defaults are back at every
    // start; within one test the values add up from call to call.
    ParamManager manager;
};

TEST_F(RouterSectionTest, FreshSectionTexts) {
    EXPECT_EQ("KBISTAR", Get("RoutingMode"));
    EXPECT_EQ("1.000000", Get("AstarAggressiveness"));
    EXPECT_EQ("GREEN", Get("VehicleGreenZoneType"));
    EXPECT_EQ("135,70", Get("SpeedTableNetworkClass0"));
    EXPECT_EQ("0,0,0,10,20,50,100,100", Get("NetworkClassMalus"));
    EXPECT_EQ("-1,-1,-1,-1,20,10,10,10", Get("NetworkClassLevellingScope"));
    EXPECT_EQ("", Get("AllowedCountries"));
}

TEST_F(RouterSectionTest, RoutingModeNames) {
    ASSERT_EQ(0, Set("RoutingMode", "a*"));
    EXPECT_EQ(routingmode::Astar, P().RoutingMode);
    ASSERT_EQ(0, Set("RoutingMode", "KBI*"));
    EXPECT_EQ(routingmode::Kbistar, P().RoutingMode);
    ASSERT_EQ(0, Set("RoutingMode", "ch"));
    EXPECT_EQ("CONTRACTIONHIERARCHIES", Get("RoutingMode"));
    // An unknown name is not an error and keeps the old value, here the mode that ch has set.
    ASSERT_EQ(0, Set("RoutingMode", "fastest"));
    EXPECT_EQ(routingmode::ContractionHierarchies, P().RoutingMode);
    // No zone type is named for the number 7, and the writer then gives an empty text.
    P().VehicleGreenZoneType = 7;
    EXPECT_EQ("", Get("VehicleGreenZoneType"));
}

TEST_F(RouterSectionTest, NumbersAreKeptToTheirFields) {
    // The rows share one manager. The abc row follows one that left -99, so its 0 shows that
    // unreadable text is stored as zero rather than skipped. Input out of range is treated per
    // field: a malus is held between -99 and 2501, a MaximumSpeed of 0 or 256 becomes 255, and
    // DistanceTimeWeighting keeps the low eight bits, 300 - 256 = 44.
    const struct {
        const char* key;
        const char* text;
        const char* stored;
    } cases[] = {
        {"MaximumSpeed", "0", "255"},
        {"MaximumSpeed", "256", "255"},
        {"MaximumSpeed", "130", "130"},
        {"VMax", "90", "90"},
        {"FerryMalus", "3000", "2501"},
        {"FerryMalus", "-500", "-99"},
        {"FerryMalus", "abc", "0"},
        {"DistanceTimeWeighting", "300", "44"},
        {"UTurnCost", "0x10", "16"},
        {"EnforceShortestRoute", "True", "false"},
        {"EnforceShortestRoute", "1", "true"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, Set(c.key, c.text)) << c.key;
        const std::string key = std::string(c.key) == "VMax" ? "MaximumSpeed" : c.key;
        EXPECT_EQ(c.stored, Get(key)) << c.key << " " << c.text;
    }
}

// A malus beyond the 16 bits of its field still lands at the end of the scale it points to: a
// hand-written 40000 blocks, it does not turn into a bonus.
TEST_F(RouterSectionTest, MalusesBeyondSixteenBitsStayAtTheirEndOfTheScale) {
    // The limits must be applied before the number is cut to 16 bits. Cut first, 40000 would be
    // -25536 and end at -99, 65536 would be 0, and -40000 would be 25536 and end at 2501.
    const struct {
        const char* key;
        const char* text;
        const char* stored;
    } cases[] = {
        {"FerryMalus", "40000", "2501"},
        {"FerryMalus", "65536", "2501"},
        {"FerryMalus", "-40000", "-99"},
        {"UrbanSegmentsMalus", "70000", "2501"},
        {"BlockedSegmentsMalus", "2500", "2500"},
        {"NetworkClassMalus", "40000,65536,-40000,2500,-98", "2501,2501,-99,2500,-98,0,0,0"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(0, Set(c.key, c.text)) << c.key;
        EXPECT_EQ(c.stored, Get(c.key)) << c.key << " " << c.text;
    }
}

// A short list sets the missing values to 0 instead of keeping what was there: 3000,-500 also
// wipes the default 10,20,50,100,100 at the end.
TEST_F(RouterSectionTest, EightValueLists) {
    ASSERT_EQ(0, Set("NetworkClassMalus", "3000,-500"));
    EXPECT_EQ("2501,-99,0,0,0,0,0,0", Get("NetworkClassMalus"));
    ASSERT_EQ(0, Set("CategoryScope", "1,2,3"));
    EXPECT_EQ("1,2,3,0,0,0,0,0", Get("NetworkClassLevellingScope"));
}

// Two values stand for a row of eight: its first and last, with the six between spread evenly and
// rounded to the nearest integer. For 100,50 the step is 50 / 7 = 7.14, so the second value is
// 92.86, stored as 93.
TEST_F(RouterSectionTest, SpeedRows) {
    ASSERT_EQ(0, Set("SpeedTableNetworkClass2", "100,50"));
    const uint8_t expected[8] = {100, 93, 86, 79, 71, 64, 57, 50};
    for (int32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(expected[i], P().m_speedTable.Speeds[2][i]) << i;
    }
    EXPECT_EQ("100,50", Get("SpeedTableNetworkClass2"));

    // One row that is not linear switches every row to eight values.
    ASSERT_EQ(0, Set("SpeedTableNetworkClass3", "60,60,1,60,60,60,60,60"));
    EXPECT_EQ("60,60,1,60,60,60,60,60", Get("SpeedTableNetworkClass3"));
    EXPECT_EQ("135,126,116,107,98,89,79,70", Get("SpeedTableNetworkClass0"));
    EXPECT_EQ("100,93,86,79,71,64,57,50", Get("SpeedTableNetworkClass2"));
    // Makes row 3 linear again; otherwise no row would be written as a pair and the check for
    // 135,70 below would fail.
    ASSERT_EQ(0, Set("SpeedTableNetworkClass3", "60,25"));

    // A row faster than the maximum speed no longer matches its limited pair.
    ASSERT_EQ(0, Set("MaximumSpeed", "120"));
    EXPECT_EQ("135,126,116,107,98,89,79,70", Get("SpeedTableNetworkClass0"));
    ASSERT_EQ(0, Set("MaximumSpeed", "135"));
    EXPECT_EQ("135,70", Get("SpeedTableNetworkClass0"));

    // A table of zeros is linear, but a maximum speed of 0 always writes eight values.
    for (auto& row : P().m_speedTable.Speeds) {
        std::fill(std::begin(row), std::end(row), uint8_t{0});
    }
    EXPECT_EQ("0,0", Get("SpeedTableNetworkClass5"));
    // Written straight to the field, because Set would turn 0 into 255.
    P().m_speedTable.MaximumSpeed = 0;
    EXPECT_EQ("0,0,0,0,0,0,0,0", Get("SpeedTableNetworkClass5"));
}

TEST_F(RouterSectionTest, CountryLists) {
    ASSERT_EQ(0, Set("AllowedCountries", "49,43"));
    EXPECT_EQ((std::vector<uint16_t>{49, 43}), P().AllowedCountries);
    // A list is taken whole or not at all. The entries before a bad one are valid, so a reader
    // that stored as it went would leave 49 or 1,2 behind instead of 49,43. 70000 does not fit the
    // 16 bits of an entry.
    for (const char* bad : {"49,43,,33", "49,x", "70000", "1,2,"}) {
        ASSERT_EQ(0, Set("AllowedCountries", bad));
        EXPECT_EQ((std::vector<uint16_t>{49, 43}), P().AllowedCountries) << bad;
    }
    ASSERT_EQ(0, Set("AllowedCountries", " 33,1\r\n"));
    EXPECT_EQ("33,1", Get("AllowedCountries"));
}

TEST_F(RouterSectionTest, StartTimes) {
    ASSERT_EQ(0, Set("StartTime", "2010-06-15 00:30:00"));
    // Summer time in the pinned zone is two hours ahead of UTC, so 00:30 is 22:30 UTC of the day
    // before.
    EXPECT_EQ(1276554600, P().m_nStartTime);
    EXPECT_EQ("2010-06-15 00:30:00", Get("StartTime"));
    ASSERT_EQ(0, Set("StartTime", "2010-06-15 24:00:00"));
    EXPECT_EQ("2010-06-16 00:00:00", Get("StartTime"));
    ASSERT_EQ(0, Set("StartTime", "2010-12-24"));
    EXPECT_EQ("2010-12-24 12:00:00", Get("StartTime"));
    for (const char* bad :
         {"2040-01-01 10:00:00", "2010-13-01 10:00:00", "2010-06-15 10:60:00", "yesterday"}) {
        // The marker 5 tells a field cleared by a rejected text from one left untouched.
        P().m_nStartTime = 5;
        ASSERT_EQ(0, Set("StartTime", bad));
        EXPECT_EQ(0, P().m_nStartTime) << bad;
    }
    // -1 is not written as the second before the epoch, which would read 00:59:59 on the first of
    // January in this zone, but as the midnight that follows.
    P().m_nStartTime = -1;
    EXPECT_EQ("1970-01-02 00:00:00", Get("StartTime"));
}

TEST_F(RouterSectionTest, ResetKeepsTheMatrixFlag) {
    ASSERT_EQ(0, Set("MatrixFillCostFields", "true"));
    // UTurnCost is changed too, as proof that the reset ran: it returns to 5000 while the flag
    // keeps its value.
    ASSERT_EQ(0, Set("UTurnCost", "1"));
    manager.ResetAll();
    EXPECT_EQ("true", Get("MatrixFillCostFields"));
    EXPECT_EQ("5000", Get("UTurnCost"));
}

} // namespace
} // namespace rtg::params

namespace rtg::params {
namespace {

// The router section as a fresh manager writes it, item by item (the start time 0 in Berlin).
TEST_F(RouterSectionTest, FreshSectionGoldenText) {
    // The whole text is compared at once, so the order of the items, the key names and the blanks
    // count as much as the defaults. An empty list still writes its key, with one blank after the
    // equals sign. A new item or a changed default has to be entered here at its place in the
    // write order.
    std::ostringstream out;
    ASSERT_EQ(0, manager.WriteSections(out, "RouterParameter"));
    EXPECT_EQ("[RouterParameter]\n"
              "RoutingMode = KBISTAR\n"
              "AstarAggressiveness = 1.000000\n"
              "VehicleType = PKW\n"
              "VehicleGreenZoneType = GREEN\n"
              "EnforceShortestRoute = false\n"
              "DistanceTimeWeighting = 80\n"
              "SpeedForLinkDistance = 36\n"
              "MaximumSpeed = 255\n"
              "SpeedTableNetworkClass0 = 135,70\n"
              "SpeedTableNetworkClass1 = 125,35\n"
              "SpeedTableNetworkClass2 = 85,25\n"
              "SpeedTableNetworkClass3 = 60,25\n"
              "SpeedTableNetworkClass4 = 50,20\n"
              "SpeedTableNetworkClass5 = 40,18\n"
              "SpeedTableNetworkClass6 = 16,9\n"
              "SpeedTableNetworkClass7 = 6,4\n"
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
              "AgainstOneWayMalus = 2501\n"
              "ConsiderBannedTurns = true\n"
              "AllowedCountries = \n"
              "ForbiddenCountries = \n"
              "RectangleRestrictionMode = NONE\n"
              "RectangleLeft = -2147483648\n"
              "RectangleTop = 2147483647\n"
              "RectangleRight = 2147483647\n"
              "RectangleBottom = -2147483648\n"
              "RectangleExtension = 0\n"
              "EnableDynamicRouting = false\n"
              "EnableDynamicWithFreeFlowSpeed = false\n"
              "CalculateDynamicTravelTime = false\n"
              "EnableAdditionalSegmentRules = false\n"
              "CalculateDynamicTravelTimeStepSize = 0\n"
              "CalculateDynamicTravelTimeStepCount = 1\n"
              "MatrixFillCostFields = false\n"
              "StartTime = 1970-01-01 01:00:00\n"
              "IsStartTimeAtDestination = false\n"
              "OnlyCostDistTimeForCH = false\n"
              "EnableAdditionalBlockingCost = false\n"
              "AdditionalBlockingCost = 50000\n",
              out.str());
}

} // namespace
} // namespace rtg::params

namespace rtg::params {
namespace {

// Every legacy key of the section, read from a file, stores into the field of its current key
// (and none is written back).
TEST(RouterSectionLegacyTest, EveryAliasReadsIntoItsCurrentItem) {
    // The limits of the current item hold for the older key as well: 3000 in CostFactorTable ends
    // at 2501, and -200 in StreetNamesMalus at -99. Several older keys may lead to one item, as
    // RoadEditor and EnableRoadEditor do.
    const struct {
        const char* legacy;
        const char* text;
        const char* current;
        const char* stored;
    } cases[] = {
        {"OptFactor", "50", "DistanceTimeWeighting", "50"},
        {"FlightSpeed", "20", "SpeedForLinkDistance", "20"},
        {"VMax", "0", "MaximumSpeed", "255"},
        {"VMax", "110", "MaximumSpeed", "110"},
        {"NetworkClassLevelingScope", "1,2", "NetworkClassLevellingScope", "1,2,0,0,0,0,0,0"},
        {"CategoryScope", "3", "NetworkClassLevellingScope", "3,0,0,0,0,0,0,0"},
        {"CostFactorTable", "3000,5", "NetworkClassMalus", "2501,5,0,0,0,0,0,0"},
        {"TollRoadMalus", "11", "TollSegmentsMalus", "11"},
        {"ExtraTollRoadMalus", "12", "ExtraTollSegmentsMalus", "12"},
        {"VignetteMalus", "13", "VignetteSegmentsMalus", "13"},
        {"ResidentsOnlyMalus", "14", "ResidentialSegmentsMalus", "14"},
        {"RampMalus", "15", "RampSegmentsMalus", "15"},
        {"ForbiddenGreenZonesMalus", "16", "ForbiddenGreenZoneSegmentsMalus", "16"},
        {"StreetNamesMalus", "-200", "StreetNameSegmentsMalus", "-99"},
        {"UrbanAreaMalus", "17", "UrbanSegmentsMalus", "17"},
        {"StreetNamesAbsCost", "18", "StreetNameSegmentsCost", "18"},
        {"UTurnMalus", "19", "UTurnCost", "19"},
        {"UseBlockingInfo", "20", "BlockedSegmentsMalus", "20"},
        {"UseBannedTurnInfo", "false", "ConsiderBannedTurns", "false"},
        {"UseBannedTurns", "0", "ConsiderBannedTurns", "false"},
        {"Dynamic", "TRUE", "EnableDynamicRouting", "true"},
        {"DynamicTravelTime", "1", "CalculateDynamicTravelTime", "true"},
        {"RoadEditor", "true", "EnableAdditionalSegmentRules", "true"},
        {"EnableRoadEditor", "true", "EnableAdditionalSegmentRules", "true"},
        {"DynamicTravelTimeStepSize", "300", "CalculateDynamicTravelTimeStepSize", "300"},
        {"DynamicTravelTimeStepCount", "4", "CalculateDynamicTravelTimeStepCount", "4"},
    };
    ParamFiles files;
    for (const auto& c : cases) {
        // A new manager per row keeps a value stored by one alias from passing the check of the
        // next, as UseBannedTurnInfo and UseBannedTurns both expect false.
        ParamManager manager;
        const std::string body =
            std::string("[RouterParameter]\n") + c.legacy + " = " + c.text + "\n";
        ASSERT_EQ(0, manager.ReadFile(files.Versioned(body), true)) << c.legacy;
        EXPECT_EQ(c.stored, ValueOf(manager, std::string("RouterParameter.") + c.current))
            << c.legacy;
        std::ostringstream out;
        ASSERT_EQ(0, manager.WriteSections(out, "RouterParameter"));
        // The newline and the equals sign tie the search to a whole key at the start of a line.
        // Without the newline, DynamicTravelTime would be found inside CalculateDynamicTravelTime
        // and the check would fail on a correct text.
        EXPECT_EQ(std::string::npos, out.str().find(std::string("\n") + c.legacy + " ="))
            << c.legacy;
    }
}

} // namespace
} // namespace rtg::params
