#pragma once
// The distance matrix of routing mode 6: every start and destination becomes a group of entry
// points of the contraction-hierarchies graph (CHAdapterBase), the query program computes the
// whole matrix, and the adapter reads it back 50 start rows at a time through the client's
// section block. A row's cell is the cheapest of the query's answer and the candidates found
// without the query (destinations on a start's own segment, destinations passed on the start's
// walks); on equal cost the candidate applied first stays. A query cell's time is taken as the
// program gives it (whole seconds); a candidate's milliseconds are divided by 1000.
//
// Results: 0; -3207 an empty start or destination list; -3284 a failed exchange while the
// groups are prepared; the query program's code for the matrix or a section (logged "Error
// calculating CH matrix. Error code: <code>"); the waypoint table's codes. The client's
// matrix is ended after every outcome of the query, so its section block never outlives the
// call. With the sink's deliver-rows flag each row goes to the sink and the result stays empty.

#include "routing/engine/MatrixRecords.h"
#include "routing/engine/ch/ChAdapterBase.h"

#include <cstdint>
#include <map>

namespace kx {

// What the matrix adapter needs of the router beyond the walks.
class ChMatrixNetwork : public virtual ChWalkNetwork {
public:
    // The waypoint table of the request's starts and destinations, with the destinations on
    // each start's own segments in `sameSegment` (start -> candidate with its full values, the
    // destination reference being the destination's index). 0 or the table's code.
    virtual int32_t
    BuildMatrixTable(const rtg::CMatrixRequest& request, ChWaypointTable& table,
                     std::multimap<int32_t, ChDirectConnection>& sameSegment) const = 0;
};

namespace detail {
struct ChMatrixTableHolder {
    ChWaypointTable m_matrixTable;
};
} // namespace detail

class MatrixCalculatorCHAdapter : private detail::ChMatrixTableHolder, public CHAdapterBase {
public:
    static constexpr int32_t kSectionRows = 50;

    MatrixCalculatorCHAdapter(const ChMatrixNetwork& network, const ChNodeMapper& mapper,
                              ChQuery& query, bool considerBannedTurns);

    int32_t calcMatrix(const rtg::CMatrixRequest* request, rtg::CMatrixResult* result,
                       const rtg::CMatrixRowSink* sink);

    // Collects the groups, then has the client prepare a matrix of 50-row sections.
    int32_t Prepare() override;
    // (largest of all + sum of the destinations' + sum of the starts' doubled link counts) x
    // 16 + destinations x 612 bytes.
    int64_t MemoryEstimate() const override;

private:
    const ChMatrixNetwork& m_matrixNetwork;
    ChQuery& m_query;
    const rtg::CMatrixRequest* m_request = nullptr;
    std::multimap<int32_t, ChDirectConnection> m_sameSegment;
};

} // namespace kx
