/*
 * Lists the text items of the sections around the route search: linker, lister, route graph,
 * one-to-many search, isochrones and mandatory toll maluses. Each Items method ties names to the
 * fields of its section's parameter, and uses Custom with two lambdas where the stored form
 * differs from the text. The linker also adjusts its parameter once an import has run, because its
 * highway setting affects other fields. The toll maluses are spread over two items that fill one
 * shared list by position.
 */
#include "routing/engine/params/SearchSections.h"

#include "routing/base/MalusValue.h"
#include "routing/engine/params/RouterSection.h"

namespace rtg::params {

namespace {

using lister::BrunnelParam;

// The short forms with true share the number of a full name, so "TOLL" and "TOLLSTATION" both give
// 5.
const std::vector<EnumName> kLinkTypes = {
    {"NODE", 0},         {"SEGMENT", 1},     {"MAINNODE", 2},   {"SMART", 3},
    {"AREASEGMENTS", 4}, {"TOLLSTATION", 5}, {"STREETNAME", 6}, {"N", 0, true},
    {"S", 1, true},      {"M", 2, true},     {"TOLL", 5, true}, {"SN", 6, true},
};

// Uses the same highway constants that LinkerSection::ImportItems compares with, so names and
// checks cannot drift apart.
const std::vector<EnumName> kHighwayBehaviors = {
    {"ALWAYSFORBIDDEN", highway::AlwaysForbidden},
    {"WITHINSELECTIONRADIUS", highway::WithinSelectionRadius},
    {"ALWAYSALLOWED", highway::AlwaysAllowed},
};

// The numbers have gaps and are stored as they stand in the detail level, so a new name needs its
// own number, not just a place in the list.
const std::vector<EnumName> kDetailLevels = {
    {"BORDERS", 0},
    {"VERYIMPORTANT", 10},
    {"STANDARD", 20},
    {"LESSIMPORTANT", 40},
    {"OTHEROPPORTUNITIES", 50},
    {"ININTERSECTION", 224},
    {"ORTHOGONAL", 240},
    {"ALL", 255},
};

const std::vector<EnumName> kDirections = {{"FORWARD", 0}, {"BACKWARD", 1}};
const std::vector<EnumName> kIsochroneTypes = {{"TIME", 0}, {"DIST", 1}, {"COST", 2}};
const std::vector<EnumName> kPolyCalcModes = {{"NODE_BASED", 0}, {"TILE_BASED", 1}};

// One member of a tunnel or bridge record, changed on a copy stored back through the setter.
template <typename Get, typename Set>
void BrunnelItems(ItemIo& io, const char* prefix, Get get, Set set) {
    // The prefix makes the item names: "tunnel" gives "tunnelIsEnabled", "tunnelMinLength" and
    // "tunnelMaxDistBehind".
    const std::string name(prefix);
    io.Custom(
        name + "IsEnabled", [&] { return std::string(get().enabled ? "true" : "false"); },
        [&](const std::string& text) {
            // The copy starts from the current record, so reading one item keeps the two other
            // members, and the three items may come in any order.
            BrunnelParam copy = get();
            copy.enabled = TextToBool(text);
            set(copy);
        });
    io.Custom(
        name + "MinLength", [&] { return std::to_string(get().minimumLength); },
        [&](const std::string& text) {
            BrunnelParam copy = get();
            copy.minimumLength = TextToInt(text);
            set(copy);
        });
    io.Custom(
        name + "MaxDistBehind", [&] { return std::to_string(get().maximumDistanceBehind); },
        [&](const std::string& text) {
            BrunnelParam copy = get();
            copy.maximumDistanceBehind = TextToInt(text);
            set(copy);
        });
}

} // namespace

// Linker -----------------------------------------------------------------------------------

void LinkerSection::Reset() {
    m_parameter = LinkerParameter();
    // Link type and highway behaviour are members of the section, not of LinkerParameter, so the
    // fresh parameter above does not cover them. The 1 is SEGMENT in kLinkTypes.
    m_linkType = 1;
    m_highwayBehavior = highway::AlwaysForbidden;
}

bool LinkerSection::ImportItems(ParamVisitor& visitor, bool currentOnly) {
    // The items are read first, since the adjustments below need the final behaviour, distance and
    // class, whatever order the text had them in. They run whatever the answer is, and it is
    // passed on unchanged.
    const bool answer = ParamSection::ImportItems(visitor, currentOnly);
    // With highways always allowed, the general distance replaces a highway distance that was
    // read: MaximumDistance 5000 and HighwaySelRad 200 end as 5000 for both.
    if (m_highwayBehavior == highway::AlwaysAllowed) {
        m_parameter.MaximumDistanceForHighways = m_parameter.MaximumDistance;
    } else if (m_highwayBehavior == highway::AlwaysForbidden &&
               m_parameter.GetMinimumNetworkClass() == 0) {
        m_parameter.SetMinimumNetworkClass(1);
    }
    return answer;
}

void LinkerSection::Items(ItemIo& io) {
    LinkerParameter& p = m_parameter;
    io.Enum("LinkType", m_linkType, kLinkTypes);
    // These name lists come from the router section, so both sections accept the same vehicle and
    // green-zone names.
    io.Enum("VehicleType", p.VehicleType, VehicleTypeNames());
    io.Enum("VehicleGreenZoneType", p.VehicleGreenZoneType, GreenZoneNames());
    io.Int("MaximumDistance", p.MaximumDistance);
    io.Int("MaxLinkDist", p.MaximumDistance, true);
    io.Int("MaximumDistanceToCombinedTransport", p.MaximumDistanceToCombinedTransport);
    io.Byte("MinimumNetworkClass", p.m_minimumNetworkClass);
    io.Byte("MinLinkCat", p.m_minimumNetworkClass, true);
    io.Byte("MaximumNetworkClass", p.m_maximumNetworkClass);
    io.Byte("MaxLinkCat", p.m_maximumNetworkClass, true);
    io.Enum("HighwayBehavior", m_highwayBehavior, kHighwayBehaviors);
    // Shares m_highwayBehavior with the line above, so ImportItems reacts in the same way to
    // either name.
    io.Enum("HighwaySelState", m_highwayBehavior, kHighwayBehaviors, true);
    io.Int("MaximumDistanceForHighways", p.MaximumDistanceForHighways);
    io.Int("HighwaySelRad", p.MaximumDistanceForHighways, true);
    io.Flag("AllowBlockedSegments", p.AllowBlockedSegments);
    io.Flag("AllowAgainstOneWayDirection", p.AllowAgainstOneWayDirection);
    io.Flag("AllowRampSegments", p.AllowRampSegments);
    io.Flag("LinkRamp", p.AllowRampSegments, true);
    io.Flag("AllowResidentialSegments", p.AllowResidentialSegments);
    io.Flag("LinkResidentsOnly", p.AllowResidentialSegments, true);
    io.Flag("AllowTollSegments", p.AllowTollSegments);
    io.Flag("LinkToll", p.AllowTollSegments, true);
    io.Flag("AllowUrbanSegments", p.AllowUrbanSegments);
    io.Flag("AllowVignetteSegments", p.AllowVignetteSegments);
    io.Flag("AllowBlockedInWinterSegments", p.AllowBlockedInWinterSegments);
    io.Flag("AllowBlockedTimeDependentSegments", p.AllowBlockedTimeDependentSegments);
    io.Flag("AllowBlockedForProjectSegments", p.AllowBlockedForProjectSegments);
    io.Flag("AllowFreeForDeliverySegments", p.AllowFreeForDeliverySegments);
    io.Flag("AllowFreeForEmergencySegments", p.AllowFreeForEmergencySegments);
    io.Flag("AllowFreeForProjectSegments", p.AllowFreeForProjectSegments);
    io.Flag("ConsiderLinkFlags", p.ConsiderLinkFlags);
    io.Short("HeadingTolerance", p.HeadingTolerance);
    io.Int("SmartMainNodeDistance", p.SmartMainNodeDistance);
    io.Int("SmartNC0MainNodeDistance", p.SmartNC0MainNodeDistance);
    // The field is a number, not a bool, so Flag is not used: any value but 0 is written as
    // "true", and reading stores exactly 1 or 0.
    io.Custom(
        "SmartNCCheckOnlyForVias",
        [&] { return std::string(p.SmartNCCheckOnlyForVias != 0 ? "true" : "false"); },
        [&](const std::string& text) { p.SmartNCCheckOnlyForVias = TextToFlag(text) ? 1 : 0; });
    io.Int("MaximumTollStationDistance", p.MaximumTollStationDistance);
    io.Int("MaximumTollStationDist", p.MaximumTollStationDistance, true);
    io.Int("StreetNameMinimumDistance", p.StreetNameMinimumDistance);
    io.Int("StreetNameMaximumDistance", p.StreetNameMaximumDistance);
    io.Int("StreetNameMaximumMainNodeDistance", p.StreetNameMaximumMainNodeDistance);
}

// Lister -----------------------------------------------------------------------------------

void ListerSection::Items(ItemIo& io) {
    lister::ListerDetailParameter& p = m_parameter;
    // The names passed here are the text format itself, spelling included, so changing one means
    // that texts already saved no longer match it.
    io.Enum("DetailLevel", p.detailLevel, kDetailLevels);
    io.Flag("Waypoints", p.waypoints);
    io.Flag("Manoeuvres", p.manoeuvres);
    io.Flag("Polygons", p.polygons);
    io.Flag("ManGroups", p.manoeuvreGroups);
    io.Flag("NodeIDs", p.nodeIds);
    io.Flag("GeoNodeIDs", p.geoNodeIds);
    io.Short("LanguageCode", p.languageCode);
    io.Int("MaximumSizeOfManoeuvreGroup", p.maximumGroupSize);
    // Kept in the section itself, not in the ListerDetailParameter that holds the other items
    // here.
    io.Text("RLT_TransFileName", m_translationFile);
    io.Flag("useDynamicTravelTimeAccumulation", p.dynamicTravelTime);
    io.Flag("urbanInfoEnabled", p.urbanInfo);
    io.Int("urbanInfoMinNetworkClass", p.urbanInfoMinimumNetworkClass);
    io.Flag("urbanManoeuvreEnabled", p.urbanManoeuvres);
    io.Int("urbanManoeuvreMinDist", p.urbanManoeuvreMinimumDistance);
    io.Flag("generateStartAndDestinationManoeuvres", p.startAndDestinationManoeuvres);
    io.Flag("generateSpeedlimits", p.speedLimits);
    io.Int("maxNetwokClassForSpeedlimits", p.maximumNetworkClassForSpeedLimits);
    // The getter returns a reference to the live record, and BrunnelItems copies it before a
    // change. The setter then puts the whole record back.
    BrunnelItems(
        io, "tunnel", [&]() -> const BrunnelParam& { return p.tunnel; },
        [&](const BrunnelParam& value) { p.tunnel = value; });
    BrunnelItems(
        io, "bridge", [&]() -> const BrunnelParam& { return p.bridge; },
        [&](const BrunnelParam& value) { p.bridge = value; });
}

// Route graph, one-to-many, isochrones -----------------------------------------------------

void RouteGraphSection::Items(ItemIo& io) {
    RouteGraphParameter& p = m_parameter;
    // This name list is a temporary that lives only until the call ends, so Enum must not keep a
    // reference to it.
    io.Enum("GenMethod", p.GenMethod, {{"BASE", 0}, {"DEPSUCC", 1}, {"FULL", 2}});
    io.Int("GeoStartCorr", p.GeoStartCorr);
    io.Int("GeoDestCorr", p.GeoDestCorr);
    io.Int("TimeStartCorr", p.TimeStartCorr);
    io.Int("TimeDestCorr", p.TimeDestCorr);
    io.Int("HorizonStartSection", p.HorizonStartSection);
    io.Int("CorridorWidthStartSection", p.CorridorWidthStartSection);
    io.Int("Horizon", p.Horizon);
    io.Int("CorridorWidth", p.CorridorWidth);
    io.Int("MinDist", p.MinDist);
    // Read as a plain Int, so the malus scale is not applied despite the name.
    io.Int("Status2Malus", p.Status2Malus);
    // Uses the router section's eight-value text without clamp: a short list sets the remaining
    // values to 0, and large numbers are narrowed to 16 bits.
    io.Custom(
        "RGCategoryScope", [&] { return WriteEight(p.CategoryScope); },
        [&](const std::string& text) { ReadEight(text, p.CategoryScope, false); });
}

void OneToNSection::Items(ItemIo& io) {
    C1ToNRoutingParam& p = m_parameter;
    for (int32_t n = 0; n < C1ToNRoutingParam::kNetworkClasses; ++n) {
        // One item per network class, numbered from 0: "NCFilter0", "NCFilter1" and so on. The
        // lambdas hold n by reference and must run before Custom returns.
        io.Custom(
            "NCFilter" + std::to_string(n),
            [&] { return std::string(p.NCFilter[n] ? "true" : "false"); },
            [&](const std::string& text) { p.NCFilter[n] = TextToFlag(text); });
    }
    io.Flag("TollFilter", p.TollFilter);
    io.Enum("RoutingDir", p.RoutingDir, kDirections);
    io.Flag("PrecomputeDestinationScopes", p.PrecomputeDestinationScopes);
    io.UInt("SearchLimitByDistance", p.SearchLimitByDistance);
    io.UInt("SearchLimitByTravelTime", p.SearchLimitByTravelTime);
}

void IsochroneSection::Reset() {
    // The parameter resets only its own fields. The type, direction, output flags and horizons
    // belong to the section and are set back one by one, so a new member here needs its own line.
    m_parameter.Reset();
    IsochroneType = 0;
    RoutingDir = 0;
    CreatePolygons = false;
    CreateNodes = false;
    CreateSegments = false;
    Horizons.clear();
}

void IsochroneSection::Items(ItemIo& io) {
    CIsochroneRoutingParam& p = m_parameter;
    io.Enum("IsochroneType", IsochroneType, kIsochroneTypes);
    io.Enum("RoutingDir", RoutingDir, kDirections);
    io.Flag("UseLevelling", p.UseLevelling);
    io.Custom(
        "Horizons", [&] { return JoinNumbers(Horizons, true); },
        [&](const std::string& text) {
            // Reading appends to Horizons and does not replace it: "300,600" read into a list
            // holding 900 gives 900, 300, 600. Reset is what empties the list.
            for (const std::string& field : SplitAll(text, ',')) {
                // Empty fields are skipped, so a doubled or trailing comma adds no horizon.
                if (!field.empty()) {
                    Horizons.push_back(TextToInt(field));
                }
            }
        });
    io.Flag("CreatePolygons", CreatePolygons);
    io.Flag("CreateNodes", CreateNodes);
    io.Flag("CreateSegments", CreateSegments);
    io.Enum("PolyCalcMode", p.PolyCalcMode, kPolyCalcModes);
    io.Int("Filter", p.Filter);
    io.Real("Smoothe1", p.Smoothe1);
    io.Real("Smoothe2", p.Smoothe2);
    io.Real("MaxEmptyAngle", p.MaxEmptyAngle);
    io.Real("VertexReductionLength", p.VertexReductionLength);
}

// Mandatory toll maluses -------------------------------------------------------------------

void RoutingEngineSection::Items(ItemIo& io) {
    // Countries and values are two texts over one list, matched by position: the first country
    // belongs to the first value. Both need the same number of fields, because reading either one
    // sets the length of the list.
    io.Custom(
        "MandatoryTollMalusCountries",
        [&] {
            std::string out;
            for (const MandatoryTollMalus& entry : m_maluses) {
                // A comma follows every entry, the last one too: countries 49 and 43 give
                // "49,43,", and an empty list gives an empty text.
                out += std::to_string(entry.country) + ",";
            }
            return out;
        },
        [&](const std::string& text) {
            const std::vector<std::string> fields = SplitToEmpty(text, ',');
            // Starting from the current list keeps the maluses already read at the same positions,
            // so the two items can be read in either order.
            std::vector<MandatoryTollMalus> copy = m_maluses;
            // Entries added here hold the struct's default malus until the values are read. With
            // fewer fields than entries, the surplus entries are dropped along with their maluses.
            copy.resize(fields.size());
            for (size_t i = 0; i < fields.size(); ++i) {
                // Narrowed to 16 bits without a range test, so 65585 is stored as 49, whereas
                // ReadCountries turns down a list with such a number.
                copy[i].country = static_cast<uint16_t>(TextToInt(fields[i]));
            }
            m_maluses = std::move(copy);
        });
    io.Custom(
        "MandatoryTollMalusValues",
        [&] {
            std::string out;
            for (const MandatoryTollMalus& entry : m_maluses) {
                out += std::to_string(entry.malus) + ",";
            }
            return out;
        },
        [&](const std::string& text) {
            const std::vector<std::string> fields = SplitToEmpty(text, ',');
            // The mirror image of the reader above: the countries stay and only the maluses
            // change.
            std::vector<MandatoryTollMalus> copy = m_maluses;
            copy.resize(fields.size());
            for (size_t i = 0; i < fields.size(); ++i) {
                // TextToMalus limits the whole number to the malus scale before it is stored, so
                // 3000 becomes 2501.
                copy[i].malus = TextToMalus(fields[i]);
            }
            // The member is replaced only after every field has been converted, so it never holds
            // a half-read list.
            m_maluses = std::move(copy);
        });
}

} // namespace rtg::params
