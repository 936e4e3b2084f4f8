/*
 * Keeps the cells row by row in one flat vector, of pairs or of triples depending on the cost
 * flag. Reset chooses the form, and single-cell reads and writes go through Cell, which turns row
 * and column into a position or refuses them.
 */
#include "routing/engine/MatrixRecords.h"

namespace rtg {

void CMatrixResult::Reset(uint32_t rows, uint32_t columns, bool withCost) {
    Clear();
    m_bWithCost = withCost;
    m_nColumns = columns;
    // Widened before the multiplication, so the product is not cut to 32 bits.
    const size_t cells = static_cast<size_t>(rows) * columns;
    if (withCost) {
        m_Triples.assign(cells, CMatrixTriple());
    } else {
        m_Pairs.assign(cells, CMatrixPair());
    }
}

void CMatrixResult::Clear() {
    m_nColumns = 0;
    m_bWithCost = false;
    m_Pairs.clear();
    m_Triples.clear();
}

bool CMatrixResult::Cell(uint32_t row, uint32_t column, size_t& cell) const {
    // The column needs its own test: with 4 columns, row 0 and column 5 would otherwise hit row 1,
    // column 1.
    if (column >= m_nColumns) {
        return false;
    }
    cell = static_cast<size_t>(row) * m_nColumns + column;
    return cell < CellCount();
}

void CMatrixResult::SetPair(uint32_t row, uint32_t column, int32_t distance, int32_t time) {
    size_t cell = 0;
    if (!Cell(row, column, cell)) {
        return;
    }
    if (m_bWithCost) {
        m_Triples[cell] = {distance, time, kMatrixNoRoute};
    } else {
        m_Pairs[cell] = {distance, time};
    }
}

void CMatrixResult::SetCost(uint32_t row, uint32_t column, int32_t cost) {
    size_t cell = 0;
    if (m_bWithCost && Cell(row, column, cell)) {
        m_Triples[cell].cost = cost;
    }
}

CMatrixTriple CMatrixResult::At(uint32_t row, uint32_t column) const {
    size_t cell = 0;
    if (!Cell(row, column, cell)) {
        return {};
    }
    if (m_bWithCost) {
        return m_Triples[cell];
    }
    return {m_Pairs[cell].distance, m_Pairs[cell].time, kMatrixNoRoute};
}

void CMatrixRow::Reset(size_t count, bool withCost) {
    pairs.assign(count, CMatrixPair());
    costs.assign(withCost ? count : 0, kMatrixNoRoute);
}

} // namespace rtg
