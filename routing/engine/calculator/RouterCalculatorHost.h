#pragma once
// RouterCalculatorHost: the route calculator's view of CRouterImpl. Legs run through the
// router's one-to-one search; node positions are resolved in the router's map data; the
// per-leg parameter callback is the router's via function. The street-name filter, the leg
// start offset and the waypoints' link elements are kept here for the searches of the
// calculation. One calculation at a time on the routing worker; the router must outlive it.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/calculator/RouteCalculator.h"

namespace rtg {

class RouterCalculatorHost final : public RouteCalculatorHost {
public:
    explicit RouterCalculatorHost(CRouterImpl& router) : m_Router(router) {}

    RouterParameter Parameters() const override;
    int32_t SetParameters(const RouterParameter& parameters) override;
    int32_t CheckDynamicTravelTimeSteps() const override;
    void TakeCountryData() override { m_Router.TakeCountryData(); }
    void ReleaseCountryData() override { m_Router.ReleaseCountryData(); }
    void PrepareTimeModel() override;
    void PrepareDynamicLayer() override { m_Router.PrepareDynamicLayer(); }
    bool NodeIndex(const UniqueGeoID& node, uint16_t& index) override;
    int32_t CalcLegRoute(const Continuation& startSide, const CLinkDesc& start,
                         const Continuation& destinationSide, const CLinkDesc& destination,
                         CEngineRoute& leg) override;
    bool NextNode(const CRouteSegment& segment, bool backward, CUniqueID& node) override;
    void ResetCalcFields() override;
    std::vector<RouteConstraintViolation>& Violations() override { return m_Router.BlockedLinks(); }
    const LegParameterCallback* LegCallback() const override;
    bool HasProgressCallback() const override { return static_cast<bool>(m_Router.Progress()); }
    void SetProgressTracker(ProgressInfo* progress) override {
        m_Router.SetProgressTracker(progress);
    }
    void SetLegNodeIdentifiers(bool nodeIds, bool geoNodeIds) override {
        m_Router.SetLegNodeIdentifiers(nodeIds, geoNodeIds);
    }
    void SetStreetNameFilter(StreetNameFilter* filter) override {
        m_pStreetNames = filter;
        m_Router.SetPreferredStreetNames(filter != nullptr && filter->active() ? filter->text()
                                                                               : std::string());
    }
    void SetLegStartOffset(int32_t seconds) override { m_nLegStartOffset = seconds; }
    DynamicLayerWaypoints* DynamicWaypoints() override {
        return m_Router.Layer() != nullptr ? &m_DynamicWaypoints : nullptr;
    }

    // The time-dependent travel times of a finished route over the router's travel-time
    // model and exception lists; 0.
    int32_t EvaluateDynamicTravelTimes(CEngineRoute& route);

    const StreetNameFilter* StreetNames() const { return m_pStreetNames; }
    int32_t LegStartOffset() const { return m_nLegStartOffset; }

private:
    CRouterImpl& m_Router;
    StreetNameFilter* m_pStreetNames = nullptr;
    int32_t m_nLegStartOffset = 0;
    DynamicLayerWaypoints m_DynamicWaypoints;
};

} // namespace rtg
