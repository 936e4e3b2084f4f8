/*
 * Adapts the router to what the route calculator asks for, with a choice of price set behind
 * nearly every call. Whatever prices, binds or evaluates goes through Prices(), so a set installed
 * between two legs takes effect from the next search without the router being told. SetParameters
 * and PrepareDynamicLayer install such a set through UseOwnSet, and only when something differs.
 * Map lookups translate between country codes, which route segments carry, and country indexes,
 * which the network uses. After the legs, EvaluateDynamicTravelTimes times the finished route with
 * the travel-time model of the set in use.
 */
#include "routing/engine/calculator/RouterCalculatorHost.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/RouterLogicException.h"
#include "routing/engine/calculator/DynamicTravelTime.h"
#include "routing/engine/search/RouterCursors.h"

#include <algorithm>
#include <utility>

namespace rtg {

RouterCalculatorHost::~RouterCalculatorHost() = default;

// The host's own set wins over the one handed in, which wins over the router's. The reference is
// good only until the next UseOwnSet, which frees the previous own set.
const PriceSet& RouterCalculatorHost::Prices() const {
    if (m_pOwn) {
        return *m_pOwn;
    }
    return m_pGiven != nullptr ? *m_pGiven : m_Router.Prices();
}

RouterParameter RouterCalculatorHost::Parameters() const {
    return static_cast<const RouterParameter&>(Prices().Params());
}

void RouterCalculatorHost::UseOwnSet(const PrecomputedRouterParameter& parameters,
                                     std::vector<bool> countries) {
    // The copy source is the router's set even when a set was handed in; only the parameters and
    // country permissions come from the caller.
    auto own = std::make_unique<PriceSet>(m_Router.Prices(), parameters);
    own->SetCountryPermissions(std::move(countries));
    // The travel times follow the parameters' switches, as the router's SetParams binds them.
    own->TravelTimes().Bind(&own->Params(), own->Layer());
    // Bind took the address of the parameters inside the heap object, and moving the unique_ptr
    // leaves that address valid. The old own set dies here, after the new one is complete.
    m_pOwn = std::move(own);
}

int32_t RouterCalculatorHost::SetParameters(const RouterParameter& parameters) {
    const PriceSet& current = Prices();
    int32_t result = routererr::Ok;
    // Starts as the parameters in use, so a constructor that throws leaves them in place and the
    // comparison below sees no parameter change.
    PrecomputedRouterParameter taken = current.Params();
    try {
        taken = PrecomputedRouterParameter(parameters);
    } catch (const kx::RouterLogicException& e) {
        result = e.ErrorCode();
    }
    std::vector<bool> countries = current.CountryPermissions();
    result = m_Router.CountryPermissionsOf(parameters, result, countries);
    // Either difference is enough: equal parameters with one country newly barred still need a new
    // set.
    if (!(taken == current.Params()) || countries != current.CountryPermissions()) {
        UseOwnSet(taken, std::move(countries));
    }
    return result;
}

void RouterCalculatorHost::PrepareDynamicLayer() {
    const PriceSet& current = Prices();
    // Example: with the flag true and DynamicAfterLayer false, the legs get an own set whose flag
    // is false. Once the two agree, a repeated call builds nothing.
    if (CRouterImpl::DynamicAfterLayer(current) != current.Params().m_bEnableDynamic) {
        PrecomputedRouterParameter parameters = current.Params();
        parameters.m_bEnableDynamic = CRouterImpl::DynamicAfterLayer(current);
        UseOwnSet(parameters, current.CountryPermissions());
    }
    // Tests the members afresh instead of using current, which may refer to a set that UseOwnSet
    // has just freed.
    if (m_pOwn) {
        CRouterImpl::PrepareDynamicLayer(*m_pOwn);
    } else if (m_pGiven != nullptr) {
        CRouterImpl::PrepareDynamicLayer(*m_pGiven);
    } else {
        // The router's parameters stay as they are: only the layer's dynamic parameter and the
        // travel-time model's switch are set.
        m_Router.PrepareDynamicLayer();
    }
}

int32_t RouterCalculatorHost::CheckDynamicTravelTimeSteps() const {
    return m_Router.CheckDynamicTravelTimeSteps();
}

void RouterCalculatorHost::PrepareTimeModel() {
    Prices().TravelTimes().Bind(&Prices().Params(), Prices().Layer());
}

bool RouterCalculatorHost::NodeIndex(const UniqueGeoID& node, uint16_t& index) {
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return false;
    }
    // A nonzero result counts as not found, and index then keeps the caller's value.
    CUniqueID found;
    if (map->FindNodeByPosition(node, found) != 0) {
        return false;
    }
    index = found.index;
    return true;
}

int32_t RouterCalculatorHost::CalcLegRoute(const Continuation& startSide, const CLinkDesc& start,
                                           const Continuation& destinationSide,
                                           const CLinkDesc& destination, CEngineRoute& leg) {
    return m_Router.Calc1To1Intern(startSide, start, destinationSide, destination, leg,
                                   LinkCallback{}, Prices());
}

bool RouterCalculatorHost::NextNode(const CRouteSegment& segment, bool backward, CUniqueID& node) {
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return false;
    }
    const uint16_t country = map->FindCountryIndex(segment.id.country);
    if (country == RtgMapData::kNoCountry) {
        return false;
    }
    SearchSegment search{country, segment.id.tile, segment.id.index,
                         (segment.flags & segmentflag::Along) == 0};
    NetworkNode next;
    // Forward the node the segment is driven to, backward the node it is driven from.
    m_Router.GetNextNode(next, search, backward ? 0 : 1);
    // Country 0xFFFF in the result means no node was found; node is left untouched.
    if (next.country == 0xFFFF) {
        return false;
    }
    node = CUniqueID(map->GetCountryCode(next.country), next.tile, next.node);
    return true;
}

void RouterCalculatorHost::ResetCalcFields() {
    if (BucketCalcFieldAgency* agency = m_Router.CalcFieldAgency(); agency != nullptr) {
        agency->Reset(Prices().Params().m_bEnableDynamic, false, false);
    }
}

namespace {

// Prices route segments through the router's travel-time model, read from the open map data.
class RouterSegmentEvaluator final : public DynamicSegmentEvaluator {
public:
    RouterSegmentEvaluator(CRouterImpl& router, TravelTimeModel& times)
        : m_Router(router), m_Times(times) {}

    // Returns kInvalidTime with speed, dynamicSpeed and state unchanged when the segment can't be
    // located.
    int32_t TravelTimeMs(const CRouteSegment& segment, bool directionBit, int64_t clockMs,
                         uint8_t& speed, uint8_t& dynamicSpeed, int32_t& state) override {
        RouterLinkCursor link;
        if (!Position(segment, link)) {
            return kInvalidTime;
        }
        TravelTimeModel& model = m_Times;
        model.LoadLink(link);
        const int32_t dir = directionBit ? 0 : 1;
        const int32_t time = model.Time(clockMs, segment.length, dir);
        dynamicSpeed = model.Speed(clockMs, segment.length, dir);
        // speed is a running minimum in which 0 means no value yet: starting at 0, dynamic speeds
        // of 50, 80 and 30 give 50, 50 and 30. dynamicSpeed is overwritten on each call.
        speed = std::min(speed == 0 ? dynamicSpeed : speed, dynamicSpeed);
        state = static_cast<int32_t>(model.DynamicValue());
        return time;
    }

    // Without exception lists, map data or a known country the segment simply gets no extra time.
    int32_t ExtraTimeMs(const CRouteSegment& segment) override {
        const RouterExceptions* exceptions = m_Router.Exceptions();
        const RtgMapData* map = m_Router.MapData();
        if (exceptions == nullptr || map == nullptr) {
            return 0;
        }
        const uint16_t country = map->FindCountryIndex(segment.id.country);
        if (country == RtgMapData::kNoCountry) {
            return 0;
        }
        return exceptions->AdditionalTime(ElementKey{country, segment.id.tile, segment.id.index});
    }

private:
    bool Position(const CRouteSegment& segment, RouterLinkCursor& link) const {
        const RtgMapData* map = m_Router.MapData();
        if (map == nullptr) {
            return false;
        }
        const uint16_t country = map->FindCountryIndex(segment.id.country);
        if (country == RtgMapData::kNoCountry) {
            return false;
        }
        // The tile has to be in place first, because the segment index counts within its tile.
        link.Tile().MoveTo(m_Router.Context(), segment.id.tile, country);
        return link.SetLink(segment.id.index);
    }

    CRouterImpl& m_Router;
    TravelTimeModel& m_Times;
};

} // namespace

int32_t RouterCalculatorHost::EvaluateDynamicTravelTimes(CEngineRoute& route) {
    const PriceSet& prices = Prices();
    RouterSegmentEvaluator evaluator(m_Router, prices.TravelTimes());
    prices.TravelTimes().SetUseDynamic(prices.Params().m_bEnableDynamic);
    DynamicTravelTime evaluation(prices.Params(), prices.Layer(), route, evaluator);
    return evaluation.run();
}

// Hands out the address of the router's own function object, or null when it is empty, so callers
// need only test the pointer.
const RouteCalculatorHost::LegParameterCallback* RouterCalculatorHost::LegCallback() const {
    return m_Router.Via() ? &m_Router.Via() : nullptr;
}

} // namespace rtg
