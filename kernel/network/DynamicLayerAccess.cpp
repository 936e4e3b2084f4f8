/*
 * Answers questions about dynamic layers from two short lists before it asks the layer rules. Both
 * lists get their full length at construction and afterwards only move their nodes: a hit goes to
 * the front, a miss overwrites the node at the back. A link that is not found runs the segment
 * evaluation first and the link evaluation only after code 0. Since even a hit reorders a list,
 * every look-up changes shared state; the lock covers only the creation of the process-wide
 * object.
 */
#include "kernel/network/DynamicLayerAccess.h"

#include "kernel/network/LayerError.h"
#include "kernel/network/NetLinkIterator.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace layer {

namespace {

// One filled slot is enough; a result whose slots are all empty counts as no values and is stored
// as stateNone.
bool HoldsValues(const ActionResult& result) {
    return std::any_of(result.begin(), result.end(),
                       [](const std::vector<int32_t>& slot) { return !slot.empty(); });
}

// Clears the slots but keeps their number, so callers can go on indexing the result.
void Empty(ActionResult& result) {
    for (auto& slot : result) {
        slot.clear();
    }
}

} // namespace

// The lists start with kCacheSize unused entries, so taking the last one needs no check for an
// empty list. If the rules cannot be allocated the object still exists, and both look-ups answer
// NoStore.
DynamicLayerAccess::DynamicLayerAccess() : m_segmentCache(kCacheSize), m_linkCache(kCacheSize) {
    try {
        m_rules = std::make_unique<LayerRules>();
    } catch (const std::bad_alloc&) {
        m_rules.reset();
    }
}

DynamicLayerAccess::~DynamicLayerAccess() = default;

int32_t DynamicLayerAccess::GetSegmentValue(const DynamicLayerRequest& request) {
    if (!m_rules) {
        return layererr::NoStore;
    }
    const uint32_t identity = request.Identity();
    auto entry = std::find_if(m_segmentCache.begin(), m_segmentCache.end(),
                              [&](const SegmentEntry& e) { return e.identity == identity; });
    if (entry != m_segmentCache.end()) {
        m_segmentCache.splice(m_segmentCache.begin(), m_segmentCache, entry);
        // Unused entries carry identity 0, so a request with identity 0 can match one that holds
        // no answer yet. It is then evaluated and stored in that same entry.
        if (entry->stored) {
            return entry->value;
        }
    }
    const int32_t value =
        m_rules->EvaluateSegment(request, 0, LayerRuleSet::kNoOffset, m_rules->Applicable());
    if (entry == m_segmentCache.end()) {
        // The last entry is the one unused for longest. With three entries, a fourth identity
        // replaces it. Splicing keeps `entry` valid, so it can be written after the move.
        entry = std::prev(m_segmentCache.end());
        m_segmentCache.splice(m_segmentCache.begin(), m_segmentCache, entry);
    }
    *entry = {identity, true, value};
    return value;
}

// Overwrites the oldest link entry and makes it the newest. A null direction is stored as
// stateNone with emptied slots, so no values of the link held before remain.
void DynamicLayerAccess::StoreLink(const LinkEntry& key, const ActionResult* forward,
                                   const ActionResult* backward) {
    const auto entry = std::prev(m_linkCache.end());
    m_linkCache.splice(m_linkCache.begin(), m_linkCache, entry);
    entry->inUse = true;
    entry->valid = true;
    entry->identity = key.identity;
    entry->offset = key.offset;
    entry->tile = key.tile;
    entry->segment = key.segment;
    entry->forwardState = forward != nullptr ? stateValues : stateNone;
    entry->backwardState = backward != nullptr ? stateValues : stateNone;
    if (forward != nullptr) {
        entry->forward = *forward;
    } else {
        Empty(entry->forward);
    }
    if (backward != nullptr) {
        entry->backward = *backward;
    } else {
        Empty(entry->backward);
    }
}

int32_t DynamicLayerAccess::GetLinkValue(const DynamicLayerRequest& request,
                                         const NetLinkIterator& link, uint32_t offset,
                                         ActionResult& forward, ActionResult& backward) {
    if (!m_rules) {
        return layererr::NoStore;
    }
    LinkEntry key;
    key.identity = request.Identity();
    // Without an accessor entry there is no tile number to ask for, and the key uses 0.
    key.tile = link.Accessor().HasEntry() ? link.TileNumber() : 0;
    key.segment = link.LinkNumber();
    key.offset = offset;
    const auto hit = std::find_if(m_linkCache.begin(), m_linkCache.end(), [&](const LinkEntry& e) {
        return e.inUse && e.valid && e.identity == key.identity && e.tile == key.tile &&
               e.segment == key.segment && e.offset == key.offset;
    });
    if (hit != m_linkCache.end()) {
        m_linkCache.splice(m_linkCache.begin(), m_linkCache, hit);
        if (hit->forwardState == stateValues) {
            forward = hit->forward;
        } else {
            // The caller's results may still hold another link's values, so a direction without
            // values is emptied and not left alone.
            Empty(forward);
        }
        if (hit->backwardState == stateValues) {
            backward = hit->backward;
        } else {
            Empty(backward);
        }
        // One direction with values is enough for 0; a link stored without any answers
        // NotApplicable.
        return hit->forwardState == stateNone && hit->backwardState == stateNone
                   ? layererr::NotApplicable
                   : 0;
    }

    // A reference to the rules' own list, not a copy: the segment evaluation and the link
    // evaluation after it work on the same one.
    std::vector<std::shared_ptr<LayerRuleSet>>& applicable = m_rules->Applicable();
    const int32_t segmentCode =
        m_rules->EvaluateSegment(request, link.CountryCode(), offset, applicable);
    if (segmentCode != 0) {
        StoreLink(key, nullptr, nullptr);
        return segmentCode;
    }
    const int32_t code =
        m_rules->EvaluateLink(request, applicable, link, offset, true, true, forward, backward);
    if (code != 0 && code != layererr::NotApplicable) {
        // Other errors leave the cache untouched, so a passing failure is not remembered as a link
        // without values.
        return code;
    }
    if (code == layererr::NotApplicable) {
        StoreLink(key, nullptr, nullptr);
        return code;
    }
    // Each direction is judged separately: with values only forward, backward is stored as
    // stateNone and a later hit empties it.
    StoreLink(key, HoldsValues(forward) ? &forward : nullptr,
              HoldsValues(backward) ? &backward : nullptr);
    return 0;
}

DynamicLayerAccess* GetDynamicLayerAccess() {
    static std::mutex creation;
    // Never destroyed: the object lives until the process ends, and its destructor would stop
    // the XML platform while other static objects may still be going away.
    static DynamicLayerAccess* instance = nullptr;
    const std::lock_guard<std::mutex> lock(creation);
    if (instance == nullptr) {
        try {
            instance = std::make_unique<DynamicLayerAccess>().release();
        } catch (const std::bad_alloc&) {
            // Staying null lets the next call try the allocation again.
            instance = nullptr;
        }
    }
    return instance;
}

} // namespace layer
