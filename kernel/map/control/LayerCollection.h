#pragma once
// CLayers: the map control's layer collection (ILayers), and at the same time the control's
// register of which ILayer stands for which layer view. The control appends an entry when its
// view gains a layer view and drops it when the view loses it; the host reads the collection
// and adds or removes layers through it, which goes through the control's view.
//
// Each entry keeps the layer and the layer view it stands for (the layer itself when it is a
// view, else the view a wrapper was made for). An entry's layer model is the one its view has
// at the time of the lookup: a host may link a view to another model while it is shown, and the
// view must still find its own layer. The platform has no apartments, so a layer is handed to
// any thread as it is.
//
// Lookups by key (FindEntry): a text finds the first layer whose name is equal without regard
// to case; a dispatch pointer the entry of the same object; an IUnknown that is a layer model
// the entry of that model, else the first entry whose model has the same name; anything else is
// converted to a number and taken as a 0-based position. A by-reference variant is looked through.
//
// Add and Remove reach the control's view through its IMapViewManager; once the control has
// let go of the collection (Detach) they answer E_FAIL, while the entries stay readable.
//
// Threads: the list has its own lock, as the paint thread looks layers up while the host's
// thread changes the list. No call into a layer or model is made under the lock.

#include "interfaces/map/MapControlInterfaces.h"
#include "platform/com/ComObject.h"

#include <mutex>
#include <optional>
#include <vector>

namespace maps {

class CLayers final : public ComObject<CLayers, ILayers> {
public:
    struct Entry {
        ComPtr<ILayer> layer;
        ComPtr<ILayerView> view;
    };
    // The layer model the entry's view is linked to now (null for none).
    static ComPtr<ILayerModel> ModelOf(const Entry& entry);

    CLayers();
    ~CLayers() override;

    // owner: the control's view manager, borrowed until Detach.
    void SetOwner(IMapViewManager* owner);
    void Detach() { SetOwner(nullptr); }

    // IDispatch
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    // ILayers
    HRESULT get_count(LONG* out) override;
    HRESULT get_Item(VARIANT index, ILayer** out) override;
    HRESULT get__NewEnum(IUnknown** out) override;
    HRESULT Add(ILayer* layer) override;
    HRESULT Remove(VARIANT index) override;

    // The control's side.
    void Append(Entry entry);
    // Drops the entry of this layer object; false when there is none.
    bool RemoveLayer(ILayer* layer);
    // The entry a key finds, or none.
    std::optional<Entry> FindEntry(const VARIANT& key);
    // The entry of a layer model (looked up by its name, as FindEntry does).
    std::optional<Entry> FindByModel(ILayerModel* model);
    // The entry of this layer object.
    std::optional<Entry> FindByLayer(ILayer* layer);
    // The entry made for this layer view.
    std::optional<Entry> FindByView(ILayerView* view);
    std::vector<Entry> Snapshot() const;

private:
    std::optional<Entry> FindByName(BSTR name);

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;       // guarded by m_lock
    IMapViewManager* m_owner = nullptr; // guarded by m_lock
};

} // namespace maps
