#pragma once
// The projection between map coordinates (Mercator map units, y growing northwards) and the
// view's pixels (y growing upwards from the bottom of the view, as the graphic engines draw).
// It carries the map scale, rotation and centre, the device rectangle, the map extent the
// view covers, and an optional bird's-eye (perspective) mode whose conversions replace the
// normal ones as a set.
//
// Integer conversions round world-to-device results with R(v) (v > 0: truncate(v + 0.51),
// else truncate(v - 0.5)) and every other result half away from zero; the double variants
// do not round.
//
// Errors: a scale of 0 (or one that is not a finite number) and a device rectangle that is
// empty, inverted or has a negative coordinate are refused: the call changes nothing and
// answers false, so the factors never become infinite.
//
// Threads: owned by the engine manager and used on the painting thread under the renderer's
// lock; the engines borrow it.

#include "platform/base/Rect.h"
#include "platform/sync/BaseTypes.h"

#include <cstdint>

struct DoublePoint {
    double x;
    double y;
};

// Converts between grid and engine pixel coordinates (y growing upwards) on behalf of the
// projection: the map view lends itself while its layer views have settled the section, so the
// renderer draws where the view's transform puts things. False means the point could not be
// converted; the projection then converts it itself.
class PointProjection {
public:
    virtual bool GridToPixel(const DoublePoint& grid, DoublePoint& pixel) const = 0;
    virtual bool PixelToGrid(const DoublePoint& pixel, DoublePoint& grid) const = 0;

protected:
    PointProjection() = default;
    PointProjection(const PointProjection&) = default;
    PointProjection& operator=(const PointProjection&) = default;
    ~PointProjection() = default;
};

class MapProjection {
public:
    static constexpr double kDefaultScale = 10.0;
    static constexpr double kDefaultCentreX = 4356395.0;
    static constexpr double kDefaultCentreY = 5465219.0;

    MapProjection();
    virtual ~MapProjection() = default;
    MapProjection(const MapProjection&) = default;
    MapProjection& operator=(const MapProjection&) = default;

    void WorldToDevice(const POINT* world, POINT* device, int32_t count) const;
    void DeviceToWorld(const POINT* device, POINT* world, int32_t count) const;
    void WorldToDeviceF(const DoublePoint* world, DoublePoint* device, int32_t count) const;
    void DeviceToWorldF(const DoublePoint* device, DoublePoint* world, int32_t count) const;

    bool SetScale(double scale);
    double GetScale() const { return m_scale; }
    void SetCenter(double x, double y);
    DoublePoint GetCenter() const { return {m_centreX, m_centreY}; }
    // Brought into [0, 360] by whole turns.
    void SetRotation(double degrees);
    double GetRotation() const { return m_rotation; }
    // Centre, scale and rotation at once; nothing changes when the scale is refused.
    bool SetView(DoublePoint centre, double scale, double degrees);
    // Moves the centre so the map point under `from` comes under `to`.
    void MoveByPixels(POINT from, POINT to);
    bool SetDeviceRect(const RECT& rect);
    // The paint link: while set, every conversion goes through it (borrowed; its owner clears
    // the link before it goes away). Null switches the link off.
    void SetPaintLink(const PointProjection* link) { m_paintLink = link; }
    const PointProjection* GetPaintLink() const { return m_paintLink; }
    void SetBirdView(bool on);
    bool GetBirdView() const { return m_birdView; }

    const RECT& GetDeviceRect() const { return m_deviceRect; }
    int32_t GetDeviceWidth() const { return m_deviceWidth; }
    int32_t GetDeviceHeight() const { return m_deviceHeight; }
    POINT GetDeviceCenter() const { return {m_dcx, m_dcy}; }
    // {left = smallest x, top = largest y, right = largest x, bottom = smallest y}.
    const RECT& GetExtent() const { return m_extent; }
    int32_t GetExtentWidth() const { return m_extentWidth; }
    int32_t GetExtentHeight() const { return m_extentHeight; }

    // The rounding rules, exposed for the engines that round the same way.
    static int32_t RoundToDevice(double v);
    static int32_t RoundHalfAway(double v);

private:
    void UpdateRotation();
    void UpdateMatrix();
    void ClampLeftEdge();
    void UpdateExtent();
    void UpdateBirdParameters();
    void NormalDeviceToWorld(double px, double py, double& x, double& y) const;
    void BirdWorldToDevice(double x, double y, double& px, double& py) const;
    void BirdDeviceToWorld(double px, double py, double& x, double& y) const;

    double m_scale = kDefaultScale;
    double m_inverseScale = 1.0 / kDefaultScale;
    double m_rotation = 0;
    RECT m_extent{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    int32_t m_extentWidth = 1000;
    int32_t m_extentHeight = 1000;
    double m_forward[4] = {0.1, 0, 0, 0.1};
    double m_inverse[4] = {10, 0, 0, 10};
    double m_cos = 1;
    double m_sin = 0;
    double m_negatedSin = 0;
    RECT m_deviceRect{0, 0, 100, 100};
    int32_t m_deviceWidth = 100;
    int32_t m_deviceHeight = 100;
    int32_t m_dcx = 50;
    int32_t m_dcy = 50;
    double m_centreX = kDefaultCentreX;
    double m_centreY = kDefaultCentreY;
    bool m_birdView = false;
    const PointProjection* m_paintLink = nullptr;
    double m_beta = 0;
    double m_sinBeta = 0;
    double m_cosBeta = 1;
    // Bird's-eye parameters.
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
    int32_t m_twiceDcx = 100;
    int32_t m_baseLine = 100; // twice dcy
    double m_unitsPerPixelX = 10;
    double m_unitsPerPixelY = 10;
    double m_pixelsPerUnitX = 0.1;
    double m_pixelsPerUnitY = 0.1;
    double m_h = 140;
    double m_a = 0;
    double m_b = 0;
    double m_c = 0;
};
