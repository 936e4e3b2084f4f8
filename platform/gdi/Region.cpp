// Regions and clipping over pixman's rectangle regions.

#include "platform/gdi/GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::gdi {
namespace {

// Classifies by how many rectangles pixman needs to cover the region: none is NULLREGION, one is
// SIMPLEREGION, more is COMPLEXREGION. An L shape has no holes but still counts as complex, since
// it takes two rectangles.
int Complexity(const pixman_region32_t& region) {
    const int count = pixman_region32_n_rects(const_cast<pixman_region32_t*>(&region));
    return count == 0 ? NULLREGION : count == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Accepts the edges in either order: (10, 0, 4, 5) becomes the columns 4 to 9 on rows 0 to 4. A
// zero width or height still yields a real handle, to an empty region, so callers can tell
// emptiness from failure.
HRGN NewRegion(int left, int top, int right, int bottom) {
    auto region = std::make_shared<RegionObject>();
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // Without any area the object keeps the region it was constructed with. When there is area,
    // both differences are positive, so the casts to unsigned keep their value.
    if (left < right && top < bottom) {
        pixman_region32_init_rect(&region->region, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    }
    return static_cast<HRGN>(InsertObject(std::move(region)));
}

// A region made of row spans {x0, y, x1}: x0 <= x < x1 on row y.
HRGN RegionOfBoxes(const std::vector<pixman_box32_t>& boxes) {
    auto region = std::make_shared<RegionObject>();
    if (!boxes.empty()) {
        // The object's region is already initialised, so it is released before init_rects sets it
        // up afresh.
        pixman_region32_fini(&region->region);
        if (!pixman_region32_init_rects(&region->region, boxes.data(),
                                        static_cast<int>(boxes.size()))) {
            // After a failed init the region is made empty again, so that the object holds a valid
            // one when it is destroyed on return.
            pixman_region32_init(&region->region);
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    return static_cast<HRGN>(InsertObject(std::move(region)));
}

// Builds the ellipse row by row, sampling at pixel centres. For the box (0, 0, 4, 4), row 0 has d
// = -0.75 and half of about 1.32, which gives columns 1 to 2; row 1 has half of about 1.94 and
// gives columns 0 to 3.
HRGN NewEllipticRegion(int left, int top, int right, int bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    // The height is taken in 64 bits because the difference of two ints can overflow. The limit
    // also bounds the loop and the number of boxes, which is at most one per row.
    if (int64_t{bottom} - top > kMaxRegionRows) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::vector<pixman_box32_t> boxes;
    const double cx = (double(left) + right) / 2;
    const double cy = (double(top) + bottom) / 2;
    const double rx = (double(right) - left) / 2;
    const double ry = (double(bottom) - top) / 2;
    for (int y = top; y < bottom && rx > 0 && ry > 0; ++y) {
        const double d = (y + 0.5 - cy) / ry;
        // Keeps the argument of the square root positive.
        if (d * d >= 1) {
            continue;
        }
        const double half = rx * std::sqrt(1 - d * d);
        // ceil(edge - 0.5) is the first column whose centre is at or right of the edge. Using it
        // for both ends makes the span half-open; a sliver that covers no centre gives x0 == x1
        // and is dropped.
        const auto x0 = static_cast<int32_t>(std::ceil(cx - half - 0.5));
        const auto x1 = static_cast<int32_t>(std::ceil(cx + half - 0.5));
        if (x0 < x1) {
            boxes.push_back({x0, y, x1, y + 1});
        }
    }
    return RegionOfBoxes(boxes);
}

// The clip region of a context, made from the whole surface when it has none.
pixman_region32_t& EnsureClip(DeviceContext& dc) {
    if (!dc.clip) {
        dc.clip.emplace();
        const Surface* surface = dc.Target();
        // The rectangle starts at 0, 0, so the clip is held in surface coordinates. That is why
        // the functions below add the context's origin to what callers pass.
        if (surface) {
            pixman_region32_init_rect(&*dc.clip, 0, 0, static_cast<unsigned>(surface->width),
                                      static_cast<unsigned>(surface->height));
        } else {
            // With no surface the clip starts out empty, and intersecting or subtracting leaves it
            // so; only selecting a region can fill it.
            pixman_region32_init(&*dc.clip);
        }
    }
    return *dc.clip;
}

} // namespace
} // namespace platform::gdi

using namespace platform::gdi;

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    return NewRegion(left, top, right, bottom);
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewRegion(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) {
    return NewEllipticRegion(left, top, right, bottom);
}

HRGN CreateEllipticRgnIndirect(const RECT* rect) {
    if (!rect) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return NewEllipticRegion(rect->left, rect->top, rect->right, rect->bottom);
}

// Scan-converts the polygon: for each row it collects where the edges cross the row's centre line,
// sorts the crossings and fills the gaps that the mode counts as inside. The last point joins back
// to the first.
HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
    if ((points == nullptr && count > 0) || count < 0 || (mode != ALTERNATE && mode != WINDING)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Fewer than three points enclose nothing, which is answered with an empty region and not an
    // error. It also guarantees that points[0] exists below.
    if (count < 3) {
        return NewRegion(0, 0, 0, 0);
    }
    int64_t top = points[0].y;
    int64_t bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min<int64_t>(top, points[i].y);
        bottom = std::max<int64_t>(bottom, points[i].y);
    }
    if (bottom - top > kMaxRegionRows) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    struct Crossing {
        double x;
        int direction;
    };
    std::vector<Crossing> crossings;
    std::vector<pixman_box32_t> boxes;
    for (int64_t y = top; y < bottom; ++y) {
        const double yc = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % count];
            // An edge counts only if its ends lie on different sides of the centre line.
            // Horizontal edges therefore drop out, and the division below never has a zero
            // divisor. As yc ends in .5 and the points are integers, no vertex lies exactly on the
            // line.
            if ((a.y <= yc) == (b.y <= yc)) {
                continue;
            }
            const double x = a.x + (yc - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
            crossings.push_back({x, b.y > a.y ? 1 : -1});
        }
        // The fill below pairs neighbouring crossings, so they must run from left to right; edge
        // order says nothing about that.
        std::sort(crossings.begin(), crossings.end(),
                  [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            // ALTERNATE counts crossings and fills after odd ones; WINDING sums directions and
            // fills while the sum is not zero. For the square (0,0), (4,0), (4,3), (0,3), row 0
            // crosses at x = 0 with -1 and at x = 4 with +1, so both modes fill columns 0 to 3.
            winding += mode == WINDING ? crossings[k].direction : 1;
            const bool inside = mode == WINDING ? winding != 0 : (winding & 1) != 0;
            if (!inside) {
                continue;
            }
            // Same centre rule as for the ellipse. Neighbouring spans round their shared crossing
            // alike, so they neither overlap nor leave a gap.
            const auto x0 = static_cast<int32_t>(std::ceil(crossings[k].x - 0.5));
            const auto x1 = static_cast<int32_t>(std::ceil(crossings[k + 1].x - 0.5));
            if (x0 < x1) {
                boxes.push_back({x0, static_cast<int32_t>(y), x1, static_cast<int32_t>(y) + 1});
            }
        }
    }
    return RegionOfBoxes(boxes);
}

int CombineRgn(HRGN dest, HRGN first, HRGN second, int mode) {
    auto target = LookupAs<RegionObject>(dest, ObjectType::Region);
    auto a = LookupAs<RegionObject>(first, ObjectType::Region);
    std::shared_ptr<RegionObject> b;
    // RGN_COPY uses only the first source, so the second handle is not looked up and may be
    // anything.
    if (mode != RGN_COPY) {
        b = LookupAs<RegionObject>(second, ObjectType::Region);
    }
    if (!target || !a || (mode != RGN_COPY && !b)) {
        return RGN_ERROR;
    }
    // The result is built apart from the operands and copied over at the end, so dest may be the
    // same handle as first or second. In the XOR case both differences must read the unchanged
    // sources.
    pixman_region32_t result;
    pixman_region32_init(&result);
    switch (mode) {
    case RGN_AND:
        pixman_region32_intersect(&result, &a->region, &b->region);
        break;
    case RGN_OR:
        pixman_region32_union(&result, &a->region, &b->region);
        break;
    // XOR is the union of what is only in a and what is only in b.
    case RGN_XOR: {
        pixman_region32_t ab, ba;
        pixman_region32_init(&ab);
        pixman_region32_init(&ba);
        pixman_region32_subtract(&ab, &a->region, &b->region);
        pixman_region32_subtract(&ba, &b->region, &a->region);
        pixman_region32_union(&result, &ab, &ba);
        pixman_region32_fini(&ab);
        pixman_region32_fini(&ba);
        break;
    }
    case RGN_DIFF:
        pixman_region32_subtract(&result, &a->region, &b->region);
        break;
    case RGN_COPY:
        pixman_region32_copy(&result, &a->region);
        break;
    default:
        pixman_region32_fini(&result);
        SetLastError(ERROR_INVALID_PARAMETER);
        return RGN_ERROR;
    }
    pixman_region32_copy(&target->region, &result);
    pixman_region32_fini(&result);
    return Complexity(target->region);
}

int OffsetRgn(HRGN handle, int dx, int dy) {
    auto region = LookupAs<RegionObject>(handle, ObjectType::Region);
    if (!region) {
        return RGN_ERROR;
    }
    pixman_region32_translate(&region->region, dx, dy);
    return Complexity(region->region);
}

int GetRgnBox(HRGN handle, RECT* box) {
    auto region = LookupAs<RegionObject>(handle, ObjectType::Region);
    if (!region || !box) {
        return RGN_ERROR;
    }
    const pixman_box32_t* extents = pixman_region32_extents(&region->region);
    *box = {extents->x1, extents->y1, extents->x2, extents->y2};
    return Complexity(region->region);
}

BOOL PtInRegion(HRGN handle, int x, int y) {
    auto region = LookupAs<RegionObject>(handle, ObjectType::Region);
    return region && pixman_region32_contains_point(&region->region, x, y, nullptr) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN handle, const RECT* rect) {
    auto region = LookupAs<RegionObject>(handle, ObjectType::Region);
    if (!region || !rect) {
        return FALSE;
    }
    // Sorts the edges first, as pixman expects x1 <= x2 and y1 <= y2.
    pixman_box32_t box{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                       std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
    // A partial overlap counts as a hit; only a rectangle wholly outside gives FALSE.
    return pixman_region32_contains_rectangle(&region->region, &box) != PIXMAN_REGION_OUT ? TRUE
                                                                                          : FALSE;
}

BOOL EqualRgn(HRGN first, HRGN second) {
    auto a = LookupAs<RegionObject>(first, ObjectType::Region);
    auto b = LookupAs<RegionObject>(second, ObjectType::Region);
    return a && b && pixman_region32_equal(&a->region, &b->region) ? TRUE : FALSE;
}

int SelectClipRgn(HDC hdc, HRGN handle) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return RGN_ERROR;
    }
    // A null handle removes the clip altogether, which differs from selecting an empty region:
    // that one lets nothing through. The pixman region has no destructor, so it needs fini before
    // the optional is reset.
    if (!handle) {
        if (dc->clip) {
            pixman_region32_fini(&*dc->clip);
            dc->clip.reset();
        }
        return SIMPLEREGION;
    }
    // The lookup comes before EnsureClip, so a bad handle leaves the context's clip as it was.
    auto region = LookupAs<RegionObject>(handle, ObjectType::Region);
    if (!region) {
        return RGN_ERROR;
    }
    pixman_region32_t& clip = EnsureClip(*dc);
    pixman_region32_copy(&clip, &region->region); // the context keeps its own copy
    pixman_region32_translate(&clip, dc->origin.x, dc->origin.y);
    return Complexity(clip);
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return RGN_ERROR;
    }
    // A metafile context also tracks the union of the rectangles passed in, before the origin is
    // added. After (0, 0, 10, 10) and (5, 5, 20, 20) the extent is (0, 0, 20, 20), although the
    // clip itself has shrunk to the overlap.
    if (dc->kind == DcKind::Metafile && left < right && top < bottom) {
        RECT& extent = dc->clipExtent;
        if (extent.left >= extent.right || extent.top >= extent.bottom) {
            extent = RECT{left, top, right, bottom};
        } else {
            extent = RECT{std::min(extent.left, left), std::min(extent.top, top),
                          std::max(extent.right, right), std::max(extent.bottom, bottom)};
        }
    }
    pixman_region32_t& clip = EnsureClip(*dc);
    pixman_region32_t box;
    left += dc->origin.x;
    right += dc->origin.x;
    top += dc->origin.y;
    bottom += dc->origin.y;
    // Reversed or equal edges are not swapped here: they make an empty box, and the intersection
    // then empties the clip.
    if (left < right && top < bottom) {
        pixman_region32_init_rect(&box, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
    } else {
        pixman_region32_init(&box);
    }
    pixman_region32_intersect(&clip, &clip, &box);
    pixman_region32_fini(&box);
    return Complexity(clip);
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return RGN_ERROR;
    }
    pixman_region32_t& clip = EnsureClip(*dc);
    left += dc->origin.x;
    right += dc->origin.x;
    top += dc->origin.y;
    bottom += dc->origin.y;
    // A rectangle without area excludes nothing, so the clip stays unchanged, but EnsureClip has
    // by now given the context an explicit one.
    if (left < right && top < bottom) {
        pixman_region32_t box;
        pixman_region32_init_rect(&box, left, top, static_cast<unsigned>(right - left),
                                  static_cast<unsigned>(bottom - top));
        pixman_region32_subtract(&clip, &clip, &box);
        pixman_region32_fini(&box);
    }
    return Complexity(clip);
}

int GetClipBox(HDC hdc, RECT* box) {
    auto dc = LookupDc(hdc);
    if (!dc || !box) {
        return RGN_ERROR;
    }
    const std::vector<RECT> boxes = dc->ClipBoxes();
    if (boxes.empty()) {
        *box = {0, 0, 0, 0};
        return NULLREGION;
    }
    // Seeded from the first box and not from zeros, which would stretch the extent to include the
    // point 0, 0.
    RECT extent = boxes.front();
    for (const RECT& r : boxes) {
        extent = {std::min(extent.left, r.left), std::min(extent.top, r.top),
                  std::max(extent.right, r.right), std::max(extent.bottom, r.bottom)};
    }
    *box = {extent.left - dc->origin.x, extent.top - dc->origin.y, extent.right - dc->origin.x,
            extent.bottom - dc->origin.y};
    return boxes.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int SaveDC(HDC hdc) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return 0;
    }
    SavedDcState state{dc->bkColour,    dc->textColour,   dc->bkMode,    dc->rop2,
                       dc->stretchMode, dc->polyFillMode, dc->textAlign, dc->position,
                       dc->brushOrigin, std::nullopt};
    // The clip is saved as a plain list of boxes. An empty list means a clip that lets nothing
    // through, while nullopt means no clip at all; RestoreDC depends on the difference.
    if (dc->clip) {
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&*dc->clip, &count);
        state.clip.emplace(boxes, boxes + count);
    }
    dc->saved.push_back(std::move(state));
    // The new depth is the level number, so the first save answers 1 and a failure can be told
    // apart as 0.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int savedDc) {
    auto dc = LookupDc(hdc);
    if (!dc) {
        return FALSE;
    }
    const auto depth = static_cast<int>(dc->saved.size());
    // Negative: relative to the newest state; positive: the level SaveDC answered.
    const int level = savedDc < 0 ? depth + 1 + savedDc : savedDc;
    // With three saved states, -1 gives level 3 and -3 gives level 1, while -4 gives 0 and is
    // refused. Zero itself needs its own test, as it names no state.
    if (savedDc == 0 || level < 1 || level > depth) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The state is moved out before the resize destroys it. Restoring level 2 of 3 drops levels 2
    // and 3, so a state can be restored only once.
    SavedDcState state = std::move(dc->saved[static_cast<size_t>(level - 1)]);
    dc->saved.resize(static_cast<size_t>(level - 1));
    dc->bkColour = state.bkColour;
    dc->textColour = state.textColour;
    dc->bkMode = state.bkMode;
    dc->rop2 = state.rop2;
    dc->stretchMode = state.stretchMode;
    dc->polyFillMode = state.polyFillMode;
    dc->textAlign = state.textAlign;
    dc->position = state.position;
    dc->brushOrigin = state.brushOrigin;
    // The current clip goes first in either case; if the saved state had none, the context ends up
    // without one.
    if (dc->clip) {
        pixman_region32_fini(&*dc->clip);
        dc->clip.reset();
    }
    if (state.clip) {
        dc->clip.emplace();
        pixman_region32_init_rects(&*dc->clip, state.clip->data(),
                                   static_cast<int>(state.clip->size()));
    }
    return TRUE;
}
