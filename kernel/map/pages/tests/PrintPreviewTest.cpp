// The direct print and the print preview over a map view double that fills the rectangle it
// is asked to print into: the frames of a 4800 x 6600 page, the title and the map of the
// printed page, the preview's page between grey bands with the picture shifted inside it, and
// what happens without a printer; and the preview of a kernel map view over the sample map,
// whose page shows the map the view prints.

#include "kernel/map/pages/PrintPreview.h"

#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/geoaccess/cache/FileCache.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/image/Image.h"
#include "platform/window/Dialog.h"
#include "testing/MapViewHost.h"
#include "testing/builders/SampleMap.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/PaintDoubles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace mappages;

constexpr COLORREF kMapColor = RGB(255, 0, 0);

// A map view that prints by filling the rectangle it is given, in its print kind.
class FillingView : public testing_fakes::FakeMapViewBase<FillingView, IMapView, IMapViewManager> {
public:
    HRESULT Print(LONG dc, RECT bounds) override {
        ++prints;
        auto* context = reinterpret_cast<HDC>(static_cast<intptr_t>(dc));
        HBRUSH brush = CreateSolidBrush(kMapColor);
        FillRect(context, &bounds, brush);
        DeleteObject(brush);
        printed = bounds;
        brushAtPrint = GetCurrentObject(context, OBJ_BRUSH);
        fontAtPrint = GetCurrentObject(context, OBJ_FONT);
        return S_OK;
    }
    HRESULT get_PrintMode(EPrintMode* mode) override {
        *mode = printMode;
        return S_OK;
    }

    EPrintMode printMode = pmBITMAP;
    int prints = 0;
    RECT printed{};
    HGDIOBJ brushAtPrint = nullptr;
    HGDIOBJ fontAtPrint = nullptr;
};

// The preview window inside the preview dialog; null when there is none.
HWND PreviewWindowOf(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        char16_t name[64] = {};
        GetClassNameW(child, name, 64);
        if (std::u16string(name) == kPrintPreviewWindowClass) {
            return child;
        }
    }
    return nullptr;
}

class PrintPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::gdi::PrinterSettings page;
        page.width = 4800;
        page.height = 6600;
        page.physicalWidth = 4800;
        page.physicalHeight = 6600;
        page.outputFolder = std::u16string(m_host.Folder().begin(), m_host.Folder().end());
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"P4800", page));
    }
    void TearDown() override {
        platform::window::ClearDialogSteps();
        ReleasePrintTargets();
    }
    // Reads a pixel of the page file the printer wrote.
    static uint32_t Rgb(COLORREF color) {
        return (static_cast<uint32_t>(GetRValue(color)) << 16) |
               (static_cast<uint32_t>(GetGValue(color)) << 8) | GetBValue(color);
    }

    fixtures::MapViewHost m_host;
    ComPtr<FillingView> m_view = MakeComObject<FillingView>();
};

TEST_F(PrintPreviewTest, FramesOfA4800By6600Page) {
    const RECT direct = DirectPrintFrame(4800, 6600);
    EXPECT_EQ(direct.left, 480);
    EXPECT_EQ(direct.top, 660);
    EXPECT_EQ(direct.right, 4320);
    EXPECT_EQ(direct.bottom, 5940);
    const RECT preview = PreviewMapFrame(4800, 6600);
    EXPECT_EQ(preview.left, 0);
    EXPECT_EQ(preview.top, 0);
    EXPECT_EQ(preview.right, 3840);
    EXPECT_EQ(preview.bottom, 5280);
}

TEST_F(PrintPreviewTest, DirectPrintWritesOnePageWithTheTitleAboveTheFramedMap) {
    struct Case {
        EPrintMode mode;
        const char* file;
    };
    // One document per print kind; the title's width tells them apart.
    int titleWidths[2] = {};
    int index = 0;
    HGDIOBJ defaultBrush = nullptr;
    HGDIOBJ defaultFont = nullptr;
    {
        HDC fresh = CreateDCW(nullptr, u"P4800", nullptr, nullptr);
        ASSERT_NE(fresh, nullptr);
        defaultBrush = GetCurrentObject(fresh, OBJ_BRUSH);
        defaultFont = GetCurrentObject(fresh, OBJ_FONT);
        DeleteDC(fresh);
    }
    for (const Case& c :
         {Case{pmBITMAP, "/Print1: Druck-1.png"}, Case{pmCOPYFROMCACHE, "/Print1: Druck-1.png"}}) {
        m_view->printMode = c.mode;
        PagePrinter printer(u"P4800");
        PrintNow(m_view.Get(), &printer);
        ASSERT_EQ(m_view->printed.left, 480);
        ASSERT_EQ(m_view->printed.bottom, 5940);
        // The map is printed with the frame's brush and the title's font still selected; the
        // context's own objects come back only after the page.
        EXPECT_EQ(m_view->brushAtPrint, GetStockObject(NULL_BRUSH));
        EXPECT_NE(m_view->fontAtPrint, defaultFont);
        EXPECT_EQ(GetCurrentObject(printer.Context(), OBJ_BRUSH), defaultBrush);
        EXPECT_EQ(GetCurrentObject(printer.Context(), OBJ_FONT), defaultFont);
        platform::image::Image page;
        ASSERT_TRUE(page.Load(m_host.Folder() + c.file, platform::image::ImageFormat::Png));
        ASSERT_EQ(page.Width(), 4800);
        EXPECT_EQ(page.Pixel(2000, 3000) & 0xFFFFFF, Rgb(kMapColor));
        EXPECT_EQ(page.Pixel(2000, 400) & 0xFFFFFF, 0xFFFFFFU);
        // Dark title pixels in the band above the frame, centred on the page.
        int left = 4800;
        int right = -1;
        for (int y = 400; y < 660; ++y) {
            for (int x = 0; x < 4800; x += 2) {
                if ((page.Pixel(x, y) & 0xFF) < 0x80) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        ASSERT_LT(left, right);
        EXPECT_NEAR((left + right) / 2, 2400, 40);
        titleWidths[index++] = right - left;
        EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    }
    // "Presentation Printing" is the longer title.
    EXPECT_GT(titleWidths[0], titleWidths[1]);
    EXPECT_EQ(m_view->prints, 2);
}

TEST_F(PrintPreviewTest, WithoutAPrinterNothingIsPrintedAndThePreviewStaysEmpty) {
    PagePrinter nobody(u"Niemand");
    PrintNow(m_view.Get(), &nobody);
    EXPECT_EQ(m_view->prints, 0);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));

    SetPrintSource(m_view.Get());
    SetPrintPrinter(std::make_shared<PagePrinter>(u"Niemand"));
    bool stepped = false;
    platform::window::QueueDialogStep([&](HWND) { stepped = true; });
    EXPECT_EQ(ShowPrintPreview(m_host.Window()), IDCANCEL);
    EXPECT_TRUE(stepped);
    EXPECT_EQ(m_view->prints, 0);
}

TEST_F(PrintPreviewTest, PreviewShowsTheWhitePageBetweenGreyBandsWithThePictureShifted) {
    SetPrintSource(m_view.Get());
    SetPrintPrinter(std::make_shared<PagePrinter>(u"P4800"));
    const uint32_t grey = Rgb(GetSysColor(16));
    platform::window::QueueDialogStep([&](HWND dialog) {
        HWND preview = PreviewWindowOf(dialog);
        ASSERT_NE(preview, nullptr);
        UpdateWindow(preview);
        RECT client{};
        GetClientRect(preview, &client);
        // Wider than the page's proportion: the page keeps the full height, centred.
        const int w = client.right + 20;
        const int h = client.bottom + 20;
        const int pageWidth = static_cast<int>(static_cast<long long>(h) * 4800 / 6600);
        ASSERT_LT(pageWidth, w);
        const int pageLeft = -10 + (w - pageWidth) / 2;
        const int pageTop = -10;
        HDC dc = GetDC(preview);
        auto at = [dc](int x, int y) {
            const COLORREF c = GetPixel(dc, x, y);
            return (static_cast<uint32_t>(GetRValue(c)) << 16) |
                   (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
        };
        const int middle = client.bottom / 2;
        EXPECT_EQ(at(2, middle), grey);
        EXPECT_EQ(at(client.right - 3, middle), grey);
        EXPECT_EQ(at(pageLeft + 5, middle), 0xFFFFFFU);
        EXPECT_EQ(at(pageLeft + 13, middle), Rgb(kMapColor));
        EXPECT_EQ(at(pageLeft + pageWidth / 2, pageTop + 17), 0xFFFFFFU);
        EXPECT_EQ(at(pageLeft + pageWidth / 2, pageTop + 23), Rgb(kMapColor));
        ReleaseDC(preview, dc);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(ShowPrintPreview(m_host.Window()), IDOK);
    EXPECT_EQ(m_view->prints, 1);
    EXPECT_EQ(m_view->printed.right, 3840);
    EXPECT_EQ(m_view->printed.bottom, 5280);
}

} // namespace

namespace {

using namespace mappages;
using namespace mapviewtest;

// A printer of 4 pixels a millimetre (near 102 dpi), so that the preview's metafile page is
// exactly the map frame: 800 x 1100 pixels, the frame 640 x 880.
constexpr int kPageWidth = 800;
constexpr int kPageHeight = 1100;

class PrintPreviewOfAMapViewTest : public PaintFixture {
protected:
    void SetUp() override {
        platform::gdi::PrinterSettings page;
        page.pixelsPerInch = 102;
        page.width = kPageWidth;
        page.height = kPageHeight;
        page.widthMillimetres = 200;
        page.heightMillimetres = 275;
        page.physicalWidth = kPageWidth;
        page.physicalHeight = kPageHeight;
        page.outputFolder = std::u16string(m_host.Folder().begin(), m_host.Folder().end());
        ASSERT_TRUE(platform::gdi::ConfigurePrinter(u"P800", page));
        {
            FileCache cache(WideString::FromUtf8((m_host.Folder() + "/none.ini").c_str()));
            mapfixture::BuildSampleMap(m_host.MapFolder(), cache);
        }
        BindPath(m_host.MapFolder());
        WaitForPaint();
        m_view->put_TotalRect(kMapTotal);
        ASSERT_TRUE(
            SUCCEEDED(m_view->put_LogicalRect(RECT{-100000, 100000, 100000, -100000}, navCHANGE)));
        WaitForPaint();
    }
    void TearDown() override {
        platform::window::ClearDialogSteps();
        ReleasePrintTargets();
    }
};

// What a person sees in the preview of a real view: the map's background and a line the
// renderer draws down the middle of the map, on the page where the picture goes.
TEST_F(PrintPreviewOfAMapViewTest, ThePreviewPageShowsTheMapTheViewPrints) {
    constexpr LONG kLinePriority = 100;
    POINT line[] = {{0, 90000}, {0, -90000}};
    LONG id = 0;
    ASSERT_EQ(m_view->AddKXPolygon(line, 2, 16, RGB(0, 0, 255), 0, kLinePriority, &id), S_OK);
    ComPtr<PaintLayerView> liner = AddLayer("liner", {0x20004000});
    liner->onPaint = [this](HDC dc) {
        if (!m_view->DisplayMode()) {
            m_view->RenderKXPolygons(static_cast<LONG>(reinterpret_cast<intptr_t>(dc)),
                                     kLinePriority - 1, kLinePriority);
        }
    };
    const COLORREF background = m_view->ViewRenderer().GetBackgroundColor();
    SetPrintSource(m_view.Get());
    SetPrintPrinter(std::make_shared<PagePrinter>(u"P800"));
    bool looked = false;
    platform::window::QueueDialogStep([&](HWND dialog) {
        HWND preview = PreviewWindowOf(dialog);
        ASSERT_NE(preview, nullptr);
        UpdateWindow(preview);
        RECT client{};
        GetClientRect(preview, &client);
        // The page keeps the full height of the client area enlarged by 10 on every side; the
        // picture lies on it 10 right and 20 down, 45 narrower and 80 lower.
        const int w = client.right + 20;
        const int h = client.bottom + 20;
        const int pageWidth = h * kPageWidth / kPageHeight;
        ASSERT_LT(pageWidth, w);
        const int pageLeft = -10 + (w - pageWidth) / 2;
        const RECT picture{pageLeft + 10, 10, pageLeft + pageWidth - 35, h - 70};
        const int middleX = (picture.left + picture.right) / 2;
        const int middleY = (picture.top + picture.bottom) / 2;
        HDC dc = GetDC(preview);
        EXPECT_EQ(GetPixel(dc, middleX, middleY), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(dc, middleX, (picture.top + middleY) / 2), RGB(0, 0, 255));
        EXPECT_EQ(GetPixel(dc, (picture.left + middleX) / 2, middleY), background);
        EXPECT_EQ(GetPixel(dc, (middleX + picture.right) / 2, middleY), background);
        ReleaseDC(preview, dc);
        looked = true;
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(ShowPrintPreview(m_host.Window()), IDOK);
    EXPECT_TRUE(looked);
}

} // namespace
