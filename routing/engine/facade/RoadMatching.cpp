/*
 * Turns a GPS trail into a chain of road links with lengths, times and nodes, and packs it as a
 * route. Trail rows become points whose negative quality marks them as unusable; dropping those is
 * a separate call before matching. The adapter then takes each point through four steps that share
 * the candidate list, the gap bounds and the last matched segment and node: choose a strategy,
 * match, route across a gap, append the links. Init, the track's ends and the facade must be set
 * before Match, and the result route is built after it, since it shortens the last link and
 * corrects the totals.
 */
#include "routing/engine/facade/RoadMatching.h"

#include "common/variant/VariantArray.h"
#include "interfaces/map/TransformInterfaces.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComError.h"
#include "platform/com/ComPtr.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"
#include "routing/engine/MercatorToBriskUnits.h"
#include "routing/engine/RouteRequest.h"
#include "routing/engine/facade/EngineFacade.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace rtg {

namespace {

constexpr int32_t kNoRoute = -80;
// Bits of a link's flags: the first link of the finished route carries the start mark, the last
// one the end mark, and a route of one link carries both (8 + 16 = 24).
constexpr uint8_t kStartMark = 8;
constexpr uint8_t kEndMark = 16;
constexpr double kGeodecimalScale = 100000.0;
// Measured in map units, as TrackPoints::Distance gives them.
constexpr double kFuzzyViaSpacing = 500.0;
constexpr int32_t kFuzzyViaValue = 100;

// Accepts whatever numeric or text type the host put into the cell. A value that does not convert
// counts as 0, so a row with two unreadable coordinates ends up marked as Origin, and an
// unreadable quality falls back to 5.
double NumberOf(const VARIANT& value) {
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8))) {
        return 0.0;
    }
    return converted.dblVal;
}

double PlainDistance(double ax, double ay, double bx, double by) {
    return std::hypot(ax - bx, ay - by);
}

// The location of one per-point step: its name, " Point " and the index.
std::u16string StepLocation(const char* step, int32_t i) {
    // The step names are plain ASCII, so widening the text character by character below gives
    // valid UTF-16.
    const std::string text = std::string(step) + " Point " + std::to_string(i);
    return {text.begin(), text.end()};
}

// Hands the body's result through, so Match can use a step's bool directly while errors pick up
// the step's name and point.
template <typename Body> decltype(auto) PointStep(const char* step, int32_t i, Body&& body) {
    const std::u16string location = StepLocation(step, i);
    return RtgRethrowing(location.c_str(), std::forward<Body>(body));
}

RouteElementId ElementOf(const LinkKey& key) {
    return {key.country, key.tile, key.index};
}

} // namespace

// Track points -----------------------------------------------------------------------------

void TrackPoints::Resize(int32_t n) {
    m_points.assign(static_cast<size_t>(std::max(n, 0)), TrackPoint());
    // The index stays with its point when DropWeakPoints erases others, so it still tells the
    // trail row after the positions have shifted.
    for (size_t i = 0; i < m_points.size(); ++i) {
        m_points[i].index = static_cast<int32_t>(i);
    }
}

// Marks are set row by row and a later test overwrites an earlier one: Origin wins over Repeated,
// and Repeated over Standing. A point that stands still at the same place as the row before is
// therefore Repeated.
void TrackPoints::FromTrailVariant(const VARIANT& trail, int32_t minimumDistance,
                                   int32_t thinning) {
    VARIANT copy = trail; // a borrowed view: the accessor leaves the array in the variant
    VariantArray rows(copy);
    if (!rows.HasData() || rows.Rows() <= 0) {
        Resize(0);
        return;
    }
    // Only the rows have to start at 0; the columns may start anywhere, because c0 is added to
    // each field number.
    if (rows.RowLowerBound() != 0) {
        throw RtgException(E_FAIL, ExtBSTR("trail-variant needs to be 0-based"));
    }
    const int32_t columns = std::max(rows.Columns(), 1);
    const int32_t c0 = rows.ColumnLowerBound();
    Resize(rows.Rows());
    for (int32_t r = 0; r < Count(); ++r) {
        TrackPoint& p = m_points[static_cast<size_t>(r)];
        p.x = static_cast<int32_t>(NumberOf(rows.GetAt(r, c0 + omfXCoord)));
        p.y = static_cast<int32_t>(NumberOf(rows.GetAt(r, c0 + omfYCoord)));
        // The columns after x and y are optional and depend on their number: with three columns
        // the quality is read, but velocity and direction keep their "not given" value of -1.
        if (columns > omfQuality) {
            p.quality = static_cast<int16_t>(NumberOf(rows.GetAt(r, c0 + omfQuality)));
            // Negative values are reserved for the marks, so a host quality of 0 or less is
            // replaced by the default and cannot be mistaken for one.
            if (p.quality <= 0) {
                p.quality = 5;
            }
        }
        if (columns > omfVelocity) {
            p.velocity = static_cast<float>(NumberOf(rows.GetAt(r, c0 + omfVelocity)));
            // A negative velocity means "not given" and must not count as standing, hence the
            // lower bound.
            if (p.velocity >= 0.0F && p.velocity <= 5.0F) {
                p.quality = trackquality::Standing;
            }
        }
        if (columns > omfDirection) {
            p.direction = static_cast<float>(NumberOf(rows.GetAt(r, c0 + omfDirection)));
        }
        // Compares with the row directly before, whatever its mark, so of three equal rows in a
        // run the first stays and the other two are marked.
        if (r > 0 && p.x == m_points[static_cast<size_t>(r) - 1].x &&
            p.y == m_points[static_cast<size_t>(r) - 1].y) {
            p.quality = trackquality::Repeated;
        }
        if (p.x == 0 && p.y == 0) {
            p.quality = trackquality::Origin;
        }
    }
    // Runs after all rows are marked, because it passes over marked points; thinning comes last so
    // that it does not measure from points found to be jitter.
    MarkJitter();
    // The thinning value works only as a switch here: a negative one turns thinning off, and the
    // distance alone sets how much is dropped.
    if (minimumDistance > 0 && thinning >= 0) {
        Thin(minimumDistance);
    }
}

// Finds stretches where the position only wobbles around an anchor point. A smoothed position
// follows the points by a tenth of the way each time, and the stretch ends once movement away from
// the anchor is clear. A stretch still open at the end of the track is left unmarked.
void TrackPoints::MarkJitter() {
    int32_t anchor = -1;
    int32_t sx = 0;
    int32_t sy = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < Count(); ++i) {
        const TrackPoint& p = m_points[static_cast<size_t>(i)];
        if (p.quality < 0) {
            continue;
        }
        if (anchor < 0) {
            anchor = i;
            sx = p.x;
            sy = p.y;
            continue;
        }
        ++count;
        // Example: with the anchor at x = 1000, a point at 1030 moves the smoothed x to 1003, and
        // a second one there to 1005 (1005.7 cut off). That is more than 4 from the anchor, so the
        // stretch ends, with a count of 2 and nothing marked.
        sx = static_cast<int32_t>(sx + 0.1 * (p.x - sx));
        sy = static_cast<int32_t>(sy + 0.1 * (p.y - sy));
        const TrackPoint& a = m_points[static_cast<size_t>(anchor)];
        const double k = PlainDistance(a.x, a.y, sx, sy);
        const double m = PlainDistance(a.x, a.y, p.x, p.y);
        const double j = PlainDistance(p.x, p.y, sx, sy);
        // Three ways to leave the stretch: the smoothed position has drifted, the point itself
        // lies far off, or it lies much nearer to the smoothed position than to the anchor, which
        // shows steady movement. The m > 1 test also keeps the division from a zero distance.
        if (k > 4 || m > 50 || (m > 1 && k > 1 && j > 1 && j / m < 0.33)) {
            // Only five or more usable points after the anchor count as jitter. The anchor's own
            // mark is left alone, while the point that ends the stretch is marked too and then
            // becomes the next anchor.
            if (count > 4) {
                for (int32_t q = anchor + 1; q <= i; ++q) {
                    m_points[static_cast<size_t>(q)].quality = trackquality::Jitter;
                }
            }
            count = 0;
            anchor = i;
            sx = p.x;
            sy = p.y;
        }
    }
}

// Measures each point from the last kept one, not from its neighbour. With a minimum of 10 and
// points at x = 0, 6, 12 and 18, the point at 6 is dropped and 12 kept; 18 stays although it is
// only 6 away, because it is the last.
void TrackPoints::Thin(int32_t minimumDistance) {
    int32_t kept = 0;
    for (int32_t j = 1; j + 1 < Count(); ++j) {
        TrackPoint& p = m_points[static_cast<size_t>(j)];
        if (p.quality < 0) {
            continue;
        }
        if (Distance(kept, j) < minimumDistance) {
            p.quality = trackquality::Thinned;
        } else {
            kept = j;
        }
    }
}

void TrackPoints::DropWeakPoints() {
    // All marks are negative, so one threshold removes the marked points together with those the
    // host itself rated 1 or 2. Positions in the list change here.
    std::erase_if(m_points, [](const TrackPoint& p) { return p.quality <= 2; });
}

void TrackPoints::ToGeodecimal() {
    ComPtr<ITransform2> transform;
    ComCheck(CoCreateInstance(CLSID_Transform, nullptr, CLSCTX_INPROC_SERVER, IID_ITransform2,
                              transform.PutVoid()));
    // x and y stay in map units beside the new values, because the distances and the gap routing
    // still need them.
    for (TrackPoint& p : m_points) {
        POINT point{p.x, p.y};
        ComCheck(transform->Trans(cfMERCATOR, cfGEODECIMAL, &point, 1));
        p.geoX = point.x;
        p.geoY = point.y;
    }
}

double TrackPoints::Distance(int32_t a, int32_t b) const {
    const TrackPoint& p = (*this)[a];
    const TrackPoint& q = (*this)[b];
    return PlainDistance(p.x, p.y, q.x, q.y);
}

// Helpers ----------------------------------------------------------------------------------

TravelTimeTable MakeTravelTimeTable(const SpeedTable& speeds) {
    TravelTimeTable table{};
    for (size_t c = 0; c < table.size(); ++c) {
        for (size_t k = 0; k < table[c].size(); ++k) {
            // The speed is capped at the table's maximum first and raised to at least 1
            // afterwards, so a maximum of 0 cannot lead to a division by zero.
            int32_t v = std::min<int32_t>(speeds.Speeds[c][k], speeds.MaximumSpeed);
            v = std::max(v, 1); // no speed: the slowest finite one
            // Seconds per kilometre rounded to the nearest: 130 km/h gives (65 + 3600) / 130 = 28,
            // and 50 km/h gives 72. The largest entry, 3600 at 1 km/h, fits into 16 bits.
            table[c][k] = static_cast<uint16_t>((v / 2 + 3600) / v);
        }
    }
    return table;
}

int32_t TravelTime(const TravelTimeTable& table, int32_t length, int32_t networkClass,
                   int32_t speedStep) {
    // The remainder by 8 keeps both indexes inside the table for every input, so at() does not
    // throw; class 9 reads the row of class 1.
    const uint16_t entry =
        table.at(static_cast<size_t>(networkClass) % 8).at(static_cast<size_t>(speedStep) % 8);
    // Rounds to whole seconds: 1500 m at 72 s per km gives 108.
    return static_cast<int32_t>((static_cast<double>(length) * entry + 500.5) / 1000.0);
}

std::pair<int32_t, int32_t> MercatorPointToBriskUnits(int32_t x, int32_t y) {
    double dx = x;
    double dy = y;
    // An x beyond the lower edge is moved up by twice the offset, so it comes in again at the
    // other side of the map. y is not wrapped.
    if (dx + kBriskUnitOffset < 0.0) {
        dx += 2.0 * kBriskUnitOffset;
    }
    // Both values are positive on the map, where rounding half up and to nearest agree.
    return {static_cast<int32_t>(std::lround((dx + kBriskUnitOffset) / kBriskUnitFactor)),
            static_cast<int32_t>(std::lround((dy + kBriskUnitOffset) / kBriskUnitFactor))};
}

void CreatePolygonVariant(const std::vector<std::pair<int32_t, int32_t>>& points, VARIANT* out) {
    RtgRethrowing(u"CreatePolygonVariant", [&] {
        // On this way out the variant is not touched, not even initialised, so the caller has to
        // prepare it beforehand.
        if (points.empty() || out == nullptr) {
            return;
        }
        SAFEARRAYBOUND bounds[2] = {{2, 1}, {static_cast<ULONG>(points.size()), 1}};
        SAFEARRAY* array = SafeArrayCreate(VT_I4, 2, bounds);
        if (array == nullptr) {
            throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory for polygon"));
        }
        for (size_t i = 0; i < points.size(); ++i) {
            LONG x = points[i].first;
            LONG y = points[i].second;
            // The first index picks x (1) or y (2), the second the point, counted from 1 to match
            // the bounds above.
            LONG at[2] = {1, static_cast<LONG>(i) + 1};
            SafeArrayPutElement(array, at, &x);
            at[0] = 2;
            SafeArrayPutElement(array, at, &y);
        }
        // Whatever the variant held is overwritten without being freed, so it must come in empty.
        // From here on it owns the array, and the caller releases it with VariantClear.
        VariantInit(out);
        out->vt = VT_ARRAY | VT_I4;
        out->parray = array;
    });
}

// The adapter ------------------------------------------------------------------------------

RoadMatchingAdapter::RoadMatchingAdapter(std::vector<RouteElementId>& nodes,
                                         const RouterParameter& parameters, MatcherFactory factory)
    : m_factory(factory ? std::move(factory) : MatcherFactory([] { return CreateMapMatcher(); })),
      m_nodes(nodes), m_times(MakeTravelTimeTable(parameters.m_speedTable)) {}

// Replaces the whole configuration, so an override has to call this first and set its own values
// afterwards. The probability default is the minimum that DoMatching returns to after a lenient
// match.
void RoadMatchingAdapter::SetDefaults() {
    m_config = RoadMatchingConfig();
    m_probabilityDefault = 100;
}

void SegmentMatchingAdapter::SetDefaults() {
    RoadMatchingAdapter::SetDefaults();
    m_config.m_fMaxHeadingTolerance = 360.0;
    m_config.m_fMinLocalRating = 0.1;
    m_config.m_nMinPropability = 0;
    m_config.m_nMaxNumberHistoryElements = 5;
    // Equal to the minimum set above and to the one ChooseStrategy uses, so DoMatching finds
    // nothing to restore and does not start a new matcher between points.
    m_probabilityDefault = 0;
}

void RoadMatchingAdapter::Init(RtgMapData* mapData) {
    // A virtual call, made here because during construction it would reach only the base class's
    // defaults. It must come before the matcher receives the configuration.
    SetDefaults();
    m_mapData = mapData;
    m_matcher = m_factory();
    if (!m_matcher) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory for the map matcher"));
    }
    m_matcher->Init(mapData, &m_config);
    // Heading -1 stands for "not given". DoMatching fills in position, heading and index for each
    // point, while speed and GPS quality keep these values for the whole track.
    m_input.heading = -1.0;
    m_input.speed = -1.0;
    m_input.gpsQuality = 100;
    m_gapStart = -1;
    m_gapEnd = -1;
    m_continue = false;
    m_match = true;
    m_totalDistance = 0;
    m_totalTime = 0;
}

// The first call opens a gap. A later one, while matching is under way, notes where the next gap
// begins; CheckForRouting moves that into the start once the current gap is routed.
void RoadMatchingAdapter::MarkGap(int32_t i) {
    if (m_gapStart == -1) {
        m_gapStart = i;
    } else if (m_continue && m_gapEnd == -1) {
        m_gapEnd = i;
    }
}

// A new matcher knows nothing of the points before, so matching counts as interrupted until the
// next point is matched. The changed configuration is kept.
void RoadMatchingAdapter::UpdateMatcher() {
    m_matcher = m_factory();
    if (!m_matcher) {
        throw RtgException(E_OUTOFMEMORY, ExtBSTR("No memory for the map matcher"));
    }
    m_matcher->Init(m_mapData, &m_config);
    m_continue = false;
}

void RoadMatchingAdapter::Match(TrackPoints& points) {
    points.ToGeodecimal();
    m_unmatched.clear();
    for (int32_t i = 0; i < points.Count(); ++i) {
        // A point whose strategy or matching step returns false adds no links; the gap marks
        // remember it for a later point to route across.
        if (!PointStep("ChooseStrategy", i, [&] { return ChooseStrategy(points, i); })) {
            continue;
        }
        if (!PointStep("DoMatching", i, [&] { return DoMatching(points, i); })) {
            continue;
        }
        // Has to run before the point's own links are appended: the routed links belong in front
        // of them, and the last node must still be the one where the gap starts.
        PointStep("CheckForRouting", i, [&] { CheckForRouting(points, i); });
        PointStep("GetMatchingResult", i, [&] { GetMatchingResult(i); });
    }
    if (m_links.empty()) {
        throw RtgException(kNoRoute, ExtBSTR("No route found"));
    }
    // Each matched link added only its first node, so the far node of the last matched one closes
    // the list.
    m_nodes.push_back(m_lastNode);
}

// A point close to its successor is matched normally. One followed by a long jump opens a gap and
// is matched only if matching is already under way; the last point has no successor and follows
// the same rule through m_match.
bool RoadMatchingAdapter::ChooseStrategy(TrackPoints& points, int32_t i) {
    m_match = m_continue;
    if (i + 1 < points.Count()) {
        if (points.Distance(i, i + 1) <= m_config.m_nMaxAbsCrawlingDistance) {
            m_match = true;
            return true;
        }
        MarkGap(i);
        if (!m_continue) {
            return false;
        }
    }
    // The point before a jump and the last point are matched without a minimum probability.
    // DoMatching puts the default back afterwards.
    m_config.m_nMinPropability = 0;
    m_matcher->SetConfig(m_config);
    return true;
}

bool RoadMatchingAdapter::DoMatching(TrackPoints& points, int32_t i) {
    if (!m_match) {
        // Without this the candidates of an earlier point would be appended again. Returning true
        // still lets CheckForRouting close an open gap.
        m_candidates.records.clear();
        return true;
    }
    m_continue = true;
    const TrackPoint& p = points[i];
    m_input.longitude = p.geoX / kGeodecimalScale;
    m_input.latitude = p.geoY / kGeodecimalScale;
    m_input.heading = p.direction;
    m_input.reserved1 = p.index;
    if (p.direction < 0.0F) {
        // With no direction given, the heading is taken from up to three points on each side, cut
        // at the track's ends: for point 1 of 10 that is points 0 to 4. A single point has no such
        // pair and keeps its negative heading.
        const int32_t a = std::max(0, i - 3);
        const int32_t b = std::min(points.Count() - 1, i + 3);
        if (b > a) {
            // The compass direction of travel from a to b.
            const double angle = std::atan2(static_cast<double>(points[a].y) - points[b].y,
                                            static_cast<double>(points[a].x) - points[b].x);
            int32_t w = static_cast<int32_t>(std::floor(angle * 180.0 / M_PI));
            w = ((w % 360) + 360) % 360;
            m_input.heading = (270 - w) % 360;
        }
    }
    bool failed = false;
    try {
        failed = m_matcher->MatchPosition(m_input, m_candidates) != 0;
    } catch (...) {
        // An exception counts like an error result, so one bad point does not end the whole track.
        failed = true;
    }
    if (failed) {
        m_candidates.records.clear();
        m_unmatched.push_back(i);
        // Cleared before MarkGap, which then can only open a gap and not note a second one.
        m_continue = false;
        MarkGap(i);
    }
    if (m_probabilityDefault != m_config.m_nMinPropability) {
        const uint8_t old = m_config.m_nMinPropability;
        m_config.m_nMinPropability = m_probabilityDefault;
        // After a match with minimum 0 the matcher is replaced, so the points behind a jump are
        // matched without the history from before it.
        if (old == 0) {
            UpdateMatcher();
        } else {
            m_matcher->SetConfig(m_config);
        }
    }
    if (m_candidates.records.empty()) {
        if (!m_continue && m_gapStart != -1) {
            m_gapEnd = -1;
        }
        return false;
    }
    // The gap's first point was matched after all, so the gap can begin only behind it. While
    // points match one after another the start keeps moving one ahead; the first point without
    // candidates leaves it behind, and the gap becomes pending.
    if (i == m_gapStart) {
        m_gapStart = i + 1;
        if (m_gapEnd != -1 && m_gapEnd < m_gapStart) {
            m_gapEnd = -1;
        }
    }
    return true;
}

RouteElementId RoadMatchingAdapter::NodeKey(const UniqueGeoID& position) {
    if (m_facade == nullptr) {
        // Without network access the key holds only level and tile, with index 0, so two nodes of
        // the same tile compare equal. The same key is used when the node is not found.
        return {static_cast<uint16_t>(position.level), position.tileNumber, 0};
    }
    CUniqueID node;
    if (m_facade->LinkInfo().FindNode(position, node) != 0) {
        return {static_cast<uint16_t>(position.level), position.tileNumber, 0};
    }
    return {node.code, node.number, node.index};
}

void RoadMatchingAdapter::CheckForRouting(TrackPoints& points, int32_t i) {
    const auto candidates = static_cast<int32_t>(m_candidates.records.size());
    const bool pendingGap = m_gapStart != -1 && m_gapStart < i;
    if (!pendingGap) {
        // With no gap pending, a route is needed only when the first candidate is the last segment
        // again but does not start at the node where that one ended.
        if (m_links.empty() || candidates == 0 || !m_hasLastSegment) {
            return;
        }
        const MatchedSegment& first = m_candidates.records.front().segment;
        if (!(first.key == m_lastSegment) || NodeKey(first.from) == m_lastNode) {
            return;
        }
    }
    if (m_facade == nullptr) {
        return; // no engine to route across the gap: the matched links stand alone
    }
    EngineFacade& facade = *m_facade;
    const bool nothingMatched = m_links.empty();
    if (nothingMatched) {
        m_gapStart = 0;
    } else if (m_gapStart == -1) {
        m_gapStart = i;
    }
    // Upper limit for the via points, leaving out as many points as there are candidates. With i =
    // 12, 3 candidates and a gap from 5, n is 4: points 5 to 8, plus one slot each for start and
    // destination.
    const int32_t n = std::max(i - candidates - m_gapStart, 0);
    facade.ResetLinkRequest(static_cast<uint32_t>(n + 2));
    uint32_t used = 0;
    if (nothingMatched) {
        facade.SetWaypoint(used++, m_start.first, m_start.second, 1, 0, false);
        // Point 0 is already represented by the track's start, so the vias begin with point 1.
        ++m_gapStart;
    } else {
        facade.SetWaypoint(used, 0.0, 0.0, 1, 0, false);
        facade.SetWaypointNode(used++, m_lastNodePosition);
    }
    int32_t lastVia = 0;
    // The second condition keeps the last slot free for the destination.
    for (int32_t p = m_gapStart; p < i - candidates && used + 1 < static_cast<uint32_t>(n + 2);
         ++p) {
        if (points.Distance(lastVia, p) >= kFuzzyViaSpacing) {
            const auto [x, y] = MercatorPointToBriskUnits(points[p].x, points[p].y);
            facade.SetWaypoint(used, x, y, 1, 3, false);
            facade.SetFuzzyVia(used++, kFuzzyViaValue);
            lastVia = p;
        }
        m_gapStart = p;
    }
    if (candidates > 0) {
        // The route ends at the very node where the first candidate begins, so the matched links
        // appended next join on to it.
        facade.SetWaypoint(used, 0.0, 0.0, 1, 2, false);
        facade.SetWaypointNode(used++, m_candidates.records.front().segment.from);
    } else {
        const int32_t at = std::min(m_gapStart, points.Count() - 1);
        const auto [x, y] = MercatorPointToBriskUnits(points[at].x, points[at].y);
        facade.SetWaypoint(used++, x, y, 1, 2, false);
    }
    // The request was sized for all possible vias; only the slots really filled may be linked.
    facade.LinkRequest().m_nWaypointCount = used;
    facade.LinkWaypoints(true, nullptr);

    // The linked waypoints: the first two, then each one that shares no segment with the one
    // kept before it.
    CLinkResponse& response = facade.LinkResponse();
    const auto sharesSegment = [](const CLinkDesc& a, const CLinkDesc& b) {
        for (uint32_t x = 0; x < a.m_nLinkCount; ++x) {
            for (uint32_t y = 0; y < b.m_nLinkCount; ++y) {
                const auto& p = a.m_pLinkList[x].m_pElementId;
                const auto& q = b.m_pLinkList[y].m_pElementId;
                if (p && q && *p == *q) {
                    return true;
                }
            }
        }
        return false;
    };
    uint32_t kept = 0;
    for (uint32_t k = 0; k < response.m_nLinkDescCount; ++k) {
        CLinkDesc& entry = response.m_pLinkDescList[k];
        if (entry.m_nLinkCount == 0) {
            continue;
        }
        if (kept >= 2 && sharesSegment(entry, response.m_pLinkDescList[kept - 1])) {
            continue;
        }
        // Closes up the list in place. kept never runs ahead of k, so only entries already
        // examined are overwritten.
        if (kept != k) {
            response.m_pLinkDescList[kept] = std::move(entry);
        }
        ++kept;
    }
    if (kept < 2) {
        throw RtgException(kNoRoute, ExtBSTR("not enough usable links for gap routing"));
    }
    response.m_nLinkDescCount = kept;
    // The original destination may have been dropped as a duplicate, so the last entry kept takes
    // over its role.
    response.m_pLinkDescList[kept - 1].m_nWaypointType = CWaypointDesc::wtDestination;
    facade.CalcRoute(0, true, nullptr);

    const CEngineRoute* route = facade.RouteResult().m_pRoute.get();
    if (route != nullptr && !route->m_pSegments.empty()) {
        // Stops before the route's last segment, so a route of a single segment adds nothing.
        for (size_t k = 0; k + 1 < route->m_pSegments.size(); ++k) {
            CRouteSegment link = route->m_pSegments[k];
            // These links lie inside the larger route, whose own ends are marked in
            // BuildResultRoute.
            link.flags = static_cast<uint8_t>(link.flags & ~(kStartMark | kEndMark));
            m_totalDistance += link.length;
            m_totalTime += link.time;
            m_links.push_back(link);
            if (k < route->m_pNodeIDs.size()) {
                m_nodes.push_back(route->m_pNodeIDs[k]);
            }
        }
    }
    // The next gap, if one was noted, becomes the current one; otherwise both values are back at
    // -1.
    m_gapStart = m_gapEnd;
    m_gapEnd = -1;
}

void RoadMatchingAdapter::AppendLink(const LinkKey& key, uint8_t direction, int32_t length,
                                     bool firstOfRoute) {
    CRouteSegment link;
    link.id = ElementOf(key);
    int32_t networkClass = 0;
    int32_t speedStep = 0;
    int32_t segmentLength = length;
    if (m_facade != nullptr) {
        SegmentInfo info;
        if (m_facade->LinkInfo().GetSegmentInfo(CUniqueID(key.country, key.tile, key.index),
                                                info) == 0) {
            networkClass = info.networkClass;
            speedStep = info.speedClass;
            segmentLength = info.length;
        }
    }
    // The first link counts only from the matched position to its end: 120 m of a 400 m segment
    // stay 120. Later links take the segment's full length where the network knows it.
    if (!firstOfRoute) {
        length = segmentLength;
    }
    // The link's length field has 16 bits; time and totals are calculated from the full value.
    link.length = static_cast<uint16_t>(std::clamp(length, 0, 65535));
    link.time = TravelTime(m_times, length, networkClass, speedStep);
    link.flags = static_cast<uint8_t>(direction == 0 ? 1 : 0); // driven along its digitising
    m_totalDistance += length;
    m_totalTime += link.time;
    m_links.push_back(link);
}

void RoadMatchingAdapter::GetMatchingResult(int32_t /*i*/) {
    const auto take = [&](const LinkKey& key, const UniqueGeoID& from, const UniqueGeoID& to,
                          uint8_t direction, int32_t offset, int32_t rest) {
        // Stored even when the segment is skipped below, so after the last point it tells how far
        // along the last segment the track ended.
        m_offset = offset;
        const RouteElementId first = NodeKey(from);
        if (m_hasLastSegment && key == m_lastSegment && first == m_lastNode) {
            return;
        }
        // Has to be read before AppendLink makes the list non-empty.
        const bool firstOfRoute = m_links.empty();
        m_lastSegment = key;
        m_hasLastSegment = true;
        AppendLink(key, direction, rest, firstOfRoute);
        m_nodes.push_back(first);
        m_lastNode = NodeKey(to);
        m_lastNodePosition = to;
    };
    for (const MatchedRecord& record : m_candidates.records) {
        // Segments passed on the way come before the record's own one, which keeps links and nodes
        // in driving order.
        for (const TraversedSegment& t : record.traversed) {
            take(t.key, t.from, t.to, t.direction, 0, t.length / 100);
        }
        const MatchedSegment& s = record.segment;
        take(s.key, s.from, s.to, s.direction, s.distanceToStart / 100, s.distanceToEnd / 100);
    }
}

int32_t RoadMatchingAdapter::BuildResultRoute(C1To1RouteResponse& holder,
                                              std::pair<int32_t, int32_t>* totals,
                                              VARIANT* unmatched) {
    holder.Clear();
    auto route = std::make_unique<CEngineRoute>();
    route->m_RouteLinks.assign(2, CRouteLink());
    CRouteLink& start = route->m_RouteLinks[0];
    start.waypointX = m_start.first;
    start.waypointY = m_start.second;
    start.linkedX = m_start.first;
    start.linkedY = m_start.second;
    start.position = 0;
    start.segmentIndex = 0;
    CRouteLink& end = route->m_RouteLinks[1];
    end.waypointX = m_end.first;
    end.waypointY = m_end.second;
    end.linkedX = m_end.first;
    end.linkedY = m_end.second;
    end.position = 1;
    end.segmentIndex = static_cast<int32_t>(m_links.size());
    if (!m_links.empty()) {
        m_links.front().flags |= kStartMark;
        CRouteSegment& last = m_links.back();
        last.flags |= kEndMark;
        // The last link is driven only up to the matched position: with a total of 1000 m, a last
        // link of 400 m and an offset of 150 m, 750 m remain. Its old time has to leave the total
        // before it is overwritten.
        m_totalDistance += m_offset - last.length;
        m_totalTime -= last.time;
        last.length = static_cast<uint16_t>(std::clamp(m_offset, 0, 65535));
        last.time = TravelTime(m_times, m_offset, 3, 4);
        m_totalTime += last.time;
    }
    route->SetNodeCount(static_cast<uint32_t>(m_links.size() + 1), true, false);
    // Links and nodes are copied, so MatchedLinks and the borrowed node list keep their contents.
    route->m_pSegments = m_links;
    route->m_pNodeIDs = m_nodes;
    route->m_nTotalLength = m_totalDistance;
    route->m_nTotalTime = m_totalTime;
    holder.m_pRoute = std::move(route);
    if (totals != nullptr) {
        *totals = {m_totalDistance, m_totalTime};
    }
    // When every point was matched the variant is left as it came in. If the array cannot be
    // created the list is left out, but the count is still returned.
    if (unmatched != nullptr && !m_unmatched.empty()) {
        auto list = VariantArray::CreateArray(*unmatched, static_cast<int32_t>(m_unmatched.size()));
        for (size_t k = 0; list && k < m_unmatched.size(); ++k) {
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_I4;
            value.lVal = m_unmatched[k];
            list->SetAt(value, static_cast<int32_t>(k));
        }
    }
    return static_cast<int32_t>(m_unmatched.size());
}

} // namespace rtg
