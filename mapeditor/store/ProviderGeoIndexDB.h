#pragma once
// The layer database classes per database kind (see GeoIndexDB.h). Made only through
// CreateGeoIndexDB.

#include "mapeditor/store/GeoIndexDB.h"

// A layer in a database file of its own ("...\Roads.edt\Roads.mdb"), served by the embedded
// engine. Its tables have fixed names, quoted in brackets in statements.
class JetGeoIndexDB : public GeoIndexDB {
public:
    JetGeoIndexDB() : GeoIndexDB(pkJET) {}

    // Creates the layer folder (its parent must exist) and an empty database file in it.
    bool CreateDatabase() override;
    // Deletes the database file; the folder stays.
    bool DeleteDatabase() override;
    bool Connect() override;
    // Takes the layer name and folder from "Data Source="; always true.
    bool ParseLayerString() override;
    std::u16string DatabaseName() override;
    bool RefreshCache() override;
    std::u16string TableName(int32_t table) override;
    std::u16string QuoteIdentifier(std::u16string name) override;
    std::u16string ReplaceTablePlaceholders(std::u16string sql) override;
};

// Tables "MML_" + layer + "__IDX" ... in a shared server database.
class SqlServerGeoIndexDB : public GeoIndexDB {
public:
    SqlServerGeoIndexDB() : GeoIndexDB(pkSQLSERVER) {}

    bool CreateDatabase() override { return true; }
    bool DeleteDatabase() override;
    std::u16string TableName(int32_t table) override;
    // Bracketed when the name sorts from "0" to "9" (a name that starts with a digit).
    std::u16string QuoteIdentifier(std::u16string name) override;
};

// The server tables in an Oracle database, created and dropped by DDL statements with a
// sequence and a trigger for the key column.
class OracleGeoIndexDB : public GeoIndexDB {
public:
    OracleGeoIndexDB() : GeoIndexDB(pkORACLE) {}

    bool CreateDatabase() override { return true; }
    bool DeleteDatabase() override;
    bool CreateTable(const TableDef& def) override;
    bool DeleteTable(const std::u16string& name) override;
    std::u16string TableName(int32_t table) override;
    std::u16string QuoteIdentifier(std::u16string name) override;
    std::u16string PrepareSql(std::u16string sql) override;
    std::u16string NullClause(int32_t attributes, bool flag) override;

    // The Oracle type text of an ADO type, empty for others.
    static std::u16string OracleType(int32_t type);
};

// "MML_" + layer + suffix for the server kinds; empty outside the five tables.
std::u16string ServerTableName(const std::u16string& layerName, int32_t table);
