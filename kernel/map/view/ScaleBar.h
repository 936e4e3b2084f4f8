#pragma once
// The figures of the scale bar that the scale interactor draws: the step of one of its four
// segments chosen by the ground distance per screen pixel, the segment length in pixels, the
// label text and the grey levels that fade the bar as the section's scale becomes uneven.
//
// Pure functions of their arguments; any thread.

#include <string>

namespace maps {

struct ScaleStep {
    int row = 0;         // 1 to 25 in the step table
    double step = 0.0;   // one segment: metres (imperial steps: the same number in the unit)
    std::u16string unit; // "cm", "m", "km", "tkm"; "inches", "yards", "miles", "tmiles"
    double total = 0.0;  // the label's number: four segments in the unit
    double factor = 1.0; // the imperial unit's factor (1 for metric steps)
};

// The windows at least this wide (unscaled pixels) use the wide bounds of the table.
inline constexpr int kScaleBarWideWindow = 480;

// The step for metresPerPixel (> 0): the first row whose bound is greater, else the last.
ScaleStep ChooseScaleStep(double metresPerPixel, bool wideWindow, bool miles);
// One segment's length in screen pixels.
double ScaleSegmentPixels(const ScaleStep& step, double metresPerPixel);
// " <total> <unit>", the total formatted as "%.10g".
std::u16string ScaleLabel(const ScaleStep& step, const std::u16string& unitText);
// The distortion from the ground distances across the top, middle and bottom of the section:
// twice the largest relative difference of two of them.
double ScaleDistortion(double top, double middle, double bottom);
// The grey of the outline and of the grey segments for a distortion below 1.
int ScaleOutlineGrey(double distortion);
int ScaleSegmentGrey(double distortion);

} // namespace maps
