#include "common/draw/GdiBitmap.h"

#include "common/tests/lib/SymbolBitmaps.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "testing/GdiTestSupport.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeConverter.h"
#include "testing/writers/RasterTileWriter.h"

#include <gtest/gtest.h>

namespace {

using platform::gdi::PageKind;

constexpr COLORREF kMagenta = RGB(255, 0, 255);

struct Dc {
    HDC dc;
    explicit Dc(HDC h) : dc(h) {}
    ~Dc() { DeleteDC(dc); }
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;
};

// The test module with the symbol bitmaps is the resource module while a test runs.
class GdiBitmapTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(m_module.Handle(), nullptr) << "bin/libcommonresources.so";
        GdiBitmap::SetResourceModuleForTesting(m_module.Handle());
    }
    void TearDown() override { GdiBitmap::SetResourceModuleForTesting(nullptr); }

    platform::dynlib::Library m_module{LoadLibraryW(u"commonresources.dll")};
};

COLORREF Expected(char letter) {
    const uint32_t p = symbol_bitmaps::Pixel(letter);
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

} // namespace

TEST_F(GdiBitmapTest, OnTheScreenTheBitmapIsUsedAsLoaded) {
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    GdiBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(ExtBSTR(u"Pin"), &canvas, kMagenta));
    EXPECT_EQ(bitmap.GetBitmapWidth(), 6);
    EXPECT_EQ(bitmap.GetBitmapHeight(), 4);
    EXPECT_EQ(bitmap.Rect().right, 6);
    const auto& rows = symbol_bitmaps::PinRows();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            EXPECT_EQ(GetPixel(bitmap.DC(), x, y), Expected(rows[y][x])) << x << "," << y;
        }
    }
}

TEST_F(GdiBitmapTest, OnPrintersTheVariantIsScaledByATextScaleThird) {
    Dc screen(GetDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 100, 100, 600));
    GdiCanvas canvas(screen.dc, printer.dc, 0, 0, 100, 100, 1.0);
    ASSERT_DOUBLE_EQ(canvas.TextScale(), 6.25);
    struct Case {
        const char16_t* name;
        int width, height;
    } cases[] = {
        {u"Pin", 37, 25},   // 18 x 12 times 6.25 / 3
        {u"Plain", 25, 25}, // 4 x 4 times 6.25
    };
    for (const Case& c : cases) {
        GdiBitmap bitmap;
        ASSERT_TRUE(bitmap.Load(ExtBSTR(c.name), &canvas, kMagenta));
        EXPECT_EQ(bitmap.GetBitmapWidth(), c.width);
        EXPECT_EQ(bitmap.GetBitmapHeight(), c.height);
        EXPECT_EQ(GetPixel(bitmap.DC(), 0, c.height - 1), Expected(c.name[1] == u'i' ? 'm' : 'b'));
    }
}

TEST_F(GdiBitmapTest, BrightnessChangesAllButTheTransparentColour) {
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    const auto& rows = symbol_bitmaps::PinRows();
    for (double brightness : {0.005, 0.5}) {
        SCOPED_TRACE(brightness);
        canvas.SetBrightness(brightness);
        GdiBitmap bitmap;
        ASSERT_TRUE(bitmap.Load(ExtBSTR(u"Pin"), &canvas, kMagenta));
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const COLORREF loaded = Expected(rows[y][x]);
                const COLORREF expected =
                    brightness < 0.01 || loaded == kMagenta ? loaded : canvas.MapColor(loaded);
                EXPECT_EQ(GetPixel(bitmap.DC(), x, y), expected) << x << "," << y;
            }
        }
    }
}

TEST_F(GdiBitmapTest, AMissingResourceLeavesTheHolderReleased) {
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    GdiBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(ExtBSTR(u"Pin"), &canvas, kMagenta));
    HBITMAP first = bitmap.Bitmap();
    EXPECT_FALSE(bitmap.Load(ExtBSTR(u"Nothing"), &canvas, kMagenta));
    EXPECT_EQ(bitmap.DC(), nullptr);
    EXPECT_EQ(bitmap.Bitmap(), nullptr);
    EXPECT_EQ(GetObjectType(first), 0u) << "the earlier bitmap was deleted";
    EXPECT_FALSE(bitmap.Blit(screen.dc));
    EXPECT_EQ(bitmap.GetBitmapWidth(), 0);
}

TEST(GdiBitmap, CreateSavesAnAreaAndBlitPutsItBack) {
    gdi_test::Canvas window(8, 4);
    window.Paint({"rrrrgggg", "rrrrgggg", "bbbbkkkk", "bbbbkkkk"});
    const std::vector<std::string> before = window.Sketch();
    GdiBitmap saved;
    ASSERT_TRUE(saved.Create(window.Dc(), RECT{2, 1, 6, 3}, true, true));
    HBITMAP first = saved.Bitmap();
    HDC firstDc = saved.DC();
    ASSERT_TRUE(saved.Create(window.Dc(), RECT{2, 1, 6, 3}, true, true));
    EXPECT_EQ(GetObjectType(first), 0u) << "the first bitmap was deleted";
    EXPECT_EQ(GetObjectType(firstDc), 0u) << "the first context was deleted";
    PatBlt(window.Dc(), 0, 0, 8, 4, WHITENESS);
    ASSERT_TRUE(saved.Blit(window.Dc()));
    EXPECT_EQ(window.Sketch(),
              (std::vector<std::string>{"........", "..rrgg..", "..bbkk..", "........"}));
    EXPECT_EQ(saved.GetBitmapWidth(), 4);
}

TEST(GdiBitmap, BlendedCopyMixesThroughTheConverterBelowFullAlpha) {
    fixtures::FakeConverterRegistration converter;
    gdi_test::Canvas background(4, 2);
    background.Paint({"kkkk", "kkkk"});
    gdi_test::Canvas picture(4, 2);
    picture.Paint({"rrrr", "rrrr"});
    const BlendBackground back{background.Dc(), 4, 2};
    for (int alpha : {255, -1, 128}) {
        SCOPED_TRACE(alpha);
        gdi_test::Canvas target(6, 2);
        GdiBitmap bitmap;
        ASSERT_TRUE(bitmap.Create(picture.Dc(), RECT{0, 0, 4, 2}, true, true));
        converter.ClearCalls();
        ASSERT_TRUE(bitmap.BlitBlended(target.Dc(), back, alpha));
        if (alpha == 128) {
            ASSERT_EQ(converter.Calls().size(), 1u);
            EXPECT_EQ(converter.Calls()[0].method, "DrawAlphaChannel");
            EXPECT_EQ(GetPixel(target.Dc(), 0, 0), RGB(128, 0, 0));
        } else {
            EXPECT_TRUE(converter.Calls().empty());
            EXPECT_EQ(target.Sketch(), (std::vector<std::string>{"rrrr..", "rrrr.."}));
        }
    }
    GdiBitmap empty;
    EXPECT_FALSE(empty.BlitBlended(background.Dc(), back, 100));
}

TEST_F(GdiBitmapTest, TransparentCopiesGoThroughTheConverter) {
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    GdiBitmap bitmap;
    ASSERT_TRUE(bitmap.Load(ExtBSTR(u"Pin"), &canvas, kMagenta));
    gdi_test::Canvas target(6, 4);
    {
        // Without the converter nothing is drawn.
        EXPECT_FALSE(bitmap.TransparentDraw(target.Dc(), 0, 0, 0, 0, kMagenta));
        EXPECT_FALSE(bitmap.TransparentBlit(target.Dc(), 0, 0, 6, 4, 0, 0, 6, 4, kMagenta));
    }
    fixtures::FakeConverterRegistration converter;
    ASSERT_TRUE(bitmap.TransparentDraw(target.Dc(), 0, 0, 0, 0, kMagenta));
    ASSERT_EQ(converter.Calls().size(), 1u);
    const fixtures::ConverterCall call = converter.Calls()[0];
    EXPECT_EQ(call.method, "TransparentBltExt");
    EXPECT_EQ(call.arguments[1], ToI4(screen.dc)) << "the canvas's target informs";
    EXPECT_EQ(call.arguments[4], 6) << "a width of 0 is the bitmap's";
    const auto& rows = symbol_bitmaps::PinRows();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const COLORREF expected = rows[y][x] == 'm' ? RGB(255, 255, 255) : Expected(rows[y][x]);
            EXPECT_EQ(GetPixel(target.Dc(), x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(GetPixel(bitmap.DC(), 2, 0), Expected('r')) << "the bitmap is selected back";
    converter.ClearCalls();
    gdi_test::Canvas second(6, 4);
    ASSERT_TRUE(bitmap.TransparentBlit(second.Dc(), 0, 0, 6, 4, 0, 0, 6, 4, kMagenta));
    EXPECT_EQ(second.Sketch(), target.Sketch());
}

TEST(ConverterClient, AnswersFalseWithoutTheConverterOrAHandle) {
    gdi_test::Canvas canvas(2, 2);
    HDC dc = canvas.Dc();
    HBITMAP bitmap = canvas.Bitmap();
    {
        ConverterClient absent;
        EXPECT_FALSE(absent.Available());
        EXPECT_FALSE(absent.SaveBMP(bitmap, ExtBSTR(u"a.bmp")));
        EXPECT_FALSE(absent.TransparentBlt(dc, 0, 0, 1, 1, dc, 0, 0, 1, 1, 0));
    }
    fixtures::FakeConverterRegistration converter;
    ConverterClient client;
    ASSERT_TRUE(client.Available());
    EXPECT_TRUE(client.SaveBMP(bitmap, ExtBSTR(u"a.bmp")));
    EXPECT_TRUE(client.SaveGIF(bitmap, ExtBSTR(u"a.gif")));
    EXPECT_TRUE(client.SaveJPG(bitmap, ExtBSTR(u"a.jpg")));
    EXPECT_FALSE(client.SaveJPG(nullptr, ExtBSTR(u"a.jpg")));
    EXPECT_FALSE(client.TransparentBlt(nullptr, 0, 0, 1, 1, dc, 0, 0, 1, 1, 0));
    EXPECT_FALSE(client.TransparentBltExt(dc, nullptr, 0, 0, 1, 1, dc, bitmap, 0, 0, 1, 1, 0));
    EXPECT_FALSE(client.DrawAlphaChannel(dc, nullptr, 1, 1, 9));
    const std::vector<fixtures::ConverterCall> calls = converter.Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].method, "SaveBMP");
    EXPECT_EQ(calls[0].arguments[0], ToI4(bitmap));
    EXPECT_EQ(calls[2].method, "SaveJPG");
}

namespace {

// Tiles written by the imaging kit, loaded through the (fake) converter by their extension.
class GdiBitmapFileTest : public testing::Test {
protected:
    std::string Tile(const char* name, platform::image::ImageFormat format, int width = 6,
                     int height = 4) {
        const std::string path = m_folder.File(name);
        EXPECT_TRUE(fixtures::WriteTile(path, format, width, height, 0x00FF00, 0x0000FF));
        return path;
    }
    static ExtBSTR Wide(const std::string& path) { return ExtBSTR(path.c_str()); }

    ScratchFolder m_folder{"gdibitmap"};
    fixtures::FakeConverterRegistration m_converter;
};

TEST_F(GdiBitmapFileTest, FilesLoadByTheirExtension) {
    using platform::image::ImageFormat;
    struct Case {
        const char* name;
        ImageFormat format;
        const char* method;
    };
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    for (const Case& c :
         {Case{"t.bmp", ImageFormat::Bmp, "LoadBMP"}, Case{"t.png", ImageFormat::Png, "LoadBMP"},
          Case{"t.jpg", ImageFormat::Jpeg, "LoadJPG"}, Case{"t.jpeg", ImageFormat::Jpeg, "LoadJPG"},
          Case{"t.gif", ImageFormat::Gif, "LoadGIFExt"},
          Case{"upper.JPG", ImageFormat::Jpeg, "LoadBMP"}}) {
        SCOPED_TRACE(c.name);
        m_converter.ClearCalls();
        GdiBitmap bitmap;
        COLORREF transparent = kMagenta;
        ASSERT_TRUE(bitmap.LoadFile(Wide(Tile(c.name, c.format)), &canvas, transparent));
        ASSERT_FALSE(m_converter.Calls().empty());
        EXPECT_EQ(m_converter.Calls().front().method, c.method);
        EXPECT_EQ(bitmap.GetBitmapWidth(), 6);
        EXPECT_EQ(bitmap.GetBitmapHeight(), 4);
        if (c.format != ImageFormat::Jpeg) { // JPEG blurs so small a frame
            EXPECT_EQ(GetPixel(bitmap.DC(), 2, 2), RGB(0, 255, 0));
            EXPECT_EQ(GetPixel(bitmap.DC(), 0, 0), RGB(0, 0, 255));
        }
    }
    GdiBitmap missing;
    COLORREF transparent = kMagenta;
    m_converter.ClearCalls();
    EXPECT_FALSE(missing.LoadFile(Wide(m_folder.File("none.png")), &canvas, transparent));
    EXPECT_TRUE(m_converter.Calls().empty());
    EXPECT_EQ(missing.GetBitmapWidth(), 0);
}

TEST_F(GdiBitmapFileTest, PrintersPreferThe300VariantAtAThirdOfTheTextScale) {
    using platform::image::ImageFormat;
    Dc screen(GetDC(nullptr));
    Dc printer(platform::gdi::CreatePageDC(PageKind::Printer, 100, 100, 600));
    GdiCanvas canvas(screen.dc, printer.dc, 0, 0, 100, 100, 1.0);
    const std::string plain = Tile("p.png", ImageFormat::Png, 4, 4);
    COLORREF transparent = kMagenta;
    GdiBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadFile(Wide(plain), &canvas, transparent));
    EXPECT_EQ(bitmap.GetBitmapWidth(), 25) << "4 pixels at the text scale 6.25";
    Tile("p.300", ImageFormat::Png, 12, 12);
    ASSERT_TRUE(bitmap.LoadFile(Wide(plain), &canvas, transparent));
    EXPECT_EQ(bitmap.GetBitmapWidth(), 25) << "12 pixels at 6.25 / 3";
}

TEST_F(GdiBitmapFileTest, RotatedLoadingTurnsThePicture) {
    Dc screen(GetDC(nullptr));
    GdiCanvas canvas(screen.dc, screen.dc, 0, 0, 100, 100, 1.0);
    GdiBitmap bitmap;
    ASSERT_TRUE(bitmap.LoadRotated(Wide(Tile("r.png", platform::image::ImageFormat::Png)), &canvas,
                                   90.0, kMagenta));
    EXPECT_EQ(bitmap.GetBitmapWidth(), 4);
    EXPECT_EQ(bitmap.GetBitmapHeight(), 6);
    EXPECT_EQ(m_converter.Calls().front().method, "LoadImage");
    EXPECT_EQ(m_converter.Calls().front().arguments[1], 90);
}

TEST_F(GdiBitmapFileTest, DrawTransparentStretchesAndLeavesOutTheTransparentColour) {
    Dc screen(GetDC(nullptr));
    HDC target = CreateCompatibleDC(screen.dc);
    HBITMAP surface = CreateCompatibleBitmap(screen.dc, 20, 20);
    HGDIOBJ old = SelectObject(target, surface);
    RECT all{0, 0, 20, 20};
    HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    FillRect(target, &all, white);
    GdiCanvas canvas(screen.dc, target, 0, 0, 20, 20, 1.0);
    GdiBitmap bitmap;
    COLORREF transparent = RGB(0, 0, 255);
    ASSERT_TRUE(bitmap.LoadFile(Wide(Tile("d.png", platform::image::ImageFormat::Png)), &canvas,
                                transparent));
    ASSERT_TRUE(bitmap.DrawTransparent(target, 2, 2, 12, 8, RGB(0, 0, 255)));
    EXPECT_EQ(GetPixel(target, 2, 2), RGB(255, 255, 255)) << "the frame is transparent";
    EXPECT_EQ(GetPixel(target, 7, 6), RGB(0, 255, 0));
    EXPECT_EQ(GetPixel(target, 16, 6), RGB(255, 255, 255));
    SelectObject(target, old);
    DeleteObject(surface);
    DeleteObject(white);
    DeleteDC(target);
}

} // namespace
