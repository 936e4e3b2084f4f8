#pragma once
// PriceSet: what a search prices the network with: the precomputed parameter set, the
// permissions of the map's countries, the layer access with the road-editor lists and the
// dynamic travel times, and the table of metres per map unit the goal-directed estimate reads
// per band of map y. Beside them it owns what the searches work out from those prices and keep
// for the searches after them: the segment malus memo, the travel-time model bound to the set's
// parameters and layer, and the leg searches' record of their expansions, which belongs to the
// set's prices: every edit of them forgets it. The memos are the set's caches: a search given a
// const set still fills them.
//
// Held at a fixed address (the travel-time model names the set's own parameters); one thread
// at a time, as the router that owns it. The layer access is borrowed and must outlive the
// set's use of it.

#include "routing/engine/PrecomputedRouterParameter.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/TravelTimeModel.h"
#include "routing/engine/search/memo/LegExpansionMemo.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace rtg {

class LayerAccess;

class PriceSet {
public:
    PriceSet() : m_Params(RouterParameter()), m_pSegmentMaluses(&m_OwnSegmentMaluses.emplace()) {
        m_TravelTimes.Bind(&m_Params, nullptr);
    }
    // Another set of prices: base's countries, layer and estimate's table with the parameters
    // given, the travel-time model bound to them and the layer with base's model's switches,
    // and a leg record of its own, empty. Where the parameters price segment maluses and access
    // as base's do (say, other cost weights alone), the set works with base's segment malus memo,
    // and base must outlive it; else with a memo of its own.
    PriceSet(const PriceSet& base, const PrecomputedRouterParameter& params)
        : m_Params(params), m_CountryAllowed(base.m_CountryAllowed), m_pLayer(base.m_pLayer),
          m_nFirstBand(base.m_nFirstBand), m_DistanceTable(base.m_DistanceTable),
          m_pSegmentMaluses(SegmentMalusMemo::InputsOf(params) ==
                                    SegmentMalusMemo::InputsOf(base.m_Params)
                                ? base.m_pSegmentMaluses
                                : &m_OwnSegmentMaluses.emplace()) {
        m_TravelTimes.Bind(&m_Params, m_pLayer);
        m_TravelTimes.SetUseDynamic(base.m_TravelTimes.UsesDynamic());
        m_TravelTimes.SetUseRoadEditorSpeeds(base.m_TravelTimes.UsesRoadEditorSpeeds());
    }
    PriceSet(const PriceSet&) = delete;
    PriceSet& operator=(const PriceSet&) = delete;

    const PrecomputedRouterParameter& Params() const { return m_Params; }
    // Whether the search may enter the country of the index (false past the map's countries).
    bool IsCountryAllowed(uint16_t countryIndex) const {
        return countryIndex < m_CountryAllowed.size() && m_CountryAllowed[countryIndex];
    }
    const std::vector<bool>& CountryPermissions() const { return m_CountryAllowed; }
    // Null: no layer, no road-editor lists and no dynamic travel times.
    LayerAccess* Layer() const { return m_pLayer; }
    // The estimate's metres per map unit of each band of kBandHeight map units from the first.
    uint32_t FirstDistanceBand() const { return m_nFirstBand; }
    const std::vector<double>& DistanceTable() const { return m_DistanceTable; }

    // The segment maluses the searches work out, bound to the set's parameters as they are now.
    SegmentMalusMemo& SegmentMaluses() const {
        m_pSegmentMaluses->BindTo(m_Params);
        return *m_pSegmentMaluses;
    }
    TravelTimeModel& TravelTimes() const { return m_TravelTimes; }
    LegExpansionMemo& LegExpansions() const { return m_LegExpansions; }

    // The owner's edits of the prices. Each one that changes a price forgets what the leg
    // searches recorded (the record holds only the prices it was worked out with).
    PrecomputedRouterParameter& EditParams() {
        m_LegExpansions.Unbind();
        return m_Params;
    }
    // Takes the parameters; false when they are the set's own (nothing changes). Parameters
    // that differ from the set's in the routing mode alone run the searches otherwise but price
    // every link alike: the leg record stays.
    bool SetParams(const PrecomputedRouterParameter& params) {
        if (params == m_Params) {
            return false;
        }
        m_Params.RoutingMode = params.RoutingMode;
        if (!(params == m_Params)) {
            m_Params = params;
            m_LegExpansions.Unbind();
        }
        return true;
    }
    // Takes the permissions of the map's countries; false when they are the set's own.
    bool SetCountryPermissions(std::vector<bool> allowed) {
        if (allowed == m_CountryAllowed) {
            return false;
        }
        m_CountryAllowed = std::move(allowed);
        m_LegExpansions.Unbind();
        return true;
    }
    // Binds the travel-time model to the set's parameters and the layer as well.
    void SetLayer(LayerAccess* layer) {
        if (layer != m_pLayer) {
            m_LegExpansions.Unbind();
        }
        m_pLayer = layer;
        m_TravelTimes.Bind(&m_Params, layer);
    }
    void SetDistanceTable(uint32_t firstBand, std::vector<double> table) {
        m_nFirstBand = firstBand;
        m_DistanceTable = std::move(table);
        m_LegExpansions.Unbind();
    }

private:
    PrecomputedRouterParameter m_Params;
    std::vector<bool> m_CountryAllowed;
    LayerAccess* m_pLayer = nullptr;
    uint32_t m_nFirstBand = 0;
    std::vector<double> m_DistanceTable;
    // The own memo, made only for a set that does not work with its base's: a set made per
    // call (the crawls' weights) does not clear a table it never reads.
    mutable std::optional<SegmentMalusMemo> m_OwnSegmentMaluses;
    SegmentMalusMemo* m_pSegmentMaluses; // the own memo or base's
    mutable TravelTimeModel m_TravelTimes;
    mutable LegExpansionMemo m_LegExpansions;
};

} // namespace rtg
