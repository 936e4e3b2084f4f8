// How a map model connects its layer models with its map views: one layer view per pair, the
// refusals and vetoes, and the removals.

#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "testing/doubles/FakeMapView.h"
#include "testing/doubles/MapAssemblyFakes.h"

#include <gtest/gtest.h>

namespace {

using mapfakes::CallLog;
using mapfakes::RecordingListener;
using mapfakes::SelfViewingModel;
using mapfakes::StubLayerModel;
using mapfakes::StubLayerPresenter;
using mapfakes::StubLayerView;
using mapfakes::StubMapView;

// Each test drives one real presenter and one real map model with recording doubles on the
// outside. SetUp puts in the layer presenters, then the map model, then the listener, and empties
// the shared log last, so a test reads entries from its own calls. Map views and the listener
// write to the same log, which lets a test check the order of calls across objects.
class LayerViewWiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list is static and outlives a test; without this, counts of created views would
        // include those of earlier tests.
        StubLayerView::created.clear();
        ASSERT_EQ(m_presenter->InsertLayerPresenter(m_layerPresenter.Get()), S_OK);
        ASSERT_EQ(m_presenter->InsertLayerPresenter(m_missingViewPresenter.Get()), S_OK);
        ASSERT_EQ(m_presenter->InsertMapModel(m_model.Get()), S_OK);
        // The cookie is what TearDown needs to disconnect the listener, which writes into a log
        // that belongs to the fixture.
        ASSERT_EQ(m_presenter->MapEvents().Point(1).Advise(m_listener->GetUnknown(), &m_cookie),
                  S_OK);
        m_log.clear();
    }
    void TearDown() override {
        // An inserted map model refers back to its presenter, so it is taken out here for both to
        // be freed.
        m_presenter->RemoveMapModel(m_model.Get());
        m_presenter->MapEvents().Point(1).Unadvise(m_cookie);
    }

    bool Logged(const std::string& entry) const {
        return std::find(m_log.begin(), m_log.end(), entry) != m_log.end();
    }

    mapfakes::StandardClasses m_classes;
    // Declared ahead of the listener, which holds its address. Members are destroyed in reverse
    // order, so the log is still there when the fixture lets the listener go.
    CallLog m_log;
    ComPtr<maps::CExtMapPresenter> m_presenter = MakeComObject<maps::CExtMapPresenter>();
    ComPtr<maps::CExtMapModel> m_model = MakeComObject<maps::CExtMapModel>();
    ComPtr<StubLayerPresenter> m_layerPresenter = MakeComObject<StubLayerPresenter>(
        mapfakes::CLSID_StubModelA, mapfakes::CLSID_StubLayerView);
    // Serves models of CLSID_StubModelB and names a view class that cannot be created, for the
    // test of that failure.
    ComPtr<StubLayerPresenter> m_missingViewPresenter = MakeComObject<StubLayerPresenter>(
        mapfakes::CLSID_StubModelB, mapfakes::CLSID_MissingLayerView);
    ComPtr<RecordingListener> m_listener = MakeComObject<RecordingListener>(&m_log);
    DWORD m_cookie = 0;
};

TEST_F(LayerViewWiringTest, OneLayerViewPerPairInModelOrderAfterTheModelIsSet) {
    ComPtr<StubLayerModel> models[3] = {MakeComObject<StubLayerModel>(u"A"),
                                        MakeComObject<StubLayerModel>(u"B"),
                                        MakeComObject<StubLayerModel>(u"C")};
    auto first = MakeComObject<StubMapView>(&m_log, "first");
    // One map view goes in before the layer models and one after them, so both ways of forming the
    // pairs are covered.
    ASSERT_EQ(m_model->InsertMapView(first.Get()), S_OK);
    for (auto& model : models) {
        ASSERT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    }
    auto second = MakeComObject<StubMapView>(&m_log, "second");
    m_log.clear();
    ASSERT_EQ(m_model->InsertMapView(second.Get()), S_OK);
    // The view has its map model before it gets the first layer view, and the listener hears of
    // the view when its three layer views are in.
    EXPECT_EQ(m_log,
              CallLog({"second put_MapModel", "second InsertLayerView", "second InsertLayerView",
                       "second InsertLayerView", "listener OnMapViewInserted"}));
    for (StubMapView* view : {first.Get(), second.Get()}) {
        ASSERT_EQ(view->layerViews.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            auto* layerView = static_cast<StubLayerView*>(view->layerViews[i].Get());
            EXPECT_EQ(layerView->m_model.Get(), static_cast<ILayerModel*>(models[i].Get()));
            // SameObject is used because two interface pointers to one object may differ in value.
            EXPECT_TRUE(maps::SameObject(layerView->m_mapView.Get(), view->GetUnknown()));
        }
    }
    // Three models times two map views gives six layer views: none is shared between map views or
    // made twice.
    EXPECT_EQ(StubLayerView::created.size(), 6u);
    EXPECT_EQ(models[0]->presenter.Get(), static_cast<ILayerPresenter*>(m_layerPresenter.Get()));
}

TEST_F(LayerViewWiringTest, AViewClassThatCannotBeCreatedCostsOnlyTheViews) {
    // The array behind an initializer list lives as long as the list variable, so both views stay
    // alive for the whole test. Its elements are const, hence the const reference in the loop.
    auto views = {MakeComObject<StubMapView>(&m_log, "a"), MakeComObject<StubMapView>(&m_log, "b")};
    for (const auto& view : views) {
        ASSERT_EQ(m_model->InsertMapView(view.Get()), S_OK);
    }
    auto model = MakeComObject<StubLayerModel>(u"Areas", mapfakes::CLSID_StubModelB);
    // The insertion succeeds and is reported although no layer view comes of it; the model is kept
    // without views.
    EXPECT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    EXPECT_TRUE(Logged("listener OnLayerModelInserted"));
    EXPECT_FALSE(Logged("a InsertLayerView"));
    EXPECT_TRUE(model->views.empty());
    // With CLSID_NULL and no name, a model of CLSID_StubModelB is still listed, so neither
    // argument filters here. Next hands out a reference that must be released.
    ComPtr<IEnumUnknown> listed;
    ASSERT_EQ(m_model->EnumLayerModels(CLSID_NULL, nullptr, listed.ReleaseAndGetAddressOf()), S_OK);
    IUnknown* out = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(listed->Next(1, &out, &fetched), S_OK);
    out->Release();
}

TEST_F(LayerViewWiringTest, RefusalsAndVetoChangeNothing) {
    auto bare = MakeComObject<maps::CMapModel>();
    auto model = MakeComObject<StubLayerModel>(u"Street");
    EXPECT_EQ(bare->InsertLayerModel(model.Get()), E_ABORT); // no presenter

    auto view = MakeComObject<StubMapView>(&m_log);
    ASSERT_EQ(m_model->InsertMapView(view.Get()), S_OK);
    ASSERT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    m_log.clear();
    // Differs from "Street" by case and outer blanks, yet counts as the same name. The empty log
    // shows that the refusal reached neither the map view nor a logged event.
    auto twin = MakeComObject<StubLayerModel>(u" street ");
    EXPECT_EQ(m_model->InsertLayerModel(twin.Get()), E_INVALIDARG);
    EXPECT_TRUE(m_log.empty());

    // S_FALSE from the listener is the veto, which the caller of InsertLayerModel sees as E_ABORT.
    m_listener->answers["QueryInsertLayerModel"] = S_FALSE;
    // "Street" has already made a view, so the list is emptied for the check to speak of "Town"
    // alone.
    StubLayerView::created.clear();
    auto vetoed = MakeComObject<StubLayerModel>(u"Town");
    EXPECT_EQ(m_model->InsertLayerModel(vetoed.Get()), E_ABORT);
    EXPECT_TRUE(StubLayerView::created.empty());
    EXPECT_FALSE(Logged("listener OnLayerModelInserted"));
    EXPECT_EQ(view->layerViews.size(), 1u);

    EXPECT_EQ(m_model->InsertMapView(view.Get()), E_INVALIDARG);
    // A map view without a manager gets E_FAIL, not the E_INVALIDARG of a repeated one. The
    // refused RemoveMapView below shows that it was not kept.
    auto withoutManager = MakeComObject<testing_fakes::FakeMapView>();
    withoutManager->offersManager = false;
    EXPECT_EQ(m_model->InsertMapView(withoutManager.Get()), E_FAIL);
    EXPECT_EQ(m_model->InsertLayerModel(nullptr), E_INVALIDARG);
    EXPECT_EQ(m_model->RemoveMapView(withoutManager.Get()), E_INVALIDARG);
}

TEST_F(LayerViewWiringTest, RemoveLayerModelFindsTheModelThroughAnotherInterface) {
    auto view = MakeComObject<StubMapView>(&m_log);
    ASSERT_EQ(m_model->InsertMapView(view.Get()), S_OK);
    auto model = MakeComObject<StubLayerModel>(u"Street");
    ASSERT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    ASSERT_EQ(view->layerViews.size(), 1u);
    auto* layerView = static_cast<StubLayerView*>(view->layerViews[0].Get());
    // Removal drops the map view's reference; without this one, reading layerView afterwards could
    // touch a freed object.
    ComPtr<StubLayerView> keep(layerView);

    // The pointer passed has another value than the ILayerModel pointer stored at insertion, so
    // comparing raw pointers would miss it. The cast works because COM interfaces begin with the
    // same three IUnknown methods; a call to an ILayerModel method through it would land in the
    // wrong slot.
    EXPECT_EQ(m_model->RemoveLayerModel(
                  reinterpret_cast<ILayerModel*>(static_cast<ILayerModelManager*>(model.Get()))),
              S_OK);
    EXPECT_TRUE(view->layerViews.empty());
    EXPECT_TRUE(model->views.empty());
    EXPECT_EQ(layerView->m_mapView, nullptr);
    EXPECT_TRUE(Logged("listener OnLayerModelRemoved"));
    EXPECT_EQ(m_model->RemoveLayerModel(model.Get()), E_INVALIDARG);
}

TEST_F(LayerViewWiringTest, ASelfViewingModelIsListedByBothViewsAndAttachedToTheSecond) {
    auto first = MakeComObject<StubMapView>(&m_log, "first");
    auto second = MakeComObject<StubMapView>(&m_log, "second");
    ASSERT_EQ(m_model->InsertMapView(first.Get()), S_OK);
    ASSERT_EQ(m_model->InsertMapView(second.Get()), S_OK);
    // This model is its own layer view, so one object stands in both lists. It has a single
    // m_mapView, and the second attachment overwrites the first.
    auto model = MakeComObject<SelfViewingModel>(u"Overlay");
    ASSERT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    for (StubMapView* view : {first.Get(), second.Get()}) {
        ASSERT_EQ(view->layerViews.size(), 1u);
        EXPECT_TRUE(maps::SameObject(view->layerViews[0].Get(), model->GetUnknown()));
    }
    EXPECT_TRUE(maps::SameObject(model->m_mapView.Get(), second->GetUnknown()));
}

TEST_F(LayerViewWiringTest, RemoveMapViewTakesOutEveryLayerViewAndInteractor) {
    auto view = MakeComObject<StubMapView>(&m_log);
    auto interactor = MakeComObject<mapfakes::StubTemporaryInteractor>();
    // Put straight into the stub's list, so that RemoveMapView finds an interactor that did not
    // come through the map model.
    view->interactors.emplace_back(interactor->GetUnknown());
    ASSERT_EQ(m_model->InsertMapView(view.Get()), S_OK);
    auto model = MakeComObject<StubLayerModel>(u"Street");
    ASSERT_EQ(m_model->InsertLayerModel(model.Get()), S_OK);
    m_log.clear();
    EXPECT_EQ(m_model->RemoveMapView(view.Get()), S_OK);
    // The map view is emptied while it still has its map model: interactor, layer view, then the
    // link, and the listener is told last.
    EXPECT_EQ(m_log, CallLog({"view RemoveMapInteractor", "view RemoveLayerView",
                              "view put_MapModel null", "listener OnMapViewRemoved"}));
    EXPECT_TRUE(view->interactors.empty());
    EXPECT_TRUE(model->views.empty());
}

} // namespace
