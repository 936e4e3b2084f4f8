/*
 * Drives CMEModel through its COM methods against SQLite and Postgres layer databases and the
 * in-memory temporary data set, and checks the results as plain C++ values. Helpers at the top
 * unpack nested SAFEARRAYs into Entry lists, so that a test compares ids, variant types and text
 * at once. ModelReading inserts three fixture objects before its tests, and the fixtures derived
 * from it reuse that setup for host queries and filters. Separate tests cover the read-only
 * option, the query time limit, a damaged point count and the image path. NewLayer loads the
 * module with the layer template and checks the files that a model writes.
 */
#include "mapeditor/store/MEModel.h"

#include "platform/com/SafeArray.h"
#include "platform/profile/ProfileStrings.h"
#include "testing/ErrorInfoReader.h"
#include "testing/LayerFixture.h"
#include "testing/MapObjectArray.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>

#include <string>
#include <vector>

namespace storetest {
namespace {

using fixtures::FilterArray;
using fixtures::MapObjectArray;
using fixtures::ObjectEntry;

// One entry of an object array read back: its id and its value as type and text.
struct Entry {
    int32_t id;
    VARTYPE type;
    std::string text;
    bool operator==(const Entry&) const = default;
};

// Lets a failed comparison print id, type and text.
std::ostream& operator<<(std::ostream& out, const Entry& e) {
    return out << "(" << e.id << ", vt " << e.type << ", " << e.text << ")";
}

// Empty and null both become "", so a test that must tell them apart compares the type as well.
// Other values go through a conversion to BSTR: a VT_I4 of 12 and a VT_R8 of 45 give "12" and
// "45". A value that cannot be converted gives "?".
std::string TextOfValue(const VARIANT& value) {
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return "";
    }
    VARIANT text;
    VariantInit(&text);
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
        return "?";
    }
    // The text is copied before VariantClear frees the BSTR it came from.
    auto result = com::ToUtf8(std::u16string(text.bstrVal, SysStringLen(text.bstrVal)));
    VariantClear(&text);
    return result;
}

// Indexes are in the order of the dimensions, a for the first and b for the second.
// SafeArrayGetElement hands out a copy, so the caller has to clear a cell that holds text or an
// array.
VARIANT Cell(SAFEARRAY* array, LONG a, LONG b) {
    std::array<LONG, 2> index{a, b};
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(SafeArrayGetElement(array, index.data(), &v), S_OK);
    return v;
}

// Dimensions count from 1 here. If the call fails, the bound stays at -99, and a loop that runs up
// to it does nothing.
LONG Upper(SAFEARRAY* array, UINT dim) {
    LONG bound = -99;
    EXPECT_EQ(SafeArrayGetUBound(array, dim, &bound), S_OK);
    return bound;
}

// The objects of a result, each as its list of entries.
std::vector<std::vector<Entry>> Objects(const VARIANT& result) {
    // The result is an array of 1 x N cells, one cell per object. Each cell holds a 2 x M array
    // with the ids in row 0 and the values in row 1. An upper bound of -1 in the second dimension
    // means no objects, and the loop is not entered.
    std::vector<std::vector<Entry>> objects;
    EXPECT_EQ(result.vt, VT_ARRAY | VT_VARIANT);
    EXPECT_EQ(Upper(result.parray, 1), 0);
    for (LONG k = 0; k <= Upper(result.parray, 2); ++k) {
        VARIANT object = Cell(result.parray, 0, k);
        std::vector<Entry> entries;
        EXPECT_EQ(Upper(object.parray, 1), 1);
        for (LONG j = 0; j <= Upper(object.parray, 2); ++j) {
            VARIANT id = Cell(object.parray, 0, j);
            VARIANT value = Cell(object.parray, 1, j);
            entries.push_back({id.lVal, value.vt, TextOfValue(value)});
            VariantClear(&value);
        }
        // Frees the copied inner array; the entries already hold their own text.
        VariantClear(&object);
        objects.push_back(std::move(entries));
    }
    return objects;
}

VARIANT TextVariant(const ado::OwnedBstr& text) {
    return ado::Text(text);
}

// Returns -1 when the object is no record set, which cannot be mistaken for an empty one. The
// caller keeps its own reference and still has to release it.
LONG RecordCount(IUnknown* unknown) {
    ComPtr<_Recordset> rs;
    EXPECT_EQ(unknown->QueryInterface(IID__Recordset,
                                      reinterpret_cast<void**>(rs.ReleaseAndGetAddressOf())),
              S_OK);
    return rs ? rs->GetRecordCount() : -1;
}

// A point at (10, 20). Coordinates go in without an id and are read back with id 22. Entry 21 is
// the number of points, 7 the group and 17 the layer; this is the one fixture object on layer 2,
// which the layer searches rely on.
const std::vector<ObjectEntry> kPoint = {{19, fsPOINT}, {20, 0},        {{}, 10}, {{}, 20},
                                         {21, 0},       {7, u"Points"}, {17, 2},  {23, 45}};
// The reference point (1, 2) stands before the count of 3, then come the pairs (0, 0), (10, 0) and
// (10, 10). The quote in the group name tests that searches and filters cope with it.
const std::vector<ObjectEntry> kPolygon = {
    {19, fsPOLYGON}, {20, 0}, {{}, 1},  {{}, 2},  {21, 3}, {{}, 0},         {{}, 0},
    {{}, 10},        {{}, 0}, {{}, 10}, {{}, 10}, {1, 1},  {7, u"O'Brien"}, {17, 1}};
// Its position (100, 200) is shared with no other fixture object, so a search by point must find
// exactly this one.
const std::vector<ObjectEntry> kPointAt100 = {
    {19, fsPOINT}, {20, 0}, {{}, 100}, {{}, 200}, {21, 0}, {7, u"Selection"}, {17, 1}};

// The fixture objects in a layer database or in the temporary data set.
class ModelReading : public ::testing::TestWithParam<std::tuple<Backend, bool>> {
protected:
    // The temporary data set needs no Open and no Layer, so m_layer stays null there; a test that
    // uses m_layer must first rule out the temporary case. A skip or a failed assertion here keeps
    // the test body from running.
    void SetUp() override {
        const auto [backend, temporary] = GetParam();
        m_model = MakeComObject<CMEModel>();
        if (temporary) {
            ASSERT_EQ(m_model->put_UseTemporaryDataSet(1), S_OK);
        } else {
            m_layer = std::make_unique<Layer>(backend);
            if (!m_layer->Ready()) {
                GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
            }
            const ado::OwnedBstr layerString(m_layer->LayerString());
            ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        }
        // The order of insertion matters: a database returns the objects in this order, and the
        // tests index into the result accordingly.
        m_pointId = Insert(kPoint);
        m_polygonId = Insert(kPolygon);
        m_point100Id = Insert(kPointAt100);
    }
    bool Temporary() const { return std::get<1>(GetParam()); }
    // The model writes the new ID into id, which later reads are compared with.
    LONG Insert(const std::vector<ObjectEntry>& entries) {
        MapObjectArray array(entries);
        LONG id = 0;
        EXPECT_EQ(m_model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
        return id;
    }
    // The objects are replaced on S_OK and left as they were on any other result. The variant is
    // cleared either way, which is why it is initialised before the call.
    HRESULT Read(EFilterType type, VARIANT value, std::vector<std::vector<Entry>>& objects) {
        VARIANT result;
        VariantInit(&result);
        const HRESULT hr = m_model->ReadGeoDataFromDB(type, value, &result);
        if (hr == S_OK) {
            objects = Objects(result);
        }
        VariantClear(&result);
        return hr;
    }
    // With a failure code as the expected result, the returned list is empty.
    std::vector<std::vector<Entry>> ReadText(EFilterType type, const char16_t* text,
                                             HRESULT expected = S_OK) {
        const ado::OwnedBstr value(text);
        std::vector<std::vector<Entry>> objects;
        EXPECT_EQ(Read(type, TextVariant(value), objects), expected);
        return objects;
    }
    HRESULT Query(const std::u16string& text, LONG* count = nullptr) {
        const ado::OwnedBstr query(text);
        IUnknown* rs = nullptr;
        const HRESULT hr = m_model->GetRecordSetByQuery(query.Get(), &rs);
        // The pointer decides here, not the result code: the temporary data set can return
        // E_INVALIDARG together with a record set, which still has to be counted and released.
        // Without a record set, count keeps its old value.
        if (rs != nullptr) {
            if (count != nullptr) {
                *count = RecordCount(rs);
            }
            rs->Release();
        }
        return hr;
    }

    // Declared before m_model and so destroyed after it: the model's reference is released while
    // the layer still exists.
    std::unique_ptr<Layer> m_layer;
    ComPtr<CMEModel> m_model;
    LONG m_pointId = 0;
    LONG m_polygonId = 0;
    LONG m_point100Id = 0;
};

// A search without a hit succeeds with a 1 x 0 array, so a host can loop over the bounds without a
// special case.
TEST_P(ModelReading, NothingMatchingGivesAnEmptyArray) {
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(m_model->ReadGeoDataFromDB(ftLAYER, ado::Long(99), &result), S_OK);
    EXPECT_EQ(Upper(result.parray, 1), 0);
    EXPECT_EQ(Upper(result.parray, 2), -1);
    VariantClear(&result);
}

TEST_P(ModelReading, ObjectArraysOfEveryObject) {
    std::vector<std::vector<Entry>> objects;
    ASSERT_EQ(Read(ftNONE, VARIANT{}, objects), S_OK);
    ASSERT_EQ(objects.size(), 3u);
    if (Temporary()) { // Layer, then ID: the polygon and the second point, then the first point
        // Index 5 holds the ID of a point, because its count of 0 is followed by no coordinates.
        // In a polygon the coordinates stand there, so the polygon is recognised by its type.
        EXPECT_EQ(objects[0][0].text, std::to_string(fsPOLYGON));
        EXPECT_EQ(objects[1][5].text, std::to_string(m_point100Id));
        EXPECT_EQ(objects[2][5].text, std::to_string(m_pointId));
        // Puts the first point and the polygon where a database has them, so that the checks below
        // serve both cases.
        objects = {objects[2], objects[0]};
    }
    const auto& point = objects[0];
    // Entry 20 went in as 0 and comes back empty. The ID follows directly after the count.
    const std::vector<Entry> head = {{19, VT_I4, "12"}, {20, VT_EMPTY, ""},
                                     {22, VT_I4, "10"}, {22, VT_I4, "20"},
                                     {21, VT_I4, "0"},  {0, VT_I4, std::to_string(m_pointId)}};
    // Must hold before the range of six entries is taken, since iterators past the end would be
    // undefined.
    ASSERT_GE(point.size(), head.size());
    EXPECT_EQ(std::vector<Entry>(point.begin(), point.begin() + 6), head);
    // The data set's object has one entry more than the database's.
    EXPECT_EQ(point.size(), Temporary() ? 25u : 24u);
    // The group stands seven places after the ID, at index 12.
    EXPECT_EQ(point[5 + 7], (Entry{7, VT_BSTR, "Points"}));
    if (Temporary()) {
        EXPECT_EQ(point[point.size() - 2].id, ftMAXSCALE);
        EXPECT_EQ(point[point.size() - 2].type, VT_NULL); // the group stands in no filter
        EXPECT_EQ(point.back(), (Entry{23, VT_I4, "45"}));
    } else {
        // The database gives this value as a double and the data set as a long. Both read "45" as
        // text, so the type is what tells them apart.
        EXPECT_EQ(point.back(), (Entry{23, VT_R8, "45"}));
    }
    // GeoFlag 1: the reference point stands before the count and the six coordinates.
    const auto& polygon = objects[1];
    const std::vector<Entry> polygonHead = {{19, VT_I4, "10"}, {20, VT_EMPTY, ""}, {22, VT_I4, "1"},
                                            {22, VT_I4, "2"},  {21, VT_I4, "3"},   {22, VT_I4, "0"},
                                            {22, VT_I4, "0"},  {22, VT_I4, "10"},  {22, VT_I4, "0"},
                                            {22, VT_I4, "10"}, {22, VT_I4, "10"}};
    ASSERT_GE(polygon.size(), polygonHead.size());
    EXPECT_EQ(std::vector<Entry>(polygon.begin(), polygon.begin() + 11), polygonHead);
}

// Each kind of search takes its value as text, and the error code depends on what is wrong: a
// malformed point or an unknown kind gives E_ABORT, a layer that is no number gives E_FAIL.
TEST_P(ModelReading, SearchKinds) {
    auto found = ReadText(ftOBJECTGROUP, u"O'Brien");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0][0].text, std::to_string(fsPOLYGON));
    // A group whose name holds the letters of SELECT is a criterion like any other.
    EXPECT_EQ(ReadText(ftOBJECTGROUP, u"Selection").size(), 1u);
    // The text is x and y with a comma between them. Below, a missing y and a y that is no number
    // are both refused.
    found = ReadText(ftOBJECTPOINT, u"100,200");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0][5].text, std::to_string(m_point100Id));
    ReadText(ftOBJECTPOINT, u"100", E_ABORT);
    ReadText(ftOBJECTPOINT, u"100,x", E_ABORT);
    // The polygon and the second point are on layer 1, the first point is on layer 2.
    EXPECT_EQ(ReadText(ftLAYER, u"1").size(), 2u);
    ReadText(ftLAYER, u"one", E_FAIL);
    std::vector<std::vector<Entry>> none;
    // The cast passes a value that the model does not search by.
    EXPECT_EQ(Read(static_cast<EFilterType>(24), ado::Long(1), none), E_ABORT);
}

// An unknown ID is no error: the call succeeds and returns a record set without rows, so a host
// looks at the count and not at the pointer.
TEST_P(ModelReading, RecordsetOfAnUnknownIdIsEmpty) {
    IUnknown* rs = nullptr;
    ASSERT_EQ(m_model->GetRecordSetByID(4711, &rs), S_OK);
    ASSERT_NE(rs, nullptr);
    EXPECT_EQ(RecordCount(rs), 0);
    // The first record set is released before rs is passed again, because the next call overwrites
    // the pointer.
    rs->Release();
    ASSERT_EQ(m_model->GetRecordSetByID(m_polygonId, &rs), S_OK);
    EXPECT_EQ(RecordCount(rs), 1);
    rs->Release();
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ModelReading,
                         ::testing::Values(std::tuple{Backend::kSqlite, false}));
INSTANTIATE_TEST_SUITE_P(Postgres, ModelReading,
                         ::testing::Values(std::tuple{Backend::kPostgres, false}));
// The backend in this tuple has no effect, as SetUp creates no Layer when the second value is
// true.
INSTANTIATE_TEST_SUITE_P(Temporary, ModelReading,
                         ::testing::Values(std::tuple{Backend::kSqlite, true}));

// A host's query may read the layer and never change it.
class HostQuery : public ModelReading {};

// The statements name the tables by placeholders such as %IndexTab%, which stand for the layer's
// own table names.
TEST_P(HostQuery, OnlyReadingStatementsRun) {
    LONG count = -1;
    // Both points have a count of 0 and the polygon has 3, so two rows match.
    EXPECT_EQ(Query(u"SELECT ID FROM %IndexTab% WHERE NumberOfPoints = 0", &count), S_OK);
    EXPECT_EQ(count, 2);
    // Besides plain writes, this covers a write behind a harmless SELECT. In the fifth text the
    // first semicolon lies inside a string literal and the second one really ends the statement,
    // so looking at the first word or the first semicolon is not enough.
    for (const char16_t* text :
         {u"DELETE FROM %IndexTab%", u"DROP TABLE %AttrTab%", u"UPDATE %IndexTab% SET Left_X = 1",
          u"SELECT ID FROM %IndexTab%; DELETE FROM %IndexTab%",
          u"SELECT ID FROM %IndexTab% WHERE Left_X = ';' ;\n DELETE FROM %IndexTab%",
          u"INSERT INTO %IndexTab% (ID) VALUES (99)"}) {
        EXPECT_EQ(Query(text), E_INVALIDARG) << com::ToUtf8(text);
    }
    // Three objects were inserted, with one row each in both tables. The counts are read through
    // the Layer and not through the model under test.
    EXPECT_EQ(m_layer->Value(u"SELECT COUNT(*) FROM %IndexTab%"), "3");
    EXPECT_EQ(m_layer->Value(u"SELECT COUNT(*) FROM %AttrTab%"), "3");
}

// There is no temporary instance, because the test reads m_layer, which is null in that case.
INSTANTIATE_TEST_SUITE_P(Sqlite, HostQuery, ::testing::Values(std::tuple{Backend::kSqlite, false}));
INSTANTIATE_TEST_SUITE_P(Postgres, HostQuery,
                         ::testing::Values(std::tuple{Backend::kPostgres, false}));

// A fixture type of its own gives this test its own suite, which can then be instantiated for the
// temporary data set alone.
class TemporaryQuery : public ModelReading {};

// The data set takes a whole statement or a bare criterion. From a statement it applies the
// condition after WHERE; the table name x stands for nothing, and neither the case of the keywords
// nor leading blanks matter.
TEST_P(TemporaryQuery, CriteriaAndStatements) {
    LONG count = -1;
    EXPECT_EQ(Query(u"SELECT * FROM x WHERE Layer = 2", &count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Query(u"  select * FROM x where Layer = 1", &count), S_OK);
    EXPECT_EQ(count, 2);
    // Without a WHERE the call reports an error and yet hands out a record set, so a host that
    // sees E_INVALIDARG may still have something to release.
    EXPECT_EQ(Query(u"SELECT * FROM x", &count), E_INVALIDARG);
    EXPECT_EQ(count, 3); // the unfiltered clone
    EXPECT_EQ(Query(u"ObjectGroup = 'Selection'", &count), S_OK);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Query(u"NoSuchField = 1", &count), E_INVALIDARG);
}

INSTANTIATE_TEST_SUITE_P(Temporary, TemporaryQuery,
                         ::testing::Values(std::tuple{Backend::kSqlite, true}));

TEST(ReadOnlyLayer, HostQueryThatWritesIsRefused) {
    Layer layer(Backend::kSqlite);
    // The row is written through the Layer, since the model is opened read-only below.
    layer.Execute(u"INSERT INTO %IndexTab% (ID, ObjectType, Left_X, Top_Y, Right_X, Bottom_Y, "
                  u"NumberOfPoints) VALUES (1, 12, 0, 0, 0, 0, 0)");
    auto model = MakeComObject<CMEModel>();
    auto layerString = layer.LayerString();
    // The option goes in front of "Data Source=", so the layer string has to contain that text:
    // inserting at npos would throw.
    layerString.insert(layerString.find(u"Data Source="), u"FORCEREADONLY=TRUE;");
    const ado::OwnedBstr text(layerString);
    ASSERT_EQ(model->Open(text.Get(), nullptr, nullptr, 0), S_OK);
    IUnknown* rs = nullptr;
    const ado::OwnedBstr select(u"SELECT ID FROM %IndexTab%");
    ASSERT_EQ(model->GetRecordSetByQuery(select.Get(), &rs), S_OK);
    EXPECT_EQ(RecordCount(rs), 1);
    rs->Release();
    const ado::OwnedBstr del(u"DELETE FROM %IndexTab%");
    // rs still holds the released pointer. Setting it to null makes the check below show that the
    // refused call handed out nothing.
    rs = nullptr;
    EXPECT_EQ(model->GetRecordSetByQuery(del.Get(), &rs), E_INVALIDARG);
    EXPECT_EQ(rs, nullptr);
    ComPtr<IErrorInfo> info;
    // GetErrorInfo returns S_FALSE when the thread has no error object, so S_OK shows that the
    // refusal left one for the host.
    EXPECT_EQ(GetErrorInfo(0, info.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(layer.Value(u"SELECT COUNT(*) FROM %IndexTab%"), "1");
}

// A host's query that would run for ever ends at the layer's time limit with a text that says
// so, and the connection answers the next query.
class HostQueryLimit : public ::testing::TestWithParam<Backend> {};

TEST_P(HostQueryLimit, AnEndlessQueryEndsAtTheLimitAndTheConnectionStaysUsable) {
    // QUERYTIMEOUT is in seconds, as the message checked below confirms.
    Layer layer(GetParam(), u"Roads", u"QUERYTIMEOUT=1;");
    if (!layer.Ready()) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    layer.Execute(u"INSERT INTO %IndexTab% (ID, ObjectType, Left_X, Top_Y, Right_X, Bottom_Y, "
                  u"NumberOfPoints) VALUES (1, 12, 0, 0, 0, 0, 0)");
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr text(layer.LayerString());
    ASSERT_EQ(model->Open(text.Get(), nullptr, nullptr, 0), S_OK);
    // The recursion has no end condition, so the count can never finish by itself.
    const ado::OwnedBstr endless(u"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c) "
                                 u"SELECT count(*) FROM c");
    (void)fixtures::TakeThreadError();
    IUnknown* rs = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(model->GetRecordSetByQuery(endless.Get(), &rs), E_FAIL);
    // Ten seconds leave a slow machine ample room above the limit of one second, while a query
    // that is not stopped still fails the test. The steady clock is not affected by changes of the
    // system time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(rs, nullptr);
    // Any older error was taken off the thread before the query, so this text belongs to the call
    // that ran into the limit.
    EXPECT_NE(fixtures::TakeThreadError().description.find(u"time limit of 1 seconds"),
              std::u16string::npos);
    const ado::OwnedBstr select(u"SELECT ID FROM %IndexTab%");
    ASSERT_EQ(model->GetRecordSetByQuery(select.Get(), &rs), S_OK);
    EXPECT_EQ(RecordCount(rs), 1);
    rs->Release();
}

INSTANTIATE_TEST_SUITE_P(Backends, HostQueryLimit,
                         ::testing::Values(Backend::kSqlite, Backend::kPostgres), BackendName);

// A damaged layer database whose row claims 300,000,000 points for a point list of three
// pairs: the object comes back at once with the three points, and its count says three.
TEST(DamagedLayer, APointCountAboveThePointListIsCutToItsPairs) {
    Layer layer(Backend::kSqlite);
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr layerString(layer.LayerString());
    ASSERT_EQ(model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
    MapObjectArray array(kPolygon);
    LONG id = 0;
    ASSERT_EQ(model->InsertGeoDataToDB(array.Get(), &id, rtNO), S_OK);
    // The object is first stored properly through the model, then the count alone is overwritten.
    // No WHERE is needed, as the table has a single row.
    layer.Execute(u"UPDATE %IndexTab% SET NumberOfPoints = 300000000");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(model->ReadGeoDataFromDB(ftNONE, VARIANT{}, &result), S_OK);
    const auto objects = Objects(result);
    VariantClear(&result);
    ASSERT_EQ(objects.size(), 1u);
    const auto& polygon = objects[0];
    // Type, reference point and its two coordinates, then the count and three pairs.
    ASSERT_GE(polygon.size(), 11u);
    // The stored list (0, 0), (10, 0), (10, 10) sets the count, not the number in the row. Its
    // last pair stands at indexes 9 and 10.
    EXPECT_EQ(polygon[4], (Entry{21, VT_I4, "3"}));
    EXPECT_EQ(polygon[9], (Entry{22, VT_I4, "10"}));
    EXPECT_EQ(polygon[10], (Entry{22, VT_I4, "10"}));
    EXPECT_NE(polygon[11].id, 22);
}

TEST(ModelImagePath, AccessLayerGivesTheSettingsFolder) {
    Layer layer(Backend::kSqlite);
    auto model = MakeComObject<CMEModel>();
    const ado::OwnedBstr layerString(layer.LayerString());
    ASSERT_EQ(model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
    const ado::OwnedBstr file(com::ToUtf16(layer.Folder()) + u"/Roads.edt/Roads.mdb");
    // The path is given with forward slashes, while the image path is expected with backslashes
    // and a trailing one, so that a file name can be appended directly.
    ASSERT_EQ(model->put_Path(file.Get()), S_OK);
    BSTR path = nullptr;
    ASSERT_EQ(model->get_ImagePath(&path), S_OK);
    const auto text = com::ToUtf8(std::u16string(path, SysStringLen(path)));
    // The caller owns the returned BSTR, and its text has been copied by now.
    SysFreeString(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\\');
    EXPECT_NE(text.find("\\Roads.edt\\"), std::string::npos) << text;
    EXPECT_EQ(model->get_ImagePath(nullptr), E_POINTER);
}

} // namespace
} // namespace storetest

namespace storetest {
namespace {

using FilterRows = std::vector<std::pair<std::string, double>>;

// A filter is a named list of rows, each a group with its scale. The helpers turn it into pairs
// and back, which lets the tests compare whole filters, order included.
class Filters : public ModelReading {
protected:
    // Each inner list is one row of the filter, with id 7 for the group and id 18 for the scale.
    HRESULT Put(const char16_t* name, const std::vector<std::vector<ObjectEntry>>& entries) {
        FilterArray array(entries);
        const ado::OwnedBstr text(name);
        return m_model->put_FilterProperties(text.Get(), array.Get());
    }
    // The result is a 2 x N array with the rows in its first line and empty cells in the second. A
    // row is itself a 2 x 2 array: the ids 7 and 18 above, the values, for example "Points" and
    // 2.5, below.
    FilterRows Get(const char16_t* name) {
        const ado::OwnedBstr text(name);
        VARIANT result;
        VariantInit(&result);
        FilterRows rows;
        EXPECT_EQ(m_model->get_FilterProperties(text.Get(), &result), S_OK);
        EXPECT_EQ(Upper(result.parray, 1), 1);
        for (LONG i = 0; i <= Upper(result.parray, 2); ++i) {
            VARIANT entry = Cell(result.parray, 0, i);
            VARIANT second = Cell(result.parray, 1, i);
            EXPECT_EQ(second.vt, VT_EMPTY);
            EXPECT_EQ(Upper(entry.parray, 2), 1);
            EXPECT_EQ(Cell(entry.parray, 0, 0).lVal, ftOBJECTGROUP);
            EXPECT_EQ(Cell(entry.parray, 0, 1).lVal, ftMAXSCALE);
            VARIANT group = Cell(entry.parray, 1, 0);
            VARIANT scale = Cell(entry.parray, 1, 1);
            // dblVal is meaningful just for VT_R8, so the type is checked first.
            EXPECT_EQ(scale.vt, VT_R8);
            rows.emplace_back(TextOfValue(group), scale.dblVal);
            // The group is a copy with a text of its own, so clearing the entry alone would not
            // free it.
            VariantClear(&group);
            VariantClear(&entry);
        }
        VariantClear(&result);
        return rows;
    }
};

TEST_P(Filters, PutReplacesTheFilterAndGetReturnsIt) {
    EXPECT_EQ(Get(u"Standard"), FilterRows{});
    ASSERT_EQ(Put(u"Standard", {{{7, u"A"}, {18, 2.5}}, {{7, u"B"}, {18, 0.0}}}), S_OK);
    // None of the rows A and B put before may remain. The second row has no group and takes
    // "Points" from the row above it; the third gives its scale as text, which comes back as the
    // number 7.5.
    ASSERT_EQ(Put(u"Standard", {{{7, u"Points"}, {18, 2.5}},
                                {{18, 4.0}}, // the group of the entry before
                                {{7, u"O'Brien"}, {18, u"7.5"}}}),
              S_OK);
    const FilterRows expected{{"Points", 2.5}, {"Points", 4.0}, {"O'Brien", 7.5}};
    EXPECT_EQ(Get(u"Standard"), expected);
    if (Temporary()) {
        EXPECT_EQ(Get(u"Other"), expected); // one filter, whatever its name
        EXPECT_EQ(Put(u"Standard", {{{7, u"points"}, {18, 2.5}}}), S_OK);
        std::vector<std::vector<Entry>> objects;
        ASSERT_EQ(Read(ftNONE, VARIANT{}, objects), S_OK);
        for (const auto& object : objects) {
            // Once a filter has been put, a group that it does not list has the scale 0, not the
            // null seen without a filter. "points" does not match "Points", so all the objects are
            // at 0.
            EXPECT_EQ(object[object.size() - 2], (Entry{18, VT_R8, "0"})); // case-sensitive
        }
    } else {
        ASSERT_EQ(Put(u"It's", {{{7, u"Points"}, {18, 1.0}}}), S_OK);
        EXPECT_EQ(Get(u"It's"), (FilterRows{{"Points", 1.0}}));
        EXPECT_EQ(Get(u"Standard"), expected);
        // The table keeps a scale to ten significant digits.
        ASSERT_EQ(Put(u"Fine", {{{7, u"Points"}, {18, 0.123456789012345}}}), S_OK);
        // 0.123456789012345 cut to ten significant digits is 0.1234567890, which equals
        // 0.123456789.
        EXPECT_EQ(Get(u"Fine"), (FilterRows{{"Points", 0.123456789}}));
        // Putting an empty list removes the rows of that filter and leaves the other names alone.
        ASSERT_EQ(Put(u"Fine", {}), S_OK);
        EXPECT_EQ(Put(u"Standard", {}), S_OK);
        EXPECT_EQ(Get(u"Standard"), FilterRows{});
        // "Standard" and "Fine" are empty by now, so the one row left is that of "It's".
        EXPECT_EQ(m_layer->Value(u"SELECT COUNT(*) FROM %FltPropsTab%"), "1");
    }
}

TEST_P(Filters, ScalesReachTheObjects) {
    ASSERT_EQ(Put(u"Standard", {{{7, u"Points"}, {18, 2.5}}}), S_OK);
    std::vector<std::vector<Entry>> objects;
    ASSERT_EQ(Read(ftMAXSCALE, ado::Long(0), objects), S_OK);
    if (Temporary()) {
        EXPECT_EQ(objects.size(), 2u); // the rows of the other groups are at 0
    }
    // A scale of 2.5 must not be found as 2, neither by rounding nor by cutting off the fraction.
    ASSERT_EQ(Read(ftMAXSCALE, ado::Long(2), objects), S_OK);
    EXPECT_EQ(objects.size(), 0u);
    const ado::OwnedBstr scale(u"2.5");
    ASSERT_EQ(Read(ftMAXSCALE, ado::Text(scale), objects), S_OK);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0][5].text, std::to_string(m_pointId));
}

TEST_P(Filters, BadInputChangesNothing) {
    ASSERT_EQ(Put(u"Standard", {{{7, u"Points"}, {18, 2.5}}}), S_OK);
    EXPECT_EQ(m_model->put_FilterProperties(nullptr, VARIANT{}), E_FAIL);
    // The first row is valid, but the second one's scale is no number. The whole call is refused
    // before the old filter is touched, so "Points" at 2.5 is still there afterwards.
    EXPECT_EQ(Put(u"Standard", {{{7, u"A"}, {18, 1.0}}, {{18, u"not a number"}}}), E_FAIL);
    EXPECT_EQ(Get(u"Standard"), (FilterRows{{"Points", 2.5}}));
    EXPECT_EQ(m_model->get_FilterProperties(nullptr, nullptr), E_POINTER);
}

// A host may hand the array by reference (VT_BYREF | VT_ARRAY | VT_VARIANT), the outer array
// or an entry: the model reads the array it refers to.
TEST_P(Filters, ArraysByReferenceAreRead) {
    FilterArray entryHolder({{{7, u"Points"}, {18, 2.5}}});
    VARIANT outer = entryHolder.Get();
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    // The reference points into outer, which therefore has to live until the call has returned.
    byRef.pparray = &outer.parray;
    const ado::OwnedBstr name(u"Standard");
    ASSERT_EQ(m_model->put_FilterProperties(name.Get(), byRef), S_OK);
    EXPECT_EQ(Get(u"Standard"), (FilterRows{{"Points", 2.5}}));

    // An entry by reference inside the outer array.
    MapObjectArray pairs({{7, u"Lines"}, {18, 4.0}});
    VARIANT pairsValue = pairs.Get();
    // Two cells in the first dimension and one in the second, the shape of a filter with a single
    // row. The cell at {1, 0} is not filled and stays empty.
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {1, 0}};
    VARIANT holder;
    VariantInit(&holder);
    holder.vt = VT_ARRAY | VT_VARIANT;
    holder.parray = SafeArrayCreate(VT_VARIANT, 2, bounds);
    VARIANT entry;
    VariantInit(&entry);
    entry.vt = VT_BYREF | VT_ARRAY | VT_VARIANT;
    entry.pparray = &pairsValue.parray;
    LONG index[2] = {0, 0};
    // Copying a by-reference variant copies the pointer and not the array, so pairsValue has to
    // outlive holder's use.
    ASSERT_EQ(SafeArrayPutElement(holder.parray, index, &entry), S_OK);
    ASSERT_EQ(m_model->put_FilterProperties(name.Get(), holder), S_OK);
    EXPECT_EQ(Get(u"Standard"), (FilterRows{{"Lines", 4.0}}));
    // Frees the outer array alone; the entry in it is a reference and does not own the array it
    // points to.
    VariantClear(&holder);
}

TEST_P(Filters, RefusedRowLeavesTheOthers) {
    if (Temporary()) {
        GTEST_SKIP() << "the filter list in memory takes any group";
    }
    ASSERT_EQ(Put(u"Standard", {{{7, u"Points"}, {18, 2.5}}}), S_OK);
    // A group name of 51 characters is refused by the filter table.
    const std::u16string tooLong(51, u'x');
    // Unlike a scale that is no number, a row that the database refuses does not fail the call: A
    // and C are stored, the middle row is dropped, and the former "Points" row is gone.
    ASSERT_EQ(Put(u"Standard",
                  {{{7, u"A"}, {18, 1.0}}, {{7, tooLong}, {18, 2.0}}, {{7, u"C"}, {18, 3.0}}}),
              S_OK);
    EXPECT_EQ(Get(u"Standard"), (FilterRows{{"A", 1.0}, {"C", 3.0}}));
}

// Deleting the objects one by one, down to the last, leaves the filter, and objects inserted
// afterwards take its scale; so does a compaction of the data set. Deleting every object at
// once keeps the database's filter table but drops the data set with its filter list.
TEST_P(Filters, TheFilterOutlivesTheLastObjectAndACompaction) {
    ASSERT_EQ(Put(u"Standard", {{{7, u"Points"}, {18, 2.5}}}), S_OK);
    for (const LONG id : {m_pointId, m_polygonId, m_point100Id}) {
        ASSERT_EQ(m_model->DeleteGeoDataFromDB(id, rtNO), S_OK);
    }
    EXPECT_EQ(Get(u"Standard"), (FilterRows{{"Points", 2.5}}));
    // The object gets a new ID, and the search by scale must find that one.
    const LONG id = Insert(kPoint);
    const ado::OwnedBstr scale(u"2.5");
    std::vector<std::vector<Entry>> objects;
    ASSERT_EQ(Read(ftMAXSCALE, ado::Text(scale), objects), S_OK);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0][5].text, std::to_string(id));
    if (Temporary()) {
        // The number of rounds is tied to the point at which the model compacts: the counter must
        // stand at exactly 0 after the last update. If that point is changed, this loop has to
        // follow.
        for (int i = 0; i < 1000; ++i) {
            MapObjectArray array(kPoint);
            // The model receives a pointer to the ID, so each round passes a fresh copy and id
            // keeps its value.
            LONG same = id;
            ASSERT_EQ(m_model->UpdateGeoDataFromDB(array.Get(), &same, rtNO), S_OK);
        }
        EXPECT_EQ(m_model->ChangeCounter(), 0); // compacted
        EXPECT_EQ(Get(u"Standard"), (FilterRows{{"Points", 2.5}}));
    }
    ASSERT_EQ(m_model->DeleteAllDataFromDB(rtNO), S_OK);
    const FilterRows left = Temporary() ? FilterRows{} : FilterRows{{"Points", 2.5}};
    EXPECT_EQ(Get(u"Standard"), left);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, Filters, ::testing::Values(std::tuple{Backend::kSqlite, false}));
INSTANTIATE_TEST_SUITE_P(Postgres, Filters,
                         ::testing::Values(std::tuple{Backend::kPostgres, false}));
INSTANTIATE_TEST_SUITE_P(Temporary, Filters, ::testing::Values(std::tuple{Backend::kSqlite, true}));

} // namespace
} // namespace storetest

namespace storetest {
namespace {

// New layers from the template that the built module carries.
class NewLayer : public ::testing::Test {
protected:
    // Looks for the library beside the running test program, so the working directory does not
    // matter. readlink adds no terminator, hence the length n; when it fails, the path is empty
    // and loading is left to fail.
    static void SetUpTestSuite() {
        char self[4096] = {};
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        const std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
        s_module =
            LoadLibraryW(com::ToUtf16(path.substr(0, path.rfind('/')) + "/libtesmar.so").c_str());
        SetLayerTemplateModuleForTesting(s_module);
    }
    static void TearDownTestSuite() {
        // The module is taken out of use before it is freed, so that no handle to an unloaded
        // library stays behind.
        SetLayerTemplateModuleForTesting(nullptr);
        FreeLibrary(s_module);
    }
    void SetUp() override {
        // Loading happens once for the suite, so a failure is reported here, in each test that
        // depends on it.
        ASSERT_NE(s_module, nullptr);
        m_model = MakeComObject<CMEModel>();
    }
    // A null name is passed on as null, so the tests can tell it from an empty one. The parent is
    // the folder in which the new layer's own folder is made.
    HRESULT Make(const char16_t* name, const char16_t* visible, const std::string& parent) {
        const ado::OwnedBstr n(name == nullptr ? u"" : name);
        const ado::OwnedBstr v(visible);
        const ado::OwnedBstr p(com::ToUtf16(parent));
        return m_model->put_DBName(name == nullptr ? nullptr : n.Get(), v.Get(), p.Get());
    }
    // Reads the first field of the first row over a connection of its own, independent of the
    // model under test.
    std::string Scalar(const std::string& database, const std::u16string& sql) {
        auto connection = CreateAdoObject<_Connection>(CLSID_Connection);
        connection->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(database));
        auto rs = connection->Execute(sql);
        // The value is taken before Close, because closing an ADO connection also closes its
        // record sets.
        const auto value = rs->GetFields()->GetItem(0)->GetValue();
        connection->Close();
        return TextOfValue(value.Get());
    }
    std::string Visible(const std::string& ini, const char16_t* section) {
        char16_t buffer[256] = {};
        GetPrivateProfileStringW(section, u"VisibleName", u"<none>", buffer, 256,
                                 com::ToUtf16(ini).c_str());
        return com::ToUtf8(buffer);
    }
    // Counts files and folders at any depth. A folder that cannot be opened gives the end iterator
    // at once and so a count of 0.
    static size_t Entries(const std::string& folder) {
        std::error_code error;
        size_t count = 0;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
             it != std::filesystem::recursive_directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    static HMODULE s_module;
    ScratchFolder m_folder{"mestore-new"};
    ComPtr<CMEModel> m_model;
};

HMODULE NewLayer::s_module = nullptr;

TEST_F(NewLayer, MakesFolderDatabaseStandardFilterAndSettings) {
    ASSERT_EQ(Make(u"Roads", u"", m_folder.Path()), S_OK);
    const auto database = m_folder.Path() + "/Roads.edt/Roads.mdb";
    const auto ini = m_folder.Path() + "/Roads.edt/Roads.ini";
    // A new layer starts with 16 rows in its "Standard" filter, all at 2.5.
    EXPECT_EQ(Scalar(database, u"SELECT COUNT(*) FROM [_FILTERPROPERTIES] WHERE FilterName = "
                               u"'Standard' AND MaxScale = 2.5"),
              "16");
    // An empty visible name falls back to the name of the layer.
    EXPECT_EQ(Visible(ini, u"MapEdit Roads"), "Roads");
    // Again, with a trailing separator: the database stays, the visible name changes.
    auto connection = CreateAdoObject<_Connection>(CLSID_Connection);
    // Emptying the table marks the database: if the second call made the file anew, the 16 rows
    // would be back, while 0 shows that the existing file was kept.
    connection->Open(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(database));
    connection->Execute(u"DELETE FROM [_FILTERPROPERTIES]", nullptr,
                        adCmdText | adExecuteNoRecords);
    connection->Close();
    ASSERT_EQ(Scalar(database, u"SELECT COUNT(*) FROM [_FILTERPROPERTIES]"), "0");
    ASSERT_EQ(Make(u"Roads", u"Main roads", m_folder.Path() + "/"), S_OK);
    EXPECT_EQ(Scalar(database, u"SELECT COUNT(*) FROM [_FILTERPROPERTIES]"), "0");
    EXPECT_EQ(Visible(ini, u"MapEdit Roads"), "Main roads");
}

// A model opened on a layer of another kind makes the same layer file: a file layer, and a
// server layer, whose own table names the new file does not have.
TEST_F(NewLayer, AModelOpenedOnAnyLayerGivesTheNewFileItsStandardFilter) {
    for (const Backend backend : {Backend::kSqlite, Backend::kPostgres}) {
        SCOPED_TRACE(BackendName(::testing::TestParamInfo<Backend>(backend, 0)));
        Layer layer(backend);
        if (!layer.Ready()) {
            // A skip would mark the whole test as skipped although the file layer has already been
            // checked.
            continue; // no test server (CARTAVION_TEST_PG)
        }
        m_model = MakeComObject<CMEModel>();
        const ado::OwnedBstr layerString(layer.LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        // Each backend gets its own parent folder. In a shared one the second round would find the
        // database of the first and keep it, which would prove nothing.
        const std::string parent =
            m_folder.Path() + "/" + (backend == Backend::kSqlite ? "file" : "server");
        std::filesystem::create_directories(parent);
        ASSERT_EQ(Make(u"Notes", u"", parent), S_OK);
        EXPECT_EQ(Scalar(parent + "/Notes.edt/Notes.mdb",
                         u"SELECT COUNT(*) FROM [_FILTERPROPERTIES] WHERE FilterName = "
                         u"'Standard' AND MaxScale = 2.5"),
                  "16");
        // m_model belongs to the fixture and would outlive this round's layer, so it is released
        // before the layer is destroyed.
        m_model.Reset();
    }
}

// Without a folder the new layer lies beside the model's own layer in its "MapEdit" folder,
// whether that layer is a folder of its own or a layer file directly in "MapEdit".
TEST_F(NewLayer, WithoutAFolderTheLayerGoesBesideTheModelsLayer) {
    Layer layer(Backend::kSqlite);
    const std::string mapEdit = m_folder.Path() + "/MapEdit";
    std::filesystem::create_directories(mapEdit + "/Roads.edt");
    // The first path has the layer in a folder of its own, the second directly in "MapEdit" and
    // with its extension in capitals. In both cases the new layer must end up at MapEdit/New.edt.
    for (const char* own : {"/Roads.edt/Roads.mdb", "/Rivers.EDT"}) {
        SCOPED_TRACE(own);
        m_model = MakeComObject<CMEModel>();
        const ado::OwnedBstr layerString(layer.LayerString());
        ASSERT_EQ(m_model->Open(layerString.Get(), nullptr, nullptr, 0), S_OK);
        const ado::OwnedBstr path(com::ToUtf16(mapEdit + own));
        ASSERT_EQ(m_model->put_Path(path.Get()), S_OK);
        // Removes what the previous round made, so that the file found below comes from this
        // round.
        std::filesystem::remove_all(mapEdit + "/New.edt");
        ASSERT_EQ(Make(u"New", u"", ""), S_OK);
        EXPECT_TRUE(std::filesystem::is_regular_file(mapEdit + "/New.edt/New.mdb"));
        EXPECT_EQ(Visible(mapEdit + "/New.edt/New.ini", u"MapEdit New"), "New");
    }
}

TEST_F(NewLayer, RefusedNamesAndFoldersWriteNothing) {
    // Null, empty and blank names give no folder name, and the others contain a separator or stand
    // for the folder itself or its parent.
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"", u"  ", u"../x", u"a/b",
                                 u"a\\b", u".", u".."}) {
        EXPECT_EQ(Make(name, u"", m_folder.Path()), E_INVALIDARG);
    }
    // The parent folder has to exist already; missing levels are not created.
    EXPECT_EQ(Make(u"Roads", u"", m_folder.Path() + "/missing/deeper"), E_INVALIDARG);
    // No path given, and a model without one: never the root of the file system.
    EXPECT_EQ(Make(u"Roads", u"", ""), E_INVALIDARG);
    // Counts the leftovers of all the refused calls together, so a folder made before a refusal
    // would show up here.
    EXPECT_EQ(Entries(m_folder.Path()), 0u);
}

} // namespace
} // namespace storetest
