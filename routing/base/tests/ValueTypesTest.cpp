// The small value types of the routing module: malus values, tile boxes and the toll vehicle
// block.

#include "routing/base/MalusValue.h"
#include "routing/base/TileBox.h"
#include "routing/base/TollVehicleParameter.h"

namespace {

TEST(MalusValue, SetClampsToTheScale) {
    struct Case {
        int16_t given;
        int16_t stored;
    };
    const Case cases[] = {{-500, -99},  {-100, -99},  {-99, -99},   {-98, -98},  {0, 0},
                          {2500, 2500}, {2501, 2501}, {2502, 2501}, {3000, 2501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        rtg::MalusValue malus;
        malus.Set(c.given);
        EXPECT_EQ(malus.Get(), c.stored);
        EXPECT_EQ(malus.IsBlocked(), c.stored == 2501);
    }
}

TEST(TileBox, EmptyBoxAndExtension) {
    const rtg::TileBox empty;
    EXPECT_EQ(empty.FirstMin(), 32767);
    EXPECT_EQ(empty.FirstMax(), -32767);
    EXPECT_EQ(empty.SecondMin(), 32767);
    EXPECT_EQ(empty.SecondMax(), -32767);
    EXPECT_FALSE(empty != rtg::TileBox());

    rtg::TileBox box;
    box.Extend(5, 7);
    EXPECT_EQ(box.FirstMin(), 5);
    EXPECT_EQ(box.FirstMax(), 5);
    EXPECT_EQ(box.SecondMin(), 7);
    EXPECT_EQ(box.SecondMax(), 7);
    EXPECT_TRUE(box != empty);

    box.Extend(-3, 9);
    EXPECT_EQ(box.FirstMin(), -3);
    EXPECT_EQ(box.FirstMax(), 5);
    EXPECT_EQ(box.SecondMin(), 7);
    EXPECT_EQ(box.SecondMax(), 9);

    box.Reset();
    EXPECT_FALSE(box != empty);
}

TEST(TileBox, ExtendByTileTakesTheHighHalfFirst) {
    rtg::TileBox box;
    box.ExtendByTile((9u << 16) | 3u);
    EXPECT_EQ(box.FirstMin(), 9);
    EXPECT_EQ(box.FirstMax(), 9);
    EXPECT_EQ(box.SecondMin(), 3);
    EXPECT_EQ(box.SecondMax(), 3);
    // Each half is a signed index.
    box.ExtendByTile(0xFFFFFFFEu);
    EXPECT_EQ(box.FirstMin(), -1);
    EXPECT_EQ(box.SecondMin(), -2);
}

TEST(TollVehicleParameter, DefaultsDescribeAPassengerCar) {
    const rtg::TollVehicleParameter car;
    EXPECT_EQ(car.m_VehicleType, 1);
    EXPECT_EQ(car.m_TotalWeight, 1750);
    EXPECT_EQ(car.m_EmptyWeight, 1220);
    EXPECT_EQ(car.m_LoadWeight, 150);
    EXPECT_EQ(car.m_TrailerWeight, 0);
    EXPECT_EQ(car.m_AxleWeight, 920);
    EXPECT_EQ(car.m_NumberOfAxles, 2);
    EXPECT_EQ(car.m_EmissionClass, 5);
    EXPECT_EQ(car.m_ParticleFilterType, 0);
    EXPECT_EQ(car.m_EmissionTechnology, -1);
    EXPECT_EQ(car.m_Height, 148);
    EXPECT_EQ(car.m_Length, 420);
    EXPECT_EQ(car.m_Width, 179);
    EXPECT_EQ(car.m_CylinderCapacity, 1600);
    EXPECT_EQ(car.m_NumberOfPassengers, 5);
    EXPECT_EQ(car.m_FuelType, 1);
    EXPECT_FALSE(car.m_Flag1);
    EXPECT_FALSE(car.m_Flag2);
    EXPECT_EQ(car.m_FuelConsumption, 4.5);
    EXPECT_EQ(car.m_BioFuelRatio, 0);
    EXPECT_EQ(car.m_FurtherValue, 0);
    EXPECT_EQ(car.m_ParticleReductionClass, 0);
    EXPECT_EQ(car.m_HeightAboveFrontAxle, 80);
}

} // namespace
