// The sample map with damaged files of one country: the renderer leaves the files it cannot read
// out, draws the other country as before, and the log names each damaged file once with its
// error.

#include "kernel/rendering/renderer/MapRenderer.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/raster/RasterEngine.h"
#include "platform/base/Environment.h"
#include "testing/CacheTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"
#include "testing/writers/PngWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kOriginX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
constexpr int32_t kOriginY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The background of the default settings, as a picture's 0x00RRGGBB.
constexpr uint32_t kBackground = 0xFFFEB9U;

// The log's lines of level Warning (30) or more urgent that hold text, but for the data
// locator's list of the folder's files. A line reads "date time process channel level text";
// the trace lines (level 300) name every file opened.
size_t UrgentLinesWith(const std::string& log, const std::string& text) {
    size_t count = 0;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string date;
        std::string time;
        std::string process;
        std::string channel;
        int level = 0;
        if ((fields >> date >> time >> process >> channel >> level) && level <= loglevel::Warning &&
            line.find(text) != std::string::npos &&
            line.find("CDataLocator::Locate file found") == std::string::npos) {
            ++count;
        }
    }
    return count;
}

void Truncate(const std::string& path) {
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
}

void OverwriteStart(const std::string& path) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    const char bytes[16] = {'\x5A', '\x13', '\x7F', '\x00', '\xC4', '\x99', '\x21', '\xEE',
                            '\x08', '\x6B', '\xD0', '\x3C', '\x45', '\xF1', '\x0A', '\x77'};
    file.write(bytes, sizeof bytes);
}

class MapRendererDamagedTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        m_folder = m_tree / "sample";
        std::filesystem::create_directories(m_folder);
        mapfixture::BuildSampleMap(m_folder + "/", *m_cache);
        m_cache.reset();
    }

    // Opens the folder and draws it, the whole sample map in view.
    void Draw() {
        m_renderer.GetRenderConfiguration()->SetTotalRect(
            {kOriginX - 25400, kOriginY + 74600, kOriginX + 74600, kOriginY - 25400});
        ASSERT_EQ(
            m_renderer.Initialize(std::u16string(m_folder.begin(), m_folder.end()), &m_manager), 0);
        ASSERT_EQ(m_renderer.SetSection({0, 0, kWidth, kHeight}), 0);
        const auto [px, py] = mapfixture::SampleMapNodePosition('u');
        const auto [ax, ay] = mapfixture::SampleMapNodePosition('a');
        m_renderer.SetScaleFactor(3.0);
        m_renderer.SetCenter((ax + px) / 2, (ay + py) / 2);
        ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    }

    // Keeps the drawing, top row first, as the test's artefact: in the folder the setting
    // CARTAVION_TEST_ARTEFACTS names, else in <temporary folder>/cartavion-artefacts.
    void Keep(const std::string& name) {
        RasterEngine* raster = m_renderer.GetGraphicEngineManager()->GetRasterEngine();
        ASSERT_TRUE(raster != nullptr && raster->Pixels() != nullptr);
        std::vector<uint32_t> rows;
        for (int32_t y = raster->Height() - 1; y >= 0; --y) {
            const uint32_t* row = raster->Pixels() + static_cast<size_t>(y) * raster->Width();
            rows.insert(rows.end(), row, row + raster->Width());
        }
        const std::optional<std::string> setting =
            platform::base::ReadSetting("CARTAVION_TEST_ARTEFACTS");
        const std::filesystem::path folder =
            setting ? std::filesystem::path(*setting)
                    : std::filesystem::temp_directory_path() / "cartavion-artefacts";
        std::filesystem::create_directories(folder);
        EXPECT_TRUE(fixtures::DefaultPngWriter().Write((folder / name).string(), raster->Width(),
                                                       raster->Height(), rows));
    }

    // The drawn pixels other than the background within 24 pixels of a node of the sketch.
    int DrawnNear(char node) {
        const auto [x, y] = mapfixture::SampleMapNodePosition(node);
        POINT map{x, y};
        POINT pixel{};
        m_renderer.GetGraphicEngineManager()->TransformPoints(&map, &pixel, 1);
        RasterEngine* raster = m_renderer.GetGraphicEngineManager()->GetRasterEngine();
        if (raster == nullptr || raster->Pixels() == nullptr) {
            return -1;
        }
        int drawn = 0;
        for (LONG row = pixel.y - 24; row <= pixel.y + 24; ++row) {
            for (LONG column = pixel.x - 24; column <= pixel.x + 24; ++column) {
                if (row < 0 || column < 0 || row >= raster->Height() || column >= raster->Width()) {
                    continue;
                }
                const uint32_t p = raster->Pixels()[static_cast<size_t>(row) * raster->Width() +
                                                    static_cast<size_t>(column)];
                drawn += (p & 0xFFFFFFU) != kBackground ? 1 : 0;
            }
        }
        return drawn;
    }

    TempTree m_tree;
    std::string m_folder;
    std::unique_ptr<FileCache> m_cache;
    CDataAccessManager_Impl m_manager;
    CMapRenderer m_renderer;
};

TEST_F(MapRendererDamagedTest, TheIntactSampleMapDrawsBothCountries) {
    Draw();
    Keep("MapRendererIntact.png");
    // Berlin's streets at b, Rødby's at t.
    EXPECT_GT(DrawnNear('b'), 50);
    EXPECT_GT(DrawnNear('t'), 50);
    m_renderer.Uninitialize();
}

TEST_F(MapRendererDamagedTest, ADamagedCountryLeavesTheOtherCountryDrawnAndIsLoggedOnce) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    // Germany's map data cut in half, the first 16 bytes of its buildings overwritten.
    Truncate(m_folder + "/deu.lv1");
    OverwriteStart(m_folder + "/deu.bdg");
    Draw();
    Keep("MapRendererDamaged.png");
    EXPECT_EQ(DrawnNear('b'), 0);
    EXPECT_GT(DrawnNear('t'), 50);
    // Drawn again, and opened again on the same manager: still one line for each file.
    ASSERT_TRUE(m_renderer.RenderMap(false, true, true, 0, 50000));
    m_renderer.Uninitialize();
    Draw();
    EXPECT_GT(DrawnNear('t'), 50);
    m_renderer.Uninitialize();
    const std::string text = ReadWholeFile(m_tree / "log.txt");
    EXPECT_EQ(UrgentLinesWith(text, "deu.lv1"), 1U) << text;
    EXPECT_EQ(UrgentLinesWith(text, "deu.lv1: cannot be read: The file size is less than "
                                    "indicated in FileFrame. Was the file truncated? (-1069)"),
              1U);
    EXPECT_EQ(UrgentLinesWith(text, "deu.bdg"), 1U) << text;
    EXPECT_EQ(UrgentLinesWith(text, "deu.bdg: cannot be read: Eror while reading file frame"), 1U);
    EXPECT_EQ(UrgentLinesWith(text, "dnk."), 0U) << text;
}

TEST_F(MapRendererDamagedTest, AnOverwrittenMapDataFileIsLeftOutLikeATruncatedOne) {
    LogCapture log(m_tree);
    ASSERT_TRUE(log.Active());
    OverwriteStart(m_folder + "/deu.lv1");
    Truncate(m_folder + "/deu.bdg");
    Draw();
    EXPECT_EQ(DrawnNear('b'), 0);
    EXPECT_GT(DrawnNear('t'), 50);
    m_renderer.Uninitialize();
    const std::string text = ReadWholeFile(m_tree / "log.txt");
    EXPECT_EQ(UrgentLinesWith(text, "deu.lv1"), 1U) << text;
    EXPECT_EQ(UrgentLinesWith(text, "deu.lv1: cannot be read: Eror while reading file frame"), 1U);
    EXPECT_EQ(UrgentLinesWith(text, "deu.bdg"), 1U) << text;
    EXPECT_EQ(UrgentLinesWith(text, "deu.bdg: cannot be read: The file size is less"), 1U);
}

} // namespace
