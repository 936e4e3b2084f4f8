/*
 * Holds a fixed shield outline per kind and writes a moved and stretched copy of it as the placed
 * points. Place starts from the unscaled outline each time, so repeated calls do not add up, and
 * SetScaling takes effect with the next Place.
 */
#include "kernel/rendering/labels/SignShape.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t RoundHalfAway(double v) {
    return static_cast<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

} // namespace

CSignShape::CSignShape(int32_t kind) : m_kind(kind) {
    if (kind == 0) {
        m_outline = {{-10, 7}, {-8, 13}, {-3, 11}, {0, 13}, {3, 11},  {8, 13},  {10, 7},
                     {8, 0},   {7, -3},  {5, -5},  {0, -8}, {-5, -5}, {-7, -3}, {-8, 0}};
        m_width = 20;
        m_height = 21;
    } else if (kind == 1) {
        m_outline = {{0, 12}, {2, 10}, {4, 10}, {6, 12}, {9, 8},  {7, 5},
                     {8, 3},  {9, 0},  {9, -3}, {7, -4}, {2, -6}, {0, -8}};
        // The left half mirrors points 10 down to 1.
        for (int i = 10; i >= 1; --i) {
            // Points 0 and 11 lie on the axis x = 0 and are not mirrored, so 12 points become 22.
            const POINT p = m_outline[static_cast<size_t>(i)];
            m_outline.push_back({-p.x, p.y});
        }
        m_width = 18;
        m_height = 20;
    }
    m_placed.resize(m_outline.size());
}

void CSignShape::SetScaling(bool uniform, double factor) {
    m_uniform = uniform;
    m_factor = factor;
}

void CSignShape::Place(int32_t x0, int32_t y0, int32_t textWidth) {
    // A text 22 wide gives 2, which puts x = 10 at 20 from x0; texts up to 11 wide leave the width
    // as it is.
    double e = std::max(1.0, static_cast<double>(textWidth) / kBaseWidth);
    for (size_t i = 0; i < m_outline.size(); ++i) {
        const POINT p = m_outline[i];
        if (!m_uniform) {
            m_placed[i] = {x0 + static_cast<int32_t>(p.x * e), y0 + p.y};
        } else {
            // Above a factor of 1 the factor alone widens the shield and the text width no longer
            // counts.
            const double stretch = m_factor > 1 ? 1.0 : e;
            m_placed[i] = {x0 + RoundHalfAway(m_factor * p.x * stretch),
                           y0 + RoundHalfAway(m_factor * p.y)};
        }
    }
    if (m_uniform && m_factor > 1) {
        e = 1.0;
    }
    m_placedHeight = m_height;
    m_placedWidth = static_cast<int32_t>(m_width * e);
}
