/*
 * Keeps the region bounds and values in two equally long arrays; reads past the end repeat the
 * last element.
 */
#include "kernel/rendering/configuration/ScaleRegionTable.h"

void CScaleRegionTable::Resize(uint16_t n) {
    m_size = n;
    m_bounds.assign(n, 0.0);
    m_values.assign(n, 0);
}

void CScaleRegionTable::SetBound(uint16_t i, double value) {
    // Until the first Resize the size reads 1 while both arrays are empty, so the array length is
    // tested too.
    if (i < m_size && i < m_bounds.size()) {
        m_bounds[i] = value;
    }
}

void CScaleRegionTable::SetValue(uint16_t i, int16_t value) {
    if (i < m_size && i < m_values.size()) {
        m_values[i] = value;
    }
}

double CScaleRegionTable::GetBound(uint16_t i) const {
    if (m_bounds.empty()) {
        return 0.0;
    }
    return i < m_bounds.size() ? m_bounds[i] : m_bounds.back();
}

int16_t CScaleRegionTable::GetValue(uint16_t i) const {
    if (m_values.empty()) {
        return 0;
    }
    return i < m_values.size() ? m_values[i] : m_values.back();
}
