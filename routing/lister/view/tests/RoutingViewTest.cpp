// The routing layer's view: the colour variation of new entries, the connected routes, the
// settings and their answers, the route polylines it hands to the map view's polygon service,
// persistence through a property bag, and the layer-model and navigation hooks.

#include "routing/lister/view/RoutingView.h"

#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/layers/LayerViewPage.h"
#include "platform/com/Memory.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/SafeArray.h"
#include "routing/lister/results/Route.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/doubles/RoutingViewFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

namespace {

using rtg::CRoute;
using rtg::CRoutingView;
using testing_fakes::PolygonMapView;

// TenPointRoute gives this segment type to entries 3 and 4. The polyline tests then expect the
// stretch those entries cover to be drawn with the fixed width 2, whatever the expansion settings
// are.
constexpr int32_t kFerry = 7;

// A VARIANT array (lower bound 1) of the given elements; the caller clears it.
VARIANT ArrayOf(const std::vector<VARIANT>& elements) {
    VARIANT v{};
    v.vt = VT_ARRAY | VT_VARIANT;
    // SafeArrayPutElement stores copies, so strings are duplicated and objects get a reference of
    // the array's own. That is why the caller still has to clear the elements it passed in when
    // they own something, and clear the array separately. The index is shifted by one because the
    // vector starts at 1.
    v.parray = SafeArrayCreateVector(VT_VARIANT, 1, static_cast<ULONG>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        LONG index = static_cast<LONG>(i) + 1;
        SafeArrayPutElement(v.parray, &index, const_cast<VARIANT*>(&elements[i]));
    }
    return v;
}

VARIANT Bool(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, not 1, so a plain conversion from bool would store the wrong value.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// Borrows the pointer without adding a reference, so the result must not be cleared by itself. It
// is meant to go straight into ArrayOf, whose array takes its own reference.
VARIANT Unknown(IUnknown* object) {
    VARIANT v{};
    v.vt = VT_UNKNOWN;
    v.punkVal = object;
    return v;
}

IUnknown* AsUnknown(CRoute* route) {
    // Goes through one named interface to reach IUnknown. The result is a borrowed pointer and
    // need not be the object's COM identity; a test that compares identities must ask
    // QueryInterface for IID_IUnknown.
    return static_cast<rtg::IRoute5*>(route);
}

// A route of ten points along y = 0 (x = 0, 10, ... 90) in alternatives 0 and 1, entries 3 and
// 4 ferries, so the thin stretch runs from point 3 to point 5.
ComPtr<CRoute> TenPointRoute(const char16_t* name) {
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(name));
    // Both alternatives get identical geometry, so differences between their polylines can only
    // come from the view's settings.
    for (int32_t alt : {0, 1}) {
        rtg::AlternativeRouteData& data = route->Alternative(alt);
        data.Entries.clear();
        for (int32_t i = 0; i < 10; ++i) {
            rtg::RouteListEntry entry;
            entry.m_X = i * 10;
            entry.m_Y = 0;
            // An entry's type counts for the leg that leaves it: entry 3 covers points 3 to 4 and
            // entry 4 covers points 4 to 5. Two ferry entries therefore make a stretch of three
            // points.
            entry.m_SegmentType = (i == 3 || i == 4) ? kFerry : 0;
            data.Entries.push_back(entry);
        }
        data.PointCount = 10;
        // Two corner points are enough, giving a rectangle from x = 0 to 90 with no height.
        // InitPaint tests choose their rectangles around or away from it.
        data.RouteRect.ExtendByPoint(0, 0);
        data.RouteRect.ExtendByPoint(90, 0);
        route->SetCalculated(alt, true);
    }
    // Comes last because it follows changes to the alternatives' rectangles; a test that replaces
    // a rectangle afterwards calls it again.
    route->UpdateRects();
    return route;
}

// Gives each test a fresh view attached to a fresh map double that records the polylines added,
// the ids removed and the rectangles shown. No layer model is set, so tests start from the view's
// built-in settings.
class RoutingViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        // The cast to the concrete class opens up the inspection methods the interface lacks, such
        // as EntryCount and EntrySettings. The view member needs a reference of its own, since the
        // created pointer releases its one when SetUp ends.
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        ASSERT_EQ(view->put_MapView(static_cast<IMapView4*>(map.Get())), S_OK);
    }
    void TearDown() override {
        // Detaches the view from the layer model and the map while both pointers of the fixture
        // are still held, so the view lets go of the map double before either is released.
        view->put_LayerModel(nullptr);
        view->put_MapView(nullptr);
    }

    // The polylines added since the last call.
    std::vector<PolygonMapView::Polyline> TakeAdded() {
        std::vector<PolygonMapView::Polyline> added = std::move(map->added);
        // A moved-from vector is valid but its content is unspecified, so it is cleared
        // explicitly. Only the added list is reset here; tests that count removals a second time
        // clear map->removed themselves.
        map->added.clear();
        return added;
    }

    ComPtr<PolygonMapView> map = MakeComObject<PolygonMapView>();
    ComPtr<CRoutingView> view;
};

// ---- colour variation ----

TEST(RoutingViewColours, NewEntriesVaryTheTemplateByPosition) {
    struct Case {
        ULONG colour;
        int32_t position;
        ULONG expected;
    };
    // Blue 0xA0: target 74, step (74 - 160) / 5 = -17; red and green 0: target 234, steps 33
    // and 26. Position 11 wraps the bytes; 12 is capped at 11. 0xA0FA00 at position 8 sums
    // to 74 and is brightened by 200 / 74 = 2.
    const Case cases[] = {
        {0xA00000, 0, 0xA00000},  {0xA00000, 1, 0x8F1A21}, {0xA00000, 11, 0xE51E6B},
        {0xA00000, 12, 0xE51E6B}, {0xA0FA00, 8, 0x305410},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rtg::VaryColour(c.colour, c.position), c.expected)
            << std::hex << c.colour << " at " << std::dec << c.position;
    }
}

// ---- connected routes ----

TEST_F(RoutingViewTest, ASingleRouteStaysUntilItIsReplacedByNull) {
    ComPtr<CRoute> first = TenPointRoute(u"r1");
    // A different object with the same name as the first one. The other route differs from both in
    // nothing but its name, so the name decides whether a route counts as the connected one.
    ComPtr<CRoute> same = TenPointRoute(u"r1");
    ComPtr<CRoute> other = TenPointRoute(u"r2");
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(first.Get())), S_OK);
    // With a route connected, a different one is refused rather than swapped in; the caller has to
    // disconnect with null first.
    EXPECT_EQ(view->put_RouteToConnectTo(AsUnknown(other.Get())), E_FAIL);
    // Accepted without an exchange: the checks below show that the object connected first is still
    // the one held.
    EXPECT_EQ(view->put_RouteToConnectTo(AsUnknown(same.Get())), S_OK);
    ComPtr<IUnknown> connected;
    ASSERT_EQ(view->get_RouteConnectedTo(connected.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IUnknown> firstIdentity;
    // COM guarantees equal pointers for the same object only when both were obtained by asking for
    // IID_IUnknown, so the expected side is queried as well.
    first->QueryInterface(IID_IUnknown, firstIdentity.PutVoid());
    EXPECT_EQ(connected.Get(), firstIdentity.Get());

    ASSERT_EQ(view->put_RouteToConnectTo(nullptr), S_OK);
    ASSERT_EQ(view->get_RouteConnectedTo(connected.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(connected.Get(), nullptr);
    // The remaining entry is entry 0, the template that new routes take their settings from. It is
    // counted by EntryCount but is not a connected route.
    EXPECT_EQ(view->EntryCount(), 1U);
    VARIANT routes{};
    EXPECT_EQ(view->get_RoutesConnectedTo(&routes), S_OK);
    // Without connected routes the answer is an empty VARIANT, not an array of zero elements, so
    // callers must test the type before touching parray.
    EXPECT_EQ(routes.vt, VT_EMPTY);
}

TEST_F(RoutingViewTest, SeveralRoutesAreConnectedOnceEachInVariedColours) {
    ComPtr<CRoute> a = TenPointRoute(u"a");
    ComPtr<CRoute> b = TenPointRoute(u"b");
    // Route a is listed twice on purpose; the repeat is skipped without making the call fail.
    VARIANT list = ArrayOf(
        {Unknown(AsUnknown(a.Get())), Unknown(AsUnknown(a.Get())), Unknown(AsUnknown(b.Get()))});
    EXPECT_EQ(view->put_RoutesToConnectTo(list), S_OK);
    VariantClear(&list);
    ASSERT_EQ(view->EntryCount(), 3U); // the template, a and b
    // Colour positions count connected routes and not entries: entry 1 is at position 0 and keeps
    // the template colour, entry 2 is at position 1 and gets the first variation. The skipped
    // duplicate uses up no position.
    EXPECT_EQ(view->EntrySettings(1).Colours[0], 0xA00000U);
    EXPECT_EQ(view->EntrySettings(2).Colours[0], 0x8F1A21U);

    VARIANT routes{};
    ASSERT_EQ(view->get_RoutesConnectedTo(&routes), S_OK);
    LONG upper = 0;
    SafeArrayGetUBound(routes.parray, 1, &upper);
    // Two routes with an upper bound of 2 mean that the array handed out starts at 1, like the
    // ones ArrayOf builds.
    EXPECT_EQ(upper, 2);
    VariantClear(&routes);

    ULONG colour = 0;
    EXPECT_EQ(view->get_RouteColorExt(AsUnknown(b.Get()), 0, &colour), S_OK);
    EXPECT_EQ(colour, 0x8F1A21U);
    EXPECT_EQ(view->RemoveRouteConnectedTo(AsUnknown(a.Get())), S_OK);
    // Removing a route that is no longer connected is harmless and answers S_FALSE, while asking
    // for its colour is an error.
    EXPECT_EQ(view->RemoveRouteConnectedTo(AsUnknown(a.Get())), S_FALSE);
    EXPECT_EQ(view->get_RouteColorExt(AsUnknown(a.Get()), 0, &colour), E_FAIL);
    EXPECT_EQ(view->EntryCount(), 2U);

    VARIANT empty{};
    // An empty VARIANT disconnects all routes and succeeds, whereas an array without elements is
    // refused below. The two are not interchangeable.
    EXPECT_EQ(view->put_RoutesToConnectTo(empty), S_OK);
    EXPECT_EQ(view->EntryCount(), 1U);
    VARIANT none = ArrayOf({});
    EXPECT_EQ(view->put_RoutesToConnectTo(none), E_FAIL);
    VariantClear(&none);
}

// ---- settings ----

TEST_F(RoutingViewTest, RoutesToDrawTakesAtMostFiveElements) {
    VARIANT six = ArrayOf({Bool(true), Bool(true), Bool(true), Bool(true), Bool(true), Bool(true)});
    // Takes any error left on this thread by earlier calls, so the text found below can only come
    // from the setter under test.
    fixtures::TakeThreadError();
    EXPECT_EQ(view->put_RoutesToDraw(six), E_FAIL);
    VariantClear(&six);
    EXPECT_NE(fixtures::TakeThreadError().description.find(
                  u"IRoutingView.put_RoutesToDraw: Variant is invalid"),
              std::u16string::npos);

    VARIANT numbers{};
    VARIANT two{};
    two.vt = VT_I4;
    two.lVal = 2;
    VARIANT minus{};
    minus.vt = VT_I4;
    minus.lVal = -1;
    // Element i sets bit i of the mask. The number 2 counts as true and -1 as false, although -1
    // is the very value of VARIANT_TRUE: as a VT_I4 it does not switch the route on. Elements 1
    // and 4 set bits 0 and 3, and the fifth, which is not given, stays 0.
    numbers = ArrayOf({two, Bool(false), minus, Bool(true)});
    EXPECT_EQ(view->put_RoutesToDraw(numbers), S_OK);
    VariantClear(&numbers);
    EXPECT_EQ(view->EntrySettings(0).VisibleMask, 0b1001);

    VARIANT drawn{};
    ASSERT_EQ(view->get_RoutesToDraw(&drawn), S_OK);
    LONG lower = 0;
    SafeArrayGetLBound(drawn.parray, 1, &lower);
    EXPECT_EQ(lower, 1);
    VARIANT first{};
    LONG index = 1;
    // The first element went in as the number 2 and comes out as a proper boolean, because only
    // the bit is kept. A boolean owns nothing, so the copy needs no clearing.
    SafeArrayGetElement(drawn.parray, &index, &first);
    EXPECT_EQ(first.vt, VT_BOOL);
    EXPECT_EQ(first.boolVal, VARIANT_TRUE);
    VariantClear(&drawn);

    VARIANT notAnArray{};
    notAnArray.vt = VT_I4;
    // 31 would be all five bits if the number were taken as a mask. It is not: a value that is no
    // array is accepted and hides every route.
    notAnArray.lVal = 31;
    EXPECT_EQ(view->put_RoutesToDraw(notAnArray), S_OK);
    EXPECT_EQ(view->EntrySettings(0).VisibleMask, 0);
}

// An array whose second element cannot be copied out: the copy of the first is let go (the
// leak checker fails the program otherwise), and the value counts as no array.
TEST_F(RoutingViewTest, ArraysThatCannotBeReadLeaveNoCopiesBehind) {
    VARIANT text{};
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"route");
    VARIANT broken = ArrayOf({text, Bool(true)});
    // ArrayOf has stored its own copy of the text, so this one can go at once.
    VariantClear(&text);
    void* raw = nullptr;
    // The bad type is written straight into the array's memory, since SafeArrayPutElement would
    // have to copy the element and could not store it.
    ASSERT_EQ(SafeArrayAccessData(broken.parray, &raw), S_OK);
    VARIANT* elements = static_cast<VARIANT*>(raw);
    elements[1].vt = 0x0FFF; // a type no copy knows
    SafeArrayUnaccessData(broken.parray);

    // Same outcome as for a value that is no array: S_OK and nothing drawn.
    EXPECT_EQ(view->put_RoutesToDraw(broken), S_OK);
    EXPECT_EQ(view->EntrySettings(0).VisibleMask, 0);
    view->put_RoutesToConnectTo(broken);
    EXPECT_EQ(view->EntryCount(), 1U);

    ASSERT_EQ(SafeArrayAccessData(broken.parray, &raw), S_OK);
    // Puts back a type that can be cleared. Otherwise VariantClear would meet the unknown type
    // while destroying the array, and the text in the first element might not be freed.
    static_cast<VARIANT*>(raw)[1].vt = VT_EMPTY;
    SafeArrayUnaccessData(broken.parray);
    VariantClear(&broken);

    // A value typed as an array of VARIANT whose array holds texts: no element is copied into
    // a VARIANT (a text copied there would be leaked with a made-up type), it counts as no
    // array.
    VARIANT mislabelled{};
    mislabelled.vt = VT_ARRAY | VT_VARIANT;
    // The VARIANT's type and the array's own element type disagree here, so the view has to look
    // at the array itself and not only at vt.
    mislabelled.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    for (LONG i = 0; i < 2; ++i) {
        BSTR name = SysAllocString(u"route");
        // For strings SafeArrayPutElement takes the BSTR itself rather than its address and stores
        // a copy, hence the free right after it.
        SafeArrayPutElement(mislabelled.parray, &i, name);
        SysFreeString(name);
    }
    VARIANT basisOnly = ArrayOf({Bool(true)});
    // The mask is already 0 from the broken array above. Setting bit 0 first makes sure that the 0
    // expected below is the work of the mislabelled value.
    ASSERT_EQ(view->put_RoutesToDraw(basisOnly), S_OK);
    VariantClear(&basisOnly);
    EXPECT_EQ(view->put_RoutesToDraw(mislabelled), S_OK);
    EXPECT_EQ(view->EntrySettings(0).VisibleMask, 0);
    EXPECT_EQ(view->put_RoutesToConnectTo(mislabelled), E_FAIL);
    EXPECT_EQ(view->EntryCount(), 1U);
    // Destroyed through the array pointer, which goes by the array's real element type, so the two
    // texts are freed as texts.
    SafeArrayDestroy(mislabelled.parray);
}

TEST_F(RoutingViewTest, SettersAnswerByRangeAndChange) {
    // Colours with anything in the top byte are refused, and so is a route index above 4. Setting
    // a colour to the value it already has answers S_FALSE.
    EXPECT_EQ(view->put_RouteColor(0, 0x05000000), E_INVALIDARG);
    EXPECT_EQ(view->put_RouteColor(5, 0x123456), E_INVALIDARG);
    EXPECT_EQ(view->put_RouteColor(0, 0xA00000), S_FALSE);
    EXPECT_EQ(view->put_RouteColor(2, 0x123456), S_OK);

    // S_FALSE does not mean unchanged for this setter: with a null route the value goes to the
    // template and is stored, as the getter shows.
    EXPECT_EQ(view->put_RouteTransparency(nullptr, 2, 50), S_FALSE);
    LONG transparency = 0;
    EXPECT_EQ(view->get_RouteTransparency(nullptr, 2, &transparency), S_OK);
    EXPECT_EQ(transparency, 50);
    EXPECT_EQ(view->put_RouteTransparency(nullptr, 2, 101), E_INVALIDARG);
    EXPECT_EQ(view->put_RouteTransparency(nullptr, 5, 10), E_INVALIDARG);

    // The limit cannot be set through the station symbol: the call answers S_FALSE and 200 stays.
    // It is set through the corridor objects, after which the station symbol reads the new value
    // 10.
    EXPECT_EQ(view->put_DrawDrawSymbolUpToXKm(ervDrawStation, 10), S_FALSE);
    LONG km = 0;
    EXPECT_EQ(view->get_DrawDrawSymbolUpToXKm(ervDrawStation, &km), S_OK);
    EXPECT_EQ(km, 200);
    EXPECT_EQ(view->put_DrawDrawSymbolUpToXKm(ervDrawCorridorObjects, 10), S_OK);
    EXPECT_EQ(view->get_DrawDrawSymbolUpToXKm(ervDrawStation, &km), S_OK);
    EXPECT_EQ(km, 10);
    // The getter answers S_FALSE for an unknown symbol, while put_DrawSymbol below refuses one
    // with E_INVALIDARG.
    EXPECT_EQ(view->get_DrawDrawSymbolUpToXKm(static_cast<ERoutingView>(0), &km), S_FALSE);

    EXPECT_EQ(view->put_DrawSymbol(static_cast<ERoutingView>(8), VARIANT_TRUE), E_INVALIDARG);
    VARIANT_BOOL draw = 0;
    EXPECT_EQ(view->get_DrawSymbol(ervDrawCorridorObjects, &draw), S_OK);
    EXPECT_EQ(draw, VARIANT_FALSE);

    // 12 and 8 are the values the view starts with, so nothing changes. They also explain the
    // widths of -12 and -20 in the polyline tests.
    EXPECT_EQ(view->put_RouteExpansion(12, 8), S_FALSE);
    EXPECT_EQ(view->put_SignTextCheckSpace(40), S_FALSE);
    EXPECT_EQ(view->put_SignTextAdditionalSpace(6), S_OK);

    // Starts at 1, which is neither VARIANT_TRUE nor VARIANT_FALSE, so a slot the getter wrote can
    // be told from one it left alone.
    VARIANT_BOOL hints[5] = {1, 1, 1, 1, 1};
    view->put_ShowNavigationHints(VARIANT_TRUE, 0, VARIANT_TRUE, 0, 0);
    // Any of the out pointers may be null; the getter fills the ones it is given.
    view->get_ShowNavigationHints(&hints[0], nullptr, &hints[2], &hints[3], nullptr);
    EXPECT_EQ(hints[0], VARIANT_TRUE);
    EXPECT_EQ(hints[2], VARIANT_TRUE);
    EXPECT_EQ(hints[3], VARIANT_FALSE);
    EXPECT_EQ(hints[1], 1); // skipped

    view->put_UseCorridorSymbolMaxScale(VARIANT_TRUE);
    VARIANT_BOOL use = 0;
    view->get_UseCorridorSymbolMaxScale(&use);
    // This switch reads back as 1 and not as VARIANT_TRUE, so callers should test it against zero
    // instead of comparing it with VARIANT_TRUE.
    EXPECT_EQ(use, 1);
}

TEST_F(RoutingViewTest, ASignFontFaceLongerThanTheRecordIsCutTo31Characters) {
    const std::u16string longName = u"Abcdefghijklmnopqrstuvwxyz0123456789ABCD"; // 40
    BSTR face = SysAllocString(longName.c_str());
    EXPECT_EQ(view->put_SignFont(-12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, face), S_OK);
    SysFreeString(face);
    LONG height = 0, width = 0, esc = 0, orient = 0, weight = 0;
    uint8_t italic = 0, under = 0, strike = 0, charset = 0, out = 0, clip = 0, quality = 0,
            pitch = 0;
    BSTR stored = nullptr;
    ASSERT_EQ(view->get_SignFont(&height, &width, &esc, &orient, &weight, &italic, &under, &strike,
                                 &charset, &out, &clip, &quality, &pitch, &stored),
              S_OK);
    // A LOGFONT face name has room for 32 characters including the terminating null, which leaves
    // 31 for the name. The setter cuts the rest off and still answers S_OK.
    EXPECT_EQ(std::u16string(stored), longName.substr(0, 31));
    EXPECT_EQ(height, -12);
    SysFreeString(stored);
}

TEST_F(RoutingViewTest, SignPaletteGrowsAndNeverShrinks) {
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG count = 0;
    // Both arrays are allocated for the caller, who frees them with CoTaskMemFree. Writing the
    // same eight pairs back counts as no change.
    ASSERT_EQ(view->get_SignColors(&text, &back, &count), S_OK);
    ASSERT_EQ(count, 8);
    EXPECT_EQ(back[1], 0xFF0000U);
    EXPECT_EQ(text[6], 0xFF0000U);
    EXPECT_EQ(view->put_SignColors(text, back, count), S_FALSE);
    CoTaskMemFree(text);
    CoTaskMemFree(back);

    std::vector<ULONG> longer(10, 0x111111);
    std::vector<ULONG> backs(10, 0x222222);
    EXPECT_EQ(view->put_SignColors(longer.data(), backs.data(), 10), S_OK);
    // A shorter list replaces only the leading entries: after ten and then three colours, the
    // palette still has ten.
    EXPECT_EQ(view->put_SignColors(longer.data(), backs.data(), 3), S_OK);
    ASSERT_EQ(view->get_SignColors(&text, &back, &count), S_OK);
    EXPECT_EQ(count, 10);
    CoTaskMemFree(text);
    CoTaskMemFree(back);
}

// ---- route polylines ----

TEST_F(RoutingViewTest, PolylinesFollowExpansionsTransparencyAndThinStretches) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    // Set on the template before connecting, because the new entry starts from the template's
    // settings. Alternative 1 stays at the default of 100.
    view->put_RouteTransparency(nullptr, 0, 50);
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    const auto added = TakeAdded();
    // Alternative 1 first, then the basis route: each cut at the thin stretch 3..5.
    ASSERT_EQ(added.size(), 6U);
    // Neighbouring pieces share their cut point, so ten points become 4 + 3 + 5 = 12: points 0 to
    // 3, 3 to 5 and 5 to 9. Alpha falls as transparency rises: 50 gives (100 - 50) * 240 / 100 =
    // 120, and 100 gives 0.
    const struct {
        size_t first, count;
        int16_t width;
        LONG priority;
        int16_t alpha;
    } expected[] = {{0, 4, -12, 97, 0},   {3, 3, 2, 97, 0},   {5, 5, -12, 97, 0},
                    {0, 4, -20, 96, 120}, {3, 3, 2, 96, 120}, {5, 5, -20, 96, 120}};
    for (size_t i = 0; i < added.size(); ++i) {
        EXPECT_EQ(added[i].points.size(), expected[i].count) << i;
        EXPECT_EQ(added[i].points.front().x, static_cast<LONG>(expected[i].first * 10)) << i;
        EXPECT_EQ(added[i].width, expected[i].width) << i;
        EXPECT_EQ(added[i].priority, expected[i].priority) << i;
        EXPECT_EQ(added[i].alpha, expected[i].alpha) << i;
    }
    EXPECT_EQ(added[0].colour, 0x00FA00U);
    EXPECT_EQ(added[3].colour, 0xA00000U);
}

// Expansions are taken as the host gives them; widths beyond what a polyline can carry stop at
// its limits instead of wrapping round.
TEST_F(RoutingViewTest, ExpansionsBeyondAPolylinesWidthStopAtItsLimits) {
    // The alternative's width is the negated first expansion, the basis route's the negated sum of
    // both: 12 and 8 give -12 and -20, -5 and 3 give 5 and 2. The result is limited to the 16-bit
    // range, -32768 to 32767. Negating the smallest LONG or adding to the largest would overflow a
    // LONG, so the extremes need wider arithmetic.
    const struct {
        LONG basis, alternative;
        int16_t alternativeWidth, basisWidth;
    } cases[] = {{12, 8, -12, -20},
                 {std::numeric_limits<LONG>::min(), 8, 32767, 32767},
                 {40000, 8, -32768, -32768},
                 {0, std::numeric_limits<LONG>::max(), 0, -32768},
                 {-5, 3, 5, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.basis);
        // Each case gets its own view and map, so the first six polylines recorded belong to that
        // case alone.
        ComPtr<PolygonMapView> drawn = MakeComObject<PolygonMapView>();
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        // Checks for success in general, because the first case sets the starting values and so
        // answers S_FALSE.
        ASSERT_TRUE(SUCCEEDED(created->put_RouteExpansion(c.basis, c.alternative)));
        ComPtr<ILayerView> layer;
        ASSERT_EQ(created->QueryInterface(IID_ILayerView, layer.PutVoid()), S_OK);
        ASSERT_EQ(layer->put_MapView(static_cast<IMapView4*>(drawn.Get())), S_OK);
        ComPtr<CRoute> route = TenPointRoute(u"r1");
        ASSERT_EQ(created->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
        ASSERT_EQ(drawn->added.size(), 6U);
        // Alternative 1 first, then the basis route; the thin stretches keep width 2.
        EXPECT_EQ(drawn->added[0].width, c.alternativeWidth);
        EXPECT_EQ(drawn->added[1].width, 2);
        EXPECT_EQ(drawn->added[3].width, c.basisWidth);
        layer->put_MapView(nullptr);
    }
}

TEST_F(RoutingViewTest, ARefusedPolylineDropsItsAlternativeUntilTheNextInitPaint) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    map->refuseAt = 2; // alternative 1's thin stretch
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    EXPECT_EQ(TakeAdded().size(), 5U); // two of alternative 1, three of the basis route
    // What the map had already accepted for the alternative is taken back, so no partly drawn
    // route stays on the map. The refusal does not reach the caller, who still gets S_OK, nor the
    // basis route, which keeps its three pieces.
    EXPECT_EQ(map->removed, (std::vector<LONG>{1}));
    EXPECT_EQ(view->EntrySettings(0).Polylines[1].size(), 0U);
    EXPECT_EQ(view->EntrySettings(0).Polylines[0].size(), 3U);

    ULONG priorities[2] = {};
    LONG count = 0;
    // InitPaint fills in an alternative that has no polylines and leaves the basis route's alone.
    // In the rectangle top is greater than bottom, since y grows upwards on the map.
    ASSERT_EQ(view->InitPaint(0, 0, RECT{-10, 10, 100, -10}, priorities, &count), S_OK);
    EXPECT_EQ(TakeAdded().size(), 3U); // only alternative 1 again
    EXPECT_EQ(count, 2);
    EXPECT_EQ(priorities[0], rtg::kRouteLinePriority);
    EXPECT_EQ(priorities[1], 0x60010400U);
}

TEST_F(RoutingViewTest, InitPaintAnswersOnlyWhatTheRectangleAndSwitchesAsk) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    ULONG priorities[2] = {};
    LONG count = 0;
    // The route covers x = 0 to 90 at y = 0, so this rectangle misses it and no priority is asked
    // for, not even the one for the lines.
    ASSERT_EQ(view->InitPaint(0, 0, RECT{500, 600, 700, 500}, priorities, &count), S_OK);
    EXPECT_EQ(count, 0);
    // With station, flag and sign symbols all off there is no text pass to paint, and only the
    // line priority is left.
    for (ERoutingView symbol : {ervDrawStation, ervDrawFlag, ervDrawSigns}) {
        view->put_DrawSymbol(symbol, VARIANT_FALSE);
    }
    ASSERT_EQ(view->InitPaint(0, 0, RECT{-10, 10, 100, -10}, priorities, &count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(priorities[0], rtg::kRouteLinePriority);
}

TEST_F(RoutingViewTest, HidingRemovesThePolylinesAndShowingBuildsThemAgain) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    TakeAdded();
    ASSERT_EQ(view->put_State(lsVISIBLE, 0), S_OK);
    EXPECT_EQ(map->removed.size(), 6U);
    EXPECT_TRUE(TakeAdded().empty());
    // A change while hidden builds nothing.
    view->put_RouteColor(0, 0x010203);
    EXPECT_TRUE(TakeAdded().empty());
    ASSERT_EQ(view->put_State(lsVISIBLE, 1), S_OK);
    const auto added = TakeAdded();
    ASSERT_EQ(added.size(), 6U);
    EXPECT_EQ(added[3].colour, 0x010203U);
}

TEST_F(RoutingViewTest, ARemovedRouteTakesItsPolylinesAndStopsListening) {
    ComPtr<CRoute> a = TenPointRoute(u"a");
    ComPtr<CRoute> b = TenPointRoute(u"b");
    VARIANT list = ArrayOf({Unknown(AsUnknown(a.Get())), Unknown(AsUnknown(b.Get()))});
    ASSERT_EQ(view->put_RoutesToConnectTo(list), S_OK);
    VariantClear(&list);
    EXPECT_EQ(TakeAdded().size(), 12U);
    // Copied before the removal, because the entry that holds these ids goes away with the route
    // and b moves up to index 1.
    const std::vector<LONG> ofA = view->EntrySettings(1).Polylines[0];
    ASSERT_EQ(view->RemoveRouteConnectedTo(AsUnknown(a.Get())), S_OK);
    for (LONG id : ofA) {
        EXPECT_NE(std::find(map->removed.begin(), map->removed.end(), id), map->removed.end());
    }
    // A change of the removed route reaches the view no more.
    map->removed.clear();
    // The test still holds route a, so it can announce a change after the view has dropped it. If
    // the view were still listening, polylines would be added again.
    a->NotifyChangeReceivers(31);
    EXPECT_TRUE(TakeAdded().empty());
    // One notification rebuilds all the polylines of the route that sent it: six removed and six
    // added, three for each alternative.
    b->NotifyChangeReceivers(1);
    EXPECT_EQ(TakeAdded().size(), 6U); // b's polylines rebuilt
    EXPECT_EQ(map->removed.size(), 6U);
}

TEST_F(RoutingViewTest, WithoutThePolygonServiceNothingIsAdded) {
    // The map double stops offering the polygon service. Connecting still succeeds, so a missing
    // service means an undrawn route and not an error.
    map->offersPolygons = false;
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    ASSERT_EQ(view->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    EXPECT_TRUE(map->added.empty());
}

// ---- persistence ----

class RoutingViewSettingsTest : public RoutingViewTest {
protected:
    ComPtr<IPropertyBag> Save() {
        ComPtr<IPropertyBag> bag;
        // EXPECT is used because gtest's ASSERT macros return without a value and do not compile
        // in a function that returns something.
        EXPECT_EQ(CreatePropertyBag(bag.ReleaseAndGetAddressOf()), S_OK);
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(view->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        EXPECT_EQ(persist->Save(bag.Get(), TRUE, TRUE), S_OK);
        return bag;
    }
    // Loads into a view of its own, with no map attached and no error log. Whatever the bag lacks
    // therefore shows up as that view's starting value.
    static ComPtr<CRoutingView> LoadedFrom(IPropertyBag* bag) {
        ComPtr<IRoutingView3> created;
        EXPECT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        ComPtr<IPersistPropertyBag> persist;
        EXPECT_EQ(created->QueryInterface(IID_IPersistPropertyBag, persist.PutVoid()), S_OK);
        EXPECT_EQ(persist->Load(bag, nullptr), S_OK);
        return ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
    }
};

TEST_F(RoutingViewSettingsTest, SavedSettingsComeBackAndTheUnsavedOnesStartAnew) {
    view->put_RouteColor(3, 0x0A0B0C);
    view->put_RouteTransparency(nullptr, 1, 30);
    VARIANT mask = ArrayOf({Bool(true), Bool(false), Bool(true)});
    view->put_RoutesToDraw(mask);
    VariantClear(&mask);
    BSTR face = SysAllocString(u"Tahoma");
    view->put_SignFont(-14, 0, 0, 0, 700, 1, 0, 0, 0, 3, 2, 1, 34, face);
    SysFreeString(face);
    view->put_SignTextAdditionalSpace(7);
    view->put_SignTextCheckSpace(44);
    view->put_RouteExpansion(15, 9);
    view->put_DrawSymbol(ervDrawSigns, VARIANT_FALSE);
    // This switch, the navigation hints and the corridor scale are set to non-default values but
    // are not stored. The checks at the end expect them to be off again in the loaded view.
    view->put_DrawSymbol(ervDrawAlways, VARIANT_TRUE);
    view->put_ShowNavigationHints(VARIANT_TRUE, 0, 0, 0, 0);
    view->put_UseCorridorSymbolMaxScale(VARIANT_TRUE);

    ComPtr<CRoutingView> loaded = LoadedFrom(Save().Get());
    // The temporary bag lives until the end of this full expression, which is long enough for the
    // load. The entry read is the template, since connected routes are no part of the settings.
    const rtg::RouteViewEntry template_ = loaded->EntrySettings(0);
    EXPECT_EQ(template_.Colours[3], 0x0A0B0CU);
    EXPECT_EQ(template_.Transparencies[1], 30);
    EXPECT_EQ(template_.VisibleMask, 0b00101);
    LONG height = 0, width = 0, esc = 0, orient = 0, weight = 0;
    uint8_t italic = 0, under = 0, strike = 0, charset = 0, out = 0, clip = 0, quality = 0,
            pitch = 0;
    BSTR loadedFace = nullptr;
    ASSERT_EQ(loaded->get_SignFont(&height, &width, &esc, &orient, &weight, &italic, &under,
                                   &strike, &charset, &out, &clip, &quality, &pitch, &loadedFace),
              S_OK);
    EXPECT_EQ(height, -14);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(italic, 1);
    EXPECT_EQ(std::u16string(loadedFace), u"Tahoma");
    SysFreeString(loadedFace);
    LONG space = 0;
    loaded->get_SignTextAdditionalSpace(&space);
    EXPECT_EQ(space, 7);
    loaded->get_SignTextCheckSpace(&space);
    EXPECT_EQ(space, 44);
    LONG basis = 0, alt = 0;
    loaded->get_RouteExpansion(&basis, &alt);
    EXPECT_EQ(basis, 15);
    EXPECT_EQ(alt, 9);
    VARIANT_BOOL draw = 0;
    loaded->get_DrawSymbol(ervDrawSigns, &draw);
    EXPECT_EQ(draw, VARIANT_FALSE);
    loaded->get_DrawSymbol(ervDrawAlways, &draw);
    EXPECT_EQ(draw, VARIANT_FALSE);
    VARIANT_BOOL hint = 0;
    loaded->get_ShowNavigationHints(&hint, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(hint, VARIANT_FALSE);
    // Preset to 1, so the 0 expected below shows that the getter really wrote the starting value.
    VARIANT_BOOL use = 1;
    loaded->get_UseCorridorSymbolMaxScale(&use);
    EXPECT_EQ(use, 0);
}

TEST_F(RoutingViewSettingsTest, AStoredPaletteOfNEntriesAppliesNMinusOne) {
    // Starts from a complete set of saved settings and adds only the palette keys, which Save does
    // not write itself.
    ComPtr<IPropertyBag> bag = Save();
    // Takes the value by copy and clears it after writing, so a string passed in is owned and
    // freed here; the caller must not clear it again.
    auto write = [&](const char16_t* name, VARIANT value) {
        ASSERT_EQ(bag->Write(name, &value), S_OK);
        VariantClear(&value);
    };
    VARIANT count{};
    count.vt = VT_I4;
    // A count of 3 applies the first two pairs only, (1, 4) and (2, 5). The third pair, 3 and 6,
    // is ignored, so index 2 keeps its initial colours.
    count.lVal = 3;
    write(u"SignPalette.NumColors", count);
    VARIANT pens{};
    pens.vt = VT_BSTR;
    pens.bstrVal = SysAllocString(u"1,2,3,");
    write(u"SignPalette.PenColor", pens);
    VARIANT brushes{};
    brushes.vt = VT_BSTR;
    brushes.bstrVal = SysAllocString(u"4,5,6,");
    write(u"SignPalette.BrushColor", brushes);

    ComPtr<CRoutingView> loaded = LoadedFrom(bag.Get());
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG n = 0;
    ASSERT_EQ(loaded->get_SignColors(&text, &back, &n), S_OK);
    EXPECT_EQ(n, 8); // the initial eight, never shrunk
    EXPECT_EQ(text[0], 1U);
    EXPECT_EQ(back[1], 5U);
    EXPECT_EQ(text[2], 0x000000U); // the third stored entry is not applied
    EXPECT_EQ(back[2], 0x00FFFFU);
    CoTaskMemFree(text);
    CoTaskMemFree(back);
}

// A stored transparency outside 0 to 100 is a damaged store, refused as the setter refuses it:
// the route keeps the default, and its lines keep an alpha the polygon service can take.
TEST_F(RoutingViewSettingsTest, StoredTransparenciesOutsideTheirRangeKeepTheDefault) {
    ComPtr<IPropertyBag> bag = Save();
    // The position in this table is also the route index. 0 is the lowest value accepted and 101
    // lies just above the highest; the refused values all load as the default 100.
    const struct {
        const char16_t* key;
        LONG stored;
        LONG loaded;
    } cases[] = {{u"Route0Transparency", 100000, 100},
                 {u"Route1Transparency", 30, 30},
                 {u"Route2Transparency", -5, 100},
                 {u"Route3Transparency", 101, 100},
                 {u"Route4Transparency", 0, 0}};
    for (const auto& c : cases) {
        VARIANT value{};
        value.vt = VT_I4;
        value.lVal = c.stored;
        ASSERT_EQ(bag->Write(c.key, &value), S_OK);
    }
    ComPtr<CRoutingView> loaded = LoadedFrom(bag.Get());
    const rtg::RouteViewEntry template_ = loaded->EntrySettings(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(template_.Transparencies[i], cases[i].loaded);
    }

    ComPtr<PolygonMapView> drawn = MakeComObject<PolygonMapView>();
    ASSERT_EQ(loaded->put_MapView(static_cast<IMapView4*>(drawn.Get())), S_OK);
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    ASSERT_EQ(loaded->put_RouteToConnectTo(AsUnknown(route.Get())), S_OK);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(drawn->added.empty());
    // Priority 97 marks alternative 1. Its transparency of 30 gives (100 - 30) * 240 / 100 = 168.
    for (const PolygonMapView::Polyline& line : drawn->added) {
        // Alternative 1 at transparency 30 (alpha 168), the basis route at 100 (alpha 0).
        EXPECT_EQ(line.alpha, line.priority == 97 ? 168 : 0);
    }
    loaded->put_MapView(nullptr);
}

// A damaged store's palette count is refused at once: the initial palette stays.
TEST_F(RoutingViewSettingsTest, AnOversizedStoredPaletteCountKeepsThePalette) {
    // The counts start at 65536 and go up to the largest 32-bit value. The time limit below
    // catches a loader that goes through the entries or reserves room for them before checking the
    // count.
    for (const LONG stored : {LONG{0x10000}, LONG{2000000000}, LONG{INT32_MAX}}) {
        SCOPED_TRACE(stored);
        ComPtr<IPropertyBag> bag = Save();
        VARIANT count{};
        count.vt = VT_I4;
        count.lVal = stored;
        ASSERT_EQ(bag->Write(u"SignPalette.NumColors", &count), S_OK);
        const auto started = std::chrono::steady_clock::now();
        ComPtr<CRoutingView> loaded = LoadedFrom(bag.Get());
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
        ULONG* text = nullptr;
        ULONG* back = nullptr;
        LONG n = 0;
        ASSERT_EQ(loaded->get_SignColors(&text, &back, &n), S_OK);
        const std::vector<rtg::SignPaletteEntry> initial = rtg::InitialSignPalette();
        ASSERT_EQ(static_cast<size_t>(n), initial.size());
        EXPECT_EQ(text[0], initial[0].PenColor);
        EXPECT_EQ(back[0], initial[0].BrushColor);
        CoTaskMemFree(text);
        CoTaskMemFree(back);
    }
}

TEST_F(RoutingViewSettingsTest, SettingsWithoutAPaletteKeepTheInitialSignColours) {
    // The view saves no palette: loading its own settings must not read colours that are not
    // there as black.
    ComPtr<CRoutingView> loaded = LoadedFrom(Save().Get());
    ULONG* text = nullptr;
    ULONG* back = nullptr;
    LONG n = 0;
    ASSERT_EQ(loaded->get_SignColors(&text, &back, &n), S_OK);
    const std::vector<rtg::SignPaletteEntry> initial = rtg::InitialSignPalette();
    ASSERT_EQ(n, static_cast<LONG>(initial.size()));
    for (size_t i = 0; i < initial.size(); ++i) {
        EXPECT_EQ(text[i], initial[i].PenColor) << "class " << i;
        EXPECT_EQ(back[i], initial[i].BrushColor) << "class " << i;
    }
    CoTaskMemFree(text);
    CoTaskMemFree(back);
}

// ---- layer model, navigation, pages ----

class FolderModel : public mapfakes::StubLayerModel {
public:
    explicit FolderModel(std::u16string folder)
        : StubLayerModel(u"ROUTING"), m_folder(std::move(folder)) {}
    HRESULT get_Path(BSTR* out) override {
        *out = SysAllocString(m_folder.c_str());
        return S_OK;
    }

private:
    std::u16string m_folder;
};

TEST_F(RoutingViewTest, TheLayerModelsIniNamesStreetLayerSignsAndResetsTheTextPriority) {
    ScratchFolder folder("routingview");
    {
        std::ofstream ini(folder.File("Rtg.ini"));
        ini << "[Rtg]\nUseStreetLayerSigns=1\n";
    }
    EXPECT_EQ(view->TextPriority(), 0x60010400U);
    ComPtr<FolderModel> model =
        MakeComObject<FolderModel>(std::filesystem::path(folder.Path()).u16string());
    ASSERT_EQ(view->put_LayerModel(model.Get()), S_OK);
    VARIANT_BOOL signs = 0;
    view->get_UseStreetLayerSigns(&signs);
    EXPECT_EQ(signs, VARIANT_TRUE);
    // Setting the layer model also moves the text priority from 0x60010400 to 0x60000400, which is
    // what get_Priority answers for index 1 below. Code that remembered the old value has to ask
    // again.
    EXPECT_EQ(view->RelativeTextPriority(), 0);
    ULONG priority = 0;
    view->get_Priority(0, &priority);
    EXPECT_EQ(priority, 0x40016400U);
    view->get_Priority(1, &priority);
    EXPECT_EQ(priority, 0x60000400U);
}

TEST_F(RoutingViewTest, ShowRouteEnlargesTheRectangleWithoutHistory) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    // Starts from an empty rectangle because ExtendByPoint can only enlarge one.
    route->Alternative(0).RouteRect = GeoRect{};
    route->Alternative(0).RouteRect.ExtendByPoint(0, 0);
    route->Alternative(0).RouteRect.ExtendByPoint(1000, 500);
    route->UpdateRects();
    ASSERT_EQ(view->ShowRoute(AsUnknown(route.Get()), 0), S_OK);
    ASSERT_EQ(map->logicalRects.size(), 1U);
    const RECT r = map->logicalRects[0];
    // A tenth of the extent is added on each side: 100 for the width of 1000 and 50 for the height
    // of 500. Top is the larger y value.
    EXPECT_EQ(r.left, -100);
    EXPECT_EQ(r.right, 1100);
    EXPECT_EQ(r.top, 550);
    EXPECT_EQ(r.bottom, -50);
    EXPECT_EQ(map->logicalFlags[0], navNOHISTORY);
    EXPECT_EQ(view->ShowRoute(nullptr, 0), E_FAIL);
}

// An alternative without results has an empty rectangle: there is nothing to show, and the map
// keeps its view; a rectangle at the ends of the coordinates is shown as far as they go.
TEST_F(RoutingViewTest, ShowRouteOfAnAlternativeWithoutResultsLeavesTheMapAsItIs) {
    ComPtr<CRoute> route = TenPointRoute(u"r1");
    // TenPointRoute fills alternatives 0 and 1 only, so alternative 3 has no rectangle. The call
    // fails before it reaches the map.
    EXPECT_EQ(view->ShowRoute(AsUnknown(route.Get()), 3), E_FAIL);
    EXPECT_TRUE(map->logicalRects.empty());

    constexpr LONG kMin = std::numeric_limits<LONG>::min();
    constexpr LONG kMax = std::numeric_limits<LONG>::max();
    route->Alternative(0).RouteRect = GeoRect{};
    route->Alternative(0).RouteRect.ExtendByPoint(kMin, kMin);
    route->Alternative(0).RouteRect.ExtendByPoint(kMax, kMax);
    // The rectangle already spans the whole LONG range, so a tenth added on each side would
    // overflow. The edges stop at the limits instead of wrapping to the other end.
    ASSERT_EQ(view->ShowRoute(AsUnknown(route.Get()), 0), S_OK);
    ASSERT_EQ(map->logicalRects.size(), 1U);
    const RECT r = map->logicalRects[0];
    EXPECT_EQ(r.left, kMin);
    EXPECT_EQ(r.right, kMax);
    EXPECT_EQ(r.top, kMax);
    EXPECT_EQ(r.bottom, kMin);
}

TEST_F(RoutingViewTest, PagesAreTheLayerPageAndTheTwoRoutingPages) {
    CAUUID pages{};
    ASSERT_EQ(view->GetPages(&pages), S_OK);
    ASSERT_EQ(pages.cElems, 3U);
    EXPECT_EQ(pages.pElems[0], CLSID_LayerViewPropertyPage);
    EXPECT_EQ(pages.pElems[1], CLSID_RoutingPropertypage);
    EXPECT_EQ(pages.pElems[2], CLSID_RoutingPropertypage2);
    // GetPages allocates the array for the caller, who frees it with CoTaskMemFree.
    CoTaskMemFree(pages.pElems);
}

} // namespace
