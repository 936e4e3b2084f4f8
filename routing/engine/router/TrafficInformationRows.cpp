/*
 * Turns a VARIANT of nested arrays into typed rows and hands them to a callback one at a time. The
 * list walker reads each element just before its visit, and the row reader passes every field
 * through one conversion helper and the polyline through a second one. Failures share one throwing
 * helper that puts the row index in the text. Nothing is kept between calls.
 */
#include "routing/engine/router/TrafficInformationRows.h"

#include "common/bstr/ExtBSTR.h"
#include "common/variant/VariantArray.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"
#include "routing/base/RtgException.h"

#include <string>

namespace rtg {
namespace {

constexpr int32_t kSegmentId = 0;
constexpr int32_t kDirection = 1;
constexpr int32_t kDateFrom = 4;
constexpr int32_t kDateTo = 5;
constexpr int32_t kType = 6;
constexpr int32_t kPoints = 8;

// Never returns, so callers go on after their check as if the value were good. The row number
// counts from 0, whatever the array's lower bound.
[[noreturn]] void Refuse(int32_t row, const char* what) {
    throw RtgException(
        E_INVALIDARG,
        ExtBSTR(("traffic information row " + std::to_string(row) + ": " + what).c_str()));
}

// The value of a number field; VT_EMPTY reads as 0.
template <typename T> T Number(const VARIANT& value, VARTYPE as, int32_t row, const char* what) {
    // Without this, an unset field would still be told apart from VT_NULL, which has no conversion
    // to a number and is refused below.
    if (value.vt == VT_EMPTY) {
        return T{};
    }
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &value, 0, as))) {
        Refuse(row, what);
    }
    // T and the target type must agree: the 8-byte T reads the double or date member, any other T
    // the 32-bit lVal, so int32_t goes with VT_I4.
    if constexpr (sizeof(T) == sizeof(double)) {
        return as == VT_R8 ? static_cast<T>(converted.Get().dblVal)
                           : static_cast<T>(converted.Get().date);
    } else {
        return static_cast<T>(converted.Get().lVal);
    }
}

// The points of a two-dimensional array of longs or of VARIANTs, x and y in its first two
// columns.
std::vector<std::pair<int32_t, int32_t>> PointsOf(const VARIANT& value, int32_t row) {
    std::vector<std::pair<int32_t, int32_t>> points;
    if (value.vt == VT_EMPTY) {
        return points;
    }
    if ((value.vt & VT_ARRAY) == 0 || value.parray == nullptr ||
        SafeArrayGetDim(value.parray) != 2) {
        Refuse(row, "the polyline is not a two-dimensional array");
    }
    const VARTYPE element = static_cast<VARTYPE>(value.vt & ~VT_ARRAY);
    if (element == VT_VARIANT) {
        VARIANT view = value; // a borrowed view: the accessor leaves the array in the variant
        const VariantArray array(view);
        if (array.Columns() < 2) {
            Refuse(row, "the polyline needs an x and a y column");
        }
        const int32_t c0 = array.ColumnLowerBound();
        for (int32_t r = array.RowLowerBound(); r < array.RowLowerBound() + array.Rows(); ++r) {
            // A failure here names the traffic information row, not the point's own row r. An
            // empty cell becomes coordinate 0.
            points.emplace_back(Number<int32_t>(array.GetAt(r, c0), VT_I4, row, "a point's x"),
                                Number<int32_t>(array.GetAt(r, c0 + 1), VT_I4, row, "a point's y"));
        }
        return points;
    }
    if (element != VT_I4) {
        Refuse(row, "the polyline is not an array of longs");
    }
    SAFEARRAY* array = value.parray;
    LONG rowLow = 0;
    LONG rowHigh = -1;
    LONG columnLow = 0;
    LONG columnHigh = -1;
    // The difference is taken in 64 bits so that extreme bounds cannot overflow. Column bounds 0
    // to 1 give 1 and pass; a single column gives 0 and is refused.
    if (FAILED(SafeArrayGetLBound(array, 1, &rowLow)) ||
        FAILED(SafeArrayGetUBound(array, 1, &rowHigh)) ||
        FAILED(SafeArrayGetLBound(array, 2, &columnLow)) ||
        FAILED(SafeArrayGetUBound(array, 2, &columnHigh)) ||
        static_cast<int64_t>(columnHigh) - columnLow < 1) {
        Refuse(row, "the polyline needs an x and a y column");
    }
    // Bounds 1 to 3 give 3 rows. Negative lower bounds work too, since the unsigned wrap cancels
    // out: -1 to 1 also gives 3.
    const size_t rows =
        rowHigh >= rowLow ? static_cast<size_t>(rowHigh) - static_cast<size_t>(rowLow) + 1 : 0;
    if (rows == 0) {
        return points;
    }
    void* data = nullptr;
    if (FAILED(SafeArrayAccessData(array, &data)) || data == nullptr) {
        Refuse(row, "the polyline cannot be read");
    }
    const auto* longs = static_cast<const int32_t*>(data);
    for (size_t r = 0; r < rows; ++r) {
        // A SAFEARRAY stores its first dimension contiguously, so all x values precede all y
        // values: with 3 points, point 1 is longs[1] and longs[4]. Further columns lie behind
        // these and are ignored.
        points.emplace_back(longs[r], longs[r + rows]);
    }
    SafeArrayUnaccessData(array);
    return points;
}

} // namespace

TrafficInfoRow ReadTrafficInfoRow(const VARIANT& row, int32_t index) {
    TrafficInfoRow out;
    if (row.vt == VT_EMPTY || row.vt == VT_NULL) {
        return out;
    }
    if (row.vt != (VT_ARRAY | VT_VARIANT) || row.parray == nullptr) {
        Refuse(index, "the row is not an array of values");
    }
    VARIANT view = row;
    const VariantArray fields(view);
    // An array without elements counts as an empty row, like VT_EMPTY and VT_NULL above, not as an
    // error.
    if (!fields.HasData() || fields.Rows() <= 0) {
        return out;
    }
    // The column constants are offsets: in a row with lower bound 1 the type is read at index 7.
    const int32_t at = fields.RowLowerBound();
    out.empty = false;
    out.segmentId = Number<int32_t>(fields.GetAt(at + kSegmentId), VT_I4, index, "segment id");
    out.direction = Number<int32_t>(fields.GetAt(at + kDirection), VT_I4, index, "direction");
    out.validFrom = Number<double>(fields.GetAt(at + kDateFrom), VT_DATE, index, "valid from");
    out.validTo = Number<double>(fields.GetAt(at + kDateTo), VT_DATE, index, "valid to");
    out.type = Number<int32_t>(fields.GetAt(at + kType), VT_I4, index, "type");
    out.points = PointsOf(fields.GetAt(at + kPoints), index);
    return out;
}

void ForEachTrafficInfoRow(const VARIANT& rows,
                           const std::function<void(int32_t, const TrafficInfoRow&)>& visit) {
    // VT_NULL is not accepted here, unlike for a single row; it falls through to the exception.
    if (rows.vt == VT_EMPTY) {
        return;
    }
    if (rows.vt != (VT_ARRAY | VT_VARIANT) || rows.parray == nullptr ||
        SafeArrayGetDim(rows.parray) != 1) {
        throw RtgException(E_INVALIDARG,
                           ExtBSTR("the traffic information is not an array of rows"));
    }
    VARIANT view = rows;
    const VariantArray list(view);
    for (int32_t i = 0; i < list.Rows(); ++i) {
        const VARIANT* element = list.Element(list.RowLowerBound() + i);
        // A missing element is read as a zeroed VARIANT, which is VT_EMPTY, so it is still visited
        // as an empty row and the indexes stay aligned. When a row is refused, the rows before it
        // have already been visited.
        visit(i, ReadTrafficInfoRow(element != nullptr ? *element : VARIANT{}, i));
    }
}

} // namespace rtg
