/*
 * Turns the router's settings into named text items and back. Items is the one list for both
 * directions: it hands an ItemIo each name with a parameter field, or with a pair of lambdas where
 * the text needs its own form. Those lambdas lead to the Write and Read helpers above it, for
 * lists of eight values, country codes, speed rows and start times. Bad input is treated by kind:
 * a country list that fails keeps the old one, while a start time out of range becomes 0.
 */
#include "routing/engine/params/RouterSection.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <ctime>

namespace rtg::params {

namespace {

// Entries with true are further spellings of a number that already has its main name, so "CH" and
// "CONTRACTIONHIERARCHIES" both give 6.
const std::vector<EnumName> kRoutingModes = {
    {"UNI", 0},
    {"BI", 1},
    {"ASTAR", 2},
    {"BISTAR", 3},
    {"KSTAR", 4},
    {"KBISTAR", 5},
    {"CONTRACTIONHIERARCHIES", 6},
    {"UNIDACS", 0, true},
    {"BIDACS", 1, true},
    {"ASTERN", 2, true},
    {"A*", 2, true},
    {"BISTERN", 3, true},
    {"BI*", 3, true},
    {"KSTERN", 4, true},
    {"K*", 4, true},
    {"KBISTERN", 5, true},
    {"KBI*", 5, true},
    {"CH", 6, true},
};

// The numbers are not consecutive: NONE is 15, and a field holding 0 matches no name here.
const std::vector<EnumName> kGreenZoneTypes = {
    {"GREEN", 1}, {"YELLOW", 2}, {"RED", 3}, {"NONE", 15}};

const std::vector<EnumName> kRectangleModes = {{"NONE", 0}, {"CUSTOM", 1}, {"AUTO", 2}};

// An index past the end gives an empty text, so callers can ask for a field by position without
// checking how many the split returned.
std::string FieldAt(const std::vector<std::string>& fields, size_t i) {
    return i < fields.size() ? fields[i] : std::string();
}

int32_t IntOr(const std::string& text, int32_t defaultValue) {
    return AnsiString(text.c_str()).ToInt(defaultValue);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    // Dropping empty fields makes a run of blanks count as one separator, so the clock stays word
    // 1 however many blanks follow the date.
    for (const std::string& field : SplitAll(text, ' ')) {
        if (!field.empty()) {
            words.push_back(field);
        }
    }
    return words;
}

// Leading blanks, then decimal digits up to 65535 and nothing else.
bool ParseCountry(const std::string& text, uint16_t& code) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    // Nothing but blanks is not a number. As on the other false returns, code keeps its old value.
    if (i == text.size()) {
        return false;
    }
    uint32_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
        // Testing after every digit also prevents overflow: value is at most 65535 before the
        // multiplication, so it can reach 655359 at the most.
        if (value > 0xFFFF) {
            return false;
        }
    }
    code = static_cast<uint16_t>(value);
    return true;
}

} // namespace

const std::vector<EnumName>& VehicleTypeNames() {
    // A function-local static is built on the first call, so other files can use these names even
    // while their own statics are being initialised.
    static const std::vector<EnumName> names = {
        {"PKW", 0},       {"LKW", 1},         {"PEDESTRIAN", 2},   {"BIKE", 3},
        {"CAR", 0, true}, {"TRUCK", 1, true}, {"BICYCLE", 3, true}};
    return names;
}

const std::vector<EnumName>& GreenZoneNames() {
    // Refers to a file-level vector, which exists only after this file's statics are built, so do
    // not call it from another file's static initialiser.
    return kGreenZoneTypes;
}

std::string WriteEight(const int16_t* values) {
    // Eight values of up to six characters ("-32768"), seven commas and the terminator take 56
    // bytes at most.
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%i,%i,%i,%i,%i,%i,%i,%i", values[0], values[1], values[2],
                  values[3], values[4], values[5], values[6], values[7]);
    return buffer;
}

void ReadEight(const std::string& text, int16_t* values, bool clamp) {
    const std::vector<std::string> fields = SplitAll(text, ',');
    // All eight values are set whatever the text holds: a short text overwrites the remaining old
    // values, and fields past the eighth are ignored.
    for (size_t i = 0; i < 8; ++i) {
        const std::string field = FieldAt(fields, i);
        values[i] = clamp ? TextToMalus(field) : static_cast<int16_t>(TextToInt(field));
    }
}

std::string WriteCountries(const std::vector<uint16_t>& codes) {
    return JoinNumbers(codes, false);
}

void ReadCountries(const std::string& text, std::vector<uint16_t>& codes) {
    std::string trimmed = text;
    // ParseCountry accepts nothing after the digits, so a line break left at the end would fail
    // the last field and with it the whole list.
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) {
        trimmed.pop_back();
    }
    // Codes are collected apart and moved over only after the last field has passed: "49,x,43"
    // returns at "x" with codes unchanged. "49, 43" is accepted, since blanks may lead a number.
    std::vector<uint16_t> read;
    for (const std::string& field : SplitAll(trimmed, ',')) {
        uint16_t code = 0;
        if (!ParseCountry(field, code)) {
            return;
        }
        read.push_back(code);
    }
    codes = std::move(read);
}

std::string WriteStartTime(int32_t seconds) {
    // Seconds below 0 skip the conversion and all give this one fixed text.
    if (seconds < 0) {
        return "1970-01-02 00:00:00";
    }
    const time_t moment = seconds;
    std::tm local{};
    // localtime_r fills the caller's own tm, where localtime would use a static one shared between
    // callers.
    localtime_r(&moment, &local);
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec);
    return buffer;
}

int32_t ReadStartTime(const std::string& text) {
    const std::vector<std::string> date = SplitAll(text, '-');
    // The defaults 120 for the month and 310 for the day lie outside the ranges tested below, so
    // falling back to either returns 0. The default year 1910 lies inside and passes.
    const int32_t year = IntOr(FieldAt(date, 0), 1910);
    const int32_t month = IntOr(FieldAt(date, 1), 120);
    // Splitting at '-' leaves the clock attached to the day: "2024-05-17 08:30:00" has "17
    // 08:30:00" as its third field, whose first word is the day.
    const int32_t day = IntOr(FieldAt(Words(FieldAt(date, 2)), 0), 310);
    if (year <= 1900 || year >= 2038 || month <= 0 || month >= 13 || day <= 0 || day >= 32) {
        return 0;
    }
    // The added ":" gives SplitAll a non-empty text even when no clock follows the date.
    const std::vector<std::string> clock = SplitAll(FieldAt(Words(text), 1) + ":", ':');
    const int32_t hour = IntOr(FieldAt(clock, 0), 12);
    const int32_t minute = IntOr(FieldAt(clock, 1), 0);
    const int32_t second = IntOr(FieldAt(clock, 2), 0);
    if (hour < 0 || hour >= 25 || minute < 0 || minute >= 60 || second < 0 || second >= 60) {
        return 0;
    }
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // With -1 mktime works out itself whether daylight saving applies on that date. The 0 left by
    // the braces would claim standard time and could move summer times by an hour.
    local.tm_isdst = -1;
    // mktime also carries over what the range tests let through: hour 24 becomes midnight of the
    // next day, and 30 February 2023 becomes 2 March.
    const time_t moment = std::mktime(&local);
    // The size is tested before the cast to 32 bits: 1901-01-01 is about -2177452800 seconds,
    // below INT32_MIN, and gives 0. A result of -1 is mktime's sign of failure.
    if (moment == static_cast<time_t>(-1) || moment < INT32_MIN || moment > INT32_MAX) {
        return 0;
    }
    return static_cast<int32_t>(moment);
}

std::string RouterSection::WriteSpeedRow(int32_t networkClass) const {
    const SpeedTable& table = m_parameter.m_speedTable;
    const uint8_t maximum = table.MaximumSpeed;
    // A maximum of 0 rules out the pair form at once, and the loop does not run.
    bool linear = maximum != 0;
    // The whole table is tested, not just the requested row, so its rows all come out in the same
    // form: changing one speed can switch every row to eight numbers.
    for (int32_t row = 0; row < kNetworkClasses && linear; ++row) {
        const int32_t first = std::min<int32_t>(table.Speeds[row][0], maximum);
        const int32_t last = std::min<int32_t>(table.Speeds[row][7], maximum);
        for (int32_t i = 0; i < kSpeedCategories; ++i) {
            // Each speed must equal the rounded point on the line between the ends: for 10 and 80,
            // i = 1 gives (60 + 80 + 3) / 7 = 20. Because the ends are first limited to the
            // maximum, a row with an end above it fails here and is written in full.
            if (table.Speeds[row][i] != (first * (7 - i) + last * i + 3) / 7) {
                linear = false;
                break;
            }
        }
    }
    const uint8_t* speeds = table.Speeds[networkClass];
    char buffer[128];
    if (linear) {
        std::snprintf(buffer, sizeof buffer, "%i,%i", std::min(speeds[0], maximum),
                      std::min(speeds[7], maximum));
    } else {
        std::snprintf(buffer, sizeof buffer, "%i,%i,%i,%i,%i,%i,%i,%i", speeds[0], speeds[1],
                      speeds[2], speeds[3], speeds[4], speeds[5], speeds[6], speeds[7]);
    }
    return buffer;
}

void RouterSection::ReadSpeedRow(int32_t networkClass, const std::string& text) {
    const std::vector<std::string> fields = SplitAll(text, ',');
    // An empty third field marks the pair form, so "10,80" is left to SetSpeedTableRow. From three
    // fields on, the values are stored directly.
    if (FieldAt(fields, 2).empty()) {
        m_parameter.SetSpeedTableRow(networkClass,
                                     static_cast<uint8_t>(TextToInt(FieldAt(fields, 0)) & 0xFF),
                                     static_cast<uint8_t>(TextToInt(FieldAt(fields, 1)) & 0xFF));
        return;
    }
    for (size_t i = 0; i < 8; ++i) {
        // Only the low eight bits are kept, so 300 is stored as 44.
        m_parameter.m_speedTable.Speeds[networkClass][i] =
            static_cast<uint8_t>(TextToInt(FieldAt(fields, i)) & 0xFF);
    }
}

void RouterSection::Items(ItemIo& io) {
    RouterParameter& p = m_parameter;
    io.Enum("RoutingMode", p.RoutingMode, kRoutingModes);
    io.Real("AstarAggressiveness", p.AstarAggressiveness);
    io.Enum("VehicleType", p.VehicleType, VehicleTypeNames());
    io.Enum("VehicleGreenZoneType", p.VehicleGreenZoneType, kGreenZoneTypes);
    io.Flag("EnforceShortestRoute", p.EnforceShortestRoute);
    io.Byte("DistanceTimeWeighting", p.DistanceTimeWeighting);
    // A last argument of true marks a second name for a field already listed under its main name.
    // Both work on the same member, so keep their call types alike.
    io.Byte("OptFactor", p.DistanceTimeWeighting, true);
    io.Byte("SpeedForLinkDistance", p.SpeedForLinkDistance);
    io.Byte("FlightSpeed", p.SpeedForLinkDistance, true);
    for (const char* key : {"MaximumSpeed", "VMax"}) {
        uint8_t& maximum = p.m_speedTable.MaximumSpeed;
        io.Custom(
            key, [&] { return std::to_string(maximum); },
            [&](const std::string& text) {
                const auto value = static_cast<uint8_t>(TextToInt(text) & 0xFF);
                // A 0 left by the mask is stored as 255, so "0" and "256" both give 255, and
                // reading never leaves the 0 that rules out the pair form in WriteSpeedRow.
                maximum = value == 0 ? 255 : value;
            },
            key[0] == 'V');
    }
    for (int32_t n = 0; n < kNetworkClasses; ++n) {
        // The lambdas hold n by reference, so io has to run them before Custom returns. The same
        // goes for key in the loops around this one.
        io.Custom(
            "SpeedTableNetworkClass" + std::to_string(n), [&] { return WriteSpeedRow(n); },
            [&](const std::string& text) { ReadSpeedRow(n, text); });
    }
    for (const char* key :
         {"NetworkClassLevellingScope", "NetworkClassLevelingScope", "CategoryScope"}) {
        // Both long spellings begin with N, so the first letter cannot tell the main name from the
        // second one and the full comparison is needed.
        io.Custom(
            key, [&] { return WriteEight(p.NetworkClassLevellingScope); },
            [&](const std::string& text) { ReadEight(text, p.NetworkClassLevellingScope, false); },
            key[0] == 'C' || std::string(key) == "NetworkClassLevelingScope");
    }
    for (const char* key : {"NetworkClassMalus", "CostFactorTable"}) {
        io.Custom(
            key, [&] { return WriteEight(p.NetworkClassMalus); },
            [&](const std::string& text) { ReadEight(text, p.NetworkClassMalus, true); },
            key[0] == 'C');
    }
    io.Malus("FerryMalus", p.FerryMalus);
    io.Malus("PiggyBackMalus", p.PiggyBackMalus);
    io.Malus("TollSegmentsMalus", p.TollSegmentsMalus);
    io.Malus("TollRoadMalus", p.TollSegmentsMalus, true);
    io.Malus("ExtraTollSegmentsMalus", p.ExtraTollSegmentsMalus);
    io.Malus("ExtraTollRoadMalus", p.ExtraTollSegmentsMalus, true);
    io.Malus("VignetteSegmentsMalus", p.VignetteSegmentsMalus);
    io.Malus("VignetteMalus", p.VignetteSegmentsMalus, true);
    io.Malus("ResidentialSegmentsMalus", p.ResidentialSegmentsMalus);
    io.Malus("ResidentsOnlyMalus", p.ResidentialSegmentsMalus, true);
    io.Malus("BlockedInWinterSegmentsMalus", p.BlockedInWinterSegmentsMalus);
    io.Malus("BlockedTimeDependentSegmentsMalus", p.BlockedTimeDependentSegmentsMalus);
    io.Malus("BlockedForProjectSegmentsMalus", p.BlockedForProjectSegmentsMalus);
    io.Malus("FreeForDeliverySegmentsMalus", p.FreeForDeliverySegmentsMalus);
    io.Malus("FreeForEmergencySegmentsMalus", p.FreeForEmergencySegmentsMalus);
    io.Malus("FreeForProjectSegmentsMalus", p.FreeForProjectSegmentsMalus);
    io.Malus("RampSegmentsMalus", p.RampSegmentsMalus);
    io.Malus("RampMalus", p.RampSegmentsMalus, true);
    io.Malus("ForbiddenGreenZoneSegmentsMalus", p.ForbiddenGreenZoneSegmentsMalus);
    io.Malus("ForbiddenGreenZonesMalus", p.ForbiddenGreenZoneSegmentsMalus, true);
    io.Malus("StreetNameSegmentsMalus", p.StreetNameSegmentsMalus);
    io.Malus("StreetNamesMalus", p.StreetNameSegmentsMalus, true);
    io.Malus("UrbanSegmentsMalus", p.UrbanSegmentsMalus);
    io.Malus("UrbanAreaMalus", p.UrbanSegmentsMalus, true);
    io.Byte("MinimumUrbanNetworkClass", p.MinimumUrbanNetworkClass);
    io.Flag("IgnoreFreeForAuthorizedVehiclesBannedTurns",
            p.IgnoreFreeForAuthorizedVehiclesBannedTurns);
    io.Flag("IgnoreFreeForEmergencyBannedTurns", p.IgnoreFreeForEmergencyBannedTurns);
    io.Flag("IgnoreFreeForProjectBannedTurns", p.IgnoreFreeForProjectBannedTurns);
    io.Int("FreeForAuthorizedVehiclesBannedTurnsCost", p.FreeForAuthorizedVehiclesBannedTurnsCost);
    io.Int("FreeForEmergencyBannedTurnsCost", p.FreeForEmergencyBannedTurnsCost);
    io.Int("FreeForProjectBannedTurnsCost", p.FreeForProjectBannedTurnsCost);
    io.Int("StreetNameSegmentsCost", p.StreetNameSegmentsCost);
    io.Int("StreetNamesAbsCost", p.StreetNameSegmentsCost, true);
    io.Int("UTurnCost", p.UTurnCost);
    // Goes through Int into the same field as UTurnCost, so despite its name it is not held to the
    // malus scale.
    io.Int("UTurnMalus", p.UTurnCost, true);
    io.Malus("BlockedSegmentsMalus", p.BlockedSegmentsMalus);
    // Takes a malus number, not a flag, although the name reads like a switch.
    io.Malus("UseBlockingInfo", p.BlockedSegmentsMalus, true);
    io.Malus("AgainstOneWayMalus", p.AgainstOneWayMalus);
    io.Flag("ConsiderBannedTurns", p.ConsiderBannedTurns);
    io.Flag("UseBannedTurnInfo", p.ConsiderBannedTurns, true);
    io.Flag("UseBannedTurns", p.ConsiderBannedTurns, true);
    io.Custom(
        "AllowedCountries", [&] { return WriteCountries(p.AllowedCountries); },
        [&](const std::string& text) { ReadCountries(text, p.AllowedCountries); });
    io.Custom(
        "ForbiddenCountries", [&] { return WriteCountries(p.ForbiddenCountries); },
        [&](const std::string& text) { ReadCountries(text, p.ForbiddenCountries); });
    io.Enum("RectangleRestrictionMode", p.RectangleRestrictionMode, kRectangleModes);
    io.Int("RectangleLeft", p.m_rectangle.left);
    io.Int("RectangleTop", p.m_rectangle.top);
    io.Int("RectangleRight", p.m_rectangle.right);
    io.Int("RectangleBottom", p.m_rectangle.bottom);
    io.Int("RectangleExtension", p.m_RectangleExtension);
    io.Flag("EnableDynamicRouting", p.m_bEnableDynamic);
    io.Flag("Dynamic", p.m_bEnableDynamic, true);
    io.Flag("EnableDynamicWithFreeFlowSpeed", p.EnableDynamicWithFreeFlowSpeed);
    io.Flag("CalculateDynamicTravelTime", p.m_calculateDynamicTravelTime);
    io.Flag("DynamicTravelTime", p.m_calculateDynamicTravelTime, true);
    io.Flag("EnableAdditionalSegmentRules", p.m_bEnableRoadEditor);
    io.Flag("RoadEditor", p.m_bEnableRoadEditor, true);
    io.Flag("EnableRoadEditor", p.m_bEnableRoadEditor, true);
    io.UInt("CalculateDynamicTravelTimeStepSize", p.m_calculateDynamicTravelTimeStepSize);
    io.UInt("DynamicTravelTimeStepSize", p.m_calculateDynamicTravelTimeStepSize, true);
    io.UInt("CalculateDynamicTravelTimeStepCount", p.m_calculateDynamicTravelTimeStepCount);
    io.UInt("DynamicTravelTimeStepCount", p.m_calculateDynamicTravelTimeStepCount, true);
    io.Flag("MatrixFillCostFields", m_matrixFillCostFields);
    // A rejected text does change the field here: the 0 from ReadStartTime is stored and looks the
    // same as a real time of 0 seconds.
    io.Custom(
        "StartTime", [&] { return WriteStartTime(p.m_nStartTime); },
        [&](const std::string& text) { p.m_nStartTime = ReadStartTime(text); });
    io.Flag("IsStartTimeAtDestination", p.m_bIsDestTime);
    io.Flag("OnlyCostDistTimeForCH", p.OnlyCostDistTimeForCH);
    io.Flag("EnableAdditionalBlockingCost", p.m_enableAdditionalBlockingCost);
    io.Int("AdditionalBlockingCost", p.m_additionalBlockingCost);
}

} // namespace rtg::params
