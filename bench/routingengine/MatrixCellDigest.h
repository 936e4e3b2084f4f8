#pragma once

// A digest of a matrix's cells (row, column, cost, metres, seconds) in the order delivered,
// below 2^32 so that a counter holds it exactly: equal digests, equal cells.

#include "routing/engine/MatrixRecords.h"

#include <cstddef>
#include <cstdint>

namespace benchnet {

class CellDigest {
public:
    void Add(const rtg::CMatrixRow& row) {
        for (size_t j = 0; j < row.pairs.size(); ++j) {
            for (const int32_t word : {int32_t(row.index), int32_t(j), row.costs[j],
                                       row.pairs[j].distance, row.pairs[j].time}) {
                m_hash = (m_hash ^ uint32_t(word)) * 16777619U;
            }
        }
    }
    double Value() const { return double(m_hash); }

private:
    uint32_t m_hash = 2166136261U;
};

} // namespace benchnet
