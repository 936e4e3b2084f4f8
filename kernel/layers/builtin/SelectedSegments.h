#pragma once
// The geometry of the selected street segments, which the street view draws over the map: one
// entry per selected segment, in the order of the selection's handle set, with a copy of its
// points (map units), whether it is drawn reversed (bit 30 of its attribute flags) and its
// street category (its road class).
//
// Load reads the segments of a handle set through a street recordset: nothing happens when the
// list already holds exactly the set's handles in order; otherwise the list is rebuilt from
// "SELECT * WHERE ID IS \"@p\"" with the set as the recordset's parameter value, read in blocks
// of 20 rows; records without points are left out. Load answers the first failing call's
// result (the list is then empty), S_OK otherwise. Get hands out entry i through one shared
// point buffer, as large as the largest entry; the buffer is the cache's and valid until the
// next Get or Load. One thread (the street view's paint thread).

#include "interfaces/kernel/GeoInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/base/Rect.h"

#include <cstdint>
#include <vector>

namespace builtinlayers {

class SelectedSegments {
public:
    struct Entry {
        int64_t id = 0;
        std::vector<POINT> points;
        bool reversed = false;
        int16_t category = 0;
    };

    HRESULT Load(IHandleSet2& handles, IGeoRecordset& recordset);

    size_t Count() const noexcept { return m_entries.size(); }
    // Entry i's points in the shared buffer, with count, reversed flag and category; null for
    // an index outside the list.
    const POINT* Get(size_t index, int32_t& count, bool& reversed, int16_t& category);
    const std::vector<Entry>& Entries() const noexcept { return m_entries; }
    size_t LargestPointCount() const noexcept { return m_largest; }

private:
    bool Holds(IHandleSet2& handles, LONG count) const;
    HRESULT ReadBlock(const VARIANT& rows);

    std::vector<Entry> m_entries;
    size_t m_largest = 0;
    std::vector<POINT> m_buffer;
};

} // namespace builtinlayers
