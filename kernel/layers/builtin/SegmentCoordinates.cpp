/*
 * Turns a segment identifier given as two 32-bit halves into the two end points of its street
 * line. GetSegmentCoordinates checks the connection, runs the text from SegmentPointsQuery and
 * passes the fetched rows to SegmentEndPoints, which unpacks an array nested inside the first row
 * element. Every step can end the path early, and the caller's points are written only in the last
 * one.
 */
#include "kernel/layers/builtin/SegmentCoordinates.h"

#include "kernel/layers/KernelError.h"
#include "kernel/layers/builtin/RoadEditorLink.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/SafeArray.h"

#include <string>

namespace builtinlayers {

namespace {

constexpr const OLECHAR* kUnknownFault = u"ISegmentProvider::GetSegmentCoordinates: Unknown error";

// Attaches the text as error info for IStreetModel, so a failing branch can report and return in
// one expression.
HRESULT Fail(HRESULT hr, const char16_t* text) noexcept {
    return ReportErrorInfo(hr, IID_IStreetModel, u"StreetModel", text);
}

// The element of a one- or two-dimensional VARIANT array at the lower bounds.
HRESULT FirstElement(SAFEARRAY* array, VARIANT& out) noexcept {
    const UINT dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2) {
        return E_FAIL;
    }
    LONG indices[2] = {0, 0};
    for (UINT d = 0; d < dims; ++d) {
        // Starting at -1 below a zero lower bound; an empty dimension reports an upper bound under
        // its lower one and is refused here, before an element is fetched that does not exist.
        LONG upper = -1;
        if (FAILED(SafeArrayGetLBound(array, d + 1, &indices[d])) ||
            FAILED(SafeArrayGetUBound(array, d + 1, &upper)) || upper < indices[d]) {
            return E_FAIL;
        }
    }
    return SafeArrayGetElement(array, indices, &out);
}

} // namespace

std::u16string SegmentPointsQuery(LONG segmentIdHigh, LONG segmentIdLow) {
    // The low half goes through uint32_t so that its sign bit is not extended over the high half:
    // high 1 and low -1 give 8589934591, whereas a direct widening would give -1.
    const int64_t id = (static_cast<int64_t>(segmentIdHigh) << 32) |
                       static_cast<int64_t>(static_cast<uint32_t>(segmentIdLow));
    std::u16string text = u"SELECT Points WHERE ID IS \"";
    for (const char c : std::to_string(id)) {
        text += static_cast<char16_t>(c);
    }
    return text + u"\"";
}

HRESULT SegmentEndPoints(const VARIANT& rows, POINT& from, POINT& to) noexcept {
    if ((rows.vt & VT_ARRAY) == 0 || rows.parray == nullptr) {
        return E_FAIL;
    }
    OwnedVariant element;
    if (FAILED(FirstElement(rows.parray, element.Get()))) {
        return E_FAIL;
    }
    HRESULT hr = E_FAIL;
    if (element.Get().vt == (VT_ARRAY | VT_I4) && element.Get().parray != nullptr &&
        SafeArrayGetDim(element.Get().parray) == 1) {
        LONG lower = 0;
        LONG upper = -1;
        // The results are not checked: if both calls fail, the preset bounds 0 and -1 describe an
        // empty array and the result stays E_FAIL.
        SafeArrayGetLBound(element.Get().parray, 1, &lower);
        SafeArrayGetUBound(element.Get().parray, 1, &upper);
        // At least one whole point: two values.
        if (upper - lower >= 1) {
            // Indices of the first x and y and the last x and y. With bounds 0 to 5 (three points)
            // these are 0, 1, 4 and 5; with a single point they are 0, 1, 0 and 1, so both ends
            // are equal.
            LONG at[4] = {lower, lower + 1, upper - 1, upper};
            LONG values[4] = {};
            hr = S_OK;
            for (int i = 0; i < 4 && SUCCEEDED(hr); ++i) {
                hr = SafeArrayGetElement(element.Get().parray, &at[i], &values[i]);
            }
            if (SUCCEEDED(hr)) {
                // Reached only when all four reads succeeded, so a failure leaves both output
                // points untouched.
                from = POINT{values[0], values[1]};
                to = POINT{values[2], values[3]};
            }
        }
    }
    return hr;
}

HRESULT GetSegmentCoordinates(IGeoConnection* connection, LONG segmentIdHigh, LONG segmentIdLow,
                              POINT* from, POINT* to) noexcept {
    if (connection == nullptr || from == nullptr || to == nullptr) {
        return E_POINTER;
    }
    return kernel::GuardedAs(IID_IStreetModel, u"StreetModel", E_FAIL, kUnknownFault, [&] {
        LONG state = geoStateClosed;
        if (FAILED(connection->get_State(&state)) || state == geoStateClosed) {
            return Fail(E_FAIL, u"StreetModel Connection Closed");
        }
        OwnedBstr command = OwnedBstr::Adopt(
            SysAllocString(SegmentPointsQuery(segmentIdHigh, segmentIdLow).c_str()));
        if (command.Get() == nullptr) {
            return E_OUTOFMEMORY;
        }
        ComPtr<IGeoRecordset> recordset;
        HRESULT hr =
            connection->Execute(command.Get(), nullptr, -1, recordset.ReleaseAndGetAddressOf());
        if (FAILED(hr) || !recordset) {
            // A failed call keeps the error info it set itself; only a success without a recordset
            // gets a text here.
            return FAILED(hr) ? E_FAIL : Fail(E_FAIL, u"Invalid SegmentID");
        }
        VARIANT_BOOL eof = VARIANT_TRUE;
        if (FAILED(recordset->get_EOF(&eof))) {
            return E_FAIL;
        }
        if (eof != VARIANT_FALSE) {
            return Fail(E_INVALIDARG, u"Invalid SegmentID");
        }
        // Empty variants stand for the omitted start and field arguments; VariantInit is needed
        // because a plain VARIANT starts with an indeterminate type.
        VARIANT none;
        VariantInit(&none);
        OwnedVariant rows;
        if (FAILED(recordset->GetRows(-1, none, none, &rows.Get()))) {
            return E_FAIL;
        }
        hr = SegmentEndPoints(rows.Get(), *from, *to);
        return hr;
    });
}

} // namespace builtinlayers
