/*
 * Implements the filter object through which a caller reads and edits the view's current filter,
 * by typed methods or by IDispatch. Scale and text getters read row 0 of the host's property
 * table; the setters write a cell there and call Commit. The condition collections work on the
 * host's condition table through Reshape and end in the same Commit. Commit sends both tables to
 * the filter manager as one definition, so an edit of either table passes on the other as well.
 * After a refused definition the view is told to reload, with the thread's error info preserved.
 */
#include "addressmonitor/view/AMFilter.h"

#include "addressmonitor/view/AMConditions.h"
#include "common/variant/VariantArray.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <algorithm>

namespace addressmonitor {
namespace {

constexpr DISPID kDispFilterRemove = 1;
constexpr DISPID kDispFilterSave = 2;
constexpr DISPID kDispFilterClear = 3;
constexpr DISPID kDispFilterName = 4;
constexpr DISPID kDispDisplayMaxScale = 5;
// The ids 6 to 8 must stay consecutive: DispatchInvoke works out a text column from the distance
// to this one.
constexpr DISPID kDispTextfield1 = 6;
constexpr DISPID kDispSmallFontMaxScale = 13;
constexpr DISPID kDispColorConditions = 14;
constexpr DISPID kDispSizeConditions = 15;
constexpr DISPID kDispShapeConditions = 16;

// The ids have to agree with the cases in DispatchInvoke, where some are also written as plain
// numbers.
const DispatchName kFilterNames[] = {
    {u"Remove", kDispFilterRemove},
    {u"Save", kDispFilterSave},
    {u"Clear", kDispFilterClear},
    {u"name", kDispFilterName},
    {u"DisplayMaxScale", kDispDisplayMaxScale},
    {u"Textfield1", 6},
    {u"Textfield2", 7},
    {u"Textfield3", 8},
    {u"Text1MaxScale", 9},
    {u"Text2MaxScale", 10},
    {u"Text3MaxScale", 11},
    {u"BigFontMaxScale", 12},
    {u"SmallFontMaxScale", kDispSmallFontMaxScale},
    {u"ColorConditions", kDispColorConditions},
    {u"SizeConditions", kDispSizeConditions},
    {u"ShapeConditions", kDispShapeConditions},
};

// The property column of a scale's dispatch id.
int32_t ScaleColumn(DISPID id) {
    // DispatchInvoke calls this for the six scale ids only, so default stands for
    // kDispSmallFontMaxScale. A new scale id needs its own case, or it would silently use that
    // column.
    switch (id) {
    case kDispDisplayMaxScale:
        return efpDisplayMaxScale;
    case 9:
        return efpText1MaxScale;
    case 10:
        return efpText2MaxScale;
    case 11:
        return efpText3MaxScale;
    case 12:
        return efpBigFontMaxScale;
    default:
        return efpSmallFontMaxScale;
    }
}

// Where this is false, the getters answer S_OK and leave their output alone, and the setters skip
// the write but still commit.
bool TableReady(VARIANT& table) {
    return (table.vt & VT_ARRAY) != 0 && table.parray != nullptr;
}

} // namespace

// The view is fetched once, here. The tables and the filter manager are asked from the host again
// at each use.
CAMFilter::CAMFilter(FilterHost& host) : m_host(host), m_view(host.View()) {}

std::span<const DispatchName> CAMFilter::DispatchNames(const IAMFilterDispatch*) const noexcept {
    return kFilterNames;
}

void CAMFilter::ReloadKeepingError() {
    ComPtr<IErrorInfo> error;
    // GetErrorInfo takes the error object off the thread, and the COM calls made during the reload
    // could set another. Putting it back afterwards lets the caller see why the definition was
    // refused. If there was none, error is null and the thread ends without one.
    GetErrorInfo(0, error.ReleaseAndGetAddressOf());
    m_view->DataChanged(0, 0, nullptr);
    SetErrorInfo(0, error.Get());
}

// Sends the current tables to the manager under the given name, which need not be the view's
// current filter: Save passes its own and Remove passes the standard one. Nothing is sent unless
// both tables convert. It does not reload the view on failure; that is left to the callers.
HRESULT CAMFilter::Define(const std::u16string& name) {
    ComPtr<IAMGraphicalFilterManager> manager = m_host.FilterManager();
    if (!manager) {
        return E_FAIL;
    }
    OwnedVariant conditions;
    OwnedVariant properties;
    HRESULT hr = ToModelLayout(m_host.ConditionTable(), conditions.Get(), false);
    if (SUCCEEDED(hr)) {
        hr = ToModelLayout(m_host.PropertyTable(), properties.Get(), true);
        if (FAILED(hr)) {
            return hr;
        }
    } else {
        return hr;
    }
    OwnedBstr filterName =
        OwnedBstr::Adopt(SysAllocStringLen(name.data(), static_cast<UINT>(name.size())));
    hr = manager->DefineFilter(filterName.Get(), &conditions.Get(), &properties.Get(), 1);
    conditions = OwnedVariant();
    return hr;
}

// Last step of each edit. The name is read from the view every time, so the definition goes to the
// filter that is current now, not to the one current when this object or a collection was made.
HRESULT CAMFilter::Commit() {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        OwnedBstr name;
        m_view->get_CurrentFilter(name.Out());
        const std::u16string current = com::BstrText(name.Get());
        const HRESULT hr = Define(current);
        if (FAILED(hr)) {
            // The model refused: the view shows again what the model holds.
            ReloadKeepingError();
            return hr;
        }
        return S_OK;
    });
}

// Changes the condition table only; the caller has to follow with Commit or Define for the manager
// to learn of it. The argument depends on the mode: the table row for rmRemoveRow, the part for
// rmClearPart, and 0 as passed for rmAddRow and rmReset.
HRESULT CAMFilter::Reshape(EReshapeMode mode, int32_t argument) {
    return ReshapeConditions(m_host.ConditionTable(), mode, argument);
}

HRESULT CAMFilter::get_name(BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return m_view->get_CurrentFilter(pVal);
}

HRESULT CAMFilter::put_name(BSTR newVal) {
    // Selects another filter in the view. It does not rename the current one, and no definition is
    // sent from here.
    return com::QuietGuarded(E_FAIL,
                             [&]() -> HRESULT { return m_view->put_CurrentFilter(newVal); });
}

HRESULT CAMFilter::GetScale(int32_t column, double* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    VARIANT& table = m_host.PropertyTable();
    if (!TableReady(table)) {
        return S_OK;
    }
    VariantArray array(table);
    const VARIANT cell = array.GetAt(0, column);
    VARIANT number;
    VariantInit(&number);
    // An integer cell holding 5 reads as 5.0. If the cell does not convert, the caller's value
    // stays and the answer is still S_OK, so callers should set a start value.
    if (SUCCEEDED(VariantChangeType(&number, &cell, 0, VT_R8))) {
        *pVal = number.dblVal;
    }
    return S_OK;
}

HRESULT CAMFilter::PutScale(int32_t column, double value) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        VARIANT& table = m_host.PropertyTable();
        if (TableReady(table)) {
            VariantArray array(table);
            VARIANT number;
            VariantInit(&number);
            // Written as VT_R8 whatever the cell held before.
            number.vt = VT_R8;
            number.dblVal = value;
            array.SetAt(number, 0, column);
        }
        return Commit();
    });
}

HRESULT CAMFilter::GetText(int32_t column, BSTR* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    VARIANT& table = m_host.PropertyTable();
    if (!TableReady(table)) {
        return S_OK;
    }
    VariantArray array(table);
    const VARIANT cell = array.GetAt(0, column);
    *pVal = cell.vt == VT_BSTR && cell.bstrVal != nullptr
                ? SysAllocStringLen(cell.bstrVal, SysStringLen(cell.bstrVal))
                : nullptr;
    return S_OK;
}

HRESULT CAMFilter::PutText(int32_t column, BSTR value) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        VARIANT& table = m_host.PropertyTable();
        if (TableReady(table)) {
            VariantArray array(table);
            OwnedVariant text;
            text.Get().vt = VT_BSTR;
            // The variant releases its string, so it is given a copy and the caller's value is
            // left alone.
            const std::u16string copy = com::BstrText(value);
            text.Get().bstrVal = SysAllocStringLen(copy.data(), static_cast<UINT>(copy.size()));
            array.SetAt(text.Get(), 0, column);
        }
        return Commit();
    });
}

// The typed properties from here on only pair a name with its column. DispatchInvoke does not pass
// through them but calls GetScale, PutScale, GetText and PutText itself, so a rule meant for both
// routes belongs in those four.
HRESULT CAMFilter::get_DisplayMaxScale(double* pVal) {
    return GetScale(efpDisplayMaxScale, pVal);
}
HRESULT CAMFilter::put_DisplayMaxScale(double newVal) {
    return PutScale(efpDisplayMaxScale, newVal);
}
HRESULT CAMFilter::get_Textfield1(BSTR* pVal) {
    return GetText(efpTextfield1, pVal);
}
HRESULT CAMFilter::put_Textfield1(BSTR newVal) {
    return PutText(efpTextfield1, newVal);
}
HRESULT CAMFilter::get_Textfield2(BSTR* pVal) {
    return GetText(efpTextfield2, pVal);
}
HRESULT CAMFilter::put_Textfield2(BSTR newVal) {
    return PutText(efpTextfield2, newVal);
}
HRESULT CAMFilter::get_Textfield3(BSTR* pVal) {
    return GetText(efpTextfield3, pVal);
}
HRESULT CAMFilter::put_Textfield3(BSTR newVal) {
    return PutText(efpTextfield3, newVal);
}
HRESULT CAMFilter::get_Text1MaxScale(double* pVal) {
    return GetScale(efpText1MaxScale, pVal);
}
HRESULT CAMFilter::put_Text1MaxScale(double newVal) {
    return PutScale(efpText1MaxScale, newVal);
}
HRESULT CAMFilter::get_Text2MaxScale(double* pVal) {
    return GetScale(efpText2MaxScale, pVal);
}
HRESULT CAMFilter::put_Text2MaxScale(double newVal) {
    return PutScale(efpText2MaxScale, newVal);
}
HRESULT CAMFilter::get_Text3MaxScale(double* pVal) {
    return GetScale(efpText3MaxScale, pVal);
}
HRESULT CAMFilter::put_Text3MaxScale(double newVal) {
    return PutScale(efpText3MaxScale, newVal);
}
HRESULT CAMFilter::get_BigFontMaxScale(double* pVal) {
    return GetScale(efpBigFontMaxScale, pVal);
}
HRESULT CAMFilter::put_BigFontMaxScale(double newVal) {
    return PutScale(efpBigFontMaxScale, newVal);
}
HRESULT CAMFilter::get_SmallFontMaxScale(double* pVal) {
    return GetScale(efpSmallFontMaxScale, pVal);
}
HRESULT CAMFilter::put_SmallFontMaxScale(double newVal) {
    return PutScale(efpSmallFontMaxScale, newVal);
}

// Each call makes a new collection, and Detach hands its reference to the caller, who must release
// it. The sizes and shapes work in the same way.
HRESULT CAMFilter::get_ColorConditions(IColorConditions** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        *pVal = MakeColorConditions(*this).Detach();
        return S_OK;
    });
}

HRESULT CAMFilter::get_SizeConditions(ISizeConditions** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        *pVal = MakeSizeConditions(*this).Detach();
        return S_OK;
    });
}

HRESULT CAMFilter::get_ShapeConditions(IShapeConditions** pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        *pVal = MakeShapeConditions(*this).Detach();
        return S_OK;
    });
}

HRESULT CAMFilter::Save(BSTR name, BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = FALSE;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // Checked here although Define checks it too: a failure of Define is reported below as
        // S_OK with FALSE, and a missing manager should be an error instead.
        if (!m_host.FilterManager()) {
            return E_FAIL;
        }
        // A refusal is told by pVal, with the model's error info left on the thread.
        if (FAILED(Define(com::BstrText(name)))) {
            ReloadKeepingError();
            return S_OK;
        }
        *pVal = -1;
        return S_OK;
    });
}

// Tells three outcomes apart: an unknown name or a refusal gives S_OK with FALSE, a removal gives
// -1, and a missing manager gives E_FAIL. After a removal another filter is made current, or the
// standard one is defined anew.
HRESULT CAMFilter::Remove(BSTR name, BOOL* pVal) {
    if (pVal == nullptr) {
        return E_POINTER;
    }
    *pVal = FALSE;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        const std::u16string removed = com::BstrText(name);
        // Taken before the removal, so the list still contains the removed name and is not empty
        // once the search has succeeded; names.back() below relies on that.
        const std::vector<std::u16string> names = m_host.FilterNames();
        if (std::find(names.begin(), names.end(), removed) == names.end()) {
            return S_OK;
        }
        ComPtr<IAMGraphicalFilterManager> manager = m_host.FilterManager();
        if (!manager) {
            return E_FAIL;
        }
        // A refusal is told by pVal and changes nothing more: going on to the successor would
        // reset and define "Standard" again although the filter was not removed.
        if (FAILED(manager->RemoveFilter(name))) {
            ReloadKeepingError();
            return S_OK;
        }
        *pVal = -1;
        std::u16string successor;
        // The standard filter is preferred, unless it is the one removed; otherwise the last name
        // in the list is taken. From "A", "Standard", "B", removing "A" leads to "Standard"; from
        // "A", "B", removing "A" leads to "B".
        for (const auto& entry : names) {
            if (entry == kStandardFilter && entry != removed) {
                successor = entry;
                break;
            }
        }
        if (successor.empty()) {
            successor = names.back();
        }
        if (successor.empty() || successor == removed) {
            HRESULT reset = Reshape(rmReset, 0);
            if (SUCCEEDED(reset)) {
                // Define with a fixed name is used and not Commit, because Commit would take the
                // view's current name, which may still be that of the removed filter.
                reset = Define(std::u16string(kStandardFilter));
            }
            // The filter is already gone at this point, so the error is returned while pVal keeps
            // its -1.
            if (FAILED(reset)) {
                ReloadKeepingError();
                return reset;
            }
            return S_OK;
        }
        OwnedBstr next = OwnedBstr::Adopt(
            SysAllocStringLen(successor.data(), static_cast<UINT>(successor.size())));
        m_view->put_CurrentFilter(next.Get());
        return S_OK;
    });
}

HRESULT CAMFilter::Clear(BSTR name) {
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The switch has to come before Commit, which reads the name from the view; otherwise the
        // emptied conditions would be defined under the filter that was current before. Only the
        // condition table is reset here, not the property table.
        m_view->put_CurrentFilter(name);
        const HRESULT hr = Reshape(rmReset, 0);
        return FAILED(hr) ? hr : Commit();
    });
}

HRESULT CAMFilter::DispatchInvoke(const IAMFilterDispatch*, DISPID id, WORD flags,
                                  DISPPARAMS& params, VARIANT* result, UINT* argErr) {
    OwnedVariant scratch;
    VARIANT* out = result != nullptr ? result : &scratch.Get();
    VariantInit(out);
    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    HRESULT hr = S_OK;
    OwnedVariant value;
    switch (id) {
    case kDispFilterRemove:
    case kDispFilterSave:
    case kDispFilterClear: {
        // Converts the one argument, the filter's name, to a string. On failure no method is
        // called.
        hr = DispGetParam(&params, 0, VT_BSTR, &value.Get(), argErr);
        if (FAILED(hr)) {
            break;
        }
        if (id == kDispFilterClear) {
            hr = Clear(value.Get().bstrVal);
            break;
        }
        BOOL done = FALSE;
        hr = id == kDispFilterRemove ? Remove(value.Get().bstrVal, &done)
                                     : Save(value.Get().bstrVal, &done);
        out->vt = VT_BOOL;
        // The methods answer a BOOL, while a script expects a VARIANT_BOOL, so the value is
        // translated and not copied.
        out->boolVal = done != FALSE ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    }
    case kDispFilterName:
        if (put) {
            hr = DispatchPutValue(params, VT_BSTR, &value.Get(), argErr);
            if (SUCCEEDED(hr)) {
                hr = put_name(value.Get().bstrVal);
            }
        } else {
            out->vt = VT_BSTR;
            hr = get_name(&out->bstrVal);
        }
        break;
    case 6:
    case 7:
    case 8: {
        // Relies on the three text columns following one another as the ids do: id 8 gives
        // efpTextfield1 + 2.
        const int32_t column = efpTextfield1 + (id - kDispTextfield1);
        if (put) {
            hr = DispatchPutValue(params, VT_BSTR, &value.Get(), argErr);
            if (SUCCEEDED(hr)) {
                hr = PutText(column, value.Get().bstrVal);
            }
        } else {
            out->vt = VT_BSTR;
            // VariantInit sets only the type, and GetText leaves its output alone when there is no
            // table. Without this line the result could be a VT_BSTR with a stray pointer.
            out->bstrVal = nullptr;
            hr = GetText(column, &out->bstrVal);
        }
        break;
    }
    case kDispDisplayMaxScale:
    case 9:
    case 10:
    case 11:
    case 12:
    case kDispSmallFontMaxScale:
        if (put) {
            hr = DispatchPutValue(params, VT_R8, &value.Get(), argErr);
            if (SUCCEEDED(hr)) {
                hr = PutScale(ScaleColumn(id), value.Get().dblVal);
            }
        } else {
            out->vt = VT_R8;
            // Needed for the same reason: GetScale may answer S_OK without writing, and the script
            // then reads 0.
            out->dblVal = 0.0;
            hr = GetScale(ScaleColumn(id), &out->dblVal);
        }
        break;
    case kDispColorConditions:
    case kDispSizeConditions:
    case kDispShapeConditions: {
        // Each getter needs a pointer of its own interface type, which is then converted to
        // IDispatch. The reference obtained passes to the result.
        IDispatch* collection = nullptr;
        if (id == kDispColorConditions) {
            IColorConditions* c = nullptr;
            hr = get_ColorConditions(&c);
            collection = c;
        } else if (id == kDispSizeConditions) {
            ISizeConditions* c = nullptr;
            hr = get_SizeConditions(&c);
            collection = c;
        } else {
            IShapeConditions* c = nullptr;
            hr = get_ShapeConditions(&c);
            collection = c;
        }
        out->vt = VT_DISPATCH;
        out->pdispVal = collection;
        break;
    }
    default:
        hr = DISP_E_MEMBERNOTFOUND;
    }
    // Branches may have set a type or value before failing. Clearing brings the result back to
    // empty, so that, for example, a Save without a manager returns an error and no FALSE beside
    // it.
    if (FAILED(hr)) {
        // The caller's previous value is ours to release before the answer goes in.
        VariantClear(out);
    }
    return hr;
}

} // namespace addressmonitor
