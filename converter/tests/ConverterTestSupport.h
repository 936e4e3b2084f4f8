#pragma once
// Helpers of the graphic converter's tests: a scratch folder per test, owned texts,
// bitmaps made from and read back as top-down 0x00RRGGBB pixels, and the print colour mode
// put back after each test.

#include "converter/DibLibrary.h"
#include "converter/GdiHandles.h"
#include "converter/PrintColorMode.h"
#include "platform/com/Bstr.h"
#include "platform/gdi/Gdi.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace convtest {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// A BSTR owned by the test.
class Text {
public:
    explicit Text(std::u16string_view text)
        : m_text(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    explicit Text(const std::string& utf8) : Text(std::u16string(utf8.begin(), utf8.end())) {}
    Text() = default;
    ~Text() { SysFreeString(m_text); }
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    BSTR Get() const { return m_text; }
    BSTR* Out() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    std::u16string Value() const {
        return m_text ? std::u16string(m_text, SysStringLen(m_text)) : std::u16string();
    }

private:
    BSTR m_text = nullptr;
};

// A bitmap compatible with the screen holding the pixels (top row first).
inline HBITMAP MakeBitmap(int width, int height, const std::vector<uint32_t>& pixels) {
    BITMAPINFO info{};
    info.bmiHeader = converter::NewDibHeader(width, -height, 32);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    converter::ScreenDc screen;
    return CreateDIBitmap(screen.Get(), &info.bmiHeader, CBM_INIT, pixels.data(), &info,
                          DIB_RGB_COLORS);
}

// The pixels of a bitmap, top row first.
inline std::vector<uint32_t> PixelsOf(HBITMAP bitmap) {
    BITMAP description{};
    GetObjectW(bitmap, sizeof description, &description);
    BITMAPINFO info{};
    info.bmiHeader = converter::NewDibHeader(description.bmWidth, -description.bmHeight, 32);
    std::vector<uint32_t> pixels(static_cast<size_t>(description.bmWidth) *
                                 static_cast<size_t>(description.bmHeight));
    converter::ScreenDc screen;
    GetDIBits(screen.Get(), bitmap, 0, static_cast<UINT>(description.bmHeight), pixels.data(),
              &info, DIB_RGB_COLORS);
    for (uint32_t& p : pixels) {
        p &= 0xFFFFFF;
    }
    return pixels;
}

// The surface of a context (memory, page or screen), top row first.
inline std::vector<uint32_t> SurfaceOf(HDC dc, int* width = nullptr) {
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    platform::gdi::ReadSurface(dc, w, h, pixels);
    if (width) {
        *width = w;
    }
    for (uint32_t& p : pixels) {
        p &= 0xFFFFFF;
    }
    return pixels;
}

// A picture of w x h pixels from a function of (x, y).
template <typename F> std::vector<uint32_t> Picture(int width, int height, F colour) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(colour(x, y));
        }
    }
    return pixels;
}

// A scratch folder for the test's files, and the print colour mode back at automatic.
class ConverterTest : public ::testing::Test {
protected:
    void TearDown() override { converter::SetPrintColorMode(cmAutomatic); }
    std::string File(const std::string& name) const { return m_folder.Path() + "/" + name; }

    ScratchFolder m_folder{"convtest"};
};

} // namespace convtest
