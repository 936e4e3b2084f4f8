/*
 * Measures how a segment lies to a location: the nearest point, the lengths to both ends and the
 * heading there. ProjectOnSegment drives the work: it has GetSegmentShape build the polyline,
 * hands that to ProjectOnShape and then puts the heading of the hit piece to the test. Nothing is
 * kept between calls; the results travel in the caller's ShapeProjection.
 */
#include "kernel/network/LinkerProjection.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/PlanarGeometry.h"
#include "kernel/network/LinkerCandidates.h"

#include <cmath>
#include <string>

namespace {

constexpr double kUnitMetres = 4.809543;
constexpr const char* kChannel = "Router";

qorlib::CPointF AsDouble(qorlib::CPointI p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

} // namespace

double LinkDistanceMetres(qorlib::CPointF p, qorlib::CPointI q) {
    return DistancePointToPoint(p, q, MercatorScale, false) * kUnitMetres;
}

bool ProjectOnShape(const std::vector<qorlib::CPointI>& shape, qorlib::CPointF location,
                    ShapeProjection& projection) {
    if (shape.size() < 2) {
        return false;
    }
    qorlib::CPointF nearest;
    int32_t piece = -1;
    const double distance =
        DistanceToPolyline(location, shape.data(), static_cast<uint32_t>(shape.size()), &nearest,
                           &piece, MercatorScale, false);
    // The sums below read shape[index + 1], so a piece without a following point ends the
    // projection before anything is written to the result.
    if (piece < 0 || static_cast<size_t>(piece) + 1 >= shape.size()) {
        return false;
    }
    const auto index = static_cast<size_t>(piece);
    projection.distance = distance * kUnitMetres;
    projection.linkPoint = nearest;
    projection.pieceIndex = piece;
    // For a hit on piece 2 the start side is pieces 0 and 1 plus the way from point 2 to the
    // truncated link point; the end side runs from the exact link point to point 3 and onward.
    // Because of the truncation the two need not add up exactly to the shape's length.
    double fromStart = 0.0;
    for (size_t i = 0; i < index; ++i) {
        fromStart += LinkDistanceMetres(AsDouble(shape[i]), shape[i + 1]);
    }
    // The link point's integer position counts toward the start side.
    const qorlib::CPointF truncated{std::trunc(nearest.x), std::trunc(nearest.y)};
    fromStart += LinkDistanceMetres(truncated, shape[index]);
    double toEnd = LinkDistanceMetres(nearest, shape[index + 1]);
    for (size_t i = index + 1; i + 1 < shape.size(); ++i) {
        toEnd += LinkDistanceMetres(AsDouble(shape[i]), shape[i + 1]);
    }
    projection.lengthFromStart = fromStart;
    projection.lengthToEnd = toEnd;
    projection.pieceHeading =
        PieceHeading(shape[index].x, shape[index].y, shape[index + 1].x, shape[index + 1].y);
    return true;
}

std::vector<qorlib::CPointI> GetSegmentShape(const SegmentShapeSource& source) {
    std::vector<qorlib::CPointI> shape;
    if (source.line != nullptr && source.line->size() >= 2) {
        shape.reserve(source.line->size());
        for (const qorlib::CPointI& p : *source.line) {
            shape.push_back({p.x + source.tileOrigin.x, p.y + source.tileOrigin.y});
        }
        return shape;
    }
    if (source.shapeExpected) {
        const std::string text =
            "Polygon not found for segment in tile " + std::to_string(source.tileNumber);
        LogText(kChannel, loglevel::Warning, text.c_str());
    }
    shape = {source.startNode, source.endNode};
    return shape;
}

bool ProjectOnSegment(const SegmentShapeSource& source, qorlib::CPointF location,
                      const LinkerParameter& parameters, bool considerRestrictions,
                      int16_t locationHeading, int32_t directionMode, ShapeProjection& projection,
                      int16_t& headingInfo) {
    headingInfo = -1;
    if (!ProjectOnShape(GetSegmentShape(source), location, projection)) {
        return false;
    }
    // From here on projection is filled, even if the heading test then answers false. A caller
    // that passes a fresh ShapeProjection can tell the cases apart: pieceIndex is still -1 only
    // when the projection itself failed.
    if (!IsHeadingTestActive(parameters, considerRestrictions, locationHeading)) {
        return true;
    }
    return HeadingMatches(projection.pieceHeading, locationHeading, parameters.HeadingTolerance,
                          directionMode, headingInfo);
}
