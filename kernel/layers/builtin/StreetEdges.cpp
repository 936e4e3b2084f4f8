/*
 * Finds the streets that start at a given map position and returns one normalised edge key for
 * each. CollectStreetEdges picks the source of the wanted data set, converts the position to grid
 * units and walks tiles outwards from the one containing it. Lines starting exactly there become
 * edges through LineEdge, and each edge is expanded to its whole chain, so that the pieces of one
 * street are reported once. The walk spreads only from tiles that had such a line.
 */
#include "kernel/layers/builtin/StreetEdges.h"

#include "common/coord/MercatorGrid.h"
#include "kernel/geoaccess/UniqueEdge.h"
#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/access/GeoAccessSource.h"
#include "kernel/geoaccess/cursors/GeoSearch.h"
#include "kernel/geoaccess/cursors/LineRecordCursor.h"

#include <set>

namespace builtinlayers {

namespace {

constexpr int32_t kTileSize = 254;

uint32_t TileNumber(int32_t x, int32_t y) {
    // The column fills the upper 16 bits and the row the lower 16: column 2, row 3 gives 131075.
    // The mask keeps a row from running into the column.
    return static_cast<uint32_t>(x) << 16 | (static_cast<uint32_t>(y) & 0xFFFF);
}

// Accesses the source for the walk unless it is accessed already, and gives it back after.
class SourceAccess {
public:
    explicit SourceAccess(GeoAccessSource& source) : m_source(source) {
        if (!m_source.IsAccessed()) {
            m_ok = m_source.Access() == 0;
            // Only an access made here is given back; a source that was accessed beforehand stays
            // so for its other user.
            m_owned = m_ok;
        }
    }
    ~SourceAccess() {
        if (m_owned) {
            m_source.Unaccess();
        }
    }
    SourceAccess(const SourceAccess&) = delete;
    SourceAccess& operator=(const SourceAccess&) = delete;
    bool Ok() const noexcept { return m_ok; }

private:
    GeoAccessSource& m_source;
    bool m_ok = true;
    bool m_owned = false;
};

// The edge of the cursor's current line: its tile and its two end offsets, normalised.
bool LineEdge(LineRecordCursor& cursor, uint32_t tile, int32_t dataSetId, CUniqueEdge& edge) {
    int32_t count = 0;
    if (cursor.GetPointCount(count) != 0 || count < 2) {
        return false;
    }
    // Two bytes per point, x then y. Three points take six bytes, so the ends are at 0, 1 and 4,
    // 5; fewer than two points make no edge.
    std::vector<uint8_t> offsets(static_cast<size_t>(count) * 2);
    if (cursor.GetPointOffsets(offsets.data()) != 0) {
        return false;
    }
    edge.dataSetId = static_cast<int16_t>(dataSetId);
    edge.tileNumber = tile;
    edge.from.Set(offsets[0], offsets[1], CUniqueEdge::kAnyNode);
    edge.to.Set(offsets[offsets.size() - 2], offsets[offsets.size() - 1], CUniqueEdge::kAnyNode);
    edge.Normalize();
    return true;
}

// Takes the edge by value, so normalising for the key leaves the caller's chain as it was.
uint64_t NormalizedKey(CUniqueEdge edge) {
    edge.Normalize();
    return edge.GetKey();
}

} // namespace

bool CollectStreetEdges(const POINT& position, int32_t dataSetId, std::vector<uint64_t>& out,
                        const MapSources& sources, std::vector<uint32_t>* visited) {
    out.clear();
    GeoAccessSource* source = nullptr;
    for (GeoAccessSource* candidate : sources) {
        CDataAccess* access = candidate != nullptr ? candidate->GetDataAccess() : nullptr;
        if (access != nullptr &&
            access->GetMetaInfo().GetDataSetId() == static_cast<uint16_t>(dataSetId)) {
            source = candidate;
            break;
        }
    }
    if (source == nullptr) {
        return false;
    }
    try {
        SourceAccess access(*source);
        if (!access.Ok()) {
            return false;
        }
        POINT grid = position;
        coord::MercatorToGrid(grid);
        // Integer division yields the tile: grid x 1000 lies in column 3, which covers 762 to
        // 1015.
        const uint32_t start = TileNumber(grid.x / kTileSize, grid.y / kTileSize);
        std::set<uint64_t> seen;
        std::set<uint32_t> toVisit{start};
        // Holds every tile ever scheduled, including finished ones. Without it neighbours would
        // schedule each other again and the walk would not end.
        std::set<uint32_t> queued{start};

        CDataAccess* level1 = source->GetDataAccess();
        CGeoSearch chains(&level1, 1);
        LineRecordCursor cursor(source);
        while (!toVisit.empty()) {
            const uint32_t tile = *toVisit.begin();
            toVisit.erase(toVisit.begin());
            if (visited != nullptr) {
                visited->push_back(tile);
            }
            const auto tileX = static_cast<uint16_t>(tile >> 16);
            const auto tileY = static_cast<uint16_t>(tile & 0xFFFF);
            bool matched = false;
            for (int32_t step = cursor.SelectTileRange(tileX, tileY, tileX, tileY);
                 step == 0 && !cursor.IsAtEnd(); step = cursor.MoveNext()) {
                // The first position must match exactly in both axes; a line merely ending at the
                // position is passed over.
                if (cursor.GetFirstPositionX() != grid.x || cursor.GetFirstPositionY() != grid.y) {
                    continue;
                }
                // Set before the edge is examined, so a line skipped as already seen still opens
                // the neighbouring tiles.
                matched = true;
                CUniqueEdge edge;
                if (!LineEdge(cursor, tile, dataSetId, edge) || seen.count(edge.GetKey()) != 0) {
                    continue;
                }
                std::vector<CUniqueEdge> chain;
                int32_t selected = 0;
                if (!chains.FindLineChainByEdge(edge, &chain, &selected) || chain.empty()) {
                    continue;
                }
                // A selected index outside the chain falls back to the first piece, for example -1
                // to 0.
                const size_t chosen = selected >= 0 && static_cast<size_t>(selected) < chain.size()
                                          ? static_cast<size_t>(selected)
                                          : 0;
                out.push_back(NormalizedKey(chain[chosen]));
                // Marks the whole chain, so that another of its pieces met later, in this tile or
                // a neighbour, does not add the street again.
                for (const CUniqueEdge& piece : chain) {
                    seen.insert(NormalizedKey(piece));
                }
                // The starting edge is marked separately, which covers a chain that does not list
                // it under the same key.
                seen.insert(edge.GetKey());
            }
            if (!matched) {
                continue;
            }
            for (int32_t dx = -1; dx <= 1; ++dx) {
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    const int32_t x = static_cast<int32_t>(tileX) + dx;
                    const int32_t y = static_cast<int32_t>(tileY) + dy;
                    // Negative coordinates are dropped because TileNumber would wrap them: column
                    // -1 would become 65535.
                    if ((dx == 0 && dy == 0) || x < 0 || y < 0) {
                        continue;
                    }
                    const uint32_t neighbour = TileNumber(x, y);
                    if (queued.insert(neighbour).second) {
                        toVisit.insert(neighbour);
                    }
                }
            }
        }
        return !out.empty();
    } catch (...) {
        // Keys gathered before the exception are discarded, so a false result never comes with a
        // partial list.
        out.clear();
        return false;
    }
}

} // namespace builtinlayers
