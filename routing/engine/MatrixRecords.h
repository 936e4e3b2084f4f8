#pragma once
// The records of a distance matrix calculation: the request (linked start and destination
// waypoints and whether costs are wanted), the result (rows are the starts, columns the
// destinations, each cell {distance in metres, travel time in whole seconds[, cost]}), and
// the row sink that takes finished rows one by one in place of the result.
//
// Every cell starts as -3211 (no route found) in all its values. A result holds either the
// pair form or, when costs are wanted, the triple form; a pair written into the triple form
// leaves the cost at -3211 until the cost is written separately. Cell access outside the
// matrix is ignored on writes and answers -3211 on reads. Plain values of one thread.

#include "kernel/network/LinkerTypes.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace rtg {

inline constexpr int32_t kMatrixNoRoute = -3211;

struct CMatrixPair {
    int32_t distance = kMatrixNoRoute;
    int32_t time = kMatrixNoRoute; // seconds
};

struct CMatrixTriple {
    int32_t distance = kMatrixNoRoute;
    int32_t time = kMatrixNoRoute; // seconds
    int32_t cost = kMatrixNoRoute;
};

// What a matrix calculation is asked: from every start to every destination. The waypoints
// are linked (the linker's response entries) and owned by the request.
class CMatrixRequest {
public:
    CMatrixRequest() = default;
    CMatrixRequest(const CMatrixRequest&) = delete;
    CMatrixRequest& operator=(const CMatrixRequest&) = delete;
    CMatrixRequest(CMatrixRequest&&) = default;
    CMatrixRequest& operator=(CMatrixRequest&&) = default;
    virtual ~CMatrixRequest() = default;

    std::vector<CLinkDesc> m_Starts;
    std::vector<CLinkDesc> m_Destinations;
    bool m_bWithCost = false;
};

class CMatrixResult {
public:
    CMatrixResult() = default;
    CMatrixResult(const CMatrixResult&) = default;
    CMatrixResult& operator=(const CMatrixResult&) = default;
    virtual ~CMatrixResult() = default;

    // rows x columns cells of -3211, in the triple form when withCost is set.
    void Reset(uint32_t rows, uint32_t columns, bool withCost);
    // No cells, no columns.
    void Clear();

    uint32_t Rows() const { return m_nColumns == 0 ? 0 : CellCount() / m_nColumns; }
    uint32_t Columns() const { return m_nColumns; }
    bool WithCost() const { return m_bWithCost; }
    bool Empty() const { return CellCount() == 0; }

    void SetPair(uint32_t row, uint32_t column, int32_t distance, int32_t time);
    void SetCost(uint32_t row, uint32_t column, int32_t cost);
    // The cell; in the pair form its cost is -3211.
    CMatrixTriple At(uint32_t row, uint32_t column) const;

    const std::vector<CMatrixPair>& Pairs() const { return m_Pairs; }
    const std::vector<CMatrixTriple>& Triples() const { return m_Triples; }

private:
    uint32_t CellCount() const {
        return static_cast<uint32_t>(m_bWithCost ? m_Triples.size() : m_Pairs.size());
    }
    // The cell's position, or false outside the matrix.
    bool Cell(uint32_t row, uint32_t column, size_t& cell) const;

    uint32_t m_nColumns = 0;
    bool m_bWithCost = false;
    std::vector<CMatrixPair> m_Pairs;
    std::vector<CMatrixTriple> m_Triples;
};

// One finished row as the calculators hand it to a row sink. Without transposition it is
// the row of start `index` (one pair per destination); transposed it is the column of
// destination `index` (one pair per start). costs has one entry per pair when costs are
// wanted and is empty otherwise.
struct CMatrixRow {
    std::vector<CMatrixPair> pairs;
    std::vector<int32_t> costs;
    uint32_t index = 0;
    bool transposed = false;

    // count pairs (and costs when withCost) of -3211.
    void Reset(size_t count, bool withCost);
};

// The option record of a matrix calculation: with the deliver-rows flag every finished row
// goes to the delivery function instead of into the result, which then stays empty.
class CMatrixRowSink {
public:
    using Delivery = std::function<void(const CMatrixRow&)>;

    CMatrixRowSink() = default;
    CMatrixRowSink(bool deliverRows, Delivery delivery)
        : m_bDeliverRows(deliverRows), m_Delivery(std::move(delivery)) {}
    virtual ~CMatrixRowSink() = default;

    bool DeliversRows() const { return m_bDeliverRows; }
    // Hands the row to the delivery function (nothing without one).
    void Deliver(const CMatrixRow& row) const {
        if (m_Delivery) {
            m_Delivery(row);
        }
    }

    bool m_bDeliverRows = false;
    Delivery m_Delivery;
};

} // namespace rtg
