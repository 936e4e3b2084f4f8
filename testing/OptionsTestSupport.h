/*
 * Supplies the values that option tests pass in and the means to inspect what comes back. The
 * scalar makers return plain VARIANTs that own nothing; they serve as elements for VariantVector
 * and OptionList, whose results are held by a Var that frees them. EntryOf and EntryCount take
 * such a list apart again, and TakeThreadError fetches the error information left by a failed
 * call. TestRoute joins the route base class with two interfaces, so that options can be exercised
 * and saved through a COM object.
 */
#pragma once
// Shared pieces of the route options tests: an owned VARIANT, option lists built entry by
// entry, the thread's error info, and a route class that derives from CRouteOptions and the
// route object helpers as the route object does.

#include "interfaces/routing/RouteInterfaces.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/SafeArray.h"
#include "routing/options/RouteObjectHelpers.h"
#include "routing/options/RouteOptions.h"

#include <string>
#include <utility>
#include <vector>

namespace optionstest {

// A VARIANT that clears itself.
class Var {
public:
    Var() noexcept { VariantInit(&m_Value); }
    // Copies deeply through VariantCopy, so the caller keeps ownership of the argument and both
    // sides can be cleared independently.
    explicit Var(const VARIANT& borrowed) {
        VariantInit(&m_Value);
        VariantCopy(&m_Value, &borrowed);
    }
    ~Var() { VariantClear(&m_Value); }
    Var(const Var& other) : Var(other.m_Value) {}
    Var& operator=(const Var&) = delete;
    // Gives direct access for filling in place. Writing through it doesn't release the old
    // content, so fill only a Var that is still empty.
    VARIANT& Get() noexcept { return m_Value; }
    const VARIANT& Get() const noexcept { return m_Value; }

private:
    VARIANT m_Value;
};

inline VARIANT I2(int16_t value) {
    VARIANT v{};
    v.vt = VT_I2;
    v.iVal = value;
    return v;
}
inline VARIANT I4(int32_t value) {
    VARIANT v{};
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
inline VARIANT R8(double value) {
    VARIANT v{};
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
inline VARIANT Bool(bool value) {
    VARIANT v{};
    v.vt = VT_BOOL;
    // VARIANT_TRUE is -1, with all 16 bits set, so a plain 1 would not compare equal to it.
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
inline VARIANT UI2(uint16_t value) {
    VARIANT v{};
    v.vt = VT_UI2;
    v.uiVal = value;
    return v;
}
// A new text; the Var that takes it frees it.
inline Var Text(const char16_t* text) {
    Var v;
    v.Get().vt = VT_BSTR;
    v.Get().bstrVal = SysAllocString(text);
    return v;
}

// A one-dimensional array of variants from lowerBound holding copies of the elements.
inline Var VariantVector(const std::vector<VARIANT>& elements, int32_t lowerBound = 0) {
    Var v;
    SAFEARRAY* array =
        SafeArrayCreateVector(VT_VARIANT, lowerBound, static_cast<ULONG>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        LONG index = lowerBound + static_cast<LONG>(i);
        // SafeArrayPutElement stores a copy, so strings or arrays inside the elements still belong
        // to the caller. The const_cast only fits the API's signature.
        SafeArrayPutElement(array, &index, const_cast<VARIANT*>(&elements[i]));
    }
    v.Get().vt = VT_ARRAY | VT_VARIANT;
    v.Get().parray = array;
    return v;
}

// An option list: first dimension firstLower..firstLower+1 (id, value), second from
// entryLower.
inline Var OptionList(const std::vector<std::pair<int32_t, VARIANT>>& entries,
                      int32_t entryLower = 1, int32_t firstLower = 1) {
    Var v;
    // The first bound is the leftmost dimension, matching the index order below. With the default
    // bounds, the single entry {7, v} puts 7 at (1, 1) and v at (2, 1).
    SAFEARRAYBOUND bounds[2] = {{2, firstLower}, {static_cast<ULONG>(entries.size()), entryLower}};
    SAFEARRAY* array = SafeArrayCreate(VT_VARIANT, 2, bounds);
    for (size_t k = 0; k < entries.size(); ++k) {
        VARIANT id = I4(entries[k].first);
        LONG idIndex[2] = {firstLower, entryLower + static_cast<LONG>(k)};
        SafeArrayPutElement(array, idIndex, &id);
        LONG valueIndex[2] = {firstLower + 1, entryLower + static_cast<LONG>(k)};
        SafeArrayPutElement(array, valueIndex, const_cast<VARIANT*>(&entries[k].second));
    }
    v.Get().vt = VT_ARRAY | VT_VARIANT;
    v.Get().parray = array;
    return v;
}

// Entry k (1-based) of an option list: its id and a copy of its value.
inline std::pair<int32_t, Var> EntryOf(const VARIANT& list, int32_t k) {
    LONG idIndex[2] = {1, k};
    LONG valueIndex[2] = {2, k};
    Var id;
    Var value;
    SafeArrayGetElement(list.parray, idIndex, &id.Get());
    SafeArrayGetElement(list.parray, valueIndex, &value.Get());
    return {id.Get().lVal, value};
}

inline int32_t EntryCount(const VARIANT& list) {
    if ((list.vt & VT_ARRAY) == 0 || list.parray == nullptr) {
        return 0;
    }
    // These starting values yield a count of 0 if the bounds can't be read. Bounds 1 to 3 yield 3,
    // and an empty dimension has its upper bound one below the lower, which yields 0.
    LONG lower = 0;
    LONG upper = -1;
    SafeArrayGetLBound(list.parray, 2, &lower);
    SafeArrayGetUBound(list.parray, 2, &upper);
    return upper - lower + 1;
}

struct ThreadError {
    bool present = false;
    std::u16string description;
};

// GetErrorInfo also clears the thread's error object, so a second call finds nothing unless a new
// error was set in between. It returns S_FALSE when there is none, which leaves present false.
inline ThreadError TakeThreadError() {
    ThreadError error;
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.ReleaseAndGetAddressOf()) == S_OK && info) {
        error.present = true;
        BSTR text = nullptr;
        info->GetDescription(&text);
        // The explicit length keeps embedded null characters; a null BSTR becomes an empty text.
        error.description = text != nullptr ? std::u16string(text, SysStringLen(text)) : u"";
        SysFreeString(text);
    }
    return error;
}

// A route as the route object will be: the options, the helpers, its own interfaces first and
// the key "Test" (its name) saved before the options.
class TestRoute : public rtg::CRouteObjectBase,
                  public rtg::_IRouteInternal,
                  public rtg::_IRouteListeners {
public:
    // Answers the route interfaces from this class and leaves other ids to the base, whose result
    // is returned without a further AddRef here. The casts matter: each interface base has its own
    // vtable pointer, so the plain object address would not do.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        *ppv = nullptr;
        if (riid == IID_IRoute || riid == IID_IRoute2 || riid == IID_IRoute3 ||
            riid == rtg::IID__IRouteInternal) {
            *ppv = static_cast<rtg::_IRouteInternal*>(this);
        } else if (riid == rtg::IID__IRouteListeners) {
            *ppv = static_cast<rtg::_IRouteListeners*>(this);
        } else {
            return CRouteObjectBase::QueryInterface(riid, ppv);
        }
        AddRef();
        return S_OK;
    }
    // Both interfaces and the base share one reference count. The qualified name is needed here
    // and in the forwards below, since the bare name would call this override again without end.
    ULONG AddRef() override { return CRouteObjectBase::AddRef(); }
    ULONG Release() override { return CRouteObjectBase::Release(); }

    HRESULT IsDataInRect(RECT) override { return E_NOTIMPL; }
    HRESULT GetRouteLineData(RECT, LONG*, LONG*, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetPointsOfStations(POINT*, LONG*, LONG) override { return E_NOTIMPL; }
    HRESULT GetSurroundingRect(INT, RECT*) override { return E_NOTIMPL; }
    HRESULT IsDataInRouteOrCorridorRect(RECT) override { return E_NOTIMPL; }
    HRESULT GetIdentifingString(BSTR* pIdStr) override {
        return CRouteObjectBase::GetIdentifingString(pIdStr);
    }
    HRESULT IsRouteIdentical(IUnknown* piRoute) override {
        return CRouteObjectBase::IsRouteIdentical(piRoute);
    }
    HRESULT GetDurationAndDistance(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_RouteIsSimple(LONG flag) override {
        return CRouteObjectBase::put_RouteIsSimple(flag);
    }
    HRESULT AddListener(intptr_t listener, LONG* serial) override {
        return CRouteObjectBase::AddListener(listener, serial);
    }
    HRESULT RemoveListener(intptr_t listener) override {
        return CRouteObjectBase::RemoveListener(listener);
    }

    // A route named as the route lister names it.
    static ComPtr<TestRoute> Create(const char16_t* name = nullptr) {
        ComPtr<TestRoute> route = MakeComObject<TestRoute>();
        if (route->FinalConstruct() != S_OK) {
            return {};
        }
        if (name != nullptr) {
            route->SetIdentifingString(ExtBSTR(name));
            route->m_General.RouteId = ExtBSTR(name);
        }
        return route;
    }

protected:
    void SaveProperties() override {
        ExtBSTR name;
        // Starting at null keeps the SysFreeString below valid even if no string is delivered.
        BSTR held = nullptr;
        CRouteObjectBase::GetIdentifingString(&held);
        name = ExtBSTR(held);
        SysFreeString(held);
        WriteString(ExtBSTR(u"Test"), name);
        SaveOptions(*this);
    }
};

} // namespace optionstest
