#include "routing/engine/calculator/RouterCalculatorHost.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/calculator/DynamicTravelTime.h"
#include "routing/engine/search/RouterCursors.h"

#include <algorithm>

namespace rtg {

RouterParameter RouterCalculatorHost::Parameters() const {
    RouterParameter out;
    m_Router.GetParams(out);
    return out;
}

int32_t RouterCalculatorHost::SetParameters(const RouterParameter& parameters) {
    return m_Router.SetParams(parameters);
}

int32_t RouterCalculatorHost::CheckDynamicTravelTimeSteps() const {
    return m_Router.CheckDynamicTravelTimeSteps();
}

void RouterCalculatorHost::PrepareTimeModel() {
    m_Router.TravelTimes().Bind(&m_Router.Params(), m_Router.Layer());
}

bool RouterCalculatorHost::NodeIndex(const UniqueGeoID& node, uint16_t& index) {
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return false;
    }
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
                                   LinkCallback{});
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
    if (next.country == 0xFFFF) {
        return false;
    }
    node = CUniqueID(map->GetCountryCode(next.country), next.tile, next.node);
    return true;
}

void RouterCalculatorHost::ResetCalcFields() {
    if (BucketCalcFieldAgency* agency = m_Router.CalcFieldAgency(); agency != nullptr) {
        agency->Reset(m_Router.Params().m_bEnableDynamic, false, false);
    }
}

namespace {

// Prices route segments through the router's travel-time model, read from the open map data.
class RouterSegmentEvaluator final : public DynamicSegmentEvaluator {
public:
    explicit RouterSegmentEvaluator(CRouterImpl& router) : m_Router(router) {}

    int32_t TravelTimeMs(const CRouteSegment& segment, bool directionBit, int64_t clockMs,
                         uint8_t& speed, uint8_t& dynamicSpeed, int32_t& state) override {
        RouterLinkCursor link;
        if (!Position(segment, link)) {
            return kInvalidTime;
        }
        TravelTimeModel& model = m_Router.TravelTimes();
        model.LoadLink(link);
        const int32_t dir = directionBit ? 0 : 1;
        const int32_t time = model.Time(clockMs, segment.length, dir);
        dynamicSpeed = model.Speed(clockMs, segment.length, dir);
        speed = std::min(speed == 0 ? dynamicSpeed : speed, dynamicSpeed);
        state = static_cast<int32_t>(model.DynamicValue());
        return time;
    }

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
        link.Tile().MoveTo(m_Router.Context(), segment.id.tile, country);
        return link.SetLink(segment.id.index);
    }

    CRouterImpl& m_Router;
};

} // namespace

int32_t RouterCalculatorHost::EvaluateDynamicTravelTimes(CEngineRoute& route) {
    RouterSegmentEvaluator evaluator(m_Router);
    m_Router.TravelTimes().SetUseDynamic(m_Router.Params().m_bEnableDynamic);
    DynamicTravelTime evaluation(m_Router.Params(), m_Router.Layer(), route, evaluator);
    return evaluation.run();
}

const RouteCalculatorHost::LegParameterCallback* RouterCalculatorHost::LegCallback() const {
    return m_Router.Via() ? &m_Router.Via() : nullptr;
}

} // namespace rtg
