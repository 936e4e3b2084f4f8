/*
 * Manages the record array of a one-to-many search: init and reset both drop the old records and
 * clear the counters first, and init then allocates.
 */
#include "routing/engine/search/SolutionRecords.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"

#include <new>

namespace rtg {

int32_t ExpansionSolution::init(uint32_t count) {
    m_pSolutions.reset();
    m_nCount = 0;
    m_nDone = 0;
    m_nLargestCost = 0;
    m_Embedded.found = 0;
    try {
        m_pSolutions = std::make_unique<OneToNSolutionInfo[]>(count);
    } catch (const std::bad_alloc&) {
        m_pSolutions.reset();
    }
    if (!m_pSolutions) {
        LogText("Router", loglevel::Error,
                "Not enough memory to create dynamic array m_pSolutions.");
        return routererr::OutOfMemory;
    }
    // The count is set only once the array exists, so a failed init leaves count 0 and no records.
    m_nCount = static_cast<int32_t>(count);
    return routererr::Ok;
}

int32_t ExpansionSolution::reset() {
    m_pSolutions.reset();
    m_nCount = 0;
    m_nDone = 0;
    m_nLargestCost = 0;
    m_Embedded.found = 0;
    return routererr::Ok;
}

} // namespace rtg
