/*
 * Matches GPS fixes to links of the road network, one fix per MatchPosition call. MovementUpdate
 * turns the fix into a position, a moved distance and the standstill, turn and wandering flags;
 * GlobalMatching then crawls from the candidates of the last matched set, and LocalMatching
 * searches around the position where there is no such set or too many fixes have failed. With
 * history handling, sets are kept until the best candidate is probable enough, and ReleaseHistory
 * walks back along the routes to output them; otherwise each match gives its record at once. Init
 * has to come first, since it builds the network, linker and router.
 */
#include "routing/mapmatching/MapMatcherImpl.h"

#include "common/coord/GeoLib.h"
#include "kernel/network/GroundDistance.h"
#include "kernel/network/RtgMapData.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/mapmatching/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <new>

// Running out of memory is answered with a null pointer, which the caller has to test for; other
// exceptions pass through.
std::unique_ptr<MapMatcher> CreateMapMatcher() {
    try {
        return std::make_unique<mapmatch::MapMatcherImpl>();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Halves round away from zero, so 49.5 gives 50 and 49.4 gives 49. The threshold test and the
// reported probabilities share this rounding, so a record cannot show a value on the other side of
// the limit from the one tested.
int32_t RoundProbability(double value) {
    return static_cast<int32_t>(std::lround(value));
}

// A full history refuses the element and stays unchanged; nothing old is pushed out. With a
// capacity of 0 even the first element is refused, and MatchPosition then releases a set by itself
// as soon as it is probable enough.
int32_t History::Add(const HistoryElement& element) {
    if (static_cast<int64_t>(m_elements.size()) >= m_capacity) {
        return mmerr::HistoryFull;
    }
    m_elements.push_back(element);
    return 0;
}

namespace mapmatch {

namespace {

constexpr int32_t kCentimetres = 100;

void ToDegrees(double x, double y, double& longitude, double& latitude) {
    int32_t scale = 10;
    GeoLib::Convert(GeoLib::ckGRID, GeoLib::ckDEGREES, x, y, &longitude, &latitude, &scale,
                    nullptr);
}

// The position in Mercator metres; mmerr::NoMercatorPoint for one that has none (a latitude
// at or beyond a pole, a longitude beyond the date line, a coordinate that is not a number):
// such a point would lie outside every tile the network can number.
int32_t ToMercator(const MapMatcherInput& input, MercatorPoint& point) {
    // The comparisons are negated so that a NaN fails them: NaN < 90.0 is false, hence the point
    // is refused. Written as >= 90.0 the test would let it through.
    if (!(std::fabs(input.latitude) < 90.0) || !(std::fabs(input.longitude) <= 180.0)) {
        point = MercatorPoint();
        return mmerr::NoMercatorPoint;
    }
    const int32_t code = GeoLib::Convert(GeoLib::ckDEGREES, GeoLib::ckMERCATOR, input.longitude,
                                         input.latitude, &point.x, &point.y, nullptr, nullptr);
    if (code != 0) {
        return code;
    }
    return std::isfinite(point.x) && std::isfinite(point.y) ? 0 : mmerr::NoMercatorPoint;
}

// The first test keeps out the start value of -1 and a probability of 0, which a minimum of 0
// would otherwise accept. With a minimum of 50, 49.5 passes and 49.4 does not.
bool Reaches(const Candidate& best, uint8_t minimum) {
    return best.edge.probability > 0.0 && RoundProbability(best.edge.probability) >= minimum;
}

} // namespace

MapMatcherImpl::MapMatcherImpl() : m_rating(m_config), m_trace(m_config) {
    // A value of -1 means that no best candidate exists yet; MatchPosition outputs a standstill
    // record from m_best only when its probability is above 0.
    m_best.edge.probability = -1.0;
}

MapMatcherImpl::~MapMatcherImpl() {
    m_trace.Close();
}

// A null config selects the defaults. The linker, the router and the trace get the caller's set,
// while this class works on the copy that SetConfig adjusts; the two can therefore differ, which
// is why both are dumped to the trace.
int32_t MapMatcherImpl::Init(RtgMapData* mapData, const MapMatcherConfig* config) {
    // Static because m_pCallerConfig keeps the address after the call. For the same reason a
    // caller's own set has to live as long as that pointer is used.
    static const MapMatcherConfig kDefaults;
    const MapMatcherConfig& given = config != nullptr ? *config : kDefaults;
    m_pMapData = mapData;
    m_pCallerConfig = &given;
    RtgMapData::SetCurrent(mapData);
    m_network = std::make_unique<MapMatchNetwork>(mapData);
    m_linker = std::make_unique<MapMatchLinker>(*m_network, given);
    m_router = std::make_unique<MapMatchRouter>(*m_network, given);
    SetConfig(given);
    // Comes after SetConfig, so that the rating is rebuilt with m_config already holding the new
    // values.
    m_rating.Rebuild();
    m_current = HistoryElement();
    m_history.Clear();
    m_history.SetCapacity(m_config.m_nMaxNumberHistoryElements);
    m_trace.Open(given);
    if (m_trace.Logging()) {
        Trace(FormatText("m_cMMConfig %s\n", m_config.Dump().c_str()));
        Trace(FormatText("pMMConfig %s\n", given.Dump().c_str()));
    }
    m_nCounter = 0;
    m_nMoving = 0;
    m_bFirst = true;
    return 0;
}

// A weight of exactly 0 switches a criterion off, and its threshold must then not exclude anything
// either. A tolerance of 360 degrees lies above the largest folded angle difference of 180, and a
// minimum quality of 0 is the lowest the field can hold. Only the copy is changed.
int32_t MapMatcherImpl::SetConfig(const MapMatcherConfig& config) {
    m_config = config;
    if (m_config.m_fWeightHeadingTolerance == 0.0) {
        m_config.m_fMaxHeadingTolerance = 360.0;
    }
    if (m_config.m_fWeightGPSQuality == 0.0) {
        m_config.m_nMinGPSQuality = 0;
    }
    return 0;
}

// Puts the movement state back to before the first fix, while configuration, network, linker and
// router stay in place. As m_current is emptied, the next moving fix goes to local matching.
int32_t MapMatcherImpl::Reset() {
    m_position = {};
    m_previous = {};
    m_firstFailure = {};
    m_movedDistance = 0.0;
    m_movedSinceMatch = 0.0;
    m_bStandstill = true;
    m_bFirst = true;
    m_history.Clear();
    m_previousHeading = 0.0;
    m_nMoving = 0;
    m_bTurn = false;
    m_bWandering = false;
    m_odometer = MapMatcherOdometer();
    m_nFailed = 0;
    m_current = HistoryElement();
    return 0;
}

// Derives the moved distance and the flags for one fix and hands back its Mercator position. Only
// a moving fix of sufficient quality becomes the new m_position; a standstill leaves it, so the
// distance after a stop is measured from the last moving fix.
int32_t MapMatcherImpl::MovementUpdate(const MapMatcherInput& input, MercatorPoint& position) {
    const int32_t code = ToMercator(input, position);
    // With source 1 the distance is a sum of odometer increments, added before the checks below,
    // so a fix refused there is counted here too. While matches fail the sum runs on: increments
    // of 20 and then 30 give 50 at the second fix. MatchPosition decides at its end whether to
    // zero it.
    if (m_config.m_eMovingDistanceSource == 1) {
        m_movedDistance += input.odometerIncrement;
        if (m_nFailed > 0) {
            m_movedSinceMatch = m_movedDistance;
        }
    }
    if (code != 0) {
        // No point to move to: the position, the odometer's points and the first-fix flag stay
        // as the last good fix left them, so that the next one is measured from there.
        return code;
    }
    if (input.gpsQuality < static_cast<int32_t>(m_config.m_nMinGPSQuality)) {
        return mmerr::GpsQuality;
    }
    bool standstill = false;
    if (m_config.m_bUsingOdometer) {
        m_odometer.current = position;
        standstill = input.speed < m_config.m_fOdometerMaxStoppingVelocity;
    } else {
        // A negative speed counts as moving here, whereas the odometer branch takes it as
        // standstill under a limit of 0 or more. The limit itself is excluded, so with a limit of
        // 0 a speed of 0 is moving.
        standstill = input.speed >= 0.0 && input.speed < m_config.m_fMaxStoppingVelocity;
    }
    if (!standstill) {
        m_bStandstill = false;
        // The first fix has no earlier position; measuring from the zero-initialised one would
        // give a huge distance.
        if (!m_bFirst) {
            if (m_config.m_bUsingOdometer) {
                // Straight distances between the odometer's points, the step capped in the sum.
                m_odometer.stepDistance = GroundDistance(
                    m_odometer.previous.x, m_odometer.previous.y, position.x, position.y);
                const double cap = m_config.m_fOdometerMaxDistanceStraight;
                if (m_nFailed > 0) {
                    m_odometer.sinceFailure =
                        GroundDistance(m_odometer.firstFailure.x, m_odometer.firstFailure.y,
                                       position.x, position.y);
                    // The last contribution is replaced rather than added to, so a run of failed
                    // fixes enters the sum as one straight distance. A sum of 120 whose last
                    // contribution was 20 becomes 135 when the distance since the failure is 35.
                    // The cap is not applied on this path.
                    m_odometer.sum -= m_odometer.lastContribution;
                    m_odometer.sum += m_odometer.sinceFailure;
                    m_odometer.lastContribution = m_odometer.sinceFailure;
                    if (m_config.m_eMovingDistanceSource == 0) {
                        m_movedSinceMatch = m_odometer.sinceFailure;
                    }
                } else {
                    m_odometer.capped = m_odometer.stepDistance > cap;
                    m_odometer.lastContribution = m_odometer.capped ? cap : m_odometer.stepDistance;
                    m_odometer.sum += m_odometer.lastContribution;
                }
                if (m_config.m_eMovingDistanceSource == 0) {
                    m_movedDistance = m_odometer.stepDistance;
                }
            } else if (m_config.m_eMovingDistanceSource == 0) {
                if (m_nFailed > 0) {
                    m_movedSinceMatch =
                        GroundDistance(m_firstFailure.x, m_firstFailure.y, position.x, position.y);
                }
                // An assignment, not a sum: with source 0 this is the straight distance from the
                // last moving fix, while m_movedSinceMatch spans the whole run of failures.
                m_movedDistance =
                    GroundDistance(m_position.x, m_position.y, position.x, position.y);
            }
        }
        if (m_config.m_bUsingOdometer) {
            m_odometer.previous = m_odometer.current;
            m_odometer.current = position;
        }
        // The former position is kept because MatchPosition learns only later whether this fix
        // fails. If fix B fails after fix A, m_firstFailure becomes A, and at fix C the distance
        // since the match is measured from A to C.
        m_previous = m_position;
        m_position = position;
        m_bFirst = false;
    } else {
        m_bStandstill = true;
    }
    // Both flags are cleared first because TurnDetection sets at most one of them for a fix and
    // neither at standstill.
    m_bTurn = false;
    m_bWandering = false;
    TurnDetection(input);
    return code;
}

// The first moving fix after a standstill has no heading to compare with, so it is tested for
// wandering by its distance; later fixes are tested for a turn against the heading of the fix
// before. Standstill resets the count, which starts this sequence again.
void MapMatcherImpl::TurnDetection(const MapMatcherInput& input) {
    if (m_bStandstill) {
        m_nMoving = 0;
        return;
    }
    ++m_nMoving;
    if (m_nMoving == 1) {
        m_previousHeading = input.heading;
        m_bWandering = m_movedDistance >= m_config.m_fMinWanderingDetectionDistance;
    } else {
        // Folded like the angle difference of a section, so crossing north is no turn.
        double change = std::fabs(input.heading - m_previousHeading);
        // From heading 350 to 10 the plain difference is 340, which folds to 20.
        if (change > 180.0) {
            change = 360.0 - change;
        }
        m_bTurn = change >= m_config.m_fMinTurnDetectionAngle;
        m_previousHeading = input.heading;
    }
}

// Rates the links around the position without looking at earlier fixes. An error from the linker
// leaves the set empty, and a search without result also answers NoCandidate, so the caller can go
// by set.candidates. The position is expected in the units of MercatorToBriskUnits, not in
// Mercator metres.
int32_t MapMatcherImpl::LocalMatching(const MapMatcherInput& input, double x, double y,
                                      Candidate& best, HistoryElement& set) {
    std::vector<GeoLinkSegment> links;
    const int32_t code =
        m_linker->LinkArea({x, y, static_cast<double>(m_config.m_nMaxLinkingDistance)}, links);
    if (code != 0) {
        return code;
    }
    const double quality = m_rating.RateQuality(input.gpsQuality);
    std::vector<Candidate> all;
    m_rating.SearchCandidates(links, input.heading, quality, all);
    for (Candidate& candidate : all) {
        candidate.time = input.time;
        candidate.positionX = x;
        candidate.positionY = y;
        if (m_config.m_bUsingOdometer) {
            candidate.stepDistance =
                m_nFailed > 0 ? m_odometer.sinceFailure : m_odometer.stepDistance;
            candidate.odometerSum = m_odometer.sum;
        }
    }
    // The reduction comes before the probabilities, so these are worked out over the remaining
    // candidates only.
    std::vector<Candidate> reduced = m_rating.ReduceLocal(std::move(all));
    m_rating.Probability(reduced, best, false);
    set.candidates = std::move(reduced);
    set.local = true;
    set.time = input.time;
    return set.candidates.empty() ? mmerr::NoCandidate : 0;
}

// Crawls the network from the candidates of the last matched set within a window around the moved
// distance, groups the links reached and rates each group into at most one candidate. An error
// returns before the set is filled, so the caller sees an empty set and counts a failure.
int32_t MapMatcherImpl::GlobalMatching(const MapMatcherInput& input, double x, double y,
                                       Candidate& best, HistoryElement& set) {
    CrawlingRequest request;
    for (const Candidate& candidate : m_current.candidates) {
        MapMatchPosition start;
        start.key = candidate.edge.key;
        start.x = candidate.edge.footX;
        start.y = candidate.edge.footY;
        // The crawl takes whole offsets, so a distance along the link of 12.6 starts at 13.
        start.offset = static_cast<int32_t>(std::lround(candidate.edge.distanceAlong));
        start.cumulativeDistance = candidate.cumulativeDistance;
        request.starts.push_back(start);
    }
    // After failed fixes the starts still belong to the last match, so the distance has to span
    // everything since then and not just the last step.
    const double movD = m_nFailed > 0 ? m_movedSinceMatch : m_movedDistance;
    request.x = x;
    request.y = y;
    request.window = ComputeWindow(movD, m_config);
    request.maxLinkingDistance = m_config.m_nMaxLinkingDistance;
    CrawlingResponse response;
    int32_t code = m_router->Crawl(request, response);
    if (code != 0) {
        return code;
    }
    const std::vector<CandidateGroup> groups = BuildGroups(response);
    const double quality = m_rating.RateQuality(input.gpsQuality);
    RouteContext context;
    context.heading = input.heading;
    context.speed = input.speed;
    context.quality = quality;
    context.window = request.window;
    // The window is built around the rounded distance; the rating compares with the distance
    // as moved.
    context.movD = movD;
    context.time = input.time;
    context.positionX = x;
    context.positionY = y;
    if (m_config.m_bUsingOdometer) {
        context.stepDistance = m_nFailed > 0 ? m_odometer.sinceFailure : m_odometer.stepDistance;
        context.odometerSum = m_odometer.sum;
    }
    // Only a pointer: m_current must stay unchanged while the groups are rated. MatchPosition
    // replaces it after this method has returned.
    context.current = &m_current.candidates;
    std::vector<Candidate> candidates;
    for (const CandidateGroup& group : groups) {
        std::vector<GroupLink> links;
        // A group holds indexes into the response, so the response has to outlive the groups and
        // keep its order.
        for (const size_t index : group) {
            const CrawlingCandidate& reached = response[index];
            GroupLink link;
            link.edge.key = reached.key;
            link.edge.from = reached.link.FromKey();
            link.edge.to = reached.link.ToKey();
            link.edge.networkClass = reached.networkClass;
            link.edge.formOfWay = reached.formOfWay;
            link.edge.linkFlag = reached.linkFlag;
            link.edge.length = GeometricLength(reached.link);
            link.sections =
                m_linker->SectionsOf(reached.link, x, y, m_config.m_nMaxLinkingDistance);
            link.routes = reached.routes;
            links.push_back(std::move(link));
        }
        Candidate candidate;
        bool made = false;
        code = m_rating.RateGroup(links, context, candidate, made);
        if (code != 0) {
            return code;
        }
        // A group can be rated without error and still yield no candidate; it is then left out,
        // whereas an error code ends the whole match.
        if (made) {
            candidates.push_back(std::move(candidate));
        }
    }
    std::vector<Candidate> reduced =
        m_rating.ReduceGlobal(std::move(candidates), input.tunnel != 0);
    m_rating.Probability(reduced, best, true);
    set.candidates = std::move(reduced);
    set.local = false;
    set.time = input.time;
    return set.candidates.empty() ? mmerr::NoCandidate : 0;
}

// Lengths are scaled by 100 to whole numbers. Distances are rounded by adding 0.5 before
// truncation; the total length is rounded for direct records but cut off for released history, so
// 12.346 gives 1235 in one case and 1234 in the other.
void MapMatcherImpl::FillSegment(const Candidate& candidate, MatchedSegment& segment,
                                 bool truncateLength) {
    const EdgeRating& edge = candidate.edge;
    segment = MatchedSegment();
    segment.tollInfo = m_linker->TollInfo(edge.key, edge.from, edge.to);
    segment.streetNumber = m_linker->StreetNumber(edge.key, edge.from, edge.to);
    segment.key = edge.key;
    segment.segmentNumber = edge.key.SegmentNumber();
    segment.from = edge.from;
    segment.to = edge.to;
    segment.direction = edge.key.reversed ? 1 : 0;
    segment.flightDistance = edge.distanceToPosition;
    segment.distanceToStart =
        static_cast<int32_t>(std::trunc(edge.distanceAlong * kCentimetres + 0.5));
    segment.distanceToEnd =
        static_cast<int32_t>(std::trunc((edge.length - edge.distanceAlong) * kCentimetres + 0.5));
    segment.length =
        static_cast<int32_t>(std::trunc(edge.length * kCentimetres + (truncateLength ? 0.0 : 0.5)));
    segment.networkClass = edge.networkClass;
    segment.matchedX = edge.footX;
    segment.matchedY = edge.footY;
}

// Builds the single record of a match when history handling is off. The caller passes only
// candidates with a probability above 0.
int32_t MapMatcherImpl::RecordFromCandidate(const MapMatcherInput& input,
                                            const Candidate& candidate, bool local,
                                            MatchedRecord& record) {
    record = MatchedRecord();
    if (m_config.m_bSpecialCasesPositionsLogging) {
        record.special = candidate.special ? 1 : 0;
    }
    record.time = input.time;
    record.gpsLongitude = input.longitude;
    record.gpsLatitude = input.latitude;
    record.flightDistance = candidate.edge.distanceToPosition;
    record.cumulativeDistance = candidate.cumulativeDistance;
    record.stepDistance = candidate.stepDistance;
    record.odometerSum = candidate.odometerSum;
    if (m_config.m_bUsingOdometer) {
        // The total runs on across records: 500 followed by a candidate with 40 gives 540. For a
        // standstill the caller passes a distance of 0, which leaves the total as it was.
        record.odometerTotal = candidate.cumulativeDistance + m_lastOdometerTotal;
        m_lastOdometerTotal = record.odometerTotal;
    }
    record.rating = candidate.edge.rating;
    if (local) {
        // Local matching has no route to support its choice, and its records carry a fixed 100
        // instead of the computed probability.
        record.probability = 100;
    } else {
        record.probability = static_cast<uint8_t>(RoundProbability(candidate.edge.probability));
        Trace(FormatText("Best GlobalCandidate: Probability Rating: %d\n\n",
                         int{record.probability}));
    }
    FillSegment(candidate, record.segment, false);
    LookupAreas(candidate, record.areas);
    return 0;
}

void MapMatcherImpl::LookupAreas(const Candidate& candidate, std::vector<MatchedArea>& areas) {
    if (!m_config.m_bDoAreaMatching) {
        return;
    }
    if (m_config.m_bAreaMatchingOnMatchedPoint == 1) {
        m_linker->LookupAreas(candidate.edge.key, candidate.edge.footX, candidate.edge.footY,
                              areas);
        return;
    }
    // The position can lie in a different tile than the matched link, so the key's tile is
    // replaced by the one under the position; the quotients are cut towards zero.
    LinkKey key = candidate.edge.key;
    key.tile = TileNumber(static_cast<int32_t>(candidate.positionX / kTileGridSize),
                          static_cast<int32_t>(candidate.positionY / kTileGridSize));
    m_linker->LookupAreas(key, candidate.positionX, candidate.positionY, areas);
}

// Walks from the newest set to the oldest, taking in each older set the candidate on which the
// current route began. The best candidate must belong to the first element, which is the refused
// set if there is one, and at least one element must exist.
int32_t MapMatcherImpl::ReleaseHistory(const Candidate& best, MapMatcherOutput& output,
                                       const HistoryElement* refused) {
    // The elements newest first: the refused set, then the history's own.
    std::vector<const HistoryElement*> elements;
    elements.reserve(m_history.Size() + 1);
    if (refused != nullptr) {
        elements.push_back(refused);
    }
    for (size_t i = 0; i < m_history.Size(); ++i) {
        elements.push_back(&m_history.At(i));
    }
    const size_t count = elements.size();
    std::vector<MatchedRecord> records(count);
    size_t built = 0;
    Candidate current = best;
    for (size_t i = 0; i < count; ++i) {
        const HistoryElement& element = *elements[i];
        // The walk runs backwards in time, so records are filled from the end. With three elements
        // the newest goes to index 2; if the chain breaks after two, indexes 1 and 2 are output
        // and the oldest element gives no record.
        MatchedRecord& record = records[count - 1 - i];
        record.local = element.local ? 1 : 0;
        ToDegrees(current.positionX, current.positionY, record.gpsLongitude, record.gpsLatitude);
        record.time = element.time;
        record.flightDistance = current.edge.distanceToPosition;
        record.cumulativeDistance = current.cumulativeDistance;
        record.stepDistance = current.stepDistance;
        record.odometerSum = current.odometerSum;
        record.rating = current.edge.rating;
        if (m_config.m_bSpecialCasesPositionsLogging) {
            record.special = current.special ? 1 : 0;
        }
        record.probability =
            element.local ? 100 : static_cast<uint8_t>(RoundProbability(current.edge.probability));
        FillSegment(current, record.segment, true);
        LookupAreas(current, record.areas);
        const std::vector<PathLink>& links = current.route.links;
        // The first link of the route is the predecessor's and the last is the candidate's own, so
        // only those between were merely passed: of four links, 1 and 2. Written as k + 1 < size,
        // the condition also holds up for an empty route, where size - 1 would wrap around.
        for (size_t k = 1; k + 1 < links.size(); ++k) {
            const PathLink& link = links[k];
            TraversedSegment traversed;
            traversed.tollInfo = m_linker->TollInfo(link.key, link.from, link.to);
            traversed.streetNumber = m_linker->StreetNumber(link.key, link.from, link.to);
            traversed.key = link.key;
            traversed.segmentNumber = link.key.SegmentNumber();
            traversed.from = link.from;
            traversed.to = link.to;
            traversed.direction = link.key.reversed ? 1 : 0;
            traversed.length = link.length * kCentimetres;
            traversed.networkClass = link.networkClass;
            record.traversed.push_back(std::move(traversed));
        }
        if (!element.local) {
            Trace(FormatText("Best GlobalCandidate: %d, %s Probability Rating: %d\n\n",
                             static_cast<int>(current.edge.key.tile),
                             NodeBytes(current.edge.from, current.edge.to).c_str(),
                             int{record.probability}));
        }
        ++built;
        if (i + 1 == count) {
            break;
        }
        // The predecessor: the best rated candidate of the older element on the route's
        // first link. Without one the walk ends here.
        const HistoryElement& older = *elements[i + 1];
        const Candidate* next = nullptr;
        if (!links.empty()) {
            for (const Candidate& candidate : older.candidates) {
                // On equal ratings the earlier candidate stays, as only a higher rating replaces
                // it.
                if (candidate.edge.key == links.front().key &&
                    (next == nullptr || candidate.edge.rating > next->edge.rating)) {
                    next = &candidate;
                }
            }
        }
        if (next == nullptr) {
            break;
        }
        // The reference links points into current, so this assignment has to come after the last
        // use of the old route.
        current = *next;
    }
    // The records built so far, oldest first.
    output.records.assign(std::make_move_iterator(records.end() - static_cast<ptrdiff_t>(built)),
                          std::make_move_iterator(records.end()));
    output.value = 0;
    return 0;
}

// Runs one fix through movement, matching, output and clean-up. After an error the later steps are
// skipped by the code rather than by returning early, so the traces are written and the state is
// tidied for every fix.
int32_t MapMatcherImpl::MatchPosition(const MapMatcherInput& input, MapMatcherOutput& output) {
    ++m_nCounter;
    m_traceText.clear();
    m_rating.SetTrace(m_trace.Logging() ? &m_traceText : nullptr);
    m_trace.Input(m_nCounter, input);
    m_trace.Headers(m_nCounter, input);
    int32_t code = 0;
    MercatorPoint raw;
    if (m_config.m_bRawPositionsLogging) {
        code = ToMercator(input, raw);
        if (code == 0) {
            m_trace.RawPosition(raw.x, raw.y, input.time);
        }
    }
    HistoryElement set;
    Candidate newBest;
    newBest.edge.probability = -1.0;
    bool produced = false;
    if (code == 0) {
        MercatorPoint position;
        code = MovementUpdate(input, position);
        // The flags have to reach the rating before either matching method runs.
        m_rating.SetFlags({m_bTurn, m_bWandering, m_bStandstill});
        double x = position.x;
        double y = position.y;
        if (code == 0) {
            // MovementUpdate measures in Mercator metres, while linking and crawling use the
            // converted units, so the conversion must not come earlier.
            rtg::MercatorToBriskUnits(x, y);
        }
        if (code == 0 && !m_bStandstill) {
            if (!m_current.candidates.empty()) {
                Trace("(GlobalMatching)\n\n");
                code = GlobalMatching(input, x, y, newBest, set);
                Trace(m_traceText);
                m_traceText.clear();
                if (!set.candidates.empty()) {
                    m_nFailed = 0;
                    m_movedSinceMatch = 0.0;
                    produced = true;
                } else {
                    // The counter stops at 255, which is also the largest delay the configuration
                    // can hold, so any delay can still be reached.
                    if (m_nFailed < 255) {
                        ++m_nFailed;
                    }
                    if (m_nFailed == 1) {
                        m_firstFailure = m_previous;
                        m_odometer.firstFailure = m_odometer.previous;
                    }
                    // With a delay of 3 the first two failures only skip the fix and the third
                    // tries local matching; 0 and 1 both try it at the first failure. If that
                    // fails as well, the count stays and m_current is kept, so the next fix starts
                    // globally from the old set again.
                    if (m_nFailed >= m_config.m_nMaxLocalMatchingDelay) {
                        Trace("\nGlobalMatching not successful, performing LocalMatching !!!\n\n ");
                        // Starts afresh so that nothing of the global attempt gets into the local
                        // result.
                        set = HistoryElement();
                        newBest = Candidate();
                        newBest.edge.probability = -1.0;
                        code = LocalMatching(input, x, y, newBest, set);
                        if (!set.candidates.empty()) {
                            m_nFailed = 0;
                            m_movedSinceMatch = 0.0;
                            produced = true;
                        }
                    }
                }
            } else {
                Trace("(LocalMatching)\n\n");
                code = LocalMatching(input, x, y, newBest, set);
                produced = !set.candidates.empty();
            }
            Trace(m_traceText);
            m_traceText.clear();
            // Only a set with candidates replaces m_current; otherwise the crawl would lose its
            // starting points.
            if (produced) {
                m_current = set;
            }
            if (newBest.edge.probability > 0.0) {
                m_best = newBest;
            }
        }
    }
    // Kept apart because the output steps overwrite code, while the distance reset below depends
    // on the matching alone.
    const int32_t matchingCode = code;

    // Output.
    output.records.clear();
    output.value = 0;
    output.text.clear();
    bool recordBuilt = false;
    if (m_config.m_bDoHistoryHandling) {
        if (code != 0) {
            // Nothing is output after a failure.
        } else if (m_bStandstill) {
            // The last record is repeated only when no sets are waiting for release. Its distance
            // and traversed segments are removed, since they were already output once.
            if (m_history.IsEmpty() && !m_lastOutput.records.empty()) {
                output.value = m_lastOutput.value;
                output.text = m_lastOutput.text;
                MatchedRecord repeated = m_lastOutput.records.back();
                repeated.time = input.time;
                repeated.cumulativeDistance = 0;
                repeated.traversed.clear();
                output.records.push_back(std::move(repeated));
            }
        } else {
            // A local set has no route back to older sets, so ReleaseHistory could not link them;
            // the history starts anew with this one.
            if (set.local) {
                m_history.Clear();
            }
            const int32_t added = m_history.Add(set);
            // This code stands only if nothing is released below. A full history with a best
            // candidate that is not yet probable enough thus reports HistoryFull, and the set is
            // not stored.
            code = added;
            if (!set.candidates.empty() && Reaches(newBest, m_config.m_nMinPropability)) {
                // A set the full history refused is released ahead of it, so that the best
                // candidate, which is that set's, labels its own fix, and the released history
                // goes. The release's code is the call's: a caller takes the records of a call
                // that answered 0 and drops those of one that failed.
                const int32_t released =
                    ReleaseHistory(newBest, output, added == 0 ? nullptr : &set);
                code = released;
                m_lastOutput = output;
                if (added != 0) {
                    m_history.Clear();
                }
            }
        }
    } else if (code == 0) {
        if (m_bStandstill) {
            if (m_best.edge.probability > 0.0) {
                // The best candidate still carries the distance its own record counted: a
                // standstill adds none, to the record nor to the odometer total.
                Candidate standing = m_best;
                standing.cumulativeDistance = 0;
                MatchedRecord record;
                code = RecordFromCandidate(input, standing, m_current.local, record);
                output.records.push_back(std::move(record));
            }
        } else if (newBest.edge.probability > 0.0) {
            MatchedRecord record;
            code = RecordFromCandidate(input, newBest, set.local, record);
            output.records.push_back(record);
            m_lastRecord = std::move(record);
            recordBuilt = true;
        }
    }
    // The distances of m_current seed the next crawl and are zeroed once counted. With history
    // handling each stored set holds its own copy, so this applies after every match; without it a
    // match that gave no record keeps its distance for the next one.
    if (!m_bStandstill && matchingCode == 0 && (m_config.m_bDoHistoryHandling || recordBuilt)) {
        for (Candidate& candidate : m_current.candidates) {
            candidate.cumulativeDistance = 0;
        }
    }

    // History clean-up.
    if (code < 0 && set.local) {
        m_history.Clear();
    }
    // The sets have just been output, or there is no use for them without history handling;
    // keeping them would output the same fixes again at the next release.
    if (code >= 0 && !set.candidates.empty() && Reaches(newBest, m_config.m_nMinPropability)) {
        m_history.Clear();
    }
    if (output.records.empty() && m_trace.Logging()) {
        Trace(m_nFailed > 0 ? "\nNo Candidate! Position will be skipped!\n\n"
                            : "\nNo Candidate!\n\n");
    }
    m_trace.OutputRecords(output);
    m_trace.Drawings(code, m_nFailed, raw.x, raw.y, input.time, output);
    // While a failure is pending the moved distance is kept, because the odometer sum has to reach
    // back to the last match.
    if (input.gpsQuality != -100 && m_nFailed == 0) {
        m_movedDistance = 0.0;
    }
    // The rating gets the trace text only for the length of a call, and only when logging is on.
    m_rating.SetTrace(nullptr);
    return code;
}

} // namespace mapmatch
