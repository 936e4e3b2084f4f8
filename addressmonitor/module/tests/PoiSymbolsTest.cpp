// The built module's point-of-interest symbols: every row of the symbol table is a bitmap
// resource of its name (and NAME300 for printers) with the table's size and colour depth,
// drawn as a black frame on magenta, found whatever the letter case of the name.

#include "addressmonitor/view/SymbolCache.h"
#include "common/draw/GdiBitmap.h"
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "testing/BuildPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

struct Variant {
    int width = 0;
    int height = 0;
    int bits = 0;
};

// Resource name -> expected variant, from the symbol table the build writes them from.
std::map<std::string, Variant> TableVariants() {
    std::map<std::string, Variant> variants;
    std::ifstream table(fixtures::FromProgramFolder(CARTAVION_AM_SYMBOL_TABLE));
    std::string line;
    while (std::getline(table, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string name;
        Variant screen;
        std::string printerWidth;
        fields >> name >> screen.width >> screen.height >> screen.bits >> printerWidth;
        variants[name] = screen;
        if (printerWidth != "-") {
            Variant printer;
            printer.width = std::stoi(printerWidth);
            fields >> printer.height >> printer.bits;
            variants[name + "300"] = printer;
        }
    }
    return variants;
}

std::u16string Wide(const std::string& text) {
    return {text.begin(), text.end()};
}

class PoiSymbols : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(m_module.Handle(), nullptr) << "bin/libfenmoor.so"; }
    // The packed DIB's header of the named bitmap resource; null when the module has none.
    const BITMAPINFOHEADER* Header(LPCWSTR name) {
        HRSRC found = FindResourceW(m_module.Handle(), name, RT_BITMAP);
        if (found == nullptr) {
            return nullptr;
        }
        return static_cast<const BITMAPINFOHEADER*>(
            LockResource(LoadResource(m_module.Handle(), found)));
    }

    platform::dynlib::Library m_module{LoadLibraryW(u"libfenmoor.so")};
};

TEST_F(PoiSymbols, EveryTableRowIsAResourceOfItsSizeAndDepth) {
    const std::map<std::string, Variant> variants = TableVariants();
    // 140 symbols, all but PAUSE and PAUSE_P with a printer variant.
    ASSERT_EQ(variants.size(), 278u);
    int screen24 = 0;
    int printer24 = 0;
    for (const auto& [name, expected] : variants) {
        SCOPED_TRACE(name);
        const BITMAPINFOHEADER* header = Header(Wide(name).c_str());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, expected.width);
        EXPECT_EQ(std::abs(header->biHeight), expected.height);
        EXPECT_EQ(header->biBitCount, expected.bits);
        EXPECT_EQ(header->biCompression, 0u);
        const bool printer = name.size() > 3 && name.ends_with("300");
        (printer ? printer24 : screen24) += expected.bits == 24 ? 1 : 0;
    }
    EXPECT_EQ(screen24, 128);
    EXPECT_EQ(printer24, 118);
}

TEST_F(PoiSymbols, TellingRowsHaveTheirSizes) {
    struct Case {
        const char16_t* name;
        int width, height, bits;
    };
    for (const Case& c :
         {Case{u"QM", 18, 18, 24}, Case{u"QM300", 54, 55, 24}, Case{u"AGIP", 20, 16, 24},
          Case{u"AGIP300", 55, 56, 24}, Case{u"TANKEN", 20, 14, 24}, Case{u"TANKEN300", 27, 39, 4},
          Case{u"NAVTECH", 22, 8, 4}, Case{u"NAVTECH300", 67, 25, 8}, Case{u"PAUSE", 10, 12, 4},
          Case{u"PAUSE_P", 10, 12, 4}}) {
        const BITMAPINFOHEADER* header = Header(c.name);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biWidth, c.width);
        EXPECT_EQ(std::abs(header->biHeight), c.height);
        EXPECT_EQ(header->biBitCount, c.bits);
    }
    EXPECT_EQ(Header(u"PAUSE300"), nullptr);
    EXPECT_EQ(Header(u"PAUSE_P300"), nullptr);
    // Names are found whatever their letter case; the layer icon is no symbol.
    EXPECT_NE(Header(u"tanken"), nullptr);
    EXPECT_NE(Header(u"Eu_Bank300"), nullptr);
    const BITMAPINFOHEADER* icon = Header(MAKEINTRESOURCEW(354));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->biWidth, 16);
    EXPECT_EQ(icon->biBitCount, 4);
}

// A placeholder: a black frame at the edge, magenta inside it (the colour drawn transparent),
// and the name's letters in black.
TEST_F(PoiSymbols, PlaceholdersAreFramedOnMagenta) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    for (const char16_t* name : {u"QM", u"TANKEN300", u"NAVTECH", u"PAUSE"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)));
        const BITMAPINFOHEADER* header = Header(name);
        ASSERT_NE(header, nullptr);
        const int w = header->biWidth;
        const int h = std::abs(header->biHeight);
        HBITMAP bitmap = LoadBitmapW(m_module.Handle(), name);
        ASSERT_NE(bitmap, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        EXPECT_EQ(GetPixel(dc, 0, 0) & 0xFFFFFF, 0x000000u);
        EXPECT_EQ(GetPixel(dc, w - 1, h - 1) & 0xFFFFFF, 0x000000u);
        int magenta = 0;
        int black = 0;
        for (int y = 1; y < h - 1; ++y) {
            for (int x = 1; x < w - 1; ++x) {
                const COLORREF pixel = GetPixel(dc, x, y) & 0xFFFFFF;
                magenta += pixel == 0xFF00FF ? 1 : 0;
                black += pixel == 0x000000 ? 1 : 0;
            }
        }
        EXPECT_EQ(magenta + black, (w - 2) * (h - 2));
        EXPECT_GT(magenta, black);
        EXPECT_GT(black, 0); // the name
        SelectObject(dc, old);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

// The view's symbol cache with the module as resource module: on a printer the "300" variant
// is drawn at a third of the text scale, and PAUSE, which has none, at the full text scale.
TEST_F(PoiSymbols, OnAPrinterTheCacheTakesThePrinterVariantWhereThereIsOne) {
    GdiBitmap::SetResourceModuleForTesting(m_module.Handle());
    HDC screen = GetDC(nullptr);
    HDC printer = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 100, 100, 600);
    {
        GdiCanvas canvas(screen, printer, 0, 0, 100, 100, 1.0);
        ASSERT_DOUBLE_EQ(canvas.TextScale(), 6.25);
        addressmonitor::SymbolCache cache{&addressmonitor::SymbolCache::LoadPictureFile};
        struct Case {
            const char16_t* name;
            double width, height;
        };
        for (const Case& c :
             {Case{u"PAUSE", 10 * 6.25, 12 * 6.25}, Case{u"Tanken", 27 * 6.25 / 3, 39 * 6.25 / 3},
              Case{u"QM", 54 * 6.25 / 3, 55 * 6.25 / 3}}) {
            std::u16string path = c.name;
            const addressmonitor::SymbolEntry* entry = cache.Get(path, &canvas, 0xFF00FF);
            ASSERT_NE(entry, nullptr);
            EXPECT_NEAR(entry->width, c.width, 1.0);
            EXPECT_NEAR(entry->height, c.height, 1.0);
        }
    }
    DeleteDC(printer);
    ReleaseDC(nullptr, screen);
    GdiBitmap::SetResourceModuleForTesting(nullptr);
}

} // namespace
