#pragma once
// The provider subclasses of GeoIndexDB: Access files (served by SQLite files at the same
// paths), SQL Server and ODBC (served by the server database), Oracle and DB2 (statements
// built; opening them gives the database access layer's provider-not-available error).
//
// Quoting: with quoting asked for, every provider writes the name quoted in its delimiters;
// a name holding the closing delimiter ("]" for Jet and SQL Server, '"' for Oracle and DB2)
// is refused (nullopt). Without quoting the plain name is returned for lookups.
// Why every name, where a bare name would often do: column names come from the host (column
// lists, filter and reference definitions) and from stored schemas, and go into statement
// text. Left bare, such a name could end the identifier early and change what the statement
// does; a reserved word or a name with blanks would not parse at all. A bracketed name names
// the same column as the bare one, so nothing stored depends on the bare form; on DB2 a
// quoted name keeps its letter case, so its tables are matched as this provider wrote them.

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
    // Notes a surplus column about to be removed; false (reported) when it was removed once
    // already and the table still lists it, so that the removal scan ends.
    bool FirstRemoval(const std::u16string& column, std::vector<std::u16string>& removed);
};

// Tables and added or removed columns go through the catalogue; column changes and indexes
// are statements, every name in them bracketed (a name holding "]" is refused before the
// first statement runs).
class GeoIndexDBSQLServer : public GeoIndexDBServer {
public:
    GeoIndexDBSQLServer() : GeoIndexDBServer(gpSQLSERVER) {}
    std::u16string GetProviderName() override { return u"SQLOLEDB.1"; }
    // Adds, alters (ALTER COLUMN with its null clause) and removes columns; a column whose
    // current name differs from the wanted one is not moved (the statement names the wanted
    // column and fails when there is none).
    bool UpdateTable(const std::u16string& name,
                     const std::vector<SchemaColumnChange>& changes) override;
    // The unique key indexes of the five tables, the position index of the index table, one
    // index per user column (unique on the ID column) and the filter-name index.
    bool CreateIndexes(const std::vector<SchemaColumn>& columns) override;
    // The table named by the last qualified column name ("SHOPS:TOWN" gives SHOPS) when the
    // catalogue holds it; otherwise the index table, and a qualifier naming no table is
    // reported.
    std::u16string GetUpdateTableName() override;
    // Splits off and remembers a table qualifier ("TABLE:COLUMN"), trims both and
    // brackets the name when asked.
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
    const std::u16string& Qualifier() const noexcept { return m_qualifier; }

private:
    std::u16string m_qualifier;
};

// Tables, keys, indexes and column changes are statements; each table gets a key sequence
// "AUTOINC_" + table and an insert trigger table + "_NEW" that fill "AUTOINC". Column names
// stand upper-cased in double quotes in CREATE statements (an inner '"' doubled) and bare in
// ALTER statements, where, as for table names, only letters, digits and "_" are taken: any
// other name is refused before the first statement runs.
class GeoIndexDBOracle : public GeoIndexDBServer {
public:
    GeoIndexDBOracle() : GeoIndexDBServer(gpORACLE) {}
    bool DeleteDatabase() override;
    std::u16string GetProviderName() override { return u"MSDAORA.1"; }
    // CREATE TABLE with the key constraint, then the sequence and the trigger; false when the
    // table or the trigger cannot be made.
    bool CreateTable(const std::u16string& name, const std::vector<SchemaColumn>& columns) override;
    bool UpdateTable(const std::u16string& name,
                     const std::vector<SchemaColumnChange>& changes) override;
    // DROP TABLE, then its sequence.
    bool DeleteTable(const std::u16string& name) override;
    bool CreateIndexes(const std::vector<SchemaColumn>& columns) override;
    int32_t NormalizeType(int32_t type) override;
    std::u16string GetTypeName(int32_t type) override;
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
    // " NOT NULL" for a fixed column that takes no empty text; otherwise empty.
    virtual std::u16string GetNullClause(int32_t attributes, bool allowZeroLength);

private:
    // The column's definition: quoted, or bare for ALTER statements.
    std::u16string ColumnDefinition(const SchemaColumn& column, bool quoted);
    // Execute's failure with the connection's last error kept.
    bool Run(const std::u16string& statement);
};

class GeoIndexDBDB2 : public GeoIndexDBServer {
public:
    GeoIndexDBDB2() : GeoIndexDBServer(gpDB2) {}
    bool DeleteDatabase() override { return true; }
    std::u16string GetProviderName() override { return u"IBMDADB2.1"; }
    bool DeleteTable(const std::u16string& /*name*/) override { return false; }
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
};

// Embedded-database files (".GDB", served by SQLite files). The account's password is the
// module's setting "EmbeddedPassword" of the registry key kEmbeddedSettingsKey, which the
// module's registration writes; without it no account items are added to the connection
// string. Table names are fixed ("INDEXDATA", "REFERENCES2", "FILTERDEFINITIONS",
// "FILTERPROPERTIES", "PROPERTIES"; no partial-word tables); names are quoted in '"' (a name
// holding '"' is refused). Table changes and removal are not offered: they fail with an error
// text. The database file is created only where none exists, and replaced by Reorganize only
// by a complete copy made in its own folder.
class GeoIndexDBEmbedded : public GeoIndexDB {
public:
    GeoIndexDBEmbedded();

    // The folder, then the file; false (error text) when the path names no folder, the folder
    // cannot be made or the file exists or cannot be made.
    bool CreateDatabase() override;
    // Closes the connection, deletes the file and its folder when empty; false with an error
    // text when the file is still there afterwards.
    bool DeleteDatabase() override;
    // Writes a compacted copy of the database into a file created exclusively beside it and
    // renames it over the database once complete; false with an error text otherwise (the
    // database stays as it was).
    bool Reorganize() override;
    // The path after the first "Data Source=" (case-sensitive) up to the next ";"; the layer
    // name is its file name without extension (taken to the end of the string, an item behind
    // the file would become part of its path). Without "auto_commit" (any case) the connection
    // items go in front of the string. False with an error text without "Data Source=".
    bool ParseConnectionString() override;
    std::u16string GetProviderName() override { return u"IBOLE.Provider.v4"; }
    std::u16string GetPath() override;
    std::u16string GetDatabaseName() override { return m_path; }
    std::u16string GetImagePath() override { return GetPath(); }
    bool UpdateTable(const std::u16string& name,
                     const std::vector<SchemaColumnChange>& changes) override;
    bool DeleteTable(const std::u16string& name) override;
    bool CreateIndexes(const std::vector<SchemaColumn>& columns) override;
    std::u16string GetTypeName(int32_t type) override;
    std::u16string TableName(int32_t kind) override;
    std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) override;
    // Every select item upper-cased in '"': items already quoted stay, "name AS alias" quotes
    // both names, "*" stays, items holding "[" are dropped. Items are trimmed first (the blank
    // after a comma would otherwise stand inside the quotes and name no column), and a dropped
    // last item leaves no comma before "FROM".
    std::u16string PrepareSelect(const std::u16string& statement) override;

    // The connection items put in front of a connection string (with the account when the
    // password setting is there).
    static std::u16string ConnectionItems();
    // The password setting; nullopt when it is not set.
    static std::optional<std::u16string> PasswordSetting();
};

// The registry key of the address monitor's settings.
inline constexpr char16_t kEmbeddedSettingsKey[] =
    u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Nord&Vale\\Cartavion\\5.00.000\\AddressMonitor";
inline constexpr char16_t kEmbeddedPasswordValue[] = u"EmbeddedPassword";
// Writes the password setting (the module's registration); false when the registry refuses.
bool StoreEmbeddedPasswordSetting(const std::u16string& password);

} // namespace addressmonitor
