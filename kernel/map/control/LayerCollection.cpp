// The map control's layer collection.

#include "kernel/map/control/LayerCollection.h"

#include "common/component/ComponentHelpers.h"
#include "common/component/ObjectLifetime.h"
#include "kernel/map/MapModel.h"
#include "platform/base/CaseFold.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/OwnedBstr.h"
#include "platform/com/OwnedVariant.h"
#include "platform/com/QuietGuard.h"

#include <array>
#include <string>

namespace maps {

namespace {

// Keeps a locked list of layers paired with their views and offers it to script hosts through
// IDispatch and to the control through direct lookups. Invoke turns a late-bound call into the
// same typed methods that other callers use. Add and Remove do not touch the list themselves: they
// ask the owner, whose InsertLayerView and RemoveLayerView call back into Append and RemoveLayer,
// so the lock must be free whenever the owner is called. Lookups that have to ask a layer or model
// for its name work on a Snapshot, while those that only compare layers or views walk the list
// under the lock.
constexpr const char* kCountedName = "CLayers";
constexpr DISPID kDispIdCount = 1;
constexpr DISPID kDispIdAdd = 2;
constexpr DISPID kDispIdRemove = 3;

// DISPID_VALUE makes Item the default member, so a script can write layers(0) for layers.Item(0);
// DISPID_NEWENUM is the id a For Each loop asks for.
constexpr std::array<DispatchName, 5> kNames = {{{u"count", kDispIdCount},
                                                 {u"Item", DISPID_VALUE},
                                                 {u"_NewEnum", DISPID_NEWENUM},
                                                 {u"Add", kDispIdAdd},
                                                 {u"Remove", kDispIdRemove}}};

// The text a member gives, or null when it fails.
template <class Getter> OwnedBstr NameOf(Getter&& get) {
    OwnedBstr name;
    if (FAILED(get(name.Out()))) {
        return OwnedBstr();
    }
    return name;
}

} // namespace

CLayers::CLayers() {
    CountObjectLifetime(kCountedName, true);
}

CLayers::~CLayers() {
    CountObjectLifetime(kCountedName, false);
}

// The pointer is stored without a reference, so the control has to call Detach before it goes
// away.
void CLayers::SetOwner(IMapViewManager* owner) {
    std::lock_guard lock(m_lock);
    m_owner = owner;
}

// IDispatch

HRESULT CLayers::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) {
        return E_POINTER;
    }
    *pctinfo = 0;
    // A count of 0 tells callers there is no type information, which leaves GetIDsOfNames as the
    // way to find a member.
    return S_OK;
}

HRESULT CLayers::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr) {
        *ppTInfo = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CLayers::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID, DISPID* rgDispId) {
    return DispatchGetIDsOfNames(kNames, rgszNames, cNames, rgDispId);
}

HRESULT CLayers::Invoke(DISPID dispIdMember, REFIID, LCID, WORD wFlags, DISPPARAMS* pDispParams,
                        VARIANT* pVarResult, EXCEPINFO*, UINT* puArgErr) {
    if (pDispParams != nullptr && FAILED(CheckDispParams(*pDispParams))) {
        return E_INVALIDARG;
    }
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    DISPPARAMS& params = pDispParams != nullptr ? *pDispParams : none;
    // None of the five members can be assigned to, so a property put is turned away before the ids
    // are looked at.
    if ((wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const bool get = (wFlags & DISPATCH_PROPERTYGET) != 0;
    const bool call = (wFlags & DISPATCH_METHOD) != 0;
    // Owns whatever a member returns, so that nothing leaks when the caller passes no pVarResult.
    OwnedVariant result;
    HRESULT hr = DISP_E_MEMBERNOTFOUND;
    switch (dispIdMember) {
    case kDispIdCount:
        if (get) {
            result.Get().vt = VT_I4;
            hr = get_count(&result.Get().lVal);
        }
        break;
    case DISPID_VALUE: {
        // Script hosts may set the get flag, the method flag or both for layers.Item(0), so either
        // one is enough.
        if (get || call) {
            ILayer* layer = nullptr;
            hr = get_Item(DispatchArgument(params, 0), &layer);
            // get_Item hands over a reference, which the variant now owns. A key that finds
            // nothing leaves VT_DISPATCH with a null pointer and S_FALSE.
            result.Get().vt = VT_DISPATCH;
            result.Get().pdispVal = layer;
        }
        break;
    }
    case DISPID_NEWENUM:
        if (get || call) {
            IUnknown* enumerator = nullptr;
            hr = get__NewEnum(&enumerator);
            result.Get().vt = VT_UNKNOWN;
            result.Get().punkVal = enumerator;
        }
        break;
    case kDispIdAdd:
        if (call) {
            OwnedVariant object;
            hr = DispGetParam(&params, 0, VT_DISPATCH, &object.Get(), puArgErr);
            if (SUCCEEDED(hr)) {
                ComPtr<ILayer> layer;
                IDispatch* given = object.Get().pdispVal;
                // A null object skips the type test and goes on to Add, which answers
                // E_INVALIDARG; an object that is no ILayer is a type mismatch instead.
                if (given != nullptr &&
                    FAILED(given->QueryInterface(IID_ILayer, layer.PutVoid()))) {
                    hr = DISP_E_TYPEMISMATCH;
                } else {
                    hr = Add(layer.Get());
                }
            }
        }
        break;
    case kDispIdRemove:
        if (call) {
            // An empty key converts to position 0 in FindEntry and would name the first layer, so
            // a call without an argument is refused here.
            hr = params.cArgs == 0 ? DISP_E_PARAMNOTFOUND : Remove(DispatchArgument(params, 0));
        }
        break;
    default:
        break;
    }
    if (pVarResult != nullptr) {
        *pVarResult = result.Release();
    }
    return hr;
}

// ILayers

HRESULT CLayers::get_count(LONG* out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(m_lock);
    *out = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT CLayers::get_Item(VARIANT index, ILayer** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The entry is a copy with references of its own, so the layer stays alive even if another
        // thread takes it out of the list before the caller's reference is made.
        const std::optional<Entry> entry = FindEntry(index);
        if (!entry) {
            return S_FALSE;
        }
        *out = ComPtr<ILayer>(entry->layer).Detach();
        return S_OK;
    });
}

HRESULT CLayers::get__NewEnum(IUnknown** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    return com::QuietGuarded(E_FAIL, [&] {
        const std::vector<Entry> entries = Snapshot();
        std::vector<VARIANT> items;
        items.reserve(entries.size());
        for (const Entry& entry : entries) {
            VARIANT item;
            VariantInit(&item);
            item.vt = VT_DISPATCH;
            // The pointer is borrowed without AddRef, so these variants must not be cleared.
            item.pdispVal = entry.layer.Get();
            items.push_back(item);
        }
        // The snapshot copies the items; the entries hold them until then.
        return CreateVariantSnapshotEnum(items, out);
    });
}

HRESULT CLayers::Add(ILayer* layer) {
    if (layer == nullptr) {
        return E_INVALIDARG;
    }
    ComPtr<IMapViewManager> owner;
    {
        // The reference is taken under the lock, as a Detach on another thread may clear m_owner
        // right after. The call itself is made outside it, since InsertLayerView comes back to
        // Append, and a std::mutex locked twice by one thread can hang.
        std::lock_guard lock(m_lock);
        owner = m_owner;
    }
    if (owner == nullptr) {
        return E_FAIL;
    }
    ComPtr<ILayerView> view;
    layer->QueryInterface(IID_ILayerView, view.PutVoid());
    return owner->InsertLayerView(view.Get());
}

HRESULT CLayers::Remove(VARIANT index) {
    ComPtr<IMapViewManager> owner;
    {
        std::lock_guard lock(m_lock);
        owner = m_owner;
    }
    if (owner == nullptr) {
        return E_FAIL;
    }
    return com::QuietGuarded(E_FAIL, [&]() -> HRESULT {
        // The copy also keeps the view alive through the call below, while RemoveLayerView takes
        // the entry out of the list.
        const std::optional<Entry> entry = FindEntry(index);
        if (!entry) {
            return S_FALSE;
        }
        // A wrapper layer is no view itself: the view it was made for is the one to take out.
        return owner->RemoveLayerView(entry->view.Get());
    });
}

// The control's side

void CLayers::Append(Entry entry) {
    std::lock_guard lock(m_lock);
    m_entries.push_back(std::move(entry));
}

bool CLayers::RemoveLayer(ILayer* layer) {
    std::lock_guard lock(m_lock);
    return std::erase_if(m_entries, [&](const Entry& entry) {
               return SameObject(entry.layer.Get(), layer);
           }) > 0;
}

std::vector<CLayers::Entry> CLayers::Snapshot() const {
    std::lock_guard lock(m_lock);
    return m_entries;
}

std::optional<CLayers::Entry> CLayers::FindByName(BSTR name) {
    const std::u16string_view wanted = com::BstrView(name);
    // Works on a snapshot because get_Name runs the layer's own code, which may call back into
    // this collection.
    for (const Entry& entry : Snapshot()) {
        const OwnedBstr candidate = NameOf([&](BSTR* out) { return entry.layer->get_Name(out); });
        const bool same = platform::base::EqualsNoCase(candidate.View(), wanted);
        if (same) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<CLayers::Entry> CLayers::FindByLayer(ILayer* layer) {
    if (layer == nullptr) {
        return std::nullopt;
    }
    std::lock_guard lock(m_lock);
    for (const Entry& entry : m_entries) {
        if (SameObject(entry.layer.Get(), layer)) {
            return entry;
        }
    }
    return std::nullopt;
}

std::optional<CLayers::Entry> CLayers::FindByView(ILayerView* view) {
    if (view == nullptr) {
        return std::nullopt;
    }
    std::lock_guard lock(m_lock);
    for (const Entry& entry : m_entries) {
        if (SameObject(entry.view.Get(), view)) {
            return entry;
        }
    }
    return std::nullopt;
}

ComPtr<ILayerModel> CLayers::ModelOf(const Entry& entry) {
    return GetLayerModel(entry.view.Get());
}

// Takes each entry's current model once, so that models[i] belongs to entries[i] in both passes.
// The first pass compares objects; the second, reached only when no object matched, compares
// names.
std::optional<CLayers::Entry> CLayers::FindByModel(ILayerModel* model) {
    if (model == nullptr) {
        return std::nullopt;
    }
    const std::vector<Entry> entries = Snapshot();
    std::vector<ComPtr<ILayerModel>> models;
    models.reserve(entries.size());
    for (const Entry& entry : entries) {
        models.push_back(ModelOf(entry));
    }
    // The model's own entry first, so that two models of one name still find their layers.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (SameObject(models[i].Get(), model)) {
            return entries[i];
        }
    }
    const OwnedBstr wanted = NameOf([&](BSTR* out) { return model->get_Name(out); });
    for (size_t i = 0; i < entries.size(); ++i) {
        if (models[i] == nullptr) {
            continue;
        }
        const OwnedBstr name = NameOf([&](BSTR* out) { return models[i]->get_Name(out); });
        // Flags of 0 keep case significant here: a model named Roads does not match one named
        // ROADS, while FindByName treats those two as equal.
        if (VarBstrCmp(name.Get(), wanted.Get(), LOCALE_USER_DEFAULT, 0) == VARCMP_EQ) {
            return entries[i];
        }
    }
    return std::nullopt;
}

std::optional<CLayers::Entry> CLayers::FindEntry(const VARIANT& key) {
    const VARIANT* k = &key;
    // Scripts often pass a variable as a reference to a variant; one level of that is followed.
    if (k->vt == (VT_BYREF | VT_VARIANT) && k->pvarVal != nullptr) {
        k = k->pvarVal;
    }
    switch (k->vt) {
    // A text is tried as a name only: the string "2" finds a layer called 2, never position 2.
    case VT_BSTR:
        return FindByName(k->bstrVal);
    case VT_DISPATCH: {
        std::lock_guard lock(m_lock);
        for (const Entry& entry : m_entries) {
            if (k->pdispVal != nullptr && SameObject(entry.layer.Get(), k->pdispVal)) {
                return entry;
            }
        }
        return std::nullopt;
    }
    case VT_UNKNOWN: {
        ComPtr<ILayerModel> model;
        if (k->punkVal == nullptr ||
            FAILED(k->punkVal->QueryInterface(IID_ILayerModel, model.PutVoid()))) {
            return std::nullopt;
        }
        return FindByModel(model.Get());
    }
    default:
        break;
    }
    OwnedVariant position;
    // The remaining types go through the system's conversion, so the short 1 and the double 1.0
    // both mean the second layer. A value that cannot be converted finds nothing.
    if (FAILED(VariantChangeType(&position.Get(), k, 0, VT_I4))) {
        return std::nullopt;
    }
    const LONG index = position.Get().lVal;
    std::lock_guard lock(m_lock);
    // With three entries the positions 0 to 2 pass, while -1 and 3 find nothing.
    if (index < 0 || static_cast<size_t>(index) >= m_entries.size()) {
        return std::nullopt;
    }
    return m_entries[static_cast<size_t>(index)];
}

} // namespace maps
