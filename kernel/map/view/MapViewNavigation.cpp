// The map view's visible section: logical, total and pixel rectangles, rotation, scale,
// zoom, scroll and the history. Every change of the section goes through put_LogicalRect.
//
// A section the transform refuses is not shown, and so it is neither recorded in the history
// nor announced, and put_LogicalRect answers the transform's failure: reporting a section that
// was never applied as a success would leave the history and the host's idea of the map
// wrong. Sections are computed in 64 bits and brought into the 32-bit range at the end, so that
// a centre, a zoom factor or a narrow section at the ends of the number range ends up inside
// the total rectangle instead of overflowing.

#include "common/log/LogClient.h"
#include "kernel/map/view/MapView.h"
#include "kernel/tools/Clip.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace maps {

namespace {

// The world in map units: half the circumference of a sphere of radius 6371 km.
constexpr LONG kWorldBound = 20015087;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool EmptySection(const RECT& r) {
    return !(r.left < r.right && r.bottom < r.top);
}

bool EmptyPixels(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

LONG RoundAway(double value) {
    return static_cast<LONG>(std::lround(value));
}

// A coordinate brought into the 32-bit range.
LONG Saturate(int64_t value) {
    return static_cast<LONG>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A rounded offset, limited to what two 32-bit coordinates can be apart.
int64_t RoundOffset(double value) {
    constexpr double kLimit = 4294967296.0;
    return std::isnan(value) ? 0 : std::llround(std::clamp(value, -kLimit, kLimit));
}

// Scales a map rectangle about its centre.
RECT ScaleAboutCentre(RECT r, double fx, double fy) {
    const int64_t dy = RoundOffset((fy - 1.0) * (static_cast<double>(r.top) - r.bottom) / 2.0);
    const int64_t dx = RoundOffset((fx - 1.0) * (static_cast<double>(r.right) - r.left) / 2.0);
    return RECT{Saturate(r.left - dx), Saturate(r.top + dy), Saturate(r.right + dx),
                Saturate(r.bottom - dy)};
}

RECT BoundingBox(const POINT* points, size_t count) {
    RECT box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (size_t i = 1; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.right = std::max(box.right, points[i].x);
        box.top = std::max(box.top, points[i].y);
        box.bottom = std::min(box.bottom, points[i].y);
    }
    return box;
}

} // namespace

HRESULT CMapView::TransPoints(ITransform* transform, ECoordFormat from, ECoordFormat to, RECT& r) {
    if (transform == nullptr) {
        return E_FAIL;
    }
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    const HRESULT hr = transform->Trans(from, to, corners, 2);
    if (SUCCEEDED(hr)) {
        r = RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
    }
    return hr;
}

bool CMapView::HasEmptyPixelRect() const {
    return EmptyPixels(m_pixelRect);
}

RECT CMapView::GetCurrentSection() {
    if (!EmptySection(m_logicalRect)) {
        return m_logicalRect;
    }
    RECT total = kNoSection;
    get_TotalRect(&total);
    return total;
}

RECT CMapView::GetUnrotatedSection(ITransform* transform) {
    RECT r = kNoSection;
    if (transform != nullptr) {
        transform->put_RotationAngle(0.0, navCHANGE);
        const HRESULT hr = transform->get_LogicalRect(&r);
        transform->put_RotationAngle(m_rotationAngle, navCHANGE);
        if (FAILED(hr) || FAILED(TransPoints(transform, cfLOGICAL, cfMERCATOR, r))) {
            r = kNoSection;
        }
    }
    if (EmptySection(r)) {
        r = kNoSection;
        get_TotalRect(&r);
    }
    return r;
}

RECT CMapView::GetUnrotatedCurrentSection() {
    // The paint thread converts with the current transform through a whole paint, and the
    // host and the window thread ask for the scale or scroll while it draws: turning that
    // transform's angle, even for a moment, would draw a layer or convert a point at angle 0.
    // The kernel's own transforms are copied into the work transform instead. Another
    // module's transform cannot be copied faithfully and is asked directly.
    std::lock_guard lock(m_sectionLock);
    ComPtr<_IInternTransform> intern;
    if (m_transform == nullptr || m_workTransform == nullptr ||
        FAILED(m_transform->QueryInterface(IID__IInternTransform, intern.PutVoid()))) {
        return GetUnrotatedSection(m_transform.Get());
    }
    RECT pixels{};
    RECT logical{};
    if (FAILED(m_transform->get_PixelRect(&pixels)) ||
        FAILED(intern->get_OriginalLogicalRect(&logical))) {
        RECT total = kNoSection;
        get_TotalRect(&total);
        return total;
    }
    m_workTransform->put_PixelRect(pixels, navNOHISTORY);
    m_workTransform->put_LogicalRect(logical, navNOHISTORY);
    m_workTransform->put_RotationAngle(m_rotationAngle, navNOHISTORY);
    return GetUnrotatedSection(m_workTransform.Get());
}

HRESULT CMapView::GetRotatedWindowBounds(RECT& bounds) {
    // Runs under the view lock (the paint and the print). The host's and the window's threads
    // convert with the current transform meanwhile, without that lock: the kernel's own
    // transforms are copied into the bounds transform and turned there, as the current one
    // must keep the view's angle. Another module's transform is turned and turned back.
    bounds = kNoSection;
    RECT p = m_pixelRect;
    if (m_transform == nullptr) {
        return E_FAIL;
    }
    m_transform->get_PixelRect(&p);
    ITransform* turned = m_transform.Get();
    ComPtr<_IInternTransform> intern;
    if (m_boundsTransform != nullptr &&
        SUCCEEDED(m_transform->QueryInterface(IID__IInternTransform, intern.PutVoid()))) {
        RECT logical{};
        if (FAILED(intern->get_OriginalLogicalRect(&logical))) {
            return E_FAIL;
        }
        // A transform that has no section yet has nothing to bound; the copy would keep the
        // previous one.
        const HRESULT copied = m_boundsTransform->put_LogicalRect(logical, navNOHISTORY);
        if (FAILED(copied)) {
            return copied;
        }
        m_boundsTransform->put_PixelRect(p, navNOHISTORY);
        turned = m_boundsTransform.Get();
    }
    turned->put_RotationAngle(-m_rotationAngle, navCHANGE);
    POINT corners[4] = {{p.right, p.top}, {p.left, p.top}, {p.left, p.bottom}, {p.right, p.bottom}};
    const HRESULT hr = turned->Trans(cfPIXEL, cfMERCATOR, corners, 4);
    if (turned == m_transform.Get()) {
        m_transform->put_RotationAngle(m_rotationAngle, navCHANGE);
    }
    if (SUCCEEDED(hr)) {
        bounds = BoundingBox(corners, 4);
    }
    return hr;
}

bool CMapView::NormaliseSection(RECT& section) {
    if (section.left > section.right || section.bottom > section.top) {
        return false;
    }
    RECT p = m_pixelRect;
    if (m_transform != nullptr) {
        m_transform->get_PixelRect(&p);
    }
    int64_t left = section.left;
    int64_t top = section.top;
    int64_t right = section.right;
    int64_t bottom = section.bottom;
    const auto smallest = [&](double pixels) {
        return RoundOffset(std::trunc(pixels / m_maxPixelsPerUnit));
    };
    const int64_t minW = smallest(static_cast<double>(p.right) - p.left);
    if (right - left < minW) {
        const int64_t cx = (left + right) / 2;
        left = cx - minW / 2;
        right = cx + minW / 2;
    }
    const int64_t minH = smallest(static_cast<double>(p.bottom) - p.top);
    if (top - bottom < minH) {
        const int64_t cy = (top + bottom) / 2;
        top = cy + minH / 2;
        bottom = cy - minH / 2;
    }
    RECT t = kNoSection;
    if (get_TotalRect(&t) == S_OK) {
        if (int64_t{t.right} - t.left < right - left) {
            left = t.left;
            right = t.right;
        }
        if (int64_t{t.top} - t.bottom < top - bottom) {
            top = t.top;
            bottom = t.bottom;
        }
        const int64_t dx =
            std::max<int64_t>(t.left - left, 0) + std::min<int64_t>(t.right - right, 0);
        const int64_t dy =
            std::max<int64_t>(t.bottom - bottom, 0) + std::min<int64_t>(t.top - top, 0);
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    section = RECT{Saturate(left), Saturate(top), Saturate(right), Saturate(bottom)};
    return true;
}

HRESULT CMapView::ChangesSection(const RECT& r, bool& changes) {
    std::lock_guard lock(m_sectionLock);
    ComPtr<IUnknown> intern;
    if (m_transform == nullptr || m_workTransform == nullptr ||
        FAILED(m_transform->QueryInterface(IID__IInternTransform, intern.PutVoid()))) {
        changes = !SameRect(r, m_logicalRect);
        return S_OK;
    }
    RECT p{};
    m_transform->get_PixelRect(&p);
    m_workTransform->put_PixelRect(p, navNOHISTORY);
    m_workTransform->put_LogicalRect(m_logicalRect, navNOHISTORY);
    double angle = 0.0;
    m_transform->get_RotationAngle(&angle);
    m_workTransform->put_RotationAngle(angle, navNOHISTORY);
    RECT before = GetUnrotatedSection(m_workTransform.Get());
    RECT requested = r;
    TransPoints(m_workTransform.Get(), cfMERCATOR, cfLOGICAL, requested);
    m_workTransform->put_LogicalRect(requested, navCHANGE);
    RECT after = GetUnrotatedSection(m_workTransform.Get());
    TransPoints(m_workTransform.Get(), cfMERCATOR, cfPIXEL, before);
    TransPoints(m_workTransform.Get(), cfMERCATOR, cfPIXEL, after);
    changes = !SameRect(before, after);
    return S_OK;
}

HRESULT CMapView::ApplySection(const RECT& r, ENavigateFlags flags) {
    // The paint thread reads the transform through a whole paint: a new section waits for
    // the running paint. A change that repaints interrupts it, which ends it at its next
    // layer; one without a repaint lets it finish, as an interrupted picture would stay
    // half-drawn on screen.
    if ((flags & navNOREFRESH) == 0) {
        put_MessageBreak();
    }
    CSyncLock paintLock(m_viewMutex);
    paintLock.Lock();
    RECT logical = r;
    HRESULT hr = TransPoints(m_transform.Get(), cfMERCATOR, cfLOGICAL, logical);
    if (FAILED(hr)) {
        return hr;
    }
    hr = m_transform->put_LogicalRect(logical, navCHANGE);
    if (FAILED(hr)) {
        return hr;
    }
    m_logicalRect = r;
    return S_OK;
}

void CMapView::RepaintAfterNavigation(ENavigateFlags flags) {
    // An animated navigation moves there in quick frames and repaints at its end.
    if ((flags & navANIMATION) != 0 && StartAnimation()) {
        return;
    }
    Refresh(FALSE);
}

HRESULT CMapView::get_TotalRect(RECT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!EmptySection(m_totalRect)) {
            *pVal = m_totalRect;
            return S_OK;
        }
        if (m_mapModel != nullptr) {
            return m_mapModel->get_TotalRect(pVal);
        }
        *pVal = m_totalRect;
        return S_FALSE;
    });
}

HRESULT CMapView::put_TotalRect(RECT newVal) {
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RECT t = newVal;
        if (t.right < t.left) {
            std::swap(t.left, t.right);
        }
        if (t.top < t.bottom) {
            std::swap(t.top, t.bottom);
        }
        t.left = std::max(t.left, -kWorldBound);
        t.right = std::min(t.right, kWorldBound);
        t.bottom = std::max(t.bottom, -kWorldBound);
        t.top = std::min(t.top, kWorldBound);
        if (SameRect(t, m_totalRect)) {
            return S_FALSE;
        }
        m_totalRect = t;
        // The renderer took the total rectangle when it was initialised, which may have been
        // before the map's own rectangle was known; the layers' searches are limited by it.
        m_renderer.SetTotalRect(&m_totalRect);
        put_LogicalRect(GetCurrentSection(), m_history.Empty() ? navCHANGE : navNOHISTORY);
        FireNavigationChanged();
        return S_OK;
    });
}

HRESULT CMapView::get_LogicalRect(RECT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        *pVal = GetCurrentSection();
        return EmptySection(*pVal) ? S_FALSE : S_OK;
    });
}

HRESULT CMapView::get_TrueLogicalRect(RECT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        *pVal = GetUnrotatedCurrentSection();
        return EmptySection(*pVal) ? S_FALSE : S_OK;
    });
}

HRESULT CMapView::put_LogicalRect(RECT newVal, ENavigateFlags navFlags) {
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RECT r = newVal;
        if (!NormaliseSection(r)) {
            return E_INVALIDARG;
        }
        bool changes = false;
        ChangesSection(r, changes);
        const HRESULT result = changes ? S_OK : S_FALSE;
        if (!changes || (navFlags & navCHECK) != 0 || m_drawing.drawPending) {
            return result;
        }
        // A section the transform refuses is not shown: nothing is recorded or announced.
        const HRESULT applied = ApplySection(r, navFlags);
        if (FAILED(applied)) {
            return applied;
        }
        if ((navFlags & navNOHISTORY) == 0) {
            m_history.Add(r);
        }
        if ((navFlags & navNOREFRESH) == 0) {
            put_MessageBreak();
            RepaintAfterNavigation(navFlags);
        }
        LogFormat("CVN.KE", loglevel::Detail, "put_LogicalRect: (%d, %d, %d, %d)",
                  static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right),
                  static_cast<int>(r.bottom));
        FireLogicalRectChanged(m_logicalRect);
        return S_OK;
    });
}

HRESULT CMapView::put_LogicalRectByPixelRect(RECT newVal, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (m_transform == nullptr) {
            return E_FAIL;
        }
        POINT corners[4] = {{newVal.left, newVal.top},
                            {newVal.right, newVal.top},
                            {newVal.left, newVal.bottom},
                            {newVal.right, newVal.bottom}};
        for (POINT& corner : corners) {
            const HRESULT hr = m_transform->Trans(cfPIXEL, cfMERCATOR, &corner, 1);
            if (FAILED(hr)) {
                return hr;
            }
        }
        const RECT box = BoundingBox(corners, 4);
        RECT total{};
        if (get_TotalRect(&total) == S_OK) {
            const LONG left = std::max(box.left, total.left);
            const LONG right = std::min(box.right, total.right);
            const LONG top = std::min(box.top, total.top);
            const LONG bottom = std::max(box.bottom, total.bottom);
            if (right < left || top < bottom) {
                return S_FALSE;
            }
        }
        return put_LogicalRect(box, navFlags);
    });
}

HRESULT CMapView::get_PixelRect(RECT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        *pVal = m_pixelRect;
        if (m_transform != nullptr) {
            m_transform->get_PixelRect(pVal);
        }
        return S_OK;
    });
}

HRESULT CMapView::put_PixelRect(RECT newVal, ENavigateFlags navFlags) {
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (m_transform == nullptr) {
            return E_FAIL;
        }
        // The paint thread converts with the transform and clips with the clip through a whole
        // paint: a new window waits for the running paint, which it interrupts when a repaint
        // follows. The print changes the window under the view lock it already holds.
        CSyncLock paintLock(m_viewMutex);
        if ((navFlags & navCHECK) == 0) {
            if ((navFlags & (navNOREFRESH | navNEWDC)) == 0) {
                put_MessageBreak();
            }
            paintLock.Lock();
        }
        RECT adjusted = newVal;
        if (m_stripeTransparent) {
            adjusted.bottom -= RoundAway(kCopyrightBand * m_bandScale);
        }
        const HRESULT hr = m_transform->put_PixelRect(adjusted, navFlags);
        if (FAILED(hr)) {
            // A zero-size or minimised window leaves nothing to show: its size is kept so that
            // the scale can tell, while the transform keeps the last window it could map.
            if (EmptyPixels(newVal) && (navFlags & navCHECK) == 0) {
                m_pixelRect = newVal;
                return S_OK;
            }
            return hr;
        }
        if ((navFlags & navCHECK) != 0) {
            return S_OK;
        }
        ComPtr<_IClipCvn5> clip;
        if (m_clip != nullptr &&
            SUCCEEDED(m_clip->QueryInterface(IID__IClipCvn5, clip.PutVoid()))) {
            clip->SetArea(newVal);
        }
        m_pixelRect = newVal;
        paintLock.Unlock();
        const RECT section = GetCurrentSection();
        put_LogicalRect(section, static_cast<ENavigateFlags>(navFlags | navNOHISTORY));
        if ((navFlags & navNEWDC) != 0) {
            return S_OK;
        }
        FireLogicalRectChanged(section);
        Refresh(FALSE);
        return S_OK;
    });
}

HRESULT CMapView::get_MaxPixelsPerUnit(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_maxPixelsPerUnit;
    return S_OK;
}

HRESULT CMapView::put_MaxPixelsPerUnit(double newVal) {
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // A value that is no number passes the clamp unchanged; it would be kept and saved as
        // the view's limit.
        if (std::isnan(newVal)) {
            return E_INVALIDARG;
        }
        const double value = std::clamp(newVal, 0.00001, 5.0);
        if (value == m_maxPixelsPerUnit) {
            return S_FALSE;
        }
        m_maxPixelsPerUnit = value;
        const HRESULT hr = put_LogicalRect(GetCurrentSection(), navNOHISTORY);
        if (SUCCEEDED(hr)) {
            FireNavigationChanged();
        }
        return hr;
    });
}

HRESULT CMapView::get_RotationAngle(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_rotationAngle;
    return S_OK;
}

HRESULT CMapView::put_RotationAngle(double newVal, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!std::isfinite(newVal)) {
            return E_INVALIDARG;
        }
        double angle = std::fmod(newVal, kTwoPi);
        if (angle < 0.0) {
            angle += kTwoPi;
        }
        if (angle >= kTwoPi) {
            angle -= kTwoPi;
        }
        if (m_transform == nullptr) {
            return E_FAIL;
        }
        CSyncLock paintLock(m_viewMutex);
        if ((navFlags & navCHECK) == 0) {
            // The angle is the transform's, which the running paint reads: it changes between
            // paints as a new section does, and interrupts the paint only when it repaints.
            if ((navFlags & navNOREFRESH) == 0) {
                put_MessageBreak();
            }
            paintLock.Lock();
        }
        const HRESULT hr = m_transform->put_RotationAngle(angle, navFlags);
        if (FAILED(hr) || (navFlags & navCHECK) != 0) {
            return hr;
        }
        m_rotationAngle = angle;
        paintLock.Unlock();
        // Repainted as a new section is, without interrupting the running paint first.
        if ((navFlags & navNOREFRESH) == 0) {
            RepaintAfterNavigation(navFlags);
        }
        return S_OK;
    });
}

HRESULT CMapView::get_Center(POINT* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&] {
        const RECT r = GetCurrentSection();
        *pVal = POINT{static_cast<LONG>((static_cast<int64_t>(r.left) + r.right) / 2),
                      static_cast<LONG>((static_cast<int64_t>(r.top) + r.bottom) / 2)};
        return S_OK;
    });
}

HRESULT CMapView::put_Center(POINT newVal, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&] {
        POINT centre{};
        get_Center(&centre);
        RECT r = GetCurrentSection();
        // The shift stops where the section reaches the end of the number range: it keeps
        // its size.
        const int64_t dx =
            std::clamp<int64_t>(int64_t{newVal.x} - centre.x, int64_t{INT32_MIN} - r.left,
                                int64_t{INT32_MAX} - r.right);
        const int64_t dy =
            std::clamp<int64_t>(int64_t{newVal.y} - centre.y, int64_t{INT32_MIN} - r.bottom,
                                int64_t{INT32_MAX} - r.top);
        r = RECT{Saturate(r.left + dx), Saturate(r.top + dy), Saturate(r.right + dx),
                 Saturate(r.bottom + dy)};
        return put_LogicalRect(r, navFlags);
    });
}

HRESULT CMapView::get_Scale(double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // A window without pixels has no scale.
        if (HasEmptyPixelRect()) {
            return E_FAIL;
        }
        const RECT u = GetUnrotatedCurrentSection();
        const RECT& p = m_pixelRect;
        const double a = (static_cast<double>(u.top) - u.bottom) / (p.bottom - p.top);
        const double b = (static_cast<double>(u.right) - u.left) / (p.right - p.left);
        *pVal = m_resolution * std::min(a, b) / 2540.0;
        return S_OK;
    });
}

HRESULT CMapView::put_Scale(double newVal, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        if (!(newVal > 0.0)) {
            return E_INVALIDARG;
        }
        double current = 0.0;
        const HRESULT hr = get_Scale(&current);
        if (FAILED(hr)) {
            return hr;
        }
        const double q = newVal / current;
        if (q > 0.999 && q < 1.001) {
            return S_FALSE;
        }
        RECT p{};
        get_PixelRect(&p);
        RECT u = GetUnrotatedCurrentSection();
        const double f = newVal * (p.right - p.left) * 2540.0 / m_resolution /
                         (static_cast<double>(u.right) - u.left);
        return put_LogicalRect(ScaleAboutCentre(u, f, f), navFlags);
    });
}

HRESULT CMapView::Zoom(double factor, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&] {
        RECT target = kNoSection;
        if (factor <= 0.0) {
            get_TotalRect(&target);
        } else {
            target = ScaleAboutCentre(GetCurrentSection(), factor, factor);
            if (factor > 1.0) {
                target =
                    RECT{Saturate(int64_t{target.left} - 1), Saturate(int64_t{target.top} + 1),
                         Saturate(int64_t{target.right} + 1), Saturate(int64_t{target.bottom} - 1)};
            }
        }
        return put_LogicalRect(target, navFlags);
    });
}

HRESULT CMapView::ZoomTotal(ENavigateFlags navFlags) {
    return Zoom(0.0, navFlags);
}

HRESULT CMapView::Scroll(LONG horz, LONG vert, char percent, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&] {
        int64_t h = horz;
        int64_t v = vert;
        if (percent == 0) {
            RECT p{};
            get_PixelRect(&p);
            const int64_t width = static_cast<int64_t>(p.right) - p.left;
            const int64_t height = static_cast<int64_t>(p.bottom) - p.top;
            h = width > 0 ? h * 100 / width : 0;
            v = height > 0 ? v * 100 / height : 0;
        }
        h = std::clamp<int64_t>(h, -100, 100);
        v = std::clamp<int64_t>(v, -100, 100);
        const RECT u = GetUnrotatedCurrentSection();
        const int64_t dx = (static_cast<int64_t>(u.right) - u.left) * h / 100;
        const int64_t dy = (static_cast<int64_t>(u.top) - u.bottom) * v / 100;
        int64_t mx = dx;
        int64_t my = dy;
        if (m_rotationAngle != 0.0) {
            const double c = std::cos(m_rotationAngle);
            const double s = std::sin(m_rotationAngle);
            mx = static_cast<int64_t>(static_cast<double>(dx) * c - static_cast<double>(dy) * s);
            my = static_cast<int64_t>(static_cast<double>(dy) * c + static_cast<double>(dx) * s);
        }
        // As with a new centre, the move stops where the section reaches the end of the number
        // range and the section keeps its size: a wrapped coordinate would turn the section
        // inside out, or move it to the other end of the range.
        const RECT r = GetCurrentSection();
        mx = std::clamp<int64_t>(mx, int64_t{INT32_MIN} - r.left, int64_t{INT32_MAX} - r.right);
        my = std::clamp<int64_t>(my, int64_t{INT32_MIN} - r.bottom, int64_t{INT32_MAX} - r.top);
        const RECT moved{Saturate(r.left + mx), Saturate(r.top + my), Saturate(r.right + mx),
                         Saturate(r.bottom + my)};
        return put_LogicalRect(moved, navFlags);
    });
}

HRESULT CMapView::History(LONG steps, ENavigateFlags navFlags) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        RECT section{};
        if (!m_history.Peek(steps, section)) {
            return S_FALSE;
        }
        if ((navFlags & navCHECK) != 0) {
            return S_OK;
        }
        m_history.Step(steps);
        return put_LogicalRect(section, static_cast<ENavigateFlags>(navFlags | navNOHISTORY));
    });
}

HRESULT CMapView::get_HistorySteps(LONG* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_history.Capacity();
    return S_OK;
}

HRESULT CMapView::put_HistorySteps(LONG newVal) {
    const ComPtr<IUnknown> held = HeldForEvents();
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const LONG value = std::clamp<LONG>(newVal, 0, NavigationHistory::kMaxCapacity);
        if (value == m_history.Capacity()) {
            return S_FALSE;
        }
        m_history.Resize(value);
        FireNavigationChanged();
        return S_OK;
    });
}

HRESULT CMapView::put_LeftMouseButtonAction(ELeftMouseButtonAction newVal) {
    if (newVal == m_leftMouseButtonAction) {
        return S_FALSE;
    }
    m_leftMouseButtonAction = newVal;
    return S_OK;
}

HRESULT CMapView::get_LeftMouseButtonAction(ELeftMouseButtonAction* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    *pVal = m_leftMouseButtonAction;
    return S_OK;
}

HRESULT CMapView::get_Transform(ITransform** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = ComPtr<ITransform>(m_transform).Detach();
    return S_OK;
}

HRESULT CMapView::put_Transform(ITransform* newVal) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        ComPtr<ITransform> next = m_ownTransform;
        if (newVal != nullptr) {
            next = nullptr;
            const HRESULT hr = newVal->QueryInterface(IID_ITransform, next.PutVoid());
            if (FAILED(hr)) {
                return hr;
            }
        }
        if (next.Get() == m_transform.Get()) {
            return S_FALSE;
        }
        // The paint thread draws with the current transform through a whole paint: as a new
        // section does, the change waits for the running paint, which it interrupts.
        put_MessageBreak();
        CSyncLock paintLock(m_viewMutex);
        paintLock.Lock();
        if (next != nullptr) {
            RECT p = m_pixelRect;
            double angle = 0.0;
            if (m_transform != nullptr) {
                m_transform->get_PixelRect(&p);
                m_transform->get_RotationAngle(&angle);
            }
            next->put_PixelRect(p, navNOHISTORY);
            next->put_LogicalRect(m_logicalRect, navNOHISTORY);
            next->put_RotationAngle(angle, navNOHISTORY);
            next->put_LogicalRect(GetCurrentSection(), navNOHISTORY);
        }
        m_transform = next;
        paintLock.Unlock();
        Refresh(FALSE);
        return S_OK;
    });
}

} // namespace maps
