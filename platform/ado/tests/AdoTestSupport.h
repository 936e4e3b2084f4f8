#pragma once
// Shared pieces of the database access tests: a temporary folder with SQLite files written
// from statements, objects created by class id, and variants made from plain values.

#include "platform/ado/Ado.h"
#include "platform/ado/Adox.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TextConvert.h"
#include "testing/SqliteFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace adotest {

// A VARIANT owned by the test, made from a plain value.
class Var {
public:
    Var() { VariantInit(&m_v); }
    explicit Var(LONG value) : Var() {
        m_v.vt = VT_I4;
        m_v.lVal = value;
    }
    explicit Var(std::u16string_view text) : Var() {
        m_v.vt = VT_BSTR;
        m_v.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    static Var Null() {
        Var v;
        v.m_v.vt = VT_NULL;
        return v;
    }
    // Any scalar kind, set field by field by the caller.
    static Var Kind(VARTYPE vt) {
        Var v;
        v.m_v.vt = vt;
        return v;
    }
    ~Var() { VariantClear(&m_v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    Var(Var&& other) noexcept : m_v(other.m_v) { VariantInit(&other.m_v); }

    VARIANT& operator*() { return m_v; }
    VARIANT* operator->() { return &m_v; }
    operator const VARIANT&() const { return m_v; }

private:
    VARIANT m_v;
};

inline std::u16string U(const std::string& text) {
    return com::ToUtf16(text);
}

inline std::u16string TextOf(const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? std::u16string(v.bstrVal, SysStringLen(v.bstrVal)) : std::u16string();
}

inline LONG LongOf(const VARIANT& v) {
    VARIANT n;
    VariantInit(&n);
    EXPECT_EQ(VariantChangeType(&n, &v, 0, VT_I4), S_OK);
    return n.lVal;
}

template <class I> ComPtr<I> Create(REFCLSID clsid) {
    ComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, uuidof<I>(), object.PutVoid()),
              S_OK);
    return object;
}

// The result code and description of a call through a throwing wrapper.
struct Failure {
    HRESULT hr = S_OK;
    std::string description;
};
template <class Body> Failure FailureOf(Body&& body) {
    try {
        body();
    } catch (const _com_error& e) {
        return {e.Error(), com::ToUtf8(e.Description())};
    }
    return {};
}

// A new column for a table made through the catalogue.
inline ComPtr<_Column> NewColumn(std::u16string_view name, DataTypeEnum type, LONG size = 0,
                                 ColumnAttributesEnum attributes = adColNullable,
                                 bool autoIncrement = false) {
    auto column = Create<_Column>(CLSID_Column);
    column->PutName(name);
    column->PutType(type);
    column->PutDefinedSize(size);
    column->PutAttributes(attributes);
    if (autoIncrement) {
        VARIANT on;
        VariantInit(&on);
        on.vt = VT_BOOL;
        on.boolVal = VARIANT_TRUE;
        column->GetProperties()->GetItem(u"Autoincrement")->PutValue(on);
    }
    return column;
}

// Makes the table through the catalogue, its columns in order.
inline void CreateTable(_Catalog* catalog, std::u16string_view name,
                        const std::vector<ComPtr<_Column>>& columns) {
    auto table = Create<_Table>(CLSID_Table);
    table->PutName(name);
    table->PutRefParentCatalog(catalog);
    for (const auto& column : columns) {
        table->GetColumns()->Append(column.Get(), column->GetType(), column->GetDefinedSize());
    }
    catalog->GetTables()->Append(table.Get());
}

class AdoTest : public ::testing::Test {
protected:
    // A database file in the test's folder, made by the statements.
    std::string Database(const std::string& name, const std::vector<std::string>& statements) {
        const std::string path = m_folder / name;
        fixtures::WriteSqliteDatabase(path, statements);
        return path;
    }
    static std::u16string Jet(const std::string& path) {
        return u"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + U(path) + u";";
    }
    static ComPtr<_Connection> Open(const std::u16string& connectionString) {
        auto connection = Create<_Connection>(CLSID_Connection);
        connection->Open(connectionString);
        return connection;
    }
    static ComPtr<_Recordset> Query(_Connection* connection, const std::u16string& sql,
                                    CursorTypeEnum cursor, LockTypeEnum lock) {
        auto recordset = Create<_Recordset>(CLSID_Recordset);
        recordset->Open(sql, connection, cursor, lock);
        return recordset;
    }
    static std::vector<std::vector<std::string>> Rows(const std::string& path,
                                                      const std::string& query) {
        return fixtures::ReadSqliteRows(path, query);
    }

    fixtures::TemporaryFolder m_folder;
};

} // namespace adotest
