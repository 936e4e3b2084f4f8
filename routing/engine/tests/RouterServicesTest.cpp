// The router's services over a drawn tile: the pass-through test of chain following, the next
// node of a segment, ferry prices with the road-editor layer and the exception lists, the
// travel-time model over the country's time-dependent data (".glx"), and the use counts of
// that data around contraction-hierarchies calculations.

#include "routing/engine/RouterImpl.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/geoaccess/access/RtgDataAccess.h"
#include "platform/fs/FileSystem.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "testing/NetworkTestSupport.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/writers/RtgFileWriter.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using fixtures::LinkReference;
using fixtures::TileNumber;
using rtg::CRouterImpl;
using rtg::RouterParameter;

constexpr uint16_t kGermany = 49;
// Both coordinates are 5, so the number is 5 * 65536 + 5 = 327685. The expected log messages below
// spell it out in that form, so moving the tile means changing those texts too.
const uint32_t kTile = TileNumber(5, 5);

// Tile (5, 5):
//   node 0 C: links 0 (C -> 1, class 0), 1 (2 -> C, class 1), 2 (C -> 3)
//   node 6 D: links 3 (D -> 1), 4 (D -> 2, closed for cars), 5 (D -> 3, class 2)
//   node 4 P: the pass-through value 0xF, no links
//   node 3: a ferry of 1800 s without length to node 5, whose record leads back
fixtures::NetworkRecord Tile() {
    fixtures::NetworkRecord t;
    // The position in this list is the node's number. Each link is referenced by both of its end
    // nodes, for example link 4 by nodes 2 and 6, so a link added below also needs its number in
    // two of these lists.
    t.nodes = {{.references = {LinkReference(0), LinkReference(1), LinkReference(2)}},
               {.references = {LinkReference(0), LinkReference(3)}},
               {.references = {LinkReference(1), LinkReference(4)}},
               {.references = {LinkReference(2), LinkReference(5)}},
               {.value = 0x0F},
               {},
               {.references = {LinkReference(3), LinkReference(4), LinkReference(5)}}};
    // The position in this list is the link's number, the one that the references above and the
    // tests use. A carBlocking of 3 closes link 4 for cars in both directions.
    t.links = {{.nodeA = 0, .nodeB = 1, .networkClass = 0, .length = 100},
               {.nodeA = 2, .nodeB = 0, .networkClass = 1, .length = 200},
               {.nodeA = 0, .nodeB = 3, .length = 300},
               {.nodeA = 6, .nodeB = 1, .length = 400},
               {.nodeA = 6, .nodeB = 2, .carBlocking = 3, .length = 500},
               {.nodeA = 6, .nodeB = 3, .networkClass = 2, .length = 600}};
    // The ends repeat the positions that SetUp gives to the start nodes: node 3 lies at {4, 4, 0}
    // and node 5 at {6, 6, 0}. The second record is the first with its ends swapped. No length is
    // set, so the stored length reads as 0.
    t.teleporters = {{.startNode = 3,
                      .endA = {4, 4, 0},
                      .endB = {6, 6, 0},
                      .tileB = kTile,
                      .countryB = kGermany,
                      .charged = true,
                      .value1 = 1800},
                     {.startNode = 5,
                      .endA = {6, 6, 0},
                      .endB = {4, 4, 0},
                      .tileB = kTile,
                      .countryB = kGermany,
                      .charged = true,
                      .value1 = 1800}};
    return t;
}

// A layer access with a time-dependent layer that answers a fixed time, and a road-editor list
// for every ferry with a configurable malus and block.
class TimeAndFerryLayer final : public rtg::LayerAccess {
public:
    // The tests change the public fields between calls. The router holds a pointer to the layer,
    // so a change takes effect without handing the layer over again.
    bool HasGLLayer() const override { return gl; }
    int32_t GetTravelTime(int32_t segmentCode, uint16_t /*length*/, uint16_t /*timePerMetre*/,
                          const rtg::CurrTime& /*time*/, int32_t /*dir*/) override {
        // The code is kept so that a test can tell that the value read from the time-dependent
        // record arrived here, and not just that the fixed time came back.
        lastCode = segmentCode;
        return 4242;
    }
    const uint8_t* GetFerryAttributes(const rtg::ElementKey& /*key*/) override {
        // Null stands for a ferry without road-editor attributes.
        return ferryList ? list : nullptr;
    }
    bool IsFerryListBlocked(const uint8_t* /*list*/) override { return ferryBlocked; }
    // The result goes out twice, through the reference passed in and as the returned reference to
    // the same variable.
    int16_t& GetFerryListMalus(int16_t& malus, const uint8_t* /*list*/) override {
        malus = ferryMalus;
        return malus;
    }

    // The list holds nothing but its end mark 0xFF. Block and malus come from the methods above,
    // not from bytes of the list.
    const uint8_t list[1] = {0xFF};
    bool gl = true;
    bool ferryList = true;
    bool ferryBlocked = false;
    int16_t ferryMalus = 0;
    int32_t lastCode = -1;
};

// A road-editor layer with an attribute list for link 0 of the tile and its normal speeds.
class SpeedLayer final : public rtg::LayerAccess {
public:
    SpeedLayer() {
        rtg::AttributeValueTable table;
        // Code 4 is the one that FindSegmentValue answers for, so the two places have to agree.
        table.segments[4].active = true;
        SetAttributeValues(table);
        m_nActiveRow = 0;
    }
    // The other links get null, which is how link 1 serves as the case without road-editor data
    // next to link 0.
    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return country == kGermany && tile == kTile && index == 0 ? list : nullptr;
    }
    // On a miss the two outputs stay untouched. The first value is the speed along the link, the
    // second the one against it.
    bool FindSegmentValue(const rtg::ElementKey& key, int32_t code, int16_t& first,
                          int16_t& second) override {
        if (key.index != 0 || code != 4) {
            return false;
        }
        first = along;
        second = against;
        return true;
    }

    // Direction 0 is along the link and 1 against it, so by default link 0 is open with a malus of
    // 40 along and closed against. The invert flag is ignored, which is enough because no test
    // passes an inverted link.
    bool IsBlockedForVehicle(const uint8_t* /*list*/, bool /*invert*/, int32_t dir) override {
        return dir == 1 && blockAgainst;
    }
    int16_t& GetMalus(int16_t& malus, const uint8_t* /*list*/, bool /*invert*/,
                      int32_t dir) override {
        malus = dir == 0 ? malusAlong : 0;
        return malus;
    }

    const uint8_t list[1] = {0xFF};
    int16_t along = 0;
    int16_t against = 0;
    bool blockAgainst = true;
    int16_t malusAlong = 40;
};

class RouterServices : public ::testing::Test {
protected:
    void SetUp() override {
        // The current map data are global to the process, so they are cleared before each test as
        // well as after it. What an earlier test left behind cannot be picked up.
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        const nettest::Country germany{
            .code = kGermany, .left = 5, .top = 5, .right = 5, .bottom = 5};
        nettest::Country withTile = germany;
        // Node n is described at {n + 1, n + 1, 0}, with one entry for each of the seven nodes of
        // Tile(). The ferry ends there rely on this rule.
        withTile.tiles = {{.tile = kTile,
                           .network = Tile(),
                           .description = {.nodes = {{1, 1, 0},
                                                     {2, 2, 0},
                                                     {3, 3, 0},
                                                     {4, 4, 0},
                                                     {5, 5, 0},
                                                     {6, 6, 0},
                                                     {7, 7, 0}}}}};
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "de.rtg"), withTile);
        // The time-dependent data hold values for links 0 and 1 only.
        fixtures::RtgFileLayout glx;
        glx.categories = 1;
        // Entry 0 gives link 0 the value 7, and entry 1 gives link 1 the value 0, which means no
        // value. The tile has six links but the record counts two, so links 2 to 5 lie past its
        // end.
        glx.tiles = {{.tile = kTile,
                      .record = fixtures::BuildDynamicTileRecord(2, {7, 0}),
                      .description = {}}};
        std::map<int32_t, Bytes> sections;
        for (auto& [id, bytes] : fixtures::BuildRtgSections(glx)) {
            sections[id] = bytes;
        }
        // Assigned after the loop, so this section replaces one with the same id from the builder.
        sections[17] = nettest::CommonMeta(germany);
        ASSERT_TRUE(
            WriteSectionFile(*m_manager->GetFileCache(), Wide(m_tree / "de.glx"), sections));
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        // Both files share the base name "de", and the set is opened by that name without an
        // ending. The tests then reach the second file through GetSecondRtgData(0). A fatal
        // failure here or above keeps the test body from running.
        ASSERT_EQ(
            m_set->OpenCountryFiles(m_manager.get(), {Wide(m_tree / "de")}, WideString(), true), 0);
        ASSERT_EQ(m_router.Init(m_set.get()), 0);
    }
    void TearDown() override {
        // The router was initialised with a bare pointer to the set, so it lets go of the data
        // before the set is destroyed. The set in turn goes before the manager it was opened with.
        m_router.Exit();
        m_set.reset();
        RtgMapData::SetCurrent(nullptr);
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    CRouterImpl m_router;
};

TEST_F(RouterServices, PassThroughCases) {
    // Builds the search field as if the node had been reached over the given link. The chain word
    // carries just the U-turn permission, so the other chain flags stay clear.
    auto entered = [](uint16_t link, bool uTurn) {
        rtg::CalcField f;
        f.SetLinkReference(link, 0);
        f.SetChainWord(uTurn ? rtg::CalcField::kUTurnPermitted : 0);
        return f;
    };
    // With a test that refuses each link it is shown, a case differs from its twin without
    // levelling only if PassesThrough applies the test at all.
    auto rejectAll = [](const rtg::RouterLinkCursor&) { return false; };
    struct Case {
        const char* name;
        uint16_t node;
        uint16_t link;
        bool uTurn;
        uint8_t level;
        bool levelling;
        bool expected;
    };
    // A node passes when one other link remains besides the one it was entered by. Node 0 entered
    // by link 0 leaves links 1 and 2, so it does not pass. Node 6 entered by link 3 leaves 4 and
    // 5, but 4 is closed, so it does. Node 3 entered by link 2 leaves only link 5 and still fails,
    // because a ferry starts there. In level 0 the levelling test takes link 1 away from node 0,
    // which then passes.
    const Case cases[] = {
        {"two more links count", 0, 0, false, 1, false, false},
        {"a U-turn field never passes", 6, 3, true, 1, false, false},
        {"the pass-through value", 4, 0, false, 1, false, true},
        {"a connection node", 3, 2, false, 1, false, false},
        {"a closed link does not count", 6, 3, false, 1, false, true},
        {"levelling rejects a link of class 1", 0, 0, false, 0, true, true},
        {"levelling only in level-0 tiles", 0, 0, false, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtg::RouterNodeCursor node(m_router.Context(), CUniqueID(kGermany, kTile, c.node));
        ASSERT_TRUE(node.IsValid());
        // A default-constructed test stands for no levelling.
        const rtg::LevellingTest levelling =
            c.levelling ? rtg::LevellingTest(rejectAll) : rtg::LevellingTest();
        EXPECT_EQ(m_router.PassesThrough(node, entered(c.link, c.uTurn), c.level, levelling),
                  c.expected);
    }
    // With the closure priced instead of blocking, the closed link counts.
    RouterParameter parameters;
    parameters.BlockedSegmentsMalus = 100;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    rtg::RouterNodeCursor d(m_router.Context(), CUniqueID(kGermany, kTile, 6));
    // The same node and link passed in the table above. Now links 4 and 5 both remain, which makes
    // a junction of the node.
    EXPECT_FALSE(m_router.PassesThrough(d, entered(3, false), 1, {}));
}

TEST_F(RouterServices, NextNodeOfASegment) {
    rtg::NetworkNode out;
    // Link 1 runs from node 2 to node 0.
    m_router.GetNextNode(out, {0, kTile, 1, false}, 0);
    EXPECT_EQ(out.node, 2);
    m_router.GetNextNode(out, {0, kTile, 1, false}, 1);
    EXPECT_EQ(out.node, 0);
    // The flag in the reference turns the link round, so end 0 is now nodeB, which is node 0.
    m_router.GetNextNode(out, {0, kTile, 1, true}, 0);
    EXPECT_EQ(out.node, 0);
    EXPECT_EQ(out.tile, kTile);
    EXPECT_EQ(out.country, 0);

    // A fresh record makes sure that the message checked below comes from the next call.
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    // The tile has links 0 to 5. For link 99 the call overwrites the result of the call before
    // with country 0xFFFF and zeros, so a caller can recognise the failure by the country.
    m_router.GetNextNode(out, {0, kTile, 99, false}, 0);
    EXPECT_EQ(out.country, 0xFFFF);
    EXPECT_EQ(out.tile, 0U);
    EXPECT_EQ(out.node, 0);
    EXPECT_EQ(log->format, "Error in GetNextNode(): segment is not valid (327685,0,99)");
    EXPECT_EQ(log->level, 20);
}

TEST_F(RouterServices, FerryPricesWithRoadEditorAndExceptions) {
    RouterParameter parameters;
    parameters.DistanceTimeWeighting = 100;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    // The index is the number of the ferry record in the tile, not that of its start node.
    const CUniqueID ferry(kGermany, kTile, 0);
    rtg::ConnectionEvaluation out;
    ASSERT_TRUE(m_router.EvaluateConnection(ferry, out));
    EXPECT_FALSE(out.blocked);
    // With the weighting at 100 the 1800 s are priced at ten units a second. The length of 5000 is
    // worked out, since the record stores none, and so the two lengths are reported separately.
    EXPECT_EQ(out.cost, 18000);
    EXPECT_EQ(out.length, 5000);
    EXPECT_EQ(out.storedLength, 0);
    // The tile has two ferry records, so index 7 is refused by the return value.
    EXPECT_FALSE(m_router.EvaluateConnection(CUniqueID(kGermany, kTile, 7), out));

    // An exception list over the ferry: 100 %.
    rtg::CExceptionListElem list;
    list.count = 2;
    // Unlike the ferry's own id, these are node numbers: the list names the two ends of the ferry,
    // nodes 3 and 5. The count and the number of positions match the ids.
    list.ids = {{kGermany, kTile, 3}, {kGermany, kTile, 5}};
    list.positions.resize(2);
    list.malus = 100;
    ASSERT_EQ(m_router.AddExceptionList(&list), 0);
    ASSERT_TRUE(m_router.EvaluateConnection(ferry, out));
    // A malus of 100 % doubles the price: 18000 + 18000.
    EXPECT_EQ(out.cost, 36000);

    // The road-editor layer's malus joins the average, also when it is 0.
    TimeAndFerryLayer layer;
    m_router.SetLayerAccess(&layer);
    parameters.m_bEnableRoadEditor = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    const rtg::FerryCursor cursor(m_router.Context(), true, &layer, ferry);
    // The average of the layer's 0 and the list's 100. A 0 that was left out of the average would
    // give 100.
    EXPECT_EQ(m_router.FerryExceptionMalus(cursor), 50);
    // The cursor is not built again. It asks the layer at the time of the call, so the result
    // becomes (300 + 100) / 2 = 200.
    layer.ferryMalus = 300;
    EXPECT_EQ(m_router.FerryExceptionMalus(cursor), 200);
    layer.ferryBlocked = true;
    // Cleared first, so that the cost of 36000 from the earlier call cannot pass for the result of
    // this one. A blocked ferry still evaluates successfully and reports the closure through the
    // flag.
    out = {};
    ASSERT_TRUE(m_router.EvaluateConnection(ferry, out));
    EXPECT_TRUE(out.blocked);
    EXPECT_EQ(out.cost, 0);
    // Without the switch the layer is not asked.
    parameters.m_bEnableRoadEditor = false;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    const rtg::FerryCursor plain(m_router.Context(), false, &layer, ferry);
    // The layer still blocks and still holds 300, yet the result is the exception list's 100
    // alone.
    EXPECT_EQ(m_router.FerryExceptionMalus(plain), 100);
}

// A road-editor layer with a duration (30 units of 10 s) and a length (40 units of 100 m) for
// every ferry, switched on or off.
class FerryRecordLayer final : public rtg::LayerAccess {
public:
    explicit FerryRecordLayer(bool switchedOn) {
        rtg::AttributeValueTable table;
        // Codes 1 and 2 are the ones used in the list below. Switching them off leaves the list in
        // place, so the tests can tell a code that is inactive from one that is absent.
        table.ferries[1].active = switchedOn;
        table.ferries[2].active = switchedOn;
        SetAttributeValues(table);
        m_nActiveRow = 0;
    }
    const uint8_t* GetFerryAttributes(const rtg::ElementKey& /*key*/) override { return list; }

    // Each entry is a code followed by a value in two bytes, low byte first, and 0xFF ends the
    // list. Code 1 with 30, 0 gives 30 * 10 s = 300 s, and code 2 with 40, 0 gives 40 * 100 m =
    // 4000 m.
    const uint8_t list[7] = {1, 30, 0, 2, 40, 0, 0xFF};
};

// The searches price the ferry record that the road editor's switched-on codes changed.
TEST_F(RouterServices, TheFerryCursorReadsTheRecordItsLayerChanged) {
    const CUniqueID ferry(kGermany, kTile, 0);
    RouterParameter parameters;
    parameters.m_bEnableRoadEditor = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    FerryRecordLayer changing(true);
    m_router.SetLayerAccess(&changing);
    rtg::FerryCursor cursor(m_router.Context(), true, &changing, ferry);
    ASSERT_TRUE(cursor.IsValid());
    EXPECT_EQ(cursor.Duration(), 300U);
    EXPECT_EQ(cursor.StoredLength(), 4000U);
    rtg::ConnectionEvaluation out;
    ASSERT_TRUE(m_router.EvaluateConnection(ferry, out));
    // EvaluateConnection builds on the changed record as well, so the stored length is now 4000
    // where the file has 0.
    EXPECT_EQ(out.storedLength, 4000);
    // The other record of the tile is read through the layer too; back on the first, the same.
    ASSERT_TRUE(cursor.SetFerryRecord(1));
    EXPECT_EQ(cursor.Duration(), 300U);
    ASSERT_TRUE(cursor.SetFerryRecord(0));
    EXPECT_EQ(cursor.StoredLength(), 4000U);

    // Codes that are not switched on, or a cursor without the switch, change nothing.
    FerryRecordLayer off(false);
    const rtg::FerryCursor unchanged(m_router.Context(), true, &off, ferry);
    EXPECT_EQ(unchanged.Duration(), 1800U);
    EXPECT_EQ(unchanged.StoredLength(), 0U);
    const rtg::FerryCursor switchedOff(m_router.Context(), false, &changing, ferry);
    EXPECT_EQ(switchedOff.Duration(), 1800U);
    // The layer is a local and ends before TearDown calls Exit, so the router drops its pointer
    // here.
    m_router.SetLayerAccess(nullptr);
}

TEST_F(RouterServices, TravelTimesFromTheTimeDependentData) {
    TimeAndFerryLayer layer;
    m_router.SetLayerAccess(&layer);
    RouterParameter parameters;
    parameters.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    CRtgDataAccess* glx = m_set->GetSecondRtgData(0);
    ASSERT_NE(glx, nullptr);
    // The use count is compared with its value before the take rather than with 0, so the test
    // does not depend on how often opening the set has taken the data.
    const int32_t glxBefore = glx->TileSet().AccessState();
    m_router.TakeCountryData();
    EXPECT_GT(glx->TileSet().AccessState(), glxBefore);
    rtg::TravelTimeModel& model = m_router.TravelTimes();
    // The tile has to be set first, because a link index has a meaning only within a tile. The
    // result tells whether the link exists.
    auto linkAt = [this](uint16_t index, rtg::RouterLinkCursor& link) {
        link.Tile().MoveTo(m_router.Context(), kTile, 0);
        return link.SetLink(index);
    };
    rtg::RouterLinkCursor link;
    ASSERT_TRUE(linkAt(0, link));
    model.LoadLink(link);
    EXPECT_EQ(model.DynamicValue(), 7U);
    // Two results show the path: the layer's fixed time comes back, and the code it was asked for
    // is the 7 from link 0's entry.
    EXPECT_EQ(model.Time(0, 100, 1), 4242);
    EXPECT_EQ(layer.lastCode, 7);

    // A link without value keeps its static time.
    rtg::RouterLinkCursor second;
    ASSERT_TRUE(linkAt(1, second));
    model.LoadLink(second);
    EXPECT_EQ(model.DynamicValue(), 0U);
    // Seconds per kilometre times metres gives milliseconds. The first argument is the network
    // class, here 1 for link 1.
    EXPECT_EQ(model.Time(0, 200, 1), m_router.Params().SecondsPerKm(1, 0) * 200);

    // A link past the tile's count is logged and priced statically.
    FakeLogRecord* log = fixtures::FreshLogRecord();
    ASSERT_NE(log, nullptr);
    rtg::RouterLinkCursor last;
    // Link 5 exists in the network but not among the two entries of the time-dependent record. The
    // mismatch is reported, and the static time of class 2 is used in its place.
    ASSERT_TRUE(linkAt(5, last));
    model.LoadLink(last);
    EXPECT_EQ(model.DynamicValue(), 0U);
    EXPECT_EQ(model.Time(0, 600, 1), m_router.Params().SecondsPerKm(2, 0) * 600);
    EXPECT_EQ(log->format, "Inconsistent data at tile 327685 in country 49: 6 rtg and 2 glx "
                           "segments. Requested segment index: 5");
    EXPECT_EQ(log->channel, "Router");
    // The release evens out the take above. It comes after the last read of time-dependent values.
    m_router.ReleaseCountryData();
    EXPECT_EQ(glx->TileSet().AccessState(), glxBefore);

    // Dynamic times off: no value is read.
    parameters.m_bEnableDynamic = false;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    // This is link 0 again, which gave 7 above, so the 0 is the effect of the switch and not of
    // missing data.
    model.LoadLink(link);
    EXPECT_EQ(model.DynamicValue(), 0U);
}

TEST_F(RouterServices, RoadEditorLinkCursorAndSpeeds) {
    SpeedLayer layer;
    auto on = [this](rtg::RouterLinkCursor& link, uint16_t index) {
        link.Tile().MoveTo(m_router.Context(), kTile, 0);
        return link.SetLink(index);
    };
    rtg::RoadEditorLinkCursor link(true, &layer);
    ASSERT_TRUE(on(link, 0));
    EXPECT_TRUE(link.HasRoadEditorData());
    const struct {
        int16_t value;
        uint8_t speed;
    } speeds[] = {{0, 1}, {1, 1}, {2, 2}, {80, 80}};
    // The cursor stays on link 0 while the layer's value changes, so the speed is fetched at each
    // call. A set value of 0 is raised to 1, because a result of 0 is kept for links without a
    // road-editor speed.
    for (const auto& c : speeds) {
        SCOPED_TRACE(c.value);
        layer.along = c.value;
        EXPECT_EQ(link.RoadEditorSpeed(1), c.speed);
    }
    ASSERT_TRUE(on(link, 1));
    EXPECT_FALSE(link.HasRoadEditorData());
    // The layer has no list for link 1, so 0 comes back although the layer's speed is still 80.
    EXPECT_EQ(link.RoadEditorSpeed(1), 0);
    // The node cursor positions a road-editor cursor through its own SetLink.
    rtg::RouterNodeCursor c(m_router.Context(), CUniqueID(kGermany, kTile, 0));
    bool along = false;
    // Reference 0 of node 0 is link 0. The cursor stood on link 1 without data until now, so the
    // data found below must come from this move.
    ASSERT_TRUE(c.LinkAt(0, link, along));
    EXPECT_TRUE(link.HasRoadEditorData());
    rtg::RoadEditorLinkCursor off(false, &layer);
    ASSERT_TRUE(on(off, 0));
    EXPECT_FALSE(off.HasRoadEditorData());
    EXPECT_EQ(off.RoadEditorSpeed(1), 0);

    // The travel-time model drives the road-editor speeds where they are set.
    m_router.SetLayerAccess(&layer);
    RouterParameter parameters;
    parameters.m_bEnableRoadEditor = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    layer.along = 80;
    layer.against = 0;
    rtg::TravelTimeModel& model = m_router.TravelTimes();
    model.LoadLink(link);
    // The last argument is 1 for along and 0 against, the reverse of the numbering that the layer
    // methods use. Along, 80 km/h is 3600 / 80 = 45 s per km. Against, the 0 counts as 1 km/h,
    // which is 3600 s per km.
    EXPECT_EQ(model.Time(0, 100, 1), 45 * 100);
    EXPECT_EQ(model.Time(0, 100, 0), 3600 * 100);
    EXPECT_EQ(model.Speed(0, 100, 1), 80);
    rtg::RouterLinkCursor plain;
    // Link 2 has no road-editor data, so the model must return to the static values of class 0 and
    // not keep the speeds of the link loaded before.
    ASSERT_TRUE(on(plain, 2));
    model.LoadLink(plain);
    EXPECT_EQ(model.Time(0, 300, 1), m_router.Params().SecondsPerKm(0, 0) * 300);
    EXPECT_EQ(model.Speed(0, 300, 1), m_router.Params().EffectiveSpeed(0, 0));
}

// A layer whose list for link 0 closes it for cars in both directions (code 5) and marks it
// urban (code 2).
constexpr uint8_t kBlockedForCars = 5;
constexpr uint8_t kUrban = 2;

class ClosureLayer final : public rtg::LayerAccess {
public:
    explicit ClosureLayer(bool switchedOn) {
        rtg::AttributeValueTable table;
        // The constants serve both as the index into the table and as the code in the list, so the
        // codes switched on are the codes the list holds.
        table.segments[kBlockedForCars].active = switchedOn;
        table.segments[kUrban].active = switchedOn;
        SetAttributeValues(table);
        m_nActiveRow = 0;
    }
    const uint8_t* GetSegmentAttributes(uint16_t country, uint32_t tile, uint16_t index) override {
        return country == kGermany && tile == kTile && index == 0 ? list : nullptr;
    }

    // Each code is followed by two bytes. For the closure these are one flag per direction, and
    // both set give a CarBlocking of 3. The value of the urban mark is in the first byte, and 0xFF
    // ends the list.
    const uint8_t list[7] = {kBlockedForCars, 1, 1, kUrban, 1, 0, 0xFF};
};

// The searches price the record that the road editor's switched-on codes changed.
TEST_F(RouterServices, TheRoadEditorCursorReadsTheRecordItsLayerChanged) {
    auto on = [this](rtg::RouterLinkCursor& link, uint16_t index) {
        link.Tile().MoveTo(m_router.Context(), kTile, 0);
        return link.SetLink(index);
    };
    ClosureLayer closing(true);
    rtg::RoadEditorLinkCursor link(true, &closing);
    ASSERT_TRUE(on(link, 0));
    EXPECT_EQ(link.Link().CarBlocking(), 3);
    // The closure concerns cars only, so the field for trucks keeps its stored value.
    EXPECT_EQ(link.Link().TruckBlocking(), 0);
    EXPECT_TRUE(link.Link().Urban());
    EXPECT_EQ(link.Link().NodeB(), 1); // the rest of the record as stored
    EXPECT_EQ(link.Length(), 100);
    // The next link is read as stored, also after the changed one.
    ASSERT_TRUE(on(link, 1));
    EXPECT_EQ(link.Link().CarBlocking(), 0);
    // Going back has to change the record anew. The change belongs to the cursor's current link
    // and is lost when the cursor moves on.
    ASSERT_TRUE(on(link, 0));
    EXPECT_EQ(link.Link().CarBlocking(), 3);

    // Codes that are not switched on, or a cursor without the switch, change nothing.
    ClosureLayer off(false);
    rtg::RoadEditorLinkCursor unchanged(true, &off);
    ASSERT_TRUE(on(unchanged, 0));
    EXPECT_EQ(unchanged.Link().CarBlocking(), 0);
    EXPECT_FALSE(unchanged.Link().Urban());
    rtg::RoadEditorLinkCursor switchedOff(false, &closing);
    ASSERT_TRUE(on(switchedOff, 0));
    EXPECT_EQ(switchedOff.Link().CarBlocking(), 0);
}

TEST_F(RouterServices, DynamicLayerPreparation) {
    RouterParameter parameters;
    parameters.m_bEnableDynamic = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    // Without a layer access nothing changes.
    m_router.PrepareDynamicLayer();
    EXPECT_TRUE(m_router.Params().m_bEnableDynamic);

    TimeAndFerryLayer layer;
    m_router.SetLayerAccess(&layer);
    layer.gl = false;
    rtg::DynamicParameter dynamic;
    // Set to true beforehand, so that the false checked below must have been written by
    // PrepareDynamicLayer.
    dynamic.m_bFreeFlow = true;
    layer.SetDynamicParameter(dynamic);
    m_router.PrepareDynamicLayer();
    // Params() is the router's own copy. The local parameters keep m_bEnableDynamic = true, which
    // matters for the second half of the test.
    EXPECT_FALSE(m_router.Params().m_bEnableDynamic);
    EXPECT_FALSE(m_router.TravelTimes().UsesDynamic());
    EXPECT_FALSE(layer.GetDynamicParameter().m_bFreeFlow);

    // Free-flow speeds switch the time-dependent layer on even without its layer.
    parameters.EnableDynamicWithFreeFlowSpeed = true;
    // This brings back m_bEnableDynamic = true from the local copy. The layer still answers that
    // it has no time-dependent layer, but this time the preparation leaves the switch on and sets
    // the free-flow flag in the layer.
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    m_router.PrepareDynamicLayer();
    EXPECT_TRUE(m_router.Params().m_bEnableDynamic);
    EXPECT_TRUE(m_router.TravelTimes().UsesDynamic());
    EXPECT_TRUE(layer.GetDynamicParameter().m_bFreeFlow);
}

TEST(TravelTimeModel, DynamicRecordEntries) {
    // A record starts with the count in two bytes, low byte first, followed by four bytes per
    // entry in the same order. The explicit size of 6 is needed because the text contains zero
    // bytes.
    EXPECT_EQ(fixtures::BuildDynamicTileRecord(0x1002, {7}),
              std::string("\x02\x10\x07\x00\x00\x00", 6));
    // The reported count is the stored one without its top bits, limited to the entries that are
    // whole. A count of 0xF001 means 1. A count of 3 over two entries gives 2. Two entries take 2
    // + 8 = 10 bytes, so a record cut to 9 holds one whole entry and link 1 is not found. A single
    // byte is too short for a count and gives 0.
    const struct {
        const char* name;
        std::string record;
        uint16_t link;
        bool found;
        uint32_t value;
        uint32_t count;
    } cases[] = {
        {"the first entry", fixtures::BuildDynamicTileRecord(2, {0x04030201, 9}), 0, true,
         0x04030201, 2},
        {"the last entry", fixtures::BuildDynamicTileRecord(2, {0x04030201, 9}), 1, true, 9, 2},
        {"past the count", fixtures::BuildDynamicTileRecord(2, {1, 2, 3}), 2, false, 0, 2},
        {"the count's top bits are no count", fixtures::BuildDynamicTileRecord(0xF001, {5}), 0,
         true, 5, 1},
        {"a count past the entries present", fixtures::BuildDynamicTileRecord(3, {1, 2}), 2, false,
         0, 2},
        {"a cut entry", fixtures::BuildDynamicTileRecord(2, {1, 2}).substr(0, 9), 1, false, 0, 1},
        {"no count", std::string(1, '\x01'), 0, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* begin = reinterpret_cast<const uint8_t*>(c.record.data());
        uint32_t value = 0;
        // Starts at a value that no case expects, so a call that left the count unwritten would
        // show.
        uint32_t count = 99;
        EXPECT_EQ(rtg::TravelTimeModel::ReadDynamicEntry(begin, begin + c.record.size(), c.link,
                                                         value, count),
                  c.found);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(count, c.count);
    }
}

TEST_F(RouterServices, RoadEditorAndExceptionMalusOfALink) {
    SpeedLayer layer;
    m_router.SetLayerAccess(&layer);
    RouterParameter parameters;
    parameters.m_bEnableRoadEditor = true;
    ASSERT_EQ(m_router.SetParams(parameters), 0);
    rtg::RoadEditorLinkCursor link(true, &layer);
    link.Tile().MoveTo(m_router.Context(), kTile, 0);
    ASSERT_TRUE(link.SetLink(0));
    EXPECT_EQ(m_router.RoadEditorMalus(link, true), 40);
    // A closed direction is reported as 2501 in place of a percentage. The layer blocks against
    // the link, so its malus is not looked at there.
    EXPECT_EQ(m_router.RoadEditorMalus(link, false), 2501);
    EXPECT_EQ(m_router.ExceptionMalus(link, true, false), 40);

    // An exception list over link 0 (node 0 to node 1) joins the average.
    rtg::CExceptionListElem list;
    list.count = 2;
    list.ids = {{kGermany, kTile, 0}, {kGermany, kTile, 1}};
    list.positions.resize(2);
    list.malus = 100;
    ASSERT_EQ(m_router.AddExceptionList(&list), 0);
    // The average of the layer's 40 and the list's 100.
    EXPECT_EQ(m_router.ExceptionMalus(link, true, false), 70);
    // A closure is not averaged: it stays 2501 with the exception list present, where an average
    // with 100 would come to 1300.
    EXPECT_EQ(m_router.ExceptionMalus(link, false, false), 2501);
    // Without the cursor's switch only the exception counts.
    rtg::RoadEditorLinkCursor off(false, &layer);
    off.Tile().MoveTo(m_router.Context(), kTile, 0);
    ASSERT_TRUE(off.SetLink(0));
    EXPECT_EQ(m_router.RoadEditorMalus(off, false), 0);
    // The result is the full 100 and not 50. A source that is switched off is left out of the
    // average instead of joining it as 0.
    EXPECT_EQ(m_router.ExceptionMalus(off, false, false), 100);
}

// The contraction-hierarchies calculations take the ".glx" data for the call and give it back,
// with and without a query client.
class ChRouter final : public CRouterImpl {
public:
    // Replaces the router's own answer, so a test can choose the case with or without a client
    // while no program is started.
    bool HasQueryClient() const override { return client; }
    int32_t CalcChRoute(const rtg::CRouteRequest*, rtg::CRouteResponse*) override {
        return chResult;
    }
    int32_t CalcChMatrix(const rtg::CMatrixRequest*, rtg::CMatrixResult*,
                         const rtg::CMatrixRowSink*, int32_t) override {
        return chResult;
    }
    // Stands in for the network search and notes what it was handed. A mode of -1 means that no
    // prices came along, and 17 is a result that a test can recognise as coming from here.
    int32_t CalcNetworkRoute(const rtg::CRouteRequest*, rtg::CRouteResponse*, int32_t,
                             rtg::PriceSet* prices) override {
        seenModes.push_back(prices != nullptr ? prices->Params().RoutingMode : -1);
        routerModes.push_back(Params().RoutingMode);
        seenEstimate.push_back(UsesEstimate());
        return 17;
    }
    // Records the path of each attempt, also of one that fails, so the tests can count the starts.
    bool StartQueryClient(const std::string& path) override {
        started.push_back(path);
        return startSucceeds;
    }

    bool client = false;
    int32_t chResult = 0;
    std::vector<int32_t> seenModes;   // of the prices the legs are handed
    std::vector<int32_t> routerModes; // of the router's own
    std::vector<bool> seenEstimate;
    std::vector<std::string> started;
    bool startSucceeds = false;
};

TEST_F(RouterServices, ContractionHierarchiesKeepTheDynamicDataCount) {
    ChRouter router;
    ASSERT_EQ(router.Init(m_set.get()), 0);
    RouterParameter parameters;
    parameters.RoutingMode = rtg::routingmode::ContractionHierarchies;
    parameters.m_bEnableDynamic = true;
    ASSERT_EQ(router.SetParams(parameters), 0);
    CRtgDataAccess* glx = m_set->GetSecondRtgData(0);
    ASSERT_NE(glx, nullptr);
    const int32_t before = glx->TileSet().AccessState();
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
    // The calls are tried with a success and with an error, each with and without a client. The
    // use count has to return to its starting value on each of these ways out, or the data would
    // stay taken after a failed call.
    for (const int32_t chResult : {0, -3211}) {
        for (const bool client : {false, true}) {
            SCOPED_TRACE(testing::Message() << chResult << " " << client);
            router.client = client;
            router.chResult = chResult;
            // Without a client the configured result is never reached, so the error is the same
            // for both values.
            const int32_t expected = client ? chResult : rtg::routererr::QueryClientMissing;
            EXPECT_EQ(router.CalcRoute(&request, &response, 0), expected);
            EXPECT_EQ(glx->TileSet().AccessState(), before);
            // The casts choose between the two overloads, one with a result object and one with a
            // row sink. Null will do because the replaced calculation does not look at its
            // arguments.
            EXPECT_EQ(router.CalcMatrix(static_cast<const rtg::CMatrixRequest*>(nullptr),
                                        static_cast<rtg::CMatrixResult*>(nullptr), 0),
                      expected);
            EXPECT_EQ(glx->TileSet().AccessState(), before);
            EXPECT_EQ(router.CalcMatrix(static_cast<const rtg::CMatrixRequest*>(nullptr),
                                        static_cast<const rtg::CMatrixRowSink*>(nullptr), 0),
                      expected);
            EXPECT_EQ(glx->TileSet().AccessState(), before);
        }
    }
    // Neither success, nor this error, nor a missing client leads to the network search.
    EXPECT_TRUE(router.seenModes.empty());
}

TEST(RouterImplCh, TooCloseFallsBackToTheBidirectionalSearch) {
    // This router has neither map data nor Init. That is enough because both calculations it can
    // reach are replaced above.
    ChRouter router;
    RouterParameter parameters;
    parameters.RoutingMode = rtg::routingmode::ContractionHierarchies;
    ASSERT_EQ(router.SetParams(parameters), 0);
    router.client = true;
    router.chResult = rtg::routererr::QueryTooClose;
    rtg::C1To1RouteRequest request;
    rtg::C1To1RouteResponse response;
    // The 17 comes from the replaced network search, so the error for a query that is too close
    // has not reached the caller.
    EXPECT_EQ(router.CalcRoute(&request, &response, 0), 17);
    ASSERT_EQ(router.seenModes.size(), 1U);
    // The fallback gets its changed mode through a separate set of prices. Writing it into the
    // router's own parameters would leave later calls in the wrong mode.
    EXPECT_EQ(router.seenModes[0], rtg::routingmode::Bi);
    // The router's own prices and the flags of mode 6 stay: one side, no estimate.
    EXPECT_EQ(router.routerModes[0], rtg::routingmode::ContractionHierarchies);
    EXPECT_FALSE(router.seenEstimate[0]);
    RouterParameter after;
    router.GetParams(after);
    EXPECT_EQ(after.RoutingMode, rtg::routingmode::ContractionHierarchies);
}

TEST(RouterImplCh, QueryProgramPathAndOneStart) {
    const std::string exe = platform::fs::FolderOf(platform::fs::ProcessFileName());
    ASSERT_FALSE(exe.empty());
    // Ends in exactly one slash, so the expected paths can be put together by plain concatenation.
    const std::string base = exe.back() == '/' ? exe : exe + "/";
    struct Case {
        std::string folder;
        std::string expected;
    };
    // A relative folder is taken from the folder of the running program, and an empty one means
    // that folder itself. An absolute folder stays as it is. Backslashes become slashes, and a
    // slash at the end is not doubled.
    const Case cases[] = {{"", base + "Brenholt"},
                          {"chdata", base + "chdata/Brenholt"},
                          {"ch\\data\\", base + "ch/data/Brenholt"},
                          {"/srv/ch", "/srv/ch/Brenholt"},
                          {"/srv/ch/", "/srv/ch/Brenholt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(CRouterImpl::QueryProgramPath(c.folder), c.expected);
    }
    ChRouter router;
    router.getChData("/srv/ch");
    // The qualified name goes past the override in ChRouter and asks the router's own state.
    EXPECT_FALSE(router.CRouterImpl::HasQueryClient());
    router.startSucceeds = true;
    router.getChData("/srv/ch");
    router.getChData("/srv/other");
    EXPECT_TRUE(router.CRouterImpl::HasQueryClient());
    // The first start failed, so the second call tried again. It succeeded, and the third call
    // therefore started nothing, which is why the other folder is missing from the list.
    EXPECT_EQ(router.started, (std::vector<std::string>{"/srv/ch/Brenholt", "/srv/ch/Brenholt"}));
}

TEST(RouterInterface, SlotsReachTheRouter) {
    std::unique_ptr<rtg::Router> router = rtg::CreateRouter();
    ASSERT_NE(router, nullptr);
    RouterParameter parameters;
    parameters.DistanceTimeWeighting = 120;
    // A weighting of 120 is refused as a whole: the parameters read back below still hold the
    // default.
    EXPECT_EQ(router->SetParams(&parameters), rtg::routererr::InvalidOptimizationFactor);
    EXPECT_EQ(router->SetParams(static_cast<const RouterParameter*>(nullptr)),
              rtg::routererr::InternalError);
    RouterParameter current;
    EXPECT_EQ(router->GetParams(current), 0);
    EXPECT_EQ(current.DistanceTimeWeighting, RouterParameter().DistanceTimeWeighting);
    // The default for class 0: 27 s per km, which is about 133 km/h.
    EXPECT_EQ(router->GetSecondsPerKm(0, 0), 27);
    EXPECT_EQ(router->SetProgressCallback(0, nullptr), rtg::routererr::InvalidProgressFrequency);
    AnsiString text;
    EXPECT_EQ(router->GetErrorText(text, -3283), 0);
    // The text for this error has more than one line.
    EXPECT_NE(std::string(text.CStr()).find('\n'), std::string::npos);

    // The searches built on the frame are not bound yet: their slots refuse.
    EXPECT_EQ(router->Calc1ToNRoute(nullptr, nullptr, 0), rtg::routererr::InternalError);
    EXPECT_EQ(router->CalcIsochrone(nullptr, nullptr), rtg::routererr::InternalError);
    EXPECT_EQ(router->BuildRouteGraph(nullptr, nullptr, nullptr, nullptr),
              rtg::routererr::InternalError);

    // The interface's own bodies answer 0 and change nothing.
    class Bare final : public rtg::Router {};
    Bare bare;
    rtg::SearchStatistics statistics;
    // A value other than 0, so that a body which cleared the statistics would be noticed.
    statistics.values[3] = 9;
    EXPECT_EQ(bare.GetSearchStatistics(statistics), 0);
    EXPECT_EQ(statistics.values[3], 9);
    EXPECT_FALSE(bare.CheckRoute({}));
    EXPECT_EQ(bare.getChData("x"), nullptr);
}

} // namespace
