#pragma once
// The reverse search node of the town layer's recordsets (base profile 100): a map position
// (searchInfo rows 6 and 7, Mercator; a missing row counts as 0) becomes the addresses the
// reverse locator finds there, as rows with their points in Mercator. Of rows of one town and
// postcode a row without street goes beside one with a street, and of rows of one address the
// one nearer to the position stays (the first on a tie).
//
// Execute runs once and fails (no rows) when cancelled before or right after the locator's
// search; a running search is not interrupted. Map data that the locator cannot read (a file
// that is there and does not open, a folder that cannot be listed) fail it with a
// com::SystemError naming the file, so the recordset's fill fails rather than answer no rows. The
// locator's lock is held from its preparation to the end of the conversion; the searching thread's
// C locale is switched meanwhile. The locator and its lock are borrowed from the town layer model,
// which the node holds a reference on (when given) so that they outlive it; one filling thread,
// Cancel from any.

#include "kernel/geoquery/GeoPredicate.h"
#include "kernel/geoquery/LocatingEngineSearch.h"
#include "kernel/geoquery/LocatingResultRecord.h"

#include "common/sync/SyncObject.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <mutex>
#include <vector>

class ReverseLocator;

namespace geoquery {

// Drops, in place, the rows without street beside a row with a street of the same town and
// postcode, and of equal addresses the one farther from the position (grid units).
void ReduceReverseRows(std::vector<CLocatingResultRecord>& rows, int32_t gridX, int32_t gridY);

class CReverseLocatingSearch : public GeoPredicate {
public:
    // model: the town layer model that lends the locator and its lock; may be null.
    CReverseLocatingSearch(ReverseLocator* locator, CSyncMutex* locatorLock, VARIANT& searchInfo,
                           IUnknown* model = nullptr);

    void Reset() override;
    bool FetchNext(GeoRecord& record) override;
    bool Execute() override;

    // The position to search, in grid units.
    int32_t GridX() const noexcept { return m_x; }
    int32_t GridY() const noexcept { return m_y; }

private:
    ReverseLocator* m_locator; // borrowed from the town layer model
    CSyncMutex* m_engineLock;  // borrowed; null: no lock
    bool m_busy = false;       // guarded by m_lock
    std::mutex m_lock;
    ComPtr<IUnknown> m_connection; // the lending model, held for the node's life
    std::vector<CLocatingResultRecord> m_results;
    size_t m_cursor = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

} // namespace geoquery
