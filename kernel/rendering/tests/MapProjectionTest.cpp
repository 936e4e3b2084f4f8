/*
 * Checks how a MapProjection converts between map coordinates and pixels, and how its setters
 * change those conversions. A test sets scale, centre, rotation, window or bird's-eye view on a
 * projection of its own and then converts points, mostly through two small helpers that take one
 * point at a time. Many expected numbers rest on the default state: a window 100 pixels wide at 10
 * map units per pixel, centred on (4356395, 5465219). The last test puts a linked point projection
 * in front of the built-in conversion and then removes it.
 */
#include "kernel/rendering/MapProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

// The conversion takes arrays and a count, so a single point goes in as an array of one. The
// result is in whole pixels, with y counted from the bottom of the window.
POINT ToDevice(const MapProjection& projection, POINT world) {
    POINT device{};
    projection.WorldToDevice(&world, &device, 1);
    return device;
}

POINT ToWorld(const MapProjection& projection, POINT device) {
    POINT world{};
    projection.DeviceToWorld(&device, &world, 1);
    return world;
}

TEST(MapProjection, DefaultsPlaceTheCentreInTheMiddle) {
    MapProjection projection;
    EXPECT_EQ(projection.GetScale(), 10.0);
    POINT p = ToDevice(projection, {4356395, 5465219});
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 50);
    p = ToDevice(projection, {4356400, 5465219}); // 50.5 + 0.51 truncates to 51
    EXPECT_EQ(p.x, 51);
    EXPECT_EQ(p.y, 50);
    // North is up: a larger map y gives a larger pixel y (counted from the bottom).
    EXPECT_EQ(ToDevice(projection, {4356395, 5465319}).y, 60);
    // One pixel right of the centre pixel 50 is one scale step of 10 map units: 4356395 + 10 =
    // 4356405.
    const POINT back = ToWorld(projection, {51, 50});
    EXPECT_EQ(back.x, 4356405);
    EXPECT_EQ(back.y, 5465219);
    // Half the window is 50 pixels, or 500 map units at scale 10. The top is the larger y because
    // map y grows to the north.
    EXPECT_EQ(projection.GetExtent().left, 4356395 - 500);
    EXPECT_EQ(projection.GetExtent().top, 5465219 + 500);
    EXPECT_EQ(projection.GetExtentWidth(), 1000);
}

TEST(MapProjection, RoundingRules) {
    struct Case {
        double value;
        int32_t device;
        int32_t halfAway;
    };
    // Beyond 32 bits a pixel holds at the range's ends.
    const Case cases[] = {{-0.5, -1, -1},
                          {0.49, 1, 0},
                          {0.48, 0, 0},
                          {0, 0, 0},
                          {-1.49, -1, -1},
                          {2.5, 3, 3},
                          {-2.5, -3, -3},
                          {2147483646.2, 2147483646, 2147483646},
                          {2147483646.5, 2147483647, 2147483647},
                          {1e12, INT32_MAX, INT32_MAX},
                          {-2147483647.6, INT32_MIN, INT32_MIN},
                          {-2147483647.4, -2147483647, -2147483647},
                          {-1e12, INT32_MIN, INT32_MIN}};
    // The two roundings differ just below a positive half: RoundToDevice adds 0.51 and truncates,
    // so 0.49 becomes 1 while RoundHalfAway gives 0. Negative values gain no such extra: -1.49
    // stays at -1 in both, and -0.5 goes to -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MapProjection::RoundToDevice(c.value), c.device);
        EXPECT_EQ(MapProjection::RoundHalfAway(c.value), c.halfAway);
    }
}

TEST(MapProjection, RotationIsBroughtIntoWholeTurns) {
    struct Case {
        double given;
        double stored;
    };
    // Whole turns keep a trace of their sign: 720 is stored as 360 and 360 stays as it is, but
    // -720 becomes 0. Code comparing stored angles must therefore expect both 0 and 360 for north
    // up.
    for (const Case c :
         {Case{-90, 270}, Case{720, 360}, Case{360, 360}, Case{-720, 0}, Case{45, 45}}) {
        SCOPED_TRACE(c.given);
        MapProjection projection;
        projection.SetRotation(c.given);
        EXPECT_EQ(projection.GetRotation(), c.stored);
    }
    MapProjection projection;
    projection.SetRotation(90);
    // A quarter turn: a point 100 map units east of the centre lands 10 pixels below it.
    const POINT p = ToDevice(projection, {4356395 + 100, 5465219});
    EXPECT_EQ(p.x, 50);
    EXPECT_EQ(p.y, 40);
}

TEST(MapProjection, DeviceRectangleSetsTheCentreAndRefusesBadRectangles) {
    MapProjection projection;
    EXPECT_TRUE(projection.SetDeviceRect({0, 0, 801, 601}));
    EXPECT_EQ(projection.GetDeviceCenter().x, 400);
    EXPECT_EQ(projection.GetDeviceCenter().y, 300);
    // In order: a negative left edge, right before left, bottom before top, no width, no height,
    // and neither. A refused call must leave the 801 by 601 window as it was.
    const RECT refused[] = {{-1, 0, 10, 10}, {10, 0, 5, 10}, {0, 10, 10, 5},
                            {0, 0, 0, 10},   {0, 0, 10, 0},  {5, 5, 5, 5}};
    for (const RECT& r : refused) {
        SCOPED_TRACE(testing::Message()
                     << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        EXPECT_FALSE(projection.SetDeviceRect(r));
        EXPECT_EQ(projection.GetDeviceWidth(), 801);
        EXPECT_EQ(projection.GetDeviceHeight(), 601);
    }
}

TEST(MapProjection, ZeroScaleIsRefusedAndThePreviousProjectionKept) {
    MapProjection projection;
    ASSERT_TRUE(projection.SetScale(2));
    // NaN compares unequal to everything, so a check for zero alone would let it through. SetView
    // also carries a new centre and a rotation of 30; neither may be stored when its scale is
    // refused, or the view would be half changed.
    for (double bad : {0.0, -0.0, double{INFINITY}, double{NAN}}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(projection.SetScale(bad));
        EXPECT_FALSE(projection.SetView({1, 2}, bad, 30));
        EXPECT_EQ(projection.GetScale(), 2.0);
        EXPECT_EQ(projection.GetCenter().x, MapProjection::kDefaultCentreX);
        EXPECT_EQ(projection.GetRotation(), 0.0);
        // 20 map units at the kept scale of 2 are 10 pixels, so 50 + 10 = 60.
        EXPECT_EQ(ToDevice(projection, {4356395 + 20, 5465219}).x, 60);
    }
}

// The left edge maps to x = 0 while it would map west of it, and to its own x again once the
// view is panned (or widened) away from the edge; a centre west of 0 does not mirror the map.
TEST(MapProjection, LeftEdgeIsClampedToMapXZero) {
    struct Case {
        const char* name;
        double centreX; // set after a view at x = 300 (left edge at 300 - 50 * 10 = -200)
        RECT device;
        LONG left;  // map x of pixel (0, 50)
        LONG right; // map x of pixel (100, 50)
    };
    // When clamped, the centre stays at pixel 50 and the 300 units west of it are spread over 50
    // pixels, 6 per pixel, so pixel 100 is 300 + 50 * 6 = 600. Applied to a centre of -300 the
    // same step would be negative and mirror the map, hence the plain -300 - 500 = -800. Narrowed
    // to 40 pixels, the centre pixel is 20 and the left edge 300 - 20 * 10 = 100, which needs no
    // clamp.
    for (const Case& c : {Case{"clamped", 300, {0, 0, 100, 100}, 0, 600},
                          Case{"panned east", 4356395, {0, 0, 100, 100}, 4355895, 4356895},
                          Case{"panned west of 0", -300, {0, 0, 100, 100}, -800, 200},
                          Case{"narrowed", 300, {0, 0, 40, 100}, 100, 1100}}) {
        SCOPED_TRACE(c.name);
        MapProjection projection;
        projection.SetCenter(300, 5465219);
        projection.SetScale(10);
        // Proves that the clamp is in force before the case changes the view; otherwise the later
        // cases would not show that it is released.
        ASSERT_EQ(ToWorld(projection, {0, 50}).x, 0);
        ASSERT_TRUE(projection.SetDeviceRect(c.device));
        projection.SetCenter(c.centreX, 5465219);
        EXPECT_EQ(ToWorld(projection, {0, 50}).x, c.left);
        EXPECT_EQ(ToWorld(projection, {100, 50}).x, c.right);
        if (c.left > 0) {
            // The round trip agrees with the world-to-device conversion.
            EXPECT_EQ(ToDevice(projection, {c.right, 5465219}).x, 100);
        }
    }
}

TEST(MapProjection, MoveByPixelsShiftsTheCentre) {
    MapProjection projection;
    projection.MoveByPixels({10, 10}, {20, 5});
    // The map follows the drag, so the centre moves the opposite way: -(20 - 10) * 10 = -100 in x
    // and -(5 - 10) * 10 = +50 in y.
    EXPECT_EQ(projection.GetCenter().x, MapProjection::kDefaultCentreX - 100);
    EXPECT_EQ(projection.GetCenter().y, MapProjection::kDefaultCentreY + 50);
}

TEST(MapProjection, BirdsEyeRoundTripStaysWithinAPixel) {
    MapProjection projection;
    ASSERT_TRUE(projection.SetDeviceRect({0, 0, 800, 600}));
    projection.SetRotation(30);
    projection.SetBirdView(true);
    ASSERT_TRUE(projection.GetBirdView());
    for (const POINT device : {POINT{400, 300}, POINT{100, 50}, POINT{700, 250}, POINT{20, 10}}) {
        SCOPED_TRACE(testing::Message() << device.x << "," << device.y);
        const DoublePoint pixel{static_cast<double>(device.x), static_cast<double>(device.y)};
        DoublePoint world{};
        projection.DeviceToWorldF(&pixel, &world, 1);
        DoublePoint again{};
        projection.WorldToDeviceF(&world, &again, 1);
        EXPECT_NEAR(again.x, pixel.x, 1.0);
        EXPECT_NEAR(again.y, pixel.y, 1.0);
        // This trip also rounds the map point to whole units in between, so it may lose more than
        // the one in doubles above.
        const POINT rounded = ToDevice(projection, ToWorld(projection, device));
        EXPECT_LE(std::abs(rounded.x - device.x), 1);
        EXPECT_LE(std::abs(rounded.y - device.y), 1);
    }
    projection.SetBirdView(false);
    // The rotation of 30 is still set, but the centre is the fixed point of the turn and lands on
    // pixel 400 regardless.
    EXPECT_EQ(ToDevice(projection, {4356395, 5465219}).x, 400);
}

} // namespace

// Doubles map units (x 2) around no centre; points with a negative x are refused.
class DoublingLink final : public PointProjection {
public:
    bool GridToPixel(const DoublePoint& grid, DoublePoint& pixel) const override {
        if (grid.x < 0) {
            return false;
        }
        pixel = {grid.x * 2, grid.y * 2};
        return true;
    }
    // Undoes GridToPixel exactly, as doubling and halving lose nothing in binary floating point
    // for values of this size. On refusal the output is left unwritten.
    bool PixelToGrid(const DoublePoint& pixel, DoublePoint& grid) const override {
        if (pixel.x < 0) {
            return false;
        }
        grid = {pixel.x / 2, pixel.y / 2};
        return true;
    }
};

TEST(MapProjection, ALinkedPointProjectionConvertsInThePlaceOfTheOwnOne) {
    MapProjection projection;
    const DoublingLink link;
    // The link is a const local object, so the projection may refer to it but must not delete it.
    projection.SetPaintLink(&link);
    EXPECT_EQ(ToDevice(projection, {10, 21}).x, 20);
    EXPECT_EQ(ToDevice(projection, {10, 21}).y, 42);
    EXPECT_EQ(ToWorld(projection, {40, 61}).x, 20);
    EXPECT_EQ(ToWorld(projection, {40, 61}).y, 31); // 30.5 rounds away from zero
    const DoublePoint world{3.5, 4.0};
    DoublePoint device{};
    projection.WorldToDeviceF(&world, &device, 1);
    EXPECT_DOUBLE_EQ(device.x, 7.0);
    DoublePoint back{};
    projection.DeviceToWorldF(&device, &back, 1);
    EXPECT_DOUBLE_EQ(back.x, 3.5);
    // A point the link refuses is converted by the projection itself.
    const POINT own = ToDevice(projection, {-10, 5465219});
    projection.SetPaintLink(nullptr);
    EXPECT_EQ(projection.GetPaintLink(), nullptr);
    const POINT unlinked = ToDevice(projection, {-10, 5465219});
    EXPECT_EQ(own.x, unlinked.x);
    EXPECT_EQ(own.y, unlinked.y);
    EXPECT_EQ(ToDevice(projection, {4356395, 5465219}).x, 50);
}
