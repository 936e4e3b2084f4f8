#pragma once
// The isochrone builder: turns what the crawl reached into the isochrone response.
//
// Reached nodes are sorted by node key, each with the horizon of its value; reached segments
// are those whose end nodes were both reached, with the horizon of their start value when
// their end value lies within a horizon. A segment with one end missing is dropped; both
// missing give -3231 ("Internal error."). A node or segment lies within horizon h when its
// value is not above the horizon (unsigned comparison, as the horizon lookup compares).
//
// Polygons, one per horizon in horizon order, come in one of two ways:
// - point method (the default): the grid positions of the nodes within the horizon are shaped
//   around the start by CIsochronePolygon::ShapePolygon with the state's shaping settings;
//   its candidates are the centres of the reached tiles at the horizon's edge (tiles whose
//   largest value lies within the horizon and that have a side neighbour that does not).
//   The first shaping failure ends the build with its code.
// - boundary method (the state's tile-based switch): the tiles of the nodes within the
//   horizon, and the cells along the segments within it, are traced on a tile grid; the
//   polygon is the traced outline's tile centres. A trace that cannot close, or an outline of
//   fewer than 10 points after reduction, gives the convex hull of the positions of the nodes
//   within the horizon instead (with fewer than three nodes, their positions themselves; a
//   hull that is no polygon, as for nodes along one line, gives the hull's own points). A
//   GEOS failure gives -3289.
//
// A segment whose end tiles lie more than one tile apart (a ferry or another teleporter,
// which has no shape) is marked along the course that the ferry course lookup gives, or along
// the straight line between its end tiles without one. Every leg of a course is marked.
//
// Tile positions are packed as column << 16 | row; a tile's centre is (column x 254 + 127,
// row x 254 + 127). After a failure the response holds no nodes, segments or polygons. One
// thread; the builder keeps one GEOS context of its own.

#include "routing/engine/IsochroneRecords.h"
#include "routing/engine/search/Crawl.h"

#include <cstdint>
#include <functional>
#include <vector>

class RtgMapData;

namespace rtg {

class IsochroneBuilder {
public:
    static constexpr int32_t kHullFailed = -3289;
    static constexpr int32_t kSegmentWithoutNodes = -3231;
    static constexpr int32_t kCollectFailed = -3000;
    // Fewer boundary points than this give the hull.
    static constexpr size_t kMinimumBoundary = 10;

    // The grid position of a node by its crawl key; false when it cannot be read.
    using NodePositionLookup = std::function<bool(uint64_t key, IsochronePoint& position)>;
    // The course of a ferry between the nodes of two crawl keys in grid units, from the first
    // node's terminal to the second's; false when no course was found.
    using FerryCourseLookup =
        std::function<bool(uint64_t from, uint64_t to, std::vector<IsochronePoint>& course)>;

    // The corridor and the tiles' largest values are borrowed and must outlive the builder. The
    // reached nodes' countries and positions are read in the map data set (borrowed, null for
    // none: countries stay indexes, nodes have no position).
    IsochroneBuilder(IsochroneState state, const IsochroneCorridorData& corridor,
                     const TileReachMap& tiles, const RtgMapData* map);
    ~IsochroneBuilder();
    IsochroneBuilder(const IsochroneBuilder&) = delete;
    IsochroneBuilder& operator=(const IsochroneBuilder&) = delete;

    // Replaces the node positions of the map data set.
    void SetNodePositions(NodePositionLookup lookup) { m_Positions = std::move(lookup); }
    // Without one, ferries are marked along the straight line between their end tiles.
    void SetFerryCourses(FerryCourseLookup lookup) { m_FerryCourses = std::move(lookup); }

    int32_t Build(CIsochroneRouteResponse& response);

    // What the last build did, for the tests: whether segments were gathered and how many
    // polygons were traced from a tile outline (the others came from the hull or the points).
    bool SegmentsGathered() const { return m_SegmentsGathered; }
    int32_t TracedPolygons() const { return m_TracedPolygons; }

    // Traces the outline of the cells of value 2 of a grid (width x height, row by row),
    // starting at the first such cell in row order. Returns the outline's cells as {x, y},
    // or false when the trace cannot return to its start.
    static bool TraceBoundary(const std::vector<uint8_t>& grid, int32_t width, int32_t height,
                              std::vector<IsochronePoint>& outline);
    // Drops every point closer than length to the point kept before it.
    static void ReduceBoundary(std::vector<IsochronePoint>& outline, double length);
    // The cells (tile column and row) that mark a segment between the nodes of two keys.
    std::vector<IsochronePoint> SegmentCells(uint64_t fromKey, uint64_t toKey);
    // The convex hull of the points, closed; for a hull that is no polygon its own points.
    // 0, or kHullFailed.
    int32_t ConvexHull(const std::vector<IsochronePoint>& points,
                       std::vector<IsochronePoint>& hull);

private:
    struct Reached;
    bool Within(uint32_t value, size_t horizon) const;
    int32_t PointPolygons(const Reached& reached, CIsochroneRouteResponse& response);
    int32_t BoundaryPolygons(const Reached& reached, CIsochroneRouteResponse& response);

    IsochroneState m_State;
    const IsochroneCorridorData& m_Corridor;
    const TileReachMap& m_Tiles;
    const RtgMapData* m_pMap;
    NodePositionLookup m_Positions;
    FerryCourseLookup m_FerryCourses;
    void* m_Geos = nullptr; // the builder's GEOS context, made on first use
    bool m_SegmentsGathered = false;
    int32_t m_TracedPolygons = 0;
};

} // namespace rtg
