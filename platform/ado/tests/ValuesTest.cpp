// Values in and out: declared types decide what a field reads as, and what a field or
// parameter stores round-trips.

#include "platform/ado/DbValue.h"
#include "platform/ado/tests/AdoTestSupport.h"

#include <cmath>

namespace adotest {
namespace {

// Table v has one column per declared type and a single row that starts with nothing but its id.
// m_rs stays open on that row as the writing side; tests that only read open recordsets of their
// own.
class Values : public AdoTest {
protected:
    void SetUp() override {
        m_path =
            Database("values.db",
                     {"CREATE TABLE v (id INTEGER PRIMARY KEY, i INTEGER, s SMALLINT, b TINYINT, "
                      "l BIGINT, d DOUBLE, r REAL, t VARCHAR(20), m TEXT, f BOOLEAN, "
                      "k BIT, ts TIMESTAMP, dt DATE, bl BLOB)",
                      "INSERT INTO v (id) VALUES (1)"});
        m_connection = Open(Jet(m_path));
        // The optimistic lock makes the recordset updatable, which RoundTrip needs; the read-only
        // ones elsewhere in these tests could not store a field.
        m_rs = Query(m_connection.Get(), u"SELECT * FROM v WHERE id = 1", adOpenKeyset,
                     adLockOptimistic);
    }
    // Writes one field, then reads it back through a fresh recordset.
    ado::OwnedVariant RoundTrip(const char16_t* field, const VARIANT& value) {
        m_rs->PutCollect(field, value);
        // PutCollect only changes the current row in the recordset; Update sends it to the
        // database.
        m_rs->Update();
        // Reading through m_rs again could return the value just set. A new query has to take it
        // from the table, with the declared type applied.
        auto fresh = Query(m_connection.Get(), u"SELECT * FROM v WHERE id = 1", adOpenStatic,
                           adLockReadOnly);
        return fresh->GetCollect(field);
    }
    std::string m_path;
    ComPtr<_Connection> m_connection;
    ComPtr<_Recordset> m_rs;
};

TEST_F(Values, DeclaredTypesDecideTheKindRead) {
    // Some values are chosen to tell types apart: 200 does not fit a signed byte, 2 is true
    // without being 1 or -1, and the blob begins with a zero byte that must not end it.
    m_connection->Execute(u"UPDATE v SET i = 7, s = -3, b = 200, l = 5, d = 1.5, r = 2.5, "
                          u"t = 'text', m = 'memo', f = 2, k = 0, ts = '2024-02-29 13:45:10', "
                          u"dt = '1899-12-30', bl = x'00ff10' WHERE id = 1");
    auto rs = Query(m_connection.Get(), u"SELECT * FROM v", adOpenStatic, adLockReadOnly);
    // DOUBLE and REAL both read as VT_R8, and VARCHAR and TEXT both as VT_BSTR; the text columns
    // differ only in the reported type, adVarWChar against adLongVarWChar.
    const struct {
        const char16_t* field;
        VARTYPE vt;
        DataTypeEnum type;
    } cases[] = {
        {u"i", VT_I4, adInteger},
        {u"s", VT_I2, adSmallInt},
        {u"b", VT_UI1, adUnsignedTinyInt},
        {u"l", VT_I8, adBigInt},
        {u"d", VT_R8, adDouble},
        {u"r", VT_R8, adDouble},
        {u"t", VT_BSTR, adVarWChar},
        {u"m", VT_BSTR, adLongVarWChar},
        {u"f", VT_BOOL, adBoolean},
        {u"k", VT_BOOL, adBoolean},
        {u"ts", VT_DATE, adDate},
        {u"dt", VT_DATE, adDate},
        {u"bl", VT_ARRAY | VT_UI1, adLongVarBinary},
    };
    auto fields = rs->GetFields();
    for (const auto& c : cases) {
        SCOPED_TRACE(com::ToUtf8(c.field));
        auto field = fields->GetItem(c.field);
        EXPECT_EQ(field->GetValue().Get().vt, c.vt);
        EXPECT_EQ(field->GetType(), c.type);
    }
    // The stored 2 must come back as VARIANT_TRUE, which is -1, and not as the raw number.
    EXPECT_EQ(rs->GetCollect(u"f").Get().boolVal, VARIANT_TRUE);
    EXPECT_EQ(rs->GetCollect(u"k").Get().boolVal, VARIANT_FALSE);
    // 1899-12-30 is day zero of OLE dates, and text without a time means midnight.
    EXPECT_DOUBLE_EQ(rs->GetCollect(u"dt").Get().date, 0.0);
    // 2024-02-29 is day 45351; 13:45:10 is 49510 seconds.
    EXPECT_NEAR(rs->GetCollect(u"ts").Get().date, 45351.0 + 49510.0 / 86400.0, 1e-9);
    auto blob = rs->GetCollect(u"bl");
    // Three bytes counted from 0 give the upper bound 2. The start value -1 makes the check fail
    // if the call does not set it.
    LONG upper = -1;
    SafeArrayGetUBound(blob.Get().parray, 1, &upper);
    EXPECT_EQ(upper, 2);
    // A stored value that does not fit its declared type comes back as what it is.
    m_connection->Execute(u"UPDATE v SET i = 'not a number', ts = 'someday', s = 100000");
    auto odd = Query(m_connection.Get(), u"SELECT * FROM v", adOpenStatic, adLockReadOnly);
    // SQLite keeps text that is no number as text even in an INTEGER column, so the field has to
    // follow the stored value here.
    EXPECT_EQ(TextOf(odd->GetCollect(u"i").Get()), u"not a number");
    EXPECT_EQ(TextOf(odd->GetCollect(u"ts").Get()), u"someday");
    // 100000 is above 32767, the largest VT_I2, so the SMALLINT field widens to VT_I4 instead of
    // being cut.
    EXPECT_EQ(odd->GetCollect(u"s").Get().vt, VT_I4);
    EXPECT_EQ(odd->GetCollect(u"id").Get().vt, VT_I4);
}

TEST_F(Values, WrittenValuesRoundTrip) {
    auto flag = Var::Kind(VT_BOOL);
    flag->boolVal = VARIANT_TRUE;
    EXPECT_EQ(RoundTrip(u"f", flag).Get().boolVal, VARIANT_TRUE);
    // The table holds 1, not the -1 of VARIANT_TRUE.
    EXPECT_EQ(Rows(m_path, "SELECT f FROM v"), (std::vector<std::vector<std::string>>{{"1"}}));

    // The number needs 37 bits. An INTEGER column reads as VT_I4 for small values, so this one
    // must switch to VT_I8 to keep its upper bits.
    auto large = Var::Kind(VT_I8);
    large->llVal = 0x123456789ALL;
    auto read = RoundTrip(u"i", large);
    EXPECT_EQ(read.Get().vt, VT_I8);
    EXPECT_EQ(read.Get().llVal, 0x123456789ALL);

    auto date = Var::Kind(VT_DATE);
    date->date = 45351.5; // 2024-02-29 12:00
    EXPECT_DOUBLE_EQ(RoundTrip(u"ts", date).Get().date, 45351.5);
    // In a negative OLE date the whole part counts days back but the fraction still counts
    // forward: -1 is 1899-12-29 and .25 adds six hours. Plain subtraction would give 1899-12-28
    // 18:00.
    auto early = Var::Kind(VT_DATE);
    early->date = -1.25; // 1899-12-29 06:00
    EXPECT_DOUBLE_EQ(RoundTrip(u"ts", early).Get().date, -1.25);

    EXPECT_EQ(TextOf(RoundTrip(u"t", Var(u"Grüße, 東京")).Get()), u"Grüße, 東京");
    // Rows looks at the stored text itself, so two conversion errors that cancel out in the round
    // trip would still show.
    EXPECT_EQ(Rows(m_path, "SELECT t FROM v"),
              (std::vector<std::vector<std::string>>{{"Grüße, 東京"}}));
    // The field held text a moment ago, so this also shows that NULL replaces an existing value.
    EXPECT_EQ(RoundTrip(u"t", Var::Null()).Get().vt, VT_NULL);

    // 0.25 is exact in binary, so widening from float to double adds no rounding error.
    auto single = Var::Kind(VT_R4);
    single->fltVal = 0.25F;
    EXPECT_DOUBLE_EQ(RoundTrip(u"d", single).Get().dblVal, 0.25);

    // Values that have no column kind are refused, not stored as something else.
    auto unknown = Var::Kind(VT_UNKNOWN);
    // The refusal comes from PutCollect itself, before any Update.
    EXPECT_EQ(FailureOf([&] { m_rs->PutCollect(u"t", unknown); }).hr, DISP_E_TYPEMISMATCH);
}

// 3000000000 is above the signed 32-bit limit of 2147483647; taken as signed it would become
// -1294967296.
TEST_F(Values, UnsignedValuesKeepEveryBit) {
    auto big = Var::Kind(VT_UINT);
    big->uintVal = 3000000000U;
    auto read = RoundTrip(u"l", big);
    EXPECT_EQ(read.Get().vt, VT_I8);
    EXPECT_EQ(read.Get().llVal, 3000000000LL);

    // The same value now goes in as a parameter. It must equal what RoundTrip stored in l, or the
    // query finds no row.
    auto command = Create<_Command>(CLSID_Command);
    command->PutRefActiveConnection(m_connection.Get());
    command->PutCommandText(u"SELECT id FROM v WHERE l = ?");
    auto parameter = command->CreateParameter(u"l", adUnsignedInt, adParamInput, 4, big);
    command->GetParameters()->Append(parameter.Get());
    auto rs = command->Execute();
    ASSERT_FALSE(rs->GetEOF());
    EXPECT_EQ(LongOf(rs->GetCollect(u"id").Get()), 1);
}

TEST_F(Values, ParameterTypesConvertWithTheComponentModelsRules) {
    // The columns of p have no declared type, so SQLite converts nothing on storing and typeof
    // shows what was really bound.
    m_connection->Execute(u"CREATE TABLE p (a, b, c, d, e, f, g, h)");
    auto command = Create<_Command>(CLSID_Command);
    command->PutRefActiveConnection(m_connection.Get());
    command->PutCommandText(u"INSERT INTO p VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    auto date = Var::Kind(VT_DATE);
    date->date = 2.75; // 1900-01-01 18:00
    auto bytes = Var::Kind(VT_ARRAY | VT_UI1);
    // Two elements with lower bound 0. Only element 1 is set below and element 0 stays zero, hence
    // 00AB in the result.
    bytes->parray = SafeArrayCreateVector(VT_UI1, 0, 2);
    LONG at = 1;
    BYTE byte = 0xAB;
    SafeArrayPutElement(bytes->parray, &at, &byte);
    // Each pair asks for a type that the value may not have yet: the text "42" must be bound as an
    // integer, the number 5 as true, the number 17 as text.
    std::vector<std::pair<DataTypeEnum, Var>> bound;
    bound.emplace_back(adInteger, Var(u"42"));
    bound.emplace_back(adDouble, Var(u"2.5"));
    bound.emplace_back(adBoolean, Var(LONG{5}));
    bound.emplace_back(adDate, std::move(date));
    bound.emplace_back(adVarWChar, Var(LONG{17}));
    bound.emplace_back(adGUID, Var(u"{6b1a3e52-4c0d-4e1f-9a77-3d2c5b8e0f11}"));
    bound.emplace_back(adVarBinary, std::move(bytes));
    bound.emplace_back(adUnsignedTinyInt, Var(LONG{255}));
    // The parameters have empty names, so the order of appending alone decides which placeholder
    // each one fills.
    for (const auto& [type, value] : bound) {
        command->GetParameters()->Append(
            command->CreateParameter(u"", type, adParamInput, 0, value).Get());
    }
    command->Execute(nullptr, nullptr, adCmdText | adExecuteNoRecords);
    // typeof is needed for a and e because an integer 42 and a text "42" would print alike. The
    // GUID comes out in upper case although it was given in lower case.
    EXPECT_EQ(Rows(m_path, "SELECT a, typeof(a), b, c, d, e, typeof(e), f, hex(g), h FROM p"),
              (std::vector<std::vector<std::string>>{
                  {"42", "integer", "2.5", "1", "1900-01-01 18:00:00", "17", "text",
                   "{6B1A3E52-4C0D-4E1F-9A77-3D2C5B8E0F11}", "00AB", "255"}}));
}

TEST(DateText, OleDatesAndTheirTextAgree) {
    // 45351.999999 lies less than a tenth of a second before midnight, so rounding to whole
    // seconds must carry into the next day, and here the next month, rather than print 24:00:00 or
    // drop the second.
    const struct {
        double date;
        const char* text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},          {1.0, "1899-12-31 00:00:00"},
        {-1.25, "1899-12-29 06:00:00"},        {36526.0, "2000-01-01 00:00:00"},
        {45351.999999, "2024-03-01 00:00:00"}, {2.0 + 1.0 / 86400, "1900-01-01 00:00:01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ado::DateText(c.date), c.text);
        DATE parsed = 0;
        ASSERT_TRUE(ado::ParseDateText(c.text, parsed));
        // The text holds whole seconds only, so the parsed date is compared with the input rounded
        // to a second.
        EXPECT_NEAR(parsed, std::round(c.date * 86400) / 86400, 1e-9);
    }
    DATE ignored = 0;
    // In order: empty text, a month out of range, a trailing character, no date at all, and an
    // hour out of range.
    for (const char* bad : {"", "2024-13-01", "2024-01-01X", "someday", "2024-01-01 25:00"}) {
        EXPECT_FALSE(ado::ParseDateText(bad, ignored)) << bad;
    }
    // So many days lie far beyond any four-digit year, and the result is an exception instead of a
    // wrong text.
    EXPECT_THROW(ado::DateText(1e12), ado::DatabaseError);
}

} // namespace
} // namespace adotest
