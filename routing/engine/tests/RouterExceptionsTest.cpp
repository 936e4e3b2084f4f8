// The exception lists: time shares, malus averages and fixed values, gaps, teleporter
// crossings between countries, wrong codes on joined elements and refused starts.

#include "routing/engine/search/RouterExceptions.h"
#include "routing/engine/RouterError.h"
#include "testing/doubles/RecordingLog.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace {

using rtg::CExceptionListElem;
using rtg::ElementKey;
using rtg::ExceptionEntry;
using rtg::NetworkNode;
using rtg::RouterExceptions;

// Lists name a country by its code, the store's keys by its index. CountryIndexOf maps 49 to 0 and
// 43 to 1, so the ElementKey values expected below start with 0 or 1.
constexpr uint16_t kP = 49;
constexpr uint16_t kQ = 43;
constexpr uint32_t kTileP = 0x00050005;
constexpr uint32_t kTileQ = 0x00060005;

// Two open countries: P (index 0) with the chain A - B - C, a separate link X - Y and a
// teleporter from C to Z in Q (index 1), where Z - W is a link.
class SmallNetwork final : public rtg::ExceptionNetwork {
public:
    struct Node {
        XYNOffset position;
        std::vector<rtg::NetworkLinkEnd> links;
        std::vector<rtg::NetworkConnectionEnd> teleporters;
    };
    using Key = std::tuple<uint16_t, uint32_t, uint16_t>;

    SmallNetwork() {
        // A link end gives the link's tile and number, then the tile and number of the node it
        // leads to. Link 0 appears on A leading to node 1 and on B leading to node 0, so a chain
        // can be followed both ways.
        Add(0, kTileP, 0, {10, 10, 0}, {{kTileP, 0, kTileP, 1}});                         // A
        Add(0, kTileP, 1, {20, 10, 0}, {{kTileP, 0, kTileP, 0}, {kTileP, 1, kTileP, 2}}); // B
        // Link 7 of C leads to node 4095, which is not in the map: PositionOf returns false for it
        // and LinksOf would throw.
        Add(0, kTileP, 2, {30, 10, 0}, {{kTileP, 1, kTileP, 1}, {kTileP, 7, kTileP, 4095}});
        Add(0, kTileP, 3, {10, 50, 0}, {{kTileP, 2, kTileP, 4}}); // X
        Add(0, kTileP, 4, {20, 50, 0}, {{kTileP, 2, kTileP, 3}}); // Y
        // Has to come after Add for C, which assigns a whole Node with an empty teleporter list.
        // The far end is a country code, tile and position, so Z's node number must be looked up.
        nodes[{0, kTileP, 2}].teleporters = {{3, kQ, kTileQ, {1, 1, 0}}};
        Add(1, kTileQ, 0, {1, 1, 0}, {{kTileQ, 5, kTileQ, 1}}); // Z
        Add(1, kTileQ, 1, {2, 1, 0}, {{kTileQ, 5, kTileQ, 0}}); // W
    }
    void Add(uint16_t country, uint32_t tile, uint16_t node, XYNOffset position,
             std::vector<rtg::NetworkLinkEnd> links) {
        nodes[{country, tile, node}] = Node{position, std::move(links), {}};
    }

    uint16_t CountryIndexOf(uint16_t code) const override {
        return code == kP ? 0 : code == kQ ? 1 : kNoCountry;
    }
    // Leaves node untouched when no entry matches. The positions within a tile differ here, so at
    // most one node fits.
    bool NodeAt(uint16_t country, uint32_t tile, const XYNOffset& position,
                uint16_t& node) const override {
        for (const auto& [key, value] : nodes) {
            if (std::get<0>(key) == country && std::get<1>(key) == tile &&
                value.position == position) {
                node = std::get<2>(key);
                return true;
            }
        }
        return false;
    }
    bool PositionOf(const NetworkNode& node, XYNOffset& position) const override {
        const auto it = nodes.find({node.country, node.tile, node.node});
        if (it == nodes.end()) {
            return false;
        }
        position = it->second.position;
        return true;
    }
    // at() throws for an unknown node, so a start has to be checked before its links are asked
    // for.
    std::vector<rtg::NetworkLinkEnd> LinksOf(const NetworkNode& node) const override {
        return nodes.at({node.country, node.tile, node.node}).links;
    }
    std::vector<rtg::NetworkConnectionEnd> TeleportersOf(const NetworkNode& node) const override {
        return nodes.at({node.country, node.tile, node.node}).teleporters;
    }
    std::vector<rtg::NetworkConnectionEnd> FerriesOf(const NetworkNode& /*node*/) const override {
        return {};
    }

    std::map<Key, Node> nodes;
};

CExceptionListElem ById(std::vector<rtg::ExceptionNodeId> ids, int16_t malus, int16_t time) {
    CExceptionListElem list;
    // The size is read before the move, since ids is no longer usable for it afterwards.
    list.count = static_cast<uint32_t>(ids.size());
    list.ids = std::move(ids);
    list.malus = malus;
    list.time = time;
    return list;
}

const rtg::ExceptionNodeId A{kP, kTileP, 0};
const rtg::ExceptionNodeId B{kP, kTileP, 1};
const rtg::ExceptionNodeId C{kP, kTileP, 2};
const rtg::ExceptionNodeId X{kP, kTileP, 3};
const rtg::ExceptionNodeId Y{kP, kTileP, 4};
const rtg::ExceptionNodeId Z{kQ, kTileQ, 0};
const rtg::ExceptionNodeId W{kQ, kTileQ, 1};

ExceptionEntry LinkEntry(const RouterExceptions& store, uint16_t country, uint32_t tile,
                         uint16_t link) {
    ExceptionEntry entry;
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. A missing entry
    // fails the test and a default entry is returned.
    EXPECT_TRUE(store.Links().Find(ElementKey{country, tile, link}, entry));
    return entry;
}

class ExceptionLists : public ::testing::Test {
protected:
    SmallNetwork network;
    RouterExceptions store;
};

// One element forms no pair, so its malus of 100 reaches no link and the smallest malus stays at
// its initial 2500.
TEST_F(ExceptionLists, OneElementStoresNothing) {
    EXPECT_EQ(store.AddExceptionList(ById({A}, 100, 60), network), 0);
    EXPECT_EQ(store.Links().Count(), 0);
    EXPECT_EQ(store.SmallestMalus(), 2500);
}

TEST_F(ExceptionLists, TimeIsSharedOrGivenPerLink) {
    // A positive time is split over the pairs: 60 * 1000 / 2 = 30000 for A - B and for B - C.
    ASSERT_EQ(store.AddExceptionList(ById({A, B, C}, 0, 60), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 0).timeShare, 30000);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 1).timeShare, 30000);
    EXPECT_EQ(store.AdditionalTime(ElementKey{0, kTileP, 1}), 30000);
    // A negative time is given to each link in full: -60 becomes 60000, not 30000.
    ASSERT_EQ(store.AddExceptionList(ById({A, B, C}, 0, -60), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 1).timeShare, 60000);
    // A later list over the same link replaces the share.
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, 0, 10), network), 0);
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, 0, 20), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 0).timeShare, 20000);
}

TEST_F(ExceptionLists, GapStartsANewChain) {
    // Taken before the call, so that the level and format checked below come from the message
    // about the gap.
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    ASSERT_EQ(store.AddExceptionList(ById({A, B, X, Y}, 0, 60), network), 0);
    // The divisor is the number of pairs, gap included: 60 * 1000 / 3 = 20000. B - X is no link,
    // so its share is stored nowhere.
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 0).timeShare, 20000);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 2).timeShare, 20000);
    EXPECT_EQ(store.Links().Count(), 2);
    EXPECT_EQ(log->level, 50);
    EXPECT_EQ(log->format, "CRouterImpl::AddExceptionList(): Uncontinous exception list.");
}

TEST_F(ExceptionLists, MalusesAverageAndFixedValues) {
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, 100, 0), network), 0);
    EXPECT_EQ(store.SmallestMalus(), 100);
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, 300, 0), network), 0);
    // Ordinary maluses add up with a count, 100 + 300 = 400 over 2, and the average is formed on
    // reading. The smallest malus follows the values of the lists, not that average of 200.
    ExceptionEntry entry = LinkEntry(store, 0, kTileP, 0);
    EXPECT_EQ(entry.malus.value, 400);
    EXPECT_EQ(entry.malus.count, 2);
    EXPECT_EQ(entry.AverageMalus(), 200);
    EXPECT_EQ(store.SmallestMalus(), 100);
    // 2501 and -99 are fixed values that end the averaging. The first one stays: -99 does not
    // displace 2501 here, nor does 300 displace -99 on link 1 below.
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, 2501, 0), network), 0);
    ASSERT_EQ(store.AddExceptionList(ById({A, B}, -99, 0), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 0).AverageMalus(), 2501);

    ASSERT_EQ(store.AddExceptionList(ById({B, C}, -99, 0), network), 0);
    ASSERT_EQ(store.AddExceptionList(ById({B, C}, 300, 0), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 1).AverageMalus(), -99);
    EXPECT_EQ(store.SmallestMalus(), -99);
}

TEST_F(ExceptionLists, WrongCodeOfAJoinedNeighbourStillJoins) {
    // Tile and node are those of B, but the code is Q's. The step from A matches the link end by
    // tile and node, and the entry keeps A's country index 0.
    const rtg::ExceptionNodeId wrongB{kQ, kTileP, 1};
    ASSERT_EQ(store.AddExceptionList(ById({A, wrongB}, 50, 0), network), 0);
    EXPECT_EQ(LinkEntry(store, 0, kTileP, 0).AverageMalus(), 50);
}

TEST_F(ExceptionLists, TeleporterCrossingChangesTheCountryIndex) {
    // B - C is link 1 of P, C - Z is teleporter 3 stored under C's country and tile, and Z - W is
    // link 5 of Q. Without the change to index 1 the last entry would land under {0, kTileQ, 5}.
    ASSERT_EQ(store.AddExceptionList(ById({B, C, Z, W}, 40, 0), network), 0);
    ExceptionEntry entry;
    EXPECT_TRUE(store.Teleporters().Find(ElementKey{0, kTileP, 3}, entry));
    EXPECT_EQ(LinkEntry(store, 1, kTileQ, 5).AverageMalus(), 40);
    EXPECT_FALSE(store.Links().Find(ElementKey{0, kTileQ, 5}, entry));
    // By position as well.
    CExceptionListElem byPosition;
    byPosition.count = 3;
    byPosition.positions = {{kP, kTileP, 30, 10, 0}, {kQ, kTileQ, 1, 1, 0}, {kQ, kTileQ, 2, 1, 0}};
    byPosition.malus = 10;
    // A separate store, so the entries found below cannot stem from the list given by ids.
    RouterExceptions second;
    ASSERT_EQ(second.AddExceptionList(byPosition, network), 0);
    EXPECT_TRUE(second.Teleporters().Find(ElementKey{0, kTileP, 3}, entry));
    EXPECT_TRUE(second.Links().Find(ElementKey{1, kTileQ, 5}, entry));
}

TEST_F(ExceptionLists, RefusedStartsKeepWhatWasStored) {
    const rtg::ExceptionNodeId unknownCountry{77, kTileP, 3};
    // B has no link to the third element, so that element becomes a new start and its code 77 is
    // looked up and refused. A - B was stored before that and remains despite the error.
    ASSERT_EQ(store.AddExceptionList(ById({A, B, unknownCountry, Y}, 5, 0), network),
              rtg::routererr::InvalidCountryCode);
    EXPECT_EQ(store.Links().Count(), 1);

    // The first start has an unknown tile, the second an unknown node in a known tile. Both fail
    // before any pair is formed.
    for (const rtg::ExceptionNodeId start :
         {rtg::ExceptionNodeId{kP, 0x00090009, 0}, rtg::ExceptionNodeId{kP, kTileP, 99}}) {
        RouterExceptions fresh;
        EXPECT_EQ(fresh.AddExceptionList(ById({start, B}, 5, 0), network),
                  rtg::routererr::InvalidNode);
        EXPECT_EQ(fresh.Links().Count(), 0);
    }
    CExceptionListElem nowhere;
    nowhere.count = 2;
    nowhere.positions = {{kP, kTileP, 99, 99, 0}, {kP, kTileP, 20, 10, 0}};
    EXPECT_EQ(store.AddExceptionList(nowhere, network), rtg::routererr::InvalidNode);
}

} // namespace
