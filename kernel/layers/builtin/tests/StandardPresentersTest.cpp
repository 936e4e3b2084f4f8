// The standard layer presenters on map folders written by the map fixture builder: the area
// sub-layers found by their fixed names, the town-street link made by whichever is located
// second, the link undone when the street layer cannot be opened, and shared town models.

#include "kernel/layers/builtin/StandardPresenters.h"

#include "kernel/layers/EnumUnknown.h"
#include "kernel/layers/builtin/StreetModel.h"
#include "kernel/layers/builtin/TownModel.h"
#include "kernel/layers/builtin/polyline/PolylineModel.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/EnumUnknown.h"
#include "testing/LayerMapFixture.h"
#include "testing/builders/LayerFolderWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace {

using namespace builtinlayers;

// Only ASCII is changed. Other characters are left as they are, because toupper is undefined for
// values beyond the unsigned char range.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) {
        if (c < 128) {
            c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
        }
    }
    return text;
}

// Each UTF-16 unit is narrowed to one char, which is enough for the ASCII layer names used here. A
// null name becomes an empty string.
std::string NameOf(ILayerModel* model) {
    BSTR name = nullptr;
    model->get_Name(&name);
    const std::u16string text = name != nullptr ? name : u"";
    SysFreeString(name);
    return {text.begin(), text.end()};
}

// A map model over a folder: keeps the inserted layer models in order and finds them by name.
class FolderMapModel final : public ComObject<FolderMapModel, IMapModel> {
public:
    explicit FolderMapModel(std::string folder) : m_folder(std::move(folder)) {}
    HRESULT get_Path(BSTR* out) override {
        *out = SysAllocString(std::u16string(m_folder.begin(), m_folder.end()).c_str());
        return S_OK;
    }
    HRESULT put_Path(BSTR) override { return E_NOTIMPL; }
    HRESULT get_VisibleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_VisibleName(BSTR) override { return E_NOTIMPL; }
    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT get_TotalRect(RECT*) override { return E_NOTIMPL; }
    HRESULT get_ID(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Version(LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_ReleaseDate(LONG*, LONG*, LONG*) override { return E_NOTIMPL; }
    HRESULT get_SubMaps(BSTR*) override { return E_NOTIMPL; }
    HRESULT InsertLayerModel(ILayerModel* model) override {
        // The ComPtr takes a reference, so a model stays alive in the map after the presenter that
        // located it is gone.
        models.emplace_back(model);
        return S_OK;
    }
    HRESULT RemoveLayerModel(ILayerModel* model) override {
        // Compares object pointers, not names, and answers S_OK even if the model is not in the
        // list.
        std::erase_if(models, [&](const ComPtr<ILayerModel>& m) { return m.Get() == model; });
        return S_OK;
    }
    // By name (trimmed, any case); the class is not looked at.
    HRESULT EnumLayerModels(GUID, BSTR name, IEnumUnknown** out) override {
        ComPtr<CEnumUnknown> found = MakeComObject<CEnumUnknown>();
        // A null name is searched as an empty one, so it matches models without a name rather than
        // every model.
        const std::u16string wanted = Upper(name != nullptr ? name : u"");
        for (const ComPtr<ILayerModel>& model : models) {
            BSTR own = nullptr;
            model->get_Name(&own);
            const std::u16string text = Upper(own != nullptr ? own : u"");
            SysFreeString(own);
            if (text == wanted) {
                // Without a match the enumerator stays empty and the call still succeeds, so
                // callers have to look at the contents and not at the result code.
                found->Insert(model.Get());
            }
        }
        // QueryInterface gives the caller a reference of its own, which keeps the enumerator alive
        // when the local pointer goes.
        return found->QueryInterface(IID_IEnumUnknown, reinterpret_cast<void**>(out));
    }

    // Keeps the insertion order, so tests that compare the whole list check the order of locating
    // as well.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ComPtr<ILayerModel>& model : models) {
            names.push_back(NameOf(model.Get()));
        }
        return names;
    }

    // Public so that tests can reach a model by its position, such as models[0] for the first one
    // inserted.
    std::vector<ComPtr<ILayerModel>> models;

private:
    std::string m_folder;
};

// The three model classes, registered for creation by class while it lives.
class ModelClasses {
public:
    ModelClasses() {
        Register(CLSID_PolylineModel, &CreateComInstance<CPolylineModel>);
        Register(CLSID_StreetModel, &CreateComInstance<CStreetModel>);
        Register(CLSID_TownModel, &CreateComInstance<CTownModel>);
    }
    // Revokes the classes again, so that the next test can register its own factories.
    ~ModelClasses() {
        for (DWORD cookie : m_cookies) {
            CoRevokeClassObject(cookie);
        }
    }
    // A copy would hold the same cookies and revoke them a second time.
    ModelClasses(const ModelClasses&) = delete;
    ModelClasses& operator=(const ModelClasses&) = delete;

private:
    // The failed check is noted but does not stop the constructor, so a registration problem shows
    // up here before the presenters' own checks fail.
    void Register(const CLSID& clsid, CreateInstanceFn create) {
        auto factory = MakeComObject<ClassFactory>(create);
        DWORD cookie = 0;
        EXPECT_EQ(CoRegisterClassObject(clsid, factory->GetUnknown(), CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        m_cookies.push_back(cookie);
    }
    std::vector<DWORD> m_cookies;
};

// An empty pointer means the town has no street layer. The getter answers S_OK in that case too,
// so the tests look at the pointer.
ComPtr<ILayerModel> StreetLinkOf(ILayerModel* town) {
    ComPtr<ITownModel> model;
    EXPECT_EQ(town->QueryInterface(IID_ITownModel, model.PutVoid()), S_OK);
    ComPtr<ILayerModel> street;
    EXPECT_EQ(model->get_StreetModel(street.ReleaseAndGetAddressOf()), S_OK);
    return street;
}

class StandardPresenters : public ::testing::Test {
protected:
    // A map folder with the given layer sub-folders, each holding the small layer map.
    std::string MapWith(const std::string& map, std::initializer_list<const char*> layers) {
        return mapfixture::WriteLayerFolders(m_scratch.File(map), layers, layermap::kSketch);
    }

    // Asks for ILayerPresenter whatever the class, so the tests use the three presenters through
    // the same calls.
    template <class Presenter> ComPtr<ILayerPresenter> NewPresenter() {
        ComPtr<ILayerPresenter> presenter;
        EXPECT_EQ(CreateComInstance<Presenter>(nullptr, IID_ILayerPresenter, presenter.PutVoid()),
                  S_OK);
        return presenter;
    }

    // Unlike EnumLayerModels this compares case exactly and returns the first match, or an empty
    // pointer that tests must check before using it.
    static ComPtr<ILayerModel> Named(const FolderMapModel& map, const std::string& name) {
        for (const ComPtr<ILayerModel>& model : map.models) {
            if (NameOf(model.Get()) == name) {
                return model;
            }
        }
        return {};
    }

    // The fixture is built anew for each test, so the model classes are registered before the body
    // runs and the presenters can create models by class id.
    ModelClasses m_classes;
    ScratchFolder m_scratch{"presenters"};
};

TEST_F(StandardPresenters, ClassesOfTheModelsAndViews) {
    struct Row {
        ComPtr<ILayerPresenter> presenter;
        CLSID model;
        CLSID view;
    };
    for (const Row& row :
         {Row{NewPresenter<CPolylinePresenter>(), CLSID_PolylineModel, CLSID_PolylineView},
          Row{NewPresenter<CStreetPresenter>(), CLSID_StreetModel, CLSID_StreetView},
          Row{NewPresenter<CTownPresenter>(), CLSID_TownModel, CLSID_TownView}}) {
        CLSID clsid{};
        EXPECT_EQ(row.presenter->get_LayerModelCLSID(&clsid), S_OK);
        EXPECT_EQ(clsid, row.model);
        EXPECT_EQ(row.presenter->get_LayerViewCLSID(&clsid), S_OK);
        EXPECT_EQ(clsid, row.view);
    }
    // The rows above compare with the same constants the presenters may use, so a changed id would
    // go unnoticed there. This line ties the town model to a literal value.
    EXPECT_EQ(CLSID_TownModel, MakeGuid("316CA8EA-3ECA-4DB8-9967-B615B85E0A15"));
}

TEST_F(StandardPresenters, OnlyTheFixedAreaNamesAreLocatedInTheirOrder) {
    // Written as Water, Border, Lakes but expected as Border, Water: the order comes from the
    // presenter's own names, and Lakes is not among them.
    const std::string folder = MapWith("areas", {"Water.ply", "Border.ply", "Lakes.ply"});
    ComPtr<FolderMapModel> map = MakeComObject<FolderMapModel>(folder);
    ComPtr<ILayerPresenter> presenter = NewPresenter<CPolylinePresenter>();
    EXPECT_EQ(presenter->Locate(map.Get()), S_OK);
    EXPECT_EQ(map->Names(), (std::vector<std::string>{"Border", "Water"}));
    // Each opened on its own folder.
    RECT total{};
    // The rectangle starts out empty, with left equal to right, so the comparison holds only if
    // the model really read a map.
    EXPECT_EQ(map->models[0]->get_TotalRect(&total), S_OK);
    EXPECT_LT(total.left, total.right);
    EXPECT_EQ(presenter->Unlocate(map.Get()), S_OK);
}

TEST_F(StandardPresenters, ATownWithoutAStreetLayerHasNoLink) {
    const std::string folder = MapWith("townonly", {"Town.twn"});
    ComPtr<FolderMapModel> map = MakeComObject<FolderMapModel>(folder);
    // Locating succeeds without a street folder and inserts nothing. Both presenters here are
    // temporaries that go after the call, while the town model stays in the map.
    EXPECT_EQ(NewPresenter<CStreetPresenter>()->Locate(map.Get()), S_OK);
    EXPECT_EQ(NewPresenter<CTownPresenter>()->Locate(map.Get()), S_OK);
    EXPECT_EQ(map->Names(), (std::vector<std::string>{"Town"}));
    EXPECT_FALSE(StreetLinkOf(map->models[0].Get()));
}

// The link needs both models. The first presenter finds no partner in the map, so the second one
// has to set it, and the two passes cover both orders.
TEST_F(StandardPresenters, WhicheverIsLocatedSecondLinksTownAndStreet) {
    for (const bool streetFirst : {true, false}) {
        SCOPED_TRACE(streetFirst ? "street first" : "town first");
        // Each pass writes a folder of its own, so that the second does not meet files or models
        // of the first.
        const std::string folder =
            MapWith(streetFirst ? "streetfirst" : "townfirst", {"Town.twn", "Street.str"});
        ComPtr<FolderMapModel> map = MakeComObject<FolderMapModel>(folder);
        ComPtr<ILayerPresenter> street = NewPresenter<CStreetPresenter>();
        ComPtr<ILayerPresenter> town = NewPresenter<CTownPresenter>();
        if (streetFirst) {
            EXPECT_EQ(street->Locate(map.Get()), S_OK);
            EXPECT_EQ(town->Locate(map.Get()), S_OK);
        } else {
            EXPECT_EQ(town->Locate(map.Get()), S_OK);
            EXPECT_EQ(street->Locate(map.Get()), S_OK);
        }
        const ComPtr<ILayerModel> townModel = Named(*map.Get(), "Town");
        const ComPtr<ILayerModel> streetModel = Named(*map.Get(), "Street");
        // Stops here if a layer is missing, since the next line would otherwise compare two empty
        // pointers and pass.
        ASSERT_TRUE(townModel && streetModel);
        // Compares identity: the town must refer to the very model object the map holds, not to
        // another one opened on the same folder.
        EXPECT_EQ(StreetLinkOf(townModel.Get()).Get(), streetModel.Get());
        town->Unlocate(map.Get());
        street->Unlocate(map.Get());
    }
}

TEST_F(StandardPresenters, AStreetLayerThatCannotBeOpenedLeavesTheTownUnlinked) {
    // Only the town gets a real layer. The street folder is added by hand, so that it is found but
    // its content is no map.
    const std::string folder = MapWith("brokenstreet", {"Town.twn"});
    std::filesystem::create_directories(folder + "/Street.str");
    std::ofstream(folder + "/Street.str/broken.lv1", std::ios::binary) << "not a map file";
    ComPtr<FolderMapModel> map = MakeComObject<FolderMapModel>(folder);
    ComPtr<ILayerPresenter> town = NewPresenter<CTownPresenter>();
    // The town is located first so that the street presenter has a town to link before its own
    // layer fails to open.
    EXPECT_EQ(town->Locate(map.Get()), S_OK);
    EXPECT_EQ(NewPresenter<CStreetPresenter>()->Locate(map.Get()), S_OK);
    // The failed street is not inserted, and Locate still answers S_OK: one broken layer does not
    // fail the map.
    EXPECT_EQ(map->Names(), (std::vector<std::string>{"Town"}));
    EXPECT_FALSE(StreetLinkOf(map->models[0].Get()));
    town->Unlocate(map.Get());
}

// Differs from the test before in that the town already has a street. Undoing the failed link must
// bring back that street; clearing it would break the first map because of an error in the second.
TEST_F(StandardPresenters, AStreetLayerThatCannotBeOpenedGivesASharedTownItsStreetBack) {
    const std::string first = MapWith("linked", {"Town.twn", "Street.str"});
    // No layers are asked for, so this map has neither a town nor a valid street of its own.
    const std::string second = MapWith("broken", {});
    std::filesystem::create_directories(second + "/Street.str");
    std::ofstream(second + "/Street.str/broken.lv1", std::ios::binary) << "not a map file";
    ComPtr<FolderMapModel> mapA = MakeComObject<FolderMapModel>(first);
    ComPtr<FolderMapModel> mapB = MakeComObject<FolderMapModel>(second);
    ComPtr<ILayerPresenter> street = NewPresenter<CStreetPresenter>();
    ComPtr<ILayerPresenter> town = NewPresenter<CTownPresenter>();
    // After these two calls the town is linked to the first map's street, which is the state the
    // failure below must not change.
    EXPECT_EQ(town->Locate(mapA.Get()), S_OK);
    EXPECT_EQ(street->Locate(mapA.Get()), S_OK);
    // The second map shows the first map's town, then its own street layer fails to open.
    const ExtBSTR townPath((first + "/Town.twn").c_str());
    // LocateLayerModel takes the layer folder as a path, so a map can show a layer that lies
    // outside its own folder.
    EXPECT_EQ(town->LocateLayerModel(mapB.Get(), townPath.Get()), S_OK);
    EXPECT_EQ(street->Locate(mapB.Get()), S_OK);
    EXPECT_EQ(mapB->Names(), (std::vector<std::string>{"Town"}));

    const ComPtr<ILayerModel> streetA = Named(*mapA.Get(), "Street");
    ASSERT_TRUE(streetA);
    // The town is looked up in the first map, but it is the object both maps show, so the second
    // map's failed street would be visible here.
    EXPECT_EQ(StreetLinkOf(Named(*mapA.Get(), "Town").Get()).Get(), streetA.Get());
    // Each locate is undone by its counterpart: the layer located by path is taken out by the same
    // path, the others by Unlocate on their map.
    town->UnlocateLayerModel(mapB.Get(), townPath.Get());
    town->Unlocate(mapA.Get());
    street->Unlocate(mapA.Get());
}

// Both maps have a working street here. By order alone the town would be linked to the second
// map's street when it is added there, but an existing link takes precedence.
TEST_F(StandardPresenters, ASharedTownModelKeepsTheFirstMapsStreet) {
    const std::string first = MapWith("first", {"Town.twn", "Street.str"});
    const std::string second = MapWith("second", {"Street.str"});
    ComPtr<FolderMapModel> mapA = MakeComObject<FolderMapModel>(first);
    ComPtr<FolderMapModel> mapB = MakeComObject<FolderMapModel>(second);
    ComPtr<ILayerPresenter> street = NewPresenter<CStreetPresenter>();
    ComPtr<ILayerPresenter> town = NewPresenter<CTownPresenter>();
    EXPECT_EQ(street->Locate(mapA.Get()), S_OK);
    EXPECT_EQ(town->Locate(mapA.Get()), S_OK);
    // The second map names the first map's town folder.
    EXPECT_EQ(street->Locate(mapB.Get()), S_OK);
    const ExtBSTR townPath((first + "/Town.twn").c_str());
    EXPECT_EQ(town->LocateLayerModel(mapB.Get(), townPath.Get()), S_OK);

    const ComPtr<ILayerModel> townA = Named(*mapA.Get(), "Town");
    const ComPtr<ILayerModel> townB = Named(*mapB.Get(), "Town");
    ASSERT_TRUE(townA && townB);
    // One object in two maps, hence one street link for both. This is why the link of the first
    // map has to win.
    EXPECT_EQ(townA.Get(), townB.Get());
    EXPECT_EQ(StreetLinkOf(townA.Get()).Get(), Named(*mapA.Get(), "Street").Get());
    // The second map gives the town back first, while the first map still shows it and its street.
    town->UnlocateLayerModel(mapB.Get(), townPath.Get());
    town->Unlocate(mapA.Get());
    street->Unlocate(mapB.Get());
    street->Unlocate(mapA.Get());
}

} // namespace

#pragma GCC diagnostic pop
