/*
 * Presents handle sets to automation callers as collections of two-number identifiers. Two classes
 * share the name lookup, the call dispatch, the enumeration and the index lookup of one base; they
 * differ in where the set comes from, the view's selection or its paint filter. An incoming
 * identifier is read into a high and a low half before the set is changed, and an outgoing handle
 * is packed into a fresh array. Neither class keeps a set between calls: each operation asks the
 * view again, so a null view or a missing set is handled in each operation.
 */
#include "kernel/layers/SelectedObjects.h"

#include "common/component/ObjectLifetime.h"
#include "common/variant/VariantArray.h"
#include "platform/com/Guard.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/VariantSnapshot.h"

#include <array>
#include <memory>
#include <vector>

namespace layers {
namespace {

const com::ErrorSource kSource{IID_IGeoObjects, u"CSelectedObjects", E_FAIL};
constexpr const char* kCountedName = "CSelectedObjects";
constexpr LONG kNotify = 1; // tell the set's listeners
constexpr LONG kParam = 1;  // ...and have them repaint their top priorities

constexpr DISPID kDispIdCount = 1;
constexpr DISPID kDispIdAdd = 2;
constexpr DISPID kDispIdRemove = 3;
constexpr DISPID kDispIdClear = 4;
// GetIDsOfNames looks names up here and Invoke switches on the same constants, so a new member
// needs an entry in this table and a case there.
constexpr std::array<DispatchName, 6> kNames = {{{u"count", kDispIdCount},
                                                 {u"Item", DISPID_VALUE},
                                                 {u"_NewEnum", DISPID_NEWENUM},
                                                 {u"Add", kDispIdAdd},
                                                 {u"Remove", kDispIdRemove},
                                                 {u"Clear", kDispIdClear}}};

// The element's VT_I4 value; false when it is empty or does not convert.
bool LongOf(const VARIANT& element, LONG& out) {
    // VariantChangeType turns VT_EMPTY into 0 and succeeds, so without this test an absent half
    // would pass as the number 0.
    if (element.vt == VT_EMPTY) {
        return false;
    }
    OwnedVariant converted;
    if (FAILED(VariantChangeType(&converted.Get(), &element, 0, VT_I4))) {
        return false;
    }
    out = converted.Get().lVal;
    return true;
}

// Whether elements of a typed array of this type read into a VARIANT of the same type.
bool IsElementType(VARTYPE type) {
    // Each type listed fits the eight bytes of a VARIANT's value, which TypedElement relies on
    // when it reads straight into one; a sixteen-byte VT_DECIMAL would not fit. Arrays of other
    // types go to LongOf whole and are refused there.
    switch (type) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
        return true;
    default:
        return false;
    }
}

// Element `offset` (from the lower bound) of the first dimension of a typed array, as a
// VARIANT of the array's type (a text element is a copy the result owns); VT_EMPTY when the
// array has no such element.
OwnedVariant TypedElement(SAFEARRAY* array, VARTYPE type, LONG offset) {
    OwnedVariant element;
    const UINT dimensions = SafeArrayGetDim(array);
    if (dimensions == 0) {
        return element;
    }
    // SafeArrayGetElement wants an index for each dimension. All start at their lower bounds and
    // only the first is moved, so a two-dimensional array is read along its first dimension.
    std::vector<LONG> indices(dimensions, 0);
    for (UINT d = 0; d < dimensions; ++d) {
        SafeArrayGetLBound(array, d + 1, &indices[d]);
    }
    LONG upper = -1;
    // With bounds 1 to 2, offset 1 gives index 2 and is read, while offset 2 gives 3 and returns
    // VT_EMPTY. That is how the caller recognises a one-element array.
    if (FAILED(SafeArrayGetUBound(array, 1, &upper)) || indices[0] + offset > upper) {
        return element;
    }
    indices[0] += offset;
    VARIANT value;
    VariantInit(&value);
    // The members of the VARIANT's union share one address, so the element lands where its own
    // type will be read. The type is set only after success; a failed read therefore leaves
    // nothing to free.
    if (SUCCEEDED(SafeArrayGetElement(array, indices.data(), &value.llVal))) {
        value.vt = type;
        element = OwnedVariant::Adopt(value);
    }
    return element;
}

} // namespace

void MakeObjectIdentifier(LONG high, ULONG low, VARIANT* out) {
    auto array = VariantArray::CreateArray(*out, 2);
    // The exception leaves this function, so callers run it inside com::Guarded, as get_Item and
    // _NewEnum of both collections do.
    if (!array->HasData()) {
        throw std::bad_alloc();
    }
    VARIANT half;
    VariantInit(&half);
    half.vt = VT_I4;
    half.lVal = high;
    array->SetAt(half, 0);
    // The cast keeps the bits: a low half of 4294967295 is stored as -1, and the reading functions
    // cast it back to the same value.
    half.lVal = static_cast<LONG>(low);
    array->SetAt(half, 1);
}

bool ReadObjectIdentifier(const VARIANT& geoObject, LONG& high, ULONG& low) {
    // Both halves are gathered in locals and copied out only at the end, so a refused identifier
    // leaves the caller's high and low untouched.
    LONG highValue = 0;
    LONG lowValue = 0;
    if (geoObject.vt == (VT_ARRAY | VT_VARIANT)) {
        VARIANT& source = const_cast<VARIANT&>(geoObject); // read only
        const VariantArray array(source);
        const VARIANT* first = array.Element(array.RowLowerBound());
        const VARIANT* second = array.Element(array.RowLowerBound() + 1);
        // [5, 17] gives high 5 and low 17; [17] gives high 0 and low 17. The second element is
        // looked at first because it decides which half the first one is.
        if (second == nullptr || second->vt == VT_EMPTY) {
            // A one-element array (or an empty second element) holds the low half alone.
            if (first == nullptr || !LongOf(*first, lowValue)) {
                return false;
            }
        } else if (first == nullptr || !LongOf(*first, highValue) || !LongOf(*second, lowValue)) {
            return false;
        }
    } else if ((geoObject.vt & VT_ARRAY) != 0 && (geoObject.vt & VT_BYREF) == 0 &&
               IsElementType(static_cast<VARTYPE>(geoObject.vt & ~VT_ARRAY)) &&
               geoObject.parray != nullptr) {
        // A host's typed array, such as a Long array [5, 17], holds the halves as numbers
        // (or texts of numbers).
        const auto type = static_cast<VARTYPE>(geoObject.vt & ~VT_ARRAY);
        const OwnedVariant first = TypedElement(geoObject.parray, type, 0);
        const OwnedVariant second = TypedElement(geoObject.parray, type, 1);
        // VT_EMPTY here means that the array has no second element, or that it could not be read,
        // so the first is taken as the low half.
        if (second.Get().vt == VT_EMPTY) {
            if (!LongOf(first.Get(), lowValue)) {
                return false;
            }
        } else if (!LongOf(first.Get(), highValue) || !LongOf(second.Get(), lowValue)) {
            return false;
        }
    } else if (!LongOf(geoObject, lowValue)) {
        return false;
    }
    high = highValue;
    low = static_cast<ULONG>(lowValue);
    return true;
}

bool ReadPairIdentifier(const VARIANT& geoObject, LONG& high, ULONG& low) {
    LONG highValue = 0;
    LONG lowValue = 0;
    if (geoObject.vt == (VT_ARRAY | VT_VARIANT)) {
        VARIANT& source = const_cast<VARIANT&>(geoObject); // read only
        const VariantArray array(source);
        const VARIANT* first = array.Element(array.RowLowerBound());
        const VARIANT* second = array.Element(array.RowLowerBound() + 1);
        // Stricter than ReadObjectIdentifier: both elements must be there, so [17] is refused
        // here, although the plain number 17 is read as (0, 17).
        if (first == nullptr || second == nullptr || !LongOf(*first, highValue) ||
            !LongOf(*second, lowValue)) {
            return false;
        }
    } else if (!LongOf(geoObject, lowValue)) {
        // A typed array does not convert to VT_I4 and is refused here.
        return false;
    }
    high = highValue;
    low = static_cast<ULONG>(lowValue);
    return true;
}

HRESULT GeoObjectsBase::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    // A count of 0 tells callers that there is no type information to ask for, in keeping with
    // GetTypeInfo's E_NOTIMPL.
    return S_OK;
}

HRESULT GeoObjectsBase::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT GeoObjectsBase::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID,
                                      DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

HRESULT GeoObjectsBase::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags,
                               DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO*, UINT*) {
    if (pDispParams != nullptr && FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    // A call without a parameter block is treated as one with no arguments, so the cases below can
    // use params without a null test.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    const DISPPARAMS& params = pDispParams != nullptr ? *pDispParams : none;
    // No member can be assigned to, so property puts are turned away before the switch.
    if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool get = (wFlags & DISPATCH_PROPERTYGET) != 0;
    const bool call = (wFlags & DISPATCH_METHOD) != 0;
    OwnedVariant result;
    // Stays the answer for an unknown id, and for a known one called the wrong way, such as Add
    // asked for as a property.
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    switch (dispIdMember) {
    case kDispIdCount:
        if (get) {
            result.Get().vt = VT_I4;
            hr = get_count(&result.Get().lVal);
        }
        break;
    case DISPID_VALUE:
        // Late-bound callers may ask for an indexed item as a property, as a method or with both
        // flags set, so either flag is enough.
        if (get || call) {
            hr = get_Item(DispatchArgument(params, 0), &result.Get());
        }
        break;
    case DISPID_NEWENUM:
        if (get || call) {
            IUnknown* enumerator = nullptr;
            hr = get__NewEnum(&enumerator);
            result.Get().vt = VT_UNKNOWN;
            // The reference that came with the enumerator passes to result, so no AddRef is needed
            // here.
            result.Get().punkVal = enumerator;
        }
        break;
    case kDispIdAdd:
    case kDispIdRemove:
        if (call) {
            const VARIANT argument = DispatchArgument(params, 0);
            hr = dispIdMember == kDispIdAdd ? Add(argument) : Remove(argument);
        }
        break;
    case kDispIdClear:
        if (call) {
            hr = Clear();
        }
        break;
    default:
        break;
    }
    // Release hands the value over to the caller. When the caller wants no result, the value stays
    // with result and is freed on return.
    if (pVarResult != nullptr) {
        *pVarResult = result.Release();
    }
    return hr;
}

HRESULT GeoObjectsBase::EnumerateHandles(IHandleSet2* handles, IUnknown** out) {
    auto items = std::make_shared<VariantEnumerator::Items>();
    LONG count = 0;
    // A null set, or one that cannot tell its count, still yields an enumerator, just an empty
    // one.
    if (handles != nullptr && SUCCEEDED(handles->get_Count(&count))) {
        // The clamp matters because a negative count cast to size_t would ask for an enormous
        // reserve.
        items->reserve(static_cast<size_t>(std::max<LONG>(count, 0)));
        // Handle set positions run from 1 to count inclusive, unlike the collection's own indices.
        for (LONG pos = 1; pos <= count; ++pos) {
            LONG high = 0;
            ULONG low = 0;
            handles->GetHandleHigh(pos, &high);
            handles->GetHandleLow(pos, &low);
            items->emplace_back();
            MakeObjectIdentifier(high, low, &items->back().Get());
        }
    }
    IEnumVARIANT* enumerator = nullptr;
    const HRESULT hr = VariantEnumerator::Create(std::move(items), &enumerator);
    *out = enumerator;
    return hr;
}

HRESULT GeoObjectsBase::HandleAt(IHandleSet2* handles, const VARIANT& index, LONG& high,
                                 ULONG& low) {
    // The index is taken as VT_I4 converts it: an empty one is 0 (unlike an identifier's
    // halves, which must be present).
    OwnedVariant position;
    LONG count = 0;
    // In a set of three, index 2 passes and reads position 3, while index 3 gives S_FALSE. The
    // null test must stay first, since get_Count is called through the same pointer. On S_FALSE
    // high and low are not written.
    if (handles == nullptr || FAILED(VariantChangeType(&position.Get(), &index, 0, VT_I4)) ||
        FAILED(handles->get_Count(&count)) || position.Get().lVal < 0 ||
        position.Get().lVal >= count) {
        return S_FALSE;
    }
    handles->GetHandleHigh(position.Get().lVal + 1, &high);
    handles->GetHandleLow(position.Get().lVal + 1, &low);
    return S_OK;
}

} // namespace layers

// CSelectedObjects

CSelectedObjects::CSelectedObjects(ILayerView* view) : m_view(view) {
    // Paired with the destructor's call; both must pass the same name for the count to balance.
    CountObjectLifetime(layers::kCountedName, true);
}

CSelectedObjects::~CSelectedObjects() {
    CountObjectLifetime(layers::kCountedName, false);
}

// The view rebuilds its selection set whenever it is linked to another layer model (or to
// none), so the set is asked for at every call rather than kept.
ComPtr<INotificationSet2> CSelectedObjects::Selection() const {
    ComPtr<INotificationSet2> selection;
    if (m_view == nullptr || FAILED(m_view->get_Selection(selection.ReleaseAndGetAddressOf()))) {
        return nullptr;
    }
    return selection;
}

ComPtr<IHandleSet2> CSelectedObjects::Handles(INotificationSet2* selection) {
    ComPtr<IHandleSet> set;
    ComPtr<IHandleSet2> handles;
    // Each step that fails leaves the result null. HandleAt and EnumerateHandles accept null, so
    // callers pass the result on without testing it.
    if (selection != nullptr && SUCCEEDED(selection->get_Set(set.ReleaseAndGetAddressOf())) &&
        set) {
        set->QueryInterface(IID_IHandleSet2, handles.PutVoid());
    }
    return handles;
}

HRESULT CSelectedObjects::get_count(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = 0;
    const ComPtr<INotificationSet2> selection = Selection();
    if (selection == nullptr) {
        return S_FALSE;
    }
    return selection->get_Count(out);
}

HRESULT CSelectedObjects::get_Item(VARIANT index, VARIANT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    VariantInit(out);
    return com::Guarded(layers::kSource, [&] {
        LONG high = 0;
        ULONG low = 0;
        // The temporary pointers from Selection and Handles live until the whole statement ends,
        // so the raw pointers taken from them stay valid during HandleAt.
        const HRESULT hr = HandleAt(Handles(Selection().Get()).Get(), index, high, low);
        // S_FALSE is a success code too, so SUCCEEDED would build an identifier from the zeros
        // above for an index outside the set.
        if (hr == S_OK) {
            layers::MakeObjectIdentifier(high, low, out);
        }
        return hr;
    });
}

HRESULT CSelectedObjects::get__NewEnum(IUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(layers::kSource,
                        [&] { return EnumerateHandles(Handles(Selection().Get()).Get(), out); });
}

HRESULT CSelectedObjects::Add(VARIANT geoObject) {
    return com::Guarded(layers::kSource, [&] {
        const ComPtr<INotificationSet2> selection = Selection();
        // Tested before the identifier is read: without a selection set even an unreadable
        // identifier gives S_FALSE, not E_INVALIDARG.
        if (selection == nullptr) {
            return S_FALSE;
        }
        LONG high = 0;
        ULONG low = 0;
        if (!layers::ReadPairIdentifier(geoObject, high, low)) {
            return E_INVALIDARG;
        }
        return selection->AddItemEx(high, low, layers::kNotify, layers::kParam);
    });
}

HRESULT CSelectedObjects::Remove(VARIANT index) {
    return com::Guarded(layers::kSource, [&] {
        const ComPtr<INotificationSet2> selection = Selection();
        LONG high = 0;
        ULONG low = 0;
        // Needs no null test of its own: a null selection gives null handles, for which HandleAt
        // returns S_FALSE, so the removal below is reached only with a selection. The index has to
        // become a handle first because SubItemEx takes the two halves.
        const HRESULT hr = HandleAt(Handles(selection.Get()).Get(), index, high, low);
        if (hr != S_OK) {
            return hr;
        }
        selection->SubItemEx(high, low, layers::kNotify, layers::kParam);
        return S_OK;
    });
}

HRESULT CSelectedObjects::Clear() {
    return com::Guarded(layers::kSource, [&] {
        const ComPtr<INotificationSet2> selection = Selection();
        if (selection == nullptr) {
            return S_FALSE;
        }
        return selection->ClearEx(layers::kNotify, layers::kParam);
    });
}

// CPaintFilterObjects

HRESULT CPaintFilterObjects::Filter(ComPtr<IHandleSet2>& handles) const {
    ComPtr<IHandleSet> set;
    // S_FALSE means that the view could not be asked. S_OK can still leave handles null, when the
    // view has no filter set or the set lacks IHandleSet2, so callers that use the set directly
    // test both.
    if (m_view == nullptr || FAILED(m_view->get_PaintFilter(set.ReleaseAndGetAddressOf()))) {
        return S_FALSE;
    }
    if (set) {
        set->QueryInterface(IID_IHandleSet2, handles.PutVoid());
    }
    return S_OK;
}

HRESULT CPaintFilterObjects::get_count(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = 0;
    ComPtr<IHandleSet2> handles;
    if (Filter(handles) != S_OK) {
        return S_FALSE;
    }
    // Having no filter set is a normal state here and counts as 0 with S_OK, whereas
    // CSelectedObjects answers S_FALSE without its set.
    return handles ? handles->get_Count(out) : S_OK;
}

HRESULT CPaintFilterObjects::get_Item(VARIANT index, VARIANT* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    VariantInit(out);
    return com::Guarded(layers::kSource, [&] {
        ComPtr<IHandleSet2> handles;
        // The result can be ignored because handles then stays null, which HandleAt turns into
        // S_FALSE.
        Filter(handles);
        LONG high = 0;
        ULONG low = 0;
        const HRESULT hr = HandleAt(handles.Get(), index, high, low);
        if (hr == S_OK) {
            layers::MakeObjectIdentifier(high, low, out);
        }
        return hr;
    });
}

HRESULT CPaintFilterObjects::get__NewEnum(IUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::Guarded(layers::kSource, [&] {
        ComPtr<IHandleSet2> handles;
        Filter(handles);
        return EnumerateHandles(handles.Get(), out);
    });
}

HRESULT CPaintFilterObjects::Add(VARIANT geoObject) {
    return com::Guarded(layers::kSource, [&] {
        LONG high = 0;
        ULONG low = 0;
        // The identifier is checked before the filter here, so an unreadable one gives
        // E_INVALIDARG even when the view has no filter.
        if (!layers::ReadPairIdentifier(geoObject, high, low)) {
            return E_INVALIDARG;
        }
        ComPtr<IHandleSet2> handles;
        // Add extends an existing filter and does not create one; without a set it answers
        // S_FALSE.
        if (Filter(handles) != S_OK || !handles) {
            return S_FALSE;
        }
        HRESULT hr = handles->AddHandleEx(high, low);
        if (SUCCEEDED(hr)) {
            // Changing the set is only half the work: handing it back through put_PaintFilter is
            // what tells the view, and it is skipped when the handle could not be added.
            hr = m_view->put_PaintFilter(handles.Get());
        }
        return hr;
    });
}

HRESULT CPaintFilterObjects::Remove(VARIANT index) {
    return com::Guarded(layers::kSource, [&] {
        ComPtr<IHandleSet2> handles;
        if (Filter(handles) != S_OK || !handles) {
            return S_FALSE;
        }
        LONG high = 0;
        ULONG low = 0;
        // The halves must be read before the deletion, while the index still names this handle;
        // later entries may move up afterwards.
        HRESULT hr = HandleAt(handles.Get(), index, high, low);
        if (hr != S_OK) {
            return hr;
        }
        if (SUCCEEDED(handles->DelHandleEx(high, low))) {
            m_view->put_PaintFilter(handles.Get());
        }
        return S_OK;
    });
}

HRESULT CPaintFilterObjects::Clear() {
    if (m_view == nullptr) {
        return S_FALSE;
    }
    // The view is given a null filter instead of an emptied set. If it then reports no set,
    // get_count gives 0 and Add answers S_FALSE.
    m_view->put_PaintFilter(nullptr);
    return S_OK;
}
