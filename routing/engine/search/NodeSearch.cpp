// The node expansion over links, chains, ferries and teleporters with the meetings that every
// search shares. The leg's hooks are in OneToOneSearch.cpp, the network as seeding reads it in
// SearchNetwork.cpp, the leg's route and the reading of a search's tree in LegReconstruction.cpp,
// the matrix memo's record and replay in MatrixExpansionReplay.cpp.
//
// A link that levelling rejects is skipped alone; the node's further links are still looked
// at. A node lists its links in no order of class, so ending the node's expansion there would
// drop links of better classes that follow and lose routes.

#include "routing/engine/search/NodeSearch.h"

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
#include "routing/engine/search/LegSearchDriver.h"
#include "routing/engine/search/LinkExpansion.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/ferry/FerryCursor.h"
#include "routing/engine/search/memo/LegExpansionMemo.h"

#include <algorithm>
#include <new>

namespace rtg {

using namespace expansion;

namespace {

// Word 2 of a link: the link leaves the level byte as it is.
constexpr uint16_t kLevelKeepingBit = 0x4000;
// Byte 2 of a tile's header: not 0, the tile's links are not levelled.
constexpr uint8_t kTileLevelBits = 0x07;

} // namespace

namespace expansion {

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

bool PositionNode(const SearchContext& context, RouterNodeCursor& node, uint16_t countryIndex,
                  uint32_t tile, uint16_t index) {
    node.Tile().MoveTo(context, tile, countryIndex);
    return node.SetNode(index);
}

bool PositionLink(const SearchContext& context, RouterLinkCursor& link, const CUniqueID& segment) {
    link.Tile().SetContext(context);
    return link.MoveToSegment(segment);
}

CUniqueID IdOf(const RouterNodeCursor& node) {
    return CUniqueID(node.Tile().CountryCode(), node.Tile().TileNumber(), node.NodeIndex());
}

RouteElementId ElementOf(const SearchContext& context, uint16_t countryIndex, uint32_t tile,
                         uint16_t index) {
    return {context.CountryCode(countryIndex), tile, index};
}

} // namespace expansion

SearchTree::SearchTree(CRouterImpl& router, const PriceSet& prices, SearchScratch& scratch)
    : m_TileRecords(*router.Context().pool, router.Context().blocks), m_Router(router),
      m_Prices(prices), m_Agency(*scratch.agency) {}

NodeSearch::NodeSearch(CRouterImpl& router, const PriceSet& prices, SearchScratch& scratch,
                       const CalcInfo& config, const LinkCallback& callback,
                       OneToManyExpansion* oneToMany, CrawlExpansion* crawl)
    : SearchTree(router, prices, scratch), m_Config(config), m_Callback(callback),
      m_Network(router, prices, config.estimate ? &m_Estimate : nullptr, config.kBest),
      m_ExpandLink(prices.Params().m_bEnableRoadEditor, prices.Layer()),
      m_PassLink(prices.Params().m_bEnableRoadEditor, prices.Layer()),
      m_ChainLink(prices.Params().m_bEnableRoadEditor, prices.Layer()),
      m_StreetNames(router.PreferredStreetNames()), m_pOneToMany(oneToMany), m_pCrawl(crawl),
      m_SegmentMaluses(prices.SegmentMaluses()) {
    // Cursors positioned by tile read through the router's context.
    for (RouterNodeCursor* cursor :
         {&m_ExpandedNode, &m_ExpandNext, &m_ChainCurrent, &m_ChainNext, &m_ReplayNode}) {
        cursor->Tile().SetContext(router.Context());
    }
    for (RouterLinkCursor* cursor : {&m_ExpandLink, &m_PassLink, &m_ChainLink}) {
        cursor->Tile().SetContext(router.Context());
    }
    m_bLevellingUnlimited = true;
    for (int32_t c = 1; c < kNetworkClasses; ++c) {
        m_bLevellingUnlimited = m_bLevellingUnlimited && prices.Params().IsUnlimitedLevelling(c);
    }
    if (!m_bLevellingUnlimited) {
        // Small enough for the function's own storage, and made once rather than per relaxation.
        m_PassLevelling = [this](const RouterLinkCursor& l) {
            uint8_t level = m_nPassLevel;
            return LevellingPasses(l, m_nPassTile, level);
        };
    }
    m_bStaticPrices = StaticPrices();
    // The pool's scope stays the same while the search holds one of its own.
    m_pRecordPool = router.Context().pool;
    m_nRecordScope = static_cast<uint32_t>(m_pRecordPool->ScopeSerial());
    m_nRecordStamp = m_pRecordPool->Stamp();
}

NodeSearch::~NodeSearch() = default;

template <NodeSearch::ExpansionKind kKind>
int32_t NodeSearch::ExpandNode(const PriorityQueueElement& element, CalcField& field, uint8_t side,
                               uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    CalcField* t = &field;
    RouterNodeCursor& u = m_ExpandedNode;
    if constexpr (kKind == ExpansionKind::OneToMany) {
        if (int32_t replayed = 0; m_pMemo != nullptr && ExpandFromMemo(element, *t, side, levelByte,
                                                                       heap, meeting, replayed)) {
            return replayed;
        }
    }
    if (!PositionExpanded(element, *t)) {
        return 0;
    }
    m_Estimate.SetCurrentSide(side);
    m_nExpandedIndex = element.calcFieldIndex;
    int32_t result = ExpandNodeLinks<kKind>(u, *t, side, levelByte, heap, meeting);
    if (result == 0 && (u.FlagByte() & kConnectionNode) != 0) {
        result = ExpandConnections<kKind>(u, *t, side, true, heap, meeting);
        if (result == 0) {
            result = ExpandConnections<kKind>(u, *t, side, false, heap, meeting);
        }
    }
    return result;
}

template int32_t
NodeSearch::ExpandNode<NodeSearch::ExpansionKind::Plain>(const PriorityQueueElement&, CalcField&,
                                                         uint8_t, uint8_t&, Heap&, MeetingRecord&);
template int32_t NodeSearch::ExpandNode<NodeSearch::ExpansionKind::OneToMany>(
    const PriorityQueueElement&, CalcField&, uint8_t, uint8_t&, Heap&, MeetingRecord&);
template int32_t
NodeSearch::ExpandNode<NodeSearch::ExpansionKind::Crawl>(const PriorityQueueElement&, CalcField&,
                                                         uint8_t, uint8_t&, Heap&, MeetingRecord&);

// ---------------------------------------------------------------------------------------------
// Expansion.

NodeSearch::TileRecordState* NodeSearch::StampedStateOf(const SharedTileRecord& record) {
    if (record.scope != m_nRecordScope) {
        return nullptr;
    }
    m_pRecordPool->Stamp(record);
    if (record.slot >= m_nRecordStates) {
        GrowRecordStates(record.slot);
    }
    return m_pRecordStates + record.slot;
}

void NodeSearch::GrowRecordStates(uint32_t slot) {
    // The pool hands slots out one after the other, so the entries are made empty a cache line
    // at a time, just before their first use, in storage that stays where it is for searches of
    // up to kReservedRecordStates records.
    if (m_RecordStates.capacity() == 0) {
        m_RecordStates.reserve(kReservedRecordStates);
    }
    m_RecordStates.resize((size_t{slot} | (kStatesPerLine - 1)) + 1);
    m_pRecordStates = m_RecordStates.data();
    m_nRecordStates = static_cast<uint32_t>(m_RecordStates.size());
}

int32_t NodeSearch::EstimateAt(const RouterNodeCursor& at) {
    if (!m_Config.estimate) {
        return 0;
    }
    const uint32_t tile = at.Tile().TileNumber();
    const uint16_t node = at.NodeIndex();
    const SharedTileRecord* shared = at.Tile().Shared();
    if (m_Config.kBest) {
        // Every node of a tile has its origin's estimate: the search keeps the value itself
        // for the rest of the leg, since the two sides and the links of a node seldom meet
        // the same tile twice in a row.
        TileRecordState* state = shared != nullptr ? StateOf(*shared) : nullptr;
        if (state == nullptr) {
            return m_Estimate.AtNode(tile, 0, 0);
        }
        if (state->estimate == 0) {
            state->estimate = static_cast<uint32_t>(m_Estimate.AtTile(tile)) + 1;
        }
        return static_cast<int32_t>(state->estimate - 1);
    }
    // The positions of a tile's nodes are read from its description once per leg, all at once:
    // the search meets most nodes of a tile it reaches.
    uint32_t first = 0;
    if (TileRecordState* state = shared != nullptr ? StateOf(*shared) : nullptr; state != nullptr) {
        // The search remembers where the record's estimates begin for the rest of the leg; a
        // record read again (one found damaged) gets the same estimates again.
        if (state->estimate == 0) {
            state->estimate = ReadTileEstimates(at.Tile()) + 1;
        }
        first = state->estimate - 1;
    } else {
        first = TileEstimates(at.Tile());
    }
    if (node >= static_cast<uint32_t>(m_NodeEstimates[first])) {
        return m_Estimate.AtNode(tile, 0, 0); // a node the tile's record does not have
    }
    return m_NodeEstimates[first + 1 + node];
}

uint32_t NodeSearch::TileEstimates(const RouterTileCursor& at) {
    const uint64_t key = uint64_t{at.CountryIndex()} << 32 | at.TileNumber();
    auto [known, inserted] = m_TileEstimates.try_emplace(key, 0U);
    if (inserted) {
        known->second = ReadTileEstimates(at);
    }
    return known->second;
}

uint32_t NodeSearch::ReadTileEstimates(const RouterTileCursor& at) {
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

int32_t NodeSearch::FindOrAllocateRun(const RouterNodeCursor& node, uint8_t side, uint32_t& own,
                                      uint32_t& other) {
    const TileKey key{node.Tile().CountryIndex(), node.Tile().TileNumber()};
    const SharedTileRecord* shared = node.Tile().Shared();
    TileRecordState* state = shared != nullptr ? StateOf(*shared) : nullptr;
    if (state == nullptr) {
        m_Agency.FindTile(key, side, own, other);
        if (own != 0) {
            return 0;
        }
    }
    const bool chains = Chains();
    const int32_t error = m_Agency.AllocateTile(key, FieldCountOf(node.Tile(), chains), side, own,
                                                other, state != nullptr ? &state->runs : nullptr);
    if (error == 0 && chains) {
        BuildChainsOf(m_Agency, node.Tile(), own, side);
    }
    return error;
}

bool NodeSearch::StreetNameMatches(const RoadEditorLinkCursor& link) {
    if (!m_StreetNames.IsActive() || m_pCrawl != nullptr) {
        return false;
    }
    RtgSegmentRecord segment;
    segment.MoveTo(m_Router.MapData(), link.Tile().TileNumber(), link.Tile().CountryIndex(),
                   link.LinkIndex());
    if (!segment.IsValid()) {
        return false; // the link's tile is not loaded
    }
    XYNOffset from;
    XYNOffset to;
    segment.GetEndNodePositions(from, to);
    if (!m_pNameReader) {
        m_pNameReader = std::make_unique<SegmentNameReader>(m_Router.MapData());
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

int32_t NodeSearch::PreferredStreetCost(bool nameMatched, int32_t cost) const {
    const int32_t fixed = m_Prices.Params().StreetNameSegmentsCost;
    return nameMatched && fixed > 0 ? fixed : cost;
}

bool NodeSearch::StaticPrices() const {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    return !p.SpecialSegments() && !p.m_bEnableRoadEditor && m_Router.Exceptions() == nullptr &&
           !m_StreetNames.IsActive() && m_Prices.TravelTimes().IsStatic();
}

bool NodeSearch::PriceLinkFully(RoadEditorLinkCursor& link, bool drivingAlong, uint8_t side,
                                int64_t fromMs, int32_t& cost, int32_t& timeMs, bool& nameMatched) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
    nameMatched = false;
    TravelTimeModel& times = m_Prices.TravelTimes();
    const int16_t fixed =
        SegmentMalus(p, LinkPriceInputOf(link, p), side, DirectionArg(side, drivingAlong));
    if (MalusKindForLink(fixed) == maluskind::NotAdmissible) {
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
    ApplyMalus(fixed, cost);
    const int16_t dynamic =
        m_Router.ExceptionMalus(m_Prices.Params(), link, drivingAlong, nameMatched);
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

bool NodeSearch::LevellingPasses(const RouterLinkCursor& link, uint32_t tileNumber,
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
    return PassesLevelling(m_Prices.Params(), networkClass, keepsLevel, tileLevelBits, tileNumber,
                           m_Config.startBox, m_Config.destinationBox, levelByte);
}

const LevellingTest& NodeSearch::PassLevelling(uint32_t tileNumber, uint8_t levelByte) {
    // Empty with unlimited levelling: no link can fail it.
    m_nPassTile = tileNumber;
    m_nPassLevel = levelByte;
    return m_PassLevelling;
}

int32_t NodeSearch::CarryTotals(uint32_t fi, uint32_t from, bool counts, int64_t timeMs,
                                uint32_t length, const RouterNodeCursor& v) {
    return CarryTotals(fi, m_Agency.TotalsOf(from), counts, timeMs, length, v);
}

int32_t NodeSearch::CarryTotals(uint32_t fi, const BucketCalcFieldAgency::Totals& from, bool counts,
                                int64_t timeMs, uint32_t length, const RouterNodeCursor& v) {
    const BucketCalcFieldAgency::Totals to = m_Agency.TotalsOf(fi);
    if (to.time != nullptr && from.time != nullptr) {
        // With time-dependent costs the array holds the arrival time, whatever the filters.
        if (m_Prices.Params().m_bEnableDynamic) {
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

void NodeSearch::OfferMeeting(const RouterNodeCursor& v, uint32_t fi, uint32_t own, uint32_t other,
                              MeetingRecord& meeting) {
    if (other == 0) {
        return;
    }
    const CalcField* s = m_Agency.Field(fi);
    if (s == nullptr) {
        return;
    }
    OfferMeeting(v, *s, fi, own, other, meeting);
}

void NodeSearch::OfferMeeting(const RouterNodeCursor& v, const CalcField& s, uint32_t fi,
                              uint32_t own, uint32_t other, MeetingRecord& meeting) {
    if (other == 0) {
        return;
    }
    const bool restricted = Chains() && TurnRestricted(v.FlagByte());
    // Only a node with turn chains has its turns asked for.
    const NodeTurns turns(m_Prices.Params(), v, restricted);
    UpdateMeeting(MeetingNode{v.Tile().CountryIndex(), v.Tile().TileNumber(), v.NodeIndex()}, s,
                  static_cast<int16_t>(fi - own), restricted, m_Agency.Field(other + v.NodeIndex()),
                  m_Agency.Field(other), restricted ? &turns : nullptr,
                  m_Prices.Params().EffectiveUTurnCost(), meeting);
}

int32_t NodeSearch::Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi) {
    return Push(heap, v, fi, m_Agency.CostOf(fi));
}

int32_t NodeSearch::Push(Heap& heap, const RouterNodeCursor& v, uint32_t fi, int32_t key) {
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

template <NodeSearch::ExpansionKind kKind>
int32_t NodeSearch::ExpandNodeLinks(RouterNodeCursor& u, CalcField& t, uint8_t side,
                                    uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    constexpr bool kOneToMany = kKind != ExpansionKind::Plain;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    const bool dynamic = p.m_bEnableDynamic;
    const uint32_t tIndex = m_nExpandedIndex;
    int64_t arrival = 0;
    if (dynamic) {
        if (const uint32_t* time = m_Agency.TravelTime(tIndex); time != nullptr) {
            arrival = *time;
        }
    }
    const uint16_t uCountry = u.Tile().CountryIndex();
    const int32_t eu = EstimateAt(u);
    const bool uRestricted = Chains() && TurnRestricted(u.FlagByte());
    const int32_t tCost = t.Cost();
    // The expanded node's totals, which every link's reached node carries on.
    const BucketCalcFieldAgency::Totals tTotals =
        kOneToMany ? m_Agency.TotalsOf(tIndex) : BucketCalcFieldAgency::Totals{};
    RoadEditorLinkCursor& link = m_ExpandLink;
    RouterNodeCursor& v = m_ExpandNext;
    return ForEachLink<kKind>(
        u, &t, side, levelByte,
        arrival, [&](const TakenLink& taken) __attribute__((always_inline)) {
            int32_t c = taken.cost;
            const bool uIsFirst = taken.uIsFirst;
            const int32_t r = static_cast<int32_t>(link.LinkIndex()) + 1;
            if constexpr (!kOneToMany) {
                if (m_Callback) {
                    m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                               static_cast<int32_t>(link.Tile().TileNumber()), uCountry + 1);
                }
            } else {
                // Without estimate terms the preferred street's cost comes before the corridor's.
                c = PreferredStreetCost(taken.nameMatched, c);
                m_pOneToMany->AddCorridorMalus(u, v, c);
            }
            uint32_t own = 0;
            uint32_t other = 0;
            if (const int32_t error = RunOf(v, side, own, other); error != 0) {
                return error;
            }
            // v lists the link with the step that led from the link's tile to v's.
            const uint8_t vOffset = uIsFirst ? link.Link().StepB() : link.Link().StepA();
            if (!Lists(v, link.LinkIndex(), vOffset)) {
                return 0;
            }
            const auto vLink = static_cast<uint16_t>(link.LinkIndex() & CalcField::kLinkIndexMask);
            uint32_t fi = own + v.NodeIndex();
            // The field is looked up once and followed by its pointer from here on.
            CalcField* f = m_Agency.Field(fi);
            if (Chains() && TurnRestricted(v.FlagByte())) {
                OntoEntryLabel(fi, f, vLink, vOffset);
            }
            if (m_Config.estimate) {
                const int32_t ev = EstimateAt(v);
                c += GoalEstimate::LinkTerm(eu, ev, side, m_Config.bidirectional);
            }
            if constexpr (!kOneToMany) {
                c = PreferredStreetCost(taken.nameMatched, c);
            }
            if (taken.uTurn) {
                c += p.EffectiveUTurnCost();
                if constexpr (!kOneToMany) {
                    if (m_Callback) {
                        m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                                   static_cast<int32_t>(link.Tile().TileNumber()), uCountry + 1);
                    }
                }
            }
            c += taken.turnCost;
            if constexpr (kKind == ExpansionKind::Crawl) {
                const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
                m_pCrawl->LinkTraversed(tIndex, u, v, link, drivingAlong, link.Length(),
                                        taken.timeMs);
            }
            const int64_t n = static_cast<int64_t>(c) + tCost;
            if (n > CalcField::kMaxCost) {
                LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
                return routererr::MaximumCostExceeded;
            }
            if (!Relax(f, fi, static_cast<int32_t>(n), vLink, vOffset, EEntryKind::eekLink, side,
                       v.Tile().CountryIndex(), !uIsFirst, uRestricted, arrival + taken.timeMs)) {
                return 0;
            }
            if constexpr (kOneToMany) {
                if (const int32_t error = CarryTotals(fi, tTotals, m_pOneToMany->LinkCounts(link),
                                                      taken.timeMs, link.Length(), v);
                    error != 0) {
                    return error;
                }
            }
            OfferMeeting(v, *f, fi, own, other, meeting);
            if constexpr (kKind != ExpansionKind::Crawl) {
                const LevellingTest& levelling = PassLevelling(v.Tile().TileNumber(), levelByte);
                if (m_Router.PassesThrough(m_Prices.Params(), v, *f, levelByte, levelling,
                                           m_PassLink, &m_SegmentMaluses)) {
                    return ExpandChain<kKind>(v, fi, side, levelByte, heap, meeting);
                }
            }
            // A heap that cannot grow ends the search with its error, not with a route that was
            // never searched for.
            return Push(heap, v, fi, f->Cost());
        });
}

bool NodeSearch::ChainWayOn(RouterNodeCursor& current, bool restricted, uint8_t enteringPosition,
                            uint8_t side, uint8_t& levelByte, RoadEditorLinkCursor& link,
                            bool& uIsFirst, int32_t& turnCost) {
    const PrecomputedRouterParameter& p = m_Prices.Params();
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
        // A link that passes levelling sets the level byte even when it is not driven, as in
        // the node expansion: a node must level alike whether it is walked or taken from the
        // heap.
        if (!LevellingPasses(link, tile, levelByte)) {
            continue;
        }
        const bool drivingAlong = side == 0 ? uIsFirst : !uIsFirst;
        // With static prices the kept maluses answer, as they do when the link is priced next.
        const int16_t malus = m_bStaticPrices ? StaticSegmentMalus(link, side, drivingAlong)
                                              : SegmentMalus(p, LinkPriceInputOf(link, p), side,
                                                             DirectionArg(side, drivingAlong));
        if (MalusKindForLink(malus) == maluskind::NotAdmissible) {
            continue;
        }
        return true;
    }
    return false;
}

template <NodeSearch::ExpansionKind kKind>
int32_t NodeSearch::ExpandChain(RouterNodeCursor& start, uint32_t startIndex, uint8_t side,
                                uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    static_assert(kKind == ExpansionKind::Plain || kKind == ExpansionKind::OneToMany);
    constexpr bool kOneToMany = kKind == ExpansionKind::OneToMany;
    const PrecomputedRouterParameter& p = m_Prices.Params();
    RouterNodeCursor& current = m_ChainCurrent;
    current.Tile().Assign(start.Tile());
    current.SetNode(start.NodeIndex());
    uint32_t fi = startIndex;
    CalcField* f = nullptr;
    int64_t arrivalAt = 0; // at the node the walk is on
    RoadEditorLinkCursor& link = m_ChainLink;
    RouterNodeCursor& next = m_ChainNext;
    const auto enter = [&](uint8_t & enteringPosition, int64_t & arrival, int32_t & result)
        __attribute__((always_inline)) {
        f = m_Agency.Field(fi);
        if (f == nullptr) {
            result = routererr::InternalError;
            return false;
        }
        f->SetSettled(true);
        arrivalAt = 0;
        if (p.m_bEnableDynamic) {
            if (const uint32_t* time = m_Agency.TravelTime(fi); time != nullptr) {
                arrivalAt = *time;
            }
        }
        arrival = arrivalAt;
        enteringPosition = f->EntryKind() == EEntryKind::eekLink
                               ? PositionOf(current, f->LinkIndex(), f->TileOffset())
                               : current.LinkCount();
        return true;
    };
    const auto step = [&](const ChainMove& move, int32_t& result) __attribute__((always_inline)) {
        int32_t c = move.cost;
        if constexpr (!kOneToMany) {
            if (m_Callback) {
                const int32_t r = static_cast<int32_t>(link.LinkIndex()) + 1;
                m_Callback(kLinkCallbackCode, side == 0 ? r : -r,
                           static_cast<int32_t>(link.Tile().TileNumber()),
                           current.Tile().CountryIndex() + 1);
            }
        }
        if (m_Config.estimate) {
            const int32_t eu = EstimateAt(current);
            const int32_t ev = EstimateAt(next);
            c += GoalEstimate::LinkTerm(eu, ev, side, m_Config.bidirectional);
        }
        c = PreferredStreetCost(move.nameMatched, c);
        if constexpr (kOneToMany) {
            m_pOneToMany->CorridorMalus(current, next, c);
        }
        c += move.turnCost;
        const int64_t n = static_cast<int64_t>(c) + f->Cost();
        if (n > CalcField::kMaxCost) {
            LogText(kChannel, loglevel::Error, "Exceeded maximum cost.");
            result = routererr::MaximumCostExceeded;
            return false;
        }
        uint32_t own = 0;
        uint32_t other = 0;
        if (result = RunOf(next, side, own, other); result != 0) {
            return false;
        }
        const uint8_t position = next.LinkPosition(link);
        if (position >= next.LinkCount()) {
            return false;
        }
        const uint16_t reference = next.LinkReference(position);
        const auto nextLink = static_cast<uint16_t>(reference & CalcField::kLinkIndexMask);
        const auto nextOffset = static_cast<uint8_t>(reference >> 14);
        uint32_t ni = own + next.NodeIndex();
        if (Chains() && TurnRestricted(next.FlagByte())) {
            CalcField* label = m_Agency.Field(ni);
            OntoEntryLabel(ni, label, nextLink, nextOffset);
        }
        if (!Relax(ni, static_cast<int32_t>(n), nextLink, nextOffset, EEntryKind::eekLink, side,
                   next.Tile().CountryIndex(), !move.uIsFirst, move.restricted,
                   arrivalAt + move.timeMs)) {
            return false;
        }
        if constexpr (kOneToMany) {
            result = CarryTotals(ni, fi, m_pOneToMany->CountsTowardsTotals(link), move.timeMs,
                                 link.Length(), next);
            if (result != 0) {
                return false;
            }
        }
        CalcField* nf = m_Agency.Field(ni);
        const LevellingTest& levelling = PassLevelling(next.Tile().TileNumber(), levelByte);
        const bool passes = m_Router.PassesThrough(m_Prices.Params(), next, *nf, levelByte,
                                                   levelling, m_PassLink, &m_SegmentMaluses);
        if (!passes) {
            if (result = Push(heap, next, ni); result != 0) {
                return false;
            }
        }
        OfferMeeting(next, ni, own, other, meeting);
        fi = ni;
        return passes;
    };
    return WalkChain(
        side, levelByte, enter, [] { return 0; }, step);
}

template int32_t NodeSearch::ExpandChain<NodeSearch::ExpansionKind::Plain>(
    RouterNodeCursor& start, uint32_t startIndex, uint8_t side, uint8_t& levelByte, Heap& heap,
    MeetingRecord& meeting);
template int32_t NodeSearch::ExpandChain<NodeSearch::ExpansionKind::OneToMany>(
    RouterNodeCursor& start, uint32_t startIndex, uint8_t side, uint8_t& levelByte, Heap& heap,
    MeetingRecord& meeting);

template <NodeSearch::ExpansionKind kKind>
int32_t NodeSearch::ExpandConnections(RouterNodeCursor& u, CalcField& t, uint8_t side, bool ferries,
                                      Heap& heap, MeetingRecord& meeting) {
    constexpr bool kOneToMany = kKind != ExpansionKind::Plain;
    const PrecomputedRouterParameter& p = m_Prices.Params();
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
        FerryCursor nearFerry(p.m_bEnableRoadEditor, m_Prices.Layer());
        FerryCursor farFerry(p.m_bEnableRoadEditor, m_Prices.Layer());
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
        if (farCountry == RtgMapData::kNoCountry || !m_Prices.IsCountryAllowed(farCountry) ||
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
            if (m_Router.IsConnectionBlocked(m_Prices.Params(), deciding)) {
                continue;
            }
            const ConnectionPriceInput input{deciding.Duration(), deciding.StoredLength(),
                                             deciding.ConnectionType(), deciding.AccessWord()};
            c = ConnectionCost(p, input);
            ApplyConnectionMalus(p, input, c);
            const int16_t m = m_Router.FerryExceptionMalus(m_Prices.Params(), deciding);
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
        if constexpr (kOneToMany) {
            if (ferries) {
                m_pOneToMany->AddCorridorMalus(u, v, c);
            }
        }
        if (m_Config.estimate) {
            c += GoalEstimate::LinkTerm(eu, EstimateAt(v), side, m_Config.bidirectional);
        }
        uint32_t own = 0;
        uint32_t other = 0;
        result = RunOf(v, side, own, other);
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
        // The crawl counts a ferry's duration and length (taken at 36 km/h when none is
        // stored); a teleporter adds nothing.
        const uint32_t stored = ferries ? (side == 0 ? nearFerry : farFerry).StoredLength() : 0U;
        const uint32_t length =
            stored != 0 || !ferries ? stored : static_cast<uint32_t>(duration * 100 / 36);
        if constexpr (kKind == ExpansionKind::Crawl) {
            m_pCrawl->ConnectionTraversed(tIndex, u, v, length,
                                          static_cast<uint32_t>(duration * 1000));
        }
        if (Relax(fi, static_cast<int32_t>(n), farCursor.Position(), 0, kind, side,
                  v.Tile().CountryIndex(), false, false, arrival + duration * 1000)) {
            if constexpr (kOneToMany) {
                // A ferry's crossing time counts when the class mask lets its network class
                // count, but only the crawl adds its length: a one-to-many distance is the
                // length of the road links it admits, as a route's length leaves out its ferry
                // segments, so a matrix cell agrees with the route filled in for a pair the
                // matrix could not answer. A teleporter adds nothing.
                const uint32_t counted = kKind == ExpansionKind::Crawl ? length : 0U;
                result = CarryTotals(fi, tIndex, ferries && m_pOneToMany->FerryCounts(ferryClass),
                                     duration * 1000, counted, v);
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

} // namespace rtg
