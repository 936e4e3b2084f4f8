/*
 * Gives the route-wide options their starting values and turns the stored alternative settings
 * into the index range to calculate next. Both clock functions read the system time and share one
 * conversion to an OLE date; Reset uses the local one to stamp the start time. GetAlternativeRange
 * works only on fields set beforehand and changes none of them.
 */
#include "routing/options/GeneralOptions.h"

#include "routing/base/RtgException.h"

#include <algorithm>
#include <ctime>

namespace rtg {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// Days from the OLE date origin (1899-12-30) to the Unix epoch.
constexpr double kUnixEpochAsOleDate = 25569.0;
// The most alternative routes a route has.
constexpr int32_t kLastAlternative = 4;

// The offset counts seconds east of UTC and is added before the division into days. 1970-01-02
// 00:00 UTC with an offset of 3600 gives 90000 s, so 25569 + 1.041667 = 25570.041667, which is
// 01:00 local time.
double OleDateOf(const timespec& now, long offsetSeconds) noexcept {
    const double seconds = static_cast<double>(now.tv_sec) + static_cast<double>(offsetSeconds) +
                           static_cast<double>(now.tv_nsec) / 1e9;
    return kUnixEpochAsOleDate + seconds / kSecondsPerDay;
}

} // namespace

double OleDateNowUtc() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return OleDateOf(now, 0);
}

double OleDateNowLocal() noexcept {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    // Without a broken-down local time there is no offset to apply, so the UTC time stands in.
    if (localtime_r(&now.tv_sec, &local) == nullptr) {
        return OleDateOf(now, 0);
    }
    // tm_gmtoff already contains the daylight saving time in force at that moment.
    return OleDateOf(now, local.tm_gmtoff);
}

// The constructor runs this after the member initialisers, so a default changed only in the header
// is overwritten here.
void GeneralOptions::Reset() {
    Lkw = false;
    Lkw28t = false;
    GefGut = false;
    H2OGef = false;
    Fahrweg = false;
    MaxLinkRad = 65;
    UTurnMalus = 5000;
    IncludeTIUpToXMeter = 200000;
    OptimizeSequenceMode = 0;
    AltRouteToContinue = 0;
    DynamicLinkRadius = 1000;
    IgnoreLinkFlags = false;
    EvaluationFlag = 1;
    AddCountryInfo = false;
    WithoutVignette = false;
    UseTrafficInformation = false;
    DetailedTrafficInformation = false;
    AmountRoutesToCalcImmediately = 1;
    RouteIsSimple = false;
    StartDateTime = OleDateNowLocal();
    IsTimeStartTime = true;
    UsePause = false;
    PauseTime = 0;
    DriveTime = 0;
    StayTime = 0;
    BufferResetsPrescribed = true;
    UseRespite = false;
    RespiteTime = 0;
    RespiteDriveTime = 0;
    UseMetricSystem = true;
    MapVersionMajor = 0;
    MapVersionMinor = 0;
    QuickInfoText = ExtBSTR(u"@1, @2");
    LowDetailNet = false;
    UseTollCostExtension = false;
    UseEmissionCalculation = false;
    ForceShortestTimeFactorTreshold = 20;
    SpeedForLinkDistance = 36;
    VehicleLEZClass = 1;
    BlockedCountries.clear();
    BlockedCountriesPL = false;
    AllowAutomaticConfiguration = true;
    LanguageId = 0;
    AStarAggressiveness = 1.3;
    TravelIntervalCount = 1;
    TravelInterval = 0;
    EnableTravelTimeCalculation = false;
    StartTravelIntervalAtMidnight = false;
    TIShortJamFactor = 50;
    TILongJamFactor = 100;
    TIBlockingFactor = 2501;
    BreakCalculator.Revoke();
    // Together with AltRouteToContinue 0 and one route at once, this makes GetAlternativeRange
    // answer 0 to 0.
    MaxAltRoutes = 0;
}

void GeneralOptions::GetAlternativeRange(int32_t& first, int32_t& last) const {
    const int32_t next = AltRouteToContinue;
    const int32_t largest = MaxAltRoutes;
    // Equality passes. Starting at 3 with three routes at once and a largest of 4 gives 3 to
    // min(5, 4) = 4. Starting at 5 throws the first text, starting at 3 with a largest of 2 the
    // second.
    if (next > largest) {
        throw RtgException(E_FAIL, ExtBSTR(next > kLastAlternative
                                               ? u"The maximum of alternative routes is reached."
                                               : u"There are no corresponding Options."));
    }
    // Both outputs are written after the check, so a throw leaves the caller's variables as they
    // were.
    first = next;
    last = std::min(next + AmountRoutesToCalcImmediately - 1, largest);
}

} // namespace rtg
