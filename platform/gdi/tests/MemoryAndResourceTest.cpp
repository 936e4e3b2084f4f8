/*
 * Checks global memory blocks and bitmap resources against the Win32 rules that calling code
 * depends on: lock counts, return values and last-error codes. The memory tests take a block
 * through locking, growing and freeing, then use one to carry a packed DIB. The resource tests
 * load gdiresources.dll and look up one fixture picture by name, by number and by an address
 * inside the module, comparing it with the same fixture data that is compiled into the tests.
 */
#include "platform/dynlib/DynamicLibrary.h"
#include "platform/gdi/GlobalMemory.h"
#include "platform/gdi/Resources.h"
#include "platform/gdi/tests/lib/FixtureBitmap.h"
#include "testing/GdiTestSupport.h"
#include "testing/writers/BmpWriter.h"

#include <gtest/gtest.h>

#include <cstring>

using gdi_test::Canvas;
using Rows = std::vector<std::string>;

namespace {

TEST(GdiGlobalMemory, MovableBlocksLockGrowAndFree) {
    HGLOBAL block = GlobalAlloc(GHND, 16);
    ASSERT_NE(block, nullptr);
    // The handle has to fit in 32 bits even where pointers are wider.
    ASSERT_LE(reinterpret_cast<uintptr_t>(block), 0xFFFFFFFFu);
    EXPECT_EQ(GlobalSize(block), 16u);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes[15], 0);
    // Four bytes take the terminating zero along, so the text can be read back as a string after
    // the block has grown.
    std::memcpy(bytes, "map", 4);
    // A locked block does not move to grow.
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), nullptr);
    // FALSE has two meanings here, told apart by the last error: the first unlock brings the count
    // from 1 to 0 and reports success, the second finds nothing locked.
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    EXPECT_EQ(GlobalUnlock(block), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));
    // Growing keeps the handle but may move the bytes, which is why the pointer is fetched again
    // with a new lock.
    EXPECT_EQ(GlobalReAlloc(block, 64, GMEM_MOVEABLE), block);
    EXPECT_EQ(GlobalSize(block), 64u);
    bytes = static_cast<uint8_t*>(GlobalLock(block));
    EXPECT_STREQ(reinterpret_cast<const char*>(bytes), "map");
    EXPECT_EQ(bytes[63], 0); // grown bytes are cleared
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
    // Once freed, the handle is refused: locking gives null, and GlobalFree signals failure by
    // returning the handle it was given.
    EXPECT_EQ(GlobalLock(block), nullptr);
    EXPECT_EQ(GlobalFree(block), block);

    HGLOBAL fixed = GlobalAlloc(GPTR, 8);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(GlobalLock(fixed), fixed); // a fixed block is named by its address
    EXPECT_EQ(GlobalFree(fixed), nullptr);
}

// A packed DIB of a drawn picture in a global block, as the printing code hands pictures
// over, and back onto a canvas.
TEST(GdiGlobalMemory, PackedDibRoundTripsThroughABlock) {
    Canvas picture(5, 3);
    picture.Paint({"rgbkm", "kk.yy", "cbrg."});
    HDC screen = GetDC(nullptr);
    // The image size is left at 0 for GetDIBits to fill in. The positive height makes the rows
    // bottom-up, and the resolution of 2953 pixels per metre is part of the bytes compared further
    // down.
    BITMAPINFOHEADER header{sizeof(BITMAPINFOHEADER), 5, 3, 1, 24, BI_RGB, 0, 2953, 2953, 0, 0};
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof header);
    std::memcpy(GlobalLock(block), &header, sizeof header);
    // With no pixel buffer, GetDIBits only completes the header. The image size it stores tells
    // how far the block must grow.
    ASSERT_NE(GetDIBits(screen, picture.Bitmap(), 0, 3, nullptr,
                        static_cast<BITMAPINFO*>(GlobalLock(block)), DIB_RGB_COLORS),
              0);
    auto* info = static_cast<BITMAPINFO*>(GlobalLock(block));
    const DWORD image = info->bmiHeader.biSizeImage;
    // Five pixels of 3 bytes make 15, padded to 16 because DIB rows end on a 4-byte boundary;
    // three rows give 48.
    EXPECT_EQ(image, 16u * 3);
    // Three locks were taken above, one each for the copy, the size query and the reading of the
    // header. All three must be given back, since a block that is still locked refuses to grow.
    GlobalUnlock(block);
    GlobalUnlock(block);
    GlobalUnlock(block);
    ASSERT_EQ(GlobalReAlloc(block, sizeof header + image, GMEM_MOVEABLE), block);
    // At 24 bits there is no colour table, so the pixels start directly after the 40-byte header.
    // The earlier pointer into the block is not used again after the growth.
    auto* dib = static_cast<uint8_t*>(GlobalLock(block));
    ASSERT_EQ(GetDIBits(screen, picture.Bitmap(), 0, 3, dib + sizeof header,
                        reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS),
              3);
    // The block holds what the file format writer makes of the same picture.
    const std::vector<uint8_t> expected = fixtures::PackedDibBytes(5, 3, picture.Pixels(), 24);
    // Compares the whole block, so GlobalSize has to report exactly the 40 + 48 = 88 bytes asked
    // for, without rounding up.
    EXPECT_EQ(std::vector<uint8_t>(dib, dib + GlobalSize(block)), expected);
    Canvas copy(5, 3);
    EXPECT_EQ(StretchDIBits(copy.Dc(), 0, 0, 5, 3, 0, 0, 5, 3, dib + sizeof header,
                            reinterpret_cast<BITMAPINFO*>(dib), DIB_RGB_COLORS, SRCCOPY),
              3);
    EXPECT_EQ(copy.Sketch(), picture.Sketch());
    GlobalUnlock(block);
    EXPECT_EQ(GlobalFree(block), nullptr);
    ReleaseDC(nullptr, screen);
}

TEST(GdiResources, BitmapResourceLoadsByName) {
    platform::dynlib::Library module(LoadLibraryW(u"gdiresources.dll"));
    ASSERT_TRUE(module.Loaded());
    // Names match without regard to case: this lookup uses capitals, the LoadBitmapW call below
    // uses mixed case, and both must find the same resource.
    HRSRC found = FindResourceW(module.Handle(), u"FIXTURE", RT_BITMAP);
    ASSERT_NE(found, nullptr);
    // The resource is the BMP file without its 14-byte file header.
    const std::vector<uint8_t> file = fixtures::BmpFileBytes(
        gdi_fixture::kWidth, gdi_fixture::kHeight, gdi_fixture::Pixels(), 24);
    // Fatal on a mismatch, because the comparison below reads this many bytes from the resource.
    ASSERT_EQ(SizeofResource(module.Handle(), found), file.size() - 14);
    const auto* data =
        static_cast<const uint8_t*>(LockResource(LoadResource(module.Handle(), found)));
    EXPECT_EQ(std::vector<uint8_t>(data, data + file.size() - 14),
              std::vector<uint8_t>(file.begin() + 14, file.end()));

    HBITMAP bitmap = LoadBitmapW(module.Handle(), u"Fixture");
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    for (int y = 0; y < gdi_fixture::kHeight; ++y) {
        for (int x = 0; x < gdi_fixture::kWidth; ++x) {
            // The fixture rows write 'w' where the colour lookup is asked for '.', so that one
            // letter is translated first.
            EXPECT_EQ(
                GetPixel(dc, x, y),
                gdi_test::Colour(gdi_fixture::kRows[y][x] == 'w' ? '.' : gdi_fixture::kRows[y][x]))
                << x << "," << y;
        }
    }
    // Takes the bitmap out of the context before either is deleted; GDI does not delete a bitmap
    // that is still selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);

    struct Missing {
        LPCWSTR name;
        LPCWSTR type;
        LONG error;
    };
    // A known type with an unknown name or number reports the name as missing; a type the module
    // does not have reports the type, even though the name exists under another one.
    const Missing missing[] = {
        {u"Fixture300", RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
        {u"Fixture", RT_RCDATA, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCEW(7), RT_BITMAP, ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const Missing& m : missing) {
        EXPECT_EQ(FindResourceW(module.Handle(), m.name, m.type), nullptr);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(m.error));
    }
    EXPECT_EQ(LoadBitmapW(module.Handle(), u"Fixture300"), nullptr);
    // The test program itself carries no resources.
    EXPECT_EQ(FindResourceW(nullptr, u"Fixture", RT_BITMAP), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

// Gives 0 for a null handle or one that GetObjectW cannot describe, so a failed load shows up as a
// wrong width in the callers' checks.
int BitmapWidth(HBITMAP bitmap) {
    BITMAP described{};
    return bitmap != nullptr && GetObjectW(bitmap, sizeof described, &described) != 0
               ? described.bmWidth
               : 0;
}

TEST(GdiResources, ANumberNamesAResourceByItsIdentifier) {
    platform::dynlib::Library module(LoadLibraryW(u"gdiresources.dll"));
    ASSERT_TRUE(module.Loaded());
    EXPECT_NE(FindResourceW(module.Handle(), MAKEINTRESOURCEW(354), RT_BITMAP), nullptr);
    // The number is no name text.
    EXPECT_EQ(FindResourceW(module.Handle(), u"354", RT_BITMAP), nullptr);
    HBITMAP bitmap = LoadBitmapW(module.Handle(), MAKEINTRESOURCEW(354));
    EXPECT_EQ(BitmapWidth(bitmap), gdi_fixture::kWidth);
    DeleteObject(bitmap);
}

TEST(GdiResources, AModuleHandsOutItsOwnBitmaps) {
    platform::dynlib::Library module(LoadLibraryW(u"gdiresources.dll"));
    ASSERT_TRUE(module.Loaded());
    using OwnBitmapFn = HBITMAP (*)(LPCWSTR);
    // The exported function serves twice: it is called to load bitmaps from within its module, and
    // its address later stands for that module in the lookups by address.
    const auto own = module.Proc<OwnBitmapFn>("GdiFixtureOwnBitmap");
    ASSERT_NE(own, nullptr);
    for (LPCWSTR name : {MAKEINTRESOURCEW(354), static_cast<LPCWSTR>(u"fixture")}) {
        HBITMAP first = own(name);
        HBITMAP second = own(name);
        EXPECT_EQ(BitmapWidth(first), gdi_fixture::kWidth);
        EXPECT_EQ(BitmapWidth(second), gdi_fixture::kWidth);
        EXPECT_NE(first, second); // a new bitmap for every call, each the caller's
        DeleteObject(first);
        DeleteObject(second);
    }
    EXPECT_EQ(own(MAKEINTRESOURCEW(7)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // By an address in the module; the test program's own code finds no table of its own, and
    // none of the modules it links.
    HBITMAP byAddress = platform::gdi::LoadBitmapOfModuleAt(reinterpret_cast<const void*>(own),
                                                            MAKEINTRESOURCEW(354));
    EXPECT_EQ(BitmapWidth(byAddress), gdi_fixture::kWidth);
    DeleteObject(byAddress);
    EXPECT_EQ(platform::gdi::LoadOwnBitmap(MAKEINTRESOURCEW(354)), nullptr);
    EXPECT_EQ(platform::gdi::LoadBitmapOfModuleAt(nullptr, MAKEINTRESOURCEW(354)), nullptr);
    // The resource itself by the same address, read through any module argument.
    HRSRC found = platform::gdi::FindResourceOfModuleAt(reinterpret_cast<const void*>(own),
                                                        u"FIXTURE", RT_BITMAP);
    ASSERT_NE(found, nullptr);
    // Compares the pointers, not just the bytes: the handle found by address must lead to the very
    // same data, even with a null module.
    EXPECT_EQ(LockResource(LoadResource(nullptr, found)),
              LockResource(LoadResource(module.Handle(),
                                        FindResourceW(module.Handle(), u"Fixture", RT_BITMAP))));
    EXPECT_EQ(
        SizeofResource(nullptr, found),
        SizeofResource(module.Handle(), FindResourceW(module.Handle(), u"Fixture", RT_BITMAP)));
    EXPECT_EQ(platform::gdi::FindResourceOfModuleAt(reinterpret_cast<const void*>(own), u"Fixture",
                                                    u"MISSING_TYPE"),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    // A static object lies in the test program's own image, so its address leads to a module
    // without resources.
    static const char programAnchor = 0;
    EXPECT_EQ(platform::gdi::FindResourceOfModuleAt(&programAnchor, u"Fixture", RT_BITMAP),
              nullptr);
}

} // namespace
