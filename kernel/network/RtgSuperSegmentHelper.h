#pragma once
// The super segment of a map edge on the routing network: the chain of links between two real
// junctions. Starting from the link that joins the edge's two end nodes, the walk follows
// pass-through nodes (node value 15 with exactly two links) in both directions and hands the
// chain out in the start link's driving order, with the position of its smallest edge.
//
// Results: 0; neterr::NoSuchNode when an end node of the edge is not in the routing network
// (nothing is written then). A missing record, an empty reference or a node that is not a
// pass-through node ends a walk silently; so does meeting the start link again (a ring without
// junction). The map data set is borrowed; one call at a time per helper.

#include "kernel/geoaccess/cursors/SuperSegmentCache.h"

class RtgMapData;

class RtgSuperSegmentHelper : public SuperSegmentHelper {
public:
    RtgSuperSegmentHelper() = default;
    void SetMapData(const RtgMapData* set) { m_pSet = set; }
    int GetSuperSegment(const CUniqueEdge& edge, std::vector<CUniqueEdge>& edges,
                        int32_t& representative) override;

private:
    const RtgMapData* m_pSet = nullptr; // borrowed
};
