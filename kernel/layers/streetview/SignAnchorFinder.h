#pragma once
// Where the street view places the signs of a road segment that the map draws in several
// pieces. A segment of the routing network runs from junction to junction; the map keeps one
// line per link, so a segment through pass-through nodes is drawn piece by piece and the sign
// collector is asked once per piece. The finder names one piece of the segment, and only that
// piece carries the segment's signs, so they appear once.
//
// The piece that carries the signs is the one holding the middle of the segment's length
// (each piece measured as the straight line between its ends, in grid units): the signs then
// stand near the segment's middle. A segment the finder cannot follow (an end that is not a
// node of the routing network) stands as one piece, the drawn one.
//
// Constructed empty and bound to a routing map data set, which is borrowed and must outlive
// the binding. Threads: one caller at a time (the map view's paint thread).

#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/network/RtgSuperSegmentHelper.h"

#include <cstdint>
#include <vector>

class RtgMapData;

class SignAnchorFinder {
public:
    SignAnchorFinder() = default;
    void Bind(const RtgMapData* data) { m_helper.SetMapData(data); }

    // The pieces of the segment that the edge lies on, in driving order, and the index of the
    // piece that carries the signs; false (nothing written) when the segment cannot be followed.
    bool Find(const CUniqueEdge& edge, std::vector<CUniqueEdge>& pieces, int32_t& anchor);

    // Whether the drawn edge is the segment's piece that carries the signs: true when its two
    // ends are those of the named piece, in either order, and when the segment cannot be
    // followed.
    bool CarriesSigns(const CUniqueEdge& drawn);

    // The index of the piece holding the middle of the pieces' summed length (the first of two
    // that meet at the middle; 0 for pieces without length or none).
    static int32_t MiddlePiece(const std::vector<CUniqueEdge>& pieces);
    // Whether the two edges join the same two grid positions, in either order.
    static bool SameEnds(const CUniqueEdge& a, const CUniqueEdge& b);

private:
    RtgSuperSegmentHelper m_helper;
    std::vector<CUniqueEdge> m_pieces; // reused between calls
};
