#pragma once
// The outlines the view paints and the nearest search measures, computed from an object's
// stored geometry (anchor, bounding box, size, rotation, point list) and the map view's
// transform, and the layout of object texts in lines of a given width.
//
// Points and rectangles are integers. Map units grow upward (a map rectangle has top >=
// bottom), pixels downward (top <= bottom). The transform may be null; every conversion is
// ITransform::Trans from cfMERCATOR to cfPIXEL in place, and its result code is not examined
// (a transform that refuses leaves the points as they were). A computed coordinate is rounded
// half away from zero and kept inside the 32-bit range; halving an integer truncates toward
// zero.
//
// Point lists are vectors owned by the caller; an operation replaces their content. Their
// lengths: 1, 2, 3 to 10, or 361 points.
//
// Threads: the functions keep no state; the device context and transform are the caller's.

#include "interfaces/map/MapInterfaces.h"
#include "interfaces/mapeditor/MapEditorTypes.h"
#include "platform/base/Rect.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <string_view>
#include <vector>

class ExtBSTR;

namespace meview {

// The points of a full ellipse: 360 one degree apart and the first again.
inline constexpr int32_t kEllipsePoints = 361;

// Moves point so that a box of width x height is aligned to it by the oaH* and oaV* flags:
// oaHCENTER before oaHRIGHT, oaVCENTER before oaVBOTTOM.
void AlignAnchor(int32_t flags, int32_t width, int32_t height, POINT& point) noexcept;

// Fills count points (the last one repeating the first) on the ellipse inscribed in rect,
// rotated by angle degrees, and replaces rect by their bounding box: top above bottom in map
// orientation, the other way round with topDown. Without points and with an angle of 90 or
// 270 the rectangle is only turned about its centre. A count below 2 changes nothing.
void RotatedEllipse(int32_t angle, RECT& rect, bool topDown, int32_t count, POINT* points) noexcept;

// The pixel rectangle of a rectangle: the two corners of rect (map units) when rectGiven,
// else a width x height box centred on the anchor. Without a transform rect is unchanged.
void RectangleOutline(ITransform* transform, bool rectGiven, int32_t x, int32_t y, int32_t width,
                      int32_t height, RECT& rect);

// The outline of an ellipse: two corners of its pixel rectangle for an upright ellipse
// (0, 90, 180, 270 degrees, unless alwaysPolygon), else 361 points. Without a transform: 361
// points of rect when rectGiven, else its centre. rect receives the pixel rectangle.
void EllipseOutline(ITransform* transform, bool rectGiven, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t angle, bool alwaysPolygon, RECT& rect,
                    std::vector<POINT>& points);

// The pixel points of a line, polyline or polygon: points in map units when mapUnits, else
// pixel offsets from the anchor. At a scale up to 0.5 and with a proper map clip rectangle,
// useClip is set, clip becomes its pixel rectangle grown by 10 pixels, and for a figure at
// least five times the clip's area clipInside tells whether the polygon holds the whole
// clip. Without a transform: pixel offsets give the one centre point of box.
void FigureOutline(ITransform* transform, bool mapUnits, int32_t x, int32_t y, double scale,
                   const RECT& box, RECT& clip, std::vector<POINT>& points, bool& useClip,
                   bool& clipInside);

// The pixel rectangle of a text box: with a stored point count of 2, rect holds offsets from
// the anchor that are scaled; otherwise a width x height box aligned to the anchor by flags.
// Without a transform the anchor point repeated.
void TextBoxOutline(ITransform* transform, int32_t width, int32_t x, int32_t y, int32_t height,
                    int32_t flags, double scale, int32_t storedCount, RECT& rect);

// The outline of a symbol shape (1 triangle, 2 diamond, 3 pentagon, 4 hexagon, 5 star; 3 to
// 10 points) of width x height around the centre of box, pointing up on the map. Another
// shape gives no points.
void SymbolOutline(int32_t shape, ITransform* transform, const RECT& box, double scale,
                   bool mapUnits, int32_t width, int32_t height, std::vector<POINT>& points);

// Whether the polygon of the points contains p; an empty list contains nothing.
bool PolygonContainsPoint(const std::vector<POINT>& points, POINT p) noexcept;

// The widest and the tallest of the text's words (split at runs of blanks), in pixels of the
// device context; 0 x 0 without words.
SIZE WordExtents(HDC dc, std::u16string_view text);

// Breaks the text into lines no wider than width (raised to the widest word) and appends them
// to lines; size receives the widest line and the height of every line in lines, those
// already present included.
void WrapText(std::u16string_view text, std::vector<ExtBSTR>& lines, int32_t width, HDC dc,
              SIZE& size);

} // namespace meview
