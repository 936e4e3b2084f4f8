// Attaching the net state to a drawn map and a SQLite road-editor database from the shipped
// schema, over the routing module's real layer management with stand-ins of its layer control
// and layer access, a map model that answers its path, layer models and presenter, and a
// route lister link that records what the net state asks of the route lister.

#include "interfaces/routing/RouteListerInterfaces.h"
#include "platform/com/ErrorInfo.h"
#include "roadeditor/netstate/tests/NetStateFixture.h"
#include "testing/BuildPaths.h"
#include "testing/PostgresFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using namespace netstatetest; // NOLINT(google-build-using-namespace)

const ::testing::Environment* const kRecordingLog =
    ::testing::AddGlobalTestEnvironment(new fixtures::RecordingLogEnvironment);

using NetStateAttachTest = NetStateFixture;

TEST_F(NetStateAttachTest, TablePathAttachesTheMapTheCoreTheBuilderAndTheRouting) {
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    ASSERT_NE(m_state->MapData(), nullptr);
    EXPECT_NE(Core(m_state.Get()), 0);
    ASSERT_NE(m_state->LayerBuilder(), nullptr);
    // The kernel's manager of the same platform version is borrowed.
    EXPECT_EQ(m_state->DataAccessManager(), m_manager.get());
    EXPECT_FALSE(m_state->OwnsDataAccessManager());
    ASSERT_EQ(m_link.registered.size(), 1U);
    EXPECT_EQ(m_link.registered[0], m_model->streetModel.Get());
    EXPECT_EQ(m_state->LayerManagement(), &m_management);

    // The layer access passes as a pointer-sized integer.
    intptr_t access = 0;
    ASSERT_EQ(m_state->get_LayerAccess(&access), S_OK);
    EXPECT_EQ(LentLayerAccess(access), m_management.m_pLayerAccess.get());
    EXPECT_NE(access, 0);

    // The stored path again changes nothing; other letter case re-attaches.
    const intptr_t core = Core(m_state.Get());
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK);
    EXPECT_EQ(Core(m_state.Get()), core);
    EXPECT_EQ(m_link.registered.size(), 1U);
    std::string upper = m_dbPath;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    Attach(m_state.Get(), upper);
    // Detach then attach: the route lister forgot the street model before it was given again.
    ASSERT_GE(m_link.registered.size(), 2U);
    EXPECT_EQ(m_link.registered[1], nullptr);

    BSTR stored = nullptr;
    ASSERT_EQ(m_state->get_TablePath(&stored), S_OK);
    EXPECT_EQ(platform::base::Utf16ToUtf8(std::u16string(stored, SysStringLen(stored))), upper);
    SysFreeString(stored);
}

TEST_F(NetStateAttachTest, ConnectionTypesAndTheMaskedString) {
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 5;
    EXPECT_EQ(m_state->put_Connection(number), E_INVALIDARG);
    EXPECT_EQ(Description(), "Variant type VT_BSTR or VT_EMPTY or VT_NULL expected");
    EXPECT_NE(Core(m_state.Get()), 0);
    BSTR stored = nullptr;
    ASSERT_EQ(m_state->get_TablePath(&stored), S_OK);
    EXPECT_NE(stored, nullptr);
    SysFreeString(stored);

    VARIANT empty;
    VariantInit(&empty);
    ASSERT_EQ(m_state->put_Connection(empty), S_OK);
    EXPECT_EQ(Core(m_state.Get()), 0);
    EXPECT_EQ(m_state->MapData(), nullptr);
    ASSERT_EQ(m_state->get_TablePath(&stored), S_OK);
    EXPECT_EQ(stored, nullptr);

    // The last connection string stays, its password value masked.
    VARIANT connection;
    ASSERT_EQ(m_state->get_Connection(&connection), S_OK);
    ASSERT_EQ(connection.vt, VT_BSTR);
    const std::string text = platform::base::Utf16ToUtf8(
        std::u16string(connection.bstrVal, SysStringLen(connection.bstrVal)));
    VariantClear(&connection);
    EXPECT_NE(text.find("RoadEditor.mdb"), std::string::npos);
    const std::string password = platform::base::Utf16ToUtf8(ReadJetDatabasePassword());
    ASSERT_FALSE(password.empty());
    EXPECT_EQ(text.find(password), std::string::npos) << text;
    EXPECT_NE(text.find("***"), std::string::npos) << text;
}

// A database the core cannot open: the table path reports the core's description, the
// connection string only "Unknown error".
TEST_F(NetStateAttachTest, AFailedAttachReportsByTheSetterUsed) {
    const std::string missing = m_mapFolder.Path() + "/absent/None.mdb";
    EXPECT_EQ(Attach(m_state.Get(), missing), E_FAIL);
    const std::string byPath = Description();
    EXPECT_NE(byPath, "");
    EXPECT_NE(byPath, "Unknown error");

    VARIANT connection;
    VariantInit(&connection);
    connection.vt = VT_BSTR;
    connection.bstrVal = Bstr("Provider=Microsoft.Jet.OLEDB.4.0;data source=" + missing);
    EXPECT_EQ(m_state->put_Connection(connection), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error");
    VariantClear(&connection);
}

TEST_F(NetStateAttachTest, PathWithASemicolonOpensExactlyThatFile) {
    const std::string odd = m_mapFolder.Path() + "/Road;Editor.mdb";
    fixtures::WriteRoadEditorSqlite(odd, kSqliteScript, false);
    ASSERT_EQ(Attach(m_state.Get(), odd), S_OK) << Description();
    ComPtr<IAttributeSetManager> sets;
    ASSERT_EQ(m_state->get_AttributeSetManager(sets.ReleaseAndGetAddressOf()), S_OK);
    // The file without rows lacks the fixture file's set "Winter".
    ComPtr<IAttributeSet> winter;
    BSTR name = Bstr("Winter");
    EXPECT_NE(sets->GetAttributeSetByName(name, winter.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    EXPECT_EQ(sets->GetAttributeSetByName(name, winter.ReleaseAndGetAddressOf()), S_OK);
    SysFreeString(name);
}

TEST_F(NetStateAttachTest, BeforeAnyAttachOrLayerManagement) {
    ComPtr<CoNetState> fresh = NewNetState();
    EXPECT_EQ(Core(fresh.Get()), 0);
    intptr_t access = 5;
    EXPECT_EQ(fresh->get_LayerAccess(&access), E_UNEXPECTED);
    BSTR folder = Bstr("/tmp");
    EXPECT_EQ(fresh->put_LayerFilePath(folder), E_UNEXPECTED);
    EXPECT_EQ(fresh->LayerManagementLock(), E_UNEXPECTED);
    // Without the core an attribute set cannot be chosen or added; the list stays empty.
    EXPECT_EQ(fresh->put_AttributeSet(1), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error");
    BSTR name = Bstr("X");
    EXPECT_EQ(fresh->AddAdditionalAttributeSet(folder, name, VARIANT_FALSE), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error");
    SysFreeString(name);
    SysFreeString(folder);
    LONG set = 0;
    ASSERT_EQ(fresh->get_AttributeSet(&set), S_OK);
    EXPECT_EQ(set, -1);
    // Without a layer management there is nothing to update.
    EXPECT_EQ(fresh->Update(), S_OK);
    // Without a map model the attach fails with its text.
    EXPECT_EQ(Attach(fresh.Get(), m_dbPath), E_FAIL);
    EXPECT_EQ(Description(), "No map model");
}

TEST_F(NetStateAttachTest, ReattachWithoutARouteListerKeepsTheLayerManagement) {
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    const size_t calls = m_link.registered.size();
    m_model->routeLister.Reset();
    const std::string second = m_mapFolder.Path() + "/Second.mdb";
    fixtures::WriteRoadEditorSqlite(second, kSqliteScript, true);
    ASSERT_EQ(Attach(m_state.Get(), second), S_OK) << Description();
    EXPECT_EQ(m_link.registered.size(), calls);
    EXPECT_EQ(m_state->LayerManagement(), &m_management);
    EXPECT_NE(Core(m_state.Get()), 0);
}

TEST_F(NetStateAttachTest, KernelOfAnotherVersionGivesAnOwnManagerThatIsReused) {
    m_model->presenter->version = u"5.0.85.3";
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    ASSERT_TRUE(m_state->OwnsDataAccessManager());
    CDataAccessManager_Impl* own = m_state->DataAccessManager();
    EXPECT_NE(own, m_manager.get());
    const std::string second = m_mapFolder.Path() + "/Second.mdb";
    fixtures::WriteRoadEditorSqlite(second, kSqliteScript, true);
    ASSERT_EQ(Attach(m_state.Get(), second), S_OK) << Description();
    EXPECT_TRUE(m_state->OwnsDataAccessManager());
    EXPECT_EQ(m_state->DataAccessManager(), own);

    // A manager handed over while attached takes over at the next attach, with a kernel of
    // this version again.
    m_model->presenter->version = u"5.0.85.4";
    ASSERT_EQ(m_state->put_DataAccessManager(reinterpret_cast<intptr_t>(m_manager.get())), S_OK);
    EXPECT_EQ(m_state->DataAccessManager(), own);
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    EXPECT_FALSE(m_state->OwnsDataAccessManager());
    EXPECT_EQ(m_state->DataAccessManager(), m_manager.get());
}

// A failed attach leaves its map data reading through the own manager; a manager handed over
// then takes over at the next attach, and the map data it serves must not outlive the own one.
TEST_F(NetStateAttachTest, AManagerHandedOverAfterAFailedAttachServesTheMapData) {
    m_model->presenter->version = u"5.0.85.3";
    m_link.management = nullptr;
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), E_FAIL);
    EXPECT_EQ(Description(), "Failed to get Layer management");
    ASSERT_TRUE(m_state->OwnsDataAccessManager());
    ASSERT_NE(m_state->MapData(), nullptr);

    m_link.management = &m_management;
    m_model->presenter->version = u"5.0.85.4";
    ASSERT_EQ(m_state->put_DataAccessManager(reinterpret_cast<intptr_t>(m_manager.get())), S_OK);
    const std::string second = m_mapFolder.Path() + "/Second.mdb";
    fixtures::WriteRoadEditorSqlite(second, kSqliteScript, true);
    ASSERT_EQ(Attach(m_state.Get(), second), S_OK) << Description();
    EXPECT_FALSE(m_state->OwnsDataAccessManager());
    EXPECT_EQ(m_state->DataAccessManager(), m_manager.get());
    ASSERT_NE(m_state->MapData(), nullptr);
    EXPECT_EQ(m_state->MapData()->Manager(), m_manager.get());
}

TEST_F(NetStateAttachTest, ReleaseUnregistersBeforeTheCoreGoes) {
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    m_state.Reset();
    ASSERT_EQ(m_link.registered.size(), 2U);
    EXPECT_EQ(m_link.registered.back(), nullptr);
    EXPECT_TRUE(m_link.coreAlive.back());
}

TEST_F(NetStateAttachTest, ManagersAreMadeOnceAndFollowTheAttach) {
    ComPtr<IAttributeSetManager> first;
    ComPtr<IAttributeSetManager> second;
    ASSERT_EQ(m_state->get_AttributeSetManager(first.ReleaseAndGetAddressOf()), S_OK);
    ASSERT_EQ(m_state->get_AttributeSetManager(second.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(first.Get(), second.Get());
    VARIANT all;
    VariantInit(&all);
    EXPECT_EQ(first->GetAllAttributeSets(&all), E_FAIL); // no core before the attach
    EXPECT_EQ(Description(), "Unknown error");
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    EXPECT_EQ(first->GetAllAttributeSets(&all), S_OK);
    VariantClear(&all);
}

TEST_F(NetStateAttachTest, LayerFolderGoesToTheLayerManagement) {
    const std::string folder = m_mapFolder.Path() + "/other";
    BSTR text = Bstr(folder);
    m_state->SetLayerManagement(&m_management);
    ASSERT_EQ(m_state->put_LayerFilePath(text), S_OK);
    SysFreeString(text);
    BSTR read = nullptr;
    ASSERT_EQ(m_state->get_LayerFilePath(&read), S_OK);
    EXPECT_EQ(platform::base::Utf16ToUtf8(std::u16string(read, SysStringLen(read))),
              m_management.m_RELayerPath);
    SysFreeString(read);
}

TEST(NetStateClass, MadeByClassIdWithItsInterfaces) {
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(ModuleGetClassObject(std::span<const ClassEntry>(&NetStateClassEntry(), 1),
                                   CLSID_NetState, IID_IClassFactory, factory.PutVoid()),
              S_OK);
    ComPtr<INetState> state;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_INetState, state.PutVoid()), S_OK);
    ComPtr<IRoadEditor> editor;
    ASSERT_EQ(state->get_RoadEditor(editor.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IRoadEditorConfiguration> configuration;
    ASSERT_EQ(editor->get_Configuration(configuration.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IUnknown> a;
    ComPtr<IUnknown> b;
    state->QueryInterface(IID_IUnknown, a.PutVoid());
    configuration->QueryInterface(IID_IUnknown, b.PutVoid());
    EXPECT_EQ(a.Get(), b.Get());
    for (const IID* iid : {&IID__ICvn5NetState, &IID_IREConfigLayerHandling}) {
        ComPtr<IUnknown> other;
        EXPECT_EQ(state->QueryInterface(*iid, other.PutVoid()), S_OK);
    }
    ComPtr<ISupportErrorInfo> info;
    ASSERT_EQ(state->QueryInterface(IID_ISupportErrorInfo, info.PutVoid()), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_INetState), S_OK);
    EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IRoadEditorConfiguration), S_FALSE);
}

TEST_F(NetStateAttachTest, SelectionOfTheMainAndAdditionalSets) {
    LONG id = 0;
    int32_t strategy = 9;
    ASSERT_EQ(m_state->get_AttributeSet(&id), S_OK);
    EXPECT_EQ(id, -1);
    ASSERT_EQ(m_state->get_AttributeSetCollisionStrategy(&strategy), S_OK);
    EXPECT_EQ(strategy, 0);
    VARIANT list;
    EXPECT_EQ(m_state->GetAddedAttributeSets(&list), S_FALSE);
    EXPECT_EQ(list.vt, VT_EMPTY);

    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();
    EXPECT_EQ(m_state->put_AttributeSet(77), E_INVALIDARG);
    ASSERT_EQ(m_state->put_AttributeSet(1), S_OK); // "Winter"

    const std::string folder = m_mapFolder.Path() + "/sets";
    WriteSetLayer(folder, "x.bin", "X");
    WriteSetLayer(folder, "lower.bin", "x");
    WriteSetLayer(folder, "o.bin", "O'Neil");
    WriteSetLayer(folder, "w.bin", "Winter");
    BSTR path = Bstr(folder);
    const auto add = [&](const char* name, bool first) {
        BSTR text = Bstr(name);
        const HRESULT hr =
            m_state->AddAdditionalAttributeSet(path, text, first ? VARIANT_TRUE : VARIANT_FALSE);
        SysFreeString(text);
        return hr;
    };
    ASSERT_EQ(add("X", false), S_OK);
    EXPECT_EQ(Names(*m_state), (std::vector<std::string>{"Winter", "X"}));
    EXPECT_EQ(add("X", true), E_INVALIDARG);       // already listed
    EXPECT_EQ(add("Winter", false), E_INVALIDARG); // the main set's name
    EXPECT_EQ(add("Missing", false), E_INVALIDARG);
    ASSERT_EQ(add("x", true), S_OK); // names are case-sensitive
    EXPECT_EQ(Names(*m_state), (std::vector<std::string>{"x", "Winter", "X"}));

    // A database set named like an additional set is refused.
    ASSERT_EQ(add("O'Neil", false), S_OK);
    EXPECT_EQ(m_state->put_AttributeSet(2), E_INVALIDARG);
    ASSERT_EQ(m_state->get_AttributeSet(&id), S_OK);
    EXPECT_EQ(id, 1);

    ASSERT_EQ(m_state->GetAddedAttributeSets(&list), S_OK);
    ASSERT_EQ(list.vt, VT_ARRAY | VT_VARIANT);
    LONG lastRow = 0;
    ASSERT_EQ(SafeArrayGetUBound(list.parray, 2, &lastRow), S_OK);
    EXPECT_EQ(lastRow, 2); // three added sets
    VariantClear(&list);

    BSTR winter = Bstr("Winter");
    EXPECT_EQ(m_state->RemoveAdditionalAttributeSet(winter), S_FALSE); // the main set stays
    SysFreeString(winter);
    BSTR x = Bstr("X");
    EXPECT_EQ(m_state->RemoveAdditionalAttributeSet(x), S_OK);
    EXPECT_EQ(m_state->RemoveAdditionalAttributeSet(x), S_FALSE);
    SysFreeString(x);
    EXPECT_EQ(Names(*m_state), (std::vector<std::string>{"x", "Winter", "O'Neil"}));

    ASSERT_EQ(m_state->put_AttributeSetCollisionStrategy(7), S_OK);
    ASSERT_EQ(m_state->get_AttributeSetCollisionStrategy(&strategy), S_OK);
    EXPECT_EQ(strategy, 7);
    SysFreeString(path);
}

LONG Cell(VARIANT& array, LONG field, LONG row) {
    LONG index[2] = {field, row};
    VARIANT value;
    VariantInit(&value);
    EXPECT_EQ(SafeArrayGetElement(array.parray, index, &value), S_OK);
    return value.lVal;
}

TEST_F(NetStateAttachTest, MapUpdateChecksOfStoredSegmentsAndFerries) {
    VARIANT invalid;
    EXPECT_EQ(m_state->CheckSegments(1, &invalid), E_FAIL); // before an attach
    EXPECT_EQ(Description(), "Unknown error");
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();

    // Set 0 selects nothing.
    ASSERT_EQ(m_state->CheckSegments(0, &invalid), S_OK);
    EXPECT_EQ(invalid.vt, VT_EMPTY);

    // The fixture's two segments lie in a tile the drawn map lacks: both are invalid.
    ASSERT_EQ(m_state->CheckSegments(1, &invalid), S_OK);
    ASSERT_EQ(invalid.vt, VT_ARRAY | VT_VARIANT);
    LONG lastRow = 0;
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 2, &lastRow), S_OK);
    ASSERT_EQ(lastRow, 1);
    LONG lastField = 0;
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 1, &lastField), S_OK);
    EXPECT_EQ(lastField, 6);
    const LONG hi = Cell(invalid, 0, 0);
    const LONG lo = Cell(invalid, 1, 0);
    const LONG offsets = Cell(invalid, 2, 0);
    VariantClear(&invalid);
    EXPECT_EQ(static_cast<uint32_t>(hi), fixtures::kFixtureTile);

    // Without offsets a segment the map lacks is not found, and nothing changes.
    EXPECT_EQ(m_state->DeleteSegment(1, hi, lo, 0), E_FAIL);
    EXPECT_EQ(Description(), "Failed to find segment");
    EXPECT_EQ(m_state->RelocateSegment(1, hi, lo, offsets, hi, lo), E_FAIL);
    EXPECT_EQ(Description(), "Failed to find segment");

    // The row's first three values delete it.
    ASSERT_EQ(m_state->DeleteSegment(1, hi, lo, offsets), S_OK) << Description();
    ASSERT_EQ(m_state->CheckSegments(1, &invalid), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(invalid.parray, 2, &lastRow), S_OK);
    EXPECT_EQ(lastRow, 0);
    VariantClear(&invalid);

    // An unstored ferry is refused by the core, not by the map lookup; country codes above
    // 65535 are used as their low 16 bits.
    // The core's own codes have no system text: the code in hexadecimal (-5117, no such
    // element), whatever error info an earlier call left on the thread.
    ReportErrorInfo(E_FAIL, IID_INetState, u"x", u"stale");
    EXPECT_EQ(m_state->DeleteFerry(1, 5, 6, 7, 276 + 65536, 276), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error 0xFFFFEC03");
    EXPECT_EQ(m_state->RelocateFerry(1, 5, 6, 7, 276, 276, 5, 6, 8, 276, 276), E_FAIL);
    EXPECT_EQ(Description(), "Unknown error 0xFFFFEC03");
}

// A route lister as the routing module offers it to the net state: IRouteLister takes the
// street model, _IKXObjects lends the layer management and takes a view to redraw.
class FakeRouteLister final : public ComObject<FakeRouteLister, IRouteLister, _IKXObjects> {
public:
    HRESULT CreateNewRoute(IRoute**) override { return E_NOTIMPL; }
    HRESULT CalcRouteSimple(IRoute*) override { return E_NOTIMPL; }
    HRESULT CalcRouteExtended(IRoute*, BOOL) override { return E_NOTIMPL; }
    HRESULT CalcNextAltRoute(IRoute*, BOOL) override { return E_NOTIMPL; }
    HRESULT CancelRouteCalculation(IRoute*) override { return E_NOTIMPL; }
    HRESULT ResetRoute(IRoute*, BOOL, INT) override { return E_NOTIMPL; }
    HRESULT DestroyRoute(IRoute*, BOOL, INT) override { return E_NOTIMPL; }
    HRESULT put_RouteStations(IRoute*, VARIANT) override { return E_NOTIMPL; }
    HRESULT CalcTimeFactor(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT OptimizeStationSequence(IRoute*, VARIANT) override { return E_NOTIMPL; }
    HRESULT GetInitializedEntry(VARIANT*) override { return E_NOTIMPL; }
    HRESULT get_ModulePath(BSTR*) override { return E_NOTIMPL; }
    HRESULT ReleaseDependencies() override { return E_NOTIMPL; }
    HRESULT GetRoute(IRoute*, LONG, LONG, VARIANT_BOOL, VARIANT*) override { return E_NOTIMPL; }
    HRESULT GetEntry(IRoute*, LONG, LONG*, LONG*, BSTR*, LONG*, LONG, VARIANT*) override {
        return E_NOTIMPL;
    }
    HRESULT put_RoadEditorInterface(IUnknown* roadEditor, INT mode) override {
        registered.push_back(roadEditor);
        modes.push_back(mode);
        return E_FAIL; // not looked at
    }
    HRESULT put_StretchFactorForRoadeditorRect(DOUBLE, DOUBLE, DOUBLE) override {
        return E_NOTIMPL;
    }
    HRESULT get_StretchFactorForRoadeditorRect(DOUBLE*, DOUBLE*, DOUBLE*) override {
        return E_NOTIMPL;
    }
    HRESULT CheckIfNetIsWritable(BOOL*) override { return E_NOTIMPL; }
    HRESULT GetPolygon(IRoute*, INT, VARIANT*) override { return E_NOTIMPL; }
    HRESULT AddEntry(IRoute*, INT, INT, BSTR, VARIANT) override { return E_NOTIMPL; }
    HRESULT EditEntry(IRoute*, INT, BSTR, VARIANT, BOOL) override { return E_NOTIMPL; }
    HRESULT DeleteEntry(IRoute*, INT, BSTR, BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT DeleteEntries(IRoute*, INT, BSTR, BSTR, BOOL) override { return E_NOTIMPL; }
    HRESULT RegisterForRefresh(IUnknown* mapView) override {
        views.push_back(mapView);
        return S_OK;
    }
    HRESULT get_LayerManagement(intptr_t* address) override {
        *address = reinterpret_cast<intptr_t>(management);
        return management != nullptr ? S_OK : E_FAIL;
    }

    rtg::CLayerManagement* management = nullptr;
    std::vector<IUnknown*> registered;
    std::vector<INT> modes;
    std::vector<IUnknown*> views;
};

// A net state made by class id knows no link of the test's: it reaches the map's route lister
// through the routing module's interfaces.
TEST_F(NetStateAttachTest, TheRouteListerIsReachedThroughItsInterfaces) {
    ComPtr<FakeRouteLister> lister = MakeComObject<FakeRouteLister>();
    lister->management = &m_management;
    m_model->routeLister = lister->GetUnknown();
    ComPtr<CoNetState> state = NewNetState();
    ASSERT_EQ(state->put_DataAccessManager(0), S_OK);
    ASSERT_EQ(state->put_MapModel(m_model->GetUnknown()), S_OK);
    ASSERT_EQ(Attach(state.Get(), m_dbPath), S_OK) << Description();
    EXPECT_EQ(state->LayerManagement(), &m_management);
    ASSERT_EQ(lister->registered.size(), 1U);
    EXPECT_EQ(lister->registered[0], m_model->streetModel.Get());
    EXPECT_EQ(lister->modes[0], 0);

    intptr_t address = 0;
    ASSERT_EQ(state->get_LayerAccess(&address), S_OK);
    EXPECT_EQ(LentLayerAccess(address), m_management.m_pLayerAccess.get());
    ComPtr<IUnknown> view = MakeComObject<Placeholder>();
    EXPECT_EQ(state->RegisterForRefresh(view.Get()), S_OK);
    EXPECT_EQ(lister->views, std::vector<IUnknown*>{view.Get()});
    // A route lister that lends no _IKXObjects cannot take the view: no redraw would come.
    m_model->routeLister = ComPtr<IUnknown>(MakeComObject<Placeholder>());
    EXPECT_EQ(state->RegisterForRefresh(view.Get()), E_FAIL);
    m_model->routeLister = lister->GetUnknown();

    // Released: the route lister forgets the street model.
    state.Reset();
    ASSERT_EQ(lister->registered.size(), 2U);
    EXPECT_EQ(lister->registered[1], nullptr);

    // An object that is no route lister, or one without a layer management, fails the attach.
    for (const bool isLister : {false, true}) {
        lister->management = nullptr;
        m_model->routeLister =
            isLister ? lister->GetUnknown() : ComPtr<IUnknown>(MakeComObject<Placeholder>());
        ComPtr<CoNetState> refused = NewNetState();
        ASSERT_EQ(refused->put_DataAccessManager(0), S_OK);
        ASSERT_EQ(refused->put_MapModel(m_model->GetUnknown()), S_OK);
        EXPECT_EQ(Attach(refused.Get(), m_dbPath), E_FAIL) << isLister;
        EXPECT_EQ(Description(), "Failed to get Layer management");
    }
}

using PostgresNetStateTest = NetStateFixture;

TEST_F(PostgresNetStateTest, ASqlServerConnectionOpensTheServerDatabase) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    fixtures::PostgresDatabase db(*server);
    for (const std::string& statement : fixtures::SchemaStatements(fixtures::FromProgramFolder(
             CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.postgresql.sql"))) {
        db.Execute(statement);
    }
    for (const std::string& row : fixtures::RoadEditorFixtureRows()) {
        db.Execute(row);
    }
    ASSERT_EQ(Attach(m_state.Get(), m_dbPath), S_OK) << Description();

    const std::u16string text = db.ConnectionString();
    VARIANT connection;
    VariantInit(&connection);
    connection.vt = VT_BSTR;
    connection.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    ASSERT_EQ(m_state->put_Connection(connection), S_OK) << Description();
    VariantClear(&connection);
    EXPECT_NE(Core(m_state.Get()), 0);
    EXPECT_NE(m_state->LayerBuilder(), nullptr);
    BSTR stored = nullptr;
    ASSERT_EQ(m_state->get_TablePath(&stored), S_OK);
    EXPECT_EQ(stored, nullptr);

    // The server's rows are read: the fixture's set "Winter" becomes the main set.
    ASSERT_EQ(m_state->put_AttributeSet(1), S_OK) << Description();
    EXPECT_EQ(Names(*m_state), (std::vector<std::string>{"Winter"}));
    ASSERT_EQ(m_state->get_Connection(&connection), S_OK);
    const std::string read = platform::base::Utf16ToUtf8(
        std::u16string(connection.bstrVal, SysStringLen(connection.bstrVal)));
    VariantClear(&connection);
    EXPECT_NE(read.find(db.Name()), std::string::npos) << read;
}

} // namespace
