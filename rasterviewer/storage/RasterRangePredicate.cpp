/*
 * Runs a range search as a pull loop: the cursor delivers candidate leaf blocks, and FetchNext
 * decodes their records in turn until one matches. Block, offset and last record size persist
 * between calls, so Reset must come before the first fetch.
 */
#include "rasterviewer/storage/RasterRangePredicate.h"

#include "common/coord/PointArray.h"
#include "common/log/LogClient.h"

namespace rasterviewer {

RasterRangePredicate::RasterRangePredicate(std::vector<GeoTable*> tables,
                                           const geoquery::PointList& points, int32_t shape,
                                           int32_t lowest, int32_t highest, bool wholeTable,
                                           int32_t mapLevel)
    : RangePredicate(points, shape, lowest, highest, wholeTable, mapLevel),
      m_tables(std::move(tables)) {}

bool RasterRangePredicate::Prepare() {
    m_cursor.Init(m_categoryMin, m_categoryMax, m_tables, m_boundingRect);
    m_ready = true;
    return true;
}

void RasterRangePredicate::Reset() {
    GeoPredicate::Reset();
    Prepare();
    m_block.reset();
    // The largest offset against a used count of 0 makes the first fetch load a block; the last
    // size must be 0 or adding it would overflow.
    m_offset = 2147483647;
    m_used = 0;
    m_lastSize = 0;
    m_handle = -1;
    m_blockInside = false;
    m_failed = false;
    m_cursor.Reset();
}

bool RasterRangePredicate::BlockInside(const GeoRect& rect) const {
    if (m_shape == geoquery::tokRECTANGLE) {
        return RectInside(rect, m_boundingRect);
    }
    if (m_shape == geoquery::tokPOLYGON) {
        return PolygonContainsRect(
            CPointArray(m_points.data(), static_cast<int32_t>(m_points.size())), rect.left,
            rect.top, rect.right, rect.bottom);
    }
    // Other shapes have their records tested one by one.
    return false;
}

bool RasterRangePredicate::FetchNext(geoquery::GeoRecord& record) {
    if (m_cursor.IsAtEnd() && !m_block) {
        return false;
    }
    for (;;) {
        // The step past the previous record waits until now, so Position still names the record
        // last returned.
        m_offset += m_lastSize;
        m_lastSize = 0;
        // A loop, because blocks without records are skipped.
        while (m_offset >= m_used) {
            m_block.reset();
            if (!m_cursor.NextBlock(m_block)) {
                m_block.reset();
                return false;
            }
            m_handle = m_block->Handle();
            m_used = std::min(m_block->Header()->used, m_block->Capacity());
            m_offset = kLeafHeaderSize;
            m_blockInside = BlockInside(m_block->GetRect());
        }
        const int32_t size = record.Deserialize(m_block->Data() + m_offset, m_used - m_offset, 0);
        // A size of 0 would never advance, so it ends the walk like an error.
        if (size <= 0) {
            RvLog(loglevel::Error, "RasterRangePredicate: block %d holds a damaged record\n",
                  m_handle);
            m_failed = true;
            m_block.reset();
            return false;
        }
        m_lastSize = size;
        if (m_blockInside || ShapeMatches(record)) {
            return true;
        }
    }
}

} // namespace rasterviewer
