#include "platform/com/SafeArray.h"

#include "platform/com/Memory.h"
#include "platform/com/Unknown.h"

#include <cstddef>
#include <cstring>

namespace {

// The array descriptor travels with its element type, which SafeArrayGetVartype reports.
struct Block {
    VARTYPE vt;
    SAFEARRAY array;
};

constexpr ULONG kMaxLocks = 0xFFFF;
constexpr size_t kMaxDataBytes = size_t{1} << 31;

ULONG ElementSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(IUnknown*); // NOLINT(bugprone-sizeof-expression): an interface pointer
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

USHORT FeaturesOf(VARTYPE vt) {
    switch (vt) {
    case VT_BSTR:
        return FADF_HAVEVARTYPE | FADF_BSTR;
    case VT_UNKNOWN:
        return FADF_HAVEVARTYPE | FADF_UNKNOWN;
    case VT_DISPATCH:
        return FADF_HAVEVARTYPE | FADF_DISPATCH;
    case VT_VARIANT:
        return FADF_HAVEVARTYPE | FADF_VARIANT;
    default:
        return FADF_HAVEVARTYPE;
    }
}

Block* BlockOf(SAFEARRAY* psa) {
    return reinterpret_cast<Block*>(reinterpret_cast<char*>(psa) - offsetof(Block, array));
}

// Bounds of dimension n (1-based), which the descriptor keeps last dimension first.
SAFEARRAYBOUND& Bound(SAFEARRAY* psa, UINT n) {
    return psa->rgsabound[psa->cDims - n];
}

size_t ElementCount(const SAFEARRAY* psa) {
    size_t count = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        count *= psa->rgsabound[i].cElements;
    }
    return count;
}

bool CountFits(const SAFEARRAYBOUND* bounds, UINT cDims, ULONG elementSize) {
    size_t count = 1;
    for (UINT i = 0; i < cDims; ++i) {
        count *= bounds[i].cElements;
        if (count > kMaxDataBytes / elementSize) {
            return false;
        }
    }
    return true;
}

void ClearElements(SAFEARRAY* psa, size_t first, size_t last) {
    auto* data = static_cast<unsigned char*>(psa->pvData);
    if (data == nullptr) {
        return;
    }
    for (size_t i = first; i < last; ++i) {
        void* element = data + i * psa->cbElements;
        if ((psa->fFeatures & FADF_BSTR) != 0) {
            BSTR* text = static_cast<BSTR*>(element);
            SysFreeString(*text);
            *text = nullptr;
        } else if ((psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
            IUnknown** object = static_cast<IUnknown**>(element);
            if (*object != nullptr) {
                (*object)->Release();
                *object = nullptr;
            }
        } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
            VariantClear(static_cast<VARIANT*>(element));
        }
    }
}

// Copies one element's value from source into the (empty) destination element.
HRESULT CopyElement(const SAFEARRAY* psa, const void* source, void* dest) {
    if ((psa->fFeatures & FADF_BSTR) != 0) {
        BSTR text = *static_cast<const BSTR*>(source);
        BSTR copy = nullptr;
        if (text != nullptr) {
            copy =
                SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
            if (copy == nullptr) {
                return E_OUTOFMEMORY;
            }
        }
        *static_cast<BSTR*>(dest) = copy;
    } else if ((psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) != 0) {
        IUnknown* object = *static_cast<IUnknown* const*>(source);
        if (object != nullptr) {
            object->AddRef();
        }
        *static_cast<IUnknown**>(dest) = object;
    } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
        VariantInit(static_cast<VARIANT*>(dest));
        return VariantCopy(static_cast<VARIANT*>(dest), static_cast<const VARIANT*>(source));
    } else {
        std::memcpy(dest, source, psa->cbElements);
    }
    return S_OK;
}

} // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* bounds) noexcept {
    const ULONG size = ElementSize(vt);
    if (size == 0 || cDims == 0 || cDims > 2 || bounds == nullptr ||
        !CountFits(bounds, cDims, size)) {
        return nullptr;
    }
    auto* block = static_cast<Block*>(CoTaskMemAlloc(sizeof(Block)));
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, sizeof(Block));
    block->vt = vt;
    SAFEARRAY* psa = &block->array;
    psa->cDims = static_cast<USHORT>(cDims);
    psa->fFeatures = FeaturesOf(vt);
    psa->cbElements = size;
    for (UINT n = 1; n <= cDims; ++n) {
        Bound(psa, n) = bounds[n - 1];
    }
    const size_t bytes = ElementCount(psa) * size;
    psa->pvData = CoTaskMemAlloc(bytes);
    if (psa->pvData == nullptr) {
        CoTaskMemFree(block);
        return nullptr;
    }
    // Zero bytes are the empty value of every supported kind (VT_EMPTY, null text, 0).
    std::memset(psa->pvData, 0, bytes);
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG count) noexcept {
    SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) noexcept {
    if (psa == nullptr) {
        return S_OK;
    }
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    ClearElements(psa, 0, ElementCount(psa));
    CoTaskMemFree(psa->pvData);
    psa->pvData = nullptr;
    if ((psa->fFeatures & (FADF_AUTO | FADF_STATIC | FADF_EMBEDDED)) == 0) {
        CoTaskMemFree(BlockOf(psa));
    }
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) noexcept {
    return psa == nullptr ? 0 : psa->cDims;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) noexcept {
    return psa == nullptr ? 0 : psa->cbElements;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) noexcept {
    if (psa == nullptr || vt == nullptr) {
        return E_INVALIDARG;
    }
    if ((psa->fFeatures & FADF_HAVEVARTYPE) != 0) {
        *vt = BlockOf(psa)->vt;
    } else if ((psa->fFeatures & FADF_BSTR) != 0) {
        *vt = VT_BSTR;
    } else if ((psa->fFeatures & FADF_UNKNOWN) != 0) {
        *vt = VT_UNKNOWN;
    } else if ((psa->fFeatures & FADF_DISPATCH) != 0) {
        *vt = VT_DISPATCH;
    } else if ((psa->fFeatures & FADF_VARIANT) != 0) {
        *vt = VT_VARIANT;
    } else {
        return E_INVALIDARG;
    }
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* bound) noexcept {
    if (psa == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (nDim == 0 || nDim > psa->cDims) {
        return DISP_E_BADINDEX;
    }
    *bound = Bound(psa, nDim).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* bound) noexcept {
    if (psa == nullptr || bound == nullptr) {
        return E_INVALIDARG;
    }
    if (nDim == 0 || nDim > psa->cDims) {
        return DISP_E_BADINDEX;
    }
    const SAFEARRAYBOUND& b = Bound(psa, nDim);
    *bound = static_cast<LONG>(static_cast<int64_t>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) noexcept {
    if (psa == nullptr) {
        return E_INVALIDARG;
    }
    if (psa->cLocks >= kMaxLocks) {
        return E_UNEXPECTED;
    }
    ++psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) noexcept {
    if (psa == nullptr) {
        return E_INVALIDARG;
    }
    if (psa->cLocks == 0) {
        return E_UNEXPECTED;
    }
    --psa->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) noexcept {
    if (psa == nullptr || data == nullptr) {
        return E_INVALIDARG;
    }
    const HRESULT hr = SafeArrayLock(psa);
    *data = SUCCEEDED(hr) ? psa->pvData : nullptr;
    return hr;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) noexcept {
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, LONG* indices, void** element) noexcept {
    if (psa == nullptr || indices == nullptr || element == nullptr) {
        return E_INVALIDARG;
    }
    *element = nullptr;
    size_t offset = 0;
    size_t stride = 1;
    for (UINT n = 1; n <= psa->cDims; ++n) {
        const SAFEARRAYBOUND& b = Bound(psa, n);
        const int64_t relative = static_cast<int64_t>(indices[n - 1]) - b.lLbound;
        if (relative < 0 || relative >= static_cast<int64_t>(b.cElements)) {
            return DISP_E_BADINDEX;
        }
        offset += static_cast<size_t>(relative) * stride;
        stride *= b.cElements;
    }
    *element = static_cast<unsigned char*>(psa->pvData) + offset * psa->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value) noexcept {
    if (value == nullptr) {
        return E_INVALIDARG;
    }
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr)) {
        return hr;
    }
    SafeArrayLock(psa);
    hr = CopyElement(psa, element, value);
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) noexcept {
    void* element = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(psa, indices, &element);
    if (FAILED(hr)) {
        return hr;
    }
    const bool byValue = (psa->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) != 0;
    if (!byValue && value == nullptr) {
        return E_INVALIDARG;
    }
    // Build the new element first, so that a failure leaves the old one in place.
    alignas(VARIANT) unsigned char fresh[sizeof(VARIANT)] = {};
    const void* source = byValue ? static_cast<const void*>(&value) : value;
    hr = CopyElement(psa, source, fresh);
    if (FAILED(hr)) {
        return hr;
    }
    SafeArrayLock(psa);
    const size_t index = static_cast<size_t>(static_cast<unsigned char*>(element) -
                                             static_cast<unsigned char*>(psa->pvData)) /
                         psa->cbElements;
    ClearElements(psa, index, index + 1);
    std::memcpy(element, fresh, psa->cbElements);
    SafeArrayUnlock(psa);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** out) noexcept {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    *out = nullptr;
    if (psa == nullptr) {
        return S_OK;
    }
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(psa, &vt))) {
        return E_INVALIDARG;
    }
    SAFEARRAYBOUND bounds[2] = {};
    for (UINT n = 1; n <= psa->cDims; ++n) {
        bounds[n - 1] = Bound(psa, n);
    }
    SAFEARRAY* copy = SafeArrayCreate(vt, psa->cDims, bounds);
    if (copy == nullptr) {
        return E_OUTOFMEMORY;
    }
    const size_t count = ElementCount(psa);
    const auto* from = static_cast<const unsigned char*>(psa->pvData);
    auto* to = static_cast<unsigned char*>(copy->pvData);
    for (size_t i = 0; i < count; ++i) {
        const HRESULT hr = CopyElement(psa, from + i * psa->cbElements, to + i * psa->cbElements);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* lastBound) noexcept {
    if (psa == nullptr || lastBound == nullptr || psa->cDims == 0) {
        return E_INVALIDARG;
    }
    if (psa->cLocks > 0) {
        return DISP_E_ARRAYISLOCKED;
    }
    SAFEARRAYBOUND bounds[2] = {};
    for (UINT n = 1; n <= psa->cDims; ++n) {
        bounds[n - 1] = Bound(psa, n);
    }
    bounds[psa->cDims - 1] = *lastBound;
    if (!CountFits(bounds, psa->cDims, psa->cbElements)) {
        return E_OUTOFMEMORY;
    }
    // The last dimension varies slowest, so the elements that stay keep their place.
    const size_t oldCount = ElementCount(psa);
    size_t newCount = 1;
    for (UINT i = 0; i < psa->cDims; ++i) {
        newCount *= bounds[i].cElements;
    }
    const size_t newBytes = newCount * psa->cbElements;
    void* data = CoTaskMemAlloc(newBytes);
    if (data == nullptr) {
        return E_OUTOFMEMORY;
    }
    std::memset(data, 0, newBytes);
    const size_t kept = oldCount < newCount ? oldCount : newCount;
    if (kept > 0) {
        std::memcpy(data, psa->pvData, kept * psa->cbElements);
    }
    ClearElements(psa, kept, oldCount);
    CoTaskMemFree(psa->pvData);
    psa->pvData = data;
    Bound(psa, psa->cDims) = *lastBound;
    return S_OK;
}
