#pragma once
// The colours of road signs by country: a record of nine colours (sign types 0 ... 7 and one
// spare) per country code 0 ... 999, with its dimmed copy. Code 0 owns the first record and is
// the fallback of every code without a record of its own.
//
// Errors: none; codes outside 0 ... 999 are ignored by Set and answered by the fallback. Get
// on an empty map answers a record of black. Threads: none of its own; the render
// configuration serialises the access.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class SignColorMap {
public:
    static constexpr int kCodes = 1000;
    static constexpr int kColours = 9;
    using Record = std::array<uint32_t, kColours>;

    // Replaces the record of the code, or gives the code the next free record; the dimmed copy
    // is the dimming function applied to each colour.
    void Set(int32_t code, const Record& colours, const std::function<uint32_t(uint32_t)>& dim);
    // The code's record, or that of code 0.
    const Record& Get(int32_t code) const;
    const Record& GetDimmed(int32_t code) const;
    // True when the code has a record of its own (code 0 once it has one).
    bool Has(int32_t code) const;
    int32_t Count() const { return static_cast<int32_t>(m_records.size()); }
    void Clear();
    void Redim(const std::function<uint32_t(uint32_t)>& dim);

private:
    int32_t Slot(int32_t code) const;

    // Record number + 1 by code; 0 = none.
    std::array<uint16_t, kCodes> m_index{};
    std::vector<Record> m_records;
    std::vector<Record> m_dimmed;
};
