// The one-to-one search of a leg over the routing tiles: seeding, expansion over links, chains,
// ferries and teleporters, meetings and the reconstruction of the leg's route.
//
// Two choices of the reconstruction: a partial start or destination segment carries no
// connection bits (bits 1 and 2 of its flags), since the route calculator and the route graph
// read those bits as "ferry" and "teleporter" on any segment; and a teleporter segment costs
// what the search paid for it (1), so that its cost is not lost from the segments' sum. A leg
// along one segment takes its route links from the seeds of descriptions on that segment
// before cheaper seeds of other descriptions on the same nodes: the leg starts and ends
// there, and a cheaper seed from another segment would name a point the leg never passes.
//
// A link that levelling rejects is skipped alone; the node's further links are still looked
// at. A node lists its links in no order of class, so ending the node's expansion there would
// drop links of better classes that follow and lose routes.

#include "routing/engine/search/OneToOneSearch.h"

#include "common/log/LogClient.h"
#include "kernel/network/RtgMapData.h"
#include "kernel/network/RtgRecordCursor.h"
#include "kernel/network/SegmentNameReader.h"
#include "routing/base/MalusValue.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/CostModel.h"
#include "routing/engine/search/ExpansionRules.h"
#include "routing/engine/search/FerryCursor.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <new>

namespace rtg {

namespace {

// Whether the tile (column << 16 | row) lies outside the search's tile rectangle.
inline bool Outside(const TileRectangle& r, uint32_t tile) {
    const auto column = static_cast<int32_t>(tile >> 16);
    const auto row = static_cast<int32_t>(tile & 0xFFFF);
    return column < r.left || column > r.right || row < r.bottom || row > r.top;
}

constexpr const char* kChannel = "Router";
constexpr uint8_t kRestrictedNode = 0x10;
constexpr uint8_t kConnectionNode = 0x20;
constexpr uint16_t kEmptyReference = 0x3FFF;
constexpr int16_t kBlocked = 2501;
constexpr uint16_t kLinkCallbackCode = 99;
constexpr int32_t kImpassableCost = 2147483647;
// A teleporter costs the same wherever its two nodes lie.
constexpr int32_t kTeleporterCost = 1;
// Word 2 of a link: the link leaves the level byte as it is.
constexpr uint16_t kLevelKeepingBit = 0x4000;
// Byte 2 of a tile's header: not 0, the tile's links are not levelled.
constexpr uint8_t kTileLevelBits = 0x07;

bool TurnRestricted(uint8_t flags) {
    return (flags & kRestrictedNode) != 0 && (flags & kConnectionNode) == 0;
}

bool IsEmpty(uint16_t reference) {
    return (reference & kEmptyReference) == kEmptyReference;
}

// The direction argument of the static malus: whether the move runs the way the side grows.
uint8_t DirectionArg(uint8_t side, bool drivingAlong) {
    return side == 0 ? (drivingAlong ? 0 : 1) : (drivingAlong ? 1 : 0);
}

int32_t Seconds(int64_t ms) {
    return static_cast<int32_t>((ms + 500) / 1000);
}

uint16_t Metres16(int64_t metres) {
    return static_cast<uint16_t>(std::clamp<int64_t>(metres, 0, 65535));
}

// The fields of a tile's block, with chains when asked: from the decoded block that the tile's
// pool record carries, else from the record.
uint32_t FieldCountOf(const RouterTileCursor& tile, bool chains) {
    if (const SharedTileRecord* shared = tile.Shared();
        shared != nullptr && shared->adjacency != nullptr) {
        return chains ? CalcFieldCountWithChains(
                            KeptChainSource{shared->kept, shared->adjacency->Bytes()})
                      : shared->kept.nodeCount;
    }
    const NetworkTileRecord& record = tile.Record();
    return chains ? CalcFieldCountWithChains(RecordChainSource(record), record.NodeCount())
                  : record.NodeCount();
}

// Writes the chains of the tile's block just allocated, from the same source as FieldCountOf.
void BuildChainsOf(BucketCalcFieldAgency& agency, const RouterTileCursor& tile, uint32_t first,
                   uint8_t side) {
    if (const SharedTileRecord* shared = tile.Shared();
        shared != nullptr && shared->adjacency != nullptr) {
        agency.BuildChains(KeptChainSource{shared->kept, shared->adjacency->Bytes()}, first, side);
        return;
    }
    const NetworkTileRecord& record = tile.Record();
    agency.BuildChains(RecordChainSource(record), first, record.NodeCount(), side);
}

// The position of the link reference (index, tile offset) in the node's list; the count when
// it is not listed.
uint8_t PositionOf(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        const uint16_t reference = node.LinkReference(k);
        if (!IsEmpty(reference) && (reference & CalcField::kLinkIndexMask) == linkIndex &&
            (reference >> 14) == tileOffset) {
            return k;
        }
    }
    return node.LinkCount();
}

// Whether the node's list holds the link reference (index, tile offset).
bool Lists(const RouterNodeCursor& node, uint16_t linkIndex, uint8_t tileOffset) {
    const auto wanted = static_cast<uint16_t>((linkIndex & 0x3FFF) | (tileOffset & 3) << 14);
    for (uint8_t k = 0; k < node.LinkCount(); ++k) {
        if (node.LinkReference(k) == wanted) {
            return true;
        }
    }
    return false;
}

// The banned turns of a turn-restricted node.
class NodeTurns final : public MeetingTurnTest {
public:
    // needed: whether the turns are asked for at all (a search that ignores banned turns
    // leaves the record unread).
    NodeTurns(const PrecomputedRouterParameter& p, const RouterNodeCursor& node, bool needed = true)
        : m_P(p), m_Node(node) {
        // Only a node whose byte says so has banned turns: the others leave the record unread.
        if (needed && node.IsValid() && (node.FlagByte() & netrecord::kNodeBannedTurns) != 0) {
            node.Tile().Record().BannedTurnsOf(node.NodeIndex(), m_List);
        }
    }

    // Whether the turn key is listed and, when it is, its exemption bits.
    bool Listed(uint8_t key, uint8_t& exemptions) const {
        for (uint8_t i = 0; m_List.turns != nullptr && i < m_List.count; ++i) {
            if (m_List.turns[i] == key) {
                exemptions = m_List.flags != nullptr ? m_List.flags[i] : 0;
                return true;
            }
        }
        return false;
    }
    // Whether the turn from the entering to the leaving position may be taken.
    bool TurnAllowed(uint8_t entering, uint8_t leaving, int32_t& extraCost) const {
        extraCost = 0;
        uint8_t exemptions = 0;
        if (!Listed(TurnKey(entering, leaving), exemptions)) {
            return true;
        }
        return BannedTurnPassable(m_P, exemptions, extraCost);
    }
    bool Allowed(const CalcField& forward, const CalcField& backward,
                 int32_t& extraCost) const override {
        extraCost = 0;
        if (forward.EntryKind() != EEntryKind::eekLink ||
            backward.EntryKind() != EEntryKind::eekLink) {
            return true;
        }
        const uint8_t entering = PositionOf(m_Node, forward.LinkIndex(), forward.TileOffset());
        const uint8_t leaving = PositionOf(m_Node, backward.LinkIndex(), backward.TileOffset());
        if (entering >= m_Node.LinkCount() || leaving >= m_Node.LinkCount()) {
            return true;
        }
        return TurnAllowed(entering, leaving, extraCost);
    }

private:
    const PrecomputedRouterParameter& m_P;
    const RouterNodeCursor& m_Node;
    BannedTurnList m_List;
};

bool PositionNode(RouterNodeCursor& node, uint16_t countryIndex, uint32_t tile, uint16_t index) {
    node.Tile().MoveTo(tile, countryIndex);
    return node.SetNode(index);
}

bool PositionLink(RouterLinkCursor& link, const CUniqueID& segment) {
    const RtgMapData* map = RtgMapData::Current();
    if (map == nullptr) {
        return false;
    }
    const uint16_t country = map->FindCountryIndex(segment.code);
    if (country == RtgMapData::kNoCountry) {
        return false;
    }
    link.Tile().MoveTo(segment.number, country);
    return link.SetLink(segment.index);
}

CUniqueID IdOf(const RouterNodeCursor& node) {
    const RtgMapData* map = RtgMapData::Current();
    return CUniqueID(map != nullptr ? map->GetCountryCode(node.Tile().CountryIndex()) : 0,
                     node.Tile().TileNumber(), node.NodeIndex());
}

RouteElementId ElementOf(uint16_t countryIndex, uint32_t tile, uint16_t index) {
    const RtgMapData* map = RtgMapData::Current();
    return {map != nullptr ? map->GetCountryCode(countryIndex) : uint16_t{0}, tile, index};
}

} // namespace

struct OneToOneSearch::HalfRoute {
    std::vector<RouteElementId> nodes;   // in walk order, without the meeting node
    std::vector<CRouteSegment> segments; // in walk order
    int32_t legTime = 0;                 // seconds
};

OneToOneSearch::OneToOneSearch(CRouterImpl& router, const CalcInfo& config,
                               const Continuation& startContinuation, const CLinkDesc& start,
                               const Continuation& destinationContinuation,
                               const CLinkDesc& destination, const LinkCallback& callback,
                               bool isDestTime)
    : m_Router(router), m_Agency(*router.CalcFieldAgency()), m_Config(config),
      m_StartContinuation(startContinuation), m_Start(start),
      m_DestinationContinuation(destinationContinuation), m_Destination(destination),
      m_Callback(callback), m_bIsDestTime(isDestTime),
      m_ExpandLink(router.Params().m_bEnableRoadEditor, router.Layer()),
      m_PassLink(router.Params().m_bEnableRoadEditor, router.Layer()),
      m_ChainLink(router.Params().m_bEnableRoadEditor, router.Layer()),
      m_StreetNames(router.PreferredStreetNames()) {
    m_bLevellingUnlimited = true;
    for (int32_t c = 1; c < kNetworkClasses; ++c) {
        m_bLevellingUnlimited = m_bLevellingUnlimited && router.Params().IsUnlimitedLevelling(c);
    }
    m_bStaticPrices = StaticPrices();
}

OneToOneSearch::~OneToOneSearch() = default;

bool OneToOneSearch::Chains() const {
    return m_Router.Params().ConsiderBannedTurns;
}

// ---------------------------------------------------------------------------------------------
// The network as seeding and the same-segment check read it.

bool OneToOneSearch::CountryIndex(uint16_t code, uint16_t& index) const {
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return false;
    }
    index = map->FindCountryIndex(code);
    return index != RtgMapData::kNoCountry;
}

bool OneToOneSearch::CountryAllowed(uint16_t countryIndex) const {
    return m_Router.IsCountryAllowed(countryIndex);
}

uint8_t OneToOneSearch::NodeFlags(const CUniqueID& node) {
    const RouterNodeCursor cursor(node);
    return cursor.IsValid() ? cursor.FlagByte() : 0;
}

uint32_t OneToOneSearch::TileFieldCount(const CUniqueID& node, bool chains) {
    const RouterNodeCursor cursor(node);
    if (!cursor.IsValid()) {
        return static_cast<uint32_t>(node.index) + 1;
    }
    return FieldCountOf(cursor.Tile(), chains);
}

void OneToOneSearch::BuildChains(BucketCalcFieldAgency& agency, uint32_t first,
                                 const CUniqueID& node, uint8_t side) {
    const RouterNodeCursor cursor(node);
    if (cursor.IsValid()) {
        BuildChainsOf(agency, cursor.Tile(), first, side);
    }
}

bool OneToOneSearch::LinkReference(const CUniqueID& node, const CUniqueID& segment,
                                   ChainLinkReference& reference) {
    RouterNodeCursor cursor(node);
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

bool OneToOneSearch::PartialSegment(const CUniqueID& segment, const CUniqueID& node, uint8_t side,
                                    uint32_t partialLength, int32_t fromMs, int32_t& timeMs,
                                    int16_t& staticMalus, int16_t& dynamicMalus, bool& against) {
    RoadEditorLinkCursor link(m_Router.Params().m_bEnableRoadEditor, m_Router.Layer());
    if (!PositionLink(link, segment)) {
        return false;
    }
    RouterNodeCursor first;
    const bool nodeIsFirst = first.ToFirstNode(link) && IdOf(first) == node;
    // Side 0 drives from the point to the node, side 1 from the node to the point.
    const bool drivingAlong = side == 0 ? !nodeIsFirst : nodeIsFirst;
    m_Router.TravelTimes().LoadLink(link);
    timeMs = m_Router.TravelTimes().Time(fromMs, Metres16(partialLength), drivingAlong ? 1 : 0);
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    const PrecomputedRouterParameter& p = m_Router.Params();
    staticMalus =
        SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, drivingAlong));
    dynamicMalus = m_Router.ExceptionMalus(link, drivingAlong, false);
    against = nodeIsFirst;
    return true;
}

bool OneToOneSearch::CoveredByDirect(const MeetingRecord& meeting, const CUniqueID& node,
                                     uint8_t side) {
    if (!meeting.found || !meeting.direct) {
        return false;
    }
    RouterLinkCursor link;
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

int32_t OneToOneSearch::SeedPotential(const CUniqueID& node, uint8_t side) {
    if (!m_Config.estimate) {
        return 0;
    }
    UniqueGeoID position;
    const RtgMapData* map = m_Router.MapData();
    if (m_Config.kBest || map == nullptr || map->GetNodePosition(node, position) != 0) {
        return m_Estimate.SeedPotential(GoalEstimate::NodePoint(node.number, 0, 0), side);
    }
    return m_Estimate.SeedPotential(
        GoalEstimate::NodePoint(node.number, position.offset.x, position.offset.y), side);
}

void OneToOneSearch::ReportTile(uint8_t side, uint32_t tileNumber) {
    ProgressInfo* progress = m_Router.Progress() ? m_Router.ProgressTracker() : nullptr;
    if (progress != nullptr) {
        (side == 0 ? progress->forwardBox : progress->backwardBox).ExtendByTile(tileNumber);
    }
}

int32_t OneToOneSearch::ConnectionDurationMs(const CUniqueID& connection) {
    const ConnectionCursor record(true, connection);
    return record.IsValid() ? static_cast<int32_t>(record.Duration() * 1000) : -1;
}

bool OneToOneSearch::Segment(const CUniqueID& segment, uint32_t& length, CUniqueID& first,
                             CUniqueID& second) {
    RouterLinkCursor link;
    if (!PositionLink(link, segment)) {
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

int32_t OneToOneSearch::TravelTime(const CUniqueID& segment, bool along, uint32_t length,
                                   int32_t startMs) {
    RouterLinkCursor link;
    if (!PositionLink(link, segment)) {
        return TravelTimeModel::kImpassableTime;
    }
    m_Router.TravelTimes().LoadLink(link);
    return m_Router.TravelTimes().Time(startMs, Metres16(length), along ? 1 : 0);
}

int16_t OneToOneSearch::StaticMalus(const CUniqueID& segment, bool along) {
    RouterLinkCursor link;
    if (!PositionLink(link, segment)) {
        return kBlocked;
    }
    const PrecomputedRouterParameter& p = m_Router.Params();
    return SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
}

int16_t OneToOneSearch::DynamicMalus(const CUniqueID& segment, bool along) {
    RoadEditorLinkCursor link(m_Router.Params().m_bEnableRoadEditor, m_Router.Layer());
    if (!PositionLink(link, segment)) {
        return kBlocked;
    }
    return m_Router.ExceptionMalus(link, along, false);
}

// ---------------------------------------------------------------------------------------------
// The driver's hooks.

int32_t OneToOneSearch::FindSameSegmentRoute(MeetingRecord& meeting, CEngineRoute& leg) {
    return rtg::FindSameSegmentRoute(m_Router.Params(), *this, m_Start, m_Destination, meeting,
                                     leg);
}

int32_t OneToOneSearch::PrepareEstimate() {
    m_Estimate.SetDistanceTable(&m_Router.DistanceTable(), m_Router.FirstDistanceBand());
    m_Estimate.SetMode(m_Config.bidirectional, m_Config.kBest);
    m_Estimate.SetCurrentSide(!m_Config.bidirectional && m_bIsDestTime ? 1 : 0);
    const int32_t result = m_Estimate.Prepare(
        m_Router.Params(), {m_Router.Exceptions(), m_Router.Layer(), m_StreetNames.IsActive()},
        m_Start, m_Destination);
    if (m_pSettings != nullptr) {
        m_pSettings->kBestOffset = m_Estimate.KBestOffset();
    }
    return result;
}

int32_t OneToOneSearch::Seed(uint8_t side, bool targetsOnly, Heap& heap,
                             std::vector<SeedListEntry>& seeds, const MeetingRecord& meeting) {
    m_pSeeds[side] = &seeds;
    m_bStaticPrices = StaticPrices();
    const Continuation& continuation = side == 0 ? m_StartContinuation : m_DestinationContinuation;
    return InitQueue(m_Router.Params(), *this, m_Agency, &continuation, true,
                     side == 0 ? m_Start : m_Destination, targetsOnly, side, heap, seeds, meeting);
}

int32_t OneToOneSearch::EvaluateMeetingNodes(MeetingRecord& meeting) {
    if (m_pSeeds[0] == nullptr) {
        return 0;
    }
    for (const SeedListEntry& seed : *m_pSeeds[0]) {
        uint32_t forward = 0;
        uint32_t backward = 0;
        m_Agency.FindTile(TileKey{seed.countryIndex, seed.tileNumber}, 0, forward, backward);
        if (forward == 0 || backward == 0) {
            continue;
        }
        RouterNodeCursor node;
        const bool valid = PositionNode(node, seed.countryIndex, seed.tileNumber, seed.nodeIndex);
        const bool restricted = valid && Chains() && TurnRestricted(node.FlagByte());
        const NodeTurns turns(m_Router.Params(), node);
        EvaluateMeetingAtNode(MeetingNode{seed.countryIndex, seed.tileNumber, seed.nodeIndex},
                              m_Agency.Field(forward + seed.nodeIndex), m_Agency.Field(forward),
                              m_Agency.Field(backward + seed.nodeIndex), m_Agency.Field(backward),
                              restricted ? &turns : nullptr, meeting);
    }
    return 0;
}

CalcField* OneToOneSearch::Field(const PriorityQueueElement& element) {
    return m_Agency.Field(element.calcFieldIndex);
}

uint32_t OneToOneSearch::TileNumber(const PriorityQueueElement& element) {
    return static_cast<uint32_t>(element.tile.position32);
}

int32_t OneToOneSearch::Expand(const PriorityQueueElement& element, uint8_t side,
                               uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    CalcField* field = m_Agency.Field(element.calcFieldIndex);
    return field != nullptr ? Expand(element, *field, side, levelByte, heap, meeting) : 0;
}

int32_t OneToOneSearch::Expand(const PriorityQueueElement& element, CalcField& field, uint8_t side,
                               uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    CalcField* t = &field;
    RouterNodeCursor& u = m_ExpandedNode;
    if (int32_t replayed = 0; m_pMemo != nullptr && ExpandFromMemo(element, *t, side, levelByte,
                                                                   heap, meeting, replayed)) {
        return replayed;
    }
    const SharedTileRecord* before = nullptr;
    uint64_t scope = 0;
    if (const TileRecordPool* pool = TileRecordPool::Active();
        pool != nullptr && element.tile.record != nullptr &&
        static_cast<uint32_t>(pool->ScopeSerial()) == element.tile.scope) {
        before = static_cast<const SharedTileRecord*>(element.tile.record);
        scope = pool->ScopeSerial();
    }
    u.Tile().MoveTo(TileNumber(element), t->CountryIndex(), before, scope);
    if (!u.SetNode(element.nodeIndex)) {
        return 0;
    }
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    int32_t result = ExpandNode1To1(u, *t, side, levelByte, heap, meeting);
    if (result == 0 && (u.FlagByte() & kConnectionNode) != 0) {
        result = ExpandConnections(u, *t, side, true, heap, meeting);
        if (result == 0) {
            result = ExpandConnections(u, *t, side, false, heap, meeting);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Expansion.

uint64_t OneToOneSearch::NextSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

int32_t OneToOneSearch::EstimateAt(const RouterNodeCursor& at) {
    if (!m_Config.estimate) {
        return 0;
    }
    const uint32_t tile = at.Tile().TileNumber();
    const uint16_t node = at.NodeIndex();
    const SharedTileRecord* shared = at.Tile().Shared();
    if (m_Config.kBest) {
        // Every node of a tile has its origin's estimate: the record keeps the value itself
        // for the rest of the leg, since the two sides and the links of a node seldom meet
        // the same tile twice in a row.
        if (shared == nullptr) {
            return m_Estimate.AtNode(tile, 0, 0);
        }
        if (shared->estimateSearch != m_nSerial) {
            shared->estimateFirst = static_cast<uint32_t>(m_Estimate.AtNode(tile, 0, 0));
            shared->estimateSearch = m_nSerial;
        }
        return static_cast<int32_t>(shared->estimateFirst);
    }
    // The positions of a tile's nodes are read from its description once per leg, all at once:
    // the search meets most nodes of a tile it reaches.
    uint32_t first = 0;
    if (shared != nullptr && shared->estimateSearch == m_nSerial) {
        first = shared->estimateFirst;
    } else if (shared != nullptr) {
        // The record remembers where its estimates begin for the rest of the leg; a record read
        // again (one found damaged) gets the same estimates again.
        first = ReadTileEstimates(at.Tile());
        shared->estimateSearch = m_nSerial;
        shared->estimateFirst = first;
    } else {
        first = TileEstimates(at.Tile());
    }
    if (node >= static_cast<uint32_t>(m_NodeEstimates[first])) {
        return m_Estimate.AtNode(tile, 0, 0); // a node the tile's record does not have
    }
    return m_NodeEstimates[first + 1 + node];
}

uint32_t OneToOneSearch::TileEstimates(const RouterTileCursor& at) {
    const uint64_t key = uint64_t{at.CountryIndex()} << 32 | at.TileNumber();
    auto [known, inserted] = m_TileEstimates.try_emplace(key, 0U);
    if (inserted) {
        known->second = ReadTileEstimates(at);
    }
    return known->second;
}

uint32_t OneToOneSearch::ReadTileEstimates(const RouterTileCursor& at) {
    const uint32_t tile = at.TileNumber();
    const auto first = static_cast<uint32_t>(m_NodeEstimates.size());
    if (at.IsLoaded()) {
        RtgMapData::GetTileNodePositions(at.Accessor(), at.Record().NodeCount(), m_TilePositions,
                                         m_TilePositionKnown);
    } else {
        m_TilePositions.clear();
        m_TilePositionKnown.clear();
    }
    m_NodeEstimates.push_back(static_cast<int32_t>(m_TilePositions.size()));
    for (size_t i = 0; i < m_TilePositions.size(); ++i) {
        m_NodeEstimates.push_back(
            m_TilePositionKnown[i] != 0
                ? m_Estimate.AtNode(tile, m_TilePositions[i].x, m_TilePositions[i].y)
                : m_Estimate.AtNode(tile, 0, 0));
    }
    return first;
}

[[gnu::always_inline]] int32_t OneToOneSearch::BlockOf(const RouterNodeCursor& node, uint8_t side,
                                                       uint32_t& own, uint32_t& other) {
    if (const SharedTileRecord* shared = node.Tile().Shared(); shared != nullptr) {
        m_Agency.FindTile(TileKey{node.Tile().CountryIndex(), node.Tile().TileNumber()}, side, own,
                          other, shared->blocks);
        if (own != 0) {
            return 0;
        }
    }
    return FindOrAllocateBlock(node, side, own, other);
}

int32_t OneToOneSearch::FindOrAllocateBlock(const RouterNodeCursor& node, uint8_t side,
                                            uint32_t& own, uint32_t& other) {
    const TileKey key{node.Tile().CountryIndex(), node.Tile().TileNumber()};
    const SharedTileRecord* shared = node.Tile().Shared();
    if (shared == nullptr) {
        m_Agency.FindTile(key, side, own, other);
        if (own != 0) {
            return 0;
        }
    }
    const bool chains = Chains();
    const int32_t error =
        m_Agency.AllocateTile(key, FieldCountOf(node.Tile(), chains), side, own, other,
                              shared != nullptr ? &shared->blocks : nullptr);
    if (error == 0 && chains) {
        BuildChainsOf(m_Agency, node.Tile(), own, side);
    }
    return error;
}

bool OneToOneSearch::StreetNameMatches(const RoadEditorLinkCursor& link) {
    if (!m_StreetNames.IsActive() || m_pCrawl != nullptr) {
        return false;
    }
    RtgSegmentRecord segment;
    segment.MoveTo(link.Tile().TileNumber(), link.Tile().CountryIndex(), link.LinkIndex());
    if (!segment.IsValid()) {
        return false; // the link's tile is not loaded
    }
    XYNOffset from;
    XYNOffset to;
    segment.GetEndNodePositions(from, to);
    if (!m_pNameReader) {
        m_pNameReader = std::make_unique<SegmentNameReader>();
    }
    SegmentNameFacts names;
    if (m_pNameReader->Open(link.Tile().TileNumber(), link.Tile().CountryIndex()) != 0 ||
        m_pNameReader->FindLine({from.x, from.y, from.n}, {to.x, to.y, to.n}, names) != 0 ||
        !names.lineFound) {
        return false;
    }
    // Only capitals, digits and "/" take part in the comparison, so the other units are
    // dropped here already.
    std::string narrow;
    for (const char16_t* unit = names.name.CStr(); unit != nullptr && *unit != 0; ++unit) {
        if (*unit < 0x80) {
            narrow.push_back(static_cast<char>(*unit));
        }
    }
    return m_StreetNames.Matches(narrow);
}

int32_t OneToOneSearch::PreferredStreetCost(bool nameMatched, int32_t cost) const {
    const int32_t fixed = m_Router.Params().StreetNameSegmentsCost;
    return nameMatched && fixed > 0 ? fixed : cost;
}

bool OneToOneSearch::StaticPrices() const {
    const PrecomputedRouterParameter& p = m_Router.Params();
    return !p.SpecialSegments() && !p.m_bEnableRoadEditor && m_Router.Exceptions() == nullptr &&
           !m_StreetNames.IsActive() && m_Router.TravelTimes().IsStatic();
}

// Inline whole where the expansions price their links: most searches take the static path.
[[gnu::always_inline]] bool OneToOneSearch::PriceLink(RoadEditorLinkCursor& link, bool uIsFirst,
                                                      uint8_t side, int64_t fromMs, int32_t& cost,
                                                      int32_t& timeMs, bool& nameMatched) {
    const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
    if (!m_bStaticPrices) {
        return PriceLinkFully(link, drivingAlong, side, fromMs, cost, timeMs, nameMatched);
    }
    // Static times and maluses alone: no exception, road-editor or street-name malus (the
    // dynamic malus is 0) and no additional time.
    const PrecomputedRouterParameter& p = m_Router.Params();
    nameMatched = false;
    const NetLink& record = link.Link();
    // The kept maluses know no segment attributes: a toll or vignette segment is priced whole
    // while a toll, vignette or extra-toll malus is in force, and every link while the
    // green-zone malus is.
    const bool whole = (p.TollAttributes() && record.Toll()) || p.GreenZones();
    const int16_t fixed =
        whole ? SegmentMalus(p, LinkMalusInputOf(link, p), side, DirectionArg(side, drivingAlong))
              : m_SegmentMaluses.Malus(p, record.b4, record.w1, record.w2, side,
                                       DirectionArg(side, drivingAlong));
    const int32_t fixedKind = MalusKind(fixed, p.AdditionalBlocking());
    if (fixedKind == maluskind::NotAdmissible) {
        return false;
    }
    const uint16_t length = link.Length();
    timeMs = m_Router.TravelTimes().StaticTime(record.b4, length);
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
    if (fixedKind == maluskind::AdditionalBlocking) {
        cost += p.AdditionalBlockingCost();
    } else {
        ApplyMalus(fixed, cost);
    }
    return true;
}

bool OneToOneSearch::PriceLinkFully(RoadEditorLinkCursor& link, bool drivingAlong, uint8_t side,
                                    int64_t fromMs, int32_t& cost, int32_t& timeMs,
                                    bool& nameMatched) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    nameMatched = false;
    TravelTimeModel& times = m_Router.TravelTimes();
    const int16_t fixed =
        SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, drivingAlong));
    const int32_t fixedKind = MalusKind(fixed, p.AdditionalBlocking());
    if (fixedKind == maluskind::NotAdmissible) {
        return false;
    }
    const uint16_t length = link.Length();
    times.LoadLink(link);
    timeMs = times.Time(fromMs, length, drivingAlong ? 1 : 0);
    if (timeMs == TravelTimeModel::kImpassableTime) {
        return false;
    }
    if (const RouterExceptions* exceptions = m_Router.Exceptions(); exceptions != nullptr) {
        timeMs += exceptions->AdditionalTime(
            ElementKey{link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()});
    }
    cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
    nameMatched = StreetNameMatches(link);
    if (fixedKind == maluskind::AdditionalBlocking) {
        cost += p.AdditionalBlockingCost();
    } else {
        ApplyMalus(fixed, cost);
    }
    const int16_t dynamic = m_Router.ExceptionMalus(link, drivingAlong, nameMatched);
    const int32_t dynamicKind = MalusKind(dynamic, p.AdditionalBlocking());
    if (dynamicKind == maluskind::NotAdmissible) {
        return false;
    }
    if (dynamicKind == maluskind::AdditionalBlocking) {
        cost += p.AdditionalBlockingCost();
    } else {
        ApplyMalus(dynamic, cost);
    }
    return true;
}

bool OneToOneSearch::LevellingPasses(const RouterLinkCursor& link, uint32_t tileNumber,
                                     uint8_t& levelByte) {
    // Unlimited, the one-to-many search's levelling passes every link as this does.
    if (m_bLevellingUnlimited) {
        // Every class passes and takes the level byte up to its own.
        if (const uint8_t networkClass = link.Link().NetworkClass(); networkClass != 0) {
            levelByte = networkClass;
        }
        return true;
    }
    const NetLink& record = link.Link();
    const uint8_t networkClass = record.NetworkClass();
    if (networkClass == 0) {
        return true; // class 0 is never levelled
    }
    // The link's level-keeping bit leaves the level byte as it is; a tile whose header carries
    // level bits is not levelled.
    const bool keepsLevel = (record.w2 & kLevelKeepingBit) != 0;
    const NetworkTileRecord& tile = link.Tile().Record();
    const uint8_t tileLevelBits =
        tile.IsAttached() ? static_cast<uint8_t>(tile.Begin()[2] & kTileLevelBits) : 0;
    if (m_pOneToMany != nullptr) {
        return tileLevelBits != 0 ||
               m_pOneToMany->LevellingPasses(networkClass, keepsLevel, tileNumber, levelByte);
    }
    return PassesLevelling(m_Router.Params(), networkClass, keepsLevel, tileLevelBits, tileNumber,
                           m_Config.startBox, m_Config.destinationBox, levelByte);
}

bool OneToOneSearch::Relax(uint32_t fi, int32_t n, uint16_t linkIndex, uint8_t tileOffset,
                           EEntryKind kind, uint8_t side, uint16_t countryIndex, bool against,
                           bool uTurnPermitted, int64_t arrivalMs) {
    return Relax(m_Agency.Field(fi), fi, n, linkIndex, tileOffset, kind, side, countryIndex,
                 against, uTurnPermitted, arrivalMs);
}

bool OneToOneSearch::Relax(CalcField* f, uint32_t fi, int32_t n, uint16_t linkIndex,
                           uint8_t tileOffset, EEntryKind kind, uint8_t side, uint16_t countryIndex,
                           bool against, bool uTurnPermitted, int64_t arrivalMs) {
    if (f == nullptr || (f->IsReached() && n >= f->Cost())) {
        return false;
    }
    f->SetCost(n);
    f->SetSeed(false);
    uint16_t word = CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0);
    f->SetLinkWord(word);
    f->SetLinkReference(linkIndex, tileOffset);
    uint16_t chain = f->ChainStep();
    if (against) {
        chain |= CalcField::kAgainstDirection;
    }
    if (uTurnPermitted) {
        chain |= CalcField::kUTurnPermitted;
    }
    f->SetChainWord(chain);
    f->SetEntryKind(kind);
    f->SetCountryIndex(countryIndex);
    if (m_Router.Params().m_bEnableDynamic) {
        if (uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
            *time = static_cast<uint32_t>(arrivalMs);
        }
    }
    return true;
}

LevellingTest OneToOneSearch::PassLevelling(uint32_t tileNumber, uint8_t levelByte) {
    if (m_bLevellingUnlimited) {
        return {}; // no link can fail it
    }
    // Small enough for the function's own storage: no allocation per relaxed node.
    return [this, tileNumber, levelByte](const RouterLinkCursor& l) {
        uint8_t level = levelByte;
        return LevellingPasses(l, tileNumber, level);
    };
}

bool OneToOneSearch::RectangleRestricts() const {
    const int32_t mode = m_Router.Params().RectangleRestrictionMode;
    // The one-to-many search restricts in the automatic mode too.
    return mode == rectanglemode::Custom ||
           (m_pOneToMany != nullptr && m_pCrawl == nullptr && mode == rectanglemode::Auto);
}

int32_t OneToOneSearch::CarryTotals(uint32_t fi, uint32_t from, bool counts, int64_t timeMs,
                                    uint32_t length, const RouterNodeCursor& v) {
    return CarryTotals(fi, m_Agency.TotalsOf(from), counts, timeMs, length, v);
}

int32_t OneToOneSearch::CarryTotals(uint32_t fi, const BucketCalcFieldAgency::Totals& from,
                                    bool counts, int64_t timeMs, uint32_t length,
                                    const RouterNodeCursor& v) {
    const BucketCalcFieldAgency::Totals to = m_Agency.TotalsOf(fi);
    if (to.time != nullptr && from.time != nullptr) {
        // With time-dependent costs the array holds the arrival time, whatever the filters.
        if (m_Router.Params().m_bEnableDynamic) {
            *to.time = static_cast<uint32_t>(*from.time + timeMs);
        } else {
            *to.time = *from.time + (counts ? static_cast<uint32_t>(timeMs) : 0U);
        }
    }
    if (to.distance != nullptr && from.distance != nullptr) {
        *to.distance = *from.distance + (counts ? length : 0U);
    }
    // Nearly every field lies on no destination's node: its index alone answers.
    if (to.destination == nullptr || *to.destination < 0) {
        return 0;
    }
    return m_pOneToMany->FieldImproved(fi, v, Chains() && TurnRestricted(v.FlagByte()));
}

void OneToOneSearch::OfferMeeting(const RouterNodeCursor& v, uint32_t fi, uint32_t own,
                                  uint32_t other, MeetingRecord& meeting) {
    if (other == 0) {
        return;
    }
    const CalcField* s = m_Agency.Field(fi);
    if (s == nullptr) {
        return;
    }
    OfferMeeting(v, *s, fi, own, other, meeting);
}

void OneToOneSearch::OfferMeeting(const RouterNodeCursor& v, const CalcField& s, uint32_t fi,
                                  uint32_t own, uint32_t other, MeetingRecord& meeting) {
    if (other == 0) {
        return;
    }
    const bool restricted = Chains() && TurnRestricted(v.FlagByte());
    const NodeTurns turns(m_Router.Params(), v);
    UpdateMeeting(MeetingNode{v.Tile().CountryIndex(), v.Tile().TileNumber(), v.NodeIndex()}, s,
                  static_cast<int16_t>(fi - own), restricted, m_Agency.Field(other + v.NodeIndex()),
                  m_Agency.Field(other), restricted ? &turns : nullptr,
                  m_Router.Params().EffectiveUTurnCost(), meeting);
}

int32_t OneToOneSearch::Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi) {
    return Push(heap, v, fi, m_Agency.CostOf(fi));
}

int32_t OneToOneSearch::Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi, int32_t key) {
    PriorityQueueElement element;
    element.nodeIndex = v.NodeIndex();
    // The search keeps the node's tile number where the tile reference has its position.
    element.tile.position32 = static_cast<int32_t>(v.Tile().TileNumber());
    if (const SharedTileRecord* shared = v.Tile().Shared(); shared != nullptr) {
        element.tile.record = shared;
        element.tile.scope = shared->scope;
    }
    element.key = key;
    element.calcFieldIndex = fi;
    return heap.Push(element);
}

int32_t OneToOneSearch::ExpandNode1To1(RouterNodeCursor& u, CalcField& t, uint8_t side,
                                       uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    const bool dynamic = p.m_bEnableDynamic;
    const uint32_t tIndex = m_nExpandedIndex;
    int64_t arrival = 0;
    if (dynamic) {
        if (const uint32_t* time = m_Agency.TravelTime(tIndex); time != nullptr) {
            arrival = *time;
        }
    }
    const uint16_t uCountry = u.Tile().CountryIndex();
    const uint32_t uTile = u.Tile().TileNumber();
    const int32_t eu = EstimateAt(u);
    const bool enteredByLink = t.EntryKind() == EEntryKind::eekLink;
    const bool uRestricted = Chains() && TurnRestricted(u.FlagByte());
    const NodeTurns turns(p, u, uRestricted);
    // Only a turn-restricted node asks where it was entered.
    const uint8_t enteringPosition =
        uRestricted && enteredByLink ? PositionOf(u, t.LinkIndex(), t.TileOffset()) : u.LinkCount();
    const bool rectangle = RectangleRestricts();
    const int32_t tCost = t.Cost();
    // The expanded node's totals, which every link's reached node carries on.
    const BucketCalcFieldAgency::Totals tTotals =
        m_pOneToMany != nullptr ? m_Agency.TotalsOf(tIndex) : BucketCalcFieldAgency::Totals{};

    int32_t result = 0;
    // The cursors stay on their tiles from link to link and from node to node.
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    for (uint8_t k = 0; k < u.LinkCount(); ++k) {
        const uint16_t reference = u.LinkReference(k);
        if (IsEmpty(reference)) {
            continue;
        }
        const bool uTurn = enteredByLink &&
                           (reference & CalcField::kLinkIndexMask) == t.LinkIndex() &&
                           (reference >> 14) == t.TileOffset();
        if (uTurn && !(p.ConsiderBannedTurns && t.IsUTurnPermitted())) {
            continue;
        }
        int32_t turnCost = 0;
        if (uRestricted && enteringPosition < u.LinkCount()) {
            const uint8_t entering = side == 0 ? enteringPosition : k;
            const uint8_t leaving = side == 0 ? k : enteringPosition;
            if (!turns.TurnAllowed(entering, leaving, turnCost)) {
                continue;
            }
        }
        bool uIsFirst = false;
        if (!u.LinkAt(k, link, uIsFirst)) {
            continue;
        }
        if (!(uIsFirst ? v.ToSecondNode(link) : v.ToFirstNode(link))) {
            continue;
        }
        if (rectangle && Outside(p.TileRect(), v.Tile().TileNumber())) {
            continue;
        }
        if (m_pCrawl != nullptr) {
            if (!m_pCrawl->CrawlLinkPasses(link, v)) {
                continue;
            }
        } else if (!LevellingPasses(link, uTile, levelByte)) {
            // Only this link is turned down: ending the node's expansion here would drop the
            // main roads listed after a minor one, and far from both ends the search would
            // then find no route across a country's main-road grid.
            continue;
        }
        int32_t c = 0;
        int32_t timeMs = 0;
        bool nameMatched = false;
        if (!PriceLink(link, uIsFirst, side, arrival, c, timeMs, nameMatched)) {
            continue;
        }
        const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
        if (m_pCrawl != nullptr) {
            c = m_pCrawl->CrawlLinkCost(link, drivingAlong, link.Length(), timeMs, c);
            if (c == kImpassableCost) {
                continue;
            }
            turnCost = 0;
        }
        const int32_t r = static_cast<int32_t>(link.LinkIndex()) + 1;
        if (m_Callback && m_pOneToMany == nullptr) {
            m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                       static_cast<int32_t>(link.Tile().TileNumber()), uCountry + 1);
        }
        if (m_pOneToMany != nullptr) {
            // Without estimate terms the preferred street's cost comes before the corridor's.
            c = PreferredStreetCost(nameMatched, c);
            m_pOneToMany->AddCorridorMalus(u, v, c);
        }
        uint32_t own = 0;
        uint32_t other = 0;
        result = BlockOf(v, side, own, other);
        if (result != 0) {
            return result;
        }
        // v lists the link with the step that led from the link's tile to v's.
        const uint8_t vOffset = uIsFirst ? link.Link().StepB() : link.Link().StepA();
        if (!Lists(v, link.LinkIndex(), vOffset)) {
            continue;
        }
        const auto vLink = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
        uint32_t fi = own + v.NodeIndex();
        // The field is looked up once and followed by its pointer from here on.
        CalcField* f = m_Agency.Field(fi);
        if (Chains() && TurnRestricted(v.FlagByte())) {
            CalcField* base = f;
            CalcField* chainField = base != nullptr && base->EntryKind() != EEntryKind::eekSeed
                                        ? base->FindChainField(vLink, vOffset, EEntryKind::eekLink)
                                        : nullptr;
            if (chainField != nullptr) {
                fi += static_cast<uint32_t>(chainField - base);
                f = chainField;
            }
        }
        if (m_Config.estimate) {
            const int32_t ev = EstimateAt(v);
            c += GoalEstimate::LinkTerm(eu, ev, side, m_Config.bidirectional);
        }
        if (m_pOneToMany == nullptr) {
            c = PreferredStreetCost(nameMatched, c);
        }
        if (uTurn) {
            c += p.EffectiveUTurnCost();
            if (m_Callback && m_pOneToMany == nullptr) {
                m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                           static_cast<int32_t>(link.Tile().TileNumber()), uCountry + 1);
            }
        }
        c += turnCost;
        if (m_pCrawl != nullptr) {
            m_pCrawl->LinkTraversed(tIndex, u, v, link, drivingAlong, link.Length(), timeMs);
        }
        const int64_t n = static_cast<int64_t>(c) + tCost;
        if (n > CalcField::kMaxCost) {
            LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
            return routererr::MaximumCostExceeded;
        }
        if (!Relax(f, fi, static_cast<int32_t>(n), vLink, vOffset, EEntryKind::eekLink, side,
                   v.Tile().CountryIndex(), !uIsFirst, uRestricted, arrival + timeMs)) {
            continue;
        }
        if (m_pOneToMany != nullptr) {
            result =
                CarryTotals(fi, tTotals, m_pOneToMany->LinkCounts(link), timeMs, link.Length(), v);
            if (result != 0) {
                return result;
            }
        }
        OfferMeeting(v, *f, fi, own, other, meeting);
        const LevellingTest levelling = PassLevelling(v.Tile().TileNumber(), levelByte);
        if (m_pCrawl == nullptr &&
            m_Router.PassesThrough(v, *f, levelByte, levelling, m_PassLink, &m_SegmentMaluses)) {
            result = ExpandChain(v, fi, side, levelByte, heap, meeting);
            if (result != 0) {
                return result;
            }
        } else {
            // A heap that cannot grow ends the search with its error, not with a route
            // that was never searched for.
            result = Push(heap, v, fi, f->Cost());
            if (result != 0) {
                return result;
            }
        }
    }
    return result;
}

bool OneToOneSearch::ChainWayOn(RouterNodeCursor& current, bool restricted,
                                uint8_t enteringPosition, uint8_t side, uint8_t& levelByte,
                                RoadEditorLinkCursor& link, bool& uIsFirst, int32_t& turnCost) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    const NodeTurns turns(p, current, restricted);
    const uint32_t tile = current.Tile().TileNumber();
    for (uint8_t k = 0; k < current.LinkCount(); ++k) {
        if (IsEmpty(current.LinkReference(k)) || k == enteringPosition) {
            continue;
        }
        turnCost = 0;
        if (restricted && enteringPosition < current.LinkCount() &&
            !turns.TurnAllowed(side == 0 ? enteringPosition : k, side == 0 ? k : enteringPosition,
                               turnCost)) {
            continue;
        }
        if (!current.LinkAt(k, link, uIsFirst)) {
            continue;
        }
        uint8_t level = levelByte;
        if (!LevellingPasses(link, tile, level)) {
            continue;
        }
        const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
        if (MalusKind(
                SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, drivingAlong)),
                p.AdditionalBlocking()) == maluskind::NotAdmissible) {
            continue;
        }
        levelByte = level;
        return true;
    }
    return false;
}

int32_t OneToOneSearch::ExpandChain(RouterNodeCursor& start, uint32_t startIndex, uint8_t side,
                                    uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    RouterNodeCursor& current = m_ChainCurrent;
    current.Tile().Assign(start.Tile());
    current.SetNode(start.NodeIndex());
    uint32_t fi = startIndex;
    RoadEditorLinkCursor& link = m_ChainLink;
    RouterNodeCursor& next = m_ChainNext;
    while (true) {
        CalcField* f = m_Agency.Field(fi);
        if (f == nullptr) {
            return routererr::InternalError;
        }
        f->SetSettled(true);
        int64_t arrival = 0;
        if (p.m_bEnableDynamic) {
            if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                arrival = *time;
            }
        }
        const bool restricted = Chains() && TurnRestricted(current.FlagByte());
        const bool enteredByLink = f->EntryKind() == EEntryKind::eekLink;
        const uint8_t enteringPosition = enteredByLink
                                             ? PositionOf(current, f->LinkIndex(), f->TileOffset())
                                             : current.LinkCount();
        bool uIsFirst = false;
        int32_t turnCost = 0;
        int32_t c = 0;
        int32_t timeMs = 0;
        const bool found = ChainWayOn(current, restricted, enteringPosition, side, levelByte, link,
                                      uIsFirst, turnCost);
        bool nameMatched = false;
        if (!found || !PriceLink(link, uIsFirst, side, arrival, c, timeMs, nameMatched)) {
            return 0;
        }
        if (!(uIsFirst ? next.ToSecondNode(link) : next.ToFirstNode(link))) {
            return 0;
        }
        // A chain stays inside the rectangle as the node expansion does.
        if (RectangleRestricts() && Outside(p.TileRect(), next.Tile().TileNumber())) {
            return 0;
        }
        if (m_Callback && m_pOneToMany == nullptr) {
            const int32_t r = static_cast<int32_t>(link.LinkIndex()) + 1;
            m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                       static_cast<int32_t>(link.Tile().TileNumber()),
                       current.Tile().CountryIndex() + 1);
        }
        if (m_Config.estimate) {
            const int32_t eu = EstimateAt(current);
            const int32_t ev = EstimateAt(next);
            c += GoalEstimate::LinkTerm(eu, ev, side, m_Config.bidirectional);
        }
        c = PreferredStreetCost(nameMatched, c);
        if (m_pOneToMany != nullptr) {
            m_pOneToMany->CorridorMalus(current, next, c);
        }
        c += turnCost;
        const int64_t n = static_cast<int64_t>(c) + f->Cost();
        if (n > CalcField::kMaxCost) {
            LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
            return routererr::MaximumCostExceeded;
        }
        uint32_t own = 0;
        uint32_t other = 0;
        if (const int32_t error = BlockOf(next, side, own, other); error != 0) {
            return error;
        }
        const uint8_t position = next.LinkPosition(link);
        if (position >= next.LinkCount()) {
            return 0;
        }
        const uint16_t reference = next.LinkReference(position);
        const auto nextLink = static_cast<uint16_t>(reference & CalcField::kLinkIndexMask);
        const auto nextOffset = static_cast<uint8_t>(reference >> 14);
        uint32_t ni = own + next.NodeIndex();
        if (Chains() && TurnRestricted(next.FlagByte())) {
            CalcField* base = m_Agency.Field(ni);
            CalcField* chainField =
                base != nullptr && base->EntryKind() != EEntryKind::eekSeed
                    ? base->FindChainField(nextLink, nextOffset, EEntryKind::eekLink)
                    : nullptr;
            if (chainField != nullptr) {
                ni += static_cast<uint32_t>(chainField - base);
            }
        }
        if (!Relax(ni, static_cast<int32_t>(n), nextLink, nextOffset, EEntryKind::eekLink, side,
                   next.Tile().CountryIndex(), !uIsFirst, restricted, arrival + timeMs)) {
            return 0;
        }
        if (m_pOneToMany != nullptr) {
            const int32_t error = CarryTotals(ni, fi, m_pOneToMany->CountsTowardsTotals(link),
                                              timeMs, link.Length(), next);
            if (error != 0) {
                return error;
            }
        }
        CalcField* nf = m_Agency.Field(ni);
        const LevellingTest levelling = PassLevelling(next.Tile().TileNumber(), levelByte);
        const bool passes =
            m_Router.PassesThrough(next, *nf, levelByte, levelling, m_PassLink, &m_SegmentMaluses);
        if (!passes) {
            if (const int32_t error = Push(heap, next, ni); error != 0) {
                return error;
            }
        }
        OfferMeeting(next, ni, own, other, meeting);
        if (!passes) {
            return 0;
        }
        current.Tile().Assign(next.Tile());
        current.SetNode(next.NodeIndex());
        fi = ni;
    }
}

bool OneToOneSearch::SetExpansionMemo(MatrixExpansionMemo* memo) {
    const bool usable = memo != nullptr && m_pOneToMany != nullptr &&
                        !m_pOneToMany->HasCorridor() && m_pCrawl == nullptr && m_bStaticPrices &&
                        m_bLevellingUnlimited && !m_Config.estimate &&
                        !m_Router.Params().m_bEnableDynamic && !m_Callback;
    m_pMemo = usable ? memo : nullptr;
    return usable;
}

bool OneToOneSearch::ExpandFromMemo(const PriorityQueueElement& element, CalcField& t, uint8_t side,
                                    uint8_t& levelByte, Heap& heap, MeetingRecord& meeting,
                                    int32_t& result) {
    uint32_t entry = (element.memo & MatrixExpansionMemo::kTileBit) == 0 ? element.memo : 0U;
    if (entry == MatrixExpansionMemo::kUnknown) {
        try {
            const uint32_t tile =
                element.memo != 0 ? (element.memo & ~MatrixExpansionMemo::kTileBit) - 1
                                  : m_pMemo->TileOf(TileKey{t.CountryIndex(), TileNumber(element)});
            entry = m_pMemo->NodeEntry(tile, element.nodeIndex);
            if (entry == MatrixExpansionMemo::kNotRecorded) {
                return false;
            }
            if (entry == MatrixExpansionMemo::kUnknown &&
                !RecordNode(element, t, tile, side, levelByte, entry)) {
                return false;
            }
        } catch (const std::bad_alloc&) {
            // Without room for the memo the row expands every node fully, as a search
            // outside a matrix does.
            m_pMemo->Forget();
            m_pMemo = nullptr;
            return false;
        }
    }
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    result = ReplayExpansion(entry, t, side, levelByte, heap, meeting);
    return true;
}

bool OneToOneSearch::RecordNode(const PriorityQueueElement& element, const CalcField& t,
                                uint32_t tile, uint8_t side, uint8_t levelByte, uint32_t& entry) {
    RouterNodeCursor& u = m_ExpandedNode;
    const SharedTileRecord* before = nullptr;
    uint64_t scope = 0;
    if (const TileRecordPool* pool = TileRecordPool::Active();
        pool != nullptr && element.tile.record != nullptr &&
        static_cast<uint32_t>(pool->ScopeSerial()) == element.tile.scope) {
        before = static_cast<const SharedTileRecord*>(element.tile.record);
        scope = pool->ScopeSerial();
    }
    u.Tile().MoveTo(TileNumber(element), t.CountryIndex(), before, scope);
    if (!u.SetNode(element.nodeIndex)) {
        return false;
    }
    // What a turn-restricted node allows depends on the link it was entered by, and a
    // connection node's ferries are priced by their own records: expanded fully.
    if ((Chains() && TurnRestricted(u.FlagByte())) || (u.FlagByte() & kConnectionNode) != 0 ||
        m_pMemo->Full()) {
        m_pMemo->SetNodeEntry(tile, element.nodeIndex, MatrixExpansionMemo::kNotRecorded);
        return false;
    }
    entry = RecordExpansion(u, side, levelByte);
    m_pMemo->SetNodeEntry(tile, element.nodeIndex, entry);
    return true;
}

uint32_t OneToOneSearch::RecordExpansion(RouterNodeCursor& u, uint8_t side, uint8_t levelByte) {
    using Relaxation = MatrixExpansionMemo::Relaxation;
    const PrecomputedRouterParameter& p = m_Router.Params();
    const bool rectangle = RectangleRestricts();
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    m_pMemo->BeginNode();
    // The same tests as ExpandNode1To1's, in the same order, for every link that can be taken
    // from some entry: the u-turn test is left to the replay. Levelling is unlimited and takes
    // every link.
    for (uint8_t k = 0; k < u.LinkCount(); ++k) {
        const uint16_t reference = u.LinkReference(k);
        if (IsEmpty(reference)) {
            continue;
        }
        bool uIsFirst = false;
        if (!u.LinkAt(k, link, uIsFirst)) {
            continue;
        }
        if (!(uIsFirst ? v.ToSecondNode(link) : v.ToFirstNode(link))) {
            continue;
        }
        if (rectangle && Outside(p.TileRect(), v.Tile().TileNumber())) {
            continue;
        }
        int32_t c = 0;
        int32_t timeMs = 0;
        bool nameMatched = false;
        if (!PriceLink(link, uIsFirst, side, 0, c, timeMs, nameMatched)) {
            continue;
        }
        Relaxation r;
        r.cost = PreferredStreetCost(nameMatched, c);
        r.timeMs = timeMs;
        r.tile = m_pMemo->TileOf(TileKey{v.Tile().CountryIndex(), v.Tile().TileNumber()});
        r.node = v.NodeIndex();
        r.reference = reference;
        r.offset = uIsFirst ? link.Link().StepB() : link.Link().StepA();
        r.link = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
        r.length = link.Length();
        if (Lists(v, link.LinkIndex(), r.offset)) {
            r.flags |= Relaxation::kListed;
            // The pass-through test reads of the reached field only what the relaxation
            // writes: its side, its entering link and no u-turn permission.
            CalcField entered;
            entered.SetLinkWord(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0));
            entered.SetLinkReference(r.link, r.offset);
            entered.SetChainWord(0);
            const LevellingTest levelling = PassLevelling(v.Tile().TileNumber(), levelByte);
            if (m_Router.PassesThrough(v, entered, levelByte, levelling, m_PassLink,
                                       &m_SegmentMaluses)) {
                r.flags |= Relaxation::kPasses;
            }
        }
        if (Chains() && TurnRestricted(v.FlagByte())) {
            r.flags |= Relaxation::kRestricted;
        }
        if (m_pOneToMany->LinkCounts(link)) {
            r.flags |= Relaxation::kCounts;
        }
        if (!uIsFirst) {
            r.flags |= Relaxation::kAgainst;
        }
        m_pMemo->Add(r);
    }
    return m_pMemo->EndNode();
}

int32_t OneToOneSearch::ReplayExpansion(uint32_t expansion, CalcField& t, uint8_t side,
                                        uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    using Relaxation = MatrixExpansionMemo::Relaxation;
    const ReplayedEntry entered{t.Cost(),
                                m_Agency.TotalsOf(m_nExpandedIndex),
                                t.EntryKind() == EEntryKind::eekLink,
                                t.LinkIndex(),
                                t.TileOffset(),
                                m_Router.Params().ConsiderBannedTurns && t.IsUTurnPermitted()};
    // The labels the relaxations reach in blocks the row knows, and the chains they walk on,
    // are asked for at once: their first touches then overlap.
    for (const Relaxation* r = m_pMemo->Expansion(expansion); (r->flags & Relaxation::kNone) == 0;
         ++r) {
        if (const uint32_t own = m_pMemo->RowBlock(r->tile); own != 0) {
            __builtin_prefetch(m_Agency.Field(own + r->node), 1);
        }
        if (r->chain != MatrixExpansionMemo::kChainUnknown &&
            r->chain != MatrixExpansionMemo::kChainNotRecorded) {
            __builtin_prefetch(m_pMemo->Chain(r->chain));
        }
        if ((r->flags & Relaxation::kLast) != 0) {
            break;
        }
    }
    // The memo takes no relaxations while a replay runs: the pointer holds to the last.
    const MatrixExpansionMemo::Replay replay(*m_pMemo);
    for (Relaxation* next = m_pMemo->Expansion(expansion);;) {
        Relaxation& r = *next++;
        if ((r.flags & Relaxation::kNone) != 0) {
            break;
        }
        if ((r.flags & Relaxation::kLast) != 0) {
            next = nullptr;
        }
        if (const int32_t error = ReplayRelaxation(r, entered, side, levelByte, heap, meeting);
            error != 0) {
            return error;
        }
        if (next == nullptr) {
            break;
        }
    }
    return 0;
}

int32_t OneToOneSearch::ReplayRelaxation(MatrixExpansionMemo::Relaxation& r,
                                         const ReplayedEntry& entered, uint8_t side,
                                         uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    using Relaxation = MatrixExpansionMemo::Relaxation;
    const PrecomputedRouterParameter& p = m_Router.Params();
    const bool chains = Chains();
    const int32_t tCost = entered.cost;
    const BucketCalcFieldAgency::Totals& tTotals = entered.totals;
    const bool uTurn = entered.byLink &&
                       (r.reference & CalcField::kLinkIndexMask) == entered.link &&
                       (r.reference >> 14) == entered.offset;
    if (uTurn && !entered.uTurnPermitted) {
        return 0;
    }
    uint32_t own = 0;
    uint32_t other = 0;
    if (const int32_t error = MemoBlock(r.tile, side, own, other); error != 0) {
        return error;
    }
    if ((r.flags & Relaxation::kListed) == 0) {
        return 0;
    }
    uint32_t fi = own + r.node;
    CalcField* f = m_Agency.Field(fi);
    if ((r.flags & Relaxation::kRestricted) != 0) {
        CalcField* base = f;
        CalcField* chainField = base != nullptr && base->EntryKind() != EEntryKind::eekSeed
                                    ? base->FindChainField(r.link, r.offset, EEntryKind::eekLink)
                                    : nullptr;
        if (chainField != nullptr) {
            fi += static_cast<uint32_t>(chainField - base);
            f = chainField;
        }
    }
    int32_t c = r.cost;
    if (uTurn) {
        c += p.EffectiveUTurnCost();
    }
    const int64_t n = static_cast<int64_t>(c) + tCost;
    if (n > CalcField::kMaxCost) {
        LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
        return routererr::MaximumCostExceeded;
    }
    const uint16_t country = m_pMemo->KeyOf(r.tile).country;
    if (!Relax(f, fi, static_cast<int32_t>(n), r.link, r.offset, EEntryKind::eekLink, side, country,
               (r.flags & Relaxation::kAgainst) != 0, false, 0)) {
        return 0;
    }
    // The totals as CarryTotals carries them without time-dependent costs.
    const bool counts = (r.flags & Relaxation::kCounts) != 0;
    const BucketCalcFieldAgency::Totals to = m_Agency.TotalsOf(fi);
    if (to.time != nullptr && tTotals.time != nullptr) {
        *to.time = *tTotals.time + (counts ? static_cast<uint32_t>(r.timeMs) : 0U);
    }
    if (to.distance != nullptr && tTotals.distance != nullptr) {
        *to.distance = *tTotals.distance + (counts ? uint32_t{r.length} : 0U);
    }
    if (to.destination != nullptr && *to.destination >= 0) {
        const RouterNodeCursor& v = MemoNode(r.tile, r.node);
        if (const int32_t error =
                m_pOneToMany->FieldImproved(fi, v, chains && TurnRestricted(v.FlagByte()));
            error != 0) {
            return error;
        }
    }
    if (other != 0) {
        OfferMeeting(MemoNode(r.tile, r.node), *f, fi, own, other, meeting);
    }
    if ((r.flags & Relaxation::kPasses) == 0) {
        return PushMemo(heap, r.tile, r.node, fi, f->Cost(), r.target);
    }
    if (r.chain == MatrixExpansionMemo::kChainUnknown) {
        r.chain = RecordChain(MemoNode(r.tile, r.node), r.link, r.offset, side, levelByte);
    }
    if (r.chain == MatrixExpansionMemo::kChainNotRecorded) {
        return ExpandChain(MemoNode(r.tile, r.node), fi, side, levelByte, heap, meeting);
    }
    return ReplayChain(r.chain, fi, side, heap, meeting);
}

int32_t OneToOneSearch::PushMemo(Heap& heap, uint32_t tile, uint16_t node, uint32_t fi, int32_t key,
                                 uint32_t& target) {
    // The target's expansion, once recorded, is kept with the relaxation: the pop then finds
    // it without the tile's table.
    if (target == MatrixExpansionMemo::kUnknown) {
        target = m_pMemo->NodeEntry(tile, node);
    }
    PriorityQueueElement element;
    element.nodeIndex = node;
    element.tile.position32 = static_cast<int32_t>(m_pMemo->KeyOf(tile).tile);
    element.key = key;
    element.calcFieldIndex = fi;
    element.memo =
        target != MatrixExpansionMemo::kUnknown && target != MatrixExpansionMemo::kNotRecorded
            ? MatrixExpansionMemo::ExpansionWord(target)
            : MatrixExpansionMemo::TileWord(tile);
    return heap.Push(element);
}

uint32_t OneToOneSearch::RecordChain(RouterNodeCursor& start, uint16_t enteredLink,
                                     uint8_t enteredOffset, uint8_t side, uint8_t levelByte) {
    if (m_pMemo->Full()) {
        return MatrixExpansionMemo::kChainNotRecorded;
    }
    const PrecomputedRouterParameter& p = m_Router.Params();
    const bool rectangle = RectangleRestricts();
    m_ChainCurrent.Tile().Assign(start.Tile());
    m_ChainCurrent.SetNode(start.NodeIndex());
    const uint32_t chain = m_pMemo->BeginChain();
    try {
        if (RecordChainSteps(p, rectangle, enteredLink, enteredOffset, side, levelByte)) {
            return chain;
        }
    } catch (const std::bad_alloc&) {
        // No room for the walk: walked fully every time, as a long one.
    }
    m_pMemo->DropChain(chain);
    return MatrixExpansionMemo::kChainNotRecorded;
}

bool OneToOneSearch::RecordChainSteps(const PrecomputedRouterParameter& p, bool rectangle,
                                      uint16_t enteredLink, uint8_t enteredOffset, uint8_t side,
                                      uint8_t levelByte) {
    using ChainStep = MatrixExpansionMemo::ChainStep;
    RouterNodeCursor& current = m_ChainCurrent;
    RoadEditorLinkCursor& link = m_ChainLink;
    RouterNodeCursor& next = m_ChainNext;
    // ExpandChain's walk without the labels: every node of it was entered by the link of the
    // step before, so every step is fixed; the replay stops where a label does not improve.
    for (size_t steps = 0; steps < MatrixExpansionMemo::kLongestChain; ++steps) {
        ChainStep step;
        const bool restricted = Chains() && TurnRestricted(current.FlagByte());
        const uint8_t enteringPosition = PositionOf(current, enteredLink, enteredOffset);
        bool uIsFirst = false;
        int32_t turnCost = 0;
        const bool found = ChainWayOn(current, restricted, enteringPosition, side, levelByte, link,
                                      uIsFirst, turnCost);
        int32_t c = 0;
        int32_t timeMs = 0;
        bool nameMatched = false;
        bool ends = !found || !PriceLink(link, uIsFirst, side, 0, c, timeMs, nameMatched) ||
                    !(uIsFirst ? next.ToSecondNode(link) : next.ToFirstNode(link));
        if (!ends && rectangle) {
            ends = Outside(p.TileRect(), next.Tile().TileNumber());
        }
        if (ends) {
            step.flags = ChainStep::kEndsBefore;
            m_pMemo->AddStep(step);
            return true;
        }
        step.cost = PreferredStreetCost(nameMatched, c) + turnCost;
        step.timeMs = timeMs;
        step.length = link.Length();
        step.tile = m_pMemo->TileOf(TileKey{next.Tile().CountryIndex(), next.Tile().TileNumber()});
        step.node = next.NodeIndex();
        const uint8_t position = next.LinkPosition(link);
        if (position >= next.LinkCount()) {
            step.flags = ChainStep::kEndsAtBlock;
            m_pMemo->AddStep(step);
            return true;
        }
        const uint16_t reference = next.LinkReference(position);
        step.link = static_cast<uint16_t>(reference & CalcField::kLinkIndexMask);
        step.offset = static_cast<uint8_t>(reference >> 14);
        if (Chains() && TurnRestricted(next.FlagByte())) {
            step.flags |= ChainStep::kRestricted;
        }
        if (restricted) {
            step.flags |= ChainStep::kUTurn;
        }
        if (!uIsFirst) {
            step.flags |= ChainStep::kAgainst;
        }
        if (m_pOneToMany->CountsTowardsTotals(link)) {
            step.flags |= ChainStep::kCounts;
        }
        // The next field as the step's relaxation writes it.
        CalcField entered;
        entered.SetLinkWord(CalcField::kReachedBit | (side != 0 ? CalcField::kSideBit : 0));
        entered.SetLinkReference(step.link, step.offset);
        entered.SetChainWord(restricted ? CalcField::kUTurnPermitted : 0);
        const LevellingTest levelling = PassLevelling(next.Tile().TileNumber(), levelByte);
        const bool passes = m_Router.PassesThrough(next, entered, levelByte, levelling, m_PassLink,
                                                   &m_SegmentMaluses);
        if (passes) {
            step.flags |= ChainStep::kPasses;
        }
        m_pMemo->AddStep(step);
        if (!passes) {
            return true;
        }
        current.Tile().Assign(next.Tile());
        current.SetNode(next.NodeIndex());
        enteredLink = step.link;
        enteredOffset = step.offset;
    }
    // A walk this long may be a ring of nodes that all pass on: walked fully every time.
    return false;
}

int32_t OneToOneSearch::ReplayChain(uint32_t chain, uint32_t startIndex, uint8_t side, Heap& heap,
                                    MeetingRecord& meeting) {
    using ChainStep = MatrixExpansionMemo::ChainStep;
    const bool chains = Chains();
    uint32_t fi = startIndex;
    // The memo takes no steps while a replay runs: the pointer holds to the walk's end.
    for (ChainStep* step = m_pMemo->Chain(chain);; ++step) {
        CalcField* f = m_Agency.Field(fi);
        if (f == nullptr) {
            return routererr::InternalError;
        }
        f->SetSettled(true);
        if ((step->flags & ChainStep::kEndsBefore) != 0) {
            return 0;
        }
        const int64_t n = static_cast<int64_t>(step->cost) + f->Cost();
        if (n > CalcField::kMaxCost) {
            LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
            return routererr::MaximumCostExceeded;
        }
        uint32_t own = 0;
        uint32_t other = 0;
        if (const int32_t error = MemoBlock(step->tile, side, own, other); error != 0) {
            return error;
        }
        if ((step->flags & ChainStep::kEndsAtBlock) != 0) {
            return 0;
        }
        uint32_t ni = own + step->node;
        if ((step->flags & ChainStep::kRestricted) != 0) {
            CalcField* base = m_Agency.Field(ni);
            CalcField* chainField =
                base != nullptr && base->EntryKind() != EEntryKind::eekSeed
                    ? base->FindChainField(step->link, step->offset, EEntryKind::eekLink)
                    : nullptr;
            if (chainField != nullptr) {
                ni += static_cast<uint32_t>(chainField - base);
            }
        }
        if (!Relax(ni, static_cast<int32_t>(n), step->link, step->offset, EEntryKind::eekLink, side,
                   m_pMemo->KeyOf(step->tile).country, (step->flags & ChainStep::kAgainst) != 0,
                   (step->flags & ChainStep::kUTurn) != 0, 0)) {
            return 0;
        }
        // The totals as CarryTotals carries them without time-dependent costs.
        const bool counts = (step->flags & ChainStep::kCounts) != 0;
        const BucketCalcFieldAgency::Totals from = m_Agency.TotalsOf(fi);
        const BucketCalcFieldAgency::Totals to = m_Agency.TotalsOf(ni);
        if (to.time != nullptr && from.time != nullptr) {
            *to.time = *from.time + (counts ? static_cast<uint32_t>(step->timeMs) : 0U);
        }
        if (to.distance != nullptr && from.distance != nullptr) {
            *to.distance = *from.distance + (counts ? uint32_t{step->length} : 0U);
        }
        if (to.destination != nullptr && *to.destination >= 0) {
            const RouterNodeCursor& v = MemoNode(step->tile, step->node);
            if (const int32_t error =
                    m_pOneToMany->FieldImproved(ni, v, chains && TurnRestricted(v.FlagByte()));
                error != 0) {
                return error;
            }
        }
        const bool passes = (step->flags & ChainStep::kPasses) != 0;
        if (!passes) {
            if (const int32_t error =
                    PushMemo(heap, step->tile, step->node, ni, m_Agency.CostOf(ni), step->target);
                error != 0) {
                return error;
            }
        }
        if (other != 0) {
            OfferMeeting(MemoNode(step->tile, step->node), ni, own, other, meeting);
        }
        if (!passes) {
            return 0;
        }
        fi = ni;
    }
}

int32_t OneToOneSearch::MemoBlock(uint32_t tile, uint8_t side, uint32_t& own, uint32_t& other) {
    own = m_pMemo->RowBlock(tile);
    other = 0;
    if (own != 0) {
        return 0;
    }
    const TileKey key = m_pMemo->KeyOf(tile);
    m_Agency.FindTile(key, side, own, other);
    if (own == 0) {
        m_ReplayNode.Tile().MoveTo(key.tile, key.country);
        if (const int32_t error = BlockOf(m_ReplayNode, side, own, other); error != 0) {
            return error;
        }
    }
    // A tile with a block of the other side is looked up every time, for its meetings.
    if (other == 0) {
        try {
            m_pMemo->SetRowBlock(tile, own);
        } catch (const std::bad_alloc&) {
            // Looked up again next time.
        }
    }
    return 0;
}

RouterNodeCursor& OneToOneSearch::MemoNode(uint32_t tile, uint16_t node) {
    const TileKey key = m_pMemo->KeyOf(tile);
    m_ReplayNode.Tile().MoveTo(key.tile, key.country);
    m_ReplayNode.SetNode(node);
    return m_ReplayNode;
}

int32_t OneToOneSearch::ExpandConnections(RouterNodeCursor& u, CalcField& t, uint8_t side,
                                          bool ferries, Heap& heap, MeetingRecord& meeting) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    const RtgMapData* map = m_Router.MapData();
    if (map == nullptr) {
        return 0;
    }
    const NodeExtraData& list = ferries ? u.Ferries() : u.Teleporters();
    const uint32_t tIndex = m_nExpandedIndex;
    int64_t arrival = 0;
    if (p.m_bEnableDynamic) {
        if (const uint32_t* time = m_Agency.TravelTime(tIndex); time != nullptr) {
            arrival = *time;
        }
    }
    const int32_t eu = EstimateAt(u);
    int32_t result = 0;
    for (uint8_t i = 0; result == 0 && i < list.count && list.index >= 0; ++i) {
        const auto position = static_cast<uint16_t>(list.index + i);
        FerryCursor nearFerry(p.m_bEnableRoadEditor, m_Router.Layer());
        FerryCursor farFerry(p.m_bEnableRoadEditor, m_Router.Layer());
        ConnectionCursor nearTeleporter(false);
        ConnectionCursor farTeleporter(false);
        ConnectionCursor& nearCursor =
            ferries ? static_cast<ConnectionCursor&>(nearFerry) : nearTeleporter;
        ConnectionCursor& farCursor =
            ferries ? static_cast<ConnectionCursor&>(farFerry) : farTeleporter;
        nearCursor.Tile().Assign(u.Tile());
        const bool positioned =
            ferries ? nearFerry.SetFerryRecord(position) : nearTeleporter.SetRecord(position);
        if (!positioned) {
            continue;
        }
        const uint16_t farCountry = map->FindCountryIndex(nearCursor.Record().countryB);
        if (farCountry == RtgMapData::kNoCountry || !m_Router.IsCountryAllowed(farCountry) ||
            !nearCursor.FindCounterpart(farCursor)) {
            continue;
        }
        if (ferries) {
            farFerry.SetFerryRecord(farFerry.Position());
        }
        int64_t duration = 0;
        int32_t c = kTeleporterCost;
        uint8_t ferryClass = 0;
        if (ferries) {
            const FerryCursor& deciding = side == 0 ? nearFerry : farFerry;
            if (m_Router.IsConnectionBlocked(deciding)) {
                continue;
            }
            const ConnectionPriceInput input{deciding.Duration(), deciding.StoredLength(),
                                             deciding.ConnectionType(), deciding.AccessWord()};
            c = ConnectionCost(p, input);
            ApplyConnectionMalus(p, input, c);
            const int16_t m = m_Router.FerryExceptionMalus(deciding);
            if (m == kBlocked) {
                continue;
            }
            ApplyMalus(m, c);
            duration = deciding.Duration();
            ferryClass = deciding.NetworkClass();
        }
        RouterNodeCursor v;
        v.Tile().Assign(farCursor.Tile());
        if (!v.SetNode(farCursor.Record().startNode)) {
            continue;
        }
        // A ferry outside the one-to-many search's corridor costs the corridor's malus more, as
        // a link does; a teleporter keeps its cost of 1.
        if (ferries && m_pOneToMany != nullptr) {
            m_pOneToMany->AddCorridorMalus(u, v, c);
        }
        if (m_Config.estimate) {
            c += GoalEstimate::LinkTerm(eu, EstimateAt(v), side, m_Config.bidirectional);
        }
        uint32_t own = 0;
        uint32_t other = 0;
        result = BlockOf(v, side, own, other);
        if (result != 0) {
            break;
        }
        const EEntryKind kind = ferries ? EEntryKind::eekFerry : EEntryKind::eekTeleporter;
        uint32_t fi = own + v.NodeIndex();
        if (Chains() && TurnRestricted(v.FlagByte())) {
            CalcField* base = m_Agency.Field(fi);
            CalcField* chainField = base != nullptr && base->EntryKind() != EEntryKind::eekSeed
                                        ? base->FindChainField(farCursor.Position(), 0, kind)
                                        : nullptr;
            if (chainField != nullptr) {
                fi += static_cast<uint32_t>(chainField - base);
            }
        }
        const int64_t n = static_cast<int64_t>(t.Cost()) + c;
        if (n > CalcField::kMaxCost) {
            LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
            result = routererr::MaximumCostExceeded;
            break;
        }
        // A ferry counts its duration and length (taken at 36 km/h when none is stored); a
        // teleporter adds nothing.
        const uint32_t stored = ferries ? (side == 0 ? nearFerry : farFerry).StoredLength() : 0U;
        const uint32_t length =
            stored != 0 || !ferries ? stored : static_cast<uint32_t>(duration * 100 / 36);
        if (m_pCrawl != nullptr) {
            m_pCrawl->ConnectionTraversed(tIndex, u, v, length,
                                          static_cast<uint32_t>(duration * 1000));
        }
        if (Relax(fi, static_cast<int32_t>(n), farCursor.Position(), 0, kind, side,
                  v.Tile().CountryIndex(), false, false, arrival + duration * 1000)) {
            if (m_pOneToMany != nullptr) {
                // A ferry's crossing counts when the class mask lets its network class count,
                // its length included (stored, or at 36 km/h when none is stored); a
                // teleporter adds nothing.
                result = CarryTotals(fi, tIndex, ferries && m_pOneToMany->FerryCounts(ferryClass),
                                     duration * 1000, length, v);
                if (result != 0) {
                    break;
                }
            }
            result = Push(heap, v, fi);
            if (result != 0) {
                break;
            }
        }
        OfferMeeting(v, fi, own, other, meeting);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Reconstruction.

int32_t OneToOneSearch::FindSeed(uint8_t side, uint16_t countryIndex, uint32_t tile, uint16_t node,
                                 SeedListEntry& out) const {
    bool found = false;
    if (m_pSeeds[side] != nullptr) {
        for (const SeedListEntry& seed : *m_pSeeds[side]) {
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

void OneToOneSearch::MakeRouteLink(const CLinkDesc& waypoint, const SeedListEntry& seed,
                                   CRouteLink& routeLink) const {
    rtg::MakeRouteLink(m_Router.Params(), waypoint, seed.description, routeLink);
}

CalcField* OneToOneSearch::ChooseChainField(RouterNodeCursor& node, CalcField* base,
                                            const RouterLinkCursor& outgoing, uint8_t side) {
    return ChooseChainFieldAt(node, base, node.LinkPosition(outgoing), side);
}

CalcField* OneToOneSearch::ChooseChainFieldAt(const RouterNodeCursor& node, CalcField* base,
                                              uint8_t out, uint8_t side) {
    const NodeTurns turns(m_Router.Params(), node);
    const uint16_t outReference = out < node.LinkCount() ? node.LinkReference(out) : 0;
    CalcField* best = nullptr;
    int64_t bestCost = 0;
    for (CalcField* p = base; p != nullptr;
         p = p->ChainStep() != 0 ? p + p->ChainStep() : nullptr) {
        if (!p->IsReached() || p->Side() != side) {
            continue;
        }
        int32_t extra = 0;
        const bool byLink = p->EntryKind() == EEntryKind::eekLink;
        if (byLink && out < node.LinkCount()) {
            const uint8_t in = PositionOf(node, p->LinkIndex(), p->TileOffset());
            if (in < node.LinkCount() &&
                !turns.TurnAllowed(side == 0 ? in : out, side == 0 ? out : in, extra)) {
                continue;
            }
        }
        int64_t cost = p->Cost() + static_cast<int64_t>(extra);
        if (byLink && (outReference & CalcField::kLinkIndexMask) == p->LinkIndex() &&
            (outReference >> 14) == p->TileOffset()) {
            cost += m_Router.Params().EffectiveUTurnCost();
        }
        if (best == nullptr || cost < bestCost || (cost == bestCost && byLink)) {
            best = p;
            bestCost = cost;
        }
    }
    return best;
}

CalcField* OneToOneSearch::PredecessorField(RouterNodeCursor& node, CalcField* base,
                                            const RouterLinkCursor& outgoing, uint8_t side) {
    if (base == nullptr || !Chains() || !TurnRestricted(node.FlagByte()) ||
        base->EntryKind() == EEntryKind::eekSeed) {
        return base;
    }
    return ChooseChainField(node, base, outgoing, side);
}

int32_t OneToOneSearch::FindPredecessorField(const RouterNodeCursor& node, uint8_t side,
                                             uint8_t leaving, CalcField*& field,
                                             uint32_t& fieldIndex) {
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
    if (base != nullptr && Chains() && TurnRestricted(node.FlagByte()) &&
        !(base->IsSeed() && base->EntryKind() == EEntryKind::eekSeed)) {
        chosen = ChooseChainFieldAt(node, base, leaving, side);
    }
    if (chosen == nullptr || !(chosen->IsSettled() || chosen->IsSeed())) {
        LogText(kChannel, loglevel::Error, "No calcfield found.");
        return routererr::NoCalcField;
    }
    field = chosen;
    fieldIndex = own + node.NodeIndex() + static_cast<uint32_t>(chosen - base);
    return 0;
}

int32_t OneToOneSearch::TraceBack(const RouterNodeCursor& v, bool check, const RouterNodeCursor* u,
                                  uint32_t steps, uint8_t side, CUniqueID& outNode,
                                  CalcField*& outField, uint32_t& outIndex) {
    outField = nullptr;
    outIndex = 0;
    RouterNodeCursor current;
    if (v.IsValid()) {
        PositionNode(current, v.Tile().CountryIndex(), v.Tile().TileNumber(), v.NodeIndex());
    }
    if (!current.IsValid()) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    if (check && u != nullptr && u->IsValid()) {
        RouterNodeCursor from;
        PositionNode(from, u->Tile().CountryIndex(), u->Tile().TileNumber(), u->NodeIndex());
        RouterLinkCursor link;
        if (from.FindLinkTo(current, link)) {
            RouterNodeCursor first;
            const bool along = first.ToFirstNode(link) && first.IsSameNode(from);
            const PrecomputedRouterParameter& p = m_Router.Params();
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
        if (f->IsSeed()) {
            break;
        }
        RouterNodeCursor previous;
        const EEntryKind kind = f->EntryKind();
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
            leaving = previous.LinkCount();
        } else if (kind == EEntryKind::eekLink) {
            RouterLinkCursor link;
            link.Tile().AssignAndStep(current.Tile(), f->TileOffset(), false);
            const bool directionBit = f->IsAgainstDirection();
            if (!link.SetLink(f->LinkIndex()) ||
                !(directionBit ? previous.ToSecondNode(link) : previous.ToFirstNode(link))) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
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

bool OneToOneSearch::FinalTurnAllowed(const RouterNodeCursor& v, const CalcField& field,
                                      uint8_t leaving, uint8_t side, int32_t& extra) const {
    extra = 0;
    if (field.EntryKind() != EEntryKind::eekLink) {
        return true;
    }
    const uint8_t entering = PositionOf(v, field.LinkIndex(), field.TileOffset());
    if (entering >= v.LinkCount() || leaving >= v.LinkCount()) {
        return true;
    }
    const NodeTurns turns(m_Router.Params(), v);
    return side == 0 ? turns.TurnAllowed(entering, leaving, extra)
                     : turns.TurnAllowed(leaving, entering, extra);
}

void OneToOneSearch::ListBlockedLink(const RouteElementId& id, const RoadEditorLinkCursor& link,
                                     bool along, int16_t staticMalus, int16_t dynamicMalus) {
    const PrecomputedRouterParameter& p = m_Router.Params();
    LayerAccess* layer = m_Router.Layer();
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
        const int16_t code = truck ? 6 : 5;
        if (layer->GetAttributeValues().segments[static_cast<size_t>(code)].active) {
            const int32_t state = truck ? link.Link().TruckBlocking() : link.Link().CarBlocking();
            m_Router.BlockedLinks().emplace_back(id, ViolationCode{1, code, state, against});
        }
    }
}

int32_t OneToOneSearch::HalfRouteOf(uint8_t side, const MeetingRecord& meeting,
                                    const CLinkDesc& waypoint, CRouteLink& routeLink,
                                    HalfRoute& half) {
    const PrecomputedRouterParameter& p = m_Router.Params();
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
    int64_t rememberedTime = 0;
    if (dynamic) {
        if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
            rememberedTime = *time;
        }
    }
    while (!f->IsSeed()) {
        const bool directionBit = f->IsAgainstDirection();
        const bool along = side == 0 ? !directionBit : directionBit;
        CRouteSegment segment;
        segment.flags = along ? segmentflag::Along : 0;
        RouterNodeCursor current;
        if (!PositionNode(current, country, tile, nodeIndex)) {
            return routererr::InternalError;
        }
        RouterNodeCursor previous;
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
            segment.id = ElementOf(departure.Tile().CountryIndex(), departure.Tile().TileNumber(),
                                   departure.Position());
            segment.flags = static_cast<uint8_t>(
                (side != 0 ? segmentflag::Along : 0) |
                (ferry ? segmentflag::Ferry : segmentflag::Teleporter) |
                (departure.ConnectionType() << segmentflag::ConnectionTypeShift));
            if (ferry) {
                const FerryCursor priced(
                    p.m_bEnableRoadEditor, m_Router.Layer(),
                    CUniqueID(segment.id.country, segment.id.tile, segment.id.index));
                segment.time = static_cast<int32_t>(departure.Duration());
                const ConnectionPriceInput input{departure.Duration(), departure.StoredLength(),
                                                 departure.ConnectionType(),
                                                 departure.AccessWord()};
                int32_t cost = ConnectionCost(p, input);
                ApplyConnectionMalus(p, input, cost);
                if (priced.IsValid()) {
                    ApplyMalus(m_Router.FerryExceptionMalus(priced), cost);
                }
                segment.cost = cost;
            } else {
                // What the search paid for the teleporter, so that the segments add up to the
                // route's cost.
                segment.cost = kTeleporterCost;
            }
            previous.Tile().Assign(there.Tile());
            if (!previous.SetNode(there.Record().startNode)) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
        } else {
            RoadEditorLinkCursor link(p.m_bEnableRoadEditor, m_Router.Layer());
            link.Tile().AssignAndStep(current.Tile(), f->TileOffset(), false);
            if (!link.SetLink(f->LinkIndex()) ||
                !(directionBit ? previous.ToSecondNode(link) : previous.ToFirstNode(link))) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
            segment.id =
                ElementOf(link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex());
            const uint16_t length = link.Length();
            segment.length = length;
            TravelTimeModel& times = m_Router.TravelTimes();
            times.LoadLink(link);
            int32_t timeMs = times.Time(0, length, along ? 1 : 0);
            if (timeMs == TravelTimeModel::kImpassableTime) {
                timeMs = 0;
            }
            if (const RouterExceptions* exceptions = m_Router.Exceptions(); exceptions != nullptr) {
                timeMs += exceptions->AdditionalTime(ElementKey{
                    link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()});
            }
            segment.speed = times.Speed(0, length, along ? 1 : 0);
            segment.time = Seconds(timeMs);
            int32_t cost = LinkCost(timeMs, length, p.TimeWeight(), p.DistanceWeight());
            const int16_t fixed =
                SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
            if (fixed == kBlocked) {
                LogText(kChannel, loglevel::Warning, "Using blocked segment in CalcHalfBaseList");
            } else {
                ApplyMalus(fixed, cost);
            }
            const int16_t exception = m_Router.ExceptionMalus(link, along, false);
            if (exception != kBlocked) {
                ApplyMalus(exception, cost);
            }
            segment.cost = cost;
            if (fixed == kBlocked || exception == kBlocked) {
                ListBlockedLink(segment.id, link, along, fixed, exception);
            }
            uint32_t pOwn = 0;
            uint32_t pOther = 0;
            m_Agency.FindTile(TileKey{previous.Tile().CountryIndex(), previous.Tile().TileNumber()},
                              side, pOwn, pOther);
            if (pOwn == 0) {
                LogText(kChannel, loglevel::Error, "Internal error.");
                return routererr::InternalError;
            }
            CalcField* pf = m_Agency.Field(pOwn + previous.NodeIndex());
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
            half.nodes.push_back(ElementOf(previous.Tile().CountryIndex(),
                                           previous.Tile().TileNumber(), previous.NodeIndex()));
            pf->SetSettled(false);
            fi = pOwn + static_cast<uint32_t>(pf - m_Agency.Field(pOwn));
            f = pf;
            country = previous.Tile().CountryIndex();
            tile = previous.Tile().TileNumber();
            nodeIndex = previous.NodeIndex();
            if (dynamic) {
                if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                    const int32_t seconds = Seconds(std::abs(rememberedTime - int64_t{*time}));
                    half.legTime += seconds - half.segments.back().time;
                    half.segments.back().time = seconds;
                    rememberedTime = *time;
                }
            }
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
        half.nodes.push_back(ElementOf(previous.Tile().CountryIndex(), previous.Tile().TileNumber(),
                                       previous.NodeIndex()));
        fi = pOwn + previous.NodeIndex();
        f = m_Agency.Field(fi);
        if (f == nullptr) {
            return routererr::InternalError;
        }
        country = previous.Tile().CountryIndex();
        tile = previous.Tile().TileNumber();
        nodeIndex = previous.NodeIndex();
    }
    SeedListEntry seed;
    if (const int32_t error = FindSeed(side, country, tile, nodeIndex, seed); error != 0) {
        return error;
    }
    MakeRouteLink(waypoint, seed, routeLink);
    routeLink.position = side;
    const CStandardLinkDesc* candidate =
        waypoint.m_pLinkList != nullptr && seed.description >= 0 &&
                static_cast<uint32_t>(seed.description) < waypoint.m_nLinkCount
            ? &waypoint.m_pLinkList[seed.description]
            : nullptr;
    if (side == 0 && candidate != nullptr &&
        candidate->m_nLinkType == CLocation::ltCombinedTransport && candidate->m_pElementId) {
        // The start lies on a connection: the route begins with it.
        const FerryCursor ferry(p.m_bEnableRoadEditor, m_Router.Layer(), *candidate->m_pElementId);
        ConnectionCursor counterpart(true);
        if (!ferry.IsValid() || !ferry.FindCounterpart(counterpart)) {
            LogText(kChannel, loglevel::Error, "Internal error.");
            return routererr::InternalError;
        }
        if (m_Router.IsConnectionBlocked(ferry) ||
            m_Router.FerryExceptionMalus(ferry) == kBlocked) {
            return routererr::RouteNotFound;
        }
        const ConnectionPriceInput input{ferry.Duration(), ferry.StoredLength(),
                                         ferry.ConnectionType(), ferry.AccessWord()};
        CRouteSegment segment;
        segment.id =
            ElementOf(ferry.Tile().CountryIndex(), ferry.Tile().TileNumber(), ferry.Position());
        segment.flags =
            static_cast<uint8_t>((ferry.ConnectionType() << segmentflag::ConnectionTypeShift) |
                                 segmentflag::Along | segmentflag::Ferry);
        segment.time = static_cast<int32_t>(ferry.Duration());
        // The segment's length has 16 bits: a longer crossing keeps the longest length they
        // hold rather than its low bits (70 km would read 4.5 km).
        segment.length = static_cast<uint16_t>(std::min<uint32_t>(ferry.StoredLength(), 0xFFFF));
        int32_t cost = ConnectionCost(p, input);
        ApplyConnectionMalus(p, input, cost);
        ApplyMalus(m_Router.FerryExceptionMalus(ferry), cost);
        segment.cost = cost;
        // The node at the other end of the connection from the seed.
        const bool seedAtRecord = ferry.Tile().TileNumber() == tile &&
                                  ferry.Tile().CountryIndex() == country &&
                                  ferry.Record().startNode == nodeIndex;
        const ConnectionCursor& departure =
            seedAtRecord ? counterpart : static_cast<const ConnectionCursor&>(ferry);
        half.legTime += segment.time;
        half.segments.push_back(segment);
        half.nodes.push_back(ElementOf(departure.Tile().CountryIndex(),
                                       departure.Tile().TileNumber(),
                                       departure.Record().startNode));
    }
    if (candidate != nullptr && candidate->m_nLinkType == CLocation::ltSegment &&
        candidate->m_pElementId) {
        RoadEditorLinkCursor link(p.m_bEnableRoadEditor, m_Router.Layer());
        RouterNodeCursor first;
        RouterNodeCursor second;
        if (!PositionLink(link, *candidate->m_pElementId) || !first.ToFirstNode(link) ||
            !second.ToSecondNode(link)) {
            return routererr::InternalError;
        }
        const bool nodeIsFirst = first.Tile().TileNumber() == tile &&
                                 first.Tile().CountryIndex() == country &&
                                 first.NodeIndex() == nodeIndex;
        const RouterNodeCursor& far = nodeIsFirst ? second : first;
        // Side 0 drives from the point to the seed's node, side 1 away from it.
        const bool along = side == 0 ? !nodeIsFirst : nodeIsFirst;
        CRouteSegment segment;
        segment.id =
            ElementOf(link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex());
        const int32_t partial = seed.nodeEntry == 0 ? candidate->m_nLength1 : candidate->m_nLength2;
        segment.length = Metres16(partial);
        TravelTimeModel& times = m_Router.TravelTimes();
        times.LoadLink(link);
        int32_t timeMs = times.Time(0, segment.length, along ? 1 : 0);
        if (timeMs == TravelTimeModel::kImpassableTime) {
            timeMs = 0;
        }
        if (dynamic) {
            // The seed's arrival time holds the stretch as the search priced it, from the
            // arrival over the approach: the stretch takes that time.
            if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                timeMs = static_cast<int32_t>(
                    std::max<int64_t>(0, int64_t{*time} - int64_t{routeLink.approachTime} * 1000));
            }
        }
        segment.time = Seconds(timeMs);
        segment.speed = times.Speed(0, segment.length, along ? 1 : 0);
        int32_t cost = LinkCost(timeMs, segment.length, p.TimeWeight(), p.DistanceWeight());
        const int16_t fixed = SegmentMalus(p, LinkPriceInputOf(link, p), 0, DirectionArg(0, along));
        if (fixed != kBlocked) {
            ApplyMalus(fixed, cost);
        }
        const int16_t exception = m_Router.ExceptionMalus(link, along, false);
        if (exception != kBlocked) {
            ApplyMalus(exception, cost);
        }
        segment.cost = cost;
        segment.flags = static_cast<uint8_t>(
            (along ? segmentflag::Along : 0) |
            (side == 0 ? segmentflag::PartialStart : segmentflag::PartialDestination));
        half.legTime += segment.time;
        half.segments.push_back(segment);
        half.nodes.push_back(
            ElementOf(far.Tile().CountryIndex(), far.Tile().TileNumber(), far.NodeIndex()));
    }
    return 0;
}

int32_t OneToOneSearch::Reconstruct(const MeetingRecord& meeting, CEngineRoute& leg) {
    LogText(kChannel, loglevel::Trace, "--> CRouterImpl::CalcBaseList()");
    CEngineRoute route;
    std::vector<RouteElementId> nodes;
    std::vector<CRouteSegment> segments;
    int32_t legTime = 0;
    int32_t error = 0;
    if (meeting.direct) {
        RouterLinkCursor link;
        link.Tile().MoveTo(meeting.segmentTileNumber, meeting.segmentCountryIndex);
        RouterNodeCursor first;
        RouterNodeCursor second;
        if (!link.SetLink(meeting.segmentLinkIndex) || !first.ToFirstNode(link) ||
            !second.ToSecondNode(link)) {
            error = routererr::InternalError;
        } else {
            CRouteSegment segment;
            segment.id = ElementOf(meeting.segmentCountryIndex, meeting.segmentTileNumber,
                                   meeting.segmentLinkIndex);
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
            const RouterNodeCursor& a = meeting.orientation == 0 ? first : second;
            const RouterNodeCursor& b = meeting.orientation == 0 ? second : first;
            nodes.push_back(
                ElementOf(a.Tile().CountryIndex(), a.Tile().TileNumber(), a.NodeIndex()));
            nodes.push_back(
                ElementOf(b.Tile().CountryIndex(), b.Tile().TileNumber(), b.NodeIndex()));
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
        if (error == 0) {
            HalfRoute destination;
            error = HalfRouteOf(1, meeting, m_Destination, route.m_RouteLinks[1], destination);
            if (error == 0) {
                nodes.assign(start.nodes.rbegin(), start.nodes.rend());
                segments.assign(start.segments.rbegin(), start.segments.rend());
                nodes.push_back(
                    ElementOf(meeting.countryIndex, meeting.tileNumber, meeting.nodeIndex));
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
        route.m_nTotalLength =
            route.m_RouteLinks[0].approachLength + route.m_RouteLinks[1].approachLength;
        route.m_nTotalTime =
            route.m_RouteLinks[0].approachTime + route.m_RouteLinks[1].approachTime;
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
