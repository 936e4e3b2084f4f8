/*
 * Finds the pieces of the routing segment that a drawn edge lies on, picks the one at half the
 * segment's length, and tells whether the drawn edge is that piece. CarriesSigns runs the whole
 * path and keeps the pieces in one member vector, so two calls must not overlap. Measuring and
 * comparing both work on normalised end positions, so a piece is matched by where it lies.
 */
#include "kernel/layers/streetview/SignAnchorFinder.h"

#include <cmath>

namespace {

struct GridPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const GridPoint&) const = default;
};

// The grid positions of the edge's two ends; an end on a tile's far border is counted in the
// next tile, so that either way of naming it gives the same position.
void EndsOf(const CUniqueEdge& edge, GridPoint& from, GridPoint& to) {
    UniqueGeoID a;
    UniqueGeoID b;
    edge.GetNodes(a, b);
    a.Normalize();
    b.Normalize();
    a.GetXY(from.x, from.y);
    b.GetXY(to.x, to.y);
}

double LengthOf(const CUniqueEdge& edge) {
    GridPoint from;
    GridPoint to;
    EndsOf(edge, from, to);
    return std::hypot(static_cast<double>(to.x - from.x), static_cast<double>(to.y - from.y));
}

} // namespace

bool SignAnchorFinder::Find(const CUniqueEdge& edge, std::vector<CUniqueEdge>& pieces,
                            int32_t& anchor) {
    int32_t smallest = 0;
    std::vector<CUniqueEdge> found;
    // The helper fills a local vector, so a failed query leaves the caller's pieces as they were.
    if (m_helper.GetSuperSegment(edge, found, smallest) != 0 || found.empty()) {
        return false;
    }
    pieces = std::move(found);
    anchor = MiddlePiece(pieces);
    return true;
}

bool SignAnchorFinder::CarriesSigns(const CUniqueEdge& drawn) {
    int32_t anchor = 0;
    if (!Find(drawn, m_pieces, anchor)) {
        return true;
    }
    return SameEnds(m_pieces[static_cast<size_t>(anchor)], drawn);
}

int32_t SignAnchorFinder::MiddlePiece(const std::vector<CUniqueEdge>& pieces) {
    std::vector<double> lengths;
    lengths.reserve(pieces.size());
    double total = 0.0;
    for (const CUniqueEdge& piece : pieces) {
        lengths.push_back(LengthOf(piece));
        total += lengths.back();
    }
    double reached = 0.0;
    for (size_t i = 0; i < lengths.size(); ++i) {
        reached += lengths[i];
        // The first piece whose running sum reaches half the total wins. Lengths 3, 5 and 4 have
        // the total 12; the sum is 3, then 8, and 8 * 2 >= 12 picks index 1.
        if (total > 0.0 && reached * 2.0 >= total) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

bool SignAnchorFinder::SameEnds(const CUniqueEdge& a, const CUniqueEdge& b) {
    if (a.dataSetId != b.dataSetId) {
        return false;
    }
    GridPoint a1;
    GridPoint a2;
    GridPoint b1;
    GridPoint b2;
    EndsOf(a, a1, a2);
    EndsOf(b, b1, b2);
    return (a1 == b1 && a2 == b2) || (a1 == b2 && a2 == b1);
}
