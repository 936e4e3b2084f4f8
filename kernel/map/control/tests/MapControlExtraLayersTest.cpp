// Extra layers of the map control, handed to doubles of the address monitor, map editor and
// CAD viewer presenters: which presenter is asked, with which path or connection text.

#include "testing/MapControlTestSupport.h"
#include "testing/doubles/ExtraLayerFakes.h"

#include <string>

namespace controltest {
namespace {

using fixtures::ExtraLayerCall;

const CLSID kModelAM = MakeGuid("7A1D0E52-9C3B-4E11-8F60-2B5C7D9E0A01");
const CLSID kModelME1 = MakeGuid("7A1D0E52-9C3B-4E11-8F60-2B5C7D9E0A02");
const CLSID kModelME2 = MakeGuid("7A1D0E52-9C3B-4E11-8F60-2B5C7D9E0A03");
const CLSID kModelCAD = MakeGuid("7A1D0E52-9C3B-4E11-8F60-2B5C7D9E0A04");

// A text argument that frees itself; null for an empty one.
class Arg {
public:
    explicit Arg(const char16_t* text) : m_text(*text == 0 ? nullptr : SysAllocString(text)) {}
    ~Arg() { SysFreeString(m_text); }
    Arg(const Arg&) = delete;
    Arg& operator=(const Arg&) = delete;
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

std::string Calls(const fixtures::ExtraLayerLog& log) {
    std::string text;
    for (const ExtraLayerCall& call : log) {
        text += std::string(call.who.begin(), call.who.end()) + "." + call.member + "(" +
                std::string(call.text.begin(), call.text.end()) + "," + std::to_string(call.mode) +
                ") ";
    }
    return text;
}

class MapControlExtraLayersTest : public MapControlTest {
protected:
    // The presenters: an address monitor, two map editors (the first refuses paths) and a CAD
    // viewer, in this order.
    void CreateWithPresenters() {
        Create(false);
        m_am = MakeComObject<fixtures::ExtraAMPresenter>(m_log, u"am", kModelAM);
        m_me1 = MakeComObject<fixtures::ExtraMEPresenter>(m_log, u"me1", kModelME1);
        m_me1->pathAnswer = S_FALSE;
        m_me2 = MakeComObject<fixtures::ExtraMEPresenter>(m_log, u"me2", kModelME2);
        m_cad = MakeComObject<fixtures::ExtraCADPresenter>(m_log, u"cad", kModelCAD);
        ComPtr<IMapPresenter> presenter;
        ASSERT_EQ(m_control->QueryInterface(IID_IMapPresenter, presenter.PutVoid()), S_OK);
        for (ILayerPresenter* layerPresenter :
             {static_cast<ILayerPresenter*>(m_am.Get()), static_cast<ILayerPresenter*>(m_me1.Get()),
              static_cast<ILayerPresenter*>(m_me2.Get()),
              static_cast<ILayerPresenter*>(m_cad.Get())}) {
            ASSERT_EQ(presenter->InsertLayerPresenter(layerPresenter), S_OK);
        }
        ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, m_manager.PutVoid()), S_OK);
    }
    void TearDown() override {
        m_manager = nullptr;
        MapControlTest::TearDown();
    }

    fixtures::ExtraLayerLog m_log;
    fixtures::ExtraAMSchemaClass m_schema{m_log};
    ComPtr<fixtures::ExtraAMPresenter> m_am;
    ComPtr<fixtures::ExtraMEPresenter> m_me1;
    ComPtr<fixtures::ExtraMEPresenter> m_me2;
    ComPtr<fixtures::ExtraCADPresenter> m_cad;
    ComPtr<IExtraLayerManager2> m_manager;
};

TEST_F(MapControlExtraLayersTest, InsertAndRemoveTryThePresentersOfTheKindInOrder) {
    CreateWithPresenters();
    const struct {
        const char* name;
        ELayerKind kind;
        bool insert;
        VARIANT_BOOL done;
        const char* calls;
    } cases[] = {
        {"the first editor refuses, the second takes it", lkMapEditor, true, VARIANT_TRUE,
         "me1.put_ExtraPath(/x,1) me2.put_ExtraPath(/x,1) "},
        {"removal", lkMapEditor, false, VARIANT_TRUE,
         "me1.put_ExtraPath(/x,0) me2.put_ExtraPath(/x,0) "},
        {"address monitor", lkAddressMonitor, true, VARIANT_TRUE, "am.put_ExtraPath(/x,1) "},
        {"cad viewer", lkCADViewer, false, VARIANT_TRUE, "cad.put_ExtraPath(/x,0) "},
        {"another kind asks nobody", static_cast<ELayerKind>(7), true, VARIANT_FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        Arg path(u"/x");
        VARIANT_BOOL done = VARIANT_TRUE;
        EXPECT_EQ(c.insert ? m_manager->InsertLayer(c.kind, path, &done)
                           : m_manager->RemoveLayer(c.kind, path, &done),
                  S_OK);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(Calls(m_log), c.calls);
    }
    // The presenters are handed the control's own map presenter.
    ComPtr<IUnknown> identity;
    m_control->QueryInterface(IID_IUnknown, identity.PutVoid());
    EXPECT_TRUE(maps::SameObject(m_me2->caller.Get(), identity.Get()));

    // Every presenter of the kind refusing: S_OK with FALSE.
    m_me2->pathAnswer = E_FAIL;
    m_log.clear();
    VARIANT_BOOL done = VARIANT_TRUE;
    Arg path(u"/y");
    EXPECT_EQ(m_manager->InsertLayer(lkMapEditor, path, &done), S_OK);
    EXPECT_EQ(done, VARIANT_FALSE);
    EXPECT_EQ(m_log.size(), 2u);
}

TEST_F(MapControlExtraLayersTest, NewLayersGetTheirPathOrConnectionText) {
    CreateWithPresenters();
    const struct {
        const char* name;
        ELayerKind kind;
        EDBType db;
        const char16_t* dbName;
        const char16_t* path;
        const char16_t* source;
        const char16_t* user;
        const char16_t* password;
        HRESULT answer;
        VARIANT_BOOL done;
        const char* calls;
    } cases[] = {
        {"file database: the path unchanged to schema and presenter", lkAddressMonitor, dbJET,
         u"addr", u"/data/addr.mdb", u"", u"", u"", S_OK, VARIANT_TRUE,
         "schema.put_SchemaName(/data/addr.mdb,0) schema.CreateGeoIndex(/data/addr.mdb,0) "
         "am.put_ExtraPath(/data/addr.mdb,1) model.DefineFilter(Standard,1) "},
        {"server without password: no password part", lkMapEditor, dbORA, u"edits", u"", u"orcl",
         u"mapuser", u"", S_OK, VARIANT_TRUE,
         "me1.CreateNewMEModel(Provider=MSDAORA.1;Data Source=orcl;User ID=mapuser;,1) "},
        {"values that would add keywords are quoted", lkMapEditor, dbSQL, u"edits", u"", u" srv1",
         u"a\"b", u"p;Provider=x", S_OK, VARIANT_TRUE,
         "me1.CreateNewMEModel(Provider=SQLOLEDB.1;Data Source=\" srv1\";User ID=\"a\"\"b\";"
         "Password=\"p;Provider=x\";,1) "},
        {"the temporary model", lkMapEditor, dbCACHE, u"scratch", u"", u"", u"", u"", S_OK,
         VARIANT_TRUE, "me1.put_ExtraTemporaryModel(scratch,1) "},
        {"the cad viewer gets its own arguments", lkCADViewer, dbSQL, u"cad", u"", u"", u"", u"",
         S_OK, VARIANT_TRUE, "cad.CreateNewLayer(,1) "},
        {"cache for the address monitor asks nobody", lkAddressMonitor, dbCACHE, u"addr", u"", u"",
         u"", u"", S_FALSE, VARIANT_FALSE, ""},
        {"no database name", lkMapEditor, dbJET, u"", u"/e.mdb", u"", u"", u"", S_FALSE,
         VARIANT_FALSE, ""},
        {"server without data source", lkMapEditor, dbSQL, u"edits", u"", u"", u"mapuser", u"",
         S_FALSE, VARIANT_FALSE, ""},
        {"server without user id", lkAddressMonitor, dbORA, u"addr", u"", u"orcl", u"", u"",
         S_FALSE, VARIANT_FALSE, ""},
        {"a password for a database file is refused", lkMapEditor, dbJET, u"edits", u"/e.mdb", u"",
         u"", u"secret", E_INVALIDARG, VARIANT_FALSE, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        Arg dbName(c.dbName);
        Arg visible(u"Visible");
        Arg path(c.path);
        Arg source(c.source);
        Arg user(c.user);
        Arg password(c.password);
        VARIANT_BOOL done = VARIANT_TRUE;
        EXPECT_EQ(m_manager->CreateNewLayer(c.kind, c.db, dbName, visible, path, source, nullptr,
                                            nullptr, user, password, &done),
                  c.answer);
        EXPECT_EQ(done, c.done);
        EXPECT_EQ(Calls(m_log), c.calls);
    }

    // The first editor does the work whatever comes of it.
    m_me1->createAnswer = E_ACCESSDENIED;
    m_log.clear();
    Arg dbName(u"edits");
    Arg path(u"/e.mdb");
    VARIANT_BOOL done = VARIANT_TRUE;
    EXPECT_EQ(m_manager->CreateNewLayer(lkMapEditor, dbJET, dbName, nullptr, path, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, &done),
              E_ACCESSDENIED);
    EXPECT_EQ(done, VARIANT_FALSE);
    EXPECT_EQ(Calls(m_log), "me1.CreateNewMEModel(/e.mdb,1) ");
}

TEST_F(MapControlExtraLayersTest, WithoutAPresenterOfTheKindNothingIsCreated) {
    Create(false);
    ASSERT_EQ(m_control->QueryInterface(IID_IExtraLayerManager2, m_manager.PutVoid()), S_OK);
    Arg dbName(u"edits");
    Arg path(u"/e.mdb");
    VARIANT_BOOL done = VARIANT_TRUE;
    EXPECT_EQ(m_manager->CreateNewLayer(lkMapEditor, dbJET, dbName, nullptr, path, nullptr, nullptr,
                                        nullptr, nullptr, nullptr, &done),
              S_FALSE);
    EXPECT_EQ(done, VARIANT_FALSE);
    done = VARIANT_TRUE;
    EXPECT_EQ(m_manager->InsertLayer(lkAddressMonitor, path, &done), S_OK);
    EXPECT_EQ(done, VARIANT_FALSE);
    EXPECT_TRUE(m_log.empty());
}

} // namespace
} // namespace controltest
