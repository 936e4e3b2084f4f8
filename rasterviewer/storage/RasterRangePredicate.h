#pragma once
// The range search of the raster viewer: a range predicate of the geo query language over
// GeoTables. It walks the blocks that meet its query rectangle in the category range and
// yields the records that meet its shape: for a rectangle or an ellipse (tested by its
// bounding rectangle) the record's rectangle must meet the query rectangle; for a polygon the
// record's centre must lie inside. Blocks that lie wholly inside a rectangle or polygon are
// passed without testing their records.
//
// Drive it with Reset, then FetchNext until it returns false; Failed tells whether the walk
// ended on a block that could not be read. The tables are borrowed and must stay open. One
// thread at a time.

#include "kernel/geoquery/LeafPredicates.h"
#include "rasterviewer/storage/GeoTable.h"

#include <memory>
#include <vector>

namespace rasterviewer {

class RasterRangePredicate : public geoquery::RangePredicate {
public:
    // shape: tokRECTANGLE or tokELLIPSE with at least two points, or tokPOLYGON.
    RasterRangePredicate(std::vector<GeoTable*> tables, const geoquery::PointList& points,
                         int32_t shape, int32_t lowest, int32_t highest, bool wholeTable,
                         int32_t mapLevel);

    double Cost() override { return 2.0; }
    void Reset() override;
    // Reads the next matching record into record (a RasterRecord).
    bool FetchNext(geoquery::GeoRecord& record) override;
    void Print(int32_t indent) override { RangePredicate::Print(indent); }
    bool Prepare();
    bool BlockInside(const GeoRect& rect) const;
    // The position of the current record: block handle << 16 | byte offset.
    int32_t Position() const noexcept { return static_cast<int32_t>((m_handle << 16) | m_offset); }
    bool Failed() const noexcept { return m_failed || m_cursor.Failed(); }

private:
    std::vector<GeoTable*> m_tables; // borrowed
    GeoTableCursor m_cursor;
    std::unique_ptr<LeafBlockRef> m_block;
    int32_t m_handle = -1;
    int32_t m_offset = 2147483647;
    int32_t m_lastSize = 0;
    int32_t m_used = 0;
    bool m_blockInside = false;
    bool m_failed = false;
};

} // namespace rasterviewer
