#pragma once
// The cover grids that keep labels from overlapping. A grid covers the view with cells and
// counts, per cell, the label shapes rasterised into it (0 = free); a shape is tested by
// marking it, and a cell that was already counted means a collision.
//
// CCoverGrid is the base: the counter table, drawn into through a buffer-backed raster engine
// in the Custom raster operation, the marking and unmarking span callbacks, ViewAxis and
// ToMapUnits. Its request slots answer false. CCoverGridInPixel (label mode 0) has cells of
// 8 x 8 pixels anchored to the map's pixel phase; CCoverGridInMap (label mode 1) has cells in
// map units x 256 anchored to the map itself, and answers no rectangles or pixel texts.
//
// Pixel rectangles handed to the grids have y growing upward (top >= bottom).
//
// Failures: Create answers false when the table cannot be allocated (or would exceed
// kMaxCells); a grid without a table marks nothing and every request answers as if free.
//
// Ownership: the configuration is borrowed and must outlive the grid; the table and engine are
// owned. Grids are held by std::shared_ptr so that a Clip can keep one alive.
//
// Threads: the collision flag and the raster core's span callback are process-wide; every
// request must run under CMapRenderer::GlobalLock(). Each request restores the span callback
// it found.

#include "kernel/rendering/raster/RasterEngine.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CRenderConfiguration;

struct FixedPoint {
    int64_t x = 0;
    int64_t y = 0;
};

class CCoverGrid : public std::enable_shared_from_this<CCoverGrid> {
public:
    // A table beyond this many cells is refused rather than allocated.
    static constexpr int64_t kMaxCells = int64_t{1} << 24;

    CCoverGrid();
    virtual ~CCoverGrid();
    CCoverGrid(const CCoverGrid&) = delete;
    CCoverGrid& operator=(const CCoverGrid&) = delete;

    virtual bool Attach(const RECT& view, CRenderConfiguration& configuration);
    virtual bool OccupyRect(const RECT& rect, int32_t margin, int32_t extraMargin, bool testOnly,
                            bool keep);
    virtual bool OccupyText(int32_t x, int32_t y, int32_t length, double angle, int8_t size,
                            int32_t alignment, bool testOnly, int32_t margin, int32_t extraMargin);
    virtual bool OccupyTextBetween(POINT p1, POINT p2, int32_t length, int32_t size, bool keep,
                                   bool testOnly, int32_t margin);
    virtual bool OccupyTextAtMapPoint(POINT mapPoint, int32_t length, int32_t size);
    virtual bool OccupySymbol(POINT mapPoint, int32_t width, int32_t height, int32_t margin,
                              int32_t extraMargin, bool testOnly, bool keep);
    virtual bool OccupyAlignedBox(FixedPoint centre, int64_t halfLength, int64_t halfHeight,
                                  int32_t margin, int32_t extraMargin, bool testOnly, bool keep);
    virtual bool OccupyOrientedBox(FixedPoint centre, FixedPoint direction, int64_t halfLength,
                                   int64_t halfHeight, int32_t margin, int32_t extraMargin,
                                   bool testOnly, bool keep);
    virtual bool OccupySymbolAt(FixedPoint centre, int32_t length, int32_t size);
    virtual bool Create(const RECT& view);
    // Whether OccupyRect answers; false for grids that cannot place pixel rectangles.
    virtual bool AnswersRectangles() const { return false; }

    void Clear();
    // The view's x direction in map units, scaled below about 1000 units.
    POINT ViewAxis() const;
    // (v * 256 as unsigned 32 bits) * the current scale, truncated.
    int64_t ToMapUnits(int32_t v) const;
    POINT Origin() const { return {m_originX, m_originY}; }
    FixedPoint StoredViewAxis() const { return m_viewAxis; }

    int32_t Columns() const { return m_columns; }
    int32_t Rows() const { return m_rows; }
    bool HasTable() const { return m_engine != nullptr && m_engine->Pixels() != nullptr; }
    const RECT& Rect() const { return m_rect; }
    // The counter of a cell; 0 outside the table.
    int32_t Counter(int32_t column, int32_t row) const;

protected:
    // Replaces the table by a zeroed one of columns x rows; false when it cannot be made.
    bool AllocateCells(int64_t columns, int64_t rows);
    void ReleaseCells();
    // Rasterises with counting and answers whether a counted cell was taken; with undo the
    // same shape is then counted back.
    template <typename Draw> bool Mark(Draw draw, bool undoWhenCollided, bool undoAlways);
    double Scale() const;
    POINT ToPixels(POINT map) const;
    POINT ToMap(POINT pixels) const;

    RECT m_rect{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX};
    int32_t m_columns = 0;
    int32_t m_rows = 0;
    int64_t m_bufferSize = 0;
    std::unique_ptr<BufferRasterEngine> m_engine;
    bool m_enabled = true;
    CRenderConfiguration* m_configuration = nullptr; // borrowed
    int32_t m_originX = 0;
    int32_t m_originY = 0;
    FixedPoint m_viewAxis;
};

class CCoverGridInPixel final : public CCoverGrid {
public:
    static constexpr int32_t kCell = 8;
    static constexpr int32_t kHalfCell = 4;
    static constexpr int32_t kCentred = 34;

    bool Attach(const RECT& view, CRenderConfiguration& configuration) override;
    bool OccupyRect(const RECT& rect, int32_t margin, int32_t extraMargin, bool testOnly,
                    bool keep) override;
    bool OccupyText(int32_t x, int32_t y, int32_t length, double angle, int8_t size,
                    int32_t alignment, bool testOnly, int32_t margin, int32_t extraMargin) override;
    bool OccupyTextAtMapPoint(POINT mapPoint, int32_t length, int32_t size) override;
    bool OccupySymbol(POINT mapPoint, int32_t width, int32_t height, int32_t margin,
                      int32_t extraMargin, bool testOnly, bool keep) override;
    bool Create(const RECT& view) override;
    bool AnswersRectangles() const override { return true; }

private:
    bool PlaceRect(const RECT& rect, int32_t margin, bool testOnly, bool keep);
};

class CCoverGridInMap final : public CCoverGrid {
public:
    // The map's tile extent in map units: columns 0 ... 32768 and rows 8192 ... 32768 of
    // 254-unit tiles.
    static constexpr int64_t kMapRight = 8323072;
    static constexpr int64_t kMapBottom = 2080768;
    static constexpr int32_t kSymbolMargin = 3;

    bool Attach(const RECT& view, CRenderConfiguration& configuration) override;
    bool OccupyTextBetween(POINT p1, POINT p2, int32_t length, int32_t size, bool keep,
                           bool testOnly, int32_t margin) override;
    bool OccupyTextAtMapPoint(POINT mapPoint, int32_t length, int32_t size) override;
    bool OccupySymbol(POINT mapPoint, int32_t width, int32_t height, int32_t margin,
                      int32_t extraMargin, bool testOnly, bool keep) override;
    bool OccupyAlignedBox(FixedPoint centre, int64_t halfLength, int64_t halfHeight, int32_t margin,
                          int32_t extraMargin, bool testOnly, bool keep) override;
    bool OccupyOrientedBox(FixedPoint centre, FixedPoint direction, int64_t halfLength,
                           int64_t halfHeight, int32_t margin, int32_t extraMargin, bool testOnly,
                           bool keep) override;
    bool OccupySymbolAt(FixedPoint centre, int32_t length, int32_t size) override;
    bool Create(const RECT& view) override;

    int64_t CellSize() const { return m_cellSize; }
    FixedPoint MapOrigin() const { return m_mapOrigin; }
    // The grid's map range in map units x 256 {left, bottom, right, top}.
    const FixedPoint& RangeLow() const { return m_low; }
    const FixedPoint& RangeHigh() const { return m_high; }

private:
    int64_t m_cellSize = 1;
    FixedPoint m_mapOrigin;
    FixedPoint m_low;
    FixedPoint m_high;
};
