#include "kernel/rendering/configuration/SectionGuard.h"

#include "kernel/rendering/MapProjection.h"
#include "kernel/rendering/engines/GraphicEngineManager.h"

#include <algorithm>
#include <cmath>

namespace {

double Width(const RECT& r) {
    return static_cast<double>(r.right) - static_cast<double>(r.left);
}

double Height(const RECT& r) {
    return static_cast<double>(r.top) - static_cast<double>(r.bottom);
}

// A side is judged at its nearest whole unit (halves away from zero), so a view edge on the
// boundary, or less than half a unit past it, is inside. Compared without the rounding, a
// view exactly filling the total rectangle would count as outside at its right and top (x +
// 0.5 lies past the boundary) and be "corrected" by nothing on every frame; rounded, it is
// valid, and the four sides are judged alike.
double Outward(double x) {
    return std::trunc(x > 0 ? x + 0.5 : x - 0.5);
}

// Half away from zero, kept in doubles: a section far outside the 32-bit range saturates.
double Nearest(double x) {
    return std::round(x);
}

LONG ToLong(double x) {
    return static_cast<LONG>(
        std::clamp(x, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

} // namespace

CSectionGuard::CSectionGuard() = default;

void CSectionGuard::SetTotalRect(const RECT& rect) {
    m_totalRect = rect;
    m_savedTotalRect = rect;
    m_lastCenterX = static_cast<double>((static_cast<int64_t>(rect.left) + rect.right) >> 1);
    m_lastCenterY = static_cast<double>((static_cast<int64_t>(rect.top) + rect.bottom) >> 1);
    if (HasPixelArea()) {
        m_lastScale = std::max(Width(rect) / m_pixelWidth, Height(rect) / m_pixelHeight);
    }
}

void CSectionGuard::Init(const RECT* totalRect, const RECT& pixelRect) {
    SetPixelRect(pixelRect);
    SetTotalRect(totalRect != nullptr ? *totalRect : kDefaultTotalRect);
}

void CSectionGuard::SetPixelRect(const RECT& rect) {
    m_pixelRect = rect;
    m_pixelWidth = static_cast<double>(rect.right) - static_cast<double>(rect.left);
    m_pixelHeight = static_cast<double>(rect.bottom) - static_cast<double>(rect.top);
}

void CSectionGuard::UpdateSection() {
    const double hw = Nearest(Nearest(std::max(m_pixelWidth, 0.0) * m_lastScale) * 0.5);
    const double hh = Nearest(Nearest(std::max(m_pixelHeight, 0.0) * m_lastScale) * 0.5);
    m_section = {ToLong(Nearest(m_lastCenterX - hw)), ToLong(Nearest(m_lastCenterY + hh)),
                 ToLong(Nearest(m_lastCenterX + hw)), ToLong(Nearest(m_lastCenterY - hh))};
}

bool CSectionGuard::Check() {
    if (m_manager == nullptr) {
        return true;
    }
    if (m_enabled && !Validate()) {
        m_manager->SetView({m_lastCenterX, m_lastCenterY}, m_lastScale, m_lastRotation);
        UpdateSection();
        return false;
    }
    m_manager->GetMapCenter(m_lastCenterX, m_lastCenterY);
    m_lastScale = m_manager->GetMapScale();
    m_lastRotation = m_manager->GetRotation();
    UpdateSection();
    return true;
}

bool CSectionGuard::Validate() {
    if (!HasPixelArea()) {
        return true;
    }
    const double pw = m_pixelWidth;
    const double ph = m_pixelHeight;
    const double s = m_manager->GetMapScale();
    const double rotation = m_manager->GetRotation();
    double cx = 0;
    double cy = 0;
    m_manager->GetMapCenter(cx, cy);

    // A rotated view shows the corners of its section; the rectangle it may cover is cut to
    // the height the rotated section can fill without showing the outside.
    const double fit = std::max(Width(m_savedTotalRect) / pw, Height(m_savedTotalRect) / ph);
    const double ratio = std::min(ph / pw, pw / ph);
    m_totalRect = m_savedTotalRect;
    if (rotation > 0 && s > ratio * fit) {
        const int64_t mid =
            (static_cast<int64_t>(m_savedTotalRect.top) + m_savedTotalRect.bottom) >> 1;
        const double h = Width(m_savedTotalRect) * 0.5 * ratio;
        m_totalRect.top = ToLong(std::trunc(static_cast<double>(mid) + h));
        m_totalRect.bottom = ToLong(std::trunc(static_cast<double>(mid) - h));
    }
    const double totalLeft = m_totalRect.left;
    const double totalRight = m_totalRect.right;
    const double totalTop = m_totalRect.top;
    const double totalBottom = m_totalRect.bottom;

    double left = cx - s * pw / 2;
    double right = cx + s * pw / 2;
    double top = cy + s * ph / 2;
    double bottom = cy - s * ph / 2;
    const double uw = std::min(std::trunc(right - left), Width(m_totalRect));
    const double uh = std::min(std::trunc(top - bottom), Height(m_totalRect));

    const bool leftInside = Outward(left) >= totalLeft;
    const bool rightInside = Outward(right) <= totalRight;
    const bool topInside = Outward(top) <= totalTop;
    const bool bottomInside = Outward(bottom) >= totalBottom;
    if (!leftInside) {
        left += std::trunc(totalLeft - left);
        right = left + uw;
    }
    if (!rightInside) {
        right -= std::trunc(right - totalRight);
        left = right - uw;
    }
    if (!topInside) {
        top -= std::trunc(top - totalTop);
        bottom = top - uh;
    }
    if (!bottomInside) {
        bottom += std::trunc(totalBottom - bottom);
        top = bottom + uh;
    }
    const bool valid = leftInside && rightInside && topInside && bottomInside;
    if (!valid) {
        m_lastCenterX = (left + right) / 2;
        m_lastCenterY = (top + bottom) / 2;
        m_lastScale = std::max((right - left) / pw, (top - bottom) / ph);
    }
    m_lastRotation = rotation;
    return valid;
}
