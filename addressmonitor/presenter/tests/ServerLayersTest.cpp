// Server geo indexes through the presenter, on a database of the test server (skipped
// without one): the layer tables found, chosen and left alone, shared models and their
// connection, removal by name and by connection, and the layers a map's "AM.INI" configures.
#include "addressmonitor/presenter/tests/PresenterFixture.h"

#include "testing/PostgresFixture.h"

#include <algorithm>

namespace amtest {
namespace {

// Runs the presenter against a real database that holds three layers and two lookalike tables.
// Each test opens layers through put_ExtraPath, a map's "AM.INI" or the root folder, compares the
// presenter's own models with the keys it expects, then closes them the same way and expects none
// left. The database pointer also records whether the set-up got past the server check, and the
// clean-up depends on it.
class ServerLayers : public PresenterTest {
protected:
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
        }
        PresenterTest::SetUp();
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
        m_connection = m_database->ConnectionString();
        for (const char* layer : {"A", "B", "KUNDEN"}) {
            fixtures::WriteGeoIndexServer(m_connection, layer, fixtures::SharedGeoIndex(), true);
        }
        // Neither table may count as a layer: the first name lacks the __IDX ending, the second
        // has an X before MAL_. Their column is a dummy, since only the names matter here.
        m_database->Execute("CREATE TABLE \"MAL_X\" (a integer)");
        m_database->Execute("CREATE TABLE \"XMAL_A__IDX\" (a integer)");
    }
    void TearDown() override {
        // The clean-up runs after a skip too. With no database the base set-up never ran, so there
        // is no class registration to revoke and no start-up folder to restore. Otherwise the base
        // closes the models left open while the database still exists, as the member is destroyed
        // later.
        if (m_database) {
            PresenterTest::TearDown();
        }
    }
    std::vector<std::string> OwnPaths() const {
        std::vector<std::string> paths;
        for (const auto& model : m_presenter->OwnModels()) {
            paths.push_back(PathOf(model.Get()));
        }
        // Sorting makes the comparison independent of the order in which models were opened, so
        // expected lists must be written in sorted order.
        std::sort(paths.begin(), paths.end());
        return paths;
    }
    // The image element must bring its own closing semicolon: Key("B", "IMAGEPATH=/pictures;")
    // gives "SQL:<connection>;IMAGEPATH=/pictures;LAYERNAME=B".
    std::string Key(const std::string& layer, const std::string& image = "") const {
        return "SQL:" + com::ToUtf8(m_connection) + ";" + image + "LAYERNAME=" + layer;
    }

    std::unique_ptr<fixtures::PostgresDatabase> m_database;
    std::u16string m_connection;
};

TEST_F(ServerLayers, ChosenLayersOpenAndCloseTogether) {
    // Mode 1 opens and mode 0 closes. The blank after the comma must not become part of the name
    // B, and KUNDEN stays closed because the list leaves it out.
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";LAYERS=A, B", 1), S_OK);
    EXPECT_EQ(OwnPaths(), (std::vector<std::string>{Key("A"), Key("B")}));
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";LAYERS=A, B", 0), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
}

TEST_F(ServerLayers, EveryIndexTableOpensAndClosesByItsConnection) {
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection, 1), S_OK);
    // MAL_X and XMAL_A__IDX are no index tables of a geo index.
    EXPECT_EQ(OwnPaths(), (std::vector<std::string>{Key("A"), Key("B"), Key("KUNDEN")}));
    // The closing semicolon is absent from the opening call, so both spellings must stand for the
    // same connection.
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";", 0), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
}

TEST_F(ServerLayers, ANamedLayerWithItsImageFolder) {
    ComPtr<ILayerModel> model;
    // The leading blanks are dropped, and the key holds the layer and the folder in capitals,
    // whatever the order or case of the request.
    ASSERT_EQ(Extra(nullptr, u"  SQL:" + m_connection + u";LAYERNAME=kunden;IMAGEPATH=C:\\poi", 1,
                    &model),
              S_OK);
    ASSERT_TRUE(model);
    EXPECT_EQ(PathOf(model.Get()), Key("KUNDEN", "IMAGEPATH=C:\\POI;"));
    ComPtr<IAMModel3> amModel;
    ASSERT_EQ(model->QueryInterface(IID_IAMModel3, amModel.PutVoid()), S_OK);
    BSTR image = nullptr;
    EXPECT_EQ(amModel->get_ImagePath(&image), S_OK);
    EXPECT_EQ(U8(image), "C:/POI"); // a path of this system
    SysFreeString(image);
    // Removed by its connection alone, the layer goes although its key holds the image folder.
    model.Reset();
    // QueryInterface gave this pointer a reference of its own, so both pointers are reset before
    // the presenter is asked to drop the model.
    amModel.Reset();
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";", 0), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
}

TEST_F(ServerLayers, ALayerAddedTwiceIsOneModelOnOneConnection) {
    // Counts are compared with this starting value, so connections already open do not disturb the
    // test.
    LONG before = 0;
    m_presenter->ActualConnectionCount(&before);
    ComPtr<ILayerModel> first;
    ComPtr<ILayerModel> second;
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";LAYERNAME=A", 1, &first), S_OK);
    LONG open = 0;
    m_presenter->ActualConnectionCount(&open);
    EXPECT_EQ(open, before + 1);
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";LAYERNAME=a", 1, &second), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);
    m_presenter->ActualConnectionCount(&open);
    EXPECT_EQ(open, before + 1);

    // A second presenter shares the model and its connection.
    auto other = MakeComObject<addressmonitor::CAMPresenter>();
    Bstr path(u"SQL:" + m_connection + u";LAYERNAME=A");
    ILayerModel* shared = nullptr;
    ASSERT_EQ(other->put_ExtraPath(nullptr, path.b, 1, &shared), S_OK);
    EXPECT_EQ(shared, first.Get());
    shared->Release();
    m_presenter->ActualConnectionCount(&open);
    EXPECT_EQ(open, before + 1);
    // Closing hands out the model with a reference as well, which the caller must release. The
    // first presenter still owns the model, so it lives on.
    ASSERT_EQ(other->put_ExtraPath(nullptr, path.b, 0, &shared), S_OK);
    shared->Release();
    // The test's own references go first; otherwise they could keep the model and its connection
    // alive past the last removal.
    first.Reset();
    second.Reset();
    ASSERT_EQ(Extra(nullptr, u"SQL:" + m_connection + u";LAYERNAME=A", 0), S_OK);
    m_presenter->ActualConnectionCount(&open);
    EXPECT_EQ(open, before);
}

TEST_F(ServerLayers, TheMapsConfigurationOpensOnlyItsLayersInThatMap) {
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& map = maps->AddMap(m_root + u"/map");
    FakeMapModel& elsewhere = maps->AddMap(m_root + u"/other");
    // Layer1=b leads to section [b], whose ImageFolder=2 picks ImageFolder2, so the expected key
    // names layer B with /pictures.
    WriteFile("map/AM.INI", "[ConnectBehaviour]\nConnection1=" + com::ToUtf8(m_connection) +
                                "\n[Layers]\nLayers=1\nLayer1=b\n[b]\nImageFolder=2\n"
                                "[ImageFolders]\nImageFolder2=/pictures\n");
    ASSERT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&map)), S_OK);
    EXPECT_EQ(OwnPaths(), std::vector<std::string>{Key("B", "IMAGEPATH=/pictures;")});
    ASSERT_EQ(map.inserted.size(), 1u);
    EXPECT_TRUE(elsewhere.inserted.empty());
    EXPECT_TRUE(m_presenter->IsInMapGroup(map.inserted[0]));

    ASSERT_EQ(m_presenter->Unlocate(static_cast<IMapModel*>(&map)), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
    // Only the count is checked, because the fake map keeps bare pointers without a reference and
    // the model may already be gone.
    EXPECT_EQ(map.removed.size(), 1u);
    EXPECT_TRUE(elsewhere.removed.empty());
}

// A configured layer without an image folder is keyed with an empty image element, a lone
// ";", so that it never shares its model with the same layer opened without the configuration.
TEST_F(ServerLayers, AConfiguredLayerWithoutImageFolderHasAnEmptyImageElement) {
    auto maps = MakeComObject<FakeMapPresenter>();
    FakeMapModel& map = maps->AddMap(m_root + u"/map");
    WriteFile("map/AM.INI", "[ConnectBehaviour]\nConnection1=" + com::ToUtf8(m_connection) +
                                "\n[Layers]\nLayers=1\nLayer1=a\n");
    ASSERT_EQ(m_presenter->Locate(static_cast<IMapModel*>(&map)), S_OK);
    // The key becomes "SQL:<connection>;;LAYERNAME=A", one semicolon more than Key("A") gives.
    EXPECT_EQ(OwnPaths(), std::vector<std::string>{Key("A", ";")});
    ASSERT_EQ(map.inserted.size(), 1u);
    ASSERT_EQ(m_presenter->Unlocate(static_cast<IMapModel*>(&map)), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
    EXPECT_EQ(map.removed.size(), 1u);
}

TEST_F(ServerLayers, DiscoveryReadsTheServerDescription) {
    // The description must be in place before put_Path, which searches the root's Address folder.
    // Name=Kunden selects the one layer KUNDEN, although the same database also holds A and B.
    WriteFile("Address/kunden.adr/kunden.INI",
              "[DB]\nDatabase=" + com::ToUtf8(m_connection) + "\nName=Kunden\n");
    Bstr root(m_root);
    EXPECT_EQ(m_presenter->put_Path(root.b), S_OK);
    EXPECT_EQ(OwnPaths(), std::vector<std::string>{Key("KUNDEN")});
    Bstr empty(u"");
    // An empty root closes the layers that discovery opened.
    EXPECT_EQ(m_presenter->put_Path(empty.b), S_OK);
    EXPECT_TRUE(OwnPaths().empty());
}

} // namespace
} // namespace amtest
