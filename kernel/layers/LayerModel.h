#pragma once
// CLayerModel: the base of every layer model, the data side of one layer of one map. It holds
// the path of the layer's data, the names under which the layer is shown, the layer's ini
// file (read through an ini cache), the presenter that created the model and the layer views
// that show it in the map views.
//
//   class CTownModel : public CLayerModel<CTownModel, ITownModel> {
//   public:
//       CTownModel() : CLayerModel(&CLSID_TownModel) {}
//       HRESULT get_TotalRect(RECT* out) override;
//       HRESULT get_Categories(LONG* min, LONG* max) override;
//   };
//
// QueryInterface answers ILayerModel and ILayerModel2 (the identity), ILayerModelManager,
// IPropertyBag, then the concrete model's own interfaces.
//
// Paths: the ini path is the path with "/" turned into "\" and its extension (a dot after the
// last "\") replaced by ".ini"; it and the section name (the model's name) are computed on first
// use and kept for the model's life. The bag reads the section's keys by the caller's variant
// type and leaves the caller's value where a key is absent; writing is refused (E_NOTIMPL).
//
// Views: InsertLayerView refuses null and a view already listed (E_INVALIDARG), links the view
// to the model through ILayerViewManager::put_LayerModel (a refusal is E_ABORT, the view is not
// listed) and holds one reference. RemoveLayerView finds the view by object identity, unlinks it
// and drops the reference; E_INVALIDARG when it is not listed. EnumLayerViews hands out a
// snapshot. The three run under the model's recursive mutex, waited for while the thread's
// messages are dispatched; a WM_QUIT seen during the wait does not end it and is posted again
// once the operation is done; a wait that fails answers E_FAIL and leaves the list alone.
//
// Failures inside an operation (allocation included) answer E_FAIL. The views still listed when
// the model goes are released with the list (the map model removes every view before it lets
// go; a view left listed would otherwise keep a reference no one gives back).
// Threads: the view list may be changed from any thread; the path, names and presenter are set
// by the presenter right after creation and only read afterwards.

#include "interfaces/map/MapInterfaces.h"
#include "platform/com/ComObject.h"
#include "platform/com/PropertyBag.h"

#include <memory>

class ExtBSTR;

namespace layers {

// The state and the behaviour shared by every layer model; the class template below forwards
// its interface methods here.
class LayerModelCore {
public:
    explicit LayerModelCore(const CLSID* classId);
    ~LayerModelCore();
    LayerModelCore(const LayerModelCore&) = delete;
    LayerModelCore& operator=(const LayerModelCore&) = delete;

    HRESULT GetClassID(CLSID* out) const;
    HRESULT GetPath(BSTR* out) const;
    // self: the model's primary interface, through which the name and visible name are set.
    HRESULT PutPath(ILayerModel2& self, BSTR path, const ExtBSTR& (*iniPath)(void*),
                    const ExtBSTR& (*iniSection)(void*), void* model);
    HRESULT GetVisibleName(ILayerModel2& self, BSTR* out) const;
    HRESULT PutVisibleName(BSTR name);
    HRESULT GetName(BSTR* out);
    HRESULT GetVisibleNameExt(ILayerModel2& self, USHORT languageID, BSTR* out) const;

    HRESULT InsertLayerView(ILayerModel2& self, ILayerView* view);
    HRESULT RemoveLayerView(ILayerView* view);
    HRESULT EnumLayerViews(IEnumUnknown** out);
    HRESULT GetLayerPresenter(ILayerPresenter** out) const;
    HRESULT PutLayerPresenter(ILayerPresenter* presenter);

    HRESULT Read(const ExtBSTR& iniPath, const ExtBSTR& section, LPCOLESTR name, VARIANT* value);

    // The kept ini path, computed from the path on first use.
    const ExtBSTR& IniPath();
    // The kept section name, filled through self's get_Name on first use.
    const ExtBSTR& IniSection(ILayerModel2& self);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace layers

template <class Derived, class... Own>
class CLayerModel
    : public ComObject<Derived, ILayerModel2, ILayerModelManager, IPropertyBag, Own...> {
public:
    // ILayerModel
    HRESULT get_ClassID(CLSID* out) override { return m_core.GetClassID(out); }
    HRESULT get_Path(BSTR* out) override { return m_core.GetPath(out); }
    HRESULT put_Path(BSTR path) override {
        return m_core.PutPath(*this, path, &CallIniPath, &CallIniSection, this);
    }
    HRESULT get_VisibleName(BSTR* out) override { return m_core.GetVisibleName(*this, out); }
    HRESULT put_VisibleName(BSTR name) override { return m_core.PutVisibleName(name); }
    HRESULT get_Name(BSTR* out) override { return m_core.GetName(out); }
    HRESULT get_CoordFormat(ECoordFormat* out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = cfMERCATOR;
        return S_OK;
    }
    // ILayerModel2
    HRESULT get_VisibleNameExt(USHORT languageID, BSTR* out) override {
        return m_core.GetVisibleNameExt(*this, languageID, out);
    }
    // ILayerModelManager
    HRESULT InsertLayerView(ILayerView* view) override {
        return m_core.InsertLayerView(*this, view);
    }
    HRESULT RemoveLayerView(ILayerView* view) override { return m_core.RemoveLayerView(view); }
    HRESULT EnumLayerViews(IEnumUnknown** out) override { return m_core.EnumLayerViews(out); }
    HRESULT get_LayerPresenter(ILayerPresenter** out) override {
        return m_core.GetLayerPresenter(out);
    }
    HRESULT put_LayerPresenter(ILayerPresenter* presenter) override {
        return m_core.PutLayerPresenter(presenter);
    }
    // IPropertyBag
    HRESULT Read(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
        return m_core.Read(GetIniPath(), GetIniSection(), name, value);
    }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }

protected:
    explicit CLayerModel(const CLSID* classId) : m_core(classId) {}
    ~CLayerModel() override = default;

    // The layer's ini file and section; a concrete model may answer differently.
    virtual const ExtBSTR& GetIniPath() { return m_core.IniPath(); }
    virtual const ExtBSTR& GetIniSection() { return m_core.IniSection(*this); }

    layers::LayerModelCore& Core() noexcept { return m_core; }

private:
    static const ExtBSTR& CallIniPath(void* model) {
        return static_cast<CLayerModel*>(model)->GetIniPath();
    }
    static const ExtBSTR& CallIniSection(void* model) {
        return static_cast<CLayerModel*>(model)->GetIniSection();
    }

    layers::LayerModelCore m_core;
};
