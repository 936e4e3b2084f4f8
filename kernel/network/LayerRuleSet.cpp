/*
 * Compiles the rules of a layer for one request and applies them to the layer's objects.
 * FeatureLayer::GetRuleSet looks the request's identity up in its cache; on a miss
 * LayerRuleSet::Build turns the request, by way of its filter, its time and the PropertyConnector,
 * into value tables and priority-sorted LayerRule lists per action kind. Apply then lets
 * LayerRule::Match test an object's features and ActionAggregation::Combine merge the values of
 * competing rules. Rules point into the value tables of their rule set and rule sets point back to
 * their layer, so the owner has to outlive them. Build has to succeed before Apply is of use.
 */
#include "kernel/network/LayerRuleSet.h"

#include "kernel/network/LayerError.h"
#include "kernel/network/RtgRecordCursor.h"

#include <algorithm>
#include <atomic>
#include <bitset>
#include <cstdio>
#include <new>

namespace layer {

namespace {

// The process-wide change counter of the requests.
std::atomic<uint32_t> g_nextIdentity{1};

constexpr size_t kMappingBits = 32;
// The largest int32_t. As the start value under modeSmaller it lets the first real speed win.
constexpr int32_t kNoSpeed = 2147483647;
// These three values are the ones AggregationEntry::mode holds.
constexpr int32_t modeNewest = 0;
constexpr int32_t modeLarger = 2;
constexpr int32_t modeSmaller = 3;

// Gives every slot the same kind and default. With slotProperty all slot indexes also go into
// propertySlots, the list Match walks to replace property numbers by feature values. A mode other
// than larger or smaller becomes newest.
AggregationEntry MakeEntry(size_t slots, uint32_t slotKind, int32_t slotDefault, uint16_t key,
                           int32_t mode) {
    AggregationEntry entry;
    entry.slotKinds.assign(slots, slotKind);
    entry.slotDefaults.assign(slots, slotDefault);
    entry.keySlot = key;
    entry.mode = (mode == modeLarger || mode == modeSmaller) ? mode : modeNewest;
    for (size_t i = 0; i < slots; ++i) {
        if (slotKind == AggregationEntry::slotProperty) {
            entry.propertySlots.push_back(static_cast<uint16_t>(i));
        }
    }
    return entry;
}

bool EqualsAsciiNoCase(const Utf8String& a, const char* b) {
    return a.CompareNoCase(b) == 0;
}

std::string Text(const Utf8String& text) {
    return std::string(text.CStr());
}

} // namespace

// A false wildcard denies even a name that has its own true entry, while a true wildcard changes
// nothing, because a name without an entry is allowed anyway. With the single entry "A" = false,
// "A" is denied and "B" is allowed.
bool LayerFilter::Allows(const std::map<std::string, bool>& filter, const std::string& name) {
    if (filter.empty()) {
        return true;
    }
    const auto wildcard = filter.find(std::string());
    if (wildcard != filter.end() && !wildcard->second) {
        return false;
    }
    const auto entry = filter.find(name);
    return entry == filter.end() || entry->second;
}

// Same order of tests as Allows, with country code 0 as the wildcard key.
bool LayerFilter::AllowsCountry(uint16_t code) const {
    if (countries.empty()) {
        return true;
    }
    const auto wildcard = countries.find(0);
    if (wildcard != countries.end() && !wildcard->second) {
        return false;
    }
    const auto entry = countries.find(code);
    return entry == countries.end() || entry->second;
}

// fetch_add returns the value before the increment, so the first request gets 1. Only SetWaypoints
// and SetMapData renew the number later; the public fields, which Build also reads, have to be
// filled before the first GetRuleSet call.
DynamicLayerRequest::DynamicLayerRequest() : m_nIdentity(g_nextIdentity.fetch_add(1)) {}

void DynamicLayerRequest::SetWaypoints(
    std::vector<std::shared_ptr<const LayerWaypoint>> waypoints) {
    // The elements are shared pointers, so this compares addresses and not the waypoints'
    // contents. Equal locations in newly allocated objects count as a change.
    if (waypoints != m_waypoints) {
        m_nIdentity = g_nextIdentity.fetch_add(1);
    }
    m_waypoints = std::move(waypoints);
}

void DynamicLayerRequest::SetMapData(const RtgMapData* set) {
    if (set != m_pMapData) {
        m_nIdentity = g_nextIdentity.fetch_add(1);
    }
    m_pMapData = set;
}

// Properties are worked through in id order. On BadLayerData the map out keeps the texts finished
// so far, so it is usable only after a return of 0.
int32_t PropertyConnector::Evaluate(const std::map<std::string, std::string>& requestValues,
                                    std::map<std::string, std::string>& out) const {
    out.clear();
    for (const auto& [id, property] : properties) {
        // The default text stands when the request lacks the value, and also when a mapping finds
        // no table or no key, since those cases leave the switch without setting text.
        std::string text = property.defaultText;
        const auto value = requestValues.find(property.requestValueName);
        if (value != requestValues.end()) {
            const std::string& v = value->second;
            switch (property.op) {
            case connectorUndefined:
                text = v;
                break;
            case connectorEquals:
                text = v == property.operand ? "true" : "false";
                break;
            // Both order tests compare character by character and not as numbers: "9" is greater
            // than "10".
            case connectorGreaterThan:
                text = v.compare(property.operand) > 0 ? "true" : "false";
                break;
            case connectorLessThan:
                text = v.compare(property.operand) < 0 ? "true" : "false";
                break;
            case connectorMapping: {
                const auto table = tables.find(property.operand);
                if (table == tables.end()) {
                    break;
                }
                const auto record = table->second.find(v);
                if (record == table->second.end()) {
                    break;
                }
                // At most the first 32 characters count, so to_ulong cannot overflow. The test for
                // other characters has to come before the bitset, whose constructor throws on
                // them. The record "101" becomes 5 and leaves as the decimal text "5".
                const std::string bits = record->second.substr(0, kMappingBits);
                if (bits.find_first_not_of("01") != std::string::npos) {
                    return layererr::BadLayerData;
                }
                const auto number =
                    static_cast<uint32_t>(std::bitset<kMappingBits>(bits).to_ulong());
                text = std::to_string(number);
                break;
            }
            default:
                break;
            }
        }
        out[id] = std::move(text);
    }
    return 0;
}

// Build takes from this table how many values a rule needs, Match which slots hold property
// numbers, and Combine the start values, the key slot and the mode.
ActionAggregation ActionAggregation::Standard() {
    ActionAggregation table;
    // Kinds without an entry of their own keep this one, unconfigured.
    for (auto& entry : table.entries) {
        // This fallback has five slots, so a rule of such a kind needs at least five action values
        // to be compiled.
        entry = MakeEntry(5, AggregationEntry::slotLiteral, 0, 0, modeSmaller);
    }
    table.entries[actionBonusMalus] = MakeEntry(1, AggregationEntry::slotLiteral, 0, 0, modeLarger);
    table.entries[actionSetAbsoluteSpeed] =
        MakeEntry(1, AggregationEntry::slotProperty, kNoSpeed, 0, modeSmaller);
    // The key is slot 1, the second of the four values. It alone decides which list wins, and the
    // winner's slots are then taken together, so values of two rules are not mixed.
    table.entries[actionSetLosSpeed] =
        MakeEntry(4, AggregationEntry::slotProperty, 0, 1, modeLarger);
    table.entries[actionSetLosDisplay] =
        MakeEntry(3, AggregationEntry::slotProperty, 0, 1, modeLarger);
    table.entries[actionSetLosHbefa] =
        MakeEntry(1, AggregationEntry::slotProperty, 0, 0, modeLarger);
    for (const ActionKind kind : {actionBonusMalus, actionSetAbsoluteSpeed, actionSetLosSpeed,
                                  actionSetLosDisplay, actionSetLosHbefa}) {
        table.entries[kind].configured = true;
    }
    return table;
}

// Keeps or replaces the whole list of a kind by comparing one key value. For
// actionSetAbsoluteSpeed an empty list starts at 2147483647; a value of 80 replaces it, a
// following 100 is refused because 80 <= 100, and a following 50 replaces 80.
void ActionAggregation::Combine(int32_t kind, std::vector<int32_t>& current,
                                const std::vector<int32_t>& values) const {
    if (kind < 0 || static_cast<size_t>(kind) >= entries.size()) {
        return;
    }
    const AggregationEntry& entry = entries[static_cast<size_t>(kind)];
    // An empty list means that no rule has contributed yet. Seeding it with the defaults before
    // the key test means the first values have to beat the default as well, except under
    // modeNewest.
    if (current.empty()) {
        current.assign(values.size(), 0);
        for (size_t i = 0; i < entry.slotDefaults.size() && i < current.size(); ++i) {
            current[i] = entry.slotDefaults[i];
        }
    }
    const size_t k = entry.keySlot;
    // Lists shorter than the entry are refused when the rules are compiled; a list that still
    // lacks the key slot keeps the current values.
    if (k >= current.size() || k >= values.size()) {
        return;
    }
    // On equal keys the current list stays, so the earlier rule wins a tie. modeNewest passes both
    // tests and overwrites each time.
    if (entry.mode == modeSmaller && current[k] <= values[k]) {
        return;
    }
    if (entry.mode == modeLarger && current[k] >= values[k]) {
        return;
    }
    // Values beyond the entry's slots are not copied; in a list seeded above they stay 0.
    for (size_t i = 0; i < entry.SlotCount() && i < current.size() && i < values.size(); ++i) {
        current[i] = values[i];
    }
}

// Only the address of values is kept. The tables have to stay in place as long as the rule is
// used, which holds for the m_values member of the non-copyable rule set.
LayerRule::LayerRule(int32_t kind, RuleDefinition definition, const RuleSetValues& values,
                     AggregationEntry entry)
    : m_nKind(kind), m_definition(std::move(definition)), m_pValues(&values),
      m_entry(std::move(entry)) {}

// Fills the set that Match looks feature values up in. Equal values from several objects collapse
// in the set, so objects found twice do no harm. A feature that lacks the property adds nothing;
// the property's default is not used here.
int32_t LayerRule::CollectWaypointValues(const std::vector<LayerObject>& objects) {
    for (const auto& condition : m_definition.exemptionConditions) {
        if (condition == nullptr || condition->kind != 1 ||
            condition->operandKind != operandAtWaypoint) {
            continue;
        }
        for (const LayerObject& object : objects) {
            for (const LayerFeature& feature : object.features) {
                for (const PropertyValue& value : feature.values) {
                    if (value.Number() != condition->property) {
                        continue;
                    }
                    Value64 content = 0;
                    if (!value.ReadInteger(content)) {
                        return layererr::BadLayerData;
                    }
                    m_waypointValues.insert(content);
                }
            }
        }
    }
    return 0;
}

// Tests each feature in turn: time domain, property conditions, then exemptions. Each matching
// feature overwrites out, so after several matches the last one's values remain. An error ends the
// loop at once and out is then not to be used.
int32_t LayerRule::Match(const LayerObject& object, const ReferenceTime& referenceTime,
                         uint32_t offset, int32_t referenceTimeKind, std::vector<int32_t>& out) {
    bool matched = false;
    for (const LayerFeature& feature : object.features) {
        const TimeDomain& domain = feature.timeDomain;
        // A feature without any time domain holds at every time.
        const bool timeless = domain.kind == domainNone && domain.terms.empty();
        // With a valid reference time the domain is evaluated only if there is a link offset and a
        // known reference time kind; without them the feature goes on untested.
        if (referenceTime.IsValid()) {
            if (offset != LayerRuleSet::kNoOffset && referenceTimeKind != refTimeUndefined &&
                !timeless) {
                // The offset comes in milliseconds and is cut to whole seconds: 90500 becomes 90.
                const int32_t code = referenceTime.Evaluate(
                    domain, offset / 1000, referenceTimeKind == refTimeCallerContext);
                // NoValue only says that the domain does not hold now, so the next feature gets
                // its turn. Other codes are real errors and end the match.
                if (code == layererr::NoValue) {
                    continue;
                }
                if (code != 0) {
                    return code;
                }
            }
        } else if (domain.kind != domainNone) {
            // Without a reference time a feature that is bound to times cannot be judged, so it is
            // passed over.
            continue;
        }

        // Starts from the defaults for each feature again; otherwise a property missing here would
        // keep the value of the feature before. The vector is a member and is reused between
        // calls, which is why Match is not const.
        m_featureValues = m_pValues->defaults;
        for (const PropertyValue& value : feature.values) {
            // A property number outside the layer's definitions has no place in the table, so its
            // value is ignored instead of written out of bounds.
            if (value.Number() < 0 ||
                static_cast<size_t>(value.Number()) >= m_featureValues.size()) {
                continue;
            }
            if (!value.ReadInteger(m_featureValues[static_cast<size_t>(value.Number())])) {
                return layererr::BadLayerData;
            }
        }
        // Neither lambda checks its index. Build compiles only rules whose condition and exemption
        // properties lie within the definitions, and both value tables have one entry per
        // definition.
        const auto featureValue = [&](int16_t p) {
            return m_featureValues[static_cast<size_t>(p)];
        };
        const auto profileValue = [&](int16_t p) {
            return m_pValues->profile[static_cast<size_t>(p)];
        };

        // All conditions have to hold, and a rule without conditions matches every feature that
        // passed the time test. An unknown condition kind fails the feature.
        bool holds = true;
        for (const PropertyCondition& condition : m_definition.propertyConditions) {
            const int16_t p = condition.property;
            switch (condition.kind) {
            case matchProfileAndFeature:
                holds = CompareValues(profileValue(p), condition.op, featureValue(p));
                break;
            case matchProfileAndValue:
                holds = CompareValues(profileValue(p), condition.op, condition.operand);
                break;
            case matchFeatureAndValue:
                holds = CompareValues(featureValue(p), condition.op, condition.operand);
                break;
            default:
                holds = false;
                break;
            }
            if (!holds) {
                break;
            }
        }
        if (!holds) {
            continue;
        }

        // One exemption that applies is enough to drop the feature. Entries that are null or not
        // of kind 1 are passed over, just as in CollectWaypointValues and in the check in Build.
        bool exempt = false;
        for (const auto& condition : m_definition.exemptionConditions) {
            if (condition == nullptr || condition->kind != 1) {
                continue;
            }
            const Value64 value = featureValue(condition->property);
            if (condition->operandKind == operandFixed) {
                // The fixed operand is the first argument here, while the property conditions
                // above pass it last. That matters for operators that depend on order.
                exempt = CompareValues(condition->operand, condition->op, value);
            } else if (condition->operandKind == operandAtWaypoint) {
                // The feature is spared when its value also occurs at a waypoint. Without waypoint
                // objects the set is empty and this exemption does not apply.
                exempt = m_waypointValues.count(value) != 0;
            }
            if (exempt) {
                break;
            }
        }
        if (exempt) {
            continue;
        }

        // In a property slot the definition holds a property number, not the final value. With
        // action values {7} and a feature whose property 7 is 50, out becomes {50}.
        out = m_definition.actionValues;
        for (const uint16_t slot : m_entry.propertySlots) {
            if (slot >= out.size()) {
                continue;
            }
            // As unsigned, a negative number such as -1 turns into 4294967295 and fails the range
            // test below, so the slot keeps its number unchanged.
            const auto p = static_cast<uint32_t>(out[slot]);
            if (p < m_featureValues.size()) {
                out[slot] = static_cast<int32_t>(LowHalf(m_featureValues[p]));
            }
        }
        matched = true;
    }
    return matched ? 0 : layererr::NoValue;
}

LayerRuleSet::LayerRuleSet(const FeatureLayer* layer, uint32_t identity, ActionAggregation table)
    : m_pLayer(layer), m_nIdentity(identity), m_aggregation(std::move(table)) {}

// Gathers the objects around the waypoints for the @AT_WAYPOINT exemptions. Null waypoints,
// invalid nodes or segments and failed searches are skipped without an error. m_pLayer is used
// unchecked, because Build has tested it before the call.
void LayerRuleSet::CollectWaypointObjects(const DynamicLayerRequest& request,
                                          std::vector<LayerObject>& objects) const {
    const LayerAccess& access = m_pLayer->Access();
    const RtgMapData* set = request.MapData();
    if (set == nullptr) {
        return;
    }
    const auto search = [&](uint16_t code, LayerPoint a, LayerPoint b) {
        const LayerSearchResult* found = nullptr;
        if (access.FindObjectsNearSegment(code, a, b, found, 0) == 0 && found != nullptr) {
            objects.insert(objects.end(), found->begin(), found->end());
        }
    };
    for (const auto& waypoint : request.Waypoints()) {
        if (waypoint == nullptr) {
            continue;
        }
        const CUniqueID& id = waypoint->location;
        if (waypoint->kind == LayerWaypoint::kindNode) {
            const RtgTileLinkTable node(set, id.code, id.number, id.index);
            if (!node.IsNodeValid()) {
                continue;
            }
            // For a node each of its links is searched in one direction only. The end points are
            // swapped when the link does not start at the node, so that the first point is the
            // node's end.
            for (uint8_t i = 0; i < node.LinkCount(); ++i) {
                RtgSegmentRecord segment;
                bool startsHere = false;
                if (!node.Resolve(i, segment, startsHere) || !segment.IsValid()) {
                    continue;
                }
                LayerPoint from;
                LayerPoint to;
                uint8_t fromN = 0;
                uint8_t toN = 0;
                segment.GetSegmentEndGridPositions(from.x, from.y, fromN, to.x, to.y, toN);
                if (startsHere) {
                    search(id.code, from, to);
                } else {
                    search(id.code, to, from);
                }
            }
        } else if (waypoint->kind == LayerWaypoint::kindSegment) {
            RtgSegmentRecord segment;
            segment.MoveTo(set, id.number, set->FindCountryIndex(id.code), id.index);
            if (!segment.IsValid()) {
                continue;
            }
            LayerPoint from;
            LayerPoint to;
            uint8_t fromN = 0;
            uint8_t toN = 0;
            segment.GetSegmentEndGridPositions(from.x, from.y, fromN, to.x, to.y, toN);
            // A segment waypoint has no direction of travel, so both orders of its end points are
            // searched.
            search(id.code, from, to);
            search(id.code, to, from);
        }
    }
}

// Meant to run once per object, as GetRuleSet does it: rules are added to m_rules without clearing
// it. Filters only reduce what is compiled and still give 0; unreadable layer data gives an error.
int32_t LayerRuleSet::Build(const DynamicLayerRequest& request,
                            const PropertyConnector& connector) {
    if (m_pLayer == nullptr) {
        return layererr::NoLayer;
    }
    const LayerAccess& access = m_pLayer->Access();
    LayerHeader header;
    if (const int32_t code = access.GetHeader(header); code != 0) {
        return code;
    }
    std::vector<PropertyDefinition> definitions;
    if (const int32_t code = access.GetPropertyDefinitions(definitions); code != 0) {
        return code;
    }
    const LayerFilter& filter = request.filter;
    m_bActive = filter.enabled != 0;
    m_bActive = m_bActive && LayerFilter::Allows(filter.layers, Text(header.name));
    // The masks need at least one common bit, so a layer whose usage bits are 0 stays inactive.
    m_bActive = m_bActive && (filter.usageMask & header.usageBits) != 0;

    const int64_t r = request.referenceTime;
    if (m_bActive) {
        m_bTimeDependent = false;
        const int64_t s = header.validFrom;
        const int64_t d = header.validDuration;
        // Validity is looked at only with a reference time, a time mode other than 0 and a layer
        // that states both a start and a duration. Otherwise the layer counts as valid at all
        // times.
        if (r > 0 && filter.timeMode != 0 && s > 0 && d != 0) {
            m_bTimeDependent = filter.timeMode == 2;
            if (request.referenceTimeKind == refTimeCallerContext) {
                // In mode 2 a layer that starts later than the reference time stays active,
                // because links are reached later. With start 1000, duration 500 and reference
                // time 900 the set is active, and a link at offset 200000 ms falls on second 1100,
                // inside the window. In mode 1 the same layer is inactive.
                m_bActive = r < s + d && (filter.timeMode != 1 || r >= s);
            } else if (request.referenceTimeKind == refTimeSegment) {
                m_bActive = r >= s && (filter.timeMode != 1 || s + d >= r);
            }
        }
    }

    // An inactive set gets no rules and no value tables but still builds successfully, so it is
    // cached and the layer is not read again for this identity.
    if (m_bActive) {
        std::map<std::string, std::string> texts;
        if (const int32_t code = connector.Evaluate(request.values, texts); code != 0) {
            return code;
        }
        // Both tables get one entry per definition, so a property number serves as the index into
        // either.
        m_values.defaults.assign(definitions.size(), 0);
        m_values.profile.assign(definitions.size(), 0);
        for (size_t i = 0; i < definitions.size(); ++i) {
            m_values.defaults[i] = definitions[i].DefaultValue();
            const auto text = texts.find(Text(definitions[i].name));
            Value64 parsed = 0;
            // A property without a connector text, or with a text that does not parse as its type,
            // keeps the profile value 0.
            if (text != texts.end() &&
                ParseTypedValue(definitions[i].valueType, text->second, parsed)) {
                m_values.profile[i] = parsed;
            }
        }

        std::vector<LayerObject> waypointObjects;
        CollectWaypointObjects(request, waypointObjects);

        std::vector<LayerTheme> themes;
        if (const int32_t code = access.GetThemes(themes); code != 0) {
            return code;
        }
        // Guards the index into the names below. A request with an unknown caller kind gets only
        // the themes without a listener.
        const bool knownCaller = request.callerKind >= 0 &&
                                 static_cast<size_t>(request.callerKind) < kCallerKindNames.size();
        const auto knownProperty = [&](int16_t p) {
            return p >= 0 && static_cast<size_t>(p) < definitions.size();
        };
        for (LayerTheme& theme : themes) {
            const bool listens =
                theme.listener.IsEmpty() ||
                (knownCaller &&
                 EqualsAsciiNoCase(theme.listener,
                                   kCallerKindNames[static_cast<size_t>(request.callerKind)]));
            if (!listens) {
                continue;
            }
            for (RuleDefinition& definition : theme.rules) {
                if (!LayerFilter::Allows(filter.rules, Text(definition.name))) {
                    continue;
                }
                // A rule with an unknown or filtered property is dropped as a whole; leaving out
                // just the condition would make it match more features. knownProperty has to come
                // first, as it guards the index into definitions.
                const bool compiles = std::all_of(
                    definition.propertyConditions.begin(), definition.propertyConditions.end(),
                    [&](const PropertyCondition& condition) {
                        return knownProperty(condition.property) &&
                               LayerFilter::Allows(
                                   filter.properties,
                                   Text(definitions[static_cast<size_t>(condition.property)].name));
                    });
                // Exemptions read the feature value of their property too.
                const bool exemptionsKnown =
                    std::all_of(definition.exemptionConditions.begin(),
                                definition.exemptionConditions.end(), [&](const auto& condition) {
                                    return condition == nullptr || condition->kind != 1 ||
                                           knownProperty(condition->property);
                                });
                if (!compiles || !exemptionsKnown) {
                    continue;
                }
                int32_t kind = actionUndefined;
                FindActionKind(kActionKindNames, Text(definition.actionName), kind);
                const AggregationEntry& entry = m_aggregation.entries[static_cast<size_t>(kind)];
                // Every slot of the kind, the key slot among them, must have its value.
                if (definition.actionValues.size() < entry.SlotCount() ||
                    definition.actionValues.size() <= entry.keySlot) {
                    continue;
                }
                // The definition is moved out of the local theme list, so it must not be read
                // after this line. Kind and entry were taken from it before.
                LayerRule rule(kind, std::move(definition), m_values, entry);
                if (!waypointObjects.empty()) {
                    if (const int32_t code = rule.CollectWaypointValues(waypointObjects);
                        code != 0) {
                        return code;
                    }
                }
                // Keeps the list in descending priority, with equal priorities in the order of the
                // layer data. A rule of priority 3 put into 5, 3, 1 lands behind the existing 3.
                // Apply relies on this order to find the priority groups.
                std::vector<LayerRule>& rules = m_rules[kind];
                const auto position = std::upper_bound(rules.begin(), rules.end(), rule.Priority(),
                                                       [](int8_t priority, const LayerRule& other) {
                                                           return priority > other.Priority();
                                                       });
                rules.insert(position, std::move(rule));
            }
        }
    }

    // Also done for an inactive set, so a reference time that cannot be converted fails the build
    // in either case.
    if (r > 0) {
        if (const int32_t code = m_referenceTime.Set(r); code != 0) {
            return code;
        }
    }
    return 0;
}

// Answers true when no check per link is wanted or possible. Otherwise the offset, cut to whole
// seconds, is added to the reference time, and both ends of the window count as inside. A header
// that cannot be read gives false.
bool LayerRuleSet::IsInTimeWindow(const DynamicLayerRequest& request, uint32_t offset) const {
    if (!m_bTimeDependent || request.referenceTime <= 0 || offset == kNoOffset) {
        return true;
    }
    LayerHeader header;
    if (m_pLayer == nullptr || m_pLayer->Access().GetHeader(header) != 0) {
        return false;
    }
    const int64_t t = request.referenceTime + offset / 1000;
    const int64_t s = header.validFrom;
    return s <= t && t <= s + int64_t{header.validDuration};
}

// Does not clear result, so calls for several objects merge into the same lists, and the return
// value also counts what was in them before. After an error the result may already hold values of
// some rules.
int32_t LayerRuleSet::Apply(const DynamicLayerRequest& request, const LayerObject& object,
                            uint32_t offset, ActionResult& result) {
    for (auto& [kind, rules] : m_rules) {
        bool matched = false;
        int8_t previous = 0;
        for (LayerRule& rule : rules) {
            // Leaves the kind once a rule has matched and the priority changes. With priorities 5,
            // 5, 3 and a match in the first, the second 5 is still tried and the 3 is not; if
            // neither 5 matches, the 3 gets its turn.
            if (matched && rule.Priority() != previous) {
                break;
            }
            previous = rule.Priority();
            m_scratch.clear();
            const int32_t code =
                rule.Match(object, m_referenceTime, offset, request.referenceTimeKind, m_scratch);
            if (code == layererr::NoValue) {
                continue;
            }
            if (code != 0) {
                return code;
            }
            if (!m_scratch.empty()) {
                m_aggregation.Combine(kind, result[static_cast<size_t>(kind)], m_scratch);
            }
            matched = true;
        }
    }
    const bool any = std::any_of(result.begin(), result.end(),
                                 [](const std::vector<int32_t>& slot) { return !slot.empty(); });
    return any ? 0 : layererr::NoValue;
}

FeatureLayer::FeatureLayer(LayerAccess access, std::shared_ptr<const LayerSegmentMapping> mapping)
    : m_access(std::move(access)), m_mapping(std::move(mapping)) {}

// The identity alone is the cache key: connector and table are read only on a miss, so a hit
// returns the set built with those of the earlier call. On failure out is left unchanged.
int32_t FeatureLayer::GetRuleSet(const DynamicLayerRequest& request,
                                 const PropertyConnector& connector, const ActionAggregation& table,
                                 std::shared_ptr<LayerRuleSet>& out) {
    const uint32_t identity = request.Identity();
    if (const auto cached = m_cache.find(identity); cached != m_cache.end()) {
        out = cached->second;
        return 0;
    }
    // The map is sorted by identity, so the first entry has the smallest number. Room is made
    // before the build, so a failed build may also cost an old entry. A dropped set lives on while
    // a caller still holds its pointer.
    while (m_cache.size() >= kRuleSetCacheSize) {
        m_cache.erase(m_cache.begin()); // the oldest change number
    }
    std::shared_ptr<LayerRuleSet> ruleSet;
    try {
        // The set stores this layer's address. The layer must not be moved or destroyed while a
        // set is in use, even one that has left the cache.
        ruleSet = std::make_shared<LayerRuleSet>(this, identity, table);
    } catch (const std::bad_alloc&) {
        return layererr::OutOfMemory;
    }
    if (const int32_t code = ruleSet->Build(request, connector); code != 0) {
        return code;
    }
    // The cache takes a copy of the pointer before it is moved to the caller, so both share one
    // rule set.
    m_cache.emplace(identity, ruleSet);
    out = std::move(ruleSet);
    return 0;
}

} // namespace layer
