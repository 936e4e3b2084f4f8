/*
 * Reorders route stops by driving the sequencing library through one session: Init, stops, cost
 * values, matrix, sequencing, Exit. OptimizeSequence builds the tour and stop records from
 * stations, calls DoSequenceOpt and applies the returned ids to the station list. DoSequenceOpt
 * can also be called directly with a prepared tour. The binding is created on first use and kept
 * for later calls, while the stops and the matrix are handed over anew in each session.
 */
#include "routing/engine/router/SequenceOptimizer.h"

#include "routing/base/RtgException.h"

namespace rtg {
namespace {

// Only negative results count as failures; zero and positive values pass.
void Check(int32_t result, const char* what) {
    if (result < 0) {
        throw RtgException(result, ExtBSTR(what));
    }
}

} // namespace

tourvy::MatrixCell SequenceOptimizer::LibraryCell(const tourvy::MatrixCell& seconds) noexcept {
    tourvy::MatrixCell cell = seconds;
    // 125 seconds become 12. Negative values must skip the division: -5 / 10 is 0, which would
    // turn a missing connection into a trip that takes no time.
    if (cell.time >= 0) {
        cell.time /= 10;
    }
    return cell;
}

int32_t SequenceOptimizer::SeqExtMatCalc(const std::vector<tourvy::StopRecord>& stops,
                                         bool fallback) {
    return RtgRethrowing(u"SeqExtMatCalc", [&] {
        std::vector<tourvy::CoordinatePair> points;
        points.reserve(stops.size());
        for (const tourvy::StopRecord& stop : stops) {
            points.push_back(tourvy::CoordinatePair{stop.x, stop.y});
        }
        std::vector<tourvy::MatrixCell> cells =
            m_matrix ? m_matrix(points, fallback) : std::vector<tourvy::MatrixCell>();
        // SetMat receives bare pointers and a count, so the library cannot notice a short matrix
        // itself. An unset matrix function gives an empty list and ends here too.
        if (cells.size() != points.size() * points.size()) {
            throw RtgException(E_FAIL, ExtBSTR("the road matrix does not cover the stops"));
        }
        for (tourvy::MatrixCell& cell : cells) {
            cell = LibraryCell(cell);
        }
        return m_binding->SetMat(static_cast<int32_t>(points.size()), points.data(), cells.data(),
                                 0);
    });
}

void SequenceOptimizer::DoSequenceOpt(const tourvy::SequencingTour& tour,
                                      std::vector<tourvy::StopRecord>& stops,
                                      std::vector<tourvy::StopResult>& results, bool fallback) {
    RtgRethrowing(u"DoSequenceOpt", [&] {
        const auto count = static_cast<int32_t>(stops.size());
        if (count <= 0) {
            throw RtgException(E_INVALIDARG, ExtBSTR("not enough stops for optimisation"));
        }
        if (!m_binding) {
            m_binding = std::make_unique<SequencerBinding>(m_folder);
        }
        if (!m_binding->IsLoaded()) {
            throw RtgException(E_FAIL, ExtBSTR("No TourvyDll found"));
        }
        // Init stands before the try block, so Exit runs only after an Init that succeeded.
        Check(m_binding->Init(), "SOInit failed");
        try {
            Check(m_binding->SetStops(count, stops.data(), 0), "SetStops failed");
            const tourvy::CostValues costs = tour.timeWindows != 0
                                                 ? tourvy::CostValues{1, 1000, 0, 1000, 1440000}
                                                 : tourvy::CostValues{1, 0, 0, 0, 0};
            Check(m_binding->SetCostValues(&costs), "SetCostValues failed");
            // A straight-line tour gets no matrix, so the matrix function is not called for it.
            if (tour.straightLine == 0) {
                Check(SeqExtMatCalc(stops, fallback), "MatCalc failed");
            }
            // The library writes through a raw pointer, so the list needs its full size before the
            // call.
            results.assign(stops.size(), tourvy::StopResult());
            Check(m_binding->DoSequencing(&tour, count, results.data()), "DoSequencing failed.");
        } catch (...) {
            m_binding->Exit();
            throw;
        }
        m_binding->Exit();
    });
}

void SequenceOptimizer::OptimizeSequence(CStationVector& stations, int16_t mode) {
    RtgRethrowing(u"OptimizeSequence", [&] {
        const auto n = static_cast<int32_t>(stations.size());
        const bool openEnd = (mode & kOpenEnd) != 0;
        // Three stations with a fixed end leave a single stop in between, so there is nothing to
        // order.
        if (n < 3 || (n == 3 && !openEnd)) {
            throw RtgException(
                E_FAIL, ExtBSTR("For OptimizeSequence the amount of stations must be 4 or more."));
        }
        tourvy::SequencingTour tour;
        tour.constructionMode = 1;
        tour.improvementMode = 2;
        // The range counts positions from 1: five stations give 2 to 4 with a fixed destination
        // and 2 to 5 with an open end.
        tour.first = 2;
        tour.last = openEnd ? n : n - 1;
        tour.straightLine = static_cast<uint8_t>(mode & kStraightLine);
        std::vector<tourvy::StopRecord> stops(static_cast<size_t>(n));
        for (int32_t i = 0; i < n; ++i) {
            // The id is the 0-based index of the station, which is how the results are mapped back
            // below.
            stops[static_cast<size_t>(i)].id = i;
            stops[static_cast<size_t>(i)].x = stations[static_cast<size_t>(i)].XCoord;
            stops[static_cast<size_t>(i)].y = stations[static_cast<size_t>(i)].YCoord;
        }
        std::vector<tourvy::StopResult> results;
        DoSequenceOpt(tour, stops, results, false);
        // A result naming no station of the list would lose a station: refuse it.
        std::vector<bool> seen(static_cast<size_t>(n), false);
        for (const tourvy::StopResult& r : results) {
            const int32_t number = r.id;
            if (number < 0 || number >= n || seen[static_cast<size_t>(number)]) {
                throw RtgException(E_FAIL, ExtBSTR("the sequencer returned an invalid order"));
            }
            seen[static_cast<size_t>(number)] = true;
        }
        // The list is overwritten in place, so the reordering reads from a copy. The ids 0, 2, 1,
        // 3 put station 2 at index 1 and station 1 at index 2.
        const std::vector<tStation> copy(stations.begin(), stations.end());
        for (int32_t i = 0; i < n; ++i) {
            stations[static_cast<size_t>(i)] =
                copy[static_cast<size_t>(results[static_cast<size_t>(i)].id)];
        }
    });
}

} // namespace rtg
