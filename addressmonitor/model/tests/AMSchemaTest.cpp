/*
 * Runs CAMSchema through its COM-style interface: naming a schema, giving it columns and
 * references, then creating, updating, reorganising and deleting its geo index. The file-based
 * tests share a fixture that points the module at a temporary root folder through the registry,
 * and they check results both through the schema's getters and directly in the SQLite file or on
 * disk. Input travels as two-dimensional variant arrays built by small helpers that also own the
 * variants and strings. Tests that check error info first take whatever is left on the thread, so
 * that what they read comes from the call under test. The last part repeats the main paths against
 * a PostgreSQL server and skips itself when none is configured.
 */
#include "addressmonitor/model/AMSchema.h"

#include "addressmonitor/geoindex/GeoIndexProviders.h"
#include "addressmonitor/model/AMModel.h"
#include "common/module/ModuleGlobals.h"
#include "common/variant/VariantArray.h"
#include "mapeditor/connection/DatabaseConnection.h"
#include "platform/base/Environment.h"
#include "platform/com/TextConvert.h"
#include "platform/profile/ProfileStrings.h"
#include "platform/registry/Registry.h"
#include "testing/ErrorInfoReader.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace addressmonitor {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;

// Owns one VARIANT for a scope. The constructor makes it VT_EMPTY, so the destructor's
// VariantClear is valid even when nothing was stored. Copying is off because two owners would free
// the same string or array twice.
struct Owned {
    Owned() { VariantInit(&v); }
    ~Owned() { VariantClear(&v); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    VARIANT v;
};

// Owns a BSTR passed as an input argument. The length is given explicitly, so the text need not
// end at its first null character. In/out arguments use a plain BSTR instead, because the callee
// may replace the pointer.
struct Bstr {
    explicit Bstr(const std::u16string& text)
        : b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(b); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR b;
};

// Turns a BSTR received from a call into an ordinary string and frees it. A null pointer gives an
// empty text. The variable is null afterwards, so it can be filled again or taken twice without a
// double free.
std::u16string Take(BSTR& text) {
    std::u16string result = text == nullptr ? u"" : text;
    SysFreeString(text);
    text = nullptr;
    return result;
}

// Writes a text element. The local string is freed right after SetAt, so the element must not
// depend on that buffer.
void Set(VariantArray& array, int32_t row, int32_t column, const std::u16string& text) {
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    array.SetAt(value, row, column);
    VariantClear(&value);
}
// Integer overload: stores a VT_I4, which owns no memory, so nothing has to be cleared afterwards.
void Set(VariantArray& array, int32_t row, int32_t column, int32_t number) {
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = number;
    array.SetAt(value, row, column);
}

// One column as the tests describe it. In a four-field input, current names the existing column
// that the entry refers to, or holds NEW_COLUMN for one to be added; a three-field input ignores
// it.
struct ColumnInput {
    std::u16string name;
    int32_t type;
    int32_t size;
    std::u16string current; // for UpdateGeoIndex
};

// The fields x columns input of put_Columns (3 fields) and UpdateGeoIndex (4 fields).
void Columns(Owned& out, const std::vector<ColumnInput>& columns, int32_t fields) {
    // Each field is a row and each table column is a column of the array: two columns with three
    // fields make a 3 x 2 array, with the second column's type at (1, 1).
    VariantArray array(out.v, fields, 0, static_cast<int32_t>(columns.size()), 0);
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto c = static_cast<int32_t>(i);
        Set(array, 0, c, columns[i].name);
        Set(array, 1, c, columns[i].type);
        Set(array, 2, c, columns[i].size);
        // A three-field array has rows 0 to 2 only, so the current name may be written only when
        // there is a fourth row.
        if (fields == 4) {
            Set(array, 3, c, columns[i].current);
        }
    }
}

// The names of a get_Columns result.
std::vector<std::u16string> Names(VARIANT& columns) {
    // The result has one row per column with its name in field 0, the transpose of what Columns()
    // builds. An element that is not a string adds an empty name, so the list keeps one entry per
    // row.
    std::vector<std::u16string> names;
    VariantArray array(columns);
    for (int32_t i = 0; i < array.Rows(); ++i) {
        const VARIANT name = array.GetAt(i, 0);
        names.emplace_back(name.vt == VT_BSTR ? name.bstrVal : u"");
    }
    return names;
}

// A root folder of the test's own, named by the registry the module reads at start-up.
class SchemaTest : public ::testing::Test {
protected:
    // The order matters: the environment variable is redirected before the registry key is
    // written, and the globals are initialised last, once the key names the temporary root. The
    // former value is kept for TearDown.
    void SetUp() override {
        SetAdoVersionTextForTesting(u"2.8");
        m_previous = platform::base::ReadEnvironment("CARTAVION_REGISTRY_DIR");
        fs::create_directories(m_folder / "registry");
        fs::create_directories(m_folder / "root");
        platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", m_folder / "registry");
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE,
                                  u"SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\RootDirectory", 0,
                                  nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const auto root = com::ToUtf16(m_folder / "root");
        // A null value name writes the key's default value. The size is in bytes and includes the
        // terminator: a path of 10 characters is stored as (10 + 1) * 2 = 22 bytes.
        ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(root.c_str()),
                                 static_cast<DWORD>((root.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
        InitModuleGlobals();
    }
    // Releases the schema while the test's settings still hold, then restores the environment
    // before initialising the globals again, so that later tests do not keep a root folder that is
    // about to vanish. A variable that was not set before is removed rather than set to an empty
    // value.
    void TearDown() override {
        m_schema.Reset();
        if (m_previous) {
            platform::base::SetEnvironment("CARTAVION_REGISTRY_DIR", *m_previous);
        } else {
            platform::base::ClearEnvironment("CARTAVION_REGISTRY_DIR");
        }
        InitModuleGlobals();
        SetAdoVersionTextForTesting(std::nullopt);
        GeoIndexDB::ClearSchemaCache();
    }
    // Returns a new schema that has its names but no database yet. The check is an EXPECT because
    // ASSERT macros can only be used in functions returning void; a refused name is therefore
    // reported, and the schema is returned all the same.
    ComPtr<CAMSchema> Named(const std::u16string& internal, const std::u16string& external) {
        auto schema = MakeComObject<CAMSchema>();
        const Bstr i(internal);
        const Bstr e(external);
        EXPECT_EQ(schema->put_SchemaName(i.b, e.b, nullptr), S_OK);
        return schema;
    }
    // Creates KUNDEN in the default folder; the returned layer path.
    std::u16string CreateKunden() {
        // The schema stays in the fixture, attached to its new database, so tests can go on with
        // m_schema. The path is an in/out argument: CreateGeoIndex may replace the string, and
        // Take frees whichever one comes back. The error text is only fetched when the expectation
        // fails.
        m_schema = Named(u"KUNDEN", u"Kunden");
        BSTR path = SysAllocString(u"");
        EXPECT_EQ(m_schema->CreateGeoIndex(&path), S_OK) << com::ToUtf8(LastError());
        return Take(path);
    }
    // The root folder as the module keeps it, with "\\" between its elements.
    std::u16string Root() const {
        auto root = com::ToUtf16(m_folder / "root");
        std::replace(root.begin(), root.end(), u'/', u'\\');
        return root;
    }
    // Takes the thread's error info rather than peeking at it, so call it once per failure and
    // keep the text if it is needed again.
    static std::u16string LastError() { return fixtures::TakeThreadError().description; }
    std::string KundenFile() const { return m_folder / "root/Address/KUNDEN.adr/KUNDEN.MDB"; }

    // Declared before the schema and therefore destroyed after it: members go in reverse order, so
    // the folder outlasts any database the schema may still hold open.
    fixtures::TemporaryFolder m_folder;
    // Empty when the variable was not set before the test, which TearDown treats differently from
    // a variable set to an empty text.
    std::optional<std::string> m_previous;
    ComPtr<CAMSchema> m_schema;
};

// Pins three independent mappings of an ADO type. They cannot be derived from one another: adBSTR
// normalises to adVarWChar, yet its schema type is msdLong, while adVarChar with the same normal
// type gives msdText.
TEST(SchemaTypes, TablesAgreeWithTheDatabaseAndRoundTrip) {
    struct Case {
        int32_t ado;
        int32_t schema;    // SchemaTypeOfAdoType
        int32_t normal;    // NormalisedType
        int32_t typeClass; // TypeClass
    };
    // The classes group the types: 1 holds the character types, 2 the numbers and adGUID, 3 the
    // binary types, and 0 the dates, times, adBoolean and adCurrency.
    const Case cases[] = {
        {adSmallInt, msdShort, adSmallInt, 2},
        {adInteger, msdLong, adInteger, 2},
        {adSingle, msdLong, adInteger, 2},
        {adDouble, msdFloat, adDouble, 2},
        {adDate, msdDate, adDate, 0},
        {adBSTR, msdLong, adVarWChar, 1},
        {adBoolean, msdBool, adBoolean, 0},
        {adDecimal, msdLong, adInteger, 2},
        {adGUID, msdGUID, adGUID, 2},
        {adBinary, msdLong, adBinary, 3},
        {adChar, msdLong, adVarWChar, 1},
        {adWChar, msdText, adVarWChar, 1},
        {adDBDate, msdDate, adDBDate, 0},
        {adDBTime, msdTime, adDBTime, 0},
        {adDBTimeStamp, msdTime, adDBTimeStamp, 0},
        {adVarChar, msdText, adVarWChar, 1},
        {adLongVarWChar, msdText, adVarWChar, 1},
        {adVarBinary, msdLong, adBinary, 3},
        {adCurrency, msdLong, adCurrency, 0},
    };
    GeoIndexDBJet db;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ado);
        EXPECT_EQ(SchemaTypeOfAdoType(c.ado), c.schema);
        EXPECT_EQ(db.NormalisedType(c.ado), c.normal);
        // Normalising has to be stable: a type that is already normal must map to itself, or
        // repeated passes would keep changing a column's type.
        EXPECT_EQ(db.NormalisedType(c.normal), c.normal);
        EXPECT_EQ(GeoIndexDB::TypeClass(c.ado), c.typeClass);
    }
    // adVarChar comes back as text and goes out as adVarWChar; integers make the round trip.
    EXPECT_EQ(AdoTypeOfSchemaType(SchemaTypeOfAdoType(adVarChar)), adVarWChar);
    EXPECT_EQ(AdoTypeOfSchemaType(SchemaTypeOfAdoType(adInteger)), adInteger);
    // These schema types have no ADO type of their own and all go out as adInteger, so the way
    // back from them does not recover the original type.
    for (const int32_t t : {msdChar, msdLong, msdMemo, msdPicture, msdMultimedia, msdInternet}) {
        EXPECT_EQ(AdoTypeOfSchemaType(t), adInteger) << t;
    }
    // Times also change on a round trip: adDBTime comes in as msdTime and goes out as adDate.
    EXPECT_EQ(AdoTypeOfSchemaType(msdTime), adDate);
}

TEST(SchemaRoutines, ElementTextAndRootFolder) {
    Owned array;
    {
        // Two rows and one column, of which only (0, 0) is filled; (1, 0) stays empty for the
        // second lookup. The inner scope ends the accessor before the raw array is read below.
        VariantArray a(array.v, 2, 0, 1, 0);
        Set(a, 0, 0, 42);
    }
    LONG indices[2] = {0, 0};
    EXPECT_EQ(SafeArrayElementText(array.v.parray, indices), u"42");
    indices[0] = 1; // empty element
    EXPECT_EQ(SafeArrayElementText(array.v.parray, indices), u"");
    // The valid row indices are 0 and 1. An index beyond them gives an empty text, just like an
    // empty element or a null array, so callers cannot tell these cases apart by the result.
    indices[0] = 7; // outside the bounds
    EXPECT_EQ(SafeArrayElementText(array.v.parray, indices), u"");
    EXPECT_EQ(SafeArrayElementText(nullptr, indices), u"");

    // Each call has to hand out a path of its own: changing the first must not show in the second,
    // which would happen if both referred to one shared buffer.
    ExtPath first = RootFolderPath();
    const ExtPath second = RootFolderPath();
    first = ExtPath(u"changed");
    EXPECT_NE(std::u16string(second.Get()), u"changed");
    const std::u16string text(second.Get());
    // An assertion rather than an expectation, because back() on an empty string is undefined. The
    // root carries no trailing backslash, so whoever appends a folder has to add the separator.
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), u'\\');
}

// The internal name may have up to 8 characters and the external one up to 50: ABCDEFGH passes and
// ABCDEFGHI fails, 50 times x passes and 51 characters fail. Only the part before the bar counts
// as the internal name, so a long connection string behind it does no harm.
TEST_F(SchemaTest, SchemaNamesAreChecked) {
    auto schema = MakeComObject<CAMSchema>();
    const std::u16string fifty(50, u'x');
    struct Case {
        std::u16string internal;
        std::u16string external;
        HRESULT expected;
    };
    for (const Case& c :
         {Case{u"KUNDEN|Provider=X;Data Source=y", u"Kunden", S_OK}, Case{u"ABCDEFGH", fifty, S_OK},
          Case{u"ABCDEFGHI", u"x", E_INVALIDARG}, Case{u"AB-C", u"x", E_INVALIDARG},
          // The part before "|" is taken as it stands: a blank in it is no name character.
          Case{u"KUNDEN |Provider=X", u"Kunden", E_INVALIDARG},
          Case{u" KUNDEN|Provider=X", u"Kunden", E_INVALIDARG}, Case{u"", u"x", E_INVALIDARG},
          Case{u"AB", fifty + u"x", E_INVALIDARG}, Case{u"AB", u"", E_INVALIDARG}}) {
        SCOPED_TRACE(com::ToUtf8(c.internal));
        const Bstr i(c.internal);
        const Bstr e(c.external);
        EXPECT_EQ(schema->put_SchemaName(i.b, e.b, nullptr), c.expected);
    }
    // Without a database: nothing to name, nothing to reload. The maintenance methods fail
    // with E_FAIL and leave no error info; get_Columns says the database is still to come.
    BSTR a = nullptr;
    BSTR b = nullptr;
    BSTR p = nullptr;
    Owned references;
    // Holds the call as a function so that it runs inside the loop, after the old error info has
    // been taken. Calling it while the table is built would mix up the error info of the four
    // methods.
    struct NoDatabaseCase {
        const char* method;
        std::function<HRESULT()> call;
    };
    for (const NoDatabaseCase& c : std::vector<NoDatabaseCase>{
             {"get_SchemaName", [&] { return schema->get_SchemaName(&a, &b, &p); }},
             {"get_References", [&] { return schema->get_References(&references.v); }},
             {"DeleteGeoIndex", [&] { return schema->DeleteGeoIndex(nullptr); }},
             {"ReorgGeoIndex", [&] { return schema->ReorgGeoIndex(nullptr); }}}) {
        SCOPED_TRACE(c.method);
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(c.call(), E_FAIL);
        EXPECT_FALSE(fixtures::TakeThreadError().present);
    }
    // S_FALSE still counts as success for SUCCEEDED(), so a caller that wants to know whether
    // anything was reloaded must compare with S_OK.
    EXPECT_EQ(schema->ReloadSchemaFromDB(), S_FALSE);
    Owned columns;
    EXPECT_EQ(schema->get_Columns(&columns.v), E_PENDING);
}

TEST_F(SchemaTest, ColumnInputAndAttributes) {
    auto schema = MakeComObject<CAMSchema>();
    Owned proposal;
    // The proposal arrives in the layout of get_Columns, one row per column, which is why Names()
    // can read it. It cannot be handed to put_Columns as it is, since that expects the fields as
    // rows.
    ASSERT_EQ(schema->CreateDefaultSchema(&proposal.v), S_OK);
    EXPECT_EQ(Names(proposal.v), (std::vector<std::u16string>{u"Name", u"Country", u"PostalCode",
                                                              u"Town", u"TownPart", u"Street"}));

    // Three fields and no columns is a valid input that clears the caller's columns. UserColumns()
    // still holds 4 entries that were not in the input, so the first column given by a caller is
    // at index 4.
    Owned empty;
    { VariantArray array(empty.v, 3, 0, 0, 0); }
    ASSERT_EQ(schema->put_Columns(&empty.v), S_OK);
    EXPECT_EQ(schema->UserColumns().size(), 4U);

    // Four rows by three columns: the first dimension must be exactly 3 here, and an array with
    // the dimensions swapped is refused instead of being read the wrong way round.
    Owned transposed;
    { VariantArray array(transposed.v, 4, 0, 3, 0); }
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(schema->put_Columns(&transposed.v), E_INVALIDARG);
    EXPECT_NE(LastError().find(u"variant array has invalid dimensions"), std::u16string::npos);

    // What one schema type turns into: the ADO type, the column attributes and whether a
    // zero-length text is allowed.
    struct Case {
        int32_t type;
        int32_t ado;
        int32_t attributes;
        bool zeroLength;
    };
    // Text and Boolean columns are fixed and the other three are nullable; only text may have zero
    // length.
    const Case cases[] = {{msdText, adVarWChar, adColFixed, true},
                          {msdBool, adBoolean, adColFixed, false},
                          {msdLong, adInteger, adColNullable, false},
                          {msdDate, adDate, adColNullable, false},
                          {msdFloat, adDouble, adColNullable, false}};
    std::vector<ColumnInput> input;
    for (const Case& c : cases) {
        // The type number becomes part of the name, which keeps the names distinct. The size of 10
        // is given to every type, including those for which a length means little.
        input.push_back({u"C" + com::ToUtf16(std::to_string(c.type)), c.type, 10, u""});
    }
    Owned columns;
    Columns(columns, input, 3);
    ASSERT_EQ(schema->put_Columns(&columns.v), S_OK);
    // The new list replaces the earlier one, so the count is 4 + 5 = 9. The assertion also guards
    // the indexing below, which reads entries 4 to 8.
    ASSERT_EQ(schema->UserColumns().size(), 4U + std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].type);
        const auto& column = schema->UserColumns()[4 + i];
        EXPECT_EQ(column.type, cases[i].ado);
        EXPECT_EQ(column.attributes, cases[i].attributes);
        EXPECT_EQ(column.allowZeroLength, cases[i].zeroLength);
    }
}

// A Basic host writes its small numbers as 2-byte integers: the schema takes them by value,
// for the column types and sizes as for the reference roles.
TEST_F(SchemaTest, NumbersAreTakenByValueWhateverTheirIntegerType) {
    auto schema = MakeComObject<CAMSchema>();
    // Fills only the two bytes of iVal and leaves the rest of the union unset. Code that read lVal
    // without looking at vt would pick up undefined upper bytes, so the type has to be honoured.
    const auto setShort = [](VariantArray& array, int32_t row, int32_t column, int16_t number) {
        VARIANT value;
        value.vt = VT_I2;
        value.iVal = number;
        array.SetAt(value, row, column);
    };
    Owned columns;
    {
        VariantArray array(columns.v, 3, 0, 1, 0);
        Set(array, 0, 0, u"KDNR");
        setShort(array, 1, 0, static_cast<int16_t>(msdText));
        setShort(array, 2, 0, 12);
    }
    ASSERT_EQ(schema->put_Columns(&columns.v), S_OK);
    ASSERT_EQ(schema->UserColumns().size(), 5U);
    EXPECT_EQ(schema->UserColumns()[4].name, u"KDNR");
    EXPECT_EQ(schema->UserColumns()[4].type, adVarWChar);
    EXPECT_EQ(schema->UserColumns()[4].size, 12);
    Owned references;
    {
        VariantArray array(references.v, 1, 0, 2, 0);
        // The role number is turned into its name on the way in: msrefID with KDNR is kept as the
        // assignment ID=KDNR.
        setShort(array, 0, 0, static_cast<int16_t>(msrefID));
        Set(array, 0, 1, u"KDNR");
    }
    ASSERT_EQ(schema->put_References(&references.v), S_OK);
    EXPECT_EQ(schema->Assignments(), (std::vector<std::u16string>{u"ID=KDNR"}));
    Owned unnamed;
    {
        VariantArray array(unnamed.v, 3, 0, 1, 0);
        // Row 0 is left out on purpose, so the name element stays empty while type and size are
        // valid; the refusal can then only come from the name.
        setShort(array, 1, 0, static_cast<int16_t>(msdText));
        setShort(array, 2, 0, 12);
    }
    EXPECT_EQ(schema->put_Columns(&unnamed.v), E_INVALIDARG); // a column needs its name
}

TEST_F(SchemaTest, ReferencesTakeRolesOneToNineteen) {
    auto schema = MakeComObject<CAMSchema>();
    Owned references;
    {
        // References have one row each, the role in column 0 and the table column in column 1,
        // unlike put_Columns, where the fields are the rows. The assignments keep the order of the
        // input and are not sorted by role.
        VariantArray array(references.v, 2, 0, 2, 0);
        Set(array, 0, 0, msrefTown);
        Set(array, 0, 1, u"NULL");
        Set(array, 1, 0, msrefID);
        Set(array, 1, 1, u"KDNR");
    }
    ASSERT_EQ(schema->put_References(&references.v), S_OK);
    EXPECT_EQ(schema->Assignments(), (std::vector<std::u16string>{u"TOWN=NULL", u"ID=KDNR"}));
    // The two values just outside the valid range. A bad role is reported with the same text as a
    // badly shaped array, so the message alone does not tell which of the two was wrong.
    for (const int32_t role : {0, 20}) {
        Owned wrong;
        {
            VariantArray array(wrong.v, 1, 0, 2, 0);
            Set(array, 0, 0, role);
            Set(array, 0, 1, u"X");
        }
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(schema->put_References(&wrong.v), E_INVALIDARG) << role;
        EXPECT_NE(LastError().find(u"variant array has invalid dimensions"), std::u16string::npos);
    }
    Owned threeWide;
    { VariantArray array(threeWide.v, 1, 0, 3, 0); }
    EXPECT_EQ(schema->put_References(&threeWide.v), E_INVALIDARG);
}

// Follows a new geo index from the returned path to the file and its tables, then shows that a
// second create on the same name leaves it alone.
TEST_F(SchemaTest, CreateGeoIndexMakesTheFileUnderTheRootFolder) {
    const auto path = CreateKunden();
    EXPECT_EQ(path, Root() + u"\\Address\\KUNDEN.adr\\KUNDEN.MDB");
    ASSERT_TRUE(fs::exists(KundenFile()));
    // Ordering by cid gives the physical column order: the four columns X, Y, AUTOINC and GEOFLAGS
    // come first, then ID, then the address columns.
    const auto columns = fixtures::ReadSqliteRows(
        KundenFile(), "SELECT name FROM pragma_table_info('_INDEXDATA') ORDER BY cid");
    const Rows expected = {{"X"},      {"Y"},          {"AUTOINC"}, {"GEOFLAGS"},
                           {"ID"},     {"POSTALCODE"}, {"TOWN"},    {"TOWNPART"},
                           {"STREET"}, {"COUNTRY"},    {"NAME"}};
    EXPECT_EQ(columns, expected);
    // The references are a single row with a column per role, whose value names the table column
    // that serves it. DESCRIPTION1 shows a role without a column.
    EXPECT_EQ(fixtures::ReadSqliteRows(KundenFile(), "SELECT ID, TOWN, DESCRIPTION1, X FROM "
                                                     "_REFERENCES"),
              (Rows{{"ID", "TOWN", "NULL", "X"}}));
    EXPECT_EQ(fixtures::ReadSqliteRows(KundenFile(), "SELECT VISIBLENAME FROM _PROPERTIES"),
              (Rows{{"Kunden"}}));

    BSTR internal = nullptr;
    BSTR external = nullptr;
    BSTR folder = nullptr;
    // The three strings belong to the caller, hence Take. The folder comes back with a trailing
    // backslash and without the file name, unlike the path from CreateGeoIndex.
    ASSERT_EQ(m_schema->get_SchemaName(&internal, &external, &folder), S_OK);
    EXPECT_EQ(Take(internal), u"KUNDEN");
    EXPECT_EQ(Take(external), u"Kunden");
    EXPECT_EQ(Take(folder), Root() + u"\\Address\\KUNDEN.adr\\");

    // Again on a new object: the file exists, nothing changes.
    const auto modified = fs::last_write_time(KundenFile());
    // The external name differs on purpose: had the second create written its properties,
    // VISIBLENAME would read Other. Together with the unchanged write time this shows that finding
    // the file is reported as S_FALSE and writes nothing.
    auto second = Named(u"KUNDEN", u"Other");
    BSTR again = SysAllocString(u"");
    EXPECT_EQ(second->CreateGeoIndex(&again), S_FALSE);
    EXPECT_EQ(Take(again), u"");
    EXPECT_EQ(fs::last_write_time(KundenFile()), modified);
    EXPECT_EQ(fixtures::ReadSqliteRows(KundenFile(), "SELECT VISIBLENAME FROM _PROPERTIES"),
              (Rows{{"Kunden"}}));
}

// A schema whose database is attached already opens it again in CreateGeoIndex (for the file
// it makes, or finds there): the use it held of its earlier connection goes back to the pool,
// so the schema's end leaves no connection behind.
TEST_F(SchemaTest, CreatingAgainOnAnAttachedSchemaHoldsNoFormerConnection) {
    // Measured as a difference, since the pool may already hold connections that have nothing to
    // do with this test.
    const size_t before = ConnectionPool::Size();
    {
        auto schema = Named(u"KUNDEN", u"Kunden");
        // The first call makes the file and the next two find it. All three open the same
        // database, so the pool grows by one connection only, and a use that was not given back
        // would first show after the schema is gone.
        for (const HRESULT expected : {S_OK, S_FALSE, S_FALSE}) {
            BSTR path = SysAllocString(u"");
            EXPECT_EQ(schema->CreateGeoIndex(&path), expected);
            SysFreeString(path);
        }
        EXPECT_EQ(ConnectionPool::Size(), before + 1);
    }
    // The scope has ended the schema. One use still held from an earlier open would keep the
    // connection here and leave the size at before + 1.
    EXPECT_EQ(ConnectionPool::Size(), before);
}

TEST_F(SchemaTest, EightCharacterNamesAndAFailureHalfWay) {
    // Eight characters is the longest internal name allowed, and it has to appear uncut in both
    // the folder and the file name.
    auto eight = Named(u"ABCDEFGH", u"Eight");
    BSTR path = SysAllocString(u"");
    ASSERT_EQ(eight->CreateGeoIndex(&path), S_OK);
    EXPECT_NE(Take(path).find(u"ABCDEFGH.adr\\ABCDEFGH.MDB"), std::u16string::npos);

    // A column name the file database cannot quote makes the indexes fail after the tables
    // were made: the half-made geo index goes again.
    auto broken = Named(u"BROKEN", u"Broken");
    Owned columns;
    Columns(columns, {{u"Bad]Name", msdText, 20, u""}}, 3);
    ASSERT_EQ(broken->put_Columns(&columns.v), S_OK);
    path = SysAllocString(u"");
    (void)fixtures::TakeThreadError();
    // Unlike the calls without a database, a create that breaks off returns E_ABORT and does leave
    // error info.
    EXPECT_EQ(broken->CreateGeoIndex(&path), E_ABORT);
    SysFreeString(path);
    EXPECT_TRUE(fixtures::TakeThreadError().present);
    EXPECT_FALSE(fs::exists(m_folder / "root/Address/BROKEN.adr/BROKEN.MDB"));
}

// A create that fails, on a server that is not there or half way in a file, leaves no empty
// folder in the program's folder.
TEST_F(SchemaTest, AFailedCreateLeavesNoFolderBehind) {
    auto server = Named(u"SRVAM", u"Server");
    BSTR path = SysAllocString((u"SQL:Provider=SQLOLEDB;Data Source=" +
                                com::ToUtf16(m_folder / "no-server") +
                                u";Initial Catalog=none;User ID=nobody")
                                   .c_str());
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(server->CreateGeoIndex(&path), E_ABORT);
    SysFreeString(path);
    EXPECT_TRUE(fixtures::TakeThreadError().present);
    // Not only the schema's own folder but also Address above it must be gone. This check depends
    // on the fixture making just the root, so that anything below it came from the failed create.
    EXPECT_FALSE(fs::exists(m_folder / "root/Address"));

    // The second way to fail: here the folder and the file really were made before the indexes
    // broke off, so more has to be undone than after a connection that never came about.
    auto broken = Named(u"BROKEN", u"Broken");
    Owned columns;
    Columns(columns, {{u"Bad]Name", msdText, 20, u""}}, 3);
    ASSERT_EQ(broken->put_Columns(&columns.v), S_OK);
    path = SysAllocString(u"");
    EXPECT_EQ(broken->CreateGeoIndex(&path), E_ABORT);
    SysFreeString(path);
    EXPECT_FALSE(fs::exists(m_folder / "root/Address"));
}

// A create over a database that was there before fails without removing it: neither the
// embedded geo index that a first create made (found by the open) nor a file of that name
// that is no database at all goes with the half-made one.
TEST_F(SchemaTest, AFailedCreateKeepsTheDatabaseItFound) {
    // Nothing in the test creates the embedded folder: the first create does, and the file written
    // into it further down relies on that.
    const auto file = m_folder / "embedded/Shops.GDB";
    const auto connection = u"Provider=IBOLE.Provider.v4;Data Source=" + com::ToUtf16(file);
    {
        auto first = Named(u"SHOPS", u"Shops");
        BSTR path = SysAllocString(connection.c_str());
        ASSERT_EQ(first->CreateGeoIndex(&path), S_OK) << com::ToUtf8(LastError());
        SysFreeString(path);
    }
    ASSERT_TRUE(fs::exists(file));
    const std::string text = "this is not a database file, and it stays as it is";
    // The temporary stream closes at the end of the statement, so the text is on disk before any
    // create looks at the file.
    std::ofstream(m_folder / "embedded/Other.GDB") << text;
    const auto other =
        u"Provider=IBOLE.Provider.v4;Data Source=" + com::ToUtf16(m_folder / "embedded/Other.GDB");

    // One database that opens and already has its tables, and one file that does not open as a
    // database. Both end in E_ABORT, whereas an existing file in the default folder gives S_FALSE.
    for (const auto& argument : {connection, other}) {
        SCOPED_TRACE(com::ToUtf8(argument));
        auto again = Named(u"SHOPS", u"Again");
        BSTR path = SysAllocString(argument.c_str());
        (void)fixtures::TakeThreadError();
        EXPECT_EQ(again->CreateGeoIndex(&path), E_ABORT);
        EXPECT_TRUE(fixtures::TakeThreadError().present);
        // On failure the argument comes back as it was passed, so a caller can show it or try
        // again with it.
        EXPECT_EQ(Take(path), argument);
    }
    ASSERT_TRUE(fs::exists(file));
    // The visible name is still the one from the first create, not Again. In this kind of database
    // the table is called PROPERTIES, without the leading underscore of the Jet file.
    EXPECT_EQ(fixtures::ReadSqliteRows(file, "SELECT VISIBLENAME FROM PROPERTIES"),
              (Rows{{"Shops"}}));
    std::ifstream in(m_folder / "embedded/Other.GDB");
    // Stream buffer iterators read every character, blanks included, so this compares the complete
    // content.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              text);
}

// The list describes the complete wanted state. Columns named in it are kept or changed,
// NEW_COLUMN adds one, and existing columns left out are dropped.
TEST_F(SchemaTest, UpdateGeoIndexAddsWidensAndDrops) {
    CreateKunden();
    Owned change;
    Columns(change,
            {{u"ID", msdText, 30, u"ID"},
             {u"TOWN", msdText, 80, u"TOWN"},
             {u"NAME", msdText, 30, u"NAME"},
             {u"UMSATZ", msdFloat, 0, u"NEW_COLUMN"}},
            4);
    ASSERT_EQ(m_schema->UpdateGeoIndex(nullptr, &change.v), S_OK) << com::ToUtf8(LastError());
    // The variant is in/out: it went in with the fields as rows and comes back in the layout of
    // get_Columns. Had it been left as it was, Names() would find the type numbers of the input in
    // its second row.
    EXPECT_EQ(Names(change.v), (std::vector<std::u16string>{u"ID", u"TOWN", u"NAME", u"UMSATZ"}));
    Owned columns;
    ASSERT_EQ(m_schema->get_Columns(&columns.v), S_OK);
    VariantArray array(columns.v);
    // The created index had 7 columns from ID to NAME. Four of them are not in the list and one is
    // new: 7 - 4 + 1 = 4.
    ASSERT_EQ(array.Rows(), 4);
    // Row 1 is TOWN and field 2 its size, now 80; row 3 is UMSATZ and field 1 its type.
    EXPECT_EQ(array.GetAt(1, 2).lVal, 80);
    EXPECT_EQ(array.GetAt(3, 1).lVal, msdFloat);
}

TEST_F(SchemaTest, ActiveDatabaseStaysAndReloads) {
    CreateKunden();
    auto schema = MakeComObject<CAMSchema>();
    const Bstr first(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + com::ToUtf16(KundenFile()));
    const Bstr second(u"Data Source=" + com::ToUtf16(m_folder / "elsewhere.MDB"));
    ASSERT_EQ(schema->put_ActiveDatabase(first.b, nullptr, nullptr), S_OK);
    // The second call reports success but does not switch: the schema keeps the database it was
    // first given, as the name KUNDEN below shows. Pointing at another database takes a new schema
    // object.
    ASSERT_EQ(schema->put_ActiveDatabase(second.b, nullptr, nullptr), S_OK);
    BSTR internal = nullptr;
    BSTR external = nullptr;
    BSTR folder = nullptr;
    ASSERT_EQ(schema->get_SchemaName(&internal, &external, &folder), S_OK);
    EXPECT_EQ(Take(internal), u"KUNDEN");
    SysFreeString(external);
    SysFreeString(folder);
    EXPECT_EQ(schema->ReloadSchemaFromDB(), S_OK);
    Owned references;
    ASSERT_EQ(schema->get_References(&references.v), S_OK);
    EXPECT_EQ(schema->ReorgGeoIndex(nullptr), S_OK);
}

TEST_F(SchemaTest, DeleteGeoIndexRemovesDatabaseIniAndFolder) {
    CreateKunden();
    const Bstr other(u"kunden");
    // The name acts as a confirmation and is compared with regard to letter case, so kunden does
    // not match KUNDEN and nothing is deleted. A null name, as used below, skips the comparison.
    EXPECT_EQ(m_schema->DeleteGeoIndex(other.b), E_INVALIDARG);
    EXPECT_TRUE(fs::exists(KundenFile()));
    std::ofstream(m_folder / "root/Address/KUNDEN.adr/KUNDEN.ini") << "[DB]\n";
    // A file the geo index does not own. It keeps the folder from being removed, so the delete
    // ends with S_FALSE and an error text although the database and its ini are gone; the foreign
    // file must survive.
    std::ofstream(m_folder / "root/Address/KUNDEN.adr/other.txt") << "kept";
    (void)fixtures::TakeThreadError();
    EXPECT_EQ(m_schema->DeleteGeoIndex(nullptr), S_FALSE);
    EXPECT_NE(LastError().find(u"failed to delete directory for geoindex"), std::u16string::npos);
    EXPECT_FALSE(fs::exists(KundenFile()));
    EXPECT_FALSE(fs::exists(m_folder / "root/Address/KUNDEN.adr/KUNDEN.ini"));
    EXPECT_TRUE(fs::exists(m_folder / "root/Address/KUNDEN.adr/other.txt"));
    // After the first delete the schema has no database any more, so this call fails like one on a
    // schema that never had any.
    EXPECT_EQ(m_schema->DeleteGeoIndex(nullptr), E_FAIL);
}

// The error text of an open must outlast Disconnect, so that a caller can clean up first and
// report afterwards. The second call shows that disconnecting twice changes nothing either.
TEST_F(SchemaTest, DisconnectOfAClosedDatabaseKeepsTheErrorText) {
    CreateKunden();
    GeoIndexDBJet db;
    (void)db.OpenDatabase(u"Data Source=" + com::ToUtf16(m_folder / "none/none.MDB"), u"", u"");
    const auto text = db.GetLastErrorText();
    db.Disconnect();
    db.Disconnect();
    EXPECT_EQ(db.GetLastErrorText(), text);
}

TEST_F(SchemaTest, OneFileOneConnectionWhateverTheLetterCase) {
    CreateKunden();
    GeoIndexDBJet lower;
    GeoIndexDBJet upper;
    const auto path = com::ToUtf16(KundenFile());
    ASSERT_TRUE(
        lower.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path, u"", u""));
    // The same file, spelled with other letter case in its folder and file names. Both objects
    // stay open while their connections are compared, so equality means that they share one and
    // not that it was reused in turn.
    ASSERT_TRUE(
        upper.OpenDatabase(u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                               com::ToUtf16(m_folder / "root/ADDRESS/kunden.ADR/Kunden.mdb"),
                           u"", u""));
    EXPECT_EQ(lower.SharedConnection(), upper.SharedConnection());
}

} // namespace
} // namespace addressmonitor

#include "testing/GeoIndexFixture.h"
#include "testing/PostgresFixture.h"

namespace addressmonitor {
namespace {

// The server database: a geo index of its own per test.
class PostgresSchema : public SchemaTest {
protected:
    // GTEST_SKIP returns at once, so without a server the base SetUp never runs. m_database is set
    // only after it has run, and TearDown uses that as its sign.
    void SetUp() override {
        const auto server = fixtures::PostgresDatabase::ServerParameters();
        if (!server) {
            GTEST_SKIP() << "no test server (" << fixtures::kTestServerVariable << ")";
        }
        SchemaTest::SetUp();
        m_database = std::make_unique<fixtures::PostgresDatabase>(*server);
    }
    // Runs after a skipped SetUp too. The base TearDown may then not run, because it would remove
    // an environment variable whose former value was never saved. The server database is let go
    // last, after the schema has released its connection.
    void TearDown() override {
        if (m_database) {
            SchemaTest::TearDown();
        }
        m_database.reset();
    }
    // The password of the test server's role, from its password file.
    static std::u16string ServerPassword() {
        // Takes the text behind the last colon of the first line: host:port:db:user:word gives
        // word. If the file cannot be read, the line stays empty and so does the result.
        const auto file = platform::base::ReadEnvironment("PGPASSFILE");
        std::ifstream in(file.value_or(""));
        std::string line;
        std::getline(in, line);
        return com::ToUtf16(line.substr(line.find_last_of(':') + 1));
    }
    std::u16string IniFile() const { return Root() + u"\\Address\\KUNDEN.adr\\KUNDEN.INI"; }

    // Null when the test was skipped.
    std::unique_ptr<fixtures::PostgresDatabase> m_database;
};

TEST_F(PostgresSchema, CreateGeoIndexKeepsNoPasswordInItsIni) {
    m_schema = Named(u"KUNDEN", u"Kunden");
    const auto connection = m_database->ConnectionString() + u";Password=" + ServerPassword();
    BSTR text = SysAllocStringLen(connection.data(), static_cast<UINT>(connection.size()));
    ASSERT_EQ(m_schema->CreateGeoIndex(&text), S_OK) << com::ToUtf8(LastError());
    // As the layer grammar reads it: "LAYERS=" follows the string without a separator.
    EXPECT_EQ(Take(text), u"SQL:" + connection + u"LAYERS=KUNDEN");
    // The five tables carry the schema's name in lower case between mal_ and a suffix of their
    // own; the query lowers the stored names as well, so their case does not matter.
    for (const char* table : {"mal_kunden__idx", "mal_kunden__refs", "mal_kunden__fltdefs",
                              "mal_kunden__fltprops", "mal_kunden__props"}) {
        EXPECT_EQ(m_database->Value("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                    "lower(table_name) = '" +
                                    std::string(table) + "'"),
                  "1")
            << table;
    }
    ASSERT_NE(m_schema->ActiveDatabase(), nullptr);
    EXPECT_NE(m_schema->ActiveDatabase()->GetConnectionString().find(u";LAYERNAME=KUNDEN"),
              std::u16string::npos);

    // The ini names the database without its password; the layer opens again through it.
    char16_t stored[512] = {};
    // The size counts characters including the terminator, so at most 511 of the text are kept; a
    // longer connection string would be cut and fail the comparison below.
    GetPrivateProfileStringW(u"DB", u"Database", u"", stored, 512, IniFile().c_str());
    char16_t name[32] = {};
    GetPrivateProfileStringW(u"DB", u"Name", u"", name, 32, IniFile().c_str());
    EXPECT_EQ(std::u16string(name), u"KUNDEN");
    EXPECT_EQ(std::u16string(stored), m_database->ConnectionString() + u";");
    std::ifstream in(com::ToUtf8(IniFile()).c_str());
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(whole.find(com::ToUtf8(ServerPassword())), std::string::npos);
    auto model = MakeComObject<CAMModel>();
    // The stored text ends with a semicolon, as checked above, so the layer name can follow
    // directly.
    const Bstr layer(std::u16string(stored) + u"LAYERNAME=KUNDEN");
    ASSERT_EQ(model->Open(layer.b, nullptr, nullptr, 0), S_OK);
    Owned references;
    EXPECT_EQ(model->get_References(&references.v), S_OK);
}

TEST_F(PostgresSchema, UpdateGeoIndexOnTheServer) {
    m_schema = Named(u"KUNDEN", u"Kunden");
    BSTR text = SysAllocString(m_database->ConnectionString().c_str());
    ASSERT_EQ(m_schema->CreateGeoIndex(&text), S_OK) << com::ToUtf8(LastError());
    SysFreeString(text);
    Owned change;
    Columns(change,
            {{u"ID", msdText, 30, u"ID"},
             {u"TOWN", msdText, 80, u"TOWN"},
             {u"NAME", msdText, 30, u"NAME"},
             {u"UMSATZ", msdFloat, 0, u"NEW_COLUMN"}},
            4);
    ASSERT_EQ(m_schema->UpdateGeoIndex(nullptr, &change.v), S_OK) << com::ToUtf8(LastError());
    // As with the file database, the names are read from the variant that UpdateGeoIndex has
    // rewritten.
    EXPECT_EQ(Names(change.v), (std::vector<std::u16string>{u"ID", u"TOWN", u"NAME", u"UMSATZ"}));
}

// A second create of the same geo index fails on the tables that are there, and leaves them
// with their rows.
TEST_F(PostgresSchema, CreatingAnExistingGeoIndexKeepsItsTables) {
    m_schema = Named(u"KUNDEN", u"Kunden");
    BSTR text = SysAllocString(m_database->ConnectionString().c_str());
    ASSERT_EQ(m_schema->CreateGeoIndex(&text), S_OK) << com::ToUtf8(LastError());
    SysFreeString(text);
    // The row serves as a witness: tables that were dropped and made anew would carry the right
    // names but would have lost it.
    m_database->Execute("INSERT INTO mal_kunden__idx (x, y, geoflags, id) VALUES (1, 2, 1, 'K1')");
    auto again = Named(u"KUNDEN", u"Again");
    text = SysAllocString(m_database->ConnectionString().c_str());
    // On the server an existing geo index is an error, not the S_FALSE that an existing file in
    // the default folder gives. Cleaning up after this failure must spare the tables, since this
    // call did not make them.
    EXPECT_EQ(again->CreateGeoIndex(&text), E_ABORT);
    SysFreeString(text);
    EXPECT_EQ(m_database->Value("SELECT id FROM mal_kunden__idx"), "K1");
    EXPECT_EQ(m_database->Value("SELECT visiblename FROM mal_kunden__props"), "Kunden");
}

TEST_F(PostgresSchema, WrongPasswordShowsInTheLaterCalls) {
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops",
                                  fixtures::SharedGeoIndex(), true);
    auto schema = MakeComObject<CAMSchema>();
    const Bstr wrong(m_database->ConnectionString() + u";Password=wrong;LAYERNAME=Shops");
    // Attaching succeeds even though the login cannot work, so S_OK here does not prove a usable
    // database; the first call that needs data returns E_FAIL.
    EXPECT_EQ(schema->put_ActiveDatabase(wrong.b, nullptr, nullptr), S_OK);
    Owned references;
    EXPECT_EQ(schema->get_References(&references.v), E_FAIL);
}

// Relocation on the server: the row identity comes from the database access layer there too.
TEST_F(PostgresSchema, AutoMoveOnTheServer) {
    fixtures::GeoIndexDescription d;
    d.userColumns = {{"KDNR", 202, 20}};
    d.references = {{"ID", "KDNR"}, {"X", "X"}, {"Y", "Y"}, {"GEOFLAGS", "GEOFLAGS"}};
    // R2 to R5 share one place; R3 among them has geoflags 0. R1 and R6 stand alone and must not
    // move.
    const int32_t rows[][3] = {{0, 0, 1},       {1000, 2000, 1}, {1000, 2000, 0},
                               {1000, 2000, 1}, {1000, 2000, 3}, {3000, 3000, 1}};
    int number = 1;
    for (const auto& r : rows) {
        d.rows.push_back({r[0], r[1], r[2], {"R" + std::to_string(number++)}});
    }
    fixtures::WriteGeoIndexServer(m_database->ConnectionString(), "Shops", d, true);
    auto model = MakeComObject<CAMModel>();
    const Bstr layer(m_database->ConnectionString() + u";LAYERNAME=Shops");
    ASSERT_EQ(model->Open(layer.b, nullptr, nullptr, 0), S_OK);
    ASSERT_EQ(model->AutoMove(50), S_OK);
    // With a distance of 50, R2 keeps the place, R4 goes to (1000, 2050) and R5, finding that
    // taken as well, to (1050, 2050). Each moved record gains 64 in its flags: 1 becomes 65 and 3
    // becomes 67. R3 with flags 0 stays where it is, unchanged.
    const Rows expected = {{"R1", "0", "0", "1"},        {"R2", "1000", "2000", "1"},
                           {"R3", "1000", "2000", "0"},  {"R4", "1000", "2050", "65"},
                           {"R5", "1050", "2050", "67"}, {"R6", "3000", "3000", "1"}};
    EXPECT_EQ(m_database->Rows("SELECT kdnr, x, y, geoflags FROM "
                               "mal_shops__idx ORDER BY kdnr"),
              expected);
}

} // namespace
} // namespace addressmonitor
