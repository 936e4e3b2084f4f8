// The raster view's dispatch interface: every member forwards to IRVView or to the layer
// model's IRVModel, through the arrays it fetched last.
#include "platform/com/Memory.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "rasterviewer/view/RVView.h"

#include <array>
#include <type_traits>
#include <vector>

namespace rasterviewer {

namespace {

// Each id here must match its case in Invoke, since a late-bound client turns a name into an id
// through GetIDsOfNames and calls with that id. Names without a get_ or put_ prefix are
// properties, where one id serves both directions. The indexed members have a separate id for each
// direction. Id 12 can be looked up although Invoke answers DISP_E_MEMBERNOTFOUND for it.
constexpr std::array<DispatchName, 15> kNames{{
    {u"priority", 1},
    {u"TransparentImageColor", 2},
    {u"MaxRasterImageScale", 3},
    {u"MinRasterImageScale", 4},
    {u"numRanges", 5},
    {u"get_ScaleRange", 6},
    {u"put_ScaleRange", 7},
    {u"get_DrawCategory", 8},
    {u"put_DrawCategory", 9},
    {u"get_CategoryVisible", 10},
    {u"put_CategoryVisible", 11},
    {u"get_CurrentCategoryAndScale", 12},
    {u"RasterImagePath", 13},
    {u"CreateRasterViewDBFile", 14},
    {u"GetErrorlog", 15},
}};

// With three entries, positions 0 to 2 pass and 3 fails. An empty list accepts no position.
bool InCache(LONG pos, size_t size) {
    return pos >= 0 && static_cast<size_t>(pos) < size;
}

// The entry at pos of a list the view caches from its model, read after fetch refreshed the
// list: E_INVALIDARG for a null out or a position outside the list, E_PENDING while the view
// has no model.
template <class T, class Fetch>
HRESULT ReadCachedEntry(T* out, LONG pos, bool hasModel, Fetch&& fetch,
                        const std::vector<T>& cached) {
    if (out == nullptr) {
        return E_INVALIDARG;
    }
    if (!hasModel) {
        return E_PENDING;
    }
    // The fetch comes before the position test because it can change the length of the list.
    // cached refers to the member that fetch refills, so the test and the read both see the new
    // contents.
    fetch();
    if (!InCache(pos, cached.size())) {
        return E_INVALIDARG;
    }
    *out = cached[static_cast<size_t>(pos)];
    return S_OK;
}

// Replaces the entry at pos of a cached list, with the same answers; S_OK once it is written
// and the caller hands the list back to the model.
template <class T>
HRESULT WriteCachedEntry(std::vector<T>& cached, LONG pos, std::type_identity_t<T> value,
                         bool hasModel) {
    // The list is not refreshed here, so a position is accepted only if an earlier fetch left an
    // entry there. The type_identity_t parameter keeps value out of template deduction: the vector
    // alone fixes T and the value converts to it.
    if (!hasModel) {
        return E_PENDING;
    }
    if (!InCache(pos, cached.size())) {
        return E_INVALIDARG;
    }
    cached[static_cast<size_t>(pos)] = value;
    return S_OK;
}

} // namespace

// Refills both arrays from get_Ranges with one count, so they have equal length and the same index
// describes one range in each. They are cleared first, so a failed or empty answer leaves no old
// entries and a later position test fails.
void CRVView::FetchRanges() {
    double* ranges = nullptr;
    LONG* categories = nullptr;
    LONG count = 0;
    m_cachedRanges.clear();
    m_cachedCategories.clear();
    if (SUCCEEDED(get_Ranges(&ranges, &categories, &count)) && ranges != nullptr &&
        categories != nullptr && count > 0) {
        m_cachedRanges.assign(ranges, ranges + count);
        m_cachedCategories.assign(categories, categories + count);
    }
    // get_Ranges hands over task memory that belongs to this method once the entries are copied.
    // Both pointers start as null, which CoTaskMemFree accepts, so this also runs after a failure.
    CoTaskMemFree(ranges);
    CoTaskMemFree(categories);
}

// Works as FetchRanges does, for the visibility flags. The call goes through IRVView to reach the
// form that returns a whole array, not the overload of the same name that reads one position.
void CRVView::FetchFlags() {
    VARIANT_BOOL* flags = nullptr;
    LONG count = 0;
    m_cachedFlags.clear();
    if (SUCCEEDED(static_cast<IRVView*>(this)->get_CategoryVisible(&flags, &count)) &&
        flags != nullptr) {
        m_cachedFlags.assign(flags, flags + count);
    }
    CoTaskMemFree(flags);
}

// Sends the first count entries of both arrays to put_Ranges. Only the length of the ranges is
// tested, so the categories must be kept at least as long. A count of 0 passes the test.
HRESULT CRVView::PutCachedRanges(LONG count) {
    if (count < 0 || static_cast<size_t>(count) > m_cachedRanges.size()) {
        return E_INVALIDARG;
    }
    return put_Ranges(m_cachedRanges.data(), m_cachedCategories.data(), count);
}

// The dispatch members that reach the view or its model answer E_PENDING while no layer model is
// attached, even those like this one that go to the view's own IRVView methods. LONG and ULONG
// have the same size, so the bits arrive unchanged and a priority above 2147483647 reads as
// negative.
HRESULT CRVView::get_priority(LONG* pVal) {
    if (!m_dispatchModel) {
        return E_PENDING;
    }
    return get_Priority(reinterpret_cast<ULONG*>(pVal));
}

HRESULT CRVView::put_priority(LONG newVal) {
    return m_dispatchModel ? put_Priority(static_cast<ULONG>(newVal)) : E_PENDING;
}

HRESULT CRVView::get_TransparentImageColor(LONG* pVal) {
    return m_dispatchModel ? get_TransparentColor(pVal) : E_PENDING;
}

HRESULT CRVView::put_TransparentImageColor(LONG newVal) {
    return m_dispatchModel ? put_TransparentColor(newVal) : E_PENDING;
}

// get_RasterImageScale delivers both limits at once; the minimum goes to a local that is dropped.
HRESULT CRVView::get_MaxRasterImageScale(double* pVal) {
    double minimum = 0;
    return m_dispatchModel ? get_RasterImageScale(pVal, &minimum) : E_PENDING;
}

// The scales can only be set as a pair, so the current pair is read first and the minimum handed
// back as it was. With 100 and 0 in force, a new maximum of 80 results in put_RasterImageScale(80,
// 0).
HRESULT CRVView::put_MaxRasterImageScale(double newVal) {
    if (!m_dispatchModel) {
        return E_PENDING;
    }
    double maximum = 0;
    double minimum = 0;
    get_RasterImageScale(&maximum, &minimum);
    return put_RasterImageScale(newVal, minimum);
}

HRESULT CRVView::get_MinRasterImageScale(double* pVal) {
    double maximum = 0;
    return m_dispatchModel ? get_RasterImageScale(&maximum, pVal) : E_PENDING;
}

HRESULT CRVView::put_MinRasterImageScale(double newVal) {
    if (!m_dispatchModel) {
        return E_PENDING;
    }
    double maximum = 0;
    double minimum = 0;
    get_RasterImageScale(&maximum, &minimum);
    return put_RasterImageScale(maximum, newVal);
}

HRESULT CRVView::get_numRanges(LONG* pVal) {
    if (pVal == nullptr) {
        return E_INVALIDARG;
    }
    if (!m_dispatchModel) {
        return E_PENDING;
    }
    // Besides giving the count, this fills the arrays that put_numRanges, put_ScaleRange and
    // put_DrawCategory work on.
    FetchRanges();
    *pVal = static_cast<LONG>(m_cachedRanges.size());
    return S_OK;
}

// Can only shorten the list. With three ranges cached, 2 sends the first two and drops the third,
// while 4 or -1 gives E_INVALIDARG and leaves the arrays alone.
HRESULT CRVView::put_numRanges(LONG newVal) {
    if (!m_dispatchModel) {
        return E_PENDING;
    }
    // The cached arrays hold only the current count: a larger one would read past them.
    const HRESULT hr = PutCachedRanges(newVal);
    if (hr == E_INVALIDARG) {
        return hr;
    }
    // Both arrays are cut to the same length to keep their indexes paired. The check in
    // PutCachedRanges has already ruled out a negative or larger count, so resize never adds
    // entries here.
    m_cachedRanges.resize(static_cast<size_t>(newVal));
    m_cachedCategories.resize(static_cast<size_t>(newVal));
    return S_OK;
}

HRESULT CRVView::get_ScaleRange(double* pdRange, LONG pos) {
    return ReadCachedEntry(
        pdRange, pos, m_dispatchModel != nullptr, [this] { FetchRanges(); }, m_cachedRanges);
}

// Changes one boundary in the cached array, then sends all ranges with their categories, because
// put_Ranges replaces whole lists. With 50 and 10 cached, put_ScaleRange(20, 1) sends 50 and 20.
HRESULT CRVView::put_ScaleRange(double dRange, LONG pos) {
    const HRESULT hr = WriteCachedEntry(m_cachedRanges, pos, dRange, m_dispatchModel != nullptr);
    if (hr != S_OK) {
        return hr;
    }
    return PutCachedRanges(static_cast<LONG>(m_cachedRanges.size()));
}

HRESULT CRVView::get_DrawCategory(LONG* plDrawCategory, LONG pos) {
    return ReadCachedEntry(
        plDrawCategory, pos, m_dispatchModel != nullptr, [this] { FetchRanges(); },
        m_cachedCategories);
}

// The counterpart of put_ScaleRange for the category at the same index; the boundaries go back
// with it as they were last fetched.
HRESULT CRVView::put_DrawCategory(LONG lDrawCategory, LONG pos) {
    const HRESULT hr =
        WriteCachedEntry(m_cachedCategories, pos, lDrawCategory, m_dispatchModel != nullptr);
    if (hr != S_OK) {
        return hr;
    }
    return PutCachedRanges(static_cast<LONG>(m_cachedCategories.size()));
}

HRESULT CRVView::get_CategoryVisible(VARIANT_BOOL* newVal, LONG pos) {
    return ReadCachedEntry(
        newVal, pos, m_dispatchModel != nullptr, [this] { FetchFlags(); }, m_cachedFlags);
}

// Edits one cached flag and passes the full list to the array form in IRVView. The cast selects
// that form, as this class also has the overload for a single position.
HRESULT CRVView::put_CategoryVisible(VARIANT_BOOL newVal, LONG pos) {
    const HRESULT hr = WriteCachedEntry(m_cachedFlags, pos, newVal, m_dispatchModel != nullptr);
    if (hr != S_OK) {
        return hr;
    }
    static_cast<IRVView*>(this)->put_CategoryVisible(m_cachedFlags.data(),
                                                     static_cast<LONG>(m_cachedFlags.size()));
    return S_OK;
}

// The image folder belongs to the layer model, so this goes straight to the model and bypasses the
// view's cached arrays.
HRESULT CRVView::get_RasterImagePath(BSTR* pVal) {
    return m_dispatchModel ? m_dispatchModel->get_RasterImagePath(pVal) : E_PENDING;
}

HRESULT CRVView::put_RasterImagePath(BSTR newVal) {
    return m_dispatchModel ? m_dispatchModel->put_RasterImagePath(newVal) : E_PENDING;
}

HRESULT CRVView::CreateRasterViewDBFile(BSTR src, BSTR dest, ECoordFormat cf) {
    return m_dispatchModel ? m_dispatchModel->CreateRasterViewDBFile(src, dest, cf) : E_PENDING;
}

HRESULT CRVView::GetErrorlog(BSTR* pErrorlog) {
    return m_dispatchModel ? m_dispatchModel->GetErrorlog(pErrorlog) : E_PENDING;
}

// A count of 0 tells clients that there is no type information, so they have to go through
// GetIDsOfNames.
HRESULT CRVView::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    return S_OK;
}

// The out pointer is cleared even though the call fails, so the caller is not left with a stale
// pointer to release.
HRESULT CRVView::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CRVView::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

// Converts the arguments to the type each member takes, calls the member and packs its result into
// a VARIANT. Only ids 1 to 5 and 13 look at the put flag; the others have one direction per id, so
// wFlags makes no difference to them. A failed conversion returns before the member is called.
HRESULT CRVView::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* params,
                        VARIANT* result, EXCEPINFO*, UINT* argErr) {
    if (params == nullptr || FAILED(CheckDispParams(*params))) {
        return E_INVALIDARG;
    }
    const bool put = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    OwnedVariant value;
    OwnedVariant position;
    // Prepares the caller's result for a value of type vt; the value itself is stored afterwards.
    // A caller may pass no result, so the null test is repeated at every store.
    const auto ret = [&](VARTYPE vt) {
        if (result != nullptr) {
            VariantInit(result);
            result->vt = vt;
        }
    };
    HRESULT hr = S_OK;
    switch (dispIdMember) {
    case 1:
    case 2:
    case 5:
        if (put) {
            if (FAILED(hr = DispatchPutValue(*params, VT_I4, &value.Get(), argErr))) {
                return hr;
            }
            return dispIdMember == 1   ? put_priority(value.Get().lVal)
                   : dispIdMember == 2 ? put_TransparentImageColor(value.Get().lVal)
                                       : put_numRanges(value.Get().lVal);
        } else {
            LONG v = 0;
            hr = dispIdMember == 1   ? get_priority(&v)
                 : dispIdMember == 2 ? get_TransparentImageColor(&v)
                                     : get_numRanges(&v);
            if (SUCCEEDED(hr)) {
                ret(VT_I4);
                if (result != nullptr) {
                    result->lVal = v;
                }
            }
            return hr;
        }
    case 3:
    case 4:
        if (put) {
            if (FAILED(hr = DispatchPutValue(*params, VT_R8, &value.Get(), argErr))) {
                return hr;
            }
            return dispIdMember == 3 ? put_MaxRasterImageScale(value.Get().dblVal)
                                     : put_MinRasterImageScale(value.Get().dblVal);
        } else {
            double v = 0;
            hr = dispIdMember == 3 ? get_MaxRasterImageScale(&v) : get_MinRasterImageScale(&v);
            if (SUCCEEDED(hr)) {
                ret(VT_R8);
                if (result != nullptr) {
                    result->dblVal = v;
                }
            }
            return hr;
        }
    case 6:
    case 8:
    case 10: {
        // The position is the only argument a script passes; the value that the C++ method returns
        // through its first parameter becomes the result of the call.
        if (FAILED(hr = DispGetParam(params, 0, VT_I4, &position.Get(), argErr))) {
            return hr;
        }
        if (dispIdMember == 6) {
            double v = 0;
            if (SUCCEEDED(hr = get_ScaleRange(&v, position.Get().lVal))) {
                ret(VT_R8);
                if (result != nullptr) {
                    result->dblVal = v;
                }
            }
        } else if (dispIdMember == 8) {
            LONG v = 0;
            if (SUCCEEDED(hr = get_DrawCategory(&v, position.Get().lVal))) {
                ret(VT_I4);
                if (result != nullptr) {
                    result->lVal = v;
                }
            }
        } else {
            VARIANT_BOOL v = 0;
            if (SUCCEEDED(hr = get_CategoryVisible(&v, position.Get().lVal))) {
                ret(VT_BOOL);
                if (result != nullptr) {
                    result->boolVal = v;
                }
            }
        }
        return hr;
    }
    case 7:
    case 9:
    case 11: {
        // The value comes first and the position second, as in the C++ signatures. DispGetParam
        // counts from the left although DISPPARAMS stores the arguments in reverse. A script's
        // put_ScaleRange(20, 1) therefore sets position 1 to 20.
        const VARTYPE vt = dispIdMember == 7 ? VT_R8 : (dispIdMember == 9 ? VT_I4 : VT_BOOL);
        if (FAILED(hr = DispGetParam(params, 0, vt, &value.Get(), argErr)) ||
            FAILED(hr = DispGetParam(params, 1, VT_I4, &position.Get(), argErr))) {
            return hr;
        }
        return dispIdMember == 7   ? put_ScaleRange(value.Get().dblVal, position.Get().lVal)
               : dispIdMember == 9 ? put_DrawCategory(value.Get().lVal, position.Get().lVal)
                                   : put_CategoryVisible(value.Get().boolVal, position.Get().lVal);
    }
    case 13:
        if (put) {
            if (FAILED(hr = DispatchPutValue(*params, VT_BSTR, &value.Get(), argErr))) {
                return hr;
            }
            return put_RasterImagePath(value.Get().bstrVal);
        } else {
            OwnedBstr text;
            if (SUCCEEDED(hr = get_RasterImagePath(text.Out()))) {
                ret(VT_BSTR);
                if (result != nullptr) {
                    // Release passes the string to the result, which the caller then clears.
                    // Without a result variant the string stays with text.
                    result->bstrVal = text.Release();
                }
            }
            return hr;
        }
    case 15: {
        OwnedBstr text;
        if (SUCCEEDED(hr = GetErrorlog(text.Out()))) {
            ret(VT_BSTR);
            if (result != nullptr) {
                result->bstrVal = text.Release();
            }
        }
        return hr;
    }
    case 14: {
        OwnedVariant format;
        // All three arguments are required. The variable position holds the destination path here,
        // and the converted strings stay owned by the variants until the call has returned.
        if (FAILED(hr = DispGetParam(params, 0, VT_BSTR, &value.Get(), argErr)) ||
            FAILED(hr = DispGetParam(params, 1, VT_BSTR, &position.Get(), argErr)) ||
            FAILED(hr = DispGetParam(params, 2, VT_I4, &format.Get(), argErr))) {
            return hr;
        }
        hr = CreateRasterViewDBFile(value.Get().bstrVal, position.Get().bstrVal,
                                    static_cast<ECoordFormat>(format.Get().lVal));
        return hr;
    }
    default:
        // 12 has three results and is called through the interface's slots only.
        return DISP_E_MEMBERNOTFOUND;
    }
}

} // namespace rasterviewer
