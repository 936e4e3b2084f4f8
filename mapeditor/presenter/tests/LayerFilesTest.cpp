// Creating and deleting map editor layers through the presenter, with real models.
#include "mapeditor/presenter/MEPresenter.h"
#include "mapeditor/presenter/tests/RootFolder.h"
#include "mapeditor/store/MEModel.h"
#include "platform/com/ClassFactory.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/ErrorInfoReader.h"
#include "testing/LayerFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace storetest {
namespace {

// A null BSTR shows as "<null>", so a failed check tells it from an empty string; taking the
// length from SysStringLen also keeps characters after an embedded zero.
std::string Show(BSTR text) {
    return text == nullptr ? "<null>" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

// Runs the presenter against the real CMEModel class. The tests check real folders and files under
// a scratch folder, so names are compared with the case in which they were written to disk.
class LayerFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string path = ::testing::internal::GetArgvs()[0];
        // The module is looked for beside the test program: "/out/tests" gives
        // "/out/libtesmar.so".
        s_module =
            LoadLibraryW(com::ToUtf16(path.substr(0, path.rfind('/')) + "/libtesmar.so").c_str());
        SetLayerTemplateModuleForTesting(s_module);
    }
    static void TearDownTestSuite() { SetLayerTemplateModuleForTesting(nullptr); }
    void SetUp() override {
        auto factory = MakeComObject<ClassFactory>(&CreateComInstance<CMEModel>);
        // The registration has to come before a test creates a layer, because the presenter has
        // its models made through the class id. The cookie is kept for TearDown, which revokes the
        // class after each test.
        CoRegisterClassObject(CLSID_MEModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
        m_mapEdit = com::ToUtf16(m_folder.Path()) + u"/MapEdit";
        std::filesystem::create_directories(m_folder.Path() + "/MapEdit");
    }
    void TearDown() override { CoRevokeClassObject(m_cookie); }

    // Passes a null map presenter, so no map model takes part. The strings belong to the caller
    // and are freed whatever the result; the out pointer is handed through untouched, so that
    // tests can check what a failure or a missing insert leaves in it.
    HRESULT Create(const char16_t* name, const std::u16string& path, BOOL insert,
                   ILayerModel** model) {
        BSTR n = SysAllocString(name);
        BSTR v = SysAllocString(u"Visible");
        BSTR p = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        const HRESULT hr = m_presenter->CreateNewMEModel(nullptr, n, v, p, insert, model);
        SysFreeString(n);
        SysFreeString(v);
        SysFreeString(p);
        return hr;
    }
    // Deletes under the name the model itself reports rather than the one given to Create, so a
    // test need not know how the model forms its name.
    HRESULT Delete(ILayerModel* model) {
        BSTR name = nullptr;
        model->get_Name(&name);
        const HRESULT hr = m_presenter->DeleteMEModel(nullptr, name);
        SysFreeString(name);
        return hr;
    }
    bool Exists(const std::string& relative) const {
        return std::filesystem::exists(m_folder.Path() + "/MapEdit/" + relative);
    }

    static HMODULE s_module;
    ScratchFolder m_folder{"melayers"};
    std::u16string m_mapEdit;
    DWORD m_cookie = 0;
    // Declared after m_folder and therefore released before it. TearDown has already revoked the
    // model class by then, so nothing may create a model during that release.
    ComPtr<CMEPresenter> m_presenter = MakeComObject<CMEPresenter>();
};

HMODULE LayerFiles::s_module = nullptr;

TEST_F(LayerFiles, AnAccessLayerIsMadeOpenedAndDeleted) {
    ILayerModel* model = nullptr;
    ASSERT_EQ(Create(u"Roads", m_mapEdit, TRUE, &model), S_OK);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(Exists("Roads.edt/Roads.MDB"));
    BSTR path = nullptr;
    model->get_Path(&path);
    // The reported path uses backslashes although m_mapEdit was built with slashes, so the check
    // looks for the tail in the model's own spelling.
    EXPECT_NE(Show(path).find("Roads.edt\\Roads.MDB"), std::string::npos);
    SysFreeString(path);
    // The test still holds its reference here: deleting must remove the folder even while someone
    // keeps the model object alive.
    ASSERT_EQ(Delete(model), S_OK);
    EXPECT_FALSE(Exists("Roads.edt"));
    model->Release();
}

TEST_F(LayerFiles, WithoutInsertTheOutPointerStays) {
    // A marker address that is never dereferenced. Starting from nullptr would not show whether
    // the presenter wrote a null; this value exposes any write.
    auto* untouched = reinterpret_cast<ILayerModel*>(0x10);
    ILayerModel* model = untouched;
    ASSERT_EQ(Create(u"Rivers", m_mapEdit, FALSE, &model), S_OK)
        << com::ToUtf8(fixtures::TakeThreadError().description);
    EXPECT_EQ(model, untouched);
    EXPECT_TRUE(Exists("Rivers.edt/Rivers.MDB"));
}

TEST_F(LayerFiles, LayerNamesMustBePlainFileNames) {
    // Covers both separators, since u"a\\b" is the three characters a\b, and also "..", which
    // holds no separator but still names another folder.
    for (const char16_t* name : {u"../x", u"a/b", u"..", u"a\\b"}) {
        SCOPED_TRACE(com::ToUtf8(name));
        ILayerModel* model = nullptr;
        EXPECT_EQ(Create(name, m_mapEdit, TRUE, &model), E_INVALIDARG);
        EXPECT_EQ(model, nullptr);
    }
    // Joined to the layer folder unchecked, "../x" would put "x.edt" one level above MapEdit,
    // which is the place looked at here.
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path() + "/x.edt"));
}

// A ";" in a layer name cannot add a key to the connection text: the layer is made under the
// name as it stands, opened and deleted again, and nothing else is left in its folder.
TEST_F(LayerFiles, ASemicolonInALayerNameStaysPartOfTheName) {
    // The names go from a bare ";" over a full key and value to one with both kinds of quotes,
    // which could end a quoted value early.
    for (const char16_t* name : {u"Roads;x", u"Roads;Data Source=x", u"Roads;\"Quoted\" 'one'"}) {
        const std::string text = com::ToUtf8(name);
        SCOPED_TRACE(text);
        ILayerModel* model = nullptr;
        ASSERT_EQ(Create(name, m_mapEdit, TRUE, &model), S_OK)
            << com::ToUtf8(fixtures::TakeThreadError().description);
        ASSERT_NE(model, nullptr);
        EXPECT_TRUE(Exists(text + ".edt/" + text + ".MDB"));
        ASSERT_EQ(Delete(model), S_OK);
        // An empty MapEdit shows two things: the delete found the same folder that the create
        // made, and no second one, such as "Roads.edt" from a name cut at the ";", was left.
        EXPECT_TRUE(std::filesystem::is_empty(m_folder.Path() + "/MapEdit"));
        model->Release();
    }
}

// A server layer whose database cannot be made leaves no folder in the program's folder.
TEST_F(LayerFiles, AFailedServerCreateLeavesNoFolder) {
    RootFolder root;
    // Nothing makes "no-server" in the scratch folder, so the connection has no data source to
    // reach and the create fails at the database.
    const std::u16string server = u"SQL:Provider=SQLOLEDB;Data Source=" +
                                  com::ToUtf16(m_folder.Path()) +
                                  u"/no-server;Initial Catalog=none;User ID=nobody";
    ILayerModel* model = nullptr;
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(Create(u"SRVME", server, TRUE, &model), E_ABORT);
    EXPECT_EQ(model, nullptr);
    // Earlier error info was taken just before the create, so what is present here comes from that
    // call.
    EXPECT_TRUE(fixtures::TakeThreadError().present);
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MapEdit/SRVME.edt"));
    // The parent folder must be gone too, not just the layer's own: it did not exist before the
    // failed create.
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MapEdit"));
    // A server layer's name ends at a ";" or "," of its layer string: such a name is refused.
    for (const char16_t* name : {u"SRV;ME", u"SRV,ME"}) {
        EXPECT_EQ(Create(name, server, TRUE, &model), E_INVALIDARG);
        EXPECT_EQ(model, nullptr);
    }
    EXPECT_FALSE(std::filesystem::exists(root.Path() + "/MapEdit"));
}

TEST_F(LayerFiles, AFolderWithAnotherFileStays) {
    ILayerModel* model = nullptr;
    ASSERT_EQ(Create(u"Roads", m_mapEdit, TRUE, &model), S_OK);
    ASSERT_NE(model, nullptr);
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the delete runs.
    std::ofstream(m_folder.Path() + "/MapEdit/Roads.edt/notes.txt") << "mine";
    EXPECT_EQ(Delete(model), S_FALSE);
    const auto error = fixtures::TakeThreadError();
    EXPECT_NE(com::ToUtf8(error.description).find("failed to delete directory: "),
              std::string::npos);
    // The delete is not undone when the folder stays: the layer's database is gone, while the
    // foreign file is kept.
    EXPECT_FALSE(Exists("Roads.edt/Roads.MDB"));
    EXPECT_TRUE(Exists("Roads.edt/notes.txt"));
    model->Release();
}

TEST_F(LayerFiles, ATemporaryLayerIsOnlyClosed) {
    ILayerModel* model = nullptr;
    BSTR name = SysAllocString(u"Scratch");
    // Mode 1 opens the layer. It has no file on disk, so the delete below can succeed by closing
    // the model alone.
    ASSERT_EQ(m_presenter->put_ExtraTemporaryModel(nullptr, name, name, 1, &model), S_OK);
    SysFreeString(name);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Delete(model), S_OK);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
    BSTR unknown = SysAllocString(u"MapEdit Nobody");
    EXPECT_EQ(m_presenter->DeleteMEModel(nullptr, unknown), E_INVALIDARG);
    SysFreeString(unknown);
    model->Release();
}

TEST_F(LayerFiles, WithoutNamesAndPathANewLayerGoesUnderTheRootFolder) {
    RootFolder root;
    ILayerModel* model = nullptr;
    // Null strings are valid input: the name becomes "New", and the null path puts the layer below
    // the root folder's MapEdit.
    ASSERT_EQ(m_presenter->CreateNewMEModel(nullptr, nullptr, nullptr, nullptr, TRUE, &model),
              S_OK);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(std::filesystem::exists(root.Path() + "/MapEdit/New.edt/New.MDB"));
    BSTR visible = nullptr;
    model->get_VisibleName(&visible);
    EXPECT_EQ(Show(visible), "MapEdit New"); // the model shows its module before the name
    SysFreeString(visible);
    model->Release();
}

// A layer that only another presenter holds is deleted, and that presenter lets it go: a layer
// of the same name made again afterwards, in another folder, is deleted as well.
TEST_F(LayerFiles, ALayerOnlyAnotherPresenterHoldsIsDeleted) {
    for (const char16_t* folder : {u"First", u"Second"}) {
        SCOPED_TRACE(com::ToUtf8(folder));
        const std::u16string inFolder = m_mapEdit + u"/" + folder;
        std::filesystem::create_directories(com::ToUtf8(inFolder));
        // The layer is made through this second presenter, while Delete goes through m_presenter,
        // whose own list is empty. The model therefore has to be found outside that list.
        auto other = MakeComObject<CMEPresenter>();
        BSTR name = SysAllocString(u"Theirs");
        BSTR path = SysAllocStringLen(inFolder.data(), static_cast<UINT>(inFolder.size()));
        ILayerModel* model = nullptr;
        ASSERT_EQ(other->CreateNewMEModel(nullptr, name, name, path, TRUE, &model), S_OK);
        SysFreeString(name);
        SysFreeString(path);
        ASSERT_NE(model, nullptr);
        // In the second round a leftover "Theirs" from the first could be matched by name instead,
        // and "Second/Theirs.edt" would then stay.
        EXPECT_EQ(Delete(model), S_OK);
        EXPECT_FALSE(Exists(com::ToUtf8(folder) + "/Theirs.edt"));
        model->Release();
    }
}

} // namespace
} // namespace storetest
