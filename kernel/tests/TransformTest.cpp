/*
 * Checks how a transform converts points between logical, Mercator, pixel and geographic
 * coordinates. Pixel conversions depend on two rectangles set on the transform, and their expected
 * results are worked out from the scale or converted a second time point by point. Geographic
 * conversions depend on the coordinate library, which is bound for the whole process. The fixture
 * binds it and asks the same library directly for the expected values, then unloads it and
 * restores the module directory.
 */
#include "kernel/tools/Transform.h"

#include "KernelTestSupport.h"
#include "common/bstr/ExtPath.h"
#include "kernel/tools/KernelModule.h"
#include "platform/base/SharedObject.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

using kernel::CTransform;

// No flag is set, so the setters store the value; with navCHECK they only report whether they
// would accept it.
constexpr ENavigateFlags kApply = static_cast<ENavigateFlags>(0);

// A transform showing logical {0, 200, 100, 0} in pixels {0, 0, 100, 100}: scale 0.5.
ComPtr<CTransform> SquareView() {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    // S_FALSE means that the rectangle equals the current one: a new transform already has these
    // pixels.
    EXPECT_EQ(transform->put_PixelRect(RECT{0, 0, 100, 100}, kApply), S_FALSE);
    // The scale is the smaller of 100/100 across and 100/200 down, hence 0.5 pixels per logical
    // unit.
    EXPECT_EQ(transform->put_LogicalRect(RECT{0, 200, 100, 0}, kApply), S_OK);
    return transform;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(Transform, RectanglesAreCheckedComparedAndOnlyTestedWithNavCheck) {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    RECT pixels{0, 0, 200, 100};
    EXPECT_EQ(transform->put_PixelRect(pixels, kApply), S_OK);
    EXPECT_EQ(transform->put_PixelRect(pixels, kApply), S_FALSE);
    // Accepted but not stored: the pixel rectangle read back below is still the 200 by 100 one.
    EXPECT_EQ(transform->put_PixelRect(RECT{0, 0, 50, 50}, navCHECK), S_OK);
    RECT out{};
    EXPECT_EQ(transform->get_PixelRect(&out), E_ABORT); // no logical rectangle yet
    // The pixel rectangle is written although the call reports E_ABORT, so the code alone does not
    // mean that the output is unset.
    EXPECT_TRUE(SameRect(out, pixels));
    // Left 10 lies right of right 5, which is refused even though the height is valid.
    EXPECT_EQ(transform->put_PixelRect(RECT{10, 0, 5, 50}, kApply), E_INVALIDARG);
    // y grows upward in logical coordinates: top below bottom is refused.
    EXPECT_EQ(transform->put_LogicalRect(RECT{0, 0, 100, 200}, kApply), E_INVALIDARG);
    EXPECT_EQ(transform->get_LogicalRect(&out), E_ABORT);
}

TEST(Transform, ScaleIsTheSmallerRatioAndTheCoveredAreaIsWider) {
    ComPtr<CTransform> transform = SquareView();
    EXPECT_FLOAT_EQ(transform->Scale(), 0.5F);
    RECT covered{};
    ASSERT_EQ(transform->get_LogicalRect(&covered), S_OK);
    // At scale 0.5 the 100 pixels across show 200 logical units, twice the width asked for, so the
    // area reaches past both sides. The height fits exactly, and the bounds below leave one unit
    // for rounding.
    EXPECT_LT(covered.left, 0);
    EXPECT_GT(covered.right, 100);
    EXPECT_GE(covered.top, 199);
    EXPECT_LE(covered.bottom, 1);
    RECT original{};
    // The rectangle as it was set is kept beside the widened one.
    EXPECT_EQ(transform->get_OriginalLogicalRect(&original), S_OK);
    EXPECT_TRUE(SameRect(original, RECT{0, 200, 100, 0}));
}

TEST(Transform, LogicalAndMercatorAreTheSame) {
    // No rectangle is set and no library is needed: between these two the values pass through
    // unchanged, negative ones included.
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    std::array<POINT, 2> points{{{1234567, -7654321}, {0, 0}}};
    LONG count = 2;
    EXPECT_EQ(transform->ShrinkTrans(cfLOGICAL, cfMERCATOR, points.data(), &count), S_OK);
    EXPECT_EQ(transform->Trans(cfMERCATOR, cfLOGICAL, points.data(), 2), S_OK);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(points[0].x, 1234567);
    EXPECT_EQ(points[0].y, -7654321);
}

TEST(Transform, PixelConversionsNeedBothRectangles) {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    std::array<POINT, 1> points{{{5, 5}}};
    LONG count = 1;
    EXPECT_EQ(transform->ShrinkTrans(cfLOGICAL, cfPIXEL, points.data(), &count), E_ABORT);
    // A failed call sets the count to 0, so a caller that goes on with it has no unconverted
    // points to use.
    EXPECT_EQ(count, 0);
}

// The pixel of one logical point.
POINT PixelOf(CTransform& transform, POINT logical) {
    // The point is passed by value and converted in place, so the caller's point stays as it was.
    EXPECT_EQ(transform.Trans(cfLOGICAL, cfPIXEL, &logical, 1), S_OK);
    return logical;
}

TEST(Transform, ShrinkTransThinsAndClipsButTransKeepsEveryPoint) {
    ComPtr<CTransform> transform = SquareView();
    // Three points on one pixel (two logical units per pixel), then one further on.
    std::vector<POINT> line{{60, 100}, {60, 101}, {61, 100}, {90, 100}};
    // In and out: the number of points given, then the number left at the front of the array.
    LONG count = static_cast<LONG>(line.size());
    ASSERT_EQ(transform->ShrinkTrans(cfLOGICAL, cfPIXEL, line.data(), &count), S_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(line[0].x, PixelOf(*transform, POINT{60, 100}).x);
    // From 60 to 90 are 30 logical units, which make 15 pixels at scale 0.5.
    EXPECT_EQ(line[1].x - line[0].x, 15);

    // Five points left of the view between two inside it: the run keeps its first and last.
    std::vector<POINT> dip{{100, 100},  {-300, 100}, {-310, 110}, {-320, 120},
                           {-330, 130}, {-340, 140}, {120, 100}};
    count = static_cast<LONG>(dip.size());
    ASSERT_EQ(transform->ShrinkTrans(cfLOGICAL, cfPIXEL, dip.data(), &count), S_OK);
    // Seven points become four: the inside point, the first and last of the five outside, and the
    // inside point at the end. The three in the middle of the run are dropped, and the later
    // points move forward.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(dip[1].x, PixelOf(*transform, POINT{-300, 100}).x);
    EXPECT_EQ(dip[2].x, PixelOf(*transform, POINT{-340, 140}).x);
    EXPECT_EQ(dip[3].x, PixelOf(*transform, POINT{120, 100}).x);

    // Trans has no way to report a smaller count, so points that share a pixel or lie outside the
    // view must all stay at their own index.
    std::vector<POINT> same{{60, 100}, {60, 101}, {-300, 100}, {-310, 100}};
    EXPECT_EQ(transform->Trans(cfLOGICAL, cfPIXEL, same.data(), 4), S_OK);
    EXPECT_EQ(same[0].x, same[1].x);
    EXPECT_EQ(same[3].x, PixelOf(*transform, POINT{-310, 100}).x);
    // And back: a pixel covers two logical units.
    EXPECT_EQ(transform->Trans(cfPIXEL, cfLOGICAL, same.data(), 1), S_OK);
    // The way back can only be as exact as a pixel, which covers two units here.
    EXPECT_NEAR(same[0].x, 60, 2);
    EXPECT_NEAR(same[0].y, 100, 2);
}

// A closely zoomed view (a hundred pixels per logical unit) converts points far outside it
// to the ends of the 32-bit range, and back again without overflow.
TEST(Transform, PointsFarOutsideACloseViewStayAtTheEndsOfTheRange) {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    ASSERT_EQ(transform->put_PixelRect(RECT{0, 0, 1000, 1000}, kApply), S_OK);
    ASSERT_EQ(transform->put_LogicalRect(RECT{0, 10, 10, 0}, kApply), S_OK);
    // At 100 pixels per unit, 30000000 becomes about 3000000000, more than the 2147483647 a LONG
    // can hold. A large logical y goes to the lower end, since pixels count downward while logical
    // y grows upward.
    std::vector<POINT> far{{30000000, 5}, {-30000000, 30000000}};
    ASSERT_EQ(transform->Trans(cfLOGICAL, cfPIXEL, far.data(), 2), S_OK);
    EXPECT_EQ(far[0].x, INT32_MAX);
    EXPECT_EQ(far[1].x, INT32_MIN);
    EXPECT_EQ(far[1].y, INT32_MIN);
    std::vector<POINT> line{{5, 5}, {30000000, 5}, {5, 5}};
    LONG count = static_cast<LONG>(line.size());
    EXPECT_EQ(transform->ShrinkTrans(cfLOGICAL, cfPIXEL, line.data(), &count), S_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(line[1].x, INT32_MAX) << "the far point stays, at the end of the range";

    // Back from far pixels: a view of a millionth of a pixel per unit.
    ComPtr<CTransform> wide = MakeComObject<CTransform>();
    ASSERT_EQ(wide->put_PixelRect(RECT{0, 0, 1, 1}, kApply), S_OK);
    ASSERT_EQ(wide->put_LogicalRect(RECT{0, 2000000, 2000000, 0}, kApply), S_OK);
    // One pixel covers 2000000 units here, so pixel 2000000 lies about 4000000000000 units out,
    // far beyond the 32-bit range.
    std::vector<POINT> pixels{{2000000, 0}};
    EXPECT_EQ(wide->Trans(cfPIXEL, cfLOGICAL, pixels.data(), 1), S_OK);
    EXPECT_EQ(pixels[0].x, INT32_MAX);
}

TEST(Transform, SmallAnglesAreKeptButDoNotRotate) {
    ComPtr<CTransform> transform = SquareView();
    // The corner's pixel without rotation, as the reference for both angles.
    const POINT upright = PixelOf(*transform, POINT{0, 200});
    struct Case {
        double angle;
        bool rotates;
    };
    // The limit for turning the view lies between these two angles. The smaller one is still
    // stored and returned exactly, and setting it again counts as no change.
    for (const Case c : {Case{0.01, false}, Case{0.02, true}}) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(transform->put_RotationAngle(c.angle, kApply), S_OK);
        EXPECT_EQ(transform->put_RotationAngle(c.angle, kApply), S_FALSE);
        double angle = 0.0;
        EXPECT_EQ(transform->get_RotationAngle(&angle), S_OK);
        EXPECT_EQ(angle, c.angle);
        const POINT corner = PixelOf(*transform, POINT{0, 200});
        EXPECT_EQ(corner.x != upright.x || corner.y != upright.y, c.rotates);
    }
    EXPECT_EQ(transform->put_RotationAngle(0.5, navCHECK), S_OK);
    double angle = 0.0;
    transform->get_RotationAngle(&angle);
    // Still the angle from the last row: the 0.5 was only tested.
    EXPECT_EQ(angle, 0.02);
    double unused = 0.0;
    EXPECT_EQ(transform->Angle(POINT{0, 0}, POINT{1, 1}, &unused), E_NOTIMPL);
}

// The coordinate library as the kernel binds it from its module folder.
class TransformLibrary : public testing::Test {
protected:
    // Uses the program's own folder as the module folder, where the real library lies. The
    // directory must be set before the binding reads it.
    void SetUp() override {
        ExtPath folder(ExtBSTR(fixtures::TestProgramFolder().c_str()));
        folder.AddTrailingBackslash();
        ExtPath::SetModuleDirectory(folder);
        kernel::BindCoordinateLibrary();
        ASSERT_NE(kernel::BoundExtKoorTrans(), nullptr);
        // A second handle to the same file, so the expected values come from the library itself
        // without passing through the transform.
        m_library = std::make_unique<platform::base::SharedObject>(fixtures::TestProgramFolder() +
                                                                   "libgridmar.so");
        m_convert = m_library->Function<kernel::ExtKoorTransFn>("ExtKoorTrans");
        ASSERT_NE(m_convert, nullptr);
    }
    // Also runs when an assertion in SetUp has failed, so the process-wide binding and directory
    // are put back in that case too.
    void TearDown() override {
        kernel::UnloadCoordinateLibrary();
        ExtPath::SetModuleDirectory(m_saved);
    }
    // The library's own answer for one code, in its units.
    std::pair<double, double> Library(int16_t code, double x, double y) const {
        double outX = 0.0;
        double outY = 0.0;
        int16_t zone = 32767;
        m_convert(code, x, y, &outX, &outY, &zone);
        return {outX, outY};
    }

    ExtPath m_saved = ExtPath::GetModuleDirectory();
    std::unique_ptr<platform::base::SharedObject> m_library;
    // Points into the library held by m_library and is valid only as long as that is.
    kernel::ExtKoorTransFn m_convert = nullptr;
};

TEST_F(TransformLibrary, GeographicConversionsAgreeWithTheLibrary) {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    const POINT berlin{1491000, 6893000};
    POINT point = berlin;
    ASSERT_EQ(transform->Trans(cfMERCATOR, cfGEODECIMAL, &point, 1), S_OK);
    const auto [lon, lat] = Library(34, berlin.x, berlin.y);
    // The transform gives whole numbers in tenths of the library's unit, rounded to the nearest.
    EXPECT_EQ(point.x, std::lround(lon * 10.0));
    EXPECT_EQ(point.y, std::lround(lat * 10.0));

    ASSERT_EQ(transform->Trans(cfGEODECIMAL, cfMERCATOR, &point, 1), S_OK);
    // The point going back has already been rounded to tenths, so the library is given the same
    // rounded values; the unrounded ones could end on a neighbouring coordinate.
    const auto [x, y] = Library(33, std::lround(lon * 10.0) / 10.0, std::lround(lat * 10.0) / 10.0);
    EXPECT_EQ(point.x, std::lround(x));
    EXPECT_EQ(point.y, std::lround(y));

    double metres = 0.0;
    EXPECT_EQ(transform->Distance(POINT{0, 0}, POINT{3000, 4000}, &metres), S_OK);
    EXPECT_GT(metres, 0.0);
}

// A longitude that reads 59 minutes 60.0 seconds comes out as the next whole degree.
TEST_F(TransformLibrary, SixtySecondsCarryIntoTheNextDegree) {
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    // The coordinate that rounds this way is not known beforehand, so the loop searches for one
    // with the library's own answers.
    bool found = false;
    // Around 13 degrees east, in steps finer than a tenth of a second.
    for (LONG x = 1445400; x < 1445600 && !found; ++x) {
        const auto [lon, lat] = Library(34, x, 6893000);
        const auto [packed, unusedY] = Library(22, lon, lat);
        (void)unusedY;
        // The packed value reads as degrees, minutes and seconds: 125960.0 is 12 degrees 59
        // minutes 60.0 seconds, and ten times that is 1259600. With the carry it must come out as
        // 13 degrees, 0 minutes and 0.0 seconds, that is 1300000.
        if (std::lround(packed * 10.0) != 1259600) {
            continue;
        }
        found = true;
        POINT point{x, 6893000};
        ASSERT_EQ(transform->Trans(cfLOGICAL, cfGEOMINSEK, &point, 1), S_OK);
        EXPECT_EQ(point.x, 1300000);
    }
    // Without this check the test would pass without converting anything if the search found no
    // such coordinate.
    EXPECT_TRUE(found);
}

TEST(Transform, GeographicConversionsFailWithoutTheLibrary) {
    // The binding belongs to the process and not to the transform, so it is removed explicitly
    // instead of relying on what ran before.
    kernel::UnloadCoordinateLibrary();
    ComPtr<CTransform> transform = MakeComObject<CTransform>();
    POINT point{1491000, 6893000};
    LONG count = 1;
    EXPECT_EQ(transform->ShrinkTrans(cfMERCATOR, cfGEODECIMAL, &point, &count), E_ABORT);
    EXPECT_EQ(count, 0);
    double metres = 0.0;
    EXPECT_EQ(transform->Distance(POINT{0, 0}, POINT{1, 1}, &metres), E_FAIL);
}

} // namespace
