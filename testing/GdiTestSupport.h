#pragma once
// Drawing test helpers: a canvas (memory context over a 32-bit DIB section) and ASCII
// sketches of its pixels, one letter per pixel.

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <string>
#include <vector>

namespace gdi_test {

// Legend of the sketches: '.' white, 'k' black, 'r' red, 'g' green, 'b' blue, 'y' yellow,
// 'm' magenta, 'c' cyan, '?' anything else.
inline char Letter(COLORREF c) {
    switch (c) {
    case RGB(255, 255, 255):
        return '.';
    case RGB(0, 0, 0):
        return 'k';
    case RGB(255, 0, 0):
        return 'r';
    case RGB(0, 255, 0):
        return 'g';
    case RGB(0, 0, 255):
        return 'b';
    case RGB(255, 255, 0):
        return 'y';
    case RGB(255, 0, 255):
        return 'm';
    case RGB(0, 255, 255):
        return 'c';
    default:
        return '?';
    }
}

inline COLORREF Colour(char letter) {
    switch (letter) {
    case 'k':
        return RGB(0, 0, 0);
    case 'r':
        return RGB(255, 0, 0);
    case 'g':
        return RGB(0, 255, 0);
    case 'b':
        return RGB(0, 0, 255);
    case 'y':
        return RGB(255, 255, 0);
    case 'm':
        return RGB(255, 0, 255);
    case 'c':
        return RGB(0, 255, 255);
    default:
        return RGB(255, 255, 255);
    }
}

// A memory context with a top-down 32-bit DIB section selected, cleared white.
class Canvas {
public:
    Canvas(int width, int height, bool bottomUp = false) : m_width(width), m_height(height) {
        m_dc = CreateCompatibleDC(nullptr);
        BITMAPINFO info{};
        info.bmiHeader = {sizeof(BITMAPINFOHEADER),
                          width,
                          bottomUp ? height : -height,
                          1,
                          32,
                          BI_RGB,
                          0,
                          0,
                          0,
                          0,
                          0};
        m_dib = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &m_bits, nullptr, 0);
        m_old = SelectObject(m_dc, m_dib);
        PatBlt(m_dc, 0, 0, width, height, WHITENESS);
    }
    ~Canvas() {
        SelectObject(m_dc, m_old);
        DeleteDC(m_dc);
        DeleteObject(m_dib);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC Dc() const { return m_dc; }
    HBITMAP Bitmap() const { return m_dib; }
    uint32_t* Bits() const { return static_cast<uint32_t*>(m_bits); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // The pixels of the rectangle as rows of letters.
    std::vector<std::string> Sketch(int left, int top, int right, int bottom) const {
        std::vector<std::string> rows;
        for (int y = top; y < bottom; ++y) {
            std::string row;
            for (int x = left; x < right; ++x) {
                row += Letter(GetPixel(m_dc, x, y));
            }
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> Sketch() const { return Sketch(0, 0, m_width, m_height); }

    // Paints a sketch at (x, y), one pixel per letter.
    void Paint(const std::vector<std::string>& rows, int x = 0, int y = 0) const {
        for (size_t j = 0; j < rows.size(); ++j) {
            for (size_t i = 0; i < rows[j].size(); ++i) {
                SetPixel(m_dc, x + static_cast<int>(i), y + static_cast<int>(j),
                         Colour(rows[j][i]));
            }
        }
    }

    std::vector<uint32_t> Pixels() const {
        return std::vector<uint32_t>(Bits(), Bits() + static_cast<size_t>(m_width) * m_height);
    }

    // The smallest rectangle holding every pixel that is not white; empty when none.
    RECT Ink() const {
        RECT r{m_width, m_height, 0, 0};
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                if (GetPixel(m_dc, x, y) != RGB(255, 255, 255)) {
                    r = {std::min<LONG>(r.left, x), std::min<LONG>(r.top, y),
                         std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
                }
            }
        }
        return r;
    }

private:
    int m_width;
    int m_height;
    HDC m_dc = nullptr;
    HBITMAP m_dib = nullptr;
    HGDIOBJ m_old = nullptr;
    void* m_bits = nullptr;
};

// Selects an object for the scope and deletes it afterwards.
class Selection {
public:
    Selection(HDC dc, HGDIOBJ object, bool owned = true)
        : m_dc(dc), m_object(object), m_owned(owned), m_old(SelectObject(dc, object)) {}
    ~Selection() {
        SelectObject(m_dc, m_old);
        if (m_owned) {
            DeleteObject(m_object);
        }
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_object;
    bool m_owned;
    HGDIOBJ m_old;
};

} // namespace gdi_test
