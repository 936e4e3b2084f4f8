/*
 * Walks a grid of longitudes and latitudes, converts each point with the exported C functions and
 * with GeoLib, and compares the two. A point goes to Gauss-Krueger and back first, then forward
 * through three more conversions listed in a small table.
 */
#include "common/coord/GeoLib.h"
#include "coordtrans/Gridmar.h"

#include <gtest/gtest.h>

#include <cstdint>

// The Bessel Gauss-Krueger, the spherical Mercator and the first conic are written twice,
// once in each library; both must give the same numbers over their area.
TEST(GridmarGeoLib, SharedFormulasAgree) {
    // The type is process-wide, so the test sets it itself; type 2 is why degrees are multiplied
    // by 10000.
    ASSERT_EQ(SetCoorType(2), 0);
    for (double lon = 7.6; lon <= 10.4; lon += 0.7) {
        for (double lat = 47.0; lat <= 55.0; lat += 2.0) {
            SCOPED_TRACE(testing::Message() << lon << "," << lat);
            double gx = 0.0;
            double gy = 0.0;
            int16_t gzone = 32767;
            ExtKoorTrans(1, lon * 10000.0, lat * 10000.0, &gx, &gy, &gzone);
            double kx = 0.0;
            double ky = 0.0;
            int32_t kzone = 32767;
            GeoLib::Convert(GeoLib::ckDEGREES, GeoLib::ckGK, lon, lat, &kx, &ky, nullptr, &kzone);
            EXPECT_EQ(gzone, kzone);
            // GeoLib returns the easting without the zone prefix, so it is added before comparing.
            EXPECT_NEAR(gx, kzone * 1000000.0 + kx, 1e-6);
            EXPECT_NEAR(gy, ky, 1e-6);

            double glon = 0.0;
            double glat = 0.0;
            gzone = 32767; // read from the easting's prefix
            ExtKoorTrans(3, gx, gy, &glon, &glat, &gzone);
            double klon = 0.0;
            double klat = 0.0;
            GeoLib::Convert(GeoLib::ckGK, GeoLib::ckDEGREES, kx, ky, &klon, &klat, &kzone, nullptr);
            EXPECT_NEAR(glon / 10000.0, klon, 1e-9);
            EXPECT_NEAR(glat / 10000.0, klat, 1e-9);

            const struct {
                int16_t number;
                int32_t kind;
            } same[] = {
                {33, GeoLib::ckMERCATOR}, {7, GeoLib::ckCONFORM}, {27, GeoLib::ckSUPERCONFORM}};
            for (const auto& s : same) {
                SCOPED_TRACE(s.number);
                int16_t zone = 32767;
                // Overwrites gx and gy, which is fine only because the way back above has already
                // used them.
                ExtKoorTrans(s.number, lon * 10000.0, lat * 10000.0, &gx, &gy, &zone);
                GeoLib::Convert(GeoLib::ckDEGREES, s.kind, lon, lat, &kx, &ky, nullptr, nullptr);
                EXPECT_NEAR(gx, kx, 1e-6);
                EXPECT_NEAR(gy, ky, 1e-6);
            }
        }
    }
}
