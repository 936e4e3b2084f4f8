#pragma once
// The engine behind the dynamic layers: it knows the feature layers of every country, picks
// the layers and rule sets that apply to a request in a country, and evaluates a link of the
// road network in both directions into one action result per direction.
//
// No loader fills the registry here: AddFeatureLayer is where one attaches layers. With the
// registry empty every evaluation answers layererr::NotApplicable (-8406).
//
// Codes of EvaluateSegment: 0; NotApplicable (-8406) no layer known or no rule set applies;
// NoCountryData (-8012) the country code lies beyond the country layer sets or no layer
// applies in the country; NoLayer (-8005); the rule-set build's codes. Of EvaluateLink: 0 when
// some rule set produced values in either direction, NotApplicable when none did, or an error
// of the layer data or the rules (NoValue -8000 from a mapped object whose rules produced no
// value among them).
//
// Threads: one evaluating thread at a time (the routing module's command worker); nothing is
// locked. The applicable list holds rule sets shared with the layers' caches.

#include "kernel/network/LayerRuleSet.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class NetLinkIterator;

namespace layer {

// Per country, per tile and per segment, the layer objects that apply to a link in each
// direction (-1 when none). Per country: the tile index (a 4-byte header of flags, bit 1
// sparse tiles, bit 2 sparse segments, then 16-byte entries: the tile's running index at
// byte 4 when sparse, the number of its first segment entry at byte 12), the block (the total
// of segment entries at byte 10, the first and last running index of a dense index at bytes
// 22 and 26) and the 16-byte segment entries (segment number at byte 4 when sparse, forward
// object at byte 6, backward object at byte 10).
class LayerSegmentMapping {
public:
    static constexpr uint32_t flagSparseTiles = 0x02;
    static constexpr uint32_t flagSparseSegments = 0x04;
    static constexpr size_t kEntrySize = 16;

    struct Country {
        std::vector<uint8_t> tileIndex;
        std::vector<uint8_t> block;
        std::vector<uint8_t> segments;
    };

    bool enabled = true;
    std::map<uint16_t, Country> countries;

    // 0 with the objects; NoValue (-8000) when the mapping is disabled; NotApplicable (-8406)
    // for a country without index or block, a tile without entries, a segment without entry,
    // or an index that does not fit its bytes.
    int32_t Lookup(uint16_t countryCode, uint32_t runningIndex, uint16_t segment, int32_t& forward,
                   int32_t& backward) const;
};

class LayerRules {
public:
    LayerRules();
    ~LayerRules();
    LayerRules(const LayerRules&) = delete;
    LayerRules& operator=(const LayerRules&) = delete;

    // Registers a layer under its name for the country (0: every country).
    void AddFeatureLayer(const std::string& name, uint16_t countryCode,
                         std::shared_ptr<FeatureLayer> featureLayer);
    PropertyConnector& Connector() { return m_connector; }
    const ActionAggregation& Aggregation() const { return m_aggregation; }

    int32_t EvaluateSegment(const DynamicLayerRequest& request, uint16_t countryCode,
                            uint32_t offset,
                            std::vector<std::shared_ptr<LayerRuleSet>>& applicable);
    int32_t EvaluateLink(const DynamicLayerRequest& request,
                         const std::vector<std::shared_ptr<LayerRuleSet>>& applicable,
                         const NetLinkIterator& link, uint32_t offset, bool forward, bool backward,
                         ActionResult& forwardResult, ActionResult& backwardResult);

    std::vector<std::shared_ptr<LayerRuleSet>>& Applicable() { return m_applicable; }

private:
    std::map<std::string, std::shared_ptr<FeatureLayer>> m_registry;
    std::map<std::string, std::shared_ptr<FeatureLayer>> m_secondRegistry; // not consulted
    std::vector<std::vector<std::shared_ptr<FeatureLayer>>> m_countryLayers;
    std::vector<std::shared_ptr<FeatureLayer>> m_currentLayers;
    uint32_t m_nCurrentIdentity = 0;
    uint16_t m_nCurrentCountry = 0;
    std::vector<std::shared_ptr<LayerRuleSet>> m_applicable;
    PropertyConnector m_connector;
    ActionAggregation m_aggregation;
};

} // namespace layer
