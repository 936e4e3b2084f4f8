/*
 * Prices links and connections for a route search and decides which ones a vehicle may not pass. A
 * link's record, toll flags and green zone are first gathered into a LinkPriceInput. SegmentMalus
 * adds up the maluses that apply to it, and FullLinkCost applies that sum to a cost made from time
 * and length. Maluses from exceptions, the road editor and a street name match are averaged apart,
 * and FullLinkCost takes such a malus as a separate argument. A block travels as the plain value
 * MalusValue::kBlocked, so it has to be tested before a malus is applied.
 */
#include "routing/engine/search/CostModel.h"

#include "kernel/network/RtgMapData.h"
#include "kernel/network/VehicleProfile.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/RouterExceptions.h"

#include <algorithm>
#include <iterator>

namespace rtg {

namespace {

constexpr uint16_t kUrbanBit = 0x0800;
constexpr uint16_t kRampBit = 0x1000;
constexpr uint16_t kResidentialBit = 0x2000;
constexpr uint16_t kBlockedBit = 0x8000;
constexpr uint8_t kTollSegment = 0x40; // class byte: the link has a toll flag entry
constexpr uint8_t kExtraToll = 0x08;   // toll flag byte: the toll that every vehicle pays
constexpr uint8_t kFreeForDelivery = 0x02;
constexpr uint8_t kFreeForEmergency = 0x04;
// Has the same value as kExtraToll but belongs to the restriction byte, not to the toll flag byte,
// so the two must not be mixed.
constexpr uint8_t kBlockedInWinter = 0x08;
constexpr uint8_t kBlockedTimeDependent = 0x10;
constexpr uint8_t kFreeForProject = 0x20;
constexpr uint8_t kBlockedForProject = 0x40;
constexpr int32_t kClosed = 3;
constexpr int32_t kGreenBadge = 1;
constexpr uint8_t kFerry = 0;
constexpr uint8_t kPiggyBack = 1;
constexpr int32_t kNormalSpeedCode = 4;
// The layer's directions: 0 is direction 1 (along the stored direction), 1 direction 2.
constexpr int32_t kLayerAlong = 0;
constexpr int32_t kLayerAgainst = 1;

int16_t Clamp(int32_t value) {
    return MalusValue(static_cast<int16_t>(std::clamp<int32_t>(value, INT16_MIN, INT16_MAX))).Get();
}

} // namespace

// Returns true once the total is blocked. A count of -1 marks a value that ordinary maluses can no
// longer change: kBlocked is final, while kMinimum ignores ordinary maluses and gives way only to
// kBlocked. So 10, kMinimum, 20 ends as kMinimum, and a later kBlocked still turns it into a
// block.
bool MalusAccumulator::Add(int16_t malus) {
    if (count == -1 && MalusValue(value).Get() == MalusValue::kBlocked) {
        return true;
    }
    if (malus == MalusValue::kBlocked) {
        value = MalusValue::kBlocked;
        count = -1;
        return true;
    }
    if (count == -1 && MalusValue(value).Get() == MalusValue::kMinimum) {
        return false;
    }
    if (malus == MalusValue::kMinimum) {
        value = MalusValue::kMinimum;
        count = -1;
        return false;
    }
    // The addition runs in 32 bits and is then clamped, so a long run of large maluses stops at
    // the int16 limit and does not change sign.
    value = static_cast<int16_t>(std::clamp<int32_t>(value + malus, INT16_MIN, INT16_MAX));
    ++count;
    return false;
}

int16_t MalusAccumulator::Sum() const {
    if (count == -1) {
        return MalusValue(value).Get();
    }
    // Ordinary maluses that add up to kBlocked or more are held one below it, because callers
    // would otherwise read a merely expensive link as closed.
    return MalusValue(std::min<int16_t>(value, MalusValue::kBlocked - 1)).Get();
}

int16_t MalusAccumulator::Average() const {
    // Only two or more ordinary maluses are divided: 10 and 25 give 35 / 2 = 17. The count of -1
    // also takes the other branch, which keeps kBlocked and kMinimum whole.
    return count > 1 ? Clamp(value / count) : MalusValue(value).Get();
}

// Leaves the length unset, which is enough for SegmentMalus but not for FullLinkCost. If the
// special flags are not wanted or cannot be read, the restriction bits keep their default.
LinkPriceInput LinkMalusInputOf(const RouterLinkCursor& link, bool special) {
    LinkPriceInput in;
    in.classByte = link.Link().b4;
    in.accessWord = link.Link().w1;
    in.flagWord = link.Link().w2;
    if (special) {
        LinkRoutingFlags flags;
        if (link.Tile().Record().ReadLinkRoutingFlags(link.LinkIndex(), flags) == 0) {
            in.restrictionBits = flags.flags;
        }
    }
    return in;
}

LinkPriceInput LinkPriceInputOf(RouterLinkCursor& link, bool special) {
    // The length first: a damaged record is given up before its flags are read.
    const uint16_t length = link.Length();
    LinkPriceInput in = LinkMalusInputOf(link, special);
    in.length = length;
    return in;
}

// Returns without touching the input when neither source has toll flags. hasAttributes then stays
// as it was, and SegmentMalus skips its toll maluses unless that flag is set.
void ReadTollAttributes(const RouterLinkCursor& link, const VehicleProfile& profile,
                        LinkPriceInput& in) {
    // The road editor's toll codes, where the link's list has any, decide over the record.
    uint8_t flags = 0;
    if (!link.RoadEditorTollFlags(flags)) {
        if ((link.Link().b4 & kTollSegment) == 0) {
            return;
        }
        const uint8_t* entry = nullptr;
        if (link.Tile().Record().TollFlagsOf(link.LinkIndex(), entry) != 0 || entry == nullptr) {
            return;
        }
        flags = entry[2];
    }
    in.hasAttributes = true;
    in.toll = profile.IsToll(flags);
    in.vignette = profile.IsVignette(flags);
    in.extraToll = (flags & kExtraToll) != 0;
}

void ReadGreenZone(const RouterLinkCursor& link, LinkPriceInput& in) {
    uint16_t zoneLink = 0;
    uint16_t zone = 0x00FF;
    if (link.Tile().Record().GreenZoneOf(link.LinkIndex(), zoneLink, zone) == 0) {
        // The byte holds one zone value per nibble, one for each way along the link;
        // GreenZoneForbidden picks between them. A failed lookup keeps the input's default.
        in.greenZone = static_cast<uint8_t>(zone & 0xFF);
    }
    const RtgMapData* map = link.Tile().MapData();
    in.countryHasGreenZones = map != nullptr && map->GetCountryFlag(link.Tile().CountryIndex());
}

namespace {

void ReadAttributes(const RouterLinkCursor& link, const PrecomputedRouterParameter& p,
                    LinkPriceInput& in) {
    if (p.TollAttributes()) {
        ReadTollAttributes(link, p.Profile(), in);
    }
    if (p.GreenZones()) {
        ReadGreenZone(link, in);
    }
}

} // namespace

LinkPriceInput LinkMalusInputOf(const RouterLinkCursor& link, const PrecomputedRouterParameter& p) {
    LinkPriceInput in = LinkMalusInputOf(link, p.SpecialSegments());
    ReadAttributes(link, p, in);
    return in;
}

LinkPriceInput LinkPriceInputOf(RouterLinkCursor& link, const PrecomputedRouterParameter& p) {
    LinkPriceInput in = LinkPriceInputOf(link, p.SpecialSegments());
    ReadAttributes(link, p, in);
    return in;
}

// A vignette alone does not make a toll link here, although SegmentMalus has a malus for it.
bool IsTollLink(const PrecomputedRouterParameter& p, const RouterLinkCursor& link) {
    LinkPriceInput in;
    ReadTollAttributes(link, p.Profile(), in);
    return in.toll || in.extraToll;
}

bool AccessAddsBlocking(const PrecomputedRouterParameter& p, const LinkPriceInput& link,
                        uint8_t side, uint8_t direction) {
    // This accumulator is thrown away. RestrictionMalus is called only to learn whether a special
    // permission opens a closed link.
    MalusAccumulator acc;
    bool exempted = false;
    if (p.SpecialSegments()) {
        RestrictionMalus(p, link, acc, exempted);
    }
    const int32_t state = p.Profile().AccessState(link.accessWord);
    // A side above 1 never counts as along, so state 1 does not block it and state 2 does.
    const bool along = side <= 1 && side == direction;
    return (state == kClosed && !exempted) || (state == 1 && along) || (state == 2 && !along);
}

// The access state decides which half of the bits counts. On a closed link the three kFreeFor bits
// may open it, and the result is false; on other links the three closure bits may add a malus or
// block. The caller must look at exempted as well as the result, since a closed link without a
// permission also returns false.
bool RestrictionMalus(const PrecomputedRouterParameter& p, const LinkPriceInput& link,
                      MalusAccumulator& accumulator, bool& exempted) {
    exempted = false;
    const uint8_t bits = link.restrictionBits;
    if (p.Profile().AccessState(link.accessWord) == kClosed) {
        const std::pair<uint8_t, int16_t> opened[] = {
            {kFreeForEmergency, p.FreeForEmergencySegmentsMalus},
            {kFreeForDelivery, p.FreeForDeliverySegmentsMalus},
            {kFreeForProject, p.FreeForProjectSegmentsMalus}};
        for (const auto& [bit, malus] : opened) {
            // A permission whose malus is kBlocked does not open the link. Permissions add up:
            // bits 0x06 stand for emergency and delivery, and both maluses are added if neither is
            // kBlocked.
            if ((bits & bit) != 0 && malus != MalusValue::kBlocked) {
                accumulator.Add(malus);
                exempted = true;
            }
        }
        return false;
    }
    const std::pair<uint8_t, int16_t> closures[] = {
        {kBlockedForProject, p.BlockedForProjectSegmentsMalus},
        {kBlockedInWinter, p.BlockedInWinterSegmentsMalus},
        {kBlockedTimeDependent, p.BlockedTimeDependentSegmentsMalus}};
    for (const auto& [bit, malus] : closures) {
        if ((bits & bit) != 0 && accumulator.Add(malus)) {
            return true;
        }
    }
    return false;
}

bool GreenZoneForbidden(const PrecomputedRouterParameter& p, uint8_t greenZone, uint8_t side,
                        uint8_t direction) {
    // For sides and directions of 0 and 1, the low nibble serves equal values and the high nibble
    // unequal ones. With zone byte 0x42 and vehicle type 3, side 0 in direction 0 reads 2 and is
    // forbidden, while direction 1 reads 4 and is allowed.
    const bool low = (side == 0 && direction != 1) || (side == 1 && direction != 0);
    const int32_t nibble = low ? (greenZone & 0x0F) : (greenZone >> 4);
    return nibble < p.VehicleGreenZoneType;
}

// Each step either adds to the accumulator or ends at once with kBlocked, so later steps cannot
// soften a block. The final sum is below kBlocked.
int16_t SegmentMalus(const PrecomputedRouterParameter& p, const LinkPriceInput& link, uint8_t side,
                     uint8_t direction) {
    const int32_t networkClass = link.classByte & 7;
    // Bits 0-2 hold the network class and bits 3-5 the speed category: 0x1A gives class 2 and
    // category 3.
    const int32_t category = (link.classByte >> 3) & 7;
    if ((link.flagWord & kBlockedBit) != 0 || p.IsBlocked(networkClass, category)) {
        return MalusValue::kBlocked;
    }
    MalusAccumulator acc;
    if (acc.Add(p.GetEffectiveNetworkClassMalus()[networkClass])) {
        return MalusValue::kBlocked;
    }
    bool exempted = false;
    // Must run before the closed-link test below, which needs exempted to know whether the general
    // malus for blocked segments still applies.
    if (p.SpecialSegments() && RestrictionMalus(p, link, acc, exempted)) {
        return MalusValue::kBlocked;
    }
    const int32_t state = p.Profile().AccessState(link.accessWord);
    const bool along = side <= 1 && side == direction;
    if (state == kClosed && !exempted && acc.Add(p.BlockedSegmentsMalus)) {
        return MalusValue::kBlocked;
    }
    if (((state == 1 && along) || (state == 2 && !along)) && acc.Add(p.AgainstOneWayMalus)) {
        return MalusValue::kBlocked;
    }
    if (link.hasAttributes) {
        if (link.toll && acc.Add(p.TollSegmentsMalus)) {
            return MalusValue::kBlocked;
        }
        if (link.vignette && acc.Add(p.VignetteSegmentsMalus)) {
            return MalusValue::kBlocked;
        }
        if (link.extraToll && acc.Add(p.ExtraTollSegmentsMalus)) {
            return MalusValue::kBlocked;
        }
    }
    // The urban malus starts at a minimum class number; links with a lower number go without it.
    if ((link.flagWord & kUrbanBit) != 0 && networkClass >= p.MinimumUrbanNetworkClass &&
        acc.Add(p.UrbanSegmentsMalus)) {
        return MalusValue::kBlocked;
    }
    if (p.Profile().IsResidential(link.restrictionBits, p.SpecialSegments(),
                                  (link.flagWord & kResidentialBit) != 0) &&
        acc.Add(p.ResidentialSegmentsMalus)) {
        return MalusValue::kBlocked;
    }
    if ((link.flagWord & kRampBit) != 0 && acc.Add(p.RampSegmentsMalus)) {
        return MalusValue::kBlocked;
    }
    if (p.VehicleGreenZoneType != kGreenBadge && p.ForbiddenGreenZoneSegmentsMalus != 0 &&
        p.Profile().GreenZoneApplies(link.countryHasGreenZones) &&
        GreenZoneForbidden(p, link.greenZone, side, direction) &&
        acc.Add(p.ForbiddenGreenZoneSegmentsMalus)) {
        return MalusValue::kBlocked;
    }
    return acc.Sum();
}

// The access states are dropped along with the maluses because both are derived from the routing
// parameters.
void SegmentMalusMemo::Reset() {
    std::fill(std::begin(m_Maluses), std::end(m_Maluses), kUnknown);
    std::fill(std::begin(m_States), std::end(m_States), kUnknownState);
    m_bBound = false;
}

// Gathers the parameter values that SegmentMalus depends on. A parameter that SegmentMalus newly
// reads belongs here too, or two differing parameter sets would give equal inputs. The profile is
// held by address, so its contents are not part of the result.
SegmentMalusMemo::Inputs SegmentMalusMemo::InputsOf(const PrecomputedRouterParameter& p) {
    Inputs in;
    in.profile = &p.Profile();
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        for (int32_t k = 0; k < kSpeedCategories; ++k) {
            // One bit per pair, eight categories to a class: class 2 with category 3 is bit 19.
            in.blocked |= p.IsBlocked(c, k) ? uint64_t{1} << (8 * c + k) : 0;
        }
    }
    static_assert(kNetworkClasses * kSpeedCategories <= 64);
    std::copy_n(p.GetEffectiveNetworkClassMalus(), kNetworkClasses, in.classMalus);
    const int16_t maluses[] = {p.BlockedSegmentsMalus,
                               p.AgainstOneWayMalus,
                               p.TollSegmentsMalus,
                               p.VignetteSegmentsMalus,
                               p.ExtraTollSegmentsMalus,
                               p.UrbanSegmentsMalus,
                               p.ResidentialSegmentsMalus,
                               p.RampSegmentsMalus,
                               p.ForbiddenGreenZoneSegmentsMalus,
                               p.BlockedInWinterSegmentsMalus,
                               p.BlockedTimeDependentSegmentsMalus,
                               p.BlockedForProjectSegmentsMalus,
                               p.FreeForDeliverySegmentsMalus,
                               p.FreeForEmergencySegmentsMalus,
                               p.FreeForProjectSegmentsMalus};
    static_assert(std::size(maluses) <= std::size(Inputs{}.maluses));
    std::copy(std::begin(maluses), std::end(maluses), in.maluses);
    in.greenZoneType = p.VehicleGreenZoneType;
    in.minimumUrbanClass = p.MinimumUrbanNetworkClass;
    in.specialSegments = p.SpecialSegments();
    return in;
}

uint32_t SegmentMalusMemo::KeepAccessState(const PrecomputedRouterParameter& p,
                                           uint16_t accessWord) {
    const auto state = static_cast<uint8_t>(p.Profile().AccessState(accessWord) & 3);
    // The slot is the top four bits of the word, so 0x3001 and 0x3FFF share slot 3. That needs an
    // access state that depends on those four bits alone.
    m_States[accessWord >> 12] = state;
    return state;
}

// Restriction bits, toll flags and green zone stay at their defaults, so the stored malus suits
// only links for which these play no part. The key must tell apart all the arguments that follow
// it.
int16_t SegmentMalusMemo::Price(const PrecomputedRouterParameter& p, uint32_t key,
                                uint8_t classByte, uint16_t accessWord, uint16_t flagWord,
                                uint8_t side, uint8_t direction) {
    LinkPriceInput in;
    in.classByte = classByte;
    in.accessWord = accessWord;
    in.flagWord = flagWord;
    return m_Maluses[key] = SegmentMalus(p, in, side, direction);
}

int32_t FullLinkCost(const PrecomputedRouterParameter& p, const LinkPriceInput& link, uint8_t side,
                     uint8_t direction, int32_t additionalTimeMs, int16_t exceptionMalus,
                     int32_t givenTimeMs) {
    const int32_t networkClass = link.classByte & 7;
    const int32_t category = (link.classByte >> 3) & 7;
    // Seconds per km times metres gives milliseconds: 36 s/km over 250 m is 9000 ms. A given time
    // of 0 is used as it stands; only a negative one asks for the calculation.
    int32_t time =
        givenTimeMs >= 0 ? givenTimeMs : p.SecondsPerKm(networkClass, category) * link.length;
    time += additionalTimeMs;
    int32_t cost = LinkCost(time, link.length, p.TimeWeight(), p.DistanceWeight());
    const int16_t segment = SegmentMalus(p, link, side, direction);
    if (segment == MalusValue::kBlocked) {
        return kImpassable;
    }
    ApplyMalus(segment, cost);
    // The exception malus works on the cost that the segment malus has already changed. A blocked
    // exception can be passed for a fixed surcharge when additional blocking is on, but a blocked
    // segment has already returned above.
    if (exceptionMalus != MalusValue::kBlocked) {
        ApplyMalus(exceptionMalus, cost);
    } else if (p.AdditionalBlocking()) {
        cost += p.AdditionalBlockingCost();
    } else {
        return kImpassable;
    }
    return cost;
}

int32_t ConnectionCost(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c) {
    // In 64 bits: a long connection without a stored length gets up to 46 603 375 m, whose
    // weighted length leaves 32 bits; the cost itself stays below 2^28.
    const auto duration = static_cast<int64_t>(c.duration & 0xFFFFFF);
    auto length = static_cast<int64_t>(c.length & 0xFFFFFF);
    if (length == 0) {
        // Derives a length from the duration, so 3600 gives 10000 m.
        length = 100 * duration / 36;
    }
    // Adding 5 before the division rounds to the nearest unit: 28206 becomes 2821. The lower bound
    // of 1 keeps even the shortest connection from being free.
    const int64_t cost = (duration * p.TimeWeight() + (length * p.DistanceWeight()) / 10 + 5) / 10;
    return static_cast<int32_t>(std::max<int64_t>(cost, 1));
}

// Types other than ferry and piggyback keep their cost. A malus of kBlocked gets no special
// treatment here; ConnectionBlocked is what reports it.
void ApplyConnectionMalus(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c,
                          int32_t& cost) {
    if (c.type == kFerry) {
        ApplyMalus(p.FerryMalus, cost);
    } else if (c.type == kPiggyBack) {
        ApplyMalus(p.PiggyBackMalus, cost);
    }
}

bool ConnectionBlocked(const PrecomputedRouterParameter& p, const ConnectionPriceInput& c) {
    // Only the closed state blocks a connection; the one-way states 1 and 2 do not.
    return p.Profile().AccessState(c.accessWord) == kClosed ||
           (c.type == kFerry && p.FerryMalus == MalusValue::kBlocked) ||
           (c.type == kPiggyBack && p.PiggyBackMalus == MalusValue::kBlocked);
}

uint8_t RoadEditorSpeed(LayerAccess* layer, bool enabled, const ElementKey& key, int32_t d) {
    if (!enabled || layer == nullptr ||
        layer->GetSegmentAttributes(key.country, key.tile, key.index) == nullptr ||
        !layer->IsActive() || !layer->GetAttributeValues().segments[kNormalSpeedCode].active) {
        return 0;
    }
    int16_t first = 0;
    int16_t second = 0;
    if (!layer->FindSegmentValue(key, kNormalSpeedCode, first, second)) {
        return 0;
    }
    const auto v = static_cast<uint8_t>((d == 1 ? first : second) & 0xFF);
    // A stored value of 0 is returned as 1, because 0 tells the caller that the road editor gives
    // no speed.
    return v > 1 ? v : 1;
}

int16_t RoadEditorMalus(LayerAccess* layer, bool enabled, const ElementKey& key, bool along) {
    if (!enabled || layer == nullptr) {
        return 0;
    }
    const uint8_t* list = layer->GetSegmentAttributes(key.country, key.tile, key.index);
    if (list == nullptr) {
        return 0;
    }
    const int32_t dir = along ? kLayerAlong : kLayerAgainst;
    // The block is asked for first, since it outweighs whatever malus the same list holds.
    if (layer->IsBlockedForVehicle(list, false, dir)) {
        return MalusValue::kBlocked;
    }
    int16_t malus = 0;
    return layer->GetMalus(malus, list, false, dir);
}

// Takes the mean of its sources, not their sum: an exception of 20 and a road editor malus of 40
// give 30. The results of Add can be ignored because a block from one source survives the later
// ones and comes out of Average unchanged.
int16_t ExceptionMalus(const PrecomputedRouterParameter& p, const RouterExceptions* exceptions,
                       LayerAccess* layer, const ElementKey& key, bool along,
                       bool streetNameMatched) {
    MalusAccumulator acc;
    if (exceptions != nullptr) {
        ExceptionEntry entry;
        if (exceptions->Links().Find(key, entry)) {
            acc.Add(entry.AverageMalus());
        }
    }
    if (p.m_bEnableRoadEditor) {
        const int16_t roadEditor = RoadEditorMalus(layer, true, key, along);
        // Zero means that the road editor has nothing to add. Counting it would pull the mean
        // down, turning a lone 40 into 20.
        if (roadEditor != 0) {
            acc.Add(roadEditor);
        }
    }
    if (streetNameMatched && p.StreetNameSegmentsCost < 0) {
        acc.Add(p.StreetNameSegmentsMalus);
    }
    return acc.Average();
}

} // namespace rtg
