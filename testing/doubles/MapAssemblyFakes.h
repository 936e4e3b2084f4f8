#pragma once
// Stand-ins for the map assembly's tests: layer views, managed and self-viewing layer models,
// a layer presenter, map views that record their wiring calls, a temporary interactor, and a
// listener of the map and print events that records every call and answers as told.
//
// Every stand-in records into a shared call log (a vector of texts) when one is given, so a
// test can check the order of calls across objects.

#include "interfaces/map/MapEvents.h"
#include "kernel/layers/EnumUnknown.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComObject.h"
#include "testing/ClassRegistration.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/FakeNotUsed.h"

#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace mapfakes {

using CallLog = std::vector<std::string>;

// The reference count of a component object, read by adding and dropping one.
template <class T> ULONG RefCount(T* object) {
    object->AddRef();
    return object->Release();
}

// The layer view part of the stand-ins that are layer views: put_MapView keeps the map view in
// m_mapView and counts its calls in mapViewCalls; every other method answers E_NOTIMPL.
template <class Derived, class... Interfaces>
class StubLayerViewBase : public ComObject<Derived, Interfaces...> {
public:
    HRESULT put_MapView(IUnknown* mapView) override {
        m_mapView = mapView;
        ++mapViewCalls;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_State(ELayerState, char*))
    CARTAVION_FAKE_NOT_USED(put_State(ELayerState, char))
    CARTAVION_FAKE_NOT_USED(get_NumPriorities(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Priority(LONG, ULONG*))
    CARTAVION_FAKE_NOT_USED(get_Detail(IDetail**))
    CARTAVION_FAKE_NOT_USED(get_Selection(INotificationSet2**))
    CARTAVION_FAKE_NOT_USED(InitPaint(LONG, LONG, RECT, ULONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(Paint(LONG, LONG, RECT, ULONG))
    CARTAVION_FAKE_NOT_USED(Refresh(RECT))
    CARTAVION_FAKE_NOT_USED(get_DimmFactor(double*))
    CARTAVION_FAKE_NOT_USED(put_DimmFactor(double))
    CARTAVION_FAKE_NOT_USED(get_PaintFilter(IHandleSet**))
    CARTAVION_FAKE_NOT_USED(put_PaintFilter(IHandleSet*))
    CARTAVION_FAKE_NOT_USED(PopupMenuCreated(VARIANT*, VARIANT*, LONG*))
    CARTAVION_FAKE_NOT_USED(PopupMenuActivated(LONG))
    CARTAVION_FAKE_NOT_USED(get_Level(LONG*))
    CARTAVION_FAKE_NOT_USED(put_Level(LONG))

    ComPtr<IUnknown> m_mapView;
    int mapViewCalls = 0;
};

// A layer view that records the map view it is attached to and the model it is linked to.
class StubLayerView : public StubLayerViewBase<StubLayerView, ILayerView, ILayerViewManager> {
public:
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(m_model).Detach();
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel* model) override {
        m_model = model;
        return S_OK;
    }

    ComPtr<ILayerModel> m_model;
    // Layer views created through the registered class, in order.
    static inline std::vector<StubLayerView*> created;
};

inline const CLSID CLSID_StubLayerView = MakeGuid("5E0C27A1-3B44-4F60-9E1D-7A8B9C0D1E21");
// A view class that no factory serves.
inline const CLSID CLSID_MissingLayerView = MakeGuid("5E0C27A1-3B44-4F60-9E1D-7A8B9C0D1E22");
inline const CLSID CLSID_StubModelA = MakeGuid("5E0C27A1-3B44-4F60-9E1D-7A8B9C0D1E31");
inline const CLSID CLSID_StubModelB = MakeGuid("5E0C27A1-3B44-4F60-9E1D-7A8B9C0D1E32");

inline HRESULT CreateStubLayerView(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto view = MakeComObject<StubLayerView>();
    StubLayerView::created.push_back(view.Get());
    return view->QueryInterface(riid, ppv);
}

// The object enumerator and the stub layer view, registered for the test's life.
struct StandardClasses {
    ClassRegistration enumerator{CLSID_EnumUnknown, &CEnumUnknown::Create};
    ClassRegistration layerView{CLSID_StubLayerView, &CreateStubLayerView};
};

// A layer presenter naming a model class and a view class.
class StubLayerPresenter : public ComObject<StubLayerPresenter, ILayerPresenter> {
public:
    StubLayerPresenter(const CLSID& modelClass, const CLSID& viewClass)
        : m_modelClass(modelClass), m_viewClass(viewClass) {}
    HRESULT get_Path(BSTR* out) override {
        *out = SysAllocString(path.c_str());
        return S_OK;
    }
    HRESULT put_Path(BSTR value) override {
        path = value == nullptr ? u"" : value;
        ++pathCalls;
        return S_OK;
    }
    HRESULT get_LayerViewCLSID(CLSID* out) override {
        *out = m_viewClass;
        return viewResult;
    }
    HRESULT get_LayerModelCLSID(CLSID* out) override {
        *out = m_modelClass;
        return S_OK;
    }
    HRESULT Locate(IMapModel* mapModel) override {
        located.emplace_back(mapModel);
        return S_OK;
    }
    HRESULT Unlocate(IMapModel* mapModel) override {
        unlocated.emplace_back(mapModel);
        return S_OK;
    }
    HRESULT LocateLayerModel(IMapModel*, BSTR location) override {
        locatedTexts.emplace_back(location == nullptr ? u"" : location);
        return S_OK;
    }
    HRESULT UnlocateLayerModel(IMapModel*, BSTR location) override {
        unlocatedTexts.emplace_back(location == nullptr ? u"" : location);
        return S_OK;
    }

    std::u16string path;
    int pathCalls = 0;
    HRESULT viewResult = S_OK;
    std::vector<ComPtr<IMapModel>> located;
    std::vector<ComPtr<IMapModel>> unlocated;
    std::vector<std::u16string> locatedTexts;
    std::vector<std::u16string> unlocatedTexts;

private:
    CLSID m_modelClass;
    CLSID m_viewClass;
};

// The ILayerModel part shared by the two stub models.
#define MAPFAKE_LAYER_MODEL_METHODS                                                                \
    HRESULT get_ClassID(CLSID* out) override {                                                     \
        *out = m_class;                                                                            \
        return S_OK;                                                                               \
    }                                                                                              \
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))                                                       \
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))                                                        \
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))                                                \
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))                                                 \
    HRESULT get_Name(BSTR* out) override {                                                         \
        *out = SysAllocString(m_name.c_str());                                                     \
        return S_OK;                                                                               \
    }                                                                                              \
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))                                                  \
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))                                        \
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))

// A managed layer model: its layer views are separate objects.
class StubLayerModel : public ComObject<StubLayerModel, ILayerModel, ILayerModelManager> {
public:
    StubLayerModel(std::u16string name, const CLSID& modelClass = CLSID_StubModelA)
        : m_name(std::move(name)), m_class(modelClass) {}
    MAPFAKE_LAYER_MODEL_METHODS

    // Links the view to the model as the layer framework's models do.
    HRESULT InsertLayerView(ILayerView* view) override {
        ComPtr<ILayerViewManager> manager;
        if (SUCCEEDED(view->QueryInterface(IID_ILayerViewManager, manager.PutVoid()))) {
            manager->put_LayerModel(this);
        }
        views.emplace_back(view);
        return S_OK;
    }
    HRESULT RemoveLayerView(ILayerView* view) override {
        ComPtr<ILayerViewManager> manager;
        if (SUCCEEDED(view->QueryInterface(IID_ILayerViewManager, manager.PutVoid()))) {
            manager->put_LayerModel(nullptr);
        }
        std::erase(views, ComPtr<ILayerView>(view));
        ++removals;
        return S_OK;
    }
    HRESULT EnumLayerViews(IEnumUnknown** out) override { return MakeEnumSnapshot(views, out); }
    HRESULT get_LayerPresenter(ILayerPresenter** out) override {
        *out = ComPtr<ILayerPresenter>(presenter).Detach();
        return S_OK;
    }
    HRESULT put_LayerPresenter(ILayerPresenter* value) override {
        presenter = value;
        return S_OK;
    }

    std::vector<ComPtr<ILayerView>> views;
    ComPtr<ILayerPresenter> presenter;
    int removals = 0;

private:
    std::u16string m_name;
    CLSID m_class;
};

// A self-viewing layer model: the model is its own layer view.
class SelfViewingModel : public StubLayerViewBase<SelfViewingModel, ILayerModel, ILayerView> {
public:
    explicit SelfViewingModel(std::u16string name)
        : m_name(std::move(name)), m_class(CLSID_StubModelB) {}
    MAPFAKE_LAYER_MODEL_METHODS

private:
    std::u16string m_name;
    CLSID m_class;
};

#undef MAPFAKE_LAYER_MODEL_METHODS

// A temporary interactor that records Reset, put_Point and put_Object.
class StubTemporaryInteractor : public ComObject<StubTemporaryInteractor, ITemporaryInteractor> {
public:
    CARTAVION_FAKE_NOT_USED(get_Visible(char*))
    CARTAVION_FAKE_NOT_USED(put_Visible(char))
    HRESULT Reset() override {
        calls.push_back("Reset");
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Point(POINT*))
    HRESULT put_Point(POINT pt) override {
        calls.push_back("Point " + std::to_string(pt.x) + "," + std::to_string(pt.y));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Object(ILayerModel**, LONG*, LONG*))
    HRESULT put_Object(ILayerModel*, LONG high, LONG low) override {
        calls.push_back("Object " + std::to_string(high) + "," + std::to_string(low));
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_Shape(EShapeType*))
    CARTAVION_FAKE_NOT_USED(put_Shape(EShapeType))
    CARTAVION_FAKE_NOT_USED(get_BlinkRate(LONG*))
    CARTAVION_FAKE_NOT_USED(put_BlinkRate(LONG))
    CARTAVION_FAKE_NOT_USED(get_SymbolColor(ULONG*))
    CARTAVION_FAKE_NOT_USED(put_SymbolColor(ULONG))
    CARTAVION_FAKE_NOT_USED(get_Size(LONG*))
    CARTAVION_FAKE_NOT_USED(put_Size(LONG))
    CARTAVION_FAKE_NOT_USED(put_UseMiles(VARIANT_BOOL))
    CARTAVION_FAKE_NOT_USED(get_UseMiles(VARIANT_BOOL*))
    CARTAVION_FAKE_NOT_USED(put_Text(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Text(BSTR*))

    std::vector<std::string> calls;
};

// A map view that records put_MapModel, InsertLayerView and RemoveLayerView into the call log,
// keeps its layer views and interactors, and counts Refresh calls (refreshes); its map model is
// mapModel.
class StubMapView : public testing_fakes::FakeMapViewBase<StubMapView, IMapView, IMapViewManager> {
public:
    explicit StubMapView(CallLog* log = nullptr, std::string name = "view")
        : m_log(log), m_name(std::move(name)) {}

    HRESULT InsertLayerView(ILayerView* layerView) override {
        Log("InsertLayerView");
        if (refuseLayerViews) {
            return E_FAIL;
        }
        layerViews.emplace_back(layerView);
        return S_OK;
    }
    HRESULT RemoveLayerView(ILayerView* layerView) override {
        Log("RemoveLayerView");
        std::erase(layerViews, ComPtr<ILayerView>(layerView));
        return S_OK;
    }
    HRESULT EnumLayerViews(IEnumUnknown** out) override {
        return MakeEnumSnapshot(layerViews, out);
    }
    HRESULT RemoveMapInteractor(IMapInteractor* interactor) override {
        Log("RemoveMapInteractor");
        std::erase_if(interactors, [&](const ComPtr<IUnknown>& i) {
            return i.Get() == reinterpret_cast<IUnknown*>(interactor);
        });
        return S_OK;
    }
    HRESULT EnumMapInteractors(IEnumUnknown** out) override {
        return MakeEnumSnapshot(interactors, out);
    }
    HRESULT put_MapModel(IMapModel* value) override {
        Log(value == nullptr ? "put_MapModel null" : "put_MapModel");
        mapModel = value;
        return S_OK;
    }

    std::vector<ComPtr<ILayerView>> layerViews;
    std::vector<ComPtr<IUnknown>> interactors;
    bool refuseLayerViews = false;

private:
    void Log(const std::string& call) {
        if (m_log != nullptr) {
            m_log->push_back(m_name + " " + call);
        }
    }

    CallLog* m_log;
    std::string m_name;
};

// A listener of the map events (all four steps) and the print events. Each call is logged as
// "<name> <method>"; answers[method] (default S_OK) is the answer, and a method listed in
// throws throws instead. onEvent runs inside every call before it answers.
class RecordingListener : public ComObject<RecordingListener, IMapEvents4, IMapPrintEvents> {
public:
    explicit RecordingListener(CallLog* log, std::string name = "listener")
        : m_log(log), m_name(std::move(name)) {}

    HRESULT OnInsertMapModels(IMapPresenterManager*) override { return Call("OnInsertMapModels"); }
    HRESULT QueryInsertLayerPresenter(ILayerPresenter*) override {
        return Call("QueryInsertLayerPresenter");
    }
    HRESULT OnLayerPresenterInserted(ILayerPresenter*) override {
        return Call("OnLayerPresenterInserted");
    }
    HRESULT OnLayerPresenterRemoved(ILayerPresenter*) override {
        return Call("OnLayerPresenterRemoved");
    }
    HRESULT QueryInsertLayerModel(ILayerModel*, IMapModel*) override {
        return Call("QueryInsertLayerModel");
    }
    HRESULT OnLayerModelInserted(ILayerModel*, IMapModel*) override {
        return Call("OnLayerModelInserted");
    }
    HRESULT OnLayerModelRemoved(ILayerModel*, IMapModel*) override {
        return Call("OnLayerModelRemoved");
    }
    HRESULT QueryInsertMapModel(IMapModel*) override { return Call("QueryInsertMapModel"); }
    HRESULT OnMapModelInserted(IMapModel*) override { return Call("OnMapModelInserted"); }
    HRESULT OnMapModelRemoved(IMapModel*) override { return Call("OnMapModelRemoved"); }
    HRESULT OnMapViewInserted(IMapView*, IMapModel*) override { return Call("OnMapViewInserted"); }
    HRESULT OnMapViewRemoved(IMapView*, IMapModel*) override { return Call("OnMapViewRemoved"); }
    HRESULT QueryInsertSubMap(LONG) override { return Call("QueryInsertSubMap"); }
    HRESULT OnBeginPaint(IMapView*) override { return Call("OnBeginPaint"); }
    HRESULT OnEndPaint(IMapView*) override { return Call("OnEndPaint"); }
    HRESULT OnLogicalRectChanged(IMapView*, RECT) override { return Call("OnLogicalRectChanged"); }
    HRESULT OnNavigationChanged(IMapView*) override { return Call("OnNavigationChanged"); }
    HRESULT OnPopupMenuCreated(IMapView*, LONG, LONG* command) override {
        seenCommand = *command;
        *command += commandsAdded;
        return Call("OnPopupMenuCreated");
    }
    HRESULT OnPopupMenuCommand(IMapView*, LONG, LONG) override {
        return Call("OnPopupMenuCommand");
    }
    HRESULT OnNextLayerPaint(IMapView*, ILayerView*, ULONG, LONG, LONG) override {
        return Call("OnNextLayerPaint");
    }
    HRESULT OnContinuePaint(IMapView*) override { return Call("OnContinuePaint"); }
    HRESULT OnBeginPaintExt(IMapView*, LONG, LONG) override { return Call("OnBeginPaintExt"); }
    HRESULT OnEndPaintExt(IMapView*, LONG, LONG, char) override { return Call("OnEndPaintExt"); }
    HRESULT OnRemoteError(BSTR*) override { return Call("OnRemoteError"); }
    HRESULT OnLanguageChanged(USHORT) override { return Call("OnLanguageChanged"); }
    HRESULT OnBeginPrint(IMapView*, LONG, LONG) override { return Call("OnBeginPrint"); }
    HRESULT OnNextLayerPrint(IMapView*, ILayerView*, ULONG, LONG, LONG) override {
        return Call("OnNextLayerPrint");
    }
    HRESULT OnContinuePrint(IMapView*) override { return Call("OnContinuePrint"); }
    HRESULT OnEndPrint(IMapView*, LONG, LONG, char) override { return Call("OnEndPrint"); }

    std::map<std::string, HRESULT> answers;
    std::vector<std::string> throws;
    std::function<void(const std::string& method)> onEvent;
    LONG commandsAdded = 0;
    LONG seenCommand = -1;

    // The lock this listener takes to write into its log, for other doubles that write into
    // the same log from another thread.
    std::mutex& LogLock() noexcept { return m_logLock; }

private:
    HRESULT Call(const std::string& method) {
        if (m_log != nullptr) {
            // A map view fires its paint events on its paint thread and the others on the
            // caller's, so two threads can log at once.
            const std::lock_guard lock(m_logLock);
            m_log->push_back(m_name + " " + method);
        }
        if (onEvent) {
            onEvent(method);
        }
        if (std::find(throws.begin(), throws.end(), method) != throws.end()) {
            throw std::runtime_error("listener failure");
        }
        const auto answer = answers.find(method);
        return answer == answers.end() ? S_OK : answer->second;
    }

    CallLog* m_log;
    std::mutex m_logLock;
    std::string m_name;
};

// A sink that answers only IMapEvents (not the later steps).
class FirstStepListener : public ComObject<FirstStepListener, IMapEvents> {
public:
    explicit FirstStepListener(RecordingListener* inner) : m_inner(inner) {}
#define MAPFAKE_FORWARD(name, params, args)                                                        \
    HRESULT name params override {                                                                 \
        return m_inner->name args;                                                                 \
    }
    MAPFAKE_FORWARD(OnInsertMapModels, (IMapPresenterManager * a), (a))
    MAPFAKE_FORWARD(QueryInsertLayerPresenter, (ILayerPresenter * a), (a))
    MAPFAKE_FORWARD(OnLayerPresenterInserted, (ILayerPresenter * a), (a))
    MAPFAKE_FORWARD(OnLayerPresenterRemoved, (ILayerPresenter * a), (a))
    MAPFAKE_FORWARD(QueryInsertLayerModel, (ILayerModel * a, IMapModel* b), (a, b))
    MAPFAKE_FORWARD(OnLayerModelInserted, (ILayerModel * a, IMapModel* b), (a, b))
    MAPFAKE_FORWARD(OnLayerModelRemoved, (ILayerModel * a, IMapModel* b), (a, b))
    MAPFAKE_FORWARD(QueryInsertMapModel, (IMapModel * a), (a))
    MAPFAKE_FORWARD(OnMapModelInserted, (IMapModel * a), (a))
    MAPFAKE_FORWARD(OnMapModelRemoved, (IMapModel * a), (a))
    MAPFAKE_FORWARD(OnMapViewInserted, (IMapView * a, IMapModel* b), (a, b))
    MAPFAKE_FORWARD(OnMapViewRemoved, (IMapView * a, IMapModel* b), (a, b))
    MAPFAKE_FORWARD(QueryInsertSubMap, (LONG a), (a))
    MAPFAKE_FORWARD(OnBeginPaint, (IMapView * a), (a))
    MAPFAKE_FORWARD(OnEndPaint, (IMapView * a), (a))
    MAPFAKE_FORWARD(OnLogicalRectChanged, (IMapView * a, RECT b), (a, b))
    MAPFAKE_FORWARD(OnNavigationChanged, (IMapView * a), (a))
    MAPFAKE_FORWARD(OnPopupMenuCreated, (IMapView * a, LONG b, LONG* c), (a, b, c))
    MAPFAKE_FORWARD(OnPopupMenuCommand, (IMapView * a, LONG b, LONG c), (a, b, c))
#undef MAPFAKE_FORWARD

private:
    ComPtr<RecordingListener> m_inner;
};

} // namespace mapfakes
