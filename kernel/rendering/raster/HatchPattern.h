#pragma once
// Hatch patterns for area fills: one of six built-in hatch bitmaps (black lines on white,
// 24-bit BMP files kept in the program as Base64 text), recoloured to a line colour and a
// background colour, optionally brightened or darkened, and handed to FillPolygon as a
// FillPattern that is tiled from the surface origin.
//
// Kinds: 0 solid (no pattern), 1 horizontal lines (16 x 16, rows 0 and 8), 2 vertical lines
// (16 x 16, columns 0 and 8), 3 the diagonal from top-left to bottom-right (15 x 15), 4 the
// diagonal from bottom-left to top-right, 5 a grid on rows and columns 0 and 8, 6 both
// diagonals; rows and columns count from the top-left of the displayed pattern.
//
// Colours are colour references (0x00BBGGRR). Recolouring replaces pixels by value, so setting
// the line colour equal to the background colour merges both for good. A pattern whose bitmap
// cannot be read has no descriptor, and fills with it are solid. Patterns are built and
// recoloured while no painting runs and read by fills on the painting thread; the descriptor
// and the pixels it points to belong to the pattern and change with each setter.

#include <array>
#include <cstdint>
#include <memory>

#include "kernel/rendering/raster/PatternBitmap.h"
#include "kernel/rendering/raster/RasterCore.h"

class HatchPattern {
public:
    static constexpr int32_t kKindCount = 7; // 0 ... 6
    static constexpr uint32_t kWhite = 0x00FFFFFF;
    static constexpr uint32_t kBlack = 0x00000000;

    // A kind outside 0 ... 6 is taken as 0; the transparent colour starts as 0 (unused).
    HatchPattern(int32_t kind, uint32_t backgroundColour, uint32_t lineColour);
    HatchPattern(const HatchPattern&) = delete;
    HatchPattern& operator=(const HatchPattern&) = delete;

    // 0 ... 6 sets the kind and rebuilds the pattern (dropping a transparent colour); other
    // values are ignored.
    void SetKind(int32_t kind);
    void SetLineColour(uint32_t colour) noexcept;
    void SetBackgroundColour(uint32_t colour) noexcept;
    // Pattern pixels of this colour leave the surface unchanged, until the next rebuild.
    void SetTransparentColour(uint32_t colour) noexcept;
    // -1 ... 1, toward black or white; nothing without a descriptor.
    void SetBrightness(double x) noexcept;

    // Null means a solid fill.
    const FillPattern* Descriptor() const noexcept { return m_descriptor.get(); }
    int32_t Kind() const noexcept { return m_kind; }
    uint32_t LineColour() const noexcept { return m_lineColour; }
    uint32_t BackgroundColour() const noexcept { return m_backgroundColour; }

    // The Base64 text of a kind's BMP file; null for 0 and unknown kinds.
    static const char* BuiltInText(int32_t kind) noexcept;

private:
    void Rebuild();

    int32_t m_kind = 0;
    uint32_t m_backgroundColour = kWhite;
    uint32_t m_lineColour = kBlack;
    uint32_t m_transparentColour = 0;
    std::array<uint8_t, 3> m_transparentRgb{}; // the transparent colour as red, green, blue
    std::unique_ptr<FillPattern> m_descriptor;
    std::unique_ptr<PatternBitmap> m_bitmap;
};
