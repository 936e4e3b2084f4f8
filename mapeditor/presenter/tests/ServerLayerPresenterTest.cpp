// The presenter opening and closing the layers of a server database through real models.
#include "mapeditor/presenter/MEPresenter.h"
#include "mapeditor/presenter/tests/MapFakes.h"
#include "mapeditor/presenter/tests/RootFolder.h"
#include "mapeditor/store/MEModel.h"
#include "platform/base/Environment.h"
#include "platform/com/ClassFactory.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/ErrorInfoReader.h"
#include "testing/LayerFixture.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/RecordingLog.h"
#include "testing/gtest/RecordingLogEnvironment.h"

#include <filesystem>
#include <fstream>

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
    HRESULT Extra(const std::u16string& layerString, LONG mode, std::string* path = nullptr,
                  IMapPresenter* maps = nullptr) {
        BSTR text = SysAllocStringLen(layerString.data(), static_cast<UINT>(layerString.size()));
        ILayerModel* model = nullptr;
        const HRESULT hr = m_presenter->put_ExtraPath(maps, text, mode, &model);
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

// Opening takes "LAYERS=" as one name: a list of several names opens no table. Closing takes
// the list name by name.
TEST_F(ServerLayers, ALayerListOpensNoTableAndClosesEachName) {
    const std::u16string rivers = u"SQL:" + m_connection + u";LAYERNAME=Rivers";
    auto db = CreateGeoIndexDB(rivers);
    db->Initialize(rivers, u"", u"");
    ASSERT_TRUE(db->CreateTables());
    std::string path = "untouched";
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=roads, Rivers;", 1, &path), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
    EXPECT_EQ(path, "untouched"); // no model handed out
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=roads;", 1), S_OK);
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=Rivers;", 1), S_OK);
    EXPECT_EQ(m_presenter->OwnModels().size(), 2u);
    ASSERT_EQ(Extra(u"SQL:" + m_connection + u";LAYERS=ROADS,RIVERS;", 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

// A layer bound to one map is located again when an option names it for another map, and is
// bound there too; closing it from each map ends each binding.
TEST_F(ServerLayers, ALayerBoundToAnotherMapIsBoundHereTooWhenItsOptionNamesIt) {
    auto north = presentertest::MapModel(u"/maps/ServerNorth");
    auto south = presentertest::MapModel(u"/maps/ServerSouth");
    auto maps = MakeComObject<presentertest::FakeMapPresenter>();
    maps->mapModels = {north, south};
    const size_t bindings = CMEPresenter::MapBindingCountForTesting();
    const std::u16string roads = u"SQL:" + m_connection + u";LAYERS=roads;MAPPATH=";
    ASSERT_EQ(Extra(roads + u"/maps/ServerNorth;", 2, nullptr, maps.Get()), S_OK);
    ASSERT_EQ(north->inserted.size(), 1u);
    EXPECT_TRUE(south->inserted.empty());
    ASSERT_EQ(Extra(roads + u"/maps/ServerSouth;", 2, nullptr, maps.Get()), S_OK);
    EXPECT_EQ(south->inserted.size(), 1u);
    EXPECT_EQ(north->inserted.size(), 1u);
    EXPECT_EQ(CMEPresenter::MapBindingCountForTesting(), bindings + 2);
    // Opened for a map it is bound to already: the model bound there is found past the one
    // bound to the other map, and nothing is located again.
    std::string again;
    ASSERT_EQ(Extra(roads + u"/maps/ServerSouth;", 2, &again, maps.Get()), S_OK);
    EXPECT_EQ(south->inserted.size(), 1u);
    EXPECT_EQ(m_presenter->OwnModels().size(), 2u);
    EXPECT_EQ(CMEPresenter::MapBindingCountForTesting(), bindings + 2);
    EXPECT_NE(again.find("LAYERNAME=ROADS"), std::string::npos) << again;
    ASSERT_EQ(Extra(roads + u"/maps/ServerSouth;", -1, nullptr, maps.Get()), S_OK);
    EXPECT_EQ(south->removed.size(), 1u);
    EXPECT_TRUE(north->removed.empty());
    ASSERT_EQ(Extra(roads + u"/maps/ServerNorth;", -1, nullptr, maps.Get()), S_OK);
    EXPECT_EQ(north->removed.size(), 1u);
    EXPECT_EQ(CMEPresenter::MapBindingCountForTesting(), bindings);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

TEST_F(ServerLayers, WithoutLayerOptionsEveryTableOpensAndCloses) {
    ASSERT_EQ(Extra(u"SQL:" + m_connection, 1), S_OK);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);
    ASSERT_EQ(Extra(u"SQL:" + m_connection, 0), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

std::string ProfileValue(const std::string& file, const char16_t* key) {
    std::u16string buffer(1024, u'\0');
    const DWORD length =
        GetPrivateProfileStringW(u"DB", key, u"", buffer.data(), 1024, com::ToUtf16(file).c_str());
    buffer.resize(length);
    return com::ToUtf8(buffer);
}

TEST_F(ServerLayers, AServerLayerIsCreatedFoundByItsSettingsAndDeleted) {
    RootFolder root;
    BSTR name = SysAllocString(u"Rivers");
    const std::u16string server = u"SQL:" + m_connection;
    BSTR path = SysAllocStringLen(server.data(), static_cast<UINT>(server.size()));
    ILayerModel* untouched = nullptr;
    ASSERT_EQ(m_presenter->CreateNewMEModel(nullptr, name, name, path, FALSE, &untouched), S_OK);
    SysFreeString(name);
    SysFreeString(path);
    EXPECT_EQ(m_roads->Value(u"SELECT COUNT(*) FROM MML_Rivers__IDX"), "0");
    const std::string settings = root.Path() + "/MapEdit/Rivers.edt/Rivers.INI";
    ASSERT_TRUE(std::filesystem::exists(settings));
    EXPECT_EQ(ProfileValue(settings, u"Database"), com::ToUtf8(m_connection));
    EXPECT_EQ(ProfileValue(settings, u"Name"), "Rivers");

    // The presenter's folder finds it again, a ";" added before "LAYERS=".
    BSTR folder = SysAllocString(com::ToUtf16(root.Path()).c_str());
    ASSERT_EQ(m_presenter->put_Path(folder), S_OK);
    SysFreeString(folder);
    ASSERT_EQ(m_presenter->OwnModels().size(), 1u);
    BSTR modelName = nullptr;
    m_presenter->OwnModels()[0]->get_Name(&modelName);
    ASSERT_EQ(m_presenter->DeleteMEModel(nullptr, modelName), S_OK);
    SysFreeString(modelName);
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MapEdit/Rivers.edt"));
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

TEST_F(ServerLayers, TheSettingsFileGoesWhereItWasWritten) {
    RootFolder root;
    ScratchFolder elsewhere{"mepresenterpath"};
    BSTR folder = SysAllocString(com::ToUtf16(elsewhere.Path()).c_str());
    ASSERT_EQ(m_presenter->put_Path(folder), S_OK);
    SysFreeString(folder);
    BSTR name = SysAllocString(u"Lakes");
    const std::u16string server = u"SQL:" + m_connection + u";";
    BSTR path = SysAllocStringLen(server.data(), static_cast<UINT>(server.size()));
    ILayerModel* model = nullptr;
    ASSERT_EQ(m_presenter->CreateNewMEModel(nullptr, name, name, path, TRUE, &model), S_OK);
    SysFreeString(name);
    SysFreeString(path);
    ASSERT_NE(model, nullptr);
    BSTR modelName = nullptr;
    model->get_Name(&modelName);
    ASSERT_EQ(m_presenter->DeleteMEModel(nullptr, modelName), S_OK);
    SysFreeString(modelName);
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MapEdit/Lakes.edt"));
    model->Release();
}

// The logs of the program go into the recording stand-in.
const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

// The test server's password: the last field of the first line of the client's password file.
std::string ServerPassword() {
    const auto file = platform::base::ReadEnvironment("PGPASSFILE");
    if (!file) {
        return {};
    }
    std::ifstream in(*file);
    std::string line;
    std::getline(in, line);
    const size_t colon = line.rfind(':');
    return colon == std::string::npos ? std::string() : line.substr(colon + 1);
}

// A layer string that holds a password, given to the presenter to make, open and close a layer
// and (with a wrong password) to fail: the password is never written to the log, to the error
// info or to the layer's settings file.
TEST_F(ServerLayers, APasswordInTheLayerStringStaysOutOfTheLogsAndSettings) {
    const std::string password = ServerPassword();
    if (password.empty()) {
        GTEST_SKIP() << "the test server has no password file (PGPASSFILE)";
    }
    FakeLogRecord* record = fixtures::FreshLogRecord();
    ASSERT_NE(record, nullptr) << "the recording log stand-in was not loaded";
    RootFolder root;
    const std::u16string secret = u";Password=" + com::ToUtf16(password);
    BSTR name = SysAllocString(u"Secrets");
    const std::u16string server = u"SQL:" + m_connection + secret;
    BSTR path = SysAllocStringLen(server.data(), static_cast<UINT>(server.size()));
    ILayerModel* made = nullptr;
    ASSERT_EQ(m_presenter->CreateNewMEModel(nullptr, name, name, path, TRUE, &made), S_OK);
    SysFreeString(name);
    SysFreeString(path);
    ASSERT_NE(made, nullptr);
    BSTR modelText = nullptr;
    made->get_Name(&modelText);
    made->Release();
    const std::u16string modelName = modelText != nullptr ? std::u16string(modelText) : u"";
    SysFreeString(modelText);
    const std::string settings = root.Path() + "/MapEdit/Secrets.edt/Secrets.INI";
    ASSERT_TRUE(std::filesystem::exists(settings));
    std::ifstream in(settings);
    const std::string settingsText((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    EXPECT_EQ(settingsText.find(password), std::string::npos) << settingsText;
    EXPECT_EQ(ProfileValue(settings, u"Database"), com::ToUtf8(m_connection));

    // Opened and closed with the password; closing a layer that is not open is reported with
    // the layer string, in the log and in the error info.
    ASSERT_EQ(Extra(u"SQL:" + m_connection + secret + u";LAYERNAME=Roads", 1), S_OK);
    ASSERT_EQ(Extra(u"SQL:" + m_connection + secret + u";LAYERNAME=Roads", 0), S_OK);
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(Extra(u"SQL:" + m_connection + secret + u";LAYERNAME=Nowhere", 0), S_OK);
    const std::string info = com::ToUtf8(fixtures::TakeThreadError().description);
    EXPECT_NE(info.find("LAYERNAME=NOWHERE"), std::string::npos) << info;
    EXPECT_NE(info.find("Password=***"), std::string::npos) << info;
    EXPECT_EQ(info.find(password), std::string::npos) << info;
    ASSERT_GT(record->writes.load(), 0);
    for (const std::string& line : record->Formats()) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
    }
    EXPECT_EQ(record->firstArgument.find(password), std::string::npos);
    BSTR deleted = SysAllocString(modelName.c_str());
    EXPECT_EQ(m_presenter->DeleteMEModel(nullptr, deleted), S_OK);
    SysFreeString(deleted);
}

} // namespace
} // namespace storetest
