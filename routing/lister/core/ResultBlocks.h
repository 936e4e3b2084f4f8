#pragma once
// The router's result block of a route, owned by the route lister per route. The block's
// definition lives with the engine's station records, which clash with the route object's
// own, so the lister makes and frees blocks only through these two calls.

#include <memory>

namespace rtg {

class RouteResultBlock;

struct ResultBlockDeleter {
    void operator()(RouteResultBlock* block) const noexcept;
};
using ResultBlockPtr = std::unique_ptr<RouteResultBlock, ResultBlockDeleter>;

// A new, empty block.
ResultBlockPtr NewResultBlock();

} // namespace rtg
