/*
 * Computes a distance matrix through the external query and merges its cells with candidates found
 * without it. calcMatrix builds the waypoint table, lets Prepare collect the entry points and
 * announce the matrix, runs the query, then reads the answer section by section. For each start
 * row the same-segment candidates are offered first, the direct connections next and the query's
 * cells last, and a later one wins only when it is strictly cheaper. Finished rows go either to
 * the sink or into the result. Once Prepare has been entered, the returns in calcMatrix are
 * preceded by EndMatrix.
 */
#include "routing/engine/ch/MatrixCalculatorCHAdapter.h"

#include "common/log/LogClient.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>
#include <vector>

namespace kx {
namespace {

constexpr const char* kChannel = "Router";
constexpr int32_t kTraceLevel = 300;
constexpr int32_t kErrorLevel = 20;

void LogMatrixError(int32_t code) {
    const std::string text = "Error calculating CH matrix. Error code: " + std::to_string(code);
    LogText(kChannel, kErrorLevel, text.c_str());
}

} // namespace

// m_matrixTable sits in the first base class, so it is already constructed when CHAdapterBase is
// handed it; swapping the two bases would break that.
MatrixCalculatorCHAdapter::MatrixCalculatorCHAdapter(const ChMatrixNetwork& network,
                                                     const ChNodeMapper& mapper, ChQuery& query,
                                                     bool considerBannedTurns)
    : CHAdapterBase(network, mapper, m_matrixTable, considerBannedTurns), m_matrixNetwork(network),
      m_query(query) {
    SetQuery(&query);
}

int32_t MatrixCalculatorCHAdapter::Prepare() {
    if (const int32_t r = CollectEntries(); r != 0) {
        return r;
    }
    return m_query.PrepareMatrix(kSectionRows);
}

// Reads the request that calcMatrix stored, so it gives 0 before the first call and needs that
// request to be still alive. Example: one start with 1 link and two destinations with 2 and 3
// links double to 2, 4 and 6, which gives (6 + 10 + 2) x 16 + 2 x 612 = 1512.
int64_t MatrixCalculatorCHAdapter::MemoryEstimate() const {
    if (m_request == nullptr) {
        return 0;
    }
    int64_t largest = 0;
    int64_t starts = 0;
    int64_t destinations = 0;
    for (const CLinkDesc& start : m_request->m_Starts) {
        const int64_t s = 2 * int64_t{start.m_nLinkCount};
        largest = std::max(largest, s);
        starts += s;
    }
    for (const CLinkDesc& destination : m_request->m_Destinations) {
        const int64_t d = 2 * int64_t{destination.m_nLinkCount};
        largest = std::max(largest, d);
        destinations += d;
    }
    return (largest + destinations + starts) * 16 +
           static_cast<int64_t>(m_request->m_Destinations.size()) * 612;
}

int32_t MatrixCalculatorCHAdapter::calcMatrix(const rtg::CMatrixRequest* request,
                                              rtg::CMatrixResult* result,
                                              const rtg::CMatrixRowSink* sink) {
    LogText(kChannel, kTraceLevel, "--> MatrixCalculatorCHAdapter::calcMatrix()");
    if (request == nullptr || request->m_Starts.empty() || request->m_Destinations.empty()) {
        return chcode::NotOneGroup;
    }
    const bool deliver = sink != nullptr && sink->DeliversRows();
    // A null result is accepted only when the sink takes the rows, because the result is then
    // never touched.
    if (!deliver && result == nullptr) {
        return chcode::NotOneGroup;
    }
    m_request = request;
    m_matrixTable = ChWaypointTable{};
    m_sameSegment.clear();
    if (const int32_t r = m_matrixNetwork.BuildMatrixTable(*request, m_matrixTable, m_sameSegment);
        r != 0) {
        return r;
    }
    // An exception during preparation becomes an error code here, and the matrix is ended on this
    // way out too.
    try {
        if (const int32_t r = Prepare(); r != 0) {
            m_query.EndMatrix();
            return r;
        }
    } catch (const std::exception&) {
        m_query.EndMatrix();
        return chcode::QueryFailed;
    }
    const auto columns = static_cast<uint32_t>(request->m_Destinations.size());
    const bool withCost = request->m_bWithCost;
    rtg::CMatrixRow row;
    if (deliver) {
        row.Reset(columns, withCost);
    } else {
        result->Reset(static_cast<uint32_t>(request->m_Starts.size()), columns, withCost);
    }
    int32_t code = m_query.CalcMatrixQuery(kSectionRows);
    if (code != 0) {
        LogMatrixError(code);
    } else {
        const int32_t n = m_query.GetStartCount();
        // Limits j to the request's columns, since best and the row are sized by them and not by
        // the query's count.
        const int32_t m = std::min<int32_t>(m_query.GetDestCount(), static_cast<int32_t>(columns));
        std::vector<int32_t> best(columns);
        // With 120 starts the offsets are 0, 50 and 100, and the last section holds 20 rows. i
        // counts within the section, as GetMatrixElement expects, while r is the row in the whole
        // matrix.
        for (int32_t offset = 0; offset < n && code == 0; offset += kSectionRows) {
            code = m_query.FillMatrixSection(offset);
            if (code != 0) {
                LogMatrixError(code);
                break;
            }
            for (int32_t i = 0; i < kSectionRows && offset + i < n; ++i) {
                const int32_t r = offset + i;
                const auto rowIndex = static_cast<uint32_t>(r);
                if (deliver) {
                    row.Reset(columns, withCost);
                    row.index = rowIndex;
                }
                // INT_MAX stands for "nothing stored yet", so the first candidate with a lower
                // cost is taken.
                std::fill(best.begin(), best.end(), INT_MAX);
                auto store = [&](int32_t j, int32_t distance, int32_t time, int32_t cost) {
                    const auto column = static_cast<uint32_t>(j);
                    best[column] = cost;
                    if (deliver) {
                        row.pairs[column] = rtg::CMatrixPair{distance, time};
                        if (withCost) {
                            row.costs[column] = cost;
                        }
                    } else {
                        result->SetPair(rowIndex, column, distance, time);
                        if (withCost) {
                            result->SetCost(rowIndex, column, cost);
                        }
                    }
                };
                auto offer = [&](const ChDirectConnection& candidate) {
                    const int32_t j = candidate.destination;
                    if (j >= 0 && static_cast<uint32_t>(j) < columns &&
                        candidate.cost < best[static_cast<size_t>(j)]) {
                        // The division cuts off: 2999 ms becomes 2 s.
                        store(j, candidate.distance, candidate.time / 1000, candidate.cost);
                    }
                };
                const auto same = m_sameSegment.equal_range(r);
                for (auto it = same.first; it != same.second; ++it) {
                    offer(it->second);
                }
                const auto direct = DirectConnections().equal_range(r);
                for (auto it = direct.first; it != direct.second; ++it) {
                    offer(it->second);
                }
                for (int32_t j = 0; j < m; ++j) {
                    const ChResultCell* cell = m_query.GetMatrixElement(i, j);
                    // A cell's status holds its cost. The not-found code is negative and would
                    // pass as the cheapest value, hence the separate test for it.
                    if (cell != nullptr && cell->status < best[static_cast<size_t>(j)] &&
                        cell->status != chcode::RouteNotFound) {
                        store(j, cell->first, cell->second, cell->status);
                    }
                }
                if (deliver) {
                    // The same row object is reset for the next start, so the sink has to take
                    // what it needs during this call.
                    sink->Deliver(row);
                }
            }
        }
    }
    m_query.EndMatrix();
    m_direct.clear();
    LogText(kChannel, kTraceLevel, "<-- MatrixCalculatorCHAdapter::calcMatrix()");
    return code;
}

} // namespace kx
