/*
 * Builds one manoeuvre for each route segment in a single forward walk. calc sends a segment to
 * transport or node; node settles roundabouts itself and passes other nodes to junction, which
 * calls classifyJunction and class0, and markBorder and classChange finish the segment. The steps
 * share a State whose look-ahead ends (t for the sequence, u for ramps, v for location codes) are
 * recomputed as the walk reaches them, so segments must be visited in ascending order. A step may
 * also write the manoeuvre that starts the open sequence, or one further ahead.
 */
#include "routing/engine/lister/ManoeuvreCalculator.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace rtg::lister {

namespace {

constexpr size_t kNoIndex = std::numeric_limits<size_t>::max();
constexpr uint32_t kBit9 = 1U << 9;
constexpr uint32_t kBit10 = 1U << 10;
constexpr uint32_t kBit11 = 1U << 11;
constexpr uint32_t kBit15 = 1U << 15;

const InternalSegment& EmptyInternal() {
    static const InternalSegment empty;
    return empty;
}

// In C++ the remainder keeps the sign of the dividend, hence the added 360: -190 gives 170, 350
// gives -10, and 180 stays 180.
int32_t Fold(int32_t degrees) {
    int32_t a = ((degrees % 360) + 360) % 360;
    return a > 180 ? a - 360 : a;
}

PlanePoint Plane(GridPoint p) {
    return {static_cast<double>(p.x), static_cast<double>(p.y)};
}

} // namespace

// Working data of one calc call. It holds references, so the caller's list and vectors must
// outlive it, and the manoeuvre vector must not be resized while the steps refer to its elements.
struct ManoeuvreCalculator::State {
    State(const RouteListResponse& segments, std::vector<InternalSegment>& nodes,
          std::vector<Manoeuvre>& manoeuvres)
        : list(segments), internals(nodes), m(manoeuvres) {}

    const RouteListResponse& list;
    std::vector<InternalSegment>& internals;
    std::vector<Manoeuvre>& m;
    std::vector<uint16_t> countries;
    size_t count = 0;
    bool roundabout = false;
    // Starts at 1, so the exit taken is counted too: two exits passed give 3.
    uint8_t counter = 1;
    bool class0 = false;
    Utf8String number;
    // The open sequence of close nodes runs from manoeuvre o to t - 1; n is the next segment
    // handed to closeSequence for it.
    size_t o = 0;
    size_t t = 0;
    int32_t n = 0;
    // First index from which close nodes may be gathered into a sequence; kNoIndex turns gathering
    // off, as on class 0.
    size_t h = 0;
    size_t u = 0;
    size_t v = 0;
    size_t runStart = 0;
    // The node of the location-code run that carries its class 0 manoeuvre: the first with an
    // alternative, or else the run's first node.
    size_t w = kNoIndex;
    size_t check = 0;
    size_t pending = kNoIndex;
    size_t signReference = kNoIndex;

    // Look-ahead may run past the route: in then yields an empty record, flags 0 and cls 255, so
    // the end never passes for class 0 or a transport.
    const InternalSegment& in(size_t i) const {
        return i < internals.size() ? internals[i] : EmptyInternal();
    }
    uint32_t flags(size_t i) const { return i < count ? list.segments[i].attributes.flags : 0; }
    bool flag(size_t i, uint32_t bit) const { return (flags(i) & bit) != 0; }
    int32_t cls(size_t i) const { return i < count ? list.segments[i].networkClass : 255; }
    bool transport(size_t i) const { return i < count && list.segments[i].IsTransport(); }
    bool exitOneWay(size_t i) const {
        const std::vector<RouteListTrail>& roads = in(i).node.roads;
        return !roads.empty() && roads[0].oneWay;
    }
    bool connector(size_t i) const {
        const InternalSegment& s = in(i);
        return s.arrivingOneWay && s.length < 10 && s.node.name.IsEmpty() &&
               s.node.number.IsEmpty();
    }
    // The next value of a manoeuvre that leads over a stretch of ramps.
    size_t stretchNext(size_t e) const { return (v == e + 1 || (u < v && exitOneWay(u))) ? u : v; }
    // The reference is dropped even when node e has no exit text. m[e].locationType must already
    // hold the node's location code, which is why calc sets it before the steps run.
    void fillSignReference(size_t e) {
        if (signReference != kNoIndex && signReference < internals.size() && in(e).hasExitText) {
            internals[signReference].node.sign = in(e).exitText;
            internals[signReference].node.signCode = m[e].locationType;
        }
        signReference = kNoIndex;
    }
};

ManoeuvreCalculator::ManoeuvreCalculator(const ListerDetailParameter& parameters, Progress progress)
    : m_Parameters(parameters), m_Rules(parameters.angles), m_Progress(std::move(progress)) {}

// Maps the walk onto 70 to 99 percent: four segments give 70, 77, 85 and 92. The callback runs
// only when the value rises; false from it cancels, and an empty callback means go on.
bool ManoeuvreCalculator::report(size_t e, size_t count) {
    const auto percent =
        static_cast<int32_t>(70.0 + static_cast<double>(e) / static_cast<double>(count) * 30.0);
    if (percent <= m_nLastProgress) {
        return true;
    }
    m_nLastProgress = percent;
    return !m_Progress || m_Progress(percent);
}

// Returns 0 with one manoeuvre per segment, plus two when start and destination are asked for. On
// kListerCanceled the vector stays partly calculated and without those two. internals is written
// as well: signs and exit text indexes are filled in.
int32_t ManoeuvreCalculator::calc(const CEngineRoute& route, const RouteListResponse& list,
                                  std::vector<InternalSegment>& internals,
                                  std::vector<Manoeuvre>& manoeuvres) {
    LogText("Router", loglevel::Trace, "--> ManoeuvreCalculator::calc()");
    // The building loop reports below 70 percent, so the first value of this loop (70 at the
    // first segment) always rises and is reported: a route of one segment asks here too.
    m_nLastProgress = -1;
    manoeuvres.clear();
    const size_t count = list.segments.size();
    if (count == 0) {
        return 0;
    }
    // With start and destination manoeuvres the regular manoeuvres stand between them, the one
    // of segment k at k + 1: they are calculated over the segments as without the two (one per
    // segment, manoeuvre k on segment k), and the two are put around them at the end. Counting
    // the loop from 1 and writing manoeuvre E instead would overwrite the manoeuvre at the end
    // of segment 0 with the start manoeuvre and leave manoeuvre [count] blank (no segment,
    // level 255, listed by a filter at 255).
    const bool ends = m_Parameters.startAndDestinationManoeuvres;
    manoeuvres.assign(count, Manoeuvre{});
    State st(list, internals, manoeuvres);
    st.count = count;
    for (const RouteListSegment& segment : list.segments) {
        st.countries.push_back(segment.country);
    }
    // A route may begin on a roundabout or on class 0; taking that state from segment 0 keeps the
    // walk from reporting an entry there.
    st.roundabout = st.flag(0, kBit9);
    st.class0 = st.cls(0) == 0;
    if (st.class0) {
        st.number = st.in(0).node.number;
    }
    st.h = (st.class0 || st.roundabout) ? kNoIndex : 0;

    Manoeuvre start;
    Manoeuvre destination;
    if (ends) {
        // Without a polygon (or route links) the angles cannot be measured: the two still
        // stand at their segments, straight on.
        const bool measured = list.points.size() >= 2 && !route.m_RouteLinks.empty();
        // Both headings start at the waypoint, one to its linked network point and one to the
        // neighbouring polygon point; the destination swaps the operands because there the route
        // runs towards the waypoint. Without a link the angle stays 0, which classifies as
        // straight on.
        const auto endManoeuvre = [&](Manoeuvre& m, const CRouteLink* link, GridPoint polygonPoint,
                                      bool first, int32_t segment) {
            int32_t angle = 0;
            if (link != nullptr) {
                const PlanePoint p{link->waypointX, link->waypointY};
                const PlanePoint q{static_cast<double>(link->linkedX),
                                   static_cast<double>(link->linkedY)};
                const int32_t toNetwork = GetHeadingAngle(p, q, nullptr, false);
                const int32_t toPolygon = GetHeadingAngle(p, Plane(polygonPoint), nullptr, false);
                angle = first ? ManoeuvreRules::turnAngle(toNetwork, toPolygon)
                              : ManoeuvreRules::turnAngle(toPolygon, toNetwork);
                m.heading = static_cast<int16_t>(first ? toPolygon : toNetwork);
            }
            m.angle = static_cast<int16_t>(angle);
            m.detailLevel = 10;
            m.locationType = location::Waypoint;
            m_Rules.classifyTurn(m, angle);
            m.segment = m.firstSegment = m.nextSegment = segment;
        };
        endManoeuvre(start, measured ? &route.m_RouteLinks.front() : nullptr,
                     measured ? list.points[1] : GridPoint{}, true, 0);
        endManoeuvre(destination, measured ? &route.m_RouteLinks.back() : nullptr,
                     measured ? list.points[list.points.size() - 2] : GridPoint{}, false,
                     static_cast<int32_t>(count) - 1);
    }

    for (size_t e = 0; e < count; ++e) {
        if (!report(e, count)) {
            LogText("Router", loglevel::Error, "Route list creation canceled.");
            return kListerCanceled;
        }
        Manoeuvre& m = manoeuvres[e];
        m.locationType = st.in(e).locationCode;
        // class0 may already have written this manoeuvre from an earlier segment, when node w of
        // the run lay ahead, so its segment range is kept.
        if (m.firstSegment == kNone) {
            m.firstSegment = static_cast<int32_t>(e);
        }
        if (m.nextSegment == kNone) {
            m.nextSegment = static_cast<int32_t>(e + 1);
        }
        m.segment = static_cast<int32_t>(e);
        if (st.transport(e)) {
            transport(st, e);
        } else {
            node(st, e);
        }
        ManoeuvreRules::markBorder(manoeuvres, e, st.countries);
        classChange(st, e);
    }
    // The last manoeuvre stays out of the closing: with 6 segments, o = 3 and t = 6, z is 5, so 4
    // becomes inner and 3 leads to segment 5.
    const size_t z = std::min(count - 1, st.t);
    ManoeuvreRules::closeSequence(manoeuvres, st.o, z, static_cast<int32_t>(z));
    manoeuvres[count - 1].nextSegment = kNone;
    // The segment fields hold segment indexes, not manoeuvre indexes, so they stay right when the
    // insertion shifts the regular manoeuvres by one.
    if (ends) {
        manoeuvres.insert(manoeuvres.begin(), start);
        manoeuvres.push_back(destination);
    }
    LogText("Router", loglevel::Trace, "<-- ManoeuvreCalculator::calc()");
    return 0;
}

void ManoeuvreCalculator::transport(State& st, size_t e) {
    const int32_t type = (st.flags(e) & segmentbit::TransportLow) != 0 ? location::TransportBit0
                                                                       : location::TransportBit21;
    if (e > 0) {
        Manoeuvre& before = st.m[e - 1];
        before.grade = 0;
        before.side = 0;
        if (st.roundabout) {
            before.kind = manoeuvrekind::RoundaboutToTransport;
            before.roundaboutExits = st.counter;
        } else {
            before.kind = manoeuvrekind::BeforeTransport;
        }
        if (st.transport(e - 1)) {
            before.kind = manoeuvrekind::Continue;
            before.detailLevel = 40;
        } else {
            before.LevelAtMost(10);
        }
        before.attributes.a |= 1U << 4;
        before.locationType = type;
        // Run again because the level 40 assigned above could have replaced a border's level 0;
        // the transport location type stays.
        ManoeuvreRules::markBorder(st.m, e - 1, st.countries);
    }
    // A transport segment ends the open sequence: the manoeuvres around a ferry are never
    // the inner nodes of a junction.
    st.o = e;
    st.t = e + 1;
    st.n = static_cast<int32_t>(e + 1);
    st.pending = kNoIndex;
    Manoeuvre& m = st.m[e];
    m.grade = 0;
    m.side = 0;
    m.kind = manoeuvrekind::Transport;
    m.LevelAtMost(10);
    m.attributes.a |= 1U << 5;
    m.locationType = type;
}

void ManoeuvreCalculator::node(State& st, size_t e) {
    const InternalSegment& in = st.in(e);
    const std::vector<RouteListTrail>& roads = in.node.roads;
    Manoeuvre& m = st.m[e];
    int32_t angle = 0;
    if (!roads.empty() && roads[0].heading != kNoHeading && in.node.arrivingHeading != kNoHeading) {
        angle = ManoeuvreRules::turnAngle(roads[0].heading, in.node.arrivingHeading);
    }
    m.angle = static_cast<int16_t>(angle);
    m.heading = static_cast<int16_t>(in.node.arrivingHeading);
    if (in.node.alternatives > 0) {
        m.attributes.a |= 1U << 13;
        m.LevelAtMost(50);
    }
    const bool right = ManoeuvreRules::drivesOnRight(st.countries[e]);
    // The last segment has no successor and keeps the present state, so a route ending inside a
    // roundabout gets no leave manoeuvre.
    const bool nextInRoundabout = e + 1 < st.count ? st.flag(e + 1, kBit9) : st.roundabout;
    if (nextInRoundabout) {
        if (st.roundabout) {
            m.kind = manoeuvrekind::PassRoundaboutExit;
            m.grade = 0;
            m.side = 0;
            const int32_t exitRelative = roads.empty() ? 0 : roads[0].relativeHeading;
            // An exit is counted as passed when an allowed road other than the one driven lies
            // towards the outside: in right-hand traffic, a road at -70 beside the route's 20.
            const bool outer = std::any_of(roads.begin() + (roads.empty() ? 0 : 1), roads.end(),
                                           [&](const RouteListTrail& road) {
                                               return road.allowed &&
                                                      (right ? road.relativeHeading < exitRelative
                                                             : road.relativeHeading > exitRelative);
                                           });
            if (outer) {
                m.LevelAtMost(50);
                ++st.counter;
            }
        } else {
            m.kind = manoeuvrekind::EnterRoundabout;
            st.roundabout = true;
            st.counter = 1;
            m.side = right ? 2 : 1;
            m.attributes.a |= 1U << 8;
            m.LevelAtMost(40);
        }
        return;
    }
    if (st.roundabout) {
        st.roundabout = false;
        m.kind = manoeuvrekind::LeaveRoundabout;
        m.side = right ? 2 : 1;
        m.roundaboutExits = st.counter;
        m.LevelAtMost(20);
        // The exit begins a new sequence, and h = e lets later nodes gather again. t must be set
        // before stretch, which searches from it.
        st.o = e;
        st.t = e + 1;
        st.h = e;
        // A roundabout left onto a ramp or a motorway enters class 0 at its exit.
        stretch(st, e);
        class0(st, e);
        return;
    }
    junction(st, e, angle);
}

// Adds up the heading changes along the polygon from the last point of segment o to that of
// segment t - 1. The sum is not folded: headings 350, 10 and 40 give 20 + 30 = 50, and a long loop
// may exceed 180.
int32_t ManoeuvreCalculator::curvature(const State& st, size_t o, size_t t) const {
    const std::vector<GridPoint>& polygon = st.list.points;
    const auto last = [&](size_t i) -> int64_t {
        const RouteListSegment& s = st.list.segments[i];
        return s.firstPoint == kNone ? -1 : int64_t{s.firstPoint} + s.pointCount - 1;
    };
    if (t == 0 || t - 1 >= st.count) {
        return 0;
    }
    const int64_t from = last(o);
    const int64_t to = std::min<int64_t>(last(t - 1), static_cast<int64_t>(polygon.size()) - 1);
    int32_t sum = 0;
    int32_t previous = -1;
    for (int64_t i = std::max<int64_t>(from, 0); i < to; ++i) {
        if (polygon[i] == polygon[i + 1]) {
            continue;
        }
        const int32_t heading =
            GetHeadingAngle(Plane(polygon[i]), Plane(polygon[i + 1]), nullptr, false);
        if (previous >= 0) {
            sum += Fold(heading - previous);
        }
        previous = heading;
    }
    return sum;
}

// Recognises the short piece between the two carriageways of a divided road: at most 100 long and
// followed by a one-way road whose name the node before also has on an allowed one-way road and,
// besides that, on its arriving road or a closed one-way road.
bool ManoeuvreCalculator::dualCarriageway(const State& st, size_t e) const {
    if (e == 0 || e + 1 >= st.count) {
        return false;
    }
    const InternalSegment& in = st.in(e);
    if (in.length > 100 || !st.exitOneWay(e)) {
        return false;
    }
    const InternalSegment& next = st.in(e + 1);
    const Utf8String& name = next.node.name.IsEmpty() ? next.node.number : next.node.name;
    if (name.IsEmpty()) {
        return false;
    }
    const InternalSegment& previous = st.in(e - 1);
    const bool arrivingCarries = previous.node.name == name || previous.node.number == name;
    bool allowedCarries = false;
    bool closedCarries = false;
    for (size_t i = 1; i < previous.node.roads.size(); ++i) {
        const RouteListTrail& road = previous.node.roads[i];
        if (road.oneWay && (road.name == name || road.number == name)) {
            (road.allowed ? allowedCarries : closedCarries) = true;
        }
    }
    return allowedCarries && (arrivingCarries || closedCarries);
}

size_t ManoeuvreCalculator::lastTurningNode(const State& st, size_t o, size_t e, bool left) const {
    for (size_t j = e; j > o; --j) {
        const NodeRoads& node = st.in(j).node;
        if (left ? node.allowedLeft : node.allowedRight) {
            return j;
        }
    }
    return o;
}

// Moves u only once e has reached it. With t = 4, ramps on segments 4 and 5 and fewer than two
// alternatives at node 4, u becomes 6.
void ManoeuvreCalculator::stretch(State& st, size_t e) {
    if (e >= st.u) {
        st.u = st.t == 0 ? 1 : st.t;
        while (st.u + 1 < st.count && st.flag(st.u, kBit15) && st.in(st.t).node.alternatives < 2) {
            ++st.u;
        }
    }
}

void ManoeuvreCalculator::junction(State& st, size_t e, int32_t a) {
    std::vector<Manoeuvre>& m = st.m;
    // The sequence of close nodes, the stretch over ramps and the run of one location code.
    if (e >= st.t) {
        st.pending = kNoIndex;
        if (st.h == kNoIndex || e < st.h) {
            st.o = e;
            st.t = e + 1;
            st.n = static_cast<int32_t>(e + 1);
        } else {
            // Must come before o moves, since it marks the nodes between the old o and e.
            ManoeuvreRules::closeSequence(m, st.o, e, st.n);
            st.o = e;
            st.t = e + 1;
            if (st.class0) {
                st.h = kNoIndex;
            } else {
                // Example: e = 3 with bit 10 on segments 4 and 5 but not on 6 gives t = 6, so
                // nodes 3 to 5 count as one junction.
                while (st.t < st.count - 1 && st.flag(st.t, kBit10)) {
                    ++st.t;
                }
            }
            st.n = static_cast<int32_t>(st.t);
        }
    }
    stretch(st, e);
    if (e >= st.v) {
        st.runStart = e;
        const int32_t code = st.in(e).locationCode;
        if (code == 0) {
            st.v = e + 1;
            st.w = e;
        } else {
            st.v = e + 1;
            while (st.v < st.count - 1 && st.in(st.v).locationCode == code) {
                ++st.v;
            }
            st.w = e;
            for (size_t j = e; j < st.v; ++j) {
                if (st.in(j).node.alternatives > 0) {
                    st.w = j;
                    break;
                }
            }
            // Nodes without a text point to the last node before them that has one: in a run 5 to
            // 8 with texts at 5 and 7, node 6 gets 5 and node 8 gets 7.
            if (st.in(e).hasExitText) {
                size_t last = e;
                for (size_t j = e + 1; j < st.v && j < st.internals.size(); ++j) {
                    if (st.internals[j].hasExitText) {
                        last = j;
                    } else {
                        st.internals[j].exitTextIndex = static_cast<int32_t>(last);
                    }
                }
            }
        }
    }
    const size_t x = st.w != e ? kNoIndex : st.stretchNext(e);
    classifyJunction(st, e, a, x);
    // Runs after the junction because class 0 kinds replace the turn; applyTurnClass leaves kinds
    // from EnterClass0 up alone, so later nodes do not undo them.
    class0(st, e);
}

// Weighs the exit, entry 0 of the node's roads, against the others by the count of allowed
// alternatives: none, one, or more. The result goes to node e or to o, so several close nodes can
// read as one turn.
void ManoeuvreCalculator::classifyJunction(State& st, size_t e, int32_t a, size_t x) {
    std::vector<Manoeuvre>& m = st.m;
    const InternalSegment& in = st.in(e);
    const NodeRoads& node = in.node;
    const AngleParam& angles = m_Parameters.angles;
    if (node.roadCount < 2 || node.roads.empty() ||
        (in.wideAlternatives == 0 && std::abs(a) < angles.junction())) {
        return;
    }
    // While more nodes of the sequence follow, its total bend counts; at its last node the node's
    // own angle does.
    const int32_t curv = e + 1 < st.t ? curvature(st, st.o, st.t) : a;
    const RouteListTrail& exit = node.roads[0];
    const int32_t c0 = exit.networkClass;
    const bool dual = dualCarriageway(st, e);
    const bool right = ManoeuvreRules::drivesOnRight(st.countries[e]);
    // Tells whether a road carries the arriving name or number; empty fields do not match, so two
    // nameless roads are not taken for one.
    const auto keeps = [&](const RouteListTrail& road) {
        return (!road.name.IsEmpty() && road.name == node.name) ||
               (!road.number.IsEmpty() && road.number == node.number);
    };
    const auto straight = [&](Manoeuvre& target) { m_Rules.classifyFork(target, 0); };
    // Splits the sequence at the last node that allows a turn to that side, so the turn lands
    // there and the nodes before it close. Bends over 170 keep the sequence whole. o may move, so
    // targets must be looked up afterwards.
    const auto closeAtTurn = [&](bool left) {
        if (std::abs(curv) <= 170) {
            const size_t j = lastTurningNode(st, st.o, e, left);
            ManoeuvreRules::closeSequence(m, st.o, j, st.n);
            st.o = j;
            st.pending = kNoIndex;
        }
    };
    const int32_t alternatives = node.alternatives;

    if (alternatives == 0 && !dual) {
        // Without a choice of road, a bend is not announced on ramps, at connectors or across a
        // border inside the sequence.
        if (st.flag(e, kBit15) || (e + 2 < st.count && st.connector(e + 1)) || st.connector(e) ||
            st.countries[st.o] != st.countries[std::min(st.t, st.count - 1)]) {
            return;
        }
        m_Rules.classifyFork(m[st.o], curv);
        m[st.o].nextSegment = static_cast<int32_t>(st.t);
        return;
    }
    if (alternatives == 1) {
        const auto found = std::find_if(node.roads.begin() + 1, node.roads.end(),
                                        [](const RouteListTrail& road) { return road.allowed; });
        if (found == node.roads.end()) {
            return;
        }
        const RouteListTrail& r = *found;
        const int32_t cr = r.networkClass;
        const int32_t rel = r.relativeHeading;
        const int32_t side = ManoeuvreRules::turnAngle(exit.heading, r.heading) <= 0 ? 2 : 1;
        // A nearly straight route past a road at least two class numbers higher, such as exit 2
        // against 4, is simply straight on.
        if (cr > c0 + 1 && !exit.bit15 && std::abs(a) < angles.slight()) {
            straight(m[e]);
            return;
        }
        if (std::abs(a - rel) < angles.nameChange()) {
            if (c0 == 0 || exit.bit15) {
                // Staying on a plain class 0 road past a ramp or a road of another class needs no
                // advice, unless bit 11 is set.
                if ((cr != c0 || r.bit15) && !exit.bit15 && !st.flag(e, kBit11)) {
                    return;
                }
                if (std::abs(a) >= 70 && std::abs(a - rel) >= 30) {
                    return;
                }
                if (x != kNoIndex) {
                    m[e].nextSegment = static_cast<int32_t>(x);
                }
                ManoeuvreRules::setKeep(m[e], side);
                return;
            }
            if (r.bit15) {
                straight(m[e]);
                return;
            }
            // Following the road's own name or number needs no keep, provided the alternative has
            // no lower class number and either lacks the name, is clearly minor or bends off more.
            if (keeps(exit) && cr >= c0 &&
                (!keeps(r) || cr > st.cls(e) + 1 ||
                 (std::abs(a - rel) >= 30 && std::abs(rel) >= std::abs(a)))) {
                if (!st.flag(e, kBit11)) {
                    straight(m[e]);
                }
                return;
            }
            // The whole sequence bends at least as much as this node, so the total is announced as
            // a turn: at an earlier o with at most one alternative, otherwise at e, which then
            // starts a sequence of its own.
            if (std::abs(curv) >= std::abs(a) && st.o + 1 < st.t) {
                if (st.o != e && st.in(st.o).node.alternatives <= 1) {
                    m_Rules.classifyTurn(m[st.o], curv);
                    m[st.o].LevelAtMost(20);
                    st.pending = e;
                    return;
                }
                ManoeuvreRules::closeSequence(m, st.o, e, st.n);
                st.o = e;
                m_Rules.classifyTurn(m[e], curv);
                m[e].LevelAtMost(20);
                st.pending = e;
                return;
            }
            ManoeuvreRules::setKeep(m[e], side);
            m[e].LevelAtMost(20);
            return;
        }
        if (std::abs(a) < 45 && std::abs(rel) > 40) {
            if (cr >= c0 && keeps(exit)) {
                m_Rules.classifyFork(m[e], a);
            } else if (keeps(r) && !keeps(exit)) {
                m[e].LevelAtMost(20);
            }
            // An alternative at least two classes more important still earns a keep: alternative 2
            // against exit 4 gives 2 + 1 < 4.
            if (cr + 1 < c0) {
                ManoeuvreRules::setKeep(m[e], a <= 0 ? 2 : 1);
            }
            return;
        }
        if (std::abs(a) >= angles.half()) {
            closeAtTurn(curv > 0);
            Manoeuvre& target = m[st.o];
            m_Rules.classifyTurn(target, curv);
            // In right-hand traffic on a dual carriageway a bend of 165 is first class 4, a sharp
            // left turn, and being over 160 it becomes a U-turn.
            if (target.kind == manoeuvrekind::Turn && target.grade == 2 &&
                (right ? curv > 160 : curv < -160) && dual) {
                target.kind = manoeuvrekind::UTurn;
                target.grade = 0;
                target.side = 0;
                target.LevelAtMost(20);
            }
            target.nextSegment = static_cast<int32_t>(st.t);
        } else {
            m_Rules.classifyTurn(m[e], a);
        }
        return;
    }

    // Two or more alternatives, or none on a dual carriageway.
    if ((st.cls(e) == 0 && st.cls(e + 1) == 0 && !st.flag(e, kBit15) && !st.flag(e + 1, kBit15)) ||
        node.roads.size() > 9) {
        return;
    }
    // Mirrors the headings so that the exit lies at 0 or above; after the sort, roads before it
    // are straighter or on the other side, those after it turn sharper.
    const int32_t sign = exit.relativeHeading < 0 ? -1 : 1;
    std::vector<size_t> order(node.roads.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
        return sign * node.roads[i].relativeHeading < sign * node.roads[j].relativeHeading;
    });
    // before ends as the number of counted roads ahead of the exit minus 1. classSoFar rises by at
    // least one per counted road: with an allowed road at 0 and the exit at 90 it goes -2, 0, 3.
    int32_t before = -2;
    int32_t classSoFar = -2;
    int32_t after = -1;
    int32_t classAfter = -1;
    int32_t lowest = 255;
    bool passed = false;
    bool firstAfter = true;
    bool near = false;
    const int32_t limit = -static_cast<int32_t>(angles.values[1]);
    for (size_t pos = 0; pos < order.size(); ++pos) {
        const size_t i = order[pos];
        const RouteListTrail& road = node.roads[i];
        const int32_t rel = sign * road.relativeHeading;
        if (i != 0) {
            lowest = std::min<int32_t>(lowest, road.networkClass);
        }
        if (i == 0) {
            // For pos 0, pos - 1 wraps to the largest size_t and fails the size test.
            for (const size_t neighbour : {pos - 1, pos + 1}) {
                if (neighbour < order.size()) {
                    const RouteListTrail& other = node.roads[order[neighbour]];
                    near = near || (other.allowed &&
                                    std::abs(other.relativeHeading - exit.relativeHeading) <= 30);
                }
            }
        }
        if (!passed) {
            if ((road.allowed || i == 0) && rel > limit) {
                ++before;
                ++classSoFar;
                (void)m_Rules.turnClass(rel, classSoFar);
            }
            if (i == 0) {
                passed = true;
                after = 0;
            }
            continue;
        }
        if (!road.allowed) {
            continue;
        }
        int32_t ignored = -1;
        const int32_t mm = std::max(before, m_Rules.turnClass(rel, ignored).value_or(-1));
        if (firstAfter) {
            classAfter = mm;
            firstAfter = false;
        } else if (mm == classAfter) {
            --classAfter;
        }
        ++after;
    }
    if (lowest > c0 + 1) {
        return;
    }
    int32_t k = classSoFar;
    bool important = false;
    // Leaves a class below 5 for each allowed sharper road: k = 4 with one such road becomes 3,
    // unless before is higher.
    if (k > 4 - after) {
        k = std::max(before, 4 - after);
    } else {
        if (before < 0 && k <= 1) {
            k = 0;
        }
        // The exit and the next sharper road share a class, so the exit moves halfway down: before
        // 0 and classAfter 3 give 1.
        if (classAfter == k && classAfter > before) {
            k = before + (classAfter - before) / 2;
        }
        if (k <= 1 && before > -1) {
            // 6 lies above the last class, so applyTurnClass is skipped and the manoeuvre keeps
            // its kind, grade and side.
            if (classAfter > 2) {
                k = 6;
            }
            important = true;
        }
    }
    size_t target = e;
    // The node belongs to a sequence begun earlier, so the class is taken anew from the total
    // bend.
    if (st.o != e) {
        closeAtTurn(sign * curv > 0 ? exit.relativeHeading > 0 : exit.relativeHeading < 0);
        int32_t maximum = -1;
        k = m_Rules.turnClass(std::abs(curv), maximum).value_or(-1);
        if (!(near && m[st.o].detailLevel <= 40)) {
            target = st.o;
            if (k == 4 && dual) {
                k = 5;
            }
        }
    }
    Manoeuvre& chosen = m[target];
    if (k <= 5) {
        ManoeuvreRules::applyTurnClass(chosen, k, exit.relativeHeading < 0);
    }
    if (important) {
        chosen.LevelAtMost(20);
    }
    chosen.nextSegment = static_cast<int32_t>(st.t);
    // The level drops to 20 when some road in the sequence has a lower class number than the road
    // that leaves it, such as 2 against 3.
    if (target == e && st.t > 0) {
        const std::vector<RouteListTrail>& atLast = st.in(st.t - 1).node.roads;
        const int32_t exitClass = atLast.empty() ? 255 : atLast[0].networkClass;
        for (size_t j = st.o; j < st.t; ++j) {
            for (const RouteListTrail& road : st.in(j).node.roads) {
                if (road.networkClass < exitClass) {
                    chosen.LevelAtMost(20);
                }
            }
        }
    }
}

// Follows the route on and off class 0. Leaving and number changes are written to node w of the
// location run, entering to o. check then skips the segments already looked at, so one change is
// not handled again at each of them.
void ManoeuvreCalculator::class0(State& st, size_t e) {
    if (e < st.check) {
        return;
    }
    std::vector<Manoeuvre>& m = st.m;
    const size_t w = st.w == kNoIndex ? e : st.w;
    if (st.class0) {
        const size_t first = std::min(st.runStart, st.t == 0 ? 0 : st.t - 1);
        size_t o = std::max(st.u, st.v);
        if (o >= st.count) {
            return;
        }
        if (st.cls(o) != 0) {
            // Steps back to the first ordinary segment behind the ramps: from 8, with 6 and 7
            // ordinary and 5 a ramp, o becomes 6, where close nodes may be gathered again.
            while (o > first && st.cls(o - 1) != 0 && !st.flag(o - 1, kBit15)) {
                --o;
            }
            st.check = o;
            st.h = o;
            Manoeuvre& leave = m[w];
            leave.kind = manoeuvrekind::LeaveClass0;
            leave.grade = 0;
            leave.attributes.a |= 1U << 1;
            leave.LevelAtMost(10);
            leave.firstSegment = static_cast<int32_t>(first);
            leave.nextSegment = static_cast<int32_t>(st.stretchNext(e));
            st.class0 = false;
            st.fillSignReference(e);
            return;
        }
        if (!ManoeuvreRules::sameName(st.in(o).node.number, st.number)) {
            Manoeuvre& change = m[w];
            change.kind = manoeuvrekind::Class0NumberChange;
            change.attributes.a |= 1U << 2;
            change.LevelAtMost(10);
            change.firstSegment = static_cast<int32_t>(first);
            change.nextSegment = static_cast<int32_t>(o);
        }
        if (m[e].locationType == 3 || m[e].locationType == 4 ||
            m[w].kind == manoeuvrekind::Class0NumberChange) {
            st.fillSignReference(e);
            st.signReference =
                (w + 1 < st.count && st.in(w + 1).node.signCode == 0) ? w + 1 : kNoIndex;
        }
        st.check = o;
        st.number = st.in(o).node.number;
        return;
    }
    if (st.u < st.count && st.cls(st.u) == 0 && !st.transport(st.u)) {
        Manoeuvre& enter = m[st.o];
        enter.kind = enter.kind == manoeuvrekind::LeaveRoundabout
                         ? manoeuvrekind::RoundaboutToClass0
                         : manoeuvrekind::EnterClass0;
        enter.grade = 0;
        enter.attributes.a |= 1U << 0;
        enter.LevelAtMost(10);
        enter.firstSegment = static_cast<int32_t>(std::min(st.runStart, st.o));
        enter.nextSegment = static_cast<int32_t>(std::min(st.u, st.count - 1));
        st.class0 = true;
        st.check = std::min(st.u + 1, st.count - 1);
        st.number = st.in(st.check).node.number;
        // closeSequence writes n into the nextSegment of o when junction closes the sequence, so n
        // must match or the value set above would be lost.
        st.n = enter.nextSegment;
        st.signReference =
            (st.o + 1 < st.count && st.in(st.o + 1).node.signCode == 0) ? st.o + 1 : kNoIndex;
    }
}

// Compares segment e with the segment its manoeuvre leads to and marks the manoeuvre at o. Inner
// nodes at level 224 and the route's end are skipped, and so is a change onto class 0, which
// class0 handles.
void ManoeuvreCalculator::classChange(State& st, size_t e) {
    std::vector<Manoeuvre>& m = st.m;
    const int32_t next = m[e].nextSegment;
    if (next < 0 || static_cast<size_t>(next) >= st.count || m[e].detailLevel == 224) {
        return;
    }
    const auto n = static_cast<size_t>(next);
    if (st.cls(n) == 0) {
        return;
    }
    Manoeuvre& open = m[std::min(st.o, m.size() - 1)];
    if (st.cls(e) != st.cls(n)) {
        open.attributes.a |= 1U << 11;
        if (std::abs(st.cls(e) - st.cls(n)) >= 3 && st.in(e).wideAlternatives > 0) {
            open.LevelAtMost(20);
        } else {
            open.LevelAtMost(40);
        }
    }
    // Name changes count on classes 2 and above and off the ramps. strict is set, so a missing
    // name is no change when neither segment has a number.
    if (st.cls(e) > 1 && !st.flag(e, kBit15) && !st.flag(n, kBit15) &&
        ManoeuvreRules::namesDiffer(st.in(e).node.name, st.in(e).node.number, st.in(n).node.name,
                                    st.in(n).node.number, true)) {
        open.LevelAtMost(40);
        open.attributes.a |= 1U << 12;
    }
}

} // namespace rtg::lister
