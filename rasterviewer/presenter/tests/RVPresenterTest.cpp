/*
 * Runs the presenter against a scratch folder and a fake map model that records the paths inserted
 * into it. The tests cover which file names become layers, that an empty or absent folder still
 * gives S_OK, and the class ids the presenter names.
 */
#include "rasterviewer/presenter/RVPresenter.h"

#include "kernel/layers/tests/LayerTestSupport.h"
#include "rasterviewer/model/RVModel.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/FixtureBytes.h"
#include "testing/writers/RasterDatabaseWriter.h"

#include <gtest/gtest.h>

namespace rasterviewer {
namespace {

class RVPresenterTest : public ::testing::Test {
protected:
    ScratchFolder m_folder{"rvpresenter"};
    // Makes CRVModel creatable by its class id during a test. It is declared before m_presenter,
    // so the presenter is released first and the registration outlives it.
    mapfakes::ClassRegistration m_models{CLSID_RVModel, &CRVModel::Create};
    ComPtr<ILayerPresenter> m_presenter;
    void SetUp() override {
        ASSERT_EQ(CRVPresenter::Create(nullptr, IID_ILayerPresenter, m_presenter.PutVoid()), S_OK);
    }
};

TEST_F(RVPresenterTest, EachRasterDatabaseOfTheMapFolderBecomesALayer) {
    // Only the first two names match "*.rvDB": "c.rvdbx" has a longer extension and "notes.txt"
    // another one, hence the two insertions expected below.
    for (const char* name : {"a.rvDB", "b.rvDB", "c.rvdbx", "notes.txt"}) {
        ASSERT_TRUE(fixtures::WriteFileBytes(m_folder.File(name), fixtures::BareBlockFileBytes()));
    }
    auto map = MakeComObject<layertest::FakeMapModel>(ExtBSTR(m_folder.Path().c_str()));
    EXPECT_EQ(m_presenter->Locate(map.Get()), S_OK);
    ASSERT_EQ(map->insertedPaths.size(), 2U);
    CLSID model{};
    ASSERT_EQ(map->models[0]->get_ClassID(&model), S_OK);
    EXPECT_EQ(model, CLSID_RVModel);
    EXPECT_EQ(m_presenter->Unlocate(map.Get()), S_OK);
}

TEST_F(RVPresenterTest, AFolderWithoutRasterDatabasesHasNoLayer) {
    auto map = MakeComObject<layertest::FakeMapModel>(ExtBSTR(m_folder.Path().c_str()));
    EXPECT_EQ(m_presenter->Locate(map.Get()), S_OK);
    EXPECT_TRUE(map->insertedPaths.empty());
    auto missing = MakeComObject<layertest::FakeMapModel>(ExtBSTR(u"/no/such/folder"));
    EXPECT_EQ(m_presenter->Locate(missing.Get()), S_OK);
}

TEST_F(RVPresenterTest, ItNamesTheRasterClasses) {
    CLSID view{};
    CLSID model{};
    ASSERT_EQ(m_presenter->get_LayerViewCLSID(&view), S_OK);
    ASSERT_EQ(m_presenter->get_LayerModelCLSID(&model), S_OK);
    EXPECT_EQ(view, CLSID_RVView);
    EXPECT_EQ(model, CLSID_RVModel);
}

} // namespace
} // namespace rasterviewer
