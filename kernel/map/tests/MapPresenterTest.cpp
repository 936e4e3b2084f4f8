// The map presenter: temporary point and object, languages, cache limits, the data access
// hand-over, layer presenters, taking a map model apart, and the final release.

#include "kernel/map/MapPresenter.h"
#include "kernel/geoaccess/access/DataAccessManagerHolder.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/tests/MapTestSupport.h"
#include "platform/base/LanguageId.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

namespace {

using mapfakes::CallLog;
using mapfakes::RecordingListener;
using mapfakes::StubLayerModel;
using mapfakes::StubLayerPresenter;
using mapfakes::StubMapView;

// The view and the listener write to one log, so a test can check the order of calls across both.
// SetUp connects the listener; TearDown takes the model out while the listener is still connected
// and then disconnects it.
class MapPresenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(m_presenter->MapEvents().Point(4).Advise(m_listener->GetUnknown(), &m_cookie),
                  S_OK);
        // Cleared after Advise, so nothing logged while connecting ends up in a test's
        // expectations.
        m_log.clear();
    }
    // The results are not checked because some tests have already removed the model or never
    // inserted it. Removing it here can still raise events, so a test whose callback captures its
    // own locals must reset onEvent before it returns.
    void TearDown() override {
        m_presenter->RemoveMapModel(m_model.Get());
        m_presenter->MapEvents().Point(4).Unadvise(m_cookie);
    }

    // The model inserted, with one view that carries a temporary interactor.
    ComPtr<mapfakes::StubTemporaryInteractor> AddViewWithInteractor() {
        auto interactor = MakeComObject<mapfakes::StubTemporaryInteractor>();
        // The interactor is put into the view before the view joins the model, so it is in place
        // whenever the presenter looks for interactors through its models and their views.
        m_view->interactors.emplace_back(interactor->GetUnknown());
        EXPECT_EQ(m_presenter->InsertMapModel(m_model.Get()), S_OK);
        EXPECT_EQ(m_model->InsertMapView(m_view.Get()), S_OK);
        return interactor;
    }

    // Declared first so that the classes are registered before the objects below are made and stay
    // registered until these are destroyed.
    mapfakes::StandardClasses m_classes;
    // The view and the listener keep a pointer to this log, so it has to be declared above them
    // and outlive them.
    CallLog m_log;
    ComPtr<maps::CExtMapPresenter> m_presenter = MakeComObject<maps::CExtMapPresenter>();
    ComPtr<maps::CExtMapModel> m_model = MakeComObject<maps::CExtMapModel>();
    ComPtr<StubMapView> m_view = MakeComObject<StubMapView>(&m_log);
    ComPtr<RecordingListener> m_listener = MakeComObject<RecordingListener>(&m_log);
    DWORD m_cookie = 0;
};

TEST_F(MapPresenterTest, TemporaryPointAndObjectResetEachOther) {
    auto interactor = AddViewWithInteractor();
    // Starts at 5,5 so that the zeros checked below must have been written by the getter.
    POINT point{5, 5};
    EXPECT_EQ(m_presenter->GetTemporaryPoint(&point), S_FALSE);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);

    EXPECT_EQ(m_presenter->SetTemporaryPoint(POINT{3, 4}), S_OK);
    auto layerModel = MakeComObject<StubLayerModel>(u"Street");
    EXPECT_EQ(m_presenter->SetTemporaryObject(layerModel.Get(), 7, 8), S_OK);
    // S_FALSE says that the point is no longer the active one. The coordinates are still
    // delivered, so a caller has to go by the result and not by the values.
    EXPECT_EQ(m_presenter->GetTemporaryPoint(&point), S_FALSE);
    EXPECT_EQ(point.x, 3); // the last point stays
    EXPECT_EQ(m_presenter->SetTemporaryPoint(POINT{1, 2}), S_OK);
    ComPtr<ILayerModel> held;
    LONG high = 0;
    LONG low = 0;
    // The same rule for the object: the model and both handle parts remain readable after a point
    // has replaced it, but the answer is S_FALSE.
    EXPECT_EQ(m_presenter->GetTemporaryObject(held.ReleaseAndGetAddressOf(), &high, &low), S_FALSE);
    EXPECT_EQ(held.Get(), static_cast<ILayerModel*>(layerModel.Get()));
    // The model pointer may be left out by a caller who wants just the two handle parts.
    EXPECT_EQ(m_presenter->GetTemporaryObject(nullptr, &high, &low), S_FALSE);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(low, 8);
    // Each of the three settings first resets the interactor and then passes the new value, which
    // makes six calls. Without the reset in between, a point and an object could be shown at the
    // same time.
    EXPECT_EQ(interactor->calls, std::vector<std::string>({"Reset", "Point 3,4", "Reset",
                                                           "Object 7,8", "Reset", "Point 1,2"}));
}

TEST_F(MapPresenterTest, LanguagesChangeOnceAndTheGeographicOneIsProcessWide) {
    AddViewWithInteractor();
    m_log.clear();
    // Brings the language to a known value first, so that the change to 0x0407 below is a real
    // change whatever the user's default is. The refresh count and the log are then cleared of
    // this step.
    m_presenter->put_ActualLanguageID(0x0409);
    m_view->refreshes = 0;
    m_log.clear();
    // The low word is what becomes the actual language: 0x10407 & 0xFFFF = 0x0407. Setting the
    // interface language therefore changes the actual one too, with one event and one refresh for
    // both.
    EXPECT_EQ(m_presenter->put_GuiLanguageID(0x10407), S_OK);
    USHORT actual = 0;
    m_presenter->get_ActualLanguageID(&actual);
    EXPECT_EQ(actual, 0x0407);
    EXPECT_EQ(m_log, CallLog({"listener OnLanguageChanged"}));
    EXPECT_EQ(m_view->refreshes, 1);
    // The value is already in force through the call above, so S_FALSE is answered and the views
    // are not refreshed again.
    EXPECT_EQ(m_presenter->put_ActualLanguageID(0x0407), S_FALSE);
    EXPECT_EQ(m_view->refreshes, 1);

    m_log.clear();
    // Made before the geographic language changes, so reading the new value from it shows shared
    // state and not a value copied at creation.
    auto other = MakeComObject<maps::CMapPresenter>();
    const LONG previous = maps::GeoLanguageID();
    // Taken relative to the current value, so it is a change whatever earlier tests left behind.
    EXPECT_EQ(m_presenter->put_GeoLanguageID(previous + 1), S_OK);
    LONG seen = 0;
    other->get_GeoLanguageID(&seen);
    EXPECT_EQ(seen, previous + 1);
    EXPECT_EQ(m_presenter->put_GeoLanguageID(previous + 1), S_FALSE);
    // Unlike the interface language, a change of the geographic one raises no event at the
    // listener.
    EXPECT_TRUE(m_log.empty());
    VARIANT ids{};
    EXPECT_EQ(m_presenter->get_GeoLanguageIDs(&ids), E_NOTIMPL);
    // Process-wide state outlives this test, so the old value is put back for the tests that
    // follow.
    m_presenter->put_GeoLanguageID(previous);
}

// Runs without the fixture because the default is picked up when a presenter is created, and the
// override has to be in place before that.
TEST(MapPresenterLanguage, NewPresenterTakesTheUserDefaultLanguage) {
    SetUserDefaultLangIDForTesting(0x040C);
    auto presenter = MakeComObject<maps::CMapPresenter>();
    // The override is dropped before the language is read, so the value must have been taken at
    // creation. Dropping it at once also keeps it away from later tests.
    SetUserDefaultLangIDForTesting(std::nullopt);
    LONG language = 0;
    presenter->get_GuiLanguageID(&language);
    EXPECT_EQ(language, 0x040C);
    // The part after the dot is ignored. en_GB is sublanguage 2 of language 9: 2 * 0x400 + 9 =
    // 0x0809. A language without a country, such as fr, takes sublanguage 1, and the neutral names
    // C and POSIX end at 0x0409.
    for (const auto& [name, expected] : {std::pair<const char*, LANGID>{"de_DE.UTF-8", 0x0407},
                                         {"en_GB", 0x0809},
                                         {"C", 0x0409},
                                         {"POSIX", 0x0409},
                                         {"", 0x0409},
                                         {"fr", 0x040C}}) {
        EXPECT_EQ(LangIdFromLocaleName(name), expected) << name;
    }
}

TEST_F(MapPresenterTest, CacheLimitsVersionAndTheManagerAddress) {
    // The lower bound of the maximum is inclusive: 9 is refused and 10 is accepted.
    EXPECT_EQ(m_presenter->put_MaxCacheBuffers(9), E_INVALIDARG);
    EXPECT_EQ(m_presenter->put_MaxCacheBuffers(10), S_OK);
    LONG value = 0;
    m_presenter->get_MaxCacheBuffers(&value);
    EXPECT_EQ(value, 10);
    // The desired number has a different lower bound: 0 is allowed, and the first refused value is
    // -1.
    EXPECT_EQ(m_presenter->put_DesiredCacheBuffers(-1), E_INVALIDARG);
    EXPECT_EQ(m_presenter->put_DesiredCacheBuffers(0), S_OK);
    // Raises the limit again so that the small maximum of 10 does not stay in force after this
    // check.
    m_presenter->put_MaxCacheBuffers(DataAccessManagerHolder::kMaxBuffers);

    BSTR version = nullptr;
    EXPECT_EQ(m_presenter->get_KXVersion(&version), S_OK);
    EXPECT_EQ(maptest::Take(version), "5.0.85.4");

    intptr_t address = 0;
    EXPECT_EQ(m_presenter->get_DataAccessManager(&address), S_OK);
    // The address travels as an integer and must be that of the kernel's own manager. Peek is
    // compared after the getter has run, and the check for 0 below rules out that two null
    // pointers count as equal.
    EXPECT_EQ(reinterpret_cast<CDataAccessManager_Impl*>(address), maps::KernelDataAccess().Peek());
    EXPECT_NE(address, 0);
}

TEST_F(MapPresenterTest, OneLayerPresenterPerModelClassRemovedWhileStillListed) {
    auto first = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA, CLSID_NULL);
    // Same model class as the first and a different object: the class decides whether an insertion
    // is a duplicate, not the identity.
    auto second = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA, CLSID_NULL);
    EXPECT_EQ(m_presenter->InsertLayerPresenter(first.Get()), S_OK);
    m_log.clear();
    EXPECT_EQ(m_presenter->InsertLayerPresenter(second.Get()), E_INVALIDARG);
    // A refused insertion must not be announced, or listeners would track a presenter that is not
    // listed.
    EXPECT_TRUE(m_log.empty());
    size_t listedDuringEvent = 0;
    // Counts what the presenter lists while the removal event is running. One entry means that the
    // event comes before the list is changed, so a listener can still look up what is going away.
    m_listener->onEvent = [&](const std::string& method) {
        if (method == "OnLayerPresenterRemoved") {
            ComPtr<IEnumUnknown> listed;
            m_presenter->EnumLayerPresenters(listed.ReleaseAndGetAddressOf());
            IUnknown* out = nullptr;
            ULONG fetched = 0;
            while (listed->Next(1, &out, &fetched) == S_OK) {
                out->Release();
                ++listedDuringEvent;
            }
        }
    };
    EXPECT_EQ(m_presenter->RemoveLayerPresenter(first.Get()), S_OK);
    EXPECT_EQ(listedDuringEvent, 1u);
    // Removing it a second time is an error and not a silent success, since it is no longer
    // listed.
    EXPECT_EQ(m_presenter->RemoveLayerPresenter(first.Get()), E_INVALIDARG);
    // The callback captures a local by reference, and TearDown can raise events after this body
    // has ended.
    m_listener->onEvent = nullptr;
}

// The order matters to listeners: the views go first, then the layer models, then the model
// itself, so that no view is left showing a layer that has already gone.
TEST_F(MapPresenterTest, RemovingAMapModelTakesItApartInOrder) {
    auto layerPresenter = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA,
                                                            mapfakes::CLSID_StubLayerView);
    ASSERT_EQ(m_presenter->InsertLayerPresenter(layerPresenter.Get()), S_OK);
    ASSERT_EQ(m_presenter->InsertMapModel(m_model.Get()), S_OK);
    auto second = MakeComObject<StubMapView>(&m_log, "second");
    ASSERT_EQ(m_model->InsertMapView(m_view.Get()), S_OK);
    ASSERT_EQ(m_model->InsertMapView(second.Get()), S_OK);
    for (const char16_t* name : {u"A", u"B", u"C"}) {
        // The temporary pointer drops its reference at the end of the statement, so the map model
        // has to hold its own to keep the layer alive.
        ASSERT_EQ(m_model->InsertLayerModel(MakeComObject<StubLayerModel>(name).Get()), S_OK);
    }
    auto twin = MakeComObject<maps::CExtMapModel>(); // same (empty) name
    // Neither model was given a path, so their names are equal, and names must be unique among the
    // models of one presenter.
    EXPECT_EQ(m_presenter->InsertMapModel(twin.Get()), E_INVALIDARG);

    m_log.clear();
    EXPECT_EQ(m_presenter->RemoveMapModel(m_model.Get()), S_OK);
    CallLog events;
    // The views log into the same list. Keeping the entries that start with "listener" leaves the
    // events alone: two views, three layers and one model make six.
    std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(events),
                 [](const std::string& e) { return e.rfind("listener", 0) == 0; });
    EXPECT_EQ(events, CallLog({"listener OnMapViewRemoved", "listener OnMapViewRemoved",
                               "listener OnLayerModelRemoved", "listener OnLayerModelRemoved",
                               "listener OnLayerModelRemoved", "listener OnMapModelRemoved"}));
    ComPtr<IMapPresenter> link;
    // The model outlives its removal here, so its link back to the presenter has to be cleared.
    m_model->get_MapPresenter(link.ReleaseAndGetAddressOf());
    EXPECT_EQ(link, nullptr);
    // The view object survives as well, and the layer views made for it must have been taken out
    // of it.
    EXPECT_TRUE(m_view->layerViews.empty());
}

// The objects a presenter lists, in order.
std::vector<ComPtr<IUnknown>> Listed(IEnumUnknown* walk) {
    std::vector<ComPtr<IUnknown>> objects;
    IUnknown* out = nullptr;
    ULONG fetched = 0;
    while (walk->Next(1, &out, &fetched) == S_OK) {
        // Attach takes over the reference that Next returned without adding another, so the vector
        // releases each object exactly once.
        objects.emplace_back().Attach(out);
    }
    return objects;
}

// A listener may remove, on the same thread, what the presenter is removing: a map closed when
// its view goes, a layer presenter dropped on its own removal event. The others stay listed.
TEST_F(MapPresenterTest, AListenerRemovingWhatIsBeingRemovedLeavesTheOthersListed) {
    auto other = MakeComObject<maps::CExtMapModel>();
    // Gives this model a name of its own. Without a path it would have the same empty name as
    // m_model, and the second insertion would be refused.
    ASSERT_EQ(other->put_Path(ExtBSTR(u"/maps/Other").Get()), S_OK);
    ASSERT_EQ(m_presenter->InsertMapModel(m_model.Get()), S_OK);
    ASSERT_EQ(m_presenter->InsertMapModel(other.Get()), S_OK);
    ASSERT_EQ(m_model->InsertMapView(m_view.Get()), S_OK);
    auto first = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA, CLSID_NULL);
    auto last = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelB, CLSID_NULL);
    ASSERT_EQ(m_presenter->InsertLayerPresenter(first.Get()), S_OK);
    ASSERT_EQ(m_presenter->InsertLayerPresenter(last.Get()), S_OK);
    // Lets the listener react to the first event of each removal only. The nested call raises
    // events of its own, and reacting to these would start yet another removal.
    bool nested = false;
    m_listener->onEvent = [&](const std::string& method) {
        if (nested) {
            return;
        }
        nested = true;
        if (method == "OnMapViewRemoved") {
            // Runs inside the outer RemoveMapModel, which is still taking the views out. Both
            // calls answer S_OK, so the outer one has to cope with the model being unlisted when
            // it gets control back.
            EXPECT_EQ(m_presenter->RemoveMapModel(m_model.Get()), S_OK);
        } else if (method == "OnLayerPresenterRemoved") {
            EXPECT_EQ(m_presenter->RemoveLayerPresenter(first.Get()), S_OK);
        }
    };
    EXPECT_EQ(m_presenter->RemoveMapModel(m_model.Get()), S_OK);
    // Arms the listener again; otherwise it would return at once and the layer presenter case
    // would go untested.
    nested = false;
    EXPECT_EQ(m_presenter->RemoveLayerPresenter(first.Get()), S_OK);
    m_listener->onEvent = nullptr;

    ComPtr<IEnumUnknown> walk;
    ASSERT_EQ(m_presenter->EnumMapModels(walk.ReleaseAndGetAddressOf()), S_OK);
    auto models = Listed(walk.Get());
    // Had the outer call erased by a position it remembered, the nested removal would have moved
    // the other model into that place and it would be gone as well.
    ASSERT_EQ(models.size(), 1u);
    EXPECT_TRUE(maps::SameObject(models[0].Get(), other->GetUnknown()));
    ASSERT_EQ(m_presenter->EnumLayerPresenters(walk.ReleaseAndGetAddressOf()), S_OK);
    auto presenters = Listed(walk.Get());
    ASSERT_EQ(presenters.size(), 1u);
    EXPECT_TRUE(maps::SameObject(presenters[0].Get(), last->GetUnknown()));
    // TearDown knows m_model only, so the second model has to be taken out here.
    EXPECT_EQ(m_presenter->RemoveMapModel(other.Get()), S_OK);
}

TEST(ExtMapPresenterRelease, TheFinalReleaseCleansUpOnce) {
    mapfakes::StandardClasses classes;
    CallLog log;
    auto listener = MakeComObject<RecordingListener>(&log);
    auto layerPresenter = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA, CLSID_NULL);
    {
        // Held through the interface and made by Create, so that its life depends on reference
        // counts alone, as with any COM client.
        ComPtr<IMapPresenter> presenter;
        ASSERT_EQ(maps::CExtMapPresenter::Create(nullptr, IID_IMapPresenter, presenter.PutVoid()),
                  S_OK);
        ComPtr<IConnectionPointContainer> container;
        presenter->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
        ComPtr<IConnectionPoint> point;
        container->FindConnectionPoint(IID_IMapEvents, point.ReleaseAndGetAddressOf());
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(listener->GetUnknown(), &cookie), S_OK);
        ASSERT_EQ(presenter->InsertLayerPresenter(layerPresenter.Get()), S_OK);
        log.clear();
        // Both pointers count as references to the presenter or parts of it. They have to go
        // first, or the Release below would not be the last one.
        point = nullptr;
        container = nullptr;
        // The listener takes and drops a reference during the clean-up's event: that must not
        // run the release a second time.
        IMapPresenter* raw = presenter.Detach();
        listener->onEvent = [raw](const std::string&) {
            raw->AddRef();
            raw->Release();
        };
        // The last reference goes here, although the layer presenter is still inserted and the
        // listener is still connected. The clean-up has to undo both.
        raw->Release();
    }
    // One entry shows that the clean-up ran once, in spite of the extra AddRef and Release from
    // inside its event.
    EXPECT_EQ(log, CallLog({"listener OnLayerPresenterRemoved"}));
    // The reference left is the test's own, so the presenter gave back the layer presenter. The
    // next line checks the same for the listener, which was never disconnected.
    EXPECT_EQ(mapfakes::RefCount(layerPresenter.Get()), 1u);
    EXPECT_EQ(mapfakes::RefCount(listener.Get()), 1u);
}

// A listener that keeps the presenter past the clean-up of its last release: the counts that
// AddRef and Release answer go on counting the references the caller holds, down to 0.
TEST(ExtMapPresenterRelease, AReferenceKeptThroughTheCleanUpIsCountedToZero) {
    mapfakes::StandardClasses classes;
    CallLog log;
    auto listener = MakeComObject<RecordingListener>(&log);
    auto layerPresenter = MakeComObject<StubLayerPresenter>(mapfakes::CLSID_StubModelA, CLSID_NULL);
    ComPtr<IMapPresenter> presenter;
    ASSERT_EQ(maps::CExtMapPresenter::Create(nullptr, IID_IMapPresenter, presenter.PutVoid()),
              S_OK);
    ComPtr<IConnectionPointContainer> container;
    presenter->QueryInterface(IID_IConnectionPointContainer, container.PutVoid());
    ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(IID_IMapEvents, point.ReleaseAndGetAddressOf());
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(listener->GetUnknown(), &cookie), S_OK);
    ASSERT_EQ(presenter->InsertLayerPresenter(layerPresenter.Get()), S_OK);
    point = nullptr;
    container = nullptr;
    IMapPresenter* raw = presenter.Detach();
    IMapPresenter* kept = nullptr;
    listener->onEvent = [&](const std::string&) {
        // Takes one reference at the first event and none later, so the counts checked below are
        // exact.
        if (kept == nullptr) {
            raw->AddRef();
            kept = raw;
        }
    };
    // The caller's reference is gone, but the one taken during the event keeps the object alive,
    // so the answer is 1 and not 0.
    EXPECT_EQ(raw->Release(), 1u) << "the listener's reference is left";
    ASSERT_EQ(kept, raw);
    listener->onEvent = nullptr;
    // One reference is held at this point: AddRef makes it 2, and the two releases bring it to 1
    // and 0. After the 0 neither raw nor kept may be used.
    EXPECT_EQ(kept->AddRef(), 2u);
    EXPECT_EQ(kept->Release(), 1u);
    EXPECT_EQ(kept->Release(), 0u);
}

} // namespace
