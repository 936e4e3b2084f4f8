/*
 * Turns map features into label records and looks for a free place for them. CPixelLabelCollector
 * works on pixel rectangles; CMapLabelCollector builds on it and replaces measuring, placing and
 * clipping with versions in map units, where grid coordinates carry a factor of 256. Placing walks
 * m_positions in order and takes the first place the occupancy grid accepts; a missing grid counts
 * as free space. Labels that lose against a duplicate are not removed but marked in their rank
 * word, so list positions stay valid. Pixel y grows upwards, so a label rectangle has its top
 * above its bottom in value.
 */
#include "kernel/rendering/labels/PixelLabelCollector.h"

#include "kernel/rendering/GeoTools.h"
#include "kernel/rendering/configuration/RenderConfiguration.h"
#include "platform/base/Utf.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

constexpr int32_t kMaxProjectedPoints = 5000;
constexpr int32_t kTileSize = 254;
constexpr int32_t kFirstEndMargin = 60;
constexpr int32_t kLastEndMargin = 5;
// Hiding a label reuses the done flag, so the loops here that test IsDone also pass over hidden
// records.
constexpr uint32_t kHidden = LabelRecord::kDone;
constexpr int32_t kStyleLimit = 300;
constexpr int32_t kFallbackStyle = 49;

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3. The clamp comes before
// the cast because converting a double beyond the int32_t range is undefined.
int32_t RoundHalfAway(double v) {
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, -1.0e9, 1.0e9));
}

// Takes 64-bit differences so that subtracting two 32-bit coordinates cannot overflow. The halving
// is in integers: (5, 9) gives 9 + 2 = 11.
int64_t Octagonal(int64_t dx, int64_t dy) {
    const int64_t ax = dx < 0 ? -dx : dx;
    const int64_t ay = dy < 0 ? -dy : dy;
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

// The side of the rectangle a point lies beyond: bit 1 left, 2 right, 4 low, 8 high.
int Outcode(const RECT& r, POINT p) {
    // The rectangle's edges may come in either order, hence the minimum and maximum. A point
    // exactly on an edge counts as inside and sets no bit.
    const int32_t low = std::min(r.top, r.bottom);
    const int32_t high = std::max(r.top, r.bottom);
    return (p.x < std::min(r.left, r.right) ? 1 : 0) | (p.x > std::max(r.left, r.right) ? 2 : 0) |
           (p.y < low ? 4 : 0) | (p.y > high ? 8 : 0);
}

// Zero stands for no number; the empty text makes placeEnd skip that side.
std::string NumberText(int32_t number) {
    return number != 0 ? std::to_string(number) : "";
}

} // namespace

// ---- Pixel collector ------------------------------------------------------------------------

void CPixelLabelCollector::SetSection(const RECT& rect) {
    m_section = rect;
}

void CPixelLabelCollector::BeginFrame() {
    // The thinning grid covers the frame's map rectangle in the road number grid's cells for
    // the current scale (the configured cell sizes, in label mode 1 the stable ones).
    const StreetGridConfiguration& cells = m_configuration.StreetGrid();
    m_roadNumbers.Setup(m_configuration.GetMapRect(), this, 0, 1.0, cells.GetCellWidth(),
                        cells.GetCellHeight());
    m_added = 0;
    m_addedAt = 0;
    CLabelCollector::BeginFrame();
}

void CPixelLabelCollector::AddSymbolLabel(std::string_view text, POINT position, int32_t font,
                                          uint32_t colour, int32_t priority, int32_t style) {
    // Nothing tells the caller that a label was dropped, whether for a quick pass, a position
    // outside the view margin or a text that does not convert.
    if (m_configuration.GetQuickPass() || !InPixelRect(position, kSymbolViewMargin)) {
        return;
    }
    LabelRecord r;
    if (!platform::base::TryUtf8ToUtf16(text, r.text)) {
        return;
    }
    r.labelKind = lclSymbolText;
    r.position = position;
    r.pixelAnchor[0] = r.pixelAnchor[1] = position;
    r.fontIndex = font;
    r.textColour = colour;
    // The list sorts by this word ascending, so a smaller priority comes out earlier; priority 550
    // is stored as 3550.
    r.rankWord = static_cast<uint32_t>(priority + 3000);
    // Thousands are stripped and what exceeds the limit becomes the fallback: 1100 gives 100, 301
    // gives 49.
    const int32_t s = style % 1000;
    r.styleIndex = s <= kStyleLimit ? s : kFallbackStyle;
    Add(r);
}

int64_t CPixelLabelCollector::SegmentLength(POINT /*mapFirst*/, POINT /*mapLast*/, POINT pixelFirst,
                                            POINT pixelLast) const {
    // A scale that is zero or negative counts as 1, which keeps the division defined.
    const double scale = m_configuration.GetScale() > 0 ? m_configuration.GetScale() : 1;
    return static_cast<int64_t>(
        Octagonal(int64_t{pixelLast.x} - pixelFirst.x, int64_t{pixelLast.y} - pixelFirst.y) /
        scale);
}

void CPixelLabelCollector::AddHouseNumbers(const LineRecord& segment, int32_t first, int32_t last,
                                           int32_t shift) {
    const auto count = static_cast<int32_t>(segment.points.size());
    // At least two points are needed, since both ends take their direction from a neighbour. The
    // shift limits keep the later left shifts within a defined range.
    if (m_configuration.GetQuickPass() || first < 0 || last >= count || last - first < 1 ||
        shift < 0 || shift > 16) {
        return;
    }
    const double distance =
        RoundHalfAway(m_configuration.GetCurrentStreetWidth(segment.widthType) +
                      static_cast<double>(m_configuration.GetCurrentHouseNumberDistance()));
    const std::string firstLeft = NumberText(segment.firstLeft);
    const std::string firstRight = NumberText(segment.firstRight);
    // A last number equal to the first is blanked, so a segment running from 5 to 5 on one side
    // shows the 5 once.
    const std::string lastLeft =
        segment.lastLeft != segment.firstLeft ? NumberText(segment.lastLeft) : "";
    const std::string lastRight =
        segment.lastRight != segment.firstRight ? NumberText(segment.lastRight) : "";
    auto usable = [&](int32_t i) {
        const POINT p = segment.points[static_cast<size_t>(i)];
        return p.x != 0 && p.x != kTileSize && p.y != 0 && p.y != kTileSize;
    };
    // Tile-local points become map coordinates: tileX 2, x 10 and shift 3 give (2 * 254 + 10) << 3
    // = 4144. The sum and shift run in 64 bits and are narrowed at the end.
    auto map = [&](int32_t i) {
        const POINT p = segment.points[static_cast<size_t>(i)];
        const int64_t x = (int64_t{segment.tileX} * kTileSize + p.x) << shift;
        const int64_t y = (int64_t{segment.tileY} * kTileSize + p.y) << shift;
        return POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
    };
    auto pixel = [&](int32_t i) { return ToPixels(map(i)); };
    const POINT p0 = pixel(first);
    // The neighbour of each end gives the direction into the segment. With just two points, p1
    // equals q0 and q1 equals p0.
    const POINT p1 = pixel(first + 1);
    const POINT q0 = pixel(last);
    const POINT q1 = pixel(last - 1);
    // Both pairs are handed over because the pixel version of SegmentLength measures the pixel
    // pair and the map version the map pair.
    const bool shortSegment = SegmentLength(map(first), map(last), p0, q0) < kShortSegment;
    const bool firstUsable = usable(first);
    const bool lastUsable = usable(last);
    const int32_t font = m_configuration.GetHouseNumberFont();
    const uint32_t colour = m_configuration.GetHouseNumberColor();

    // Places the two numbers beside one end. The "left" numbers are the map data's first
    // range (its A side), which lies right of the direction from the end towards its
    // neighbour: pixel y grows upwards here, so they go at +(v.y / 2, -v.x / 2).
    auto placeEnd = [&](POINT end, POINT neighbour, const std::string& left,
                        const std::string& right) {
        const double ux = double(neighbour.x) - end.x;
        const double uy = double(neighbour.y) - end.y;
        const double norm = std::sqrt(ux * ux + uy * uy);
        if (norm == 0) {
            return; // the neighbour lies on the same pixel: no direction to place along
        }
        // (vx, vy) points to the neighbour with length distance. For a neighbour at (+30, +40) and
        // distance 10 the norm is 50 and v is (6, 8). On a long segment the base moves by 1.2 v,
        // truncated to (7, 9); the left number then lands at (+11, +6) from the end and the right
        // one at (+3, +12).
        const auto vx = static_cast<int64_t>(ux * distance / norm);
        const auto vy = static_cast<int64_t>(uy * distance / norm);
        int64_t ax = end.x;
        int64_t ay = end.y;
        // A short segment carries numbers for one end only, so they move halfway to the neighbour
        // instead of staying close to the end.
        if (shortSegment) {
            ax += static_cast<int64_t>(ux) / 2;
            ay += static_cast<int64_t>(uy) / 2;
        } else {
            ax += static_cast<int64_t>(1.2 * static_cast<double>(vx));
            ay += static_cast<int64_t>(1.2 * static_cast<double>(vy));
        }
        auto at = [](int64_t x, int64_t y) {
            return POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        };
        if (!left.empty()) {
            AddSymbolLabel(left, at(ax + vy / 2, ay - vx / 2), font, colour, kHouseNumberPriority,
                           0);
        }
        if (!right.empty()) {
            AddSymbolLabel(right, at(ax - vy / 2, ay + vx / 2), font, colour, kHouseNumberPriority,
                           0);
        }
    };
    // The last end repeats no number the first end shows. When the first end shows nothing
    // (its point lies on a tile border), the last end shows the side's first number where
    // the last one is the same or missing, so the segment keeps its numbers.
    const std::string& endLeft = firstUsable || !lastLeft.empty() ? lastLeft : firstLeft;
    const std::string& endRight = firstUsable || !lastRight.empty() ? lastRight : firstRight;
    // The last end gets its turn here only when the first lies on a tile border, so the two pairs
    // cannot crowd each other.
    if (shortSegment) {
        if (firstUsable) {
            placeEnd(p0, p1, firstLeft, firstRight);
        } else if (lastUsable) {
            placeEnd(q0, q1, endRight, endLeft);
        }
        return;
    }
    if (firstUsable) {
        placeEnd(p0, p1, firstLeft, firstRight);
    }
    if (lastUsable) {
        // Seen from the last end the sides swap.
        placeEnd(q0, q1, endRight, endLeft);
    }
}

LabelExtent CPixelLabelCollector::Measure(LabelRecord& record) const {
    LabelExtent size;
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        // The font has to be selected before measuring, so that the size belongs to this record's
        // font and style. Without an engine the extent keeps its initial value.
        ge->SelectFont(record.fontIndex, record.styleIndex);
        ge->MeasureLabel(&record, &size.width, &size.height);
    }
    return size;
}

bool CPixelLabelCollector::PlaceLabel(LabelRecord& record, int32_t /*size*/, int32_t /*kind*/,
                                      int32_t margin, int32_t extraMargin, bool testOnly) {
    const LabelExtent size = Measure(record);
    // Centres the rectangle on the position: a 40 by 10 label at (100, 100) spans x 80 to 120 with
    // top 105 and bottom 95.
    const int32_t left = record.position.x - size.width / 2;
    const int32_t top = record.position.y + size.height / 2;
    const RECT r{left, top, left + size.width, top - size.height};
    return m_grid == nullptr || m_grid->OccupyRect(r, margin, extraMargin, testOnly, false);
}

bool CPixelLabelCollector::PlaceSymbol(LabelRecord& record, LabelExtent size) {
    // The order of m_positions is the order of preference: the first free rectangle is occupied
    // and the rest are not tried.
    for (const int32_t position : m_positions) {
        const RECT r = LabelRectAt(record, position, size);
        if (m_grid == nullptr ||
            m_grid->OccupyRect(r, m_configuration.GetTownAdditionalSpace(),
                               m_configuration.GetTownCheckSpace(), false, false)) {
            return true;
        }
    }
    return false;
}

LabelExtent CPixelLabelCollector::BlockSize(const LabelRecord& record) const {
    LabelExtent size;
    for (size_t i = 0; i < record.parts.size(); ++i) {
        size.width = std::max(size.width, record.parts[i].size.width);
        // Parts are stacked with 2 pixels between neighbours: heights 10 and 12 give 24. The width
        // is that of the widest part.
        size.height += record.parts[i].size.height + (i > 0 ? 2 : 0);
    }
    return size;
}

bool CPixelLabelCollector::PlaceTextBlock(LabelRecord& record) {
    const LabelExtent block = BlockSize(record);
    const int64_t w = block.width;
    const int64_t e = block.height;
    const int64_t x = record.position.x;
    const int64_t y = record.position.y;
    const int64_t hs = m_halfSymbol;
    for (const int32_t position : m_positions) {
        // Laid out before the test, so on success the parts already stand at the accepted
        // position. After a failure they are left at the last position tried.
        LayOutBlock(record, position);
        if (m_configuration.GetTownTextAlways()) {
            return true; // the first position without a test
        }
        // Starts from a block centred on the position. Each case below overrides one axis and
        // leaves the other centred; above adds the block height as well, because top is the upper
        // edge and the lower one has to clear the symbol.
        int64_t left = x - (w >> 1);
        int64_t top = y + (e >> 1);
        switch (position) {
        case plcRight:
            left = x + kHorizontalSpacing + hs;
            break;
        case plcAbove:
            top = y + kVerticalSpacing + hs + e;
            break;
        case plcLeft:
            left = x - kHorizontalSpacing - hs - w;
            break;
        case plcBelow:
            top = y - kVerticalSpacing - hs;
            break;
        default:
            break;
        }
        const RECT r{static_cast<int32_t>(left), static_cast<int32_t>(top),
                     static_cast<int32_t>(left + w), static_cast<int32_t>(top - e)};
        if (m_grid == nullptr ||
            m_grid->OccupyRect(r, m_configuration.GetTownAdditionalSpace(),
                               m_configuration.GetTownCheckSpace(), false, false)) {
            return true;
        }
    }
    return false;
}

// Works on the projected points. Centred, the anchor is the middle of their bounding box and size
// is the whole box. Otherwise the box is first clipped to the view, so that the name of a partly
// visible area sits in its visible part, and the result tells whether that middle lies inside the
// outline. In both cases the anchor is handed back in map units.
bool CPixelLabelCollector::AnchorOfLine(const POINT* points, int32_t count, bool centred,
                                        POINT& anchor, LabelExtent& size) {
    if (points == nullptr || count <= 0) {
        return false;
    }
    // Points past the limit are ignored, which bounds the buffer and the loops; a longer outline
    // is closed from its last kept point to the first.
    const int32_t n = std::min(count, kMaxProjectedPoints);
    std::vector<POINT> pixels(static_cast<size_t>(n));
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->TransformPoints(points, pixels.data(), n);
    }
    int64_t minX = pixels[0].x;
    int64_t maxX = minX;
    int64_t minY = pixels[0].y;
    int64_t maxY = minY;
    for (const POINT& p : pixels) {
        minX = std::min<int64_t>(minX, p.x);
        maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxY = std::max<int64_t>(maxY, p.y);
    }
    bool result = true;
    POINT a{};
    if (centred) {
        a = {RoundHalfAway((minX + maxX) / 2.0), RoundHalfAway((minY + maxY) / 2.0)};
        size = {static_cast<int32_t>(maxX - minX), static_cast<int32_t>(maxY - minY)};
    } else {
        const RECT& view = m_configuration.GetPixelRect();
        const int64_t cl = std::max<int64_t>(minX, std::min(view.left, view.right));
        const int64_t cr = std::min<int64_t>(maxX, std::max(view.left, view.right));
        const int64_t cb = std::max<int64_t>(minY, std::min(view.top, view.bottom));
        const int64_t ct = std::min<int64_t>(maxY, std::max(view.top, view.bottom));
        a = {RoundHalfAway((cl + cr) / 2.0), RoundHalfAway((cb + ct) / 2.0)};
        // Even-odd test of the clipped box's centre against the projected points.
        bool inside = false;
        for (int32_t i = 0, j = n - 1; i < n; j = i++) {
            const POINT p = pixels[static_cast<size_t>(i)];
            const POINT q = pixels[static_cast<size_t>(j)];
            // Points level with the anchor count as below it, so a ray through a vertex is not
            // counted twice. Horizontal edges are skipped too, which keeps the divisor below from
            // being zero.
            if ((p.y <= a.y) == (q.y <= a.y)) {
                continue;
            }
            const int64_t x =
                p.x + (int64_t{a.y} - p.y) * (int64_t{q.x} - p.x) / (int64_t{q.y} - p.y);
            if (x > a.x) {
                inside = !inside;
            }
        }
        result = inside;
        // Holds the larger distance from the anchor to either side of the unclipped box: a box
        // from 0 to 100 with the anchor at 30 gives 70.
        size = {static_cast<int32_t>(std::max(a.x - minX, maxX - a.x)),
                static_cast<int32_t>(std::max(a.y - minY, maxY - a.y))};
    }
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->InverseTransformPoints(&a, &anchor, 1);
    }
    return result;
}

// Narrows the two flags in place and returns whether one is left. The first end has the wide
// margin of 60, the last the narrow one of 5. With both requested, a point within the wide margin
// keeps both, since the last is then not judged on its own.
bool CPixelLabelCollector::FilterHouseNumberEnds(bool& first, bool& last, POINT point) {
    if (first && !InMapRect(point, kFirstEndMargin)) {
        first = false;
    }
    if (last && !InMapRect(point, kLastEndMargin)) {
        if (first) {
            return true;
        }
        last = false;
    }
    return first || last;
}

void CPixelLabelCollector::CleanUp() {
    ThinStreetNames(6);
}

// Sorting brings equal texts together with the preferred candidate in front; the walk then keeps
// the first one of a text that fits and hides those after it.
void CPixelLabelCollector::ResolveAreaNames() {
    std::vector<LabelRecord*> names;
    for (int32_t i = m_first; i <= m_last && i >= 0; ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.labelKind == lclAreaName && !r.IsDone() && !r.text.empty()) {
            // These pointers refer to records held by the list, so nothing may be added to it
            // while names is in use.
            names.push_back(&r);
        }
    }
    const RECT& view = m_configuration.GetPixelRect();
    const int64_t cx = std::min(view.left, view.right) + int64_t{m_configuration.GetHalfWidth()};
    const int64_t cy = std::min(view.top, view.bottom) + int64_t{m_configuration.GetHalfHeight()};
    auto distance = [&](const LabelRecord* r) {
        return std::llabs(r->position.x - cx) + std::llabs(r->position.y - cy);
    };
    std::stable_sort(names.begin(), names.end(), [&](const LabelRecord* a, const LabelRecord* b) {
        if (a->text != b->text) {
            return a->text < b->text;
        }
        // Within one text, names without a reference come first. Those with one follow by order[0]
        // and then order[1], both descending, and the distance to the view centre settles what
        // remains.
        if ((a->reference == 0) != (b->reference == 0)) {
            return a->reference == 0;
        }
        if (a->reference != 0) {
            if (a->order[0] != b->order[0]) {
                return a->order[0] > b->order[0];
            }
            if (a->order[1] != b->order[1]) {
                return a->order[1] > b->order[1];
            }
        }
        return distance(a) < distance(b);
    });
    const bool visible = m_configuration.GetShowStreetName();
    const std::u16string* lastPlaced = nullptr;
    for (LabelRecord* r : names) {
        // Comparing with the last placed text is enough because equal texts are adjacent. A label
        // that did not fit leaves lastPlaced alone, so the next one of the same text still gets
        // its chance.
        if (!visible || (lastPlaced != nullptr && *lastPlaced == r->text)) {
            r->rankWord |= kHidden;
            continue;
        }
        // A test only: the band's placement occupies the place of the label that stays.
        if (PlaceLabel(*r, 0, 0, 0, 0, true)) {
            lastPlaced = &r->text;
            // Keeps the outcome of the test with the record, beside a flag that tells it from a
            // record that was not accepted here.
            r->placementTested = true;
            r->placementResult = true;
        }
    }
}

bool CPixelLabelCollector::ClipSegment(POINT& a, POINT& b) {
    const RECT& view = m_configuration.GetPixelRect();
    const int ca = Outcode(view, a);
    const int cb = Outcode(view, b);
    // No bit in either code means both ends are inside and nothing needs cutting. A shared bit
    // means both lie beyond the same side, so the segment cannot touch the view. The remaining
    // cases need the real clipping.
    if ((ca | cb) == 0) {
        return true;
    }
    if ((ca & cb) != 0) {
        return false;
    }
    std::vector<geotools::IntPoint> out;
    geotools::ClipSegmentToRect({view.left, view.top, view.right, view.bottom}, {a.x, a.y},
                                {b.x, b.y}, out);
    // Anything but two points means no visible piece; a and b are then left as they came.
    if (out.size() != 2) {
        return false;
    }
    a = {out[0].x, out[0].y};
    b = {out[1].x, out[1].y};
    return true;
}

// The order is the preference: right of the symbol first, then above, left and below.
std::vector<int32_t> CPixelLabelCollector::GetPlacementPositions() const {
    return {plcRight, plcAbove, plcLeft, plcBelow};
}

// ---- Map collector --------------------------------------------------------------------------

bool CMapLabelCollector::AddTextLabel(const POINT* points, int32_t count, bool centred,
                                      std::string_view text, const LabelStyle& style,
                                      int32_t priority, int32_t labelClass, int32_t key) {
    // Adds an area or line text unless its extent is too small for the current filter. The return
    // value tells whether a record was really added.
    if (m_configuration.GetQuickPass()) {
        return false;
    }
    POINT anchor{};
    LabelExtent size;
    // The map collector's anchor is the base's, in map units, not the pixel collector's.
    // NOLINTNEXTLINE(bugprone-parent-virtual-call): the base behaviour is the one wanted here
    if (!CLabelCollector::AnchorOfLine(points, count, centred, anchor, size) && !centred) {
        return false;
    }
    double ratio = 0;
    if (!centred) {
        const auto cell = static_cast<uint32_t>(m_configuration.GetAreaCellSizeSquared());
        // Compares the extent with the level's cell size: 200 by 50 over a cell of 2500 gives 4,
        // which passes only a filter value below 4. With no cell size the plain product is kept as
        // the ratio.
        ratio = double(size.width) * double(size.height);
        // Before a level has given a cell size there is nothing to measure against: no filter.
        if (cell != 0) {
            ratio /= cell;
            if (ratio <= m_configuration.GetCurrentFilterTextArea()) {
                return false;
            }
        }
    }
    const int32_t before = m_labels.Count();
    AddTextLabelAt(text, anchor, size, style, priority, labelClass, key);
    // The count shows whether AddTextLabelAt took the label. The old count is then the adding
    // index of the new record, and its weight later decides between duplicates in
    // ResolveAreaNames; a centred label gets 0.
    if (m_labels.Count() > before) {
        m_labels.At(before).weight = ratio;
    }
    return m_labels.Count() > before;
}

void CMapLabelCollector::AddSymbolLabel(std::string_view text, POINT position, int32_t font,
                                        uint32_t colour, int32_t priority, int32_t style) {
    CPixelLabelCollector::AddSymbolLabel(text, position, font, colour, priority, style);
}

// Returns the centre of the label box in 1/256 map units. Right and left move along the stored
// view axis, above and below at right angles to it, so the label follows a rotated map: with the
// axis (0, 100), right is +y and above is -x.
FixedPoint CMapLabelCollector::MapPosition(const LabelRecord& record, int32_t position,
                                           LabelExtent size) const {
    const int64_t x = int64_t{record.mapAnchor[0].x} * 256;
    const int64_t y = int64_t{record.mapAnchor[0].y} * 256;
    if (position == plcCentre || m_grid == nullptr) {
        return {x, y};
    }
    const FixedPoint axis = m_grid->StoredViewAxis();
    int64_t d = 0;
    if (position == plcRight || position == plcLeft) {
        // The offset goes from the symbol's centre to the label's centre, hence half the label is
        // added to half the symbol and the spacing. It is summed in pixels and then converted to
        // map units.
        d = m_grid->ToMapUnits(m_halfSymbol + kHorizontalSpacing + size.width / 2);
    } else {
        d = m_grid->ToMapUnits(m_halfSymbol + kVerticalSpacing + size.height / 2);
    }
    if (position == plcLeft || position == plcBelow) {
        d = -d;
    }
    // Dividing by the axis length makes the step d units long whatever the length of the axis. An
    // axis of length zero gives no direction, so the anchor itself is returned.
    const auto n = static_cast<int64_t>(
        std::sqrt(double(axis.x) * double(axis.x) + double(axis.y) * double(axis.y)));
    if (n == 0) {
        return {x, y};
    }
    if (position == plcRight || position == plcLeft) {
        return {x + axis.x * d / n, y + axis.y * d / n};
    }
    return {x - axis.y * d / n, y + axis.x * d / n};
}

bool CMapLabelCollector::PlaceBox(LabelRecord& record, LabelExtent size) {
    if (m_grid == nullptr) {
        return true;
    }
    for (const int32_t position : m_positions) {
        const FixedPoint centre = MapPosition(record, position, size);
        if (m_grid->OccupyOrientedBox(
                centre, m_grid->StoredViewAxis(), m_grid->ToMapUnits(size.width / 2),
                m_grid->ToMapUnits(size.height / 2), m_configuration.GetTownAdditionalSpace(),
                m_configuration.GetTownCheckSpace(), false, false)) {
            // From here on the position holds map units, with the factor of 256 taken out again,
            // and not pixels. It is written only for the place that was accepted.
            record.position = {static_cast<int32_t>(centre.x / 256),
                               static_cast<int32_t>(centre.y / 256)};
            return true;
        }
    }
    return false;
}

bool CMapLabelCollector::PlaceLabel(LabelRecord& record, int32_t size, int32_t /*kind*/,
                                    int32_t /*margin*/, int32_t /*extraMargin*/,
                                    bool /*testOnly*/) {
    if (m_grid == nullptr) {
        return true;
    }
    // The grid receives the number of UTF-16 units and the size rather than a measured rectangle,
    // so no font is needed here.
    const auto length = static_cast<int32_t>(record.text.size());
    if (record.labelKind == lclSymbolText) {
        // A symbol text (a house number) keeps its pixel position for drawing; its place on
        // the map grid is the map point under that pixel.
        POINT map = record.position;
        if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
            ge->InverseTransformPoints(&record.position, &map, 1);
        }
        const FixedPoint at{int64_t{map.x} * 256, int64_t{map.y} * 256};
        return m_grid->OccupySymbolAt(at, length, size);
    }
    return m_grid->OccupySymbolAt(
        {int64_t{record.mapAnchor[0].x} * 256, int64_t{record.mapAnchor[0].y} * 256}, length, size);
}

bool CMapLabelCollector::PlaceSymbol(LabelRecord& record, LabelExtent size) {
    return PlaceBox(record, size);
}

bool CMapLabelCollector::PlaceTextBlock(LabelRecord& record) {
    const LabelExtent block = BlockSize(record);
    // The parts are laid out once, for the first position. That agrees with GetPlacementPositions,
    // which offers a single one here; with more, PlaceBox could accept a position the parts were
    // not laid out for.
    if (!m_positions.empty()) {
        LayOutBlock(record, m_positions.front());
    }
    if (m_configuration.GetTownTextAlways()) {
        return true;
    }
    return PlaceBox(record, block);
}

void CMapLabelCollector::CleanUp() {
    ThinStreetNames(4);
}

// Compares the names that carry a reference pair by pair and leaves one for each text and key.
// Unlike the pixel version it does no placement test: the weight set in AddTextLabel decides.
// Weights 5, 9 and 9 hide the first against the second, then the third against the second.
void CMapLabelCollector::ResolveAreaNames() {
    std::vector<LabelRecord*> names;
    for (int32_t i = m_first; i <= m_last && i >= 0; ++i) {
        LabelRecord& r = m_labels.Get(i);
        if (r.labelKind == lclAreaName && !r.IsDone() && r.reference != 0) {
            names.push_back(&r);
        }
    }
    for (size_t i = 0; i < names.size(); ++i) {
        for (size_t j = i + 1; j < names.size(); ++j) {
            LabelRecord& a = *names[i];
            LabelRecord& b = *names[j];
            // Tested anew for each pair, because an earlier pair may have hidden either record; a
            // hidden one must not knock out another.
            if (a.IsDone() || b.IsDone() || a.text != b.text || a.key != b.key) {
                continue;
            }
            // The smaller weight is hidden; of equal weights the second.
            (a.weight > b.weight || a.weight == b.weight ? b : a).rankWord |= kHidden;
        }
    }
}

int64_t CMapLabelCollector::SegmentLength(POINT mapFirst, POINT mapLast, POINT /*pixelFirst*/,
                                          POINT /*pixelLast*/) const {
    const double scale = m_configuration.GetScale() > 0 ? m_configuration.GetScale() : 1;
    return static_cast<int64_t>(
        Octagonal(int64_t{mapLast.x} - mapFirst.x, int64_t{mapLast.y} - mapFirst.y) / scale);
}

int32_t CMapLabelCollector::FontHeight(int32_t fontIndex) const {
    CFontMapper* mapper = m_configuration.GetFontMapper();
    FontRecord* font = nullptr;
    if (mapper == nullptr) {
        return 0;
    }
    mapper->GetFont(fontIndex, 0, &font);
    // The sign of the stored size is dropped, so a negative size counts by its magnitude. No
    // mapper or no font gives 0, which widens nothing in the view rectangles below.
    return font != nullptr ? std::abs(int32_t{font->size}) : 0;
}

namespace {

// Sorts the edges while widening, so the result has left and top as the smaller values: left 0,
// top 100, right 200, bottom 0 widened by 40 and 10 gives -40, -10, 240, 110. Sums run in 64 bits
// and are clamped, so an extreme edge sticks at the limit instead of wrapping.
RECT Widened(const RECT& r, int64_t dx, int64_t dy) {
    const auto clamp = [](int64_t v) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    };
    return {clamp(int64_t{std::min(r.left, r.right)} - dx),
            clamp(int64_t{std::min(r.top, r.bottom)} - dy),
            clamp(int64_t{std::max(r.left, r.right)} + dx),
            clamp(int64_t{std::max(r.top, r.bottom)} + dy)};
}

} // namespace

// The pixel view enlarged so that a town just outside it can still show the part of its name that
// reaches in. The largest font over the town classes sets the amount: a height of 12 widens by 48
// at the sides and 12 above and below.
RECT CMapLabelCollector::TownViewRect() const {
    const RECT& view = m_configuration.GetPixelRect();
    const TownConfiguration& town = m_configuration.Town();
    if (!town.GetNamesVisible()) {
        return view;
    }
    const int region = town.RegionOfScale(m_configuration.GetScale());
    int64_t f = 0;
    for (int k = 0; k < TownConfiguration::kClasses; ++k) {
        f = std::max<int64_t>(f, FontHeight(town.GetFont(k, region)));
    }
    return Widened(view, 4 * f, f);
}

RECT CMapLabelCollector::StreetViewRect() const {
    const RECT& view = m_configuration.GetPixelRect();
    bool named = false;
    int64_t f = 0;
    for (int i = 0; i < CRenderConfiguration::kNameTypes; ++i) {
        named = named || m_configuration.IsStreetNameVisible(i);
        // The largest font is taken over the name types whether visible or not; visibility only
        // decides if the view is widened at all.
        f = std::max<int64_t>(f, FontHeight(m_configuration.GetCurrentStreetFont(i)));
    }
    if (!m_configuration.GetShowStreetName() || !named) {
        return view;
    }
    const StreetGridConfiguration& grid = m_configuration.StreetGrid();
    // At least one grid cell is added on each side: font height 12 with cells of 40 by 40 gives 48
    // across, from the font, and 40 up and down, from the cell.
    return Widened(view, std::max<int64_t>(4 * f, grid.GetCellWidth()),
                   std::max<int64_t>(2 * f, grid.GetCellHeight()));
}

// A pure rejection test: a and b are left uncut. A segment that passes a corner outside the view
// can still be accepted, since its ends lie beyond different sides.
bool CMapLabelCollector::ClipSegment(POINT& a, POINT& b) {
    const RECT& view = m_configuration.GetPixelRect();
    return (Outcode(view, a) & Outcode(view, b)) == 0;
}

std::vector<int32_t> CMapLabelCollector::GetPlacementPositions() const {
    return {plcRight};
}
