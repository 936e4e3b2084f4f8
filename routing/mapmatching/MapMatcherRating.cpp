/*
 * Scores possible road links for a GPS position as weighted averages of partial ratings, then
 * prunes the scored lists and turns what is left into probabilities. SearchCandidates and
 * ReduceLocal serve a position rated on its own; RateGroup and ReduceGlobal serve one reached over
 * crawled routes; both kinds of list can go through Probability. The normalised probability set
 * there comes back as the history term when RateGroup finds a route's start among the previous
 * candidates. Candidate lists are passed on in ascending order of edge.rating, best last. Rebuild
 * has to run before the first rating, since the constructor builds no curves.
 */
#include "routing/mapmatching/MapMatcherRating.h"

#include "routing/mapmatching/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace mapmatch {

namespace {

// The sort is stable, so equal ratings keep their incoming order and the tie rules further down
// give the same result on each run.
void SortByRating(std::vector<Candidate>& candidates) {
    std::stable_sort(
        candidates.begin(), candidates.end(),
        [](const Candidate& a, const Candidate& b) { return a.edge.rating < b.edge.rating; });
}

// From the best (last) down: above the minimum and within the quotient, at most `count`.
std::vector<Candidate> KeepBest(const std::vector<Candidate>& sorted, double minimum,
                                double quotient, size_t count) {
    // The input must be sorted ascending; the result comes out descending, which is why the
    // callers sort it again. With a best of 0.8 and a quotient of 2, a rating of 0.5 stays (1.6)
    // and one of 0.3 goes (2.67).
    std::vector<Candidate> kept;
    if (sorted.empty()) {
        return kept;
    }
    const double best = sorted.back().edge.rating;
    for (auto it = sorted.rbegin(); it != sorted.rend() && kept.size() < count; ++it) {
        const double rating = it->edge.rating;
        // The minimum is tested first, so with a minimum of zero or more the division never meets
        // a zero rating.
        if (rating > minimum && best / rating <= quotient) {
            kept.push_back(*it);
        }
    }
    return kept;
}

// The support points a function's count admits; a count beyond the array reads no further.
std::vector<MMPoint> CountedPoints(const std::vector<MMPoint>& points, uint8_t count) {
    // The count comes from the configuration separately from the array, so the smaller of the two
    // bounds the copy; a count of 5 with 3 points yields 3.
    const auto n = static_cast<std::ptrdiff_t>(std::min<size_t>(count, points.size()));
    return {points.begin(), points.begin() + n};
}

int TileNumberOf(const LinkKey& key) {
    return static_cast<int>(key.tile);
}

} // namespace

std::string NodeBytes(const UniqueGeoID& from, const UniqueGeoID& to) {
    return FormatText("(%d,%d,%d)->(%d,%d,%d)", from.offset.x, from.offset.y, from.offset.n,
                      to.offset.x, to.offset.y, to.offset.n);
}

// Only the reference is stored here, and the curves and the class table stay default-built until
// Rebuild.
CandidateRating::CandidateRating(const MapMatcherConfig& config) : m_config(config) {}

// Weights, limits and factors are read from the configuration at each call, so a change to them
// acts at once. Changed support points or class settings act only after this has run again.
void CandidateRating::Rebuild() {
    m_distance = RateFunction(
        CountedPoints(m_config.m_pDistRateFuncObjPoints, m_config.m_nDistRateFuncObjPointCounter));
    m_angle = RateFunction(CountedPoints(m_config.m_pAngleRateFuncObjPoints,
                                         m_config.m_nAngleRateFuncObjPointCounter));
    m_quality = RateFunction(CountedPoints(m_config.m_pQualityRateFuncObjPoints,
                                           m_config.m_nQualityRateFuncObjPointCounter));
    m_networkClasses = NetworkClassTable(m_config);
}

// Averages the partial ratings over the weights that took part, so a negative partial rating drops
// out instead of pulling the result down. Distance 0.9 at weight 2, angle 0.6 at weight 1 and
// quality -1 give (1.8 + 0.6) / 3 = 0.8. The quality arrives already rated, while distance and
// angle go through their curves here.
double CandidateRating::LocalRating(double distance, double angle, double quality,
                                    uint8_t linkFlag) const {
    const double rd = m_distance.RateDistance(distance);
    const double ra = m_angle.RateAngle(angle);
    double sum = 0.0;
    double weight = 0.0;
    if (rd >= 0.0) {
        sum += rd * m_config.m_fWeightLinkingDistance;
        weight += m_config.m_fWeightLinkingDistance;
    }
    if (ra >= 0.0) {
        // In a turn the turn weight replaces the normal one only if the normal weight is not zero,
        // so a heading weight of zero also holds while turning. A link flag of 1 selects the turn
        // weight in either case.
        const bool turnWeight =
            (m_flags.turn && m_config.m_fWeightHeadingTolerance != 0.0) || linkFlag == 1;
        const double angleWeight = turnWeight ? m_config.m_fWeightTurnHeadingTolerance
                                              : m_config.m_fWeightHeadingTolerance;
        sum += ra * angleWeight;
        if (angle != -1.0) {
            weight += angleWeight;
        }
    }
    if (quality >= 0.0) {
        sum += quality * m_config.m_fWeightGPSQuality;
        weight += m_config.m_fWeightGPSQuality;
    }
    // With no weight collected the rating is 0, which avoids a division by zero and makes the
    // section unusable for SearchCandidates.
    const double rating = weight > 0.0 ? sum / weight : 0.0;
    // Trace checks the pointer itself; the outer test saves formatting the text when no trace is
    // set.
    if (m_pTrace != nullptr) {
        Trace(FormatText("    AngleRating: %f ", ra));
        Trace(FormatText("DistanceRating: %f ", rd));
        Trace(FormatText("LocalRating: %f\n", rating));
    }
    return rating;
}

// Appends at most one candidate per link and leaves entries already in the list untouched. A link
// whose sections all exceed the heading tolerance or rate 0 gives none.
void CandidateRating::SearchCandidates(const std::vector<GeoLinkSegment>& links, double heading,
                                       double quality, std::vector<Candidate>& candidates) const {
    for (const GeoLinkSegment& link : links) {
        const NetLinkData& data = link.link.Data();
        const UniqueGeoID& from = link.link.FromKey();
        const UniqueGeoID& to = link.link.ToKey();
        if (m_pTrace != nullptr) {
            Trace(FormatText("\nTileID: %d, SegmentNodes: %s\n",
                             static_cast<int>(link.link.tile->tile), NodeBytes(from, to).c_str()));
        }
        double best = 0.0;
        const LinkSection* bestSection = nullptr;
        for (const LinkSection& section : link.sections) {
            const double direction =
                SectionDirection(section.start.x, section.start.y, section.end.x, section.end.y);
            // An unknown heading is carried on as -1, which passes a tolerance of zero or more, so
            // the sections are then not filtered by direction.
            const double angle = heading == -1.0 ? -1.0 : AngleDifference(direction, heading);
            if (m_pTrace != nullptr) {
                Trace(FormatText("\nSectionIdx: %d\n", section.index));
                Trace(FormatText("    Standstill: %d, SegmentDirection: %f, Heading: %f, "
                                 "AngleDifference: %f, DistanceToMatchPoint: %f\n",
                                 int{m_flags.standstill}, direction, heading, angle,
                                 section.distanceToPosition));
            }
            if (angle > m_config.m_fMaxHeadingTolerance) {
                continue;
            }
            // The flag is passed as 0 here, so the turn weight applies only through the turn
            // state; RateGroup passes the link's own flag.
            const double rating = LocalRating(section.distanceToPosition, angle, quality, 0);
            // The strict comparison keeps the first of equally rated sections and rejects a rating
            // of 0.
            if (rating > best) {
                best = rating;
                bestSection = &section;
            }
        }
        if (bestSection == nullptr) {
            continue;
        }
        Candidate candidate;
        candidate.edge.key = KeyOf(link.link);
        candidate.edge.from = from;
        candidate.edge.to = to;
        candidate.edge.networkClass = data.networkClass;
        candidate.edge.formOfWay = data.formOfWay;
        candidate.edge.linkFlag = data.linkFlag;
        candidate.edge.footX = bestSection->foot.x;
        candidate.edge.footY = bestSection->foot.y;
        candidate.edge.distanceAlong = bestSection->distanceAlong;
        candidate.edge.distanceToPosition = bestSection->distanceToPosition;
        candidate.edge.length = GeometricLength(link.link);
        // Both ratings are the same for a local candidate. In RateGroup they differ: edge.rating
        // then holds the route rating, and ReduceGlobal still filters by localRating.
        candidate.edge.rating = best;
        candidate.localRating = best;
        // The route starts as this single link.
        candidate.route.links.push_back(PathLinkOf(link.link));
        candidates.push_back(std::move(candidate));
    }
}

std::vector<Candidate> CandidateRating::ReduceLocal(std::vector<Candidate> candidates) const {
    SortByRating(candidates);
    std::vector<Candidate> reduced =
        KeepBest(candidates, m_config.m_fMinLocalRating, m_config.m_fMaxQuotientLocalRating,
                 m_config.m_nMaxNumOfCandidatesLocalRatingReduced);
    // KeepBest returns the best first, so this second sort restores the order in which the best is
    // last.
    SortByRating(reduced);
    if (!reduced.empty() && m_pTrace != nullptr) {
        const EdgeRating& best = reduced.back().edge;
        Trace(FormatText("\nBest LocalCandidate: %d, %s, Local Rating: %f\n\n",
                         TileNumberOf(best.key), NodeBytes(best.from, best.to).c_str(),
                         best.rating));
    }
    return reduced;
}

// With a window of 50 to 130 and MovD 100 the span is 30: a route of 115 rates 1 - 15/30 = 0.5,
// and one of 60 rates 1 - 40/30 = -0.33.
double CandidateRating::DistanceDifferenceRating(int32_t distCourse, const CrawlWindow& window,
                                                 double movD) {
    // Both window ends are inclusive. The 0 returned outside still counts with its weight in
    // RouteRating and lowers the average, unlike a negative value, which is left out.
    if (distCourse < window.minCrD || distCourse > window.maxCrD) {
        return 0.0;
    }
    const double span = window.maxCrD - movD;
    if (span <= 0.0) {
        return 0.0;
    }
    // At most 1; below 0 where MovD lies nearer the window's end than its start, and the route
    // rating then leaves the term out.
    return 1.0 - std::fabs(distCourse - movD) / span;
}

// Works as LocalRating does, averaging over the terms present. Local 0.8 at weight 2, class 0.5 at
// weight 1 and history 1.0 at weight 1, without the distance term, give (1.6 + 0.5 + 1.0) / 4 =
// 0.775.
double CandidateRating::RouteRating(double local, bool withDistance, double distance,
                                    double networkClass, double history) const {
    double sum = 0.0;
    double weight = 0.0;
    if (local >= 0.0) {
        sum += local * m_config.m_fWeightLocalRating;
        weight += m_config.m_fWeightLocalRating;
    }
    if (withDistance && distance >= 0.0) {
        const double w = m_flags.wandering ? m_config.m_fWeightDistanceDifferenceWandering
                                           : m_config.m_fWeightDistanceDifference;
        sum += distance * w;
        weight += w;
    }
    if (networkClass >= 0.0) {
        sum += networkClass * m_config.m_fWeightNetworkClass;
        weight += m_config.m_fWeightNetworkClass;
    }
    if (history >= 0.0) {
        sum += history * m_config.m_fWeightHistoryRating;
        weight += m_config.m_fWeightHistoryRating;
    }
    return weight > 0.0 ? sum / weight : 0.0;
}

// Works in three steps: find the best section over the whole group, choose among the routes of
// that section's link, then combine the local rating with the route terms. A group yields at most
// one candidate. The output candidate is written only when made becomes true, so callers must test
// made as well as the return value.
int32_t CandidateRating::RateGroup(const std::vector<GroupLink>& group, const RouteContext& context,
                                   Candidate& candidate, bool& made) const {
    made = false;
    double best = 0.0;
    const GroupLink* bestLink = nullptr;
    const LinkSection* bestSection = nullptr;
    for (const GroupLink& link : group) {
        if (m_pTrace != nullptr) {
            Trace(FormatText("TileID: %d, SegmentNodes: %s\n", TileNumberOf(link.edge.key),
                             NodeBytes(link.edge.from, link.edge.to).c_str()));
        }
        for (const LinkSection& section : link.sections) {
            const double direction =
                SectionDirection(section.start.x, section.start.y, section.end.x, section.end.y);
            const double angle =
                context.heading == -1.0 ? -1.0 : AngleDifference(direction, context.heading);
            if (m_pTrace != nullptr) {
                Trace(FormatText("\nSectionIdx: %d,\n", section.index));
                Trace(FormatText("    Standstill: %d, SegmentDirection: %f, Heading: %f, "
                                 "AngleDifference: %f, DistanceToMatchPoint: %f\n",
                                 int{m_flags.standstill}, direction, context.heading, angle,
                                 section.distanceToPosition));
            }
            // A section beyond the heading tolerance rates 0 but stays eligible, so the route
            // terms can still carry the chain. SearchCandidates skips such a section.
            double rating = 0.0;
            if (angle <= m_config.m_fMaxHeadingTolerance) {
                rating = LocalRating(section.distanceToPosition, angle, context.quality,
                                     link.edge.linkFlag);
            }
            // The first section is taken whatever its rating, so a group with any section has a
            // best one. Later sections win ties, the reverse of SearchCandidates.
            if (bestSection == nullptr || rating >= best) {
                best = rating;
                bestLink = &link;
                bestSection = &section;
            }
        }
    }
    if (bestLink == nullptr || bestLink->routes.empty()) {
        return 0;
    }
    // The route whose start candidate is the most probable (later routes win ties).
    const auto startOf = [&](const CrawlingPath& route) -> const Candidate* {
        if (context.current == nullptr || route.links.empty()) {
            return nullptr;
        }
        // The predecessor is the previous candidate lying on the route's first link, compared by
        // key; the first match is used.
        for (const Candidate& previous : *context.current) {
            if (previous.edge.key == route.links.front().key) {
                return &previous;
            }
        }
        return nullptr;
    };
    const CrawlingPath* route = nullptr;
    const Candidate* start = nullptr;
    double startProbability = -1.0;
    for (const CrawlingPath& path : bestLink->routes) {
        const Candidate* previous = startOf(path);
        // A route without a known predecessor competes with probability 0, so it loses to one
        // whose start has a positive probability.
        const double probability = previous != nullptr ? previous->edge.normProbability : 0.0;
        if (route == nullptr || probability >= startProbability) {
            route = &path;
            // The start must change together with the route, because the history rating and the
            // cumulative distance are both taken from it.
            start = previous;
            startProbability = probability;
        }
    }
    // The distance along the matched link is rounded to a whole number before the route's own
    // distance is added: 12.6 along plus 100 gives 113.
    const int32_t distCourse =
        static_cast<int32_t>(std::trunc(bestSection->distanceAlong + 0.5)) + route->realDistance;
    // The distance term takes part only when the route's two distances are equal.
    const bool withDistance = route->crawlDistance == route->realDistance;
    const double distanceRating =
        DistanceDifferenceRating(distCourse, context.window, context.movD);
    // An unknown predecessor gives a history of 0, not a negative value, so the term keeps its
    // weight and lowers the route rating.
    const double history = start != nullptr ? start->edge.normProbability : 0.0;
    if (m_pTrace != nullptr) {
        const PathLink& first = route->links.front();
        Trace(FormatText("    HistRating: %f, (Previous Edge: %d %s)\n", history,
                         TileNumberOf(first.key), NodeBytes(first.from, first.to).c_str()));
    }
    // Checked before the class table is read. The class is tested only for the winning link, so
    // another link of the group with a higher class raises no error.
    if (bestLink->edge.networkClass > 7) {
        return mmerr::NetworkClass;
    }
    const double networkClass = RateNetworkClass(bestLink->edge.networkClass, context.speed);
    const double rating = RouteRating(best, withDistance, distanceRating, networkClass, history);
    if (m_pTrace != nullptr) {
        Trace(FormatText("\n    DistanceDifferenceRating: %f (MovD %f, DistCourse %d, MinCrD %d, "
                         "MaxCrD %d), NCRating: %f, RouteRating: %f (LocalRating: %f)\n\n",
                         distanceRating, context.movD, distCourse, context.window.minCrD,
                         context.window.maxCrD, networkClass, rating, best));
    }
    if (rating <= 0.0) {
        return 0;
    }
    // The reset clears whatever the caller's object held from an earlier group before the fields
    // are filled.
    candidate = Candidate();
    candidate.edge = bestLink->edge;
    candidate.edge.footX = bestSection->foot.x;
    candidate.edge.footY = bestSection->foot.y;
    candidate.edge.distanceAlong = bestSection->distanceAlong;
    candidate.edge.distanceToPosition = bestSection->distanceToPosition;
    candidate.edge.rating = rating;
    // Marks the probability as not yet set; Probability fills it once the whole list is known.
    candidate.edge.probability = -1.0;
    candidate.localRating = best;
    candidate.route = *route;
    // Continues the running distance of the predecessor: 500 there and a route of 113 give 613.
    // Without a predecessor the count starts at this route's distance.
    candidate.cumulativeDistance = (start != nullptr ? start->cumulativeDistance : 0) + distCourse;
    candidate.stepDistance = context.stepDistance;
    candidate.odometerSum = context.odometerSum;
    candidate.time = context.time;
    candidate.positionX = context.positionX;
    candidate.positionY = context.positionY;
    candidate.historyRating = history;
    if (m_config.m_bSpecialCasesPositionsLogging) {
        candidate.special = std::fabs(1.0 - history) >= 0.01;
    }
    made = true;
    return 0;
}

std::vector<Candidate> CandidateRating::ReduceGlobal(std::vector<Candidate> candidates,
                                                     bool tunnel) const {
    // Local filter against the best local rating, in order.
    double highest = 0.0;
    // The maximum must be known before the filter loop, which moves candidates out of the list.
    for (const Candidate& candidate : candidates) {
        highest = std::max(highest, candidate.localRating);
    }
    std::vector<Candidate> filtered;
    for (Candidate& candidate : candidates) {
        if (candidate.localRating > m_config.m_fMinLocalRating &&
            highest / candidate.localRating <= m_config.m_fMaxQuotientLocalRating) {
            filtered.push_back(std::move(candidate));
        }
    }
    SortByRating(filtered);
    std::vector<Candidate> reduced =
        KeepBest(filtered, m_config.m_fMinRouteRating, m_config.m_fMaxQuotientRouteRating,
                 m_config.m_nMaxNumOfCandidatesRouteRatingReduced);
    // The correction runs after the reduction, so it can reorder the kept candidates but neither
    // removes one nor brings one back.
    for (Candidate& candidate : reduced) {
        if (candidate.edge.formOfWay != 8) {
            continue;
        }
        const double factor = tunnel ? m_config.m_fTunnelCorrectionIncreaseFactor
                                     : m_config.m_fTunnelCorrectionDecreaseFactor;
        candidate.edge.rating *= factor;
        if (m_pTrace != nullptr) {
            Trace(FormatText(tunnel ? "Tunnel Correction: Increase (%2.2f)->NewRating %2.2f\n"
                                    : "Tunnel Correction: Decrease (%2.2f)->NewRating %2.2f\n",
                             factor, candidate.edge.rating));
        }
    }
    // The factors may have changed the order: with a factor of 1.5 a rating of 0.6 becomes 0.9 and
    // passes one of 0.8.
    SortByRating(reduced);
    return reduced;
}

void CandidateRating::Probability(std::vector<Candidate>& candidates, Candidate& best,
                                  bool global) const {
    best = Candidate();
    best.edge.probability = -1.0;
    SortByRating(candidates);
    if (candidates.empty()) {
        if (m_pTrace != nullptr && !global) {
            Trace("No BestLocalPropabilityCandidate!!!\n");
        }
        return;
    }
    const double top = candidates.back().edge.rating;
    double sum = 0.0;
    std::vector<double> squares;
    for (const Candidate& candidate : candidates) {
        double rating = candidate.edge.rating;
        // Exact comparison works because top is a copy of one of these values. Candidates tied for
        // the top all receive the bonus, which raises only the share and not the stored rating.
        if (rating == top) {
            rating += m_config.m_fBonusBestRating;
        }
        squares.push_back(rating * rating);
        sum += rating * rating;
    }
    double highest = 0.0;
    // An index equal to the list size stands for no best candidate and is tested that way below.
    size_t bestIndex = candidates.size();
    double bestProbability = 0.0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double probability = sum > 0.0 ? squares[i] / sum * 100.0 : 0.0;
        candidates[i].edge.probability = probability;
        highest = std::max(highest, probability);
        // The minimum is compared with the rounded probability but the ranking uses the exact one.
        // The strict comparison lets the first of equal candidates win and never picks a
        // probability of 0.
        if (RoundProbability(probability) >= m_config.m_nMinPropability &&
            probability > bestProbability) {
            bestProbability = probability;
            bestIndex = i;
        }
    }
    for (Candidate& candidate : candidates) {
        // Scaled so that the most probable candidate gets 1, also when none reached the minimum.
        // RateGroup reads this value as the history rating of the next position.
        candidate.edge.normProbability = highest > 0.0 ? candidate.edge.probability / highest : 0.0;
        if (m_pTrace != nullptr) {
            Trace(FormatText("Candidate: %d, %s\n", TileNumberOf(candidate.edge.key),
                             NodeBytes(candidate.edge.from, candidate.edge.to).c_str()));
            Trace(FormatText("RouteRating: %f   ", candidate.edge.rating));
            Trace(FormatText("HistRating: %f   ", candidate.edge.normProbability));
            Trace(FormatText("GlobalPropability: %f\n\n", candidate.edge.probability));
        }
        // A global candidate is marked when its history lies at least 0.01 away from 1: 0.9 is
        // marked, 0.995 is not.
        if (global && m_config.m_bSpecialCasesPositionsLogging) {
            candidate.special = std::fabs(1.0 - candidate.historyRating) >= 0.01;
        }
    }
    // The copy is taken after the loop above so that it carries the normalised probability and the
    // special mark.
    if (bestIndex < candidates.size()) {
        best = candidates[bestIndex];
    }
    if (m_pTrace == nullptr) {
        return;
    }
    if (global) {
        if (bestIndex < candidates.size()) {
            Trace(FormatText("\nBest GlobalCandidate: %d, %s, Global Rating: %f\n\n",
                             TileNumberOf(best.edge.key),
                             NodeBytes(best.edge.from, best.edge.to).c_str(), best.edge.rating));
        } else {
            Trace("No BestGlobalPropabilityCandidate!!!\n");
        }
    } else if (bestIndex == candidates.size()) {
        Trace("No BestLocalPropabilityCandidate!!!\n");
    }
}

} // namespace mapmatch
