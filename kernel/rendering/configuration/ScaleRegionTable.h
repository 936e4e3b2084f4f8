#pragma once
// A small table of settings that change with the map scale: n region bounds (scale values)
// and one 16-bit value per region. Both arrays always hold the same number of elements.
//
// Errors: none. A store at an index at or beyond the size is ignored; a read beyond the last
// element answers the last one, and a table that was never resized answers 0.0 and 0.
// Threads: none of its own; the owning configuration serialises the access.

#include <cstdint>
#include <vector>

class CScaleRegionTable {
public:
    CScaleRegionTable() = default;

    // Drops both arrays and makes them anew with n zero elements.
    void Resize(uint16_t n);
    uint16_t GetSize() const { return m_size; }

    void SetBound(uint16_t i, double value);
    void SetValue(uint16_t i, int16_t value);
    double GetBound(uint16_t i) const;
    int16_t GetValue(uint16_t i) const;

private:
    uint16_t m_size = 1;
    std::vector<double> m_bounds;
    std::vector<int16_t> m_values;
};
