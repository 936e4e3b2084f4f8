// The Locator over written map roots: presenters by keyword, description and category, the
// maps it finds, its settings file and its initialisation.

#include "kernel/map/Locator.h"
#include "common/module/ModuleGlobals.h"
#include "kernel/map/MapModel.h"
#include "kernel/map/MapPresenter.h"
#include "kernel/map/tests/MapTestSupport.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/Registration.h"
#include "platform/com/RegistryText.h"
#include "platform/registry/Registry.h"
#include "testing/ModuleStartup.h"
#include "testing/ScratchFolder.h"
#include "testing/doubles/MapAssemblyFakes.h"
#include "testing/writers/MapRootWriter.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace {

using mapfakes::StubLayerPresenter;
using maptest::MapIni;
using maptest::Text;

// The first three classes are known to the Locator through the registry. The town class is built
// in under the keyword TOWN and registered as well, which lets a test check that it is listed
// once. The polyline class is served but not registered here. They are named objects, not inline
// values, because CreatePresenter takes their addresses.
const CLSID kTestPresenter = MakeGuid("7A1B2C3D-0001-4E5F-8A9B-0C1D2E3F4A01");
const CLSID kSecondPresenter = MakeGuid("7A1B2C3D-0002-4E5F-8A9B-0C1D2E3F4A02");
const CLSID kClassicPresenter = MakeGuid("7A1B2C3D-0003-4E5F-8A9B-0C1D2E3F4A03");
const CLSID kTownPresenter = MakeGuid("5D7FA713-3690-4EA5-B599-1DAD28172506");
const CLSID kPolylinePresenter = MakeGuid("920E3764-C9A2-41BD-AB6D-BE487BDFA4DD");
const CLSID kPolylineModel = MakeGuid("3BBAFDF6-CF79-422D-85A8-B737555A5BF6");

// Each created presenter, by its class, in order of creation.
std::vector<std::pair<CLSID, StubLayerPresenter*>> g_created;

// One creation function per pair of classes: the first goes into g_created, the second decides
// which models the presenter serves. Both are template arguments because the registration takes a
// plain function pointer.
template <const CLSID* Class, const CLSID* Model>
HRESULT CreatePresenter(IUnknown* outer, REFIID riid, void** ppv) noexcept {
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto presenter = MakeComObject<StubLayerPresenter>(*Model, CLSID_NULL);
    // Borrowed pointers without a reference. A refused or removed presenter may be gone while its
    // entry stays, so tests use the pointer only while the presenter is held elsewhere; the class
    // beside it can be read at any time.
    g_created.emplace_back(*Class, presenter.Get());
    // The caller's reference is taken here, before the local one goes at the end of the function.
    return presenter->QueryInterface(riid, ppv);
}

// The model classes differ because a map presenter refuses a second layer presenter for a model
// class it already has. With a shared one, the counts in these tests would be too low.
const CLSID kModelOne = MakeGuid("7A1B2C3D-1001-4E5F-8A9B-0C1D2E3F4A01");
const CLSID kModelTwo = MakeGuid("7A1B2C3D-1002-4E5F-8A9B-0C1D2E3F4A02");
const CLSID kModelThree = MakeGuid("7A1B2C3D-1003-4E5F-8A9B-0C1D2E3F4A03");
const CLSID kModelFour = MakeGuid("7A1B2C3D-1004-4E5F-8A9B-0C1D2E3F4A04");

} // namespace

namespace maptest {

// The process's registry lives in a scratch folder; the test presenters are registered in it
// (description and layer-presenter category) before the first Locator fills its class list,
// and served in process, for the whole test program.
void RegisterTestPresenters() {
    // Both Locator fixtures call this from SetUpTestSuite, and the registry is shared by the
    // program, so later calls must do nothing.
    static bool done = false;
    if (done) {
        return;
    }
    // Set before the work: a failed assertion below leaves the function early, and the next suite
    // then does not repeat it.
    done = true;
    {
        // Static, so the folder stays until the program ends. The environment variable keeps
        // pointing at it after this function has returned.
        static ScratchFolder registry("locator-registry");
        ::setenv("CARTAVION_REGISTRY_DIR", registry.Path().c_str(), 1);
        // A path where no file exists. The registry entries serve to make the classes known;
        // creating them rests on the in-process registrations of ServeTestPresenters.
        static const char modulePath[] = "/nonexistent/libtestpresenters.so";
        // The category is what makes the Locator take these classes into its list beside the
        // built-in ones.
        const CATID categories[] = {maps::CATID_ILayerPresenterCategory};
        const struct {
            const CLSID* clsid;
            const char16_t* description;
        } classes[] = {{&kTestPresenter, u"Test.Layer.Presenter"},
                       {&kSecondPresenter, u"Second Class"},
                       {&kClassicPresenter, u"ClassicLayer"},
                       {&kTownPresenter, u"Town Class"}};
        for (const auto& c : classes) {
            ClassRegistration entry;
            entry.clsid = c.clsid;
            entry.description = c.description;
            entry.threadingModel = u"Apartment";
            entry.categories = categories;
            // On failure this assertion returns from the function, which is possible because the
            // function returns void.
            ASSERT_EQ(RegisterComClass(entry, modulePath), S_OK);
        }
    }
}

// The fixtures keep the returned vector as a member, so the classes are served for the length of a
// test.
std::vector<std::unique_ptr<mapfakes::ClassRegistration>> ServeTestPresenters() {
    std::vector<std::unique_ptr<mapfakes::ClassRegistration>> served;
    // Each registration is held by pointer, so it stays at its address when the vector grows.
    auto add = [&](const CLSID& clsid, CreateInstanceFn create) {
        served.push_back(std::make_unique<mapfakes::ClassRegistration>(clsid, create));
    };
    add(kTestPresenter, &CreatePresenter<&kTestPresenter, &kModelOne>);
    add(kSecondPresenter, &CreatePresenter<&kSecondPresenter, &kModelTwo>);
    add(kClassicPresenter, &CreatePresenter<&kClassicPresenter, &kModelThree>);
    add(kTownPresenter, &CreatePresenter<&kTownPresenter, &kModelFour>);
    // Not among the registered classes: the Locator knows it from its built-in list, and it needs
    // just a creation function here.
    add(kPolylinePresenter, &CreatePresenter<&kPolylinePresenter, &kPolylineModel>);
    // The map model is the real class, not a stub, so names and paths in these tests come from the
    // real code.
    add(CLSID_ExtMapModel, &maps::CExtMapModel::Create);
    return served;
}

} // namespace maptest

namespace {

// A test writes maps and settings, runs the Locator and looks at two places: g_created tells what
// the class registrations were asked to create, while MapNames and PresenterCount tell what the
// map presenter really holds. The two can differ, as when a presenter is created and then refused.
// The host has a folder of its own, apart from the maps, so that settings beside it can be told
// from those in the root.
class LocatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { maptest::RegisterTestPresenters(); }

    void SetUp() override {
        // Entries from an earlier test point to presenters that may no longer exist.
        g_created.clear();
        std::filesystem::create_directories(m_host + "/bin");
        modulestartup::StartFrom(ExtPath((m_host + "/bin/host").c_str()),
                                 ExtPath((m_host + "/bin/libcorvane.so").c_str()));
        // Built after the start-up, so that its default folder is this test's.
        m_locator = MakeComObject<maps::CLocator>();
    }

    // The names of the presenter's map models, in order.
    std::vector<std::string> MapNames() {
        std::vector<std::string> names;
        ComPtr<IEnumUnknown> models;
        m_presenter->EnumMapModels(models.ReleaseAndGetAddressOf());
        IUnknown* object = nullptr;
        ULONG fetched = 0;
        // Next gives S_OK when it delivers the one object asked for and another code at the end,
        // which ends the loop.
        while (models->Next(1, &object, &fetched) == S_OK) {
            ComPtr<IMapModel> model;
            object->QueryInterface(IID_IMapModel, model.PutVoid());
            // QueryInterface has added a reference for the ComPtr, so the one from Next is given
            // back here.
            object->Release();
            BSTR name = nullptr;
            model->get_Name(&name);
            names.push_back(maptest::Take(name));
        }
        // Sorted by name, so the tests compare which maps are there and do not depend on the order
        // in which they were found or inserted.
        std::sort(names.begin(), names.end());
        return names;
    }
    size_t PresenterCount() {
        ComPtr<IEnumUnknown> presenters;
        m_presenter->EnumLayerPresenters(presenters.ReleaseAndGetAddressOf());
        size_t count = 0;
        IUnknown* object = nullptr;
        ULONG fetched = 0;
        while (presenters->Next(1, &object, &fetched) == S_OK) {
            // The object is needed for the count alone, but its reference must still be released,
            // or the presenter would never be freed.
            object->Release();
            ++count;
        }
        return count;
    }

    mapfakes::StandardClasses m_classes;
    std::vector<std::unique_ptr<mapfakes::ClassRegistration>> m_served =
        maptest::ServeTestPresenters();
    ScratchFolder m_folder{"locator"};
    // Uses the folder declared just above; members are built in order of declaration, so the two
    // must not change places.
    std::string m_host = m_folder.Path() + "/host";
    maptest::MapRootWriter m_root{m_folder.Path()};
    ComPtr<maps::CExtMapPresenter> m_presenter = MakeComObject<maps::CExtMapPresenter>();
    ComPtr<maps::CLocator> m_locator;
};

TEST_F(LocatorTest, FindsTheGeoMapsAndTheConfiguredPresentersAndPairsThem) {
    // Two of the five entries are maps. "Beta.geo" lacks its "map.ini", "Gamma.geo" is a file, and
    // "Epsilon.geox" shows that the ending must match in full and not just begin with ".geo".
    m_root.AddMap("Alpha.geo", MapIni{});
    m_root.AddMap("Beta.geo", std::nullopt); // no map.ini
    m_root.AddFile("Gamma.geo");             // a file
    m_root.AddMap("Delta.geo", MapIni{});
    m_root.AddMap("Epsilon.geox", MapIni{});
    // The keywords are written in mixed case on purpose, as the Locator upper-cases them before
    // the lookup. Numbers 1 and 2 name the same class, and number 3 names none and is passed over
    // without failing the load.
    m_root.WriteLocatorConfig({{"LayerPresenter0", "test.layer.presenter"},
                               {"LayerPresenter1", "SECOND"},
                               {"LayerPresenter2", "second"},
                               {"LayerPresenter3", "NOSUCHLAYER"}});
    ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    EXPECT_EQ(MapNames(), std::vector<std::string>({"Alpha", "Delta"}));
    EXPECT_EQ(PresenterCount(), 2u); // the second "second" was refused
    // Three were created for two held: the repeated keyword makes a second object before the
    // presenter refuses it, and the unknown one makes nothing.
    ASSERT_EQ(g_created.size(), 3u);
    // One call each for "Alpha" and "Delta", so the presenter was paired with both maps. It is
    // still held by the map presenter at this point, which keeps the borrowed pointer valid.
    EXPECT_EQ(g_created[0].second->located.size(), 2u);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(g_created[0].second->path.c_str()),
                                      ExtPath(m_folder.Path().c_str())));

    // A second load with fewer keywords leaves exactly its own presenters.
    const std::string other = m_folder.Path() + "/other";
    std::filesystem::create_directories(other);
    const std::string file =
        m_root.WriteLocatorConfig({{"LayerPresenter0", "classiclayer"}}, other);
    ComPtr<IPersistFile> persist;
    ASSERT_EQ(m_locator->QueryInterface(IID_IPersistFile, persist.PutVoid()), S_OK);
    // Loading replaces the presenters and does not add to them: two go, one comes. The checks that
    // follow use the class in g_created and not the earlier pointers.
    EXPECT_EQ(persist->Load(Text(file), 0), S_OK);
    EXPECT_EQ(PresenterCount(), 1u);
    EXPECT_EQ(g_created.back().first, kClassicPresenter);

    EXPECT_EQ(m_locator->Finalize(), S_OK);
    EXPECT_EQ(MapNames(), std::vector<std::string>{});
    EXPECT_EQ(PresenterCount(), 0u);
}

TEST_F(LocatorTest, KeywordsNameBuiltInClassesAndRegisteredDescriptions) {
    struct Case {
        const char16_t* keyword;
        CLSID expected;
    };
    // A registered class is found by its description without regard to the description's case, and
    // the beginning is enough: "SECOND" finds "Second Class". "ICLAYER" ends "ClassicLayer" but
    // does not start it, so it finds nothing. "AREAVIEWER" is a built-in keyword, and a keyword
    // without a class gives CLSID_NULL.
    const Case cases[] = {
        {u"TEST.LAYER.PRESENTER", kTestPresenter},
        {u"SECOND", kSecondPresenter},
        {u"CLASSICLAYER", kClassicPresenter},
        {u"ICLAYER", CLSID_NULL},
        {u"TOWN", kTownPresenter},
        {u"AREAVIEWER", MakeGuid("C444FC2F-6035-4B9F-99FC-836242EA8D6E")},
        {u"town", CLSID_NULL}, // compared as given: the Locator upper-cases the settings
        {u"NOTHING", CLSID_NULL},
    };
    for (const Case& c : cases) {
        // The keyword is added to the message, because a failure inside the loop would otherwise
        // not tell which case it was.
        EXPECT_EQ(maps::PresenterClassFromKeyword(ExtBSTR(c.keyword)), c.expected)
            << maptest::Take(SysAllocString(c.keyword));
    }
    const auto& list = maps::PresenterClassList();
    // The town class reaches the list from two sources and must appear once. So the four
    // registered classes add three: 13 + 3 = 16.
    EXPECT_EQ(std::count(list.begin(), list.end(), kTownPresenter), 1);
    EXPECT_EQ(list.size(), 16u); // thirteen built in, three more from the category
}

TEST_F(LocatorTest, WithoutAFirstKeywordEveryKnownClassIsCreated) {
    m_root.AddMap("Alpha.geo", MapIni{});
    // The numbering starts at 0. With number 1 alone the list counts as empty, so "SECOND" does
    // not narrow the choice.
    m_root.WriteLocatorConfig({{"LayerPresenter1", "SECOND"}});
    ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    // The four test classes and the polyline class are served here; the others are skipped.
    EXPECT_EQ(g_created.size(), 5u);
    EXPECT_EQ(PresenterCount(), 5u);
    m_locator->Finalize();
}

TEST_F(LocatorTest, TheSettingsBesideTheHostWinAndMapKeysNameTheMaps) {
    const std::string maps = m_folder.Path() + "/maps";
    std::filesystem::create_directories(maps);
    maptest::MapRootWriter elsewhere(maps);
    elsewhere.AddMap("North.geo", MapIni{});
    const std::string south = elsewhere.AddMap("South", MapIni{});
    // A map in the root folder that must stay out, because the winning settings name their own
    // places.
    m_root.AddMap("Root.geo", MapIni{});
    m_root.WriteLocatorConfig({{"LayerPresenter0", "SECOND"}});
    // Two settings files with different presenters: the one beside the host names the test
    // presenter, the one in the root the second. The single class in g_created tells which was
    // read.
    m_root.WriteLocatorConfig(
        {{"LayerPresenter0", "TEST.LAYER.PRESENTER"}, {"MapRootPath0", maps}, {"MapPath0", south}},
        m_host + "/bin");
    ASSERT_EQ(m_locator->Initialize(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    // Settings values are upper-cased as a whole, the map folder's name with them.
    EXPECT_EQ(MapNames(), std::vector<std::string>({"North", "SOUTH"}));
    ASSERT_EQ(g_created.size(), 1u);
    EXPECT_EQ(g_created[0].first, kTestPresenter);

    // The same folder written with backslashes and one more at the end. It is recognised as the
    // map already present, so the answer is S_FALSE and no second map goes in.
    std::string slashed = south;
    std::replace(slashed.begin(), slashed.end(), '/', '\\');
    EXPECT_EQ(m_locator->InsertMap(Text(slashed + "\\")), S_FALSE);
    EXPECT_EQ(m_locator->InsertMap(Text(m_folder.Path() + "/nothing")), E_INVALIDARG);
    // The map came in with its path in upper case and is removed by the original spelling, so the
    // lookup must ignore case.
    EXPECT_EQ(m_locator->RemoveMap(Text(south)), S_OK);
    EXPECT_EQ(MapNames(), std::vector<std::string>({"North"}));
    m_locator->Finalize();
}

// A map whose folder is deleted after it was inserted still leaves the presenter: by its path,
// with every map, and at the end (else it would keep the presenter alive through its back
// reference). A path that no map has and no folder is still refused.
TEST_F(LocatorTest, AMapWhoseFolderHasGoneIsStillRemoved) {
    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), nullptr), S_OK);
    const struct {
        const char* name;
        bool all;
    } cases[] = {{"RemoveMap", false}, {"RemoveAllMaps", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name keeps the folders of the two rounds apart, since those of the first round
        // are not all deleted from the disk.
        const std::string gone = m_root.AddMap(std::string(c.name) + ".geo", MapIni{});
        const std::string kept = m_root.AddMap(std::string(c.name) + "Kept.geo", MapIni{});
        ASSERT_EQ(m_locator->InsertMap(Text(gone)), S_OK);
        ASSERT_EQ(m_locator->InsertMap(Text(kept)), S_OK);
        ASSERT_EQ(MapNames().size(), 2u);
        // Deleted after the insertion, so a removal that first required the folder to exist would
        // fail.
        std::filesystem::remove_all(gone);
        EXPECT_EQ(c.all ? m_locator->RemoveAllMaps() : m_locator->RemoveMap(Text(gone)), S_OK);
        // Removing by path leaves the kept map, so 2 becomes 1; removing all maps gives 0.
        EXPECT_EQ(MapNames().size(), c.all ? 0u : 1u);
        // Now there is neither a map with this path nor a folder, which is the case that is
        // refused.
        EXPECT_EQ(m_locator->RemoveMap(Text(gone)), E_INVALIDARG);
        // Takes out the kept map after the first round, so the second starts from none and its
        // count of two holds.
        m_locator->RemoveAllMaps();
    }
    m_locator->FinalizeRemote();
}

TEST_F(LocatorTest, InitialisationStatesAndTheDefaultRoot) {
    // Before initialisation the calls answer differently: inserting a map is pending, finalising
    // aborts, and inserting the default presenters succeeds but creates nothing.
    EXPECT_EQ(m_locator->InsertMap(Text(m_folder.Path())), E_PENDING);
    EXPECT_EQ(m_locator->FinalizeRemote(), E_ABORT);
    EXPECT_EQ(m_locator->InsertDefaultLayerPresenters(), S_OK);
    EXPECT_TRUE(g_created.empty());

    // A COM object that is no map presenter. The cast gets it past the compiler; the Locator may
    // use just its IUnknown methods, and has to find out through QueryInterface that it does not
    // fit.
    auto withoutManager = MakeComObject<StubLayerPresenter>(CLSID_NULL, CLSID_NULL);
    EXPECT_EQ(m_locator->InitializeRemote(
                  reinterpret_cast<IMapPresenter*>(withoutManager->GetUnknown()), nullptr),
              E_INVALIDARG);
    // The failed attempt leaves the Locator uninitialised, so this is still pending and the proper
    // call below can succeed.
    EXPECT_EQ(m_locator->InsertMap(Text(m_folder.Path())), E_PENDING);

    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), nullptr), S_OK);
    // A second initialisation is refused even with the same presenter. FinalizeRemote must come in
    // between, after which the Locator can be used again, as the last calls show.
    EXPECT_EQ(m_locator->InitializeRemote(m_presenter.Get(), nullptr), E_ABORT);
    BSTR root = nullptr;
    EXPECT_EQ(m_locator->get_RootPath(&root), S_OK);
    // No RootDirectory setting: the root folder is the host's folder.
    EXPECT_EQ(ExtPath::EqualsNoCase(ExtPath(root), ExtPath((m_host + "/bin").c_str())), true);
    // The string belongs to the caller and is freed after the comparison that reads it.
    SysFreeString(root);
    EXPECT_EQ(m_locator->InsertServer(nullptr), E_NOTIMPL);
    EXPECT_EQ(m_locator->FinalizeRemote(), S_OK);
    EXPECT_EQ(m_locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    EXPECT_EQ(m_locator->FinalizeRemote(), S_OK);
}

TEST_F(LocatorTest, WithoutAnExistingRootFolderTheKernelModuleFolderServes) {
    const char16_t* const key = u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory";
    ASSERT_TRUE(com::WriteRegistryString(HKEY_LOCAL_MACHINE, key, nullptr, u"/no/such/root"));
    // SetUp has already run a start-up, but before the setting was written. It is run again to
    // read the new value, and a new Locator is built after it in place of the fixture's.
    modulestartup::StartFrom(ExtPath((m_host + "/bin/host").c_str()),
                             ExtPath((m_host + "/bin/libcorvane.so").c_str()));
    ASSERT_TRUE(ExtPath::EqualsNoCase(ModuleGlobals::RootDirectory(), ExtPath(u"/no/such/root")));
    auto locator = MakeComObject<maps::CLocator>();
    // The registry is shared by the whole test program. The start-up has read the setting by now,
    // so it is deleted at once and later tests find none.
    com::DeleteRegistryTree(HKEY_LOCAL_MACHINE, key);
    // Neither this folder nor the configured root exists, so the Locator has to fall back on the
    // folder of the kernel module and still initialise.
    ASSERT_EQ(locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path() + "/missing")),
              S_OK);
    BSTR root = nullptr;
    EXPECT_EQ(locator->get_RootPath(&root), S_OK);
    EXPECT_TRUE(ExtPath::EqualsNoCase(ExtPath(root), ModuleGlobals::ModuleDirectory()));
    SysFreeString(root);
    locator->FinalizeRemote();
}

} // namespace

namespace {

// A refused presenter is left as it was; pairing follows the map model and the presenter
// given, and a map already present is not located again.
TEST_F(LocatorTest, PairingFollowsTheGivenMapAndARefusedPresenterIsLeftAlone) {
    // Both maps go in before the presenters do, and inserting a presenter does not locate layers
    // by itself, so the counts in the cases below start from zero.
    const std::string alpha = m_root.AddMap("Alpha.geo", MapIni{});
    m_root.AddMap("Beta.geo", MapIni{});
    ASSERT_EQ(m_locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    ASSERT_EQ(m_locator->InsertMap(Text(alpha)), S_OK);
    ASSERT_EQ(m_locator->InsertMap(Text(m_folder.Path() + "/Beta.geo")), S_OK);
    auto first = MakeComObject<StubLayerPresenter>(kModelOne, CLSID_NULL);
    auto second = MakeComObject<StubLayerPresenter>(kModelTwo, CLSID_NULL);
    auto twin = MakeComObject<StubLayerPresenter>(kModelOne, CLSID_NULL);
    ASSERT_EQ(m_locator->InsertLayerPresenter(first.Get(), Text(m_folder.Path())), S_OK);
    ASSERT_EQ(m_locator->InsertLayerPresenter(second.Get(), Text(m_folder.Path())), S_OK);
    // The twin serves the same model class as the first presenter. Its count of path calls stays
    // at 0, so it was refused before the Locator gave it the path.
    EXPECT_EQ(m_locator->InsertLayerPresenter(twin.Get(), Text(m_folder.Path())), E_ABORT);
    EXPECT_EQ(twin->pathCalls, 0);

    // The map model is looked up by its name, so the test does not rely on the order in which the
    // presenter lists its maps.
    ComPtr<IMapModel> alphaModel;
    ComPtr<IEnumUnknown> models;
    ASSERT_EQ(m_presenter->EnumMapModels(models.ReleaseAndGetAddressOf()), S_OK);
    IUnknown* object = nullptr;
    ULONG fetched = 0;
    while (models->Next(1, &object, &fetched) == S_OK) {
        ComPtr<IMapModel> model;
        object->QueryInterface(IID_IMapModel, model.PutVoid());
        object->Release();
        BSTR name = nullptr;
        model->get_Name(&name);
        if (maptest::Take(name) == "Alpha") {
            alphaModel = model;
        }
    }
    ASSERT_TRUE(alphaModel);

    // The counts are running totals, and null stands for all maps or all presenters. One map adds
    // 1 to each presenter concerned and both maps add 2: the first goes 1, 1, 3, 5 and the second
    // 1, 2, 2, 4. The cases must therefore stay in this order.
    const struct {
        const char* name;
        IMapModel* map;
        ILayerPresenter* presenter;
        size_t first, second;
    } cases[] = {
        {"one map, every presenter", alphaModel.Get(), nullptr, 1, 1},
        {"one map, one presenter", alphaModel.Get(), second.Get(), 1, 2},
        {"every map, one presenter", nullptr, first.Get(), 3, 2},
        {"every map, every presenter", nullptr, nullptr, 5, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(m_locator->LocateLayerModels(nullptr, c.map, c.presenter), S_OK);
        EXPECT_EQ(first->located.size(), c.first);
        EXPECT_EQ(second->located.size(), c.second);
    }
    EXPECT_EQ(first->located.front().Get(), alphaModel.Get());

    // S_FALSE says that the map is already there. The unchanged total of 5 shows that its layers
    // were not located a second time.
    EXPECT_EQ(m_locator->LocateMapPath(Text(alpha)), S_FALSE);
    EXPECT_EQ(first->located.size(), 5u);
    m_locator->FinalizeRemote();
}

// The Locator made part of an outer object answers and counts for it.
TEST_F(LocatorTest, AnAggregatedLocatorCountsOnItsOuterObject) {
    // The outer object has an interface of its own, which serves to tell whether a question put to
    // the Locator reaches it.
    class Outer final : public ComObject<Outer, ISupportErrorInfo> {
    public:
        HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_FALSE; }
    };
    ComPtr<Outer> outer = MakeComObject<Outer>();
    ComPtr<IUnknown> inner;
    // COM requires that an object made part of another is asked for IUnknown at creation. This
    // inner IUnknown controls the Locator's own lifetime, while its other interfaces pass their
    // calls on to the outer object.
    ASSERT_EQ(maps::CLocator::Create(outer->GetUnknown(), IID_IUnknown, inner.PutVoid()), S_OK);
    ComPtr<ILocatorRemote> locator;
    ASSERT_EQ(inner->QueryInterface(IID_ILocatorRemote, locator.PutVoid()), S_OK);
    ComPtr<ISupportErrorInfo> outerOwn;
    EXPECT_EQ(locator->QueryInterface(IID_ISupportErrorInfo, outerOwn.PutVoid()), S_OK);
    EXPECT_EQ(outerOwn.Get(), static_cast<ISupportErrorInfo*>(outer.Get()));
    // AddRef returns the new count, which serves here as a way to read it. With n references,
    // "before" is n + 1; after the Locator's AddRef the same probe gives n + 2, so the reference
    // was counted on the outer object.
    const ULONG before = outer->AddRef();
    outer->Release();
    locator->AddRef();
    EXPECT_EQ(outer->AddRef(), before + 1);
    outer->Release();
    locator->Release();
    // It works as a Locator of its own, and its release finalises it.
    const std::string alpha = m_root.AddMap("Alpha.geo", MapIni{});
    EXPECT_EQ(locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), S_OK);
    EXPECT_EQ(locator->InitializeRemote(m_presenter.Get(), Text(m_folder.Path())), E_ABORT);
    EXPECT_EQ(locator->InsertMap(Text(alpha)), S_OK);
    EXPECT_EQ(MapNames(), std::vector<std::string>{"Alpha"});
    // The order matters: this interface must be released while the inner object still exists.
    // Dropping the inner reference then ends the Locator, which takes its map out of the presenter
    // without a call to FinalizeRemote.
    locator = nullptr;
    inner = nullptr;
    EXPECT_EQ(MapNames(), std::vector<std::string>{});
}

} // namespace
