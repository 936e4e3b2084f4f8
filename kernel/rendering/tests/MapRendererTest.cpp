/*
 * Runs the map renderer against small maps built in a temporary folder, and checks the picture,
 * the return codes and the calls made on the way. A fixture builds the map and owns the data
 * access manager; a test then initialises a local renderer, sets a section, scale and centre as
 * needed, renders, and uninitialises. Recording subclasses of layer, base renderer and
 * implementation are put in to see which bands, bodies and smoothing a frame used, and ImplOf
 * opens the state behind the facade. A few tests need no map and call a layer, the ordering pass
 * or the band splitter directly.
 */
#include "kernel/rendering/renderer/MapRenderer.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/rendering/configuration/PolygonConfiguration.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"
#include "kernel/rendering/renderer/LevelCollection.h"
#include "kernel/rendering/renderer/MapLevelRenderer.h"
#include "kernel/rendering/tests/IniText.h"
#include "kernel/rendering/tests/MapRendererTestAccess.h"
#include "platform/base/Utf.h"
#include "platform/sync/Clock.h"
#include "testing/DataAccessTestSupport.h"
#include "testing/GdiTestSupport.h"
#include "testing/builders/MapFixtureBuilder.h"
#include "testing/builders/MapSketch.h"
#include "testing/builders/SampleMap.h"
#include "testing/builders/TwoLevelMap.h"
#include "testing/writers/BmpWriter.h"
#include "testing/writers/BuildingFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// One street between two nodes in a single country, so the build yields one country entry. SetUp
// insists on that count, and Folder copies the level file of entry 0.
constexpr char kSmallMap[] = R"(map:
  a----b
ways:
  ab "Hauptstraße" class=local
countries:
  49 "Germany" deu columns=0-39
)";

// Widens byte by byte without decoding, so the result is right for ASCII text alone; a UTF-8
// letter of two bytes would become two separate units. It is used for folder and file paths.
std::u16string U16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// A layer that records its calls.
class RecordingLayer final : public CLayer {
public:
    // The priorities go into the member inherited from CLayer. They are the boundaries the layer
    // contributes to the configuration's priority table when it is added to a renderer; an empty
    // list contributes none of its own.
    RecordingLayer(std::string name, CRenderConfiguration* config, std::vector<int32_t> priorities)
        : CLayer(std::move(name), config) {
        m_priorities = std::move(priorities);
    }
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    // With refuse set, the base is not asked at all, so its own bookkeeping for the pass does not
    // start. Otherwise the base decides, and its refusal is logged as "refused" in the same way,
    // which is how the quick pass tests notice a skipped layer.
    bool BeginDraw(int32_t lower, int32_t upper) override {
        const bool answer = refuse ? false : CLayer::BeginDraw(lower, upper);
        calls.push_back(answer ? "begin" : "refused");
        return answer;
    }
    // Logs the band in the text, for example "draw 0-20". Tests that care just whether anything
    // was drawn compare the prefix "draw".
    void Draw(GeoResultList& /*handles*/, int32_t lower, int32_t upper, bool /*final*/) override {
        calls.push_back("draw " + std::to_string(lower) + "-" + std::to_string(upper));
    }
    // The base has to run, since LastDuration is read after this call and measures the time from
    // BeginDraw to here.
    void EndDraw() override {
        CLayer::EndDraw();
        calls.push_back("end");
    }
    // Set by a test before rendering to make the layer turn down every band.
    bool refuse = false;
    std::vector<std::string> calls;
};

// Looks a boundary up in the priority table and returns how many registrations it has. A key that
// is not in the table gives 0, so a removed boundary and one that never existed look alike.
int32_t CountOf(const CRenderConfiguration& config, int32_t key) {
    for (const auto& [k, count] : config.GetPriorityBounds()) {
        if (k == key) {
            return count;
        }
    }
    return 0;
}

// GoogleTest makes a new fixture object for each test, so no map, cache or manager state passes
// from one to the next. The renderers are locals of the test bodies and are destroyed before the
// manager they were given.
class MapRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cache has to exist before the map is built, because BuildMap takes it by reference.
        m_cache = std::make_unique<FileCache>(Wide(m_tree / "none.ini"));
        std::filesystem::create_directories(m_tree / "map");
        m_built =
            mapfixture::BuildMap(mapfixture::ParseSketch(kSmallMap), m_tree / "map/", *m_cache);
        // A fatal failure in SetUp keeps the test body from running, so Folder can index
        // countries[0] without checking again.
        ASSERT_EQ(m_built.countries.size(), 1U);
    }
    // A folder holding copies of the small map's level file under the given names.
    std::string Folder(const std::string& name, const std::vector<std::string>& files) {
        // Gives a test a folder with chosen file names. As the content is the same under each
        // name, any difference in how the renderer treats two files comes from the name and its
        // extension.
        const std::string folder = m_tree / name;
        std::filesystem::create_directories(folder);
        for (const std::string& file : files) {
            // Without options copy_file throws when the target exists, so a name may occur once in
            // the list and a folder name can serve one such call per test.
            std::filesystem::copy_file(m_built.countries[0].lv1, folder + "/" + file);
        }
        return folder;
    }
    // Returns the renderer's result code, 0 for success. The tests assert on it because nearly
    // everything after it depends on a loaded map.
    int32_t Init(CMapRenderer& renderer, const std::string& folder) {
        return renderer.Initialize(U16(folder), &m_manager);
    }

    // Members are destroyed in reverse order, so the temporary tree goes last, after the cache and
    // the manager that work on files in it.
    TempTree m_tree;
    std::unique_ptr<FileCache> m_cache;
    mapfixture::BuiltMap m_built;
    CDataAccessManager_Impl m_manager;
};

// Walks the layer stack through adding, a name clash, removal and uninitialising, and compares the
// priority table at each stage.
TEST_F(MapRendererTest, LayerStackIdsNamesAndPriorities) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    CMapRendererImpl& impl = ImplOf(renderer);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    const char* names[] = {"town", "street", "backgrounds", "trace", "heights", "sea"};
    // Layer ids start at 1 while the array starts at 0, hence names[id - 1]: id 4 is "trace".
    for (int32_t id = 1; id <= 6; ++id) {
        ASSERT_NE(impl.GetLayerAdmin()->FindById(id), nullptr);
        EXPECT_EQ(impl.GetLayerAdmin()->FindById(id)->GetName(), names[id - 1]);
    }
    EXPECT_EQ(impl.GetTownLayer()->GetOption(0), 1);
    // Boundaries of the built-in layers, present once each after initialising. The one at 525 is
    // checked again at the end, when uninitialising must have taken it out.
    EXPECT_EQ(CountOf(config, 525), 1);
    EXPECT_EQ(CountOf(config, 25000), 1);

    // The same priority twice counts twice, so the table shows 2 for key 300 and one removal has
    // to take both counts away.
    RecordingLayer extra("extra", &config, {300, 300});
    EXPECT_EQ(renderer.AddLayer(&extra), 7);
    EXPECT_EQ(CountOf(config, 300), 2);
    const auto before = config.GetPriorityBounds();
    // The name "trace" already belongs to layer 4. AddLayer answers 0, which is no valid id, and
    // must not leave priority 42 behind, so the whole table is compared with the copy taken
    // before.
    RecordingLayer trace("trace", &config, {42});
    EXPECT_EQ(renderer.AddLayer(&trace), 0);
    EXPECT_EQ(config.GetPriorityBounds(), before);
    EXPECT_TRUE(renderer.RemoveLayer(7));
    EXPECT_EQ(CountOf(config, 300), 0);
    // The second removal of the same id finds nothing and reports false.
    EXPECT_FALSE(renderer.RemoveLayer(7));
    // Ids are not handed out again: 7 is free by now, yet the layer gets 8. A client holding an
    // old id therefore cannot hit a newer layer with it.
    EXPECT_EQ(renderer.AddLayer(&extra), 8);
    EXPECT_TRUE(renderer.RemoveLayer(8));
    EXPECT_EQ(renderer.Uninitialize(), 0);
    EXPECT_EQ(CountOf(config, 525), 0);
}

// Times two layers with a controlled clock, one exactly at the limit and one a millisecond above
// it, then asks both to draw in a quick pass.
TEST(LayerTest, QuickPassSkipsLayersSlowerThanTwentyMilliseconds) {
    platform::sync::TestClock clock(1000);
    CRenderConfiguration config;
    RecordingLayer exact("exact", &config, {});
    RecordingLayer slow("slow", &config, {});
    // Advancing the clock between BeginDraw and EndDraw makes the layers appear to take 20 and 21
    // ms. The quick pass is not yet on, so both are accepted here.
    for (auto [layer, ms] : {std::pair{&exact, 20}, std::pair{&slow, 21}}) {
        ASSERT_TRUE(layer->BeginDraw(0, 1));
        clock.Advance(static_cast<uint64_t>(ms));
        layer->EndDraw();
        EXPECT_EQ(layer->LastDuration(), static_cast<uint32_t>(ms));
    }
    // The first argument switches the quick pass on, as the next line confirms.
    config.SetViewport(true, {0, 0, 100, 100}, 10);
    ASSERT_TRUE(config.GetQuickPass());
    EXPECT_TRUE(exact.BeginDraw(0, 1));
    // 21 ms is above the limit and is refused, while 20 ms still passed: the limit itself belongs
    // to the fast side.
    EXPECT_FALSE(slow.BeginDraw(0, 1));
    // Outside the quick pass the duration does not matter. Nothing has timed the slow layer anew
    // in between, and it is accepted all the same.
    config.SetViewport(false, {0, 0, 100, 100}, 10);
    EXPECT_TRUE(slow.BeginDraw(0, 1));
}

// The layer turns down every band, so its log may hold refusals followed by a single closing "end"
// and no "draw" entry.
TEST_F(MapRendererTest, RefusedLayerIsNotDrawnButEndsTheFrame) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    RecordingLayer refused("refused", renderer.GetRenderConfiguration(), {});
    refused.refuse = true;
    ASSERT_NE(renderer.AddLayer(&refused), 0);
    EXPECT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    ASSERT_FALSE(refused.calls.empty());
    // Visits all entries but the last. Writing i + 1 < size() avoids size() - 1, which would wrap
    // to a huge number for an empty log.
    for (size_t i = 0; i + 1 < refused.calls.size(); ++i) {
        EXPECT_EQ(refused.calls[i], "refused");
    }
    // EndDraw comes once for the frame even when no band was accepted, so a layer cannot take it
    // as proof that its BeginDraw succeeded.
    EXPECT_EQ(refused.calls.back(), "end");
    renderer.Uninitialize();
}

// A layer's duration is measured by a frame that drew it: neither the inset's nested frame
// (which ends no layer) nor a frame served from the frame cache times it, so a quick frame
// 100 ms after a whole one still draws a layer that drew fast.
TEST_F(MapRendererTest, AQuickFrameDrawsALayerThatTheLastDrawnFrameFoundFast) {
    // The three cases run the same sequence: a whole frame, a pause of 100 ms, then a quick frame.
    struct Case {
        const char* name;
        bool overview;
        bool frameCache;
    };
    for (const Case& c : {Case{"plain", false, false}, Case{"inset on", true, false},
                          Case{"reused frames", false, true}}) {
        SCOPED_TRACE(c.name);
        // A new clock per case, starting at 1000. It moves only when the test advances it, so
        // drawing itself takes 0 ms.
        platform::sync::TestClock clock(1000);
        CMapRenderer renderer;
        ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
        ASSERT_EQ(renderer.SetSection({0, 0, 300, 200}), 0);
        RecordingLayer timed("timed", renderer.GetRenderConfiguration(), {});
        const int32_t id = renderer.AddLayer(&timed);
        ASSERT_NE(id, 0);
        renderer.SetOverview(c.overview);
        renderer.SetFrameCache(c.frameCache);
        ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
        // The frame ends the layer once; the inset drew no layer and ends none.
        EXPECT_EQ(std::count(timed.calls.begin(), timed.calls.end(), "end"), 1);
        if (c.frameCache) {
            // The next two whole frames are served from the cache, the second after a pause.
            ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
            clock.Advance(100);
            ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
            // Of the three whole frames so far the first was drawn and the other two were reused.
            EXPECT_EQ(ImplOf(renderer).ReusedFrames(), 2);
        } else {
            clock.Advance(100);
        }
        // The 100 ms passed after the layer had ended. Had the pause been counted, the duration
        // would be 100, above the 20 ms limit, and the quick frame below would skip the layer.
        EXPECT_EQ(timed.LastDuration(), 0U);
        // Drops the log of the whole frames, so the checks below see the quick frame alone.
        timed.calls.clear();
        ASSERT_TRUE(renderer.RenderMap(true, true, true, 0, 50000));
        ASSERT_FALSE(timed.calls.empty());
        EXPECT_EQ(timed.calls.front(), "begin");
        EXPECT_EQ(std::count(timed.calls.begin(), timed.calls.end(), "refused"), 0);
        // rfind with start position 0 can match only at the beginning, which makes it a test for
        // the prefix "draw".
        EXPECT_TRUE(
            std::any_of(timed.calls.begin(), timed.calls.end(),
                        [](const std::string& call) { return call.rfind("draw", 0) == 0; }));
        // Compares two truth values: insets were drawn exactly in the case that switched the
        // overview on.
        EXPECT_EQ(ImplOf(renderer).InsetsDrawn() > 0, c.overview);
        // The layer is a local declared after the renderer and is destroyed first, so it is taken
        // out of the stack before the scope ends.
        renderer.RemoveLayer(id);
        renderer.Uninitialize();
    }
}

// Puts a bitmap of one colour into the collection, lays a trace whose first point is inside the
// view, and reads the raster at that point to see whether the bitmap was painted there.
TEST_F(MapRendererTest, ATraceNamingABitmapOfTheCollectionShowsIt) {
    CMapRenderer renderer;
    // A total rectangle around the map keeps the view on it.
    renderer.GetRenderConfiguration()->SetTotalRect(
        {100 * 254 - 5000, 100 * 254 + 5000, 100 * 254 + 5000, 100 * 254 - 5000});
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 400, 300}), 0);
    renderer.SetScaleFactor(1.0);
    renderer.SetCenter(100 * 254 + 100, 100 * 254 + 10);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    constexpr uint32_t kMark = 0x20E020; // the same in either byte order
    const std::string file = m_tree / "mark.bmp";
    // All 64 pixels have the same colour, so the check does not depend on which part of the bitmap
    // lands on the point.
    ASSERT_TRUE(fixtures::WriteBmpFile(file, 8, 8, std::vector<uint32_t>(64, kMark), 24));
    const std::u16string path = U16(file);
    // The entry holds a bare pointer into path, so path has to stay alive and unchanged while the
    // entry is used. It also serves as the full-path case below.
    const BitmapEntry entry{path.c_str(), nullptr};
    ASSERT_EQ(config.GetBitmapCollection()->AddBitmap(&entry), 0);
    // The ends lie 40 units left and right of the view's centre at x = 25500, on the same y, so
    // both points fall well inside the section.
    const POINT points[] = {{100 * 254 + 60, 100 * 254 + 10}, {100 * 254 + 140, 100 * 254 + 10}};
    struct Case {
        const char16_t* name;
        bool shown;
    };
    // A bitmap is found by its bare file name as well as by the full path it was added with. An
    // unknown name and a null name are accepted too, but the mark must not appear.
    for (const Case& c : {Case{u"mark.bmp", true}, Case{path.c_str(), true},
                          Case{u"other.bmp", false}, Case{nullptr, false}}) {
        SCOPED_TRACE(c.name == nullptr ? std::string("null") : platform::base::Utf16ToUtf8(c.name));
        const int32_t id = renderer.AddTrace(points, 2, 0x0000FF, 0, 3, 500, 0, c.name);
        // AddTrace reports failure with INT_MAX, not with 0 as AddLayer does.
        ASSERT_NE(id, INT_MAX);
        ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
        POINT pixel{};
        // The pixel is taken from the engine after rendering, so it uses the same transformation
        // as the frame that was just drawn.
        renderer.GetGraphicEngineManager()->TransformPoints(&points[0], &pixel, 1);
        RasterEngine* raster = renderer.GetGraphicEngineManager()->GetRasterEngine();
        ASSERT_NE(raster, nullptr);
        // Guards the raw index below: a point outside the section would read past the pixel
        // buffer.
        ASSERT_TRUE(pixel.x >= 0 && pixel.x < raster->Width() && pixel.y >= 0 &&
                    pixel.y < raster->Height());
        // The top byte is masked off because the mark is defined by its lower 24 bits.
        const uint32_t at =
            raster->Pixels()[static_cast<size_t>(pixel.y) * raster->Width() + pixel.x] & 0xFFFFFF;
        // The unshown cases require just that the pixel is not the mark; which colour the trace
        // line leaves there is not checked.
        EXPECT_EQ(at == kMark, c.shown);
        // Without this the bitmap of an earlier case would still be drawn in the next frame and
        // make the negative cases fail.
        renderer.RemoveTrace(id);
    }
    renderer.Uninitialize();
}

// Follows the priority table while traces come and go, then calls the trace layer's Draw directly
// with neighbouring bands.
TEST_F(MapRendererTest, TracesRegisterTheirBandAndDrawOnlyInIt) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    const POINT points[] = {{100 * 254 + 10, 100 * 254 + 10}, {100 * 254 + 200, 100 * 254 + 10}};
    // A trace without points is refused and registers no boundary.
    EXPECT_EQ(renderer.AddTrace(points, 0, 255, 0, 3, 500, 0, nullptr), INT_MAX);
    EXPECT_EQ(CountOf(config, 499), 0);
    // Priority 500 registers 499 as well as 500. The two boundaries cut out a band of their own,
    // 499 to 500, for the traces of that priority.
    const int32_t a = renderer.AddTrace(points, 2, 255, 0, 3, 500, 0, nullptr);
    // Same priority again, so both counts rise to 2. The negative width selects a pen that follows
    // the street width.
    int32_t b = renderer.AddTrace(points, 2, 255, 0, -3, 500, 0, nullptr);
    EXPECT_EQ(CountOf(config, 499), 2);
    EXPECT_EQ(CountOf(config, 500), 2);

    // An unknown id leaves the table, its 0 boundary included, as it is.
    const auto before = config.GetPriorityBounds();
    renderer.RemoveTrace(99);
    EXPECT_EQ(config.GetPriorityBounds(), before);
    // Boundary 0 is where the first band starts. An unknown id that was mistaken for priority 0
    // would lower this count.
    EXPECT_EQ(CountOf(config, 0), 1);

    ASSERT_EQ(renderer.SetSection({0, 0, 400, 300}), 0);
    renderer.SetScaleFactor(1.0);
    renderer.SetCenter(100 * 254 + 100, 100 * 254 + 10);
    CTraceLayer* trace = ImplOf(renderer).GetTraceLayer();
    // Draw is called without RenderMap here, so the viewport has to be set by hand.
    config.SetViewport(false, {0, 0, 400, 300}, 1.0);
    // An empty result list is enough, since traces come from the layer's own table and not from
    // the map data.
    GeoResultList none(0, 0);
    // The bands directly below and above leave the traces out; the band that ends at their
    // priority draws both. DrawnCount speaks of the latest Draw call and does not add up.
    trace->Draw(none, 498, 499, false);
    EXPECT_EQ(trace->DrawnCount(), 0);
    trace->Draw(none, 500, 501, false);
    EXPECT_EQ(trace->DrawnCount(), 0);
    trace->Draw(none, 499, 500, false);
    EXPECT_EQ(trace->DrawnCount(), 2);
    // Width -3 adds the current street width of width type 1.
    EXPECT_EQ(trace->LastPenWidth(), 3 + config.GetCurrentStreetWidth(1));
    renderer.RemoveTrace(b);
    // With b gone the last trace drawn is a, whose positive width 3 is used as it is.
    trace->Draw(none, 499, 500, false);
    EXPECT_EQ(trace->LastPenWidth(), 3);
    // Puts the second trace back, so that 2 is again the count expected for the visible ones.
    b = renderer.AddTrace(points, 2, 255, 0, -3, 500, 0, nullptr);
    // A trace beyond the view, even widened by half its width, is left out.
    const POINT far[] = {{points[0].x + 5000, points[0].y}, {points[1].x + 5000, points[1].y}};
    const int32_t c = renderer.AddTrace(far, 2, 255, 0, 40, 500, 0, nullptr);
    trace->Draw(none, 499, 500, false);
    // The far trace is registered like the others but is not counted as drawn, so this still shows
    // the two near ones.
    EXPECT_EQ(trace->DrawnCount(), 2);
    renderer.RemoveTrace(c);

    // The traces share their boundaries, so removing one lowers the counts to 1 and the band
    // stays; it disappears with the last trace of that priority.
    renderer.RemoveTrace(a);
    EXPECT_EQ(CountOf(config, 499), 1);
    EXPECT_EQ(CountOf(config, 500), 1);
    renderer.RemoveTrace(b);
    EXPECT_EQ(CountOf(config, 499), 0);
    EXPECT_EQ(CountOf(config, 500), 0);
    renderer.Uninitialize();
}

// Sends one renderer object through failed and successful starts in turn, to show that a failure
// leaves it able to start again.
TEST_F(MapRendererTest, InitialiseFailuresAndRepeats) {
    CMapRenderer renderer;
    {
        // The inner block ends the log capture before the later, unrelated starts are made.
        LogCapture log(m_tree);
        ASSERT_TRUE(log.Active());
        EXPECT_EQ(renderer.Initialize(u"", &m_manager), CMapRendererImpl::kEmptyPath);
        EXPECT_TRUE(log.Contains("CMapRendererImpl::Initialize path name  is empty"));
    }
    EXPECT_FALSE(renderer.IsInitialized());
    // The failed start left nothing to undo, so uninitialising reports that the renderer was not
    // initialised.
    EXPECT_EQ(renderer.Uninitialize(), CMapRendererImpl::kNotInitialized);
    // Files with the extensions lv8 and lv0 are not taken as map levels, although their content is
    // a valid level file. With no renderer made the folder counts as having no map data.
    EXPECT_EQ(Init(renderer, Folder("none", {"deu.lv8", "deu.lv0"})), CMapRendererImpl::kNoMapData);
    EXPECT_EQ(ImplOf(renderer).RendererCount(), 0);
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    EXPECT_EQ(ImplOf(renderer).RendererCount(), 1);
    EXPECT_EQ(renderer.Uninitialize(), 0);
    // The first call succeeds and the second has nothing left to end; a repeated call gives a code
    // and does no harm to the object.
    EXPECT_EQ(renderer.Uninitialize(), CMapRendererImpl::kNotInitialized);
}

// Both files are copies of one street level, so the kinds recognised here come from the names. The
// height level must stand at index 0 although the sea file is listed first; later tests rely on
// that order when they fetch the two by index.
TEST_F(MapRendererTest, SeaAndHeightFilesByNameHeightFirst) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, Folder("kinds", {"m01.lv1", "height.lv2"})), 0);
    CMapRendererImpl& impl = ImplOf(renderer);
    ASSERT_EQ(impl.RendererCount(), 2);
    EXPECT_NE(impl.RendererAt(0)->IsHeightLevel(), 0);
    EXPECT_EQ(impl.LevelMaskAt(0), 4);
    EXPECT_NE(impl.RendererAt(1)->IsSeaLevel(), 0);
    EXPECT_EQ(impl.LevelMaskAt(1), 1);
    renderer.Uninitialize();
}

// Feeds bare renderers to the ordering pass and reads back their order and data set.
TEST(MapRendererOrder, PlainRenderersByOrderThenDataSet) {
    // The order pass on bare renderers: (order, data set) pairs.
    struct Case {
        // The pairs are (order, data set) as added and as expected afterwards; grouped is the
        // value OrderRenderers should return.
        std::vector<std::pair<int32_t, int32_t>> in;
        std::vector<std::pair<int32_t, int32_t>> out;
        bool grouped;
    };
    // In the first row orders 2, 1, 2 are sorted to 1, 2, 2, and the two of order 2 are then put
    // by data set, 3 before 9. In the second row both have order 4, so they keep their places
    // although 9 stands before 5, and the result is false.
    const Case cases[] = {
        {{{2, 9}, {1, 5}, {2, 3}}, {{1, 5}, {2, 3}, {2, 9}}, true},
        {{{4, 9}, {4, 5}}, {{4, 9}, {4, 5}}, false},
    };
    for (const Case& c : cases) {
        CMapRendererImpl impl;
        for (const auto& [order, dataSet] : c.in) {
            auto r = std::make_unique<CMapBaseRenderer>();
            // These two fields are what OrderOf and DataSetOf read for a plain renderer, as the
            // checks below confirm.
            r->m_rank = order;
            r->m_category = dataSet;
            // Adds the renderer without loading a folder and hands its ownership to the
            // implementation.
            MapRendererTestAccess::AddRenderer(impl, std::move(r));
        }
        EXPECT_EQ(impl.OrderRenderers(), c.grouped);
        for (size_t i = 0; i < c.out.size(); ++i) {
            EXPECT_EQ(CMapRendererImpl::OrderOf(*impl.RendererAt(static_cast<int32_t>(i))),
                      c.out[i].first);
            EXPECT_EQ(CMapRendererImpl::DataSetOf(*impl.RendererAt(static_cast<int32_t>(i))),
                      c.out[i].second);
        }
    }
}

// Calls the facade before initialising, then checks clamping, refused sections, the changed flag
// and the segment request counter on a loaded map.
TEST_F(MapRendererTest, FacadeBeforeAndAfterInitialise) {
    CMapRenderer renderer;
    // Before initialising, the calls are allowed but answer neutrally: 0 from the getters and the
    // scale setter, false from RenderMap.
    EXPECT_EQ(renderer.GetScaleFactor(), 0);
    EXPECT_EQ(renderer.GetRotation(), 0);
    EXPECT_EQ(renderer.SetScaleFactor(5), 0);
    EXPECT_FALSE(renderer.RenderMap(false, true, true, 0, 50000));
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    // SetScaleFactor returns the scale it really applied. 0.0001 is raised to the finest allowed
    // resolution, and 1e9 is lowered to the widest scale of the loaded map.
    EXPECT_EQ(renderer.SetScaleFactor(0.0001), config.GetMaxResolution());
    EXPECT_EQ(renderer.SetScaleFactor(1e9), ImplOf(renderer).WidestScaleFactor());
    // The first rectangle has no width. The other two have a side from INT32_MIN to INT32_MAX, a
    // length of 4294967295 that does not fit into 32 signed bits and must be refused, not wrapped
    // to a small or negative size.
    for (const RECT& refused : {RECT{10, 0, 10, 100}, RECT{INT32_MIN, 0, INT32_MAX, 100},
                                RECT{0, INT32_MIN, 100, INT32_MAX}}) {
        EXPECT_EQ(renderer.SetSection(refused), CMapRendererImpl::kEmptySection);
        // The section set earlier stays in force after a refusal.
        EXPECT_EQ(renderer.GetSection().right, 200);
    }

    double centre[2] = {0, 0};
    renderer.GetCenter(centre);
    // Clears the flag so that the following calls can be seen to set it or leave it alone.
    config.SetChanged(false);
    // Setting the centre it already has is no change, so no redraw is asked for.
    renderer.SetCenter(centre[0], centre[1]);
    EXPECT_FALSE(config.IsChanged());
    renderer.MoveCenter({0, 0}, {10, 10});
    EXPECT_FALSE(config.IsChanged());
    // A shift of one map unit is enough to mark the configuration changed.
    renderer.SetCenter(centre[0] + 1, centre[1]);
    EXPECT_TRUE(config.IsChanged());

    // Without a segment hook CollectSegments sets the request count back to 0; once a hook is
    // installed, the count of 3 survives the same call.
    ImplOf(renderer).Hooks().requestCount = 3;
    renderer.CollectSegments(0, nullptr);
    EXPECT_EQ(ImplOf(renderer).Hooks().requestCount, 0);
    // A lambda without captures converts to the plain function pointer the hook needs. It ignores
    // its arguments, since its presence is what counts.
    renderer.SetSegmentHook1([](void*, const SegmentKey&, POINT, int32_t) {}, nullptr);
    ImplOf(renderer).Hooks().requestCount = 3;
    renderer.CollectSegments(0, nullptr);
    EXPECT_EQ(ImplOf(renderer).Hooks().requestCount, 3);
    renderer.Uninitialize();
}

// The arguments of RenderMap are fast, begin, finish and the range of priorities. The test goes
// through a step of its own, a drawn frame, a reused one, a fast one and again a whole one.
TEST_F(MapRendererTest, RenderProtocolAndFrameCache) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    EXPECT_FALSE(renderer.RenderMap(false, false, true, 65536, 65536));
    // Begin without finish opens a frame that is drawn in steps.
    EXPECT_TRUE(renderer.RenderMap(false, true, false, 0, 0));

    CMapRendererImpl& impl = ImplOf(renderer);
    // The first complete frame has no earlier copy to use, so the reuse counter stays at 0.
    EXPECT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(impl.ReusedFrames(), 0);
    // A reused frame hands the labeler the drawing and the section again, whatever took it
    // in between.
    CGraphicEngineManager* ge = renderer.GetRenderConfiguration()->GetGraphicEngineManager();
    ASSERT_NE(ge->GetLabeler(), nullptr);
    // Points the labeler at no drawing and a tiny area, so that the checks after the reused frame
    // can tell whether it was really set again.
    ge->GetLabeler()->SetDC(nullptr, 0, 0, 1, 1);
    EXPECT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(impl.ReusedFrames(), 1);
    EXPECT_EQ(ge->GetLabeler()->GetDC(), ge->GetHDC());
    EXPECT_EQ(ge->GetLabeler()->GetClipRect().right, 200);
    EXPECT_EQ(ge->GetLabeler()->GetClipRect().bottom, 100);
    // A fast frame keeps the grown work buffers; the next whole frame that is not fast trims
    // them back to their start sizes.
    impl.AreaStore()->Resize(5000);
    // Both buffers now exceed their start sizes, 5000 against 3000 and 500 against 100, so a trim
    // can be noticed.
    impl.Coord2d()->Resize(500);
    EXPECT_TRUE(renderer.RenderMap(true, true, true, 0, 50000));
    EXPECT_EQ(impl.AreaStore()->Capacity(), 5000);
    EXPECT_EQ(impl.Coord2d()->Capacity(), 500);
    EXPECT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    // Still 1: the whole frame after a fast one was drawn and not reused, which is why it had the
    // chance to trim.
    EXPECT_EQ(impl.ReusedFrames(), 1);
    // The first three start sizes are compared exactly; the coordinate buffer just has to be no
    // larger than 100.
    EXPECT_EQ(impl.Segments().capacity(), 25000U);
    EXPECT_EQ(impl.Points().capacity(), 20000U);
    EXPECT_EQ(impl.AreaStore()->Capacity(), 3000);
    EXPECT_LE(impl.Coord2d()->Capacity(), 100);
    renderer.Uninitialize();
}

} // namespace

namespace {

// A renderer without data that takes part in every frame and records its bands.
class BandRecorder final : public CMapBaseRenderer {
public:
    // The recorder joins the bands of a frame without any map file behind it; late and ferry
    // choose which of the special drawing rules apply to it.
    BandRecorder(CRenderConfiguration* config, bool late, bool ferry) : m_late(late) {
        m_config = config;
        m_ferryLevel = ferry ? 1 : 0;
        // A world-wide extent, with top above bottom as on the map. The limits are halved so that
        // their distance, 1073741823 + 1073741824 = 2147483647, still fits into an int32_t.
        m_tileExtent = {INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, INT32_MIN / 2};
        m_extent = {0, 1, 1, 0};
    }
    // This and Prepare answer true without looking at the view, so whether Draw is called depends
    // on the frame's band rules alone.
    bool IntersectsView() const override { return true; }
    bool Prepare(bool, const RECT&, const RECT&, CLevelCollection*, int32_t) override {
        return true;
    }
    bool DrawsLate() const override { return m_late; }
    // Keeps the exact limits it was called with; the tests count the entries and check which
    // priority they enclose.
    void Draw(int32_t lower, int32_t upper) override { bands.emplace_back(lower, upper); }
    std::vector<std::pair<int32_t, int32_t>> bands;

private:
    bool m_late;
};

// An implementation that counts the bodies it runs (each one reads map tiles).
class CountingImpl final : public CMapRendererImpl {
public:
    // Counts before delegating, so a body that fails is counted too. A frame served from the cache
    // does not come through here, which makes the counter show real drawing.
    bool RenderBody(bool fast, bool begin, bool finish, uint32_t from, uint32_t to,
                    bool inset) override {
        ++bodies;
        return CMapRendererImpl::RenderBody(fast, begin, finish, from, to, inset);
    }
    int32_t bodies = 0;
};

// Renders five frames and compares the running number of bodies after each.
TEST_F(MapRendererTest, CachedFrameIsServedWithoutReadingAndNotAfterAFastOne) {
    auto owned = std::make_unique<CountingImpl>();
    // The raw pointer is taken before ownership moves into the renderer, and is valid for as long
    // as the renderer keeps the implementation.
    CountingImpl* impl = owned.get();
    CMapRenderer renderer(std::move(owned));
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    const bool fast[] = {false, false, true, false, false};
    // Running totals: the first frame draws (1), the second is reused (1), the fast one draws (2),
    // the whole one after it finds no copy and draws (3), and the last is reused (3).
    const int32_t bodies[] = {1, 1, 2, 3, 3};
    for (size_t i = 0; i < std::size(fast); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(renderer.RenderMap(fast[i], true, true, 0, 50000));
        EXPECT_EQ(impl->bodies, bodies[i]);
    }
    renderer.Uninitialize();
}

// A fast frame keeps no copy of itself, nor does a frame drawn in steps, which holds what the
// caller drew between them: the next whole frame after either is drawn anew.
TEST_F(MapRendererTest, FramesDrawnFastOrInStepsAreNotKeptForTheCache) {
    auto owned = std::make_unique<CountingImpl>();
    CountingImpl* impl = owned.get();
    CMapRenderer renderer(std::move(owned));
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    CGraphicEngineManager& ge = *renderer.GetGraphicEngineManager();
    ASSERT_TRUE(renderer.RenderMap(true, true, true, 0, 50000));
    // A fast frame leaves no snapshot behind, while the whole frame after it does. Both had to be
    // drawn, which gives two bodies.
    EXPECT_FALSE(ge.HasSnapshot());
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_TRUE(ge.HasSnapshot());
    EXPECT_EQ(impl->bodies, 2);

    RasterEngine* raster = ge.GetRasterEngine();
    ASSERT_NE(raster, nullptr);
    ASSERT_NE(raster->Pixels(), nullptr);
    // With a width of 200 this is 200 * 50 + 100 = 10100, a pixel in the middle of the section.
    const size_t at = (static_cast<size_t>(raster->Width()) * 50) + 100;
    // The value of the undisturbed frame, kept for comparison at the end.
    const uint32_t drawn = raster->Pixels()[at];
    ASSERT_TRUE(renderer.RenderMap(false, true, false, 0, 0));
    raster->Pixels()[at] = drawn ^ 0x00FFFFFFu; // the caller's own layer between the steps
    ASSERT_TRUE(renderer.RenderMap(false, false, true, 0, 50000));
    EXPECT_FALSE(ge.HasSnapshot());
    // Each of the two steps ran a body of its own, so the total goes from 2 to 4.
    EXPECT_EQ(impl->bodies, 4);

    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(impl->bodies, 5);
    // The pixel has its drawn value again. Had the stepped frame been kept and reused, the
    // inverted colour written between the steps would still be there.
    EXPECT_EQ(raster->Pixels()[at], drawn);
    renderer.Uninitialize();
}

// A late renderer is to be called once per whole frame, in the band that contains priority 80, and
// not at all in a step that lies above it.
TEST_F(MapRendererTest, LateRenderersDrawOnceInTheAreaBandWithoutAreas) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    auto late = std::make_unique<BandRecorder>(&config, true, false);
    BandRecorder* recorder = late.get();
    MapRendererTestAccess::AddRenderer(ImplOf(renderer), std::move(late));
    // The folder holds no building files, so the flag is off after initialising and is switched on
    // by hand.
    config.SetHasBuildings(true);
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    ASSERT_EQ(recorder->bands.size(), 1U);
    // Together these say that 80 lies above the lower limit and not above the upper one, so a band
    // from 20 to 80 would pass and one from 80 to 149 would not.
    EXPECT_LT(recorder->bands[0].first, 80);
    EXPECT_GE(recorder->bands[0].second, 80);
    recorder->bands.clear();
    // Opens a frame in steps and draws the range 100 to 400. Priority 80 is outside it, so the
    // recorder must stay empty.
    ASSERT_TRUE(renderer.RenderMap(false, true, false, 0, 0));
    ASSERT_TRUE(renderer.RenderMap(false, false, false, 100, 400));
    EXPECT_TRUE(recorder->bands.empty());
    renderer.Uninitialize();
}

// Renders the same recorder with no ferry threshold, at the threshold and above it.
TEST_F(MapRendererTest, FerryRendererDrawsInTheStreetBandAtFerryScales) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    auto ferry = std::make_unique<BandRecorder>(&config, false, true);
    BandRecorder* recorder = ferry.get();
    MapRendererTestAccess::AddRenderer(ImplOf(renderer), std::move(ferry));
    // The international ferry threshold is 0 by default: no scale shows ferries.
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_TRUE(recorder->bands.empty());
    // Reads the threshold from text in memory. From here on ferries show up to scale 5.
    ASSERT_TRUE(config.ReadConfig(*initext::Document("[config.ferry]\ninternationalline=5\n"), true,
                                  WideString(u"")));
    renderer.SetScaleFactor(5);
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    // Scale 5 equals the threshold and still draws, so the limit is inclusive; scale 6 further
    // down draws nothing.
    ASSERT_EQ(recorder->bands.size(), 1U);
    // The one band has to enclose priority 150, which places the ferries among the streets.
    EXPECT_LE(recorder->bands[0].first, 150);
    EXPECT_GE(recorder->bands[0].second, 150);
    recorder->bands.clear();
    renderer.SetScaleFactor(6);
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_TRUE(recorder->bands.empty());
    renderer.Uninitialize();
}

// A layer that notes the smoothing its bands are drawn with.
class SmoothingProbe final : public CLayer {
public:
    // One priority, 300, is enough to have the layer called in a frame. It keeps its own pointer
    // to the configuration to reach the raster engine while drawing.
    explicit SmoothingProbe(CRenderConfiguration* config)
        : CLayer("smoothing", config), m_config(config) {
        m_priorities = {300};
    }
    const std::vector<int32_t>& GetPriorities() const override { return m_priorities; }
    void Draw(GeoResultList& /*handles*/, int32_t /*lower*/, int32_t /*upper*/,
              bool /*final*/) override {
        RasterEngine* raster = m_config->GetGraphicEngineManager()->GetRasterEngine();
        // Notes the setting of the pass and the state of the engine separately, since one could be
        // switched without the other. An absent raster counts as unsmoothed.
        seen.emplace_back(m_config->GetSmoothActive(),
                          raster != nullptr && raster->Core().AntiAliasing() != 0);
    }
    std::vector<std::pair<bool, bool>> seen; // (pass smoothing, engine smoothing) per band

private:
    CRenderConfiguration* m_config;
};

// Alternates fast and whole frames, so the smoothing has to be switched off, on and off again and
// cannot simply stay at its first value.
TEST_F(MapRendererTest, FastFramesDrawWithoutSmoothing) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 200, 100}), 0);
    SmoothingProbe probe(renderer.GetRenderConfiguration());
    const int32_t probeId = renderer.AddLayer(&probe);
    ASSERT_NE(probeId, 0);
    const struct {
        bool fast;
        bool smooth;
    } cases[] = {{true, false}, {false, true}, {true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fast);
        probe.seen.clear();
        // A frame served from the cache would call no layer and leave the probe empty, so the
        // configuration is marked changed before each frame.
        renderer.GetRenderConfiguration()->SetChanged(true);
        ASSERT_TRUE(renderer.RenderMap(c.fast, true, true, 0, 50000));
        // The loop below would pass without checking anything if no band had been drawn.
        ASSERT_FALSE(probe.seen.empty());
        for (const auto& [pass, engine] : probe.seen) {
            EXPECT_EQ(pass, c.smooth);
            EXPECT_EQ(engine, c.smooth);
        }
    }
    // Without smoothing in the settings no frame is smoothed.
    ASSERT_TRUE(renderer.GetRenderConfiguration()->ReadConfig(
        *initext::Document("[map]\nsmooth=0\n"), true, WideString(u"")));
    probe.seen.clear();
    // The frame before it was a fast one, so this whole frame is drawn and not reused. With
    // smooth=0 it must come out unsmoothed although whole frames were smoothed above.
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    ASSERT_FALSE(probe.seen.empty());
    EXPECT_FALSE(probe.seen.back().first);
    EXPECT_FALSE(probe.seen.back().second);
    renderer.RemoveLayer(probeId);
    renderer.Uninitialize();
}

// A renderer of a given level that takes part in every frame (it supplies the towns) and
// notes its level in a shared log each time it draws.
class LevelRecorder final : public CMapBaseRenderer {
public:
    // The log is held by reference and shared by several recorders, so it must outlive their last
    // Draw. The sequence of levels in it is the order in which the renderers were called.
    LevelRecorder(CRenderConfiguration* config, int32_t level, std::vector<int32_t>& log)
        : m_log(log) {
        m_config = config;
        m_level = level;
        // Same halved limits as in BandRecorder, so that width and height stay within 32 bits.
        m_tileExtent = {INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2, INT32_MIN / 2};
        m_extent = {0, 1, 1, 0};
    }
    bool IntersectsView() const override { return true; }
    bool UpdateTownSource() override { return true; }
    void Draw(int32_t /*lower*/, int32_t /*upper*/) override { m_log.push_back(m_level); }

private:
    std::vector<int32_t>& m_log;
};

// Compares the drawing order of three levels with and without the small overview map.
TEST_F(MapRendererTest, UnderAnInsetTheFrameDrawsItsLevelsCoarsestFirst) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 300, 200}), 0);
    renderer.SetScaleFactor(1);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    std::vector<int32_t> log;
    // The levels are added unsorted on purpose: 1, 3, 2 is neither the rising nor the falling
    // order, so it can be told from a sorted one.
    for (const int32_t level : {1, 3, 2}) {
        MapRendererTestAccess::AddRenderer(ImplOf(renderer),
                                           std::make_unique<LevelRecorder>(&config, level, log));
    }
    // The last three draws are the last band of the frame.
    const auto lastBand = [&log] {
        // Returns an empty list when fewer than three draws were logged, as log.end() - 3 would
        // then point before the start. The comparison fails cleanly in that case.
        return log.size() < 3 ? std::vector<int32_t>{}
                              : std::vector<int32_t>(log.end() - 3, log.end());
    };
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(lastBand(), (std::vector<int32_t>{1, 3, 2})) << "without an inset: as found";
    renderer.SetOverview(true);
    log.clear();
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    EXPECT_EQ(ImplOf(renderer).InsetsDrawn(), 1);
    // With the inset the highest level is drawn first and level 1 last, on top of the others.
    EXPECT_EQ(lastBand(), (std::vector<int32_t>{3, 2, 1}));
    // A band of a layer view outside a whole frame keeps the order.
    log.clear();
    ASSERT_TRUE(renderer.RenderMap(false, true, false, 0, 0));
    ASSERT_TRUE(renderer.RenderMap(false, false, false, 100, 400));
    // Although the overview is still on, a frame drawn in steps goes back to the order in which
    // the renderers were added.
    EXPECT_EQ(lastBand(), (std::vector<int32_t>{1, 3, 2}));
    renderer.Uninitialize();
}

// Two towns of classes 0 and 5 at the ends of a long street, so that a scale can be found at which
// one class is named and the other is not.
constexpr char kTwoTownsMap[] = R"(map:
  a---------------------------b
ways:
  ab "Landstraße" class=local
countries:
  49 "Germany" deu columns=0-39
towns:
  "Großstadt" country=49 class=0 at=a
  "Dorf" country=49 class=5 at=b
)";

// Looks up a town at the village's point at three scales and expects a name from the classes drawn
// there.
TEST_F(MapRendererTest, TownLookupNamesATownOfTheClassesDrawnAtTheScale) {
    std::filesystem::create_directories(m_tree / "towns");
    mapfixture::BuildMap(mapfixture::ParseSketch(kTwoTownsMap), m_tree / "towns/", *m_cache);
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kTwoTownsMap);
    const auto [ax, ay] = mapfixture::GridPosition(sketch, *sketch.FindNode('a'), {});
    const auto [bx, by] = mapfixture::GridPosition(sketch, *sketch.FindNode('b'), {});
    CMapRenderer renderer;
    // A total rectangle around the map keeps the view on it.
    renderer.GetRenderConfiguration()->SetTotalRect({ax - 5000, ay + 5000, bx + 5000, ay - 5000});
    ASSERT_EQ(Init(renderer, m_tree / "towns"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 400, 50}), 0);
    // Class 0 is named below 1000, the others below 2.
    std::string thresholds = "[config.town.namethreshold]\n0=1000\n";
    // Classes 1 to 15 get threshold 2, after the line for class 0. The text handed to the
    // configuration thus has 16 entries.
    for (int k = 1; k < 16; ++k) {
        thresholds += std::to_string(k) + "=2\n";
    }
    ASSERT_TRUE(renderer.GetRenderConfiguration()->ReadConfig(*initext::Document(thresholds), true,
                                                              WideString(u"")));
    const struct {
        double scale;
        const char* name; // at the village's point
    } cases[] = {{1.0, "Dorf"}, {1.9, "Dorf"}, {3.0, "Großstadt"}};
    // 1.0 and 1.9 lie below 2, so the village itself is named. 3.0 is above 2 but below 1000, so
    // the village is left out and the city is found from the same point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        // The returned scale equals the requested one, which proves that it was not clamped and
        // that the thresholds are compared with the intended number.
        ASSERT_EQ(renderer.SetScaleFactor(c.scale), c.scale);
        renderer.SetCenter((ax + bx) / 2 + 60, ay);
        ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
        POINT map{bx, by};
        POINT pixel{};
        renderer.GetGraphicEngineManager()->TransformPoints(&map, &pixel, 1);
        std::string name;
        int16_t townClass = -1;
        // A result of 0 or more means that a town was found.
        EXPECT_GE(renderer.FindTownAt(pixel, name, &townClass, 1), 0);
        EXPECT_EQ(name, c.name);
    }
    renderer.Uninitialize();
}

// Two parallel streets of different classes, near enough to each other that a click on one can
// also find the other.
constexpr char kTwoStreetsMap[] = R"(map:
  a---------------------------b
  c---------------------------d
ways:
  ab "Nordautobahn" class=motorway
  cd "Gartenweg" class=residential
countries:
  49 "Germany" deu columns=0-39
)";

// Clicks on the residential street at five scales and expects the street that is both drawn there
// and nearest.
TEST_F(MapRendererTest, StreetLookupNamesAStreetOfTheClassesDrawnAtTheScale) {
    std::filesystem::create_directories(m_tree / "streets");
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kTwoStreetsMap);
    mapfixture::BuildMap(sketch, m_tree / "streets/", *m_cache);
    const auto [cx, cy] = mapfixture::GridPosition(sketch, *sketch.FindNode('c'), {});
    const auto [dx, dy] = mapfixture::GridPosition(sketch, *sketch.FindNode('d'), {});
    CMapRenderer renderer;
    renderer.GetRenderConfiguration()->SetTotalRect(
        {cx - 50000, cy + 50000, dx + 50000, cy - 50000});
    ASSERT_EQ(Init(renderer, m_tree / "streets"), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 400, 200}), 0);
    // Streets of name type 1 (the motorway, category 1) are drawn below 1.1, the others (the
    // residential street: name type 6, category 5) below 0.5; nothing is looked up from 1.2 on.
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    // Entry 0 holds the limit for the lookup as a whole; the entries from 1 on belong to the name
    // types.
    config.SetStreetThreshold(0, 1.2);
    config.SetStreetThreshold(1, 1.1);
    for (int32_t type = 2; type < CRenderConfiguration::kNameTypes; ++type) {
        config.SetStreetThreshold(type, 0.5);
    }
    // The click is on the residential street, 32 units south of the motorway.
    const struct {
        double scale;
        const char* name; // empty: no lookup at this scale
    } cases[] = {{0.2, "Gartenweg"},
                 {0.45, "Gartenweg"},
                 {0.5, "Nordautobahn"},
                 {1.0, "Nordautobahn"},
                 {1.2, ""}};
    // At 0.45 both streets are drawn and the one under the click wins. 0.5 is not below 0.5, so
    // the residential street drops out and the motorway is found; 1.0 is still below 1.1. At 1.2
    // the lookup as a whole ends.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ASSERT_EQ(renderer.SetScaleFactor(c.scale), c.scale);
        renderer.SetCenter((cx + dx) / 2, cy);
        ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
        // The middle of the lower street, which is also the centre of the view.
        POINT map{(cx + dx) / 2, cy};
        POINT pixel{};
        renderer.GetGraphicEngineManager()->TransformPoints(&map, &pixel, 1);
        std::string name;
        const int32_t distance = renderer.FindStreetAt(pixel, name, 1);
        if (*c.name == '\0') {
            // -1 is the answer when nothing is found, and the name stays empty. A hit gives a
            // distance of 0 or more.
            EXPECT_EQ(distance, -1);
            EXPECT_TRUE(name.empty());
        } else {
            EXPECT_GE(distance, 0);
            EXPECT_EQ(name, c.name);
        }
    }
    renderer.Uninitialize();
}

// The pixel (x, y) of the engines (rows counted upwards) as a device context shows it.
COLORREF DevicePixel(gdi_test::Canvas& canvas, int32_t height, int32_t x, int32_t y) {
    // GetPixel counts rows from the top. With a height of 100, engine row 3 is device row 100 - 1
    // - 3 = 96.
    return GetPixel(canvas.Dc(), x, height - 1 - y);
}

// First checks when a background colour takes effect, then compares the drawn map pixel by pixel
// with its copy on a device, once per engine mode.
TEST_F(MapRendererTest, TheSectionTakesTheBackgroundColourAndTheDrawingCopiesToADevice) {
    constexpr int32_t kW = 200;
    constexpr int32_t kH = 100;
    const mapfixture::Sketch sketch = mapfixture::ParseSketch(kSmallMap);
    const auto [ax, ay] = mapfixture::GridPosition(sketch, *sketch.FindNode('a'), {});
    const auto [bx, by] = mapfixture::GridPosition(sketch, *sketch.FindNode('b'), {});
    CMapRenderer renderer;
    renderer.GetRenderConfiguration()->SetTotalRect({ax - 5000, ay + 5000, bx + 5000, ay - 5000});
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    CGraphicEngineManager& ge = *renderer.GetGraphicEngineManager();
    // Each section clears in the background colour the configuration holds at that moment.
    for (const COLORREF background : {RGB(10, 200, 30), RGB(250, 240, 5)}) {
        // Changing the colour alone is not enough; it is SetSection that passes it on to the
        // engines, and Clear then fills with it.
        config.SetBackgroundColor(background);
        ASSERT_EQ(renderer.SetSection({0, 0, kW, kH}), 0);
        ge.Clear();
        gdi_test::Canvas device(kW, kH);
        const HDC dc = device.Dc();
        renderer.CopyToDevice(&dc);
        // Two opposite corners are read, to see that the whole section was filled and not just a
        // part.
        EXPECT_EQ(DevicePixel(device, kH, 3, 3), background);
        EXPECT_EQ(DevicePixel(device, kH, kW - 3, kH - 3), background);
    }
    // A refused section applies nothing.
    config.SetBackgroundColor(RGB(1, 2, 3));
    EXPECT_EQ(renderer.SetSection({5, 0, 5, 10}), CMapRendererImpl::kEmptySection);
    // The colour (1, 2, 3) is set in the configuration but the refused section did not apply it,
    // so clearing still gives the colour of the last accepted section.
    ge.Clear();
    gdi_test::Canvas refused(kW, kH);
    const HDC refusedDc = refused.Dc();
    renderer.CopyToDevice(&refusedDc);
    EXPECT_EQ(DevicePixel(refused, kH, 3, 3), RGB(250, 240, 5));

    // The drawn map reaches the device as the raster holds it, in both engine modes.
    ASSERT_EQ(renderer.SetSection({0, 0, kW, kH}), 0);
    renderer.SetScaleFactor(0.5);
    renderer.SetCenter((ax + bx) / 2, (ay + by) / 2);
    ASSERT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
    const RasterEngine* raster = ge.GetRasterEngine();
    ASSERT_NE(raster, nullptr);
    std::vector<COLORREF> drawn;
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const uint32_t rgb = raster->Pixels()[static_cast<size_t>(y) * kW + x];
            // The raster keeps red in the high byte and COLORREF keeps it in the low one, so the
            // channels are put together again: 0x102030 becomes 0x302010. The rows are stored from
            // y = 0 upwards, the order in which the comparison below indexes them.
            drawn.push_back(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
        }
    }
    // Without a minimum of drawn pixels two empty pictures would also compare as equal.
    ASSERT_GT(
        std::count_if(drawn.begin(), drawn.end(), [](COLORREF c) { return c != RGB(1, 2, 3); }), 50)
        << "the street is drawn";
    // Returns the number of pixels that differ from the raster's content, so 0 means an exact
    // copy.
    const auto same = [&](gdi_test::Canvas& device) {
        int32_t differ = 0;
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                differ +=
                    DevicePixel(device, kH, x, y) != drawn[static_cast<size_t>(y) * kW + x] ? 1 : 0;
            }
        }
        return differ;
    };
    gdi_test::Canvas fromRaster(kW, kH);
    const HDC fromRasterDc = fromRaster.Dc();
    renderer.CopyToDevice(&fromRasterDc);
    EXPECT_EQ(same(fromRaster), 0);
    // The mode is switched without rendering again, so the second copy has to show the same frame
    // as the first.
    ge.SetEngineMode(CGraphicEngineManager::kDeviceContextMode);
    gdi_test::Canvas fromDevice(kW, kH);
    const HDC fromDeviceDc = fromDevice.Dc();
    renderer.CopyToDevice(&fromDeviceDc);
    EXPECT_EQ(same(fromDevice), 0);
    // No target: nothing happens.
    renderer.CopyToDevice(nullptr);
    // A valid pointer to a null device context must be accepted like the null pointer above it.
    const HDC none = nullptr;
    renderer.CopyToDevice(&none);
    // Puts the engine back into raster mode before the renderer is taken down.
    ge.SetEngineMode(CGraphicEngineManager::kRasterMode);
    renderer.Uninitialize();
}

// Loads one folder three times with ever fewer building files and counts the renderers.
TEST_F(MapRendererTest, BuildingFilesOfTheFirstKindOnly) {
    const std::string folder = Folder("buildings", {"deu.lv1"});
    // One tile with no data in it: the files have to be recognised, not drawn.
    const std::map<uint32_t, std::vector<uint8_t>> tiles{{(100U << 16) | 100U, {}}};
    fixtures::WriteBuildingFile(*m_cache, folder + "/a.bdb", fixtures::BuildingFileClass::Paged,
                                tiles);
    fixtures::WriteBuildingFile(*m_cache, folder + "/b.bdb", fixtures::BuildingFileClass::Paged,
                                tiles);
    fixtures::WriteBuildingFile(*m_cache, folder + "/c.bdg", fixtures::BuildingFileClass::Classic,
                                tiles);
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, folder), 0);
    // The level file and the two bdb files make 3. The bdg file is passed over as long as files of
    // the other kind are present.
    EXPECT_EQ(ImplOf(renderer).RendererCount(), 3);
    EXPECT_TRUE(renderer.GetRenderConfiguration()->GetHasBuildings());
    renderer.Uninitialize();
    std::filesystem::remove(folder + "/a.bdb");
    std::filesystem::remove(folder + "/b.bdb");
    ASSERT_EQ(Init(renderer, folder), 0);
    // With the bdb files gone the bdg file is taken: the level and one building file make 2.
    EXPECT_EQ(ImplOf(renderer).RendererCount(), 2);
    renderer.Uninitialize();
    // A folder without building files draws as one without buildings, whatever was loaded before.
    std::filesystem::remove(folder + "/c.bdg");
    ASSERT_EQ(Init(renderer, folder), 0);
    EXPECT_EQ(ImplOf(renderer).RendererCount(), 1);
    // The flag was set by the earlier loads of the same renderer, so initialising has to clear it
    // and not just set it when files are found.
    EXPECT_FALSE(renderer.GetRenderConfiguration()->GetHasBuildings());
    renderer.Uninitialize();
}

// Calls the sea and height layers directly at levels 5 and 6 and counts their area passes, then
// hides first the backgrounds and then the heights.
TEST_F(MapRendererTest, SeaLayerStopsAtLevelSixHeightLayerGoesOn) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, Folder("kinds", {"m01.lv1", "height.lv2"})), 0);
    CMapRendererImpl& impl = ImplOf(renderer);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    // Index 0 is the height level and index 1 the sea level, whatever the order of the file names.
    // The cast gives null for any other type of renderer, which the assertions catch.
    auto* height = dynamic_cast<CMapLevelRenderer*>(impl.RendererAt(0));
    auto* sea = dynamic_cast<CMapLevelRenderer*>(impl.RendererAt(1));
    ASSERT_NE(height, nullptr);
    ASSERT_NE(sea, nullptr);
    // Both layers get their renderers by hand, because no frame is rendered that would choose
    // them.
    impl.GetHeightLayer()->SetRenderers({height});
    impl.GetSeaLayer()->SetRenderers({sea});
    GeoResultList none(0, 0);
    for (const int32_t level : {5, 6}) {
        SCOPED_TRACE(level);
        // The middle of a level's range of scales, so that the viewport settles on that level and
        // not on a neighbour; the assertion after it confirms this.
        const double scale = (config.GetLevelFrom(level) + config.GetLevelTo(level)) / 2;
        config.SetViewport(false, {0, 0, 200, 100}, scale);
        ASSERT_EQ(config.GetLevel(), level);
        // The pass counters keep running, so each check uses the difference from a value read just
        // before.
        const int32_t seaBefore = impl.GetSeaLayer()->AreaPasses();
        const int32_t heightBefore = impl.GetHeightLayer()->AreaPasses();
        impl.GetSeaLayer()->Draw(none, 20, 60, false);
        impl.GetHeightLayer()->Draw(none, 0, 20, false);
        // Only the band ending at the layer's own priority draws.
        impl.GetHeightLayer()->Draw(none, 20, 60, false);
        // At level 5 the sea layer makes one pass and at level 6 none, while the height layer
        // makes one at both.
        EXPECT_EQ(impl.GetSeaLayer()->AreaPasses() - seaBefore, level < 6 ? 1 : 0);
        EXPECT_EQ(impl.GetHeightLayer()->AreaPasses() - heightBefore, 1);
    }
    // Whether a height level draws is the heights' question, not the backgrounds': with every
    // background area and name hidden the height layer still draws, with every height hidden
    // it does not.
    for (const int32_t code : {0, height->m_category, sea->m_category}) {
        // The type -1 stands for all types at once. Areas and names are both switched off, for the
        // general background and for the categories of the two files.
        PolygonConfigurationImpl& background = config.GetBackgroundConfiguration(code)->Impl();
        background.SetVisible(false, -1);
        background.SetNameVisible(false, -1);
    }
    int32_t before = impl.GetHeightLayer()->AreaPasses();
    impl.GetHeightLayer()->Draw(none, 0, 20, false);
    EXPECT_EQ(impl.GetHeightLayer()->AreaPasses() - before, 1);
    config.Heights().Impl().SetVisible(false, -1);
    config.Heights().Impl().SetNameVisible(false, -1);
    before = impl.GetHeightLayer()->AreaPasses();
    impl.GetHeightLayer()->Draw(none, 0, 20, false);
    // The call is the same as above, but now the heights' own configuration hides everything and
    // the counter must not move.
    EXPECT_EQ(impl.GetHeightLayer()->AreaPasses() - before, 0);
    renderer.Uninitialize();
}

// The inset is a small map of its own: it draws the height levels of its level as the main
// view draws those of its own.
TEST_F(MapRendererTest, TheInsetDrawsTheHeightsOfItsLevel) {
    const std::string folder = m_tree / "insetheights";
    std::filesystem::create_directories(folder);
    mapfixture::WriteTwoLevelMap(folder, *m_cache);
    // The copies with the prefix h_ give the folder a height level beside each of its two street
    // levels, so the main view and the inset can each find one.
    std::filesystem::copy_file(folder + "/deu.lv1", folder + "/h_deu.lv1");
    std::filesystem::copy_file(folder + "/deu.lv2", folder + "/h_deu.lv2");
    using Map = mapfixture::TwoLevelMap;
    const int32_t x = Map::kColumn * mapfixture::kTileUnits;
    const int32_t y = Map::kRow * mapfixture::kTileUnits;
    CMapRenderer renderer;
    renderer.GetRenderConfiguration()->SetTotalRect({x - 20000, y + 20000, x + 20000, y - 20000});
    ASSERT_EQ(Init(renderer, folder), 0);
    ASSERT_EQ(renderer.SetSection({0, 0, 300, 200}), 0);
    renderer.SetScaleFactor(1);
    renderer.SetCenter((Map::kStreetFromX + Map::kStreetToX) / 2.0,
                       (Map::kStreetFromY + Map::kStreetToY) / 2.0);
    // A reused frame would make no area pass and spoil the comparison, so the cache is off.
    renderer.SetFrameCache(false);
    CMapRendererImpl& impl = ImplOf(renderer);
    // Renders one frame and returns the height passes it made. It uses EXPECT, because ASSERT
    // returns without a value and does not compile in a lambda that returns one.
    const auto heightPasses = [&](bool overview) {
        renderer.SetOverview(overview);
        const int32_t before = impl.GetHeightLayer()->AreaPasses();
        EXPECT_TRUE(renderer.RenderMap(false, true, true, 0, 50000));
        return impl.GetHeightLayer()->AreaPasses() - before;
    };
    const int32_t main = heightPasses(false);
    // The main view must draw heights at all, or the comparison with the inset would mean little.
    ASSERT_GT(main, 0);
    // With the inset the frame makes the main view's passes plus at least one more of its own.
    EXPECT_GT(heightPasses(true), main) << "the inset drew no height level";
    EXPECT_EQ(impl.InsetsDrawn(), 1);
    renderer.Uninitialize();
}

// Opens a frame, removes all six built-in layers in the middle of it, and draws the bands after
// that.
TEST_F(MapRendererTest, BandsDrawHeightsAndSeasAfterTheBuiltInLayersWereRemoved) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, Folder("kinds", {"m01.lv1", "height.lv2"})), 0);
    CMapRendererImpl& impl = ImplOf(renderer);
    ASSERT_TRUE(renderer.RenderMap(false, true, false, 0, 0));
    // Gives both layers renderers first, so that the bands have heights and seas to draw when the
    // layers leave the stack.
    impl.GetHeightLayer()->SetRenderers({dynamic_cast<CMapLevelRenderer*>(impl.RendererAt(0))});
    impl.GetSeaLayer()->SetRenderers({dynamic_cast<CMapLevelRenderer*>(impl.RendererAt(1))});
    // A client may remove any layer by its id, the renderer's own ones too.
    for (const int32_t id : {1, 2, 3, 4, 5, 6}) {
        EXPECT_TRUE(renderer.RemoveLayer(id));
    }
    // The range covers all bands up to 50000 and has to succeed without any built-in layer.
    EXPECT_TRUE(renderer.RenderMap(false, false, false, 0, 50000));
    // The same closing call, with 65536 for both limits, also answers false at the start of the
    // render protocol test.
    EXPECT_FALSE(renderer.RenderMap(false, false, true, 65536, 65536));
    renderer.Uninitialize();
}

// Uses the street layer's setters one after the other and checks that each one reaches the
// configuration and marks it changed.
TEST_F(MapRendererTest, StreetLayerSwitchesMarkTheConfigurationChanged) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    CRenderConfiguration& config = *renderer.GetRenderConfiguration();
    CStreetLayer* layer = ImplOf(renderer).GetStreetLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetPriorities(), (std::vector<int32_t>{149, 1000}));
    struct Case {
        const char* what;
        // A plain function pointer; the lambdas in the table capture nothing and convert to it.
        void (*set)(CStreetLayer&);
        bool lines;
        bool names;
    };
    // The rows build on each other and must stay in this order. "names on" starts from everything
    // off and therefore expects lines to be false; "lines on" keeps the names from the row before.
    const Case cases[] = {
        {"all off", [](CStreetLayer& l) { l.SetVisible(false, -1); }, false, false},
        {"names on", [](CStreetLayer& l) { l.Invalidate(1); }, false, true},
        {"lines on", [](CStreetLayer& l) { l.InvalidateSecond(true); }, true, true},
        {"names off", [](CStreetLayer& l) { l.Invalidate(0); }, true, false},
        {"all on", [](CStreetLayer& l) { l.SetVisible(true, -1); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for every row, so a flag left by the row before cannot hide a setter that does
        // not mark the change.
        config.SetChanged(false);
        c.set(*layer);
        EXPECT_TRUE(config.IsChanged());
        EXPECT_EQ(config.GetShowStreetLine(), c.lines);
        EXPECT_EQ(config.GetShowStreetName(), c.names);
        EXPECT_EQ(layer->ThirdSwitch(), c.lines);
        EXPECT_EQ(layer->SecondSwitch(), c.names);
        // For the type -1 the layer counts as visible when lines or names are on: "names on" alone
        // already gives true, and just "all off" gives false.
        EXPECT_EQ(layer->IsVisible(-1), c.lines || c.names);
    }
    config.SetChanged(false);
    // The layer's value is the street dim factor of the configuration, and is read back from both
    // sides.
    layer->SetValue(0.25);
    EXPECT_TRUE(config.IsChanged());
    EXPECT_DOUBLE_EQ(config.GetStreetDimFactor(), 0.25);
    EXPECT_DOUBLE_EQ(layer->GetValue(), 0.25);
    config.SetChanged(false);
    // The byte is 254, which the configuration has to read as -2. Reading the option back from the
    // layer gives the unsigned byte again.
    layer->SetByteOption(static_cast<uint8_t>(-2)); // the detail offset is signed
    EXPECT_TRUE(config.IsChanged());
    EXPECT_EQ(config.GetStreetDetail(), -2);
    EXPECT_EQ(layer->GetByteOption(), static_cast<uint8_t>(-2));
    renderer.Uninitialize();
}

// Switches everything on and then off, so that the off state is the result of the second call and
// not simply the initial one.
TEST_F(MapRendererTest, BackgroundLayerSwitchesEveryType) {
    CMapRenderer renderer;
    ASSERT_EQ(Init(renderer, m_tree / "map"), 0);
    CBackgroundLayer* layer = ImplOf(renderer).GetBackgroundLayer();
    layer->SetVisible(true, -1);
    EXPECT_TRUE(layer->IsVisible(-1));
    EXPECT_TRUE(layer->ThirdSwitch());
    layer->SetVisible(false, -1);
    const PolygonConfigurationImpl& areas =
        renderer.GetRenderConfiguration()->GetBackgroundConfiguration(0)->Impl();
    // The single call with -1 must have reached every type, for its areas as well as its names.
    for (int type = 0; type < BackgroundConfiguration::kTypes; ++type) {
        EXPECT_FALSE(areas.IsVisible(type)) << type;
        EXPECT_FALSE(areas.IsNameVisible(type)) << type;
    }
    EXPECT_FALSE(layer->IsVisible(-1));
    EXPECT_FALSE(layer->SecondSwitch());
    EXPECT_FALSE(layer->ThirdSwitch());
    renderer.Uninitialize();
}

} // namespace

namespace {

// Checks how a range of priorities is cut into bands at the keys of the table, without a renderer
// or a map.
TEST(MapRendererBands, BandsBetweenTheTableKeys) {
    using Bands = std::vector<std::pair<uint32_t, uint32_t>>;
    // Pairs of key and count in rising order of the keys, the shape GetPriorityBounds gives.
    const std::vector<std::pair<int32_t, int32_t>> table{{0, 1},   {20, 1},  {80, 1},
                                                         {149, 1}, {525, 1}, {50000, 1}};
    struct Case {
        uint32_t from;
        uint32_t to;
        Bands bands;
    };
    // For 10 to 80 the first key above 10 is 20, giving 10-20, then 20-80, then a closing 80-80
    // that holds nothing. For 400 to 416 the next key, 525, lies past the end, so the band is cut
    // to 400-416 and the closing one, 525-416, is again empty.
    const Case cases[] = {
        // A whole frame: every band, then the empty one past the last key.
        {0, 50000, {{0, 20}, {20, 80}, {80, 149}, {149, 525}, {525, 50000}, {50000, 0}}},
        // A layer view's range inside one band, and across a key.
        {400, 416, {{400, 416}, {525, 416}}},
        {10, 80, {{10, 20}, {20, 80}, {80, 80}}},
        // Beyond every key: only the first band.
        {0, 65536, {{0, 20}}},
        // from past to: nothing.
        {600, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + ".." + std::to_string(c.to));
        EXPECT_EQ(CMapRendererImpl::BandsOf(table, c.from, c.to), c.bands);
    }
    // A table of more than 120 pairs is walked to its end.
    std::vector<std::pair<int32_t, int32_t>> large;
    // Makes 201 pairs with the keys 0 to 2000 in steps of ten.
    for (int32_t k = 0; k <= 200; ++k) {
        large.emplace_back(k * 10, 1);
    }
    // 1995 lies between the last two keys, 1990 and 2000, so this band can be found only by
    // walking the table to its final pair.
    const Bands last = CMapRendererImpl::BandsOf(large, 1995, 2000);
    // front() on an empty vector is undefined, so the list is checked first.
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.front(), (std::pair<uint32_t, uint32_t>{1995, 2000}));
}

} // namespace
