// Approach costs and the same-segment check of a leg.

#include "routing/engine/search/SearchStart.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/search/CostModel.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
// A dynamic malus of exactly this value means a blocked stretch. It is caught before ApplyMalus
// and either drops the candidate or adds the fixed blocking cost.
constexpr int16_t kBlockedMalus = 2501;

// Clamps instead of casting: 70000 becomes 65535, where a bare cast would wrap to 4464, and a
// negative length becomes 0.
uint16_t Metres16(int64_t metres) {
    return static_cast<uint16_t>(std::clamp<int64_t>(metres, 0, 65535));
}

// Rounds half up for times from 0: 1499 ms gives 1 and 1500 ms gives 2.
int32_t Seconds(int32_t ms) {
    return (ms + 500) / 1000;
}

// The leg of an empty route: one segment entry for each description.
void FillEmptyLeg(const CStandardLinkDesc& link, const Approach& approach, size_t i,
                  CEngineRoute& leg) {
    // SetNodeCount must have run so that segment i exists, and the description must have an
    // element identifier, which is dereferenced here without a test.
    CRouteSegment& segment = leg.m_pSegments[i];
    segment.id = {link.m_pElementId->code, link.m_pElementId->number, link.m_pElementId->index};
    segment.time = Seconds(approach.timeMs);
    segment.length = Metres16(approach.length);
    segment.cost = approach.cost;
    if (i < leg.m_RouteLinks.size() && link.m_pLinkPoint) {
        leg.m_RouteLinks[i].linkedX = static_cast<int32_t>(link.m_pLinkPoint->x);
        leg.m_RouteLinks[i].linkedY = static_cast<int32_t>(link.m_pLinkPoint->y);
    }
}

// Two descriptions that both lack a point do not count as the same point.
bool SamePoint(const CStandardLinkDesc& a, const CStandardLinkDesc& b) {
    return a.m_pLinkPoint && b.m_pLinkPoint && a.m_pLinkPoint->x == b.m_pLinkPoint->x &&
           a.m_pLinkPoint->y == b.m_pLinkPoint->y;
}

} // namespace

// Prices the stretch between the waypoint and its point on the network. The search, the
// same-segment check and the route's links all take it from here, so their approach costs agree.
Approach ApproachOf(const PrecomputedRouterParameter& p, int32_t waypointType,
                    const CStandardLinkDesc& link) {
    Approach approach;
    // These waypoint types and main-node links have no approach and get the default values.
    if (waypointType == 1 || waypointType == 4 || link.m_nLinkType == CLocation::ltMainNode) {
        return approach;
    }
    // Metres times seconds per kilometre gives milliseconds directly: 250 m at 72 s/km is 18000
    // ms.
    approach.timeMs =
        static_cast<int32_t>(std::lround(link.m_dDistance * p.LinkDistanceSecondsPerKm()));
    approach.length = static_cast<int32_t>(std::lround(link.m_dDistance));
    // Only the length used for the cost is capped at 65535 m; approach.length keeps the full
    // distance.
    approach.cost =
        LinkCost(approach.timeMs, Metres16(approach.length), p.TimeWeight(), p.DistanceWeight());
    return approach;
}

void MakeRouteLink(const PrecomputedRouterParameter& p, const CLinkDesc& waypoint,
                   int32_t description, CRouteLink& routeLink) {
    // A description outside the waypoint's list leaves the route link as it was passed in.
    if (waypoint.m_pLinkList == nullptr || description < 0 ||
        static_cast<uint32_t>(description) >= waypoint.m_nLinkCount) {
        return;
    }
    const CStandardLinkDesc& candidate = waypoint.m_pLinkList[description];
    if (candidate.m_pLinkPoint) {
        routeLink.linkedX = static_cast<int32_t>(candidate.m_pLinkPoint->x);
        routeLink.linkedY = static_cast<int32_t>(candidate.m_pLinkPoint->y);
    }
    if (candidate.m_pLocationCoordinate) {
        routeLink.waypointX = candidate.m_pLocationCoordinate->x;
        routeLink.waypointY = candidate.m_pLocationCoordinate->y;
    }
    // The approach is computed anew from the chosen description; its time is given in whole
    // seconds, the cost comes from the milliseconds.
    const Approach approach = ApproachOf(p, waypoint.m_nWaypointType, candidate);
    routeLink.approachLength = approach.length;
    routeLink.approachTime = Seconds(approach.timeMs);
    routeLink.approachCost = approach.cost;
}

// Looks for a direct drive between two points on one segment. It tries each pair of start and
// destination descriptions that name the same segment, and for each pair the nodes they share, and
// keeps the cheapest in meeting. Finding nothing is no error: the result is 0 and meeting stays as
// it came in.
int32_t FindSameSegmentRoute(const PrecomputedRouterParameter& p, SameSegmentNetwork& network,
                             const CLinkDesc& start, const CLinkDesc& destination,
                             MeetingRecord& meeting, CEngineRoute& leg) {
    for (uint32_t i = 0; start.m_pLinkList && i < start.m_nLinkCount; ++i) {
        const CStandardLinkDesc& a = start.m_pLinkList[i];
        for (uint32_t j = 0; destination.m_pLinkList && j < destination.m_nLinkCount; ++j) {
            const CStandardLinkDesc& b = destination.m_pLinkList[j];
            if (a.m_nLinkType != CLocation::ltSegment || b.m_nLinkType != CLocation::ltSegment ||
                !a.m_pElementId || !b.m_pElementId || !(*a.m_pElementId == *b.m_pElementId)) {
                continue;
            }
            const CUniqueID& segmentId = *a.m_pElementId;
            uint16_t country = 0;
            // An unknown country ends the whole check with an error, while a segment that cannot
            // be read only skips this pair.
            if (!network.CountryIndex(segmentId.code, country)) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                return routererr::InvalidCountryCode;
            }
            uint32_t length = 0;
            CUniqueID first;
            CUniqueID second;
            if (!network.Segment(segmentId, length, first, second)) {
                continue;
            }
            const Approach startApproach = ApproachOf(p, start.m_nWaypointType, a);
            const Approach destinationApproach = ApproachOf(p, destination.m_nWaypointType, b);
            // With both points equal there is nothing to drive. The leg gets one segment for each
            // description, carrying just its approach, and the check ends at once without
            // comparing further pairs.
            if (SamePoint(a, b)) {
                LogText(kChannel, loglevel::Error, "Empty route.");
                leg.SetNodeCount(3, false, false);
                FillEmptyLeg(a, startApproach, 0, leg);
                FillEmptyLeg(b, destinationApproach, 1, leg);
                return routererr::EmptyRoute;
            }
            for (int16_t k = 0; a.m_pRtgNodeIds && k < a.m_nNodeCount; ++k) {
                for (int16_t m = 0; b.m_pRtgNodeIds && m < b.m_nNodeCount; ++m) {
                    const CUniqueID& node = a.m_pRtgNodeIds[k];
                    if (!(node == b.m_pRtgNodeIds[m])) {
                        continue;
                    }
                    // Both partial lengths run from the description's point to this common
                    // node (the linker's convention). The direct connection drives towards
                    // the node: it exists when the start lies farther from the node than the
                    // destination, and the other common node covers the other way.
                    const auto partialA =
                        static_cast<uint32_t>(k == 0 ? a.m_nLength1 : a.m_nLength2);
                    const auto partialB =
                        static_cast<uint32_t>(m == 0 ? b.m_nLength1 : b.m_nLength2);
                    // On a segment of 1000 m with the start 700 m and the destination 300 m from
                    // this node, the direct stretch is 400 m. Seen from the other node the values
                    // are 300 and 700, and the pair is skipped. The first test also keeps the
                    // unsigned subtraction below from wrapping.
                    if (partialA < partialB || partialA > length) {
                        continue;
                    }
                    const uint32_t d = partialA - partialB;
                    // Driving towards the segment's second node follows the stored direction.
                    const bool along = node == second;
                    // The stretch is timed from the end whose time is fixed: from the
                    // destination's approach when the route is planned for an arrival time,
                    // otherwise from the start's.
                    const int32_t fromMs =
                        p.m_bIsDestTime ? destinationApproach.timeMs : startApproach.timeMs;
                    const int32_t timeMs = network.TravelTime(segmentId, along, d, fromMs);
                    int32_t cost =
                        LinkCost(timeMs, Metres16(d), p.TimeWeight(), p.DistanceWeight());
                    const int16_t fixed = network.StaticMalus(segmentId, along);
                    // This must be tested before the malus is applied: an inadmissible segment is
                    // dropped, not merely made dearer.
                    if (MalusKindForLink(fixed) == maluskind::NotAdmissible) {
                        continue;
                    }
                    ApplyMalus(fixed, cost);
                    // A blocked stretch between the two points is skipped like an inadmissible
                    // static malus: the search may still find a detour.
                    const int16_t dynamic = network.DynamicMalus(segmentId, along);
                    if (dynamic == kBlockedMalus) {
                        if (!p.AdditionalBlocking()) {
                            continue;
                        }
                        // When blocked stretches may be used, the fixed extra cost takes the place
                        // of the malus.
                        cost += p.AdditionalBlockingCost();
                    } else {
                        ApplyMalus(dynamic, cost);
                    }
                    // Both approaches belong to the total, since different description pairs may
                    // have different ones. On equal cost the connection found first stays.
                    const int32_t total = cost + startApproach.cost + destinationApproach.cost;
                    if (meeting.found && total >= meeting.bestCost) {
                        continue;
                    }
                    meeting.found = true;
                    // This flag and the segment fields below let CoveredByDirect leave out seeds
                    // that the direct connection makes needless, so they must be set together.
                    meeting.direct = true;
                    meeting.bestCost = total;
                    meeting.segmentCountryIndex = country;
                    meeting.segmentTileNumber = segmentId.number;
                    meeting.segmentLinkIndex = segmentId.index;
                    meeting.directLength = static_cast<int32_t>(d);
                    meeting.directTime = Seconds(timeMs);
                    // 0 is the stored direction and 1 the opposite one, as CoveredByDirect reads
                    // it.
                    meeting.orientation = node == second ? 0 : 1;
                }
            }
        }
    }
    return 0;
}

namespace {

// A node with a turn chain: restricted turns and no teleporter.
bool TurnRestricted(uint8_t flags) {
    return (flags & 0x10) != 0 && (flags & 0x20) == 0;
}

} // namespace

// Seeds one side of a search. For each usable node of the waypoint's descriptions it finds or
// allocates the tile's fields, prices approach, partial segment and potential, writes the label if
// it is cheaper, queues it and adds an entry to seeds. Run FindSameSegmentRoute first if its
// meeting is to suppress covered seeds. The first error stops the seeding; entries made before it
// stay in the list.
int32_t InitQueue(const PrecomputedRouterParameter& p, SeedNetwork& network,
                  BucketCalcFieldAgency& agency, const Continuation* continuations,
                  bool oneForWaypoint, const CLinkDesc& waypoint, bool targetsOnly, uint8_t side,
                  Heap& heap, std::vector<SeedListEntry>& seeds, const MeetingRecord& meeting) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::InitQueue()");
    seeds.clear();
    int32_t error = 0;
    const bool chains = p.ConsiderBannedTurns;
    for (uint32_t d = 0; error == 0 && waypoint.m_pLinkList && d < waypoint.m_nLinkCount; ++d) {
        const CStandardLinkDesc& link = waypoint.m_pLinkList[d];
        // Either one continuation serves the whole waypoint, or the array runs parallel to the
        // descriptions and must hold one for each of them.
        const Continuation* continuation =
            continuations == nullptr ? nullptr
                                     : (oneForWaypoint ? continuations : continuations + d);
        const Approach approach = ApproachOf(p, waypoint.m_nWaypointType, link);
        for (int16_t k = 0; error == 0 && link.m_pRtgNodeIds && k < link.m_nNodeCount; ++k) {
            const CUniqueID& node = link.m_pRtgNodeIds[k];
            // A valid continuation ties the leg to the node where the previous one ended, so the
            // description's other nodes are passed over.
            if (continuation != nullptr && continuation->valid && !(continuation->node == node)) {
                continue;
            }
            // For a waypoint by name, side 0 passes over node entry 0 and side 1 over entry 1, so
            // of two nodes each side keeps the opposite one.
            if (waypoint.m_nWaypointType == CWaypointDesc::wtByName && k == side) {
                continue;
            }
            uint16_t country = 0;
            if (!network.CountryIndex(node.code, country)) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                error = routererr::InvalidCountryCode;
                break;
            }
            // A country that is not allowed only loses its nodes; an unknown one, above, is an
            // error.
            if (!network.CountryAllowed(country)) {
                continue;
            }
            const uint8_t flags = network.NodeFlags(node);
            // Turn restrictions matter only when banned turns are considered; otherwise the node
            // is treated like any other.
            const bool restricted = chains && TurnRestricted(flags);
            const TileKey key{country, node.number};
            uint32_t first = 0;
            uint32_t other = 0;
            agency.FindTile(key, side, first, other);
            // 0 means that the tile has no fields for this side yet. Allocating and building
            // chains belong together and happen once for each tile and side; a later seed in the
            // same tile reuses the fields and must not rebuild them.
            if (first == 0) {
                const uint32_t count = network.TileFieldCount(node, chains);
                error = agency.AllocateTile(key, count, side, first, other);
                if (error != 0) {
                    break;
                }
                if (chains) {
                    network.BuildChains(agency, first, node, side);
                }
            }
            // A tile's node fields lie in index order: with first at 101, node 7 has field 108.
            uint32_t index = first + node.index;
            // The seed's incoming link: the description's segment, or the continuation's.
            const CUniqueID* incoming = nullptr;
            // The description's own segment takes precedence; the continuation's segment counts
            // only when the description names none.
            if (link.m_nLinkType == CLocation::ltSegment && link.m_pElementId) {
                incoming = link.m_pElementId.get();
            } else if (continuation != nullptr && continuation->valid) {
                incoming = &continuation->segment;
            }
            ChainLinkReference reference;
            // The reference holds usable values only when this is true, so each later use is
            // guarded by it.
            const bool knownIncoming =
                incoming != nullptr && network.LinkReference(node, *incoming, reference);
            // With a known incoming link the seed belongs in the chain field for that link, so
            // that the turns banned from it apply. The index moves by the distance within the
            // chain; if the chain has no such field, the node's base field is used.
            if (restricted && knownIncoming) {
                CalcField* base = agency.Field(index);
                CalcField* chainField = base == nullptr ? nullptr
                                                        : base->FindChainField(reference.linkIndex,
                                                                               reference.tileOffset,
                                                                               EEntryKind::eekLink);
                if (chainField != nullptr) {
                    index += static_cast<uint32_t>(chainField - base);
                }
            }
            network.ReportTile(side, node.number);

            int32_t seedCost = 0;
            int32_t partialTimeMs = 0;
            int32_t partialLength = 0;
            bool against = false;
            // Only a description on a segment has a partial stretch to price. The others start at
            // the node itself, with a seed cost of 0 before the potential.
            if (link.m_nLinkType == CLocation::ltSegment && link.m_pElementId) {
                // Entry 0 uses the first length and any other entry the second, the same
                // convention as in FindSameSegmentRoute.
                partialLength = k == 0 ? link.m_nLength1 : link.m_nLength2;
                int16_t fixed = 0;
                int16_t dynamic = 0;
                // Passing the approach time lets a time-dependent model price the stretch for the
                // moment it is reached. A false result drops the node and makes no seed entry.
                if (!network.PartialSegment(*link.m_pElementId, node, side,
                                            static_cast<uint32_t>(partialLength), approach.timeMs,
                                            partialTimeMs, fixed, dynamic, against)) {
                    continue;
                }
                if (MalusKindForLink(fixed) == maluskind::NotAdmissible) {
                    continue;
                }
                seedCost = LinkCost(partialTimeMs, Metres16(partialLength), p.TimeWeight(),
                                    p.DistanceWeight());
                ApplyMalus(fixed, seedCost);
                // Same treatment as in the same-segment check: the blocked value does not reach
                // ApplyMalus.
                if (dynamic == kBlockedMalus) {
                    if (!p.AdditionalBlocking()) {
                        continue;
                    }
                    seedCost += p.AdditionalBlockingCost();
                } else {
                    ApplyMalus(dynamic, seedCost);
                }
            }
            // The potential is part of the label's cost and so of the heap key, and the entry in
            // seeds contains it too.
            seedCost += network.SeedPotential(node, side);
            const bool covered = network.CoveredByDirect(meeting, node, side);
            // Approach and seed cost are added in 64 bits, so a sum beyond the 32-bit range is
            // caught by the limit and does not wrap to a small cost.
            const int64_t total = static_cast<int64_t>(approach.cost) + seedCost;
            if (total > CalcField::kMaxCost) {
                LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
                error = routererr::MaximumCostExceeded;
                break;
            }
            // The field is fetched by the final index, which may have moved into the chain above.
            CalcField* field = agency.Field(index);
            if (field == nullptr) {
                error = routererr::InternalError;
                break;
            }
            // A node reached twice, for instance through two descriptions, keeps the cheaper
            // label, and the earlier one on equal cost. A covered node gets no label and no heap
            // element here, but is still listed in seeds.
            if (!covered && (!field->IsReached() || total < field->Cost())) {
                field->SetSeed(true);
                field->SetCost(static_cast<int32_t>(total));
                uint16_t word = CalcField::kReachedBit;
                if (side != 0) {
                    word |= CalcField::kSideBit;
                }
                // Only the link reference survives from the old word; the other bits are replaced
                // by the reached and side bits.
                field->SetLinkWord(static_cast<uint16_t>(
                    (field->LinkWord() & CalcField::kLinkReferenceMask) | word));
                // The chain step must be kept: it leads to the next field of the node's chain, and
                // without it the walks below would stop early.
                uint16_t chain = field->ChainWord() & CalcField::kChainStepMask;
                if (against) {
                    chain |= CalcField::kAgainstDirection;
                }
                if (p.ConsiderBannedTurns) {
                    chain |= CalcField::kUTurnPermitted;
                }
                field->SetChainWord(chain);
                // A restricted node without a known incoming link matches neither branch; its
                // entry kind is set for the whole chain further down.
                if (knownIncoming) {
                    field->SetLinkReference(reference.linkIndex, reference.tileOffset);
                    field->SetEntryKind(EEntryKind::eekLink);
                } else if (!restricted) {
                    field->SetEntryKind(EEntryKind::eekSeed);
                }
                field->SetCountryIndex(country);
                // Times are kept only in dynamic mode and where the agency has room for them. The
                // partial time counts in milliseconds, the approach in whole seconds: 2400 ms and
                // an approach of 1600 ms give 2400 + 2000 = 4400.
                if (uint32_t* time = agency.TravelTime(index);
                    time != nullptr && p.m_bEnableDynamic) {
                    *time = static_cast<uint32_t>(partialTimeMs + Seconds(approach.timeMs) * 1000);
                    // A start linked onto a connection arrives when the connection does.
                    if (side == 0 && link.m_nLinkType == CLocation::ltCombinedTransport &&
                        link.m_pElementId) {
                        const int32_t duration = network.ConnectionDurationMs(*link.m_pElementId);
                        // The connection's duration replaces the sum, approach included; a
                        // negative result leaves the sum in place.
                        if (duration >= 0) {
                            *time = static_cast<uint32_t>(duration);
                        }
                    }
                }
                if (restricted && !knownIncoming) {
                    // The copy comes after cost, words and country are set, so the chain fields
                    // take over the finished label. The entry kinds are set after it, so the copy
                    // cannot overwrite them.
                    field->CopyToChain();
                    // The route begins (or ends) at the node: no turn is driven there, so no
                    // chain field counts as entered by its link.
                    for (CalcField* f = field; f != nullptr;
                         f = f->ChainStep() != 0 ? f + f->ChainStep() : nullptr) {
                        f->SetEntryKind(EEntryKind::eekSeed);
                    }
                }
                // With targetsOnly the labels are written for the other side to meet, but nothing
                // is queued, so this side does not expand from them.
                if (!targetsOnly) {
                    // Normally one element is queued. A restricted node without a known incoming
                    // link queues each field of its chain, since the route may leave by any of
                    // them.
                    for (CalcField* f = field; f != nullptr;
                         f = (restricted && !knownIncoming && f->ChainStep() != 0)
                                 ? f + f->ChainStep()
                                 : nullptr) {
                        PriorityQueueElement element;
                        element.nodeIndex = node.index;
                        // The search keeps the node's tile number in the tile reference.
                        element.tile.position32 = static_cast<int32_t>(node.number);
                        element.key = f->Cost();
                        // The offset within the chain is added to the seed's index: with index
                        // 108, a field two places on gets 110.
                        element.calcFieldIndex = index + static_cast<uint32_t>(f - field);
                        error = heap.Push(element);
                        if (error != 0) {
                            break;
                        }
                    }
                }
            }
            // The break after a failed push leaves only the queueing loop; this one leaves the
            // node loop before the seed is listed.
            if (error != 0) {
                break;
            }
            // An entry is made even when the field kept an older, cheaper label, so one node may
            // appear several times. Node entry and description index let a reader find the link
            // the seed came from.
            SeedListEntry entry;
            entry.countryIndex = country;
            entry.tileNumber = node.number;
            entry.nodeIndex = node.index;
            entry.nodeEntry = k;
            entry.description = static_cast<int32_t>(d);
            entry.cost = static_cast<int32_t>(total);
            entry.length = partialLength + approach.length;
            // The parts are rounded apart: 1400 ms and 1400 ms give 1 + 1 = 2 seconds, although
            // the sum of 2800 ms would round to 3.
            entry.time = Seconds(partialTimeMs) + Seconds(approach.timeMs);
            // The time a seed's field starts with, as the time-dependent seeding above gives
            // it: the approach counts in whole seconds, as the route's approach does.
            entry.timeMs = partialTimeMs + Seconds(approach.timeMs) * 1000;
            seeds.push_back(entry);
        }
    }
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::InitQueue()");
    // 0 does not promise a seed: a waypoint without links, or one whose nodes were all skipped,
    // leaves the list empty.
    return error;
}

} // namespace rtg
