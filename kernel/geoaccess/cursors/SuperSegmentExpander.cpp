/*
 * Finds the record of the given snippet, then walks outwards from its two ends in turn, tile by
 * tile, for as long as the end reached is marked as cut. For each cut end the neighbouring tiles
 * that share the border point are tried one after another until one holds a line at that point. A
 * single line reader serves the whole walk and is bound anew to each tile, so the tile's view has
 * to stay alive while the reader is used. The pieces of both walks are joined into one list at the
 * end.
 */
#include "kernel/geoaccess/cursors/SuperSegmentExpander.h"
#include "kernel/geoaccess/GeoAccessError.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <memory>
#include <optional>
#include <set>

namespace {

// The offsets 0 and 254 both lie on a border: x 254 in one column is the same place as x 0 in the
// next column.
constexpr uint8_t kBorder = 254;
// Bits of the mask of moves still open for a node. NextBorderStep clears them as it goes, which is
// what ends the caller's loop.
constexpr uint8_t kDiagonal = 1;
constexpr uint8_t kWestEast = 2;
constexpr uint8_t kSouthNorth = 4;
constexpr uint8_t kAllDirections = 7;

uint32_t TileOf(uint16_t column, uint16_t row) {
    return uint32_t{column} << 16 | row;
}

// The next border step of a node allowed by the mask: the node in the neighbouring tile in
// which its point also lies. False (and the mask 0) when no rule applies.
bool NextBorderStep(const UniqueGeoID& node, uint8_t& mask, UniqueGeoID& moved) {
    const uint16_t column = static_cast<uint16_t>(node.tileNumber >> 16);
    const uint16_t row = static_cast<uint16_t>(node.tileNumber);
    const uint8_t x = node.offset.x;
    const uint8_t y = node.offset.y;
    // Each call starts from the node itself, so the moves are alternatives and not a path. The
    // marker n is copied along and set leaves it as it is.
    moved = node;
    auto set = [&moved](int dc, int dr, uint8_t nx, uint8_t ny) {
        // Column and row wrap separately in 16 bits: one step down from row 0 gives row 65535 and
        // leaves the column alone.
        const uint16_t c = static_cast<uint16_t>((moved.tileNumber >> 16) + dc);
        const uint16_t r = static_cast<uint16_t>((moved.tileNumber & 0xFFFF) + dr);
        moved.tileNumber = TileOf(c, r);
        moved.offset.x = nx;
        moved.offset.y = ny;
    };
    (void)column;
    (void)row;
    // A corner gets up to three moves, one per call. For x 0, y 254 and mask 7 these are the
    // diagonal tile (mask becomes 6), the tile at column - 1 (mask 4) and the tile at row + 1
    // (mask 0). For x 0, y 100 the first call already moves to column - 1 and leaves mask 4; the
    // next call finds y off the border and returns false.
    if (x == 0 && (mask & (kDiagonal | kWestEast)) != 0) {
        if (y == kBorder && (mask & kDiagonal) != 0) {
            set(-1, 1, kBorder, 0);
            mask &= static_cast<uint8_t>(~kDiagonal);
        } else if (y == 0 && (mask & kDiagonal) != 0) {
            set(-1, -1, kBorder, kBorder);
            mask &= static_cast<uint8_t>(~kDiagonal);
        } else {
            set(-1, 0, kBorder, y);
            mask &= kSouthNorth;
        }
        return true;
    }
    if (x == kBorder && (mask & (kDiagonal | kWestEast)) != 0) {
        if (y == 0 && (mask & kDiagonal) != 0) {
            set(1, -1, 0, kBorder);
            mask &= static_cast<uint8_t>(~kDiagonal);
        } else if (y == kBorder && (mask & kDiagonal) != 0) {
            set(1, 1, 0, 0);
            mask &= static_cast<uint8_t>(~kDiagonal);
        } else {
            set(1, 0, 0, y);
            mask &= kSouthNorth;
        }
        return true;
    }
    if ((mask & kSouthNorth) != 0 && (y == 0 || y == kBorder)) {
        if (y == 0) {
            set(0, -1, x, kBorder);
        } else {
            set(0, 1, x, 0);
        }
        mask = 0;
        return true;
    }
    mask = 0;
    return false;
}

// One tile's line records, locked while the view lives.
class TileLines {
public:
    TileLines(TileSetBase& table, uint32_t tile) : m_handle(&table, tile), m_lock(m_handle) {}
    // Points the reader into the locked block, so the reader's line may be used only while this
    // view exists. False when the tile has no entry or cannot be locked.
    bool Bind(CLineReader& reader) {
        if (!m_handle.HasEntry() || m_lock.Lock() != 0) {
            return false;
        }
        Lv1TileRanges ranges;
        SplitLv1TileBlock(m_lock.Begin(), m_lock.End(), ranges);
        reader.SetTileData(ranges.lines, ranges.linesEnd);
        return true;
    }

private:
    // Must stay declared before m_lock, which is constructed from it and destroyed before it.
    TileHandle m_handle;
    TileDataLock m_lock;
};

// Keeps the record's own direction: from is the first node of the line, to the last. Expand relies
// on this to tell by which end a piece was entered.
CUniqueEdge SnippetOf(int16_t dataSetId, uint32_t tile, const CLineReader& reader) {
    CUniqueEdge edge;
    edge.dataSetId = dataSetId;
    edge.tileNumber = tile;
    GetLineEndNodes(reader, edge.from, edge.to);
    return edge;
}

// Works on a copy, so the caller's edge keeps its direction.
CUniqueEdge Normalized(CUniqueEdge edge) {
    edge.Normalize();
    return edge;
}

// A node number of 255 stands for any.
int32_t AnyNode(uint8_t n) {
    return n == CUniqueEdge::kAnyNode ? -1 : n;
}

// Appends the reader's points (x, y pairs), from its last point when reversed, without the
// first one taken when skipFirst.
void AppendPoints(const CLineReader& reader, uint32_t tile, bool reversed, bool skipFirst,
                  std::vector<int32_t>& coordinates) {
    const int32_t count = reader.GetPointCount();
    const int32_t* points = reader.GetPoints();
    const int32_t baseX = static_cast<int32_t>(tile >> 16) * kTileGridSize;
    const int32_t baseY = static_cast<int32_t>(tile & 0xFFFF) * kTileGridSize;
    // With 4 points, reversed and skipFirst, k = 1, 2, 3 takes points 2, 1, 0: the skipped one is
    // the last point, where the piece joins the road.
    for (int32_t k = skipFirst ? 1 : 0; k < count; ++k) {
        const int32_t i = reversed ? count - 1 - k : k;
        coordinates.push_back(baseX + points[ptrdiff_t{2} * i]);
        coordinates.push_back(baseY + points[2 * i + 1]);
    }
}

} // namespace

// Constructor and destructor are defined here because the header only declares CLineReader, and
// the unique_ptr needs the full type to delete it.
SuperSegmentExpander::SuperSegmentExpander() = default;

SuperSegmentExpander::~SuperSegmentExpander() = default;

void SuperSegmentExpander::SetDataAccess(CDataAccess* access) {
    m_pDataAccess = access;
    m_pReader.reset();
}

// A failure after Access sets result and leaves the loop instead of returning, so that Unaccess is
// still reached. On failure snippets is empty and first is 0, while coordinates is left untouched.
int32_t SuperSegmentExpander::Expand(const CUniqueEdge& snippet, std::vector<CUniqueEdge>& snippets,
                                     int32_t& first, std::vector<int32_t>* coordinates) {
    snippets.clear();
    first = 0;
    if (m_pDataAccess == nullptr) {
        return geoerr::Unknown;
    }
    if (!m_pReader) {
        m_pReader = m_pDataAccess->CreateLineReader();
        if (!m_pReader) {
            return geoerr::Unknown;
        }
    }
    CLineReader& reader = *m_pReader;
    m_pDataAccess->Access();
    TileSetBase& table = m_pDataAccess->GetTileSet();
    // The road is built from both ends of the snippet: the pieces met walking from its end
    // (pass 1) in road order, those met walking from its start (pass 2) nearest first; the
    // same for the points, pair by pair.
    std::vector<CUniqueEdge> ahead;
    std::vector<CUniqueEdge> behind;
    std::vector<int32_t> pointsAhead;
    std::vector<int32_t> pointsBehind;
    // Every snippet met, also those of a loop that does not lead back to the first one.
    // (normalised, so that a ring met from its other end is recognised too).
    std::set<CUniqueEdge> visited;
    int32_t result = 0;
    TileLines start(table, snippet.tileNumber);
    for (int pass = 1; pass <= 2 && result == 0; ++pass) {
        // Pass 2 has to bind and find the first line again, since the walk of pass 1 may have left
        // the reader in another tile.
        if (!start.Bind(reader)) {
            result = geoerr::Unknown;
            break;
        }
        result = reader.FindLine(snippet.from.x, snippet.from.y, AnyNode(snippet.from.n),
                                 snippet.to.x, snippet.to.y, AnyNode(snippet.to.n), false);
        if (result != 0) {
            break;
        }
        visited.insert(Normalized(SnippetOf(snippet.dataSetId, snippet.tileNumber, reader)));
        if (pass == 1 && coordinates != nullptr) {
            AppendPoints(reader, snippet.tileNumber, false, false, pointsAhead);
        }
        XYNOffset startNode;
        XYNOffset endNode;
        GetLineEndNodes(reader, startNode, endNode);
        // A flag that is not set means the line was cut at that end and goes on in a neighbouring
        // tile.
        bool cut = pass == 1 ? !reader.GetEndFlag() : !reader.GetStartFlag();
        UniqueGeoID node(snippet.dataSetId, snippet.tileNumber, 0, 0, 0);
        node.offset = pass == 1 ? endNode : startNode;
        std::vector<CUniqueEdge>& pieces = pass == 1 ? ahead : behind;
        std::vector<int32_t>& points = pass == 1 ? pointsAhead : pointsBehind;
        while (cut) {
            uint8_t mask = kAllDirections;
            bool found = false;
            UniqueGeoID moved;
            // Lives for one round of the outer loop: the reader's points and flags are still
            // needed after the search. Each emplace drops the view of the tile tried before.
            std::optional<TileLines> lines;
            while (!found && mask != 0 && NextBorderStep(node, mask, moved)) {
                lines.emplace(table, uint32_t{moved.tileNumber});
                found =
                    lines->Bind(reader) && reader.FindLine(moved.offset.x, moved.offset.y,
                                                           moved.offset.n, -1, -1, -1, false) == 0;
            }
            // No neighbour continues the line, so the road ends here; this is not an error.
            if (!found) {
                break;
            }
            const CUniqueEdge next = SnippetOf(snippet.dataSetId, moved.tileNumber, reader);
            // In a ring of A, B and C started at A, pass 1 takes B and C and stops on meeting A;
            // pass 2 meets C at once and adds nothing.
            if (!visited.insert(Normalized(next)).second) {
                break; // a ring, or a loop back into the chain
            }
            // A piece entered at its last node runs against the road, so its points are taken in
            // reverse and the walk goes on from its first node.
            const bool fromStart = next.from == moved.offset;
            pieces.push_back(next);
            if (coordinates != nullptr) {
                AppendPoints(reader, moved.tileNumber, !fromStart, true, points);
            }
            node = moved;
            node.offset = fromStart ? next.to : next.from;
            cut = fromStart ? !reader.GetEndFlag() : !reader.GetStartFlag();
        }
    }
    m_pDataAccess->Unaccess();
    if (result != 0) {
        return result;
    }
    snippets.reserve(behind.size() + 1 + ahead.size());
    // With behind = {B1, B2} and ahead = {A1} the list becomes B2, B1, snippet, A1.
    snippets.assign(behind.rbegin(), behind.rend());
    snippets.push_back(snippet);
    snippets.insert(snippets.end(), ahead.begin(), ahead.end());
    for (size_t i = 0; i < snippets.size(); ++i) {
        snippets[i].Normalize();
        if (snippets[i] < snippets[static_cast<size_t>(first)]) {
            first = static_cast<int32_t>(i);
        }
    }
    if (coordinates != nullptr) {
        coordinates->clear();
        coordinates->reserve(pointsBehind.size() + pointsAhead.size());
        // Turned round pair by pair so that x stays before y: x1 y1 x2 y2 becomes x2 y2 x1 y1.
        for (size_t pair = pointsBehind.size() / 2; pair > 0; --pair) {
            coordinates->push_back(pointsBehind[2 * pair - 2]);
            coordinates->push_back(pointsBehind[2 * pair - 1]);
        }
        coordinates->insert(coordinates->end(), pointsAhead.begin(), pointsAhead.end());
    }
    return 0;
}
