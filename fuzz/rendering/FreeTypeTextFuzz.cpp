// Label texts of any content, size, angle, underline and halo measured and drawn by the
// FreeType engine over the Liberation fonts (without an engine manager, so only the layout,
// the glyph blitting and the work bitmaps run).
#include "fuzz/FuzzSeeds.h"
#include "kernel/rendering/LabelRecord.h"
#include "kernel/rendering/engines/FreeType.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Up to 64 units: a longer label only repeats the glyph loop.
constexpr size_t kMaxUnits = 64;
// Every draw renders its glyphs and fills and packs its whole work bitmap, so an input's cost
// grows with the pixels it draws, not with the code it reaches. The text is shortened until
// its glyphs' box (which a negative size fills at the largest pixel size) and the work bitmap
// it asks for stay within these. An unrotated label's extra bitmap is a few rows high, so
// 65,536 pixels still take it past the fixed ones and up to the widest (8192 pixels); a
// rotated label's is square, the smallest 500 x 500, and a rotated label may have just that
// one. So every way to a bitmap stays open: the fixed ones, the jump of a rotated label to the
// square one, a new extra bitmap, rotated or not, and the widest one.
constexpr int64_t kGlyphPixels = int64_t{1} << 16;
constexpr int64_t kBitmapPixels = int64_t{1} << 16;
constexpr int64_t kSquarePixels = 500 * 500;

void RegisterFonts(CFreeType* engine) {
    int32_t index = 0;
    engine->RegisterFont("Liberation Sans", 0, &index, false, false);
}

CFreeType* Engine() {
    static CFreeType* engine = [] {
        auto* e = new CFreeType(nullptr);
        e->Initialize(u"/usr/share/fonts/truetype/liberation2/");
        RegisterFonts(e);
        return e;
    }();
    return engine;
}

// A reset to another scale drops the registered fonts; the labeler registers them again.
void ResetStrings(CFreeType* engine, double scale) {
    if (engine->ResetStrings(scale))
        RegisterFonts(engine);
}

// Whether a label of this length stays within the budgets above. Its extra work bitmap is worked
// out as the engine does: its width one and a half times the text width (the larger of the
// estimate from the size and the measured width, which for a rotated label is at most its
// width plus its height), rounded up to the next hundred and at most 8192, its height three
// times the size, or its width when rotated; none when the widest fixed bitmap holds the text.
bool Affordable(CFreeType* engine, const std::u16string& text, size_t length, double points,
                double angle) {
    int32_t width = 0;
    int32_t height = 0;
    engine->MeasureText(nullptr, text.c_str(), static_cast<int32_t>(length), &width, &height);
    if (int64_t{width} * height > kGlyphPixels)
        return false;
    const double measured = angle != 0 ? int64_t{width} + height : width;
    const double estimate = std::round(points * static_cast<double>(length) * 10.0 / 13.0);
    const double needed = std::max(estimate, measured) + 10;
    if (needed <= 300)
        return true;
    int64_t side = std::llround(std::min(1.5 * needed, 1e9));
    side = std::min<int64_t>(side - side % 100 + 100, 8192);
    int64_t rows = std::llround(3 * points);
    if (rows % 2 != 0)
        ++rows;
    rows = angle > 0 ? side : std::clamp<int64_t>(rows, 0, 8192);
    return side * rows <= (angle > 0 ? kSquarePixels : kBitmapPixels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6)
        return 0;
    CFreeType* engine = Engine();
    const double points = data[0] % 120 - 10 + data[1] / 256.0;
    const double angle = static_cast<int16_t>(data[2] | data[3] << 8) / 50.0;
    const bool underline = (data[4] & 1) != 0;
    const bool frame = (data[4] & 2) != 0;
    const bool measureFirst = (data[4] & 4) != 0;
    if ((data[4] & 8) != 0)
        ResetStrings(engine, 1.0 + (data[5] & 3));
    engine->SelectFont(0, data[5] >> 2 & 7, underline, frame);
    engine->SetCharSize(points, 96, data[5] >> 2 & 7);
    engine->SetColors(0x000000FF, 0x00FFFFFF);
    std::u16string text(std::min((size - 6) / 2, kMaxUnits), u'\0');
    std::memcpy(text.data(), data + 6, text.size() * 2);
    // A longer prefix is never narrower, so the longest one that fits is found by halving.
    if (!Affordable(engine, text, text.size(), points, angle)) {
        size_t fits = 0;
        size_t over = text.size();
        while (over - fits > 1) {
            const size_t middle = fits + (over - fits) / 2;
            (Affordable(engine, text, middle, points, angle) ? fits : over) = middle;
        }
        text.resize(fits);
    }
    LabelRecord label;
    label.angle = angle;
    int32_t width = 0;
    int32_t height = 0;
    if (measureFirst)
        engine->MeasureText(&label, text.c_str(), static_cast<int32_t>(text.size()), &width,
                            &height);
    engine->DrawText(&label, text.c_str(), static_cast<int32_t>(text.size()), 10, 10);
    engine->MeasureText(nullptr, text.c_str(), static_cast<int32_t>(text.size()), &width, &height);
    // A drawing pass starts with ResetStrings, which lets the extra work bitmaps of its labels
    // go. They go with the input that made them, at the scale it drew at: kept, they would pile
    // up until an input happens to reset, and each input that kept one would look to libFuzzer
    // like a leak, to be run again and checked.
    if (engine->ExtraBitmaps() > 0)
        ResetStrings(engine, engine->Scale());
    return 0;
}

// The size, its fraction, the angle (16 bits, fiftieths of a degree), the flags (underline,
// frame, measure first, new strings) and the font byte, then the text in UTF-16 (low byte
// first): a plain label, an underlined and framed one at an angle, and other scripts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        std::string("\x14\x00\x00\x00\x00\x00", 6) + fuzzseeds::Utf16(u"Hauptstra\u00DFe"),
        std::string("\x28\x80\x84\x03\x03\x04", 6) + fuzzseeds::Utf16(u"B 27 \u21D2 Ulm"),
        std::string("\x0C\x00\x38\xFF\x0C\x1D", 6) +
            fuzzseeds::Utf16(u"\u05E9\u05DC\u05D5\u05DD \u041C\u043E\u0441\u043A\u0432\u0430"),
    });
    return 0;
}
