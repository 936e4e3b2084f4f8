/*
 * Recomputes the travel times of an earlier one-to-many answer along its stored tree of pieces,
 * without searching again. Recalc1ToNRoute walks the pieces with parents first and records the
 * time at the end of each; a destination then adds its own stretch to the end time of the piece it
 * hangs on. WaypointToSegmentTime supplies the stretches at the start and at the destinations.
 * Sums are kept in milliseconds and answered in whole seconds. DataBracket holds the router's data
 * for as long as the call reads it.
 */
#include "routing/engine/OneToManyRecalc.h"

#include "common/log/LogClient.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/layers/LayerAccess.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/RoadEditorLinkCursor.h"
#include "routing/engine/search/RouterCursors.h"
#include "routing/engine/search/SearchNetwork.h"
#include "routing/engine/search/SearchStart.h"
#include "routing/engine/search/SupportRecords.h"
#include "routing/engine/search/WaypointLinkIndex.h"

#include <algorithm>
#include <cmath>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";
// Recalc1ToNRoute can recover from this code for a destination without a piece; elsewhere it is
// passed on or the stretch counts as 0.
constexpr int32_t kNoCandidateSegment = -3265;
constexpr int32_t kParentOutOfOrder = -3266;

bool SameId(const CUniqueID& a, const CUniqueID& b) {
    return a.code == b.code && a.number == b.number && a.index == b.index;
}

bool OpenLink(const SearchContext& context, RouterLinkCursor& link, const CUniqueID& segment) {
    link.Tile().SetContext(context);
    return link.MoveToSegment(segment);
}

// The time (ms) of the piece's link driven from entry time entryMs.
int32_t SegmentTime(CRouterImpl& router, const OneToManyPiece& piece, int64_t entryMs) {
    const PrecomputedRouterParameter& p = router.Params();
    RoadEditorLinkCursor link(p.m_bEnableRoadEditor, router.Layer());
    // A segment that cannot be opened adds 0 ms and does not end the recalculation.
    if (!OpenLink(router.Context(), link, piece.id)) {
        return 0;
    }
    TravelTimeModel& times = router.TravelTimes();
    // The model works on the link loaded last, so this has to come before the time is asked for.
    times.LoadLink(link);
    int32_t timeMs = times.Time(entryMs, link.Length(), piece.against == 0 ? 1 : 0);
    // The marker is not a duration and must not enter the sum, so such a link counts as 0 ms
    // before any additional time.
    if (timeMs == TravelTimeModel::kImpassableTime) {
        timeMs = 0;
    }
    if (const RouterExceptions* exceptions = router.Exceptions(); exceptions != nullptr) {
        timeMs += exceptions->AdditionalTime(
            ElementKey{link.Tile().CountryIndex(), link.Tile().TileNumber(), link.LinkIndex()});
    }
    return timeMs;
}

int32_t PieceTime(CRouterImpl& router, const OneToManyPiece& piece, int64_t entryMs) {
    // Only a segment's time depends on the entry time. A connection's duration is scaled to
    // milliseconds, so 90 becomes 90000, and an invalid connection or any other kind adds nothing.
    switch (piece.kind) {
    case OneToManyPiece::kSegment:
        return SegmentTime(router, piece, entryMs);
    case OneToManyPiece::kConnection: {
        const ConnectionCursor connection(router.Context(), true, piece.id);
        return connection.IsValid() ? static_cast<int32_t>(connection.Duration()) * 1000 : 0;
    }
    default:
        return 0;
    }
}

// Takes the router's data for the call and gives it back on every exit.
class DataBracket {
public:
    explicit DataBracket(CRouterImpl& router, uint32_t direction) : m_Router(router) {
        // Remembered in a member so that the destructor releases the dynamic data exactly when it
        // was taken, whatever the parameters say by then.
        m_bDynamic = router.Params().m_bEnableDynamic && router.Layer() != nullptr;
        if (m_bDynamic) {
            router.TakeDynamicData();
            router.Layer()->SetRoutingDirection(direction == 1 ? 1 : 0);
        }
        router.TakeCountryData();
        // Points the time model at the current parameters and layer, which the piece and waypoint
        // times computed under this bracket rely on.
        router.TravelTimes().Bind(&router.Params(), router.Layer());
    }
    DataBracket(const DataBracket&) = delete;
    DataBracket& operator=(const DataBracket&) = delete;
    ~DataBracket() {
        if (m_bDynamic) {
            m_Router.ReleaseDynamicData();
        }
        m_Router.ReleaseCountryData();
    }

private:
    CRouterImpl& m_Router;
    bool m_bDynamic = false;
};

} // namespace

// Uses the first candidate, in list order, that names the segment: its approach time, plus the
// stretch to the chosen node entry when it lies on a segment. timeMs is written only on success;
// -3265 means that no candidate matched.
int32_t WaypointToSegmentTime(CRouterImpl& router, const CLinkDesc& waypoint,
                              const CUniqueID& segment, int32_t& timeMs, const CUniqueID* node) {
    const PrecomputedRouterParameter& p = router.Params();
    for (uint32_t c = 0; waypoint.m_pLinkList && c < waypoint.m_nLinkCount; ++c) {
        const CStandardLinkDesc& candidate = waypoint.m_pLinkList[c];
        const bool onSegment = candidate.m_nLinkType == CLocation::ltSegment;
        const bool onConnection = candidate.m_nLinkType == CLocation::ltCombinedTransport;
        // The entries' identifiers: the segment (or connection) once per node entry, or the
        // nodes of a node candidate.
        int32_t match = -1;
        // A segment or connection candidate compares the same identifier on every pass, so it
        // matches at 0 or not at all; a node candidate matches at the index of its own node.
        for (int16_t j = 0; match < 0 && j < candidate.m_nNodeCount; ++j) {
            const CUniqueID* id = nullptr;
            if ((onSegment || onConnection) && candidate.m_pElementId) {
                id = candidate.m_pElementId.get();
            } else if (candidate.m_pRtgNodeIds) {
                id = &candidate.m_pRtgNodeIds[j];
            }
            if (id != nullptr && SameId(*id, segment)) {
                match = j;
            }
        }
        // A waypoint on a connection stands at the connection's node: a destination met there
        // names that node.
        for (int16_t j = 0;
             onConnection && match < 0 && candidate.m_pRtgNodeIds && j < candidate.m_nNodeCount;
             ++j) {
            if (SameId(candidate.m_pRtgNodeIds[j], segment)) {
                match = j;
            }
        }
        if (match < 0) {
            continue;
        }
        // Both node entries of a segment candidate name the segment: the entry is the one at
        // the node where the search met or left the waypoint.
        for (int16_t j = 0; onSegment && node != nullptr && candidate.m_pRtgNodeIds &&
                            j < std::min<int16_t>(candidate.m_nNodeCount, 2);
             ++j) {
            // If the segment matched at entry 0 but the search used the node of entry 1, match
            // becomes 1 and the other length is taken below. When neither entry names the node,
            // the first match stands.
            if (SameId(candidate.m_pRtgNodeIds[j], *node)) {
                match = j;
                break;
            }
        }
        // A candidate on a connection has its approach too: the search seeds it with it.
        int64_t total = ApproachOf(p, waypoint.m_nWaypointType, candidate).timeMs;
        if (onSegment) {
            RouterLinkCursor link;
            if (OpenLink(router.Context(), link, segment)) {
                TravelTimeModel& times = router.TravelTimes();
                times.LoadLink(link);
                const int32_t partial = match == 0 ? candidate.m_nLength1 : candidate.m_nLength2;
                // Seconds per kilometre equal milliseconds per metre: 72 over a stretch of 250
                // adds 18000 ms. The product is formed in 64 bits.
                total += int64_t{router.GetSecondsPerKm(times.NetworkClass(), times.Category())} *
                         partial;
            }
        }
        timeMs = static_cast<int32_t>(total);
        return 0;
    }
    return kNoCandidateSegment;
}

int32_t Recalc1ToNRoute(CRouterImpl& router, const C1ToNRouteRequest* request,
                        const C1ToNRouteResponse* previous, std::vector<int32_t>* times) {
    if (request == nullptr || previous == nullptr || times == nullptr || !request->m_pStart ||
        router.Scratch().agency == nullptr) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    const OneToManyDetails& details = previous->m_Details;
    const uint32_t n = request->m_nDestinationCount;
    // Filled before the steps that can fail, so the caller gets one entry per destination even on
    // an error, with -1 where no time was reached.
    times->assign(n, -1);
    std::vector<int64_t> pieceTimes;
    pieceTimes.reserve(details.pieces.size());
    // Declared before the network and the index, so the data is released only after both are gone,
    // whichever return is taken.
    const DataBracket bracket(router, details.direction);

    ExpansionSolution solutions;
    // Each set-up step runs only if the one before succeeded; the solutions must have their size
    // before the initial segments are entered into them.
    int32_t result = solutions.init(n);
    SearchNetwork network(router.Context(), router.Prices());
    WaypointLinkIndex index(router.Params(), network, network);
    if (result == 0) {
        result = index.setupForOneToMany(request);
    }
    if (result == 0) {
        result =
            Identical1ToNInitSegments(index, solutions, details.direction == 1, router.MapData());
    }
    if (result != 0) {
        LogText(kChannel, loglevel::Error,
                "CRouterImpl::Recalc1ToNRoute(..):  Identical1ToNInitSegments(..) failed!");
    }
    for (size_t i = 0; i < details.pieces.size(); ++i) {
        const OneToManyPiece& piece = details.pieces[i];
        int64_t entry = 0;
        if (piece.parent >= 0) {
            // The parent's end time must already be in the list, so a piece that names itself or a
            // later one is refused.
            if (static_cast<size_t>(piece.parent) >= i) {
                return kParentOutOfOrder;
            }
            // A piece starts when its parent ends: if the parent ends at 4000 ms and this piece
            // takes 2500, its own end is 6500.
            entry = pieceTimes[static_cast<size_t>(piece.parent)];
        } else if (piece.kind != OneToManyPiece::kConnection) {
            // A root piece starts after the approach from the start waypoint, looked up by the
            // piece's index. The seed node, when recorded, decides which end of the segment the
            // approach leads to. Without a recorded segment or a match the piece starts at 0.
            const auto start = details.startSegments.find(static_cast<int32_t>(i));
            int32_t approach = 0;
            const auto seed = details.startNodes.find(static_cast<int32_t>(i));
            if (start != details.startSegments.end() &&
                WaypointToSegmentTime(router, *request->m_pStart, start->second, approach,
                                      seed != details.startNodes.end() ? &seed->second : nullptr) ==
                    0) {
                entry = approach;
            }
        }
        // The entry time is also passed on, because the time on a segment can depend on the moment
        // it is entered. One value is added per piece, which keeps both lists on the same index.
        pieceTimes.push_back(entry + PieceTime(router, piece, entry));
    }
    // An error from the set-up keeps this loop from starting, and an error inside ends it; times
    // already written stay.
    for (uint32_t i = 0; result == 0 && i < n; ++i) {
        // A negative earlier time is a code and not a duration, so it is carried over unchanged.
        if (previous->m_pLengths && previous->m_pTimes && i < previous->m_nCount &&
            previous->m_pTimes[i] < 0) {
            (*times)[i] = previous->m_pTimes[i];
            continue;
        }
        const CUniqueID segment =
            i < details.destinationSegments.size() ? details.destinationSegments[i] : CUniqueID();
        // -1 means that no piece lies between start and destination; a missing entry is treated
        // the same way.
        const int32_t piece =
            i < details.destinationPieces.size() ? details.destinationPieces[i] : -1;
        if (piece == -1 && solutions[i].found != 0 && solutions[i].secondFlag != 0) {
            // Reached along the start's own segment: the stretch between the two link points,
            // not the sum of both link points' stretches to the segment's end.
            (*times)[i] = static_cast<int32_t>(static_cast<uint32_t>(solutions[i].time) / 1000U);
            continue;
        }
        if (piece < -1 || (piece >= 0 && static_cast<size_t>(piece) >= pieceTimes.size())) {
            // The destination hangs on a piece the tree does not hold.
            result = kParentOutOfOrder;
            break;
        }
        int32_t t = 0;
        const CUniqueID* reached =
            i < details.destinationNodeIds.size() ? &details.destinationNodeIds[i] : nullptr;
        // A result of -3265 is not final here: without a piece, a solution found on the initial
        // segments still supplies the time.
        const int32_t code =
            WaypointToSegmentTime(router, request->m_pDestinations[i], segment, t, reached);
        if (code == 0) {
            // A stretch of 3000 ms on a piece ending at 61500 gives 64500, which is answered as 64
            // seconds.
            int64_t total = t;
            if (piece >= 0) {
                total += pieceTimes[static_cast<size_t>(piece)];
            } else {
                // Without a piece both waypoints must name the same segment, and the two stretches
                // are added. No node is passed for the start, so its first matching entry counts.
                int32_t fromStart = 0;
                result = WaypointToSegmentTime(router, *request->m_pStart, segment, fromStart);
                if (result != 0) {
                    break;
                }
                total += fromStart;
            }
            (*times)[i] = static_cast<int32_t>(static_cast<uint32_t>(total) / 1000U);
        } else if (code == kNoCandidateSegment && piece == -1 && solutions[i].found != 0) {
            (*times)[i] = static_cast<int32_t>(static_cast<uint32_t>(solutions[i].time) / 1000U);
        } else {
            result = code;
        }
    }
    return result;
}

} // namespace rtg
