#pragma once
// CIsochronePolygon: the outline of one isochrone horizon (points in map coordinates and the
// index of its horizon), and its shaping around the isochrone's centre. Shaping works in polar
// terms: the points are ordered by angle around the centre; sectors wider than MaxEmptyAngle
// may get candidate points (gap filling, off at 360 or more); Filter 1 then merges points
// closer in angle than Smoothe1 (keeping the farther), Filter 2 or more also removes notches
// (a point nearer than both neighbours that lie closer in angle than Smoothe2).
//
// ShapePolygon returns 0, or -3201 when a working list or the grown point array cannot be
// allocated; the polygon is then unchanged. Plain values of one thread.

#include "routing/engine/IsochroneRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace rtg {

// A point seen from the centre: angle in degrees [0, 360), distance in map units (rounded).
struct PolarPoint {
    int32_t x = 0;
    int32_t y = 0;
    int32_t distance = 0;
    double angle = 0.0;
};

// The angle of (dx, dy) in degrees: 90 straight up (and for dx = dy = 0), 270 straight down.
double PolarAngle(int32_t dx, int32_t dy);

class CIsochronePolygon {
public:
    CIsochronePolygon() = default;
    CIsochronePolygon(const CIsochronePolygon& other);
    CIsochronePolygon& operator=(const CIsochronePolygon& other);
    virtual ~CIsochronePolygon() = default;

    // Replaces the points by a copy of points.
    void SetPoints(const std::vector<IsochronePoint>& points);
    std::vector<IsochronePoint> Points() const;

    int32_t ShapePolygon(IsochronePoint centre, int32_t filter, double smoothe1, double smoothe2,
                         double maxEmptyAngle, uint32_t candidateCount,
                         const IsochronePoint* candidates);

    static PolarPoint MakeItem(IsochronePoint point, IsochronePoint centre);
    // Adds to the sorted list, in every sector wider than maxEmptyAngle, the farthest
    // candidate of each window of maxEmptyAngle degrees walked across it; the list stays
    // sorted by angle. 0, or -3201 when the grown list cannot be allocated (list unchanged).
    static int32_t FillGaps(IsochronePoint centre, std::vector<PolarPoint>& list,
                            uint32_t candidateCount, const IsochronePoint* candidates,
                            double maxEmptyAngle);
    // The angle pass and the notch pass over a sorted list; -3201 without a list.
    static int32_t SmoothByAngle(std::vector<PolarPoint>* list, double limit);
    static int32_t RemoveNotches(std::vector<PolarPoint>* list, double limit);

    int32_t m_nPointCount = 0;
    std::unique_ptr<IsochronePoint[]> m_pPolyPoint;
    int32_t m_nCapacity = 0; // the entries of m_pPolyPoint; never below m_nPointCount
    int8_t m_nHorizon = 0;
};

} // namespace rtg
