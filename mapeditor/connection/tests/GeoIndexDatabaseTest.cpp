#include "mapeditor/connection/GeoIndexDatabase.h"

#include "platform/com/TextConvert.h"
#include "testing/ScratchFolder.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

// A one-row table in a database file of its own, reached through a connection of the test's.
class OneRowTable : public ::testing::Test {
protected:
    void SetUp() override {
        const auto source = u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                            com::ToUtf16(m_folder.Path()) + u"/props.mdb";
        CreateAdoObject<_Catalog>(CLSID_Catalog)->Create(source + u";Jet OLEDB:Engine Type=5");
        m_connection = CreateAdoObject<_Connection>(CLSID_Connection);
        m_connection->Open(source);
        (void)m_connection->Execute(
            u"CREATE TABLE PROPS (AUTOINC INTEGER PRIMARY KEY, VisibleName VARCHAR(50))");
        (void)m_connection->Execute(
            u"INSERT INTO PROPS (AUTOINC, VisibleName) VALUES (1, 'Roads')");
    }

    std::u16string Select() const { return GeoIndexDatabase::OneRowSelect(u"PROPS", u"AUTOINC"); }

    // The names of the table's rows, in key order.
    std::u16string Names() {
        std::u16string names;
        auto rows = m_connection->Execute(u"SELECT VisibleName FROM PROPS ORDER BY AUTOINC");
        while (!rows->GetEOF()) {
            const auto value = rows->GetCollect(u"VisibleName");
            names += value.Get().vt == VT_BSTR ? std::u16string(value.Get().bstrVal) : u"?";
            names += u";";
            rows->MoveNext();
        }
        return names;
    }

    static void PutName(_Recordset& recordset, const char16_t* name) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(name);
        recordset.PutCollect(u"VisibleName", text);
        VariantClear(&text);
    }

    ScratchFolder m_folder{"geoindexdatabase"};
    ComPtr<_Connection> m_connection;
};

TEST_F(OneRowTable, RewriteLeavesTheOneNewRow) {
    (void)m_connection->Execute(u"INSERT INTO PROPS (AUTOINC, VisibleName) VALUES (2, 'Paths')");
    GeoIndexDatabase::RewriteOneRow(*m_connection.Get(), Select(),
                                    [](_Recordset& recordset) { PutName(recordset, u"Streets"); });
    EXPECT_EQ(Names(), u"Streets;");
    const auto value =
        GeoIndexDatabase::FirstRowValue(*m_connection.Get(), Select(), u"VisibleName");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(std::u16string(value->Get().bstrVal), u"Streets");
}

// A fill that fails after the old row was deleted (a column the table lacks) must not cost the
// table its row: the transaction is rolled back and the provider's error reaches the caller.
TEST_F(OneRowTable, AFailingFillKeepsTheOldRow) {
    EXPECT_THROW(GeoIndexDatabase::RewriteOneRow(*m_connection.Get(), Select(),
                                                 [](_Recordset& recordset) {
                                                     PutName(recordset, u"Streets");
                                                     VARIANT none;
                                                     VariantInit(&none);
                                                     recordset.PutCollect(u"NoSuchColumn", none);
                                                 }),
                 _com_error);
    EXPECT_EQ(Names(), u"Roads;");
    // The connection is usable afterwards: no transaction was left open.
    GeoIndexDatabase::RewriteOneRow(*m_connection.Get(), Select(),
                                    [](_Recordset& recordset) { PutName(recordset, u"Streets"); });
    EXPECT_EQ(Names(), u"Streets;");
}

// A failure that is not a database error (no memory for a value) rolls back as well.
TEST_F(OneRowTable, AFillFailingWithoutADatabaseErrorKeepsTheOldRow) {
    EXPECT_THROW(GeoIndexDatabase::RewriteOneRow(*m_connection.Get(), Select(),
                                                 [](_Recordset& recordset) {
                                                     PutName(recordset, u"Streets");
                                                     throw std::bad_alloc();
                                                 }),
                 std::bad_alloc);
    EXPECT_EQ(Names(), u"Roads;");
    GeoIndexDatabase::RewriteOneRow(*m_connection.Get(), Select(),
                                    [](_Recordset& recordset) { PutName(recordset, u"Streets"); });
    EXPECT_EQ(Names(), u"Streets;");
}

TEST_F(OneRowTable, FirstRowValueWithoutARowIsNothing) {
    (void)m_connection->Execute(u"DELETE FROM PROPS");
    EXPECT_FALSE(
        GeoIndexDatabase::FirstRowValue(*m_connection.Get(), Select(), u"VisibleName").has_value());
    // A row whose key is -1 is not the table's row.
    (void)m_connection->Execute(u"INSERT INTO PROPS (AUTOINC, VisibleName) VALUES (-1, 'Hidden')");
    EXPECT_FALSE(
        GeoIndexDatabase::FirstRowValue(*m_connection.Get(), Select(), u"VisibleName").has_value());
}

} // namespace
