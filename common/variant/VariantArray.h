#pragma once
// VariantArray: reads and fills a one- or two-dimensional safe array of variants held by a
// variant, element by row and column (array indices, not offsets). Element (row, column) lies
// at data[(row - row lower bound) + (column - column lower bound) * rows]: the row varies
// fastest. In a one-dimensional array the column is ignored.
//
// The accessor keeps the array's data locked while it exists; the array stays in the variant.
// Without an array (a variant of another type, or a creation or lock that failed) reads give
// an empty variant or S_FALSE and writes do nothing. Every element access is bounds-checked:
// an index outside the array reads as an empty variant, writes nothing, and the result-code
// operations report DISP_E_BADINDEX.
//
// Threads: one thread at a time per accessor and array.

#include "platform/com/SafeArray.h"

#include <cstdint>
#include <memory>

class ExtBSTR;

class VariantArray {
public:
    // Reading accessor over the array of variants that variant holds (VT_ARRAY | VT_VARIANT).
    explicit VariantArray(VARIANT& variant);
    // Writing accessor: creates a new array of empty variants of rows elements from
    // rowLowerBound, with a second dimension of columns elements from columnLowerBound unless
    // columns is -1, and stores it in variant. The variant is overwritten without being
    // cleared, as an out parameter is: the caller clears what it held before.
    VariantArray(VARIANT& variant, int32_t rows, int32_t rowLowerBound, int32_t columns,
                 int32_t columnLowerBound);
    ~VariantArray();

    // A one-dimensional array of count empty variants from index 0 in variant (overwritten as
    // by the writing constructor), with an accessor over it; the accessor holds no array when
    // count is negative or the array cannot be made.
    static std::unique_ptr<VariantArray> CreateArray(VARIANT& variant, int32_t count);

    VariantArray(const VariantArray&) = delete;
    VariantArray& operator=(const VariantArray&) = delete;

    // Element counts and lower bounds; rows is -1 without an array, columns -1 for a
    // one-dimensional array.
    int32_t Rows() const noexcept { return m_rows; }
    int32_t RowLowerBound() const noexcept { return m_rowLowerBound; }
    int32_t Columns() const noexcept { return m_columns; }
    int32_t ColumnLowerBound() const noexcept { return m_columnLowerBound; }
    bool HasData() const noexcept { return m_data != nullptr; }

    // A bitwise copy of the element: no reference is taken, so the caller must not clear it.
    VARIANT GetAt(int32_t row, int32_t column) const noexcept;
    // Copies source into the element (the old content is cleared). Column -1 stands for the
    // column lower bound.
    void SetAt(const VARIANT& source, int32_t row, int32_t column = -1) noexcept;
    // VariantCopy of the element into out (which must hold a valid variant).
    HRESULT CopyAt(VARIANT* out, int32_t row, int32_t column) const noexcept;
    // Moves the element into out bitwise (out is overwritten, not cleared) and leaves the
    // element empty; out becomes empty when there is no element.
    void Detach(VARIANT* out, int32_t row, int32_t column) noexcept;

    // One-index forms for a one-dimensional array (the column is not used).
    // The element's address, or null without an array or outside the bounds.
    VARIANT* Element(int32_t index) const noexcept { return Element(index, m_columnLowerBound); }
    VARIANT GetAt(int32_t index) const noexcept { return GetAt(index, m_columnLowerBound); }
    HRESULT CopyAt(VARIANT* out, int32_t index) const noexcept {
        return CopyAt(out, index, m_columnLowerBound);
    }

    // A copy of a VT_BSTR element's text; E_INVALIDARG for any other type.
    HRESULT GetString(ExtBSTR& out, int32_t row, int32_t column) const;
    // VT_EMPTY: S_FALSE, out unchanged. VT_I2, VT_I4, VT_UI1, VT_UI2: the value. VT_BSTR: the
    // text's leading number (ExtBSTR::ToLong). Any other type: E_INVALIDARG.
    HRESULT GetLong(int32_t& out, int32_t row, int32_t column) const;
    // As GetLong for VT_EMPTY, VT_UI1, VT_UI2, VT_UI4 and VT_BSTR; signed types and any other
    // type: E_INVALIDARG.
    HRESULT GetULong(uint32_t& out, int32_t row, int32_t column) const;

private:
    // The element's address, or null without an array or outside the bounds.
    VARIANT* Element(int32_t row, int32_t column) const noexcept;
    void Lock() noexcept;

    VARIANT* m_target;
    int32_t m_rows = -1;
    int32_t m_rowLowerBound = 0;
    int32_t m_columns = -1;
    int32_t m_columnLowerBound = 0;
    VARIANT* m_data = nullptr;
};
