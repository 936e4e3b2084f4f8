#pragma once
// The outline of a road-number shield, stretched to the width of its text. Kind 0 has 14
// points, kind 1 has 22; any other kind has none. Coordinates are pixels with y growing upward.
// A plain value; any thread may use its own copy.

#include "platform/base/Rect.h"

#include <cstdint>
#include <vector>

class CSignShape {
public:
    static constexpr int32_t kBaseWidth = 11;

    explicit CSignShape(int32_t kind);

    void SetScaling(bool uniform, double factor);
    // Moves the outline to (x0, y0) and stretches it horizontally by max(1, textWidth / 11).
    void Place(int32_t x0, int32_t y0, int32_t textWidth);

    int32_t Kind() const { return m_kind; }
    const std::vector<POINT>& PlacedPoints() const { return m_placed; }
    int32_t PointCount() const { return static_cast<int32_t>(m_outline.size()); }
    int32_t PlacedWidth() const { return m_placedWidth; }
    int32_t PlacedHeight() const { return m_placedHeight; }

private:
    int32_t m_kind;
    std::vector<POINT> m_outline;
    std::vector<POINT> m_placed;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_placedWidth = 0;
    int32_t m_placedHeight = 0;
    bool m_uniform = false;
    double m_factor = 1.0;
};
