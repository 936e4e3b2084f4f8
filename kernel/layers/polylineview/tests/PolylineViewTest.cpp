// The polyline view as a component: its kind from the model name, the priorities it reports and
// the ranks it asks the renderer for, the entries it writes into a real render configuration,
// its interface methods' answers, and its settings through a property bag.

#include "kernel/layers/polylineview/PolylineView.h"
#include "kernel/layers/polylineview/PolylineViewPages.h"

#include "kernel/layers/Detail.h"
#include "kernel/layers/LayerViewPage.h"
#include "kernel/rendering/configuration/CountryBackgroundConfigurations.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"
#include "platform/window/Choosers.h"
#include "testing/PageDriver.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/NavigatingMapView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace {

using namespace polylineview;
using testing_fakes::PageDriver;

// A renderer with a real configuration that records the rank ranges it is asked to draw.
class RankRecorder : public MapRendererFacade {
public:
    // The overrides run through a MapRendererFacade pointer, because the fixture hands the map
    // view only the address of that base.
    virtual ~RankRecorder() = default;
    CRenderConfiguration* GetRenderConfiguration() override { return &configuration; }
    // Draws nothing and ignores the three flags. Answering true lets a paint count as successful,
    // so a test can compare the recorded pairs with the ranks it expects, in call order.
    bool RenderMap(bool, bool, bool, uint32_t from, uint32_t to) override {
        ranks.emplace_back(from, to);
        return true;
    }

    // A real configuration and not a double: what InitPaint writes can be read back through the
    // same getters that drawing code would use.
    CRenderConfiguration configuration;
    std::vector<std::pair<uint32_t, uint32_t>> ranks;
};

// The full area entries as the view hands them out.
struct Entries {
    // The six vectors run in parallel: index i in each of them describes the same entry, so they
    // must keep equal lengths when a test changes them.
    std::vector<uint8_t> types;
    std::vector<ULONG> pens, brushes, lines;
    std::vector<LONG> hatches;
    std::vector<double> alphas;
};

// Sets up one map view, one recording renderer and one configuration, which all views of a test
// share. Tests change entries with Get and Put, call InitPaint to carry them into the
// configuration and read the result through Country.
class PolylineViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // Country() dereferences what Get returns, so country 49 has to exist before a test asks
        // for it.
        m_renderer.configuration.Backgrounds().Ensure(49, true);
        m_map->offersRendering = true;
        // The address travels as a plain integer, which carries no type. The cast to
        // MapRendererFacade therefore comes first, so that the number is the address of exactly
        // that base.
        m_map->rendererAddress =
            reinterpret_cast<intptr_t>(static_cast<MapRendererFacade*>(&m_renderer));
        m_map->transform = ComPtr<ITransform>(static_cast<ITransform*>(m_transform.Get()));
        m_map->scale = 0.2;
    }
    void TearDown() override {
        // Every view made by View() is detached here, also those a test holds no longer, while the
        // map view and the renderer are still alive.
        for (auto& view : m_views) {
            view->put_LayerModel(nullptr);
            view->put_MapView(nullptr);
        }
    }

    // A view on the map view with a model of the given name.
    ComPtr<CPolylineView> View(const char16_t* modelName) {
        // A null model name leaves the view without a model. The view is also kept in m_views, so
        // it lives until the fixture ends even if the test drops the returned pointer.
        ComPtr<IPolylineView4> created;
        EXPECT_EQ(CreateComInstance<CPolylineView>(nullptr, IID_IPolylineView4, created.PutVoid()),
                  S_OK);
        // The cast down from the interface holds because CreateComInstance was asked for exactly
        // this class and without an outer object.
        ComPtr<CPolylineView> view(static_cast<CPolylineView*>(created.Get()));
        EXPECT_EQ(view->put_MapView(m_map->GetUnknown()), S_OK);
        if (modelName != nullptr) {
            auto model = MakeComObject<mapfakes::StubLayerModel>(modelName);
            EXPECT_EQ(view->put_LayerModel(model.Get()), S_OK);
        }
        m_views.push_back(view);
        return view;
    }
    // The null argument means that no error log is supplied. The HRESULT goes back unchecked, so
    // each test asserts it itself.
    static HRESULT Load(CPolylineView& view, IPropertyBag* bag) {
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        return persist->Load(bag, nullptr);
    }
    static ComPtr<IPropertyBag> Save(CPolylineView& view) {
        ComPtr<IPropertyBag> bag;
        EXPECT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view.QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        // The two TRUE arguments clear the dirty state and ask for all properties, so values that
        // still equal their defaults are stored as well.
        EXPECT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
        return bag;
    }
    // Loading from a bag without any keys makes a view fall back to the defaults of its kind,
    // which is how the tests get at those defaults.
    static ComPtr<IPropertyBag> EmptyBag() {
        ComPtr<IPropertyBag> bag;
        EXPECT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        return bag;
    }
    // The view allocates the six arrays and the caller owns them. They are copied into vectors and
    // freed at once, so tests never deal with raw memory. If the call fails, n stays 0 and the
    // null pointers give empty vectors.
    static Entries Get(CPolylineView& view) {
        uint8_t* types = nullptr;
        ULONG *pens = nullptr, *brushes = nullptr, *lines = nullptr;
        LONG* hatches = nullptr;
        double* alphas = nullptr;
        LONG n = 0;
        EXPECT_EQ(view.get_AreaProperties(&types, &pens, &brushes, &lines, &hatches, &alphas, &n),
                  S_OK);
        Entries e{{types, types + n}, {pens, pens + n},       {brushes, brushes + n},
                  {lines, lines + n}, {hatches, hatches + n}, {alphas, alphas + n}};
        for (void* p :
             {static_cast<void*>(types), static_cast<void*>(pens), static_cast<void*>(brushes),
              static_cast<void*>(lines), static_cast<void*>(hatches), static_cast<void*>(alphas)}) {
            CoTaskMemFree(p);
        }
        return e;
    }
    // Takes the entries by value, since the interface wants non-const pointers. The count comes
    // from types alone, so the other five vectors must be at least as long.
    static HRESULT Put(CPolylineView& view, Entries e) {
        return view.put_AreaProperties(e.types.data(), e.pens.data(), e.brushes.data(),
                                       e.lines.data(), e.hatches.data(), e.alphas.data(),
                                       static_cast<LONG>(e.types.size()));
    }
    // Runs the view's paint preparation and returns the priorities it reports. Some callers drop
    // the result, because they need only the side effect: the view's entries are written into the
    // render configuration.
    std::vector<ULONG> InitPaint(CPolylineView& view) {
        ULONG priorities[8] = {};
        LONG count = -1;
        EXPECT_EQ(view.InitPaint(0, 0, RECT{0, 0, 640, 480}, priorities, &count), S_OK);
        // The count starts at -1, and the clamp to 0 turns an unwritten or negative count into an
        // empty vector instead of a reversed pointer range.
        return {priorities, priorities + std::max<LONG>(count, 0)};
    }
    // Returns a reference into the live configuration, so values read after another InitPaint are
    // the new ones. The code must belong to an existing country, as there is no null check.
    PolygonConfigurationImpl& Country(int32_t code) {
        return m_renderer.configuration.Backgrounds().Get(code)->Impl();
    }

    // Makes CDetail available under its class id for as long as the fixture lives, since this test
    // program is not the kernel module.
    mapfakes::ClassRegistration m_detailClass{CLSID_Detail, &CDetail::Create};
    // Declared before m_map and m_views and therefore destroyed after them: the map view holds the
    // renderer's bare address.
    RankRecorder m_renderer;
    ComPtr<testing_fakes::LinearTransform> m_transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<testing_fakes::NavigatingMapView> m_map =
        MakeComObject<testing_fakes::NavigatingMapView>();
    std::vector<ComPtr<CPolylineView>> m_views;
    ScratchFolder m_scratch{"polylineview"};
};

using PolylineView = PolylineViewFixture;

TEST_F(PolylineView, KindFromTheModelNameDecidesEntriesAndWhatTheViewOffers) {
    // Blanks around the name and its letter case do not matter: " water " is the same kind as
    // WATER.
    const ComPtr<CPolylineView> water = View(u" water ");
    EXPECT_EQ(water->Kind(), PolylineKind::Water);
    EXPECT_EQ(Get(*water).types, (std::vector<uint8_t>{60}));
    double factor = 0;
    // A kind without border widths refuses in two different ways: the factor answers E_ABORT, the
    // width ranges E_NOTIMPL.
    EXPECT_EQ(water->get_BorderWidthFactor(&factor), E_ABORT);
    EXPECT_EQ(water->put_BorderWidthFactor(2.0), E_ABORT);
    double* ranges = nullptr;
    LONG* widths = nullptr;
    LONG count = 0;
    EXPECT_EQ(water->get_WidthRanges(&ranges, &widths, &count), E_NOTIMPL);
    EXPECT_EQ(water->put_WidthRanges(nullptr, nullptr, 0), E_NOTIMPL);
    // Starts at 1, so the 0 checked below can only come from the call.
    char selectable = 1;
    EXPECT_EQ(water->get_State(lsSELECTABLE, &selectable), S_OK);
    EXPECT_EQ(selectable, 0);

    // A name of no kind: no entries to hand out or take.
    const ComPtr<CPolylineView> none = View(u"waters");
    // The name has to match as a whole; one extra letter, as in "waters", already gives no kind.
    EXPECT_EQ(none->Kind(), PolylineKind::None);
    uint8_t* types = nullptr;
    ULONG *pens = nullptr, *brushes = nullptr;
    EXPECT_EQ(none->get_ColorEntries(&types, &pens, &brushes, &count), E_NOTIMPL);
    EXPECT_EQ(none->put_ColorEntries(nullptr, nullptr, nullptr, 0), E_NOTIMPL);
    EXPECT_EQ(none->put_AreaProperties(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0),
              E_NOTIMPL);

    // Every step of the interface chain is the same object.
    ComPtr<IPolylineView> first;
    ComPtr<IPolylineView2> second;
    ASSERT_EQ(water->QueryInterface(IID_IPolylineView, first.PutVoid()), S_OK);
    ASSERT_EQ(water->QueryInterface(IID_IPolylineView2, second.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<void*>(first.Get()), static_cast<void*>(second.Get()));

    CAUUID pages{};
    ASSERT_EQ(water->GetPages(&pages), S_OK);
    // The count is asserted before the elements are read. The array belongs to the caller, hence
    // the CoTaskMemFree after the checks.
    ASSERT_EQ(pages.cElems, 3U);
    EXPECT_EQ(pages.pElems[0], CLSID_LayerViewPropertyPage);
    EXPECT_EQ(pages.pElems[1], CLSID_PolylineViewPropertyPage);
    EXPECT_EQ(pages.pElems[2], CLSID_PolylineViewPropertyPage2);
    CoTaskMemFree(pages.pElems);
    // The icon is a resource of the kernel module, which this test program is not: no bitmap,
    // but the call succeeds as the layer list expects.
    ULONG bitmap = 1;
    EXPECT_EQ(water->get_Bitmap(&bitmap), S_OK);
    EXPECT_EQ(bitmap, 0U);

    // Detaching the model drops the entries.
    EXPECT_EQ(water->put_LayerModel(nullptr), S_OK);
    EXPECT_EQ(water->get_ColorEntries(&types, &pens, &brushes, &count), E_NOTIMPL);
}

TEST_F(PolylineView, DefaultStateHidesOnlyEmissionZones) {
    const ComPtr<CPolylineView> zone = View(u"EMISSIONZONE");
    const ComPtr<CPolylineView> other = View(u"Other");
    // Both views load an empty bag first, so what is checked are the defaults used for missing
    // keys and not the state right after creation.
    ASSERT_EQ(Load(*zone, EmptyBag().Get()), S_OK);
    ASSERT_EQ(Load(*other, EmptyBag().Get()), S_OK);
    // The variable is 1 before the zone is read and 0 before the other view is, so each expected
    // value differs from what was there and proves a write.
    char visible = 1;
    zone->get_State(lsVISIBLE, &visible);
    EXPECT_EQ(visible, 0);
    other->get_State(lsVISIBLE, &visible);
    EXPECT_EQ(visible, 1);
    double range = 0;
    other->get_TextRange(&range);
    EXPECT_EQ(range, 0.3);
    zone->get_TextRange(&range);
    EXPECT_EQ(range, 0.5);
}

TEST_F(PolylineView, LabelPriorityByDrawStyleAndScaleAndTheRanksPainted) {
    // One row per draw style and scale, with the number of priorities expected: 1 is the area
    // alone, 2 adds the labels.
    struct Case {
        EDrawStyle style;
        double scale;
        size_t priorities;
    };
    // The scale limit is inclusive: 0.5 still reports labels and 0.50001 does not. Border, railway
    // and transparent styles report no labels even at 0.1, while the unlisted style 7 behaves like
    // area and bitmap.
    const Case cases[] = {
        {dsAREA, 0.5, 2},
        {dsAREA, 0.50001, 1},
        {dsBITMAP, 0.1, 2},
        {dsBORDER, 0.1, 1},
        {dsRAILWAY, 0.1, 1},
        {dsTRANSPARENT, 0.1, 1},
        {static_cast<EDrawStyle>(7), 0.1, 2},
    };
    const ComPtr<CPolylineView> view = View(u"WATER");
    for (const Case& c : cases) {
        // The result is not checked, because setting a style the view already has answers S_FALSE,
        // as happens with the second dsAREA row.
        view->put_DrawStyle(c.style);
        EDrawStyle read = dsAREA;
        view->get_DrawStyle(&read);
        EXPECT_EQ(read, c.style);
        m_map->scale = c.scale;
        const std::vector<ULONG> priorities = InitPaint(*view);
        // Has to be an ASSERT: the lines below index into the vector and must not run on a shorter
        // one.
        ASSERT_EQ(priorities.size(), c.priorities) << c.style << " " << c.scale;
        EXPECT_EQ(priorities[0], kAreaPriority);
        if (c.priorities == 2) {
            EXPECT_EQ(priorities[1], kAreaTextPriority);
        }
    }
    // The loop ended with style 7, so this sets the same value again and gets S_FALSE for "nothing
    // changed".
    EXPECT_EQ(view->put_DrawStyle(static_cast<EDrawStyle>(7)), S_FALSE);

    // Cleared so that the comparison below covers just the three Paint calls.
    m_renderer.ranks.clear();
    EXPECT_EQ(view->Paint(0, 0, RECT{0, 0, 640, 480}, kAreaPriority), S_OK);
    EXPECT_EQ(view->Paint(0, 0, RECT{0, 0, 640, 480}, kAreaTextPriority), S_OK);
    // A priority the view does not know succeeds but asks for no ranks, so three paints leave two
    // recorded ranges: 10 to 80 for the areas and 517 to 549 for the labels.
    EXPECT_EQ(view->Paint(0, 0, RECT{0, 0, 640, 480}, 0x12345678), S_OK);
    EXPECT_EQ(m_renderer.ranks, (std::vector<std::pair<uint32_t, uint32_t>>{{10, 80}, {517, 549}}));
}

TEST_F(PolylineView, InitPaintWritesChangedEntriesWithVisibilityAndLabelLimits) {
    const ComPtr<CPolylineView> view = View(u"water");
    Entries e = Get(*view);
    // Only colour and hatch change; the remaining values go back as they were read.
    e.brushes[0] = 0x112233;
    e.hatches[0] = 4;
    ASSERT_EQ(Put(*view, e), S_OK);
    // Nothing is written before the paint.
    EXPECT_NE(Country(49).GetColor(7), 0x112233U);

    // Below the label limit of 0.5 that a WATER view starts with, so names are switched on with
    // the threshold 10000000. At 0.6, further down, the threshold becomes 0.
    m_map->scale = 0.4;
    InitPaint(*view);
    // The single water entry fans out to the styles 7 and 32, in country 0 as well as in country
    // 49.
    for (const int32_t code : {0, 49}) {
        for (const int index : {7, 32}) {
            EXPECT_EQ(Country(code).GetColor(index), 0x112233U) << code << " " << index;
            // The view's hatch 4 arrives as 5, so the two sides number the styles differently;
            // compare configuration values with that shift in mind.
            EXPECT_EQ(Country(code).GetHatchStyle(index), 5);
            EXPECT_TRUE(Country(code).IsVisible(index));
            EXPECT_EQ(Country(code).GetNameThreshold(index), 10000000.0);
        }
    }
    m_map->scale = 0.6;
    InitPaint(*view);
    EXPECT_EQ(Country(0).GetNameThreshold(7), 0.0);

    // Suppressed styles are hidden at once, whatever the state.
    view->SetStylesSuppressed(true);
    EXPECT_FALSE(Country(49).IsVisible(7));
    view->SetStylesSuppressed(false);
    EXPECT_TRUE(Country(49).IsVisible(7));
    // Hiding through the state is checked after another paint preparation, whereas suppression
    // above showed its effect without one.
    ASSERT_EQ(view->put_State(lsVISIBLE, 0), S_OK);
    InitPaint(*view);
    EXPECT_FALSE(Country(0).IsVisible(32));
}

TEST_F(PolylineView, BorderWidthRangesDefaultsFactorAndWidthsOfTheScale) {
    const ComPtr<CPolylineView> border = View(u"BORDER");
    ASSERT_EQ(Load(*border, EmptyBag().Get()), S_OK);
    double* ranges = nullptr;
    LONG* widths = nullptr;
    LONG count = 0;
    // The default table runs from large scale ranges to small ones while the widths grow: 500.0
    // goes with width 1 and 0.5 with width 17.
    ASSERT_EQ(border->get_WidthRanges(&ranges, &widths, &count), S_OK);
    ASSERT_EQ(count, 12);
    EXPECT_EQ(ranges[0], 500.0);
    EXPECT_EQ(ranges[11], 0.5);
    EXPECT_EQ(widths[0], 1);
    EXPECT_EQ(widths[11], 17);
    CoTaskMemFree(ranges);
    CoTaskMemFree(widths);

    // A factor of zero is refused. The valid 2.0 is read back and then replaced by the neutral
    // 1.0, so the width checks below start from unscaled values.
    EXPECT_EQ(border->put_BorderWidthFactor(0.0), E_INVALIDARG);
    EXPECT_EQ(border->put_BorderWidthFactor(2.0), S_OK);
    double factor = 0;
    EXPECT_EQ(border->get_BorderWidthFactor(&factor), S_OK);
    EXPECT_EQ(factor, 2.0);
    EXPECT_EQ(border->put_BorderWidthFactor(1.0), S_OK);

    // The border styles 34 and 35 need width regions to receive widths. Two are set up because the
    // checks read region 0 of one style and region 1 of the other.
    for (const int32_t code : {0, 49}) {
        Country(code).SetWidthRegionCount(34, 2);
        Country(code).SetWidthRegionCount(35, 2);
    }
    // The inner border line is two thirds of the outer one, also for the largest width.
    const struct {
        // For the largest width, 2147483647 * 2 / 3 is 1431655764 after truncation. The doubled
        // value does not fit 32 bits, so this row fails if the product is formed in that type. The
        // negative row shows that the sign is kept: -9 gives -6.
        LONG width;
        int32_t outer;
        int32_t inner;
    } widthCases[] = {{9, 9, 6}, {INT32_MAX, INT32_MAX, 1431655764}, {-9, -9, -6}};
    for (const auto& c : widthCases) {
        // A single range up to 100000 covers the map scale of 0.2, so its width is the one that
        // applies.
        double oneRange[] = {100000.0};
        LONG width[] = {c.width};
        ASSERT_EQ(border->put_WidthRanges(oneRange, width, 1), S_OK);
        InitPaint(*border);
        for (const int32_t code : {0, 49}) {
            EXPECT_EQ(Country(code).GetWidths(34)[0], c.outer) << code << " " << c.width;
            EXPECT_EQ(Country(code).GetWidths(35)[1], c.inner) << code << " " << c.width;
        }
    }
}

TEST_F(PolylineView, AlphablendingOutsideItsRangeGivesTheNearestTransparency) {
    const ComPtr<CPolylineView> height = View(u"HEIGHT");
    Entries e = Get(*height);
    ASSERT_EQ(e.types.size(), 16U);
    // Kept because a NaN has no nearest valid value: entry 4 is expected to stay at what it was.
    const double before = e.alphas[4];
    const double alphas[] = {1e300, -1e300, 1.5, -0.25, std::nan("")};
    const double expected[] = {1.0, 0.0, 1.0, 0.0, before};
    // Overwrites the first five of the sixteen values. Put still succeeds, so out-of-range input
    // is corrected entry by entry and the call is not rejected.
    std::copy(std::begin(alphas), std::end(alphas), e.alphas.begin());
    ASSERT_EQ(Put(*height, e), S_OK);
    const Entries read = Get(*height);
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(read.alphas[i], expected[i]) << i;
    }
    InitPaint(*height);
    PolygonConfigurationImpl& heights = m_renderer.configuration.Heights().Impl();
    // The configuration stores transparency as a byte, where 0 is opaque and 255 fully
    // transparent, so the limits 0.0 and 1.0 end up at its two ends.
    EXPECT_EQ(heights.GetAlpha(0), 0);   // band 1 opaque
    EXPECT_EQ(heights.GetAlpha(2), 255); // band 2 fully transparent
}

TEST_F(PolylineView, TextRangeFontAndDrawCategoryRanges) {
    const ComPtr<CPolylineView> view = View(u"SEA");
    // A negative range is stored as 0. Setting 0.0 afterwards answers S_FALSE, which shows that
    // the corrected value is what the view compares with.
    EXPECT_EQ(view->put_TextRange(-3.0), S_OK);
    double range = 1;
    view->get_TextRange(&range);
    EXPECT_EQ(range, 0.0);
    EXPECT_EQ(view->put_TextRange(0.0), S_FALSE);

    EXPECT_EQ(view->put_Font(-20, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), E_NOTIMPL);
    // All outputs start at 1, so a field the call leaves alone fails the check. The face name has
    // to be an allocated but empty string, which the caller frees.
    const auto fontIsZero = [&] {
        LONG h = 1, w = 1, esc = 1, ori = 1, weight = 1;
        uint8_t it = 1, un = 1, st = 1, cs = 1, op = 1, cp = 1, q = 1, pf = 1;
        BSTR face = nullptr;
        EXPECT_EQ(view->get_Font(&h, &w, &esc, &ori, &weight, &it, &un, &st, &cs, &op, &cp, &q, &pf,
                                 &face),
                  S_OK);
        const bool zero = h == 0 && w == 0 && esc == 0 && ori == 0 && weight == 0 && it == 0 &&
                          un == 0 && st == 0 && cs == 0 && op == 0 && cp == 0 && q == 0 &&
                          pf == 0 && face != nullptr && face[0] == 0;
        SysFreeString(face);
        return zero;
    };
    EXPECT_TRUE(fontIsZero());
    // The bag is a temporary that lives until the end of the full expression, so the raw pointer
    // stays valid for the whole Load.
    ASSERT_EQ(Load(*view, Save(*view).Get()), S_OK);
    EXPECT_TRUE(fontIsZero()) << "a stored font is read and dropped";

    double ranges[] = {100.0, 10.0};
    LONG categories[] = {3, 7};
    EXPECT_EQ(view->put_DrawCategoryRanges(ranges, categories, 2), S_OK);
    double* readRanges = nullptr;
    LONG* readCategories = nullptr;
    LONG count = 0;
    // Both arrays come back as memory owned by the caller and are freed after the checks.
    ASSERT_EQ(view->get_DrawCategoryRanges(&readRanges, &readCategories, &count), S_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(readRanges[1], 10.0);
    EXPECT_EQ(readCategories[1], 7);
    CoTaskMemFree(readRanges);
    CoTaskMemFree(readCategories);
    ComPtr<IDetail> detail;
    // A null output pointer is answered with E_POINTER; the valid call below must then deliver an
    // object.
    EXPECT_EQ(view->get_Detail(nullptr), E_POINTER);
    ASSERT_EQ(view->get_Detail(detail.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_NE(detail.Get(), nullptr);
}

TEST_F(PolylineView, SettingsSurviveABagRoundTripAndAnotherTypeIsLeftAlone) {
    const ComPtr<CPolylineView> saved = View(u"OTHER");
    ASSERT_EQ(Load(*saved, EmptyBag().Get()), S_OK);
    Entries e = Get(*saved);
    ASSERT_EQ(e.types.size(), 24U);
    // Types with two entries (52, 45, 22) share the first entry's area styles; only the
    // others are changed here.
    const auto unique = [&](size_t i) {
        // Compares by type: three types occur twice among the 24 entries, so six entries are left
        // out and 18 are changed.
        return std::count(e.types.begin(), e.types.end(), e.types[i]) == 1;
    };
    for (size_t i = 0; i < e.types.size(); ++i) {
        if (!unique(i)) {
            continue;
        }
        e.brushes[i] = 0x010101U * static_cast<ULONG>(i + 1);
        e.lines[i] = 0x000100U * static_cast<ULONG>(i);
        e.hatches[i] = static_cast<LONG>(i % 7) - 1;
        // 0.25 has an exact binary form, so the exact comparison after the round trip holds.
        e.alphas[i] = 0.25;
    }
    ASSERT_EQ(Put(*saved, e), S_OK);
    ASSERT_EQ(saved->put_TextRange(0.7), S_OK);
    const ComPtr<IPropertyBag> bag = Save(*saved);

    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(bag->Read(u"InternPriority", &v, nullptr), S_OK);
    // Converted to a long first, so the check does not depend on the integer type the view stored.
    ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
    EXPECT_EQ(v.lVal, 0);
    // Entry 3 stored under another type is not taken.
    VariantInit(&v);
    v.vt = VT_UI1;
    v.bVal = 99;
    // Only the type is replaced. Colours, hatch and transparency of entry 3 stay in the bag, so
    // the mismatch alone has to keep them from being loaded.
    ASSERT_EQ(bag->Write(u"Type[3]", &v), S_OK);

    const ComPtr<CPolylineView> loaded = View(u"OTHER");
    // Taken before the load, as the expected values for the entry that must stay as it is.
    const Entries before = Get(*loaded);
    ASSERT_EQ(Load(*loaded, bag.Get()), S_OK);
    const Entries after = Get(*loaded);
    for (size_t i = 0; i < e.types.size(); ++i) {
        if (!unique(i)) {
            continue;
        }
        const bool keep = i == 3;
        EXPECT_EQ(after.brushes[i], keep ? before.brushes[i] : e.brushes[i]) << i;
        EXPECT_EQ(after.lines[i], keep ? before.lines[i] : e.lines[i]) << i;
        EXPECT_EQ(after.hatches[i], keep ? before.hatches[i] : e.hatches[i]) << i;
        EXPECT_EQ(after.alphas[i], keep ? before.alphas[i] : e.alphas[i]) << i;
    }
    double range = 0;
    loaded->get_TextRange(&range);
    EXPECT_EQ(range, 0.7);
}

} // namespace

namespace {

using namespace polylineview;
using testing_fakes::PageDriver;

// The settings as an ini file: the keys as a host reads them, and a hand-written section loaded
// back onto a fresh view.
TEST_F(PolylineView, IniSectionNamesEveryEntryAndLoadsAHandWrittenOne) {
    const ComPtr<CPolylineView> saved = View(u"WATER");
    const std::string file = m_scratch.File("water.ini");
    const ExtBSTR path(file.c_str());
    ComPtr<IPersistFile> out;
    ASSERT_EQ(saved->QueryInterface(IID_IPersistFile, out.PutVoid()), S_OK);
    // The file is saved under a section named after the model, which is why the hand-written file
    // further down begins with [WATER] too.
    ASSERT_EQ(out->Save(path.Get(), TRUE), S_OK);
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* key :
         {"[WATER]", "InternPriority=", "Type[0]=", "BrushColor[0]=", "HatchLineColor[0]=",
          "HatchStyle[0]=", "Alphablending[0]=", "TextFont=", "TextRange="}) {
        EXPECT_NE(text.find(key), std::string::npos) << key << "\n" << text;
    }
    EXPECT_EQ(text.find("Type[1]="), std::string::npos) << "WATER keeps one entry";

    {
        // The inner scope closes the stream, so the text is on disk before the view loads it.
        std::ofstream snippet(file, std::ios::trunc);
        // The colour is a decimal number: 1193046 is 0x123456. Several keys that Save writes, such
        // as TextFont and HatchLineColor, are left out, and the load has to succeed without them.
        snippet << "[WATER]\nType[0]=60\nBrushColor[0]=1193046\nHatchStyle[0]=2\n"
                   "Alphablending[0]=0.5\nTextRange=0.25\n";
    }
    // A new view, so the values checked cannot be left over from the one that was saved.
    const ComPtr<CPolylineView> loaded = View(u"WATER");
    ComPtr<IPersistFile> reader;
    ASSERT_EQ(loaded->QueryInterface(IID_IPersistFile, reader.PutVoid()), S_OK);
    ASSERT_EQ(reader->Load(path.Get(), 0), S_OK);
    const Entries e = Get(*loaded);
    ASSERT_EQ(e.types.size(), 1U);
    EXPECT_EQ(e.brushes[0], 1193046U);
    EXPECT_EQ(e.hatches[0], 2);
    EXPECT_EQ(e.alphas[0], 0.5);
    double range = 0;
    loaded->get_TextRange(&range);
    EXPECT_EQ(range, 0.25);
}

// The two property pages over real views of several kinds, driven through the page driver.
class PolylinePages : public PolylineViewFixture {
protected:
    void TearDown() override {
        // The chooser is set through a free function and outlives a test, so it is removed here,
        // also after a failed assertion, before the views are detached.
        platform::window::SetColorChooser({});
        PolylineViewFixture::TearDown();
    }
    static IUnknown* Object(const ComPtr<CPolylineView>& view) {
        // The class has several interfaces that each derive from IUnknown. Going through
        // IPolylineView4 picks one of them and makes the conversion unambiguous.
        return static_cast<IPolylineView4*>(view.Get());
    }
};

TEST_F(PolylinePages, OnlyTheLabelPageCanBeAggregated) {
    const ComPtr<CPolylineView> outer = View(u"WATER");
    ComPtr<IUnknown> inner;
    // COM allows an aggregated object to be created only when IUnknown is requested; the page
    // interface is then queried from that inner unknown.
    ASSERT_EQ(
        CreateComInstance<CPolylineViewPropertyPage>(Object(outer), IID_IUnknown, inner.PutVoid()),
        S_OK);
    ComPtr<IPropertyPage> page;
    ASSERT_EQ(inner->QueryInterface(IID_IPropertyPage, page.PutVoid()), S_OK);
    PROPPAGEINFO info{};
    ASSERT_EQ(page->GetPageInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.pszTitle), u"Beschriftung");
    // The title string is allocated for the caller, who has to free it.
    CoTaskMemFree(info.pszTitle);
    page.Reset();
    EXPECT_EQ(
        CreateComInstance<CPolylineViewPropertyPage2>(Object(outer), IID_IUnknown, inner.PutVoid()),
        CLASS_E_NOAGGREGATION);
}

TEST_F(PolylinePages, TheEntryListNamesEveryTypeAndIsEnabledForTwoOrMore) {
    const struct {
        const char16_t* kind;
        size_t lines;
        bool enabled;
    } cases[] = {{u"OTHER", 24, true}, {u"WATER", 1, false}, {u"HEIGHT", 16, true}};
    for (const auto& c : cases) {
        // Copies the first five characters into a narrow string for the failure message, so HEIGHT
        // shows up as "HEIGH".
        SCOPED_TRACE(std::string(c.kind, c.kind + 5));
        const ComPtr<CPolylineView> view = View(c.kind);
        auto page = MakeComObject<CPolylineViewPropertyPage2>();
        PageDriver driver(page.Get(), {Object(view)});
        ASSERT_EQ(driver.Activate(), S_OK);
        const std::vector<std::u16string> lines = driver.Entries(202);
        EXPECT_EQ(lines.size(), c.lines);
        // With a single entry there is nothing to choose, so the list (item 202) is filled but
        // disabled.
        EXPECT_EQ(driver.Enabled(202), c.enabled);
        EXPECT_FALSE(driver.Enabled(291));
        if (std::u16string(c.kind) == u"OTHER") {
            for (const char16_t* twice : {u"Sportanlagen", u"Krankenhäuser", u"Einkaufszentren"}) {
                // These are the types with two entries; both lines carry the same name, so only
                // their position in the list tells them apart.
                EXPECT_EQ(std::count(lines.begin(), lines.end(), twice), 2);
            }
        }
        if (std::u16string(c.kind) == u"HEIGHT") {
            EXPECT_EQ(lines.front(), u"< 0m");
            EXPECT_EQ(lines.back(), u"> 5000m");
        }
    }
}

TEST_F(PolylinePages, RepeatedBitmapsDisableColourTransparencyAndHatchUntilAnotherSelection) {
    const ComPtr<CPolylineView> view = View(u"WOODLAND");
    EDrawStyle style = dsAREA;
    ASSERT_EQ(view->get_DrawStyle(&style), S_OK);
    // The default style of this kind is the precondition for everything below; if it changes, the
    // test stops here.
    ASSERT_EQ(style, dsBITMAP);
    auto page = MakeComObject<CPolylineViewPropertyPage2>();
    PageDriver driver(page.Get(), {Object(view)});
    ASSERT_EQ(driver.Activate(), S_OK);
    EXPECT_EQ(driver.Text(291), u"Wiederholende Bitmaps");
    EXPECT_FALSE(driver.Enabled(204));
    EXPECT_FALSE(driver.Enabled(328));
    EXPECT_FALSE(driver.Enabled(322));
    if (driver.Entries(202).size() >= 2) {
        ASSERT_TRUE(driver.Select(202, 1));
        EXPECT_TRUE(driver.Enabled(322));
    }
}

TEST_F(PolylinePages, HatchColourAndTransparencyOfTheSelectedEntryAreApplied) {
    const ComPtr<CPolylineView> view = View(u"OTHER");
    auto page = MakeComObject<CPolylineViewPropertyPage2>();
    PageDriver driver(page.Get(), {Object(view)});
    ASSERT_EQ(driver.Activate(), S_OK);
    // Entry 2 is selected first, since the clicks and the scrolling below act on the selected
    // entry.
    ASSERT_TRUE(driver.Select(202, 2));
    ASSERT_TRUE(driver.Click(326)); // cross hatching
    EXPECT_TRUE(driver.Dirty());
    EXPECT_TRUE(driver.Enabled(317));
    // Stands in for the colour dialog and has to be set before item 317 is clicked; returning true
    // means the user confirmed the colour.
    platform::window::SetColorChooser([](CHOOSECOLORW& choose) {
        choose.rgbResult = RGB(9, 8, 7);
        return true;
    });
    ASSERT_TRUE(driver.Click(317));
    // The scroll position counts in percent: 30 becomes a transparency of 0.3 in the view.
    ASSERT_TRUE(platform::window::ScrollControl(driver.Item(328), 30));
    EXPECT_EQ(driver.Apply(), S_OK);
    // Read from the view and not from the page, so it is the apply that is checked. Cross hatching
    // is stored as 4.
    const Entries entries = Get(*view);
    EXPECT_EQ(entries.hatches[2], 4);
    EXPECT_EQ(entries.lines[2], RGB(9, 8, 7));
    EXPECT_DOUBLE_EQ(entries.alphas[2], 0.3);
    // After the apply the page keeps showing its own entries and selection.
    EXPECT_EQ(driver.Selection(202), 2);
}

TEST_F(PolylinePages, TheLabelPageWritesTheRangeAndShowsTheNeutralFactorWithoutWidths) {
    const ComPtr<CPolylineView> view = View(u"OTHER");
    auto page = MakeComObject<CPolylineViewPropertyPage>();
    PageDriver driver(page.Get(), {Object(view)});
    ASSERT_EQ(driver.Activate(), S_OK);
    // An emptied field counts as 0. The range variable starts at -1, so the 0 read back must come
    // from the view.
    ASSERT_TRUE(driver.Type(207, u""));
    EXPECT_EQ(driver.Apply(), S_OK);
    double range = -1;
    view->get_TextRange(&range);
    EXPECT_EQ(range, 0);
    double factor = 0;
    // The expectation follows the view's own answer: where it has no factor, the page shows a
    // disabled "1", otherwise the field can be edited.
    if (FAILED(view->get_BorderWidthFactor(&factor))) {
        EXPECT_EQ(driver.Text(236), u"1");
        EXPECT_FALSE(driver.Enabled(236));
    } else {
        EXPECT_TRUE(driver.Enabled(236));
    }
}

} // namespace
