#include "common/variant/VariantArray.h"

#include "common/bstr/ExtBSTR.h"

namespace {

constexpr VARTYPE kArrayOfVariants = VT_ARRAY | VT_VARIANT;

VARIANT EmptyVariant() noexcept {
    VARIANT v;
    VariantInit(&v);
    return v;
}

} // namespace

VariantArray::VariantArray(VARIANT& variant) : m_target(&variant) {
    if (variant.vt != kArrayOfVariants || variant.parray == nullptr) {
        return;
    }
    SAFEARRAY* array = variant.parray;
    const UINT dims = SafeArrayGetDim(array);
    if (dims < 1 || dims > 2) {
        return;
    }
    LONG lower = 0;
    LONG upper = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(array, 1, &upper))) {
        return;
    }
    int32_t rows = upper - lower + 1;
    const int32_t rowLowerBound = lower;
    int32_t columns = -1;
    int32_t columnLowerBound = 0;
    if (dims == 2) {
        if (FAILED(SafeArrayGetLBound(array, 2, &lower)) ||
            FAILED(SafeArrayGetUBound(array, 2, &upper))) {
            return;
        }
        columns = upper - lower + 1;
        columnLowerBound = lower;
    }
    m_rows = rows;
    m_rowLowerBound = rowLowerBound;
    m_columns = columns;
    m_columnLowerBound = columnLowerBound;
    Lock();
}

VariantArray::VariantArray(VARIANT& variant, int32_t rows, int32_t rowLowerBound, int32_t columns,
                           int32_t columnLowerBound)
    : m_target(&variant) {
    variant.vt = kArrayOfVariants;
    variant.parray = nullptr;
    if (rows < 0 || columns < -1) {
        return;
    }
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(rows), rowLowerBound},
                                {static_cast<ULONG>(columns < 0 ? 0 : columns), columnLowerBound}};
    variant.parray = SafeArrayCreate(VT_VARIANT, columns == -1 ? 1 : 2, bounds);
    if (variant.parray == nullptr) {
        return;
    }
    m_rows = rows;
    m_rowLowerBound = rowLowerBound;
    m_columns = columns;
    m_columnLowerBound = columns == -1 ? 0 : columnLowerBound;
    Lock();
}

std::unique_ptr<VariantArray> VariantArray::CreateArray(VARIANT& variant, int32_t count) {
    return std::make_unique<VariantArray>(variant, count, 0, -1, 0);
}

VariantArray::~VariantArray() {
    if (m_data != nullptr) {
        SafeArrayUnaccessData(m_target->parray);
    }
}

void VariantArray::Lock() noexcept {
    void* data = nullptr;
    if (SUCCEEDED(SafeArrayAccessData(m_target->parray, &data))) {
        m_data = static_cast<VARIANT*>(data);
    }
}

VARIANT* VariantArray::Element(int32_t row, int32_t column) const noexcept {
    if (m_data == nullptr) {
        return nullptr;
    }
    LONG indices[2] = {row, column};
    void* element = nullptr;
    if (FAILED(SafeArrayPtrOfIndex(m_target->parray, indices, &element))) {
        return nullptr;
    }
    return static_cast<VARIANT*>(element);
}

VARIANT VariantArray::GetAt(int32_t row, int32_t column) const noexcept {
    const VARIANT* element = Element(row, column);
    return element == nullptr ? EmptyVariant() : *element;
}

void VariantArray::SetAt(const VARIANT& source, int32_t row, int32_t column) noexcept {
    VARIANT* element = Element(row, column == -1 ? m_columnLowerBound : column);
    if (element != nullptr) {
        VariantCopy(element, &source);
    }
}

HRESULT VariantArray::CopyAt(VARIANT* out, int32_t row, int32_t column) const noexcept {
    if (out == nullptr) {
        return E_POINTER;
    }
    const VARIANT* element = Element(row, column);
    if (element == nullptr) {
        return DISP_E_BADINDEX;
    }
    return VariantCopy(out, element);
}

void VariantArray::Detach(VARIANT* out, int32_t row, int32_t column) noexcept {
    if (out == nullptr) {
        return;
    }
    VARIANT* element = Element(row, column);
    if (element == nullptr) {
        VariantInit(out);
        return;
    }
    *out = *element;
    VariantInit(element);
}

HRESULT VariantArray::GetString(ExtBSTR& out, int32_t row, int32_t column) const {
    const VARIANT* element = Element(row, column);
    if (element == nullptr && m_data != nullptr) {
        return DISP_E_BADINDEX;
    }
    if (element == nullptr || element->vt != VT_BSTR) {
        return E_INVALIDARG;
    }
    out = ExtBSTR(*element);
    return S_OK;
}

HRESULT VariantArray::GetLong(int32_t& out, int32_t row, int32_t column) const {
    const VARIANT* element = Element(row, column);
    if (element == nullptr) {
        return m_data != nullptr ? DISP_E_BADINDEX : S_FALSE;
    }
    switch (element->vt) {
    case VT_EMPTY:
        return S_FALSE;
    case VT_I2:
        out = element->iVal;
        return S_OK;
    case VT_I4:
        out = element->lVal;
        return S_OK;
    case VT_UI1:
        out = element->bVal;
        return S_OK;
    case VT_UI2:
        out = element->uiVal;
        return S_OK;
    case VT_BSTR:
        out = ExtBSTR(*element).ToLong();
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT VariantArray::GetULong(uint32_t& out, int32_t row, int32_t column) const {
    const VARIANT* element = Element(row, column);
    if (element == nullptr) {
        return m_data != nullptr ? DISP_E_BADINDEX : S_FALSE;
    }
    switch (element->vt) {
    case VT_EMPTY:
        return S_FALSE;
    case VT_UI1:
        out = element->bVal;
        return S_OK;
    case VT_UI2:
        out = element->uiVal;
        return S_OK;
    case VT_UI4:
        out = element->ulVal;
        return S_OK;
    case VT_BSTR:
        out = static_cast<uint32_t>(ExtBSTR(*element).ToLong());
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}
