/*
 * Checks how the presenter finds, prepares, inserts and closes layer models, without real
 * databases or maps. A fake model registered under the real model class records how it was opened,
 * and fake map models record what is inserted into and removed from them. Most tests first locate
 * a layer, which makes a model, then attach the newest live model or call Locate, and compare the
 * records. Live models and map bindings are shared by the whole module, so the order of locating
 * matters and binding counts are compared with a starting value or a lower bound.
 */
#include "mapeditor/presenter/MEPresenter.h"
#include "mapeditor/presenter/tests/MapFakes.h"

#include "common/bstr/ExtBSTR.h"
#include "kernel/layers/LayerModel.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/EnumUnknown.h"
#include "platform/com/Enumerator.h"
#include "platform/com/TextConvert.h"
#include "testing/ErrorInfoReader.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/FakeNotUsed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using presentertest::FakeMapModel;
using presentertest::FakeMapPresenter;
using presentertest::MapModel;

std::string Show(BSTR text) {
    return text == nullptr ? "<null>" : com::ToUtf8(std::u16string_view(text, SysStringLen(text)));
}

// A map editor model that records how the presenter prepared it.
class FakeModel : public CLayerModel<FakeModel, ITemporaryDataSet, IMEModel> {
public:
    FakeModel() : CLayerModel(&CLSID_MEModel) {}

    std::string opened; // the connection string of Open
    bool temporary = false;

    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_Categories(LONG*, LONG*) override { return E_NOTIMPL; }
    // The flag is a signed char, so any non-zero value, -1 as well as 1, counts as on.
    HRESULT put_UseTemporaryDataSet(signed char newVal) override {
        temporary = newVal != 0;
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(get_UseTemporaryDataSet(signed char*))
    HRESULT Open(BSTR connection, BSTR, BSTR, LONG) override {
        // A null connection would be recorded as "<null>", so an empty record means that Open was
        // not called or was given an empty string.
        opened = Show(connection);
        return S_OK;
    }
    CARTAVION_FAKE_NOT_USED(DeleteGeoDataFromDB(LONG, ERefreshType))
    CARTAVION_FAKE_NOT_USED(DeleteAllDataFromDB(ERefreshType))
    CARTAVION_FAKE_NOT_USED(InsertGeoDataToDB(VARIANT, LONG*, ERefreshType))
    CARTAVION_FAKE_NOT_USED(UpdateGeoDataFromDB(VARIANT, LONG*, ERefreshType))
    CARTAVION_FAKE_NOT_USED(ReadGeoDataFromDB(EFilterType, VARIANT, VARIANT*))
    CARTAVION_FAKE_NOT_USED(GetRecordSetByQuery(BSTR, IUnknown**))
    CARTAVION_FAKE_NOT_USED(GetRecordSetByID(LONG, IUnknown**))
    CARTAVION_FAKE_NOT_USED(put_DBName(BSTR, BSTR, BSTR))
    CARTAVION_FAKE_NOT_USED(put_FilterProperties(BSTR, VARIANT))
    CARTAVION_FAKE_NOT_USED(get_FilterProperties(BSTR, VARIANT*))
};

// Registers the fake model under the model class for the test's life.
class ModelClass {
public:
    ModelClass() {
        auto factory = MakeComObject<ClassFactory>(&CreateComInstance<FakeModel>);
        // The class object table holds its own reference to the factory, so the local pointer may
        // go at the end of the constructor; the registration lasts until the cookie is revoked.
        CoRegisterClassObject(CLSID_MEModel, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &m_cookie);
    }
    ~ModelClass() { CoRevokeClassObject(m_cookie); }
    // A copy would carry the same cookie and revoke the registration a second time, or too early.
    ModelClass(const ModelClass&) = delete;
    ModelClass& operator=(const ModelClass&) = delete;

private:
    DWORD m_cookie = 0;
};

class Presenter : public ::testing::Test {
protected:
    // Locates without a map model. The model joins the presenter's located list, which Locate
    // walks, but not its own list; that takes a later AttachNewestModel.
    HRESULT LocateModel(CMEPresenter* presenter, const char16_t* path) {
        BSTR text = SysAllocString(path);
        const HRESULT hr = presenter->LocateLayerModel(nullptr, text);
        SysFreeString(text);
        return hr;
    }
    // Compares interface pointers, not paths, so two models of the same layer count separately.
    static size_t Count(const std::vector<ILayerModel*>& list, ILayerModel* model) {
        return static_cast<size_t>(std::count(list.begin(), list.end(), model));
    }

    // Declared before the presenter, so the class is registered before the presenter is made and
    // revoked after the fixture has released it.
    ModelClass m_class;
    ComPtr<CMEPresenter> m_presenter = MakeComObject<CMEPresenter>();
};

TEST_F(Presenter, ClassesAndRootFolder) {
    CLSID id{};
    ASSERT_EQ(m_presenter->get_LayerModelCLSID(&id), S_OK);
    EXPECT_EQ(id, CLSID_MEModel);
    ASSERT_EQ(m_presenter->get_LayerViewCLSID(&id), S_OK);
    EXPECT_EQ(id, CLSID_MEView);
    EXPECT_EQ(m_presenter->get_RootDir(nullptr), E_POINTER);
    BSTR root = nullptr;
    ASSERT_EQ(m_presenter->get_RootDir(&root), S_OK);
    // Without a path the call still succeeds and hands out a null BSTR, so callers cannot take
    // S_OK as a promise of text.
    EXPECT_EQ(root, nullptr); // no path yet
    BSTR path = SysAllocString(u"/maps/Europe");
    ASSERT_EQ(m_presenter->put_Path(path), S_OK);
    SysFreeString(path);
    ASSERT_EQ(m_presenter->get_RootDir(&root), S_OK);
    EXPECT_EQ(Show(root), "/maps/Europe");
    SysFreeString(root);
    ComPtr<IMEPresenter> first;
    // The first and the third interface version must both be reachable by their own id, so that a
    // host knowing just the older one keeps working.
    EXPECT_EQ(m_presenter->QueryInterface(IID_IMEPresenter, first.PutVoid()), S_OK);
    ComPtr<IMEPresenter3> third;
    EXPECT_EQ(m_presenter->QueryInterface(IID_IMEPresenter3, third.PutVoid()), S_OK);
}

TEST_F(Presenter, PrepareNewModelByLayerString) {
    // One row per kind of layer string. An empty "opened" expects that the model was switched to
    // its temporary data set and not opened.
    struct Case {
        const char16_t* layerString;
        bool temporary;
        const char* opened;
    };
    const Case cases[] = {
        {u"/maps/MapEdit/A.edt", true, ""},
        {u"__tmp__,,visible", true, ""},
        {u"SQL:host=db dbname=x;LAYERS=roads", false, "host=db dbname=x;LAYERS=roads"},
        // Lower-case "sql:" is a file; a file name cannot add keywords.
        {u"sql:a;Mode=Share.mdb", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"sql:a;Mode=Share.mdb\""},
        {u"/maps/MapEdit/B.edt/B.mdb", false,
         "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"/maps/MapEdit/B.edt/B.mdb\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.layerString));
        // A fresh model for each row, because the fake never resets its records and an earlier
        // row's flag or connection would carry over.
        auto model = MakeComObject<FakeModel>();
        ASSERT_EQ(m_presenter->PrepareNewModel(model.Get(), nullptr, ExtBSTR(c.layerString)), S_OK);
        EXPECT_EQ(model->temporary, c.temporary);
        EXPECT_EQ(model->opened, c.opened);
    }
    auto model = MakeComObject<FakeModel>();
    EXPECT_EQ(m_presenter->PrepareNewModel(model.Get(), nullptr, ExtBSTR(u"")), E_INVALIDARG);
}

TEST_F(Presenter, FindsModelsByPathOrName) {
    auto mapPresenter = MakeComObject<FakeMapPresenter>();
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Roads.edt"), S_OK);
    // The fake map presenter has no map models here, so nothing is inserted and the model just
    // enters the own list. With a null out pointer no reference is handed out, so none has to be
    // released.
    m_presenter->AttachNewestModel(mapPresenter.Get(), nullptr, 1);
    ASSERT_EQ(m_presenter->OwnModels().size(), 1u);
    int32_t index = -1;
    // The key differs from the stored path by a space at each end and by case, and must still
    // match.
    EXPECT_TRUE(m_presenter->FindModel(ExtBSTR(u" /MAPS/mapedit/roads.EDT "), index, false, false));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(m_presenter->FindModel(ExtBSTR(u"/maps/MapEdit/Rivers.edt"), index, false, false));
    // The process-wide search covers live models of other presenters too, so the place it reports
    // is not checked.
    EXPECT_TRUE(m_presenter->FindModel(ExtBSTR(u"/maps/MapEdit/Roads.edt"), index, true, false));
    // Mode 0 with a null map presenter: there are no map models to clean up, yet the model must
    // still leave the own list.
    ASSERT_TRUE(m_presenter->DestroyLayerModel(nullptr, nullptr,
                                               ExtBSTR(u"/maps/MapEdit/Roads.edt"), 0, false));
    EXPECT_TRUE(m_presenter->OwnModels().empty());
}

TEST_F(Presenter, LocateSkipsModelsBoundToAMap) {
    auto map1 = MapModel(u"/maps/Europe");
    auto map2 = MapModel(u"/maps/Asia");
    auto mapPresenter = MakeComObject<FakeMapPresenter>();
    mapPresenter->mapModels = {map1};
    // The module's bindings outlive a presenter: a test that leaves one behind is counted in.
    const size_t bindings = CMEPresenter::MapBindingCountForTesting();
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Free.edt"), S_OK);
    // Located second on purpose: AttachNewestModel takes the newest live model, so swapping these
    // two lines would bind "Free" instead.
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Bound.edt"), S_OK);
    // Differs in case from the map's "/maps/Europe"; mode 2 must still find that map model.
    m_presenter->SetMapPath(ExtBSTR(u"/MAPS/EUROPE"));
    ILayerModel* bound = nullptr;
    // Mode 2 inserts into the map model of the map path and records a binding, which raises the
    // count by one.
    m_presenter->AttachNewestModel(mapPresenter.Get(), &bound, 2);
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(Count(map1->inserted, bound), 1u);
    EXPECT_EQ(CMEPresenter::MapBindingCountForTesting(), bindings + 1);

    // Both models are in the located list, but "Bound" is tied to Europe, so Asia receives one
    // model.
    ASSERT_EQ(m_presenter->Locate(map2.Get()), S_OK);
    ASSERT_EQ(map2->inserted.size(), 1u); // the free model only
    EXPECT_NE(map2->inserted[0], bound);
    // Locate moves the map path to the map it was given. That is why the path is set back to
    // Europe before the close with mode -1 below.
    EXPECT_EQ(Show(m_presenter->MapPath().Get()), "/maps/Asia");
    ASSERT_EQ(m_presenter->Unlocate(map2.Get()), S_OK);
    // Unlocate must skip the bound model just as Locate did: the two records match in content and
    // order.
    EXPECT_EQ(map2->removed, map2->inserted);
    EXPECT_EQ(m_presenter->Locate(nullptr), E_FAIL);

    // Closing from the map of the map path leaves the other map models alone.
    mapPresenter->mapModels = {map1, map2};
    m_presenter->SetMapPath(ExtBSTR(u"/MAPS/EUROPE"));
    // Still holds the free model from the Unlocate above, which would hide whether the next close
    // touches this map.
    map2->removed.clear();
    // Mode -1 works on the map of the map path: Europe loses the model, Asia is left alone
    // although it is in the same map presenter, and the binding goes as well.
    ASSERT_TRUE(m_presenter->DestroyLayerModel(mapPresenter.Get(), nullptr,
                                               ExtBSTR(u"/maps/MapEdit/Bound.edt"), -1, false));
    EXPECT_EQ(Count(map1->removed, bound), 1u);
    EXPECT_TRUE(map2->removed.empty());
    EXPECT_EQ(CMEPresenter::MapBindingCountForTesting(), bindings);
    // AttachNewestModel handed out this reference. It is given back last, so that the pointer
    // compared above stays that of a live model.
    bound->Release();
}

// A layer bound to one map and then closed everywhere (mode 0) leaves its map binding behind;
// the binding must not reach into the closed model, which is gone by the next Locate. The
// binding stays for the rest of the process, so its map and layer are this test's own.
TEST_F(Presenter, ABindingOfAClosedLayerDoesNotReachIntoTheGoneModel) {
    auto closed = MapModel(u"/maps/Closed");
    auto mapPresenter = MakeComObject<FakeMapPresenter>();
    mapPresenter->mapModels = {closed};
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/ClosedBound.edt"), S_OK);
    m_presenter->SetMapPath(ExtBSTR(u"/MAPS/CLOSED"));
    m_presenter->AttachNewestModel(mapPresenter.Get(), nullptr, 2);
    ASSERT_EQ(closed->inserted.size(), 1u);
    // A lower bound, not an exact count, since bindings left by other tests may still be in the
    // module's list.
    ASSERT_GE(CMEPresenter::MapBindingCountForTesting(), 1u);
    // Mode 0 closes the layer but does not drop its binding, which is the state this test needs.
    ASSERT_TRUE(m_presenter->DestroyLayerModel(
        mapPresenter.Get(), nullptr, ExtBSTR(u"/maps/MapEdit/ClosedBound.edt"), 0, false));
    closed->inserted.clear(); // raw pointers of the map model's record; the model is gone
    closed->removed.clear();
    // Gives Locate a live model whose path must be compared with the bindings, so the left-over
    // one is really consulted.
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Free.edt"), S_OK);
    auto asia = MapModel(u"/maps/Asia");
    ASSERT_EQ(m_presenter->Locate(asia.Get()), S_OK);
    EXPECT_EQ(asia->inserted.size(), 1u); // the free layer
}

// Every entry of the located list reaches the map model: a layer located twice is inserted
// twice, and the map model decides what that means.
TEST_F(Presenter, ALayerLocatedTwiceIsInsertedTwice) {
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Twice.edt"), S_OK);
    ASSERT_EQ(LocateModel(m_presenter.Get(), u"/maps/MapEdit/Twice.edt"), S_OK);
    auto map = MapModel(u"/maps/Europe");
    ASSERT_EQ(m_presenter->Locate(map.Get()), S_OK);
    EXPECT_EQ(map->inserted.size(), 2u);
}

TEST_F(Presenter, CloseAnywhereFindsAnotherPresentersModel) {
    auto other = MakeComObject<CMEPresenter>();
    ASSERT_EQ(LocateModel(other.Get(), u"/maps/MapEdit/Theirs.edt"), S_OK);
    // Holds a reference of its own, so the model outlives the close and its pointer can still be
    // compared afterwards.
    const ComPtr<ILayerModel> theirs = CMEPresenter::NewestLiveModel();
    auto map1 = MapModel(u"/maps/Europe");
    auto map2 = MapModel(u"/maps/Asia");
    auto mapPresenter = MakeComObject<FakeMapPresenter>();
    mapPresenter->mapModels = {map1, map2};

    // Mode 0 does not look beyond the presenter's own models, and m_presenter has none, so the key
    // names nothing and the result is false.
    EXPECT_FALSE(m_presenter->DestroyLayerModel(mapPresenter.Get(), nullptr,
                                                ExtBSTR(u"/maps/MapEdit/Theirs.edt"), 0, false));
    ILayerModel* closed = nullptr;
    // Mode -2 searches the live models of the whole module. It finds the other presenter's layer
    // and removes it from both map models, and the closed model comes back with a reference.
    ASSERT_TRUE(m_presenter->DestroyLayerModel(mapPresenter.Get(), &closed,
                                               ExtBSTR(u"/maps/MapEdit/Theirs.edt"), -2, false));
    EXPECT_EQ(closed, theirs.Get());
    EXPECT_EQ(Count(map1->removed, theirs.Get()), 1u);
    EXPECT_EQ(Count(map2->removed, theirs.Get()), 1u);
    EXPECT_TRUE(m_presenter->OwnModels().empty());
    closed->Release();
}

// A presenter folder with its "MapEdit" tree: a file layer "A.EDT", a folder layer "B.edt"
// holding "B.mdb" (found as "B.MDB"), an empty folder layer and the module's settings file.
class Discovery : public Presenter {
protected:
    void SetUp() override {
        const std::filesystem::path mapEdit = std::filesystem::path(m_folder.Path()) / "MapEdit";
        std::filesystem::create_directories(mapEdit / "B.edt");
        std::filesystem::create_directories(mapEdit / "Empty.edt");
        // The content does not matter, as the fake model never reads the file. The temporary
        // streams close at once, so the files exist before a test sets the path.
        std::ofstream(mapEdit / "A.EDT") << "layer";
        std::ofstream(mapEdit / "B.edt" / "B.mdb") << "layer";
        std::ofstream(mapEdit / "MapEdit.ini") << "[Settings]\n";
        m_root = com::ToUtf16(m_folder.Path());
    }
    HRESULT PutPath(const std::u16string& path) {
        BSTR text = SysAllocStringLen(path.data(), static_cast<UINT>(path.size()));
        const HRESULT hr = m_presenter->put_Path(text);
        SysFreeString(text);
        return hr;
    }
    // Calls put_ExtraPath and turns its raw out pointer into a ComPtr for the test. The map
    // presenter comes last because several calls do without one.
    HRESULT Extra(const std::u16string& layerString, LONG mode,
                  ComPtr<ILayerModel>* model = nullptr, IMapPresenter* mapPresenter = nullptr) {
        BSTR text = SysAllocStringLen(layerString.data(), static_cast<UINT>(layerString.size()));
        ILayerModel* out = nullptr;
        const HRESULT hr = m_presenter->put_ExtraPath(mapPresenter, text, mode, &out);
        SysFreeString(text);
        // Assigned even when the call gave no model, so a pointer left from an earlier call cannot
        // pass for a result of this one. The ComPtr takes its own reference, and the one from the
        // call is released below.
        if (model != nullptr) {
            *model = ComPtr<ILayerModel>(out);
        }
        if (out != nullptr) {
            out->Release();
        }
        return hr;
    }
    static std::string PathText(ILayerModel* model) {
        BSTR path = nullptr;
        model->get_Path(&path);
        const std::string out = Show(path);
        SysFreeString(path);
        return out;
    }
    // The paths of the models Locate inserts into a map model, upper-cased, folder cut off.
    std::vector<std::string> LocatedNames() {
        // A new map model for each call, so its record holds what this one Locate inserted. The
        // call also moves the presenter's map path to "/maps/Europe".
        auto mapModel = MapModel(u"/maps/Europe");
        EXPECT_EQ(m_presenter->Locate(mapModel.Get()), S_OK);
        std::vector<std::string> names;
        for (ILayerModel* model : mapModel->inserted) {
            std::string path = PathText(model);
            // Cuts the varying scratch folder off: a path ending in "\MapEdit\A.EDT" becomes
            // "MapEdit\A.EDT". The search minds case, and a path without the folder name is kept
            // whole.
            const size_t cut = path.find("MapEdit");
            names.push_back(cut == std::string::npos ? path : path.substr(cut));
        }
        return names;
    }

    ScratchFolder m_folder{"mepresenter"};
    std::u16string m_root;
};

TEST_F(Discovery, PutPathLocatesTheLayersOfTheMapEditFolder) {
    BSTR empty = SysAllocString(u"");
    // An empty path equals the initial state, so the call counts as no change.
    EXPECT_EQ(m_presenter->put_Path(empty), S_FALSE); // no path held yet
    SysFreeString(empty);
    ASSERT_EQ(PutPath(m_root), S_OK);
    // The trailing slash does not make another path; otherwise the layers would be located again
    // and the count below would be off.
    EXPECT_EQ(PutPath(m_root + u"/"), S_FALSE);
    auto names = LocatedNames();
    // The order in which the folder is read is not fixed, so the names are sorted before they are
    // compared by place.
    std::sort(names.begin(), names.end());
    // Two of the four entries are layers: "Empty.edt" has no database file inside, and
    // "MapEdit.ini" is no server layer's settings file.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "MapEdit\\A.EDT");
    EXPECT_EQ(names[1], "MapEdit\\B.edt\\B.MDB");

    ASSERT_EQ(PutPath(u""), S_OK); // closes them again
    // Locate itself still succeeds with nothing located; it simply inserts no model.
    EXPECT_TRUE(LocatedNames().empty());
}

TEST_F(Discovery, FileLayerStrings) {
    auto mapPresenter = MakeComObject<FakeMapPresenter>();
    auto map = MapModel(u"/maps/Europe");
    mapPresenter->mapModels = {map};
    ComPtr<ILayerModel> model;
    // A ".EDT" folder stands for its ".MDB" file; the map path is kept upper-cased.
    ASSERT_EQ(
        Extra(u"MAPPATH=MixedCase;" + m_root + u"/MapEdit/B.edt", 1, &model, mapPresenter.Get()),
        S_OK);
    ASSERT_TRUE(model);
    EXPECT_NE(PathText(model.Get()).find("B.edt\\B.MDB"), std::string::npos);
    EXPECT_EQ(Show(m_presenter->MapPath().Get()), "MIXEDCASE");
    EXPECT_EQ(map->inserted.size(), 1u);
    // Opening the same layer again succeeds but returns no model, so a caller must not expect one
    // with S_OK. The own list keeps its single entry.
    ASSERT_EQ(Extra(m_root + u"/MapEdit/B.edt", 1, &model), S_OK); // located once
    EXPECT_FALSE(model);
    EXPECT_EQ(m_presenter->OwnModels().size(), 1u);

    // Copied before the close, because the own list no longer has an entry to ask afterwards.
    const std::u16string mdb = com::ToUtf16(PathText(m_presenter->OwnModels()[0].Get()));
    ASSERT_EQ(Extra(mdb, 0, &model, mapPresenter.Get()), S_OK);
    // Closing hands out the closed model too, not just opening.
    EXPECT_TRUE(model);
    EXPECT_EQ(map->removed.size(), 1u);
    EXPECT_TRUE(m_presenter->OwnModels().empty());

    // The path it was opened with, and other spellings of it, close it too.
    for (const std::u16string& spelling :
         {m_root + u"/MapEdit/B.edt", m_root + u"/MAPEDIT/b.EDT/B.mdb"}) {
        SCOPED_TRACE(com::ToUtf8(spelling));
        // Opened anew with the same spelling in each round, so the spelling used for closing is
        // the one thing that varies.
        ASSERT_EQ(Extra(m_root + u"/MapEdit/B.edt", 1, &model, mapPresenter.Get()), S_OK);
        ASSERT_EQ(m_presenter->OwnModels().size(), 1u);
        EXPECT_EQ(Extra(spelling, 0, &model, mapPresenter.Get()), S_OK);
        EXPECT_TRUE(model);
        EXPECT_TRUE(m_presenter->OwnModels().empty());
        // Runs only when the spelling above failed to close the layer. It closes by the stored
        // path, so that one failure does not spoil the next round; the assertion inside leaves the
        // test if even that fails, which prevents an endless loop.
        while (!m_presenter->OwnModels().empty()) {
            const std::u16string stored = com::ToUtf16(PathText(m_presenter->OwnModels()[0].Get()));
            ASSERT_EQ(Extra(stored, 0, &model, mapPresenter.Get()), S_OK);
        }
    }

    // The folder exists but holds no ".MDB" file, and this counts as a missing layer.
    EXPECT_EQ(Extra(m_root + u"/MapEdit/Empty.edt", 1), E_INVALIDARG);
    const auto error = fixtures::TakeThreadError();
    EXPECT_EQ(error.iid, IID_IMEPresenter);
    // A find from the end limited to position 0 tests for a prefix: the fixed text must open the
    // description, and what follows is left open.
    EXPECT_EQ(
        com::ToUtf8(error.description).rfind("MEPresenter::put_ExtraPath - file missing: ", 0), 0u);
}

TEST_F(Discovery, LowerCaseSqlIsAFileAndTemporaryLayersGetTheirName) {
    ComPtr<ILayerModel> model;
    // No such file exists, yet the call succeeds: the string does not end in ".EDT", so the
    // missing-file check does not apply, and the fake accepts any connection.
    ASSERT_EQ(Extra(u"sql:host=db;LAYERS=roads", 1, &model), S_OK);
    ASSERT_TRUE(model);
    // The cast goes down by way of ILayerModel2 and is unchecked. It holds because the fixture's
    // registration makes the presenter's models FakeModel objects.
    auto* fake = static_cast<FakeModel*>(static_cast<ILayerModel2*>(model.Get()));
    EXPECT_EQ(fake->opened,
              "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=\"sql:host=db;LAYERS=roads\"");

    ILayerModel* temporary = nullptr;
    BSTR visible = SysAllocString(u"visible");
    ASSERT_EQ(m_presenter->put_ExtraTemporaryModel(nullptr, nullptr, visible, 1, &temporary), S_OK);
    SysFreeString(visible);
    ASSERT_NE(temporary, nullptr);
    // The null name leaves the field between the two commas empty, and the visible name follows as
    // the third part.
    EXPECT_EQ(PathText(temporary), "__tmp__,,visible");
    EXPECT_TRUE(static_cast<FakeModel*>(static_cast<ILayerModel2*>(temporary))->temporary);
    temporary->Release();
}

} // namespace
