/*
 * Turns the nodes, segments and tiles reached by a search into the nodes, segments and polygons of
 * an isochrone response. Build sorts the reached nodes once, and from then on records, positions
 * and segment ends refer to them by index. Polygons come either from PointPolygons, which shapes
 * node positions, or from BoundaryPolygons, which marks tile cells in a grid, traces their edge
 * and falls back to a convex hull. Each stage returns 0 or an error code, and an error empties the
 * whole response. The GEOS handle is created by the first hull and kept until the builder is
 * destroyed.
 */
#include "routing/engine/search/isochrone/IsochroneBuilder.h"

#include "common/log/LogClient.h"
#include "kernel/geoaccess/tiles/TileSetBase.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/ferry/FerryAccess.h"
#include "routing/engine/search/isochrone/IsochronePolygon.h"

#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kTileUnits = 254;

GEOSContextHandle_t Context(void* handle) {
    return static_cast<GEOSContextHandle_t>(handle);
}

// Narrows the horizon index to the 16 bits of the response records. Build treats a negative result
// as lying in no horizon.
int16_t HorizonOf(const IsochroneState& state, uint32_t value) {
    return static_cast<int16_t>(state.FindHorizon(value));
}

// A node key holds the country index in bits 48 to 63, the tile in bits 16 to 47 and the node
// number in the low 16 bits. The cast to 32 bits drops the country index.
uint32_t TileOf(uint64_t key) {
    return static_cast<uint32_t>(key >> 16);
}

// The tile number has its column in the upper and its row in the lower 16 bits, so tile 0x00050007
// is cell (5, 7).
IsochronePoint TileCell(uint32_t tile) {
    return {static_cast<int32_t>(tile >> 16), static_cast<int32_t>(tile & 0xFFFF)};
}

// Converts a cell to map units at the middle of its tile: column 3 gives 3 * 254 + 127 = 889.
IsochronePoint TileCentre(IsochronePoint cell) {
    return {cell.x * kTileUnits + kTileUnits / 2, cell.y * kTileUnits + kTileUnits / 2};
}

// The cells of the line from a to b, both ends included.
void AppendLine(IsochronePoint a, IsochronePoint b, std::vector<IsochronePoint>& cells) {
    // Integer line walk: dy is held negative, and error tells which axis is due for a step. From
    // (0, 0) to (3, 1) the values are dx = 3, dy = -1, error = 2, and the cells are (0, 0), (1,
    // 0), (2, 1), (3, 1).
    const int32_t dx = std::abs(b.x - a.x);
    const int32_t dy = -std::abs(b.y - a.y);
    const int32_t sx = a.x < b.x ? 1 : -1;
    const int32_t sy = a.y < b.y ? 1 : -1;
    int32_t error = dx + dy;
    IsochronePoint p = a;
    for (;;) {
        cells.push_back(p);
        // The test follows the push, so equal ends give exactly one cell.
        if (p.x == b.x && p.y == b.y) {
            return;
        }
        // Both tests below must use the value from before either correction. When both hold, the
        // walk takes a diagonal step, and the cells stay connected by a side or a corner.
        const int32_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.y += sy;
        }
    }
}

// Looks up a node's position in absolute map units, tile number times 254 plus the offset inside
// the tile. Returns false without a map or when the node is not found, and position is then left
// unchanged.
bool StandardPosition(const RtgMapData* map, TileLookupMemo& lookups, uint64_t key,
                      IsochronePoint& position) {
    if (map == nullptr) {
        return false;
    }
    UniqueGeoID geo;
    // The key carries only an index of the country, which the map translates to the country code
    // that the node lookup expects.
    const CUniqueID node(map->GetCountryCode(static_cast<uint16_t>(key >> 48)), TileOf(key),
                         static_cast<uint16_t>(key & 0xFFFF));
    if (map->GetNodePosition(node, geo, &lookups) != 0) {
        return false;
    }
    position.x = static_cast<int32_t>(geo.tileNumber >> 16) * kTileUnits + geo.offset.x;
    position.y = static_cast<int32_t>(geo.tileNumber & 0xFFFF) * kTileUnits + geo.offset.y;
    return true;
}

// Writes 2 into a grid cell; an index outside the grid is reported and not written.
void WriteCell(std::vector<uint8_t>& grid, int64_t index) {
    // The size is compared as a signed number, so that a negative index is not turned into a huge
    // unsigned one.
    const auto limit = static_cast<int64_t>(grid.size());
    if (index < 0) {
        std::fprintf(stderr, "  ** INDEX VIOLATION Index negative\n");
        return;
    }
    if (index >= limit) {
        std::fprintf(stderr, "  ** INDEX VIOLATION idx is: %lld  MAX: %lld\n",
                     static_cast<long long>(index), static_cast<long long>(limit));
        return;
    }
    grid[static_cast<size_t>(index)] = 2;
}

} // namespace

// Working data of one Build call. The vectors nodes, records, positions and positioned run in
// parallel: index i means the same node in each, so none may be reordered alone.
struct IsochroneBuilder::Reached {
    std::vector<std::pair<uint64_t, uint32_t>> nodes; // sorted by key
    std::vector<CIsochroneNode> records;
    std::vector<IsochronePoint> positions;
    // 1 where the position at the same index was found. A node with 0 is left out of the point
    // sets, since its position is meaningless.
    std::vector<uint8_t> positioned;
    // Index pairs of the segments kept, with the node keys.
    std::vector<std::pair<int32_t, int32_t>> segments;
};

// Positions come from the map by default. The lambda is mutable because it owns a lookup memo that
// is reused from node to node. The map pointer is only borrowed and has to stay valid while Build
// runs.
IsochroneBuilder::IsochroneBuilder(IsochroneState state, const IsochroneCorridorData& corridor,
                                   const TileReachMap& tiles, const RtgMapData* map)
    : m_State(std::move(state)), m_Corridor(corridor), m_Tiles(tiles), m_pMap(map),
      m_Positions(
          [map, lookups = TileLookupMemo{}](uint64_t key, IsochronePoint& position) mutable {
              return StandardPosition(map, lookups, key, position);
          }) {}

IsochroneBuilder::~IsochroneBuilder() {
    if (m_Geos != nullptr) {
        GEOS_finish_r(Context(m_Geos));
    }
}

// Horizons are cumulative: with limits 600 and 1200 a value of 500 is within both, 700 only within
// the second, and a value equal to the limit still counts.
bool IsochroneBuilder::Within(uint32_t value, size_t horizon) const {
    return value <= static_cast<uint32_t>(m_State.horizons[horizon]);
}

// Runs the stages in a fixed order: nodes, then segments, which need the node indices, then
// polygons, which need both. The response receives nodes and segments only at the end, after
// everything else has succeeded.
int32_t IsochroneBuilder::Build(CIsochroneRouteResponse& response) {
    response.Clear();
    m_SegmentsGathered = false;
    m_TracedPolygons = 0;
    Reached reached;
    try {
        reached.nodes.assign(m_Corridor.reachedNodes.begin(), m_Corridor.reachedNodes.end());
        // The order by key is what the binary search in indexOf relies on, and it also makes the
        // order of the response independent of the order of the corridor's container.
        std::sort(reached.nodes.begin(), reached.nodes.end());
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Isochrone response: Not enough memory to create dynamic internal array");
        return routererr::OutOfMemory;
    } catch (const std::exception&) {
        LogText(kChannel, loglevel::Error,
                "Isochrone response: Not enough memory to create dynamic internal array");
        // Any other exception while collecting gets its own code, though the logged text is the
        // same as for missing memory.
        return kCollectFailed;
    }
    const RtgMapData* map = m_pMap;
    try {
        reached.records.reserve(reached.nodes.size());
        for (const auto& [key, value] : reached.nodes) {
            CIsochroneNode node;
            node.value = value;
            const auto countryIndex = static_cast<uint16_t>(key >> 48);
            // Without a map the country index itself is stored in place of a code.
            node.country = static_cast<int16_t>(map != nullptr ? map->GetCountryCode(countryIndex)
                                                               : countryIndex);
            node.tile = TileOf(key);
            node.node = static_cast<uint32_t>(key & 0xFFFF);
            node.horizon = HorizonOf(m_State, value);
            reached.records.push_back(node);
        }
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error,
                "Not enough memory to create dynamic array m_reachedNodes.");
        return routererr::OutOfMemory;
    }
    std::vector<CIsochroneSegment> reachedSegments;
    int32_t result = 0;
    // Polygons need the segments too, because the boundary method marks the cells between their
    // ends. They are therefore gathered even if the caller did not ask for them.
    if (m_State.createSegments || m_State.createPolygons) {
        m_SegmentsGathered = true;
        const auto indexOf = [&reached](uint64_t key) -> int32_t {
            // The value 0 makes the searched pair the smallest one with this key, so lower_bound
            // cannot skip past the node. With keys 5 and 9, a search for 7 lands on 9, the keys
            // differ and the result is -1.
            const auto it = std::lower_bound(reached.nodes.begin(), reached.nodes.end(),
                                             std::pair<uint64_t, uint32_t>{key, 0U});
            return it != reached.nodes.end() && it->first == key
                       ? static_cast<int32_t>(it - reached.nodes.begin())
                       : -1;
        };
        try {
            for (const auto& [key, record] : m_Corridor.reachedSegments) {
                const int32_t from = indexOf(key.first);
                const int32_t to = indexOf(key.second);
                // A segment with neither end among the reached nodes contradicts the corridor
                // data. The loop goes on, so every such segment is logged, but the result set here
                // later skips the polygons and empties the response.
                if (from < 0 && to < 0) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    result = kSegmentWithoutNodes;
                    continue;
                }
                // With just one end reached the segment cannot refer to two node indices, so it is
                // dropped without an error.
                if (from < 0 || to < 0) {
                    continue;
                }
                CIsochroneSegment segment;
                std::copy(record.begin(), record.end(), segment.record);
                segment.startNode = from;
                segment.endNode = to;
                const uint32_t end = reached.records[static_cast<size_t>(to)].value;
                // The segment's own share in the type's unit (its time for TIME, its length for
                // DIST): the segment belongs to the horizon in which it starts. The record's
                // other words (the length of a TIME segment, the arrival time of a DIST one)
                // are in another unit and would put nearly every segment into the horizon of
                // its end, or of the start point.
                const uint32_t own =
                    m_State.accessorA != nullptr ? m_State.accessorA(record.data()) : 0U;
                // With limits 600 and 1200, an end value of 700 and an own share of 150, the
                // segment starts at 550 and takes the horizon of 550. An end outside all horizons
                // gives -1. A share larger than the end value counts as a start at 0, since the
                // unsigned subtraction would wrap.
                segment.horizon = HorizonOf(m_State, end) >= 0
                                      ? HorizonOf(m_State, end >= own ? end - own : 0U)
                                      : int16_t{-1};
                reachedSegments.push_back(segment);
                reached.segments.emplace_back(from, to);
            }
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array m_reachedSegments.");
            return routererr::OutOfMemory;
        }
    }
    // The boundary method draws ferries along their course in the ferry files of the map
    // folder; without those files a ferry is a straight line.
    std::unique_ptr<FerryAccess> ferries;
    // A course function that is already set takes precedence, and the ferry files are then not
    // opened.
    if (result == 0 && m_State.createPolygons && m_State.tileBased && !m_FerryCourses &&
        map != nullptr) {
        ferries = std::make_unique<FerryAccess>();
        if (ferries->Init(map->Folder(), map->Manager()) == 0) {
            // The lambda holds a raw pointer to the local ferry access, so it must not outlive
            // this call.
            m_FerryCourses = [map, access = ferries.get()](uint64_t from, uint64_t to,
                                                           std::vector<IsochronePoint>& course) {
                TileLookupMemo lookups;
                const auto geo = [map, &lookups](uint64_t key, UniqueGeoID& out) {
                    const CUniqueID node(map->GetCountryCode(static_cast<uint16_t>(key >> 48)),
                                         TileOf(key), static_cast<uint16_t>(key & 0xFFFF));
                    return map->GetNodePosition(node, out, &lookups) == 0;
                };
                UniqueGeoID a;
                UniqueGeoID b;
                // If either end has no position or no course is found, false makes SegmentCells
                // draw a straight line.
                if (!geo(from, a) || !geo(to, b) ||
                    access->MoveTo(a, b, map->GetMapData(static_cast<uint16_t>(from >> 48)),
                                   map->GetMapData(static_cast<uint16_t>(to >> 48))) != 0) {
                    return false;
                }
                std::vector<FerryPoint> points;
                access->GetPolyline(points);
                course.clear();
                for (const FerryPoint& p : points) {
                    course.push_back({p.x, p.y});
                }
                return true;
            };
        } else {
            // Leaves ferries null, so the cleanup below runs only for a course function installed
            // by this call.
            ferries.reset();
        }
    }
    if (result == 0 && m_State.createPolygons) {
        try {
            reached.positions.resize(reached.nodes.size());
            reached.positioned.assign(reached.nodes.size(), 0);
            for (size_t i = 0; i < reached.nodes.size(); ++i) {
                // An empty position function counts as not found for each node.
                reached.positioned[i] =
                    m_Positions && m_Positions(reached.nodes[i].first, reached.positions[i]) ? 1
                                                                                             : 0;
            }
            result = m_State.tileBased ? BoundaryPolygons(reached, response)
                                       : PointPolygons(reached, response);
        } catch (const std::bad_alloc&) {
            LogText(kChannel, loglevel::Error,
                    "Not enough memory to create dynamic array pPolyPoints.");
            result = routererr::OutOfMemory;
        }
    }
    if (ferries) {
        // The function goes first, because it points into the ferry access that is released next.
        // A function set before this call is kept, as ferries is null then.
        m_FerryCourses = nullptr;
        ferries.reset();
    }
    if (result != 0) {
        // PointPolygons may already have added polygons for earlier horizons, and a failed call
        // must not hand out a partial answer.
        response.Clear();
        return result;
    }
    if (m_State.createNodes) {
        // Node order is unchanged since sorting, so startNode and endNode of the segments are
        // valid indices into this list.
        response.m_Nodes = std::move(reached.records);
    }
    if (m_State.createSegments) {
        response.m_Segments = std::move(reachedSegments);
    }
    return 0;
}

// Makes one polygon per horizon from the node positions within it, plus the centres of the tiles
// on the rim of the reached area. The first failing shape ends the loop with its code.
int32_t IsochroneBuilder::PointPolygons(const Reached& reached, CIsochroneRouteResponse& response) {
    const IsochronePoint centre{m_State.startX, m_State.startY};
    for (size_t h = 0; h < m_State.horizons.size(); ++h) {
        std::vector<IsochronePoint> additionalTilePoints;
        for (const auto& [tile, value] : m_Tiles) {
            if (!Within(value, h)) {
                continue;
            }
            const IsochronePoint cell = TileCell(tile);
            const auto inside = [this, h](int32_t x, int32_t y) {
                // A coordinate outside 16 bits would alias another tile: column 5 with row 65536
                // would be looked up as column 5, row 0.
                if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) {
                    return false;
                }
                const auto it =
                    m_Tiles.find(static_cast<uint32_t>(x) << 16 | static_cast<uint32_t>(y));
                return it != m_Tiles.end() && Within(it->second, h);
            };
            // A tile is on the rim if at least one of its four side neighbours is missing or
            // beyond the horizon. Inner tiles add nothing to the outline and are left out.
            if (!inside(cell.x + 1, cell.y) || !inside(cell.x - 1, cell.y) ||
                !inside(cell.x, cell.y + 1) || !inside(cell.x, cell.y - 1)) {
                additionalTilePoints.push_back(TileCentre(cell));
            }
        }
        std::vector<IsochronePoint> points;
        for (size_t i = 0; i < reached.nodes.size(); ++i) {
            if (reached.positioned[i] != 0 && Within(reached.nodes[i].second, h)) {
                points.push_back(reached.positions[i]);
            }
        }
        CIsochronePolygon polygon;
        polygon.SetPoints(points);
        const int32_t result = polygon.ShapePolygon(
            centre, m_State.Filter, m_State.Smoothe1, m_State.Smoothe2, m_State.MaxEmptyAngle,
            static_cast<uint32_t>(additionalTilePoints.size()), additionalTilePoints.data());
        if (result != 0) {
            return result;
        }
        IsochronePolygon out;
        out.points = polygon.Points();
        out.horizon = static_cast<int8_t>(h);
        response.m_Polygons.push_back(std::move(out));
    }
    return 0;
}

// Lists the tile cells a segment covers, so that distant ends, such as those of a ferry, are
// joined in the grid. Cells may repeat, which is harmless because marking a cell twice has the
// same effect as once.
std::vector<IsochronePoint> IsochroneBuilder::SegmentCells(uint64_t fromKey, uint64_t toKey) {
    std::vector<IsochronePoint> cells;
    const IsochronePoint a = TileCell(TileOf(fromKey));
    const IsochronePoint b = TileCell(TileOf(toKey));
    // Cells that touch by a side or a corner are already connected for the tracer, which looks at
    // eight neighbours, so no course is looked up.
    if (std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1) {
        cells.push_back(a);
        cells.push_back(b);
        return cells;
    }
    std::vector<IsochronePoint> course;
    if (m_FerryCourses && m_FerryCourses(fromKey, toKey, course) && course.size() >= 2) {
        // Course points are in map units; dividing by 254 gives their cells, for example 889 / 254
        // = 3.
        for (IsochronePoint& point : course) {
            point.x /= kTileUnits;
            point.y /= kTileUnits;
        }
        for (size_t i = 0; i + 1 < course.size(); ++i) {
            AppendLine(course[i], course[i + 1], cells);
        }
        return cells;
    }
    AppendLine(a, b, cells);
    return cells;
}

// Builds the polygons in a local list and moves it to the response only when each horizon has
// succeeded. A horizon without a usable traced outline gets the convex hull of its node positions
// instead.
int32_t IsochroneBuilder::BoundaryPolygons(const Reached& reached,
                                           CIsochroneRouteResponse& response) {
    std::vector<IsochronePolygon> polygons;
    try {
        polygons.resize(m_State.horizons.size());
    } catch (const std::bad_alloc&) {
        LogText(kChannel, loglevel::Error, "Not enough memory to create dynamic array nodeArray.");
        return routererr::OutOfMemory;
    }
    for (size_t h = 0; h < m_State.horizons.size(); ++h) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<IsochronePoint> cells;
        for (const auto& [key, value] : reached.nodes) {
            if (Within(value, h)) {
                cells.push_back(TileCell(TileOf(key)));
            }
        }
        for (const auto& [from, to] : reached.segments) {
            // Both ends must be within the horizon, otherwise the marked cells would reach beyond
            // it.
            if (Within(reached.nodes[static_cast<size_t>(from)].second, h) &&
                Within(reached.nodes[static_cast<size_t>(to)].second, h)) {
                const std::vector<IsochronePoint> marked =
                    SegmentCells(reached.nodes[static_cast<size_t>(from)].first,
                                 reached.nodes[static_cast<size_t>(to)].first);
                cells.insert(cells.end(), marked.begin(), marked.end());
            }
        }
        std::vector<IsochronePoint> outline;
        bool usable = false;
        if (!cells.empty()) {
            int32_t minX = cells.front().x;
            int32_t maxX = minX;
            int32_t minY = cells.front().y;
            int32_t maxY = minY;
            for (const IsochronePoint& cell : cells) {
                minX = std::min(minX, cell.x);
                maxX = std::max(maxX, cell.x);
                minY = std::min(minY, cell.y);
                maxY = std::max(maxY, cell.y);
            }
            const int32_t width = maxX - minX + 1;
            const int32_t height = maxY - minY + 1;
            // The grid covers just the bounding box of the cells. With columns 100 to 104 and rows
            // 50 to 52 it is 5 by 3, and cell (102, 51) has index 5 * 1 + 2 = 7.
            std::vector<uint8_t> grid(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
            for (const IsochronePoint& cell : cells) {
                WriteCell(grid, int64_t{width} * (cell.y - minY) + (cell.x - minX));
            }
            usable = TraceBoundary(grid, width, height, outline);
            if (usable) {
                // Reduction runs before the conversion to map units, so VertexReductionLength is
                // measured in tile cells.
                ReduceBoundary(outline, m_State.VertexReductionLength);
                for (IsochronePoint& point : outline) {
                    // Adds back the corner of the bounding box before converting, as the trace
                    // works in grid coordinates.
                    point = TileCentre({point.x + minX, point.y + minY});
                }
            }
        }
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - started)
                                 .count();
        LogText(kChannel, loglevel::Trace,
                ("** TIME FOR BOUNDARY CALCULATION " + std::to_string(elapsed) + " ms\n").c_str());
        polygons[h].horizon = static_cast<int8_t>(h);
        // Very small outlines are rejected even if the trace closed: two neighbouring cells, for
        // instance, close after two points.
        if (usable && outline.size() >= kMinimumBoundary) {
            polygons[h].points = std::move(outline);
            ++m_TracedPolygons;
            continue;
        }
        std::vector<IsochronePoint> points;
        for (size_t i = 0; i < reached.nodes.size(); ++i) {
            if (reached.positioned[i] != 0 && Within(reached.nodes[i].second, h)) {
                points.push_back(reached.positions[i]);
            }
        }
        // Fewer than three points span no area, so they are returned as they are; a horizon
        // without positioned nodes gets an empty polygon.
        if (points.size() < 3) {
            polygons[h].points = std::move(points);
            continue;
        }
        const int32_t result = ConvexHull(points, polygons[h].points);
        if (result != 0) {
            return result;
        }
    }
    response.m_Polygons = std::move(polygons);
    return 0;
}

// Walks around the marked cells from the first one in row order and collects the edge cells.
// Returns true only if the walk gets back to the start; on false the outline may hold a partial
// walk. Only cells connected to the start are followed, and the start is not repeated at the end
// of the outline.
bool IsochroneBuilder::TraceBoundary(const std::vector<uint8_t>& grid, int32_t width,
                                     int32_t height, std::vector<IsochronePoint>& outline) {
    // The eight steps in turning order, so adding 1 to the index turns by 45 degrees and adding 4
    // reverses the direction. The arithmetic on direction depends on this order.
    static constexpr int32_t kStep[8][2] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                                            {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
    outline.clear();
    const auto first = std::find(grid.begin(), grid.end(), uint8_t{2});
    if (first == grid.end() || width <= 0) {
        return false;
    }
    // The first marked cell in row order has no marked cell above it or to its left, so it is
    // certain to lie on the edge.
    const auto startIndex = static_cast<int32_t>(first - grid.begin());
    const IsochronePoint start{startIndex % width, startIndex / width};
    std::vector<uint8_t> inOutline(grid.size(), 0);
    const auto cellAt = [&](IsochronePoint p) {
        return p.x >= 0 && p.y >= 0 && p.x < width && p.y < height &&
               grid[static_cast<size_t>(p.y) * static_cast<size_t>(width) +
                    static_cast<size_t>(p.x)] == 2;
    };
    IsochronePoint current = start;
    int32_t direction = 0;
    outline.push_back(start);
    inOutline[static_cast<size_t>(startIndex)] = 1;
    // Every cell joins the outline at most once, so the walk ends within the grid's size.
    for (;;) {
        bool moved = false;
        for (int32_t k = 0; k < 8; ++k) {
            const int32_t d = (direction + k) % 8;
            const IsochronePoint next{current.x + kStep[d][0], current.y + kStep[d][1]};
            if (!cellAt(next)) {
                continue;
            }
            if (next.x == start.x && next.y == start.y) {
                // While only the start is in the outline, reaching it again would not be a closed
                // walk.
                if (outline.size() == 1) {
                    continue;
                }
                LogText(kChannel, loglevel::Trace,
                        (" +++ Normal termination BORDER LENGTH: (prior to reduction) " +
                         std::to_string(outline.size()))
                            .c_str());
                return true;
            }
            const size_t index = static_cast<size_t>(next.y) * static_cast<size_t>(width) +
                                 static_cast<size_t>(next.x);
            if (inOutline[index] != 0) {
                continue;
            }
            inOutline[index] = 1;
            outline.push_back(next);
            current = next;
            // After step d the previous cell lies in direction d + 4, so the scan begins one turn
            // further and tries that cell last. This keeps the walk along the edge. In a 2 by 2
            // block the steps are 0, 2 and 4, and then step 6 meets the start with four cells in
            // the outline.
            direction = (d + 5) % 8;
            moved = true;
            break;
        }
        if (!moved) {
            // Cells in the outline are not entered again, so the walk cannot back out of a dead
            // end. Three cells in a row end here at the third one, and the caller uses the hull.
            return false;
        }
    }
}

// Thins the outline by distance from the last point kept, not from the direct predecessor. With
// length 2, points at 0, 1, 2, 3 and 4 on a line leave 0, 2 and 4. The first point is always kept,
// and the gap from the last point back to it is not checked.
void IsochroneBuilder::ReduceBoundary(std::vector<IsochronePoint>& outline, double length) {
    if (outline.empty()) {
        return;
    }
    std::vector<IsochronePoint> kept{outline.front()};
    for (size_t i = 1; i < outline.size(); ++i) {
        const double dx = outline[i].x - kept.back().x;
        const double dy = outline[i].y - kept.back().y;
        if (std::sqrt(dx * dx + dy * dy) >= length) {
            kept.push_back(outline[i]);
        }
    }
    outline = std::move(kept);
}

// Computes the hull of the points through GEOS. For a real area the ring is closed, so a triangle
// gives four points with the first repeated, unlike a traced outline. After a failure hull is
// empty.
int32_t IsochroneBuilder::ConvexHull(const std::vector<IsochronePoint>& points,
                                     std::vector<IsochronePoint>& hull) {
    hull.clear();
    if (m_Geos == nullptr) {
        m_Geos = GEOS_init_r();
        if (m_Geos == nullptr) {
            return kHullFailed;
        }
    }
    GEOSContextHandle_t context = Context(m_Geos);
    GEOSCoordSequence* sequence =
        GEOSCoordSeq_create_r(context, static_cast<unsigned>(points.size()), 2);
    if (sequence == nullptr) {
        return kHullFailed;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        if (GEOSCoordSeq_setXY_r(context, sequence, static_cast<unsigned>(i), points[i].x,
                                 points[i].y) == 0) {
            // Until a geometry has taken it over, the sequence has to be released here.
            GEOSCoordSeq_destroy_r(context, sequence);
            return kHullFailed;
        }
    }
    // The line string owns the sequence from here on.
    GEOSGeometry* line = GEOSGeom_createLineString_r(context, sequence);
    if (line == nullptr) {
        GEOSCoordSeq_destroy_r(context, sequence);
        return kHullFailed;
    }
    GEOSGeometry* shape = GEOSConvexHull_r(context, line);
    // The hull is a new geometry, so the input line can go before the result is checked.
    GEOSGeom_destroy_r(context, line);
    if (shape == nullptr) {
        return kHullFailed;
    }
    // Points along one line give a line string (or a point) as their hull, which has no
    // exterior ring: its own points are the outline then.
    const GEOSGeometry* ring = GEOSGeomTypeId_r(context, shape) == GEOS_POLYGON
                                   ? GEOSGetExteriorRing_r(context, shape)
                                   : shape;
    const GEOSCoordSequence* outline =
        ring != nullptr ? GEOSGeom_getCoordSeq_r(context, ring) : nullptr;
    unsigned size = 0;
    if (outline == nullptr || GEOSCoordSeq_getSize_r(context, outline, &size) == 0) {
        GEOSGeom_destroy_r(context, shape);
        return kHullFailed;
    }
    int32_t result = 0;
    try {
        hull.reserve(size);
        for (unsigned i = 0; i < size; ++i) {
            double x = 0.0;
            double y = 0.0;
            if (GEOSCoordSeq_getXY_r(context, outline, i, &x, &y) == 0) {
                result = kHullFailed;
                break;
            }
            // GEOS works with doubles; rounding avoids losing a unit when a coordinate comes back
            // slightly below its whole number.
            hull.push_back(
                {static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
        }
    } catch (const std::bad_alloc&) {
        // The exception is caught here so that shape is still destroyed below.
        result = routererr::OutOfMemory;
    }
    GEOSGeom_destroy_r(context, shape);
    if (result != 0) {
        hull.clear();
    }
    return result;
}

} // namespace rtg
