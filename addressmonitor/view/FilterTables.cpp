/*
 * Reads and rebuilds filter tables held as two-dimensional arrays inside VARIANTs. The readers
 * check for an array before opening a VariantArray on it, so an empty holder yields 0, -1 or empty
 * text instead of an access. ReshapeConditions counts with those readers, fills a second table and
 * swaps it into the caller's holder as its last step. ToModelLayout leaves its source alone and
 * writes a transposed copy. No state is kept between calls, so row numbers found earlier are stale
 * once a table has been reshaped.
 */
#include "addressmonitor/view/FilterTables.h"

#include "common/variant/VariantArray.h"
#include "mapeditor/connection/ConnectionText.h"
#include "platform/com/OwnedVariant.h"

#include <algorithm>
#include <vector>

namespace addressmonitor {
namespace {

// VT_ARRAY is a flag combined with the element type, so it is tested as a bit and not by equality;
// the pointer can still be null with the flag set.
bool HasTable(const VARIANT& table) {
    return (table.vt & VT_ARRAY) != 0 && table.parray != nullptr;
}

VARIANT Int(int32_t value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

VARIANT Real(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}

VARIANT Null() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_NULL;
    return v;
}

void SetText(VariantArray& array, std::u16string_view text, int32_t row, int32_t column) {
    OwnedVariant value;
    value.Get().vt = VT_BSTR;
    value.Get().bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(value.Get(), row, column);
}

// Only the cells that belong to the part get defaults; the other parts' cells stay as the new
// array left them. The bounds are VT_NULL, which differs from an unset VT_EMPTY cell.
void WritePlaceholder(VariantArray& array, int32_t row, int32_t part) {
    SetText(array, kNotUsed, row, efcColumnName);
    array.SetAt(Int(part), row, efcPart);
    array.SetAt(Null(), row, efcLowBound);
    array.SetAt(Null(), row, efcHighBound);
    if (part == cpColor) {
        array.SetAt(Int(kDefaultColor), row, efcColor);
    } else if (part == cpSize) {
        array.SetAt(Int(kDefaultPixSize), row, efcPixSize);
        array.SetAt(Real(kDefaultMaxScale), row, efcMaxScale);
    } else {
        array.SetAt(Int(kDefaultShape), row, efcShape);
        SetText(array, kDefaultImageFile, row, efcImagefile);
        array.SetAt(Int(0), row, efcStretchImage);
    }
}

} // namespace

bool IsColumnInUse(std::u16string_view name) {
    const std::u16string trimmed = TrimmedBlanks(name);
    if (trimmed.empty()) {
        return false;
    }
    // Upper-casing after trimming makes " not_used " count as unused too.
    const std::u16string upper = UpperCased(trimmed);
    return upper != kNotUsed && upper != kNotUsedGerman;
}

int32_t ConditionRows(VARIANT& table) {
    if (!HasTable(table)) {
        return 0;
    }
    VariantArray array(table);
    return array.HasData() ? array.Rows() : 0;
}

int32_t ConditionPart(VARIANT& table, int32_t row) {
    if (!HasTable(table)) {
        return -1;
    }
    VariantArray array(table);
    if (row < 0 || row >= array.Rows()) {
        return -1;
    }
    int32_t part = -1;
    if (FAILED(array.GetLong(part, row, efcPart))) {
        return -1;
    }
    // Keeps the low 16 bits and sign-extends them: 0x10002 gives 2, while 0xFFFF gives -1, the
    // same result as a row outside the table.
    return static_cast<int16_t>(part & 0xFFFF);
}

// Counts matches from the top: with parts 2, 0, 1, 0, part 0 and index 1 give row 3. A negative
// index never matches and ends in -1.
int32_t RowOfPart(VARIANT& table, int32_t part, int32_t index) {
    const int32_t rows = ConditionRows(table);
    for (int32_t row = 0, seen = 0; row < rows; ++row) {
        if (ConditionPart(table, row) == part) {
            if (seen == index) {
                return row;
            }
            ++seen;
        }
    }
    return -1;
}

int32_t CountOfPart(VARIANT& table, int32_t part) {
    int32_t count = 0;
    const int32_t rows = ConditionRows(table);
    for (int32_t row = 0; row < rows; ++row) {
        count += ConditionPart(table, row) == part ? 1 : 0;
    }
    return count;
}

// The size is worked out first because the new array is allocated once and then filled. Removing a
// row adds no placeholder, even when it was the last row of its part.
HRESULT ReshapeConditions(VARIANT& table, EReshapeMode mode, int32_t argument) {
    const int32_t oldRows = ConditionRows(table);
    int32_t columns = kFilterConditionFields;
    if (HasTable(table)) {
        VariantArray old(table);
        columns = std::max(old.Columns(), kFilterConditionFields);
    }
    int32_t rows = 0;
    switch (mode) {
    case rmAddRow:
        rows = oldRows + 1;
        break;
    case rmRemoveRow:
        rows = oldRows - 1;
        break;
    case rmClearPart:
        // The cleared rows go and one placeholder comes: parts 2, 0, 0, 1 with part 0 cleared need
        // 4 - 2 + 1 = 3 rows. With no row of that part the table grows by one.
        rows = oldRows - CountOfPart(table, argument) + 1;
        break;
    case rmReset:
        rows = 3;
        break;
    }
    // Reached when a row is to be removed from a table without rows.
    if (rows < 0) {
        return E_INVALIDARG;
    }
    OwnedVariant fresh;
    {
        VariantArray target(fresh.Get(), rows, 0, columns, 0);
        // Zero rows are a valid result, left after the only row is removed, so missing data counts
        // as a failure only when rows were asked for.
        if (!target.HasData() && rows > 0) {
            return E_OUTOFMEMORY;
        }
        if (mode != rmReset && oldRows > 0) {
            VariantArray old(table);
            // Starting at 1 leaves row 0 unset for the caller to fill in; kept rows retain their
            // order in every mode.
            int32_t to = mode == rmAddRow ? 1 : 0;
            for (int32_t from = 0; from < oldRows; ++from) {
                if ((mode == rmRemoveRow && from == argument) ||
                    (mode == rmClearPart && ConditionPart(table, from) == argument)) {
                    continue;
                }
                for (int32_t column = 0; column < kFilterConditionFields; ++column) {
                    target.SetAt(old.GetAt(from, column), to, column);
                }
                ++to;
            }
        }
        // Placeholders are written from the last row upwards, so a reset puts colour in row 2,
        // size in row 1 and shape in row 0. Clearing a part writes just one, in the row the copy
        // loop left free.
        int32_t row = rows - 1;
        for (int32_t part : {cpColor, cpSize, cpShape}) {
            if ((mode == rmClearPart && part == argument) || mode == rmReset) {
                WritePlaceholder(target, row--, part);
            }
        }
    }
    // The old table goes when this ends; the caller holds the new one.
    const OwnedVariant previous = OwnedVariant::Adopt(table);
    // Plain assignment hands the array over without duplicating it. The error returns all come
    // earlier, so they leave the caller's table in place.
    table = fresh.Release();
    return S_OK;
}

HRESULT ToModelLayout(const VARIANT& table, VARIANT& out, bool properties) {
    // VariantInit does not release earlier contents, so out must not own anything on entry.
    VariantInit(&out);
    if (!HasTable(table)) {
        return VariantCopy(&out, &table);
    }
    OwnedVariant copy;
    HRESULT hr = VariantCopy(&copy.Get(), &table);
    if (FAILED(hr)) {
        return hr;
    }
    {
        VariantArray source(copy.Get());
        const int32_t rows = properties ? 1 : source.Rows();
        const int32_t columns = properties ? kFilterPropertyFields : source.Columns();
        // The dimensions are swapped: a table of 4 rows by 10 columns becomes 10 by 4, and cell
        // (3, 1) lands at (1, 3).
        VariantArray target(out, columns, 0, rows, 0);
        for (int32_t row = 0; row < rows; ++row) {
            for (int32_t column = 0; column < columns; ++column) {
                target.SetAt(source.GetAt(row, column), column, row);
            }
        }
    }
    return S_OK;
}

std::u16string CellText(VARIANT& table, int32_t row, int32_t column) {
    if (!HasTable(table)) {
        return {};
    }
    VariantArray array(table);
    const VARIANT cell = array.GetAt(row, column);
    if (cell.vt != VT_BSTR || cell.bstrVal == nullptr) {
        return {};
    }
    // The length comes from the BSTR itself, so text with embedded null characters is kept whole.
    return std::u16string(cell.bstrVal, SysStringLen(cell.bstrVal));
}

} // namespace addressmonitor
