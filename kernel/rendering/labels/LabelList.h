#pragma once
// The label records of one frame, kept in the order they were added and given out in rank
// order: a stable sort by the rank word (unsigned) ascending and
// then by the secondary key ascending. One thread at a time (the render lock).

#include "kernel/rendering/LabelRecord.h"

#include <cstdint>
#include <vector>

class CLabelList {
public:
    static constexpr size_t kReserve = 500;

    CLabelList();

    // Appends a copy; the new record's index in adding order is Count() - 1.
    void Add(const LabelRecord& record);
    void Sort();
    // The record at sorted position i (adding order until Sort runs); i < Count().
    LabelRecord& Get(int32_t i) {
        return m_records[static_cast<size_t>(m_order[static_cast<size_t>(i)])];
    }
    // The record at adding position i.
    LabelRecord& At(int32_t i) { return m_records[static_cast<size_t>(i)]; }
    int32_t Count() const { return static_cast<int32_t>(m_records.size()); }
    void Clear();

private:
    std::vector<LabelRecord> m_records;
    std::vector<int32_t> m_order;
};
