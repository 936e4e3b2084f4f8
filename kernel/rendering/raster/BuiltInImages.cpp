/*
 * Builds small control pictures in code as complete BMP file images, so no image file or resource
 * is read. Each shape is a predicate over pixel coordinates; Draw samples it into a Canvas and
 * ToBmp serialises that canvas, with Make running the pair once per picture. Nothing is cached, so
 * each call of Make builds new byte vectors that the caller owns.
 */
#include "kernel/rendering/raster/BuiltInImages.h"

#include <array>
#include <cstdlib>

namespace builtinimages {
namespace {

constexpr uint8_t kGrey = 153;
constexpr uint8_t kWhite = 255;
// BMP rows are padded to a multiple of 4 bytes: 17 pixels take 51 bytes, rounded up to 52.
constexpr int kRowBytes = (kSize * 3 + 3) / 4 * 4;
constexpr int kHeaderBytes = 14 + 40;
constexpr int kMid = kSize / 2;

// Rows top-down, true where the drawing is white.
using Canvas = std::array<std::array<bool, kSize>, kSize>;

// Appends the low bytes of value, least significant first, as BMP fields require whatever the
// host's byte order.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<uint8_t>((value >> (8 * i)) & 0xFFU));
    }
}

std::vector<uint8_t> ToBmp(const Canvas& canvas) {
    std::vector<uint8_t> out;
    const uint32_t imageBytes = static_cast<uint32_t>(kRowBytes) * kSize;
    out.reserve(kHeaderBytes + imageBytes);
    out.push_back('B');
    out.push_back('M');
    // File size: 54 + 52 * 17 = 938 bytes.
    Put(out, kHeaderBytes + imageBytes, 4);
    Put(out, 0, 4);
    Put(out, kHeaderBytes, 4);
    Put(out, 40, 4);
    Put(out, kSize, 4);
    // A positive height declares bottom-up rows, so it must agree with the row loop below.
    Put(out, kSize, 4);
    Put(out, 1, 2);
    Put(out, 24, 2);
    Put(out, 0, 4);
    Put(out, imageBytes, 4);
    Put(out, 2835, 4);
    Put(out, 2835, 4);
    Put(out, 0, 4);
    Put(out, 0, 4);
    // BMP rows run bottom-up.
    for (int y = kSize - 1; y >= 0; --y) {
        for (int x = 0; x < kSize; ++x) {
            const uint8_t v =
                canvas[static_cast<size_t>(y)][static_cast<size_t>(x)] ? kWhite : kGrey;
            out.insert(out.end(), {v, v, v});
        }
        out.insert(out.end(), static_cast<size_t>(kRowBytes - kSize * 3), 0);
    }
    return out;
}

// The predicate receives column then row, with y growing downwards, while the canvas is indexed
// row first.
template <typename Predicate> Canvas Draw(Predicate inside) {
    Canvas canvas{};
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            canvas[static_cast<size_t>(y)][static_cast<size_t>(x)] = inside(x, y);
        }
    }
    return canvas;
}

// With kMid 8 each bar covers 7 to 9, three pixels thick. The limits 3 and 13 are literals centred
// on 8, so a different kSize would put the shapes off centre.
bool Plus(int x, int y) {
    const bool bar = std::abs(x - kMid) <= 1 && y >= 3 && y <= 13;
    const bool crossBar = std::abs(y - kMid) <= 1 && x >= 3 && x <= 13;
    return bar || crossBar;
}

bool Minus(int x, int y) {
    return std::abs(y - kMid) <= 1 && x >= 3 && x <= 13;
}

// A shaft along the axis and an arrow head at each end.
bool FourArrows(int x, int y) {
    const int dx = std::abs(x - kMid);
    const int dy = std::abs(y - kMid);
    const bool shafts = (dx == 0 && dy <= 7) || (dy == 0 && dx <= 7);
    // The head narrows towards its tip: dx reaches 2 at dy 5, but only 0 at dy 7.
    const bool headsV = dy >= 5 && dy <= 7 && dx <= 7 - dy;
    const bool headsH = dx >= 5 && dx <= 7 && dy <= 7 - dx;
    return shafts || headsV || headsH;
}

bool Overview(int x, int y) {
    const bool frame =
        (x == 2 || x == 14) ? (y >= 3 && y <= 13) : ((y == 3 || y == 13) && x >= 2 && x <= 14);
    const bool inset = x >= 3 && x <= 7 && y >= 9 && y <= 12;
    return frame || inset;
}

// A diagonal from lower left to upper right with a head at each end.
bool DiagonalArrows(int x, int y) {
    // Runs from (2, 14) to (14, 2), the corner pixels of the two heads.
    const bool shaft = x + y == kSize - 1 && x >= 2 && x <= 14;
    const bool headTop = (y == 2 && x >= 10 && x <= 14) || (x == 14 && y >= 2 && y <= 6);
    const bool headBottom = (y == 14 && x >= 2 && x <= 6) || (x == 2 && y >= 10 && y <= 14);
    return shaft || headTop || headBottom;
}

bool ScaleBar(int x, int y) {
    const bool bar = y == 11 && x >= 1 && x <= 15;
    const bool ticks = (x == 1 || x == kMid || x == 15) && y >= 7 && y <= 11;
    return bar || ticks;
}

} // namespace

// Pictures are told apart by position alone, so keep the order, and the length equal to kCount.
std::vector<std::vector<uint8_t>> Make() {
    return {ToBmp(Draw(Plus)),     ToBmp(Draw(Minus)),          ToBmp(Draw(FourArrows)),
            ToBmp(Draw(Overview)), ToBmp(Draw(DiagonalArrows)), ToBmp(Draw(ScaleBar)),
            ToBmp(Draw(Plus))};
}

} // namespace builtinimages
