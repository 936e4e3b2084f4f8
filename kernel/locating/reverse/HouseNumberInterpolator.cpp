/*
 * Turns the position of a linked point on a road's polyline into a house number. ReadHouseNumber
 * loads the fields from the cursor and the segment, then calls Interpolate, which works from those
 * fields alone. Interpolate compares the end texts, then classifies the side, then measures
 * lengths, and each stage can end the run early. FitToScheme does the final rounding.
 */
#include "kernel/locating/reverse/HouseNumberInterpolator.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int32_t kAnyNumber = 0;
constexpr int32_t kAnyNumberToo = 3;
constexpr int32_t kOddNumbers = 1;
constexpr int32_t kEvenNumbers = 2;

// The number fitted to the scheme. f lies between two 32-bit numbers; a step to the next odd
// or even number past the largest one stays at the largest.
int32_t FitToScheme(double f, int32_t scheme) {
    const auto whole = [](double value) {
        return static_cast<int32_t>(
            std::clamp(std::trunc(value), double{INT32_MIN}, double{INT32_MAX}));
    };
    // Odd and even schemes start from the truncated value: 14.6 in the odd scheme gives n = 14, so
    // 15.6 is truncated to 15, while 15.9 stays 15.
    const int32_t n = whole(f);
    switch (scheme) {
    case kAnyNumber:
    case kAnyNumberToo:
        return whole(f < 0 ? f - 0.5 : f + 0.5);
    case kOddNumbers:
        return n % 2 == 0 ? whole(f + 1) : n;
    case kEvenNumbers:
        return n % 2 != 0 ? whole(f + 1) : n;
    default:
        return n;
    }
}

} // namespace

int32_t HouseNumberInterpolator::ReadHouseNumber(LineRecordCursor& cursor,
                                                 const LinkedSegment& segment,
                                                 ReverseLocationResult& result) {
    uint8_t parity = 0;
    uint8_t format1 = 0;
    uint8_t format2 = 0;
    uint8_t side = 0;
    int32_t count = 0;
    // The braced list runs all its reads, left to right, before the loop looks at a code. A
    // failure therefore does not stop later reads, and the first non-zero code in this order is
    // returned. The two number texts may have changed by then; the other fields still hold their
    // old values.
    for (const int32_t code :
         {cursor.GetFirstHouseNumber(firstNumber), cursor.GetLastHouseNumber(lastNumber),
          cursor.GetParityCode(parity), cursor.GetLinkByte42(format1),
          cursor.GetLinkByte43(format2), cursor.GetSide(side), cursor.GetPointCount(count)}) {
        if (code != 0) {
            return code;
        }
    }
    scheme = parity;
    firstFormat = format1;
    lastFormat = format2;
    rangeSide = side;
    std::vector<int32_t> coordinates(2 * static_cast<size_t>(count > 0 ? count : 0));
    if (count > 0) {
        if (const int32_t code = cursor.GetPoints(coordinates.data()); code != 0) {
            return code;
        }
    }
    points.clear();
    for (size_t i = 0; i + 1 < coordinates.size(); i += 2) {
        points.push_back({coordinates[i], coordinates[i + 1]});
    }
    requestX = segment.requestX;
    requestY = segment.requestY;
    linkedX = segment.linkedX;
    linkedY = segment.linkedY;
    pieceX1 = segment.pieceX1;
    pieceY1 = segment.pieceY1;
    pieceX2 = segment.pieceX2;
    pieceY2 = segment.pieceY2;
    Interpolate(result.houseNumber, result.side);
    return 0;
}

void HouseNumberInterpolator::Interpolate(Utf8String& houseNumber, int32_t& side) const {
    side = reverse::kUnknownSide;
    // Equal texts need no arithmetic, so this also serves numbers that are not plain decimal; the
    // side stays unknown.
    if (firstNumber == lastNumber) {
        houseNumber = firstNumber;
        LogFormat(reverse::kChannel, loglevel::Trace, "Returning exact HouseNo: %s",
                  firstNumber.CStr());
        return;
    }
    houseNumber = Utf8String();
    if (firstFormat != kDecimalFormat || lastFormat != kDecimalFormat) {
        LogFormat(reverse::kChannel, loglevel::Trace,
                  "Cannot interpolate non-numeric HouseNumbers: %s - %s ", firstNumber.CStr(),
                  lastNumber.CStr());
        return;
    }
    const int32_t a = firstNumber.ToInt(0);
    const int32_t b = lastNumber.ToInt(0);
    // Classified before any length is measured, so the caller gets a side even when the polyline
    // yields no number.
    side = ClassifySide();
    if (side == reverse::kOppositeSide) {
        return;
    }
    const double total = TotalLength();
    double part = 0.0;
    // A polyline without length has no position along it to interpolate at.
    if (total <= 0.0 || !LengthToLinkedPoint(part)) {
        return;
    }
    // In floating point: the numbers of the map may lie further apart than 32 bits hold.
    const double f = a + (static_cast<double>(b) - a) * part / total;
    // With a = 2, b = 20, part = 30 and total = 100, f is 7.4: the even scheme gives 8, the odd
    // scheme 7.
    houseNumber = Utf8String::FormatNew("%d", FitToScheme(f, scheme));
}

int32_t HouseNumberInterpolator::ClassifySide() const {
    const double dx = static_cast<double>(pieceX2) - pieceX1;
    const double dy = static_cast<double>(pieceY2) - pieceY1;
    // The vector runs from the request to the line, so a request left of the piece gives one
    // pointing right. Fractions are dropped: offsets below one unit on both axes become (0, 0) and
    // count as on the line.
    const auto vx = static_cast<double>(static_cast<int32_t>(linkedX - requestX));
    const auto vy = static_cast<double>(static_cast<int32_t>(linkedY - requestY));
    const int s = CrossSign(dx, dy, vx, vy);
    if (s == 0) {
        return rangeSide == 2 ? reverse::kRangeSide : reverse::kUnknownSide;
    }
    if ((s < 0 && rangeSide == 0) || (s > 0 && rangeSide == 1)) {
        return reverse::kRangeSide;
    }
    return reverse::kOppositeSide;
}

double HouseNumberInterpolator::TotalLength() const {
    double total = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        total += PointDistance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
    return total;
}

bool HouseNumberInterpolator::LengthToLinkedPoint(double& length) const {
    length = 0.0;
    for (size_t i = 1; i < points.size(); ++i) {
        const GridPoint& p = points[i - 1];
        const GridPoint& q = points[i];
        // The match is exact and directed: a piece given from its end to its start is not found.
        if (p.x == pieceX1 && p.y == pieceY1 && q.x == pieceX2 && q.y == pieceY2) {
            length += PointDistance(p.x, p.y, static_cast<int32_t>(linkedX),
                                    static_cast<int32_t>(linkedY));
            return true;
        }
        length += PointDistance(p.x, p.y, q.x, q.y);
    }
    return false;
}
