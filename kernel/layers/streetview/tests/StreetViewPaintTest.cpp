// The street view's painting: the priorities it reports, the passes it asks of the renderer,
// the settings it brings into the render configuration, the pins of selected segments and the
// road-attribute display's work each frame.

#include "common/draw/GdiBitmap.h"
#include "interfaces/kernel/LayerModelInterfaces.h"
#include "kernel/layers/streetview/StreetRenderSetup.h"
#include "kernel/layers/streetview/tests/RoadEditorFakes.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "platform/com/Persist.h"
#include "platform/com/PropertyBag.h"
#include "platform/gdi/Gdi.h"
#include "testing/doubles/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using streetviewtest::AttributeLog;
using streetviewtest::MarkedSegments;
using streetviewtest::RendererLog;
using streetviewtest::RoadEditorModel;
using streetviewtest::StreetViewFixture;

// These are priorities InitPaint reports and Paint takes back. They are listed in ascending order,
// the road attributes just one above the signs. The signs carry 0xFF in the second highest byte,
// which HasStreetNames uses to tell them from street names.
constexpr ULONG kStreets = 0x40006800;
constexpr ULONG kSigns = 0x60FF6800;
constexpr ULONG kRoadAttributes = 0x60FF6801;

// The tests run the view in two steps: Prepare calls InitPaint, which brings the settings into
// m_facade.configuration and returns the priorities, and PassesOf calls Paint for one priority and
// returns the passes recorded in m_log. A changed flag or scale needs a new Prepare before the
// configuration shows it.
class StreetViewPaint : public StreetViewFixture {
protected:
    void SetUp() override {
        StreetViewFixture::SetUp();
        Attach();
        // The load defaults: category and width ranges, priorities, fonts.
        ComPtr<IPropertyBag> bag;
        ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        ASSERT_EQ(m_view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        // The bag is empty, so every property falls back to its load default. Expectations such as
        // the city text limit of 1.0 depend on this.
        ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK);
    }
    // The count starts at -1 and is clamped to 0, so an InitPaint that sets no count, or a
    // negative one, gives an empty list and not an invalid range.
    std::vector<ULONG> Prepare(LONG dc = 0) {
        ULONG priorities[16] = {};
        LONG count = -1;
        EXPECT_EQ(m_view->InitPaint(dc, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
        return std::vector<ULONG>(priorities, priorities + std::max<LONG>(count, 0));
    }
    std::vector<std::pair<uint32_t, uint32_t>> PassesOf(ULONG priority) {
        // The log keeps growing from call to call. Clearing it leaves only the passes of this one
        // Paint.
        m_log.passes.clear();
        EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, priority), S_OK);
        return m_log.passes;
    }
    static bool HasStreetNames(const std::vector<ULONG>& priorities) {
        // A street name priority has 0x6800 in the low word, 0x60 in the top byte and anything but
        // 0xFF between them. 0x60016800 counts, while kStreets fails on the top byte, kSigns on
        // the 0xFF and kRoadAttributes on the low word.
        return std::any_of(priorities.begin(), priorities.end(), [](ULONG p) {
            return (p & 0xFFFF) == 0x6800 && (p & 0xFF000000) == 0x60000000 &&
                   (p & 0x00FF0000) != 0x00FF0000;
        });
    }
};

TEST_F(StreetViewPaint, StreetNamesStopAboveCityTextNever) {
    m_map->scale = 2.0; // city text never is 1.0 after loading
    const std::vector<ULONG> above = Prepare();
    EXPECT_FALSE(HasStreetNames(above));
    EXPECT_FALSE(m_facade.configuration.GetShowStreetName());
    EXPECT_EQ(above, (std::vector<ULONG>{kStreets, kSigns, kRoadAttributes}));

    // Back below the limit the setting has to return, so each preparation writes it in both
    // directions.
    m_map->scale = 0.1;
    Prepare();
    EXPECT_TRUE(m_facade.configuration.GetShowStreetName());
}

TEST_F(StreetViewPaint, OneWayArrowsFollowTheirFlag) {
    m_map->scale = 0.1;
    Prepare();
    // Each pair is the first and last pass of a range. The range from 450 to 460 belongs to the
    // one-way arrows and is missing below once the flag is off.
    EXPECT_EQ(PassesOf(kStreets),
              (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {150, 150}, {450, 460}}));
    EXPECT_GT(m_facade.configuration.GetOnewayThreshold(3), 0.0);

    ULONG flags = 0;
    ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
    ASSERT_EQ(m_view->put_SymbolFlags(flags & ~static_cast<ULONG>(sfONEWAY)), S_OK);
    Prepare();
    // The thresholds are reset to 0 at each of the nine levels. Level 3 was above 0 before, so
    // values left over from the earlier preparation would show up here.
    for (int level = 0; level <= 8; ++level) {
        EXPECT_EQ(m_facade.configuration.GetOnewayThreshold(level), 0.0) << level;
    }
    EXPECT_EQ(PassesOf(kStreets), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 1}, {150, 150}}));
}

TEST_F(StreetViewPaint, EveryPriorityAsksForItsPasses) {
    m_map->scale = 0.1;
    Prepare();
    ULONG textGroup2 = 0;
    // The priority of a text group is a setting of the view, so it is asked for here, unlike the
    // fixed ones in the table.
    ASSERT_EQ(m_view->get_Priority(2, &textGroup2), S_OK);
    const struct {
        ULONG priority;
        std::vector<std::pair<uint32_t, uint32_t>> passes;
    } cases[] = {
        {textGroup2, {{603, 603}}},
        {0x12345678, {{600, 600}}},
        {kSigns, {{550, 552}, {11000, 11000}}},
        {kRoadAttributes, {{620, 622}}},
    };
    for (const auto& c : cases) {
        // A priority that fits none of the others still paints: 0x12345678 leads to the single
        // pass 600.
        EXPECT_EQ(PassesOf(c.priority), c.passes) << std::hex << c.priority;
    }
}

TEST_F(StreetViewPaint, AnInvisibleViewReportsNoPriorities) {
    ASSERT_EQ(m_view->put_State(lsVISIBLE, 0), S_OK);
    // Prepare itself expects S_OK, so hiding the view is not an error of InitPaint. It only leaves
    // the list empty.
    EXPECT_TRUE(Prepare().empty());
}

TEST_F(StreetViewPaint, SignsAreLargerOnARasterPrinter) {
    HDC printer = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 200, 100, 300);
    ASSERT_NE(printer, nullptr);
    // InitPaint takes the device context as a LONG. The cast loses nothing, because Windows
    // handles have only 32 significant bits even in a 64-bit process.
    Prepare(static_cast<LONG>(reinterpret_cast<intptr_t>(printer)));
    EXPECT_DOUBLE_EQ(m_view->SignScale(), 2.8);
    DeleteDC(printer);
    // Without a printer the scale has to fall back to 1.0, otherwise the signs on the screen would
    // stay enlarged after printing.
    Prepare();
    EXPECT_DOUBLE_EQ(m_view->SignScale(), 1.0);
}

TEST_F(StreetViewPaint, TheRenderSetupBringsSpacesAndColoursIntoTheConfiguration) {
    CRenderConfiguration& configuration = m_facade.configuration;
    auto model = MakeComObject<RoadEditorModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK); // the set-up comes with the model
    ASSERT_EQ(m_view->put_SignTextCheckSpace(0), S_OK);
    ULONG inner[12] = {};
    ULONG outer[12] = {};
    // Pen styles 0 to 5 on entries 1 to 6, and dash (1) on entries 8 and 9.
    LONG styles[12] = {0, 0, 1, 2, 3, 4, 5, 0, 1, 1, 0, 0};
    // Every entry gets its own colours, so a shift by one entry is noticed: inner[8] is 0x080001
    // and inner[9] is 0x090001.
    for (int i = 0; i < 12; ++i) {
        inner[i] = 0x010000U * static_cast<ULONG>(i) + 1;
        outer[i] = 0x000100U * static_cast<ULONG>(i) + 2;
    }
    ASSERT_EQ(m_view->put_SegmentColors(inner, outer, styles, 12), S_OK);
    Prepare();
    // The check space was set to 0 but arrives as 1, so the value is not passed on unchanged.
    EXPECT_EQ(configuration.GetSignTextCheckSpace(), 1);
    EXPECT_EQ(configuration.GetStreetInnerColor(1), inner[1]);
    EXPECT_EQ(configuration.GetStreetFrameColor(7), outer[7]);
    // Entries 1 to 7 match their categories. Entry 8 has none, so the entries after it move down
    // by one.
    EXPECT_EQ(configuration.GetStreetInnerColor(8), inner[9]); // entry 9 is category 8
    EXPECT_EQ(configuration.GetStreetInnerColor(9), inner[10]);
    EXPECT_NE(configuration.GetStreetInnerColor(8), inner[8]);

    // The inner pen style of an entry becomes its category's dash pattern.
    const struct {
        int category;
        uint32_t bits;
        int32_t length;
    } patterns[] = {{1, 0, 0}, {2, 0xFFF, 16}, {3, 0xF, 8},    {4, 0xF0FFF, 24}, {5, 0xF0F0FFF, 32},
                    {6, 0, 0}, {7, 0, 0},      {8, 0xFFF, 16}, {9, 0, 0}};
    // The length is the number of bits after which a pattern repeats. Entry 2 has style 1, which
    // gives 12 set and 4 clear bits, 0xFFF in 16. Styles 0 and 5 give no pattern. Category 8 takes
    // its dash from entry 9, and category 9 gets none because entry 10 has style 0.
    for (const auto& p : patterns) {
        const CRenderConfiguration::LinePattern pattern =
            configuration.GetStreetLinePattern(p.category);
        EXPECT_EQ(pattern.bits, p.bits) << p.category;
        EXPECT_EQ(pattern.length, p.length) << p.category;
    }

    const struct {
        size_t entry;
        int32_t category;
    } categories[] = {{0, 0}, {1, 1}, {7, 7}, {8, 0}, {9, 8}, {10, 9}, {11, 0}};
    // Entries 0, 8 and 11 yield 0, which means that they have no street category of their own.
    for (const auto& c : categories) {
        EXPECT_EQ(CStreetRenderSetup::CategoryOfEntry(c.entry), c.category) << c.entry;
    }
}

TEST_F(StreetViewPaint, OneOrNoSegmentColourSetsNoStreetColours) {
    // A single colour is only entry 0, which belongs to no category, so it leaves the street
    // colours as untouched as an empty list does.
    for (const LONG count : {1, 0}) {
        SCOPED_TRACE(count);
        ComPtr<CStreetView> view;
        ASSERT_EQ(CStreetView::Create(view), S_OK);
        CRenderConfiguration configuration;
        // The set-up works on the view and the configuration it is given, so both are declared
        // before it and outlive it.
        CStreetRenderSetup setup(*view, &configuration);
        ULONG colours[1] = {0xABCDEF};
        LONG styles[1] = {0};
        ASSERT_TRUE(SUCCEEDED(view->put_SegmentColors(colours, colours, styles, count)));
        const uint32_t before = configuration.GetStreetInnerColor(1);
        // The result tells whether settings were taken over, not whether a colour was written: the
        // first call returns true although the street colours stay as they were.
        EXPECT_TRUE(setup.Update());
        EXPECT_EQ(configuration.GetStreetInnerColor(1), before);
        EXPECT_FALSE(setup.Update()); // nothing changed since
    }
}

// The selection's paint leaves the map view's clip checking shapes without a margin, whatever
// margin an earlier layer left there; the margin added to inserted shapes stays.
TEST_F(StreetViewPaint, TheSelectionsPaintLeavesTheViewsClipWithoutCheckMargin) {
    const ComPtr<streetviewtest::MarginClip> clip = MakeComObject<streetviewtest::MarginClip>();
    // Both margins start at values other than 0, so a reset of the wrong one, or of both, is
    // noticed.
    clip->check = 7;
    clip->additional = 3;
    m_map->clip = clip;
    // The selection is painted under its own priority and needs no InitPaint before it.
    EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, CStreetView::kSelectedPriority), S_OK);
    EXPECT_EQ(clip->check, 0);
    EXPECT_EQ(clip->additional, 3);
    m_map->clip = nullptr;
}

TEST(StreetViewPins, GreenAtTheStartRedAtTheEnd) {
    const std::vector<POINT> points{{10, 20}, {50, 60}, {30, 40}};
    const struct {
        bool reversed;
        double textScale;
        POINT start;
        POINT end;
    } cases[] = {
        {false, 1.0, {6, 13}, {26, 31}},
        {true, 1.0, {26, 33}, {6, 11}},
        {false, 2.5, {0, 13}, {20, 31}}, // 4 x 2.5 = 10 to the left
    };
    for (const auto& c : cases) {
        // The last two arguments are the heights of the start and end pin, which put each pin's
        // foot on its point. Going forward, the start is (10 - 4, 20 - 7) = (6, 13) and the end
        // (30 - 4, 40 - 9) = (26, 31). Reversing swaps the two end points but not the heights. The
        // text scale stretches only the shift to the left, and the middle point plays no part.
        const PinPlacement pins = CStreetView::PlacePins(points, c.reversed, c.textScale, 7, 9);
        EXPECT_EQ(pins.start.x, c.start.x);
        EXPECT_EQ(pins.start.y, c.start.y);
        EXPECT_EQ(pins.end.x, c.end.x);
        EXPECT_EQ(pins.end.y, c.end.y);
    }
}

// The road-attribute display each frame.
class StreetViewRoadAttributes : public StreetViewPaint {
protected:
    void SetUp() override {
        // Remembered before it is replaced, so that TearDown can put it back for the tests that
        // follow.
        m_previousModule = GdiBitmap::ResourceModule();
        m_signs = LoadLibraryW(u"streetviewsigns.dll");
        ASSERT_NE(m_signs, nullptr);
        // Set before the base set-up, so that nothing loaded there comes from the previous module.
        GdiBitmap::SetResourceModuleForTesting(m_signs);
        StreetViewPaint::SetUp();
        // The view owns the reader from here on, while the reader records its calls in
        // m_attributes, which stays with the fixture.
        m_view->UseRoadAttributes(std::make_unique<MarkedSegments>(m_attributes));
        ULONG flags = 0;
        ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
        // With the closure flag on and the small scale below, a plain Prepare collects one tile
        // and sets the renderer's callbacks. The tests that follow rely on that.
        ASSERT_EQ(m_view->put_SymbolFlags(flags | sfCLOSURETOTAL), S_OK);
        m_map->scale = 0.01;
    }
    void TearDown() override {
        // The order matters: the view goes first, then the previous module is restored, and only
        // then is the library freed. Freed earlier, it would leave the bitmaps with a module that
        // is no longer loaded.
        StreetViewPaint::TearDown();
        GdiBitmap::SetResourceModuleForTesting(m_previousModule);
        if (m_signs != nullptr) {
            FreeLibrary(m_signs);
        }
    }

    HMODULE m_previousModule = nullptr;
    HMODULE m_signs = nullptr;
    AttributeLog m_attributes;
};

TEST_F(StreetViewRoadAttributes, ABlockedSegmentShowsClosedOverItsDirection) {
    SegmentAttributes& segment = m_attributes.segments[7];
    // Both attributes carry the same flag, set in its first part only. Together they give one
    // closed sign, and the arrow of direction 1 as a second mark.
    segment.values[esacIsBlockedForPKW] = streetviewtest::Flag(true, false);
    segment.values[esacIsBlockedForLKW] = streetviewtest::Flag(true, false);
    Prepare();
    ASSERT_TRUE(m_log.signCallback);
    SegmentKey key;
    // Matches the index 7 under which the attributes were stored above.
    key.tileX = 7;
    // The renderer names the anchor as a map point; the signs stand at its pixel.
    m_log.pixelOffset = POINT{-60, -100};
    // Called directly, in the renderer's place, with the view as the first argument. The anchor
    // (160, 300) moved by the offset (-60, -100) gives the pixel (100, 200).
    CStreetView::SignCollector(m_view.Get(), key, POINT{160, 300}, 3);
    ASSERT_EQ(m_log.signs.size(), 2U);
    EXPECT_EQ(m_log.signs[0].pixel.x, 100);
    EXPECT_EQ(m_log.signs[0].pixel.y, 200);
    EXPECT_EQ(m_log.signs[0].bitmaps, std::vector<int32_t>{m_view->FixedSigns().closed});
    // Passes 620 and 621 lie within the range 620 to 622 that Paint asks for under
    // kRoadAttributes.
    EXPECT_EQ(m_log.signs[0].pass, 620);
    EXPECT_TRUE(m_log.signs[0].framed);
    EXPECT_EQ(m_log.signs[1].bitmaps, std::vector<int32_t>{m_view->FixedSigns().arrowDirection1});
    EXPECT_EQ(m_log.signs[1].pass, 621);
    // One sign: 1 column, 1 row; the mark 16 down and 20 to the left.
    EXPECT_EQ(m_log.signs[1].pixel.x, 80);
    EXPECT_EQ(m_log.signs[1].pixel.y, 216);
}

TEST_F(StreetViewRoadAttributes, WithoutAttributeServicesTheViewPaintsWithoutAttributes) {
    m_view->UseRoadAttributes(nullptr);
    const std::vector<ULONG> priorities = Prepare();
    EXPECT_FALSE(m_log.signCallback);
    EXPECT_FALSE(m_log.lineCallback);
    for (const ULONG priority : priorities) {
        // Each priority the view still reports must paint without the service, whichever they are.
        EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, priority), S_OK);
    }
    POINT point{1, 1};
    BSTR text = nullptr;
    // The quick info has nothing to read from without a service and says so with E_ABORT.
    EXPECT_EQ(m_view->get_RoutingFlagQuickInfo(&point, &text), E_ABORT);
}

TEST_F(StreetViewRoadAttributes, DroppingTheServiceLeavesTheRendererNothingOfIt) {
    Prepare();
    ASSERT_EQ(m_log.lastTileCount, 1U);
    ASSERT_TRUE(m_log.signCallback);
    // The tiles' keys belong to the service: the renderer must not keep them.
    m_view->UseRoadAttributes(nullptr);
    // No preparation runs in between: dropping the service must itself empty the renderer, not
    // wait for the next frame.
    EXPECT_EQ(m_log.lastTileCount, 0U);
    EXPECT_FALSE(m_log.signCallback);
    EXPECT_FALSE(m_log.lineCallback);
}

TEST_F(StreetViewRoadAttributes, AFailingRoadEditorLockClearsTilesAndCallbacks) {
    auto model = MakeComObject<RoadEditorModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    Prepare();
    EXPECT_TRUE(m_log.signCallback);
    EXPECT_EQ(m_log.lastTileCount, 1U);
    // Every lock taken during the preparation is given back by the time it returns.
    EXPECT_EQ(model->netState->unlocks, model->netState->locks);

    // S_FALSE is a success code, so a check with SUCCEEDED would take the lock as held. Only S_OK
    // may count.
    model->netState->lockResult = S_FALSE; // held by another thread
    Prepare();
    EXPECT_FALSE(m_log.signCallback);
    EXPECT_FALSE(m_log.lineCallback);
    EXPECT_EQ(m_log.lastTileCount, 0U);
    // Two preparations, one registration: the view registers for refreshes once, not anew in each
    // frame.
    EXPECT_EQ(model->netState->refreshRegistrations, 1);
}

// A closure added in the road editor changes its layers without moving the view: with the
// road editor linked, the same rectangle is collected again at each preparation.
TEST_F(StreetViewRoadAttributes, TheSameRectangleIsCollectedAgainWhileTheRoadEditorIsLinked) {
    auto model = MakeComObject<RoadEditorModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    Prepare();
    // The number of requests up to here is not fixed, so only the increase of exactly one is
    // checked afterwards.
    const int first = m_attributes.tileRequests;
    EXPECT_GE(first, 1);
    Prepare();
    EXPECT_EQ(m_attributes.tileRequests, first + 1);
}

// A view whose model is taken away lets go of that model's road editor: it neither keeps the
// net state alive nor locks its layers at the next paint.
TEST_F(StreetViewRoadAttributes, RemovingTheModelDropsTheRoadEditorLink) {
    auto model = MakeComObject<RoadEditorModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    Prepare();
    const ComPtr<streetviewtest::FakeNetState> state = model->netState;
    // AddRef followed by Release changes nothing and returns the current count. That count
    // includes the references of the model and of this test, so it is only compared with an
    // earlier one.
    const auto references = [&] {
        state->AddRef();
        return state->Release();
    };
    const ULONG linked = references();
    ASSERT_EQ(m_view->put_LayerModel(nullptr), S_OK);
    // The model is still alive and keeps its own reference, so a lower count means that the view
    // has let go.
    EXPECT_LT(references(), linked);
    const int locks = state->locks;
    EXPECT_EQ(m_view->Paint(0, 0, RECT{0, 0, 640, 480}, kStreets), S_OK);
    EXPECT_EQ(state->locks, locks);
}

TEST_F(StreetViewRoadAttributes, TheReaderGetsTheRoadEditorsLayersSetAndTime) {
    Prepare(); // no street model: no road editor
    // Without a model the reader is still given a context, but an empty one.
    ASSERT_EQ(m_attributes.contexts.size(), 1U);
    EXPECT_EQ(m_attributes.contexts[0], RoadEditorContext{});

    auto model = MakeComObject<RoadEditorModel>();
    ASSERT_EQ(m_view->put_LayerModel(model.Get()), S_OK);
    Prepare();
    ASSERT_EQ(m_attributes.contexts.size(), 2U);
    const RoadEditorContext& context = m_attributes.contexts[1];
    // The two interfaces travel as plain addresses, so the comparison shows that they are the very
    // objects of this net state.
    EXPECT_EQ(context.layerAccess, reinterpret_cast<intptr_t>(&model->netState->layerAccess));
    EXPECT_EQ(context.roadEditor, reinterpret_cast<intptr_t>(&model->netState->roadEditor));
    EXPECT_EQ(context.attributeSet, 3);
    // One day and twelve hours after the start of 1970, which is 25570.5 as an OLE date.
    EXPECT_EQ(context.time, 86400 + 43200);

    // A failed lock gives the reader nothing new.
    model->netState->lockResult = S_FALSE;
    Prepare();
    // The count stays at 2: after a failed lock the reader is not even given an empty context,
    // unlike a view without a model.
    EXPECT_EQ(m_attributes.contexts.size(), 2U);
}

TEST(StreetViewTime, AnOleDateBecomesSecondsSince1970) {
    const struct {
        double date;
        int32_t seconds;
    } cases[] = {
        {25569.0, 0}, {25569.25, 21600},     {25568.0, 0},       {-1.0, 0},
        {0.0, 0},     {45000.0, 1678838400}, {1.0e9, INT32_MAX},
    };
    for (const auto& c : cases) {
        // Day 25569 is 1 January 1970, so 25569.25 gives a quarter of 86400 seconds, 21600, and
        // 45000 gives 19431 x 86400 = 1678838400. Earlier dates stop at 0, and dates too late for
        // 32 bits stop at INT32_MAX.
        EXPECT_EQ(CStreetView::SecondsSince1970(c.date), c.seconds) << c.date;
    }
}

TEST_F(StreetViewRoadAttributes, TwoViewsOfOneAreaBothCollectTheirTiles) {
    // The logs outlive the view, whose renderer writes to its log until the view is gone.
    RendererLog secondLog;
    AttributeLog secondAttributes;
    ComPtr<CStreetView> second;
    ASSERT_EQ(CStreetView::Create(second), S_OK);
    second->UseRenderer(std::make_unique<streetviewtest::RecordingRenderer>(secondLog));
    second->UseRoadAttributes(std::make_unique<MarkedSegments>(secondAttributes));
    // Both views hang on the same map view, but each has its own renderer and its own reader.
    ASSERT_EQ(second->put_MapView(m_map->GetUnknown()), S_OK);
    ComPtr<IPropertyBag> bag;
    ASSERT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IPersistPropertyBag> persist;
    ASSERT_EQ(second->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
    ASSERT_EQ(persist->Load(bag.Get(), nullptr), S_OK);
    ULONG flags = 0;
    ASSERT_EQ(second->get_SymbolFlags(&flags), S_OK);
    ASSERT_EQ(second->put_SymbolFlags(flags | sfCLOSURETOTAL), S_OK);

    Prepare();
    ULONG priorities[16] = {};
    LONG count = 0;
    ASSERT_EQ(second->InitPaint(0, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
    // The first view has already collected this rectangle when the second one asks. If the views
    // shared a memory of the last rectangle, the second count would stay at 0.
    EXPECT_EQ(m_attributes.tileRequests, 1);
    EXPECT_EQ(secondAttributes.tileRequests, 1);
    EXPECT_EQ(secondLog.lastTileCount, 1U);
    // The same rectangle again is not collected twice by one view.
    Prepare();
    // No road editor is linked here, so the unchanged rectangle is skipped, while a linked view
    // collects it anew each time.
    EXPECT_EQ(m_attributes.tileRequests, 1);
    // The second view lets go of the fixture's map before the local objects are destroyed.
    second->put_MapView(nullptr);
}

} // namespace
