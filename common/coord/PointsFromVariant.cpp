/*
 * Validates the array's shape before reading elements, then copies each row's two integers into a
 * newly allocated point buffer.
 */
#include "common/coord/PointsFromVariant.h"

#include "common/variant/VariantArray.h"

HRESULT PointsFromVariant(VARIANT& variant, std::unique_ptr<Point[]>& points, int32_t& count) {
    if (variant.vt != (VT_ARRAY | VT_VARIANT) || variant.parray == nullptr ||
        SafeArrayGetDim(variant.parray) != 2) {
        return E_INVALIDARG;
    }
    const VariantArray array(variant);
    count = array.Rows();
    if (count <= 3 || array.Columns() != 2 || !array.HasData()) {
        return E_INVALIDARG;
    }
    points = std::make_unique<Point[]>(static_cast<size_t>(count));
    // The array's bounds need not start at 0, so indexes are offset by its lower bounds: with row
    // bound 1, i = 0 reads row 1.
    const int32_t column = array.ColumnLowerBound();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = array.RowLowerBound() + i;
        points[static_cast<size_t>(i)].x = array.GetAt(row, column).lVal;
        points[static_cast<size_t>(i)].y = array.GetAt(row, column + 1).lVal;
    }
    return S_OK;
}
