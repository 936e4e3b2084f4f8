#pragma once
// The compiled rules of one dynamic layer for one request (LayerRuleSet), the request that
// selects and parameterises them (DynamicLayerRequest), the property connector that turns
// request values into property values, the table that merges competing action values
// (ActionAggregation), and the feature layer with its cache of rule sets.
//
// A rule says: for features whose properties satisfy its conditions and that no exemption
// spares, produce an action of a kind with a list of 32-bit values, some of them taken from the
// feature's properties. Within a kind the rules of the highest priority group that match
// contribute; lower groups are not tried.
//
// Codes: layererr::NoLayer (-8005) a rule set without layer; OutOfMemory (-8007) a rule set
// that cannot be allocated; NoValue (-8000) no feature matched / no value produced; the time
// codes -8500..-8502; the layer access's codes (NoStore -8004 without a data store);
// BadLayerData (-8008) a property content that is not a 64-bit integer or a mapping table
// value that is not a binary number.
//
// Rule definitions whose action value list is shorter than its kind's aggregation entry, or
// whose conditions (exemptions included) name a property the layer does not define, are not
// compiled: matching them would read past the feature's values.
//
// A feature without any time domain (kind NONE and no terms) holds at every time, also when
// the request has a reference time: evaluated, a domain without terms answers NoTerms, which
// would turn every timed request over a layer of plain features into an error.
//
// Threads: a request and a feature layer are used by one evaluating thread at a time; the
// identity counter is process-wide and atomic.

#include "kernel/network/LayerAccess.h"
#include "kernel/network/RtgMapData.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace layer {

class LayerSegmentMapping;

// A waypoint of the request: a node location (country code, tile, node index) or a segment
// location (country code, tile, link number).
struct LayerWaypoint {
    enum Kind : int32_t { kindNode = 0, kindSegment = 1 };
    int32_t kind = kindNode;
    CUniqueID location;
};

struct LayerFilter {
    uint8_t enabled = 1; // 0 switches dynamic layers off for the request
    uint32_t usageMask = 0xFFFFFFFF;
    std::map<uint16_t, bool> countries; // code 0 is the wildcard
    std::map<std::string, bool> layers; // the empty name is the wildcard
    std::map<std::string, bool> rules;
    std::map<std::string, bool> properties;
    int32_t timeMode = 0; // 0 validity ignored, 1 tested once, 2 tested per link

    // Empty map: allowed; a false wildcard denies all; else the name's entry, allowed without.
    static bool Allows(const std::map<std::string, bool>& filter, const std::string& name);
    bool AllowsCountry(uint16_t code) const;
};

class DynamicLayerRequest {
public:
    // Takes a fresh identity, so two requests never share cached results.
    DynamicLayerRequest();

    // A change number: every cache of the dynamic layers is keyed by it.
    uint32_t Identity() const { return m_nIdentity; }
    // A list that differs from the current one (length, or another object at a position)
    // gives the request the next identity; an equal list keeps it.
    void SetWaypoints(std::vector<std::shared_ptr<const LayerWaypoint>> waypoints);
    const std::vector<std::shared_ptr<const LayerWaypoint>>& Waypoints() const {
        return m_waypoints;
    }
    // The map data set the waypoints' nodes and segments are read from (borrowed: the caller's,
    // such as its router's); without one no waypoint has objects. Another set gives the request
    // the next identity, so no cached rule set carries objects found in a different set.
    void SetMapData(const RtgMapData* set);
    const RtgMapData* MapData() const { return m_pMapData; }

    std::map<std::string, std::string> values; // the request profile
    int32_t callerKind = callerUndefined;
    int32_t referenceTimeKind = refTimeUndefined;
    int64_t referenceTime = 0; // calendar seconds; 0 or less: none
    LayerFilter filter;

private:
    uint32_t m_nIdentity;
    std::vector<std::shared_ptr<const LayerWaypoint>> m_waypoints;
    const RtgMapData* m_pMapData = nullptr;
};

struct ConnectorProperty {
    std::string requestValueName;
    std::string defaultText;
    int32_t op = connectorUndefined; // a ConnectorOperator
    std::string operand;
};

struct PropertyConnector {
    std::map<std::string, ConnectorProperty> properties;              // by property id
    std::map<std::string, std::map<std::string, std::string>> tables; // table -> key -> value

    // The text of every property for the request; 0 or BadLayerData for a mapping value that
    // is not a binary number.
    int32_t Evaluate(const std::map<std::string, std::string>& requestValues,
                     std::map<std::string, std::string>& out) const;
};

struct AggregationEntry {
    static constexpr uint32_t slotLiteral = 1;
    static constexpr uint32_t slotProperty = 2;
    bool configured = false;
    std::vector<uint32_t> slotKinds;
    std::vector<int32_t> slotDefaults;
    uint16_t keySlot = 0;
    int32_t mode = 0; // 2 keep the larger key value, 3 the smaller, 0 the newest wins
    std::vector<uint16_t> propertySlots;

    size_t SlotCount() const { return slotKinds.size(); }
};

using ActionResult = std::array<std::vector<int32_t>, kActionKindCount>;

struct ActionAggregation {
    std::array<AggregationEntry, kActionKindCount> entries;

    static ActionAggregation Standard();
    // Merges the new values into the current list of the kind (see the entry's mode).
    void Combine(int32_t kind, std::vector<int32_t>& current,
                 const std::vector<int32_t>& values) const;
};

// The property values of a rule set, indexed by property number.
struct RuleSetValues {
    std::vector<Value64> defaults;
    std::vector<Value64> profile;
};

class LayerRule {
public:
    LayerRule(int32_t kind, RuleDefinition definition, const RuleSetValues& values,
              AggregationEntry entry);

    int32_t Kind() const { return m_nKind; }
    int8_t Priority() const { return m_definition.Priority(); }
    const RuleDefinition& Definition() const { return m_definition; }
    const std::set<Value64>& WaypointValues() const { return m_waypointValues; }
    // Collects the values of the waypoint objects' features that the @AT_WAYPOINT exemptions
    // test; 0 or BadLayerData.
    int32_t CollectWaypointValues(const std::vector<LayerObject>& objects);
    // 0 when a feature matched (its action values in out), NoValue when none did, or an error
    // of the time evaluation or BadLayerData.
    int32_t Match(const LayerObject& object, const ReferenceTime& referenceTime, uint32_t offset,
                  int32_t referenceTimeKind, std::vector<int32_t>& out);

private:
    int32_t m_nKind;
    RuleDefinition m_definition;
    const RuleSetValues* m_pValues; // owned by the rule set that owns the rule
    std::set<Value64> m_waypointValues;
    std::vector<Value64> m_featureValues;
    AggregationEntry m_entry;
};

class FeatureLayer;

class LayerRuleSet {
public:
    // Offsets in milliseconds; this one means "no link time".
    static constexpr uint32_t kNoOffset = 0xFFFFFFFF;

    LayerRuleSet(const FeatureLayer* layer, uint32_t identity, ActionAggregation table);
    LayerRuleSet(const LayerRuleSet&) = delete;
    LayerRuleSet& operator=(const LayerRuleSet&) = delete;

    int32_t Build(const DynamicLayerRequest& request, const PropertyConnector& connector);
    bool IsInTimeWindow(const DynamicLayerRequest& request, uint32_t offset) const;
    // 0 when the result holds any value afterwards, NoValue when none, or an error.
    int32_t Apply(const DynamicLayerRequest& request, const LayerObject& object, uint32_t offset,
                  ActionResult& result);

    const FeatureLayer* Layer() const { return m_pLayer; }
    uint32_t Identity() const { return m_nIdentity; }
    bool IsActive() const { return m_bActive; }
    int8_t Priority() const { return m_nPriority; }
    bool IsTimeDependent() const { return m_bTimeDependent; }
    const RuleSetValues& Values() const { return m_values; }
    const std::map<int32_t, std::vector<LayerRule>>& Rules() const { return m_rules; }

private:
    void CollectWaypointObjects(const DynamicLayerRequest& request,
                                std::vector<LayerObject>& objects) const;

    const FeatureLayer* m_pLayer; // owns the cache that owns this rule set
    uint32_t m_nIdentity;
    bool m_bActive = false;
    int8_t m_nPriority = 0;
    RuleSetValues m_values;
    std::map<int32_t, std::vector<LayerRule>> m_rules;
    std::vector<int32_t> m_scratch;
    ReferenceTime m_referenceTime;
    ActionAggregation m_aggregation;
    bool m_bTimeDependent = false;
};

class FeatureLayer {
public:
    static constexpr size_t kRuleSetCacheSize = 10;

    // The mapping may be null (then no link of the layer is mapped).
    FeatureLayer(LayerAccess access, std::shared_ptr<const LayerSegmentMapping> mapping);

    const LayerAccess& Access() const { return m_access; }
    const LayerSegmentMapping* Mapping() const { return m_mapping.get(); }
    // The cached rule set of the request's identity, or a new one built and cached (the oldest
    // identity leaves a full cache); a failed build is not cached. 0, OutOfMemory or the
    // build's code.
    int32_t GetRuleSet(const DynamicLayerRequest& request, const PropertyConnector& connector,
                       const ActionAggregation& table, std::shared_ptr<LayerRuleSet>& out);
    const std::map<uint32_t, std::shared_ptr<LayerRuleSet>>& CachedRuleSets() const {
        return m_cache;
    }

private:
    LayerAccess m_access;
    std::shared_ptr<const LayerSegmentMapping> m_mapping;
    std::map<uint32_t, std::shared_ptr<LayerRuleSet>> m_cache;
};

} // namespace layer
