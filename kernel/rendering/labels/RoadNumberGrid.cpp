/*
 * Decides whether a repeated label may stand at a pixel point by remembering which texts stand in
 * which cell of a table laid over the view. Setup stores the request and calls Rebuild, which
 * turns the map view into a pixel box and sizes the table. TryPlace then finds the point's cell,
 * looks for the text there and around it, and enters it. A refused build leaves the table empty,
 * and that is what makes TryPlace refuse.
 */
#include "kernel/rendering/labels/RoadNumberGrid.h"

#include "kernel/rendering/configuration/RenderConfiguration.h"

#include <algorithm>
#include <new>

CRoadNumberGrid::CRoadNumberGrid(CRenderConfiguration& configuration)
    : m_configuration(configuration) {}

bool CRoadNumberGrid::Setup(const RECT& view, const void* requestOrigin, int32_t value,
                            double factor, int32_t cellWidth, int32_t cellHeight) {
    const bool sameView = view.left == m_view.left && view.top == m_view.top &&
                          view.right == m_view.right && view.bottom == m_view.bottom;
    // An empty grid is rebuilt even for an unchanged request, which also retries a build that
    // failed before.
    if (factor == m_factor && sameView && requestOrigin == m_lastOrigin && value == m_lastValue &&
        m_entries > 0) {
        return true;
    }
    m_lastOrigin = requestOrigin;
    m_lastValue = value;
    // Both sizes must exceed 9 or neither is taken: a request of 100 by 9 leaves the earlier pair
    // in force.
    if (cellWidth > kMinRequestedCell && cellHeight > kMinRequestedCell) {
        m_requestedWidth = cellWidth;
        m_requestedHeight = cellHeight;
    }
    m_factor = factor;
    m_cells.clear();
    return Rebuild(view);
}

bool CRoadNumberGrid::Rebuild(const RECT& view) {
    m_view = view;
    m_cells.clear();
    m_columns = 0;
    m_rows = 0;
    m_entries = 0;
    // If the transform turns the view, any corner may be the outermost, so all four enter the box.
    const POINT corners[4] = {{view.left, view.top},
                              {view.right, view.top},
                              {view.right, view.bottom},
                              {view.left, view.bottom}};
    POINT pixels[4] = {};
    if (CGraphicEngineManager* ge = m_configuration.GetGraphicEngineManager()) {
        ge->TransformPoints(corners, pixels, 4);
    }
    int64_t minX = pixels[0].x;
    int64_t maxX = pixels[0].x;
    int64_t minY = pixels[0].y;
    int64_t maxY = pixels[0].y;
    for (const POINT& p : pixels) {
        minX = std::min<int64_t>(minX, p.x);
        maxX = std::max<int64_t>(maxX, p.x);
        minY = std::min<int64_t>(minY, p.y);
        maxY = std::max<int64_t>(maxY, p.y);
    }
    m_cellWidth = static_cast<int32_t>(std::max(1.0, m_requestedWidth * m_factor));
    m_cellHeight = static_cast<int32_t>(std::max(1.0, m_requestedHeight * m_factor));
    const int64_t cw = m_cellWidth;
    const int64_t ch = m_cellHeight;
    // The remainder takes its sign from minX, so the subtraction rounds toward zero; the extra
    // cell keeps the origin at or left of minX. With cells of 100, -250 gives -200 and then -300,
    // and 250 gives 200 and then 100.
    const int64_t originX = minX - (minX % cw) - cw;
    const int64_t originY = minY - (minY % ch) - ch;
    // Equals (maxX - originX) / cw + 1: a box from 0 to 800 with cells of 100 starts at -100 and
    // gets 10 columns, so 800 falls in column 9.
    const int64_t columns = (maxX + cw - (minX - minX % cw)) / cw + 1;
    const int64_t rows = (maxY - originY) / ch + 1;
    // A view far larger than any screen would ask for an absurd table: refuse it.
    constexpr int64_t kMaxCells = int64_t{1} << 22;
    if (columns <= 0 || rows <= 0 || columns * rows > kMaxCells) {
        return false;
    }
    try {
        m_cells.assign(static_cast<size_t>(columns * rows), Cell{});
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_originX = static_cast<int32_t>(originX);
    m_originY = static_cast<int32_t>(originY);
    m_columns = static_cast<int32_t>(columns);
    m_rows = static_cast<int32_t>(rows);
    return true;
}

void CRoadNumberGrid::Clear() {
    // A marker of 0 means free, so default cells empty the table while its size and origin stay.
    std::fill(m_cells.begin(), m_cells.end(), Cell{});
    m_entries = 0;
}

bool CRoadNumberGrid::Holds(const Cell& cell, std::u16string_view text) const {
    for (int32_t i = 0; i < kEntriesPerCell; ++i) {
        if (cell.marker[static_cast<size_t>(i)] != kUsedMarker) {
            continue;
        }
        const auto& stored = cell.text[static_cast<size_t>(i)];
        // A text of 26 units has no terminator; find then returns the end and the length is 26.
        const auto length =
            static_cast<size_t>(std::find(stored.begin(), stored.end(), u'\0') - stored.begin());
        if (std::u16string_view(stored.data(), length) == text) {
            return true;
        }
    }
    return false;
}

bool CRoadNumberGrid::TryPlace(int32_t /*kind*/, POINT point, int32_t value,
                               std::u16string_view text) {
    if (m_cells.empty() || m_cellWidth <= 0 || m_cellHeight <= 0) {
        return false;
    }
    const int64_t dx = int64_t{point.x} - m_originX;
    const int64_t dy = int64_t{point.y} - m_originY;
    // Tested before dividing, since -50 / 100 would truncate to column 0 and pass as inside.
    if (dx < 0 || dy < 0) {
        return false;
    }
    const int64_t column = dx / m_cellWidth;
    const int64_t row = dy / m_cellHeight;
    if (column >= m_columns || row >= m_rows) {
        return false;
    }
    Cell& cell = m_cells[static_cast<size_t>(row * m_columns + column)];
    const auto freeEntry = std::find_if(cell.marker.begin(), cell.marker.end(),
                                        [](int32_t m) { return m != kUsedMarker; });
    if (freeEntry == cell.marker.end() || text.empty()) {
        return false;
    }
    // Texts that differ only after unit 26 count as the same.
    const std::u16string_view key = text.substr(0, kTextUnits);
    if (Holds(cell, key)) {
        return false;
    }
    // Equal texts can lie a few pixels apart across a cell border, which the test of the own cell
    // alone would miss.
    if (m_neighbourCheck) {
        for (int64_t r = row - 1; r <= row + 1; ++r) {
            for (int64_t c = column - 1; c <= column + 1; ++c) {
                if (r < 0 || c < 0 || r >= m_rows || c >= m_columns || (r == row && c == column)) {
                    continue;
                }
                if (Holds(m_cells[static_cast<size_t>(r * m_columns + c)], key)) {
                    return false;
                }
            }
        }
    }
    const auto entry = static_cast<size_t>(freeEntry - cell.marker.begin());
    cell.marker[entry] = kUsedMarker;
    cell.value[entry] = value;
    // The zeros behind a shorter text end it for Holds.
    cell.text[entry] = {};
    std::copy(key.begin(), key.end(), cell.text[entry].begin());
    ++m_entries;
    return true;
}
