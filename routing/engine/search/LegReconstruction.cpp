// The reconstruction of a leg's route once its two sides have met: each side's half traced
// back from the meeting node over the calc fields to its seed, with the segments, their times,
// costs and maluses, the ferries and teleporters crossed, the node identifiers and the partial
// start and destination segments.
//
// Two choices of the reconstruction: a partial start or destination segment carries no
// connection bits (bits 1 and 2 of its flags), since the route calculator and the route graph
// read those bits as "ferry" and "teleporter" on any segment; and a teleporter segment costs
// what the search paid for it (1), so that its cost is not lost from the segments' sum. A leg
// along one segment takes its route links from the seeds of descriptions on that segment
// before cheaper seeds of other descriptions on the same nodes: the leg starts and ends
// there, and a cheaper seed from another segment would name a point the leg never passes.

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/LinkExpansion.h"
#include "routing/engine/search/OneToOneSearch.h"
#include "routing/engine/search/ferry/FerryCursor.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rtg {

using namespace expansion;

namespace {

// The steps a half route makes room for before it walks: a short leg's half needs no more.
constexpr size_t kReservedSteps = 16;

} // namespace

// One side's trace, filled by HalfRouteOf and joined by Reconstruct. Each step pushes one segment
// and the node at its outer end together, so both lists keep the same length and nodes[i] is the
// end of segments[i] farther from the meeting node. legTime sums the segments' times and leaves
// the approach out.
struct OneToOneSearch::HalfRoute {
    std::vector<RouteElementId> nodes;   // in walk order, without the meeting node
    std::vector<CRouteSegment> segments; // in walk order
    int32_t legTime = 0;                 // seconds
};

// Picks the cheapest seed on the node and uses out as the running best, so out stays untouched
// when nothing matches. The strict comparison keeps the first of equal seeds: costs 120, 90, 90
// give the second entry. A side without a seed list counts as no match and ends in InternalError,
// since a walk that stopped at a seed field must find its seed here.
int32_t OneToOneSearch::FindSeed(uint8_t side, uint16_t countryIndex, uint32_t tile, uint16_t node,
                                 SeedListEntry& out) const {
    bool found = false;
    if (m_pSeeds[side] != nullptr) {
        for (const SeedListEntry& seed : *m_pSeeds[side]) {
            // The test of found comes before the cost comparison so that whatever the caller left
            // in out is never compared.
            if (seed.countryIndex == countryIndex && seed.tileNumber == tile &&
                seed.nodeIndex == node && (!found || seed.cost < out.cost)) {
                out = seed;
                found = true;
            }
        }
    }
    if (!found) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    return 0;
}

// The rtg:: qualifier is needed: inside the class the plain name would find this member and not
// the free function. The seed's description number selects the entry of the waypoint, so the
// waypoint passed must be the one whose seed list the seed came from.
void OneToOneSearch::MakeRouteLink(const CLinkDesc& waypoint, const SeedListEntry& seed,
                                   CRouteLink& routeLink) const {
    rtg::MakeRouteLink(m_Prices.Params(), waypoint, seed.description, routeLink);
}

CalcField* SearchTree::ChooseChainField(RouterNodeCursor& node, CalcField* base,
                                        const RouterLinkCursor& outgoing, uint8_t side) {
    return ChooseChainFieldAt(node, base, node.LinkPosition(outgoing), side);
}

// Walks the node's chain of fields and returns the cheapest one of this side from which the turn
// to the link at position out is allowed, with turn cost and U-turn cost counted in. A position of
// LinkCount or more means that no link is left by, and then no turn is checked. The result is null
// when no field qualifies, so callers must test it.
CalcField* SearchTree::ChooseChainFieldAt(const RouterNodeCursor& node, CalcField* base,
                                          uint8_t out, uint8_t side) {
    const NodeTurns turns(m_Prices.Params(), node);
    const uint16_t outReference = out < node.LinkCount() ? node.LinkReference(out) : 0;
    CalcField* best = nullptr;
    int64_t bestCost = 0;
    // ChainStep is a distance in fields from the current one, and 0 ends the chain. The steps are
    // plain pointer arithmetic, so base has to point into the field storage itself, not at a copy
    // of a field.
    for (CalcField* p = base; p != nullptr;
         p = p->ChainStep() != 0 ? p + p->ChainStep() : nullptr) {
        if (!p->IsReached() || p->Side() != side) {
            continue;
        }
        int32_t extra = 0;
        const bool byLink = p->EntryKind() == EEntryKind::eekLink;
        if (byLink && out < node.LinkCount()) {
            // The turn is tested in driving direction. On side 0 the field's link is driven in and
            // out is driven away; on side 1 the walk runs against the driving, so the two change
            // places. A link that is not found in the node's list skips the test and leaves extra
            // at 0.
            const uint8_t in = PositionOf(node, p->LinkIndex(), p->TileOffset());
            if (in < node.LinkCount() &&
                !turns.TurnAllowed(side == 0 ? in : out, side == 0 ? out : in, extra)) {
                continue;
            }
        }
        // The sum is taken in 64 bits so that a high field cost plus the turn's extra cost cannot
        // wrap and win the comparison.
        int64_t cost = p->Cost() + static_cast<int64_t>(extra);
        // A link reference holds the link index in its low bits and the tile offset in its top two
        // bits. When both equal the field's own, the route would leave by the link it came in on,
        // so the U-turn cost is added and does not forbid the field.
        if (byLink && (outReference & CalcField::kLinkIndexMask) == p->LinkIndex() &&
            (outReference >> 14) == p->TileOffset()) {
            cost += m_Prices.Params().EffectiveUTurnCost();
        }
        // The lowest total wins, not the lowest field cost: a field of cost 100 with a turn cost
        // of 20 loses to one of cost 115 with a free turn. On equal totals a field entered over a
        // link replaces the earlier choice, while one entered otherwise does not.
        if (best == nullptr || cost < bestCost || (cost == bestCost && byLink)) {
            best = p;
            bestCost = cost;
        }
    }
    return best;
}

// Looks through the chain only where it can matter: the agency keeps chains, the node restricts
// turns and the base field was not entered as a seed. In the other cases the base field is the
// answer, including null, which is passed through.
CalcField* SearchTree::PredecessorField(RouterNodeCursor& node, CalcField* base,
                                        const RouterLinkCursor& outgoing, uint8_t side) {
    if (base == nullptr || !Chains() || !TurnRestricted(node.FlagByte()) ||
        base->EntryKind() == EEntryKind::eekSeed) {
        return base;
    }
    return ChooseChainField(node, base, outgoing, side);
}

// Finds the field from which the trace goes on at a node. An own index of 0 means that the tile
// has no fields on this side. The outputs are cleared first, so on NoCalcField the caller gets a
// null field and index 0.
int32_t SearchTree::FindPredecessorField(const RouterNodeCursor& node, uint8_t side,
                                         uint8_t leaving, CalcField*& field, uint32_t& fieldIndex) {
    field = nullptr;
    fieldIndex = 0;
    uint32_t own = 0;
    uint32_t other = 0;
    if (node.IsValid()) {
        m_Agency.FindTile(TileKey{node.Tile().CountryIndex(), node.Tile().TileNumber()}, side, own,
                          other);
    }
    CalcField* base = own != 0 ? m_Agency.Field(own + node.NodeIndex()) : nullptr;
    CalcField* chosen = base;
    // The base field is kept without a chain search only if it has both the seed bit and the seed
    // entry kind. A field with the seed bit that was entered over a link still goes through the
    // choice, unlike in PredecessorField, which looks at the entry kind alone.
    if (base != nullptr && Chains() && TurnRestricted(node.FlagByte()) &&
        !(base->IsSeed() && base->EntryKind() == EEntryKind::eekSeed)) {
        chosen = ChooseChainFieldAt(node, base, leaving, side);
    }
    // A field that was reached but not settled may still have had a better predecessor, so only
    // settled fields and seeds are accepted here.
    if (chosen == nullptr || !(chosen->IsSettled() || chosen->IsSeed())) {
        LogText(kChannel, loglevel::Error, "No calcfield found.");
        return routererr::NoCalcField;
    }
    field = chosen;
    // The index is that of the chosen field, not of the base: with own 1000, node index 7 and a
    // field 3 places behind the base it is 1010. Callers can use it to look up data stored per
    // field, such as the travel time.
    fieldIndex = own + node.NodeIndex() + static_cast<uint32_t>(chosen - base);
    return 0;
}

// Follows the predecessors from v for at most the given number of steps and stops early at a seed.
// It moves cursors of its own, so v and u stay where they are. When the steps run out, outNode is
// one node beyond outField: two steps from v over P to Q give node Q with the field of P. At a
// seed both name the same node. Zero steps give v with a null field.
int32_t SearchTree::TraceBack(const RouterNodeCursor& v, bool check, const RouterNodeCursor* u,
                              uint32_t steps, uint8_t side, CUniqueID& outNode,
                              CalcField*& outField, uint32_t& outIndex) {
    outField = nullptr;
    outIndex = 0;
    RouterNodeCursor current;
    if (v.IsValid()) {
        PositionNode(m_Router.Context(), current, v.Tile().CountryIndex(), v.Tile().TileNumber(),
                     v.NodeIndex());
    }
    if (!current.IsValid()) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    // With check set, the link from u to v is priced first. If it is blocked for this side, the
    // trace does not start: the result is v itself with a null field and the return value 0, so a
    // caller has to look at the field and not only at the error.
    if (check && u != nullptr && u->IsValid()) {
        RouterNodeCursor from;
        PositionNode(m_Router.Context(), from, u->Tile().CountryIndex(), u->Tile().TileNumber(),
                     u->NodeIndex());
        RouterLinkCursor link;
        if (from.FindLinkTo(current, link)) {
            RouterNodeCursor first;
            // The link runs along its own direction when u is its first node. DirectionArg then
            // combines this with the side before the malus is read.
            const bool along = first.ToFirstNode(link) && first.IsSameNode(from);
            const PrecomputedRouterParameter& p = m_Prices.Params();
            if (SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, along)) ==
                kBlocked) {
                outNode = IdOf(current);
                return 0;
            }
        }
    }
    // The position in the current node's list of the link the walk leaves it by: none at v.
    uint8_t leaving = current.LinkCount();
    for (uint32_t step = 0; step < steps; ++step) {
        CalcField* f = nullptr;
        uint32_t fi = 0;
        if (const int32_t error = FindPredecessorField(current, side, leaving, f, fi); error != 0) {
            outNode = IdOf(current);
            return error;
        }
        outField = f;
        outIndex = fi;
        // The break comes before the move to a predecessor, so current still stands on the seed's
        // node when its identifier is taken below.
        if (f->IsSeed()) {
            break;
        }
        RouterNodeCursor previous;
        const EEntryKind kind = f->EntryKind();
        // For a connection the field's LinkIndex holds the number of a connection record in the
        // current tile, not of a link. The record's counterpart lies at the other end of the
        // crossing, possibly in another tile, and its start node is the predecessor.
        if (kind == EEntryKind::eekFerry || kind == EEntryKind::eekTeleporter) {
            ConnectionCursor here(kind == EEntryKind::eekFerry);
            ConnectionCursor there(kind == EEntryKind::eekFerry);
            here.Tile().Assign(current.Tile());
            bool found = here.SetRecord(f->LinkIndex()) && here.FindCounterpart(there);
            if (found) {
                previous.Tile().Assign(there.Tile());
                found = previous.SetNode(there.Record().startNode);
            }
            if (!found) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
            // A connection has no place in the node's link list. LinkCount stands for "no leaving
            // link", so the next lookup checks no turn between a link and the crossing.
            leaving = previous.LinkCount();
        } else if (kind == EEntryKind::eekLink) {
            RouterLinkCursor link;
            // The field stores its link relative to the tile of its node, so the link's tile is
            // reached from the current tile by the offset before the link can be set.
            link.Tile().AssignAndStep(current.Tile(), f->TileOffset(), false);
            // The bit tells which end the predecessor is: when clear, the search ran from the
            // link's first node to its second, so the trace goes back to the first; when set, it
            // goes back to the second.
            const bool directionBit = f->IsAgainstDirection();
            if (!link.SetLink(f->LinkIndex()) ||
                !(directionBit ? previous.ToSecondNode(link) : previous.ToFirstNode(link))) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
            // The link just traced is the one by which the predecessor was left. Its position in
            // that node's list is what the next turn of the loop needs to choose among chained
            // fields.
            leaving = previous.LinkPosition(link);
        } else {
            // A seed entry on a field without the seed bit.
            LogText(kChannel, loglevel::Error, "Internal error.");
            return routererr::InternalError;
        }
        current.Tile().Assign(previous.Tile());
        current.SetNode(previous.NodeIndex());
    }
    outNode = IdOf(current);
    return 0;
}

// Tests the turn at v between the link by which the field was entered and the link at position
// leaving, with extra receiving the turn's cost. Where there is no turn between two known links,
// as at a seed, after a connection or for a link not in the list, it answers true with extra 0.
// The sides swap the order as in ChooseChainFieldAt.
bool SearchTree::FinalTurnAllowed(const RouterNodeCursor& v, const CalcField& field,
                                  uint8_t leaving, uint8_t side, int32_t& extra) const {
    extra = 0;
    if (field.EntryKind() != EEntryKind::eekLink) {
        return true;
    }
    const uint8_t entering = PositionOf(v, field.LinkIndex(), field.TileOffset());
    if (entering >= v.LinkCount() || leaving >= v.LinkCount()) {
        return true;
    }
    const NodeTurns turns(m_Prices.Params(), v);
    return side == 0 ? turns.TurnAllowed(entering, leaving, extra)
                     : turns.TurnAllowed(leaving, entering, extra);
}

// Records on the router why a segment of the finished route is blocked. A dynamic block adds one
// entry per restriction the layer reports; a static one adds a single entry for the vehicle type.
// Both can apply to one segment, and without a layer nothing is recorded.
void OneToOneSearch::ListBlockedLink(const RouteElementId& id, const RoadEditorLinkCursor& link,
                                     bool along, int16_t staticMalus, int16_t dynamicMalus) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    LayerAccess* layer = m_Prices.Layer();
    // The two encodings of the direction are opposite: the violation stores 1 for travel against
    // the link, while the layer's query below takes 1 for travel along it.
    const auto against = static_cast<uint8_t>(along ? 0 : 1);
    if (dynamicMalus == kBlocked && layer != nullptr && link.AttributeList() != nullptr) {
        std::map<int32_t, int32_t> restrictions;
        layer->CollectSegmentRestrictions(
            ElementKey{link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()},
            false, along ? 1 : 0, restrictions);
        for (const auto& [code, value] : restrictions) {
            m_Router.BlockedLinks().emplace_back(
                id, ViolationCode{1, static_cast<int16_t>(code), value, against});
        }
    }
    if (staticMalus == kBlocked && layer != nullptr) {
        const bool truck = p.VehicleType == 1;
        // The number serves twice, as the index of the attribute that must be active and as the
        // code in the violation, so both uses have to change together.
        const int16_t code = truck ? 6 : 5;
        if (layer->GetAttributeValues().segments[static_cast<size_t>(code)].active) {
            const int32_t state = truck ? link.Link().TruckBlocking() : link.Link().CarBlocking();
            m_Router.BlockedLinks().emplace_back(id, ViolationCode{1, code, state, against});
        }
    }
}

// Walks from the meeting node to this side's seed, appending a step per link or connection, then
// builds the route link from the seed and adds the stretch on which the waypoint itself lies. On
// an error the half may be partly filled, and Reconstruct then drops it.
int32_t OneToOneSearch::HalfRouteOf(uint8_t side, const MeetingRecord& meeting,
                                    const CLinkDesc& waypoint, CRouteLink& routeLink,
                                    HalfRoute& half) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return routererr::InternalError;
    }
    uint32_t own = 0;
    uint32_t other = 0;
    m_Agency.FindTile(TileKey{meeting.countryIndex, meeting.tileNumber}, side, own, other);
    if (own == 0) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    // The meeting stores one position per side, relative to the start of the tile's fields. It is
    // used as it is: the choice among chained fields begins only at the first predecessor.
    uint32_t fi =
        own + static_cast<uint32_t>(side == 0 ? meeting.forwardPosition : meeting.backwardPosition);
    uint16_t country = meeting.countryIndex;
    uint32_t tile = meeting.tileNumber;
    uint16_t nodeIndex = meeting.nodeIndex;
    const bool dynamic = p.m_bEnableDynamic;
    CalcField* f = m_Agency.Field(fi);
    if (f == nullptr) {
        return routererr::InternalError;
    }
    // Holds the stored time, in milliseconds, of the field the walk stands on. With dynamic data a
    // step's duration is the difference between the stored times of its two ends, so this must
    // move on with each step.
    int64_t rememberedTime = 0;
    if (dynamic) {
        if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
            rememberedTime = *time;
        }
    }
    if (!f->IsSeed()) {
        // Room for the steps of a short half at once, and the walk's cursors, made once: the
        // node it stands on, the node before it and the link between them. The node it goes on
        // from is the one it reached, taken over with its tile.
        half.nodes.reserve(kReservedSteps);
        half.segments.reserve(kReservedSteps);
        RouterNodeCursor current;
        RouterNodeCursor previous;
        RoadEditorLinkCursor link(p.m_bEnableRoadEditor, m_Prices.Layer());
        bool walking = false;
        while (!f->IsSeed()) {
            const bool directionBit = f->IsAgainstDirection();
            // Here along means the driving direction. With the bit clear the predecessor is the
            // link's first node: side 0 drives from there to the current node, along the link,
            // while side 1 drives from the current node towards it, against the link. With the bit
            // set both answers flip.
            const bool along = side == 0 ? !directionBit : directionBit;
            CRouteSegment segment;
            segment.flags = along ? segmentflag::Along : 0;
            if (!walking) {
                if (!PositionNode(m_Router.Context(), current, country, tile, nodeIndex)) {
                    return routererr::InternalError;
                }
                walking = true;
            } else {
                // The tile has to be taken over before the node is set, because the node index
                // counts within the cursor's tile.
                current.Tile().Assign(previous.Tile());
                if (!current.SetNode(previous.NodeIndex())) {
                    return routererr::InternalError;
                }
            }
            const EEntryKind kind = f->EntryKind();
            if (kind == EEntryKind::eekFerry || kind == EEntryKind::eekTeleporter) {
                const bool ferry = kind == EEntryKind::eekFerry;
                ConnectionCursor here(ferry);
                ConnectionCursor there(ferry);
                here.Tile().Assign(current.Tile());
                if (!here.SetRecord(f->LinkIndex()) || !here.FindCounterpart(there)) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    return routererr::InternalError;
                }
                // The departure end in driving direction names the segment and prices it.
                const ConnectionCursor& departure = side == 0 ? there : here;
                segment.id = ElementOf(m_Router.Context(), departure.Tile().CountryIndex(),
                                       departure.Tile().TileNumber(), departure.Position());
                segment.flags = static_cast<uint8_t>(
                    (side != 0 ? segmentflag::Along : 0) |
                    (ferry ? segmentflag::Ferry : segmentflag::Teleporter) |
                    (departure.ConnectionType() << segmentflag::ConnectionTypeShift));
                if (ferry) {
                    const FerryCursor priced(
                        m_Router.Context(), p.m_bEnableRoadEditor, m_Prices.Layer(),
                        CUniqueID(segment.id.country, segment.id.tile, segment.id.index));
                    // The record as the search priced it: the one the road editor changed.
                    const ConnectionCursor& record =
                        priced.IsValid() ? static_cast<const ConnectionCursor&>(priced) : departure;
                    segment.time = static_cast<int32_t>(record.Duration());
                    const ConnectionPriceInput input{record.Duration(), record.StoredLength(),
                                                     record.ConnectionType(), record.AccessWord()};
                    int32_t cost = ConnectionCost(p, input);
                    ApplyConnectionMalus(p, input, cost);
                    if (priced.IsValid()) {
                        ApplyMalus(m_Router.FerryExceptionMalus(m_Prices.Params(), priced), cost);
                    }
                    segment.cost = cost;
                } else {
                    // What the search paid for the teleporter, so that the segments add up to the
                    // route's cost.
                    segment.cost = kTeleporterCost;
                }
                // The walk goes to the other end of the crossing on both sides, whichever end is
                // the departure. Departure only settles the segment's name and price.
                previous.Tile().Assign(there.Tile());
                if (!previous.SetNode(there.Record().startNode)) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    return routererr::InternalError;
                }
            } else {
                link.Tile().AssignAndStep(current.Tile(), f->TileOffset(), false);
                if (!link.SetLink(f->LinkIndex()) ||
                    !(directionBit ? previous.ToSecondNode(link) : previous.ToFirstNode(link))) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    return routererr::InternalError;
                }
                segment.id = ElementOf(m_Router.Context(), link.Tile().CountryIndex(),
                                       link.Tile().TileNumber(), link.LinkIndex());
                const uint16_t length = link.Length();
                segment.length = length;
                TravelTimeModel& times = m_Prices.TravelTimes();
                times.LoadLink(link);
                int32_t timeMs = times.Time(0, length, along ? 1 : 0);
                // The impassable time is a marker and not a duration. It becomes 0 before the
                // additional time is added and before cost and leg time are formed, since
                // otherwise the marker itself would enter the sums.
                if (timeMs == TravelTimeModel::kImpassableTime) {
                    timeMs = 0;
                }
                if (const RouterExceptions* exceptions = m_Router.Exceptions();
                    exceptions != nullptr) {
                    timeMs += exceptions->AdditionalTime(ElementKey{
                        link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()});
                }
                segment.speed = times.Speed(0, length, along ? 1 : 0);
                segment.time = Seconds(timeMs);
                // The cost is formed from the modelled time. With dynamic data the segment's time
                // is replaced further down, but this cost stays as computed here.
                int32_t cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
                // Side 0 is passed for both halves because along already describes the driving
                // direction. Passing the real side as well would turn the direction a second time
                // on side 1.
                const int16_t fixed =
                    SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
                // A blocked link does not stop the reconstruction. The segment stays in the route
                // at its plain cost, because kBlocked is a marker and not an amount to apply, and
                // the reasons are listed below.
                if (fixed == kBlocked) {
                    LogText(kChannel, loglevel::Warning,
                            "Using blocked segment in CalcHalfBaseList");
                } else {
                    ApplyMalus(fixed, cost);
                }
                const int16_t exception =
                    m_Router.ExceptionMalus(m_Prices.Params(), link, along, false);
                if (exception != kBlocked) {
                    ApplyMalus(exception, cost);
                }
                segment.cost = cost;
                if (fixed == kBlocked || exception == kBlocked) {
                    ListBlockedLink(segment.id, link, along, fixed, exception);
                }
                uint32_t pOwn = 0;
                uint32_t pOther = 0;
                m_Agency.FindTile(
                    TileKey{previous.Tile().CountryIndex(), previous.Tile().TileNumber()}, side,
                    pOwn, pOther);
                if (pOwn == 0) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    return routererr::InternalError;
                }
                CalcField* pf = m_Agency.Field(pOwn + previous.NodeIndex());
                // The same choice as in PredecessorField: at a node with restricted turns the base
                // field may belong to an entry from which the turn into this link is forbidden,
                // and following it would trace another route than the one the search found.
                if (Chains() && TurnRestricted(previous.FlagByte()) && pf != nullptr &&
                    pf->EntryKind() != EEntryKind::eekSeed) {
                    pf = ChooseChainField(previous, pf, link, side);
                }
                if (pf == nullptr) {
                    LogText(kChannel, loglevel::Error, "Internal error.");
                    return routererr::InternalError;
                }
                if (!pf->IsSettled() && !pf->IsSeed()) {
                    LogFormat(kChannel, loglevel::Warning,
                              "WARN: CRouterImpl::CalcHalfBaseList: unvisited calc field has been "
                              "used at node %u;%u;%u",
                              static_cast<unsigned>(previous.Tile().TileNumber() >> 16),
                              static_cast<unsigned>(previous.Tile().TileNumber() & 0xFFFF),
                              static_cast<unsigned>(previous.NodeIndex()));
                }
                half.legTime += segment.time;
                half.segments.push_back(segment);
                half.nodes.push_back(ElementOf(m_Router.Context(), previous.Tile().CountryIndex(),
                                               previous.Tile().TileNumber(), previous.NodeIndex()));
                // The trace uses the field up: its settled state is cleared once the walk has
                // moved onto it. Unless it is a seed, FindPredecessorField refuses such a field
                // afterwards, so any trace that relies on these fields has to run before the
                // reconstruction.
                pf->SetSettled(false);
                // The distance is counted from the start of the tile's fields, so the node index
                // and any step along the chain are both contained in it.
                fi = pOwn + static_cast<uint32_t>(pf - m_Agency.Field(pOwn));
                f = pf;
                country = previous.Tile().CountryIndex();
                tile = previous.Tile().TileNumber();
                nodeIndex = previous.NodeIndex();
                if (dynamic) {
                    if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                        // The stored times replace the modelled one, and legTime is corrected by
                        // the difference. With a modelled 14 s and stored times of 95000 and 83000
                        // ms the segment gets 12 s, and legTime, already raised by 14, loses 2.
                        // The absolute value makes the result independent of which end holds the
                        // later time.
                        const int32_t seconds = Seconds(std::abs(rememberedTime - int64_t{*time}));
                        half.legTime += seconds - half.segments.back().time;
                        half.segments.back().time = seconds;
                        rememberedTime = *time;
                    }
                }
                // The link step has already set the field, its index and the node for the next
                // round, so it must not run through the connection's handling below.
                continue;
            }
            // A connection step: the predecessor's field on this side.
            uint32_t pOwn = 0;
            uint32_t pOther = 0;
            m_Agency.FindTile(TileKey{previous.Tile().CountryIndex(), previous.Tile().TileNumber()},
                              side, pOwn, pOther);
            if (pOwn == 0) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
            half.legTime += segment.time;
            half.segments.push_back(segment);
            half.nodes.push_back(ElementOf(m_Router.Context(), previous.Tile().CountryIndex(),
                                           previous.Tile().TileNumber(), previous.NodeIndex()));
            // After a crossing the base field is followed without a look at the chain, as there is
            // no link whose turn could rule a chained field out.
            fi = pOwn + previous.NodeIndex();
            f = m_Agency.Field(fi);
            if (f == nullptr) {
                return routererr::InternalError;
            }
            if (dynamic) {
                // The crossing takes the time the search stored across it, and the next step
                // counts from its far end: else the link before it would take the crossing too.
                if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                    const int32_t seconds = Seconds(std::abs(rememberedTime - int64_t{*time}));
                    half.legTime += seconds - half.segments.back().time;
                    half.segments.back().time = seconds;
                    rememberedTime = *time;
                }
            }
            country = previous.Tile().CountryIndex();
            tile = previous.Tile().TileNumber();
            nodeIndex = previous.NodeIndex();
        }
    }
    SeedListEntry seed;
    // Country, tile and node index name the node where the walk ended. If the meeting field is
    // itself a seed, the loop never ran and they still name the meeting node.
    if (const int32_t error = FindSeed(side, country, tile, nodeIndex, seed); error != 0) {
        return error;
    }
    MakeRouteLink(waypoint, seed, routeLink);
    routeLink.position = side;
    // The description the seed came from, or null when its number is negative or beyond the
    // waypoint's list. With null the route starts or ends at the seed's node and no further
    // segment is added.
    const CStandardLinkDesc* candidate =
        waypoint.m_pLinkList != nullptr && seed.description >= 0 &&
                static_cast<uint32_t>(seed.description) < waypoint.m_nLinkCount
            ? &waypoint.m_pLinkList[seed.description]
            : nullptr;
    if (side == 0 && candidate != nullptr &&
        candidate->m_nLinkType == CLocation::ltCombinedTransport && candidate->m_pElementId) {
        // The start lies on a connection: the route begins with it.
        const FerryCursor ferry(m_Router.Context(), p.m_bEnableRoadEditor, m_Prices.Layer(),
                                *candidate->m_pElementId);
        ConnectionCursor counterpart(true);
        if (!ferry.IsValid() || !ferry.FindCounterpart(counterpart)) {
            LogText(kChannel, loglevel::Error, "Internal error.");
            return routererr::InternalError;
        }
        // A start connection closed to this vehicle means that the leg has no route, which is
        // reported as RouteNotFound and not as an internal error. The test must stay ahead of the
        // pricing, because it keeps the blocked marker away from ApplyMalus further down.
        if (m_Router.IsConnectionBlocked(m_Prices.Params(), ferry) ||
            m_Router.FerryExceptionMalus(m_Prices.Params(), ferry) == kBlocked) {
            return routererr::RouteNotFound;
        }
        const ConnectionPriceInput input{ferry.Duration(), ferry.StoredLength(),
                                         ferry.ConnectionType(), ferry.AccessWord()};
        CRouteSegment segment;
        segment.id = ElementOf(m_Router.Context(), ferry.Tile().CountryIndex(),
                               ferry.Tile().TileNumber(), ferry.Position());
        segment.flags =
            static_cast<uint8_t>((ferry.ConnectionType() << segmentflag::ConnectionTypeShift) |
                                 segmentflag::Along | segmentflag::Ferry);
        segment.time = static_cast<int32_t>(ferry.Duration());
        // The segment's length has 16 bits: a longer crossing keeps the longest length they
        // hold rather than its low bits (70 km would read 4.5 km).
        segment.length = static_cast<uint16_t>(std::min<uint32_t>(ferry.StoredLength(), 0xFFFF));
        int32_t cost = ConnectionCost(p, input);
        ApplyConnectionMalus(p, input, cost);
        ApplyMalus(m_Router.FerryExceptionMalus(m_Prices.Params(), ferry), cost);
        segment.cost = cost;
        // The node at the other end of the connection from the seed.
        const bool seedAtRecord = ferry.Tile().TileNumber() == tile &&
                                  ferry.Tile().CountryIndex() == country &&
                                  ferry.Record().startNode == nodeIndex;
        const ConnectionCursor& departure =
            seedAtRecord ? counterpart : static_cast<const ConnectionCursor&>(ferry);
        half.legTime += segment.time;
        half.segments.push_back(segment);
        half.nodes.push_back(ElementOf(m_Router.Context(), departure.Tile().CountryIndex(),
                                       departure.Tile().TileNumber(),
                                       departure.Record().startNode));
    }
    if (candidate != nullptr && candidate->m_nLinkType == CLocation::ltSegment &&
        candidate->m_pElementId) {
        RoadEditorLinkCursor link(p.m_bEnableRoadEditor, m_Prices.Layer());
        RouterNodeCursor first;
        RouterNodeCursor second;
        if (!PositionLink(m_Router.Context(), link, *candidate->m_pElementId) ||
            !first.ToFirstNode(link) || !second.ToSecondNode(link)) {
            return routererr::InternalError;
        }
        const bool nodeIsFirst = first.Tile().TileNumber() == tile &&
                                 first.Tile().CountryIndex() == country &&
                                 first.NodeIndex() == nodeIndex;
        // The seed sits on one end of the segment and the waypoint somewhere along it. The other
        // end is never driven to, but it is stored as the outer node so that the partial segment
        // has two nodes like any other.
        const RouterNodeCursor& far = nodeIsFirst ? second : first;
        // Side 0 drives from the point to the seed's node, side 1 away from it.
        const bool along = side == 0 ? !nodeIsFirst : nodeIsFirst;
        CRouteSegment segment;
        segment.id = ElementOf(m_Router.Context(), link.Tile().CountryIndex(),
                               link.Tile().TileNumber(), link.LinkIndex());
        // The description carries a length for each of the two ways off the point, and the seed's
        // nodeEntry tells which of them leads to its node.
        const int32_t partial = seed.nodeEntry == 0 ? candidate->m_nLength1 : candidate->m_nLength2;
        segment.length = Metres16(partial);
        TravelTimeModel& times = m_Prices.TravelTimes();
        times.LoadLink(link);
        int32_t timeMs = times.Time(0, segment.length, along ? 1 : 0);
        if (timeMs == TravelTimeModel::kImpassableTime) {
            timeMs = 0;
        }
        if (dynamic) {
            // The seed's arrival time holds the stretch as the search priced it, from the
            // arrival over the approach: the stretch takes that time.
            if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                // The approach is held in seconds and the stored time in milliseconds: 30000 ms
                // with an approach of 12 s leaves 18000 ms. The index still refers to the seed
                // field on which the walk ended. The clamp keeps rounding of the approach from
                // giving a negative time.
                timeMs = static_cast<int32_t>(
                    std::max<int64_t>(0, int64_t{*time} - int64_t{routeLink.approachTime} * 1000));
            }
        }
        segment.time = Seconds(timeMs);
        segment.speed = times.Speed(0, segment.length, along ? 1 : 0);
        // Unlike on the full links above, the cost here follows the stored time when there is one,
        // because the time was replaced before this line.
        int32_t cost = LinkCost(timeMs, segment.length, p.TimeWeight(), p.DistanceWeight());
        const int16_t fixed = SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
        if (fixed != kBlocked) {
            ApplyMalus(fixed, cost);
        }
        const int16_t exception = m_Router.ExceptionMalus(m_Prices.Params(), link, along, false);
        if (exception != kBlocked) {
            ApplyMalus(exception, cost);
        }
        segment.cost = cost;
        segment.flags = static_cast<uint8_t>(
            (along ? segmentflag::Along : 0) |
            (side == 0 ? segmentflag::PartialStart : segmentflag::PartialDestination));
        half.legTime += segment.time;
        half.segments.push_back(segment);
        half.nodes.push_back(ElementOf(m_Router.Context(), far.Tile().CountryIndex(),
                                       far.Tile().TileNumber(), far.NodeIndex()));
    }
    return 0;
}

// Builds the leg in local variables, either from the single segment of a direct meeting or from
// the two halves, and moves it into leg at the end. If the segments or route links cannot be
// built, leg is left as it was. An unknown country among the node positions is different: the
// error is returned, but leg has been filled.
int32_t OneToOneSearch::Reconstruct(const MeetingRecord& meeting, CEngineRoute& leg) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::CalcBaseList()");
    CEngineRoute route;
    std::vector<RouteElementId> nodes;
    std::vector<CRouteSegment> segments;
    int32_t legTime = 0;
    int32_t error = 0;
    // A direct meeting stays on one segment, so no calc fields are traced. Time, length and cost
    // come from the meeting record, and only the seeds at the segment's two ends are still looked
    // up.
    if (meeting.direct) {
        RouterLinkCursor link(m_Router.Context());
        link.Tile().MoveTo(meeting.segmentTileNumber, meeting.segmentCountryIndex);
        RouterNodeCursor first;
        RouterNodeCursor second;
        if (!link.SetLink(meeting.segmentLinkIndex) || !first.ToFirstNode(link) ||
            !second.ToSecondNode(link)) {
            error = routererr::InternalError;
        } else {
            CRouteSegment segment;
            segment.id = ElementOf(m_Router.Context(), meeting.segmentCountryIndex,
                                   meeting.segmentTileNumber, meeting.segmentLinkIndex);
            // The waypoint's first description alone decides whether the segment is marked as
            // partial on that end.
            const auto kindOf = [](const CLinkDesc& w) {
                return w.m_pLinkList != nullptr && w.m_nLinkCount > 0 &&
                       w.m_pLinkList[0].m_nLinkType == CLocation::ltSegment;
            };
            segment.flags =
                static_cast<uint8_t>((meeting.orientation == 0 ? segmentflag::Along : 0) |
                                     (kindOf(m_Start) ? segmentflag::PartialStart : 0) |
                                     (kindOf(m_Destination) ? segmentflag::PartialDestination : 0));
            segment.time = meeting.directTime;
            segment.length = Metres16(meeting.directLength);
            segment.cost = meeting.bestCost;
            legTime += segment.time;
            segments.push_back(segment);
            // Orientation 0 drives from the link's first node to its second. With a as the node
            // behind the start and b as the one ahead, the rest needs no further case for the
            // direction.
            const RouterNodeCursor& a = meeting.orientation == 0 ? first : second;
            const RouterNodeCursor& b = meeting.orientation == 0 ? second : first;
            nodes.push_back(ElementOf(m_Router.Context(), a.Tile().CountryIndex(),
                                      a.Tile().TileNumber(), a.NodeIndex()));
            nodes.push_back(ElementOf(m_Router.Context(), b.Tile().CountryIndex(),
                                      b.Tile().TileNumber(), b.NodeIndex()));
            SeedListEntry seed;
            // Whether a seed comes from a description on the segment the leg drives: the
            // route's end lies there, whatever other description seeds the node more cheaply.
            const auto onSegment = [&](uint8_t side, const SeedListEntry& s) {
                const CLinkDesc& w = side == 0 ? m_Start : m_Destination;
                if (w.m_pLinkList == nullptr || s.description < 0 ||
                    static_cast<uint32_t>(s.description) >= w.m_nLinkCount) {
                    return false;
                }
                const CStandardLinkDesc& c = w.m_pLinkList[s.description];
                return c.m_nLinkType == CLocation::ltSegment && c.m_pElementId &&
                       c.m_pElementId->code == segment.id.country &&
                       c.m_pElementId->number == segment.id.tile &&
                       c.m_pElementId->index == segment.id.index;
            };
            // The node's seed on the first side, else on the other: one on the leg's segment
            // first, then the cheapest (the first of equally cheap ones), as FindSeed chooses.
            const auto find = [&](const RouterNodeCursor& n, uint8_t firstSide) {
                // The side returned tells the caller which waypoint the seed's description belongs
                // to; 2 means that neither side seeds the node. The second side is tried only if
                // the first has no seed there at all, so a cheaper seed on it does not count.
                for (const uint8_t side : {firstSide, static_cast<uint8_t>(1 - firstSide)}) {
                    if (m_pSeeds[side] == nullptr) {
                        continue;
                    }
                    bool found = false;
                    bool foundOnSegment = false;
                    for (const SeedListEntry& s : *m_pSeeds[side]) {
                        if (s.countryIndex != n.Tile().CountryIndex() ||
                            s.tileNumber != n.Tile().TileNumber() || s.nodeIndex != n.NodeIndex()) {
                            continue;
                        }
                        const bool there = onSegment(side, s);
                        // Lying on the segment ranks above cost, and cost decides within the same
                        // rank. Seeds of 50 off the segment, 80 on it, 70 on it and 10 off it are
                        // taken, taken, taken and passed over, which leaves 70. As found starts
                        // out false for each side, a seed kept from an earlier call is never
                        // compared.
                        if (!found || (there && !foundOnSegment) ||
                            (there == foundOnSegment && s.cost < seed.cost)) {
                            seed = s;
                            found = true;
                            foundOnSegment = there;
                        }
                    }
                    if (found) {
                        return side;
                    }
                }
                return uint8_t{2};
            };
            const uint8_t startSide = find(a, 0);
            if (startSide != 2) {
                // The description number only has meaning in the list of the waypoint that made
                // the seed, so the waypoint follows the side that was found and not the end of the
                // route being filled.
                MakeRouteLink(startSide == 0 ? m_Start : m_Destination, seed,
                              route.m_RouteLinks[0]);
            }
            const uint8_t destinationSide = find(b, 1);
            if (destinationSide == 2) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                error = routererr::InternalError;
            } else {
                MakeRouteLink(destinationSide == 0 ? m_Start : m_Destination, seed,
                              route.m_RouteLinks[1]);
            }
        }
    } else {
        HalfRoute start;
        error = HalfRouteOf(0, meeting, m_Start, route.m_RouteLinks[0], start);
        // The destination is traced only after the start has succeeded, so the first error is the
        // one returned.
        if (error == 0) {
            HalfRoute destination;
            error = HalfRouteOf(1, meeting, m_Destination, route.m_RouteLinks[1], destination);
            if (error == 0) {
                nodes.reserve(start.nodes.size() + 1 + destination.nodes.size());
                segments.reserve(start.segments.size() + destination.segments.size());
                // The start half was gathered from the meeting node outwards and has to be turned
                // round; the destination half already runs in driving order. Start nodes B, A,
                // meeting node M and destination nodes C, D give A, B, M, C, D: five nodes for
                // four segments. The meeting node is added here because neither half contains it.
                nodes.assign(start.nodes.rbegin(), start.nodes.rend());
                segments.assign(start.segments.rbegin(), start.segments.rend());
                nodes.push_back(ElementOf(m_Router.Context(), meeting.countryIndex,
                                          meeting.tileNumber, meeting.nodeIndex));
                nodes.insert(nodes.end(), destination.nodes.begin(), destination.nodes.end());
                segments.insert(segments.end(), destination.segments.begin(),
                                destination.segments.end());
                legTime = start.legTime + destination.legTime;
            }
        }
    }
    route.m_RouteLinks[0].position = 0;
    route.m_RouteLinks[1].position = 1;
    if (error == 0) {
        route.m_nRouteCost = meeting.bestCost;
        // The route's totals begin with the two approaches and grow with the segments below,
        // whereas legTime, which goes to the router, covers the segments only.
        route.m_nTotalLength =
            route.m_RouteLinks[0].approachLength + route.m_RouteLinks[1].approachLength;
        route.m_nTotalTime =
            route.m_RouteLinks[0].approachTime + route.m_RouteLinks[1].approachTime;
        // The count has to be set before the copying: the segment loop is bounded by the size of
        // the route's own array, and the node arrays are written by position.
        route.SetNodeCount(static_cast<uint32_t>(nodes.size()), m_bNodeIds, m_bGeoNodeIds);
        for (size_t i = 0; i < segments.size() && i < route.m_pSegments.size(); ++i) {
            route.m_pSegments[i] = segments[i];
            route.m_nTotalLength += segments[i].length;
            route.m_nTotalTime += segments[i].time;
        }
        if (m_bNodeIds) {
            std::copy(nodes.begin(), nodes.end(), route.m_pNodeIDs.begin());
        }
        const RtgMapData* map = m_Router.MapData();
        // The positions are looked up only when they are wanted and map data is present. An
        // unknown country skips its entry and sets the error, yet the loop goes on, so the
        // remaining nodes still get their positions.
        for (size_t i = 0; m_bGeoNodeIds && map != nullptr && i < nodes.size(); ++i) {
            UniqueGeoID position;
            if (map->FindCountryIndex(nodes[i].country) == RtgMapData::kNoCountry) {
                LogText(kChannel, loglevel::Error, "Invalid country code.");
                error = routererr::InvalidCountryCode;
                continue;
            }
            map->GetNodePosition(CUniqueID(nodes[i].country, nodes[i].tile, nodes[i].index),
                                 position);
            route.m_pGeoNodeIDs[i] =
                RouteGeoNodeId{nodes[i].country, nodes[i].tile, position.offset.x,
                               position.offset.y, position.offset.n};
        }
        m_Router.SetLegTime(legTime);
        leg = std::move(route);
    }
    LogText(kChannel, loglevel::Trace, "<-- CRouterImpl::CalcBaseList()");
    return error;
}

} // namespace rtg
