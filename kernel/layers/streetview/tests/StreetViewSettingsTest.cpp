// The street view's settings: segment colours, symbol flags and ranges with the road-attribute
// table, clamps, fonts, relative text priorities and the object's fixed answers.

#include "common/component/ObjectLifetime.h"
#include "kernel/layers/LogFontFields.h"
#include "kernel/layers/streetview/tests/StreetViewTestSupport.h"
#include "platform/com/Memory.h"
#include "testing/DebuggerOutput.h"

#include <gtest/gtest.h>

namespace {

using streetviewtest::StreetViewFixture;

// Checks the street view's setters and getters on an attached view, and a few object-level answers
// on views made without the fixture. The setter tests share one contract: S_OK reports a change
// that takes effect, S_FALSE a call that changes nothing visible, and an error code a refused
// value. Many of them take Refreshes() before a call and compare it afterwards, so the map's
// redraw requests are tested along with the return code. Arrays handed out by getters belong to
// the test and are released with CoTaskMemFree. The StreetViewObject tests build their own views
// to cover the factory, lifetime counting and supported states.
class StreetViewSettings : public StreetViewFixture {
protected:
    void SetUp() override {
        StreetViewFixture::SetUp();
        Attach();
    }

    // Three parallel arrays that must stay the same length, because PutColours passes the size of
    // inner as the count for all of them.
    struct Colours {
        std::vector<ULONG> inner;
        std::vector<ULONG> outer;
        std::vector<LONG> styles;
    };
    // Entry 0 takes the caller's value in both colour arrays, which lets a test match or miss the
    // entry the view keeps. The others follow the index: entry 3 gets 0x103 inside, 0x203 outside
    // and style 3.
    static Colours MakeColours(int count, ULONG first) {
        Colours c;
        for (int i = 0; i < count; ++i) {
            c.inner.push_back(i == 0 ? first : 0x100 + i);
            c.outer.push_back(i == 0 ? first : 0x200 + i);
            c.styles.push_back(i % 5);
        }
        return c;
    }
    HRESULT PutColours(Colours& c) {
        return m_view->put_SegmentColors(c.inner.data(), c.outer.data(), c.styles.data(),
                                         static_cast<LONG>(c.inner.size()));
    }
};

TEST_F(StreetViewSettings, TwentySegmentColoursStoreTwelveAndNeverWriteEntryZero) {
    Colours colours = MakeColours(20, 0);
    EXPECT_EQ(PutColours(colours), S_OK);
    ULONG* inner = nullptr;
    ULONG* outer = nullptr;
    LONG* styles = nullptr;
    // Starts at a value the getter should not return, so a count that was never written fails the
    // check below.
    LONG count = 99;
    ASSERT_EQ(m_view->get_SegmentColors(&inner, &outer, &styles, &count), S_OK);
    ASSERT_EQ(count, 12);
    for (int i = 1; i < 12; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(inner[i], 0x100U + i);
        EXPECT_EQ(outer[i], 0x200U + i);
        EXPECT_EQ(styles[i], i % 5);
    }
    EXPECT_EQ(inner[0], 0U);
    CoTaskMemFree(inner);
    CoTaskMemFree(outer);
    CoTaskMemFree(styles);
    EXPECT_FALSE(m_view->InnerPalette().useBrush);
    EXPECT_FALSE(m_view->OuterPalette().useBrush);
    EXPECT_EQ(m_view->InnerPalette().entries.size(), 12U);

    // Entry 0 of the arrays matches the kept entry: the same call changes nothing.
    const int refreshes = Refreshes();
    // The comparison includes entry 0 although it is not stored. Here it is 0 like the kept one,
    // so the repeat counts as no change and asks for no refresh.
    EXPECT_EQ(PutColours(colours), S_FALSE);
    EXPECT_EQ(Refreshes(), refreshes);
    // An entry 0 that can never be stored makes every repeat a change.
    Colours other = MakeColours(20, 0x123);
    EXPECT_EQ(PutColours(other), S_OK);
    EXPECT_EQ(PutColours(other), S_OK);
    // The S_FALSE call above left the counter alone, so these two calls account for the whole
    // difference.
    EXPECT_EQ(Refreshes(), refreshes + 2);
}

// A toll or height flag has no single switch of its own: setting it enables two entries of the
// road-attribute table, and reading it back asks whether either is still enabled. Changes made
// through the table interface therefore show up in the flags.
TEST_F(StreetViewSettings, TableBackedFlagsFollowTheRoadAttributeTable) {
    ComPtr<IStreetViewREConfig> table;
    ASSERT_EQ(m_view->QueryInterface(IID_IStreetViewREConfig, table.PutVoid()), S_OK);
    ASSERT_EQ(m_view->put_SymbolFlags(sfTOLLROUTE), S_OK);
    for (const auto code : {esacHasTollPKW, esacHasTollLKW}) {
        LONG enabled = 0;
        double range = 0;
        ASSERT_EQ(table->get_SegmentAttributeView(code, &enabled, &range), S_OK);
        // An enabled entry reads as -1, the COM form of true, so a comparison with 1 would fail.
        EXPECT_EQ(enabled, -1);
        EXPECT_DOUBLE_EQ(range, 3.0);
    }
    ULONG flags = 0;
    ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
    EXPECT_EQ(flags & sfTOLLROUTE, static_cast<ULONG>(sfTOLLROUTE));
    // One entry still enabled keeps the flag; both disabled clear it.
    ASSERT_EQ(table->put_SegmentAttributeView(esacHasTollPKW, 0, 3.0), S_OK);
    ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
    EXPECT_NE(flags & sfTOLLROUTE, 0U);
    ASSERT_EQ(table->put_SegmentAttributeView(esacHasTollLKW, 0, 3.0), S_OK);
    ASSERT_EQ(m_view->get_SymbolFlags(&flags), S_OK);
    EXPECT_EQ(flags & sfTOLLROUTE, 0U);

    // The height flag switches both height styles; its range goes to the plain one only.
    ASSERT_EQ(m_view->put_SymbolFlags(sfCLOSUREHEIGHT), S_OK);
    EXPECT_TRUE(m_view->Symbols().Find(esacMaxHeight)->enabled);
    EXPECT_TRUE(m_view->Symbols().Find(esacMaxHeightDir)->enabled);
    // Taken before the range is set, so the last check can show that the directional style kept
    // its own value.
    const double directional = m_view->Symbols().Find(esacMaxHeightDir)->range;
    // The scale has to lie below the new range of 0.2 for the change to become visible and the
    // setter to return S_OK.
    m_map->scale = 0.1;
    EXPECT_EQ(m_view->put_SymbolRange(sfCLOSUREHEIGHT, 0.2), S_OK); // 0.1 now shown
    EXPECT_DOUBLE_EQ(m_view->Symbols().Find(esacMaxHeight)->range, 0.2);
    EXPECT_DOUBLE_EQ(m_view->Symbols().Find(esacMaxHeightDir)->range, directional);
}

// The return code tells whether the map changes, not whether the value was stored: S_FALSE still
// leaves the new range in place.
TEST_F(StreetViewSettings, SymbolRangesAreStoredEvenWhenNothingShowsAndReadByLowestBit) {
    // Negative ranges become 0; a flag that is off makes the change invisible.
    const int refreshes = Refreshes();
    EXPECT_EQ(m_view->put_SymbolRange(sfGGVS, -4.0), S_FALSE);
    double range = 7.0;
    ASSERT_EQ(m_view->get_SymbolRange(sfGGVS, &range), S_OK);
    EXPECT_DOUBLE_EQ(range, 0.0);
    EXPECT_EQ(Refreshes(), refreshes);

    // 6 is binary 110, so its lowest set bit is 2, and 1.5 is the range of that flag alone.
    ASSERT_EQ(m_view->get_SymbolRange(6, &range), S_OK); // sfLONGJAM | sfCLOSURETOTAL
    EXPECT_DOUBLE_EQ(range, 1.5);
    // A mask without bits selects no flag. The call still succeeds but leaves the output alone,
    // which the 42.0 makes visible.
    range = 42.0;
    ASSERT_EQ(m_view->get_SymbolRange(0, &range), S_OK);
    EXPECT_DOUBLE_EQ(range, 42.0);
}

TEST_F(StreetViewSettings, ClampsAndFixedAnswers) {
    LONG value = 0;
    // The spacing settings are limited to 0 to 1000 without an error: 5000 is stored as 1000 and
    // -3 as 0.
    EXPECT_EQ(m_view->put_SignTextAdditionalSpace(5000), S_OK);
    ASSERT_EQ(m_view->get_SignTextAdditionalSpace(&value), S_OK);
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(m_view->put_SignTextCheckSpace(-3), S_OK);
    ASSERT_EQ(m_view->get_SignTextCheckSpace(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(m_view->put_CityTextMinimalVerticalDistance(1001), S_OK);
    ASSERT_EQ(m_view->get_CityTextMinimalVerticalDistance(&value), S_OK);
    EXPECT_EQ(value, 1000);

    const int refreshes = Refreshes();
    // Unlike the spacing values, a width factor of 0 is refused outright rather than limited, and
    // the map is not refreshed.
    EXPECT_EQ(m_view->put_StreetWidthFactor(0), E_INVALIDARG);
    EXPECT_EQ(Refreshes(), refreshes);
    EXPECT_EQ(m_view->put_StreetWidthFactor(2.0), S_OK);
    EXPECT_EQ(Refreshes(), refreshes + 1);
    double factor = 0;
    ASSERT_EQ(m_view->get_StreetWidthFactor(&factor), S_OK);
    EXPECT_DOUBLE_EQ(factor, 2.0);

    // The getter writes just the low 16 bits, so the upper half 0x1234 survives both reads. True
    // is stored there as 0xFFFF, which turns the variable into 0x1234FFFF.
    value = 0x12340000;
    EXPECT_EQ(m_view->put_ClosureSignsAlwaysDrawing(0x10000), S_FALSE); // low half 0: false
    ASSERT_EQ(m_view->get_ClosureSignsAlwaysDrawing(&value), S_OK);
    EXPECT_EQ(value, 0x12340000);
    EXPECT_EQ(m_view->put_ClosureSignsAlwaysDrawing(1), S_OK);
    ASSERT_EQ(m_view->get_ClosureSignsAlwaysDrawing(&value), S_OK);
    EXPECT_EQ(value, 0x1234FFFF);

    double never = 0;
    double always = 5;
    // The second limit lies below the first, so 3.0 is kept and the second reads back as 0.
    // Starting always at 5 proves that the getter wrote that 0.
    EXPECT_EQ(m_view->put_SignTextRanges(3.0, 2.0), S_OK);
    ASSERT_EQ(m_view->get_SignTextRanges(&never, &always), S_OK);
    EXPECT_DOUBLE_EQ(never, 3.0);
    EXPECT_DOUBLE_EQ(always, 0.0);

    ULONG colour = 0;
    // The sign font offers no colour through this getter, while the house number font does.
    EXPECT_EQ(m_view->get_FontColor(tfSIGN, &colour), E_NOTIMPL);
    EXPECT_EQ(m_view->get_FontColor(tfHOUSENUMBER, &colour), S_OK);
    EXPECT_EQ(colour, 0xFF0000U);

    LONG* widths = nullptr;
    LONG types = 0;
    ASSERT_EQ(m_view->get_ActualSegmentWidths(0, 0, &widths, &types), S_OK);
    EXPECT_EQ(types, 5);
    EXPECT_EQ(widths[4], 20);
    CoTaskMemFree(widths);
}

// Street names and house numbers are turned along the streets, so those fonts must be outline
// fonts; "Terminal" is a raster face. The sign font is drawn upright and takes any face.
TEST_F(StreetViewSettings, RasterFacesAreRefusedForStreetNamesButNotForSigns) {
    LOGFONTW raster{};
    raster.lfHeight = -12;
    raster.lfWeight = FW_NORMAL;
    // The counts include the terminating zero: eight letters plus one here, five plus one for
    // "Arial".
    std::char_traits<char16_t>::copy(raster.lfFaceName, u"Terminal", 9);
    LOGFONTW outline = raster;
    std::char_traits<char16_t>::copy(outline.lfFaceName, u"Arial", 6);
    // Both lambdas bridge between a LOGFONTW and the long parameter lists of put_Font and
    // get_Font, so the test can work with whole fonts.
    auto put = [&](EStreetFonts kind, const LOGFONTW& font) {
        return WriteLogFontFields(
            font, [&](auto... fields) { return m_view->put_Font(kind, fields...); });
    };
    auto face = [&](EStreetFonts kind) {
        LOGFONTW font{};
        EXPECT_TRUE(ReadLogFontFields(
            font, [&](auto... fields) { return m_view->get_Font(kind, fields...); }));
        return std::u16string(font.lfFaceName);
    };
    for (EStreetFonts kind : {tfBIGCITYSTREET, tfSMALLCITYSTREET, tfHOUSENUMBER}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // The outline font goes in first, so that finding "Arial" after the refused call shows the
        // old font was kept. The refresh count is taken after this step to leave its own refresh
        // out.
        ASSERT_EQ(put(kind, outline), S_OK);
        const int refreshes = Refreshes();
        EXPECT_EQ(put(kind, raster), E_INVALIDARG);
        EXPECT_EQ(face(kind), u"Arial");
        EXPECT_EQ(Refreshes(), refreshes);
    }
    const int refreshes = Refreshes();
    EXPECT_EQ(put(tfSIGN, raster), S_OK);
    EXPECT_EQ(face(tfSIGN), u"Terminal");
    EXPECT_EQ(Refreshes(), refreshes + 1);
}

// A short list is stretched over the eight groups by repeating its last value in the byte view,
// while the full priorities underneath stay distinct so that the groups keep an order.
TEST_F(StreetViewSettings, RelativeTextPrioritiesFillTheEightStreetNameGroups) {
    BYTE three[] = {10, 20, 30};
    EXPECT_EQ(m_view->put_RelativeTextPriorities(three, 3), S_OK);
    BYTE* out = nullptr;
    LONG count = 0;
    ASSERT_EQ(m_view->get_RelativeTextPriorities(&out, &count), S_OK);
    ASSERT_EQ(count, 8);
    const BYTE expected[] = {10, 20, 30, 30, 30, 30, 30, 30};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], expected[i]) << i;
    }
    CoTaskMemFree(out);
    LONG n = 0;
    ASSERT_EQ(m_view->get_NumPriorities(&n), S_OK);
    ASSERT_EQ(n, 13);
    ULONG priority = 0;
    ASSERT_EQ(m_view->get_Priority(4, &priority), S_OK);
    // The byte sits in bits 16 to 23: 30 * 0x10000 is 0x1E0000, which makes 0x601E6802. The 2 is
    // there because index 4 comes two places after the last given value at index 2.
    EXPECT_EQ(priority, 0x60006800U + 30 * 0x10000 + 2); // raw values keep rising by one
    ASSERT_EQ(m_view->get_Priority(10, &priority), S_OK);
    EXPECT_EQ(priority, 0x400067FFU);
    EXPECT_EQ(m_view->put_RelativeTextPriorities(three, 3), S_FALSE);
    // An empty list has no last value to repeat and is refused.
    EXPECT_EQ(m_view->put_RelativeTextPriorities(three, 0), E_INVALIDARG);
}

TEST_F(StreetViewSettings, ObjectAnswers) {
    EXPECT_EQ(m_view->get_Detail(nullptr), E_POINTER);
    ComPtr<IDetail> detail;
    ASSERT_EQ(m_view->get_Detail(detail.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(detail);

    char state = 0;
    for (const ELayerState capability : {lsSUPPORTSELECTION, lsSUPPORTQUICKINFO}) {
        EXPECT_EQ(m_view->get_State(capability, &state), S_OK);
    }
    EXPECT_EQ(m_view->get_State(lsSUPPORTQUICKINFO, &state), S_OK);
    EXPECT_NE(state, 0);

    const struct {
        int32_t category;
        int32_t level;
    } levels[] = {{-1, 6}, {0, 6}, {1, 5}, {2, 4}, {3, 3}, {4, 3}, {5, 2}, {6, 1}, {40, 1}};
    for (const auto& c : levels) {
        EXPECT_EQ(CStreetView::MapLevelOfCategory(c.category), c.level) << c.category;
    }
    EXPECT_EQ(CStreetView::ZoomStepOf(256.0), 0);
    // 64 is 256 halved twice, hence step 2. A zoom of 0 has no such count and ends at step 15.
    EXPECT_EQ(CStreetView::ZoomStepOf(64.0), 2);
    EXPECT_EQ(CStreetView::ZoomStepOf(0.0), 15);
}

TEST(StreetViewObject, SupportsOnlySelectionAndQuickInfo) {
    // The using-declaration makes SupportsState public in this local class, so the test can call
    // it directly.
    class Probe : public CStreetView {
    public:
        using CStreetView::SupportsState;
    };
    auto probe = MakeComObject<Probe>();
    // Stops at bit 30, the highest one a positive 32-bit int can hold. Bits 5 and 7 are the two
    // expected to be supported.
    for (int bit = 0; bit < 31; ++bit) {
        const auto state = static_cast<ELayerState>(1 << bit);
        EXPECT_EQ(probe->SupportsState(state), bit == 5 || bit == 7) << bit;
    }
}

// This view is never attached, so clearing its model has to succeed with nothing there to undo.
TEST(StreetViewObject, RemovingTheModelOfAFreshViewRegistersNoLayer) {
    auto view = MakeComObject<CStreetView>();
    EXPECT_EQ(view->put_LayerModel(nullptr), S_OK);
    EXPECT_FALSE(view->SignCallbackSet());
    EXPECT_EQ(view->FixedSigns().closed, -1);
}

} // namespace

namespace {

// A diagnostic host that counts object lifetimes sees the view come and go under its class
// name. The counts stay for the rest of the process, so the test reads what its view adds.
TEST(StreetViewObject, TheViewIsCountedForTheLeakReport) {
    // Has to be in place before the view is created, and stays registered until the test ends.
    mapfakes::ClassRegistration detailClass{CLSID_Detail, &CDetail::Create};
    const auto report = [] { return fixtures::DebuggerOutputOf([] { ReportObjectLeaks(); }); };
    // Switched on before the first report, so that both reports are taken under the same setting.
    SetObjectLifetimeCounting(true);
    const fixtures::DebuggerRun before = report();
    {
        // The inner block releases the view before the second report, which is why the destroyed
        // count rises along with the created one.
        ComPtr<IStreetView10> view;
        ASSERT_EQ(CStreetView::CreateInstance(nullptr, IID_IStreetView10, view.PutVoid()), S_OK);
    }
    const fixtures::DebuggerRun after = report();
    // Comes before the possible skip, so that a skipped test does not leave counting on for later
    // ones.
    SetObjectLifetimeCounting(false);
    if (!after.tracingAllowed) {
        GTEST_SKIP() << "this machine does not let a process be traced";
    }
    // The first report is the baseline: if it shows 4 made and 4 gone, the second must show 5 and
    // 5.
    const auto [made, gone] = fixtures::ReportedLifetimes(before.text, "CStreetView");
    EXPECT_EQ(fixtures::ReportedLifetimes(after.text, "CStreetView"),
              std::make_pair(made + 1, gone + 1))
        << after.text;
}

TEST(StreetViewObject, TheFactoryMakesAViewWithItsDetailsAndRefusesAggregation) {
    mapfakes::ClassRegistration detailClass{CLSID_Detail, &CDetail::Create};
    ComPtr<IStreetView10> view;
    ASSERT_EQ(CStreetView::CreateInstance(nullptr, IID_IStreetView10, view.PutVoid()), S_OK);
    ComPtr<ILayerView> layerView;
    ASSERT_EQ(view->QueryInterface(IID_ILayerView, layerView.PutVoid()), S_OK);
    ComPtr<IDetail> detail;
    ASSERT_EQ(layerView->get_Detail(detail.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_TRUE(detail);
    // Starts as a non-null pointer, so the last check proves that the refused call cleared it.
    void* out = &detailClass;
    // A non-null outer object is a request for aggregation, which the factory turns down whatever
    // interface is asked for.
    EXPECT_EQ(CStreetView::CreateInstance(layerView.Get(), IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
}

} // namespace

namespace {

TEST_F(StreetViewSettings, GeoSearchesRunOnTheLayerModelsRecordset) {
    ComPtr<ILayerGeoSearch> search;
    ASSERT_EQ(m_view->QueryInterface(IID_ILayerGeoSearch, search.PutVoid()), S_OK);
    VARIANT result;
    // Sets the type to VT_EMPTY, so the check after the failed search shows that no result was put
    // in and nothing needs clearing.
    VariantInit(&result);
    // No layer model: no recordset to search.
    EXPECT_EQ(search->NearestSearch(POINT{10, 10}, 5, &result), E_FAIL);
    EXPECT_EQ(result.vt, VT_EMPTY);
}

} // namespace
