// The routing network as the seeding of a search and the same-segment check read it.

#include "routing/engine/search/SearchNetwork.h"

#include "kernel/network/RtgMapData.h"
#include "routing/engine/ProgressInfo.h"
#include "routing/engine/search/LinkExpansion.h"
#include "routing/engine/search/LinkServices.h"
#include "routing/engine/search/RouterExceptions.h"
#include "routing/engine/search/SearchContext.h"

namespace rtg {

using namespace expansion;

// The scope is built from the dereferenced pool, so the context must have one here, although
// SearchContext itself allows null. Context and prices are kept as references, not copied.
SearchNetwork::SearchNetwork(const SearchContext& context, const PriceSet& prices,
                             const GoalEstimate* estimate, bool kBest)
    : m_TileRecords(*context.pool, context.blocks), m_Context(context), m_Prices(prices),
      m_pEstimate(estimate), m_bKBest(kBest) {}

// Without a map the index is left untouched; for an unknown code it is overwritten with
// kNoCountry. Use it only when the result is true.
bool SearchNetwork::CountryIndex(uint16_t code, uint16_t& index) const {
    const RtgMapData* map = m_Context.map;
    if (map == nullptr) {
        return false;
    }
    index = map->FindCountryIndex(code);
    return index != RtgMapData::kNoCountry;
}

bool SearchNetwork::CountryAllowed(uint16_t countryIndex) const {
    return m_Prices.IsCountryAllowed(countryIndex);
}

// An unreadable node yields 0, which InitQueue takes as a node without restricted turns.
uint8_t SearchNetwork::NodeFlags(const CUniqueID& node) {
    const RouterNodeCursor cursor(m_Context, node);
    return cursor.IsValid() ? cursor.FlagByte() : 0;
}

// For an unreadable node the count is the smallest one that still holds its own field: node index
// 7 needs 8 fields, 0 to 7. BuildChains leaves such a tile alone.
uint32_t SearchNetwork::TileFieldCount(const CUniqueID& node, bool chains) {
    const RouterNodeCursor cursor(m_Context, node);
    if (!cursor.IsValid()) {
        return static_cast<uint32_t>(node.index) + 1;
    }
    return FieldCountOf(cursor.Tile(), chains);
}

void SearchNetwork::BuildChains(BucketCalcFieldAgency& agency, uint32_t first,
                                const CUniqueID& node, uint8_t side) {
    const RouterNodeCursor cursor(m_Context, node);
    if (cursor.IsValid()) {
        BuildChainsOf(agency, cursor.Tile(), first, side);
    }
}

// Searches the links at the node for the segment and splits the stored reference word: the top two
// bits are the tile offset, so a word of 0x8005 has offset 2. When false is returned, the
// reference is unchanged.
bool SearchNetwork::LinkReference(const CUniqueID& node, const CUniqueID& segment,
                                  ChainLinkReference& reference) {
    RouterNodeCursor cursor(m_Context, node);
    for (uint8_t k = 0; cursor.IsValid() && k < cursor.LinkCount(); ++k) {
        RouterLinkCursor link;
        bool along = false;
        if (cursor.LinkAt(k, link, along) && link.Tile().TileNumber() == segment.number &&
            link.LinkIndex() == segment.index) {
            const uint16_t word = cursor.LinkReference(k);
            reference = {static_cast<uint16_t>(word & CalcField::kLinkIndexMask),
                         static_cast<uint8_t>(word >> 14)};
            return true;
        }
    }
    return false;
}

bool SearchNetwork::PartialSegment(const CUniqueID& segment, const CUniqueID& node, uint8_t side,
                                   uint32_t partialLength, int32_t fromMs, int32_t& timeMs,
                                   int16_t& staticMalus, int16_t& dynamicMalus, bool& against) {
    // The exceptions are priced with the road editor's layer in view, so this cursor type is used
    // here and in DynamicMalus, while the other segment readers take the plain one.
    RoadEditorLinkCursor link(m_Prices.Params().m_bEnableRoadEditor, m_Prices.Layer());
    if (!PositionLink(m_Context, link, segment)) {
        return false;
    }
    RouterNodeCursor first;
    // Tells which end of the segment the seed node is; both the driving direction and the against
    // flag follow from it.
    const bool nodeIsFirst = first.ToFirstNode(link) && IdOf(first) == node;
    // Side 0 drives from the point to the node, side 1 from the node to the point.
    const bool drivingAlong = side == 0 ? !nodeIsFirst : nodeIsFirst;
    // Time works on the link loaded last, so LoadLink has to come first.
    m_Prices.TravelTimes().LoadLink(link);
    timeMs = m_Prices.TravelTimes().Time(fromMs, Metres16(partialLength), drivingAlong ? 1 : 0);
    // An impassable stretch is reported as false, and InitQueue then drops this node without an
    // error.
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    const PrecomputedRouterParameter& p = m_Prices.Params();
    staticMalus =
        SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, drivingAlong));
    dynamicMalus =
        ExceptionMalus(m_Prices.Params(), m_Context.exceptions, link, drivingAlong, false);
    // Depends on the node alone, not on the side: true whenever the node is the segment's first
    // one.
    against = nodeIsFirst;
    return true;
}

// Tells whether the direct connection already serves a seed at this node. Needs the segment fields
// and the orientation that FindSameSegmentRoute writes together with the direct flag.
bool SearchNetwork::CoveredByDirect(const MeetingRecord& meeting, const CUniqueID& node,
                                    uint8_t side) {
    if (!meeting.found || !meeting.direct) {
        return false;
    }
    RouterLinkCursor link(m_Context);
    link.Tile().MoveTo(meeting.segmentTileNumber, meeting.segmentCountryIndex);
    if (!link.SetLink(meeting.segmentLinkIndex)) {
        return false;
    }
    // Orientation 0 drives the segment along its stored direction: from the start the route
    // never needs the second node, towards the destination never the first.
    const bool wantSecond = (meeting.orientation == 0) == (side == 0);
    RouterNodeCursor end;
    if (!(wantSecond ? end.ToSecondNode(link) : end.ToFirstNode(link))) {
        return false;
    }
    return IdOf(end) == node;
}

// The k-best modes, and nodes whose position cannot be read, use offset 0, 0, so such nodes of one
// tile share the same estimate point.
int32_t SearchNetwork::SeedPotential(const CUniqueID& node, uint8_t side) {
    if (m_pEstimate == nullptr) {
        return 0;
    }
    UniqueGeoID position;
    const RtgMapData* map = m_Context.map;
    if (m_bKBest || map == nullptr || map->GetNodePosition(node, position) != 0) {
        return m_pEstimate->SeedPotential(GoalEstimate::NodePoint(node.number, 0, 0), side);
    }
    return m_pEstimate->SeedPotential(
        GoalEstimate::NodePoint(node.number, position.offset.x, position.offset.y), side);
}

void SearchNetwork::ReportTile(uint8_t side, uint32_t tileNumber) {
    if (m_pProgress != nullptr) {
        (side == 0 ? m_pProgress->forwardBox : m_pProgress->backwardBox).ExtendByTile(tileNumber);
    }
}

// The record holds seconds. -1 stands for an unreadable record, which InitQueue tells apart from a
// real duration of 0.
int32_t SearchNetwork::ConnectionDurationMs(const CUniqueID& connection) {
    const ConnectionCursor record(m_Context, true, connection);
    return record.IsValid() ? static_cast<int32_t>(record.Duration() * 1000) : -1;
}

// The outputs are written only after both end nodes have been found, so a false result leaves them
// as they were.
bool SearchNetwork::Segment(const CUniqueID& segment, uint32_t& length, CUniqueID& first,
                            CUniqueID& second) {
    RouterLinkCursor link;
    if (!PositionLink(m_Context, link, segment)) {
        return false;
    }
    RouterNodeCursor a;
    RouterNodeCursor b;
    if (!a.ToFirstNode(link) || !b.ToSecondNode(link)) {
        return false;
    }
    length = link.Length();
    first = IdOf(a);
    second = IdOf(b);
    return true;
}

// A segment that cannot be positioned counts as impassable, so no usable time is made up for it.
int32_t SearchNetwork::TravelTime(const CUniqueID& segment, bool along, uint32_t length,
                                  int32_t startMs) {
    RouterLinkCursor link;
    if (!PositionLink(m_Context, link, segment)) {
        return TravelTimeModel::kImpassableTime;
    }
    m_Prices.TravelTimes().LoadLink(link);
    return m_Prices.TravelTimes().Time(startMs, Metres16(length), along ? 1 : 0);
}

// Priced as side 0, since the direct connection is driven from the start; along alone then decides
// the direction.
int16_t SearchNetwork::StaticMalus(const CUniqueID& segment, bool along) {
    RouterLinkCursor link;
    if (!PositionLink(m_Context, link, segment)) {
        return kBlocked;
    }
    const PrecomputedRouterParameter& p = m_Prices.Params();
    return SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
}

int16_t SearchNetwork::DynamicMalus(const CUniqueID& segment, bool along) {
    RoadEditorLinkCursor link(m_Prices.Params().m_bEnableRoadEditor, m_Prices.Layer());
    if (!PositionLink(m_Context, link, segment)) {
        return kBlocked;
    }
    return ExceptionMalus(m_Prices.Params(), m_Context.exceptions, link, along, false);
}

} // namespace rtg
