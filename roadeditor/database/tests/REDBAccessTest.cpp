// The road editor's statements: the condition pieces with their bound values, the statement
// texts as a recording database sees them, the init string, and the statements against a
// SQLite file made from the shipped schema.

#include "roadeditor/database/REDBAccess.h"

#include "kernel/network/SegmentAttribute.h"
#include "platform/base/Utf.h"
#include "roadeditor/core/REError.h"
#include "testing/BuildPaths.h"
#include "testing/PostgresFixture.h"
#include "testing/RoadEditorDatabase.h"
#include "testing/SqliteFixture.h"
#include "testing/doubles/RecordingDatabase.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// The macro has to expand to a string literal, because the file name is joined to it by literal
// concatenation. The constant is set up before any test runs and is shared by the SQLite tests
// below.
const std::string kSqliteScript =
    fixtures::FromProgramFolder(CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.sqlite.sql");

// An empty text is answered without calling CStr, so the comparisons do not depend on what CStr
// returns for it.
std::string Text(const AnsiString& text) {
    return text.IsEmpty() ? std::string() : std::string(text.CStr());
}

// The parameter type takes part in SqlValue's defaulted comparison: I32(20) and I16(20) hold the
// same number but are not equal. Expected values built here therefore check the column's type as
// well as the number.
SqlValue I32(int64_t v) {
    return SqlValue::Integer(adInteger, v);
}
SqlValue I16(int64_t v) {
    return SqlValue::Integer(adSmallInt, v);
}

// Gives 0 when the body returns normally. Any other exception type, _com_error for instance,
// passes through and fails the calling test instead of being taken for a code.
int32_t CodeOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const kx::CREInternalError& e) {
        return e.GetCode();
    }
    return 0;
}

// A test that wants both the code and the description runs its action twice, once through each
// helper, so the action must fail the same way the second time.
std::string DescriptionOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const kx::CREInternalError& e) {
        return Text(e.GetDescription());
    }
    return {};
}

TEST(REEntityADO, ConditionsCarryTheirValuesInOrder) {
    RESegmentADO segment;
    // The segment's AutoID stays 0, which leaves its key condition empty and its filter with this
    // one piece.
    segment.REAttributeSetAutoID = 7;
    RESegmentAttributeADO attribute;
    attribute.AutoID = 12;
    attribute.RESegmentAutoID = 5;
    attribute.REPeriodAutoID.Set(3);
    RESegmentAttributeADO withoutPeriod = attribute;
    // A null period is treated differently by the two conditions: the filter drops the column,
    // while the identity compares it with IS NULL.
    withoutPeriod.REPeriodAutoID.SetNull();
    RESegmentAttributeADO intAttribute;
    intAttribute.RESegmentAutoID = 5;
    intAttribute.Code = 20;
    intAttribute.ValueType = revaluetype::kInt;
    intAttribute.Dir1ValueInt.Set(40);
    RESegmentAttributeADO otherType = intAttribute;
    // Dir1ValueInt still holds 40 in this copy. Value type 7 selects no value columns, so the
    // expected identity stops after the period and the 40 is neither compared nor bound.
    otherType.ValueType = 7;
    REPeriodADO period;

    // The conditions are computed while this array is being initialised, so the entities above
    // must have their final values by then.
    const struct {
        const char* name;
        SqlCondition condition;
        std::string text;
        std::vector<SqlValue> values;
    } cases[] = {
        {"key of AutoID 0", segment.GetKeyCondition(), "", {}},
        {"empty period filter", period.GetFilterCondition(), "", {}},
        {"segment filter", segment.GetFilterCondition(), "REAttributeSetAutoID = ?", {I32(7)}},
        {"attribute filter",
         attribute.GetFilterCondition(),
         "AutoID = ? AND RESegmentAutoID = ? AND REPeriodAutoID = ?",
         {I32(12), I32(5), I32(3)}},
        {"attribute filter without period",
         withoutPeriod.GetFilterCondition(),
         "AutoID = ? AND RESegmentAutoID = ?",
         {I32(12), I32(5)}},
        {"int identity",
         intAttribute.GetIdentityCondition(),
         "RESegmentAutoID = ? AND Code = ? AND ValueType = ? AND REPeriodAutoID IS NULL AND "
         "Dir1ValueInt = ? AND Dir2ValueInt IS NULL",
         {I32(5), I16(20), I16(1), I32(40)}},
        {"identity of a value type outside 1 to 4",
         otherType.GetIdentityCondition(),
         "RESegmentAutoID = ? AND Code = ? AND ValueType = ? AND REPeriodAutoID IS NULL",
         {I32(5), I16(20), I16(7)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Text(c.condition.text), c.text);
        // Compares number, order and parameter type of the values, so a piece bound in the wrong
        // place fails even when the text is right.
        EXPECT_EQ(c.condition.values, c.values);
    }
}

TEST(REEntityADO, ValuesAreBoundAsGivenNeverWrittenIntoTheText) {
    RESegmentAttributeADO floating;
    floating.ValueType = revaluetype::kFloat;
    floating.Dir1ValueFloat.Set(2.75);
    REAttributeSetADO set;
    // The apostrophe would end a quoted SQL literal, and the second character lies outside
    // Latin-1. Both must reach the parameter unchanged.
    set.Name = WideString(u"O'Neil \u2019");
    RESegmentADO segment;
    // Above 2^31 - 1 = 2147483647. Held in a signed 32-bit integer, this number would turn into
    // -1294967296.
    segment.SnippetTileID = 3000000000u;

    const SqlCondition f = floating.GetIdentityCondition();
    // The four are segment key, code, value type and Dir1ValueFloat, which puts the float at index
    // 3. The null period and the null second direction appear in the text as IS NULL.
    ASSERT_EQ(f.values.size(), 4u); // the NULL comparisons bind nothing
    EXPECT_EQ(f.values[3], SqlValue::Double(2.75));
    const SqlCondition s = set.GetIdentityCondition();
    EXPECT_EQ(Text(s.text).find("O'Neil"), std::string::npos);
    EXPECT_EQ(s.values[0], SqlValue::Text(u"O'Neil \u2019"));
    const SqlCondition k = segment.GetIdentityCondition();
    // The tile number goes out as a 64-bit parameter, since adInteger is a signed 32-bit type and
    // cannot hold it.
    EXPECT_EQ(k.values[1], SqlValue::Integer(adBigInt, 3000000000LL));
}

TEST(REEntityADO, JoinOfEitherOrderAndNoneForOtherPairs) {
    RESegmentADO segment;
    RESegmentAttributeADO attribute;
    RETeleporterADO teleporter;
    const AnsiString hint = "WITH (NOLOCK)";
    const std::string expected =
        "RESegmentAttribute WITH (NOLOCK) INNER JOIN RESegment WITH (NOLOCK) ON RESegment.AutoID "
        "= RESegmentAttribute.RESegmentAutoID";
    // The attribute table comes first in the expected text whichever of the two entities is asked,
    // and both tables carry the hint.
    EXPECT_EQ(Text(segment.GetJoinClause(attribute, hint)), expected);
    EXPECT_EQ(Text(attribute.GetJoinClause(segment, hint)), expected);
    EXPECT_EQ(Text(segment.GetJoinClause(teleporter, hint)), "");
    // A table has no join entry with itself. QueryJoined reports such an empty clause as a kQuery
    // error, which the statement test below relies on.
    EXPECT_EQ(Text(segment.GetJoinClause(segment, hint)), "");
}

// A joined row of GetRows: a segment's 22 columns, then its attribute's 13 in the same row.
TEST(REEntityADO, ASegmentAndItsAttributeReadOnFromOneRow) {
    constexpr LONG kColumns = 35;
    // Dimension one is the field and dimension two the row, both counted from 0, which is the
    // layout GetRows delivers.
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(kColumns), 0}, {1, 0}};
    SAFEARRAY* rows = SafeArrayCreate(VT_VARIANT, 2, bounds);
    ASSERT_NE(rows, nullptr);
    // Integer cells hold their column index plus one, so each has a number of its own and a reader
    // that is off by one column shows at once. Boolean, float and text cells stand where the
    // attribute has them: index 26 is 22 segment columns plus 4, its fifth column.
    for (LONG column = 0; column < kColumns; ++column) {
        VARIANT cell;
        VariantInit(&cell);
        if (column == 26 || column == 27) {
            cell.vt = VT_BOOL;
            cell.boolVal = column == 26 ? VARIANT_TRUE : VARIANT_FALSE;
        } else if (column == 30 || column == 31) {
            cell.vt = VT_R8;
            cell.dblVal = column + 0.5;
        } else if (column == 32 || column == 33) {
            cell.vt = VT_BSTR;
            cell.bstrVal = SysAllocString(column == 32 ? u"eins" : u"zwei");
        } else if (column == 34) {
            // The last column is the attribute's period key. It must come out as a null field and
            // not as a failed conversion.
            cell.vt = VT_NULL;
        } else {
            cell.vt = VT_I4;
            cell.lVal = column + 1;
        }
        LONG at[2] = {column, 0};
        // SafeArrayPutElement stores a copy of the VARIANT, including its string, so the cell can
        // be cleared straight afterwards.
        ASSERT_EQ(SafeArrayPutElement(rows, at, &cell), S_OK);
        VariantClear(&cell);
    }
    RESegmentADO segment;
    RESegmentAttributeADO attribute;
    // Both reads share this index. The segment leaves it at 22, one past its own columns, and the
    // attribute starts there, so the order of the two calls must follow the order of the columns.
    int32_t column = 0;
    segment.ReadRow(*rows, column, 0);
    EXPECT_EQ(column, 22);
    attribute.ReadRow(*rows, column, 0);
    EXPECT_EQ(column, kColumns);
    // The array is released before the fields are checked, so the strings compared below must be
    // the entity's own copies.
    SafeArrayDestroy(rows);

    // Each expected integer is the zero-based column plus one: SnippetN2 is column 8 and gives 9,
    // and the attribute's AutoID is column 22 and gives 23.
    EXPECT_EQ(segment.AutoID, 1);
    EXPECT_EQ(segment.CountryCode, 2);
    EXPECT_EQ(segment.SnippetN2, 9);
    EXPECT_EQ(segment.ToY, 21);
    EXPECT_EQ(segment.REAttributeSetAutoID, 22);
    EXPECT_EQ(attribute.AutoID, 23);
    EXPECT_EQ(attribute.RESegmentAutoID, 24);
    EXPECT_EQ(attribute.Code, 25);
    EXPECT_EQ(attribute.ValueType, 26);
    EXPECT_TRUE(attribute.Dir1ValueBool.value);
    EXPECT_FALSE(attribute.Dir2ValueBool.value);
    EXPECT_EQ(attribute.Dir1ValueInt.value, 29);
    EXPECT_EQ(attribute.Dir2ValueInt.value, 30);
    EXPECT_DOUBLE_EQ(attribute.Dir1ValueFloat.value, 30.5);
    EXPECT_DOUBLE_EQ(attribute.Dir2ValueFloat.value, 31.5);
    EXPECT_EQ(std::string(attribute.Dir1ValueString.value.CStr()), "eins");
    EXPECT_EQ(std::string(attribute.Dir2ValueString.value.CStr()), "zwei");
    EXPECT_TRUE(attribute.REPeriodAutoID.isNull);
}

TEST(REEntityADO, ConversionsRoundTrip) {
    SegmentAttributeExtra period;
    period.IsRecurrent = 1;
    period.Frequence = -1;
    period.BeginDay = -1;
    REPeriod entity;
    PeriodToEntity(period, entity);
    // Duration was not set in the record. It is stored as NULL, and the way back turns that NULL
    // into 0 again.
    EXPECT_TRUE(entity.Duration.isNull);
    // The day is kept as an unsigned byte, so -1 is stored as 255. EntityToPeriod has to read it
    // as signed to arrive at -1 again.
    EXPECT_EQ(entity.BeginDay.value, 255);
    SegmentAttributeExtra back;
    EntityToPeriod(entity, back);
    EXPECT_EQ(back.Duration, 0);
    EXPECT_EQ(back.BeginDay, -1);
    EXPECT_EQ(back.Frequence, -1);

    AttributeSetRecord record;
    record.Name = "Winter";
    REAttributeSet set;
    RecordToAttributeSet(record, set);
    // An empty description becomes NULL in the entity and an empty text again in the record.
    EXPECT_TRUE(set.Description.isNull);
    AttributeSetRecord recordBack;
    AttributeSetToRecord(set, recordBack);
    EXPECT_TRUE(recordBack.Description.IsEmpty());

    // The first direction holds no value, so the value type has to be found from the second one,
    // and the first must stay NULL.
    SegmentAttributeValue value(300, AttributeValue(), AttributeValue::Text(Utf8String("x")));
    RESegmentAttribute attribute;
    int32_t autoID = -1;
    AttributeValueToEntity(value, attribute, autoID);
    EXPECT_EQ(attribute.ValueType, revaluetype::kString);
    EXPECT_TRUE(attribute.Dir1ValueString.isNull);
    EXPECT_FALSE(attribute.Dir2ValueString.isNull);

    // Traced: 0 gives 0.5, cut to 0. 254 gives 1221.62 + 0.5 = 1222.12, cut to 1222, and 1222 -
    // 20015087 = -20013865. 4161536 gives 20015086.34 + 0.5, cut to 20015086, hence -1. The cut
    // comes before the subtraction; cutting afterwards would round negative results the other way.
    EXPECT_EQ(GridToMapUnits(0), -20015087);
    EXPECT_EQ(GridToMapUnits(254), -20013865);
    EXPECT_EQ(GridToMapUnits(4161536), -1);
}

TEST(REDBAccess, InitStringsAsATable) {
    // The parts are connection, alternative, attempts and command timeout, separated by bars.
    // Missing attempts or 0 give 5, and a missing timeout or -1 gives 0. A bar inside double
    // quotes belongs to the value and separates nothing, as the last row shows.
    const struct {
        std::string init;
        std::string connection, alternative;
        int32_t attempts, timeout;
    } cases[] = {
        {"Provider=X;Data Source=a", "Provider=X;Data Source=a", "", 5, 0},
        {"A|B|2|30", "A", "B", 2, 30},
        {"A||0|-1", "A", "", 5, 0},
        {"Provider=X;Data Source=\"a|b\"|B", "Provider=X;Data Source=\"a|b\"", "B", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.init);
        const InitStringParts parts = SplitInitString(c.init);
        EXPECT_EQ(parts.connection, c.connection);
        EXPECT_EQ(parts.alternative, c.alternative);
        EXPECT_EQ(parts.attempts, c.attempts);
        EXPECT_EQ(parts.commandTimeout, c.timeout);
    }
    // The hint follows the Provider entry itself. SQLOLEDB as the value of some other key does not
    // bring it in.
    EXPECT_EQ(Text(CreateQueryFormater("Provider=OraOLEDB;x=SQLOLEDB")->GetTableHint()), "");
    EXPECT_EQ(Text(CreateQueryFormater("Provider=SQLOLEDB")->GetTableHint()), "WITH (NOLOCK)");
    EXPECT_EQ(Text(CreateQueryFormater("Provider=Microsoft.Jet.OLEDB.4.0")->GetTableHint()), "");
}

TEST(REDBAccess, ComErrorTextsNameTheCodeAsTheSystemDoes) {
    // The third code is 0x80040200 plus 5, the range in which _com_error speaks of IDispatch
    // errors and counts from the start of the range. The last code has no system text and is
    // printed in hex. The description follows after a colon when there is one.
    const struct {
        HRESULT code;
        const char16_t* description;
        const char* text;
    } cases[] = {
        {E_FAIL, u"", "Unspecified error"},
        {E_INVALIDARG, u"bad", "The parameter is incorrect.: bad"},
        {static_cast<HRESULT>(0x80040205), u"", "IDispatch error #5"},
        {static_cast<HRESULT>(0x800A0E7D), u"no file", "Unknown error 0x800A0E7D: no file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Text(GetComErrorText(_com_error(c.code, c.description))), c.text);
    }
}

TEST(REDBAccess, ReconnectionStartsWithTheStringThatWorked) {
    fixtures::RecordingDatabase database(u"Recording");
    // Five failures are queued, as many as the default number of attempts, so the sixth open is
    // the first that can succeed.
    for (int i = 0; i < 5; ++i) {
        database.FailNextOpen(adErrInvalidConnection, "gone");
    }
    REDBAccessADO access;
    access.Init("Provider=Recording;Data Source=A|Provider=Recording;Data Source=B", 0);
    const auto opened = database.OpenedConnectionStrings();
    ASSERT_EQ(opened.size(), 6u);
    // rfind with position 0 tests for a prefix, so the opened string may carry more text after the
    // given one.
    EXPECT_EQ(opened.back().rfind(u"Provider=Recording;Data Source=B", 0), 0u);
    EXPECT_EQ(access.ConnectionString(), "Provider=Recording;Data Source=B");
}

TEST(REDBAccess, StatementTextsAndValuesWithTheServerHint) {
    fixtures::RecordingDatabase database(u"SQLOLEDB");
    REDBAccessADO access;
    access.Init("Provider=SQLOLEDB;Data Source=x", 0);
    RESegmentADO segment;
    segment.REAttributeSetAutoID = 3;
    // The condition passed is empty, so the WHERE clause expected below comes from the entity's
    // own filter, the attribute set key 3.
    access.Query(segment, SqlCondition(), "SnippetTileID");
    RESegmentADO both;
    RESegmentAttributeADO attribute;
    // The pair has no join clause, so the call fails before anything is sent. The count of two
    // statements below depends on that.
    EXPECT_EQ(CodeOf([&] { access.QueryJoined(both, both, SqlCondition(), ""); }), reerr::kQuery);
    access.QueryJoined(both, attribute, SqlCondition(), "");
    access.CommitTransaction(); // without BeginTransaction: nothing

    const auto statements = database.Statements();
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(statements[0].sql, "SELECT " + Text(segment.GetColumnList()) +
                                     " FROM RESegment WITH (NOLOCK) WHERE REAttributeSetAutoID "
                                     "= ? ORDER BY SnippetTileID");
    ASSERT_EQ(statements[0].parameters.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(statements[0].parameters[0]), 3);
    // Both entities have their default values and their filters are empty, so the keyword itself
    // must be left out and not be followed by nothing.
    EXPECT_EQ(statements[1].sql.find("WHERE"), std::string::npos);
}

TEST(REDBAccess, InsertStartsFromKeyMinusOneAndFindUsesIdentityOrKey) {
    fixtures::RecordingDatabase database(u"Recording");
    REDBAccessADO access;
    access.Init("Provider=Recording;Data Source=x", 0);
    REAttributeSetADO set;
    set.Name = WideString(u"Winter");
    // The fake has no table to open an updatable row of; the key is -1 before the statement.
    EXPECT_THROW(access.Insert(set), _com_error);
    // The key given before the statement remains on the entity when the insertion fails, so a
    // caller must not take a non-zero AutoID as proof of a stored row.
    EXPECT_EQ(set.AutoID, -1);
    REAttributeSetADO byKey;
    byKey.AutoID = 4;
    // A non-zero AutoID makes Find search by key alone. The entity below keeps AutoID 0 and is
    // searched by its identity columns.
    access.Find(byKey);
    REAttributeSetADO byIdentity;
    byIdentity.Name = WideString(u"Winter");
    access.Find(byIdentity);
    const auto statements = database.Statements();
    ASSERT_GE(statements.size(), 2u);
    // Counted from the end, because the failed insertion may have left statements of its own in
    // the record.
    const auto& key = statements[statements.size() - 2];
    // The two spaces enclose the place of the table hint, which is empty for this provider.
    EXPECT_EQ(key.sql, "SELECT * FROM REAttributeSet  WHERE AutoID = ?");
    EXPECT_EQ(std::get<int64_t>(key.parameters.at(0)), 4);
    EXPECT_EQ(statements.back().sql,
              "SELECT * FROM REAttributeSet  WHERE Name = ? AND Description IS NULL AND "
              "CreationTime = ? AND LastModifiedTime = ?");
}

TEST(REDBAccess, CloseAfterAFailedInitHidesThePassword) {
    fixtures::RecordingDatabase database(u"Recording");
    // No alternative string is given, so refusing the five default attempts is enough to make Init
    // fail.
    for (int i = 0; i < 5; ++i) {
        database.FailNextOpen(adErrInvalidConnection, "refused");
    }
    REDBAccessADO access;
    const AnsiString init = "Provider=Recording;Password=Secret7;Data Source=x";
    EXPECT_EQ(CodeOf([&] { access.Init(init, 0); }), reerr::kDbInit);
    // Close raises an error after a failed Init, and does so again on the next call. Its
    // description quotes the connection string, which must appear there without the password.
    const std::string description = DescriptionOf([&] { access.Close(); });
    EXPECT_EQ(CodeOf([&] { access.Close(); }), reerr::kDbClose);
    EXPECT_EQ(description.rfind("Error on closing '", 0), 0u);
    EXPECT_EQ(description.find("Secret7"), std::string::npos);
}

// Gives each test a database file of its own in a temporary folder. The tests count on the rows
// written in SetUp: with two attribute sets present, for example, the first one inserted gets key
// 3.
class REDBAccessSqlite : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = m_folder / "RoadEditor.mdb";
        // The file has to exist before Init opens it.
        fixtures::WriteRoadEditorSqlite(m_path, kSqliteScript, true);
        m_access.Init(MakeJetInitString(m_path), 0);
    }
    // Reads the file by its path and not through m_access, so a test sees what was really stored.
    std::vector<std::vector<std::string>> Rows(const std::string& query) {
        return fixtures::ReadSqliteRows(m_path, query);
    }

    // Members are destroyed in reverse order, so m_access goes before the folder that holds its
    // database file. Keep the folder first.
    fixtures::TemporaryFolder m_folder;
    std::string m_path;
    REDBAccessADO m_access;
};

TEST_F(REDBAccessSqlite, InsertTakesTheDatabaseKeyAndFindUsesIdentityOrKey) {
    REAttributeSetADO set;
    set.Name = WideString(u"Roadworks \u2019May");
    set.CreationTime = 5;
    set.LastModifiedTime = 5;
    m_access.Insert(set);
    EXPECT_EQ(set.AutoID, 3);

    // AutoID is 0 here, so the row is found by identity. Name, both times and the null description
    // must all match, and Find then fills in the key.
    REAttributeSetADO byIdentity;
    byIdentity.Name = set.Name;
    byIdentity.CreationTime = 5;
    byIdentity.LastModifiedTime = 5;
    EXPECT_TRUE(m_access.Find(byIdentity));
    EXPECT_EQ(byIdentity.AutoID, 3);

    RESegmentADO wide;
    wide.CountryCode = 276;
    wide.SnippetTileID = 3000000000u;
    wide.REAttributeSetAutoID = 1;
    m_access.Insert(wide);
    RESegmentADO again;
    again.CountryCode = 276;
    again.SnippetTileID = 3000000000u;
    again.REAttributeSetAutoID = 1;
    ASSERT_TRUE(m_access.Find(again));
    EXPECT_EQ(again.AutoID, wide.AutoID);
    EXPECT_EQ(again.SnippetTileID, 3000000000u);

    RESegmentAttributeADO floating;
    floating.RESegmentAutoID = 2;
    floating.Code = 500;
    floating.ValueType = revaluetype::kFloat;
    floating.Dir1ValueFloat.Set(2.75);
    // The period is part of the identity too. Without it the condition would ask for
    // REPeriodAutoID IS NULL and miss this row.
    floating.REPeriodAutoID.Set(1);
    EXPECT_TRUE(m_access.Find(floating)); // equal floats are found equal
    EXPECT_EQ(floating.AutoID, 4);

    RESegmentAttributeADO boolean;
    boolean.RESegmentAutoID = 1;
    boolean.Code = 6;
    boolean.ValueType = revaluetype::kBool;
    boolean.Dir1ValueBool.Set(true);
    boolean.REPeriodAutoID.Set(2);
    EXPECT_TRUE(m_access.Find(boolean));
    EXPECT_EQ(boolean.AutoID, 1);
}

TEST_F(REDBAccessSqlite, UpdateOfAMissingRowAndDeleteWithoutFilter) {
    REAttributeSetADO missing;
    missing.AutoID = 99;
    EXPECT_EQ(CodeOf([&] { m_access.Update(missing); }), reerr::kDbUpdate);
    EXPECT_EQ(DescriptionOf([&] { m_access.Update(missing); }), " element doesn't exist");
    REAttributeSetADO unkeyed; // AutoID 0 names no row and changes none
    unkeyed.Name = WideString(u"Changed");
    EXPECT_EQ(CodeOf([&] { m_access.Update(unkeyed); }), reerr::kDbUpdate);
    EXPECT_EQ(Rows("SELECT Name FROM REAttributeSet WHERE Name = 'Changed'").size(), 0u);

    REPeriodADO period;
    m_access.Query(period, SqlCondition(), "");
    REPeriodADO read;
    read.AutoID = 1;
    ASSERT_TRUE(m_access.Find(read));
    // The field holds the stored byte, 255 for "no day"; read as a signed byte it is -1.
    EXPECT_EQ(static_cast<int8_t>(read.BeginDay.value), -1);

    REPeriodADO all; // AutoID 0: an empty filter deletes every row of the table
    m_access.Delete(all);
    EXPECT_TRUE(Rows("SELECT AutoID FROM REPeriod").empty());
}

// A row whose key stands under another name: every reader takes the key from the named
// column, and none needs a column called AutoID.
TEST_F(REDBAccessSqlite, ReadFieldsTakesTheKeyFromTheNamedColumn) {
    ComPtr<_Connection> connection = m_access.GetConnection();
    ASSERT_TRUE(connection);
    auto read = [&](REEntityADO& entity, const char* select) {
        ComPtr<_Recordset> rs = connection->Execute(platform::base::Utf8ToUtf16(select));
        // ReadFields works on the recordset's current row, so there must be one before it is
        // called.
        ASSERT_FALSE(rs->GetEOF()) << select;
        entity.ReadFields(*rs.Get(), "RowKey");
        rs->Close();
    };
    REAttributeSetADO set;
    read(set, "SELECT AutoID AS RowKey, Name, Description, CreationTime, LastModifiedTime "
              "FROM REAttributeSet WHERE AutoID = 2");
    EXPECT_EQ(set.AutoID, 2);
    EXPECT_EQ(std::u16string(set.Name.CStr()), u"O'Neil");
    REPeriodADO period;
    read(period, "SELECT AutoID AS RowKey, BeginTime, EndTime, IsRecurrent, Frequence, Duration, "
                 "Reference, BeginMonth, BeginDay, Months FROM REPeriod WHERE AutoID = 2");
    EXPECT_EQ(period.AutoID, 2);
    EXPECT_EQ(period.BeginTime.value, 100);
    RESegmentAttributeADO attribute;
    read(attribute, "SELECT AutoID AS RowKey, RESegmentAutoID, Code, ValueType, Dir1ValueBool, "
                    "Dir2ValueBool, Dir1ValueInt, Dir2ValueInt, Dir1ValueFloat, Dir2ValueFloat, "
                    "Dir1ValueString, Dir2ValueString, REPeriodAutoID FROM RESegmentAttribute "
                    "WHERE AutoID = 1");
    EXPECT_EQ(attribute.AutoID, 1);
}

// An attribute row holds only the columns of its own value kind, and only the directions that
// hold a value; a NULL where a column takes none fails its conversion.
TEST_F(REDBAccessSqlite, AttributeRowsHoldTheirKindAloneAndNullKeysFailToRead) {
    RESegmentAttributeADO attribute;
    attribute.RESegmentAutoID = 2;
    attribute.Code = 20;
    attribute.ValueType = revaluetype::kInt;
    attribute.Dir1ValueInt.Set(40);
    attribute.Dir1ValueFloat.Set(1.5); // not of the row's kind
    attribute.Dir2ValueString.Set(Utf8String("x"));
    m_access.Insert(attribute);
    // The copy carries the key of the row just inserted. Insert replaces it with a new one, so the
    // two rows are read back under different keys.
    RESegmentAttributeADO other = attribute;
    other.ValueType = 7; // no kind: no value column at all
    other.Dir1ValueInt.Set(41);
    m_access.Insert(other);
    const auto row = [&](int32_t id) {
        return Rows("SELECT Dir1ValueInt, Dir2ValueInt, Dir1ValueFloat, Dir2ValueString, "
                    "REPeriodAutoID FROM RESegmentAttribute WHERE AutoID = " +
                    std::to_string(id));
    };
    const auto first = row(attribute.AutoID);
    const auto second = row(other.AutoID);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    // In order: the one integer that was set, the second direction of the same kind left unset, a
    // float and a text of other kinds, and the period that was not set.
    EXPECT_EQ(first[0], (std::vector<std::string>{"40", "NULL", "NULL", "NULL", "NULL"}));
    EXPECT_EQ(second[0], (std::vector<std::string>{"NULL", "NULL", "NULL", "NULL", "NULL"}));

    ComPtr<_Connection> connection = m_access.GetConnection();
    ASSERT_TRUE(connection);
    // Code is replaced by NULL under its own name, so the column is found and the failure comes
    // from converting its value.
    ComPtr<_Recordset> rs = connection->Execute(
        u"SELECT AutoID, RESegmentAutoID, NULL AS Code, ValueType, Dir1ValueBool, Dir2ValueBool, "
        u"Dir1ValueInt, Dir2ValueInt, Dir1ValueFloat, Dir2ValueFloat, Dir1ValueString, "
        u"Dir2ValueString, REPeriodAutoID FROM RESegmentAttribute WHERE AutoID = 1");
    ASSERT_FALSE(rs->GetEOF());
    RESegmentAttributeADO read;
    // Stays S_OK when nothing is thrown, which makes the check below fail.
    HRESULT failure = S_OK;
    try {
        // An empty key column name means that the key is read from AutoID.
        read.ReadFields(*rs.Get(), "");
    } catch (const _com_error& e) {
        failure = e.Error();
    }
    EXPECT_EQ(failure, DISP_E_TYPEMISMATCH);
    rs->Close();
}

TEST_F(REDBAccessSqlite, TheTemplateKeepsAPathWithSeparatorsAndQuotesWhole) {
    // Each of these characters has a meaning in an init string: the semicolon ends an entry, the
    // bar separates the parts and the quotes enclose a value. The path must survive both the
    // splitting and the provider's own parsing.
    const std::string odd = m_folder / "a;b'c\"d|e.mdb";
    fixtures::WriteRoadEditorSqlite(odd, kSqliteScript, true);
    REDBAccessADO access;
    access.Init(MakeJetInitString(odd), 0);
    REAttributeSetADO sets;
    EXPECT_EQ(access.Query(sets, SqlCondition(), "").size(), 2u);
    const std::string init = Text(MakeJetInitString(odd));
    EXPECT_EQ(init.rfind("Provider=Microsoft.Jet.OLEDB.4.0;Jet OLEDB:Database Password=", 0), 0u);
}

TEST_F(REDBAccessSqlite, QueryReadsInBatchesOfTenThousand) {
    const std::string many = m_folder / "Many.mdb";
    std::vector<std::string> statements = fixtures::SchemaStatements(kSqliteScript);
    // Generates 25000 rows in one statement: two full batches of 10000 and a last one of 5000.
    statements.emplace_back("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                            "i < 25000) INSERT INTO REPeriod (IsRecurrent, Duration) SELECT 0, i "
                            "FROM n");
    fixtures::WriteSqliteDatabase(many, statements);
    REDBAccessADO access;
    access.Init(MakeJetInitString(many), 0);
    REPeriodADO templ;
    const EntityList list = access.Query(templ, SqlCondition(), "");
    EXPECT_EQ(list.size(), 25000u);
    EXPECT_EQ(access.LastBatches(), (std::vector<int32_t>{10000, 10000, 5000}));

    RESegmentADO segment;
    RESegmentAttributeADO attribute;
    const EntityPairList joined = m_access.QueryJoined(segment, attribute, SqlCondition(), "");
    ASSERT_EQ(joined.size(), 4u);
    // The pointers are to a base class. Since the entities inherit virtually, static_cast cannot
    // lead from there to the concrete class, and dynamic_cast gives null if the pair came in the
    // wrong order.
    const auto* first = dynamic_cast<const RESegment*>(joined[0].first.get());
    const auto* second = dynamic_cast<const RESegmentAttribute*>(joined[0].second.get());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->AutoID, second->RESegmentAutoID);
}

TEST(PostgresREDBAccess, TheServerHintAndBoundValuesOnTheServer) {
    const auto server = fixtures::PostgresDatabase::ServerParameters();
    if (!server) {
        GTEST_SKIP() << "no test server (CARTAVION_TEST_PG)";
    }
    fixtures::PostgresDatabase db(*server);
    for (const std::string& statement : fixtures::SchemaStatements(fixtures::FromProgramFolder(
             CARTAVION_ROADEDITOR_SCHEMA_DIR "/roadeditor.postgresql.sql"))) {
        // The tables must exist before the fixture rows go in.
        db.Execute(statement);
    }
    for (const std::string& row : fixtures::RoadEditorFixtureRows()) {
        db.Execute(row);
    }
    REDBAccessADO access;
    access.Init(AnsiString(db.ConnectionString().c_str()), 0);
    EXPECT_EQ(Text(access.Formater()->GetTableHint()), "WITH (NOLOCK)");
    RESegmentADO segments;
    segments.REAttributeSetAutoID = 1;
    EXPECT_EQ(access.Query(segments, SqlCondition(), "SnippetTileID").size(), 2u);

    RESegmentADO wide;
    wide.CountryCode = 276;
    wide.SnippetTileID = 3000000000u;
    wide.REAttributeSetAutoID = 1;
    access.Insert(wide);
    // The fixture rows hold two segments, so a key made by the server has to lie above 2.
    EXPECT_GT(wide.AutoID, 2);
    RESegmentADO again = wide;
    // The copy still has the key of the inserted row. Clearing it forces Find to search by
    // identity, which is what puts the large tile number to the test.
    again.AutoID = 0;
    ASSERT_TRUE(access.Find(again));
    EXPECT_EQ(again.AutoID, wide.AutoID);

    RESegmentAttributeADO floating;
    floating.RESegmentAutoID = 2;
    floating.Code = 500;
    floating.ValueType = revaluetype::kFloat;
    floating.Dir1ValueFloat.Set(2.75);
    floating.REPeriodAutoID.Set(1);
    EXPECT_TRUE(access.Find(floating));
    RESegmentAttributeADO boolean;
    boolean.RESegmentAutoID = 1;
    boolean.Code = 6;
    boolean.ValueType = revaluetype::kBool;
    boolean.Dir1ValueBool.Set(true);
    boolean.REPeriodAutoID.Set(2);
    EXPECT_TRUE(access.Find(boolean));
    REAttributeSetADO named;
    SqlCondition byName;
    // The name is bound and therefore given as it is, with no doubling of the apostrophe.
    byName.AndEquals("Name", SqlValue::Text(u"O'Neil"));
    EXPECT_EQ(access.Query(named, byName, "").size(), 1u);
}

} // namespace
