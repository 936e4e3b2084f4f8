// The layer presenter base against a fake map model: the area sub-layers, sharing a model
// between maps (never a street model), undoing a failed attach, unlocating with and without a
// map model; the path comparison.

#include "kernel/layers/tests/LayerTestSupport.h"

#include <gtest/gtest.h>

namespace {

using layers::LayerModelRegistry;
using layers::SamePath;
using layertest::FakeMapModel;
using layertest::TestModel;
using layertest::TestPresenter;

// Gives a scratch folder the backslash form the layer code compares and joins: "/tmp/x/" becomes
// "\tmp\x\".
ExtBSTR SystemPath(const std::string& path) {
    ExtBSTR text(path.c_str());
    text.Replace(u"/", u"\\");
    return text;
}

// The presenter the model is linked to, or null once it is unlinked. The result is a counted
// reference, which a test drops at the end of its statement, so it does not disturb later counts.
ComPtr<ILayerPresenter> PresenterOf(ILayerModel* model) {
    ComPtr<ILayerModelManager> manager;
    EXPECT_EQ(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()), S_OK);
    ComPtr<ILayerPresenter> presenter;
    EXPECT_EQ(manager->get_LayerPresenter(presenter.ReleaseAndGetAddressOf()), S_OK);
    return presenter;
}

class LayerPresenterTest : public ::testing::Test {
protected:
    // Members are destroyed only after TearDown, so the presenter and both maps are let go here by
    // hand; otherwise models they still hold would be counted. The check makes each test prove
    // that it leaves no model behind.
    void TearDown() override {
        m_presenter = nullptr;
        m_first = nullptr;
        m_second = nullptr;
        EXPECT_EQ(TestModel::live, 0);
    }

    layertest::TestModelRegistration m_registration;
    ComPtr<TestPresenter> m_presenter = MakeComObject<TestPresenter>();
    ComPtr<FakeMapModel> m_first = MakeComObject<FakeMapModel>(ExtBSTR(u"D:\\maps\\de"));
    // The same folder as the first map's but for the trailing backslash, so both maps ask for the
    // same layer files under two spellings.
    ComPtr<FakeMapModel> m_second = MakeComObject<FakeMapModel>(ExtBSTR(u"D:\\maps\\de\\"));
};

// The pattern "*.ply" stands for ten fixed names, joined to the map's folder. The test writes no
// such files, and the ten models are inserted all the same. The expected list is compared in
// order.
TEST_F(LayerPresenterTest, AreaTextTriesTheTenSubLayersAndUnlocatesThem) {
    m_presenter->layerText = u"*.ply";
    // This presenter's Locate answers S_OK whatever became of the layers, so the map's own lists
    // are what tell the outcome.
    EXPECT_EQ(m_presenter->Locate(m_first.Get()), S_OK);
    const std::vector<std::u16string> expected = {
        u"D:\\maps\\de\\Emissionzone.ply", u"D:\\maps\\de\\Border.ply", u"D:\\maps\\de\\Bridge.ply",
        u"D:\\maps\\de\\Height.ply",       u"D:\\maps\\de\\Other.ply",  u"D:\\maps\\de\\Rail.ply",
        u"D:\\maps\\de\\Sea.ply",          u"D:\\maps\\de\\Tunnel.ply", u"D:\\maps\\de\\Water.ply",
        u"D:\\maps\\de\\Woodland.ply"};
    EXPECT_EQ(m_first->insertedPaths, expected);
    EXPECT_EQ(TestModel::live, 10);
    EXPECT_EQ(m_presenter->Unlocate(m_first.Get()), S_OK);
    EXPECT_TRUE(m_first->models.empty());
    EXPECT_EQ(TestModel::live, 0);
}

TEST_F(LayerPresenterTest, ModelIsSharedBetweenMapsAndUnlinkedWithItsLastRegistration) {
    m_presenter->layerText = u"Town.twn";
    ASSERT_EQ(m_presenter->Locate(m_first.Get()), S_OK);
    ASSERT_EQ(m_presenter->Locate(m_second.Get()), S_OK);
    ASSERT_EQ(m_first->models.size(), 1u);
    ASSERT_EQ(m_second->models.size(), 1u);
    // A raw pointer on purpose: a counted one would keep the model alive and the last check could
    // not reach 0. It must not be used after the second Unlocate.
    ILayerModel* model = m_first->models[0].Get();
    EXPECT_EQ(m_second->models[0].Get(), model); // path compared without the trailing "\"
    // One model object with one registration for each map; the presenter link has to last until
    // the second registration goes.
    EXPECT_EQ(LayerModelRegistry::Instance().CountOf(model), 2u);
    EXPECT_EQ(TestModel::live, 1);

    m_presenter->Unlocate(m_first.Get());
    EXPECT_TRUE(PresenterOf(model)); // still linked
    m_presenter->Unlocate(m_second.Get());
    EXPECT_EQ(TestModel::live, 0); // the link ended: nothing holds the model
}

// The first map has two map views and the second has one, so the single shared model must list 2 +
// 1 = 3 layer views.
TEST_F(LayerPresenterTest, EveryMapViewShowsTheSharedModelUntilItIsUnlocated) {
    layertest::EnumUnknownRegistration enumerators;
    m_first->mapViews = 2;
    m_second->mapViews = 1;
    m_presenter->layerText = u"Town.twn";
    ASSERT_EQ(m_presenter->Locate(m_first.Get()), S_OK);
    ASSERT_EQ(m_presenter->Locate(m_second.Get()), S_OK);
    ASSERT_EQ(m_first->models.size(), 1u);
    ILayerModel* model = m_first->models[0].Get();
    ComPtr<ILayerModelManager> manager;
    ASSERT_EQ(model->QueryInterface(IID_ILayerModelManager, manager.PutVoid()), S_OK);
    ComPtr<IEnumUnknown> listed;
    ASSERT_EQ(manager->EnumLayerViews(listed.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(layertest::Drain(listed.Get()).size(), 3u);
    // Enumerator and manager are dropped before counting: the manager is the model itself, and
    // holding it would keep the live count at 1 to the end.
    listed = nullptr;
    manager = nullptr;

    // The copies hold a reference to each view, so the views can still be examined after they are
    // taken out of the model. The model pointer in each entry is not counted.
    std::vector<layertest::FakeMapModel::ShownView> shown = m_first->views;
    shown.insert(shown.end(), m_second->views.begin(), m_second->views.end());
    ASSERT_EQ(shown.size(), 3u);
    for (const auto& view : shown) {
        EXPECT_EQ(view.view->m_model.Get(), model);
        EXPECT_EQ(view.view->Count(), 3u); // the map model's, ours and the layer model's
    }

    m_presenter->Unlocate(m_first.Get());
    m_presenter->Unlocate(m_second.Get());
    for (const auto& view : shown) {
        EXPECT_EQ(view.view->m_model.Get(), nullptr);
        // The layer model's reference is gone, while the map model keeps its entries after
        // removal.
        EXPECT_EQ(view.view->Count(), 2u); // the map model's and ours
    }
    EXPECT_EQ(TestModel::live, 0);
}

// Three Locate calls on one file path must give three models, both for one presenter on two maps
// and for two presenters on one map. The first map therefore holds two of them and the second map
// one.
TEST_F(LayerPresenterTest, StreetModelsAreNeverShared) {
    auto other = MakeComObject<TestPresenter>(true);
    auto street = MakeComObject<TestPresenter>(true);
    for (TestPresenter* presenter : {other.Get(), street.Get()}) {
        presenter->layerText = u"Street.str";
    }
    ASSERT_EQ(street->Locate(m_first.Get()), S_OK);
    ASSERT_EQ(street->Locate(m_second.Get()), S_OK); // two maps
    ASSERT_EQ(other->Locate(m_first.Get()), S_OK);   // two presenters
    ASSERT_EQ(m_first->models.size(), 2u);
    EXPECT_NE(m_first->models[0].Get(), m_second->models[0].Get());
    EXPECT_NE(m_first->models[0].Get(), m_first->models[1].Get());
    EXPECT_EQ(TestModel::live, 3);
    street->Unlocate(m_first.Get());
    street->Unlocate(m_second.Get());
    other->Unlocate(m_first.Get());
    EXPECT_EQ(TestModel::live, 0);
}

// Unlocating a map takes that map's own street model out of it, whichever map goes first, and
// unlinks it from the presenter; the other map keeps its model, still linked.
TEST_F(LayerPresenterTest, EachMapLosesItsOwnStreetModel) {
    auto street = MakeComObject<TestPresenter>(true);
    street->layerText = u"Street.str";
    ASSERT_EQ(street->Locate(m_first.Get()), S_OK);
    ASSERT_EQ(street->Locate(m_second.Get()), S_OK);
    ASSERT_EQ(m_second->models.size(), 1u);
    // Counted references keep both models alive after they leave their maps, so that their
    // presenter link can still be asked for.
    ComPtr<ILayerModel> second = m_second->models[0];
    ComPtr<ILayerModel> first = m_first->models[0];

    // The map located last goes first. Both models have the same path, so a search by path alone
    // could take out the first map's model instead.
    street->Unlocate(m_second.Get());
    EXPECT_TRUE(m_second->models.empty()) << "the second map's model left it";
    ASSERT_EQ(m_first->models.size(), 1u);
    EXPECT_EQ(m_first->models[0].Get(), first.Get());
    EXPECT_FALSE(PresenterOf(second.Get())) << "the model unlocated is unlinked";
    EXPECT_TRUE(PresenterOf(first.Get())) << "the other map's model stays linked";

    street->Unlocate(m_first.Get());
    EXPECT_TRUE(m_first->models.empty());
    EXPECT_FALSE(PresenterOf(first.Get()));
    // The test's own references must go before the live count can reach 0.
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(TestModel::live, 0);
}

// Without a map nothing but the registration holds the model, so it must live after
// LocateLayerModel and die with UnlocateLayerModel.
TEST_F(LayerPresenterTest, UnlocateWithoutMapModelStillUnregisters) {
    ExtBSTR path(u"D:\\maps\\de\\Town.twn");
    ASSERT_EQ(m_presenter->LocateLayerModel(nullptr, path.Get()), S_OK);
    EXPECT_EQ(TestModel::live, 1);
    // Other case, forward slashes and outer blanks must still find the entry registered under the
    // plain path.
    ExtBSTR spelled(u" d:/MAPS/de/town.TWN ");
    EXPECT_EQ(m_presenter->UnlocateLayerModel(nullptr, spelled.Get()), S_OK);
    EXPECT_EQ(TestModel::live, 0);
    EXPECT_EQ(m_presenter->UnlocateLayerModel(nullptr, path.Get()), E_INVALIDARG);
}

// Covers the two steps that can fail. When the map refuses the model, the connection already made
// is undone by one disconnect and the caller gets E_FAIL instead of the map's own code. When the
// connection fails, its code is passed on unchanged and the map receives no model.
TEST_F(LayerPresenterTest, FailedAttachIsUndoneAndNothingRegistered) {
    m_first->insertResult = E_OUTOFMEMORY;
    ExtBSTR path(u"D:\\maps\\de\\Town.twn");
    EXPECT_EQ(m_presenter->LocateLayerModel(m_first.Get(), path.Get()), E_FAIL);
    EXPECT_EQ(m_presenter->disconnects, 1);
    EXPECT_EQ(TestModel::live, 0); // the presenter link was cleared, so the model went
    // The path was never registered, so there is nothing to unlocate.
    EXPECT_EQ(m_presenter->UnlocateLayerModel(m_first.Get(), path.Get()), E_INVALIDARG);

    m_presenter->connectResult = E_ACCESSDENIED;
    m_first->insertResult = S_OK;
    EXPECT_EQ(m_presenter->LocateLayerModel(m_first.Get(), path.Get()), E_ACCESSDENIED);
    EXPECT_TRUE(m_first->models.empty());
}

TEST(LayerPresenterPaths, SamePathIgnoresCaseSlashesBlanksAndOneTrailingBackslash) {
    struct Case {
        const char16_t* first;
        const char16_t* second;
        bool same;
    };
    // Just one trailing backslash is ignored: with two, one is left over and the paths differ.
    const Case cases[] = {
        {u"D:\\maps\\de", u"d:\\MAPS\\DE", true},      {u"D:\\maps\\de", u"D:/maps/de", true},
        {u"D:\\maps\\de", u"  D:\\maps\\de  ", true},  {u"D:\\maps\\de\\", u"D:\\maps\\de", true},
        {u"D:\\maps\\de\\\\", u"D:\\maps\\de", false}, {u"D:\\maps\\de", u"D:\\maps\\dk", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SamePath(ExtBSTR(c.first), ExtBSTR(c.second)), c.same)
            << std::string(ExtBSTR(c.first).ToNarrow()) << " | " << ExtBSTR(c.second).ToNarrow();
    }
}

TEST_F(LayerPresenterTest, PatternTextLocatesEveryFileFound) {
    layertest::TempFolder folder;
    folder.Write("Raster1.ezi", "");
    folder.Write("Raster2.ezi", "");
    // The extension must match to its end: "*.ezi" takes the first two files and not .ezix, hence
    // two models.
    folder.Write("Raster3.ezix", "");
    // An empty name gives the scratch folder with a trailing separator, so the map's folder ends
    // in a backslash.
    auto map = MakeComObject<FakeMapModel>(SystemPath(folder.Path("")));
    m_presenter->layerText = u"*.ezi";
    m_presenter->Locate(map.Get());
    EXPECT_EQ(map->models.size(), 2u);
    m_presenter->Unlocate(map.Get());
    EXPECT_TRUE(map->models.empty());
}

} // namespace
