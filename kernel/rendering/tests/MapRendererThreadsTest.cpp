// The map renderer's cancel flag set from another thread while the painting thread builds,
// draws and releases the renderer (run under ThreadSanitizer too).

#include "kernel/rendering/renderer/MapRenderer.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/labels/LabelCollector.h"
#include "kernel/rendering/tests/MapRendererTestAccess.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/SampleMap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

constexpr int32_t kOriginX = mapfixture::kSampleMapOptions.originColumn * mapfixture::kTileUnits;
constexpr int32_t kOriginY = mapfixture::kSampleMapOptions.originRow * mapfixture::kTileUnits;

TEST(MapRendererThreads, CancelFromAnotherThreadWhileTheRendererIsRebuiltAndDrawn) {
    TempTree tree;
    FileCache cache(Wide(tree / "none.ini"));
    std::filesystem::create_directories(tree / "sample");
    mapfixture::BuildSampleMap(tree / "sample/", cache);
    const std::string folder = tree / "sample";
    CDataAccessManager_Impl manager;
    CMapRenderer renderer;
    renderer.GetRenderConfiguration()->SetTotalRect(
        {kOriginX - 25400, kOriginY + 74600, kOriginX + 74600, kOriginY - 25400});

    std::atomic<bool> done{false};
    std::atomic<int> cancels{0};
    std::thread host([&] {
        // The host's thread: the progress callback and the message break set and clear the
        // flag at any moment.
        bool on = false;
        while (!done.load()) {
            on = !on;
            renderer.SetCancel(on);
            cancels.fetch_add(1);
            std::this_thread::yield();
        }
        renderer.SetCancel(false);
    });
    int drawn = 0;
    for (int round = 0; round < 12; ++round) {
        ASSERT_EQ(renderer.Initialize(std::u16string(folder.begin(), folder.end()), &manager), 0);
        ASSERT_EQ(renderer.SetSection({0, 0, 320, 240}), 0);
        renderer.SetScaleFactor(2.0);
        renderer.SetCenter(kOriginX + 22 * mapfixture::kColumnUnits,
                           kOriginY + 4 * mapfixture::kRowUnits);
        renderer.GetRenderConfiguration()->SetChanged(true);
        drawn += renderer.RenderMap(false, true, true, 0, 50000) ? 1 : 0;
        ASSERT_EQ(renderer.Uninitialize(), 0);
    }
    done.store(true);
    host.join();
    EXPECT_EQ(drawn, 12);
    EXPECT_GT(cancels.load(), 0);

    // A cancel set while the renderer is down reaches the renderers and the collector built
    // later: the frame is cut short and draws no labels.
    ASSERT_EQ(renderer.Initialize(std::u16string(folder.begin(), folder.end()), &manager), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 320, 240}), 0);
    renderer.SetCancel(true);
    EXPECT_TRUE(renderer.IsCancelled());
    CMapRendererImpl& impl = ImplOf(renderer);
    for (int32_t i = 0; i < impl.RendererCount(); ++i) {
        EXPECT_TRUE(impl.RendererAt(i)->Cancelled()) << i;
    }
    ASSERT_NE(impl.GetLabelCollector(), nullptr);
    EXPECT_TRUE(impl.GetLabelCollector()->Cancelled());
    renderer.SetCancel(false);
    EXPECT_FALSE(impl.RendererAt(0)->Cancelled());
    renderer.Uninitialize();
}

} // namespace
