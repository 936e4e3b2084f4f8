#pragma once
// Doubles of the map view's tests: interactors that record what the view hands them and
// answer as told, layer views with chosen priorities and layer names, a map model whose
// presenter passes the view's events to a recording listener, a transform that can be made
// to refuse sections, and the fixture that serves them with the kernel's classes through the
// map-view host harness and attaches an ExtMapView to its window.

#include "interfaces/map/MapEvents.h"
#include "interfaces/map/MapViewInterfaces.h"
#include "kernel/layers/EnumUnknown.h"
#include "kernel/map/view/ExtMapView.h"
#include "kernel/map/view/LayerViewKinds.h"
#include "kernel/tools/Clip.h"
#include "kernel/tools/Transform.h"
#include "platform/base/StdioFile.h"
#include "platform/com/ClassFactory.h"
#include "testing/MapViewHost.h"
#include "testing/doubles/FakeNotUsed.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mapviewtest {

using mapfakes::CallLog;

// An interactor that logs "<name> WindowProc <message>" and "<name> Paint <mode>" and answers
// windowAnswers[message] (default S_OK) and paintAnswer. With failPriority its get_Priority
// fails. identity names one more interface it answers (scale, panning), or GUID_NULL.
class StubInteractor : public ComObject<StubInteractor, IMapInteractor> {
public:
    StubInteractor(CallLog* log, std::string name, ULONG value)
        : priority(value), m_log(log), m_name(std::move(name)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv != nullptr && identity != GUID_NULL && riid == identity) {
            *ppv = static_cast<IMapInteractor*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT get_Priority(ULONG* pVal) override {
        if (failPriority) {
            return E_FAIL;
        }
        *pVal = priority;
        return S_OK;
    }
    HRESULT get_MapView(IMapView** pVal) override {
        *pVal = nullptr;
        return E_NOTIMPL;
    }
    // The view is kept uncounted: the view holds the interactor.
    HRESULT put_MapView(IMapView* newVal) override {
        mapView = newVal;
        ++mapViewCalls;
        if (onMapView) {
            onMapView();
        }
        return S_OK;
    }
    HRESULT Paint(LONG, LONG, LONG, EPaintMode paintMode) override {
        Log("Paint " + std::to_string(paintMode));
        return paintAnswer;
    }
    HRESULT WindowProc(LONG, LONG uMsg, LONG, LONG) override {
        Log("WindowProc " + std::to_string(uMsg));
        const auto answer = windowAnswers.find(static_cast<UINT>(uMsg));
        return answer == windowAnswers.end() ? S_OK : answer->second;
    }

    ULONG priority;
    bool failPriority = false;
    IID identity = GUID_NULL;
    HRESULT paintAnswer = S_OK;
    std::map<UINT, HRESULT> windowAnswers;
    IMapView* mapView = nullptr;
    int mapViewCalls = 0;
    // Runs inside every put_MapView.
    std::function<void()> onMapView;

private:
    void Log(const std::string& text);
    CallLog* m_log;
    std::string m_name;
};

// A layer model with a name only.
class NamedLayerModel : public ComObject<NamedLayerModel, ILayerModel> {
public:
    explicit NamedLayerModel(std::u16string name) : m_name(std::move(name)) {}
    CARTAVION_FAKE_NOT_USED(get_ClassID(CLSID*))
    CARTAVION_FAKE_NOT_USED(get_Path(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    HRESULT get_Name(BSTR* out) override {
        *out = SysAllocString(m_name.c_str());
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_TotalRect(RECT*))
    CARTAVION_FAKE_NOT_USED(get_CoordFormat(ECoordFormat*))
    CARTAVION_FAKE_NOT_USED(get_Categories(LONG*, LONG*))

private:
    std::u16string m_name;
};

// A layer view with a first priority, a layer model of the given name and its state bits;
// identity names one more interface it answers (town or street view), or GUID_NULL.
class PriorityLayerView
    : public mapfakes::StubLayerViewBase<PriorityLayerView, ILayerView, ILayerViewManager> {
public:
    PriorityLayerView(ULONG value, const std::u16string& name)
        : priority(value), model(MakeComObject<NamedLayerModel>(name)) {}

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv != nullptr && identity != GUID_NULL && riid == identity) {
            *ppv = static_cast<ILayerView*>(this);
            AddRef();
            return S_OK;
        }
        return StubLayerViewBase::QueryInterface(riid, ppv);
    }
    HRESULT get_Priority(LONG, ULONG* out) override {
        *out = priority;
        return S_OK;
    }
    HRESULT get_State(ELayerState flags, char* out) override {
        *out = (state & static_cast<ULONG>(flags)) != 0 ? TRUE : FALSE;
        return S_OK;
    }
    HRESULT put_State(ELayerState flags, char value) override {
        state = value != 0 ? (state | flags) : (state & ~static_cast<ULONG>(flags));
        return S_OK;
    }
    HRESULT get_LayerModel(ILayerModel** out) override {
        *out = ComPtr<ILayerModel>(model).Detach();
        return S_OK;
    }
    HRESULT put_LayerModel(ILayerModel*) override { return E_NOTIMPL; }

    ULONG priority;
    ULONG state = 0;
    IID identity = GUID_NULL;
    ComPtr<NamedLayerModel> model;
};

// A presenter whose event interfaces are those of a recording listener.
class ListenerPresenter : public ComObject<ListenerPresenter, IMapPresenter> {
public:
    explicit ListenerPresenter(mapfakes::RecordingListener* listener) : m_listener(listener) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMapEvents || riid == IID_IMapEvents2 || riid == IID_IMapPrintEvents) {
            return m_listener->QueryInterface(riid, ppv);
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))

private:
    ComPtr<mapfakes::RecordingListener> m_listener;
};

// A map model in a folder, with a total rectangle and a presenter (null: none).
class FolderMapModel : public ComObject<FolderMapModel, IMapModel, IMapModelManager> {
public:
    FolderMapModel(std::string folder, RECT total, IMapPresenter* presenter)
        : m_folder(std::move(folder)), m_total(total), m_presenter(presenter) {}

    HRESULT get_Path(BSTR* pVal) override {
        *pVal = SysAllocString(ExtBSTR(m_folder.c_str()).Get());
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_Path(BSTR))
    CARTAVION_FAKE_NOT_USED(get_VisibleName(BSTR*))
    CARTAVION_FAKE_NOT_USED(put_VisibleName(BSTR))
    CARTAVION_FAKE_NOT_USED(get_Name(BSTR*))
    HRESULT get_TotalRect(RECT* pVal) override {
        *pVal = m_total;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_ID(LONG*))
    CARTAVION_FAKE_NOT_USED(get_Version(LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_ReleaseDate(LONG*, LONG*, LONG*))
    CARTAVION_FAKE_NOT_USED(get_SubMaps(BSTR*))
    CARTAVION_FAKE_NOT_USED(InsertLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerModel(ILayerModel*))
    CARTAVION_FAKE_NOT_USED(EnumLayerModels(GUID, BSTR, IEnumUnknown**))
    CARTAVION_FAKE_NOT_USED(InsertMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(RemoveMapView(IMapView*))
    CARTAVION_FAKE_NOT_USED(EnumMapViews(IEnumUnknown**))
    HRESULT get_MapPresenter(IMapPresenter** pVal) override {
        *pVal = ComPtr<IMapPresenter>(m_presenter).Detach();
        return m_presenter != nullptr ? S_OK : E_FAIL;
    }
    CARTAVION_FAKE_NOT_USED(put_MapPresenter(IMapPresenter*))

private:
    std::string m_folder;
    RECT m_total;
    ComPtr<IMapPresenter> m_presenter;
};

// The kernel's transform, whose put_LogicalRect fails while refuse is set and whose pixel to
// map unit conversion answers pixelToMapFailure while that is a failure code. angleChanges
// and pixelChanges count the calls that set its rotation angle and its pixel rectangle. With
// foreign set it answers no _IInternTransform, as another module's transform would not.
class RefusingTransform : public ComObject<RefusingTransform, ITransform, _IInternTransform> {
public:
    RefusingTransform() : m_inner(MakeComObject<kernel::CTransform>()) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (foreign && riid == IID__IInternTransform) {
            if (ppv != nullptr) {
                *ppv = nullptr;
            }
            return E_NOINTERFACE;
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    HRESULT get_LogicalRect(RECT* p) override { return m_inner->get_LogicalRect(p); }
    HRESULT put_LogicalRect(RECT r, ENavigateFlags f) override {
        return refuse ? E_FAIL : m_inner->put_LogicalRect(r, f);
    }
    HRESULT get_PixelRect(RECT* p) override { return m_inner->get_PixelRect(p); }
    HRESULT put_PixelRect(RECT r, ENavigateFlags f) override {
        ++pixelChanges;
        return m_inner->put_PixelRect(r, f);
    }
    HRESULT get_RotationAngle(double* a) override { return m_inner->get_RotationAngle(a); }
    HRESULT put_RotationAngle(double a, ENavigateFlags f) override {
        ++angleChanges;
        return m_inner->put_RotationAngle(a, f);
    }
    HRESULT Trans(ECoordFormat from, ECoordFormat to, POINT* p, LONG n) override {
        if (FAILED(pixelToMapFailure) && from == cfPIXEL && to == cfMERCATOR) {
            return pixelToMapFailure;
        }
        return m_inner->Trans(from, to, p, n);
    }
    HRESULT ShrinkTrans(ECoordFormat from, ECoordFormat to, POINT* p, LONG* n) override {
        return m_inner->ShrinkTrans(from, to, p, n);
    }
    HRESULT get_OriginalLogicalRect(RECT* p) override {
        return m_inner->get_OriginalLogicalRect(p);
    }

    bool refuse = false;
    bool foreign = false;
    HRESULT pixelToMapFailure = S_OK;
    std::atomic<int> angleChanges{0};
    std::atomic<int> pixelChanges{0};

private:
    ComPtr<kernel::CTransform> m_inner;
};

// The seven standard interactor classes and their priorities.
struct StandardInteractor {
    const CLSID* clsid;
    const char* name;
    ULONG priority;
};
inline constexpr std::array<StandardInteractor, 7> kStandardInteractors{{
    {&CLSID_PopupInteractor, "popup", 0},
    {&CLSID_ScrollInteractor, "scroll", 0x8000000},
    {&CLSID_ZoomInteractor, "zoom", 0x4000000},
    {&CLSID_SelectInteractor, "select", 0x6000000},
    {&CLSID_ScaleInteractor, "scale", 0x7000000},
    {&CLSID_TemporaryInteractor, "temporary", 0x5000000},
    {&CLSID_PanningInteractor, "panning", 0x900000},
}};

// What the standard interactor creators made, in order; the log they write into, and the
// lock that guards it when a paint thread writes too.
struct InteractorRegistry {
    static inline std::vector<ComPtr<StubInteractor>> created;
    static inline CallLog* log = nullptr;
    static inline std::mutex* logLock = nullptr;
};

inline void StubInteractor::Log(const std::string& text) {
    if (m_log == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock;
    if (InteractorRegistry::logLock != nullptr) {
        lock = std::unique_lock(*InteractorRegistry::logLock);
    }
    m_log->push_back(m_name + " " + text);
}

template <size_t Index>
HRESULT CreateStandardInteractor(IUnknown*, REFIID riid, void** ppv) noexcept {
    const auto& entry = kStandardInteractors[Index];
    auto interactor =
        MakeComObject<StubInteractor>(InteractorRegistry::log, entry.name, entry.priority);
    if (entry.clsid == &CLSID_ScaleInteractor) {
        interactor->identity = IID_IScaleInteractor;
    }
    if (entry.clsid == &CLSID_PanningInteractor) {
        interactor->identity = IID_IPanningInteractor;
    }
    InteractorRegistry::created.push_back(interactor);
    return interactor->QueryInterface(riid, ppv);
}

// The factories of the kernel classes a view needs, the view class and the interactor doubles,
// held while the harness serves them.
class ViewFactories {
public:
    explicit ViewFactories(bool withClip = true, bool withTransform = true) {
        Add(CLSID_EnumUnknown, &CEnumUnknown::Create);
        Add(CLSID_ExtMapView, &maps::CExtMapView::Create);
        if (withClip) {
            Add(CLSID_Clip, &CreateComInstance<kernel::CClip>);
        }
        if (withTransform) {
            Add(CLSID_Transform, &CreateComInstance<kernel::CTransform>);
        }
        Add(*kStandardInteractors[0].clsid, &CreateStandardInteractor<0>);
        Add(*kStandardInteractors[1].clsid, &CreateStandardInteractor<1>);
        Add(*kStandardInteractors[2].clsid, &CreateStandardInteractor<2>);
        Add(*kStandardInteractors[3].clsid, &CreateStandardInteractor<3>);
        Add(*kStandardInteractors[4].clsid, &CreateStandardInteractor<4>);
        Add(*kStandardInteractors[5].clsid, &CreateStandardInteractor<5>);
        Add(*kStandardInteractors[6].clsid, &CreateStandardInteractor<6>);
    }
    fixtures::MapViewHostOptions Options() const {
        fixtures::MapViewHostOptions options;
        options.classes = m_classes;
        return options;
    }

private:
    void Add(const CLSID& clsid, CreateInstanceFn create) {
        auto factory = MakeComObject<ClassFactory>(create);
        m_classes.push_back({clsid, factory->GetUnknown()});
        m_held.push_back(factory);
    }
    std::vector<ComPtr<ClassFactory>> m_held;
    std::vector<fixtures::HostClass> m_classes;
};

// The total rectangle of the tests' map: 100 km square around the origin.
inline constexpr RECT kMapTotal{-50000, 50000, 50000, -50000};

// A harness with an ExtMapView attached to its window, a recording listener behind the
// model's presenter, and the log every double writes into.
class MapViewFixture : public ::testing::Test {
protected:
    MapViewFixture() : m_host(m_factories.Options()) {
        InteractorRegistry::created.clear();
        InteractorRegistry::log = &m_log;
        // The interactors paint on the view's paint thread while the listener logs the
        // caller's events: both write into one log under the listener's lock.
        InteractorRegistry::logLock = &m_listener->LogLock();
        m_host.Attach([this](HWND window) {
            ASSERT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapViewManager,
                                       m_manager.PutVoid()),
                      S_OK);
            m_view = ComPtr<maps::CExtMapView>(static_cast<maps::CExtMapView*>(m_manager.Get()));
            ASSERT_EQ(
                m_view->put_OwnerWindow(static_cast<LONG>(reinterpret_cast<intptr_t>(window))),
                S_OK);
        });
    }
    ~MapViewFixture() override {
        if (m_view != nullptr) {
            m_view->put_OwnerWindow(0);
            for (const auto& interactor : InteractorRegistry::created) {
                m_view->RemoveMapInteractor(interactor.Get());
            }
        }
        InteractorRegistry::created.clear();
        InteractorRegistry::log = nullptr;
        InteractorRegistry::logLock = nullptr;
    }

    // Writes the map folder's map.ini.
    void WriteMapIni(const std::string& text) const {
        auto file = platform::base::OpenStdioFile((m_host.MapFolder() + "/map.ini").c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fputs(text.c_str(), file.get());
    }
    // Binds a model of the map folder with the listener behind its presenter.
    void Bind(RECT total = kMapTotal) {
        m_model = MakeComObject<FolderMapModel>(m_host.MapFolder(), total, m_presenter.Get());
        ASSERT_EQ(m_view->put_MapModel(m_model.Get()), S_OK);
    }
    // Pumps the window until no paint runs and none is asked for; the end event comes before
    // the picture reaches the window, so it alone does not tell that a paint is over.
    void WaitForPaint() {
        for (int round = 0; round < 20000; ++round) {
            m_host.PumpUntilIdle();
            if (m_view->IsPainting() == S_FALSE && !m_view->PaintRequested()) {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the paint never ended";
    }
    size_t Count(const std::string& entry) const {
        return static_cast<size_t>(std::count(m_log.begin(), m_log.end(), entry));
    }

    CallLog m_log;
    ViewFactories m_factories;
    fixtures::MapViewHost m_host;
    ComPtr<mapfakes::RecordingListener> m_listener =
        MakeComObject<mapfakes::RecordingListener>(&m_log);
    ComPtr<ListenerPresenter> m_presenter = MakeComObject<ListenerPresenter>(m_listener.Get());
    ComPtr<IMapViewManager> m_manager;
    ComPtr<maps::CExtMapView> m_view;
    ComPtr<FolderMapModel> m_model;
};

} // namespace mapviewtest
