#pragma once
// The cost model of the route search: the weighted cost of a link from its time and length,
// the percentage maluses with 2501 meaning blocked, the malus accumulator that sums or
// averages them, the malus kinds, the static segment malus of a link and the connection price
// of ferries and teleporters. All integer arithmetic stays inside 32 bits.
//
// The segment attributes of a link are read from the network data only while a malus that uses
// them is in force: the toll flag entry of a toll or vignette segment (the vehicle's own toll
// and vignette bits; bit 3, the toll that every vehicle pays, is the extra toll) and the
// green-zone entry. The road editor's per-country toll data and its toll overrides are not
// read here, and no per-country toll malus list replaces TollSegmentsMalus: the router is
// handed none (the parameter file's mandatory toll maluses are read into their section, but
// no interface passes them to the router, and no link bit marks the countries they name).
//
// Nothing here fails: a blocked link is priced kImpassable (or its malus is 2501) and the
// searches skip it. The functions read the router's precomputed parameters, which the caller
// keeps alive; one router's thread.

#include "routing/base/MalusValue.h"
#include "routing/engine/PrecomputedRouterParameter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

class VehicleProfile;

namespace rtg {

class LayerAccess;
class RouterExceptions;
class RouterLinkCursor;
struct ElementKey;

inline constexpr int32_t kImpassable = 2147483647;

// A cost from a time (ms) and a length (m) at the parameters' weights; at least 1.
inline int32_t LinkCost(int32_t timeMs, uint16_t lengthM, int32_t timeWeight,
                        int32_t distanceWeight) {
    constexpr int32_t kExactTimeLimit = 3600000;
    int32_t d = 0;
    if (timeMs <= kExactTimeLimit) {
        const int32_t n = timeMs * timeWeight + (lengthM * distanceWeight + 5) * 100;
        if (n >= 0) {
            // (n / 1000 + 5) / 10 in one division: for a non-negative n both round down alike.
            const auto cost = static_cast<int32_t>((static_cast<uint32_t>(n) + 5000U) / 10000U);
            return cost == 0 ? 1 : cost;
        }
        d = n / 1000;
    } else {
        d = (timeMs / 1000) * timeWeight + (lengthM * distanceWeight) / 10;
    }
    const int32_t cost = (d + 5) / 10;
    return cost == 0 ? 1 : cost;
}

// cost + malus percent of cost, split so the product stays inside 32 bits. Inline whole at
// every call: the searches price every link with it.
[[gnu::always_inline]] inline void ApplyMalus(int16_t malus, int32_t& cost) {
    if (malus == 0) {
        return; // most links carry none, and a malus of 0 leaves every cost as it is
    }
    if (malus > 0 && cost >= 0) {
        // With nothing negative the split parts round down alike, and one division does.
        const uint64_t result =
            static_cast<uint64_t>(cost) +
            (static_cast<uint64_t>(malus) * static_cast<uint32_t>(cost) + 50) / 100;
        cost = static_cast<int32_t>(std::min<uint64_t>(result, INT32_MAX));
        return;
    }
    // The split keeps ordinary costs inside 32 bits; a huge cost saturates instead of wrapping.
    const int64_t result = static_cast<int64_t>(cost) + int64_t{malus} * (cost / 100) +
                           (int64_t{malus} * (cost % 100) + 50) / 100;
    cost = static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}

// A running malus: a sum and a count, or a fixed value (count -1) once 2501 or -99 is met.
class MalusAccumulator {
public:
    // True once the accumulator is blocked.
    bool Add(int16_t malus);
    // The clamped sum; a sum never becomes "blocked" unless a 2501 was added.
    int16_t Sum() const;
    // The clamped average (sum / count when more than one malus was added).
    int16_t Average() const;

    int16_t value = 0;
    int16_t count = 0;
};

namespace maluskind {
inline constexpr int32_t NotAdmissible = 0;
inline constexpr int32_t Percentage = 1;
inline constexpr int32_t AdditionalBlocking = 2;
} // namespace maluskind

// The kind of a dynamic malus (the host's exceptions, the road editor's layer): a blocked one
// is bought with the additional blocking cost when that is enabled.
inline int32_t MalusKind(int16_t malus, bool additionalBlocking) {
    if (malus != MalusValue::kBlocked) {
        return maluskind::Percentage;
    }
    return additionalBlocking ? maluskind::AdditionalBlocking : maluskind::NotAdmissible;
}

// The kind of a link's static (segment) malus. The additional blocking cost buys a blocked
// link only where the vehicle's two access answers for the link differ; both answers come from
// the same access field of the record (VehicleProfile::AccessState), so they never differ, and
// a blocked static malus stays not admissible with additional blocking too: a closed road, a
// one-way driven against or a blocked class is closed to every search, as the link price
// (FullLinkCost) closes it.
inline int32_t MalusKindForLink(int16_t malus) {
    return malus != MalusValue::kBlocked ? maluskind::Percentage : maluskind::NotAdmissible;
}

// What the segment malus reads of a link: its record fields and its segment attributes.
struct LinkPriceInput {
    uint8_t classByte = 0;   // bits 0-2 network class, 3-5 speed category
    uint16_t accessWord = 0; // bits 12-13 car, 14-15 truck access field
    uint16_t flagWord = 0;   // bit 11 urban, 12 ramp, 13 residential, 15 blocked
    uint16_t length = 0;     // metres
    // The link's restriction bits, read only when the special-segments flag is set.
    uint8_t restrictionBits = 0;
    // Segment attributes, when the attribute reader has them for the link.
    bool hasAttributes = false;
    bool toll = false;
    bool vignette = false;
    bool extraToll = false;
    // The link's green-zone byte and whether its country has green zones.
    uint8_t greenZone = 0xFF;
    bool countryHasGreenZones = false;
};

// The record fields of the cursor's link; its restriction bits only when special (the
// precomputed special-segments flag), since only the restriction rules read them.
LinkPriceInput LinkPriceInputOf(RouterLinkCursor& link, bool special);
// The same without the length, which the segment malus and the access rules do not read.
LinkPriceInput LinkMalusInputOf(const RouterLinkCursor& link, bool special);
// What the parameters' segment malus reads of the link: the record fields, the restriction bits
// when special segments are in force, and the segment attributes when a toll, vignette or
// extra-toll malus is.
LinkPriceInput LinkPriceInputOf(RouterLinkCursor& link, const PrecomputedRouterParameter& p);
LinkPriceInput LinkMalusInputOf(const RouterLinkCursor& link, const PrecomputedRouterParameter& p);

// The segment attributes of a link whose class byte marks it a toll or vignette segment: its
// entry in the tile's toll flag block, the vehicle's toll and vignette answers for it, and the
// extra toll (flag bit 3, the toll that every vehicle pays). A link without the mark or without
// an entry has none.
void ReadTollAttributes(const RouterLinkCursor& link, const VehicleProfile& profile,
                        LinkPriceInput& in);
// The link's green-zone byte from its tile's green-zone block (0xFF, no zone, without entry) and
// whether its country has green zones.
void ReadGreenZone(const RouterLinkCursor& link, LinkPriceInput& in);
// Whether the vehicle pays a toll or an extra toll on the link, whatever maluses are in force.
bool IsTollLink(const PrecomputedRouterParameter& p, const RouterLinkCursor& link);

// Whether the access rules (a closure not lifted by an exemption, a one-way driven against)
// would add BlockedSegmentsMalus or AgainstOneWayMalus to the link.
bool AccessAddsBlocking(const PrecomputedRouterParameter& p, const LinkPriceInput& link,
                        uint8_t side, uint8_t direction);

// The access rules of a closed link lifted by its restriction bits, and the special closures.
// True when blocked; exempted tells that a free-for mark lifted a closure.
bool RestrictionMalus(const PrecomputedRouterParameter& p, const LinkPriceInput& link,
                      MalusAccumulator& accumulator, bool& exempted);

// The static malus of a link driven from side (0 forward, 1 backward) in direction (1 along
// the stored direction); 2501 when blocked.
int16_t SegmentMalus(const PrecomputedRouterParameter& p, const LinkPriceInput& link, uint8_t side,
                     uint8_t direction);

// The segment maluses of one search, kept as they are worked out. Without special segments
// the malus of a link that LinkMalusInputOf reads depends only on its class byte (class and
// speed category), its urban, ramp and residential bits, its access state for the vehicle and
// whether it is driven along its stored direction, so each such combination is priced once
// with SegmentMalus and then read back. The access state of the vehicle profiles is read from
// the access word's top four bits (the car and truck access fields), so it is kept per value of
// those bits. Bound to one parameter set: BindTo names it before the pricing starts, and Reset
// forgets every malus. A router keeps one memo for its searches, which take the maluses their
// predecessors worked out as long as the parameters price the links alike. The searches that
// use it at one time price with one parameter set. One router's thread.
class SegmentMalusMemo {
public:
    SegmentMalusMemo() { Reset(); }
    void Reset();
    // Keeps the maluses worked out so far when p prices the memo's links as the set they were
    // worked out with does (the same vehicle profile, blocked classes and categories, class
    // maluses and segment maluses), and forgets them otherwise.
    void BindTo(const PrecomputedRouterParameter& p) {
        const Inputs inputs = InputsOf(p);
        if (!m_bBound || !(inputs == m_Inputs)) {
            Reset();
            m_Inputs = inputs;
            m_bBound = true;
        }
    }
    // SegmentMalus(p, LinkMalusInputOf(link, false), side, direction) for a link whose record
    // holds classByte, accessWord and flagWord; for parameters without special segments only.
    int16_t Malus(const PrecomputedRouterParameter& p, uint8_t classByte, uint16_t accessWord,
                  uint16_t flagWord, uint8_t side, uint8_t direction) {
        return MalusAlong(p, classByte, accessWord, flagWord, side <= 1 && side == direction, side,
                          direction);
    }
    // Malus for a caller that knows whether the side's move counts as along the link's stored
    // direction (side <= 1 && side == direction): a search side drives along it exactly when
    // it moves the way the link is stored.
    int16_t MalusAlong(const PrecomputedRouterParameter& p, uint8_t classByte, uint16_t accessWord,
                       uint16_t flagWord, bool along, uint8_t side, uint8_t direction) {
        if ((flagWord & kBlockedBit) != 0) {
            return MalusValue::kBlocked;
        }
        const uint32_t state = AccessState(p, accessWord);
        // class byte (6 bits), urban, ramp and residential bits (3), access state (2), along (1)
        const uint32_t key = (classByte & 0x3FU) | ((flagWord >> 11) & 7U) << 6 | state << 9 |
                             (along ? 1U : 0U) << 11;
        const int16_t malus = m_Maluses[key];
        return malus != kUnknown ? malus
                                 : Price(p, key, classByte, accessWord, flagWord, side, direction);
    }
    // AccessAddsBlocking(p, LinkMalusInputOf(link, false), side, direction) for a link whose
    // record holds accessWord; for parameters without special segments only.
    bool AccessBlocks(const PrecomputedRouterParameter& p, uint16_t accessWord, uint8_t side,
                      uint8_t direction) {
        const bool along = side <= 1 && side == direction;
        // Closed blocks both ways, state 1 along the stored direction, state 2 against it.
        const uint32_t blocking = along ? 0b1010U : 0b1100U;
        return ((blocking >> AccessState(p, accessWord)) & 1U) != 0;
    }

    // What SegmentMalus and the access rules read of a parameter set for the memo's links.
    struct Inputs {
        const VehicleProfile* profile = nullptr;
        uint64_t blocked = 0; // bit 8 * class + category
        int16_t classMalus[kNetworkClasses] = {};
        int16_t maluses[16] = {};
        int32_t greenZoneType = 0;
        uint8_t minimumUrbanClass = 0;
        bool specialSegments = false;
        bool operator==(const Inputs&) const = default;
    };
    static Inputs InputsOf(const PrecomputedRouterParameter& p);

private:
    static constexpr uint16_t kBlockedBit = 0x8000;
    static constexpr int16_t kUnknown = INT16_MIN; // never a malus
    static constexpr uint8_t kUnknownState = 0xFF;
    static constexpr size_t kEntries = size_t{1} << 12;

    uint32_t AccessState(const PrecomputedRouterParameter& p, uint16_t accessWord) {
        const uint8_t state = m_States[accessWord >> 12];
        return state != kUnknownState ? state : KeepAccessState(p, accessWord);
    }
    uint32_t KeepAccessState(const PrecomputedRouterParameter& p, uint16_t accessWord);
    int16_t Price(const PrecomputedRouterParameter& p, uint32_t key, uint8_t classByte,
                  uint16_t accessWord, uint16_t flagWord, uint8_t side, uint8_t direction);

    int16_t m_Maluses[kEntries];
    uint8_t m_States[16];
    Inputs m_Inputs;
    bool m_bBound = false;
};

// Whether the link's green-zone nibble for the side and direction is below the vehicle's badge.
bool GreenZoneForbidden(const PrecomputedRouterParameter& p, uint8_t greenZone, uint8_t side,
                        uint8_t direction);

// The price of a link: time per metre of its class and category (or the time given, when not
// negative) plus the additional time, the weighted cost, then the segment malus and the
// exception malus; kImpassable when blocked.
int32_t FullLinkCost(const PrecomputedRouterParameter& p, const LinkPriceInput& link, uint8_t side,
                     uint8_t direction, int32_t additionalTimeMs, int16_t exceptionMalus,
                     int32_t givenTimeMs = -1);

// A ferry or teleporter connection as its record gives it.
struct ConnectionPriceInput {
    uint32_t duration = 0; // seconds, 24 bits
    uint32_t length = 0;   // metres, 24 bits; 0 when unknown
    uint8_t type = 0;      // 0 ferry, 1 piggy-back
    uint16_t accessWord = 0;
};

// The cost of a connection; an unknown length is taken as driven at 36 km/h. At least 1.
int32_t ConnectionCost(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c);
void ApplyConnectionMalus(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c,
                          int32_t& cost);
// Blocked by the vehicle profile or by a blocking ferry or piggy-back malus (the road-editor
// block is the caller's).
bool ConnectionBlocked(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c);

// The road-editor layer's speed of a link for direction d (1 along the stored direction, 0
// against): 0 when the switch is off, there is no layer or list, the layer is not active or
// the vehicle's table does not switch on the normal-speed code; else the layer's value, at
// least 1.
uint8_t RoadEditorSpeed(LayerAccess* layer, bool enabled, const ElementKey& key, int32_t d);

// The road-editor malus of a link driven along (or against) its stored direction: 2501 when
// the layer blocks it for the vehicle, else the list's malus; 0 without switch, layer or list.
int16_t RoadEditorMalus(LayerAccess* layer, bool enabled, const ElementKey& key, bool along);

// The dynamic malus of a link, an average: its exception-list entry (when the router holds
// exceptions), the road-editor malus (when not 0) and the street-name malus (when the link's
// name matched and the street-name cost is negative).
int16_t ExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                       LayerAccess* layer, const ElementKey& key, bool along,
                       bool streetNameMatched);

} // namespace rtg
