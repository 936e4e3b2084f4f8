/*
 * Tests the state that a linker keeps between calls: its parameters, the vehicle profile, the map
 * data and toll reading. SetParams either takes a whole set or refuses it and changes nothing, and
 * the accepted set decides whether toll flags are read. Init attaches the map data and makes it
 * the module's current set; Exit detaches it again.
 */
#include "kernel/network/Linker.h"
#include "kernel/network/LinkerError.h"
#include "kernel/network/RtgMapData.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LinkerObjectTest, RefusedParametersLeaveThePreviousSetInPlace) {
    CLinkerImpl* linker = CreateLinker();
    ASSERT_NE(linker, nullptr);
    LinkerParameter taken;
    taken.MaximumDistance = 700;
    taken.VehicleType = 1;
    ASSERT_EQ(linker->SetParams(taken), 0);
    EXPECT_EQ(linker->VehicleProfile(), 1);

    LinkerParameter refused = taken;
    // The vehicle type is valid and differs from the kept one, so a partly applied set would show
    // up as profile 2.
    refused.MaximumDistance = 50001;
    refused.VehicleType = 2;
    EXPECT_EQ(linker->SetParams(refused), linkerr::InvalidMaximumDistance);
    LinkerParameter out;
    ASSERT_EQ(linker->GetParams(&out), 0);
    EXPECT_EQ(out.MaximumDistance, 700);
    EXPECT_EQ(linker->VehicleProfile(), 1);

    LinkerParameter unknownVehicle;
    unknownVehicle.VehicleType = 9;
    ASSERT_EQ(linker->SetParams(unknownVehicle), 0);
    // A vehicle type the linker has no profile for is no error: the set is accepted and profile 0
    // is used.
    EXPECT_EQ(linker->VehicleProfile(), 0);
    DestroyLinker(&linker);
    EXPECT_EQ(linker, nullptr);
}

TEST(LinkerObjectTest, GetParamsWithoutTargetIsRefusedAndLogged) {
    TempTree tree;
    LogCapture log(tree);
    CLinkerImpl linker;
    EXPECT_EQ(linker.GetParams(nullptr), linkerr::NullArgument);
    // The text can be looked for only when log capture is active; the result code is tested either
    // way.
    if (log.Active()) {
        EXPECT_TRUE(log.Contains("pLinkParams is NULL"));
    }
}

TEST(LinkerObjectTest, InitMakesTheMapDataCurrentAndTollReadingFollowsTheParameters) {
    RtgMapData mapData(RtgMapData::modeRoutingOnly);
    CLinkerImpl linker;
    EXPECT_EQ(linker.SetCountryInfo(nullptr), CLinkerImpl::kNoCountryInfo);
    ASSERT_EQ(linker.Init(&mapData), 0);
    EXPECT_EQ(RtgMapData::Current(), &mapData);
    ASSERT_NE(linker.TollFlags(), nullptr);
    LinkerParameter parameters;
    parameters.AllowVignetteSegments = false;
    ASSERT_EQ(linker.SetParams(parameters), 0);
    EXPECT_TRUE(linker.TollFlags()->IsEnabled());
    parameters.AllowVignetteSegments = true;
    ASSERT_EQ(linker.SetParams(parameters), 0);
    EXPECT_FALSE(linker.TollFlags()->IsEnabled());
    // A refused set leaves toll reading as the kept set needs it.
    parameters.AllowTollSegments = false;
    ASSERT_EQ(linker.SetParams(parameters), 0);
    LinkerParameter refused;
    refused.MaximumDistance = 50001;
    EXPECT_EQ(linker.SetParams(refused), linkerr::InvalidMaximumDistance);
    EXPECT_TRUE(linker.TollFlags()->IsEnabled());
    EXPECT_EQ(linker.Exit(), 0);
    EXPECT_EQ(linker.MapData(), nullptr);
    EXPECT_EQ(linker.TollFlags(), nullptr);
    // The map data is a local object, so the module must not keep pointing at it after the test.
    RtgMapData::SetCurrent(nullptr);
}

} // namespace
