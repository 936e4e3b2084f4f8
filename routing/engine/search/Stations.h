#pragma once
// The route result block: the engine's results for the alternatives of one route. The
// stations of a route are the module's station records (routing/base/Station.h).
//
// One thread at a time per object.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Rect.h"
#include "routing/base/RouteAlternatives.h"
#include "routing/base/Station.h"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace rtg {

// The engine's results for one alternative route.
struct BuiltRouteList;

// The empty rectangle: left and bottom at the largest value, top and right at the smallest.
inline constexpr RECT kEmptyRect{std::numeric_limits<LONG>::max(), std::numeric_limits<LONG>::min(),
                                 std::numeric_limits<LONG>::min(),
                                 std::numeric_limits<LONG>::max()};

struct AlternativeResult {
    uint8_t calculated = 0;
    uint8_t flags[2] = {0, 0};
    // Route data of the engine: distance (m), duration (tenths of a second), number of legs.
    double distance = 0.0;
    double duration = 0.0;
    int32_t legs = 0;
    // The route's points (x, y in map units) in route order.
    std::vector<std::array<int32_t, 2>> points;
    int32_t counters[4] = {0, 0, 0, 0};
    // Empty until a route gives them points (kEmptyRect).
    RECT bounds{kEmptyRect};
    RECT listBounds{kEmptyRect};
    std::vector<int32_t> values;
    std::array<std::vector<int32_t>, 5> subLists;
    ExtBSTR text;
    // The route list hosts read (RouteListBuilder.h), null until the route was listed.
    std::shared_ptr<const BuiltRouteList> routeList;

    // Everything back to the state before a calculation.
    void Reset();
};

class AlternativeRouteState;

// The results of one route: five alternatives and the state of the alternative search.
class RouteResultBlock {
public:
    AlternativeResult& Result(int32_t index) { return m_results.at(static_cast<size_t>(index)); }
    AlternativeRouteState* State() const noexcept { return m_state.get(); }
    // Takes the state; the previous one is released unless it is the same object. The
    // holder carries how the state is deleted, so the block needs no definition of it.
    void SetState(std::shared_ptr<AlternativeRouteState> state) noexcept;

private:
    std::array<AlternativeResult, kAlternatives> m_results;
    std::shared_ptr<AlternativeRouteState> m_state;
};

} // namespace rtg
