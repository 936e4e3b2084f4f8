// The graphic converter as the kernel and the layer modules use it: registered, created by
// class id and program id, a picture read as BMP and written as JPEG and PNG, and the codes of
// what it refuses.

#include "apptests/support/AppHost.h"
#include "apptests/support/ClassTable.h"
#include "interfaces/converter/ConverterInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GlobalMemory.h"
#include "platform/image/Image.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using apphost::ClassRow;
using apphost::OwnedBstr;
using platform::image::Image;
using platform::image::ImageFormat;

const std::string& Server() {
    static const std::string path = apphost::BinaryFolder() + "/libimgrin.so";
    return path;
}

std::vector<ClassRow> ConverterClasses() {
    return {
        {"Cartavion5.Imgrin", CLSID_Converter, {APP_INTERFACE(IImgrin), APP_INTERFACE(IDispatch)}},
        {"Cartavion5.PrintColorMode",
         CLSID_PrintColorMode,
         {APP_INTERFACE(IPrintColorMode), APP_INTERFACE(IDispatch)}},
    };
}

class ConverterApp : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(apphost::RegisterModule(Server()), S_OK); }

    // A picture of 16 by 8 pixels: red on the left half, blue on the right.
    static std::string WriteTwoColourBmp(const std::string& folder) {
        Image picture(16, 8);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                picture.SetPixel(x, y, x < 8 ? 0xFF0000U : 0x0000FFU);
            }
        }
        const std::string path = folder + "/two colours.bmp";
        EXPECT_TRUE(picture.Save(path, ImageFormat::Bmp));
        return path;
    }

    static bool Near(uint32_t colour, uint32_t expected) {
        for (int shift : {0, 8, 16}) {
            const int a = static_cast<int>((colour >> shift) & 0xFF);
            const int b = static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(a - b) > 40) {
                return false;
            }
        }
        return true;
    }

    apphost::ScratchFolder m_folder{"converter"};
};

APP_CLASS_TABLE(ConverterClassTable, ConverterApp, ConverterClasses());

TEST_F(ConverterApp, TheTableListsEveryRegisteredClass) {
    apphost::CheckTableCoversModule(Server(), ConverterClasses());
}

TEST_F(ConverterApp, ProgramIdsLeadToTheClasses) {
    for (const auto& [progId, expected] : std::vector<std::pair<const char16_t*, CLSID>>{
             {u"Converter.Converter", CLSID_Converter},
             {u"Cartavion5.Imgrin", CLSID_Converter},
             {u"Imgrin.PrintColorMode.1", CLSID_PrintColorMode},
             {u"Imgrin.PrintColorMode", CLSID_PrintColorMode}}) {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, expected);
    }
}

TEST_F(ConverterApp, ABmpPictureIsConvertedToJpegAndPngWithItsColoursInPlace) {
    const auto converter = apphost::Create<IImgrin>(CLSID_Converter);
    ASSERT_TRUE(converter);
    const OwnedBstr source(WriteTwoColourBmp(m_folder.Path()));
    LONG dib = 0;
    ASSERT_EQ(converter->ImportBMP(source.Get(), &dib), S_OK);
    ASSERT_NE(dib, 0);
    LONG width = 0;
    LONG height = 0;
    EXPECT_EQ(converter->GetWidth(dib, &width), S_OK);
    EXPECT_EQ(converter->GetHeight(dib, &height), S_OK);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 8);

    const std::string jpegPath = m_folder.Path() + "/converted.jpg";
    const OwnedBstr jpeg(jpegPath);
    BOOL written = FALSE;
    ASSERT_EQ(converter->ExportJPGEx(dib, jpeg.Get(), 90, &written), S_OK);
    Image converted;
    ASSERT_TRUE(converted.Load(jpegPath, ImageFormat::Jpeg)) << converted.LastError();
    ASSERT_EQ(converted.Width(), 16);
    ASSERT_EQ(converted.Height(), 8);
    EXPECT_TRUE(Near(converted.Pixel(2, 4), 0xFF0000U)) << std::hex << converted.Pixel(2, 4);
    EXPECT_TRUE(Near(converted.Pixel(13, 4), 0x0000FFU)) << std::hex << converted.Pixel(13, 4);

    // The same picture as a device bitmap, saved as PNG.
    HDC screen = GetDC(nullptr);
    LONG bitmap = 0;
    ASSERT_EQ(converter->ConvertDIB2DDB(dib, ToI4(screen), &bitmap), S_OK);
    ASSERT_NE(bitmap, 0);
    const std::string pngPath = m_folder.Path() + "/converted.png";
    const OwnedBstr png(pngPath);
    EXPECT_EQ(converter->SavePNG(bitmap, png.Get()), S_OK);
    Image lossless;
    ASSERT_TRUE(lossless.Load(pngPath, ImageFormat::Png)) << lossless.LastError();
    EXPECT_EQ(lossless.Pixel(0, 0) & 0xFFFFFFU, 0xFF0000U);
    EXPECT_EQ(lossless.Pixel(15, 7) & 0xFFFFFFU, 0x0000FFU);
    DeleteObject(FromI4<HBITMAP>(bitmap));
    ReleaseDC(nullptr, screen);
    GlobalFree(FromI4<HGLOBAL>(dib));
}

TEST_F(ConverterApp, MissingFilesAndNullOutPointersAreCodesNotCrashes) {
    const auto converter = apphost::Create<IImgrin>(CLSID_Converter);
    ASSERT_TRUE(converter);
    const OwnedBstr missing(m_folder.Path() + "/no such picture.bmp");
    LONG dib = 7;
    EXPECT_EQ(converter->ImportBMP(missing.Get(), &dib), S_FALSE);
    EXPECT_EQ(dib, 0);
    EXPECT_EQ(converter->ImportBMP(nullptr, &dib), S_FALSE);
    const OwnedBstr missingJpeg(m_folder.Path() + "/no such picture.jpg");
    LONG width = 0;
    LONG height = 0;
    LONG bitmap = 0;
    EXPECT_TRUE(FAILED(converter->LoadJPG(missingJpeg.Get(), 0, &width, &height, &bitmap)) ||
                bitmap == 0);
    EXPECT_EQ(converter->GetWidth(0, &width), S_OK);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(converter->ImportBMP(missing.Get(), nullptr), E_POINTER);
    EXPECT_EQ(converter->GetWidth(0, nullptr), E_POINTER);
    // The methods the converter does not provide say so.
    EXPECT_EQ(converter->ImportGIF(missing.Get(), &dib), E_NOTIMPL);
    EXPECT_EQ(converter->GetPalette(0, nullptr), E_NOTIMPL);
}

TEST_F(ConverterApp, ThePrintColourModeIsOneValueForTheProcess) {
    const auto first = apphost::Create<IPrintColorMode>(CLSID_PrintColorMode);
    const auto second = apphost::Create<IPrintColorMode>(CLSID_PrintColorMode);
    ASSERT_TRUE(first && second);
    LONG before = 0;
    ASSERT_EQ(first->get_PrintColorMode(&before), S_OK);
    const LONG other = before == 1 ? 2 : 1;
    EXPECT_EQ(first->put_PrintColorMode(other), S_OK);
    LONG seen = 0;
    EXPECT_EQ(second->get_PrintColorMode(&seen), S_OK);
    EXPECT_EQ(seen, other);
    EXPECT_EQ(second->put_PrintColorMode(other), S_FALSE);
    EXPECT_EQ(first->get_PrintColorMode(nullptr), E_INVALIDARG);
    first->put_PrintColorMode(before);
}

} // namespace
