#include "routing/engine/calculator/RouterCalculatorHost.h"

#include "kernel/network/RtgMapData.h"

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

bool RouterCalculatorHost::NextNode(const CRouteSegment& segment, bool backward,
                                    CUniqueID& node) {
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

const RouteCalculatorHost::LegParameterCallback* RouterCalculatorHost::LegCallback() const {
    return m_Router.Via() ? &m_Router.Via() : nullptr;
}

} // namespace rtg
