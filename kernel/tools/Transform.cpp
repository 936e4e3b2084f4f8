#include "kernel/tools/Transform.h"

#include "common/component/ObjectLifetime.h"
#include "kernel/tools/KernelModule.h"
#include "platform/base/Utf.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace kernel {
namespace {

constexpr const char* kCountedName = "CTransform";
constexpr const char16_t* kSource = u"Cartavion5.Kernel.Transform";
constexpr double kRotationThreshold = 0.016;
constexpr double kGridToMercator = 4.809543;
constexpr int64_t kHalfCircumference = 20015087;
constexpr int64_t kCircumference = 40030174;
constexpr int16_t kNoZone = 32767;
constexpr double kLibraryUnitFactor = 10.0;

// The library's conversion codes.
constexpr int16_t kSuperConformToGeo = 28;
constexpr int16_t kMercatorToGeo = 34;
constexpr int16_t kGeoToMercator = 33;
constexpr int16_t kGeoToSuperConform = 27;
constexpr int16_t kGeoToMinSec = 22;
constexpr int16_t kGeoToUtm = 2;
constexpr int16_t kGeoToGk = 38;
constexpr int16_t kMinSecToGeo = 21;
constexpr int16_t kUtmToGeo = 4;
constexpr int16_t kGkToGeo = 37;

bool IsLogical(ECoordFormat f) noexcept {
    return f == cfLOGICAL || f == cfMERCATOR;
}
bool IsKnown(ECoordFormat f) noexcept {
    return f >= cfLOGICAL && f <= cfGK;
}

bool ValidPixelRect(const RECT& r) noexcept {
    return r.left < r.right && r.top < r.bottom;
}
bool ValidLogicalRect(const RECT& r) noexcept {
    return r.left < r.right && r.bottom < r.top;
}
bool SameRect(const RECT& a, const RECT& b) noexcept {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Into 32 bits, half away from zero or toward zero. A point far outside a closely zoomed view
// lies beyond what 32 bits hold in pixels: it stays at the nearest end of the range, which
// every clipping and drawing step takes as outside.
LONG Saturated(double v) noexcept {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<LONG>(std::clamp(v, double{INT32_MIN}, double{INT32_MAX}));
}
LONG Round(double v) noexcept {
    return Saturated(std::round(v));
}
LONG Truncate(double v) noexcept {
    return Saturated(std::trunc(v));
}

// The carry of a packed degrees-minutes-seconds value: 60.0 seconds become the next minute,
// 60 minutes the next degree.
LONG CarryMinSec(LONG v) noexcept {
    const int64_t magnitude = std::llabs(static_cast<int64_t>(v));
    if (magnitude % 1000 != 600) {
        return v;
    }
    int64_t carried = magnitude + 400;
    if ((magnitude + 40400) % 100000 == 0) {
        carried = magnitude + 40400;
    }
    return static_cast<LONG>(v < 0 ? -carried : carried);
}

// The library's zone (or Gauss-Krueger strip) number of a strip value; false when the value is
// not a number or lies beyond every 16-bit zone (a coordinate far off the earth), which the
// conversion then refuses rather than hand the library a truncated zone.
bool ZoneOf(double strip, int16_t& zone) noexcept {
    const double whole = std::floor(strip);
    if (!(whole >= INT16_MIN && whole <= INT16_MAX)) {
        return false;
    }
    zone = static_cast<int16_t>(whole);
    return true;
}

// The logical centre snapped to the map grid: to grid units and back.
double SnapToGrid(int64_t v, bool isX) noexcept {
    if (isX && v + kHalfCircumference < 0) {
        v += kCircumference;
    }
    const double grid =
        std::floor(static_cast<double>(v + kHalfCircumference) / kGridToMercator + 0.5);
    return grid * kGridToMercator - static_cast<double>(kHalfCircumference);
}

// Leaves what the coordinate library lacks as the thread's error info and answers code, so the
// caller's error can name it.
HRESULT ReportUnbound(HRESULT code, std::string (*problem)()) noexcept {
    try {
        const std::u16string text = platform::base::Utf8ToUtf16(problem());
        return ReportErrorInfo(code, IID_ITransform, kSource, text.c_str());
    } catch (...) {
        return code;
    }
}

// Runs a conversion of count points; one that fails inside converts nothing: the count goes to
// 0 and E_ABORT is answered.
template <class Convert> HRESULT Converted(LONG& count, Convert&& convert) noexcept {
    bool returned = false;
    const HRESULT hr = com::QuietGuarded(E_ABORT, [&] {
        const HRESULT converted = convert();
        returned = true;
        return converted;
    });
    if (!returned) {
        count = 0;
    }
    return hr;
}

} // namespace

CTransform::CTransform() noexcept : m_logicalRect{INT_MAX, INT_MIN, INT_MIN, INT_MAX} {
    CountObjectLifetime(kCountedName, true);
}

CTransform::~CTransform() {
    CountObjectLifetime(kCountedName, false);
}

// Both rectangles' sides are the host's 32-bit values: their differences (and the pixel
// centre's sums) are taken in 64 bits, where the widest rectangle still fits.
void CTransform::ComputeScale() noexcept {
    const float vertical =
        static_cast<float>(static_cast<int64_t>(m_pixelRect.bottom) - m_pixelRect.top) /
        static_cast<float>(static_cast<int64_t>(m_logicalRect.top) - m_logicalRect.bottom);
    const float horizontal =
        static_cast<float>(static_cast<int64_t>(m_pixelRect.right) - m_pixelRect.left) /
        static_cast<float>(static_cast<int64_t>(m_logicalRect.right) - m_logicalRect.left);
    m_fScale = std::min(vertical, horizontal);
    m_bValid = true;
}

HRESULT CTransform::get_LogicalRect(RECT* pVal) noexcept {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    if (!m_bValid) {
        *pVal = RECT{INT_MAX, INT_MIN, INT_MIN, INT_MAX};
        return E_ABORT;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        POINT corners[2] = {{m_pixelRect.left, m_pixelRect.top},
                            {m_pixelRect.right, m_pixelRect.bottom}};
        const HRESULT hr = Trans(cfPIXEL, cfLOGICAL, corners, 2);
        if (FAILED(hr)) {
            return hr;
        }
        *pVal = RECT{std::min(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y),
                     std::max(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y)};
        return S_OK;
    });
}

HRESULT CTransform::put_LogicalRect(RECT newVal, ENavigateFlags navFlags) noexcept {
    if (!ValidLogicalRect(newVal)) {
        return E_INVALIDARG;
    }
    if (SameRect(newVal, m_logicalRect)) {
        return S_FALSE;
    }
    if ((navFlags & navCHECK) != 0) {
        return S_OK;
    }
    m_logicalRect = newVal;
    const int64_t cx = (static_cast<int64_t>(newVal.left) + newVal.right) / 2;
    const int64_t cy = (static_cast<int64_t>(newVal.top) + newVal.bottom) / 2;
    m_logicalCentreX = SnapToGrid(cx, true);
    m_logicalCentreY = SnapToGrid(cy, false);
    if (m_bValid || ValidPixelRect(m_pixelRect)) {
        ComputeScale();
    }
    return S_OK;
}

HRESULT CTransform::get_PixelRect(RECT* pVal) noexcept {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_pixelRect;
    return m_bValid ? S_OK : E_ABORT;
}

HRESULT CTransform::put_PixelRect(RECT newVal, ENavigateFlags navFlags) noexcept {
    if (!ValidPixelRect(newVal)) {
        return E_INVALIDARG;
    }
    if (SameRect(newVal, m_pixelRect)) {
        return S_FALSE;
    }
    if ((navFlags & navCHECK) != 0) {
        return S_OK;
    }
    m_pixelRect = newVal;
    m_pixelCentreX = static_cast<float>(static_cast<int64_t>(newVal.left) + newVal.right) / 2.0F;
    m_pixelCentreY = static_cast<float>(static_cast<int64_t>(newVal.top) + newVal.bottom) / 2.0F;
    if (m_bValid || ValidLogicalRect(m_logicalRect)) {
        ComputeScale();
    }
    return S_OK;
}

HRESULT CTransform::get_RotationAngle(double* pVal) noexcept {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_angle;
    return S_OK;
}

HRESULT CTransform::put_RotationAngle(double newVal, ENavigateFlags navFlags) noexcept {
    if (newVal == m_angle) {
        return S_FALSE;
    }
    if ((navFlags & navCHECK) != 0) {
        return S_OK;
    }
    m_angle = newVal;
    m_bRotated = newVal < -kRotationThreshold || newVal > kRotationThreshold;
    m_sine = std::sin(newVal);
    m_cosine = std::cos(newVal);
    return S_OK;
}

POINT CTransform::LogicalToPixel(const POINT& p) const noexcept {
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    POINT out{Round(m_pixelCentreX + m_fScale * (x - static_cast<float>(m_logicalCentreX))),
              Round(m_pixelCentreY + m_fScale * (static_cast<float>(m_logicalCentreY) - y))};
    return out;
}

POINT CTransform::PixelToLogical(const POINT& p) const noexcept {
    double x = p.x;
    double y = p.y;
    if (m_bRotated) {
        const double dx = Truncate(x - m_pixelCentreX);
        const double dy = Truncate(y - m_pixelCentreY);
        x = Truncate(m_pixelCentreX + dy * m_sine + dx * m_cosine);
        y = Truncate(m_pixelCentreY + dy * m_cosine - dx * m_sine);
    }
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    return POINT{Truncate(m_logicalCentreX + Round((fx - m_pixelCentreX) / m_fScale)),
                 Truncate(Round((m_pixelCentreY - fy) / m_fScale) + m_logicalCentreY)};
}

void CTransform::ClipToPixelRect(POINT* points, LONG& count) const noexcept {
    if (count <= 1) {
        return;
    }
    enum Side { kNone, kLeft, kAbove, kRight, kBelow };
    const RECT& r = m_pixelRect;
    auto sideOf = [&](const POINT& p) {
        if (p.x < r.left) {
            return kLeft;
        }
        if (p.y < r.top) {
            return kAbove;
        }
        if (p.x > r.right) {
            return kRight;
        }
        if (p.y > r.bottom) {
            return kBelow;
        }
        return kNone;
    };
    auto beyond = [&](const POINT& p, Side side) {
        switch (side) {
        case kLeft:
            return p.x < r.left;
        case kAbove:
            return p.y < r.top;
        case kRight:
            return p.x > r.right;
        case kBelow:
            return p.y > r.bottom;
        case kNone:
            break;
        }
        return false;
    };
    LONG written = 1;
    LONG i = 1;
    while (i < count) {
        const Side side = sideOf(points[i - 1]);
        if (side != kNone) {
            LONG skipped = 0;
            while (i < count && beyond(points[i], side)) {
                ++i;
                ++skipped;
            }
            if (skipped > 0) {
                points[written++] = points[i - 1];
            }
        }
        if (i < count) {
            points[written++] = points[i];
            ++i;
        }
    }
    count = written;
}

HRESULT CTransform::LibraryStep(ECoordFormat& current, ECoordFormat target, PointD& p) const {
    const ExtKoorTransFn convert = BoundExtKoorTrans();
    while (current != target) {
        int16_t zone = kNoZone;
        if (current == cfGEODECIMAL || current == cfGEOMINSEK) {
            p.x /= kLibraryUnitFactor;
            p.y /= kLibraryUnitFactor;
        } else if (current == cfGK) {
            if (!ZoneOf(p.x / 1000000.0, zone)) {
                return E_INVALIDARG;
            }
            p.x -= zone * 1000000.0;
        }
        int16_t code = 0;
        ECoordFormat next = cfGEODECIMAL;
        switch (current) {
        case cfSUPERKONFORM:
            code = kSuperConformToGeo;
            break;
        case cfMERCATOR:
            code = kMercatorToGeo;
            break;
        case cfGEODECIMAL:
            switch (target) {
            case cfLOGICAL:
            case cfPIXEL:
            case cfMERCATOR:
                code = kGeoToMercator;
                next = cfMERCATOR;
                target = cfMERCATOR;
                break;
            case cfSUPERKONFORM:
                code = kGeoToSuperConform;
                next = cfSUPERKONFORM;
                break;
            case cfGEOMINSEK:
                code = kGeoToMinSec;
                next = cfGEOMINSEK;
                break;
            case cfUTM:
                code = kGeoToUtm;
                next = cfUTM;
                if (!ZoneOf(p.x / 60000.0 + 31.0, zone)) {
                    return E_INVALIDARG;
                }
                break;
            case cfGK:
                code = kGeoToGk;
                next = cfGK;
                break;
            default:
                return E_NOTIMPL;
            }
            break;
        case cfGEOMINSEK:
            code = kMinSecToGeo;
            break;
        case cfUTM:
            code = kUtmToGeo;
            break;
        case cfGK:
            code = kGkToGeo;
            break;
        default:
            return E_NOTIMPL;
        }
        if (convert == nullptr) {
            ReportUnbound(E_ABORT, &CoordinateConversionProblem);
            throw std::runtime_error("the coordinate library's conversion is not bound");
        }
        double outX = 0.0;
        double outY = 0.0;
        (void)convert(code, p.x, p.y, &outX, &outY, &zone);
        p = PointD{outX, outY};
        if (next == cfGEODECIMAL || next == cfGEOMINSEK) {
            p.x *= kLibraryUnitFactor;
            p.y *= kLibraryUnitFactor;
        }
        current = next;
    }
    return S_OK;
}

HRESULT CTransform::IntegerConversion(ECoordFormat from, ECoordFormat to, POINT* points,
                                      LONG& count) {
    ECoordFormat current = from;
    while (current != to && !(IsLogical(current) && IsLogical(to))) {
        if (IsLogical(current)) {
            if (to == cfPIXEL) {
                if (!m_bValid) {
                    count = 0;
                    return E_ABORT;
                }
                LONG written = 0;
                for (LONG i = 0; i < count; ++i) {
                    const POINT p = LogicalToPixel(points[i]);
                    if (written > 0 && points[written - 1].x == p.x &&
                        points[written - 1].y == p.y) {
                        continue;
                    }
                    points[written++] = p;
                }
                count = written;
                if (m_bRotated) {
                    for (LONG i = 0; i < count; ++i) {
                        const double dx = Truncate(points[i].x - m_pixelCentreX);
                        const double dy = Truncate(points[i].y - m_pixelCentreY);
                        points[i] = POINT{Truncate(m_pixelCentreX + dx * m_cosine - dy * m_sine),
                                          Truncate(m_pixelCentreY + dy * m_cosine + dx * m_sine)};
                    }
                }
                ClipToPixelRect(points, count);
                return S_OK;
            }
            for (LONG i = 0; i < count; ++i) {
                ECoordFormat step = cfMERCATOR;
                PointD p{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
                const HRESULT hr = LibraryStep(step, to, p);
                if (hr != S_OK) {
                    return hr;
                }
                points[i] = POINT{Round(p.x), Round(p.y)};
                if (to == cfGEOMINSEK) {
                    points[i] = POINT{CarryMinSec(points[i].x), CarryMinSec(points[i].y)};
                }
            }
            return S_OK;
        }
        if (current == cfPIXEL) {
            if (!m_bValid) {
                count = 0;
                return E_ABORT;
            }
            for (LONG i = 0; i < count; ++i) {
                points[i] = PixelToLogical(points[i]);
            }
            current = cfLOGICAL;
            continue;
        }
        ECoordFormat reached = IsLogical(to) || to == cfPIXEL ? cfMERCATOR : to;
        for (LONG i = 0; i < count; ++i) {
            reached = current;
            PointD p{static_cast<double>(points[i].x), static_cast<double>(points[i].y)};
            const HRESULT hr = LibraryStep(reached, to, p);
            if (hr != S_OK) {
                return hr;
            }
            points[i] = POINT{Round(p.x), Round(p.y)};
        }
        current = reached;
    }
    return S_OK;
}

HRESULT CTransform::RealConversion(ECoordFormat from, ECoordFormat to, double* points,
                                   LONG& count) {
    // The coordinates of pair i.
    auto X = [points](LONG i) -> double& { return points[2 * static_cast<ptrdiff_t>(i)]; };
    auto Y = [points](LONG i) -> double& { return points[2 * static_cast<ptrdiff_t>(i) + 1]; };
    ECoordFormat current = from;
    while (current != to && !(IsLogical(current) && IsLogical(to))) {
        if (IsLogical(current)) {
            if (to == cfPIXEL) {
                if (!m_bValid) {
                    count = 0;
                    return E_ABORT;
                }
                LONG written = 0;
                for (LONG i = 0; i < count; ++i) {
                    const float x = static_cast<float>(X(i));
                    const float y = static_cast<float>(Y(i));
                    const double px = std::round(
                        m_pixelCentreX + m_fScale * (x - static_cast<float>(m_logicalCentreX)));
                    const double py = std::round(
                        m_pixelCentreY + m_fScale * (static_cast<float>(m_logicalCentreY) - y));
                    if (written > 0 && X(written - 1) == px && Y(written - 1) == py) {
                        continue;
                    }
                    X(written) = px;
                    Y(written) = py;
                    ++written;
                }
                count = written;
                if (m_bRotated) {
                    for (LONG i = 0; i < count; ++i) {
                        const double dx = X(i) - m_pixelCentreX;
                        const double dy = Y(i) - m_pixelCentreY;
                        X(i) = m_pixelCentreX + dx * m_cosine - dy * m_sine;
                        Y(i) = m_pixelCentreY + dy * m_cosine + dx * m_sine;
                    }
                }
                return S_OK;
            }
            for (LONG i = 0; i < count; ++i) {
                ECoordFormat step = cfMERCATOR;
                PointD p{X(i), Y(i)};
                const HRESULT hr = LibraryStep(step, to, p);
                if (hr != S_OK) {
                    return hr;
                }
                X(i) = p.x;
                Y(i) = p.y;
            }
            return S_OK;
        }
        if (current == cfPIXEL) {
            if (!m_bValid) {
                count = 0;
                return E_ABORT;
            }
            for (LONG i = 0; i < count; ++i) {
                double x = X(i);
                double y = Y(i);
                if (m_bRotated) {
                    const double dx = x - m_pixelCentreX;
                    const double dy = y - m_pixelCentreY;
                    x = m_pixelCentreX + dy * m_sine + dx * m_cosine;
                    y = m_pixelCentreY + dy * m_cosine - dx * m_sine;
                }
                X(i) = (x - m_pixelCentreX) / m_fScale + m_logicalCentreX;
                Y(i) = (m_pixelCentreY - y) / m_fScale + m_logicalCentreY;
            }
            current = cfLOGICAL;
            continue;
        }
        ECoordFormat reached = IsLogical(to) || to == cfPIXEL ? cfMERCATOR : to;
        for (LONG i = 0; i < count; ++i) {
            reached = current;
            PointD p{X(i), Y(i)};
            const HRESULT hr = LibraryStep(reached, to, p);
            if (hr != S_OK) {
                return hr;
            }
            X(i) = p.x;
            Y(i) = p.y;
        }
        current = reached;
    }
    return S_OK;
}

HRESULT CTransform::ShrinkTrans(ECoordFormat from, ECoordFormat to, POINT* points,
                                LONG* count) noexcept {
    if (count == nullptr || (points == nullptr && *count > 0)) {
        return E_POINTER;
    }
    if (!IsKnown(from) || !IsKnown(to)) {
        return E_NOTIMPL;
    }
    return Converted(*count, [&] { return IntegerConversion(from, to, points, *count); });
}

HRESULT CTransform::Trans(ECoordFormat from, ECoordFormat to, POINT* points, LONG count) noexcept {
    if (from == to) {
        return S_OK;
    }
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        HRESULT hr = S_OK;
        for (LONG i = 0; i < count; ++i) {
            LONG one = 1;
            hr = ShrinkTrans(from, to, &points[i], &one);
            if (FAILED(hr)) {
                return hr;
            }
            if (one != 1) {
                return E_ABORT;
            }
        }
        return hr;
    });
}

HRESULT CTransform::Distance(POINT first, POINT second, double* metres) noexcept {
    if (metres == nullptr) {
        return E_POINTER;
    }
    const MercatorLuftlinieFn distance = BoundMercatorLuftlinie();
    if (distance == nullptr) {
        return ReportUnbound(E_FAIL, &CoordinateDistanceProblem);
    }
    *metres = distance(first.x, first.y, second.x, second.y);
    return S_OK;
}

HRESULT CTransform::DoubleShrinkTrans(ECoordFormat from, ECoordFormat to, double* points,
                                      LONG* count) noexcept {
    if (count == nullptr || (points == nullptr && *count > 0)) {
        return E_POINTER;
    }
    if (!IsKnown(from) || !IsKnown(to)) {
        return E_NOTIMPL;
    }
    return Converted(*count, [&] { return RealConversion(from, to, points, *count); });
}

HRESULT CTransform::DoubleTrans(ECoordFormat from, ECoordFormat to, double* points,
                                LONG count) noexcept {
    if (from == to) {
        return S_OK;
    }
    if (points == nullptr && count > 0) {
        return E_POINTER;
    }
    HRESULT hr = S_OK;
    for (LONG i = 0; i < count; ++i) {
        LONG one = 1;
        hr = DoubleShrinkTrans(from, to, points + 2 * static_cast<ptrdiff_t>(i), &one);
        if (FAILED(hr)) {
            return hr;
        }
        if (one != 1) {
            return E_ABORT;
        }
    }
    return hr;
}

HRESULT CTransform::Angle(POINT /*first*/, POINT /*second*/, double* /*angle*/) noexcept {
    return E_NOTIMPL;
}

HRESULT CTransform::get_OriginalLogicalRect(RECT* pVal) noexcept {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = m_logicalRect;
    return S_OK;
}

} // namespace kernel
