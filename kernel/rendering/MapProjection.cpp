/*
 * Converts points between map units and view pixels in both directions, either rounded to integers
 * or as doubles. Setters store the scale, centre, rotation or device rectangle and then rebuild
 * derived values, where each stage reads the one before: the matrix factors, then the extent they
 * give, then the bird's-eye parameters taken from that extent. The conversions only read this
 * state and choose a way for each point: the paint link first, then the bird's-eye formulas if
 * that mode is on, else the flat matrix.
 */
#include "kernel/rendering/MapProjection.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;
// The perspective picture: eye height over the device height and the curve's factors.
constexpr double kBirdHeightFactor = 1.4;
constexpr double kBirdCurve = 0.285;
constexpr double kBirdSpread = 1.2;
constexpr double kBirdHorizon = 10.0 / 11.0;

// Towards zero, held to the 32-bit range. The conversion truncates by itself; std::trunc is a
// library call on the baseline instruction set, and every projected point takes two.
int32_t Truncate(double v) {
    // Casting a double outside the int32_t range is undefined in C++, so both ends are caught
    // before the cast: 3e9 gives INT32_MAX.
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

} // namespace

// The 0.51 lifts values just under a half: 2.495 becomes 3 here but 2 in RoundHalfAway. Zero and
// negative values round alike in both, so -2.5 gives -3.
int32_t MapProjection::RoundToDevice(double v) {
    return v > 0 ? Truncate(v + 0.51) : Truncate(v - 0.5);
}

int32_t MapProjection::RoundHalfAway(double v) {
    return v > 0 ? Truncate(v + 0.5) : Truncate(v - 0.5);
}

// The field initialisers already describe a 100 by 100 view; SetRotation(0) adds the extent around
// the default centre. The curve factors m_a, m_b and m_c stay 0 until a call that runs
// UpdateBirdParameters.
MapProjection::MapProjection() {
    UpdateMatrix();
    SetRotation(0);
}

void MapProjection::UpdateRotation() {
    const double r = m_rotation * kDegreesToRadians;
    m_cos = std::sin(r + std::numbers::pi / 2);
    m_sin = std::sin(r);
    UpdateMatrix();
}

// The forward factors rotate and divide by the scale, the inverse ones rotate back and multiply by
// it. At 90 degrees and scale 10, a point 10 units east of the centre lands one pixel below it, so
// positive angles turn the map clockwise.
void MapProjection::UpdateMatrix() {
    // Negating 0.0 would give -0.0; the test keeps a plain zero in the factors.
    m_negatedSin = m_sin == 0 ? 0.0 : -m_sin;
    m_forward[0] = m_inverseScale * m_cos;
    m_forward[1] = m_inverseScale * m_sin;
    m_forward[2] = m_inverseScale * m_negatedSin;
    m_forward[3] = m_inverseScale * m_cos;
    m_inverse[0] = m_scale * m_cos;
    m_inverse[1] = m_scale * m_negatedSin;
    m_inverse[2] = m_scale * m_sin;
    m_inverse[3] = m_scale * m_cos;
    ClampLeftEdge();
}

// The left edge never maps to a negative map x: the first inverse factor then takes the left
// edge to x = 0 (a view one pixel wide has no left half to stretch). The test depends on the
// centre and the device centre as much as on the scale, so it is made again whenever one of
// them moves (SetCenter, SetDeviceRect): a view panned away from the western edge gets s·cos
// back, and with it device-to-world conversions that agree with world-to-device ones. A centre
// at or west of x = 0 keeps s·cos too: its factor cx / dcx would be 0 or negative and mirror
// the map.
void MapProjection::ClampLeftEdge() {
    // The plain factor is put back first, so that an earlier clamp does not enter the test.
    // Unrotated, with centre x 300, m_dcx 50 and scale 10, the left edge would be 300 - 500 =
    // -200; the factor becomes 300 / 50 = 6 and pixel 0 maps to x = 0.
    m_inverse[0] = m_scale * m_cos;
    if (m_dcx != 0 && m_centreX > 0 && RoundHalfAway(m_centreX - m_dcx * m_inverse[0]) < 0) {
        m_inverse[0] = m_centreX / m_dcx;
    }
}

void MapProjection::NormalDeviceToWorld(double px, double py, double& x, double& y) const {
    const double dx = px - m_dcx;
    const double dy = py - m_dcy;
    x = m_centreX + m_inverse[0] * dx + m_inverse[1] * dy;
    y = m_centreY + m_inverse[2] * dx + m_inverse[3] * dy;
}

// Takes the bounding box of the four mapped view corners, so a rotated view gets an extent larger
// than the area it shows. The flat conversion is used even in bird's-eye mode, whose own formulas
// are built on this extent.
void MapProjection::UpdateExtent() {
    const double corners[4][2] = {
        {0, 0},
        {0, static_cast<double>(m_deviceHeight)},
        {static_cast<double>(m_deviceWidth), 0},
        {static_cast<double>(m_deviceWidth), static_cast<double>(m_deviceHeight)}};
    int32_t minX = INT32_MAX;
    int32_t maxX = INT32_MIN;
    int32_t minY = INT32_MAX;
    int32_t maxY = INT32_MIN;
    for (const auto& corner : corners) {
        double x = 0;
        double y = 0;
        NormalDeviceToWorld(corner[0], corner[1], x, y);
        const int32_t ix = RoundHalfAway(x);
        const int32_t iy = RoundHalfAway(y);
        minX = std::min(minX, ix);
        maxX = std::max(maxX, ix);
        minY = std::min(minY, iy);
        maxY = std::max(maxY, iy);
    }
    m_extent = {minX, maxY, maxX, minY};
    m_extentWidth = static_cast<int32_t>(std::llabs(int64_t{maxX} - minX));
    m_extentHeight = static_cast<int32_t>(std::llabs(int64_t{maxY} - minY));
}

// Must run after UpdateExtent, whose width and height it divides by the view size. A view 100
// pixels high gives m_h = 140, m_a = 5586, m_b = -39.9 and m_c = 168.
void MapProjection::UpdateBirdParameters() {
    m_offsetX = 0;
    m_offsetY = 0;
    m_baseLine = 2 * m_dcy;
    m_twiceDcx = 2 * m_dcx;
    m_unitsPerPixelX = static_cast<double>(m_extentWidth) / m_deviceWidth;
    m_unitsPerPixelY = static_cast<double>(m_extentHeight) / m_deviceHeight;
    m_pixelsPerUnitX = 1.0 / m_unitsPerPixelX;
    m_pixelsPerUnitY = 1.0 / m_unitsPerPixelY;
    m_h = kBirdHeightFactor * m_deviceHeight;
    m_a = kBirdCurve * m_h * m_h;
    m_b = -kBirdCurve * m_h;
    m_c = kBirdSpread * m_h;
}

// Scales the point into the extent, turns it by beta about the device centre, then bends it; l is
// the depth below the top edge and by the bent depth. With a height of 100, l = 0 gives -39.9 +
// 5586 / 140 = 0, l = 50 gives about 22 and l = 100 about 99.75, so the far half is squeezed into
// the top fifth or so.
void MapProjection::BirdWorldToDevice(double x, double y, double& px, double& py) const {
    const double g = (x - m_extent.left) * m_pixelsPerUnitX - m_dcx;
    const double e = m_pixelsPerUnitY * (m_extent.top - y) - m_dcy;
    const double l = m_dcy + m_cosBeta * e - m_sinBeta * g;
    const double d = m_dcx + m_cosBeta * g + m_sinBeta * e;
    double bx = 0;
    double by = 0;
    // Stops the curve before q reaches 0 at l = m_h, where the divisions below would blow up; in
    // the other branch q stays above m_h / 11.
    if (l >= m_h * kBirdHorizon) {
        bx = d * (m_h / l) * kBirdHorizon;
        by = m_h * kBirdHorizon;
    } else {
        const double q = m_h - l;
        by = m_b + m_a / q;
        bx = m_dcx + m_c * (d - m_dcx) / q;
    }
    px = bx;
    py = by;
}

// Solves the curved branch backwards: the depth d from py, the sideways offset c from px at that
// depth, then the turn by beta undone. Points held at the horizon cannot be recovered this way.
void MapProjection::BirdDeviceToWorld(double px, double py, double& x, double& y) const {
    const double d = m_h - m_a / (m_baseLine - py - m_b);
    const double c = (px - m_offsetX - m_dcx) * (m_h - d) / m_c;
    x = m_extent.left + m_unitsPerPixelX * (m_dcx + m_cosBeta * c - m_sinBeta * (d - m_dcy));
    y = m_extent.top - m_unitsPerPixelY * (m_dcy + m_sinBeta * c + m_cosBeta * (d - m_dcy));
}

void MapProjection::WorldToDevice(const POINT* world, POINT* device, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        const double x = world[i].x;
        const double y = world[i].y;
        DoublePoint linked{};
        // The link is asked anew for each point, so one array can hold points converted by the
        // link and points converted here.
        if (m_paintLink != nullptr && m_paintLink->GridToPixel({x, y}, linked)) {
            device[i] = {RoundToDevice(linked.x), RoundToDevice(linked.y)};
        } else if (m_birdView) {
            double bx = 0;
            double by = 0;
            BirdWorldToDevice(x, y, bx, by);
            // The depth is rounded before it is taken from the base line, which decides ties: with
            // a base line of 100, 22.5 becomes 23 and gives 77, where rounding 77.5 would give 78.
            device[i] = {RoundHalfAway(bx) + m_offsetX, m_baseLine - RoundHalfAway(by)};
        } else {
            const double dx = x - m_centreX;
            const double dy = y - m_centreY;
            device[i] = {RoundToDevice(dx * m_forward[0] + dy * m_forward[1] + m_dcx),
                         RoundToDevice(dx * m_forward[2] + dy * m_forward[3] + m_dcy)};
        }
    }
}

void MapProjection::DeviceToWorld(const POINT* device, POINT* world, int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        double x = 0;
        double y = 0;
        DoublePoint linked{};
        if (m_paintLink != nullptr &&
            m_paintLink->PixelToGrid(
                {static_cast<double>(device[i].x), static_cast<double>(device[i].y)}, linked)) {
            x = linked.x;
            y = linked.y;
        } else if (m_birdView) {
            BirdDeviceToWorld(device[i].x, device[i].y, x, y);
        } else {
            NormalDeviceToWorld(device[i].x, device[i].y, x, y);
        }
        world[i] = {RoundHalfAway(x), RoundHalfAway(y)};
    }
}

void MapProjection::WorldToDeviceF(const DoublePoint* world, DoublePoint* device,
                                   int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        // The link writes straight into the output element; when it answers false, the code below
        // overwrites that element.
        if (m_paintLink != nullptr && m_paintLink->GridToPixel(world[i], device[i])) {
            continue;
        }
        if (m_birdView) {
            double bx = 0;
            double by = 0;
            BirdWorldToDevice(world[i].x, world[i].y, bx, by);
            device[i] = {bx + m_offsetX, m_baseLine - by};
        } else {
            const double dx = world[i].x - m_centreX;
            const double dy = world[i].y - m_centreY;
            device[i] = {dx * m_forward[0] + dy * m_forward[1] + m_dcx,
                         dx * m_forward[2] + dy * m_forward[3] + m_dcy};
        }
    }
}

void MapProjection::DeviceToWorldF(const DoublePoint* device, DoublePoint* world,
                                   int32_t count) const {
    for (int32_t i = 0; i < count; ++i) {
        if (m_paintLink != nullptr && m_paintLink->PixelToGrid(device[i], world[i])) {
            continue;
        }
        if (m_birdView) {
            BirdDeviceToWorld(device[i].x, device[i].y, world[i].x, world[i].y);
        } else {
            NormalDeviceToWorld(device[i].x, device[i].y, world[i].x, world[i].y);
        }
    }
}

bool MapProjection::SetScale(double scale) {
    // A zero scale would make every factor infinite: the previous projection stays.
    if (scale == 0 || !std::isfinite(scale)) {
        return false;
    }
    m_scale = scale;
    m_inverseScale = 1.0 / scale;
    UpdateMatrix();
    UpdateExtent();
    UpdateBirdParameters();
    return true;
}

void MapProjection::SetCenter(double x, double y) {
    m_centreX = x;
    m_centreY = y;
    // Among the matrix factors only m_inverse[0] depends on the centre, so the rest need no
    // rebuild.
    ClampLeftEdge();
    UpdateExtent();
    UpdateBirdParameters();
}

void MapProjection::SetRotation(double degrees) {
    // std::fmod of an infinity is NaN, which would pass through both loops and spoil the factors.
    if (!std::isfinite(degrees)) {
        return;
    }
    degrees = std::fmod(degrees, 360.0 * 1e6); // whole turns only; keeps the loops short
    // -90 becomes 270 and 450 becomes 90, while 360 stays 360 and is not turned into 0.
    while (degrees < 0) {
        degrees += 360;
    }
    while (degrees > 360) {
        degrees -= 360;
    }
    m_rotation = degrees;
    UpdateRotation();
    m_beta = -degrees * kDegreesToRadians;
    m_sinBeta = std::sin(m_beta);
    m_cosBeta = std::cos(m_beta);
    UpdateExtent();
}

bool MapProjection::SetView(DoublePoint centre, double scale, double degrees) {
    // Tested before anything is stored: SetCenter runs first, and a refusal by SetScale would come
    // after the centre had moved.
    if (scale == 0 || !std::isfinite(scale)) {
        return false;
    }
    SetCenter(centre.x, centre.y);
    SetScale(scale);
    SetRotation(degrees);
    return true;
}

// Both pixels are converted under the old centre, without rounding, and the centre moves against
// the drag. In a flat, unrotated, unclamped view at scale 10, a drag of 5 pixels to the right
// lowers the centre x by 50.
void MapProjection::MoveByPixels(POINT from, POINT to) {
    const DoublePoint pixels[2] = {{static_cast<double>(from.x), static_cast<double>(from.y)},
                                   {static_cast<double>(to.x), static_cast<double>(to.y)}};
    DoublePoint map[2] = {};
    DeviceToWorldF(pixels, map, 2);
    SetCenter(m_centreX - (map[1].x - map[0].x), m_centreY - (map[1].y - map[0].y));
}

bool MapProjection::SetDeviceRect(const RECT& rect) {
    // Negative, inverted and empty rectangles are refused; an empty one would divide by zero.
    if (rect.left < 0 || rect.top < 0 || rect.right < 0 || rect.bottom < 0 ||
        rect.right <= rect.left || rect.bottom <= rect.top) {
        return false;
    }
    m_deviceRect = rect;
    m_deviceWidth = rect.right - rect.left;
    m_deviceHeight = rect.bottom - rect.top;
    // Integer halves: a width of 101 puts the centre 50 pixels from the left edge.
    m_dcx = rect.left + m_deviceWidth / 2;
    m_dcy = rect.top + m_deviceHeight / 2;
    ClampLeftEdge();
    UpdateExtent();
    UpdateBirdParameters();
    return true;
}

// Switching on rebuilds the angle and curve values from the present rotation and extent; switching
// off only clears the flag.
void MapProjection::SetBirdView(bool on) {
    m_birdView = on;
    if (on) {
        UpdateRotation();
        m_beta = -m_rotation * kDegreesToRadians;
        m_sinBeta = std::sin(m_beta);
        m_cosBeta = std::cos(m_beta);
        UpdateBirdParameters();
    }
}
