#pragma once
// Stand-ins for the layer framework's tests: a layer view that records the model it is linked
// to, a minimal concrete layer model, a map model with its map views and presenter, the object
// enumerator registered for in-process creation and a temporary folder for ini files.

#include "common/bstr/ExtBSTR.h"
#include "common/component/LanguageIdDual.h"
#include "common/variant/VariantArray.h"
#include "interfaces/map/MapInterfaces.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "kernel/layers/LayerModel.h"
#include "kernel/layers/LayerPresenter.h"
#include "platform/com/ComObject.h"
#include "platform/com/EnumUnknown.h"
#include "testing/ScratchFolder.h"

#include <string>
#include <vector>

namespace layertest {

// A layer view that answers every ILayerView method with E_NOTIMPL (get_Selection answers the
// selection set while one is given) and records put_LayerModel calls; refuse makes
// put_LayerModel fail.
class FakeLayerView : public ComObject<FakeLayerView, ILayerView, ILayerViewManager> {
public:
    HRESULT put_MapView(IUnknown*) override { return E_NOTIMPL; }
    HRESULT get_State(ELayerState, char*) override { return E_NOTIMPL; }
    HRESULT put_State(ELayerState, char) override { return E_NOTIMPL; }
    HRESULT get_NumPriorities(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Priority(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT get_Detail(IDetail**) override { return E_NOTIMPL; }
    HRESULT get_Selection(INotificationSet2** out) override {
        if (!selection) {
            return E_NOTIMPL;
        }
        *out = ComPtr<INotificationSet2>(selection).Detach();
        return S_OK;
    }
    HRESULT InitPaint(LONG, LONG, RECT, ULONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT Paint(LONG, LONG, RECT, ULONG) override { return E_NOTIMPL; }
    HRESULT Refresh(RECT) override { return E_NOTIMPL; }
    HRESULT get_DimmFactor(double*) override { return E_NOTIMPL; }
    HRESULT put_DimmFactor(double) override { return E_NOTIMPL; }
    HRESULT get_PaintFilter(IHandleSet**) override { return E_NOTIMPL; }
    HRESULT put_PaintFilter(IHandleSet*) override { return E_NOTIMPL; }
    HRESULT PopupMenuCreated(VARIANT*, VARIANT*, LONG*) override { return E_NOTIMPL; }
    HRESULT PopupMenuActivated(LONG) override { return E_NOTIMPL; }
    HRESULT get_Level(LONG*) override { return E_NOTIMPL; }
    HRESULT put_Level(LONG) override { return E_NOTIMPL; }

    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(m_model).Detach();
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel* model) override;

    bool refuse = false;
    int linkCalls = 0;
    ComPtr<ILayerModel> m_model;
    ComPtr<INotificationSet2> selection;
    // Called inside put_LayerModel when set (a model call-back or a wait).
    void (*onLink)(FakeLayerView&) = nullptr;

    // The reference count, read by adding and dropping one.
    ULONG Count() {
        AddRef();
        return Release();
    }
};

inline const CLSID CLSID_TestModel = MakeGuid("0B7D3E51-6C2A-4F0E-9A77-2B7C1D0E5A11");

class TestModel : public CLayerModel<TestModel> {
public:
    TestModel() : CLayerModel(&CLSID_TestModel) { ++live; }
    ~TestModel() override { --live; }
    // The test models alive in the process.
    static inline int live = 0;
    HRESULT get_TotalRect(RECT* out) override {
        *out = RECT{0, 10, 10, 0};
        return S_OK;
    }
    HRESULT get_Categories(LONG* min, LONG* max) override {
        *min = 0;
        *max = 0;
        return S_OK;
    }
    const ExtBSTR& IniPath() { return GetIniPath(); }
};

// The layer presenter that tests drive: its model class is CLSID_TestModel unless street is
// set; Locate and Unlocate walk layerText; connectResult fails the new models' connection.
class TestPresenter : public CLayerPresenter<TestPresenter> {
public:
    explicit TestPresenter(bool street = false) : m_street(street) {}
    HRESULT get_LayerViewCLSID(CLSID* out) override {
        *out = CLSID_NULL;
        return S_OK;
    }
    HRESULT get_LayerModelCLSID(CLSID* out) override {
        *out = m_street ? CLSID_StreetModel : CLSID_TestModel;
        return S_OK;
    }
    HRESULT Locate(IMapModel* mapModel) override {
        LocateLayerModels(mapModel, layerText, layers::kFindFiles);
        return S_OK;
    }
    HRESULT Unlocate(IMapModel* mapModel) override {
        UnlocateLayerModels(mapModel, layerText, layers::kFindFiles);
        return S_OK;
    }
    HRESULT ConnectLayerModel(ILayerModel*, IMapModel*, BSTR) override { return connectResult; }
    HRESULT DisconnectLayerModel(ILayerModel*, IMapModel*) override {
        ++disconnects;
        return S_OK;
    }

    ExtBSTR layerText;
    HRESULT connectResult = S_OK;
    int disconnects = 0;

private:
    bool m_street;
};

// A map presenter that tells its GUI language through ILanguageID.
class FakeMapPresenter : public ComObject<FakeMapPresenter, IMapPresenter, LanguageIdDual> {
public:
    HRESULT InsertLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT RemoveLayerPresenter(ILayerPresenter*) override { return E_NOTIMPL; }
    HRESULT EnumLayerPresenters(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT put_GuiLanguageID(LONG value) override {
        guiLanguage = value;
        return S_OK;
    }
    HRESULT get_GuiLanguageID(LONG* out) override {
        *out = guiLanguage;
        return S_OK;
    }
    HRESULT put_GeoLanguageID(LONG) override { return E_NOTIMPL; }
    HRESULT get_GeoLanguageID(LONG*) override { return E_NOTIMPL; }
    HRESULT put_GeoLanguageIDs(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_GeoLanguageIDs(VARIANT*) override { return E_NOTIMPL; }

    LONG guiLanguage = 0;
};

// A map model with a folder that records the layer models inserted into it and holds a
// reference to each until it is removed; insertResult fails the insertions. Like the map model,
// it shows each layer model inserted in each of its mapViews map views: one FakeLayerView per
// map view, inserted into the layer model and removed from it with the layer model.
class FakeMapModel : public ComObject<FakeMapModel, IMapModel, IMapModelManager> {
public:
    explicit FakeMapModel(const ExtBSTR& folder) : m_folder(folder) {}
    HRESULT get_Path(BSTR* out) override;
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Version(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ReleaseDate(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_SubMaps(BSTR*) override { return E_NOTIMPL; }
    HRESULT InsertLayerModel(ILayerModel* model) override;
    HRESULT RemoveLayerModel(ILayerModel* model) override;
    HRESULT EnumLayerModels(GUID, BSTR, IEnumUnknown**) override { return E_NOTIMPL; }

    HRESULT InsertMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT RemoveMapView(IMapView*) override { return E_NOTIMPL; }
    HRESULT EnumMapViews(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT get_MapPresenter(IMapPresenter** out) override {
        *out = ComPtr<IMapPresenter>(presenter).Detach();
        return S_OK;
    }
    HRESULT put_MapPresenter(IMapPresenter*) override { return E_NOTIMPL; }

    // The paths of the models inserted so far, in order (removals do not shorten it).
    std::vector<std::u16string> insertedPaths;
    std::vector<ComPtr<ILayerModel>> models;
    HRESULT insertResult = S_OK;
    ComPtr<IMapPresenter> presenter;
    int mapViews = 0;
    // Every layer view made so far with the model it was made for; kept after removal.
    struct ShownView {
        ILayerModel* model;
        ComPtr<FakeLayerView> view;
    };
    std::vector<ShownView> views;

private:
    ExtBSTR m_folder;
};

// Registers the test model's class (also under the street model's class) while it lives.
class TestModelRegistration {
public:
    TestModelRegistration();
    ~TestModelRegistration();
    TestModelRegistration(const TestModelRegistration&) = delete;
    TestModelRegistration& operator=(const TestModelRegistration&) = delete;

private:
    DWORD m_cookies[2] = {};
};

// Registers the object enumerator's class for in-process creation while it lives.
class EnumUnknownRegistration {
public:
    EnumUnknownRegistration();
    ~EnumUnknownRegistration();
    EnumUnknownRegistration(const EnumUnknownRegistration&) = delete;
    EnumUnknownRegistration& operator=(const EnumUnknownRegistration&) = delete;

private:
    DWORD m_cookie = 0;
};

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    // Writes text to name; returns the full path.
    std::string Write(const std::string& name, const std::string& text) const;

private:
    ScratchFolder m_folder;
    std::string m_root;
};

// The objects an enumerator hands out, in order, as raw pointers (references dropped).
std::vector<IUnknown*> Drain(IEnumUnknown* enumerator);

// An identifier array of VARIANT holding the given elements (VT_EMPTY for a missing one).
inline VARIANT VariantElements(const std::vector<VARIANT>& elements) {
    VARIANT out;
    VariantInit(&out);
    auto array = VariantArray::CreateArray(out, static_cast<int32_t>(elements.size()));
    for (size_t i = 0; i < elements.size(); ++i) {
        array->SetAt(elements[i], static_cast<int32_t>(i));
    }
    return out;
}

// A typed SAFEARRAY of VT_I4, as a host's Long array.
inline VARIANT LongArray(const std::vector<LONG>& values) {
    VARIANT out;
    VariantInit(&out);
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
    out.parray = SafeArrayCreate(VT_I4, 1, &bound);
    out.vt = VT_ARRAY | VT_I4;
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        LONG value = values[static_cast<size_t>(i)];
        SafeArrayPutElement(out.parray, &i, &value);
    }
    return out;
}

} // namespace layertest
