/*
 * Exercises the converter through its COM interface, first by direct calls and then through
 * IDispatch. DIBs and bitmaps cross that interface as LONG values, which ToI4 and FromI4
 * translate, and the tests put the handles they receive into owners that outlive the later calls.
 * The longest test is a chain: one DIB made from a bitmap feeds the BMP, JPEG and GIF exports, and
 * the imports read back the files written just before, so its steps cannot be reordered freely.
 * Out values start at odd numbers wherever a test must tell a written result from an untouched
 * one.
 */
#include "converter/tests/ConverterTestSupport.h"

#include "converter/Converter.h"
#include "platform/base/WholeFile.h"
#include "platform/com/ComPtr.h"
#include "testing/writers/PictureFileWriters.h"

#include <functional>

namespace {

using namespace convtest;
using converter::OwnedBitmap;
using converter::OwnedBlock;

// Googletest builds the fixture anew for every test, so each one starts with its own converter
// object.
class ConverterObjectTest : public ConverterTest {
protected:
    ComPtr<IImgrin> m_converter = MakeComObject<converter::CConverter>();
};

TEST_F(ConverterObjectTest, NullDibHasNoSizeAndNoExport) {
    // Starting at -1 shows that the zeros below were really written by the calls.
    LONG width = -1;
    LONG height = -1;
    EXPECT_EQ(m_converter->GetWidth(0, &width), S_OK);
    EXPECT_EQ(m_converter->GetHeight(0, &height), S_OK);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    BOOL written = 7;
    Text name(File("out.gif"));
    // The file name is usable, so S_FALSE comes from the null DIB. The flag must keep its 7, since
    // callers can't rely on it being set after S_FALSE.
    EXPECT_EQ(m_converter->ExportGIFEx(0, name.Get(), 89, TRUE, FALSE, FALSE, &written), S_FALSE);
    EXPECT_EQ(written, 7);
    EXPECT_EQ(m_converter->ExportJPGEx(0, name.Get(), 50, &written), S_FALSE);
    EXPECT_EQ(m_converter->ExportBMP(0, name.Get()), S_FALSE);
}

TEST_F(ConverterObjectTest, TenMethodsAreNotProvided) {
    IImgrin& c = *m_converter;
    const std::function<HRESULT()> calls[] = {
        [&] { return c.ImportGIF(nullptr, nullptr); },
        [&] { return c.ExportGIF(0, nullptr, nullptr); },
        [&] { return c.ExportJPG(0, nullptr, nullptr); },
        [&] { return c.GetColorBitCount(0, nullptr); },
        [&] { return c.GetColorCount(0, nullptr); },
        [&] { return c.GetPalette(0, nullptr); },
        [&] { return c.ConvertFileBMP2GIF(nullptr, nullptr, FALSE, nullptr); },
        [&] { return c.ConvertFileBMP2GIFEx(nullptr, nullptr, 0, FALSE, FALSE, FALSE, FALSE); },
        [&] { return c.ConvertFileBMP2JPG(nullptr, nullptr, FALSE, nullptr); },
        [&] { return c.ConvertFileBMP2JPGEx(nullptr, nullptr, 75, FALSE); },
    };
    for (const auto& call : calls) {
        // 0x80004001 is E_NOTIMPL. The calls pass null outs, so a method here must answer without
        // writing through its pointers.
        EXPECT_EQ(call(), static_cast<HRESULT>(0x80004001));
    }
}

TEST_F(ConverterObjectTest, DibsMoveBetweenFilesBitmapsAndExports) {
    const std::vector<uint32_t> pixels =
        Picture(16, 8, [](int x, int y) { return x < 8 ? kRed : (y < 4 ? kBlue : kWhite); });
    OwnedBitmap bitmap(MakeBitmap(16, 8, pixels));
    LONG first = 0;
    LONG second = 0;
    ASSERT_EQ(m_converter->ConvertDDB2DIB(ToI4(bitmap.Get()), 0, &first), S_OK);
    // Owns the block behind first, which the exports further down still read through the plain
    // LONG.
    OwnedBlock dib(FromI4<HGLOBAL>(first));
    // Any palette passed gives the same DIB: the default palette serves.
    const LOGPALETTE grey{0x300, 1, {{128, 128, 128, 0}}};
    converter::OwnedPalette other(CreatePalette(&grey));
    ASSERT_EQ(m_converter->ConvertDDB2DIB(ToI4(bitmap.Get()), ToI4(other.Get()), &second), S_OK);
    OwnedBlock again(FromI4<HGLOBAL>(second));
    {
        converter::LockedBlock a(dib.Get());
        converter::LockedBlock b(again.Get());
        ASSERT_EQ(a.Size(), b.Size());
        EXPECT_TRUE(std::equal(a.Data(), a.Data() + a.Size(), b.Data()));
    }
    LONG width = 0;
    LONG height = 0;
    m_converter->GetWidth(first, &width);
    m_converter->GetHeight(first, &height);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    // BMP file and back.
    Text bmp(File("out.bmp"));
    ASSERT_EQ(m_converter->ExportBMP(first, bmp.Get()), S_OK);
    LONG imported = 0;
    ASSERT_EQ(m_converter->ImportBMP(bmp.Get(), &imported), S_OK);
    OwnedBlock importedDib(FromI4<HGLOBAL>(imported));
    LONG ddb = 0;
    ASSERT_EQ(m_converter->ConvertDIB2DDB(imported, 0, &ddb), S_OK);
    OwnedBitmap back(FromI4<HBITMAP>(ddb));
    EXPECT_EQ(PixelsOf(back.Get()), pixels);
    // The context passed takes no part: the bitmap is made against the screen.
    HDC page = platform::gdi::CreatePageDC(platform::gdi::PageKind::Printer, 4, 4, 300, 1);
    LONG forPage = 0;
    ASSERT_EQ(m_converter->ConvertDIB2DDB(imported, ToI4(page), &forPage), S_OK);
    // The context goes before the bitmap is read, so the bitmap must not depend on it.
    DeleteDC(page);
    OwnedBitmap same(FromI4<HBITMAP>(forPage));
    EXPECT_EQ(PixelsOf(same.Get()), pixels);
    // A failed BMP import sets its out to 0. The earlier block isn't lost by this, because
    // importedDib holds the handle itself and not the variable.
    EXPECT_EQ(m_converter->ImportBMP(Text(File("missing.bmp")).Get(), &imported), S_FALSE);
    EXPECT_EQ(imported, 0);

    // JPEG exports are the same whatever quality is asked for.
    std::string previous;
    for (LONG quality : {10, 75, 100}) {
        SCOPED_TRACE(quality);
        Text jpg(File("out" + std::to_string(quality) + ".jpg"));
        BOOL result = 5;
        ASSERT_EQ(m_converter->ExportJPGEx(first, jpg.Get(), quality, &result), S_OK);
        const std::string bytes =
            platform::base::ReadWholeFile(File("out" + std::to_string(quality) + ".jpg")).bytes;
        // The first pass has nothing to compare with; then 75 is compared with 10, and 100 with
        // 75.
        if (!previous.empty()) {
            EXPECT_EQ(bytes, previous);
        }
        previous = bytes;
    }
    LONG jpegDib = 0;
    // Reads the file that the loop wrote for quality 75, so it must come after the loop.
    ASSERT_EQ(m_converter->ImportJPG(Text(File("out75.jpg")).Get(), &jpegDib), S_OK);
    OwnedBlock jpeg(FromI4<HGLOBAL>(jpegDib));
    EXPECT_EQ(converter::DIBWidth(jpeg.Get()), 16);
    LONG untouched = 99;
    EXPECT_EQ(m_converter->ImportJPG(Text(File("missing.jpg")).Get(), &untouched), S_FALSE);
    // Unlike ImportBMP, a failed JPEG import leaves the out value as it was.
    EXPECT_EQ(untouched, 99);

    BOOL written = 0;
    ASSERT_EQ(m_converter->ExportGIFEx(first, Text(File("out.gif")).Get(), 89, FALSE, FALSE, FALSE,
                                       &written),
              S_OK);
    // VARIANT_TRUE is -1, so a plain TRUE of 1 would fail here.
    EXPECT_EQ(written, VARIANT_TRUE);
    EXPECT_EQ(m_converter->ExportGIFEx(first, Text(File("no/such/out.gif")).Get(), 89, FALSE, FALSE,
                                       FALSE, &written),
              E_FAIL);
    // A file that can't be written clears the flag and returns E_FAIL, while a null DIB gives
    // S_FALSE and leaves the flag alone.
    EXPECT_EQ(written, VARIANT_FALSE);
}

// Late-bound calls: arguments by value, outs by reference or in the result.
TEST_F(ConverterObjectTest, DispatchCallsByIdAndName) {
    // Width and height differ, so a mix-up of the two ids below would show.
    OwnedBitmap bitmap(MakeBitmap(5, 3, std::vector<uint32_t>(15, kRed)));
    LONG dib = 0;
    ASSERT_EQ(m_converter->ConvertDDB2DIB(ToI4(bitmap.Get()), 0, &dib), S_OK);
    OwnedBlock owned(FromI4<HGLOBAL>(dib));

    // The lower-case spelling checks that names are matched without regard to case.
    OLECHAR name[] = u"getwidth";
    LPOLESTR names[] = {name};
    DISPID id = 0;
    ASSERT_EQ(m_converter->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 11);

    LONG width = 0;
    VARIANT args[2];
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    // IDispatch takes its arguments in reverse order: the DIB, first in the call, sits in the last
    // element, and the out pointer in element 0.
    args[1].vt = VT_I4;
    args[1].lVal = dib;
    args[0].vt = VT_BYREF | VT_I4;
    args[0].plVal = &width;
    DISPPARAMS params{args, nullptr, 2, 0};
    ASSERT_EQ(
        m_converter->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(width, 5);

    // The out argument left out comes back as the result.
    VARIANT only;
    VariantInit(&only);
    only.vt = VT_I4;
    only.lVal = dib;
    DISPPARAMS one{&only, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(
        m_converter->Invoke(12, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 3);

    // Id 13 is known but answers E_NOTIMPL, whereas id 38 belongs to no member.
    EXPECT_EQ(
        m_converter->Invoke(13, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
        static_cast<HRESULT>(0x80004001));
    EXPECT_EQ(
        m_converter->Invoke(38, IID_NULL, 0, DISPATCH_METHOD, &one, &result, nullptr, nullptr),
        DISP_E_MEMBERNOTFOUND);
    // With neither the DIB nor a place for the result, the call must fail before it reaches the
    // method.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    EXPECT_EQ(
        m_converter->Invoke(11, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_PARAMNOTFOUND);
}

} // namespace
