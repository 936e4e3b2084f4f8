/*
 * Turns stored object geometry into pixel outlines and breaks object texts into lines. The outline
 * functions convert coordinates in place through the transform, and sums are widened to 64 bits or
 * double before they are cut back to 32 bits. EllipseOutline starts from RectangleOutline and gets
 * its polygon from RotatedEllipse, while SymbolOutline scales a table of unit offsets. WrapText
 * asks WordExtents for the widest word first, so the line width is settled before a word is
 * placed. Results go back through the caller's rectangles and vectors, and nothing is kept between
 * calls.
 */
#include "mapeditor/view/Outline.h"

#include "common/bstr/ExtBSTR.h"
#include "common/coord/PointArray.h"
#include "platform/base/Utf.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <numbers>
#include <string>

namespace meview {

namespace {

constexpr int32_t kClipMargin = 10;       // pixels around a clip rectangle
constexpr double kClipScale = 0.5;        // clipping only at this scale and below
constexpr int64_t kLargeFigureFactor = 5; // a figure this many clip areas tests the clip

// Casting a double outside the int32_t range is undefined, so both ends are cut off before the
// cast. NaN fails the comparisons and ends as INT32_MIN.
int32_t Clamp(double value) noexcept {
    if (!(value > INT32_MIN)) { // NaN too
        return value > 0 ? INT32_MAX : INT32_MIN;
    }
    if (value >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

// Half away from zero: 0.5 added to a positive value, subtracted from zero or a negative one.
int32_t Round(double value) noexcept {
    // The cast in Clamp truncates, which completes the rounding: 2.5 becomes 3.0 and then 3, -2.5
    // becomes -3, and 0 becomes -0.5 and then 0.
    return Clamp(value > 0 ? value + 0.5 : value - 0.5);
}

// The rotated ellipse's own rounding.
int32_t RoundRotated(double value) noexcept {
    // Halves go upward here, even from slightly below: 2.499995 gives 3 where Round gives 2, and
    // -2.5 gives -2 where Round gives -3. Using Round instead would shift some ellipse points by
    // one unit.
    return Clamp(value > 0 ? value + 0.50001 : value - 0.49999);
}

// An odd size loses one unit: 5 gives 2, so a box reaching Half(5) to both sides of its centre
// spans 4.
int32_t Half(int32_t value) noexcept {
    return value / 2;
}

// The sum is taken in 64 bits because two coordinates near INT32_MAX would overflow 32. Truncation
// is toward zero: -3 and 0 give -1.
int32_t Mid(int32_t a, int32_t b) noexcept {
    return static_cast<int32_t>((static_cast<int64_t>(a) + b) / 2);
}

// The 64-bit parameters let callers widen an extent before negating it; the negative of INT32_MIN
// does not fit in 32 bits.
int32_t Add(int64_t a, int64_t b) noexcept {
    return static_cast<int32_t>(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// Callers rule out a null transform beforehand. An empty list never reaches Trans, since data() of
// an empty vector may be null.
void ToPixels(ITransform* transform, POINT* points, size_t count) {
    if (count > 0) {
        transform->Trans(cfMERCATOR, cfPIXEL, points, static_cast<LONG>(count));
    }
}

// Only two opposite corners are converted and they are not sorted afterwards, so which of top and
// bottom is larger depends on the transform.
void RectToPixels(ITransform* transform, RECT& rect) {
    std::array<POINT, 2> corners{{{rect.left, rect.top}, {rect.right, rect.bottom}}};
    ToPixels(transform, corners.data(), corners.size());
    rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

POINT AnchorToPixels(ITransform* transform, int32_t x, int32_t y) {
    POINT anchor{x, y};
    ToPixels(transform, &anchor, 1);
    return anchor;
}

// The angle is not reduced to one turn first: 360 and -90 do not match and take the polygon path.
bool IsUpright(int32_t angle) noexcept {
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

// RotatedEllipse overwrites its rectangle with the bounding box of the points. Working on a copy
// leaves the caller's rect as the box before rotation.
void EllipsePoints(int32_t angle, const RECT& rect, std::vector<POINT>& points) {
    points.assign(kEllipsePoints, POINT{});
    RECT copy = rect;
    RotatedEllipse(angle, copy, true, kEllipsePoints, points.data());
}

struct Offset {
    double x;
    double y;
};

// The symbol shapes' points as multiples of the width (x) and the signed size (y).
constexpr std::array<Offset, 3> kTriangle{{{0, -0.5}, {0.5, 0.5}, {-0.5, 0.5}}};
constexpr std::array<Offset, 4> kDiamond{{{0, -0.5}, {0.5, 0}, {0, 0.5}, {-0.5, 0}}};
constexpr std::array<Offset, 5> kPentagon{
    {{0, -0.5}, {0.5, -0.05}, {0.35, 0.5}, {-0.35, 0.5}, {-0.5, -0.05}}};
constexpr std::array<Offset, 6> kHexagon{
    {{-0.275, -0.5}, {0.275, -0.5}, {0.5, 0}, {0.275, 0.5}, {-0.275, 0.5}, {-0.5, 0}}};
constexpr std::array<Offset, 10> kStar{{{0, -0.5},
                                        {0.135, -0.126},
                                        {0.5, -0.126},
                                        {0.2, 0.1},
                                        {0.33, 0.5},
                                        {0, 0.3},
                                        {-0.33, 0.5},
                                        {-0.2, 0.1},
                                        {-0.5, -0.126},
                                        {-0.135, -0.126}}};

// The span refers to the constant tables above, so it stays valid after the return.
std::span<const Offset> ShapeOffsets(int32_t shape) noexcept {
    switch (shape) {
    case 1:
        return kTriangle;
    case 2:
        return kDiamond;
    case 3:
        return kPentagon;
    case 4:
        return kHexagon;
    case 5:
        return kStar;
    default:
        return {};
    }
}

// The words of a narrow text: runs of blanks separate, other white space belongs to a word.
std::vector<std::string> Words(std::u16string_view text) {
    // The search runs over UTF-8 bytes. The blank's byte never occurs inside a multi-byte
    // character, so no character is split.
    const std::string narrow = platform::base::Utf16ToUtf8(text);
    std::vector<std::string> words;
    size_t i = 0;
    while (i < narrow.size()) {
        const size_t start = narrow.find_first_not_of(' ', i);
        if (start == std::string::npos) {
            break;
        }
        size_t end = narrow.find(' ', start);
        if (end == std::string::npos) {
            end = narrow.size();
        }
        words.push_back(narrow.substr(start, end - start));
        i = end;
    }
    return words;
}

// A failed measurement counts as 0 x 0, so in WrapText it neither widens the result nor forces a
// break.
SIZE Measure(HDC dc, const std::string& text) {
    SIZE size{0, 0};
    if (!GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size)) {
        return {0, 0};
    }
    return size;
}

} // namespace

// For x = 200 and a width of 101, centring gives 150 and right alignment 99. With neither flag the
// point stays the left edge, and likewise the top one vertically.
void AlignAnchor(int32_t flags, int32_t width, int32_t height, POINT& point) noexcept {
    if ((flags & oaHCENTER) != 0) {
        point.x = Add(point.x, -static_cast<int64_t>(Half(width)));
    } else if ((flags & oaHRIGHT) != 0) {
        point.x = Add(point.x, -static_cast<int64_t>(width));
    }
    if ((flags & oaVCENTER) != 0) {
        point.y = Add(point.y, -static_cast<int64_t>(Half(height)));
    } else if ((flags & oaVBOTTOM) != 0) {
        point.y = Add(point.y, -static_cast<int64_t>(height));
    }
}

void RotatedEllipse(int32_t angle, RECT& rect, bool topDown, int32_t count,
                    POINT* points) noexcept {
    const int32_t hw = static_cast<int32_t>((static_cast<int64_t>(rect.right) - rect.left) / 2);
    // Positive for a map rectangle, negative for a pixel one. Adding it to bottom finds the centre
    // in both cases: top 0 and bottom 40 give hh = -20 and cy = 20.
    const int32_t hh = static_cast<int32_t>((static_cast<int64_t>(rect.top) - rect.bottom) / 2);
    const int32_t cx = Add(rect.left, hw);
    const int32_t cy = Add(rect.bottom, hh);
    // This must stand before the count check, because EllipseOutline asks for the quarter turn
    // with a count of 0. The half width and half height trade places around the same centre.
    if (points == nullptr && (angle == 90 || angle == 270)) {
        rect = {Add(cx, -static_cast<int64_t>(hh)), Add(cy, -static_cast<int64_t>(hw)), Add(cx, hh),
                Add(cy, hw)};
        return;
    }
    if (count < 2) {
        return;
    }
    const double theta = angle / 180.0 * std::numbers::pi;
    // Divided by count - 1 because the last point only closes the figure: 361 points give steps of
    // one degree.
    const double step = 2 * std::numbers::pi / (count - 1);
    const double cosTheta = std::cos(theta);
    const double sinTheta = std::sin(theta);
    // Each edge starts at the opposite extreme, so the first point sets all four. A count of at
    // least 2 guarantees that there is one.
    RECT box{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    for (int32_t i = 0; i + 1 < count; ++i) {
        const double t = (i + 1) * step;
        // Rounded to whole units before the rotation and again after it. Merging the two roundings
        // would move some points.
        const double px = Round(std::cos(t) * std::abs(static_cast<double>(hw)));
        const double py = Round(std::sin(t) * std::abs(static_cast<double>(hh)));
        const int32_t rx = RoundRotated(px * cosTheta + py * sinTheta);
        // Where y grows downward, a positive angle turns counter-clockwise on the screen: at 90
        // degrees the offset (10, 0) becomes (0, -10), above the centre.
        const int32_t ry = RoundRotated(py * cosTheta - px * sinTheta);
        const POINT point{Add(cx, rx), Add(cy, ry)};
        if (points != nullptr) {
            points[i] = point;
        }
        box.left = std::min(box.left, point.x);
        box.right = std::max(box.right, point.x);
        box.top = std::max(box.top, point.y);
        box.bottom = std::min(box.bottom, point.y);
    }
    if (points != nullptr) {
        points[count - 1] = points[0];
    }
    rect = box;
    if ((!topDown && rect.top < rect.bottom) || (topDown && rect.top > rect.bottom)) {
        std::swap(rect.top, rect.bottom);
    }
}

void RectangleOutline(ITransform* transform, bool rectGiven, int32_t x, int32_t y, int32_t width,
                      int32_t height, RECT& rect) {
    if (transform == nullptr) {
        return;
    }
    if (rectGiven) {
        RectToPixels(transform, rect);
        return;
    }
    const POINT anchor = AnchorToPixels(transform, x, y);
    // Width and height count as pixels here; no scale is applied to them.
    rect = {Add(anchor.x, -static_cast<int64_t>(Half(width))),
            Add(anchor.y, -static_cast<int64_t>(Half(height))), Add(anchor.x, Half(width)),
            Add(anchor.y, Half(height))};
}

void EllipseOutline(ITransform* transform, bool rectGiven, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t angle, bool alwaysPolygon, RECT& rect,
                    std::vector<POINT>& points) {
    // Nothing is converted on this path, so the points come out in the units rect already has.
    if (transform == nullptr) {
        if (rectGiven) {
            EllipsePoints(angle, rect, points);
        } else {
            points.assign(1, POINT{Mid(rect.left, rect.right), Mid(rect.top, rect.bottom)});
        }
        return;
    }
    RectangleOutline(transform, rectGiven, x, y, width, height, rect);
    if (!alwaysPolygon && IsUpright(angle)) {
        if (angle == 90 || angle == 270) {
            // Null points with a count of 0 select the plain quarter turn, and the two points
            // below then carry the turned rectangle.
            RotatedEllipse(angle, rect, true, 0, nullptr);
        }
        points.assign({POINT{rect.left, rect.top}, POINT{rect.right, rect.bottom}});
        return;
    }
    EllipsePoints(angle, rect, points);
}

void FigureOutline(ITransform* transform, bool mapUnits, int32_t x, int32_t y, double scale,
                   const RECT& box, RECT& clip, std::vector<POINT>& points, bool& useClip,
                   bool& clipInside) {
    useClip = false;
    clipInside = false;
    if (transform == nullptr) {
        if (!mapUnits) {
            points.assign(1, POINT{Mid(box.left, box.right), Mid(box.top, box.bottom)});
        }
        return;
    }
    // Decided while box and clip are both still in map units. Requiring a clip with positive
    // extents also keeps the divisions below from dividing by zero.
    useClip = scale <= kClipScale && clip.left < clip.right && clip.bottom < clip.top;
    bool large = false;
    if (useClip) {
        const int64_t clipWidth = static_cast<int64_t>(clip.right) - clip.left;
        const int64_t clipHeight = static_cast<int64_t>(clip.top) - clip.bottom;
        const int64_t boxWidth = static_cast<int64_t>(box.right) - box.left;
        const int64_t boxHeight = static_cast<int64_t>(box.top) - box.bottom;
        // Each axis is divided in whole numbers: a box of 1000 x 300 over a clip of 400 x 100
        // gives 2 * 3 = 6 and is large. A box narrower than the clip gives 0, however tall it is.
        large = (boxWidth / clipWidth) * (boxHeight / clipHeight) >= kLargeFigureFactor;
    }
    if (mapUnits) {
        ToPixels(transform, points.data(), points.size());
    } else {
        const POINT anchor = AnchorToPixels(transform, x, y);
        for (POINT& p : points) {
            p = {Add(p.x, anchor.x), Add(p.y, anchor.y)};
        }
    }
    if (useClip) {
        RectToPixels(transform, clip);
        if (large) {
            const CPointArray polygon(points.data(), static_cast<int32_t>(points.size()));
            // The containment test needs the points already in pixels and the clip without its
            // margin, so it stands between the conversion and the growing.
            clipInside = polygon.ContainsScreenRect(clip);
        }
        clip = {Add(clip.left, -kClipMargin), Add(clip.top, -kClipMargin),
                Add(clip.right, kClipMargin), Add(clip.bottom, kClipMargin)};
    }
}

void TextBoxOutline(ITransform* transform, int32_t width, int32_t x, int32_t y, int32_t height,
                    int32_t flags, double scale, int32_t storedCount, RECT& rect) {
    if (transform == nullptr) {
        rect = {x, y, x, y};
        return;
    }
    POINT anchor = AnchorToPixels(transform, x, y);
    // Here rect is input as well as output: a left offset of -20 at scale 0.5 with the anchor at x
    // = 300 gives 290. On the other path its old content is ignored.
    if (storedCount == 2) {
        rect = {Round(rect.left * scale + anchor.x), Round(rect.top * scale + anchor.y),
                Round(rect.right * scale + anchor.x), Round(rect.bottom * scale + anchor.y)};
        return;
    }
    AlignAnchor(flags, width, height, anchor);
    rect = {anchor.x, anchor.y, Add(anchor.x, width), Add(anchor.y, height)};
}

void SymbolOutline(int32_t shape, ITransform* transform, const RECT& box, double scale,
                   bool mapUnits, int32_t width, int32_t height, std::vector<POINT>& points) {
    const std::span<const Offset> offsets = ShapeOffsets(shape);
    points.clear();
    if (offsets.empty()) {
        return;
    }
    // The shape keeps the box's proportions; a box without size stays a regular shape.
    double fx = 1;
    double fy = 1;
    // The longer side sets the extent and the other axis shrinks: 40 x 20 gives fy = 0.5 and an
    // extent of 40, hence a height of 20.
    if (width > height) {
        fy = static_cast<double>(height) / width;
    } else if (height != 0) {
        fx = static_cast<double>(width) / height;
    }
    POINT centre{Mid(box.left, box.right), Mid(box.top, box.bottom)};
    const int32_t extent = std::max(width, height);
    double size = 0;
    // The tables put the apex at y = -0.5. In map units a size of -40 moves it to +20, which is up
    // there; in pixels the positive size moves it to a smaller y, up on the screen.
    if (mapUnits || transform == nullptr) {
        size = -static_cast<double>(extent); // negative: the apex points up on the map
    } else {
        ToPixels(transform, &centre, 1);
        size = Round(extent * scale);
    }
    const double across = std::abs(size);
    for (const Offset& offset : offsets) {
        points.push_back(POINT{Round(centre.x + offset.x * across * fx),
                               Round(centre.y + offset.y * size * fy)});
    }
    // Map-unit shapes are built around the unconverted centre and converted as a whole, so the
    // transform also sets their pixel size.
    if (mapUnits && transform != nullptr) {
        ToPixels(transform, points.data(), points.size());
    }
}

bool PolygonContainsPoint(const std::vector<POINT>& points, POINT p) noexcept {
    if (points.empty()) {
        return false;
    }
    const CPointArray polygon(points.data(), static_cast<int32_t>(points.size()));
    // The leading :: is needed: inside this namespace the plain name finds the function being
    // defined.
    return ::PolygonContainsPoint(polygon, p.x, p.y);
}

SIZE WordExtents(HDC dc, std::u16string_view text) {
    SIZE extents{0, 0};
    for (const std::string& word : Words(text)) {
        const SIZE size = Measure(dc, word);
        extents.cx = std::max(extents.cx, size.cx);
        extents.cy = std::max(extents.cy, size.cy);
    }
    return extents;
}

void WrapText(std::u16string_view text, std::vector<ExtBSTR>& lines, int32_t width, HDC dc,
              SIZE& size) {
    const SIZE extents = WordExtents(dc, text);
    // With the width raised to the widest word, a word standing alone on a line fits.
    width = std::max(width, static_cast<int32_t>(extents.cx));
    std::string line;
    int32_t widest = 0;
    for (const std::string& word : Words(text)) {
        // Measured without the blank between them, as the lines were always laid out.
        const SIZE measured = Measure(dc, line + word);
        // Suppose 10 pixels a character and a width of 40: "aaa" fits, "aaa" with "b" measures 40
        // and fits, then "cc" exceeds the width. "aaa b" is stored and "cc" opens the next line.
        if (measured.cx > width) {
            const bool placed = line.empty();
            if (placed) {
                line = word;
            }
            lines.emplace_back(line.c_str());
            line = placed ? std::string() : word;
        } else {
            if (!line.empty()) {
                line += ' ';
            }
            line += word;
            widest = std::max(widest, static_cast<int32_t>(measured.cx));
        }
    }
    if (!line.empty()) {
        // The loop stores a line only when a later word overflows it, so the last one is still
        // pending here.
        lines.emplace_back(line.c_str());
        widest = std::max(widest, static_cast<int32_t>(Measure(dc, line).cx));
    }
    // Lines share the height of the tallest word: 16 pixels and 3 lines give 48. The product is
    // formed in double so that it can be clamped rather than overflow.
    size = {widest, Clamp(static_cast<double>(extents.cy) * static_cast<double>(lines.size()))};
}

} // namespace meview
