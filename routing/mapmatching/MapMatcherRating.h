#pragma once
// The ratings of the map matcher: the local rating of a link section (distance, heading, GPS
// quality), the route rating of a chain of crawled links (local rating, agreement of route
// and moved distance, network class, probability of the previous candidate), the reductions
// of candidate lists and the probability step. Holds the rating functions built from the
// configuration and borrows the configuration (which must outlive it). Trace lines go to the
// given text when one is set. One thread.

#include "routing/mapmatching/MapMatchLinker.h"
#include "routing/mapmatching/MapMatchRouter.h"
#include "routing/mapmatching/MapMatcherConfig.h"
#include "routing/mapmatching/MapMatcherTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mapmatch {

// The state of movement detection that the ratings read.
struct MovementFlags {
    bool turn = false;
    bool wandering = false;
    bool standstill = false;
};

// One link of a crawled chain with its sections near the position and its routes.
struct GroupLink {
    EdgeRating edge; // key, node keys, class, form of way, flag and length filled
    std::vector<LinkSection> sections;
    std::vector<CrawlingPath> routes;
};

// The inputs of a route rating besides the chain.
struct RouteContext {
    double heading = 0.0;
    double speed = 0.0;
    double quality = 0.0; // the quality rating q
    CrawlWindow window;
    double movD = 0.0; // the moved distance the window was made from
    int32_t time = 0;
    double positionX = 0.0;
    double positionY = 0.0;
    double stepDistance = 0.0;
    double odometerSum = 0.0;
    const std::vector<Candidate>* current = nullptr; // the previous position's candidates
};

class CandidateRating {
public:
    explicit CandidateRating(const MapMatcherConfig& config);

    // Rebuilds the rating functions and the network-class table from the configuration.
    void Rebuild();
    void SetTrace(std::string* trace) { m_pTrace = trace; }
    void SetFlags(const MovementFlags& flags) { m_flags = flags; }

    double RateQuality(int8_t quality) const {
        return m_quality.RateQuality(static_cast<uint8_t>(quality));
    }
    double RateDistance(double metres) const { return m_distance.RateDistance(metres); }
    double RateAngle(double degrees) const { return m_angle.RateAngle(degrees); }
    double RateNetworkClass(uint8_t networkClass, double speed) const {
        return m_networkClasses.Rate(networkClass, speed);
    }

    // The local rating of a distance (m), an angle difference (-1 for an unknown heading) and
    // a quality rating; linkFlag 1 rates the angle with the turn weight.
    double LocalRating(double distance, double angle, double quality, uint8_t linkFlag) const;

    // The best section of each link as a candidate (the local candidate search).
    void SearchCandidates(const std::vector<GeoLinkSegment>& links, double heading, double quality,
                          std::vector<Candidate>& candidates) const;

    // Sorts ascending by local rating and keeps, from the best down, those above the minimum
    // and within the quotient, at most the count. The best is the last of the result.
    std::vector<Candidate> ReduceLocal(std::vector<Candidate> candidates) const;

    // The distance-difference rating of a route distance in the window: 0 outside the window
    // or when the window's end does not lie beyond MovD (the plain formula would rate above 1
    // or divide by zero there), else 1 - |DistCourse - MovD| / (MaxCrD - MovD), which is
    // negative where DistCourse lies further below MovD than the window's end lies above it.
    static double DistanceDifferenceRating(int32_t distCourse, const CrawlWindow& window,
                                           double movD);

    // The weighted route rating; a negative partial rating leaves its term out, and the
    // distance-difference term is left out entirely when withDistance is false.
    double RouteRating(double local, bool withDistance, double distance, double networkClass,
                       double history) const;

    // Rates one chain; 0 with `made` telling whether it gave a candidate, or
    // mmerr::NetworkClass for a best link of a class above 7.
    int32_t RateGroup(const std::vector<GroupLink>& group, const RouteContext& context,
                      Candidate& candidate, bool& made) const;

    // The local filter, the route reduction and the tunnel correction of global matching.
    std::vector<Candidate> ReduceGlobal(std::vector<Candidate> candidates, bool tunnel) const;

    // Sorts by rating, sets every probability and normalised probability, and copies the best
    // candidate (the first whose rounded probability reaches the minimum and exceeds the best
    // so far) into best; without one best's probability is -1.
    void Probability(std::vector<Candidate>& candidates, Candidate& best, bool global) const;

private:
    void Trace(const std::string& text) const {
        if (m_pTrace != nullptr) {
            *m_pTrace += text;
        }
    }

    const MapMatcherConfig& m_config; // borrowed
    RateFunction m_distance;
    RateFunction m_angle;
    RateFunction m_quality;
    NetworkClassTable m_networkClasses;
    MovementFlags m_flags;
    std::string* m_pTrace = nullptr; // borrowed
};

// The six node bytes of a link for the traces: "(x,y,n)->(x,y,n)".
std::string NodeBytes(const UniqueGeoID& from, const UniqueGeoID& to);

} // namespace mapmatch
