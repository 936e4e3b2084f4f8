/*
 * Drives CAMModel through its COM methods against geo index databases, as SQLite files or, where a
 * test server is configured, on PostgreSQL. The typical test writes a description of columns,
 * references and rows as a database, opens a model on it, makes a call and checks the returned
 * VARIANT. Other checks read the database beside the model with Query, take the thread's error
 * info or look at the events the presenter recorded. The ADO version text and the schema cache
 * outlive a model, so tests that change the text set it back, and a database rewritten under the
 * same path needs the cache cleared first.
 */
#include "addressmonitor/model/AMModel.h"

#include "addressmonitor/geoindex/AmRoutines.h"
#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "addressmonitor/model/AMSchema.h"
#include "addressmonitor/model/tests/AMModelTestSupport.h"
#include "common/variant/VariantArray.h"
#include "interfaces/selection/SelectionInterfaces.h"
#include "platform/com/TextConvert.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/ErrorInfoReader.h"
#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"
#include "testing/SelectionServerInProcess.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/FakeAddressMonitor.h"
#include "testing/doubles/ScaledDistanceTransform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <clocale>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

namespace addressmonitor {
namespace {

using fixtures::FakeAMView;

// The placeholder goes together with the one character in front of it, and the table name comes in
// with a blank on both sides. "FROM %IndexTab% WHERE" loses its blank, gains " T " and keeps the
// blank behind, which gives the two blanks before WHERE.
TEST(AMModelText, PlaceholderTakesTheCharacterInFront) {
    EXPECT_EQ(ReplaceIndexPlaceholder(u"SELECT * FROM %IndexTab% WHERE X > 0", u"T"),
              u"SELECT * FROM T  WHERE X > 0");
    // At the start of the text there is no character in front to take, and only the placeholder is
    // replaced.
    EXPECT_EQ(ReplaceIndexPlaceholder(u"%IndexTab%", u"T"), u" T ");
    // Here the character taken is the opening bracket, so the closing one is left without a
    // partner. HostQueriesReadAndNeverWrite uses the same text as a query that must fail.
    EXPECT_EQ(ReplaceIndexPlaceholder(u"SELECT * FROM(%IndexTab%)", u"T"), u"SELECT * FROM T )");
    EXPECT_EQ(ReplaceIndexPlaceholder(u"SELECT 1", u"T"), u"SELECT 1");
}

// Positions are numbered from 1, and y grows to the north. With a step of 50, ring 1 holds the 8
// positions from (1000, 2050) round to the corner (950, 2050). Position 9 opens ring 2 at (950,
// 2100), one step west of the centre line, so a ring starts right beside its own north-west corner
// and not due north.
TEST(AMModelText, SpiralWalksRingsClockwiseFromNorth) {
    const POINT c{1000, 2000};
    const std::vector<POINT> expected = {{1000, 2050}, {1050, 2050}, {1050, 2000},
                                         {1050, 1950}, {1000, 1950}, {950, 1950},
                                         {950, 2000},  {950, 2050},  {950, 2100}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const POINT p = AutoMoveSpiralPosition(static_cast<int64_t>(i + 1), 50, c);
        EXPECT_EQ(p.x, expected[i].x);
        EXPECT_EQ(p.y, expected[i].y);
    }
    // The last position of ring 2 is its north-west corner.
    const POINT last = AutoMoveSpiralPosition(24, 50, c);
    // Ring 1 has 8 positions and ring 2 has 16, so 24 ends ring 2, two steps of 50 west and north
    // of (1000, 2000).
    EXPECT_EQ(last.x, 900);
    EXPECT_EQ(last.y, 2100);
}

// Creation needs a version above 2.0: 2.1 is enough, 2.0 is refused, and a text that is no number
// is refused like a version that is too old.
TEST(AMModelCreation, AdoVersionDecidesCreation) {
    struct Case {
        const char16_t* version;
        HRESULT expected;
    };
    for (const Case& c : {Case{u"2.1", S_OK}, Case{u"2.0", E_FAIL}, Case{u"unknown", E_FAIL}}) {
        SCOPED_TRACE(com::ToUtf8(c.version));
        SetAdoVersionTextForTesting(c.version);
        (void)fixtures::TakeThreadError();
        ComPtr<IAMModel> model;
        EXPECT_EQ(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, model.PutVoid()), c.expected);
        // Taken straight after the creation, before another COM call could replace the thread's
        // error info.
        const auto error = fixtures::TakeThreadError();
        if (c.expected != S_OK) {
            EXPECT_FALSE(model);
            ASSERT_TRUE(error.present);
            const std::u16string tail = u"ADO not installed or invalid version";
            ASSERT_GE(error.description.size(), tail.size());
            // Only the end of the description is compared, so text in front of the message does
            // not matter to this test.
            EXPECT_EQ(error.description.substr(error.description.size() - tail.size()), tail);
        }
    }
    // Clears the text set in the loop, so that "unknown" does not carry over into later tests and
    // make their models fail.
    SetAdoVersionTextForTesting(std::nullopt);
}

// The version text is read with "." as the decimal separator whatever locale the host runs in.
TEST(AMModelCreation, AdoVersionIsReadTheSameInAGermanHost) {
    // Copied into a string because the next setlocale call may overwrite the buffer the pointer
    // refers to.
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    // A null return means the locale was not changed, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "no German locale installed";
    }
    // A reading bound to the locale would expect a comma, stop at the dot and get 2 from both
    // texts, and 2 is refused. Both creations succeed only if the dot is understood.
    for (const char16_t* version : {u"2.8", u"2.1"}) {
        SCOPED_TRACE(com::ToUtf8(version));
        SetAdoVersionTextForTesting(version);
        ComPtr<IAMModel> model;
        EXPECT_EQ(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, model.PutVoid()), S_OK);
        EXPECT_TRUE(model);
    }
    SetAdoVersionTextForTesting(u"2.0");
    ComPtr<IAMModel> old;
    EXPECT_EQ(CreateComInstance<CAMModel>(nullptr, IID_IAMModel, old.PutVoid()), E_FAIL);
    SetAdoVersionTextForTesting(std::nullopt);
    // The numeric locale belongs to the whole process; left on German it would change number
    // parsing in the tests that follow.
    std::setlocale(LC_NUMERIC, before.c_str());
}

// An outer object that holds the model's inner unknown.
class Outer : public ComObject<Outer, IPropertyBag> {
public:
    // Answers the property bag and IUnknown itself and passes the other interfaces on to the inner
    // object, as an aggregating object does. IUnknown must not be passed on: the inner object
    // would hand out its own identity, and the two would no longer look like one object. Before
    // inner is set, the other requests get E_NOINTERFACE.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IPropertyBag || riid == IID_IUnknown) {
            return ComObject::QueryInterface(riid, ppv);
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    HRESULT Read(LPCOLESTR, VARIANT*, IErrorLog*) override { return E_NOTIMPL; }
    HRESULT Write(LPCOLESTR, VARIANT*) override { return E_NOTIMPL; }
    // The model's own unknown, the one that does not delegate to the outer object. Holding it
    // keeps the model alive for as long as it is needed.
    ComPtr<IUnknown> inner;
};

TEST(AMModelCreation, AggregatedModelHandsItsInterfacesThroughTheOuterObject) {
    SetAdoVersionTextForTesting(u"2.8");
    auto outer = MakeComObject<Outer>();
    // With an outer object, COM lets a creator ask for IUnknown only, because the outer object
    // needs the inner's own unknown to control its life. Asking for IAMModel directly is therefore
    // an invalid argument.
    EXPECT_EQ(
        CreateComInstance<CAMModel>(outer->GetUnknown(), IID_IAMModel, outer->inner.PutVoid()),
        E_INVALIDARG);
    ASSERT_EQ(
        CreateComInstance<CAMModel>(outer->GetUnknown(), IID_IUnknown, outer->inner.PutVoid()),
        S_OK);
    ComPtr<IAMModel> model;
    // The request goes to the outer object, which does not know IAMModel and forwards it to inner.
    ASSERT_EQ(outer->QueryInterface(IID_IAMModel, model.PutVoid()), S_OK);
    // Every interface of the inner object answers the outer object's identity.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(model->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
    EXPECT_EQ(identity.Get(), outer->GetUnknown());
    ComPtr<IPropertyBag> bag;
    // The property bag is implemented by the outer object alone, so success here shows that the
    // model's QueryInterface delegates outwards. The pointer comparison below confirms who
    // answered.
    EXPECT_EQ(model->QueryInterface(IID_IPropertyBag, bag.PutVoid()), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(bag.Get()), outer->GetUnknown());
    LONG mode = 0;
    // A plain write and read back shows that an aggregated model still works through a pointer
    // obtained from the outer object.
    EXPECT_EQ(model->put_SpecialMode(7), S_OK);
    EXPECT_EQ(model->get_SpecialMode(&mode), S_OK);
    EXPECT_EQ(mode, 7);
    // Interface pointers of an aggregated object count on the outer object, so they are released
    // first. The inner unknown goes after them, while the outer object still exists.
    model.Reset();
    bag.Reset();
    identity.Reset();
    outer->inner.Reset();
    SetAdoVersionTextForTesting(std::nullopt);
}

// Interfaces that extend one another share one vtable pointer, so asking for the oldest or the
// newest of a chain must give the same address. A host may hold any of the two and compare them.
TEST(AMModelCreation, InterfaceChainsAnswerOnePointer) {
    SetAdoVersionTextForTesting(u"2.8");
    auto model = NewModel();
    // Returns the bare address after its reference has been released. That is enough for
    // comparing, and the address stays valid because model keeps the object alive.
    const auto pointer = [&](REFIID iid) {
        ComPtr<IUnknown> p;
        EXPECT_EQ(model->QueryInterface(iid, p.PutVoid()), S_OK);
        return p.Get();
    };
    EXPECT_EQ(pointer(IID_IAMModel), pointer(IID_IAMModel5));
    EXPECT_EQ(pointer(IID_IAMModel2), pointer(IID_IAMModel3));
    EXPECT_EQ(pointer(IID_ILayerGeoSearch), pointer(IID_ILayerCommando));
    EXPECT_EQ(pointer(IID_ILayerModel), pointer(IID_ILayerModel2));
    EXPECT_NE(pointer(IID_IAMGraphicalFilterManager), nullptr);
    EXPECT_NE(pointer(IID_IConnectionPointContainer), nullptr);
    // Rich error info is announced for IAMModel but not for ILayerModel, for which S_FALSE is the
    // COM way to say no.
    EXPECT_EQ(model->InterfaceSupportsErrorInfo(IID_IAMModel), S_OK);
    EXPECT_EQ(model->InterfaceSupportsErrorInfo(IID_ILayerModel), S_FALSE);
    SetAdoVersionTextForTesting(std::nullopt);
}

// A model that was not opened has no name to give, so get_Name fails with an error text instead of
// returning an empty name. The second half uses the opened model, closes it and checks which calls
// still answer.
TEST_F(SqliteModel, SmallMembersAndSearchesOfOtherKinds) {
    auto fresh = NewModel();
    BSTR name = nullptr;
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(fresh->get_Name(&name), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"internal error"),
              std::u16string::npos);
    // Before Open there is no database to read the visible name from.
    const Bstr path(u"/tmp/Shops.adr/Shops.MDB");
    EXPECT_EQ(fresh->put_Path(path.b), E_FAIL);

    OpenShared();
    ASSERT_EQ(m_model->get_Name(&name), S_OK);
    EXPECT_EQ(Take(name), u"AdrMon Shops");
    EXPECT_EQ(m_model->Close(), S_OK);
    // The cast picks the overload that takes points; a bare nullptr would not say which one is
    // meant.
    EXPECT_EQ(m_model->IntersectionSearch(static_cast<POINT*>(nullptr), 0, nullptr), E_NOTIMPL);
    EXPECT_EQ(m_model->TextSearch(0, nullptr, nullptr), E_NOTIMPL);
    // An array of 3 rows and 2 columns whose cells were not filled. It has the shape of three
    // points but holds no coordinates, and the search refuses it.
    Owned points;
    { VariantArray array(points.v, 3, 0, 2, 0); }
    Owned result;
    EXPECT_EQ(m_model->PolygonSearch(points.v, &result.v), E_INVALIDARG);
    // Queries still run after Close.
    SHORT exists = 0;
    // K1 is one of the ids of the shared geo index, so 1 can only come from a query that really
    // ran.
    Owned id;
    id.v.vt = VT_BSTR;
    id.v.bstrVal = SysAllocString(u"K1");
    EXPECT_EQ(m_model->IDExists(id.v, &exists), S_OK);
    EXPECT_EQ(exists, 1);
}

// The image folder is handed out as a path of this system, whatever separators the layer's
// path came with (a presenter gives ".../Address\\HALTE.adr\\HALTE.MDB"): a host writes
// into the folder it names, never into one named with backslashes.
TEST_F(SqliteModel, TheImageFolderIsAPathOfThisSystem) {
    Write(fixtures::SharedGeoIndex());
    std::u16string windowsStyle = com::ToUtf16(m_path);
    // Searches from the end, so that the layer's own folder is hit even if a folder higher up had
    // the same name.
    const size_t folder = windowsStyle.rfind(u"/Shops.adr/");
    ASSERT_NE(folder, std::u16string::npos);
    // "/Shops.adr/" is 11 characters long. Only the separators around the layer's folder change,
    // which leaves a path that mixes both kinds.
    windowsStyle.replace(folder, 11, u"\\Shops.adr\\");
    m_model = NewModel();
    const Bstr connection(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + windowsStyle);
    ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
    BSTR image = nullptr;
    ASSERT_EQ(m_model->get_ImagePath(&image), S_OK);
    // The expected path has forward slashes throughout and ends with one, so a host can append a
    // file name directly.
    EXPECT_EQ(Take(image), com::ToUtf16(m_folder / "Shops.adr") + u"/");
}

TEST_F(SqliteModel, OpenOfAMissingDatabaseIsAnInvalidArgument) {
    auto model = NewModel();
    const Bstr connection(u"Data Source=" + com::ToUtf16(m_folder / "none/none.MDB"));
    // The folder "none" does not exist, so Open has no file to work with. The connection text also
    // names no provider.
    EXPECT_EQ(model->Open(connection.b, nullptr, nullptr, 12345), E_INVALIDARG);
    // A failed Open still leaves a database object behind, and its kind has already been decided
    // as gpJET. A non-null Database() is therefore no sign of an open connection.
    ASSERT_NE(model->Database(), nullptr);
    EXPECT_EQ(model->Database()->ProviderKind(), gpJET);
}

TEST_F(SqliteModel, PasswordsAreKeptAsACopyForTheNextOpen) {
    OpenShared();
    Owned list;
    {
        // A one-dimensional array with one password in each element.
        auto array = VariantArray::CreateArray(list.v, 2);
        VARIANT value;
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"one");
        array->SetAt(value, 0, -1);
        // The string is freed as soon as it has been set, yet "one" still arrives at the end of
        // the test: the array holds a string of its own.
        VariantClear(&value);
        value.vt = VT_BSTR;
        value.bstrVal = SysAllocString(u"two");
        array->SetAt(value, 1, -1);
        VariantClear(&value);
    }
    ASSERT_EQ(m_model->SetDBPasswords(&list.v), S_OK);
    auto* before = dynamic_cast<GeoIndexDBJet*>(m_model->Database());
    ASSERT_NE(before, nullptr);
    // The connection that is already open does not learn of the new list; it counts from the next
    // Open on.
    EXPECT_TRUE(before->Passwords().empty());
    VariantClear(&list.v); // the caller's array goes; the kept list stays
    const Bstr connection(Connection());
    ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
    // Fetched again instead of using the pointer from above, because the second Open may have put
    // another database object in its place.
    auto* after = dynamic_cast<GeoIndexDBJet*>(m_model->Database());
    ASSERT_NE(after, nullptr);
    // The order of the list is kept, and both passwords survive although the caller's array was
    // cleared before this Open.
    EXPECT_EQ(after->Passwords(), (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(SqliteModel, HostQueriesReadAndNeverWrite) {
    OpenShared();
    const Bstr query(u"SELECT * FROM %IndexTab% WHERE X > 0");
    ComPtr<IUnknown> rows;
    ASSERT_EQ(m_model->GetRecordSetByQuery(query.b, rows.ReleaseAndGetAddressOf()), S_OK);
    m_model.Reset(); // the recordset lives on without the model and its connection
    ComPtr<_Recordset> recordset;
    ASSERT_EQ(rows->QueryInterface(IID__Recordset, recordset.PutVoid()), S_OK);
    // The index has 20 rows, and one of them does not have an x above 0.
    EXPECT_EQ(recordset->GetRecordCount(), 19);

    // The model was released above, so a new one is opened for the queries that must fail.
    OpenModel();
    // A plain delete, a delete hidden behind a harmless select, and a text that becomes broken SQL
    // because the placeholder takes its opening bracket: "SELECT * FROM T )".
    for (const char16_t* text :
         {u"DELETE FROM %IndexTab%", u"SELECT 1 FROM %IndexTab%; DELETE FROM %IndexTab%",
          u"SELECT * FROM(%IndexTab%)"}) {
        SCOPED_TRACE(com::ToUtf8(text));
        // Emptied in each round, so that the count of one below belongs to this query alone.
        m_presenter->events.clear();
        (void)fixtures::TakeThreadError();
        const Bstr bad(text);
        ComPtr<IUnknown> none;
        EXPECT_EQ(m_model->GetRecordSetByQuery(bad.b, none.ReleaseAndGetAddressOf()), E_FAIL);
        EXPECT_FALSE(none);
        EXPECT_TRUE(fixtures::TakeThreadError().present);
        ASSERT_EQ(m_presenter->events.size(), 1U);
        EXPECT_EQ(m_presenter->events[0].kind, u"ADO");
        // The source names the layer as well as the method, which lets a presenter with several
        // layers tell whose query failed.
        EXPECT_EQ(m_presenter->events[0].source, u"AMModel 'AdrMon Shops'::GetRecordSetByQuery");
    }
    // All 20 rows are still there, so the second statement of the two-part text did not run
    // either.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _INDEXDATA")[0][0], "20");
}

// A host's query that would run for ever ends at the layer's time limit with a text that says
// so, and the connection answers the next query.
TEST_F(SqliteModel, AnEndlessHostQueryEndsAtTheLimitAndTheConnectionStaysUsable) {
    OpenShared(u";QUERYTIMEOUT=1");
    // The recursion has no end condition, and count(*) has to read all rows before it gives its
    // first. The query can therefore end only by being interrupted.
    const Bstr endless(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                       u"SELECT count(*) FROM c");
    (void)fixtures::TakeThreadError();
    ComPtr<IUnknown> none;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_model->GetRecordSetByQuery(endless.b, none.ReleaseAndGetAddressOf()), E_FAIL);
    // The limit is one second; the ten seconds leave room for a slow machine while still showing
    // that the query was cut off.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_FALSE(none);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"time limit of 1 seconds"),
              std::u16string::npos);
    // A second query on the same model shows that the interruption did not leave the connection in
    // a failed state.
    const Bstr query(u"SELECT * FROM %IndexTab% WHERE X > 0");
    ComPtr<IUnknown> rows;
    ASSERT_EQ(m_model->GetRecordSetByQuery(query.b, rows.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<_Recordset> recordset;
    ASSERT_EQ(rows->QueryInterface(IID__Recordset, recordset.PutVoid()), S_OK);
    EXPECT_EQ(recordset->GetRecordCount(), 19);
}

// The data source itself could be written to; FORCEREADONLY in the connection text is what makes
// the model refuse.
TEST_F(SqliteModel, ReadOnlyGeoIndexRefusesWritesAndHostQueries) {
    OpenShared(u";FORCEREADONLY=TRUE");
    Owned record;
    // K99 would be a new record, so the insert fails for lack of permission and not because of a
    // duplicate id.
    Pairs(record, {{u"KDNR", u"K99"}, {u"NAME1", u"Neu"}});
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(m_model->InsertGeoRecord(&record.v), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"No permission to insert data!"),
              std::u16string::npos);
    const Bstr bad(u"DELETE FROM %IndexTab%");
    ComPtr<IUnknown> none;
    EXPECT_EQ(m_model->GetRecordSetByQuery(bad.b, none.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _INDEXDATA")[0][0], "20");
}

// The id is passed to the query as a value and not as part of its text. A quote inside it is an
// ordinary character, and an id found in two rows still answers 1, not 2.
TEST_F(SqliteModel, IdExistsBindsTheIdByTheColumnType) {
    auto description = fixtures::SharedGeoIndex();
    description.rows[0].values[0] = "O'Neil";
    description.rows[1].values[0] = "Twice";
    description.rows[2].values[0] = "Twice";
    Write(description);
    OpenModel();
    struct Case {
        const char16_t* id;
        SHORT expected;
    };
    // Pasted into the query text, the last id would give KDNR = 'none' OR '1'='1', which is true
    // for every row. Bound as a value it matches none.
    for (const Case& c : {Case{u"O'Neil", 1}, Case{u"Twice", 1}, Case{u"none' OR '1'='1", 0}}) {
        SCOPED_TRACE(com::ToUtf8(c.id));
        Owned id;
        id.v.vt = VT_BSTR;
        id.v.bstrVal = SysAllocString(c.id);
        // Starts at -1, which is neither answer, so both 0 and 1 must have been written by the
        // call.
        SHORT exists = -1;
        EXPECT_EQ(m_model->IDExists(id.v, &exists), S_OK);
        EXPECT_EQ(exists, c.expected);
    }
}

// Two ids of 32 characters that share their first 30: an id column of 30 refuses both with a
// text that says why, instead of storing one cut id for the two; a wider column keeps them
// apart, and each is found and deleted by its own id.
TEST_F(SqliteModel, AnIdLongerThanItsColumnIsRefusedAndNeverCut) {
    // 30 equal characters and two digits: cut to 30, this id and the next would be one and the
    // same.
    const std::u16string first = std::u16string(30, u'K') + u"01";
    const std::u16string second = std::u16string(30, u'K') + u"02";
    const auto exists = [this](const std::u16string& text) {
        Owned id;
        id.v.vt = VT_BSTR;
        id.v.bstrVal = SysAllocString(text.c_str());
        SHORT found = -1;
        EXPECT_EQ(m_model->IDExists(id.v, &found), S_OK);
        return found;
    };
    for (const int32_t width : {30, 40}) {
        SCOPED_TRACE(width);
        // The model is released before its folder is deleted, so that no open connection holds the
        // file.
        m_model.Reset();
        std::filesystem::remove_all(m_folder / "Shops.adr");
        // Both rounds use the same path with a different column width. A schema remembered from
        // the first round would give the second the width 30.
        GeoIndexDB::ClearSchemaCache();
        auto description = fixtures::SharedGeoIndex();
        description.userColumns[0].size = width;
        Write(description);
        OpenModel();
        // The ids have 32 characters, so the column of 30 is too narrow and the one of 40 wide
        // enough.
        const bool fits = width >= 32;
        for (const auto& id : {first, second}) {
            Owned record;
            Pairs(record, {{u"KDNR", id}, {u"NAME1", u"Lang"}});
            (void)fixtures::TakeThreadError();
            EXPECT_EQ(m_model->InsertGeoRecord(&record.v), fits ? S_OK : E_FAIL);
            const auto error = fixtures::TakeThreadError().description;
            if (!fits) {
                EXPECT_NE(error.find(u"longer than its column KDNR (30 characters)"),
                          std::u16string::npos)
                    << com::ToUtf8(error);
                // An update of an unknown id inserts it: refused the same way.
                EXPECT_EQ(m_model->UpdateGeoRecord(&record.v), E_FAIL);
            }
        }
        // Looks for the common beginning instead of the full ids, which would also find a
        // shortened id that had been stored.
        EXPECT_EQ(Query("SELECT COUNT(*) FROM _INDEXDATA WHERE KDNR LIKE 'KKKK%'")[0][0],
                  fits ? "2" : "0");
        EXPECT_EQ(exists(first), fits ? 1 : 0);
        EXPECT_EQ(exists(second), fits ? 1 : 0);
        Owned id;
        id.v.vt = VT_BSTR;
        id.v.bstrVal = SysAllocString(first.c_str());
        // In the narrow round nothing was stored, and deleting the unknown id still succeeds.
        EXPECT_EQ(m_model->DeleteGeoRecord(id.v), S_OK);
        EXPECT_EQ(exists(first), 0);
        // In the wide round the second id survives the deletion of the first, although they share
        // 30 characters.
        EXPECT_EQ(exists(second), fits ? 1 : 0);
    }
}

TEST_F(SqliteModel, NumericAndDateIdColumns) {
    // Here the id column is numeric, so the id comes as a number: 42 is not in the index, 7 is.
    Write(fixtures::SharedGeoIndex(true));
    OpenModel();
    Owned id;
    id.v.vt = VT_I4;
    id.v.lVal = 42;
    SHORT exists = -1;
    EXPECT_EQ(m_model->IDExists(id.v, &exists), S_OK);
    EXPECT_EQ(exists, 0);
    id.v.lVal = 7;
    EXPECT_EQ(m_model->IDExists(id.v, &exists), S_OK);
    EXPECT_EQ(exists, 1);

    auto description = fixtures::SharedGeoIndex();
    // Turns the id column into a date, a type by which the model does not look up ids.
    description.userColumns[0] = {"KDNR", 7 /* adDate */, 0};
    for (auto& row : description.rows) {
        row.values[0] = "2024-01-01";
    }
    m_model.Reset();
    std::filesystem::remove_all(m_folder / "Shops.adr");
    // The new database takes the place of the numeric one under the same path, so what was
    // remembered about its columns has to go.
    GeoIndexDB::ClearSchemaCache();
    Write(description);
    OpenModel();
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(m_model->IDExists(id.v, &exists), E_FAIL);
    // The variable still held 1 from the lookup before, so the 0 was written even though the call
    // failed.
    EXPECT_EQ(exists, 0);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"ID has unknown data type"),
              std::u16string::npos);
}

TEST_F(SqliteModel, AutoMoveSpreadsRecordsThatShareAPosition) {
    // The record at the origin comes first in the order and keeps its place; the record that
    // is not geocoded does not break the group at (1000, 2000).
    Write(Positions({{0, 0, 1},
                     {1000, 2000, 1},
                     {1000, 2000, 0},
                     {1000, 2000, 1},
                     {1000, 2000, 3},
                     {3000, 3000, 1}}));
    OpenModel();
    // A step of 0 would leave the records of a group on top of each other; it is refused before a
    // row is touched.
    EXPECT_EQ(m_model->AutoMove(0), E_INVALIDARG);
    ASSERT_EQ(m_model->AutoMove(50), S_OK);
    const auto rows = Query("SELECT KDNR, X, Y, GEOFLAGS FROM _INDEXDATA ORDER BY KDNR");
    // R2 is the first geocoded record at (1000, 2000) and stays there. R4 takes spiral position 1
    // at (1000, 2050) and R5 position 2 at (1050, 2050). Moving adds 64 to the flags, so 1 becomes
    // 65 and 3 becomes 67, while the records that stay keep theirs.
    const Rows expected = {{"R1", "0", "0", "1"},        {"R2", "1000", "2000", "1"},
                           {"R3", "1000", "2000", "0"},  {"R4", "1000", "2050", "65"},
                           {"R5", "1050", "2050", "67"}, {"R6", "3000", "3000", "1"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(SqliteModel, AutoMoveStopsAtTheEdgeOfTheCoordinateRange) {
    // A group at the eastern edge: the ring's positions beyond the edge stay on it instead of
    // coming out on the far side of the range.
    constexpr int32_t edge = 2147483600;
    Write(Positions({{edge, 0, 1}, {edge, 0, 1}, {edge, 0, 1}}));
    OpenModel();
    ASSERT_EQ(m_model->AutoMove(100), S_OK);
    const auto rows = Query("SELECT KDNR, X, Y FROM _INDEXDATA ORDER BY KDNR");
    // R3 belongs at 2147483600 + 100 = 2147483700, which is beyond the largest 32-bit value, so
    // its x is held at 2147483647. A sum that wrapped round would have come out negative. Its y is
    // well inside the range and moves normally.
    const Rows expected = {
        {"R1", "2147483600", "0"}, {"R2", "2147483600", "100"}, {"R3", "2147483647", "100"}};
    EXPECT_EQ(rows, expected);
}

TEST_F(SqliteModel, AutoMoveWithoutAnIdReferenceRunsNothing) {
    // The last argument leaves out the reference that says which column holds the id. Without it a
    // moved record could not be addressed for its update.
    Write(Positions({{1000, 2000, 1}, {1000, 2000, 1}}, false));
    OpenModel();
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(m_model->AutoMove(50), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"failed to read reference fields"),
              std::u16string::npos);
    // The failure is told twice in different words: the caller reads the error info, the presenter
    // gets an event.
    ASSERT_EQ(m_presenter->events.size(), 1U);
    EXPECT_EQ(m_presenter->events[0].text, u"Missing or wrong references");
    // Both records still have their old y, so the run stopped before it moved one.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _INDEXDATA WHERE Y = 2000")[0][0], "2");
}

TEST_F(SqliteModel, FilterManagerStoresListsAndRefreshes) {
    OpenShared();
    auto view = MakeComObject<FakeAMView>();
    ASSERT_EQ(m_model->InsertLayerView(view.Get()), S_OK);
    Owned conditions;
    Owned properties;
    const Bstr standard(u"Standard");
    // The empty conditions and properties are filled in by the call: afterwards they hold arrays
    // of 10 x 3 cells and of one column. Defining this filter sends the view no change, unlike the
    // three defined below.
    ASSERT_EQ(m_model->DefineFilter(standard.b, &conditions.v, &properties.v, 2), S_OK);
    EXPECT_TRUE(view->changes.empty());
    {
        VariantArray c(conditions.v);
        EXPECT_EQ(c.Rows(), 10);
        EXPECT_EQ(c.Columns(), 3);
        VariantArray p(properties.v);
        EXPECT_EQ(p.Columns(), 1);
    }
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _FILTERDEFINITIONS")[0][0], "3");
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _FILTERPROPERTIES")[0][0], "1");

    for (const char16_t* name : {u"A", u"B", u"C"}) {
        const Bstr n(name);
        Owned c;
        Owned p;
        ASSERT_EQ(m_model->DefineFilter(n.b, &c.v, &p.v, 1), S_OK);
    }
    // One change for each of A, B and C.
    ASSERT_EQ(view->changes.size(), 3U);
    EXPECT_EQ(view->changes[0].text, u" ");
    const Bstr removed(u"Standard");
    ASSERT_EQ(m_model->RemoveFilter(removed.b), S_OK);
    const Bstr never(u"Never");
    // Removing a filter that does not exist counts as success, so a host need not ask first.
    EXPECT_EQ(m_model->RemoveFilter(never.b), S_OK);
    BSTR names = nullptr;
    ASSERT_EQ(m_model->get_FilterNames(&names), S_OK);
    // The names come in one text with "/" between them, and the removed filter is no longer among
    // them.
    EXPECT_EQ(Take(names), u"A/B/C");
    // The removed filter keeps its property rows.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM _FILTERPROPERTIES WHERE FILTERNAME = 'Standard'")[0][0],
              "1");

    // A 9 x 3 condition array: refused, reported, no refresh.
    Owned wrong;
    { VariantArray array(wrong.v, 9, 0, 3, 0); }
    Owned p;
    m_presenter->events.clear();
    (void)fixtures::TakeThreadError();
    const Bstr d(u"D");
    // The right shape is 10 rows by 3 columns, so one missing row is enough for the refusal.
    EXPECT_EQ(m_model->DefineFilter(d.b, &wrong.v, &p.v, 1), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"variant array has invalid dimensions"),
              std::u16string::npos);
    EXPECT_EQ(m_presenter->events.size(), 1U);
    // Still the three changes from A, B and C: neither the removals nor the refused filter told
    // the view anything.
    EXPECT_EQ(view->changes.size(), 3U);

    // An unknown filter: error info, no event, the properties argument untouched.
    Owned outConditions;
    Owned outProperties;
    // A recognisable value, so that the checks below can tell an argument left alone from one that
    // was cleared or refilled.
    outProperties.v.vt = VT_I4;
    outProperties.v.lVal = 77;
    m_presenter->events.clear();
    EXPECT_EQ(m_model->get_Filter(d.b, &outConditions.v, &outProperties.v), E_FAIL);
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"required filter not found"),
              std::u16string::npos);
    EXPECT_TRUE(m_presenter->events.empty());
    EXPECT_EQ(outProperties.v.vt, VT_I4);
    EXPECT_EQ(outProperties.v.lVal, 77);
    ASSERT_EQ(m_model->RemoveLayerView(view.Get()), S_OK);
}

TEST_F(SqliteModel, NoFilterGivesANullName) {
    OpenShared();
    BSTR names = SysAllocString(u"x");
    SysFreeString(names);
    names = nullptr;
    // Success with a null string. By the BSTR convention null means an empty text, so a caller
    // must not take it for a failure.
    EXPECT_EQ(m_model->get_FilterNames(&names), S_OK);
    EXPECT_EQ(names, nullptr);
}

// With no sink connected a fire succeeds, and the answer stays as the caller set it. A run that
// starts with proceed set to true therefore goes on when nobody listens.
TEST_F(SqliteModel, ProgressSinksAndFiresWithoutSinks) {
    OpenShared();
    VARIANT_BOOL proceed = VARIANT_TRUE;
    Owned data;
    EXPECT_EQ(m_model->Fire_OnNotifyProgress(10, 5, data.v, &proceed), S_OK);
    EXPECT_EQ(proceed, VARIANT_TRUE);
    VARIANT_BOOL refuse = VARIANT_FALSE;
    EXPECT_EQ(m_model->Fire_OnUserRequest(data.v, nullptr, nullptr, nullptr, nullptr, nullptr,
                                          nullptr, VARIANT_TRUE, VARIANT_TRUE, &refuse),
              S_OK);
}

// A text that came with the error wins over the code. Without one, 0x80040205 is reported by its
// distance from 0x80040200, which is 5, and a code outside that range is shown with its eight
// hexadecimal digits.
TEST(AMModelErrors, ComErrorTextsByCode) {
    EXPECT_EQ(CAMModel::ComErrorText(E_FAIL, u"given"), u"given");
    EXPECT_EQ(CAMModel::ComErrorText(static_cast<HRESULT>(0x80040205), u""), u"IDispatch error #5");
    EXPECT_EQ(CAMModel::ComErrorText(static_cast<HRESULT>(0x8123ABCD), u""),
              u"Unknown error 0x8123ABCD");
}

} // namespace
} // namespace addressmonitor

namespace addressmonitor {
namespace {

// The model's schema object kept by the host after the model went: each member answers from
// what the schema holds, or fails, and none reaches the model.
TEST_F(SqliteModel, ASchemaKeptByTheHostAnswersOnceItsModelIsGone) {
    auto maker = MakeComObject<CAMSchema>();
    const Bstr internal(u"KUNDEN");
    const Bstr external(u"Kunden");
    ASSERT_EQ(maker->put_SchemaName(internal.b, external.b, nullptr), S_OK);
    // The argument goes in as the parent folder and comes back as the path of the new layer, which
    // is why it is a string the call can replace.
    BSTR path = SysAllocString(com::ToUtf16(m_folder.Path()).c_str());
    ASSERT_EQ(maker->CreateGeoIndex(&path), S_OK);
    const std::u16string layer = Take(path);
    maker.Reset();
    m_model = NewModel();
    const Bstr connection(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + layer);
    ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
    ComPtr<IAMSchema> schema;
    ASSERT_EQ(m_model->get_Schema(schema.ReleaseAndGetAddressOf()), S_OK);
    // From here on the test holds the only reference the host has kept, the one to the schema. A
    // schema that pointed back to the model without holding it would now reach freed memory.
    m_model.Reset();

    BSTR names[3] = {};
    EXPECT_EQ(schema->get_SchemaName(&names[0], &names[1], &names[2]), S_OK);
    EXPECT_EQ(Take(names[1]), u"Kunden");
    Take(names[0]);
    Take(names[2]);
    Owned columns;
    EXPECT_EQ(schema->get_Columns(&columns.v), S_OK);
    Owned references;
    EXPECT_EQ(schema->get_References(&references.v), S_OK);
    // Hands back the array that get_References has just given, so the two methods must agree on
    // its shape.
    EXPECT_EQ(schema->put_References(&references.v), S_OK);
    Owned defaults;
    EXPECT_EQ(schema->CreateDefaultSchema(&defaults.v), S_OK);
    // What changes the geo index works on the schema's own connection, without the model.
    EXPECT_EQ(schema->ReloadSchemaFromDB(), S_OK);
    (void)schema->UpdateGeoIndex(internal.b, &columns.v);
    (void)schema->ReorgGeoIndex(internal.b);
    (void)schema->put_Columns(&columns.v);
    // The results of the three calls above are dropped on purpose: here it matters that they
    // return at all without the model, not whether they succeed.
    schema.Reset();
}

// The whole way of a new layer: created by the schema object, assigned, filled, styled and
// spread by the model, read back by a fresh model.
TEST_F(SqliteModel, NewGeoIndexChain) {
    auto schema = MakeComObject<CAMSchema>();
    const Bstr internal(u"KUNDEN");
    const Bstr external(u"Kunden");
    ASSERT_EQ(schema->put_SchemaName(internal.b, external.b, nullptr), S_OK);
    BSTR path = SysAllocString(com::ToUtf16(m_folder.Path()).c_str());
    ASSERT_EQ(schema->CreateGeoIndex(&path), S_OK);
    const std::u16string layer = Take(path);
    schema.Reset();

    m_model = NewModel();
    // The presenter opens a layer path as the file provider's connection string.
    const Bstr connection(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + layer);
    ASSERT_EQ(m_model->Open(connection.b, nullptr, nullptr, 0), S_OK);
    ComPtr<IAMSchema> own;
    ASSERT_EQ(m_model->get_Schema(own.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IAMSchema> again;
    ASSERT_EQ(m_model->get_Schema(again.ReleaseAndGetAddressOf()), S_OK);
    // The model hands out one schema object however often it is asked, so changes made through one
    // pointer are seen through the other.
    EXPECT_EQ(own.Get(), again.Get());
    Owned references;
    {
        // Five rows of two cells: the reference's number in column 0 and the name of the table
        // column in column 1.
        VariantArray array(references.v, 5, 0, 2, 0);
        const std::pair<int32_t, const char16_t*> pairs[] = {{msrefID, u"ID"},
                                                             {msrefTown, u"TOWN"},
                                                             {msrefX, u"X"},
                                                             {msrefY, u"Y"},
                                                             {msrefGeoflags, u"GEOFLAGS"}};
        for (int32_t i = 0; i < 5; ++i) {
            VARIANT value;
            value.vt = VT_I4;
            value.lVal = pairs[i].first;
            array.SetAt(value, i, 0);
            value.vt = VT_BSTR;
            value.bstrVal = SysAllocString(pairs[i].second);
            array.SetAt(value, i, 1);
            // Frees the string after the array has taken its value. The number set before needs no
            // clearing.
            VariantClear(&value);
        }
    }
    ASSERT_EQ(own->put_References(&references.v), S_OK);
    // All three records get the same position, which gives AutoMove a group to spread.
    for (int i = 1; i <= 3; ++i) {
        Owned record;
        // Each value is passed as text, the coordinates and flags too, and has to be converted to
        // its column's type on the way in.
        Pairs(record, {{u"ID", u"R" + com::ToUtf16(std::to_string(i))},
                       {u"TOWN", u"Berlin"},
                       {u"X", u"1000"},
                       {u"Y", u"2000"},
                       {u"GEOFLAGS", u"1"}});
        ASSERT_EQ(m_model->InsertGeoRecord(&record.v), S_OK) << i;
    }
    Owned conditions;
    Owned properties;
    const Bstr standard(u"Standard");
    ASSERT_EQ(m_model->DefineFilter(standard.b, &conditions.v, &properties.v, 0), S_OK);
    ASSERT_EQ(m_model->AutoMove(50), S_OK);
    // Both schema pointers and the model are released, so that what the next model reports was
    // read from the database and not kept by this one.
    own.Reset();
    again.Reset();
    m_model.Reset();

    auto fresh = NewModel();
    ASSERT_EQ(fresh->Open(connection.b, nullptr, nullptr, 0), S_OK);
    BSTR names = nullptr;
    ASSERT_EQ(fresh->get_FilterNames(&names), S_OK);
    EXPECT_EQ(Take(names), u"Standard");
    Owned fields;
    ASSERT_EQ(fresh->get_References(&fields.v), S_OK);
    const Bstr query(u"SELECT ID, X, Y, GEOFLAGS FROM %IndexTab% ORDER BY ID");
    ComPtr<IUnknown> rows;
    ASSERT_EQ(fresh->GetRecordSetByQuery(query.b, rows.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<_Recordset> recordset;
    ASSERT_EQ(rows->QueryInterface(IID__Recordset, recordset.PutVoid()), S_OK);
    // The first record stays. The second and third take spiral positions 1 and 2 around (1000,
    // 2000), and their flags rise from 1 to 1 + 64 = 65.
    const std::vector<std::array<int32_t, 3>> expected = {
        {1000, 2000, 1}, {1000, 2050, 65}, {1050, 2050, 65}};
    for (const auto& row : expected) {
        ASSERT_FALSE(recordset->GetEOF());
        EXPECT_EQ(ToLong(recordset->GetCollect(u"X").Get(), 0), row[0]);
        EXPECT_EQ(ToLong(recordset->GetCollect(u"Y").Get(), 0), row[1]);
        EXPECT_EQ(ToLong(recordset->GetCollect(u"GEOFLAGS").Get(), 0), row[2]);
        recordset->MoveNext();
    }
    EXPECT_TRUE(recordset->GetEOF());

    // The layer's visible name comes from the properties table and goes into its settings.
    const Bstr layerPath(layer);
    ASSERT_EQ(fresh->put_Path(layerPath.b), S_OK);
    BSTR visible = nullptr;
    ASSERT_EQ(fresh->get_VisibleName(&visible), S_OK);
    EXPECT_EQ(Take(visible), u"Kunden");
    // The settings file lies beside the database: the four characters of the extension are cut off
    // and ".ini" takes their place.
    auto ini = layer.substr(0, layer.size() - 4) + u".ini";
    char16_t text[64] = {};
    // The section is named after the internal name KUNDEN, while the value stored in it is the
    // external name Kunden.
    GetPrivateProfileStringW(u"AdrMon KUNDEN", u"VisibleName", u"", text, 64, ini.c_str());
    EXPECT_EQ(std::u16string(text), u"Kunden");
}

// --- geometric searches ---

// The IDs of a search result as (high, low) pairs.
std::vector<std::pair<LONG, LONG>> ResultIds(VARIANT& result) {
    std::vector<std::pair<LONG, LONG>> ids;
    EXPECT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    const VariantArray array(result);
    // Row 0 holds the high and row 1 the low 32 bits of a record's key, with one column for each
    // record found.
    EXPECT_EQ(array.Rows(), 2);
    for (int32_t c = 0; c < array.Columns(); ++c) {
        ids.emplace_back(array.GetAt(0, c).lVal, array.GetAt(1, c).lVal);
    }
    return ids;
}

// A result-shaped array of the given low IDs, as a view passes its visible objects.
void VisibleList(Owned& out, const std::vector<LONG>& lows) {
    VariantArray array(out.v, 2, 0, static_cast<int32_t>(lows.size()), 0);
    for (size_t c = 0; c < lows.size(); ++c) {
        VARIANT value;
        value.vt = VT_I4;
        // The high half is 0 for all entries, even where a record's key has a higher one, because
        // the searches compare the low half only.
        value.lVal = 0;
        array.SetAt(value, 0, static_cast<int32_t>(c));
        value.lVal = lows[c];
        array.SetAt(value, 1, static_cast<int32_t>(c));
    }
}

// Edges are half open: points on the left and lower edge belong to the polygon, points on the
// slanted edge from (10, 0) to (0, 10) do not. That is why (9, 0) is inside, while (5, 5) and the
// corners (10, 0) and (0, 10) are outside. Two polygons that share an edge thus do not both claim
// a point on it.
TEST(AMModelShapes, PointInPolygonCountsLeftAndLowerEdgesInside) {
    const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
    const struct {
        int64_t x, y;
        bool inside;
    } cases[] = {{0, 5, true}, {0, 0, true},   {5, 5, false}, {0, 10, false},
                 {2, 2, true}, {-1, 2, false}, {9, 0, true},  {10, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointInPolygon(triangle, 3, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    // Without corners nothing is inside, whatever the pointer refers to.
    EXPECT_FALSE(PointInPolygon(triangle, 0, 0, 0));
}

// A polygon over the whole coordinate range: the crossing test stays exact where its product
// no longer fits 64 bits.
TEST(AMModelShapes, PointInPolygonHoldsAcrossTheWholeRange) {
    // The slanted edge is the line x + y = -1. INT_MIN + INT_MAX - 1 = -2 lies just below it and
    // is inside, as is -10 - 10 = -20, while (0, INT_MAX - 1) lies far above. Coordinate
    // differences reach 2^32 - 1 here, so their product can pass the 2^63 limit of a signed 64-bit
    // number.
    const POINT triangle[] = {{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MAX}};
    const struct {
        int64_t x, y;
        bool inside;
    } cases[] = {{INT_MIN, INT_MAX - 1, true}, {0, INT_MAX - 1, false}, {-10, -10, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(PointInPolygon(triangle, 3, c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

// Writes its own database instead of using Write, because one key has to be changed before the
// model opens the file.
class SearchModel : public SqliteModel {
protected:
    // Records R1 (2, 2), R2 (8, 8), R3 (1, 5) whose key lies above 32 bits, R4 (50, 50).
    void SetUp() override {
        SqliteModel::SetUp();
        std::filesystem::create_directories(m_folder / "Shops.adr");
        m_path = m_folder / "Shops.adr/Shops.MDB";
        auto statements =
            fixtures::GeoIndexStatements(Positions({{2, 2, 1}, {8, 8, 1}, {1, 5, 1}, {50, 50, 1}}));
        // 4294967299 is 2^32 + 3, so R3's key splits into the high half 1 and the low half 3.
        statements.emplace_back("UPDATE _INDEXDATA SET AUTOINC = 4294967299 WHERE KDNR = 'R3'");
        fixtures::WriteSqliteDatabase(m_path, statements);
        OpenModel();
    }
    POINT m_triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
};

TEST_F(SearchModel, PolygonFindsPointsInsideWithBothHalvesOfTheKey) {
    Owned result;
    ASSERT_EQ(m_model->PolygonSearch(m_triangle, 3, &result.v), S_OK);
    // R1 and R3 lie inside. R2 at (8, 8) is beyond the slanted edge, since 8 + 8 is more than 10,
    // and R4 is far away.
    const std::vector<std::pair<LONG, LONG>> expected = {{0, 1}, {1, 3}};
    EXPECT_EQ(ResultIds(result.v), expected);

    // The visible list compares the low half only.
    Owned visible;
    // The list names (0, 3) although R3's key is (1, 3), and R3 is found all the same.
    VisibleList(visible, {3});
    // The same variant carries the visible list in and the result out, so a caller who still needs
    // the list must keep a copy.
    ASSERT_EQ(m_model->PolygonSearch(m_triangle, 3, &visible.v), S_OK);
    const std::vector<std::pair<LONG, LONG>> onlyR3 = {{1, 3}};
    EXPECT_EQ(ResultIds(visible.v), onlyR3);

    // An empty visible list finds nothing and leaves the result empty.
    Owned none;
    VisibleList(none, {});
    ASSERT_EQ(m_model->PolygonSearch(m_triangle, 3, &none.v), S_OK);
    EXPECT_EQ(none.v.vt, VT_EMPTY);
    // The search before emptied the variant, so the list has to be built again. Passed as it was,
    // it would mean no restriction at all.
    VisibleList(none, {});
    ASSERT_EQ(m_model->EllipseSearch(RECT{0, 100, 100, 0}, &none.v), S_OK);
    EXPECT_EQ(none.v.vt, VT_EMPTY);

    // No points: an array of no columns.
    Owned empty;
    ASSERT_EQ(m_model->PolygonSearch(m_triangle, 0, &empty.v), S_OK);
    EXPECT_TRUE(ResultIds(empty.v).empty());
}

TEST_F(SearchModel, EllipseLeavesOutTheRectanglesCorners) {
    Owned result;
    // The order is left, top, right, bottom with top above bottom. The ellipse has its centre at
    // (50, 50) and a radius of 50: R2 at (8, 8) is about 59 away and outside, although it lies
    // within the rectangle.
    ASSERT_EQ(m_model->EllipseSearch(RECT{0, 100, 100, 0}, &result.v), S_OK);
    const std::vector<std::pair<LONG, LONG>> centreOnly = {{0, 4}};
    EXPECT_EQ(ResultIds(result.v), centreOnly);
    // Top below bottom: the y range is empty.
    Owned upsideDown;
    ASSERT_EQ(m_model->EllipseSearch(RECT{0, 0, 100, 100}, &upsideDown.v), S_OK);
    EXPECT_TRUE(ResultIds(upsideDown.v).empty());
}

TEST_F(SearchModel, MinimalBoundingRectOfAllOrListedRecords) {
    RECT rect{};
    Owned all;
    ASSERT_EQ(m_model->GetMinimalBoundingRect(all.v, &rect), S_OK);
    // Left comes from R3 (x = 1), bottom from R1 (y = 2), top and right from R4 at (50, 50).
    EXPECT_EQ((std::array{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array<LONG, 4>{1, 50, 50, 2}));
    Owned listed;
    VisibleList(listed, {1, 2});
    ASSERT_EQ(m_model->GetMinimalBoundingRect(listed.v, &rect), S_OK);
    EXPECT_EQ((std::array{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array<LONG, 4>{2, 8, 8, 2}));
    Owned none;
    VisibleList(none, {});
    ASSERT_EQ(m_model->GetMinimalBoundingRect(none.v, &rect), S_OK);
    // No record was counted, so the start values come back: left is greater than right and bottom
    // greater than top. The call still reports success, so a caller has to test for this before
    // using the rectangle.
    EXPECT_EQ((std::array{rect.left, rect.top, rect.right, rect.bottom}),
              (std::array<LONG, 4>{INT32_MAX, INT32_MIN, INT32_MIN, INT32_MAX}));
    Owned flat;
    { VariantArray array(flat.v, 2, 0, -1, 0); }
    // An array made with -1 as its column count is refused, unlike the list of no columns above,
    // which is merely empty.
    EXPECT_EQ(m_model->GetMinimalBoundingRect(flat.v, &rect), E_INVALIDARG);
}

// Each search checks for an open database first and fails without one, so the caller gets an error
// and not an empty result.
TEST_F(SqliteModel, SearchesBeforeOpenFail) {
    auto fresh = NewModel();
    Owned result;
    POINT point{0, 0};
    EXPECT_EQ(fresh->PolygonSearch(&point, 1, &result.v), E_FAIL);
    EXPECT_EQ(fresh->EllipseSearch(RECT{0, 1, 1, 0}, &result.v), E_FAIL);
    RECT rect{};
    EXPECT_EQ(fresh->GetMinimalBoundingRect(result.v, &rect), E_FAIL);
}

// --- corridor, nearest and flag searches ---

class DistanceModel : public SqliteModel {
protected:
    void WriteAndOpen(const std::vector<std::array<int32_t, 3>>& records) {
        Write(Positions(records));
        OpenModel();
    }
    // A member, so the transform class stays registered for the whole test. The distance searches
    // create it by its class id, and DistanceSearchesWithoutATransformReportTheFailure shows what
    // they do without it.
    mapfakes::ClassRegistration m_transform{CLSID_Transform,
                                            &testing_fakes::ScaledDistanceTransform::Create};
};

// Column c of a search result: (high, low, distance) and, for corridors, x and y.
std::vector<std::array<LONG, 5>> CorridorRows(VARIANT& result) {
    std::vector<std::array<LONG, 5>> rows;
    const VariantArray array(result);
    // A corridor result has seven rows. Rows 0, 1, 2, 4 and 5 are collected here; row 6 holds the
    // record's id as text and is checked separately.
    EXPECT_EQ(array.Rows(), 7);
    for (int32_t c = 0; c < array.Columns(); ++c) {
        rows.push_back({array.GetAt(0, c).lVal, array.GetAt(1, c).lVal, array.GetAt(2, c).lVal,
                        array.GetAt(4, c).lVal, array.GetAt(5, c).lVal});
    }
    return rows;
}

void LongArray(Owned& out, const std::vector<LONG>& values) {
    // The lower bound is 0, so the loop counter can serve as the element's index.
    SAFEARRAYBOUND bound{static_cast<ULONG>(values.size()), 0};
    out.v.vt = VT_ARRAY | VT_I4;
    out.v.parray = SafeArrayCreate(VT_I4, 1, &bound);
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        LONG value = values[static_cast<size_t>(i)];
        SafeArrayPutElement(out.v.parray, &i, &value);
    }
}

TEST_F(DistanceModel, CorridorKeepsTheInscribedEllipseNearestFirst) {
    WriteAndOpen({{60, 50, 1}, {50, 80, 1}, {2, 2, 1}, {50, 50, 1}});
    Owned result;
    ASSERT_EQ(m_model->CorridorSearch(RECT{0, 100, 100, 0}, &result.v), S_OK);
    // Listed in another order than the result's: the checks below pick the entries by index, so
    // that R1 at distance 10 must come before R2 at distance 30. R3 at (2, 2) is about 68 from the
    // centre, outside the radius of 50, and is missing.
    const std::vector<std::array<LONG, 5>> expected = {
        {0, 4, 0, 50, 50}, {0, 2, 30, 50, 80}, {0, 1, 10, 60, 50}};
    auto rows = CorridorRows(result.v);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], expected[0]);
    EXPECT_EQ(rows[1], expected[2]);
    EXPECT_EQ(rows[2], expected[1]);
    const VariantArray array(result.v);
    EXPECT_EQ(std::u16string(array.GetAt(6, 0).bstrVal), u"R4");
}

// Unlike CorridorSearch, this search takes several rectangles, keeps the records in their corners
// and sorts by x instead of by distance. R3 at (2, 2) is therefore part of the first list.
TEST_F(DistanceModel, CorridorExtListsEachRectanglesRecordsByX) {
    WriteAndOpen({{60, 50, 1}, {50, 80, 1}, {2, 2, 1}, {150, 50, 1}});
    Owned rects;
    // Four numbers for each rectangle, in the order left, top, right, bottom.
    LongArray(rects, {0, 100, 100, 0, 55, 100, 200, 0});
    Owned result;
    ASSERT_EQ(m_model->CorridorSearchExt(&rects.v, &result.v), S_OK);
    // The call empties its input, so a caller that wants to search again has to build the array
    // anew.
    EXPECT_EQ(rects.v.vt, VT_EMPTY);
    const VariantArray outer(result.v);
    ASSERT_EQ(outer.Rows(), 2);
    VARIANT first = outer.GetAt(0, 0);
    VARIANT second = outer.GetAt(1, 0);
    std::vector<LONG> firstX;
    for (const auto& row : CorridorRows(first)) {
        firstX.push_back(row[3]);
    }
    EXPECT_EQ(firstX, (std::vector<LONG>{2, 50, 60}));
    // R1 at x = 60 lies in both rectangles and is listed in each.
    std::vector<LONG> secondX;
    for (const auto& row : CorridorRows(second)) {
        secondX.push_back(row[3]);
    }
    EXPECT_EQ(secondX, (std::vector<LONG>{60, 150}));
    // The record at (60, 50) from the second rectangle's centre (127, 50).
    EXPECT_EQ(CorridorRows(second)[0][2], 67);

    // A single number left over after the full rectangles is dropped. Two left over start another
    // rectangle, whose missing values count as 0.
    const struct {
        std::vector<LONG> values;
        int32_t rectangles;
    } cases[] = {{{0, 100, 100, 0}, 1},
                 {{0, 100, 100, 0, 7}, 1},
                 {{0, 100, 100, 0, 0, 100}, 2},
                 {{0, 100, 100, 0, 0, 100, 100, 0}, 2}};
    for (const auto& c : cases) {
        Owned input;
        LongArray(input, c.values);
        Owned out;
        ASSERT_EQ(m_model->CorridorSearchExt(&input.v, &out.v), S_OK);
        const VariantArray array(out.v);
        EXPECT_EQ(array.Rows(), c.rectangles) << c.values.size();
    }
    // (0, 100, 0, 0): the second rectangle is the line x = 0 up to y = 100.
    Owned six;
    LongArray(six, {0, 100, 100, 0, 0, 100});
    Owned sixOut;
    ASSERT_EQ(m_model->CorridorSearchExt(&six.v, &sixOut.v), S_OK);
    const VariantArray sixArray(sixOut.v);
    VARIANT line = sixArray.GetAt(1, 0);
    // No record has x = 0, so the line finds nothing, but it still has its own, empty entry in the
    // result.
    EXPECT_TRUE(CorridorRows(line).empty());

    Owned texts;
    Pairs(texts, {{u"0", u"1"}});
    Owned none;
    // Texts are not taken for coordinates, even though "0" and "1" could be read as numbers.
    EXPECT_EQ(m_model->CorridorSearchExt(&texts.v, &none.v), E_INVALIDARG);
}

TEST_F(DistanceModel, CorridorExtReadsPastABlockOfRows) {
    // More records than one block of rows: none is lost or read twice at the block's end.
    std::vector<std::array<int32_t, 3>> records;
    for (int32_t i = 0; i < 5003; ++i) {
        // Fifty or more records share each x, so the end of a block falls between rows that are
        // equal in the sort column. Reading on by x alone would skip or repeat some of them.
        records.push_back({i % 100, i / 100, 1});
    }
    WriteAndOpen(records);
    Owned rects;
    LongArray(rects, {0, 1000, 1000, 0});
    Owned result;
    ASSERT_EQ(m_model->CorridorSearchExt(&rects.v, &result.v), S_OK);
    const VariantArray outer(result.v);
    VARIANT all = outer.GetAt(0, 0);
    const auto rows = CorridorRows(all);
    ASSERT_EQ(rows.size(), 5003U);
    std::set<LONG> keys;
    for (const auto& row : rows) {
        keys.insert(row[1]);
    }
    // The row count alone could hide one lost and one repeated record; counting the different keys
    // as well rules that out.
    EXPECT_EQ(keys.size(), 5003U);
}

TEST_F(DistanceModel, NearestTakesTiesOnlyWithANegativeCount) {
    // Four records are exactly 5 away from the origin, one is 100 away and one 2,000,000.
    WriteAndOpen({{5, 0, 1}, {0, 5, 1}, {-5, 0, 1}, {0, -5, 1}, {100, 0, 1}, {2000000, 0, 1}});
    const struct {
        LONG maxResults;
        size_t count;
        HRESULT hr;
    } cases[] = {{3, 3, S_OK}, {-3, 4, S_OK}, {10, 5, S_OK}, {0, 0, S_FALSE}};
    for (const auto& c : cases) {
        Owned result;
        EXPECT_EQ(m_model->NearestSearch(POINT{0, 0}, c.maxResults, &result.v), c.hr);
        const VariantArray array(result.v);
        EXPECT_EQ(array.Rows(), 3);
        EXPECT_EQ(static_cast<size_t>(array.Columns()), c.count) << c.maxResults;
        if (c.count > 0) {
            EXPECT_EQ(array.GetAt(2, 0).lVal, 5);
        }
    }
    Owned far;
    // Nothing lies near this point, so the search gives up with S_FALSE although records exist
    // elsewhere.
    EXPECT_EQ(m_model->NearestSearch(POINT{5000000, 5000000}, 1, &far.v), S_FALSE);
    // At the ends of the coordinate range the squares keep to the range.
    Owned edge;
    EXPECT_EQ(m_model->NearestSearch(POINT{INT_MAX - 10, INT_MIN + 10}, 1, &edge.v), S_FALSE);
}

// Without the transform class the distance searches cannot measure: each tells the failed
// creation in the model's words, to the presenter and as the error info, and answers E_FAIL.
TEST_F(SqliteModel, DistanceSearchesWithoutATransformReportTheFailure) {
    Write(Positions({{50, 50, 1}}));
    OpenModel();
    Owned rects;
    // Serves the CorridorSearchExt case alone; the lambda refers to it, so it has to outlive the
    // table.
    LongArray(rects, {0, 100, 100, 0});
    const struct {
        const char16_t* method;
        std::function<HRESULT(Owned&)> call;
    } cases[] = {
        {u"CorridorSearch",
         [&](Owned& out) {
             return m_model->CorridorSearch(RECT{0, 100, 100, 0}, &out.v);
         }},
        {u"CorridorSearchExt",
         [&](Owned& out) { return m_model->CorridorSearchExt(&rects.v, &out.v); }},
        {u"NearestSearch",
         [&](Owned& out) {
             return m_model->NearestSearch(POINT{0, 0}, 1, &out.v);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.method));
        m_presenter->events.clear();
        (void)fixtures::TakeThreadError();
        Owned result;
        EXPECT_EQ(c.call(result), E_FAIL);
        ASSERT_EQ(m_presenter->events.size(), 1U);
        EXPECT_EQ(m_presenter->events[0].kind, u"AM");
        // The source carries the name of the method the host called, so the three failures can be
        // told apart even though their text is the same.
        EXPECT_EQ(m_presenter->events[0].source,
                  u"AMModel 'AdrMon Shops'::" + std::u16string(c.method));
        EXPECT_EQ(m_presenter->events[0].text, u"The transform cannot be created");
        EXPECT_NE(fixtures::TakeThreadError().description.find(u"The transform cannot be created"),
                  std::u16string::npos);
    }
}

TEST_F(DistanceModel, SubsetMatchesTheMaskedFlags) {
    // Positions are all equal, so only the flags decide which records are chosen.
    WriteAndOpen({{1, 1, 2}, {1, 1, 6}, {1, 1, 3}, {1, 1, 4}, {1, 1, 0}});
    Owned ids;
    // The high word is the mask and the low word the value wanted: a record matches if its flags &
    // 6 equal 2. Flags 2 and 3 both give 2, while 6 gives 6, 4 gives 4 and 0 gives 0, which leaves
    // R1 and R3.
    ASSERT_EQ(m_model->GetSubset((6 << 16) | 2, &ids.v), S_OK);
    const VariantArray array(ids.v);
    ASSERT_EQ(array.Rows(), 2);
    EXPECT_EQ(std::u16string(array.GetAt(0, 0).bstrVal), u"R1");
    EXPECT_EQ(std::u16string(array.GetAt(1, 0).bstrVal), u"R3");
}

// A one-dimensional array of texts.
void TextArray(Owned& out, const std::vector<std::u16string>& texts) {
    auto array = VariantArray::CreateArray(out.v, static_cast<int32_t>(texts.size()));
    for (size_t i = 0; i < texts.size(); ++i) {
        VARIANT value;
        value.vt = VT_BSTR;
        // The length is passed along, so an empty text becomes an empty string and not a null one.
        value.bstrVal = SysAllocStringLen(texts[i].data(), static_cast<UINT>(texts[i].size()));
        array->SetAt(value, static_cast<int32_t>(i));
        VariantClear(&value);
    }
}

std::vector<LONG> Handles(IHandleSet2* set) {
    std::vector<LONG> handles;
    LONG count = 0;
    EXPECT_EQ(set->get_Count(&count), S_OK);
    // Positions in the set start at 1, so the count itself is the last valid one.
    for (LONG position = 1; position <= count; ++position) {
        LONG handle = 0;
        EXPECT_EQ(set->GetHandle(position, &handle), S_OK);
        handles.push_back(handle);
    }
    // Sorted so that the comparisons do not depend on the order in which the set keeps its
    // handles.
    std::sort(handles.begin(), handles.end());
    return handles;
}

TEST_F(DistanceModel, InternalIdsOfManyTextIdsInBlocks) {
    // Declared first, so that the server is there before the model is asked for a handle set and
    // goes only after the test body has ended.
    testing_fakes::SelectionServerInProcess selection;
    WriteAndOpen({{1, 1, 1}, {2, 2, 1}, {3, 3, 1}});
    // 45,000 IDs in three lists; R1 in the first, R3 in the last, one quote-holding ID.
    std::vector<std::u16string> ids(45000, u"none");
    // One hit in the first list and one in the last show that the results of all lists are put
    // together.
    ids[0] = u"R1";
    ids[44999] = u"R3";
    // Pasted into a query, this id would match every record, and R2's handle 2 would turn up in
    // the set.
    ids[20000] = u"x' OR '1'='1";
    ids[1] = u"";
    Owned external;
    TextArray(external, ids);
    IHandleSet2* set = nullptr;
    ASSERT_EQ(m_model->get_InternalIDs(&external.v, &set), S_OK);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(Handles(set), (std::vector<LONG>{1, 3}));
    // A plain pointer, so the reference the call handed out has to be released by hand.
    set->Release();
    EXPECT_EQ(external.v.vt, VT_EMPTY);

    Owned empty;
    set = nullptr;
    EXPECT_EQ(m_model->get_InternalIDs(&empty.v, &set), S_OK);
    // No ids give success without a set, so a caller has to check the pointer as well as the
    // result code.
    EXPECT_EQ(set, nullptr);
}

TEST_F(SqliteModel, InternalIdsRefuseAnIdThatIsNoNumber) {
    testing_fakes::SelectionServerInProcess selection;
    auto d = Positions({{1, 1, 1}, {2, 2, 1}});
    // Makes the id column numeric, so the text ids handed in have to be read as numbers.
    d.userColumns = {{"KDNR", 3, 4}};
    d.rows[0].values = {"1"};
    d.rows[1].values = {"2"};
    Write(d);
    OpenModel();
    Owned good;
    TextArray(good, {u"2"});
    IHandleSet2* set = nullptr;
    ASSERT_EQ(m_model->get_InternalIDs(&good.v, &set), S_OK);
    EXPECT_EQ(Handles(set), (std::vector<LONG>{2}));
    set->Release();
    Owned injected;
    TextArray(injected, {u"1 OR 1=1"});
    set = nullptr;
    // The text begins with a valid number but does not end there, and the whole call is refused
    // instead of searching for 1.
    EXPECT_EQ(m_model->get_InternalIDs(&injected.v, &set), E_INVALIDARG);
    EXPECT_EQ(set, nullptr);
}

// --- single-record lookups ---

// R1 "O'Neil" with the descriptions Shop, "" and Mo-Fr; R2 with null GEOFLAGS and null Y.
class LookupModel : public SqliteModel {
protected:
    void SetUp() override {
        SqliteModel::SetUp();
        fixtures::GeoIndexDescription d;
        d.userColumns = {{"KDNR", 202, 20}, {"D1", 202, 20}, {"D2", 202, 20}, {"D3", 202, 20}};
        // Binds the three description references to D1, D2 and D3, from which GetDescription
        // builds its text.
        d.references = {{"ID", "KDNR"},
                        {"X", "X"},
                        {"Y", "Y"},
                        {"GEOFLAGS", "GEOFLAGS"},
                        {"DESCRIPTION1", "D1"},
                        {"DESCRIPTION2", "D2"},
                        {"DESCRIPTION3", "D3"}};
        d.rows = {{10, 20, 5, {"O'Neil", "Shop", "", "Mo-Fr"}},
                  {30, 40, 1, {"R2", std::nullopt, std::nullopt, std::nullopt}}};
        auto statements = fixtures::GeoIndexStatements(d);
        // The row description holds plain numbers for these columns, so the nulls are put in by a
        // statement run after the inserts.
        statements.emplace_back(
            "UPDATE _INDEXDATA SET GEOFLAGS = NULL, Y = NULL WHERE KDNR = 'R2'");
        std::filesystem::create_directories(m_folder / "Shops.adr");
        m_path = m_folder / "Shops.adr/Shops.MDB";
        fixtures::WriteSqliteDatabase(m_path, statements);
        OpenModel();
    }
};

TEST_F(LookupModel, GeoflagsByHandleAndById) {
    const struct {
        LONG key;
        LONG flags;
    } byHandle[] = {{1, 5}, {2, -1}, {99, -1}};
    // Null flags and an unknown key both answer -1 with S_OK, so a caller cannot tell the two
    // apart from this value.
    for (const auto& c : byHandle) {
        LONG flags = 0;
        EXPECT_EQ(m_model->GetGeoflags(0, c.key, &flags), S_OK);
        EXPECT_EQ(flags, c.flags) << c.key;
    }
    const struct {
        const char16_t* id;
        LONG flags;
    } byId[] = {{u"O'Neil", 5}, {u"R2", -1}, {u"none", -1}};
    for (const auto& c : byId) {
        Owned id;
        id.v.vt = VT_BSTR;
        id.v.bstrVal = SysAllocString(c.id);
        LONG flags = 0;
        EXPECT_EQ(m_model->GetGeoflags(id.v, &flags), S_OK);
        EXPECT_EQ(flags, c.flags);
    }
}

TEST_F(LookupModel, ReferencePointAndDescription) {
    // Starts at (7, 7), so the zeros below must have been written by the call.
    POINT point{7, 7};
    EXPECT_EQ(m_model->GetReferencePoint(0, 99, &point), S_OK);
    EXPECT_EQ(point.x, 0);
    EXPECT_EQ(point.y, 0);
    EXPECT_EQ(m_model->GetReferencePoint(0, 2, &point), S_OK);
    EXPECT_EQ(point.x, 30);
    // The record exists but its y is null, which reads as -1, while a record that does not exist
    // gives (0, 0). Both calls report success.
    EXPECT_EQ(point.y, -1);
    BSTR text = nullptr;
    EXPECT_EQ(m_model->GetDescription(0, 1, 0, &text), S_OK);
    // The empty second description is left out together with its comma, so the text is not
    // "Shop,,Mo-Fr".
    EXPECT_EQ(Take(text), u"Shop,Mo-Fr");
    EXPECT_EQ(m_model->GetDescription(0, 2, 0, &text), S_OK);
    EXPECT_EQ(Take(text), u"");
}

// No reference names a description column here, and the result is an empty text with S_OK, not an
// error.
TEST_F(SqliteModel, DescriptionWithoutColumnsIsEmpty) {
    Write(Positions({{1, 1, 1}}));
    OpenModel();
    BSTR text = nullptr;
    EXPECT_EQ(m_model->GetDescription(0, 1, 0, &text), S_OK);
    EXPECT_EQ(Take(text), u"");
    auto fresh = NewModel();
    LONG flags = 0;
    EXPECT_EQ(fresh->GetGeoflags(0, 1, &flags), E_FAIL);
    // The output gets its "nothing known" value of -1 even when the call fails for want of a
    // database.
    EXPECT_EQ(flags, -1);
}

// --- the searches on the server database ---

class PostgresSearches : public ::testing::Test {
protected:
    void SetUp() override {
        SetAdoVersionTextForTesting(u"2.8");
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            // A skip in SetUp keeps the test body from running, but TearDown still runs. It must
            // therefore cope with a fixture that has neither a database nor a model.
            GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
        }
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
    }
    void TearDown() override {
        // The model goes first, so that its connection is closed before the fixture's members, the
        // test database among them, are destroyed.
        m_model.Reset();
        SetAdoVersionTextForTesting(std::nullopt);
        GeoIndexDB::ClearSchemaCache();
    }
    // ASSERT_EQ returns from this helper only, so after a failed Open the test goes on with a
    // model that is not open.
    void WriteAndOpen(const fixtures::GeoIndexDescription& d) {
        fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops", d, true);
        m_model = NewModel();
        const Bstr layer(m_database->ConnectionString() + u";LAYERNAME=Shops");
        ASSERT_EQ(m_model->Open(layer.b, nullptr, nullptr, 0), S_OK);
    }
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
    ComPtr<CAMModel> m_model;
    mapfakes::StandardClasses m_classes;
    mapfakes::ClassRegistration m_transform{CLSID_Transform,
                                            &testing_fakes::ScaledDistanceTransform::Create};
};

// The server's statement time-out ends a host's endless query at the layer's limit; the
// connection answers the next query.
TEST_F(PostgresSearches, AnEndlessHostQueryEndsAtTheLimit) {
    // Written here and not through WriteAndOpen, because the connection text needs the additional
    // QUERYTIMEOUT.
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  Positions({{2, 2, 1}, {8, 8, 1}}), true);
    m_model = NewModel();
    const Bstr layer(m_database->ConnectionString() + u";QUERYTIMEOUT=1;LAYERNAME=Shops");
    ASSERT_EQ(m_model->Open(layer.b, nullptr, nullptr, 0), S_OK);
    const Bstr endless(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                       u"SELECT count(*) FROM c");
    (void)fixtures::TakeThreadError();
    ComPtr<IUnknown> none;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_model->GetRecordSetByQuery(endless.b, none.ReleaseAndGetAddressOf()), E_FAIL);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"time limit of 1 seconds"),
              std::u16string::npos);
    // A statement that was cut off must not leave a failed transaction behind, or the server would
    // refuse this query too.
    const Bstr query(u"SELECT * FROM %IndexTab%");
    ComPtr<IUnknown> rows;
    ASSERT_EQ(m_model->GetRecordSetByQuery(query.b, rows.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<_Recordset> recordset;
    ASSERT_EQ(rows->QueryInterface(IID__Recordset, recordset.PutVoid()), S_OK);
    EXPECT_EQ(recordset->GetRecordCount(), 2);
}

// Repeats the main searches of the SQLite tests in one go, since the SQL behind them has to give
// the same answers on both kinds of database.
TEST_F(PostgresSearches, ShapesCorridorsNearestAndLookups) {
    WriteAndOpen(Positions({{2, 2, 1}, {8, 8, 1}, {1, 5, 3}, {50, 50, 1}}));
    POINT triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    Owned polygon;
    ASSERT_EQ(m_model->PolygonSearch(triangle, 3, &polygon.v), S_OK);
    // R3 keeps its ordinary key here, so its high half is 0, unlike in SearchModel.
    EXPECT_EQ(ResultIds(polygon.v), (std::vector<std::pair<LONG, LONG>>{{0, 1}, {0, 3}}));
    Owned visible;
    VisibleList(visible, {3});
    ASSERT_EQ(m_model->PolygonSearch(triangle, 3, &visible.v), S_OK);
    EXPECT_EQ(ResultIds(visible.v), (std::vector<std::pair<LONG, LONG>>{{0, 3}}));
    Owned ellipse;
    ASSERT_EQ(m_model->EllipseSearch(RECT{0, 100, 100, 0}, &ellipse.v), S_OK);
    EXPECT_EQ(ResultIds(ellipse.v), (std::vector<std::pair<LONG, LONG>>{{0, 4}}));

    Owned rects;
    LongArray(rects, {0, 100, 100, 0});
    Owned corridor;
    ASSERT_EQ(m_model->CorridorSearchExt(&rects.v, &corridor.v), S_OK);
    const VariantArray outer(corridor.v);
    VARIANT first = outer.GetAt(0, 0);
    std::vector<LONG> xs;
    for (const auto& row : CorridorRows(first)) {
        xs.push_back(row[3]);
    }
    // All four records lie in the rectangle and come sorted by x, not by key.
    EXPECT_EQ(xs, (std::vector<LONG>{1, 2, 8, 50}));

    Owned nearest;
    ASSERT_EQ(m_model->NearestSearch(POINT{0, 0}, 2, &nearest.v), S_OK);
    const VariantArray near(nearest.v);
    ASSERT_EQ(near.Columns(), 2);
    EXPECT_EQ(near.GetAt(1, 0).lVal, 1);
    // R1 at (2, 2) is the square root of 8 away, about 2.83, and the whole number reported is 2:
    // the fraction is cut off, not rounded.
    EXPECT_EQ(near.GetAt(2, 0).lVal, 2);

    Owned subset;
    // Mask 2 and value 2 ask for the records with that bit set. Only R3 has it, as its flags are 3
    // and the others' are 1.
    ASSERT_EQ(m_model->GetSubset((2 << 16) | 2, &subset.v), S_OK);
    const VariantArray ids(subset.v);
    ASSERT_EQ(ids.Rows(), 1);
    EXPECT_EQ(std::u16string(ids.GetAt(0, 0).bstrVal), u"R3");

    LONG flags = 0;
    EXPECT_EQ(m_model->GetGeoflags(0, 3, &flags), S_OK);
    EXPECT_EQ(flags, 3);
    POINT point{};
    EXPECT_EQ(m_model->GetReferencePoint(0, 4, &point), S_OK);
    EXPECT_EQ(point.x, 50);
    EXPECT_EQ(point.y, 50);
}

} // namespace
} // namespace addressmonitor
