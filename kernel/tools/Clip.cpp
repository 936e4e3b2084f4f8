/*
 * Keeps the occupied part of a view and tells callers whether a shape still fits, adding or
 * removing shapes on request. Occupancy lives in a GDI region owned by the object or, once
 * SetCoverage has supplied a grid that answers rectangles, in that shared grid. Rectangles and
 * texts choose between the two on each request, while ellipses and polygons always use the region.
 * A check runs before any change, and S_FALSE means the place was refused, as opposed to an error.
 * Grid requests also depend on the area given to SetArea.
 */
#include "kernel/tools/Clip.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/layers/KernelError.h"
#include "kernel/rendering/labels/CoverGrid.h"
#include "kernel/rendering/renderer/MapRenderer.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>
#include <stdexcept>

namespace kernel {

namespace {

constexpr const char* kClassName = "CClip";

// One region handle, deleted on every way out.
class OwnedRegion {
public:
    // Takes over the handle. Null is allowed, so a failed creation can be wrapped first and tested
    // through Get.
    explicit OwnedRegion(HRGN region) noexcept : m_region(region) {}
    ~OwnedRegion() {
        if (m_region != nullptr) {
            DeleteObject(m_region);
        }
    }
    // A copy would delete the same handle twice.
    OwnedRegion(const OwnedRegion&) = delete;
    OwnedRegion& operator=(const OwnedRegion&) = delete;
    HRGN Get() const noexcept { return m_region; }

private:
    HRGN m_region;
};

// Shapes and margins come from the caller as they are: sums are reckoned in 64 bits and held
// to half the 32-bit range (far outside every view), so that neither they nor the width and
// height of a shape between two such ends wrap round.
LONG Saturated(int64_t value) {
    // The limits are -1073741824 and 1073741823. The distance between them is 2147483647, which is
    // just the largest 32-bit value.
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN / 2, INT32_MAX / 2));
}

// Moves each edge outward by the margin: {10, 10, 20, 20} grown by 2 gives {8, 8, 22, 22}. A
// negative margin shrinks the rectangle.
RECT Grown(const RECT& r, int32_t by) {
    return {Saturated(int64_t{r.left} - by), Saturated(int64_t{r.top} - by),
            Saturated(int64_t{r.right} + by), Saturated(int64_t{r.bottom} + by)};
}

} // namespace

// CombineRgn writes into an existing region, so even an empty clip needs a real handle.
CClip::CClip() : m_region(CreateRectRgn(0, 0, 0, 0)) {
    if (m_region == nullptr) {
        throw std::bad_alloc();
    }
    // Counted only after the region exists: when the constructor throws, the destructor does not
    // run and could not take the count back.
    CountObjectLifetime(kClassName, true);
}

CClip::~CClip() {
    DeleteObject(m_region);
    CountObjectLifetime(kClassName, false);
}

// Asked anew for each request, because holding a grid is not enough: while it does not answer
// rectangles, the region serves them.
bool CClip::UsesGrid() const {
    return m_coverage != nullptr && m_coverage->AnswersRectangles();
}

// Flips the vertical axis about the bottom of the area for the grid. With a bottom of 100, top 10
// and bottom 30 become 90 and 70, so top is then the larger number.
RECT CClip::Mirrored(const RECT& r) const {
    const int64_t b = m_area.bottom;
    return {r.left, Saturated(b - r.top), r.right, Saturated(b - r.bottom)};
}

// Needs a grid, so callers ask UsesGrid first. With testOnly set, a false result is read by the
// callers as a taken place.
bool CClip::GridOccupy(const RECT& r, int32_t margin, int32_t extraMargin, bool testOnly,
                       bool keep) {
    // The grid's collision flag and span callback are process-wide: the renderer's lock
    // serialises this request with the renderer and with the clips of other views.
    const std::lock_guard lock(CMapRenderer::GlobalLock());
    return m_coverage->OccupyRect(Mirrored(r), margin, extraMargin, testOnly, keep);
}

HRESULT CClip::RegionRequest(const ShapeArgs& args, int32_t flags) {
    // Builds the shape anew for each use because check and change have different margins. The
    // margin has no effect on a polygon, whose points are used as given. The caller owns the
    // returned handle.
    auto build = [&](int32_t margin) -> HRGN {
        switch (args.shape) {
        case Shape::rectangle: {
            const RECT r = Grown(args.rect, margin);
            return CreateRectRgn(r.left, r.top, r.right, r.bottom);
        }
        case Shape::ellipse: {
            const RECT r = Grown(args.rect, margin);
            return CreateEllipticRgn(r.left, r.top, r.right, r.bottom);
        }
        case Shape::polygon:
            return CreatePolygonRgn(args.points, static_cast<int>(args.count), WINDING);
        }
        return nullptr;
    };
    const bool polygon = args.shape == Shape::polygon;
    if ((flags & clpCHECK) != 0) {
        // The check space widens only the tested shape, the additional space only the one stored
        // below. The check can therefore ask for more distance than an insert reserves.
        const OwnedRegion shape(build(polygon ? 0 : m_checkSpace));
        const OwnedRegion result(CreateRectRgn(0, 0, 0, 0));
        if (shape.Get() == nullptr || result.Get() == nullptr) {
            return E_ABORT;
        }
        // Both tests pass on an empty result. RGN_DIFF leaves what sticks out of the region,
        // RGN_AND what overlaps it. A shape at 10 to 20 within a region from 0 to 100 passes the
        // inside test and fails the plain one.
        const int combined = (flags & clpCHECKINSIDE) != 0
                                 ? CombineRgn(result.Get(), shape.Get(), m_region, RGN_DIFF)
                                 : CombineRgn(result.Get(), shape.Get(), m_region, RGN_AND);
        // Must come before the next test: an error also differs from NULLREGION and would be
        // reported as a taken place.
        if (combined == RGN_ERROR) {
            return E_ABORT;
        }
        if (combined != NULLREGION) {
            // Leaves before the change below, so a check combined with an insert alters nothing
            // when the place is refused.
            return S_FALSE;
        }
    }
    if ((flags & (clpINSERT | clpREMOVE)) != 0) {
        const OwnedRegion shape(build(polygon ? 0 : m_additionalSpace));
        if (shape.Get() == nullptr) {
            return E_ABORT;
        }
        // Insert wins when both flags are set.
        const int mode = (flags & clpINSERT) != 0 ? RGN_OR : RGN_DIFF;
        if (CombineRgn(m_region, m_region, shape.Get(), mode) == RGN_ERROR) {
            return E_ABORT;
        }
    }
    return S_OK;
}

HRESULT CClip::RectangleRequest(const RECT& rect, int32_t flags) {
    if (!UsesGrid()) {
        return RegionRequest({Shape::rectangle, rect, nullptr, 0}, flags);
    }
    // A taken place answers S_FALSE here as it does on the region, not a failure code: the
    // route drawing skips a place only on S_FALSE, so a failure would have it draw over what
    // the renderer's labels hold.
    if ((flags & clpCHECK) != 0 && !GridOccupy(rect, 0, m_checkSpace, true, false)) {
        return S_FALSE;
    }
    if ((flags & (clpINSERT | clpREMOVE)) != 0) {
        GridOccupy(rect, m_additionalSpace, 0, false, true);
    }
    return S_OK;
}

// Takes only the size from textRect and writes the first free place into it; when none is free it
// stays unchanged. Nothing is reserved here, the caller inserts the text afterwards.
HRESULT CClip::ArrangeText(const RECT& symbol, RECT& textRect) {
    // Reckoned in 64 bits: the symbol and the text may lie anywhere in the 32-bit plane.
    const int64_t a = symbol.left;
    const int64_t b = symbol.top;
    const int64_t c = symbol.right;
    const int64_t d = symbol.bottom;
    const int64_t w = int64_t{textRect.right} - textRect.left;
    const int64_t h = int64_t{textRect.bottom} - textRect.top;
    const int64_t cx = (a + c) / 2;
    const int64_t cy = (b + d) / 2;
    // Division truncates towards zero, so odd heights put the extra unit above the centre. With cy
    // 50, a height of 10 gives 45 to 55 and a height of 9 gives 45 to 54.
    const int64_t y0 = cy + (-h - 1) / 2;
    const int64_t y1 = y0 + h;
    const auto rect = [](int64_t left, int64_t top, int64_t right, int64_t bottom) {
        return RECT{Saturated(left), Saturated(top), Saturated(right), Saturated(bottom)};
    };
    // The order is the preference. For a symbol {10, 10, 20, 20} and a text 30 wide and 10 high,
    // the first candidate is {22, 10, 52, 20}, two units clear of the symbol, and the second is
    // {19, 1, 49, 11}, which overlaps its corner by one unit.
    const RECT candidates[] = {
        rect(c + 2, y0, c + w + 2, y1),           // right, centred vertically
        rect(c - 1, b - h + 1, c + w - 1, b + 1), // upper right
        rect(c - 1, d - 1, c + w - 1, d + h - 1), // lower right
        rect(cx - w / 2, b - h, cx + w / 2, b),   // above, centred
        rect(cx - w / 2, d, cx + w / 2, d + h),   // below, centred
        rect(a - w, y0, a, y1),                   // left, centred vertically
        rect(a - w + 1, b - h + 1, a + 1, b + 1), // upper left
        rect(a - w + 1, d - 1, a + 1, d + h - 1), // lower left
    };
    for (const RECT& candidate : candidates) {
        // Only S_OK accepts a candidate; a refusal or an error code moves on to the next one.
        if (RectangleRequest(candidate, clpCHECK) == S_OK) {
            textRect = candidate;
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CClip::Clear() noexcept {
    return KernelGuarded(IID_IClip, [&] {
        const OwnedRegion empty(CreateRectRgn(0, 0, 0, 0));
        if (empty.Get() == nullptr ||
            CombineRgn(m_region, empty.Get(), nullptr, RGN_COPY) == RGN_ERROR) {
            return E_ABORT;
        }
        return S_OK;
    });
}

HRESULT CClip::Rectangle(const RECT* rect, EClipFlags flags) noexcept {
    if (rect == nullptr) {
        return E_POINTER;
    }
    return KernelGuarded(IID_IClip, [&] { return RectangleRequest(*rect, flags); });
}

HRESULT CClip::Ellipse(const RECT* rect, EClipFlags flags) noexcept {
    if (rect == nullptr) {
        return E_POINTER;
    }
    return KernelGuarded(IID_IClip, [&] {
        return RegionRequest({Shape::ellipse, *rect, nullptr, 0}, flags);
    });
}

HRESULT CClip::Polygon(const POINT* points, LONG count, EClipFlags flags) noexcept {
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    // A null array with a count of zero passes both argument tests; a negative count is refused
    // even with valid points.
    if (count < 0) {
        return E_INVALIDARG;
    }
    return KernelGuarded(IID_IClip, [&] {
        return RegionRequest({Shape::polygon, RECT{}, points, count}, flags);
    });
}

HRESULT CClip::text(const RECT* symbol, EClipFlags flags, RECT* textRect) noexcept {
    if (symbol == nullptr || textRect == nullptr) {
        return E_POINTER;
    }
    return KernelGuarded(IID_IClip, [&] {
        // Works on a copy, so that S_FALSE leaves the caller's rectangle as it was.
        RECT t = *textRect;
        // Arranging tests every candidate itself, so clpCHECK adds nothing when both flags are
        // set.
        if ((flags & clpARRANGE) != 0) {
            if (ArrangeText(*symbol, t) != S_OK) {
                return S_FALSE;
            }
        } else if ((flags & clpCHECK) != 0) {
            if (UsesGrid()) {
                if (!GridOccupy(t, 0, m_checkSpace, true, false)) {
                    return S_FALSE;
                }
            } else {
                // Passes clpCHECK alone, so that this step cannot change the region and the other
                // flags do not alter the test.
                const HRESULT hr = RegionRequest({Shape::rectangle, t, nullptr, 0}, clpCHECK);
                if (hr != S_OK) {
                    return hr;
                }
            }
        }
        *textRect = t;
        // Without clpARRANGE or clpCHECK the text reaches this point untested, at the place the
        // caller gave.
        if ((flags & clpINSERT) != 0) {
            if (UsesGrid()) {
                // The grid keeps the text only where its place was free.
                GridOccupy(t, m_additionalSpace, 0, false, false);
            } else {
                const RECT grown = Grown(t, m_additionalSpace);
                const OwnedRegion shape(
                    CreateRectRgn(grown.left, grown.top, grown.right, grown.bottom));
                if (shape.Get() == nullptr) {
                    return E_FAIL;
                }
                if (CombineRgn(m_region, m_region, shape.Get(), RGN_OR) == RGN_ERROR) {
                    return E_ABORT;
                }
            }
        }
        return S_OK;
    });
}

HRESULT CClip::get_AdditionalSpace(LONG* pixels) noexcept {
    if (pixels == nullptr) {
        return E_POINTER;
    }
    *pixels = m_additionalSpace;
    return S_OK;
}

// Applies to later changes only; shapes already stored keep the margin they were inserted with.
HRESULT CClip::put_AdditionalSpace(LONG pixels) noexcept {
    m_additionalSpace = pixels;
    return S_OK;
}

HRESULT CClip::get_CheckSpace(LONG* pixels) noexcept {
    if (pixels == nullptr) {
        return E_POINTER;
    }
    *pixels = m_checkSpace;
    return S_OK;
}

HRESULT CClip::put_CheckSpace(LONG pixels) noexcept {
    m_checkSpace = pixels;
    return S_OK;
}

HRESULT CClip::SetCoverage(CCoverGrid* grid) noexcept {
    if (grid == nullptr) {
        return E_INVALIDARG;
    }
    return KernelGuarded(IID__IClipCvn5, [&] {
        // Joins the existing shared ownership, so the grid lives at least as long as this clip
        // holds it. A grid not owned by a shared_ptr yields null and is refused, and the former
        // grid stays in use.
        std::shared_ptr<CCoverGrid> held = grid->weak_from_this().lock();
        if (held == nullptr) {
            return E_INVALIDARG;
        }
        m_coverage = std::move(held);
        return S_OK;
    });
}

// Mirrored reads the bottom edge at each grid request, so a new area affects the requests that
// follow, not the places already marked.
HRESULT CClip::SetArea(RECT area) noexcept {
    m_area = area;
    return S_OK;
}

} // namespace kernel
