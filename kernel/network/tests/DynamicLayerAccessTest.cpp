#include "kernel/network/DynamicLayerAccess.h"

#include "kernel/geoaccess/access/DataAccessManager.h"
#include "kernel/network/LayerError.h"
#include "kernel/network/NetLinkIterator.h"
#include "kernel/network/tests/LayerTestSupport.h"
#include "testing/NetworkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace layer;
using layertest::Segment;

namespace {

constexpr uint16_t kCountry = 49;
constexpr uint32_t kTile = fixtures::TileNumber(1, 1);
constexpr int16_t kKind = 0;
constexpr int16_t kSpeed = 1;
// Objects of the layer: object i has kind 1 and speed 10 (i + 1), except kNoRuleObject.
constexpr int32_t kObjects = 10;
constexpr int32_t kNoRuleObject = 8;

LayerPoint P(int32_t x, int32_t y) {
    return {x, y};
}

// One tile of country 49 with nodes at (10, 10), (20, 10) and (10, 30); link 0 joins the
// first two, link 1 the first and the third. In grid positions the tile starts at (254, 254).
// The layer data store of the country carries speeds for both directions of link 0 and the
// forward direction of link 1.
class DynamicLayerAccessTest : public ::testing::Test {
protected:
    void SetUp() override {
        RtgMapData::SetCurrent(nullptr);
        m_manager = std::make_unique<CDataAccessManager_Impl>(Wide(m_tree / "none.ini"));
        fixtures::NetworkRecord network;
        network.nodes = {{.references = {0, 1}}, {.references = {0}}, {.references = {1}}};
        network.links = {{.nodeA = 0, .nodeB = 1, .length = 120},
                         {.nodeA = 0, .nodeB = 2, .length = 300}};
        nettest::Country country{.code = kCountry, .left = 1, .top = 1, .right = 1, .bottom = 1};
        country.tiles = {{.tile = kTile,
                          .network = network,
                          .description = {.nodes = {{10, 10, 0}, {20, 10, 0}, {10, 30, 0}}}}};
        nettest::WriteCountry(*m_manager->GetFileCache(), Wide(m_tree / "de.rtg"), country);
        m_set = std::make_unique<RtgMapData>(RtgMapData::modeRoutingOnly);
        ASSERT_EQ(m_set->Open(m_manager.get(), Wide(m_tree / "")), 0);
        RtgMapData::SetCurrent(m_set.get());

        m_builder.AddLayer(kCountry);
        for (int32_t i = 0; i < kObjects; ++i) {
            m_builder.AddObject(kCountry, {{.values = {{kKind, i == kNoRuleObject ? 2 : 1},
                                                       {kSpeed, 10 * (i + 1)}}}});
        }
        m_builder.AddSegments(kCountry, kCountry, 0, 0, 254, 4, 4,
                              {{P(264, 264), P(274, 264), 0},
                               {P(274, 264), P(264, 264), 1},
                               {P(264, 264), P(264, 284), 2}});
        LayerDataStore& store = *m_builder.store;
        store.header.name = "speeds";
        store.header.usageBits = 1;
        PropertyDefinition kind;
        kind.name = "kind";
        kind.valueType = valueInt32;
        PropertyDefinition speed = kind;
        speed.name = "speed";
        store.properties = {kind, speed};
        RuleDefinition rule;
        rule.name = "limit";
        rule.actionName = "SET_ABSOLUTE_SPEED";
        rule.actionValues = {kSpeed};
        rule.propertyConditions = {{matchFeatureAndValue, kKind, compareEquals, 1}};
        store.themes = {{"", {rule}}};
        m_store = m_builder.Finish();
    }
    void TearDown() override {
        RtgMapData::SetCurrent(nullptr);
        m_set.reset();
    }

    // Registers the store's layer for the country, with or without a segment mapping.
    void Register(LayerRules& rules, std::shared_ptr<const LayerSegmentMapping> mapping = {}) {
        rules.AddFeatureLayer("speeds", kCountry,
                              std::make_shared<FeatureLayer>(LayerAccess(m_store), mapping));
    }

    std::unique_ptr<NetLinkIterator> Link(uint16_t link) {
        return std::make_unique<NetLinkIterator>(CUniqueID{kCountry, kTile, link}, true,
                                                 m_set.get());
    }

    static std::vector<int32_t> Speed(const ActionResult& result) {
        return result[actionSetAbsoluteSpeed];
    }
    static bool Empty(const ActionResult& result) {
        return std::all_of(result.begin(), result.end(),
                           [](const std::vector<int32_t>& slot) { return slot.empty(); });
    }

    TempTree m_tree;
    std::unique_ptr<CDataAccessManager_Impl> m_manager;
    std::unique_ptr<RtgMapData> m_set;
    layertest::StoreBuilder m_builder;
    std::shared_ptr<LayerDataStore> m_store;
    DynamicLayerRequest m_request;
};

} // namespace

TEST_F(DynamicLayerAccessTest, DefaultConfigurationAnswersNotApplicable) {
    DynamicLayerAccess access;
    ASSERT_NE(access.Rules(), nullptr);
    EXPECT_EQ(access.GetSegmentValue(m_request), layererr::NotApplicable);
    ActionResult forward;
    ActionResult backward;
    forward[1] = {5};
    EXPECT_EQ(access.GetLinkValue(m_request, *Link(0), 0, forward, backward),
              layererr::NotApplicable);
    EXPECT_EQ(forward[1], (std::vector<int32_t>{5}));

    // Every iterator with a request asks the process-wide access, which knows no layer.
    ASSERT_NE(GetDynamicLayerAccess(), nullptr);
    EXPECT_EQ(GetDynamicLayerAccess(), GetDynamicLayerAccess());
    NetLinkIterator withRequest(CUniqueID{kCountry, kTile, 0}, true, m_set.get(), &m_request);
    EXPECT_TRUE(withRequest.IsValid());
    EXPECT_EQ(withRequest.DynamicCode(), layererr::NotApplicable);
    EXPECT_EQ(withRequest.SetLink(1), layererr::NotApplicable);
    EXPECT_EQ(withRequest.LinkNumber(), 1);
    EXPECT_FALSE(withRequest.HasForwardResult());
    // Without the apply flag, or without a request, nothing is asked.
    NetLinkIterator withoutApply(CUniqueID{kCountry, kTile, 0}, false, m_set.get(), &m_request);
    EXPECT_EQ(withoutApply.DynamicCode(), 0);
    EXPECT_EQ(Link(0)->SetLink(1), 0);
}

TEST_F(DynamicLayerAccessTest, SegmentsChooseTheirLayers) {
    LayerRules rules;
    std::vector<std::shared_ptr<LayerRuleSet>> applicable;
    EXPECT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), layererr::NotApplicable);
    Register(rules);
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    EXPECT_EQ(applicable.size(), 1U);
    ASSERT_EQ(rules.EvaluateSegment(m_request, 0, LayerRuleSet::kNoOffset, applicable), 0);
    EXPECT_EQ(applicable.size(), 1U);
    // A code equal to the number of country layer sets, and a country without layers.
    EXPECT_EQ(rules.EvaluateSegment(m_request, kCountry + 1, 0, applicable),
              layererr::NoCountryData);
    EXPECT_EQ(rules.EvaluateSegment(m_request, 7, 0, applicable), layererr::NoCountryData);

    // A disabled filter or a denied country: nothing applies, and links give -8406.
    DynamicLayerRequest disabled;
    disabled.filter.enabled = 0;
    applicable.resize(3);
    EXPECT_EQ(rules.EvaluateSegment(disabled, kCountry, 0, applicable), 0);
    EXPECT_TRUE(applicable.empty());
    ActionResult forward;
    ActionResult backward;
    EXPECT_EQ(rules.EvaluateLink(disabled, applicable, *Link(0), 0, true, true, forward, backward),
              layererr::NotApplicable);
    DynamicLayerRequest denied;
    denied.filter.countries[kCountry] = false;
    EXPECT_EQ(rules.EvaluateSegment(denied, kCountry, 0, applicable), 0);
    EXPECT_TRUE(applicable.empty());
    // Inactive rule sets do not apply.
    DynamicLayerRequest otherUsage;
    otherUsage.filter.usageMask = 2;
    EXPECT_EQ(rules.EvaluateSegment(otherUsage, kCountry, 0, applicable), layererr::NotApplicable);
}

TEST_F(DynamicLayerAccessTest, LinksFindTheirObjectsBySegment) {
    LayerRules rules;
    Register(rules);
    std::vector<std::shared_ptr<LayerRuleSet>> applicable;
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    ActionResult forward;
    ActionResult backward;
    ASSERT_EQ(rules.EvaluateLink(m_request, applicable, *Link(0), 0, true, true, forward, backward),
              0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{10}));
    EXPECT_EQ(Speed(backward), (std::vector<int32_t>{20}));
    // The next link clears what the first left before writing its own values.
    ASSERT_EQ(rules.EvaluateLink(m_request, applicable, *Link(1), 0, true, true, forward, backward),
              0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{30}));
    EXPECT_TRUE(Empty(backward));
    // Only one direction asked for.
    ASSERT_EQ(
        rules.EvaluateLink(m_request, applicable, *Link(0), 0, false, true, forward, backward), 0);
    EXPECT_TRUE(Empty(forward));
    EXPECT_EQ(Speed(backward), (std::vector<int32_t>{20}));
}

TEST_F(DynamicLayerAccessTest, MappedLinksTakeTheirObjectsPerDirection) {
    const std::unique_ptr<NetLinkIterator> link0 = Link(0);
    const auto running = static_cast<uint32_t>(link0->Accessor().RunningIndex());
    LayerRules rules;
    Register(rules, layertest::DenseMapping(kCountry, running, {{{-1, 7}, {-1, -1}}}));
    std::vector<std::shared_ptr<LayerRuleSet>> applicable;
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    ActionResult forward;
    ActionResult backward;
    forward[actionBonusMalus] = {3};
    backward[actionBonusMalus] = {3};
    ASSERT_EQ(rules.EvaluateLink(m_request, applicable, *link0, 0, true, true, forward, backward),
              0);
    EXPECT_TRUE(Empty(forward));
    EXPECT_EQ(Speed(backward), (std::vector<int32_t>{80}));
    // A link whose entry names no object in either direction leaves the results as they were.
    ASSERT_EQ(rules.EvaluateLink(m_request, applicable, *Link(1), 0, true, true, forward, backward),
              layererr::NotApplicable);
    EXPECT_EQ(Speed(backward), (std::vector<int32_t>{80}));
    // A link beyond the tile's entries is not mapped.
    EXPECT_EQ(rules.EvaluateLink(m_request, applicable, *Link(2), 0, true, true, forward, backward),
              layererr::NotApplicable);
}

TEST_F(DynamicLayerAccessTest, MappedObjectsWithoutValuesAreErrors) {
    const std::unique_ptr<NetLinkIterator> link0 = Link(0);
    const auto running = static_cast<uint32_t>(link0->Accessor().RunningIndex());
    LayerRules rules;
    Register(rules,
             layertest::DenseMapping(kCountry, running, {{{kNoRuleObject, -1}, {kObjects, -1}}}));
    std::vector<std::shared_ptr<LayerRuleSet>> applicable;
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    ActionResult forward;
    ActionResult backward;
    EXPECT_EQ(rules.EvaluateLink(m_request, applicable, *link0, 0, true, true, forward, backward),
              layererr::NoValue);
    EXPECT_EQ(rules.EvaluateLink(m_request, applicable, *Link(1), 0, true, true, forward, backward),
              layererr::ObjectOutOfRange);
}

TEST(LayerSegmentMapping, LookupsOfDamagedOrMissingEntries) {
    auto mapping = layertest::DenseMapping(5, 10, {{{1, 2}}, {{3, 4}, {5, 6}}});
    int32_t forward = 0;
    int32_t backward = 0;
    ASSERT_EQ(mapping->Lookup(5, 11, 1, forward, backward), 0);
    EXPECT_EQ(forward, 5);
    EXPECT_EQ(backward, 6);
    EXPECT_EQ(mapping->Lookup(5, 9, 0, forward, backward), layererr::NotApplicable);
    EXPECT_EQ(mapping->Lookup(5, 12, 0, forward, backward), layererr::NotApplicable);
    EXPECT_EQ(mapping->Lookup(5, 10, 1, forward, backward), layererr::NotApplicable);
    EXPECT_EQ(mapping->Lookup(6, 10, 0, forward, backward), layererr::NotApplicable);
    // Sparse tiles and segments are searched by their numbers.
    auto sparse = std::make_shared<LayerSegmentMapping>(*mapping);
    LayerSegmentMapping::Country& country = sparse->countries[5];
    layertest::Put32(country.tileIndex, 0,
                     LayerSegmentMapping::flagSparseTiles |
                         LayerSegmentMapping::flagSparseSegments);
    country.segments[16 + 4] = 4; // tile 11 holds segments 4 and 9
    country.segments[32 + 4] = 9;
    ASSERT_EQ(sparse->Lookup(5, 11, 9, forward, backward), 0);
    EXPECT_EQ(forward, 5);
    EXPECT_EQ(sparse->Lookup(5, 11, 1, forward, backward), layererr::NotApplicable);
    // An offset beyond the stored entries is not read.
    layertest::Put32(country.block, 10, 40);
    EXPECT_EQ(sparse->Lookup(5, 11, 9, forward, backward), layererr::NotApplicable);
    mapping->enabled = false;
    EXPECT_EQ(mapping->Lookup(5, 11, 1, forward, backward), layererr::NoValue);
}

TEST_F(DynamicLayerAccessTest, LinkCacheKeepsTheThreeMostRecentLinks) {
    DynamicLayerAccess access;
    Register(*access.Rules());
    ASSERT_EQ(access.GetSegmentValue(m_request), 0);
    const std::unique_ptr<NetLinkIterator> link0 = Link(0);
    const std::unique_ptr<NetLinkIterator> link1 = Link(1);
    ActionResult forward;
    ActionResult backward;
    const auto ask = [&](const NetLinkIterator& link, uint32_t offset) {
        return access.GetLinkValue(m_request, link, offset, forward, backward);
    };
    ASSERT_EQ(ask(*link0, 0), 0);
    ASSERT_EQ(ask(*link1, 0), 0);
    ASSERT_EQ(ask(*link0, 1000), 0);
    // The store changes; cached links keep their answers.
    m_store->tables[kCountry].values[1].low = 99; // the speed of object 0
    ASSERT_EQ(ask(*link0, 0), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{10}));
    // A fourth link pushes out the least recently used (link 1 at offset 0), not link 0.
    ASSERT_EQ(ask(*link1, 2000), 0);
    ASSERT_EQ(ask(*link0, 0), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{10}));
    ASSERT_EQ(ask(*link0, 1000), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{10}));
    // Another time offset misses and evaluates with the new data.
    ASSERT_EQ(ask(*link0, 3000), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{99}));
    // Link 1 holds values forward only: a hit gives an empty backward result.
    ASSERT_EQ(ask(*link1, 2000), 0);
    backward[actionBonusMalus] = {1};
    ASSERT_EQ(ask(*link1, 2000), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{30}));
    EXPECT_TRUE(Empty(backward));
}

TEST_F(DynamicLayerAccessTest, CachedLinksWithoutValues) {
    const std::unique_ptr<NetLinkIterator> link0 = Link(0);
    const auto running = static_cast<uint32_t>(link0->Accessor().RunningIndex());
    DynamicLayerAccess access;
    auto mapping =
        layertest::DenseMapping(kCountry, running, {{{-1, 4}, {kNoRuleObject, kNoRuleObject}}});
    Register(*access.Rules(), mapping);
    ActionResult forward;
    ActionResult backward;
    // Values only backward: the hit copies them and empties the forward result.
    ASSERT_EQ(access.GetLinkValue(m_request, *link0, 0, forward, backward), 0);
    forward[actionBonusMalus] = {1};
    backward = {};
    ASSERT_EQ(access.GetLinkValue(m_request, *link0, 0, forward, backward), 0);
    EXPECT_TRUE(Empty(forward));
    EXPECT_EQ(Speed(backward), (std::vector<int32_t>{50}));

    // An error other than -8406 is not cached: the next call evaluates again.
    const std::unique_ptr<NetLinkIterator> link1 = Link(1);
    EXPECT_EQ(access.GetLinkValue(m_request, *link1, 0, forward, backward), layererr::NoValue);
    m_store->tables[kCountry].values[2 * kNoRuleObject].low = 1; // now a kind the rule takes
    ASSERT_EQ(access.GetLinkValue(m_request, *link1, 0, forward, backward), 0);
    EXPECT_EQ(Speed(forward), (std::vector<int32_t>{90}));

    // -8406 is cached as a link without values.
    const std::unique_ptr<NetLinkIterator> link2 = Link(2);
    EXPECT_EQ(access.GetLinkValue(m_request, *link2, 0, forward, backward),
              layererr::NotApplicable);
    forward[actionBonusMalus] = {1};
    EXPECT_EQ(access.GetLinkValue(m_request, *link2, 0, forward, backward),
              layererr::NotApplicable);
    EXPECT_TRUE(Empty(forward));
    EXPECT_TRUE(Empty(backward));
}

TEST_F(DynamicLayerAccessTest, SegmentCodesAreCachedAsLinksWithoutValues) {
    DynamicLayerAccess access;
    // Layers only for another country: the link's country has none.
    access.Rules()->AddFeatureLayer("elsewhere", kCountry + 5,
                                    std::make_shared<FeatureLayer>(LayerAccess(m_store), nullptr));
    ActionResult forward;
    ActionResult backward;
    const std::unique_ptr<NetLinkIterator> link0 = Link(0);
    EXPECT_EQ(access.GetLinkValue(m_request, *link0, 0, forward, backward),
              layererr::NoCountryData);
    EXPECT_EQ(access.GetLinkValue(m_request, *link0, 0, forward, backward),
              layererr::NotApplicable);
}

TEST_F(DynamicLayerAccessTest, SegmentCacheAnswersPerIdentity) {
    DynamicLayerAccess access;
    Register(*access.Rules());
    ASSERT_EQ(access.GetSegmentValue(m_request), 0);
    // The store loses its header's usage: cached identities keep their answer, new ones not.
    m_store->header.usageBits = 0;
    EXPECT_EQ(access.GetSegmentValue(m_request), 0);
    std::vector<std::unique_ptr<DynamicLayerRequest>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<DynamicLayerRequest>());
        EXPECT_EQ(access.GetSegmentValue(*others.back()), layererr::NotApplicable);
    }
    // Three newer identities pushed the first out; its rule set is still in the layer's cache.
    EXPECT_EQ(access.GetSegmentValue(m_request), 0);
}

TEST_F(DynamicLayerAccessTest, WaypointObjectsExemptTheirValues) {
    LayerRules rules;
    Register(rules);
    // Features whose kind is found at a waypoint are exempt: link 0 carries objects 0 and 1,
    // both of kind 1, so every object of kind 1 is spared.
    m_store->themes[0].rules[0].exemptionConditions.push_back(
        std::make_shared<const ExemptionCondition>(
            ExemptionCondition{1, kKind, 0, operandAtWaypoint, compareNone}));
    // The waypoints are read from the request's own set, not from the module's current one.
    RtgMapData::SetCurrent(nullptr);
    m_request.SetWaypoints({std::make_shared<const LayerWaypoint>(
        LayerWaypoint{LayerWaypoint::kindSegment, CUniqueID{kCountry, kTile, 0}})});
    std::vector<std::shared_ptr<LayerRuleSet>> applicable;
    // Without a set no waypoint has objects.
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    EXPECT_TRUE(
        applicable.at(0)->Rules().at(actionSetAbsoluteSpeed).at(0).WaypointValues().empty());
    const uint32_t withoutSet = m_request.Identity();
    m_request.SetMapData(m_set.get());
    EXPECT_NE(m_request.Identity(), withoutSet);
    ASSERT_EQ(rules.EvaluateSegment(m_request, kCountry, 0, applicable), 0);
    const auto& rule = applicable.at(0)->Rules().at(actionSetAbsoluteSpeed).at(0);
    EXPECT_EQ(rule.WaypointValues(), (std::set<int64_t>{1}));
    ActionResult forward;
    ActionResult backward;
    EXPECT_EQ(rules.EvaluateLink(m_request, applicable, *Link(1), 0, true, true, forward, backward),
              layererr::NotApplicable);

    // A node waypoint reaches the links of the node, searched away from it.
    DynamicLayerRequest atNode;
    atNode.SetMapData(m_set.get());
    atNode.SetWaypoints({std::make_shared<const LayerWaypoint>(
        LayerWaypoint{LayerWaypoint::kindNode, CUniqueID{kCountry, kTile, 1}})});
    ASSERT_EQ(rules.EvaluateSegment(atNode, kCountry, 0, applicable), 0);
    EXPECT_EQ(applicable.at(0)->Rules().at(actionSetAbsoluteSpeed).at(0).WaypointValues(),
              (std::set<int64_t>{1}));
}
