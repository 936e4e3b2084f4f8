/*
 * Checks the linker, lister, isochrone, route graph, one-to-n and routing engine sections, mainly
 * where a rule goes beyond storing one value: fields adjusted after an import, lists that grow,
 * and values that outlive a reset. Texts go in through SetValue or a file made by ParamFiles, and
 * results are read from the fields or as text through ValueOf. Each test makes its own manager, so
 * only the order of steps inside a test matters.
 */
#include "routing/engine/params/ParamManager.h"
#include "routing/engine/params/tests/ParamFileFixture.h"

#include <gtest/gtest.h>

namespace rtg::params {
namespace {

using testing::ParamFiles;
using testing::ValueOf;

TEST(LinkerSectionTest, HighwayBehaviourAdjustsTheBlockAfterEveryImport) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[LinkerParameter]\n"
                                                  "MaximumDistanceForHighways = 50\n"
                                                  "HighwayBehavior = ALWAYSALLOWED\n"
                                                  "MaximumDistance = 800\n"),
                                  true));
    // The file asks for 50, yet the field ends at the 800 of MaximumDistance, which stands last in
    // the file. The adjustment can therefore only run once the whole block is read.
    EXPECT_EQ(800, manager.Linker().Parameter().MaximumDistanceForHighways);
    EXPECT_EQ(0, manager.Linker().Parameter().GetMinimumNetworkClass());

    ASSERT_EQ(0, manager.SetValue("LinkerParameter.HighwayBehavior", "alwaysforbidden"));
    EXPECT_EQ(1, manager.Linker().Parameter().GetMinimumNetworkClass());
    // The rule runs again after a single SetValue, so the 0 does not last while highways stay
    // forbidden.
    ASSERT_EQ(0, manager.SetValue("LinkerParameter.MinimumNetworkClass", "0"));
    EXPECT_EQ(1, manager.Linker().Parameter().GetMinimumNetworkClass());
}

TEST(LinkerSectionTest, LinkTypeLetters) {
    ParamManager manager;
    const struct {
        const char* text;
        int32_t type;
        const char* written;
    } cases[] = {{"s", 1, "SEGMENT"},     {"N", 0, "NODE"},           {"m", 2, "MAINNODE"},
                 {"Sn", 6, "STREETNAME"}, {"toll", 5, "TOLLSTATION"}, {"what", 5, "TOLLSTATION"}};
    // The rows share one manager and their order counts: the text "what" is no known name, and its
    // expected 5 is the type that "toll" has just stored.
    for (const auto& c : cases) {
        ASSERT_EQ(0, manager.SetValue("LinkerParameter.LinkType", c.text));
        EXPECT_EQ(c.type, manager.Linker().LinkType()) << c.text;
        EXPECT_EQ(c.written, ValueOf(manager, "LinkerParameter.LinkType"));
    }
}

TEST(ListerSectionTest, FreshTextsAndFlagRules) {
    ParamManager manager;
    EXPECT_EQ("2", ValueOf(manager, "ListerParameter.maxNetwokClassForSpeedlimits"));
    EXPECT_EQ("2147483647", ValueOf(manager, "ListerParameter.MaximumSizeOfManoeuvreGroup"));
    EXPECT_EQ("STANDARD", ValueOf(manager, "ListerParameter.DetailLevel"));

    for (const char* text : {"on", "wahr"}) {
        // Without the reset, the flag set by "on" would still stand and the row for "wahr" would
        // prove nothing.
        manager.ResetAll();
        ASSERT_EQ(0, manager.SetValue("ListerParameter.tunnelIsEnabled", text));
        EXPECT_TRUE(manager.Lister().Parameter().tunnel.enabled) << text;
        EXPECT_EQ(100, manager.Lister().Parameter().tunnel.minimumLength);
    }
    // The flags of this section do not all accept the same words: "on" switches the tunnel flag
    // but not Waypoints.
    ASSERT_EQ(0, manager.SetValue("ListerParameter.Waypoints", "on"));
    EXPECT_FALSE(manager.Lister().Parameter().waypoints);
    ASSERT_EQ(0, manager.SetValue("ListerParameter.bridgeMaxDistBehind", "70"));
    EXPECT_EQ(70, manager.Lister().Parameter().bridge.maximumDistanceBehind);
    ASSERT_EQ(0, manager.SetValue("ListerParameter.RLT_TransFileName", "trans.txt"));
    manager.ResetAll();
    EXPECT_EQ("trans.txt", manager.Lister().TranslationFileName());
}

TEST(IsochroneSectionTest, HorizonsAccumulateUntilReset) {
    ParamFiles files;
    ParamManager manager;
    const WideString path = files.Versioned("[IsochroneParameter]\nHorizons = 600,,1200\n");
    ASSERT_EQ(0, manager.ReadFile(path, false));
    ASSERT_EQ(0, manager.ReadFile(path, false));
    // With false as the second argument a file adds to what is there, so reading it twice gives
    // the list twice; the empty entry between the commas is skipped. With true the old horizons
    // are dropped first.
    EXPECT_EQ((std::vector<int32_t>{600, 1200, 600, 1200}), manager.Isochrone().Horizons);
    EXPECT_EQ("600,1200,600,1200,", ValueOf(manager, "IsochroneParameter.Horizons"));
    ASSERT_EQ(0, manager.ReadFile(path, true));
    EXPECT_EQ((std::vector<int32_t>{600, 1200}), manager.Isochrone().Horizons);
}

TEST(IsochroneSectionTest, EnumsAndReals) {
    ParamManager manager;
    ASSERT_EQ(0, manager.SetValue("IsochroneParameter.PolyCalcMode", "tile_based"));
    EXPECT_EQ(1, manager.Isochrone().Parameter().PolyCalcMode);
    // A decimal comma is read like a point.
    ASSERT_EQ(0, manager.SetValue("IsochroneParameter.MaxEmptyAngle", "20,5"));
    EXPECT_EQ("20.500000", ValueOf(manager, "IsochroneParameter.MaxEmptyAngle"));
    EXPECT_EQ("-1,-1,20,10,2,2,2,2", ValueOf(manager, "RouteGraphParameter.RGCategoryScope"));
    ASSERT_EQ(0, manager.SetValue("1ToNRoutingParameter.NCFilter3", "false"));
    EXPECT_FALSE(manager.OneToN().Parameter().NCFilter[3]);
    ASSERT_EQ(0, manager.SetValue("1ToNRoutingParameter.RoutingDir", "backward"));
    EXPECT_EQ(1, manager.OneToN().Parameter().RoutingDir);
}

TEST(RoutingEngineSectionTest, MandatoryTollMaluses) {
    ParamFiles files;
    ParamManager manager;
    ASSERT_EQ(0, manager.ReadFile(files.Versioned("[RoutingEngine]\n"
                                                  "MandatoryTollMalusCountries = 40,41,42\n"
                                                  "MandatoryTollMalusValues = 100\n"),
                                  true));
    // Countries and values are paired by position, and the pairs end with the shorter list: three
    // countries and one value give one pair. The size is asserted first because the next lines
    // index entry 0.
    ASSERT_EQ(1u, manager.RoutingEngine().Maluses().size());
    EXPECT_EQ(40, manager.RoutingEngine().Maluses()[0].country);
    EXPECT_EQ(100, manager.RoutingEngine().Maluses()[0].malus);

    ASSERT_EQ(0, manager.SetValue("RoutingEngine.MandatoryTollMalusValues", "5000,7,,9"));
    // Reading stops at the empty entry, so 9 is lost. The second value has no country and gets 0,
    // and 5000 is held at 2501.
    EXPECT_EQ("2501,7,", ValueOf(manager, "RoutingEngine.MandatoryTollMalusValues"));
    EXPECT_EQ("40,0,", ValueOf(manager, "RoutingEngine.MandatoryTollMalusCountries"));
    // Maluses past 16 bits stay at the end of the scale they point to.
    ASSERT_EQ(0, manager.SetValue("RoutingEngine.MandatoryTollMalusValues", "40000,-40000"));
    EXPECT_EQ("2501,-99,", ValueOf(manager, "RoutingEngine.MandatoryTollMalusValues"));
}

} // namespace
} // namespace rtg::params
