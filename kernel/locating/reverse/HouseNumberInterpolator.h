#pragma once
// House-number interpolation along a street's line record: the range's two end numbers, how
// they are written, which numbers occur (scheme 0 or 3 any, 1 odd, 2 even) and on which side
// of the line they lie (0 left of the line's direction, 1 right) become one house number for
// the linked point: the exact number when both ends carry the same text, otherwise a number
// interpolated along the polyline and fitted to the scheme. The side of the request point
// against the range is classified on the way (reverse::kRangeSide, kOppositeSide,
// kUnknownSide).
//
// Interpolate never fails: a range that gives no number (a number that is not plain decimal,
// the request on the opposite side, a piece not on the polyline, a polyline of length 0)
// leaves the house number empty. ReadHouseNumber answers 0, or the cursor's code when the
// line's numbers or points cannot be read. Logs on the reverse locating channel at level 300.
// A value object; one thread at a time.

#include "common/text/Utf8String.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/locating/reverse/ReverseTypes.h"

#include <cstdint>
#include <vector>

class LineRecordCursor;

class HouseNumberInterpolator {
public:
    // The format of a plain decimal house number.
    static constexpr int32_t kDecimalFormat = 22;

    int32_t scheme = 0;
    Utf8String firstNumber;
    Utf8String lastNumber;
    int32_t firstFormat = -1;
    int32_t lastFormat = -1;
    int32_t rangeSide = -1;
    std::vector<GridPoint> points;
    double requestX = 0.0;
    double requestY = 0.0;
    double linkedX = 0.0;
    double linkedY = 0.0;
    int32_t pieceX1 = 0;
    int32_t pieceY1 = 0;
    int32_t pieceX2 = 0;
    int32_t pieceY2 = 0;

    // Fills the interpolator from the line record the cursor stands on and the segment, then
    // interpolates into the result's house number and side.
    int32_t ReadHouseNumber(LineRecordCursor& cursor, const LinkedSegment& segment,
                            ReverseLocationResult& result);
    void Interpolate(Utf8String& houseNumber, int32_t& side) const;

    // The side of the request point against the range.
    int32_t ClassifySide() const;
    // The polyline's length, and the length along it up to the linked point; false when the
    // piece is not a piece of the polyline.
    double TotalLength() const;
    bool LengthToLinkedPoint(double& length) const;
};
