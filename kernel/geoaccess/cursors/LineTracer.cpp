/*
 * Reads one tile's line records into a list of end nodes and points, searches that list from the
 * start node and writes out the points of the chain it finds. For each node reached, the search
 * notes the record and the direction that led there; these notes are followed from the end back to
 * the start and then played forwards. The output is cleared first and filled only after a chain is
 * found. The tile lock is a local of the function, so it lasts until the return.
 */
#include "kernel/geoaccess/cursors/LineTracer.h"

#include "kernel/geoaccess/access/DataAccess.h"
#include "kernel/geoaccess/cursors/GeoDataCursor.h"
#include "kernel/geoaccess/records/LineReader.h"
#include "kernel/geoaccess/records/Lv1TileBlock.h"
#include "kernel/geoaccess/records/TileRecordReader.h"
#include "kernel/geoaccess/tiles/TileWalk.h"

#include <deque>
#include <map>

namespace {

constexpr int32_t kFailed = -1;

struct TracedLine {
    XYNOffset first;
    XYNOffset last;
    std::vector<int32_t> points; // grid coordinates, x and y alternating
};

} // namespace

int32_t TraceLine(CDataAccess& access, uint32_t tile, const XYNOffset& start, const XYNOffset& end,
                  std::vector<int32_t>& coordinates) {
    coordinates.clear();
    TileHandle handle(&access.GetTileSet(), tile);
    CachePointer lock;
    const uint8_t* block = nullptr;
    const uint8_t* blockEnd = nullptr;
    Lv1TileRanges ranges;
    // The order counts: LockData sets the block pointers that the split works on, and it is tried
    // only for a tile that has an entry.
    if (!handle.HasEntry() || handle.LockData(lock, block, blockEnd) != 0 ||
        SplitLv1TileBlock(block, blockEnd, ranges) != 0) {
        return kFailed;
    }
    std::unique_ptr<CLineReader> reader = access.CreateLineReader();
    if (!reader) {
        return kFailed;
    }
    const auto column = static_cast<int16_t>(tile >> 16);
    const auto row = static_cast<int16_t>(tile & 0xFFFF);
    std::vector<TracedLine> lines;
    reader->SetTileData(ranges.lines, ranges.linesEnd);
    for (int32_t result = reader->MoveFirst(); result == 0;
         result = reader->MoveNext(nullptr, nullptr)) {
        TracedLine line;
        // A record whose end nodes cannot be read is left out, so a chain has to do without it.
        if (GetLineEndNodes(*reader, line.first, line.last) != 0) {
            continue;
        }
        const int32_t* points = reader->GetPoints();
        for (int32_t i = 0; i < reader->GetPointCount(); ++i) {
            line.points.push_back(
                tilerecord::GridCoordinate(column, static_cast<uint8_t>(points[ptrdiff_t{2} * i])));
            line.points.push_back(
                tilerecord::GridCoordinate(row, static_cast<uint8_t>(points[2 * i + 1])));
        }
        lines.push_back(std::move(line));
    }
    // Breadth first over the nodes: the chain of fewest records.
    struct Step {
        size_t line = 0;
        bool reversed = false;
        XYNOffset from;
    };
    std::map<XYNOffset, Step> reached;
    std::deque<XYNOffset> queue = {start};
    bool found = false;
    while (!queue.empty() && !found) {
        const XYNOffset node = queue.front();
        queue.pop_front();
        for (size_t i = 0; i < lines.size() && !found; ++i) {
            for (const bool reversed : {false, true}) {
                const XYNOffset& from = reversed ? lines[i].last : lines[i].first;
                const XYNOffset& to = reversed ? lines[i].first : lines[i].last;
                // The start is not entered in reached, so the last test keeps the search from
                // coming back to it. When start and end are the same node, that test lets it
                // through and the trace leaves the node and returns to it.
                if (!(from == node) || reached.count(to) != 0 || (to == start && !(to == end))) {
                    continue;
                }
                reached[to] = Step{i, reversed, node};
                if (to == end) {
                    found = true;
                    break;
                }
                queue.push_back(to);
            }
        }
    }
    if (!found) {
        return kFailed;
    }
    // The chain from the end back to the start, then its points in order.
    std::vector<Step> chain;
    XYNOffset node = end;
    // Runs at least once, because with start equal to end the node matches before any link is
    // taken. Each from is the start or a reached node, so at() finds its entry; the size test caps
    // the chain at lines.size() + 1 links.
    do {
        const Step step = reached.at(node);
        chain.push_back(step);
        node = step.from;
    } while (!(node == start) && chain.size() <= lines.size());
    for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
        const std::vector<int32_t>& points = lines[link->line].points;
        const size_t count = points.size() / 2;
        for (size_t k = 0; k < count; ++k) {
            // A record followed backwards gives its points last to first: with 3 points, k = 0, 1,
            // 2 takes points 2, 1, 0.
            const size_t at = link->reversed ? count - 1 - k : k;
            if (k == 0 && !coordinates.empty()) {
                continue; // the joint is already there
            }
            coordinates.push_back(points[2 * at]);
            coordinates.push_back(points[2 * at + 1]);
        }
    }
    return 0;
}
