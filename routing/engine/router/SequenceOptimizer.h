#pragma once
// Orders the stations of a route with the tour sequencing library (through SequencerBinding):
// the start stays first and, unless the tour has an open end, the destination stays last; the
// stops in between are ordered by the library over a road matrix, or by straight lines.
//
// The road matrix comes from the matrix function (the engine's matrix over the stops, square,
// row by row, durations in seconds, negative values for pairs without connection). The
// library reads a cell's time in ten-second units: the durations handed to it are the
// seconds divided by 10, truncated; negative values pass unchanged.
//
// Failures are RtgException located at "DoSequenceOpt" (and "OptimizeSequence"); once the
// library's stops were set, SOExit runs on every way out. Worker thread only.

#include "interfaces/sequencing/TourRecords.h"
#include "routing/engine/router/SequencerBinding.h"
#include "routing/engine/search/Stations.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rtg {

class SequenceOptimizer {
public:
    // The road matrix of the coordinates (map units): count x count cells, row by row.
    using MatrixFunction = std::function<std::vector<tourvy::MatrixCell>(
        const std::vector<tourvy::CoordinatePair>& points, bool fallback)>;

    // Sequencing mode bits of the route option OptimizeSequenceMode.
    static constexpr int16_t kStraightLine = 1;
    static constexpr int16_t kOpenEnd = 4;

    // folder: the routing module's folder, where the library is loaded from on first use.
    SequenceOptimizer(std::string folder, MatrixFunction matrix)
        : m_folder(std::move(folder)), m_matrix(std::move(matrix)) {}

    // Runs the library over the stops and writes count results (the stop numbers in tour
    // order, with the library's times). Throws "not enough stops for optimisation" for a count
    // below 1, "No TourvyDll found" without the library, and "<step> failed" with the
    // library's result as code.
    void DoSequenceOpt(const tourvy::SequencingTour& tour, std::vector<tourvy::StopRecord>& stops,
                       std::vector<tourvy::StopResult>& results, bool fallback);
    // Hands the library the road matrix of the stops; the library's result.
    int32_t SeqExtMatCalc(const std::vector<tourvy::StopRecord>& stops, bool fallback);
    // Reorders the stations in place: 4 or more stations, or 3 with the open-end bit.
    void OptimizeSequence(CStationVector& stations, int16_t mode);

    // The library's cell for a matrix cell in seconds.
    static tourvy::MatrixCell LibraryCell(const tourvy::MatrixCell& seconds) noexcept;

    SequencerBinding* Binding() const noexcept { return m_binding.get(); }

private:
    std::string m_folder;
    MatrixFunction m_matrix;
    std::unique_ptr<SequencerBinding> m_binding;
};

} // namespace rtg
