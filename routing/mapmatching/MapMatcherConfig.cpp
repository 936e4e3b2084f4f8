/*
 * Copies, prints and presets the matcher's settings and evaluates the rating curves they describe.
 * RoadMatchingConfig fills a config for road matching, CopyFrom transfers one setting by setting,
 * and Dump writes settings as text lines. RateFunction interpolates between curve points with
 * Linear, while NetworkClassTable turns three parallel vectors of a config into one entry per
 * network class. Arrays and their counters are separate members that have to be set together,
 * because CopyFrom drops an array whose counter is 0 and NetworkClassTable refuses a counter
 * larger than its vectors.
 */
#include "routing/mapmatching/MapMatcherConfig.h"

#include "routing/mapmatching/TextFormat.h"

namespace {

template <typename T>
void CopyArray(std::vector<T>& target, const std::vector<T>& source, uint8_t count) {
    // The counter merely switches the copy on or off. When it is not 0 the whole source is taken,
    // so a counter of 2 with three elements still copies three.
    if (count != 0 && !source.empty()) {
        target = source;
    } else {
        target.clear();
    }
}

// "name = " and the values, each "%3.3f," but the last "%3.3f\n"; no values, no line end.
template <typename T, typename Value>
void AddValues(std::string& text, const char* name, const std::vector<T>& values, Value value) {
    text += name;
    for (size_t i = 0; i < values.size(); ++i) {
        // The value function picks what is printed: a point's x, its y, or the number itself.
        // Three decimals are kept, so 0.0004 appears as 0.000.
        AppendFormat(text, i + 1 < values.size() ? "%3.3f," : "%3.3f\n", value(values[i]));
    }
}

double Linear(const MMPoint& a, const MMPoint& b, double v) {
    const double dx = b.x - a.x;
    // Two points with the same x have no slope; the first one's y is returned instead of dividing
    // by zero.
    if (dx == 0.0) {
        return a.y;
    }
    return (b.x * a.y - a.x * b.y) / dx + v * (b.y - a.y) / dx;
}

} // namespace

// Reads the arrays into locals before it writes any member. An allocation that fails there leaves
// this config as it was, and copying a config onto itself does not clear a source before it is
// read.
void MapMatcherConfig::CopyFrom(const MapMatcherConfig& other) {
    // Members first, then the arrays under their copy rule (count and array both present).
    std::vector<uint8_t> special;
    std::vector<MMPoint> dist;
    std::vector<MMPoint> angle;
    std::vector<MMPoint> quality;
    std::vector<double> v0;
    std::vector<double> minor;
    std::vector<double> major;
    CopyArray(special, other.m_pSpecialCases, other.m_nSpecialCasesCounter);
    CopyArray(dist, other.m_pDistRateFuncObjPoints, other.m_nDistRateFuncObjPointCounter);
    CopyArray(angle, other.m_pAngleRateFuncObjPoints, other.m_nAngleRateFuncObjPointCounter);
    CopyArray(quality, other.m_pQualityRateFuncObjPoints, other.m_nQualityRateFuncObjPointCounter);
    // The three network class vectors share one counter, so they are kept or dropped by the same
    // count, though each one must also be non-empty itself.
    CopyArray(v0, other.m_pNCRateV0Vector, other.m_nNCRateFuncObjCounter);
    CopyArray(minor, other.m_pNCRateMinorV0Vector, other.m_nNCRateFuncObjCounter);
    CopyArray(major, other.m_pNCRateMajorV0Vector, other.m_nNCRateFuncObjCounter);

    // Settings are assigned one by one, so a new member has to be added here by hand; without that
    // the target silently keeps its old value.
    m_sNetpath = other.m_sNetpath;
    m_sLoggingpath = other.m_sLoggingpath;
    m_bLogging = other.m_bLogging;
    m_sInputLoggingpath = other.m_sInputLoggingpath;
    m_bInputLogging = other.m_bInputLogging;
    m_sOutputLoggingpath = other.m_sOutputLoggingpath;
    m_bOutputLogging = other.m_bOutputLogging;
    m_sRawPositionsLoggingpath = other.m_sRawPositionsLoggingpath;
    m_bRawPositionsLogging = other.m_bRawPositionsLogging;
    m_sMapMatchedPositionsLoggingpath = other.m_sMapMatchedPositionsLoggingpath;
    m_bMapMatchedPositionsLogging = other.m_bMapMatchedPositionsLogging;
    m_bNavteqSegmentLogging = other.m_bNavteqSegmentLogging;
    m_sNavteqSegmentLoggingpath = other.m_sNavteqSegmentLoggingpath;
    m_sSpecialCasesPositionsLoggingpath = other.m_sSpecialCasesPositionsLoggingpath;
    m_bSpecialCasesPositionsLogging = other.m_bSpecialCasesPositionsLogging;
    m_nSpecialCasesCounter = other.m_nSpecialCasesCounter;
    m_eVehicleType = other.m_eVehicleType;
    m_bUseBlockingInfo = other.m_bUseBlockingInfo;
    m_bUseBannedTurnInfo = other.m_bUseBannedTurnInfo;
    m_bUTurnsAllowed = other.m_bUTurnsAllowed;
    m_nMinGPSQuality = other.m_nMinGPSQuality;
    m_fMaxStoppingVelocity = other.m_fMaxStoppingVelocity;
    m_eMovingDistanceSource = other.m_eMovingDistanceSource;
    m_bUsingOdometer = other.m_bUsingOdometer;
    m_fOdometerMaxStoppingVelocity = other.m_fOdometerMaxStoppingVelocity;
    m_fOdometerMaxDistanceStraight = other.m_fOdometerMaxDistanceStraight;
    m_nMaxLinkingDistance = other.m_nMaxLinkingDistance;
    m_fMaxHeadingTolerance = other.m_fMaxHeadingTolerance;
    m_nMaxNumOfCandidatesLocalRatingReduced = other.m_nMaxNumOfCandidatesLocalRatingReduced;
    m_fMinLocalRating = other.m_fMinLocalRating;
    m_fMaxQuotientLocalRating = other.m_fMaxQuotientLocalRating;
    m_nMinAdditionalMovingDistance = other.m_nMinAdditionalMovingDistance;
    m_nMaxAdditionalMovingDistance = other.m_nMaxAdditionalMovingDistance;
    m_nRelNormAdditionalMovingDistance = other.m_nRelNormAdditionalMovingDistance;
    m_nMaxAbsCrawlingDistance = other.m_nMaxAbsCrawlingDistance;
    m_nMaxNumOfCandidatesRouteRatingReduced = other.m_nMaxNumOfCandidatesRouteRatingReduced;
    m_fMinRouteRating = other.m_fMinRouteRating;
    m_fMaxQuotientRouteRating = other.m_fMaxQuotientRouteRating;
    m_fBonusBestRating = other.m_fBonusBestRating;
    m_nMinPropability = other.m_nMinPropability;
    m_fWeightLinkingDistance = other.m_fWeightLinkingDistance;
    m_fWeightHeadingTolerance = other.m_fWeightHeadingTolerance;
    m_fWeightGPSQuality = other.m_fWeightGPSQuality;
    m_fWeightLocalRating = other.m_fWeightLocalRating;
    m_fWeightDistanceDifference = other.m_fWeightDistanceDifference;
    m_fWeightNetworkClass = other.m_fWeightNetworkClass;
    m_fWeightPlannedRoute = other.m_fWeightPlannedRoute;
    m_fWeightHistoryRating = other.m_fWeightHistoryRating;
    // Counters are taken over as they are, even when the array behind them came out empty. Code
    // that uses an array must therefore go by its size, as RateFunction does, or compare both, as
    // NetworkClassTable does.
    m_nDistRateFuncObjPointCounter = other.m_nDistRateFuncObjPointCounter;
    m_nAngleRateFuncObjPointCounter = other.m_nAngleRateFuncObjPointCounter;
    m_nQualityRateFuncObjPointCounter = other.m_nQualityRateFuncObjPointCounter;
    m_nNCRateFuncObjCounter = other.m_nNCRateFuncObjCounter;
    m_bDoHistoryHandling = other.m_bDoHistoryHandling;
    m_bDoAreaMatching = other.m_bDoAreaMatching;
    m_bAreaMatchingOnMatchedPoint = other.m_bAreaMatchingOnMatchedPoint;
    m_nMaxNumberHistoryElements = other.m_nMaxNumberHistoryElements;
    m_fTunnelCorrectionIncreaseFactor = other.m_fTunnelCorrectionIncreaseFactor;
    m_fTunnelCorrectionDecreaseFactor = other.m_fTunnelCorrectionDecreaseFactor;
    m_fMinTurnDetectionAngle = other.m_fMinTurnDetectionAngle;
    m_fWeightTurnHeadingTolerance = other.m_fWeightTurnHeadingTolerance;
    m_fMinWanderingDetectionDistance = other.m_fMinWanderingDetectionDistance;
    m_fWeightDistanceDifferenceWandering = other.m_fWeightDistanceDifferenceWandering;
    m_nMaxLocalMatchingDelay = other.m_nMaxLocalMatchingDelay;

    // Moving the vectors allocates nothing, so this last step cannot fail for lack of memory.
    m_pSpecialCases = std::move(special);
    m_pDistRateFuncObjPoints = std::move(dist);
    m_pAngleRateFuncObjPoints = std::move(angle);
    m_pQualityRateFuncObjPoints = std::move(quality);
    m_pNCRateV0Vector = std::move(v0);
    m_pNCRateMinorV0Vector = std::move(minor);
    m_pNCRateMajorV0Vector = std::move(major);
}

// Builds the text in a fixed order, one setting per line apart from empty arrays. It is meant for
// reading and not for restoring a config: the special cases that CopyFrom transfers, for one, are
// not written.
std::string MapMatcherConfig::Dump() const {
    std::string text;
    const auto x = [](const MMPoint& p) { return p.x; };
    const auto y = [](const MMPoint& p) { return p.y; };
    const auto same = [](double v) { return v; };
    AppendFormat(text, "m_sNetpath = %s\n", m_sNetpath.c_str());
    // The braces widen the value to the int that %d expects and would reject a type that does not
    // fit at compile time.
    AppendFormat(text, "m_bLogging = %d\n", int{m_bLogging});
    AppendFormat(text, "m_sLoggingpath = %s\n", m_sLoggingpath.c_str());
    AppendFormat(text, "m_bInputLogging = %d\n", int{m_bInputLogging});
    AppendFormat(text, "m_sInputLoggingpath = %s\n", m_sInputLoggingpath.c_str());
    AppendFormat(text, "m_bOutputLogging = %d\n", int{m_bOutputLogging});
    AppendFormat(text, "m_sRawPositionsLoggingpath = %s\n", m_sRawPositionsLoggingpath.c_str());
    AppendFormat(text, "m_bRawPositionsLogging = %d\n", int{m_bRawPositionsLogging});
    AppendFormat(text, "m_sMapMatchedPositionsLoggingpath = %s\n",
                 m_sMapMatchedPositionsLoggingpath.c_str());
    AppendFormat(text, "m_bMapMatchedPositionsLogging = %d\n", int{m_bMapMatchedPositionsLogging});
    AppendFormat(text, "m_sNavteqSegmentLoggingpath = %s\n", m_sNavteqSegmentLoggingpath.c_str());
    AppendFormat(text, "m_bNavteqSegmentLogging = %d\n", int{m_bNavteqSegmentLogging});
    AppendFormat(text, "m_sSpecialCasesPositionsLoggingpath = %s\n",
                 m_sSpecialCasesPositionsLoggingpath.c_str());
    AppendFormat(text, "m_bSpecialCasesPositionsLogging = %d\n",
                 int{m_bSpecialCasesPositionsLogging});
    AppendFormat(text, "m_eVehicleType = %d\n", m_eVehicleType);
    AppendFormat(text, "m_bUseBlockingInfo = %d\n", int{m_bUseBlockingInfo});
    AppendFormat(text, "m_bUseBannedTurnInfo = %d\n", int{m_bUseBannedTurnInfo});
    AppendFormat(text, "m_bUTurnsAllowed = %d\n", int{m_bUTurnsAllowed});
    AppendFormat(text, "m_nDistRateFuncObjPointCounter = %d\n",
                 int{m_nDistRateFuncObjPointCounter});
    AppendFormat(text, "m_nAngleRateFuncObjPointCounter = %d\n",
                 int{m_nAngleRateFuncObjPointCounter});
    AppendFormat(text, "m_nQualityRateFuncObjPointCounter = %d\n",
                 int{m_nQualityRateFuncObjPointCounter});
    // Each curve takes two lines, first every x, then every y. The preset distance curve prints
    // 0.000,10.000,50.000 and then 1.000,0.900,0.000.
    AddValues(text, "m_pDistRateFuncObjPoints.x = ", m_pDistRateFuncObjPoints, x);
    AddValues(text, "m_pDistRateFuncObjPoints.y = ", m_pDistRateFuncObjPoints, y);
    AddValues(text, "m_pAngleRateFuncObjPoints.x = ", m_pAngleRateFuncObjPoints, x);
    AddValues(text, "m_pAngleRateFuncObjPoints.y = ", m_pAngleRateFuncObjPoints, y);
    AddValues(text, "m_pQualityRateFuncObjPoints.x = ", m_pQualityRateFuncObjPoints, x);
    AddValues(text, "m_pQualityRateFuncObjPoints.y = ", m_pQualityRateFuncObjPoints, y);
    AppendFormat(text, "m_nNCRateFuncObjCounter = %d\n", int{m_nNCRateFuncObjCounter});
    // When one of these vectors is empty the next name follows on the same line, which matters to
    // anything that splits the text at line ends.
    AddValues(text, "m_pNCRateV0Vector = ", m_pNCRateV0Vector, same);
    AddValues(text, "m_pNCRateMinorV0Vector = ", m_pNCRateMinorV0Vector, same);
    AddValues(text, "m_pNCRateMajorV0Vector = ", m_pNCRateMajorV0Vector, same);
    AppendFormat(text, "m_fTunnelCorrectionIncreaseFactor = %3.3f\n",
                 m_fTunnelCorrectionIncreaseFactor);
    AppendFormat(text, "m_fTunnelCorrectionDecreaseFactor = %3.3f\n",
                 m_fTunnelCorrectionDecreaseFactor);
    AppendFormat(text, "m_nMinGPSQuality = %d\n", int{m_nMinGPSQuality});
    AppendFormat(text, "m_fMaxStoppingVelocity = %3.3f\n", m_fMaxStoppingVelocity);
    AppendFormat(text, "m_eMovingDistanceSource = %d\n", m_eMovingDistanceSource);
    AppendFormat(text, "m_bUsingOdometer = %d\n", int{m_bUsingOdometer});
    AppendFormat(text, "m_fOdometerMaxStoppingVelocity = %3.3f\n", m_fOdometerMaxStoppingVelocity);
    AppendFormat(text, "m_fOdometerMaxDistanceStraight = %3.3f\n", m_fOdometerMaxDistanceStraight);
    AppendFormat(text, "m_nMaxLinkingDistance = %d\n", int{m_nMaxLinkingDistance});
    AppendFormat(text, "m_fMaxHeadingTolerance = %3.3f\n", m_fMaxHeadingTolerance);
    AppendFormat(text, "m_nMaxNumOfCandidatesLocalRatingReduced = %d\n",
                 int{m_nMaxNumOfCandidatesLocalRatingReduced});
    AppendFormat(text, "m_fMinLocalRating = %3.3f\n", m_fMinLocalRating);
    AppendFormat(text, "m_fMaxQuotientLocalRating = %3.3f\n", m_fMaxQuotientLocalRating);
    AppendFormat(text, "m_nMinAdditionalMovingDistance = %d\n",
                 int{m_nMinAdditionalMovingDistance});
    AppendFormat(text, "m_nMaxAdditionalMovingDistance = %d\n",
                 int{m_nMaxAdditionalMovingDistance});
    AppendFormat(text, "m_nRelNormAdditionalMovingDistance = %d\n",
                 int{m_nRelNormAdditionalMovingDistance});
    AppendFormat(text, "m_nMaxAbsCrawlingDistance = %d\n", int{m_nMaxAbsCrawlingDistance});
    AppendFormat(text, "m_nMaxNumOfCandidatesRouteRatingReduced = %d\n",
                 int{m_nMaxNumOfCandidatesRouteRatingReduced});
    AppendFormat(text, "m_fMinRouteRating = %3.3f\n", m_fMinRouteRating);
    AppendFormat(text, "m_fMaxQuotientRouteRating = %3.3f\n", m_fMaxQuotientRouteRating);
    AppendFormat(text, "m_fBonusBestRating = %3.3f\n", m_fBonusBestRating);
    AppendFormat(text, "m_nMinPropability = %d\n", int{m_nMinPropability});
    AppendFormat(text, "m_fMinTurnDetectionAngle = %3.3f\n", m_fMinTurnDetectionAngle);
    AppendFormat(text, "m_fMinWanderingDetectionDistance = %3.3f\n",
                 m_fMinWanderingDetectionDistance);
    AppendFormat(text, "m_nMaxLocalMatchingDelay = %d\n", int{m_nMaxLocalMatchingDelay});
    AppendFormat(text, "m_bDoAreaMatching = %d\n", int{m_bDoAreaMatching});
    AppendFormat(text, "m_fWeightLinkingDistance = %3.3f\n", m_fWeightLinkingDistance);
    AppendFormat(text, "m_fWeightHeadingTolerance = %3.3f\n", m_fWeightHeadingTolerance);
    AppendFormat(text, "m_fWeightGPSQuality = %3.3f\n", m_fWeightGPSQuality);
    AppendFormat(text, "m_fWeightLocalRating = %3.3f\n", m_fWeightLocalRating);
    AppendFormat(text, "m_fWeightDistanceDifference = %3.3f\n", m_fWeightDistanceDifference);
    AppendFormat(text, "m_fWeightDistanceDifferenceWandering = %3.3f\n",
                 m_fWeightDistanceDifferenceWandering);
    AppendFormat(text, "m_fWeightNetworkClass = %3.3f\n", m_fWeightNetworkClass);
    AppendFormat(text, "m_fWeightPlannedRoute = %3.3f\n", m_fWeightPlannedRoute);
    AppendFormat(text, "m_fWeightHistoryRating = %3.3f\n", m_fWeightHistoryRating);
    AppendFormat(text, "m_fWeightTurnHeadingTolerance = %3.3f\n", m_fWeightTurnHeadingTolerance);
    AppendFormat(text, "m_bDoHistoryHandling = %d\n", int{m_bDoHistoryHandling});
    AppendFormat(text, "m_nMaxNumberHistoryElements = %d\n", m_nMaxNumberHistoryElements);
    return text;
}

MapMatcherConfig RoadMatchingConfig() {
    // Begins with the defaults of MapMatcherConfig; whatever is not assigned below, such as the
    // vehicle type or the network class vectors, keeps them.
    MapMatcherConfig config;
    // The counter must be changed along with the points, and the points must ascend in x for the
    // segment search in RateDistance. The curve falls gently to 0.9 at 10, then steeply to 0 at
    // 50, so a value of 40 still rates 0.225.
    config.m_nDistRateFuncObjPointCounter = 3;
    config.m_pDistRateFuncObjPoints = {{0, 1.0}, {10, 0.9}, {50, 0}};
    config.m_nAngleRateFuncObjPointCounter = 3;
    // This curve reaches 0 at 60, the same value as the heading tolerance set below. An angle of
    // 35 rates 0.45.
    config.m_pAngleRateFuncObjPoints = {{0, 1.0}, {10, 0.9}, {60, 0}};
    config.m_nQualityRateFuncObjPointCounter = 2;
    // A straight line from 0 to 100 that hands the quality through unchanged: 40 gives 40.
    config.m_pQualityRateFuncObjPoints = {{0, 0}, {100, 100}};
    config.m_bDoAreaMatching = false;
    config.m_fMaxHeadingTolerance = 60.0;
    config.m_bInputLogging = false;
    config.m_bOutputLogging = false;
    config.m_bRawPositionsLogging = false;
    config.m_bMapMatchedPositionsLogging = false;
    config.m_fMaxStoppingVelocity = 1.8;
    config.m_fMinLocalRating = 0.6;
    config.m_fMaxQuotientLocalRating = 1.3;
    config.m_nMaxNumOfCandidatesLocalRatingReduced = 10;
    config.m_nMaxLinkingDistance = 40;
    // In ComputeWindow these three give a margin of half the moved distance, held between 40 and
    // 100: the lower limit rules below 80 metres moved, the upper one above 200.
    config.m_nMinAdditionalMovingDistance = 40;
    config.m_nMaxAdditionalMovingDistance = 100;
    config.m_nRelNormAdditionalMovingDistance = 50;
    // With the margin at 100, the cap takes effect once movD exceeds 1900; the window is then 0 to
    // 2000.
    config.m_nMaxAbsCrawlingDistance = 2000;
    config.m_nMaxNumOfCandidatesRouteRatingReduced = 10;
    config.m_fMinRouteRating = 0.5;
    config.m_fMaxQuotientRouteRating = 1.7;
    config.m_nMinPropability = 100;
    config.m_bUTurnsAllowed = true;
    config.m_fMinTurnDetectionAngle = 12.5;
    config.m_fMinWanderingDetectionDistance = 10.0;
    config.m_nMaxLocalMatchingDelay = 3;
    config.m_nMaxNumberHistoryElements = 900;
    // The weights for linking distance, heading and GPS quality add up to 1 (0.45 + 0.55 + 0.0),
    // as do those for local rating, distance difference and history (0.65 + 0.1 + 0.25). Keep the
    // sums in mind when changing a single one.
    config.m_fWeightLinkingDistance = 0.45;
    config.m_fWeightHeadingTolerance = 0.55;
    config.m_fWeightGPSQuality = 0.0;
    config.m_fWeightLocalRating = 0.65;
    config.m_fWeightDistanceDifference = 0.1;
    config.m_fWeightDistanceDifferenceWandering = 0.01;
    config.m_fWeightHistoryRating = 0.25;
    config.m_fWeightTurnHeadingTolerance = 0.25;
    config.m_fTunnelCorrectionIncreaseFactor = 1.0;
    config.m_fTunnelCorrectionDecreaseFactor = 1.0;
    return config;
}

// Interpolates on the segment that holds the value. Past the last point the rating is 0, as it is
// with fewer than two points, where no segment exists. A value below the first point is carried on
// along the first segment.
double RateFunction::RateDistance(double value) const {
    const size_t n = m_points.size();
    if (n < 2 || value > m_points[n - 1].x) {
        return 0.0;
    }
    size_t i = 0;
    // Stopping at i + 2 < n keeps i + 1 a valid index. A value exactly on a point stays in the
    // segment before it: with x at 0, 10 and 50, a value of 10 uses the first segment and 30 the
    // second.
    while (i + 2 < n && value > m_points[i + 1].x) {
        ++i;
    }
    return Linear(m_points[i], m_points[i + 1], value);
}

double RateFunction::RateAngle(double value) const {
    // The value -1 is rated 0 before the curve is asked. On the preset angle curve it would
    // otherwise run past the first point and give 1.01, more than a perfect match.
    return value == -1.0 ? 0.0 : RateDistance(value);
}

// Unlike RateDistance it does not drop to 0 behind the last point but carries on along the last
// segment: with points (0, 0) and (100, 100) a quality of 120 gives 120. A quality below the first
// point gives 0.
double RateFunction::RateQuality(uint8_t quality) const {
    const size_t n = m_points.size();
    const double value = quality;
    if (n < 2) {
        return 0.0;
    }
    // Searches from the last segment down to the first. Testing before decrementing lets the
    // unsigned index reach 0 without wrapping, and the size check above keeps n - 1 from being 0.
    for (size_t i = n - 1; i-- > 0;) {
        if (m_points[i].x <= value) {
            return Linear(m_points[i], m_points[i + 1], value);
        }
    }
    return 0.0;
}

NetworkClassTable::NetworkClassTable(const MapMatcherConfig& config) {
    const size_t count = config.m_nNCRateFuncObjCounter;
    // Checked before any element is read. If one vector is shorter than the counter the table
    // stays empty, and Rate then answers 0 for every class; elements beyond the counter are
    // ignored.
    if (config.m_pNCRateV0Vector.size() < count || config.m_pNCRateMinorV0Vector.size() < count ||
        config.m_pNCRateMajorV0Vector.size() < count) {
        return;
    }
    for (size_t i = 0; i < count; ++i) {
        // The position in the vectors is the network class, so entries must not be skipped or
        // reordered.
        m_entries.push_back({config.m_pNCRateV0Vector[i], config.m_pNCRateMinorV0Vector[i],
                             config.m_pNCRateMajorV0Vector[i]});
    }
}

double NetworkClassTable::Rate(uint8_t networkClass, double speed) const {
    // A negative speed and a class without an entry both rate 0, so the lookup below stays within
    // the table.
    if (speed < 0.0 || networkClass >= m_entries.size()) {
        return 0.0;
    }
    const Entry& entry = m_entries[networkClass];
    // The factor 3.6 turns metres per second into km/h, the unit of the limit. With a limit of 50,
    // a speed of 13 (46.8 km/h) takes the minor rate and 14 (50.4 km/h) the major one; a speed
    // exactly at the limit takes the major one too.
    return speed * 3.6 < entry.limit ? entry.minor : entry.major;
}
