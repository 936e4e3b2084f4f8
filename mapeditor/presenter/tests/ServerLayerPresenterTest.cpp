// The presenter opening and closing the layers of a server database through real models.
#include "mapeditor/presenter/MEPresenter.h"
#include "mapeditor/store/MEModel.h"
#include "mapeditor/store/tests/LayerFixture.h"
#include "platform/com/ClassFactory.h"

#include <gtest/gtest.h>

namespace storetest {
namespace {

std::string Show(BSTR text) {
    return text == nullptr ? "<null>" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

class ServerLayers : public ::testing::Test {
protected:
    void SetUp() override {
        m_roads = std::make_unique<Layer>(Backend::kPostgres, u"Roads");
        if (!m_roads->Ready()) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        auto factory = MakeComObject<ClassFactory>(&CreateComInstance<CMEModel>);
        CoRegisterClassObject(CLSID_MEModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
        // The server's connection string: the layer string without "SQL:" and its option.
        const std::u16string& layerString = m_roads->LayerString();
        m_connection = layerString.substr(4, layerString.find(u";LAYERNAME=") - 4);
    }
    void TearDown() override {
        if (m_cookie != 0) {
            CoRevokeClassObject(m_cookie);
        }
    }
    HRESULT Extra(const std::u16string& spec, LONG mode, std::string* path = nullptr) {
        BSTR text = SysAllocStringLen(spec.data(), static_cast<UINT>(spec.size()));
        ILayerModel* model = nullptr;
        const HRESULT hr = m_presenter->put_ExtraPath(nullptr, text, mode, &model);
        SysFreeString(text);
        if (model != nullptr) {
            BSTR modelPath = nullptr;
            model->get_Path(&modelPath);
            if (path != nullptr) {
                *path = Show(modelPath);
            }
            SysFreeString(modelPath);
            model->Release();
        }
        return hr;
    }

    std::unique_ptr<Layer> m_roads;
    std::u16string m_connection;
    DWORD m_cookie = 0;
    ComPtr<CMEPresenter> m_presenter = MakeComObject<CMEPresenter>();
};

TEST_F(ServerLayers, OpensTheNamedTableAndClosesIt) {
    std::string path;
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=roads;MAPPATH=MixedCase;", 1, &path), S_OK);
    EXPECT_EQ(Show(m_presenter->MapPath().Get()), "MIXEDCASE");
    EXPECT_EQ(path, com::ToUtf8(u"SQL:" + m_connection + u";LAYERNAME=ROADS"));
    ASSERT_EQ(m_presenter->OwnModels().size(), 1u);

    // Opened again: the model the own list holds, not a second one.
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERNAME=Roads;", 1, &path), S_OK);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);

    // Several names: the close call closes each of them (one is not open: reported, skipped).
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=ROADS,RIVERS;", 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

TEST_F(ServerLayers, EveryNameOfALayerListOpens) {
    const std::u16string rivers = u"SQL:" + m_connection + u";LAYERNAME=Rivers";
    auto db = CreateGeoIndexDB(rivers);
    db->Initialize(rivers, u"", u"");
    ASSERT_TRUE(db->CreateTables());
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=roads, Rivers;", 1), S_OK);
    EXPECT_EQ(m_presenter->OwnModels().size(), 2u);
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=ROADS,RIVERS;", 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

TEST_F(ServerLayers, WithoutLayerOptionsEveryTableOpensAndCloses) {
    ASSERT_EQ(Extra(u"SQL:" + m_connection, 1), S_OK);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);
    ASSERT_EQ(Extra(u"SQL:" + m_connection, 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

} // namespace
} // namespace storetest
