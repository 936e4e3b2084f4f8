/*
 * The factory yields a null pointer, so callers get no lister.
 */
#include "routing/engine/RouteLister.h"

namespace rtg {

std::unique_ptr<RouteLister> CreateRouteLister() {
    return nullptr;
}

} // namespace rtg
