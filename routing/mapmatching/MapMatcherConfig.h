#pragma once
// The parameter set of the GPS map matcher: trace switches and paths, vehicle and network
// options, the thresholds of movement detection, the candidate limits, the weights of the
// local and route ratings, and the support points of the three rating functions and of the
// network-class table. Copies are deep; a copy onto itself does nothing. Dump describes the
// set as text, one line per member. A value type; one thread at a time per object.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct MMPoint {
    double x = 0.0;
    double y = 0.0;
};

class MapMatcherConfig {
public:
    MapMatcherConfig() = default;
    MapMatcherConfig(const MapMatcherConfig& other) { CopyFrom(other); }
    MapMatcherConfig& operator=(const MapMatcherConfig& other) {
        if (this != &other) {
            CopyFrom(other);
        }
        return *this;
    }
    ~MapMatcherConfig() = default;

    // Every member, one line each in the order of the trace format; the point arrays and the
    // network-class vectors print their values on one line, and an empty one prints nothing,
    // not even its line end.
    std::string Dump() const;

    std::string m_sNetpath;
    std::string m_sLoggingpath;
    bool m_bLogging = false;
    std::string m_sInputLoggingpath;
    bool m_bInputLogging = false;
    std::string m_sOutputLoggingpath;
    bool m_bOutputLogging = false;
    std::string m_sRawPositionsLoggingpath;
    bool m_bRawPositionsLogging = false;
    std::string m_sMapMatchedPositionsLoggingpath;
    bool m_bMapMatchedPositionsLogging = false;
    bool m_bNavteqSegmentLogging = false;
    std::string m_sNavteqSegmentLoggingpath;
    std::string m_sSpecialCasesPositionsLoggingpath;
    bool m_bSpecialCasesPositionsLogging = false;
    uint8_t m_nSpecialCasesCounter = 0;
    std::vector<uint8_t> m_pSpecialCases;
    int32_t m_eVehicleType = 0;
    bool m_bUseBlockingInfo = true;
    bool m_bUseBannedTurnInfo = true;
    bool m_bUTurnsAllowed = false;
    uint8_t m_nMinGPSQuality = 0;
    double m_fMaxStoppingVelocity = 0.0;
    int32_t m_eMovingDistanceSource = 0;
    bool m_bUsingOdometer = false;
    double m_fOdometerMaxStoppingVelocity = 0.0;
    double m_fOdometerMaxDistanceStraight = 0.0;
    uint16_t m_nMaxLinkingDistance = 0;
    double m_fMaxHeadingTolerance = 0.0;
    uint16_t m_nMaxNumOfCandidatesLocalRatingReduced = 0;
    double m_fMinLocalRating = 0.0;
    double m_fMaxQuotientLocalRating = 0.0;
    uint16_t m_nMinAdditionalMovingDistance = 0;
    uint16_t m_nMaxAdditionalMovingDistance = 0;
    uint8_t m_nRelNormAdditionalMovingDistance = 0;
    uint16_t m_nMaxAbsCrawlingDistance = 0;
    uint16_t m_nMaxNumOfCandidatesRouteRatingReduced = 0;
    double m_fMinRouteRating = 0.0;
    double m_fMaxQuotientRouteRating = 0.0;
    double m_fBonusBestRating = 0.0;
    uint8_t m_nMinPropability = 0;
    double m_fWeightLinkingDistance = 0.0;
    double m_fWeightHeadingTolerance = 0.0;
    double m_fWeightGPSQuality = 0.0;
    double m_fWeightLocalRating = 0.0;
    double m_fWeightDistanceDifference = 0.0;
    double m_fWeightNetworkClass = 0.0;
    double m_fWeightPlannedRoute = 0.0;
    double m_fWeightHistoryRating = 0.0;
    uint8_t m_nDistRateFuncObjPointCounter = 0;
    std::vector<MMPoint> m_pDistRateFuncObjPoints;
    uint8_t m_nAngleRateFuncObjPointCounter = 0;
    std::vector<MMPoint> m_pAngleRateFuncObjPoints;
    uint8_t m_nQualityRateFuncObjPointCounter = 0;
    std::vector<MMPoint> m_pQualityRateFuncObjPoints;
    uint8_t m_nNCRateFuncObjCounter = 0;
    std::vector<double> m_pNCRateV0Vector;
    std::vector<double> m_pNCRateMinorV0Vector;
    std::vector<double> m_pNCRateMajorV0Vector;
    bool m_bDoHistoryHandling = true;
    bool m_bDoAreaMatching = true;
    int32_t m_bAreaMatchingOnMatchedPoint = 1;
    int32_t m_nMaxNumberHistoryElements = 0;
    double m_fTunnelCorrectionIncreaseFactor = 0.0;
    double m_fTunnelCorrectionDecreaseFactor = 0.0;
    double m_fMinTurnDetectionAngle = 0.0;
    double m_fWeightTurnHeadingTolerance = 0.0;
    double m_fMinWanderingDetectionDistance = 0.0;
    double m_fWeightDistanceDifferenceWandering = 0.0;
    uint8_t m_nMaxLocalMatchingDelay = 0;

private:
    void CopyFrom(const MapMatcherConfig& other);
};

// The values the road-matching adapter sets before it initialises a matcher; the members it
// leaves keep their defaults.
MapMatcherConfig RoadMatchingConfig();

// A rating function over support points given in increasing x (a copy of the points).
class RateFunction {
public:
    RateFunction() = default;
    explicit RateFunction(std::vector<MMPoint> points) : m_points(std::move(points)) {}
    // Linear over the points: the first segment up to the second point (extrapolated below the
    // first), 0 above the last point or with fewer than two points.
    double RateDistance(double value) const;
    // As RateDistance; an unknown heading (-1) rates 0.
    double RateAngle(double value) const;
    // The segment from the highest point at or below the quality (the last segment
    // extrapolated above the last point); 0 below the first point or with fewer than two.
    double RateQuality(uint8_t quality) const;

private:
    std::vector<MMPoint> m_points;
};

// Per network class: the speed limit in km/h between the minor and the major rating.
class NetworkClassTable {
public:
    NetworkClassTable() = default;
    explicit NetworkClassTable(const MapMatcherConfig& config);
    // 0 for a negative speed, an empty table or a class at or past the table's count; else
    // the minor rating below the class's limit (speed in m/s times 3.6) and the major at or
    // above it.
    double Rate(uint8_t networkClass, double speed) const;
    bool IsEmpty() const { return m_entries.empty(); }

private:
    struct Entry {
        double limit = 0.0;
        double minor = 0.0;
        double major = 0.0;
    };
    std::vector<Entry> m_entries;
};
