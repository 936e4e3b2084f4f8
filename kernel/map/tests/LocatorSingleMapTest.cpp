// The Locator in single-map mode: a presenter that is its own map model, as the map control
// is. Inserting a map replaces the current one; the scans stop at the first map; the data
// dictionary switches the map to another "map.ini" or to a table-list file.

#include "common/module/ModuleGlobals.h"
#include "kernel/map/Locator.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/tests/MapTestSupport.h"
#include "testing/ModuleStartup.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/MapRootWriter.h"

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using maptest::MapIni;
using maptest::Take;
using maptest::Text;

// The model class that the area presenter serves. CreateAreaPresenter takes its address as a
// template argument, which requires an object with static storage.
const CLSID kPolylineModel = MakeGuid("3BBAFDF6-CF79-422D-85A8-B737555A5BF6");

// A presenter that answers IMapModel and IMapModelManager through a map model it embeds.
class SingleMapPresenter final : public maps::CMapPresenter,
                                 public IMapModel,
                                 public IMapModelManager {
public:
    // The two map model interfaces are answered here and the rest, IUnknown included, by the
    // presenter, so the object keeps a single COM identity. The casts matter: each interface is a
    // separate base with its own address, and a plain "this" in a void pointer would name the
    // wrong one.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) {
            return E_POINTER;
        }
        if (riid == IID_IMapModel) {
            *ppv = static_cast<IMapModel*>(this);
        } else if (riid == IID_IMapModelManager) {
            *ppv = static_cast<IMapModelManager*>(this);
        } else {
            return CMapPresenter::QueryInterface(riid, ppv);
        }
        AddRef();
        return S_OK;
    }
    // Three bases bring AddRef and Release. Sending them to the presenter's counter gives the
    // object one lifetime, whichever interface a caller holds.
    ULONG AddRef() override { return CMapPresenter::AddRef(); }
    ULONG Release() override { return CMapPresenter::Release(); }

    // From here on the calls go unchanged to the embedded map model, whose results and error codes
    // the caller gets.
    HRESULT get_Path(BSTR* p) override { return m_model->get_Path(p); }
    HRESULT put_Path(BSTR p) override { return m_model->put_Path(p); }
    HRESULT get_VisibleName(BSTR* p) override { return m_model->get_VisibleName(p); }
    HRESULT put_VisibleName(BSTR p) override { return m_model->put_VisibleName(p); }
    HRESULT get_Name(BSTR* p) override { return m_model->get_Name(p); }
    HRESULT get_TotalRect(RECT* p) override { return m_model->get_TotalRect(p); }
    HRESULT get_ID(LONG* p) override { return m_model->get_ID(p); }
    HRESULT get_Version(LONG* a, LONG* b) override { return m_model->get_Version(a, b); }
    HRESULT get_ReleaseDate(LONG* a, LONG* b, LONG* c) override {
        return m_model->get_ReleaseDate(a, b, c);
    }
    HRESULT get_SubMaps(BSTR* p) override { return m_model->get_SubMaps(p); }
    HRESULT InsertLayerModel(ILayerModel* m) override { return m_model->InsertLayerModel(m); }
    HRESULT RemoveLayerModel(ILayerModel* m) override { return m_model->RemoveLayerModel(m); }
    HRESULT EnumLayerModels(GUID c, BSTR n, IEnumUnknown** e) override {
        return m_model->EnumLayerModels(c, n, e);
    }
    HRESULT InsertMapView(IMapView* v) override { return m_model->InsertMapView(v); }
    HRESULT RemoveMapView(IMapView* v) override { return m_model->RemoveMapView(v); }
    HRESULT EnumMapViews(IEnumUnknown** e) override { return m_model->EnumMapViews(e); }
    HRESULT get_MapPresenter(IMapPresenter** p) override { return m_model->get_MapPresenter(p); }
    // The link is this object itself; the presenter's RemoveMapModel clears it again.
    HRESULT put_MapPresenter(IMapPresenter* p) override {
        // Noted before the call is passed on, so it tells what was last asked for, whatever the
        // embedded model returns.
        m_linked = p != nullptr;
        return m_model->put_MapPresenter(p);
    }

    // True while the last presenter handed to put_MapPresenter was not null; the tests read it to
    // see that the map is connected.
    bool m_linked = false;

private:
    // Created with the presenter and released with it. It has a reference count of its own, which
    // outside callers of this object do not touch.
    ComPtr<maps::CMapModel> m_model = MakeComObject<maps::CMapModel>();
};

// The area presenter created last.
mapfakes::StubLayerPresenter* s_area = nullptr;

// A creation function for a presenter of one model class, in the form ClassRegistration takes. The
// model is a template argument because a plain function pointer cannot carry data. CLSID_NULL
// stands in the place of the view class, as these tests show no map views.
template <const CLSID* Model>
HRESULT CreateAreaPresenter(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto presenter = MakeComObject<mapfakes::StubLayerPresenter>(*Model, CLSID_NULL);
    // A borrowed pointer: it holds no reference, so a test takes its own ComPtr before going on.
    s_area = presenter.Get();
    // QueryInterface adds the caller's reference before the local one is dropped on return, which
    // keeps the new object alive.
    return presenter->QueryInterface(riid, ppv);
}

// A test writes map folders and a settings file into its scratch folder, hands the single-map
// presenter to the Locator and reads the current map back through MapPath. Start-up must run
// before the Locator is built. The host lies in "bin", where no settings are written, so those in
// the scratch folder itself apply.
class LocatorSingleMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { maptest::RegisterTestPresenters(); }
    void SetUp() override {
        std::filesystem::create_directories(m_folder.Path() + "/bin");
        modulestartup::StartFrom(ExtPath((m_folder.Path() + "/bin/host").c_str()),
                                 ExtPath((m_folder.Path() + "/bin/libcorvane.so").c_str()));
        m_locator = MakeComObject<maps::CLocator>();
    }
    // The result is ignored, since a test may have stopped before the Locator was initialised; the
    // call then has nothing to undo.
    void TearDown() override { m_locator->FinalizeRemote(); }

    // Asks the presenter, not the Locator, so it shows which map has really arrived. The result is
    // empty when no map is in.
    std::string MapPath() {
        BSTR path = nullptr;
        m_presenter->get_Path(&path);
        return Take(path);
    }

    mapfakes::StandardClasses m_classes;
    std::vector<std::unique_ptr<mapfakes::ClassRegistration>> m_served =
        maptest::ServeTestPresenters();
    // The members below depend on this order: the writer needs the folder's path, and the Locator,
    // declared last, is released before the presenter and the folder.
    ScratchFolder m_folder{"singlemap"};
    maptest::MapRootWriter m_root{m_folder.Path()};
    ComPtr<SingleMapPresenter> m_presenter = MakeComObject<SingleMapPresenter>();
    ComPtr<maps::CLocator> m_locator;
};

TEST_F(LocatorSingleMapTest, TheSettingsLoadGoesOnPastAFolderWithoutMapIni) {
    // Three folders: "A.geo" without a "map.ini", then two real maps. The load must pass over A,
    // take B and stop there; going on to C would replace B, as a later map takes the place of the
    // current one.
    m_root.AddMap("A.geo", std::nullopt);
    const std::string second = m_root.AddMap("B.geo", MapIni{});
    m_root.AddMap("C.geo", MapIni{});
    // A first keyword is given because without one the Locator would create a presenter of every
    // class it knows.
    m_root.WriteLocatorConfig({{"LayerPresenter0", "NONE"}});
    ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(MapPath().c_str()), ExtPath(second.c_str())));
    EXPECT_TRUE(m_presenter->m_linked);

    // The explicit scan stops after the first folder, which is no map.
    ASSERT_EQ(m_locator->RemoveAllMaps(), S_OK);
    EXPECT_EQ(MapPath(), "");
    // The scan reports S_OK even though it brought no map, so the empty path is what proves the
    // early stop.
    EXPECT_EQ(m_locator->LocateMapRootPath(Text(m_folder.Path())), S_OK);
    EXPECT_EQ(MapPath(), "");
}

TEST_F(LocatorSingleMapTest, AMapRootThatGaveTheMapSkipsTheMapPaths) {
    const std::string roots = m_folder.Path() + "/roots";
    std::filesystem::create_directories(roots);
    maptest::MapRootWriter rootWriter(roots);
    const std::string fromRoot = rootWriter.AddMap("North.geo", MapIni{});
    const std::string named = m_root.AddMap("South", MapIni{});
    // Both keys lead to a real map. Were MapPath0 followed after the root, "South" would replace
    // "North", so finding "North" shows that it was skipped.
    m_root.WriteLocatorConfig(
        {{"LayerPresenter0", "NONE"}, {"MapRootPath0", roots}, {"MapPath0", named}});
    ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    // Compared without case because the Locator upper-cases values from its settings, folder names
    // with them.
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(MapPath().c_str()), ExtPath(fromRoot.c_str())));

    // A map inserted later replaces it.
    EXPECT_EQ(m_locator->InsertMap(Text(named)), S_OK);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(MapPath().c_str()), ExtPath(named.c_str())));
}

TEST_F(LocatorSingleMapTest, TheDataDictionarySwitchesToAMapIniOrATableList) {
    // Registers a second creation function for the polyline class that ServeTestPresenters already
    // serves. The tests need this one to be used, because it is the one that sets s_area.
    mapfakes::ClassRegistration areaClass(MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD"),
                                          &CreateAreaPresenter<&kPolylineModel>);
    const std::string folder = m_root.AddMap("Maps.geo", MapIni{}, "MAP.INI");
    // The folder named here does not exist, so the settings bring no map. The single located map
    // counted below therefore comes from the data dictionary.
    m_root.WriteLocatorConfig(
        {{"LayerPresenter0", "POLYLINE"}, {"MapPath0", m_folder.Path() + "/nothing"}});
    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    // Creates the presenter named by the settings, through the function registered above.
    ASSERT_EQ(m_locator->InsertDefaultLayerPresenters(), S_OK);
    ASSERT_NE(s_area, nullptr);
    ComPtr<mapfakes::StubLayerPresenter> area(s_area);

    // The data dictionary names a file, while the map's path is the folder that holds it.
    EXPECT_EQ(m_locator->put_DataDictionary(Text(folder + "/MAP.INI")), S_OK);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(MapPath().c_str()), ExtPath(folder.c_str())));
    EXPECT_EQ(area->located.size(), 1u);

    // Two tables, of which one has the type "area". The area presenter is handed the location of
    // "Rivers" and is not asked about "Other", which has no type.
    const std::string tables = m_root.AddTableList(
        "tables.ini", std::nullopt,
        {{"Rivers", "rivers.ply", std::string("area")}, {"Other", "other.dat", std::nullopt}});
    EXPECT_EQ(m_locator->put_DataDictionary(Text(tables)), S_OK);
    EXPECT_EQ(area->locatedTexts, std::vector<std::u16string>({u"rivers.ply"}));
    m_presenter->put_GuiLanguageID(0x0409);
    BSTR name = nullptr;
    m_presenter->get_VisibleName(&name);
    EXPECT_EQ(Take(name), "Karte");
    // Setting the list that is already current gives S_FALSE, which tells it from a real switch.
    EXPECT_EQ(m_locator->put_DataDictionary(Text(tables)), S_FALSE);
    // Blanks around the path are no part of it.
    EXPECT_EQ(m_locator->put_DataDictionary(Text("  " + tables + " ")), S_FALSE);
    EXPECT_EQ(m_locator->put_DataDictionary(Text(m_folder.Path() + "/missing.ini")), E_INVALIDARG);
}

// A damaged table list that claims two billion tables: the walk stops at its limit and skips
// the numbers without a table, so the one table is located at once.
TEST_F(LocatorSingleMapTest, AnOversizedTableCountOfATableListIsCut) {
    mapfakes::ClassRegistration areaClass(MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD"),
                                          &CreateAreaPresenter<&kPolylineModel>);
    const std::string folder = m_root.AddMap("Maps.geo", MapIni{}, "MAP.INI");
    m_root.WriteLocatorConfig(
        {{"LayerPresenter0", "POLYLINE"}, {"MapPath0", m_folder.Path() + "/nothing"}});
    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    ASSERT_EQ(m_locator->InsertDefaultLayerPresenters(), S_OK);
    ASSERT_NE(s_area, nullptr);
    ComPtr<mapfakes::StubLayerPresenter> area(s_area);
    EXPECT_EQ(m_locator->put_DataDictionary(Text(folder + "/MAP.INI")), S_OK);
    // Drops what the first map may have left, so the final check sees the table list alone.
    area->locatedTexts.clear();
    // The count is the largest signed 32-bit number, so a walk up to it would take billions of
    // lookups. The one table has number 3, which means the walk must also pass over missing
    // numbers. Its name leads to its section: "Rivers" is described under "GeoDb-Rivers".
    const std::string tables =
        m_root.AddFile("tables.ini", "[GeoDb-Tables]\nNumTables=2147483647\nTable3=Rivers\n"
                                     "[GeoDb-Rivers]\nLocation=rivers.ply\nTableType=area\n");
    // The steady clock is not moved by changes to the system time, which could otherwise spoil the
    // measured span.
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(m_locator->put_DataDictionary(Text(tables)), S_OK);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    EXPECT_EQ(area->locatedTexts, std::vector<std::u16string>({u"rivers.ply"}));
}

} // namespace

// Back from a table list to the "map.ini" of the folder the map came from: the tables are
// unpaired and the folder's layers are located again, and the data dictionary says so.
TEST_F(LocatorSingleMapTest, ATableListGivesWayToTheMapIniOfTheSameFolder) {
    mapfakes::ClassRegistration areaClass(MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD"),
                                          &CreateAreaPresenter<&kPolylineModel>);
    const std::string folder = m_root.AddMap("Maps.geo", MapIni{}, "MAP.INI");
    m_root.WriteLocatorConfig(
        {{"LayerPresenter0", "POLYLINE"}, {"MapPath0", m_folder.Path() + "/nothing"}});
    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    ASSERT_EQ(m_locator->InsertDefaultLayerPresenters(), S_OK);
    ASSERT_NE(s_area, nullptr);
    ComPtr<mapfakes::StubLayerPresenter> area(s_area);
    const std::string mapIni = folder + "/MAP.INI";
    ASSERT_EQ(m_locator->put_DataDictionary(Text(mapIni)), S_OK);
    const std::string tables = m_root.AddTableList("tables.ini", std::nullopt,
                                                   {{"Rivers", "rivers.ply", std::string("area")}});
    ASSERT_EQ(m_locator->put_DataDictionary(Text(tables)), S_OK);
    // The switch to the table list may have added to this count, so the check below measures from
    // here and expects exactly one more.
    const size_t locatedBefore = area->located.size();

    EXPECT_EQ(m_locator->put_DataDictionary(Text(mapIni)), S_OK);
    // The table is given back by the same text it was located with, and nothing else is given
    // back.
    EXPECT_EQ(area->unlocatedTexts, std::vector<std::u16string>({u"rivers.ply"}));
    EXPECT_EQ(area->located.size(), locatedBefore + 1);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(MapPath().c_str()), ExtPath(folder.c_str())));
    BSTR dictionary = nullptr;
    // The returned string belongs to the caller; Take turns it into a std::string for the
    // comparison.
    ASSERT_EQ(m_locator->get_DataDictionary(&dictionary), S_OK);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(Take(dictionary).c_str()), ExtPath(mapIni.c_str())));
}
