// The scale bar's step table and figures.

#include "kernel/map/view/ScaleBar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace maps {

namespace {

// The four bounds are metres per pixel, one for each pairing of unit system and window width. They
// must not fall from row to row, since the first greater one wins. The total has to stay four
// steps in the label's unit: 4 x 500 m is the 2 of the "km" row.
struct Row {
    double metricNarrow;
    double metricWide;
    double imperialNarrow;
    double imperialWide;
    double step;
    const char16_t* metricUnit;
    const char16_t* imperialUnit;
    double total;
};

// The last row's bounds are never compared: it takes every larger distance.
constexpr std::array<Row, 25> kRows{{
    {0.005, 0.005, 0.005, 0.005, 0.1, u"cm", u"inches", 40},
    {0.01, 0.01, 0.01, 0.01, 0.25, u"cm", u"inches", 100},
    {0.02, 0.02, 0.02, 0.02, 0.5, u"m", u"yards", 2},
    {0.05, 0.05, 0.05, 0.05, 1, u"m", u"yards", 4},
    {0.15, 0.1, 0.25, 0.1, 2.5, u"m", u"yards", 10},
    {0.5, 0.2, 0.5, 0.2, 5, u"m", u"yards", 20},
    {1.2, 0.5, 1.5, 0.5, 10, u"m", u"yards", 40},
    {1.5, 1, 2.5, 1, 25, u"m", u"yards", 100},
    {5, 2, 5, 2, 50, u"m", u"yards", 200},
    {12, 5, 10, 5, 100, u"m", u"yards", 400},
    {30, 10, 40, 10, 250, u"m", u"yards", 1000},
    {50, 20, 100, 20, 500, u"km", u"miles", 2},
    {100, 50, 200, 50, 1000, u"km", u"miles", 4},
    {250, 100, 500, 100, 2500, u"km", u"miles", 10},
    {500, 200, 1000, 200, 5000, u"km", u"miles", 20},
    {1000, 500, 2500, 500, 10000, u"km", u"miles", 40},
    {2500, 1000, 5000, 1000, 25000, u"km", u"miles", 100},
    {5000, 2000, 10000, 2000, 50000, u"km", u"miles", 200},
    {7000, 5000, 16000, 5000, 100000, u"km", u"miles", 400},
    {12000, 10000, 20000, 10000, 250000, u"km", u"miles", 1000},
    {20000, 20000, 25000, 20000, 500000, u"km", u"miles", 2000},
    {50000, 50000, 50000, 50000, 1000000, u"km", u"miles", 4000},
    {100000, 100000, 100000, 100000, 2500000, u"km", u"miles", 10000},
    {200000, 200000, 200000, 200000, 5000000, u"tkm", u"tmiles", 20},
    {0, 0, 0, 0, 10000000, u"tkm", u"tmiles", 40},
}};

// Dividing a step by this factor gives metres on the ground: 500 / 0.6213712 is about 804.7 m,
// half a mile, and four of them make the label's 2 miles. The value for inches is per centimetre,
// as the metric totals of those rows are in centimetres.
double ImperialFactor(const std::u16string& unit) {
    if (unit == u"yards") {
        return 1.093613;
    }
    if (unit == u"inches") {
        return 0.3937008;
    }
    return 0.6213712; // miles, tmiles
}

// The difference as a share of the larger value: 80 and 100 give 0.2. Two zeros give 0 instead of
// a division by zero.
double Relative(double a, double b) {
    const double larger = a < b ? b : a;
    return larger != 0.0 ? std::fabs(a - b) / larger : 0.0;
}

} // namespace

ScaleStep ChooseScaleStep(double metresPerPixel, bool wideWindow, bool miles) {
    // Stands when no bound is greater; the loop leaves the last row out.
    size_t index = kRows.size() - 1;
    for (size_t i = 0; i + 1 < kRows.size(); ++i) {
        const Row& row = kRows[i];
        const double bound = miles ? (wideWindow ? row.imperialWide : row.imperialNarrow)
                                   : (wideWindow ? row.metricWide : row.metricNarrow);
        // A distance equal to the bound goes on to the next row. At 8 m per pixel, metric, a
        // narrow window stops at the bound 12 with a step of 100 m, a wide one at the bound 10
        // with 250 m.
        if (metresPerPixel < bound) {
            index = i;
            break;
        }
    }
    const Row& row = kRows[index];
    ScaleStep step;
    step.row = static_cast<int>(index) + 1;
    step.step = row.step;
    step.unit = miles ? row.imperialUnit : row.metricUnit;
    step.total = row.total;
    step.factor = miles ? ImperialFactor(step.unit) : 1.0;
    return step;
}

double ScaleSegmentPixels(const ScaleStep& step, double metresPerPixel) {
    // A step of 100 m at 8 m per pixel makes 12.5 pixels.
    return step.step / metresPerPixel / step.factor;
}

std::u16string ScaleLabel(const ScaleStep& step, const std::u16string& unitText) {
    char number[32];
    // This format drops trailing zeros, and ten significant digits with sign and exponent fit the
    // buffer.
    std::snprintf(number, sizeof number, "%.10g", step.total);
    std::u16string label = u" ";
    for (const char* c = number; *c != '\0'; ++c) {
        label += static_cast<char16_t>(*c);
    }
    return label + u" " + unitText;
}

double ScaleDistortion(double top, double middle, double bottom) {
    // Distances of 100, 90 and 80 differ by at most 0.2, which gives 0.4.
    return 2.0 * std::max({Relative(top, bottom), Relative(middle, bottom), Relative(top, middle)});
}

int ScaleOutlineGrey(double distortion) {
    // Runs from 0 for an even scale through 96 at a distortion of 0.5 to 192 at 1.
    return std::clamp(static_cast<int>(std::lround(192.0 * distortion)), 0, 255);
}

int ScaleSegmentGrey(double distortion) {
    // Starts at 192 and reaches 224 at 0.5; the clamp is needed near 1, where the sum comes to
    // 256.
    return std::clamp(static_cast<int>(std::lround(64.0 * distortion + 192.0)), 0, 255);
}

} // namespace maps
