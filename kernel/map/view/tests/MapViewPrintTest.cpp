// The map view's printing: printer pages in stripes with the resolution cap, the copy of the
// window's picture, metafiles in one pass, the restored view after a failed print, the limits
// of the stripe loop, and the export into picture files.

#include "kernel/geoaccess/cache/FileCache.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/base/SharedObject.h"
#include "platform/com/ServerModule.h"
#include "platform/gdi/Metafile.h"
#include "platform/gdi/Printer.h"
#include "platform/image/Image.h"
#include "testing/MetafileReader.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/PaintDoubles.h"

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

using namespace mapviewtest;

constexpr ULONG kBase = 0x20004000;
constexpr RECT kSection{-100000, 100000, 100000, -100000};

// What a layer view saw of the view at each Paint during a print.
struct PaintProbe {
    HDC dc;
    int bitmapWidth;
    int bitmapHeight;
    RECT stored;
    double bandScale;
    int32_t stripeCount;
    bool display;
};

class MapViewPrintTest : public PaintFixture {
protected:
    void SetUp() override {
        platform::gdi::PrinterSettings a4;
        a4.outputFolder = std::u16string(m_host.Folder().begin(), m_host.Folder().end());
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"A4-600", a4));
        a4.maxBitmapPixels = 1000;
        a4.refuseStartDoc = true;
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"A4-600-failing", a4));
    }
    // Binds a model of the sample map (the renderer prints only a map it could open), with one
    // red layer view that records what it sees.
    void BindWithLayer(const std::string& mapIni = "") {
        {
            FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
            mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
        }
        WriteMapIni(mapIni);
        m_layer = AddLayer("layer", {kBase});
        m_layer->colour = RGB(255, 0, 0);
        m_layer->onPaint = [this](HDC dc) {
            if (m_view->DisplayMode()) {
                return; // a window paint on the paint thread
            }
            BITMAP info{};
            HGDIOBJ bitmap = GetCurrentObject(dc, OBJ_BITMAP);
            if (bitmap == nullptr || GetObjectW(bitmap, sizeof info, &info) == 0) {
                info = BITMAP{};
            }
            m_probes.push_back({dc, static_cast<int>(info.bmWidth), static_cast<int>(info.bmHeight),
                                m_view->StoredPixelRect(), m_view->BandScale(),
                                m_view->StripeCount(), m_view->DisplayMode()});
        };
        BindPath(m_host.MapFolder());
        WaitForPaint();
        m_view->put_TotalRect(kMapTotal);
        ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(kSection, navCHANGE)));
        WaitForPaint();
        ClearLog();
        m_probes.clear();
    }
    HRESULT PrintInto(HDC dc, RECT bounds) {
        return m_view->Print(static_cast<LONG>(reinterpret_cast<intptr_t>(dc)), bounds);
    }

    ComPtr<PaintLayerView> m_layer;
    std::vector<PaintProbe> m_probes;
};

TEST_F(MapViewPrintTest, A4At600DpiPrintsOneStripeAtHalfResolutionStretchedOverThePage) {
    BindWithLayer();
    HDC printer = CreateDCW(nullptr, u"A4-600", nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"a4", nullptr, nullptr, 0};
    ASSERT_GT(StartDocW(printer, &doc), 0);
    ASSERT_GT(StartPage(printer), 0);
    EXPECT_EQ(PrintInto(printer, RECT{0, 0, 4960, 7016}), S_OK);
    ASSERT_EQ(m_probes.size(), 1U);
    EXPECT_EQ(m_probes[0].bitmapWidth, 2480);
    EXPECT_EQ(m_probes[0].bitmapHeight, 3508);
    EXPECT_DOUBLE_EQ(m_probes[0].bandScale, 3.125);
    EXPECT_FALSE(m_probes[0].display);
    // The band: round(12 x 3.125) = 38 device pixels off the stored map rectangle.
    EXPECT_EQ(m_probes[0].stored.bottom, 7016 - 38);
    EXPECT_EQ(Count("listener OnBeginPrint"), 1U);
    EXPECT_EQ(Count("listener OnEndPrint"), 1U);
    // The layer's box {10, 10, 30, 30} at half resolution lands at {20, 20, 60, 60}.
    EXPECT_EQ(GetPixel(printer, 40, 40), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(printer, 19, 40), RGB(255, 0, 0));
    ASSERT_GT(EndPage(printer), 0);
    ASSERT_GT(EndDoc(printer), 0);
    DeleteDC(printer);
    platform::image::Image page;
    ASSERT_TRUE(page.Load(m_host.Folder() + "/a4-1.png", platform::image::ImageFormat::Png));
    EXPECT_EQ(page.Width(), 4960);
    EXPECT_EQ(page.Height(), 7016);
    EXPECT_DOUBLE_EQ(m_view->BandScale(), 1.0);
    EXPECT_DOUBLE_EQ(m_view->PrinterScaleCorrection(), 1.0);
}

// Every stripe of a page is drawn at one scale, taken from the page's section over the window's
// pixel rectangle from before the print (not over the stripe's or the page's own rectangle);
// the renderer's extra scale is the one from before once the print is over.
TEST_F(MapViewPrintTest, EveryStripeIsDrawnAtTheScaleOfTheWindowsRectangle) {
    BindWithLayer("[MapView]\nMaxBannerPixels=1000000\n");
    // A section small enough that no scale reaches the map's widest.
    ASSERT_TRUE(SUCCEEDED(m_view->put_LogicalRect(RECT{-500, 500, 500, -500}, navCHANGE)));
    WaitForPaint();
    CRenderConfiguration* config = m_view->ViewRenderer().GetRenderConfiguration();
    ASSERT_NE(config, nullptr);
    const double extraBefore = config->GetOutputScale();
    RECT window{};
    m_view->get_PixelRect(&window);
    struct Seen {
        double scale;
        double expected;
    };
    std::vector<Seen> seen;
    m_layer->onPaint = [&](HDC) {
        if (m_view->DisplayMode()) {
            return;
        }
        RECT logical{};
        m_view->get_TrueLogicalRect(&logical);
        const double vertical =
            (static_cast<double>(logical.top) - logical.bottom) / (window.bottom - window.top);
        const double horizontal =
            (static_cast<double>(logical.right) - logical.left) / (window.right - window.left);
        seen.push_back({m_view->ViewRenderer().GetScaleFactor(),
                        std::min(vertical, horizontal) / maps::CMapViewRenderer::kScaleDivisor});
    };
    HDC printer = CreateDCW(nullptr, u"A4-600", nullptr, nullptr);
    EXPECT_EQ(PrintInto(printer, RECT{0, 0, 4960, 7016}), S_OK);
    ASSERT_EQ(seen.size(), 16U);
    for (const Seen& s : seen) {
        EXPECT_DOUBLE_EQ(s.scale, seen[0].expected);
        EXPECT_DOUBLE_EQ(s.expected, seen[0].expected);
    }
    EXPECT_DOUBLE_EQ(config->GetOutputScale(), extraBefore);
    DeleteDC(printer);
}

TEST_F(MapViewPrintTest, AStripeLimitHalvesTheStripeIntoSixteenStripesWithOneBeginEvent) {
    BindWithLayer("[MapView]\nMaxBannerPixels=1000000\n");
    HDC printer = CreateDCW(nullptr, u"A4-600", nullptr, nullptr);
    EXPECT_EQ(PrintInto(printer, RECT{0, 0, 4960, 7016}), S_OK);
    ASSERT_EQ(m_probes.size(), 16U);
    EXPECT_EQ(m_probes[0].bitmapWidth, 2480);
    EXPECT_EQ(m_probes[0].stripeCount, 16);
    EXPECT_EQ(Count("listener OnBeginPrint"), 1U);
    EXPECT_EQ(Count("listener OnEndPrint"), 16U);
    // The double draws its box at the same pixels of every stripe: each stripe lands 438
    // device rows below the one before.
    for (const int stripe : {0, 1, 15}) {
        EXPECT_EQ(GetPixel(printer, 40, stripe * 438 + 40), RGB(255, 0, 0)) << stripe;
        EXPECT_NE(GetPixel(printer, 40, stripe * 438 + 80), RGB(255, 0, 0)) << stripe;
    }
    DeleteDC(printer);
}

TEST_F(MapViewPrintTest, WithoutAMapToRenderThePrintFailsAndNothingIsPainted) {
    m_layer = AddLayer("layer", {kBase});
    m_layer->colour = RGB(255, 0, 0);
    m_layer->onPaint = [this](HDC dc) {
        if (!m_view->DisplayMode()) {
            m_probes.push_back({dc, 0, 0, m_view->StoredPixelRect(), m_view->BandScale(),
                                m_view->StripeCount(), false});
        }
    };
    BindPath(""); // a model without a map folder: the renderer cannot open a map
    WaitForPaint();
    ClearLog();
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 400, 300, 300);
    EXPECT_EQ(PrintInto(page, RECT{0, 0, 400, 300}), S_FALSE);
    HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(PrintInto(metafile, RECT{0, 0, 300, 200}), S_FALSE);
    EXPECT_TRUE(m_probes.empty());
    EXPECT_EQ(Count("listener OnBeginPrint"), 0U);
    EXPECT_NE(GetPixel(page, 40, 40), RGB(255, 0, 0));
    EXPECT_TRUE(m_view->DisplayMode());
    EXPECT_DOUBLE_EQ(m_view->BandScale(), 1.0);
    DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
    DeleteDC(page);
}

// What the renderer is set to while a layer draws into a print: the display step off and the
// print mode on in stripes, the raster print mode on and the metafile as the raster engine's
// external device context in a metafile; all back after the print, so that the next paint
// draws into no context of the printing caller's.
TEST_F(MapViewPrintTest, ThePrintScopesSwitchTheRendererAndSwitchItBack) {
    BindWithLayer();
    struct Seen {
        bool displayStep;
        bool printMode;
        bool rasterPrintMode;
        HDC external;
    };
    std::vector<Seen> seen;
    maps::CMapViewRenderer& renderer = m_view->ViewRenderer();
    ASSERT_TRUE(renderer.IsInitialized());
    m_layer->onPaint = [&](HDC) {
        if (!m_view->DisplayMode()) {
            CRenderConfiguration* config = renderer.GetRenderConfiguration();
            seen.push_back({renderer.Renderer().GetDisplayStep(), config->GetPrinting(),
                            config->GetFixedLevelOutput(),
                            renderer.GetEngineManager()->GetExternalDC()});
        }
    };
    auto after = [&] {
        CRenderConfiguration* config = renderer.GetRenderConfiguration();
        EXPECT_TRUE(renderer.Renderer().GetDisplayStep());
        EXPECT_FALSE(config->GetPrinting());
        EXPECT_FALSE(config->GetFixedLevelOutput());
        EXPECT_EQ(renderer.GetEngineManager()->GetExternalDC(), nullptr);
    };
    after();
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 400, 300, 300);
    ASSERT_EQ(PrintInto(page, RECT{0, 0, 400, 300}), S_OK);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_FALSE(seen[0].displayStep);
    EXPECT_TRUE(seen[0].printMode);
    EXPECT_FALSE(seen[0].rasterPrintMode);
    EXPECT_EQ(seen[0].external, nullptr);
    after();
    DeleteDC(page);

    seen.clear();
    HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(PrintInto(metafile, RECT{0, 0, 300, 200}), S_OK);
    ASSERT_EQ(seen.size(), 1U);
    EXPECT_TRUE(seen[0].rasterPrintMode);
    EXPECT_FALSE(seen[0].printMode);
    EXPECT_EQ(seen[0].external, metafile);
    after();
    DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
}

TEST_F(MapViewPrintTest, StripeGeometry) {
    const RECT page{0, 0, 2480, 3508};
    RECT stripe = page;
    int32_t count = 1;
    for (int i = 0; i < 4; ++i) {
        maps::CMapView::HalveStripe(page, stripe, count);
    }
    EXPECT_EQ(count, 16);
    EXPECT_EQ(stripe.bottom - stripe.top, 219);
    EXPECT_EQ(stripe.bottom, 3508);
}

TEST_F(MapViewPrintTest, ARefusedBitmapEndsThePrintAsFailedWithTheViewRestored) {
    BindWithLayer();
    RECT pixelBefore{};
    RECT logicalBefore{};
    m_view->get_PixelRect(&pixelBefore);
    m_view->get_LogicalRect(&logicalBefore);
    double correctionBefore = 0.0;
    ASSERT_EQ(m_view->ScaleCorrection(&correctionBefore), S_OK);
    HDC printer = CreateDCW(nullptr, u"A4-600-failing", nullptr, nullptr);
    EXPECT_EQ(PrintInto(printer, RECT{0, 0, 4960, 7016}), S_FALSE);
    EXPECT_TRUE(m_probes.empty());
    // The 600-dpi printer's correction of 0.5 ends with the print, failed as it is.
    double correctionAfter = 0.0;
    ASSERT_EQ(m_view->ScaleCorrection(&correctionAfter), S_OK);
    EXPECT_DOUBLE_EQ(correctionAfter, correctionBefore);
    RECT pixelAfter{};
    RECT logicalAfter{};
    m_view->get_PixelRect(&pixelAfter);
    m_view->get_LogicalRect(&logicalAfter);
    EXPECT_EQ(
        std::make_tuple(pixelAfter.left, pixelAfter.top, pixelAfter.right, pixelAfter.bottom),
        std::make_tuple(pixelBefore.left, pixelBefore.top, pixelBefore.right, pixelBefore.bottom));
    EXPECT_EQ(std::make_tuple(logicalAfter.left, logicalAfter.top, logicalAfter.right,
                              logicalAfter.bottom),
              std::make_tuple(logicalBefore.left, logicalBefore.top, logicalBefore.right,
                              logicalBefore.bottom));
    DeleteDC(printer);
}

TEST_F(MapViewPrintTest, AFailureWhileDrawingRestoresTheViewAndTheTargetsClip) {
    BindWithLayer();
    m_layer->paintAnswer = E_FAIL;
    RECT pixelBefore{};
    RECT logicalBefore{};
    m_view->get_PixelRect(&pixelBefore);
    m_view->get_LogicalRect(&logicalBefore);
    const RECT storedBefore = m_view->StoredPixelRect();
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 400, 300, 300);
    EXPECT_EQ(PrintInto(page, RECT{10, 10, 200, 100}), S_FALSE);
    ASSERT_EQ(m_probes.size(), 1U);
    EXPECT_DOUBLE_EQ(m_probes[0].bandScale, 3.125);
    RECT pixelAfter{};
    RECT logicalAfter{};
    m_view->get_PixelRect(&pixelAfter);
    m_view->get_LogicalRect(&logicalAfter);
    EXPECT_EQ(pixelAfter.right, pixelBefore.right);
    EXPECT_EQ(pixelAfter.bottom, pixelBefore.bottom);
    EXPECT_EQ(logicalAfter.left, logicalBefore.left);
    EXPECT_EQ(logicalAfter.top, logicalBefore.top);
    EXPECT_EQ(m_view->StoredPixelRect().bottom, storedBefore.bottom);
    EXPECT_DOUBLE_EQ(m_view->BandScale(), 1.0);
    EXPECT_EQ(m_view->StripeCount(), 1);
    EXPECT_EQ(m_view->StripeIndex(), 0);
    EXPECT_TRUE(m_view->DisplayMode());
    RECT clip{};
    GetClipBox(page, &clip);
    EXPECT_EQ(std::make_tuple(clip.left, clip.top, clip.right, clip.bottom),
              std::make_tuple(0, 0, 400, 300));
    // The automatic colour mode reached the transfers as full colour.
    EXPECT_EQ(m_view->PrintEngineColorMode(), cmColored);
    DeleteDC(page);
}

TEST_F(MapViewPrintTest, StripeLimitsOfZeroOrBelowEndAtOneRowStripes) {
    for (const char* value : {"-1", "0"}) {
        SCOPED_TRACE(value);
        m_layers.clear();
        BindWithLayer(std::string("[MapView]\nMaxBannerPixels=") + value +
                      "\nCheckedBannerPixels=" + value + "\n");
        HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 40, 30, 96);
        HDC memory = CreateCompatibleDC(page);
        HBITMAP bitmap = CreateCompatibleBitmap(page, 40, 30);
        HGDIOBJ old = SelectObject(memory, bitmap);
        EXPECT_EQ(PrintInto(memory, RECT{0, 0, 40, 30}), S_OK);
        // 30 rows: 15, 7, 3, 1 (the layers draw into the renderer's engine, the stripe count
        // tells the stripe's height).
        ASSERT_EQ(m_probes.size(), 16U);
        EXPECT_EQ(m_probes[0].stripeCount, 16);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        DeleteDC(page);
        m_view->RemoveLayerView(m_layer.Get());
    }
}

TEST_F(MapViewPrintTest, OverlayPolygonsAreTakenOnlyInTheLastStripe) {
    BindWithLayer("[MapView]\nMaxBannerPixels=300\n");
    // Each stripe's paint offers a polygon; only the last stripe's reaches the renderer, which
    // takes it and names its new ID; the others leave the ID alone.
    struct Offer {
        int32_t index;
        int32_t count;
        HRESULT result;
        LONG id;
    };
    std::vector<Offer> offers;
    m_layer->onPaint = [this, &offers](HDC) {
        if (m_view->DisplayMode()) {
            return;
        }
        POINT square[] = {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}};
        LONG id = -7;
        const HRESULT result = m_view->AddKXPolygon(square, 4, 1, 0xFF, 0, 100, &id);
        offers.push_back({m_view->StripeIndex(), m_view->StripeCount(), result, id});
    };
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Metafile, 40, 30, 96);
    HDC memory = CreateCompatibleDC(page);
    HBITMAP bitmap = CreateCompatibleBitmap(page, 40, 30);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_EQ(PrintInto(memory, RECT{0, 0, 40, 30}), S_OK);
    ASSERT_GE(offers.size(), 3U);
    int reached = 0;
    for (const Offer& offer : offers) {
        const bool last = offer.index == offer.count - 1;
        EXPECT_EQ(offer.result, S_OK) << offer.index << "/" << offer.count;
        if (last) {
            EXPECT_GT(offer.id, 0);
        } else {
            EXPECT_EQ(offer.id, -7) << offer.index << "/" << offer.count;
        }
        reached += last ? 1 : 0;
    }
    EXPECT_EQ(reached, 1);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    DeleteDC(page);
}

TEST_F(MapViewPrintTest, ABitmapRefusedDownToOneRowFailsEvenWithoutACheckedLimit) {
    BindWithLayer("[MapView]\nCheckedBannerPixels=0\n");
    HDC printer = CreateDCW(nullptr, u"A4-600-failing", nullptr, nullptr);
    EXPECT_EQ(PrintInto(printer, RECT{0, 0, 4960, 7016}), S_FALSE);
    DeleteDC(printer);
}

TEST_F(MapViewPrintTest, AMetafileIsDrawnInOnePassWithoutABitmap) {
    BindWithLayer();
    HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(PrintInto(metafile, RECT{0, 0, 300, 200}), S_OK);
    ASSERT_EQ(m_probes.size(), 1U);
    EXPECT_EQ(m_probes[0].dc, metafile);
    EXPECT_EQ(Count("listener OnBeginPrint"), 1U);
    EXPECT_EQ(Count("listener OnEndPrint"), 1U);
    EXPECT_EQ(GetPixel(metafile, 20, 20), RGB(255, 0, 0));
    DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
}

// A metafile carries the renderer's picture drawn in turn with what layer views draw straight
// into it, as a printer page does: the map's background, a layer's box over it, and a line
// that the renderer draws for a later layer, over the box and beside it.
TEST_F(MapViewPrintTest, AMetafileCarriesTheRenderersPictureAsAPrinterPageDoes) {
    BindWithLayer();
    m_layer->box = RECT{120, 80, 180, 120};
    // The line runs down the middle of the section; the later layer has the renderer draw it.
    constexpr LONG kLinePriority = 100;
    POINT line[] = {{0, 90000}, {0, -90000}};
    LONG id = 0;
    ASSERT_EQ(m_view->AddKXPolygon(line, 2, 6, RGB(0, 0, 255), 0, kLinePriority, &id), S_OK);
    ComPtr<PaintLayerView> liner = AddLayer("liner", {kBase});
    liner->onPaint = [this](HDC dc) {
        if (!m_view->DisplayMode()) {
            m_view->RenderKXPolygons(static_cast<LONG>(reinterpret_cast<intptr_t>(dc)),
                                     kLinePriority - 1, kLinePriority);
        }
    };
    const COLORREF background = m_view->ViewRenderer().GetBackgroundColor();
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 300, 200, 96);
    ASSERT_EQ(PrintInto(page, RECT{0, 0, 300, 200}), S_OK);
    HDC metafile = CreateEnhMetaFileW(nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(PrintInto(metafile, RECT{0, 0, 300, 200}), S_OK);
    const struct {
        int x;
        int y;
        COLORREF expected;
    } points[] = {
        {60, 100, background},      // the map away from box and line
        {130, 100, RGB(255, 0, 0)}, // the box beside the line
        {150, 100, RGB(0, 0, 255)}, // the line over the box
        {150, 40, RGB(0, 0, 255)},  // the line over the map
    };
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        EXPECT_EQ(GetPixel(page, p.x, p.y), p.expected);
        EXPECT_EQ(GetPixel(metafile, p.x, p.y), p.expected);
    }
    DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
    DeleteDC(page);
}

TEST_F(MapViewPrintTest, OtherAspectsDrawNothingAndDirectPrintingIsBitmapPrinting) {
    BindWithLayer();
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 40, 30, 96);
    EXPECT_EQ(m_view->Draw(2, page, RECT{0, 0, 40, 30}), S_OK);
    EXPECT_TRUE(m_probes.empty());
    EXPECT_EQ(Count("listener OnBeginPrint"), 0U);
    DeleteDC(page);
    EXPECT_EQ(m_view->put_PrintMode(pmDIRECT), S_OK);
    EPrintMode mode = pmCOPYFROMCACHE;
    m_view->get_PrintMode(&mode);
    EXPECT_EQ(mode, pmBITMAP);
}

TEST_F(MapViewPrintTest, ACopyOfTheWindowsPictureFillsTheHeightOrTheWidth) {
    BindWithLayer();
    const int32_t bw = m_view->ComposedBuffer().GetBitmapWidth();
    const int32_t bh = m_view->ComposedBuffer().GetBitmapHeight();
    ASSERT_GT(bh, 0);
    ASSERT_EQ(m_view->put_PrintMode(pmCOPYFROMCACHE), S_OK);
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 1000, 700, 96);
    EXPECT_EQ(PrintInto(page, RECT{0, 0, 1000, 700}), S_OK);
    EXPECT_TRUE(m_probes.empty()); // no new paint
    // The picture fills the height, centred: d = bw x 700 / (2 x bh).
    const int32_t d = bw * 700 / (2 * bh);
    EXPECT_EQ(GetPixel(page, 500 - d - 2, 350), RGB(255, 255, 255));
    EXPECT_NE(GetPixel(page, 500 - d + 2, 350), RGB(255, 255, 255));
    EXPECT_NE(GetPixel(page, 500 + d - 2, 350), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(page, 500 + d + 2, 350), RGB(255, 255, 255));
    DeleteDC(page);
}

} // namespace

namespace {

using namespace mapviewtest;

// The graphic converter's server beside the test program, registered in the host's registry.
std::string ConverterServerPath() {
    char self[4096] = {};
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/')) + "/libimgrin.so";
}

class MapViewExportTest : public MapViewPrintTest {
protected:
    void SetUp() override {
        MapViewPrintTest::SetUp();
        ASSERT_TRUE(m_converter.Loaded()) << m_converter.Error();
        auto reg = m_converter.Function<PFN_DllRegisterServer>("DllRegisterServer");
        ASSERT_TRUE(reg != nullptr);
        ASSERT_EQ(reg(), S_OK);
    }

    HRESULT Export(const std::string& path, EGraficFormat format, BOOL* written) {
        const std::u16string wide(path.begin(), path.end());
        BSTR name = SysAllocString(wide.c_str());
        const HRESULT hr = m_view->Export(name, format, written);
        SysFreeString(name);
        return hr;
    }
    RECT PixelRect() {
        RECT r{};
        m_view->get_PixelRect(&r);
        return r;
    }
    platform::base::SharedObject m_converter{ConverterServerPath()};
};

TEST_F(MapViewExportTest, SupportedFormatsAndUnusableNames) {
    BindWithLayer();
    for (const EGraficFormat format : {gfBITMAP, gfWMF, gfGIF, gfJPEG, gfEMF, gfSVG}) {
        BOOL supported = VARIANT_FALSE;
        EXPECT_EQ(m_view->GraphicFormatSupported(format, &supported), S_OK);
        EXPECT_EQ(supported, format == gfSVG ? VARIANT_FALSE : VARIANT_TRUE) << format;
    }
    EXPECT_EQ(m_view->GraphicFormatSupported(gfBITMAP, nullptr), E_INVALIDARG);
    BOOL written = VARIANT_TRUE;
    EXPECT_EQ(Export(m_host.Folder() + "/a.svg", gfSVG, &written), E_NOTIMPL);
    for (const std::string& name : {std::string(), std::string("   "),
                                    m_host.Folder() + "/missing/a.bmp", m_host.Folder() + "\\"}) {
        EXPECT_EQ(Export(name, gfBITMAP, &written), E_INVALIDARG) << name;
    }
}

TEST_F(MapViewExportTest, RasterPicturesReadBackAtTheViewsSize) {
    BindWithLayer();
    const RECT extent = PixelRect();
    const struct {
        EGraficFormat format;
        const char* name;
        platform::image::ImageFormat kind;
    } cases[] = {{gfBITMAP, "map.bmp", platform::image::ImageFormat::Bmp},
                 {gfGIF, "map.gif", platform::image::ImageFormat::Gif},
                 {gfJPEG, "map.jpg", platform::image::ImageFormat::Jpeg}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BOOL written = VARIANT_FALSE;
        // Backslashes and forward slashes name the same place.
        std::string path = m_host.Folder() + "/" + c.name;
        if (c.format == gfBITMAP) {
            std::replace(path.begin(), path.end(), '/', '\\');
        }
        ASSERT_EQ(Export(path, c.format, &written), S_OK);
        EXPECT_EQ(written, VARIANT_TRUE);
        platform::image::Image picture;
        ASSERT_TRUE(picture.Load(m_host.Folder() + "/" + c.name, c.kind));
        EXPECT_EQ(picture.Width(), extent.right - extent.left);
        EXPECT_EQ(picture.Height(), extent.bottom - extent.top);
    }
    EXPECT_DOUBLE_EQ(m_view->BandScale(), 1.0);
    // Without a window there is nothing to draw the picture for: the write fails.
    ASSERT_EQ(m_view->put_OwnerWindow(0), S_OK);
    BOOL written = VARIANT_TRUE;
    EXPECT_EQ(Export(m_host.Folder() + "/none.bmp", gfBITMAP, &written), S_FALSE);
    EXPECT_EQ(written, VARIANT_FALSE);
    EXPECT_FALSE(std::filesystem::exists(m_host.Folder() + "/none.bmp"));
}

TEST_F(MapViewExportTest, MetafilesBeginWithAPathCommentAndCarryTheirFrame) {
    BindWithLayer();
    for (const EGraficFormat format : {gfWMF, gfEMF}) {
        const std::string path = m_host.Folder() + (format == gfWMF ? "/map.wmf" : "/map.emf");
        BOOL written = VARIANT_FALSE;
        ASSERT_EQ(Export(path, format, &written), S_OK);
        const fixtures::MetafileContents read = fixtures::ReadMetafileFile(path);
        ASSERT_TRUE(read.valid) << format;
        ASSERT_FALSE(read.records.empty());
        EXPECT_EQ(read.records[0].type, format == gfWMF ? META_ESCAPE : EMR_GDICOMMENT);
        std::string normalised = path;
        std::replace(normalised.begin(), normalised.end(), '/', '\\');
        EXPECT_EQ(read.firstComment, normalised);
    }
    // 800 x 600 pixels on a device of 320 mm over 1280 pixels: 20000 hundredths of a mm.
    const RECT frame = maps::CMapView::MetafileFrame(RECT{0, 0, 800, 600}, 320, 1280, 240, 960);
    EXPECT_EQ(frame.right, 20000);
    EXPECT_EQ(frame.bottom, 15000);
}

} // namespace
