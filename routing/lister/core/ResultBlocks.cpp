#include "routing/lister/core/ResultBlocks.h"

#include "routing/engine/Stations.h"

namespace rtg {

void ResultBlockDeleter::operator()(RouteResultBlock* block) const noexcept {
    std::default_delete<RouteResultBlock>()(block);
}

ResultBlockPtr NewResultBlock() {
    return ResultBlockPtr(std::make_unique<RouteResultBlock>().release());
}

} // namespace rtg
