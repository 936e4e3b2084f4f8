/*
 * Builds a complete map view for each test and takes it apart again. The class factories go into
 * the harness's options first, the harness then serves them to CoCreateInstance, and the view is
 * created on its window. Bind connects a model, through which the view reaches the presenter and,
 * by the presenter's QueryInterface, the listener that records events. A test that wants map.ini
 * settings in the view's own interactors writes the file before Bind. After input that causes
 * painting, Settle waits until the view is at rest.
 */
#pragma once
// A kernel map view on the harness's window that creates the kernel's interactors through
// the class registry, bound to a map model in the harness's map folder whose presenter
// answers the interface language and passes the view's events to a recording listener. The
// listener adds `hostEntries` menu entries to the context menu it is told of.

#include "common/component/LanguageIdDual.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/map/interactors/PanningInteractor.h"
#include "kernel/map/interactors/PopupInteractor.h"
#include "kernel/map/interactors/ScaleInteractor.h"
#include "kernel/map/interactors/ScrollInteractor.h"
#include "kernel/map/interactors/SelectInteractor.h"
#include "kernel/map/interactors/TemporaryInteractor.h"
#include "kernel/map/interactors/ZoomInteractor.h"
#include "kernel/map/interactors/tests/InteractorDoubles.h"
#include "kernel/tools/Clip.h"
#include "platform/window/Menu.h"

namespace interactortest {

class MenuListener : public mapfakes::RecordingListener {
public:
    explicit MenuListener(mapfakes::CallLog* log) : RecordingListener(log) {}
    // On entry *command is the first free command id, on return the next free one. With 1001 and
    // two host entries, the entries get 1001 and 1002, *command becomes 1003 and firstFree keeps
    // 1001.
    HRESULT OnPopupMenuCreated(IMapView* view, LONG menu, LONG* command) override {
        firstFree = *command;
        for (int i = 0; i < hostEntries; ++i) {
            // The interface carries the menu handle as a LONG; widening through intptr_t turns it
            // back into a pointer-sized handle.
            AppendMenuW(reinterpret_cast<HMENU>(static_cast<intptr_t>(menu)), MF_STRING,
                        static_cast<UINT_PTR>(*command), u"Host entry");
            ++*command;
        }
        return RecordingListener::OnPopupMenuCreated(view, menu, command);
    }
    // Ids are appended in order of arrival and never cleared, so a test compares the whole vector
    // with all choices made so far.
    HRESULT OnPopupMenuCommand(IMapView* view, LONG menu, LONG command) override {
        commands.push_back(command);
        return RecordingListener::OnPopupMenuCommand(view, menu, command);
    }
    int hostEntries = 0;
    LONG firstFree = 0;
    std::vector<LONG> commands;
};

class LanguagePresenter : public ComObject<LanguagePresenter, IMapPresenter, LanguageIdDual> {
public:
    explicit LanguagePresenter(MenuListener* listener) : m_listener(listener) {}
    // The event interfaces come from the listener, a separate object. Everything else is answered
    // by the presenter itself.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IMapEvents || riid == IID_IMapEvents2) {
            return m_listener->QueryInterface(riid, ppv);
        }
        return ComObject::QueryInterface(riid, ppv);
    }
    CARTAVION_FAKE_NOT_USED(InsertLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(RemoveLayerPresenter(ILayerPresenter*))
    CARTAVION_FAKE_NOT_USED(EnumLayerPresenters(IEnumUnknown**))
    HRESULT put_GuiLanguageID(LONG newVal) override {
        language = newVal;
        return S_OK;
    }
    // Answers with the current value of the public field, so a test can switch the language
    // between two menus without binding again.
    HRESULT get_GuiLanguageID(LONG* pVal) override {
        *pVal = language;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(put_GeoLanguageID(LONG))
    CARTAVION_FAKE_NOT_USED(get_GeoLanguageID(LONG*))
    CARTAVION_FAKE_NOT_USED(put_GeoLanguageIDs(VARIANT))
    CARTAVION_FAKE_NOT_USED(get_GeoLanguageIDs(VARIANT*))
    LONG language = 9;

private:
    ComPtr<MenuListener> m_listener;
};

// A result of 0 may be a real priority, as with the popup interactor, or a failed call that wrote
// nothing.
inline ULONG PriorityOf(IMapInteractor* interactor) {
    ULONG priority = 0;
    interactor->get_Priority(&priority);
    return priority;
}

// Registers a factory that creates T for the class id. The reference in `held` keeps the factory
// alive for as long as the caller keeps the vector.
template <class T>
void AddClass(fixtures::MapViewHostOptions& options, std::vector<ComPtr<ClassFactory>>& held,
              const CLSID& clsid) {
    auto factory = MakeComObject<ClassFactory>(&CreateComInstance<T>);
    options.classes.push_back({clsid, factory->GetUnknown()});
    held.push_back(factory);
}

class InteractorViewTest : public ::testing::Test {
protected:
    // withOverlays: the scroll and scale interactors are served as well.
    explicit InteractorViewTest(std::vector<fixtures::HostRegistryValue> registry = {},
                                bool refreshGlobals = false, bool withOverlays = false)
        : m_globals{refreshGlobals},
          m_host(Options(m_factories, std::move(registry), withOverlays)) {
        // The harness member already exists here, so the registry values passed to it are in
        // place; the view is created only afterwards and sees the refreshed globals.
        if (refreshGlobals) {
            InitModuleGlobals();
        }
        m_host.Attach([this](HWND window) {
            // ASSERT macros return from the enclosing function, which a constructor does not
            // allow; in this void lambda they work. A failure here leaves `view` null, and the
            // destructor checks for that.
            ASSERT_EQ(CoCreateInstance(CLSID_ExtMapView, nullptr, CLSCTX_ALL, IID_IMapViewManager,
                                       manager.PutVoid()),
                      S_OK);
            // The cast to the class is valid because the registered factory creates a
            // maps::CExtMapView in this process.
            view = ComPtr<maps::CExtMapView>(static_cast<maps::CExtMapView*>(manager.Get()));
            ASSERT_EQ(view->put_OwnerWindow(static_cast<LONG>(reinterpret_cast<intptr_t>(window))),
                      S_OK);
        });
    }
    ~InteractorViewTest() override {
        // The chooser is global and may be a lambda that captured the test object, so it must not
        // outlive the test.
        platform::window::SetMenuChooser({});
        if (view != nullptr) {
            view->put_OwnerWindow(0);
            // The view and its interactors hold each other until they are removed.
            for (const auto& interactor : Interactors()) {
                // Interactors returns a copy of the list, so removing entries does not disturb the
                // loop.
                manager->RemoveMapInteractor(interactor.Get());
            }
            view->put_MapModel(nullptr);
        }
    }
    // Static, because it runs while m_host is being initialised and most members do not exist yet;
    // the factories' vector is therefore passed in.
    static fixtures::MapViewHostOptions Options(std::vector<ComPtr<ClassFactory>>& held,
                                                std::vector<fixtures::HostRegistryValue> registry,
                                                bool withOverlays) {
        fixtures::MapViewHostOptions options;
        options.registry = std::move(registry);
        AddClass<CEnumUnknown>(options, held, CLSID_EnumUnknown);
        // The view has its own Create function, so its factory is built here and not through
        // AddClass.
        auto view = MakeComObject<ClassFactory>(&maps::CExtMapView::Create);
        options.classes.push_back({CLSID_ExtMapView, view->GetUnknown()});
        held.push_back(view);
        AddClass<kernel::CClip>(options, held, CLSID_Clip);
        AddClass<kernel::CTransform>(options, held, CLSID_Transform);
        AddClass<interactors::CZoomInteractor>(options, held, CLSID_ZoomInteractor);
        AddClass<interactors::CSelectInteractor>(options, held, CLSID_SelectInteractor);
        AddClass<interactors::CTemporaryInteractor>(options, held, CLSID_TemporaryInteractor);
        AddClass<interactors::CPanningInteractor>(options, held, CLSID_PanningInteractor);
        AddClass<interactors::CPopupInteractor>(options, held, CLSID_PopupInteractor);
        if (withOverlays) {
            AddClass<interactors::CScrollInteractor>(options, held, CLSID_ScrollInteractor);
            AddClass<interactors::CScaleInteractor>(options, held, CLSID_ScaleInteractor);
        }
        return options;
    }
    void WriteMapIni(const std::string& text) const {
        // Mode "w" replaces the whole file, so one call must contain every section the test needs.
        auto file = platform::base::OpenStdioFile((m_host.MapFolder() + "/map.ini").c_str(), "w");
        ASSERT_TRUE(file != nullptr);
        std::fputs(text.c_str(), file.get());
    }
    void Bind() {
        model = MakeComObject<FolderMapModel>(m_host.MapFolder(), mapviewtest::kMapTotal,
                                              presenter.Get());
        ASSERT_EQ(view->put_MapModel(model.Get()), S_OK);
        m_host.PumpUntilIdle();
    }
    // Runs the clock on and pumps until no paint runs and none is asked for.
    void Settle() {
        // Gives up after 20000 rounds, which is at least 20 seconds of real sleep.
        for (int round = 0; round < 20000; ++round) {
            m_host.Clock().Advance(100);
            m_host.PumpUntilIdle();
            // Both conditions are needed: a paint may be requested while none is running.
            // IsPainting answers with S_FALSE for no, which is also a success code, hence the
            // exact comparison.
            if (view->IsPainting() == S_FALSE && !view->PaintRequested()) {
                return;
            }
            // The harness's clock does not give other threads time to work; this real pause does.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        FAIL() << "the paint never ended";
    }
    // The view's interactors in list order.
    std::vector<ComPtr<IMapInteractor>> Interactors() const {
        std::vector<ComPtr<IMapInteractor>> list;
        UnknownEnumerator all;
        all.ForMapInteractors(manager.Get());
        ComPtr<IUnknown> item;
        while (all.Next(item)) {
            ComPtr<IMapInteractor> interactor;
            item->QueryInterface(IID_IMapInteractor, interactor.PutVoid());
            // One entry for each enumerated item, so indexes match positions in the view's list.
            list.push_back(interactor);
        }
        return list;
    }
    // Returns the first match in list order, so the one with the highest priority, or null if no
    // interactor offers the interface, such as IScaleInteractor3 without overlays.
    template <class I> ComPtr<I> Find() const {
        for (const auto& interactor : Interactors()) {
            ComPtr<I> found;
            if (SUCCEEDED(interactor->QueryInterface(I::kIid, found.PutVoid()))) {
                return found;
            }
        }
        return nullptr;
    }

    // Reads the process-wide values again once the harness has put the registry back.
    struct GlobalsRefresh {
        bool refresh;
        ~GlobalsRefresh() {
            if (refresh) {
                InitModuleGlobals();
            }
        }
    };

    // Declared before m_host, whose initialiser fills it, and so destroyed after it.
    std::vector<ComPtr<ClassFactory>> m_factories;
    testing_fakes::SelectionServerInProcess m_selection;
    // Members are destroyed in reverse order: standing before m_host, this one runs its destructor
    // after the harness is gone.
    GlobalsRefresh m_globals;
    fixtures::MapViewHost m_host;
    // The order matters here too: the listener takes the log's address and the presenter takes the
    // listener, and the log outlives both members.
    mapfakes::CallLog log;
    ComPtr<MenuListener> listener = MakeComObject<MenuListener>(&log);
    ComPtr<LanguagePresenter> presenter = MakeComObject<LanguagePresenter>(listener.Get());
    ComPtr<IMapViewManager> manager;
    // The same object as `manager`, typed as the class to reach methods such as PaintRequested.
    ComPtr<maps::CExtMapView> view;
    ComPtr<FolderMapModel> model;
};

} // namespace interactortest
