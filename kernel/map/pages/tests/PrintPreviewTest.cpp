// The direct print and the print preview over a map view double that fills the rectangle it
// is asked to print into: the frames of a 4800 x 6600 page, the title and the map of the
// printed page, the preview's page between grey bands with the picture shifted inside it, and
// what happens without a printer.

#include "kernel/map/pages/PrintPreview.h"

#include "interfaces/map/MapViewInterfaces.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Printer.h"
#include "platform/image/Image.h"
#include "platform/window/Dialog.h"
#include "testing/FakeMapView.h"
#include "testing/MapViewHost.h"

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
        return S_OK;
    }
    HRESULT get_PrintMode(EPrintMode* mode) override {
        *mode = printMode;
        return S_OK;
    }

    EPrintMode printMode = pmBITMAP;
    int prints = 0;
    RECT printed{};
};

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
    for (const Case& c :
         {Case{pmBITMAP, "/Print1: Druck-1.png"}, Case{pmCOPYFROMCACHE, "/Print1: Druck-1.png"}}) {
        m_view->printMode = c.mode;
        PagePrinter printer(u"P4800");
        PrintNow(m_view.Get(), &printer);
        ASSERT_EQ(m_view->printed.left, 480);
        ASSERT_EQ(m_view->printed.bottom, 5940);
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
        HWND preview = nullptr;
        for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
             child = GetWindow(child, GW_HWNDNEXT)) {
            char16_t name[64] = {};
            GetClassNameW(child, name, 64);
            if (std::u16string(name) == kPrintPreviewWindowClass) {
                preview = child;
            }
        }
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
