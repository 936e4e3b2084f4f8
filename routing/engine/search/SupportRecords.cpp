// The search boxes, bounds, matrix and one-to-many result copies and the statistics copy.

#include "routing/engine/search/SupportRecords.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace rtg {

namespace {

// Only the tile number of a node enters the box. A description without a node array, or with a
// count of zero or less, adds nothing.
void ExtendByNodes(const CStandardLinkDesc& link, TileBox& box) {
    if (!link.m_pRtgNodeIds) {
        return;
    }
    for (int16_t i = 0; i < link.m_nNodeCount; ++i) {
        box.ExtendByTile(link.m_pRtgNodeIds[i].number);
    }
}

// Takes in every description of the waypoint, not just the first, and only widens box, so calls
// for several waypoints add up.
void ExtendByLinkDesc(const CLinkDesc& desc, TileBox& box) {
    if (!desc.m_pLinkList) {
        return;
    }
    for (uint32_t i = 0; i < desc.m_nLinkCount; ++i) {
        ExtendByNodes(desc.m_pLinkList[i], box);
    }
}

// Converts with saturation: 3e9 gives INT32_MAX, and -2.7 is cut to -2. NaN fails both comparisons
// and would reach the cast, so callers must filter it out beforehand.
int32_t ToBoundInt(double v) {
    if (v >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    if (v <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(v);
}

// Widens bounds without resetting them, which lets LinkPointBounds call it for the starts and then
// for the destinations. A null array or a description without a list is skipped.
void ExtendBounds(const CLinkDesc* descs, uint32_t count, LinkPointBox& bounds) {
    for (uint32_t d = 0; descs != nullptr && d < count; ++d) {
        const CLinkDesc& desc = descs[d];
        for (uint32_t i = 0; desc.m_pLinkList && i < desc.m_nLinkCount; ++i) {
            const LinkPoint* point = desc.m_pLinkList[i].m_pLinkPoint.get();
            // The points are a caller's values: one without a value adds nothing, and one past
            // the integer range counts as its end (casting it would be undefined).
            if (point == nullptr || std::isnan(point->x) || std::isnan(point->y)) {
                continue;
            }
            const int32_t x = ToBoundInt(point->x);
            const int32_t y = ToBoundInt(point->y);
            bounds.minX = std::min(bounds.minX, x);
            bounds.maxX = std::max(bounds.maxX, x);
            bounds.minY = std::min(bounds.minY, y);
            bounds.maxY = std::max(bounds.maxY, y);
        }
    }
}

} // namespace

// The count and capacity describe bytes, so they return to zero together with its release.
void SearchBox::init() {
    box.Reset();
    bytes.reset();
    count = 0;
    capacity = 0;
    step = kInitialStep;
}

// The box is rebuilt from scratch, but firstPoint is written only when the start's first
// description has a point; otherwise the caller's value stays, so it should be set beforehand.
void StartDestinationBox(const CLinkDesc& start, const CLinkDesc& destination, TileBox& box,
                         LinkPoint& firstPoint) {
    box.Reset();
    ExtendByLinkDesc(start, box);
    ExtendByLinkDesc(destination, box);
    if (start.m_pLinkList && start.m_nLinkCount > 0 && start.m_pLinkList[0].m_pLinkPoint) {
        firstPoint = *start.m_pLinkList[0].m_pLinkPoint;
    }
}

// Here the start is one chosen description, while each destination adds all of its descriptions.
// With null destinations the box covers the start alone.
void OneToManyStartBox(const CStandardLinkDesc& start, const CLinkDesc* destinations,
                       uint32_t destinationCount, TileBox& box) {
    box.Reset();
    ExtendByNodes(start, box);
    for (uint32_t d = 0; destinations != nullptr && d < destinationCount; ++d) {
        ExtendByLinkDesc(destinations[d], box);
    }
}

// Copies the description list into an array of its own, element by element, so the copy's list
// does not depend on the lifetime of the source's.
CLinkDesc CopyLinkDesc(const CLinkDesc& source) {
    CLinkDesc copy;
    copy.m_nLinkCount = source.m_nLinkCount;
    if (source.m_pLinkList && source.m_nLinkCount > 0) {
        copy.m_pLinkList = std::make_unique<CStandardLinkDesc[]>(source.m_nLinkCount);
        for (uint32_t i = 0; i < source.m_nLinkCount; ++i) {
            copy.m_pLinkList[i] = source.m_pLinkList[i];
        }
    } else {
        // A count without a list must not survive in the copy, or a reader trusting the count
        // would index a null array.
        copy.m_nLinkCount = 0;
    }
    copy.m_nResult = source.m_nResult;
    copy.m_sText = source.m_sText;
    copy.m_nWaypointType = source.m_nWaypointType;
    copy.m_nUserValue = source.m_nUserValue;
    copy.m_nSearchRadius = source.m_nSearchRadius;
    copy.m_extra = source.m_extra;
    return copy;
}

LinkPointBox LinkPointBounds(const CLinkDesc* starts, uint32_t startCount,
                             const CLinkDesc* destinations, uint32_t destinationCount) {
    LinkPointBox bounds;
    ExtendBounds(starts, startCount, bounds);
    ExtendBounds(destinations, destinationCount, bounds);
    return bounds;
}

// Puts the shorter list first; a tie keeps the order. With 5 starts and 2 destinations, first
// takes the destinations and swapped is 1; with 3 and 3 swapped is 0. The outputs must be other
// objects than the inputs, because first is written before the source of second is read.
void ChooseSmallerSide(const WaypointList& starts, const WaypointList& destinations,
                       WaypointList& first, WaypointList& second, int32_t& swapped) {
    if (destinations.count < starts.count) {
        first = destinations;
        second = starts;
        swapped = 1;
    } else {
        first = starts;
        second = destinations;
        swapped = 0;
    }
}

// The cast comes before the multiplication so that the product is formed in size_t: 70000 by 70000
// cells would overflow 32 bits. Without keepLength, lengths stays empty.
ResultMatrix::ResultMatrix(uint32_t rowCount, uint32_t columnCount, bool keepLength)
    : rows(rowCount), columns(columnCount), withLength(keepLength),
      costs(static_cast<size_t>(rowCount) * columnCount),
      times(static_cast<size_t>(rowCount) * columnCount),
      lengths(keepLength ? static_cast<size_t>(rowCount) * columnCount : 0) {}

namespace {

// The test on withLength is needed because lengths has no cells to write to when it is false.
void PutCell(ResultMatrix& matrix, size_t cell, const CostTime& result) {
    matrix.costs[cell] = result.cost;
    matrix.times[cell] = result.time;
    if (matrix.withLength) {
        matrix.lengths[cell] = result.length;
    }
}

} // namespace

// Cells are stored row by row: with 4 columns, row 2 starts at cell 8. Surplus results are
// dropped, and cells without a result keep their value.
void FillMatrixRow(ResultMatrix& matrix, uint32_t row, const std::vector<CostTime>& results) {
    if (row >= matrix.rows) {
        return;
    }
    const size_t n = std::min<size_t>(results.size(), matrix.columns);
    for (size_t c = 0; c < n; ++c) {
        PutCell(matrix, static_cast<size_t>(row) * matrix.columns + c, results[c]);
    }
}

// The counterpart for one column, stepping a whole row between results: with 4 columns, column 1
// fills cells 1, 5, 9 and so on.
void FillMatrixColumn(ResultMatrix& matrix, uint32_t column, const std::vector<CostTime>& results) {
    if (column >= matrix.columns) {
        return;
    }
    const size_t n = std::min<size_t>(results.size(), matrix.rows);
    for (size_t r = 0; r < n; ++r) {
        PutCell(matrix, r * matrix.columns + column, results[r]);
    }
}

// The old arrays go first, so discard leaves an empty response. Without withLength, m_pLengths
// stays null.
void FillOneToManyResult(const std::vector<CostTime>& results, bool withLength, bool discard,
                         C1ToNRouteResponse& response) {
    response.m_pCosts.reset();
    response.m_pTimes.reset();
    response.m_pLengths.reset();
    response.m_nCount = 0;
    if (discard) {
        return;
    }
    const size_t n = results.size();
    response.m_pCosts = std::make_unique<int32_t[]>(n);
    response.m_pTimes = std::make_unique<int32_t[]>(n);
    if (withLength) {
        response.m_pLengths = std::make_unique<int32_t[]>(n);
    }
    for (size_t i = 0; i < n; ++i) {
        response.m_pCosts[i] = results[i].cost;
        response.m_pTimes[i] = results[i].time;
        if (withLength) {
            response.m_pLengths[i] = results[i].length;
        }
    }
    // Set last, so the count never announces arrays that are not yet allocated and filled.
    response.m_nCount = static_cast<uint32_t>(n);
}

// Compares the keys instead of subtracting them, so no difference can overflow; equal keys give 0.
int32_t CompareByDistance(const DistanceSortedEntry& a, const DistanceSortedEntry& b) {
    if (a.key < b.key) {
        return -1;
    }
    return a.key > b.key ? 1 : 0;
}

// An elapsed value of -1 is passed on as it is, since the division would change it; 4000 becomes
// 4.
void CopyStatistics(const RouteStatistics& source, RouteStatistics& target) {
    target.values = source.values;
    target.elapsed = source.elapsed == -1 ? -1 : source.elapsed / 1000;
}

} // namespace rtg
