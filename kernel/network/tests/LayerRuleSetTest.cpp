#include "kernel/network/LayerRuleSet.h"

#include "kernel/network/LayerError.h"

#include <gtest/gtest.h>

#include <string>

using namespace layer;

namespace {

constexpr int16_t kKind = 0;   // what a feature is
constexpr int16_t kSpeed = 1;  // its speed
constexpr int16_t kWeight = 2; // its weight limit; the profile's weight is compared with it

PropertyDefinition Property(const char* name, int32_t type, int64_t defaultValue) {
    PropertyDefinition definition;
    definition.name = name;
    definition.valueType = type;
    definition.defaultLow = LowHalf(defaultValue);
    definition.defaultHigh = HighHalf(defaultValue);
    return definition;
}

RuleDefinition Rule(const char* name, int32_t priority, const char* action,
                    std::vector<int32_t> values, std::vector<PropertyCondition> conditions = {}) {
    RuleDefinition rule;
    rule.name = name;
    rule.priority = priority;
    rule.actionName = action;
    rule.actionValues = std::move(values);
    rule.propertyConditions = std::move(conditions);
    return rule;
}

PropertyCondition FeatureIs(int16_t property, int64_t value) {
    return {matchFeatureAndValue, property, compareEquals, value};
}

LayerObject Object(std::vector<std::pair<int16_t, int64_t>> values, TimeDomain domain = {}) {
    LayerFeature feature;
    for (const auto& [property, value] : values) {
        feature.values.emplace_back(property, value);
    }
    feature.timeDomain = std::move(domain);
    LayerObject object;
    object.features.push_back(std::move(feature));
    return object;
}

// A domain that holds from 1 January 1999 on, or from 1 January 2099 on.
TimeDomain Since(int year) {
    TimeDomainTerm term;
    term.year = static_cast<uint8_t>(year - 1900 + 1);
    term.month = 1;
    term.day = 1;
    term.dayKind = 1;
    term.hour = term.minute = term.second = 1;
    return {domainSingleton, {term}, {}};
}

class LayerRuleSetTest : public ::testing::Test {
protected:
    LayerRuleSetTest() {
        m_store->header.name = "closures";
        m_store->header.usageBits = 0x4;
        m_store->properties = {Property("kind", valueInt32, 0), Property("speed", valueInt32, 0),
                               Property("weight", valueInt32, 12)};
        m_store->themes.resize(1);
        m_request.callerKind = callerRouter;
    }

    std::vector<RuleDefinition>& Rules() { return m_store->themes[0].rules; }

    // Builds (or takes from the cache) the request's rule set; the code of GetRuleSet.
    int32_t Build(std::shared_ptr<LayerRuleSet>& ruleSet) {
        return m_layer.GetRuleSet(m_request, m_connector, m_table, ruleSet);
    }
    std::shared_ptr<LayerRuleSet> Built() {
        std::shared_ptr<LayerRuleSet> ruleSet;
        EXPECT_EQ(Build(ruleSet), 0);
        return ruleSet;
    }
    // The values of a kind after applying the rules to the object.
    std::vector<int32_t> ApplyTo(const LayerObject& object, int32_t kind, int32_t expected = 0,
                                 uint32_t offset = 0) {
        ActionResult result;
        const std::shared_ptr<LayerRuleSet> ruleSet = Built();
        EXPECT_EQ(ruleSet->Apply(m_request, object, offset, result), expected);
        return result[static_cast<size_t>(kind)];
    }

    std::shared_ptr<LayerDataStore> m_store = std::make_shared<LayerDataStore>();
    FeatureLayer m_layer{LayerAccess(m_store), nullptr};
    DynamicLayerRequest m_request;
    PropertyConnector m_connector;
    ActionAggregation m_table = ActionAggregation::Standard();
};

} // namespace

TEST_F(LayerRuleSetTest, RuleSetsAreCachedTenPerLayer) {
    const std::shared_ptr<LayerRuleSet> first = Built();
    EXPECT_EQ(Built(), first);
    std::vector<std::unique_ptr<DynamicLayerRequest>> others;
    for (int i = 0; i < 9; ++i) {
        others.push_back(std::make_unique<DynamicLayerRequest>());
        std::shared_ptr<LayerRuleSet> ruleSet;
        ASSERT_EQ(m_layer.GetRuleSet(*others.back(), m_connector, m_table, ruleSet), 0);
    }
    EXPECT_EQ(m_layer.CachedRuleSets().size(), 10U);
    EXPECT_EQ(m_layer.CachedRuleSets().count(m_request.Identity()), 1U);
    // An eleventh identity pushes out the oldest, this request's.
    DynamicLayerRequest newest;
    std::shared_ptr<LayerRuleSet> ruleSet;
    ASSERT_EQ(m_layer.GetRuleSet(newest, m_connector, m_table, ruleSet), 0);
    EXPECT_EQ(m_layer.CachedRuleSets().size(), 10U);
    EXPECT_EQ(m_layer.CachedRuleSets().count(m_request.Identity()), 0U);
    EXPECT_NE(Built(), first);

    // New waypoints give the request a new identity; the same list keeps it.
    const uint32_t identity = m_request.Identity();
    auto waypoint = std::make_shared<const LayerWaypoint>();
    m_request.SetWaypoints({waypoint});
    EXPECT_GT(m_request.Identity(), identity);
    const uint32_t withWaypoint = m_request.Identity();
    m_request.SetWaypoints({waypoint});
    EXPECT_EQ(m_request.Identity(), withWaypoint);
}

TEST_F(LayerRuleSetTest, FailedBuildsAreNotCached) {
    FeatureLayer withoutStore{LayerAccess(), nullptr};
    std::shared_ptr<LayerRuleSet> ruleSet;
    EXPECT_EQ(withoutStore.GetRuleSet(m_request, m_connector, m_table, ruleSet), layererr::NoStore);
    EXPECT_TRUE(withoutStore.CachedRuleSets().empty());
    EXPECT_EQ(ruleSet, nullptr);
    LayerRuleSet orphan(nullptr, 1, m_table);
    EXPECT_EQ(orphan.Build(m_request, m_connector), layererr::NoLayer);
}

TEST_F(LayerRuleSetTest, FiltersDecideWhetherTheSetIsActive) {
    const struct {
        const char* what;
        void (*change)(LayerFilter&);
        bool active;
    } cases[] = {
        {"default", [](LayerFilter&) {}, true},
        {"disabled", [](LayerFilter& f) { f.enabled = 0; }, false},
        {"other usage", [](LayerFilter& f) { f.usageMask = 0x3; }, false},
        {"layer denied", [](LayerFilter& f) { f.layers["closures"] = false; }, false},
        {"wildcard denied", [](LayerFilter& f) { f.layers[""] = false; }, false},
        {"other layer denied", [](LayerFilter& f) { f.layers["tolls"] = false; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DynamicLayerRequest request;
        c.change(request.filter);
        std::shared_ptr<LayerRuleSet> ruleSet;
        ASSERT_EQ(m_layer.GetRuleSet(request, m_connector, m_table, ruleSet), 0);
        EXPECT_EQ(ruleSet->IsActive(), c.active);
        EXPECT_EQ(m_layer.CachedRuleSets().count(request.Identity()), 1U);
    }
}

TEST_F(LayerRuleSetTest, TimeModesTestTheValidityPeriod) {
    constexpr uint32_t s = 1000000;
    constexpr uint32_t d = 5000;
    const struct {
        int32_t mode;
        int32_t kind;
        int64_t reference;
        uint32_t from;
        uint32_t duration;
        bool active;
        bool timeDependent;
    } cases[] = {
        {1, refTimeCallerContext, s + d, s, d, false, false},
        {1, refTimeCallerContext, s + d - 1, s, d, true, false},
        {1, refTimeCallerContext, s - 1, s, d, false, false},
        {2, refTimeCallerContext, s - 1, s, d, true, true},
        {1, refTimeSegment, s + d, s, d, true, false},
        {1, refTimeSegment, s + d + 1, s, d, false, false},
        {2, refTimeSegment, s + d + 1, s, d, true, true},
        {2, refTimeSegment, s - 1, s, d, false, true},
        {1, refTimeUndefined, 1, s, d, true, false},
        {0, refTimeCallerContext, 1, s, d, true, false},
        {1, refTimeCallerContext, 1, 0, d, true, false}, // valid-from 0 ignores the mode
        {1, refTimeCallerContext, 1, s, 0, true, false}, // duration 0 too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " kind " + std::to_string(c.kind) + " R " +
                     std::to_string(c.reference));
        m_store->header.validFrom = c.from;
        m_store->header.validDuration = c.duration;
        DynamicLayerRequest request;
        request.filter.timeMode = c.mode;
        request.referenceTimeKind = c.kind;
        request.referenceTime = c.reference;
        std::shared_ptr<LayerRuleSet> ruleSet;
        ASSERT_EQ(m_layer.GetRuleSet(request, m_connector, m_table, ruleSet), 0);
        EXPECT_EQ(ruleSet->IsActive(), c.active);
        EXPECT_EQ(ruleSet->IsTimeDependent(), c.timeDependent);
    }
}

TEST_F(LayerRuleSetTest, PerLinkTimeWindow) {
    m_store->header.validFrom = 1000000;
    m_store->header.validDuration = 3600;
    m_request.filter.timeMode = 2;
    m_request.referenceTimeKind = refTimeCallerContext;
    m_request.referenceTime = 1000000 - 60;
    const std::shared_ptr<LayerRuleSet> ruleSet = Built();
    ASSERT_TRUE(ruleSet->IsTimeDependent());
    EXPECT_FALSE(ruleSet->IsInTimeWindow(m_request, 59999));
    EXPECT_TRUE(ruleSet->IsInTimeWindow(m_request, 60000));
    EXPECT_TRUE(ruleSet->IsInTimeWindow(m_request, (60 + 3600) * 1000));
    EXPECT_FALSE(ruleSet->IsInTimeWindow(m_request, (61 + 3600) * 1000));
    EXPECT_TRUE(ruleSet->IsInTimeWindow(m_request, LayerRuleSet::kNoOffset));
}

TEST_F(LayerRuleSetTest, PrioritiesGateLowerGroups) {
    // Absolute speeds: property numbers at or beyond the property count stay literal values.
    Rules() = {Rule("p3", 3, "SET_ABSOLUTE_SPEED", {10}),
               Rule("p5a", 5, "set_absolute_speed", {50}, {FeatureIs(kKind, 1)}),
               Rule("p5b", 5, "SET_ABSOLUTE_SPEED", {30}, {FeatureIs(kKind, 2)}),
               Rule("p5c", 5, "SET_ABSOLUTE_SPEED", {40}, {FeatureIs(kSpeed, 9)})};
    const std::shared_ptr<LayerRuleSet> ruleSet = Built();
    const auto& speeds = ruleSet->Rules().at(actionSetAbsoluteSpeed);
    ASSERT_EQ(speeds.size(), 4U);
    EXPECT_EQ(speeds[0].Definition().name, Utf8String("p5a"));
    EXPECT_EQ(speeds[2].Definition().name, Utf8String("p5c"));
    EXPECT_EQ(speeds[3].Definition().name, Utf8String("p3"));

    EXPECT_EQ(ApplyTo(Object({{kKind, 1}}), actionSetAbsoluteSpeed), (std::vector<int32_t>{50}));
    // The smallest speed of the group wins; the priority-3 rule is not tried.
    EXPECT_EQ(ApplyTo(Object({{kKind, 1}, {kSpeed, 9}}), actionSetAbsoluteSpeed),
              (std::vector<int32_t>{40}));
    EXPECT_EQ(ApplyTo(Object({{kKind, 2}, {kSpeed, 9}}), actionSetAbsoluteSpeed),
              (std::vector<int32_t>{30}));
    // When no priority-5 rule matches, the priority-3 rule is tried.
    EXPECT_EQ(ApplyTo(Object({{kKind, 3}}), actionSetAbsoluteSpeed), (std::vector<int32_t>{10}));
}

TEST_F(LayerRuleSetTest, SlotsTakeFeatureValuesAndAggregate) {
    Rules() = {Rule("speed", 0, "SET_ABSOLUTE_SPEED", {kSpeed}),
               Rule("bonus", 0, "BONUS_MALUS", {-10}, {FeatureIs(kKind, 1)}),
               Rule("more", 0, "BONUS_MALUS", {20}, {FeatureIs(kKind, 2)})};
    ActionResult result;
    const std::shared_ptr<LayerRuleSet> ruleSet = Built();
    ASSERT_EQ(ruleSet->Apply(m_request, Object({{kKind, 1}, {kSpeed, 70}}), 0, result), 0);
    EXPECT_EQ(result[actionSetAbsoluteSpeed], (std::vector<int32_t>{70}));
    // A malus into an empty slot leaves the default 0.
    EXPECT_EQ(result[actionBonusMalus], (std::vector<int32_t>{0}));
    // Into the same result: the larger bonus and the smaller speed win.
    ASSERT_EQ(ruleSet->Apply(m_request, Object({{kKind, 2}, {kSpeed, 90}}), 0, result), 0);
    EXPECT_EQ(result[actionBonusMalus], (std::vector<int32_t>{20}));
    EXPECT_EQ(result[actionSetAbsoluteSpeed], (std::vector<int32_t>{70}));
    ASSERT_EQ(ruleSet->Apply(m_request, Object({{kKind, 2}, {kSpeed, 30}}), 0, result), 0);
    EXPECT_EQ(result[actionSetAbsoluteSpeed], (std::vector<int32_t>{30}));
    // The speed rule matches every feature, so only an empty object gives no value.
    ActionResult empty;
    EXPECT_EQ(ruleSet->Apply(m_request, LayerObject(), 0, empty), layererr::NoValue);
}

TEST_F(LayerRuleSetTest, ConditionsCompareProfileFeatureAndOperand) {
    m_connector.properties["weight"] = {"vehicle/weight", "", connectorUndefined, ""};
    m_request.values["vehicle/weight"] = "40";
    Rules() = {Rule("heavy", 0, "BONUS_MALUS", {5},
                    {{matchProfileAndFeature, kWeight, compareGreaterThan, 0},
                     {matchProfileAndValue, kWeight, compareLessThan, 100}})};
    EXPECT_EQ(ApplyTo(Object({{kWeight, 30}}), actionBonusMalus), (std::vector<int32_t>{5}));
    EXPECT_TRUE(ApplyTo(Object({{kWeight, 40}}), actionBonusMalus, layererr::NoValue).empty());
    // The property's default (12) when the feature has no value of its own.
    EXPECT_EQ(ApplyTo(Object({}), actionBonusMalus), (std::vector<int32_t>{5}));
    EXPECT_EQ(Built()->Values().profile[kWeight], 40);
    EXPECT_EQ(Built()->Values().defaults[kWeight], 12);

    // Unknown condition kinds never hold.
    DynamicLayerRequest other;
    Rules()[0].propertyConditions = {{7, kWeight, compareEquals, 0}};
    std::shared_ptr<LayerRuleSet> ruleSet;
    ASSERT_EQ(m_layer.GetRuleSet(other, m_connector, m_table, ruleSet), 0);
    ActionResult result;
    EXPECT_EQ(ruleSet->Apply(other, Object({}), 0, result), layererr::NoValue);
}

TEST_F(LayerRuleSetTest, ExemptionsSkipTheirFeature) {
    RuleDefinition rule = Rule("closed", 0, "BONUS_MALUS", {7}, {FeatureIs(kKind, 1)});
    rule.exemptionConditions.push_back(std::make_shared<const ExemptionCondition>(
        ExemptionCondition{1, kWeight, 20, operandFixed, compareLessThan}));
    // Exemptions of other kinds are ignored.
    rule.exemptionConditions.push_back(std::make_shared<const ExemptionCondition>(
        ExemptionCondition{2, kWeight, 0, operandFixed, compareLessOrEquals}));
    Rules() = {rule};
    EXPECT_EQ(ApplyTo(Object({{kKind, 1}, {kWeight, 20}}), actionBonusMalus),
              (std::vector<int32_t>{7}));
    // 20 < 30: the feature is exempt although its property condition holds.
    EXPECT_TRUE(
        ApplyTo(Object({{kKind, 1}, {kWeight, 30}}), actionBonusMalus, layererr::NoValue).empty());
}

TEST_F(LayerRuleSetTest, WaypointValuesExemptMatchingFeatures) {
    RuleDefinition definition = Rule("closed", 0, "BONUS_MALUS", {7});
    definition.exemptionConditions.push_back(std::make_shared<const ExemptionCondition>(
        ExemptionCondition{1, kKind, 0, operandAtWaypoint, compareNone}));
    RuleSetValues values{{0, 0, 12}, {0, 0, 0}};
    LayerRule rule(actionBonusMalus, definition, values, m_table.entries[actionBonusMalus]);
    ASSERT_EQ(rule.CollectWaypointValues({Object({{kKind, 4}, {kSpeed, 5}}), Object({{kKind, 6}})}),
              0);
    EXPECT_EQ(rule.WaypointValues(), (std::set<int64_t>{4, 6}));
    ReferenceTime unset;
    std::vector<int32_t> out;
    EXPECT_EQ(rule.Match(Object({{kKind, 4}}), unset, 0, 0, out), layererr::NoValue);
    EXPECT_EQ(rule.Match(Object({{kKind, 5}}), unset, 0, 0, out), 0);
    EXPECT_EQ(out, (std::vector<int32_t>{7}));
}

TEST_F(LayerRuleSetTest, ContentsThatAreNoIntegersGiveTheDataCode) {
    const RuleDefinition definition = Rule("r", 0, "BONUS_MALUS", {7});
    RuleSetValues values{{0, 0, 0}, {0, 0, 0}};
    LayerRule rule(actionBonusMalus, definition, values, m_table.entries[actionBonusMalus]);
    LayerObject object;
    object.features.resize(1);
    object.features[0].values.emplace_back(kKind, std::string("1"));
    std::vector<int32_t> out;
    EXPECT_EQ(rule.Match(object, ReferenceTime(), 0, 0, out), layererr::BadLayerData);
}

TEST_F(LayerRuleSetTest, DefinitionsThatCannotBeCompiledAreLeftOut) {
    m_store->properties.resize(7, Property("spare", valueInt8, 0));
    RuleDefinition exemptBeyond = Rule("exempt beyond", 0, "BONUS_MALUS", {1});
    exemptBeyond.exemptionConditions.push_back(std::make_shared<const ExemptionCondition>(
        ExemptionCondition{1, 7, 0, operandFixed, compareEquals}));
    m_request.filter.rules["denied"] = false;
    m_request.filter.properties["speed"] = false;
    Rules() = {Rule("beyond", 0, "BONUS_MALUS", {1}, {FeatureIs(7, 1)}),
               Rule("negative", 0, "BONUS_MALUS", {1}, {FeatureIs(-1, 1)}),
               Rule("short", 0, "SET_LOS_SPEED", {1, 2, 3}),
               Rule("empty", 0, "BONUS_MALUS", {}),
               Rule("no name", 0, "CHANGE_ATTRIBUTE", {1, 2, 3, 4}),
               Rule("denied", 0, "BONUS_MALUS", {1}),
               Rule("filtered property", 0, "BONUS_MALUS", {1}, {FeatureIs(kSpeed, 1)}),
               exemptBeyond,
               Rule("los", 0, "SET_LOS_SPEED", {1, 2, 3, 4}, {FeatureIs(6, 0)}),
               Rule("unknown action", 0, "CHANGE_ATTRIBUTE", {1, 2, 3, 4, 5})};
    const std::shared_ptr<LayerRuleSet> ruleSet = Built();
    std::vector<std::string> compiled;
    for (const auto& [kind, rules] : ruleSet->Rules()) {
        for (const LayerRule& rule : rules) {
            compiled.push_back(std::to_string(kind) + " " + rule.Definition().name.CStr());
        }
    }
    EXPECT_EQ(compiled, (std::vector<std::string>{"0 unknown action", "5 los"}));
}

TEST_F(LayerRuleSetTest, ThemesListenToTheirCaller) {
    m_store->themes = {{"router", {Rule("router", 0, "BONUS_MALUS", {1})}},
                       {"Linker", {Rule("linker", 0, "BONUS_MALUS", {2})}},
                       {"", {Rule("everyone", 0, "BONUS_MALUS", {3})}}};
    const std::shared_ptr<LayerRuleSet> ruleSet = Built();
    const auto& rules = ruleSet->Rules().at(actionBonusMalus);
    ASSERT_EQ(rules.size(), 2U);
    EXPECT_EQ(rules[0].Definition().name, Utf8String("router"));
    EXPECT_EQ(rules[1].Definition().name, Utf8String("everyone"));

    DynamicLayerRequest unknownCaller;
    unknownCaller.callerKind = 9;
    std::shared_ptr<LayerRuleSet> other;
    ASSERT_EQ(m_layer.GetRuleSet(unknownCaller, m_connector, m_table, other), 0);
    EXPECT_EQ(other->Rules().at(actionBonusMalus).size(), 1U);
}

TEST_F(LayerRuleSetTest, TimeDomainsFollowTheReferenceTime) {
    Rules() = {Rule("timed", 0, "BONUS_MALUS", {4})};
    const LayerObject past = Object({}, Since(1999));
    const LayerObject future = Object({}, Since(2099));
    const LayerObject timeless = Object({});
    // Without reference time every feature with a time domain is skipped.
    EXPECT_TRUE(ApplyTo(past, actionBonusMalus, layererr::NoValue).empty());
    EXPECT_EQ(ApplyTo(timeless, actionBonusMalus), (std::vector<int32_t>{4}));

    DynamicLayerRequest timed;
    timed.referenceTime = 1797492600; // December 2026
    timed.referenceTimeKind = refTimeCallerContext;
    std::shared_ptr<LayerRuleSet> ruleSet;
    ASSERT_EQ(m_layer.GetRuleSet(timed, m_connector, m_table, ruleSet), 0);
    ActionResult result;
    EXPECT_EQ(ruleSet->Apply(timed, past, 0, result), 0);
    EXPECT_EQ(ruleSet->Apply(timed, future, 0, result = {}), layererr::NoValue);
    // A feature without any time domain holds at every time.
    EXPECT_EQ(ruleSet->Apply(timed, timeless, 0, result = {}), 0);
    // Offset -1: matched whatever the domain says.
    EXPECT_EQ(ruleSet->Apply(timed, future, LayerRuleSet::kNoOffset, result = {}), 0);
    // Domain errors other than "does not hold" are returned.
    const LayerObject broken = Object({}, TimeDomain{domainUnion, {Since(1999).terms[0]}, {}});
    EXPECT_EQ(ruleSet->Apply(timed, broken, 0, result = {}), layererr::TooFewTerms);
}

TEST_F(LayerRuleSetTest, ConnectorTurnsRequestValuesIntoTexts) {
    m_connector.tables["axles"] = {
        {"three", "101"}, {"bad", "10x1"}, {"long", std::string(40, '1')}};
    m_connector.properties = {
        {"raw", {"a", "dflt", connectorUndefined, ""}},
        {"equal", {"a", "dflt", connectorEquals, "abc"}},
        {"greater", {"a", "dflt", connectorGreaterThan, "abb"}},
        {"less", {"a", "dflt", connectorLessThan, "abb"}},
        {"mapped", {"axles", "dflt", connectorMapping, "axles"}},
        {"no table", {"axles", "dflt", connectorMapping, "wheels"}},
        {"absent", {"missing", "dflt", connectorEquals, "x"}},
    };
    std::map<std::string, std::string> texts;
    ASSERT_EQ(m_connector.Evaluate({{"a", "abc"}, {"axles", "three"}}, texts), 0);
    EXPECT_EQ(texts, (std::map<std::string, std::string>{{"raw", "abc"},
                                                         {"equal", "true"},
                                                         {"greater", "true"},
                                                         {"less", "false"},
                                                         {"mapped", "5"},
                                                         {"no table", "dflt"},
                                                         {"absent", "dflt"}}));
    // A key the table lacks keeps the default; the first 32 digits count.
    ASSERT_EQ(m_connector.Evaluate({{"axles", "four"}}, texts), 0);
    EXPECT_EQ(texts["mapped"], "dflt");
    ASSERT_EQ(m_connector.Evaluate({{"axles", "long"}}, texts), 0);
    EXPECT_EQ(texts["mapped"], "4294967295");
    // Bytes compare unsigned.
    ASSERT_EQ(m_connector.Evaluate({{"a", "\xe4"}}, texts), 0);
    EXPECT_EQ(texts["greater"], "true");
    // A value that is no binary number fails the rule set's build.
    EXPECT_EQ(m_connector.Evaluate({{"axles", "bad"}}, texts), layererr::BadLayerData);
    m_request.values["axles"] = "bad";
    std::shared_ptr<LayerRuleSet> ruleSet;
    EXPECT_EQ(Build(ruleSet), layererr::BadLayerData);
    EXPECT_TRUE(m_layer.CachedRuleSets().empty());
}

TEST(ActionAggregation, EntriesOfTheStandardTable) {
    const ActionAggregation table = ActionAggregation::Standard();
    const struct {
        int32_t kind;
        size_t slots;
        uint32_t slotKind;
        int32_t slotDefault;
        uint16_t key;
        int32_t mode;
    } cases[] = {
        {actionBonusMalus, 1, 1, 0, 0, 2},       {actionSetAbsoluteSpeed, 1, 2, 2147483647, 0, 3},
        {actionSetLosSpeed, 4, 2, 0, 1, 2},      {actionSetLosDisplay, 3, 2, 0, 1, 2},
        {actionSetLosHbefa, 1, 2, 0, 0, 2},      {actionUndefined, 5, 1, 0, 0, 3},
        {actionApplyTimePenalty, 5, 1, 0, 0, 3}, {actionSendEvent, 5, 1, 0, 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const AggregationEntry& entry = table.entries[static_cast<size_t>(c.kind)];
        EXPECT_EQ(entry.configured, c.slots != 5) << "the default entry is not configured";
        EXPECT_EQ(entry.SlotCount(), c.slots);
        EXPECT_EQ(entry.slotKinds.at(0), c.slotKind);
        EXPECT_EQ(entry.slotDefaults.at(0), c.slotDefault);
        EXPECT_EQ(entry.keySlot, c.key);
        EXPECT_EQ(entry.mode, c.mode);
        EXPECT_EQ(entry.propertySlots.size(), c.slotKind == 2 ? c.slots : 0U);
    }
    // Level-of-service values are decided by slot 1.
    std::vector<int32_t> current;
    table.Combine(actionSetLosSpeed, current, {9, 3, 9, 9});
    table.Combine(actionSetLosSpeed, current, {1, 2, 1, 1});
    EXPECT_EQ(current, (std::vector<int32_t>{9, 3, 9, 9}));
    table.Combine(actionSetLosSpeed, current, {1, 4, 1, 1});
    EXPECT_EQ(current, (std::vector<int32_t>{1, 4, 1, 1}));
}
