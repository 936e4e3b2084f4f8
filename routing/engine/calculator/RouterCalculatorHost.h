#pragma once
// RouterCalculatorHost: the route calculator's view of CRouterImpl. Legs run through the
// router's one-to-one search; node positions are resolved in the router's map data; the
// per-leg parameter callback is the router's via function. The legs are priced with the
// router's prices, or with a set handed in (the contraction-hierarchies fallback's), and the
// host leaves the router's own set as it was: where the calculation's parameters differ from
// the set in use (a leg callback's, the dynamic layer's flag), the legs after are priced with a
// set of the host's own, made from the router's. The street-name filter, the leg start offset
// and the waypoints' link elements are kept here for the searches of the calculation. One
// calculation at a time on the routing worker; the router and a set handed in must outlive it.

#include "routing/engine/RouterImpl.h"
#include "routing/engine/calculator/RouteCalculator.h"

#include <memory>
#include <vector>

namespace rtg {

class RouterCalculatorHost final : public RouteCalculatorHost {
public:
    // prices: the set the legs are priced with; null: the router's.
    explicit RouterCalculatorHost(CRouterImpl& router, PriceSet* prices = nullptr)
        : m_Router(router), m_pGiven(prices) {}
    RouterCalculatorHost(const RouterCalculatorHost&) = delete;
    RouterCalculatorHost& operator=(const RouterCalculatorHost&) = delete;
    ~RouterCalculatorHost() override;

    // The parameters of the set the legs are priced with.
    RouterParameter Parameters() const override;
    // Prices the later legs with the parameters, and the countries they allow, as the router's
    // SetParams takes them (a refused set keeps the parameters in use; its country lists still
    // count); equal ones keep the set in use. The router's own set is not touched.
    int32_t SetParameters(const RouterParameter& parameters) override;
    int32_t CheckDynamicTravelTimeSteps() const override;
    void TakeCountryData() override { m_Router.TakeCountryData(); }
    void ReleaseCountryData() override { m_Router.ReleaseCountryData(); }
    void PrepareTimeModel() override;
    void PrepareDynamicLayer() override;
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
    // The set the legs are priced with.
    const PriceSet& Prices() const;
    int32_t LegStartOffset() const { return m_nLegStartOffset; }

private:
    // Prices the legs after with a set of the host's own made from the router's.
    void UseOwnSet(const PrecomputedRouterParameter& parameters, std::vector<bool> countries);

    CRouterImpl& m_Router;
    PriceSet* m_pGiven = nullptr;
    std::unique_ptr<PriceSet> m_pOwn;
    StreetNameFilter* m_pStreetNames = nullptr;
    int32_t m_nLegStartOffset = 0;
    DynamicLayerWaypoints m_DynamicWaypoints;
};

} // namespace rtg
