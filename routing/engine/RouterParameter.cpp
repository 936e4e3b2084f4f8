/*
 * Builds the default speed table, hands out option values with the overrides applied, and writes
 * the options as text. The constructor turns each pair of kDefaultRows into a full row through
 * SetSpeedTableRow, and Reset reaches the same state by assigning from a freshly built object. The
 * getters leave the stored options untouched, so clearing EnforceShortestRoute brings the stored
 * maluses and scopes back. Dump mixes both views: speeds appear after the MaximumSpeed cap,
 * maluses and levelling scopes as stored.
 */
#include "routing/engine/RouterParameter.h"

#include "kernel/network/VehicleProfile.h"

#include <algorithm>

namespace rtg {

namespace {

// The fastest and slowest speed of each network class in the default speed table.
constexpr uint8_t kDefaultRows[kNetworkClasses][2] = {{135, 70}, {125, 35}, {85, 25}, {60, 25},
                                                      {50, 20},  {40, 18},  {16, 9},  {6, 4}};
// Static storage, so a pointer to these two arrays stays valid after the RouterParameter that
// returned it is gone.
constexpr int16_t kNoMaluses[kNetworkClasses] = {};
constexpr int16_t kUnlimitedScopes[kNetworkClasses] = {-1, -1, -1, -1, -1, -1, -1, -1};

// An unknown mode gives an empty string, not null, because Dump passes the result straight to a %s
// placeholder.
const char* ModeName(int32_t mode) {
    switch (mode) {
    case routingmode::Uni:
        return "UNI";
    case routingmode::Bi:
        return "BI";
    case routingmode::Astar:
        return "ASTAR";
    case routingmode::Bistar:
        return "BISTAR";
    case routingmode::Kstar:
        return "KSTAR";
    case routingmode::Kbistar:
        return "KBISTAR";
    case routingmode::ContractionHierarchies:
        return "CONTRACTIONHIERARCHIES";
    default:
        return "";
    }
}

const char* BoolText(bool value) {
    return value ? "true" : "false";
}

// Each value is widened to int32_t so that uint8_t, int16_t and uint16_t lists all fit the one %d
// format. The values 3 and 7 give "3,7", or "3,7," with trailingComma. With a count of 0 the
// pointer is not read, so data() of an empty vector may be passed.
template <typename T> AnsiString JoinedList(const T* values, size_t count, bool trailingComma) {
    AnsiString text;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0 && !trailingComma) {
            text.Append(",");
        }
        text.Append(AnsiString::FormatNew("%d", static_cast<int32_t>(values[i])));
        if (trailingComma) {
            text.Append(",");
        }
    }
    return text;
}

} // namespace

// MaximumSpeed keeps its initial 255, the top of uint8_t, so the default rows are not capped.
RouterParameter::RouterParameter() {
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        SetSpeedTableRow(c, kDefaultRows[c][0], kDefaultRows[c][1]);
    }
}

// Leaves RectangleRestrictionMode alone; storing a rectangle does not switch the mode to Custom.
void RouterParameter::SetRectangle(const RouterRectangle& rectangle) {
    m_rectangle = rectangle;
}

void RouterParameter::Reset() {
    // Member-wise, so a derived set keeps what only it holds.
    RouterParameter::operator=(RouterParameter());
}

void RouterParameter::SetSpeedTableRow(int32_t networkClass, uint8_t fastest, uint8_t slowest) {
    if (networkClass < 0 || networkClass >= kNetworkClasses) {
        return;
    }
    // Linear interpolation in integers: adding 3 before dividing by 7 rounds to the nearest. For
    // 135 and 70, entry 0 is 948 / 7 = 135, entry 1 is (810 + 70 + 3) / 7 = 126 and entry 7 is 493
    // / 7 = 70. The weights assume that i does not exceed 7; within that range the result lies
    // between the two speeds, so the cast loses nothing.
    for (int32_t i = 0; i < kSpeedCategories; ++i) {
        m_speedTable.Speeds[networkClass][i] =
            static_cast<uint8_t>((fastest * (7 - i) + slowest * i + 3) / 7);
    }
}

// The flag is read at the time of the call, so fetch the pointer again after changing
// EnforceShortestRoute. Without the flag it points into this object: it shows later edits of the
// maluses and must not outlive the object.
const int16_t* RouterParameter::GetEffectiveNetworkClassMalus() const {
    return EnforceShortestRoute ? kNoMaluses : NetworkClassMalus;
}

// Same lifetime rule as for the maluses.
const int16_t* RouterParameter::GetEffectiveLevellingScope() const {
    return EnforceShortestRoute ? kUnlimitedScopes : NetworkClassLevellingScope;
}

// Both indexes are used unchecked, unlike in SetSpeedTableRow, so the caller keeps them within the
// table. An entry of 135 with MaximumSpeed 80 gives 80; an entry of 70 stays 70.
uint8_t RouterParameter::EffectiveSpeed(int32_t networkClass, int32_t category) const {
    return std::min(m_speedTable.Speeds[networkClass][category], m_speedTable.MaximumSpeed);
}

AnsiString RouterParameter::Dump() const {
    AnsiString text("RouterParameter:\n");
    // The format takes exactly one placeholder, and it must match the type of the value. That is
    // why small integers are cast to int32_t for %d and flags go through BoolText for %s.
    auto line = [&text](const char* format, auto value) {
        text.Append(AnsiString::FormatNew(format, value));
    };
    line("RoutingMode = %s\n", ModeName(RoutingMode));
    line("AstarAggressiveness = %f\n", AstarAggressiveness);
    line("VehicleType = %s\n", VehicleName(VehicleType));
    line("VehicleGreenZoneType = %s\n", GreenZoneName(VehicleGreenZoneType));
    line("DistanceTimeWeighting = %d\n", static_cast<int32_t>(DistanceTimeWeighting));
    line("SpeedForLinkDistance = %d\n", static_cast<int32_t>(SpeedForLinkDistance));
    line("MaximumSpeed = %d\n", static_cast<int32_t>(m_speedTable.MaximumSpeed));
    for (int32_t c = 0; c < kNetworkClasses; ++c) {
        // The row holds capped speeds, not the raw table: with MaximumSpeed 80 the default row of
        // class 0 prints as 80,80,80,80,80,80,79,70.
        uint8_t row[kSpeedCategories];
        for (int32_t k = 0; k < kSpeedCategories; ++k) {
            row[k] = EffectiveSpeed(c, k);
        }
        text.Append(AnsiString::FormatNew("SpeedTableNetworkClass%d=", c));
        text.Append(JoinedList(row, kSpeedCategories, false));
        text.Append("\n");
    }
    // Both lists come from the members and not from the GetEffective methods, so they show the
    // stored values even while EnforceShortestRoute replaces them.
    text.Append("NetworkClassLevellingScope = ");
    text.Append(JoinedList(NetworkClassLevellingScope, kNetworkClasses, false));
    text.Append("\nNetworkClassMalus = ");
    text.Append(JoinedList(NetworkClassMalus, kNetworkClasses, false));
    text.Append("\n");
    line("FerryMalus = %d\n", static_cast<int32_t>(FerryMalus));
    line("PiggyBackMalus = %d\n", static_cast<int32_t>(PiggyBackMalus));
    line("TollSegmentsMalus = %d\n", static_cast<int32_t>(TollSegmentsMalus));
    line("ExtraTollSegmentsMalus = %d\n", static_cast<int32_t>(ExtraTollSegmentsMalus));
    line("VignetteSegmentsMalus = %d\n", static_cast<int32_t>(VignetteSegmentsMalus));
    line("ResidentialSegmentsMalus = %d\n", static_cast<int32_t>(ResidentialSegmentsMalus));
    line("BlockedInWinterSegmentsMalus = %d\n", static_cast<int32_t>(BlockedInWinterSegmentsMalus));
    line("BlockedTimeDependentSegmentsMalus = %d\n",
         static_cast<int32_t>(BlockedTimeDependentSegmentsMalus));
    line("BlockedForProjectSegmentsMalus = %d\n",
         static_cast<int32_t>(BlockedForProjectSegmentsMalus));
    line("FreeForDeliverySegmentsMalus = %d\n", static_cast<int32_t>(FreeForDeliverySegmentsMalus));
    line("FreeForEmergencySegmentsMalus = %d\n",
         static_cast<int32_t>(FreeForEmergencySegmentsMalus));
    line("FreeForProjectSegmentsMalus = %d\n", static_cast<int32_t>(FreeForProjectSegmentsMalus));
    line("RampSegmentsMalus = %d\n", static_cast<int32_t>(RampSegmentsMalus));
    line("ForbiddenGreenZoneSegmentsMalus = %d\n",
         static_cast<int32_t>(ForbiddenGreenZoneSegmentsMalus));
    line("StreetNameSegmentsMalus = %d\n", static_cast<int32_t>(StreetNameSegmentsMalus));
    line("UrbanSegmentsMalus = %d\n", static_cast<int32_t>(UrbanSegmentsMalus));
    line("AgainstOneWayMalus = %d\n", static_cast<int32_t>(AgainstOneWayMalus));
    line("MinimumUrbanNetworkClass = %d\n", static_cast<int32_t>(MinimumUrbanNetworkClass));
    line("IgnoreFreeForAuthorizedVehiclesBannedTurns = %s\n",
         BoolText(IgnoreFreeForAuthorizedVehiclesBannedTurns));
    line("IgnoreFreeForEmergencyBannedTurns = %s\n", BoolText(IgnoreFreeForEmergencyBannedTurns));
    line("IgnoreFreeForProjectBannedTurns = %s\n", BoolText(IgnoreFreeForProjectBannedTurns));
    line("FreeForAuthorizedVehiclesBannedTurnsCost = %d\n",
         FreeForAuthorizedVehiclesBannedTurnsCost);
    line("FreeForEmergencyBannedTurnsCost = %d\n", FreeForEmergencyBannedTurnsCost);
    line("FreeForProjectBannedTurnsCost = %d\n", FreeForProjectBannedTurnsCost);
    line("StreetNameSegmentsCost = %d\n", StreetNameSegmentsCost);
    line("UTurnCost = %d\n", UTurnCost);
    line("BlockedSegmentsMalus = %d\n", static_cast<int32_t>(BlockedSegmentsMalus));
    line("ConsiderBannedTurns = %s\n", BoolText(ConsiderBannedTurns));
    line("EnableDynamicWithFreeFlowSpeed = %s\n", BoolText(EnableDynamicWithFreeFlowSpeed));
    line("OnlyCostDistTimeForCH = %s\n", BoolText(OnlyCostDistTimeForCH));
    line("IsolatedAreaSize = %d\n", IsolatedAreaSize);
    text.Append("\n");
    // Country lists end in a comma, unlike the lists above; an empty one leaves nothing after the
    // equals sign.
    text.Append("AllowedCountries = ");
    text.Append(JoinedList(AllowedCountries.data(), AllowedCountries.size(), true));
    text.Append("\nForbiddenCountries = ");
    text.Append(JoinedList(ForbiddenCountries.data(), ForbiddenCountries.size(), true));
    text.Append("\n");
    // The rectangle is printed in Custom mode only, in the order left, bottom, right, top, which
    // differs from the member order of RouterRectangle.
    if (RectangleRestrictionMode == rectanglemode::Custom) {
        text.Append(AnsiString::FormatNew("m_rectangle = (%d,%d,%d,%d)\n", m_rectangle.left,
                                          m_rectangle.bottom, m_rectangle.right, m_rectangle.top));
    }
    line("m_RectangleExtension = %d\n", m_RectangleExtension);
    line("m_nStartTime = %d\n", m_nStartTime);
    line("m_bIsDestTime = %s\n", BoolText(m_bIsDestTime));
    line("m_bEnableDynamic = %s\n", BoolText(m_bEnableDynamic));
    line("m_calculateDynamicTravelTime = %s\n", BoolText(m_calculateDynamicTravelTime));
    line("m_calculateDynamicTravelTimeStepCount = %ul\n", m_calculateDynamicTravelTimeStepCount);
    line("m_calculateDynamicTravelTimeStepSize = %ul\n", m_calculateDynamicTravelTimeStepSize);
    line("m_bEnableRoadEditor = %s\n", BoolText(m_bEnableRoadEditor));
    line("m_enableAdditionalBlockingCost = %s\n", BoolText(m_enableAdditionalBlockingCost));
    line("m_additionalBlockingCost = %d\n", m_additionalBlockingCost);
    return text;
}

// The member initialisers in the class are the single source of the defaults, so a new option
// needs no change here.
void CIsochroneRoutingParam::Reset() {
    *this = CIsochroneRoutingParam();
}

// Null keeps the current mode; any other value is stored without a range check.
void CIsochroneRoutingParam::SetPolyCalcMode(const int32_t* mode) {
    if (mode != nullptr) {
        PolyCalcMode = *mode;
    }
}

} // namespace rtg
