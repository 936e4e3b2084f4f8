/*
 * Keeps a grid of counters over the view to tell whether the place for a label or symbol is
 * already taken. Shapes are drawn through a raster core whose pixels are the counters, with a
 * callback that counts up instead of colouring; a counter found above 0 means a collision. The
 * shape methods turn positions into cell numbers, and Mark draws the shape and, where asked, draws
 * it again to take the counts back. One grid has its cells in screen pixels, the other in 1/256
 * map units. Attach has to come first, because it sets the configuration, the origin and the cells
 * that the shape methods work with.
 */
#include "kernel/rendering/labels/CoverGrid.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Raised by the marking callback when it counts a cell that was already taken; process-wide
// like the span callback, and used only under the render lock.
std::atomic<bool> g_collision{false};

// Looks at the counter before raising it, so only earlier marks count as a collision. This relies
// on one drawing reaching a cell just once; otherwise a shape would collide with itself.
int MarkRun(int32_t /*x*/, int32_t /*y*/, uint32_t /*colour*/, uint32_t* pixels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (pixels[i] != 0) {
            g_collision.store(true, std::memory_order_relaxed);
        }
        ++pixels[i];
    }
    return 0;
}

// The exact reverse of MarkRun. It has to be given the same cells that were marked, since an
// unsigned counter lowered below 0 would wrap to a huge value and look taken.
int UnmarkRun(int32_t /*x*/, int32_t /*y*/, uint32_t /*colour*/, uint32_t* pixels, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        --pixels[i];
    }
    return 0;
}

__extension__ using Int128 = __int128;

int64_t Clamp64(Int128 v) {
    return static_cast<int64_t>(std::clamp<Int128>(v, std::numeric_limits<int64_t>::min(),
                                                   std::numeric_limits<int64_t>::max()));
}

int32_t ClampToInt32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Half the range leaves room for one addition: two values held to 1073741823 add up to 2147483646,
// which still fits, so a core that adds a size to a position does not overflow.
int32_t Clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min() / 2,
                                                    std::numeric_limits<int32_t>::max() / 2));
}

// The limit is applied before the cast, because converting a double outside the int32_t range is
// undefined. -2.5 becomes ceil(-3.0) = -3, and 2.5 becomes 3.
int32_t RoundHalfAway(double v) {
    const double r = v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
    return static_cast<int32_t>(std::clamp(r, -1.0e9, 1.0e9));
}

RECT Normalised(const RECT& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// At least 1, so that a thin shape still marks cells, and at most 4096, which fits the core's
// 16-bit pen width.
uint16_t PenCells(int64_t cells) {
    return static_cast<uint16_t>(std::clamp<int64_t>(cells, 1, 4096));
}

// The octagonal length approximation max + min / 2.
int64_t Octagonal(int64_t dx, int64_t dy) {
    // For 3 and 4 this gives 4 + 1 = 5; for 1000 and 1000 it gives 1500, where the true length is
    // about 1414. It needs no square root.
    const int64_t ax = dx < 0 ? -dx : dx;
    const int64_t ay = dy < 0 ? -dy : dy;
    return std::max(ax, ay) + std::min(ax, ay) / 2;
}

} // namespace

// ---- Base ---------------------------------------------------------------------------------

CCoverGrid::CCoverGrid() = default;

CCoverGrid::~CCoverGrid() {
    ReleaseCells();
}

// The base has no cells, so its answers are refusals. A derived grid overrides the shapes it can
// place, and a shape it leaves out is reported as having no room.
bool CCoverGrid::Attach(const RECT& /*view*/, CRenderConfiguration& /*configuration*/) {
    return false;
}
bool CCoverGrid::OccupyRect(const RECT&, int32_t, int32_t, bool, bool) {
    return false;
}
bool CCoverGrid::OccupyText(int32_t, int32_t, int32_t, double, int8_t, int32_t, bool, int32_t,
                            int32_t) {
    return false;
}
bool CCoverGrid::OccupyTextBetween(POINT, POINT, int32_t, int32_t, bool, bool, int32_t) {
    return false;
}
bool CCoverGrid::OccupyTextAtMapPoint(POINT, int32_t, int32_t) {
    return false;
}
bool CCoverGrid::OccupySymbol(POINT, int32_t, int32_t, int32_t, int32_t, bool, bool) {
    return false;
}
bool CCoverGrid::OccupyAlignedBox(FixedPoint, int64_t, int64_t, int32_t, int32_t, bool, bool) {
    return false;
}
bool CCoverGrid::OccupyOrientedBox(FixedPoint, FixedPoint, int64_t, int64_t, int32_t, int32_t, bool,
                                   bool) {
    return false;
}
bool CCoverGrid::OccupySymbolAt(FixedPoint, int32_t, int32_t) {
    return false;
}
bool CCoverGrid::Create(const RECT& /*view*/) {
    return false;
}

void CCoverGrid::Clear() {
    if (HasTable()) {
        std::fill_n(m_engine->Pixels(), static_cast<size_t>(m_columns) * m_rows, 0U);
    }
}

int32_t CCoverGrid::Counter(int32_t column, int32_t row) const {
    // A cell outside the grid reads as 0, the same as a free one.
    if (!HasTable() || column < 0 || row < 0 || column >= m_columns || row >= m_rows) {
        return 0;
    }
    return static_cast<int32_t>(
        m_engine->Pixels()[static_cast<size_t>(row) * static_cast<size_t>(m_columns) +
                           static_cast<size_t>(column)]);
}

bool CCoverGrid::AllocateCells(int64_t columns, int64_t rows) {
    // A grid of the same size again (the next paint of an unchanged view) keeps its cells and
    // starts over with the settings below, so a paint allocates and faults in no new buffer.
    if (!m_engine || columns != m_columns || rows != m_rows) {
        ReleaseCells();
        // The sizes are tested as positive before the division, which therefore cannot divide by
        // 0, and dividing instead of multiplying keeps huge sizes from overflowing.
        if (columns <= 0 || rows <= 0 || columns > kMaxCells / rows) {
            return false;
        }
        auto engine = std::make_unique<BufferRasterEngine>();
        // The new engine stays in a local variable until it is initialised. If that fails, the
        // grid is left without cells and with sizes of 0.
        if (engine->Initialize(nullptr, 0, 0, static_cast<int32_t>(columns),
                               static_cast<int32_t>(rows)) != 0) {
            return false;
        }
        m_engine = std::move(engine);
        m_columns = static_cast<int32_t>(columns);
        m_rows = static_cast<int32_t>(rows);
        m_bufferSize = columns * rows * 4;
    }
    RasterCore& core = m_engine->Core();
    if (m_configuration != nullptr) {
        core.SetPenColour(m_configuration->GetBackgroundColor());
        core.SetFillColour(m_configuration->GetBackgroundColor());
    }
    core.SetPenWidth(1);
    core.Clear();
    core.SetTextAlign(RasterCore::kDefaultTextAlign);
    // Set after core.Clear(), so that the clearing does not run under ropCustom while the shapes
    // drawn by Mark do.
    core.SetRasterOp(ropCustom);
    // Comes last because a cell that is not 0 counts as taken, whatever value the core's own
    // clearing wrote.
    Clear();
    return true;
}

void CCoverGrid::ReleaseCells() {
    if (m_engine) {
        m_engine->Terminate();
        m_engine.reset();
    }
    m_columns = 0;
    m_rows = 0;
    m_bufferSize = 0;
}

// Draws the shape once to count it and, if wanted, a second time to take it back. A free cell goes
// from 0 to 1 and back to 0 after a mere test; a taken one goes from 1 to 2 and back to 1. The
// draw function may therefore run twice and must produce the same cells both times.
template <typename Draw> bool CCoverGrid::Mark(Draw draw, bool undoWhenCollided, bool undoAlways) {
    // Without cells, or while the grid is disabled, no collision is reported, so the shapes of the
    // derived grids all find room.
    if (!HasTable() || !m_enabled) {
        return false;
    }
    RasterCore& core = m_engine->Core();
    g_collision.store(false, std::memory_order_relaxed);
    const RasterPixelCallback previous = core.SetPixelCallback(&MarkRun);
    draw(core);
    const bool collided = g_collision.load(std::memory_order_relaxed);
    if (undoAlways || (collided && undoWhenCollided)) {
        core.SetPixelCallback(&UnmarkRun);
        draw(core);
    }
    // The callback that was set before is put back, since the core keeps whichever one it was
    // given last.
    core.SetPixelCallback(previous);
    return collided;
}

double CCoverGrid::Scale() const {
    return m_configuration != nullptr ? m_configuration->GetScale() : 1.0;
}

POINT CCoverGrid::ToPixels(POINT map) const {
    POINT pixels{};
    if (m_configuration != nullptr) {
        if (CGraphicEngineManager* ge = m_configuration->GetGraphicEngineManager()) {
            ge->TransformPoints(&map, &pixels, 1);
        }
    }
    return pixels;
}

POINT CCoverGrid::ToMap(POINT pixels) const {
    POINT map{};
    if (m_configuration != nullptr) {
        if (CGraphicEngineManager* ge = m_configuration->GetGraphicEngineManager()) {
            ge->InverseTransformPoints(&pixels, &map, 1);
        }
    }
    return map;
}

// Finds which way the screen's x axis runs on the map. It starts at the pixel of the map's origin
// and steps 1000 pixels to the right, so the map position reached is itself the direction; the
// long step keeps integer rounding small. The result is then shortened: (8000, 0) is divided by
// 8000 / 1000 + 1 = 9 and gives (888, 0). The added 1 prevents a division by 0.
POINT CCoverGrid::ViewAxis() const {
    const POINT origin = ToPixels({0, 0});
    const POINT moved = ToMap({origin.x + 1000, origin.y});
    const int64_t a = moved.x;
    const int64_t b = moved.y;
    const int64_t n = Octagonal(a, b) / 1000 + 1;
    return {static_cast<int32_t>(a / n), static_cast<int32_t>(b / n)};
}

// Turns a length in pixels into 1/256 map units: 10 pixels at scale 2 give 5120, which is 20 map
// units. The product is taken modulo 2^32, so -1 arrives as 4294967040 before scaling.
// OccupyOrientedBox is built to take lengths of that size.
int64_t CCoverGrid::ToMapUnits(int32_t v) const {
    const auto fixed = static_cast<uint32_t>(static_cast<uint32_t>(v) * 256U);
    return static_cast<int64_t>(static_cast<double>(fixed) * Scale());
}

// ---- Pixel grid ---------------------------------------------------------------------------

bool CCoverGridInPixel::Attach(const RECT& view, CRenderConfiguration& configuration) {
    // Has to be set first, because ViewAxis and ToPixels read it and give zeros without it.
    m_configuration = &configuration;
    const POINT axis = ViewAxis();
    m_viewAxis = {axis.x, axis.y};
    const POINT p = ToPixels({0, 0});
    // Cell borders stay on the same map positions while the view moves by whole pixels.
    m_originX = view.left + (p.x % kCell) - (view.left % kCell);
    m_originY = view.top + (p.y % kCell) - (view.top % kCell);
    if (SameRect(view, m_rect) && HasTable()) {
        Clear();
        return true;
    }
    ReleaseCells();
    return Create(view);
}

bool CCoverGridInPixel::Create(const RECT& view) {
    m_rect = Normalised(view);
    const int64_t width = int64_t{m_rect.right} - m_rect.left;
    const int64_t height = int64_t{m_rect.bottom} - m_rect.top;
    // Rounded to a multiple of 4 and always beyond the width: 99 whole cells give 100 columns, 100
    // give 104, and a view without width still gets 4.
    const int64_t columns = (width / kCell / 4) * 4 + 4;
    const int64_t rows = height / kCell + 1;
    return AllocateCells(columns, rows);
}

// Expects bottom as the smaller y and top as the larger. The start moves back by the margin and
// the size grows by twice the margin, so both sides are widened alike. With keep the cells stay
// marked and the answer is true even on a collision, and testOnly has no effect.
bool CCoverGridInPixel::PlaceRect(const RECT& rect, int32_t margin, bool testOnly, bool keep) {
    const int64_t x0 = (int64_t{rect.left} - margin - m_originX) / kCell;
    // Adding a cell before the division and taking it off afterwards rounds down just below the
    // origin too. With 10 for kCell, -3 gives 7 / 10 - 1 = -1, where a plain division would give
    // 0.
    const int64_t y0 = (int64_t{rect.bottom} - margin - m_originY + kCell) / kCell - 1;
    const int64_t w = (int64_t{rect.right} + 2 * int64_t{margin} - rect.left) / kCell + 1;
    const int64_t h = (int64_t{rect.top} + 2 * int64_t{margin} - rect.bottom) / kCell + 1;
    const auto draw = [&](RasterCore& core) {
        core.FillRect({Clamp32(x0), Clamp32(y0)}, {Clamp32(w), Clamp32(h)});
    };
    const bool collided = Mark(draw, !keep, !keep && testOnly);
    return keep || !collided;
}

bool CCoverGridInPixel::OccupyRect(const RECT& rect, int32_t margin, int32_t extraMargin,
                                   bool testOnly, bool keep) {
    // Without keep, the wider rectangle is only tested and its marks are taken back before the
    // real one is placed. Neighbours are thus kept at a greater distance than the cells that stay
    // marked.
    if (extraMargin != 0 && !PlaceRect(rect, extraMargin, true, keep) && !keep) {
        return false;
    }
    return PlaceRect(rect, margin, testOnly, keep);
}

// Treats the text as one thick line: the pen width comes from the text size and the line's length
// from an estimate of the text's length. The anchor point is the middle of the line until the
// alignment shifts it.
bool CCoverGridInPixel::OccupyText(int32_t x, int32_t y, int32_t length, double angle, int8_t size,
                                   int32_t alignment, bool testOnly, int32_t margin,
                                   int32_t extraMargin) {
    if (extraMargin != 0 &&
        !OccupyText(x, y, length, angle, size, alignment, true, extraMargin, 0)) {
        return false;
    }
    const int64_t body = std::abs(int32_t{size}) + int64_t{margin};
    const uint16_t pen = PenCells(body / kCell + 1);
    // Reckons 5/8 of the body height for a character: 10 characters of size 12 without a margin
    // give 75 + 1 = 76.
    const auto textLength = static_cast<uint16_t>((body * length * 5) / 8 + 1);
    // The single-precision value of pi / 180, as the placement has always used it.
    constexpr double kDegree = 0.017453293005625408;
    const double a = angle * kDegree;
    const int64_t ex = x + (static_cast<int64_t>(textLength * std::cos(a)) >> 1);
    const int64_t ey = y + (static_cast<int64_t>(textLength * std::sin(a)) >> 1);
    // The start is the end mirrored about the anchor. At angle 0 with x = 100 and a length of 76,
    // the end is 138 and the start 62.
    int64_t sx = 2 * int64_t{x} - ex;
    int64_t sy = 2 * int64_t{y} - ey;
    int64_t endX = ex;
    int64_t endY = ey;
    if (alignment != kCentred) {
        const int64_t tx = (endX - sx) / 2;
        const int64_t ty = (endY - sy) / 2;
        // The line moves by half its length along its own direction. In the example above tx is
        // 38, so bit 1 puts the start at 100 and the end at 176, while bit 4 puts the end at 100.
        // The y bits use ty, which is 0 for level text and then changes nothing.
        const int64_t shiftX = (alignment & 1) != 0 ? tx : (alignment & 4) != 0 ? -tx : 0;
        const int64_t shiftY = (alignment & 64) != 0 ? ty : (alignment & 16) != 0 ? -ty : 0;
        sx += shiftX;
        endX += shiftX;
        sy += shiftY;
        endY += shiftY;
    }
    sx -= margin;
    sy -= margin;
    endX += margin;
    endY += margin;
    const RasterPoint from{Clamp32((sx - m_originX + kHalfCell) / kCell),
                           Clamp32((sy - m_originY + kHalfCell) / kCell - 1)};
    const RasterPoint to{Clamp32((endX - m_originX + kHalfCell) / kCell),
                         Clamp32((endY - m_originY + kHalfCell) / kCell - 1)};
    const auto draw = [&](RasterCore& core) {
        // The pen width is set inside the drawing, so that the pass that takes the marks back
        // covers the same cells.
        core.SetPenWidth(pen);
        core.Line(from, to);
    };
    return !Mark(draw, true, testOnly);
}

bool CCoverGridInPixel::OccupyTextAtMapPoint(POINT mapPoint, int32_t length, int32_t size) {
    const POINT p = ToPixels(mapPoint);
    return OccupyText(p.x, p.y, length, 0.0, static_cast<int8_t>(size), kCentred, false, 0, 0);
}

bool CCoverGridInPixel::OccupySymbol(POINT mapPoint, int32_t width, int32_t height, int32_t margin,
                                     int32_t extraMargin, bool testOnly, bool keep) {
    const POINT p = ToPixels(mapPoint);
    const double k = m_configuration != nullptr ? m_configuration->GetOutputScale() : 1.0;
    // A symbol far off the grid must not overflow its rectangle: the corners are reckoned in
    // 64 bits and held to the half range that the other shapes keep.
    const int64_t halfWidth = RoundHalfAway((width >> 1) * k);
    // For a height of 21 at scale 1, top is 10 above p.y in value and bottom is top - 21, so
    // bottom is the smaller y, as PlaceRect needs it.
    const int64_t top = int64_t{p.y} + RoundHalfAway((height >> 1) * k);
    RECT r{};
    r.left = Clamp32(int64_t{p.x} - halfWidth);
    r.right = Clamp32(int64_t{p.x} + halfWidth);
    r.top = Clamp32(top);
    r.bottom = Clamp32(top - RoundHalfAway(height * k));
    return OccupyRect(r, margin, extraMargin, testOnly, keep);
}

// ---- Map grid -----------------------------------------------------------------------------

bool CCoverGridInMap::Attach(const RECT& view, CRenderConfiguration& configuration) {
    m_rect = Normalised(view);
    m_configuration = &configuration;
    const POINT axis = ViewAxis();
    m_viewAxis = {axis.x, axis.y};
    // ToMapUnits counts 256 units times the scale for a pixel, so 2048 makes a cell 8 pixels wide
    // at the current scale. The lower limit of 1 keeps the divisions by the cell size defined.
    m_cellSize = std::max<int64_t>(1, static_cast<int64_t>(Scale() * 2048));
    // All four corners are converted, because on a turned map any of them may hold the smallest or
    // largest coordinate.
    const POINT corners[4] = {{m_rect.left, m_rect.top},
                              {m_rect.right, m_rect.top},
                              {m_rect.right, m_rect.bottom},
                              {m_rect.left, m_rect.bottom}};
    int64_t minX = std::numeric_limits<int64_t>::max();
    int64_t maxX = std::numeric_limits<int64_t>::min();
    int64_t minY = minX;
    int64_t maxY = maxX;
    for (const POINT& c : corners) {
        const POINT m = ToMap(c);
        minX = std::min<int64_t>(minX, m.x);
        maxX = std::max<int64_t>(maxX, m.x);
        minY = std::min<int64_t>(minY, m.y);
        maxY = std::max<int64_t>(maxY, m.y);
    }
    m_low = {std::max<int64_t>(minX, 0) * 256, std::max(minY, kMapBottom) * 256};
    m_high = {std::min(maxX, kMapRight) * 256, std::min(maxY, kMapRight) * 256};
    // The origin is moved to a multiple of the cell size, so that cell borders stay at the same
    // map positions while the view moves at one scale. With cells of 2048, a low x of 5000 gives
    // 4096.
    m_mapOrigin = {m_low.x - m_low.x % m_cellSize, m_low.y - m_low.y % m_cellSize};
    return Create(m_rect);
}

bool CCoverGridInMap::Create(const RECT& /*view*/) {
    // The added 1 covers the cell that holds the upper edge. A view far enough outside the map
    // makes the count 0 or less, and AllocateCells then refuses it.
    const int64_t columns = (m_high.x - m_mapOrigin.x) / m_cellSize + 1;
    const int64_t rows = (m_high.y - m_mapOrigin.y) / m_cellSize + 1;
    return AllocateCells(columns, rows);
}

// Draws the box as a line through the centre along the direction, with a pen as wide as the height
// and margin need. Only the ratio of the direction's parts matters, as its length is divided out.
bool CCoverGridInMap::OccupyOrientedBox(FixedPoint centre, FixedPoint direction, int64_t halfLength,
                                        int64_t halfHeight, int32_t margin, int32_t extraMargin,
                                        bool testOnly, bool keep) {
    if (extraMargin > 0 &&
        !OccupyOrientedBox(centre, direction, halfLength, halfHeight, extraMargin, 0, true, keep) &&
        !keep) {
        return false;
    }
    // Label positions and sizes reach here from the whole 32-bit plane (a direction spans up to
    // 2^33, a negative size turns into a length near 2^32 map units), so the products and sums
    // are taken in 128 bits and only the cell numbers, cut to the grid's range, come back.
    const Int128 marginUnits = ToMapUnits(ClampToInt32(int64_t{2} * margin));
    // At scale 1 with cells of 2048, a margin of 2 gives 1024 units; with a halfHeight of 3072
    // that makes 4096 / 2048 + 1 = 3 cells.
    const uint16_t pen = PenCells(Clamp64((marginUnits + halfHeight) / m_cellSize + 1));
    const Int128 ax = direction.x < 0 ? -Int128{direction.x} : Int128{direction.x};
    const Int128 ay = direction.y < 0 ? -Int128{direction.y} : Int128{direction.y};
    const Int128 n = std::max(ax, ay) + std::min(ax, ay) / 2;
    // Two equal points give no direction: the box then has no length of its own.
    Int128 ox = 0;
    Int128 oy = 0;
    if (n != 0) {
        // Multiplied before dividing, since direction / n alone would be cut to 0 or 1 in whole
        // numbers. The line reaches halfLength / 2 to each side: direction (888, 0) with 8000
        // gives an offset of 4000.
        ox = Int128{direction.x} * halfLength / n / 2;
        oy = Int128{direction.y} * halfLength / n / 2;
    }
    const auto cell = [this](Int128 centreUnits, Int128 offset, int64_t origin) {
        return Clamp32(Clamp64((centreUnits + offset - origin) / m_cellSize));
    };
    RasterPoint from{cell(centre.x, -ox, m_mapOrigin.x), cell(centre.y, -oy, m_mapOrigin.y)};
    const RasterPoint to{cell(centre.x, ox, m_mapOrigin.x), cell(centre.y, oy, m_mapOrigin.y)};
    if (from.x == to.x && from.y == to.y) {
        from.x -= 1; // a line needs a length
    }
    const auto draw = [&](RasterCore& core) {
        core.SetPenWidth(pen);
        core.Line(from, to);
    };
    const bool undo = !keep;
    const bool collided = Mark(draw, undo, undo && testOnly);
    return keep || !collided;
}

// Uses the axis stored by Attach, so the box lies level on the screen even when the map is turned.
bool CCoverGridInMap::OccupyAlignedBox(FixedPoint centre, int64_t halfLength, int64_t halfHeight,
                                       int32_t margin, int32_t extraMargin, bool testOnly,
                                       bool keep) {
    return OccupyOrientedBox(centre, m_viewAxis, halfLength, halfHeight, margin, extraMargin,
                             testOnly, keep);
}

bool CCoverGridInMap::OccupySymbolAt(FixedPoint centre, int32_t length, int32_t size) {
    const int32_t s = std::abs(size);
    // Reckons 7/10 of the size for a character: 10 characters of size 12 give 84 pixels. The
    // product is formed in 64 bits before it is cut back.
    const auto halfLength = ToMapUnits(static_cast<int32_t>(int64_t{length} * s * 7 / 10));
    return OccupyAlignedBox(centre, halfLength, ToMapUnits(s), kSymbolMargin, 0, false, false);
}

bool CCoverGridInMap::OccupyTextAtMapPoint(POINT mapPoint, int32_t length, int32_t size) {
    return OccupySymbolAt({int64_t{mapPoint.x} * 256, int64_t{mapPoint.y} * 256}, length, size);
}

bool CCoverGridInMap::OccupySymbol(POINT mapPoint, int32_t width, int32_t height, int32_t margin,
                                   int32_t extraMargin, bool testOnly, bool keep) {
    // The factor is applied in floating point, so the 32-bit wrapping of ToMapUnits does not occur
    // here.
    const double unit = Scale() * 256;
    const auto w = static_cast<int64_t>(width * unit);
    const auto h = static_cast<int64_t>(height * unit);
    return OccupyAlignedBox({int64_t{mapPoint.x} * 256, int64_t{mapPoint.y} * 256}, w / 2, h / 2,
                            margin, extraMargin, testOnly, keep);
}

bool CCoverGridInMap::OccupyTextBetween(POINT p1, POINT p2, int32_t length, int32_t size, bool keep,
                                        bool testOnly, int32_t margin) {
    // The sum is multiplied by 256 before it is halved, so a middle between two map units is kept:
    // 3 and 4 give 7 * 256 / 2 = 896, which is 3.5 units.
    const FixedPoint centre{(int64_t{p1.x} + p2.x) * 256 / 2, (int64_t{p1.y} + p2.y) * 256 / 2};
    // Stays in plain map units, because only the ratio counts. Two equal points give (0, 0), which
    // OccupyOrientedBox accepts.
    const FixedPoint direction{int64_t{p2.x} - p1.x, int64_t{p2.y} - p1.y};
    const int32_t s = std::abs(size);
    const auto halfLength = ToMapUnits(static_cast<int32_t>(int64_t{length} * s * 7 / 10));
    // This method takes keep before testOnly, while the one called takes testOnly before keep.
    // Both are bool, so a mix-up would compile.
    return OccupyOrientedBox(centre, direction, halfLength, ToMapUnits(s), margin, 0, testOnly,
                             keep);
}
