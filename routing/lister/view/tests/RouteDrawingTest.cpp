// The routing view's paint, drawn into a 400 x 300 bitmap: station flags by kind, road signs
// in their palette colours placed through the clip, station texts always placed, street-layer
// signs, the break request and the priorities of a pass.

#include "routing/lister/view/RoutingView.h"

#include "common/draw/GdiCanvas.h"
#include "platform/gdi/Gdi.h"
#include "platform/sync/BaseTypes.h"
#include "platform/sync/HandleValue.h"
#include "routing/lister/results/Route.h"
#include "testing/doubles/LinearTransform.h"
#include "testing/doubles/RoutingViewFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

namespace {

using rtg::CRoute;
using rtg::CRoutingView;
using testing_fakes::PolygonMapView;
using testing_fakes::ScriptedClip;

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kGreen = 0x00FF00;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;
constexpr LONG kRoadY = 200; // the pixel row of map y = 0

rtg::RouteListEntry Entry(int32_t x, int32_t importance, int32_t segmentType,
                          const char16_t* text) {
    rtg::RouteListEntry entry;
    entry.m_X = x;
    entry.m_Importance = importance;
    entry.m_SegmentType = segmentType;
    if (importance == 1) {
        entry.m_NodeText = ExtBSTR(text);
    } else {
        entry.m_StreetName = ExtBSTR(text);
    }
    return entry;
}

// From a start station at x 20 over a motorway stretch (100 to 200, sign "A1" centred at
// 150) to the destination at x 280, all on map y 0.
ComPtr<CRoute> MotorwayRoute() {
    ComPtr<CRoute> route = CRoute::Create(ExtBSTR(u"drawn"));
    rtg::AlternativeRouteData& data = route->Alternative(0);
    data.Entries = {Entry(20, 1, 6, u"Start"), Entry(100, 255, 1, u"A1"), Entry(200, 255, 6, u""),
                    Entry(280, 1, 6, u"Ziel")};
    data.PointCount = 4;
    data.RouteRect.ExtendByPoint(20, 0);
    data.RouteRect.ExtendByPoint(280, 0);
    route->SetCalculated(0, true);
    route->UpdateRects();
    return route;
}

// A route whose display data the test writes: CheckDrawData answers alternative 0 with the
// flags asked, and the drawing data are `data` (pixel positions equal map units through the
// test's transform, with map y = 0 on row kRoadY).
class ScriptedRoute : public ComObject<ScriptedRoute, rtg::IRoute5, rtg::_IRouteDrawData> {
public:
    HRESULT IsDataInRect(RECT) override { return S_OK; }
    HRESULT GetRouteLineData(RECT, LONG*, LONG*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetPointsOfStations(POINT*, LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT GetSurroundingRect(INT, RECT*) override { return E_FAIL; }
    HRESULT IsDataInRouteOrCorridorRect(RECT) override { return S_OK; }
    HRESULT GetIdentifingString(BSTR* out) override {
        *out = SysAllocString(u"scripted");
        return S_OK;
    }
    HRESULT IsRouteIdentical(IUnknown* other) override {
        return other == static_cast<rtg::IRoute5*>(this) ? S_OK : S_FALSE;
    }
    HRESULT GetDurationAndDistance(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_RouteIsSimple(LONG) override { return S_OK; }
    HRESULT CheckDrawData(RECT, LONG* flags, LONG* alternatives) override {
        *alternatives &= 1;
        lastFlags = *flags;
        return S_OK;
    }
    HRESULT GetRouteLineDataIntern(LONG, LONG, LONG, LONG, LONG, LONG* alternatives, LONG*,
                                   rtg::RouteDrawData* out) override {
        *out = data;
        *alternatives &= 1;
        return S_OK;
    }

    rtg::RouteDrawData data;
    LONG lastFlags = 0;
};

// A line item from (x1, 0) to (x2, 0) of the class and kind, with its text.
rtg::DrawLineItem Item(LONG x1, LONG x2, int32_t signClass, int32_t kind, const char16_t* text) {
    rtg::DrawLineItem item;
    item.Start = {x1, 0};
    item.End = {x2, 0};
    item.SegmentType = signClass;
    item.SymbolKind = kind;
    item.Text = ExtBSTR(text);
    return item;
}

class RouteDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        transform->originY = kRoadY;
        map->transform = ComPtr<ITransform>(static_cast<ITransform*>(transform.Get()));
        map->clip = ComPtr<IClip>(static_cast<IClip*>(clip.Get()));
        ComPtr<IRoutingView3> created;
        ASSERT_EQ(CreateComInstance<CRoutingView>(nullptr, IID_IRoutingView3, created.PutVoid()),
                  S_OK);
        view = ComPtr<CRoutingView>(static_cast<CRoutingView*>(created.Get()));
        ASSERT_EQ(view->put_MapView(static_cast<IMapView4*>(map.Get())), S_OK);
        ASSERT_EQ(view->put_RouteToConnectTo(static_cast<rtg::IRoute5*>(route.Get())), S_OK);

        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 400;
        info.bmiHeader.biHeight = -300;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        dc = CreateCompatibleDC(nullptr);
        bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        old = SelectObject(dc, bitmap);
        HBRUSH white = CreateSolidBrush(kWhite);
        const RECT all{0, 0, 400, 300};
        FillRect(dc, &all, white);
        DeleteObject(white);
    }
    void TearDown() override {
        view->put_MapView(nullptr);
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }

    // One pass over the whole road; the answers of InitPaint and of each Paint.
    std::vector<HRESULT> PaintPass(LONG* count = nullptr) {
        const RECT update{0, 100, 400, -100};
        ULONG priorities[2] = {};
        LONG n = 0;
        const LONG handle = LongFromHandle(dc);
        EXPECT_EQ(view->InitPaint(handle, handle, update, priorities, &n), S_OK);
        if (count != nullptr) {
            *count = n;
        }
        std::vector<HRESULT> answers;
        for (LONG i = 0; i < n; ++i) {
            answers.push_back(view->Paint(handle, handle, update, priorities[i]));
        }
        return answers;
    }

    // How many pixels of the rectangle have the colour.
    int Count(COLORREF colour, LONG left, LONG top, LONG right, LONG bottom) {
        int n = 0;
        for (LONG y = top; y < bottom; ++y) {
            for (LONG x = left; x < right; ++x) {
                n += GetPixel(dc, x, y) == colour ? 1 : 0;
            }
        }
        return n;
    }
    int SignPixels() { return Count(kBlue, 110, kRoadY - 20, 190, kRoadY + 20); }

    ComPtr<testing_fakes::LinearTransform> transform =
        MakeComObject<testing_fakes::LinearTransform>();
    ComPtr<ScriptedClip> clip = MakeComObject<ScriptedClip>();
    ComPtr<PolygonMapView> map = MakeComObject<PolygonMapView>();
    ComPtr<CRoute> route = MotorwayRoute();
    ComPtr<CRoutingView> view;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

TEST_F(RouteDrawingTest, FlagsSignsAndStationTextsAreDrawn) {
    LONG count = 0;
    const std::vector<HRESULT> answers = PaintPass(&count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(answers, (std::vector<HRESULT>{S_OK, S_OK}));
    // The start flag (green) and the destination flag (red) rise above their stations.
    EXPECT_GT(Count(kGreen, 20, kRoadY - 20, 33, kRoadY), 20);
    EXPECT_EQ(Count(kRed, 20, kRoadY - 20, 33, kRoadY), 0);
    EXPECT_GT(Count(kRed, 280, kRoadY - 20, 293, kRoadY), 20);
    // The motorway sign: blue background around the middle of its stretch.
    EXPECT_GT(SignPixels(), 50);
    // The route lines were rendered by the polygon service.
    EXPECT_FALSE(map->rendered.empty());
    // Both station texts were placed below their stations, without a check.
    int below = 0;
    for (const RECT& r : clip->inserted) {
        below += r.top > kRoadY ? 1 : 0;
    }
    EXPECT_GE(below, 2);
}

// The map view's output scale is taken as the host set it: one that is no finite number draws
// as on the screen, one beyond any device's stops at the view's limit; the pass still paints.
// With draw always on, a route without results still shows its stations: the flags in their
// kinds' colours and the station texts below them; no route line, no sign.
TEST_F(RouteDrawingTest, DrawAlwaysShowsTheStationsOfARouteWithoutResults) {
    ASSERT_EQ(view->put_RouteToConnectTo(nullptr), S_OK);
    ComPtr<CRoute> planned = CRoute::Create(ExtBSTR(u"planned"));
    for (const auto& [x, name] : {std::pair{40, u"Home"}, std::pair{240, u"Office"}}) {
        tStation station;
        station.XCoord = x;
        station.Description = ExtBSTR(name);
        planned->Stations().push_back(std::move(station));
    }
    ASSERT_EQ(view->put_RouteToConnectTo(static_cast<rtg::IRoute5*>(planned.Get())), S_OK);
    view->put_DrawSymbol(ervDrawAlways, VARIANT_TRUE);
    clip->inserted.clear();
    const std::vector<HRESULT> answers = PaintPass();
    EXPECT_EQ(answers, (std::vector<HRESULT>{S_OK, S_OK}));
    EXPECT_GT(Count(kGreen, 40, kRoadY - 20, 53, kRoadY), 20);
    EXPECT_GT(Count(kRed, 240, kRoadY - 20, 253, kRoadY), 20);
    EXPECT_EQ(SignPixels(), 0);
    // The two station texts, placed in each of the pass's two priorities.
    ASSERT_EQ(clip->inserted.size(), 4U);
    EXPECT_GT(clip->inserted[0].top, kRoadY);
    EXPECT_LT(clip->inserted[0].left, 40);
    EXPECT_GT(clip->inserted[1].right, 240);

    // Without draw always the same route shows nothing.
    view->put_DrawSymbol(ervDrawAlways, VARIANT_FALSE);
    LONG count = -1;
    PaintPass(&count);
    EXPECT_EQ(count, 0);
}

TEST_F(RouteDrawingTest, AnOutputScaleBeyondAnyDeviceStillPaints) {
    const struct {
        double scale;
        bool asOnTheScreen;
    } cases[] = {{std::numeric_limits<double>::infinity(), true},
                 {std::numeric_limits<double>::quiet_NaN(), true},
                 {1e300, false},
                 {1e6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        map->extraScale = c.scale;
        clip->taken.clear();
        LONG count = 0;
        EXPECT_EQ(PaintPass(&count), (std::vector<HRESULT>{S_OK, S_OK}));
        if (c.asOnTheScreen) {
            EXPECT_GT(SignPixels(), 50);
        }
    }
}

TEST_F(RouteDrawingTest, ASignWhosePlaceIsTakenIsNotDrawnButStationTextsAre) {
    clip->taken.push_back(RECT{140, kRoadY - 5, 160, kRoadY + 5});
    PaintPass();
    EXPECT_EQ(SignPixels(), 0);
    int below = 0;
    for (const RECT& r : clip->inserted) {
        below += r.top > kRoadY ? 1 : 0;
    }
    EXPECT_GE(below, 2);
}

TEST_F(RouteDrawingTest, StreetLayerSignsLeaveOutTheRoadSignsOnly) {
    view->put_UseStreetLayerSigns(VARIANT_TRUE);
    PaintPass();
    EXPECT_EQ(SignPixels(), 0);
    EXPECT_GT(Count(kGreen, 20, kRoadY - 20, 33, kRoadY), 20);
}

TEST_F(RouteDrawingTest, WithoutThePolygonServiceFlagsAndSignsAreStillDrawn) {
    map->offersPolygons = false;
    PaintPass();
    EXPECT_TRUE(map->rendered.empty());
    EXPECT_GT(SignPixels(), 50);
    EXPECT_GT(Count(kGreen, 20, kRoadY - 20, 33, kRoadY), 20);
}

TEST_F(RouteDrawingTest, ABreakRequestEndsThePaintWithOne) {
    map->breakAt = 1;
    const std::vector<HRESULT> answers = PaintPass();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.front(), S_FALSE);
}

TEST_F(RouteDrawingTest, SwitchedOffSymbolsLeaveOnlyTheRouteLinePriority) {
    for (ERoutingView symbol : {ervDrawStation, ervDrawFlag, ervDrawSigns}) {
        view->put_DrawSymbol(symbol, VARIANT_FALSE);
    }
    LONG count = 0;
    PaintPass(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Count(kGreen, 0, 0, 400, 300), 0);
    EXPECT_EQ(SignPixels(), 0);
}

class ScriptedDrawingTest : public RouteDrawingTest {
protected:
    void SetUp() override {
        RouteDrawingTest::SetUp();
        ASSERT_EQ(view->put_RouteToConnectTo(nullptr), S_OK);
        scripted->data.Alternatives.resize(1);
        ASSERT_EQ(view->put_RouteToConnectTo(static_cast<rtg::IRoute5*>(scripted.Get())), S_OK);
    }
    rtg::AltDrawData& Alt() { return scripted->data.Alternatives[0]; }

    ComPtr<ScriptedRoute> scripted = MakeComObject<ScriptedRoute>();
};

TEST_F(ScriptedDrawingTest, ClassHundredAndKindsSixteenAndThirtyTwoAreNeverSigns) {
    Alt().LineItems = {Item(100, 200, 100, 0, u"A1"), Item(100, 200, 1, 16, u"A1"),
                       Item(100, 200, 1, 32, u"A1")};
    PaintPass();
    EXPECT_EQ(SignPixels(), 0);
    Alt().LineItems = {Item(100, 200, 1, 0, u"A1")};
    PaintPass();
    EXPECT_GT(SignPixels(), 50);
}

// A sign item of the stations' class is a station text: set below its point without a check,
// and switched by the station texts, not by the road signs.
TEST_F(ScriptedDrawingTest, ASignItemOfClassZeroIsAStationText) {
    Alt().LineItems = {Item(100, 200, 0, 0, u"Depot")};
    const struct {
        bool signs;
        bool stations;
        bool drawn;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.signs << c.stations);
        view->put_DrawSymbol(ervDrawSigns, c.signs ? VARIANT_TRUE : VARIANT_FALSE);
        view->put_DrawSymbol(ervDrawStation, c.stations ? VARIANT_TRUE : VARIANT_FALSE);
        clip->inserted.clear();
        clip->taken = {RECT{0, kRoadY - 50, 400, kRoadY + 50}};
        PaintPass();
        ASSERT_EQ(clip->inserted.size(), c.drawn ? 1U : 0U);
        if (c.drawn) {
            EXPECT_GT(clip->inserted[0].top, kRoadY);
        }
    }
}

TEST_F(ScriptedDrawingTest, StationFlagsTakeTheirKindsColourWithGreyLinesToTheirLinks) {
    constexpr COLORREF kLinkGrey = 0x969696;
    Alt().LineItems = {Item(40, 40, 0, 16, u""), Item(140, 140, 0, 16, u""),
                       Item(240, 240, 0, 16, u"")};
    // Start, a station on the way and the destination; the start is linked 40 below itself.
    Alt().StationSymbols = {{40, 0, 0, 0, {{40, -40}}}, {140, 0, 1, 1, {}}, {240, 0, 2, 2, {}}};
    PaintPass();
    // Each flag rises above and right of its station in its kind's colour.
    EXPECT_GT(Count(kGreen, 40, kRoadY - 20, 53, kRoadY), 20);
    EXPECT_GT(Count(kBlue, 140, kRoadY - 20, 153, kRoadY), 20);
    EXPECT_GT(Count(kRed, 240, kRoadY - 20, 253, kRoadY), 20);
    EXPECT_EQ(Count(kGreen, 140, kRoadY - 20, 253, kRoadY), 0);
    // The link is a grey line four pixels wide from the station down to its link point.
    for (LONG y = kRoadY + 5; y < kRoadY + 35; y += 10) {
        const int grey = Count(kLinkGrey, 30, y, 51, y + 1);
        EXPECT_GE(grey, 3) << "row " << y;
        EXPECT_LE(grey, 5) << "row " << y;
    }
    EXPECT_EQ(Count(kLinkGrey, 130, kRoadY + 5, 151, kRoadY + 35), 0);
}

TEST_F(ScriptedDrawingTest, AQuickInfoWithinTwentyPixelsOfTheLastIsSkipped) {
    view->put_DrawSymbol(ervInsertQuickInfos, VARIANT_TRUE);
    Alt().LineItems = {Item(100, 200, 6, 0, u"a"), Item(115, 200, 6, 0, u"b"),
                       Item(121, 200, 6, 0, u"c")};
    const ExtBSTR texts[] = {ExtBSTR(u"first"), ExtBSTR(u"near"), ExtBSTR(u"far")};
    Alt().QuickInfos = {{0, &texts[0]}, {1, &texts[1]}, {2, &texts[2]}};
    PaintPass();
    EXPECT_EQ(scripted->lastFlags & 0x40, 0x40);
    ASSERT_EQ(map->quickInfos.size(), 2U);
    EXPECT_EQ(map->quickInfos[0].second, u"first");
    EXPECT_EQ(map->quickInfos[1].second, u"far");
    EXPECT_EQ(map->quickInfos[1].first.x, 121);
    EXPECT_EQ(map->quickInfos[1].first.y, kRoadY);
}

TEST_F(ScriptedDrawingTest, NavigationHintBoxesTakeTheColourisedBackground) {
    view->put_ShowNavigationHints(VARIANT_TRUE, 0, 0, 0, 0);
    view->put_UseStreetLayerSigns(VARIANT_TRUE);
    Alt().LineItems = {Item(150, 250, 6, 32, u"turn right")};
    Alt().NavigationHints = {0};
    PaintPass();
    EXPECT_EQ(scripted->lastFlags & 0x08, 0x08);
    EXPECT_GT(Count(0xF0F0F0, 150, kRoadY - 30, 250, kRoadY), 50);
    // The basis route's 0xA00000 turns each channel into 0x7F plus its top bit, scaled to a
    // sum of 832: 207, 207 and 255 (capped).
    view->put_ColorizeNavigationHints(VARIANT_TRUE);
    clip->Clear(); // a new frame: the first box's place is free again
    PaintPass();
    EXPECT_GT(Count(0xFFCFCF, 150, kRoadY - 30, 250, kRoadY), 50);
}

// A hint box sits above its item's middle point: half widths of 3s plus half of (widest line
// + 2s), half heights of s plus half of the summed line heights, lifted by 2s and s shorter
// below; the text is measured in the thin hint font.
TEST_F(ScriptedDrawingTest, NavigationHintBoxesAreSizedByTheirLines) {
    view->put_ShowNavigationHints(VARIANT_TRUE, 0, 0, 0, 0);
    view->put_UseStreetLayerSigns(VARIANT_TRUE);
    const struct {
        double scale;
        const char16_t* text;
    } cases[] = {{1.0, u"turn right"}, {1.0, u"exit 12\nturn right now"}, {2.0, u"exit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        map->extraScale = c.scale;
        Alt().LineItems = {Item(150, 250, 6, 32, c.text)};
        Alt().NavigationHints = {0};
        clip->Clear();
        clip->inserted.clear();
        PaintPass();
        ASSERT_EQ(clip->inserted.size(), 1U);

        const double s = c.scale;
        LOGFONTW font{};
        font.lfHeight = static_cast<LONG>(-10 * s);
        font.lfWeight = 100;
        font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        HFONT hfont = CreateFontIndirectW(&font);
        HGDIOBJ oldFont = SelectObject(dc, hfont);
        const std::u16string text(c.text);
        LONG widest = 0;
        LONG height = 0;
        for (size_t start = 0;;) {
            const size_t end = text.find(u'\n', start);
            SIZE size{};
            GdiCanvas::GetTextExtent(
                dc,
                std::u16string_view(text).substr(
                    start, end == std::u16string::npos ? std::u16string::npos : end - start),
                size);
            widest = std::max(widest, size.cx);
            height += size.cy;
            if (end == std::u16string::npos) {
                break;
            }
            start = end + 1;
        }
        SelectObject(dc, oldFont);
        DeleteObject(hfont);
        ASSERT_GT(widest, 0);
        const auto f = static_cast<LONG>(3 * s + static_cast<LONG>(widest + 2 * s) / 2);
        const auto g = static_cast<LONG>(s + height / 2);
        const LONG x = 200;
        const LONG y = kRoadY;
        const RECT& box = clip->inserted[0];
        EXPECT_EQ(box.left, x - f);
        EXPECT_EQ(box.right, x + f);
        EXPECT_EQ(box.top, static_cast<LONG>(y - 2 * s - g));
        EXPECT_EQ(box.bottom, static_cast<LONG>(y - 2 * s + g - s));
    }
}

TEST_F(ScriptedDrawingTest, AFailureOfTheCorridorSymbolsStillLeavesTheSignsDrawn) {
    view->put_DrawSymbol(ervDrawCorridorObjects, VARIANT_TRUE);
    view->put_UseCorridorSymbolMaxScale(VARIANT_TRUE);
    Alt().LineItems = {Item(100, 200, 1, 0, u"A1")};
    Alt().CorridorItems = {{200, 50, 200, 0}};
    map->scaleThrows = true;
    EXPECT_EQ(PaintPass(), (std::vector<HRESULT>{S_OK, S_OK}));
    EXPECT_GT(SignPixels(), 50);
}

// Without the scale limit the symbols follow the width of the visible area, in units of 1000;
// the host's area may span the whole coordinate range.
TEST_F(ScriptedDrawingTest, CorridorSymbolsFollowTheViewWidthWithoutTheScaleLimit) {
    view->put_DrawSymbol(ervDrawCorridorObjects, VARIANT_TRUE);
    view->put_UseCorridorSymbolMaxScale(VARIANT_FALSE);
    view->put_DrawDrawSymbolUpToXKm(ervDrawCorridorObjects, 200);
    Alt().LineItems = {Item(0, 10, 100, 0, u"")};
    Alt().CorridorItems = {{200, 50, 200, 0}};
    const struct {
        RECT logical;
        bool drawn;
    } cases[] = {
        {{0, 100000, 199999, 0}, true},
        {{0, 100000, 200000, 0}, false},
        {{INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logical.right);
        map->logical = c.logical;
        HBRUSH white = CreateSolidBrush(kWhite);
        const RECT all{0, 0, 400, 300};
        FillRect(dc, &all, white);
        DeleteObject(white);
        PaintPass();
        EXPECT_EQ(Count(0xA00000, 212, kRoadY - 52, 216, kRoadY - 48) > 0, c.drawn);
    }
}

TEST_F(ScriptedDrawingTest, CorridorSymbolsAreCirclesBelowTheScaleLimit) {
    view->put_DrawSymbol(ervDrawCorridorObjects, VARIANT_TRUE);
    view->put_DrawSymbol(ervDrawCOLines, VARIANT_TRUE);
    view->put_UseCorridorSymbolMaxScale(VARIANT_TRUE);
    Alt().LineItems = {Item(0, 10, 100, 0, u"")};
    Alt().CorridorItems = {{200, 50, 200, 0}};
    map->scale = 20.0; // above the limit of 5
    PaintPass();
    EXPECT_EQ(Count(0xA00000, 150, 100, 250, 200), 0);
    map->scale = 2.0;
    PaintPass();
    // Radius trunc(12 + 2 * 1) = 14 around (200, kRoadY - 50): the circle's right edge.
    EXPECT_GT(Count(0xA00000, 212, kRoadY - 52, 216, kRoadY - 48), 0);
    EXPECT_EQ(Count(0xA00000, 196, kRoadY - 54, 204, kRoadY - 46), 0); // hollow
    // The line from the route point ends on the circle.
    EXPECT_GT(Count(0xA00000, 198, kRoadY - 30, 203, kRoadY - 2), 10);
    EXPECT_EQ(Count(0xA00000, 198, kRoadY - 45, 203, kRoadY - 40), 0);
}

} // namespace
