// The leg search's hooks for the driver, and the one-to-many tree's and the crawl's sides; the
// node expansion they share is in NodeSearch.cpp.

#include "routing/engine/search/OneToOneSearch.h"

#include "routing/engine/search/LegSearchDriver.h"
#include "routing/engine/search/LinkExpansion.h"

namespace rtg {

using namespace expansion;

namespace {

// The crawl reports no link: its traversals go to the crawl's own record.
const LinkCallback& NoLinkCallback() {
    // Static because the function hands out a reference: a local object would be gone by the time
    // the constructor below passes it on to NodeSearch.
    static const LinkCallback none;
    return none;
}

} // namespace

// A leg search passes null for both the one-to-many and the crawl expansion, the two pointers that
// the constructors below fill in. The continuations and waypoints are kept as references, so
// temporaries must not be passed for them.
OneToOneSearch::OneToOneSearch(const SearchContext& context, const PriceSet& prices,
                               SearchScratch& scratch, const CalcInfo& config,
                               const Continuation& startContinuation, const CLinkDesc& start,
                               const Continuation& destinationContinuation,
                               const CLinkDesc& destination, const LinkCallback& callback,
                               bool isDestTime, const LegReport& report)
    : NodeSearch(context, prices, scratch, config, callback, nullptr, nullptr),
      m_StartContinuation(startContinuation), m_Start(start),
      m_DestinationContinuation(destinationContinuation), m_Destination(destination),
      m_bIsDestTime(isDestTime), m_Report(report) {
    // What the price set's leg searches recorded holds for this one only while the set's
    // prices and what the search adds to them are the same.
    LegExpansionMemo& memo = prices.LegExpansions();
    // Bind has to come before the tests below, since whether the record replays depends on the
    // binding that this key selects.
    memo.Bind(LegExpansionMemo::KeyOf(context.map, m_bStaticPrices, m_bLevellingUnlimited));
    // The record holds static prices under unlimited levelling; a link callback sees every
    // link the expansion takes, and the estimate is replayed one value a tile. The first
    // search under a binding records nothing: it runs as one without the record.
    if (memo.Replays() && memo.Replaying() && m_bStaticPrices && m_bLevellingUnlimited &&
        !m_Callback && !prices.Params().m_bEnableDynamic && (!config.estimate || config.kBest)) {
        // This is the only place the pointer is set. If one condition fails it stays null and
        // Expand takes the full expansion for every node. An estimate is accepted only in k-best
        // mode: estimate on with kBest off leaves the record unused, while estimate off passes
        // whatever kBest is.
        m_pLegMemo = &memo;
        memo.BeginSearch();
    }
}

OneToManyTreeSearch::OneToManyTreeSearch(const SearchContext& context, const PriceSet& prices,
                                         SearchScratch& scratch, const CalcInfo& config,
                                         OneToManyExpansion& expansion,
                                         const LinkCallback& callback)
    : NodeSearch(context, prices, scratch, config, callback, &expansion, nullptr) {}

// One object may be passed as both oneToMany and crawl; the base class receives it through two
// separate pointers.
CrawlSearch::CrawlSearch(const SearchContext& context, const PriceSet& prices,
                         SearchScratch& scratch, const CalcInfo& config,
                         OneToManyExpansion& oneToMany, CrawlExpansion& crawl)
    : NodeSearch(context, prices, scratch, config, NoLinkCallback(), &oneToMany, &crawl) {}

// ---------------------------------------------------------------------------------------------
// The driver's hooks.

int32_t OneToOneSearch::FindSameSegmentRoute(MeetingRecord& meeting, CEngineRoute& leg) {
    // The rtg:: qualifier is needed: inside this member the plain name finds the member itself,
    // which hides the free function of the same name.
    return rtg::FindSameSegmentRoute(m_Prices.Params(), m_Network, m_Start, m_Destination, meeting,
                                     leg);
}

// Distance table, mode and side are set before Prepare, which computes with them.
int32_t OneToOneSearch::PrepareEstimate() {
    m_Estimate.SetDistanceTable(&m_Prices.DistanceTable(), m_Prices.FirstDistanceBand());
    m_Estimate.SetMode(m_Config.bidirectional, m_Config.kBest);
    // The conditional covers the whole && expression, so side 1 needs both a one-directional
    // search and a destination time. A bidirectional search with a destination time still starts
    // on side 0.
    m_Estimate.SetCurrentSide(!m_Config.bidirectional && m_bIsDestTime ? 1 : 0);
    const int32_t result = m_Estimate.Prepare(
        m_Prices.Params(), {m_Context.exceptions, m_Prices.Layer(), m_StreetNames.IsActive()},
        m_Start, m_Destination);
    // Settings are optional, so null is tolerated. The offset is handed over before the result is
    // returned, and thus also when Prepare reports an error.
    if (m_pSettings != nullptr) {
        m_pSettings->kBestOffset = m_Estimate.KBestOffset();
    }
    return result;
}

int32_t OneToOneSearch::Seed(uint8_t side, bool targetsOnly, Heap& heap,
                             std::vector<SeedListEntry>& seeds, const MeetingRecord& meeting) {
    // Keeps a pointer to the caller's list, not a copy. The list must stay alive as long as the
    // search reads it, for instance in EvaluateMeetingNodes.
    m_pSeeds[side] = &seeds;
    // Refreshed for each side seeded, because Expand consults this flag before it uses the record;
    // prices that are no longer static then switch the replay off.
    m_bStaticPrices = StaticPrices();
    const Continuation& continuation = side == 0 ? m_StartContinuation : m_DestinationContinuation;
    return InitQueue(m_Prices.Params(), m_Network, m_Agency, &continuation, true,
                     side == 0 ? m_Start : m_Destination, targetsOnly, side, heap, seeds, meeting);
}

// Checks the nodes of the start side's seeds for a meeting with the destination side. Improvements
// go into meeting; the return value is 0 on every path.
int32_t OneToOneSearch::EvaluateMeetingNodes(MeetingRecord& meeting) {
    // Without a call of Seed for side 0 there is no list to walk.
    if (m_pSeeds[0] == nullptr) {
        return 0;
    }
    for (const SeedListEntry& seed : *m_pSeeds[0]) {
        uint32_t forward = 0;
        uint32_t backward = 0;
        // FindTile yields the index of the tile's first field on each side, with 0 meaning the
        // side has none there. A node's field is that base plus its node index: base 4096 and node
        // 12 give field 4108.
        m_Agency.FindTile(TileKey{seed.countryIndex, seed.tileNumber}, 0, forward, backward);
        // A meeting needs a field from both sides, so a tile that only one side has reached is
        // passed over.
        if (forward == 0 || backward == 0) {
            continue;
        }
        RouterNodeCursor node;
        const bool valid =
            PositionNode(m_Context, node, seed.countryIndex, seed.tileNumber, seed.nodeIndex);
        // The order of the tests matters: the flag byte is read only from a node that was
        // positioned. For other nodes the meeting gets null instead of the turns.
        const bool restricted = valid && Chains() && TurnRestricted(node.FlagByte());
        const NodeTurns turns(m_Prices.Params(), node);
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

// Tries the record first and falls back to the full expansion, so both paths must leave the same
// fields, heap entries and meeting behind.
int32_t OneToOneSearch::Expand(const PriorityQueueElement& element, CalcField& field, uint8_t side,
                               uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    // The static prices are looked at again as each side is seeded.
    if (int32_t replayed = 0;
        m_pLegMemo != nullptr && m_bStaticPrices &&
        ExpandFromLegMemo(element, field, side, levelByte, heap, meeting, replayed)) {
        // Reached only when the record handled the node; replayed then carries its result code. On
        // false the variable is untouched and the node is expanded fully below.
        return replayed;
    }
    return ExpandNode<ExpansionKind::Plain>(element, field, side, levelByte, heap, meeting);
}

// Looks the field up and forwards to the overload above, so the record is used here too. A missing
// field returns 0, which a caller cannot tell from a successful expansion.
int32_t OneToOneSearch::Expand(const PriorityQueueElement& element, uint8_t side,
                               uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    CalcField* field = m_Agency.Field(element.calcFieldIndex);
    return field != nullptr ? Expand(element, *field, side, levelByte, heap, meeting) : 0;
}

int32_t RunLegSearch(CalcInfo& config, const LegSearchSettings& settings, OneToOneSearch& search,
                     std::vector<SeedListEntry>& startSeeds,
                     std::vector<SeedListEntry>& destinationSeeds, MeetingRecord& meeting,
                     CEngineRoute& leg, LegStatistics& statistics, LegHeaps& heaps) {
    return DriveLegSearch(config, settings, search, startSeeds, destinationSeeds, meeting, leg,
                          statistics, heaps);
}

// The expansion kind is a template argument, fixed at compile time; this class and the crawl
// differ from the leg search in it and never consult the leg record.
int32_t OneToManyTreeSearch::Expand(const PriorityQueueElement& element, uint8_t side,
                                    uint8_t& levelByte, Heap& heap, MeetingRecord& meeting) {
    return ExpandNode<ExpansionKind::OneToMany>(element, side, levelByte, heap, meeting);
}

int32_t CrawlSearch::Expand(const PriorityQueueElement& element, uint8_t side, uint8_t& levelByte,
                            Heap& heap, MeetingRecord& meeting) {
    return ExpandNode<ExpansionKind::Crawl>(element, side, levelByte, heap, meeting);
}

} // namespace rtg
