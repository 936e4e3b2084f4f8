/*
 * Builds a distance matrix from one-to-many searches, one per entry of the shorter waypoint list.
 * calc copies the router's parameters, narrows the copy's rectangle in the automatic mode, makes a
 * price set from it and loops over the rows. Each response goes either to the sink or into the
 * result, and progress is reported after it. During the loop the router's one-to-many state points
 * at the call's memo. The progress callback may change the router between rows, which the loop
 * detects by comparing the settings serial.
 */
#include "routing/engine/MatrixCalculator.h"

#include "common/log/LogClient.h"
#include "routing/engine/OneToManyRoute.h"
#include "routing/engine/RouterError.h"
#include "routing/engine/RouterImpl.h"
#include "routing/engine/search/OneToManyParam.h"
#include "routing/engine/search/OneToManySearch.h"
#include "routing/engine/search/PriceSet.h"
#include "routing/engine/search/SupportRecords.h"
#include "routing/engine/search/memo/ExpansionMemo.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace rtg {

namespace {

constexpr const char* kChannel = "Router";

// Hands the calculation's expansion memo to the router's one-to-many searches while the rows
// run.
class MemoInUse {
public:
    MemoInUse(OneToManyState& state, ExpansionMemo& memo) : m_state(state) {
        m_state.matrixMemo = &memo;
    }
    // Sets the pointer to null instead of restoring an earlier one, so two of these must not
    // overlap on the same state.
    ~MemoInUse() { m_state.matrixMemo = nullptr; }
    MemoInUse(const MemoInUse&) = delete;
    MemoInUse& operator=(const MemoInUse&) = delete;

private:
    OneToManyState& m_state;
};

} // namespace

MatrixCalculator::MatrixCalculator(CRouterImpl& router)
    : m_router(router), m_Progress(router.Progress()) {}

int32_t MatrixCalculator::CheckProgress(int32_t percentage) const {
    if (m_Progress && !m_Progress(percentage)) {
        LogText(kChannel, loglevel::Error, "Matrix calculation canceled.");
        return routererr::Canceled;
    }
    return 0;
}

void MatrixCalculator::RestrictToWaypoints(const CMatrixRequest& request,
                                           PrecomputedRouterParameter& parameters) {
    // The test after both passes relies on the box starting inverted, with its minimum above its
    // maximum, to tell that no point was added.
    LinkPointBox box;
    const auto extend = [&box](const std::vector<CLinkDesc>& waypoints) {
        for (const CLinkDesc& waypoint : waypoints) {
            // Only the first candidate's link point widens the box; a waypoint without one is
            // passed over.
            if (!waypoint.m_pLinkList || waypoint.m_nLinkCount == 0 ||
                !waypoint.m_pLinkList[0].m_pLinkPoint) {
                continue;
            }
            const LinkPoint& point = *waypoint.m_pLinkList[0].m_pLinkPoint;
            const auto x = static_cast<int32_t>(point.x);
            const auto y = static_cast<int32_t>(point.y);
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
        }
    };
    extend(request.m_Destinations);
    extend(request.m_Starts);
    if (box.minX > box.maxX) {
        return; // no waypoint with a link point: the rectangle stays as it is
    }
    // Computed in 64 bits so that neither the product nor the sums below overflow. With an
    // extension of 2 the margin is 508, and a box from 1000 to 3000 becomes 492 to 3508.
    const int64_t margin = static_cast<int64_t>(parameters.m_RectangleExtension) * 254;
    const auto clamp = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
    };
    RouterRectangle rectangle;
    rectangle.left = clamp(box.minX - margin);
    rectangle.right = clamp(box.maxX + margin);
    rectangle.bottom = clamp(box.minY - margin);
    rectangle.top = clamp(box.maxY + margin);
    parameters.SetRectangle(rectangle);
}

int32_t MatrixCalculator::calc(const CMatrixRequest* request, CMatrixResult* result,
                               const CMatrixRowSink* sink, int32_t /*progress*/) {
    const bool deliver = sink != nullptr && sink->DeliversRows();
    if (request == nullptr || (!deliver && result == nullptr)) {
        LogText(kChannel, loglevel::Error, "Internal error.");
        return routererr::InternalError;
    }
    // A copy, so the narrowed rectangle never reaches the router's own parameters.
    PrecomputedRouterParameter parameters = m_router.Params();
    if (parameters.RectangleRestrictionMode == rectanglemode::Auto) {
        RestrictToWaypoints(*request, parameters);
    }
    const auto starts = static_cast<uint32_t>(request->m_Starts.size());
    const auto destinations = static_cast<uint32_t>(request->m_Destinations.size());
    const bool withCost = request->m_bWithCost;
    // Done before the return for empty lists, so the result loses its earlier cells even when no
    // search runs.
    if (!deliver) {
        result->Reset(starts, destinations, withCost);
    }
    // With 5 starts and 2 destinations this is true and 2 backward searches run instead of 5
    // forward ones; equal counts stay forward.
    const bool transposed = destinations < starts;
    const std::vector<CLinkDesc>& iterated =
        transposed ? request->m_Destinations : request->m_Starts;
    const std::vector<CLinkDesc>& other = transposed ? request->m_Starts : request->m_Destinations;
    // The iterated list is the shorter one, so this catches an empty list on either side.
    if (iterated.empty()) {
        return 0;
    }
    // The calculation's own prices: the router's, with the waypoints' rectangle.
    std::optional<PriceSet> prices;
    prices.emplace(m_router.Prices(), parameters);
    uint64_t serial = m_router.SettingsSerial();
    const OneToManyCall call{static_cast<int16_t>(transposed ? C1ToNRoutingParam::kBackward
                                                             : C1ToNRoutingParam::kForward)};
    // The rows share what their expansions found; nothing of it outlives the call.
    ExpansionMemo memo;
    // Declared after the memo and therefore destroyed before it: the state's pointer is cleared
    // while the memo still exists, on the early returns too.
    const MemoInUse inUse(m_router.OneToMany(), memo);
    const auto count = static_cast<uint32_t>(iterated.size());
    const auto width = static_cast<uint32_t>(other.size());
    CMatrixRow row;
    row.transposed = transposed;
    for (uint32_t k = 0; k < count; ++k) {
        if (m_router.SettingsSerial() != serial) {
            // The progress callback set the router otherwise: the later rows search with the
            // router's prices as they are now.
            prices.emplace(m_router.Prices(), m_router.Params());
            serial = m_router.SettingsSerial();
        }
        // The current row is included: three rows announce 3, 2 and 1.
        memo.SetRowsAhead(count - k);
        C1ToNRouteRequest search;
        // The iterated waypoint takes the start slot even when it is a destination of the matrix;
        // the direction in the call tells the search which way to run.
        search.m_pStart = std::make_unique<CLinkDesc>(CopyLinkDesc(iterated[k]));
        search.m_nDestinationCount = width;
        search.m_pDestinations = std::make_unique<CLinkDesc[]>(width);
        for (uint32_t j = 0; j < width; ++j) {
            search.m_pDestinations[j] = CopyLinkDesc(other[j]);
        }
        C1ToNRouteResponse response;
        int32_t code = Calc1ToNRoute(m_router, *prices, call, m_router.Scratch(),
                                     m_router.OneToMany(), &search, &response, {});
        if (code != 0) {
            return code;
        }
        // Keeps the reads within the response and the writes within the row; cells beyond the
        // answered count stay at -3211.
        const uint32_t answered = std::min(response.m_nCount, width);
        if (deliver) {
            // The same row object serves every search, so it is refilled here, or values of the
            // previous row could remain in unanswered cells.
            row.Reset(width, withCost);
            row.index = k;
            for (uint32_t j = 0; j < answered; ++j) {
                row.pairs[j] = {response.m_pLengths[j], response.m_pTimes[j]};
                if (withCost) {
                    row.costs[j] = response.m_pCosts[j];
                }
            }
            // The sink sees a reference to the reused row, so a receiver that wants to keep it
            // must copy it.
            sink->Deliver(row);
        } else {
            for (uint32_t j = 0; j < answered; ++j) {
                // In a transposed run, search 1 and answer 4 land in row 4, column 1.
                const uint32_t r = transposed ? j : k;
                const uint32_t c = transposed ? k : j;
                result->SetPair(r, c, response.m_pLengths[j], response.m_pTimes[j]);
                // Must follow SetPair, which puts the cost of a triple back to -3211; a result in
                // pair form ignores the call.
                result->SetCost(r, c, response.m_pCosts[j]);
            }
        }
        // Widened to 64 bits before multiplying, so large row counts do not overflow. Of three
        // rows the first reports 33 and the last 100. The row is already stored or delivered when
        // a cancellation takes effect.
        code = CheckProgress(static_cast<int32_t>((100 * (static_cast<uint64_t>(k) + 1)) / count));
        if (code != 0) {
            return code;
        }
    }
    return 0;
}

} // namespace rtg
