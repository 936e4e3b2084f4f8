/*
 * Keeps the records in one vector and a parallel vector of indices into it. Sorting permutes the
 * indices alone, so a record's adding position stays valid for At while Get follows the sorted
 * order.
 */
#include "kernel/rendering/labels/LabelList.h"

#include <algorithm>

CLabelList::CLabelList() {
    m_records.reserve(kReserve);
    m_order.reserve(kReserve);
}

void CLabelList::Add(const LabelRecord& record) {
    // Taken before the push, so the size is the index the new record is about to get.
    m_order.push_back(static_cast<int32_t>(m_records.size()));
    m_records.push_back(record);
}

void CLabelList::Sort() {
    if (m_order.size() < 2) {
        return;
    }
    std::stable_sort(m_order.begin(), m_order.end(), [this](int32_t a, int32_t b) {
        const LabelRecord& ra = m_records[static_cast<size_t>(a)];
        const LabelRecord& rb = m_records[static_cast<size_t>(b)];
        if (ra.rankWord != rb.rankWord) {
            return ra.rankWord < rb.rankWord;
        }
        return ra.secondaryKey < rb.secondaryKey;
    });
}

void CLabelList::Clear() {
    m_records.clear();
    m_order.clear();
}
