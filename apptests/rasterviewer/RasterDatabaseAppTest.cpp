// The raster viewer's main path as a user runs it: a picture placed beside a copy of the
// sample map, its raster list converted into a raster database by the raster model, and the
// map control drawing the picture under the map at the place the list gives.

#include "apptests/support/AppHost.h"
#include "apptests/support/EmbeddedMap.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/rasterviewer/RasterViewerInterfaces.h"
#include "platform/image/Image.h"
#include "platform/profile/ProfileStrings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using apphost::OwnedBstr;

constexpr uint32_t kFill = 0x3080C0;

class RasterDatabaseApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(apphost::RegisterModule(apphost::KernelServer()), S_OK);
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libpixadel.so"), S_OK);
        // The raster view reads its pictures through the graphic converter.
        ASSERT_EQ(apphost::RegisterModule(apphost::BinaryFolder() + "/libimgrin.so"), S_OK);
    }

    void SetUp() override {
        fs::copy(apphost::SampleMapFolder(), m_map, fs::copy_options::recursive);
    }

    // Converts the list into Tiles.rvDB beside the map, drawn under the roads. The
    // conversion's result.
    HRESULT PlaceTiles(const std::string& list) {
        std::ofstream(m_map + "/tiles.txt") << list;
        const auto model = apphost::Create<IRVModel>(CLSID_RVModel);
        if (!model) {
            return E_NOINTERFACE;
        }
        const OwnedBstr images(m_map);
        const OwnedBstr source(m_map + "/tiles.txt");
        const OwnedBstr database(m_map + "/Tiles.rvDB");
        EXPECT_EQ(model->put_RasterImagePath(images.Get()), S_OK);
        const HRESULT hr = model->CreateRasterViewDBFile(source.Get(), database.Get(), cfMERCATOR);
        OwnedBstr log;
        model->GetErrorlog(log.Put());
        m_log = log.Utf8();
        if (hr == S_OK) {
            const std::u16string settings =
                std::u16string(m_map.begin(), m_map.end()) + u"/Tiles.ini";
            WritePrivateProfileStringW(u"Tiles", u"DrawPriority", u"805307392", settings.c_str());
        }
        return hr;
    }

    // Draws the map without and then with a picture over the tile rectangle (the middle third of
    // the view, or a third more than the view on every side), its list line naming the upper
    // left corner first or the lower left one; the picture shows there and nowhere else.
    void ExpectThePictureAtItsPlace(bool aroundTheView, bool lowerCornerFirst) {
        fs::remove(m_map + "/Tiles.rvDB");
        fs::remove(m_map + "/Tiles.ini");
        apphost::EmbeddedMap before(640, 480);
        ASSERT_TRUE(before.Open(m_map));
        LONG left = 0;
        LONG top = 0;
        LONG right = 0;
        LONG bottom = 0;
        ASSERT_EQ(before.Control()->GetLogicalRect(&left, &top, &right, &bottom), S_OK);
        const apphost::Picture without = before.Draw();
        // The layer's scale ranges (its settings' defaults): range i, the first whose lower bound
        // the scale reaches, draws the tiles of category i + 1.
        double scale = 0.0;
        ASSERT_EQ(before.Control()->get_Scaling(&scale), S_OK);
        constexpr double kRanges[] = {300, 150, 75,  37.5, 18.75, 9.6,   4.8,
                                      2.4, 1.2, 0.6, 0.3,  0.15,  0.075, 0};
        int category = 1;
        while (category < 14 && scale < kRanges[category - 1]) {
            ++category;
        }

        // The picture's rectangle in map units (top above bottom).
        const LONG width = (aroundTheView ? -1 : 1) * (right - left) / 3;
        const LONG height = (aroundTheView ? -1 : 1) * (top - bottom) / 3;
        const RECT tile{left + width, top - height, right - width, bottom + height};
        platform::image::Image picture(64, 64, kFill);
        ASSERT_TRUE(picture.Save(m_map + "/plan.png", platform::image::ImageFormat::Png));
        char line[160];
        std::snprintf(line, sizeof line, "plan.png,%ld,%ld,%ld,%ld,%d\n",
                      static_cast<long>(tile.left),
                      static_cast<long>(lowerCornerFirst ? tile.bottom : tile.top),
                      static_cast<long>(tile.right),
                      static_cast<long>(lowerCornerFirst ? tile.top : tile.bottom), category);
        ASSERT_EQ(PlaceTiles(line), S_OK) << m_log;

        apphost::EmbeddedMap after(640, 480);
        ASSERT_TRUE(after.Open(m_map));
        const apphost::Picture with = after.Draw();
        ASSERT_EQ(with.width, without.width);
        const POINT topLeft = after.Pixel(POINT{tile.left, tile.top});
        const POINT bottomRight = after.Pixel(POINT{tile.right, tile.bottom});
        ASSERT_GT(bottomRight.x - topLeft.x, 100);
        ASSERT_GT(bottomRight.y - topLeft.y, 30);
        // Inside the picture's rectangle its colour shows wherever the map showed its ground;
        // outside it the map is as it was.
        const uint32_t ground = without.Ground().first;
        size_t groundInside = 0;
        size_t filled = 0;
        size_t changedOutside = 0;
        for (int y = 0; y < with.height; ++y) {
            for (int x = 0; x < with.width; ++x) {
                const bool inside = x > topLeft.x + 1 && x < bottomRight.x - 1 &&
                                    y > topLeft.y + 1 && y < bottomRight.y - 1;
                const bool near = x >= topLeft.x - 1 && x <= bottomRight.x + 1 &&
                                  y >= topLeft.y - 1 && y <= bottomRight.y + 1;
                if (inside && without.At(x, y) == ground) {
                    ++groundInside;
                    filled += with.At(x, y) == kFill ? 1 : 0;
                } else if (!near) {
                    changedOutside += with.At(x, y) != without.At(x, y) ? 1 : 0;
                }
            }
        }
        ASSERT_GT(groundInside, 1000U);
        EXPECT_GT(filled * 100, groundInside * 95) << filled << " of " << groundInside;
        EXPECT_EQ(changedOutside, 0U);
    }

    apphost::ScratchFolder m_folder{"raster"};
    std::string m_map = m_folder.Path() + "/map";
    std::string m_log;
};

TEST_F(RasterDatabaseApp, APictureFromARasterListIsDrawnUnderTheMapAtItsPlace) {
    ExpectThePictureAtItsPlace(false, false);
}

// A list that names the lower corner first places the same picture: the view finds and draws
// it whether it shows the whole picture or only a part of it.
TEST_F(RasterDatabaseApp, APictureWhoseListNamesTheLowerCornerFirstIsDrawnAtItsPlace) {
    for (const bool aroundTheView : {false, true}) {
        SCOPED_TRACE(aroundTheView ? "picture around the view" : "picture inside the view");
        ExpectThePictureAtItsPlace(aroundTheView, true);
    }
}

TEST_F(RasterDatabaseApp, AWrongListLineOrAMissingListIsRefusedWithItsLog) {
    EXPECT_EQ(PlaceTiles(",1,2,3,4,1\n"), E_FAIL);
    EXPECT_FALSE(m_log.empty());
    const auto model = apphost::Create<IRVModel>(CLSID_RVModel);
    ASSERT_TRUE(model);
    const OwnedBstr missing(m_map + "/no such list.txt");
    const OwnedBstr database(m_map + "/Other.rvDB");
    EXPECT_EQ(model->CreateRasterViewDBFile(missing.Get(), database.Get(), cfMERCATOR),
              E_INVALIDARG);
    EXPECT_EQ(model->CreateRasterViewDBFile(missing.Get(), database.Get(), cfPIXEL), E_INVALIDARG);
    EXPECT_EQ(model->GetErrorlog(nullptr), E_INVALIDARG);
    EXPECT_FALSE(fs::exists(m_map + "/Other.rvDB"));
}

} // namespace
