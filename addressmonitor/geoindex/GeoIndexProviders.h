#pragma once
// The provider subclasses of GeoIndexDB: Access files (served by SQLite files at the same
// paths), SQL Server and ODBC (served by the server database), Oracle and DB2 (statements
// built; opening them gives the database access layer's provider-not-available error).
//
// Quoting: with quoting asked for, every provider writes the name quoted in its delimiters;
// a name holding the closing delimiter ("]" for Jet and SQL Server, '"' for Oracle and DB2)
// is refused (nullopt). Without quoting the plain name is returned for lookups.

#include "addressmonitor/geoindex/GeoIndexDB.h"

namespace addressmonitor {

class GeoIndexDBJet : public GeoIndexDB {
public:
    GeoIndexDBJet() : GeoIndexDB(gpJET) {}

    bool Connect() override;
    bool CreateDatabase() override;
    bool DeleteDatabase() override;
    bool Reorganize() override { return true; }
    // The path after the first "Data Source=" (case-sensitive); false with an error text
    // when the string has none.
    bool ParseConnectionString() override;
    void SetPasswords(const VARIANT& passwords) override;
    std::u16string GetProviderName() override { return u"Microsoft.Jet.OLEDB.4.0"; }
    std::u16string GetPath() override;
    std::u16string GetDatabaseName() override { return m_path; }
    std::u16string GetImagePath() override { return GetPath(); }
    bool UpdateTable(const std::u16string& name,
                     const std::vector<SchemaColumnChange>& changes) override;
    // The primary and secondary indexes of the five tables; the first failing statement ends
    // it with false.
    bool CreateIndexes(const std::vector<SchemaColumn>& columns) override;
    std::u16string GetTypeName(int32_t type) override;
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
    // The single-column index "sk_" + column of the index table.
    bool CreateColumnIndex(const std::u16string& column);
    // Deletes the index "sk_" + column of the table; true also when there is none.
    bool DropColumnIndex(const std::u16string& column, _Table& table);
    // Puts the plain column names of a SELECT list in brackets.
    std::u16string PrepareSelect(const std::u16string& statement) override;

    const std::vector<std::u16string>& Passwords() const noexcept { return m_passwords; }

private:
    std::vector<std::u16string> m_passwords;
};

// What the server providers share: "MAL_" + layer table names and the server connection
// string form.
class GeoIndexDBServer : public GeoIndexDB {
public:
    bool CreateDatabase() override { return true; }
    bool DeleteDatabase() override { return DeleteTables(); }
    bool ParseConnectionString() override;
    // "SQL:" + the DATA SOURCE and INITIAL CATALOG items of the live connection (in their own
    // letter case) + the upper-cased layer name; the parsed path while the connection is
    // not open.
    std::u16string GetPath() override;
    std::u16string GetDatabaseName() override { return m_layerName; }
    std::u16string GetTypeName(int32_t type) override;
    std::u16string TableName(int32_t kind) override;
    std::u16string CheckedTable(int32_t kind, const std::u16string& label) override;

protected:
    using GeoIndexDB::GeoIndexDB;
};

class GeoIndexDBSQLServer : public GeoIndexDBServer {
public:
    GeoIndexDBSQLServer() : GeoIndexDBServer(gpSQLSERVER) {}
    std::u16string GetProviderName() override { return u"SQLOLEDB.1"; }
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
    const std::u16string& Qualifier() const noexcept { return m_qualifier; }

private:
    std::u16string m_qualifier;
};

class GeoIndexDBOracle : public GeoIndexDBServer {
public:
    GeoIndexDBOracle() : GeoIndexDBServer(gpORACLE) {}
    std::u16string GetProviderName() override { return u"MSDAORA.1"; }
    int32_t NormalizeType(int32_t type) override;
    std::u16string GetTypeName(int32_t type) override;
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
};

class GeoIndexDBDB2 : public GeoIndexDBServer {
public:
    GeoIndexDBDB2() : GeoIndexDBServer(gpDB2) {}
    bool DeleteDatabase() override { return true; }
    std::u16string GetProviderName() override { return u"IBMDADB2.1"; }
    bool DeleteTable(const std::u16string& /*name*/) override { return false; }
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
};

} // namespace addressmonitor
