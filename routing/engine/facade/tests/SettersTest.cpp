#include "interfaces/routing/RouteOptionsInterfaces.h"
#include "kernel/geoaccess/MARCTransform.h"
#include "routing/engine/facade/EngineFacade.h"

#include <gtest/gtest.h>

namespace rtg {
namespace {

TEST(SpeedSettersTest, FillSpeedRowInterpolates) {
    uint8_t row[8] = {};
    EngineFacade::FillSpeedRow(row, 30, 100);
    const uint8_t expected[8] = {30, 40, 50, 60, 70, 80, 90, 100};
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(expected[k], row[k]) << k;
    }
}

TEST(SpeedSettersTest, SpeedProfile) {
    EngineFacade facade;
    RouterParameter& p = facade.RouterParams();
    const uint8_t row7[8] = {6, 6, 5, 5, 5, 5, 4, 4};
    const uint8_t speeds[kRoadSpeedTypes] = {130, 110, 90, 100, 80, 60, 90, 70,
                                             50,  50,  40, 30,  20, 20, 10};
    p.m_speedTable.MaximumSpeed = 100;
    facade.SetSpeedProfile(speeds, true);
    for (int32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(0, p.m_speedTable.Speeds[0][k]);
        EXPECT_EQ(row7[k], p.m_speedTable.Speeds[7][k]);
        EXPECT_EQ(10, p.m_speedTable.Speeds[6][k]);
    }
    EXPECT_EQ(255, p.m_speedTable.MaximumSpeed);
    // Row 1: lo = 0.3 * 90 + 0.7 * 130 = 118, hi = 0.2 * 40 + 0.5 * 50 + 0.1 * 60 + 0.2 * 70 = 53.
    EXPECT_EQ(118, p.m_speedTable.Speeds[1][0]);
    EXPECT_EQ(53, p.m_speedTable.Speeds[1][7]);

    facade.SetSpeedProfile(speeds, false);
    // Row 0: lo = 0.4 * 110 + 0.7 * 130 = 135 (weights above 1 are kept).
    EXPECT_EQ(135, p.m_speedTable.Speeds[0][0]);

    // Fast motorways: lo = 0.4 * 255 + 0.7 * 255 = 280 stays at 255, not its low byte 24; row 3
    // (weights 1.2) likewise. Rows whose weights add up to 1 reach 255 exactly.
    uint8_t fast[kRoadSpeedTypes];
    std::fill(std::begin(fast), std::end(fast), uint8_t{255});
    facade.SetSpeedProfile(fast, false);
    for (int32_t row = 0; row < 7; ++row) {
        EXPECT_EQ(255, p.m_speedTable.Speeds[row][0]) << row;
        EXPECT_EQ(255, p.m_speedTable.Speeds[row][7]) << row;
    }
}

TEST(SpeedSettersTest, NetworkClassMalusFromFactors) {
    EngineFacade facade;
    RouterParameter& p = facade.RouterParams();
    p.NetworkClassMalus[7] = 33;
    uint8_t factors[kRoadSpeedTypes] = {};
    facade.SetNetworkClassMalusFromFactors(factors);
    for (int32_t c = 0; c < 7; ++c) {
        EXPECT_EQ(-99, p.NetworkClassMalus[c]) << c;
    }
    std::fill(std::begin(factors), std::end(factors), 255);
    facade.SetNetworkClassMalusFromFactors(factors);
    for (int32_t c = 0; c < 7; ++c) {
        EXPECT_EQ(2401, p.NetworkClassMalus[c]) << c;
    }
    EXPECT_EQ(33, p.NetworkClassMalus[7]);
    facade.SetDefaultNetworkClassMalus();
    EXPECT_EQ(100, p.NetworkClassMalus[6]);
    EXPECT_EQ(33, p.NetworkClassMalus[7]);
}

TEST(SpeedSettersTest, LevellingScope) {
    EngineFacade facade;
    RouterParameter& p = facade.RouterParams();
    const auto scope = [&] {
        return std::vector<int16_t>(p.NetworkClassLevellingScope, p.NetworkClassLevellingScope + 8);
    };
    facade.SetLevellingScope(false, false);
    EXPECT_EQ((std::vector<int16_t>{-1, -1, -1, 200, 20, 10, 10, 10}), scope());
    facade.SetLevellingScope(false, true);
    EXPECT_EQ(std::vector<int16_t>(8, -1), scope());
    // Classes 1 to 3 unusable: the first usable class is 4.
    for (int32_t c = 1; c <= 3; ++c) {
        EngineFacade::FillSpeedRow(p.m_speedTable.Speeds[c], 0, 0);
    }
    facade.SetLevellingScope(false, false);
    EXPECT_EQ((std::vector<int16_t>{-1, -1, -1, -1, -1, 10, 10, 10}), scope());
}

TEST(ParameterSettersTest, ListerLanguageIsTheLanguageTablesNumberOfTheIdentifiersCode) {
    EngineFacade facade;
    MARCTransform table;
    facade.SetListerLanguage(0x0407);
    EXPECT_EQ(table.GetLanguageId("GER"), facade.ListerParams().languageCode);
    facade.SetListerLanguage(0x0409);
    EXPECT_EQ(table.GetLanguageId("ENG"), facade.ListerParams().languageCode);
    EXPECT_NE(table.GetLanguageId("GER"), table.GetLanguageId("ENG"));
}

TEST(ParameterSettersTest, MalusesAndLinkerFlags) {
    EngineFacade facade;
    facade.SetMaximumLinkDistance(60000);
    EXPECT_EQ(50000, facade.LinkerParams().MaximumDistance);

    facade.SetTollMalus(2501);
    EXPECT_TRUE(facade.LinkerParams().AllowTollSegments);
    facade.SetExtraTollMalus(2501);
    EXPECT_FALSE(facade.LinkerParams().AllowTollSegments);
    facade.SetTollMalus(100);
    EXPECT_TRUE(facade.LinkerParams().AllowTollSegments);

    facade.SetVignetteMalus(2501);
    EXPECT_FALSE(facade.LinkerParams().AllowVignetteSegments);
    facade.SetVignetteMalus(3000);
    EXPECT_FALSE(facade.LinkerParams().AllowVignetteSegments);
    EXPECT_EQ(2501, facade.RouterParams().VignetteSegmentsMalus);
    facade.SetVignetteMalus(-300);
    EXPECT_TRUE(facade.LinkerParams().AllowVignetteSegments);
    EXPECT_EQ(-99, facade.RouterParams().VignetteSegmentsMalus);

    facade.SetFreeForEmergencyMalus(10);
    EXPECT_TRUE(facade.RouterParams().IgnoreFreeForEmergencyBannedTurns);
    EXPECT_TRUE(facade.LinkerParams().AllowFreeForEmergencySegments);
}

TEST(ParameterSettersTest, CountryLists) {
    EngineFacade facade;
    RouterParameter& p = facade.RouterParams();
    facade.SetCountryLists({49, 43}, true);
    facade.SetCountryLists({33}, false);
    EXPECT_EQ((std::vector<uint16_t>{49, 43}), p.AllowedCountries);
    EXPECT_EQ((std::vector<uint16_t>{33}), p.ForbiddenCountries);
    facade.SetCountryLists({}, false);
    EXPECT_TRUE(p.AllowedCountries.empty());
    EXPECT_TRUE(p.ForbiddenCountries.empty());
}

TEST(ParameterSettersTest, VehicleAndBlocking) {
    EngineFacade facade;
    // The vehicle kind is the public vehicle type; router and linker: 0 car, 1 truck, 3 bike.
    struct Case {
        EVehicleType vehicle;
        bool truck;
        int32_t router;
        int32_t linker;
    };
    for (const Case c :
         {Case{vtNone, false, 0, 0}, Case{vtNone, true, 1, 1}, Case{vtCar, true, 0, 0},
          Case{vtMotorCycle, true, 0, 0}, Case{vtLorry, false, 1, 1}, Case{vtMobilHome, true, 1, 1},
          Case{vtMobilHome, false, 0, 0}, Case{vtBus, true, 1, 1}, Case{vtVan, true, 1, 1},
          Case{vtVan, false, 0, 0}, Case{vtBike, true, 0, 3}}) {
        facade.SetVehicleKind(c.vehicle, c.truck);
        EXPECT_EQ(c.router, facade.RouterParams().VehicleType) << c.vehicle << c.truck;
        EXPECT_EQ(c.linker, facade.LinkerParams().VehicleType) << c.vehicle << c.truck;
    }
    // A bicycle may use blocked roads but not ride against a one-way street.
    EXPECT_EQ(0, facade.RouterParams().BlockedSegmentsMalus);
    EXPECT_EQ(2501, facade.RouterParams().AgainstOneWayMalus);

    facade.SetUseBlockingInfo(false);
    EXPECT_EQ(0, facade.RouterParams().AgainstOneWayMalus);
    EXPECT_TRUE(facade.LinkerParams().AllowBlockedSegments);
    EXPECT_FALSE(facade.LinkerParams().ConsiderLinkFlags);
}

// The road editor is borrowed and never read by the facade itself: any address stands for one.
TEST(RoadEditorSetterTest, TheRouterHonoursTheRoadEditorWhileOneIsSet) {
    EngineFacade facade;
    alignas(8) unsigned char storage[8] = {};
    auto* editor = reinterpret_cast<KXRoadEditor*>(storage);
    facade.SetRoadEditor(editor);
    EXPECT_EQ(editor, facade.RoadEditor());
    EXPECT_TRUE(facade.RouterParams().m_bEnableRoadEditor);
    facade.ResetDefaults();
    EXPECT_TRUE(facade.RouterParams().m_bEnableRoadEditor);
    facade.SetRoadEditor(nullptr);
    EXPECT_EQ(nullptr, facade.RoadEditor());
    EXPECT_FALSE(facade.RouterParams().m_bEnableRoadEditor);
    facade.ResetDefaults();
    EXPECT_FALSE(facade.RouterParams().m_bEnableRoadEditor);
}

} // namespace
} // namespace rtg
