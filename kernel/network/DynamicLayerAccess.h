#pragma once
// The single entry through which the road network asks for dynamic-layer values: whether any
// dynamic layer applies to a request, and the action results of a link in both directions.
// Two small caches sit in front of the layer rules: per request identity the answer of the
// segment question (3 identities), and per (identity, tile, segment, time offset) the results
// of a link (3 links), each most recently used first.
//
// Codes: layererr::NoStore (-8004) when the layer rules could not be created; otherwise the
// codes of LayerRules::EvaluateSegment and LayerRules::EvaluateLink. Only NotApplicable
// (-8406) and the segment codes are cached for a link (as a link without values); other errors
// of the link evaluation are not, so the next call evaluates again.
//
// Threads: one calling thread at a time (the routing module's command worker); the caches
// are not locked. GetDynamicLayerAccess creates the process-wide object once, under a lock.

#include "kernel/network/LayerRules.h"

#include <cstdint>
#include <list>
#include <memory>

class NetLinkIterator;

namespace layer {

class DynamicLayerAccess {
public:
    static constexpr size_t kCacheSize = 3;
    // Link cache states.
    static constexpr uint8_t stateValues = 1;
    static constexpr uint8_t stateNone = 2;

    DynamicLayerAccess();
    virtual ~DynamicLayerAccess();
    DynamicLayerAccess(const DynamicLayerAccess&) = delete;
    DynamicLayerAccess& operator=(const DynamicLayerAccess&) = delete;

    // Null when the rules could not be allocated.
    LayerRules* Rules() { return m_rules.get(); }

    int32_t GetSegmentValue(const DynamicLayerRequest& request);
    int32_t GetLinkValue(const DynamicLayerRequest& request, const NetLinkIterator& link,
                         uint32_t offset, ActionResult& forward, ActionResult& backward);

private:
    struct SegmentEntry {
        uint32_t identity = 0; // 0: empty
        bool stored = false;
        int32_t value = 0;
    };
    struct LinkEntry {
        bool inUse = false;
        uint32_t identity = 0;
        uint32_t offset = 0;
        bool valid = false;
        uint32_t tile = 0;
        uint16_t segment = 0;
        uint8_t forwardState = stateNone;
        ActionResult forward;
        uint8_t backwardState = stateNone;
        ActionResult backward;
    };
    void StoreLink(const LinkEntry& key, const ActionResult* forward, const ActionResult* backward);

    std::unique_ptr<LayerRules> m_rules;
    std::list<SegmentEntry> m_segmentCache;
    std::list<LinkEntry> m_linkCache;
};

// The process-wide object, created on first use and kept until the process ends; null when it
// cannot be allocated (the next call tries again).
DynamicLayerAccess* GetDynamicLayerAccess();

} // namespace layer
