#pragma once
// The grid that thins road-number signs and other repeated labels: the view is cut into cells
// of a requested pixel size, each cell holds up to six texts, and a text is refused when the
// same text already stands in its cell or (with the neighbour check) in one of the eight
// neighbouring cells. Texts are stored unterminated in 26 units and compared over at most 26.
//
// Setup answers false when the cell table cannot be built; every TryPlace then refuses.
// The configuration is borrowed and must outlive the grid. One thread at a time (the render
// lock).

#include "platform/base/Rect.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

class CRenderConfiguration;

class CRoadNumberGrid {
public:
    static constexpr int32_t kEntriesPerCell = 6;
    static constexpr int32_t kTextUnits = 26;
    static constexpr int32_t kUsedMarker = 12345;
    static constexpr int32_t kDefaultCellSize = 100;
    // Requested cell sizes at or below this are ignored.
    static constexpr int32_t kMinRequestedCell = 9;

    explicit CRoadNumberGrid(CRenderConfiguration& configuration);

    // Keeps the grid when the factor, the view, the request origin and value are unchanged and
    // it holds entries; else rebuilds it. The view rectangle is in map units.
    bool Setup(const RECT& view, const void* requestOrigin, int32_t value, double factor,
               int32_t cellWidth, int32_t cellHeight);
    bool Rebuild(const RECT& view);
    void Clear();
    void SetNeighbourCheck(bool on) { m_neighbourCheck = on; }
    // Whether the text may stand at the pixel point; enters it when yes.
    bool TryPlace(int32_t kind, POINT point, int32_t value, std::u16string_view text);

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t EntryCount() const { return m_entries; }
    POINT Origin() const { return {m_originX, m_originY}; }

private:
    struct Cell {
        std::array<int32_t, kEntriesPerCell> marker{};
        std::array<int32_t, kEntriesPerCell> value{};
        std::array<std::array<char16_t, kTextUnits>, kEntriesPerCell> text{};
    };

    bool Holds(const Cell& cell, std::u16string_view text) const;

    CRenderConfiguration& m_configuration; // borrowed
    RECT m_view{};
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    std::vector<Cell> m_cells;
    const void* m_lastOrigin = nullptr; // compared only, never followed
    int32_t m_lastValue = 0;
    double m_factor = 100.0;
    int32_t m_entries = 0;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    int32_t m_cellWidth = 0;
    int32_t m_cellHeight = 0;
    int32_t m_requestedWidth = kDefaultCellSize;
    int32_t m_requestedHeight = kDefaultCellSize;
    bool m_neighbourCheck = true;
};
