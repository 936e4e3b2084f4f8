#include "routing/lister/core/ResultBlocks.h"

#include "routing/engine/Stations.h"

namespace rtg {

void ResultBlockDeleter::operator()(RouteResultBlock* block) const noexcept {
    delete block;
}

ResultBlockPtr NewResultBlock() {
    return ResultBlockPtr(new RouteResultBlock());
}

} // namespace rtg
