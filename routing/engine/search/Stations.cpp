/*
 * Returns one alternative's results to their defaults and replaces a route's shared search state.
 */
#include "routing/engine/search/Stations.h"

#include <utility>

namespace rtg {

// Assigning a default object also restores kEmptyRect and lets go of the route list.
void AlternativeResult::Reset() {
    *this = AlternativeResult();
}

void RouteResultBlock::SetState(std::shared_ptr<AlternativeRouteState> state) noexcept {
    if (state != m_state) {
        m_state = std::move(state);
    }
}

} // namespace rtg
