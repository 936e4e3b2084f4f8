#pragma once
// The address monitor's access object for one geo-index database: the user's address table
// (the index table) and its side tables for references, filter definitions, filter
// properties, properties and partial words, reached through the database access classes.
//
// GeoIndexDB is the common base of one subclass per provider kind (GeoIndexProviders.h);
// CreateGeoIndexDB picks it from the connection string. Everything that differs between
// providers is a virtual operation; the rest is written once here. It derives from the
// connection library's GeoIndexDatabase, which holds the shared connection's use, the provider
// kind and the error state.
//
// Failures are results: operations return false (or an empty text, or 0) and leave the last
// provider error, a user-facing error text (message 109 "ADO error: " + description) and an
// error context (label + statement) in the object. No operation throws except for lack of
// memory. Connection strings in error texts and contexts have their passwords masked.
//
// Names in statements: table names come from TableName, whose names are either built in or
// were found in the database's catalogue; column names pass QuoteName, which refuses a name
// holding the provider's closing delimiter (the statement is then not built). A role whose
// column the index table lacks counts as unassigned.
//
// Threads: an object belongs to one thread. Objects opened on the same connection string
// share one DatabaseConnection (the pool owns it; this object holds one use of it from
// OpenDatabase to its destruction) and so one lock, which every database operation holds
// from after its Connect until it returns.

#include "interfaces/addressmonitor/AddressMonitorInterfaces.h"
#include "mapeditor/connection/GeoIndexDatabase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VariantArray;

namespace addressmonitor {

// Reference roles (MSReferenceColEnum).
enum MSReferenceColEnum : int32_t {
    msrefID = 1,
    msrefPostalcode = 2,
    msrefTown = 3,
    msrefTownpart = 4,
    msrefStreet = 5,
    msrefCountry = 6,
    msrefDescription1 = 7,
    msrefDescription2 = 8,
    msrefDescription3 = 9,
    msrefRouteDescription = 10,
    msrefDuration = 11,
    msrefX = 12,
    msrefY = 13,
    msrefName = 14,
    msrefOpenFrom = 15,
    msrefOpenTil = 16,
    msrefGeoflags = 17,
    msrefLongitude = 18,
    msrefLatitude = 19,
};

// Provider kinds.
enum EGeoIndexProvider : int32_t {
    gpJET = 0,
    gpSQLSERVER = 1,
    gpORACLE = 2,
    gpDB2 = 3,
    gpEMBEDDED = 4,
};

// Table kinds of TableName.
enum EGeoIndexTable : int32_t {
    gtINDEX = 0,
    gtREFERENCES = 1,
    gtFILTERDEFINITIONS = 2,
    gtFILTERPROPERTIES = 3,
    gtPROPERTIES = 4,
    gtTEILWORTE = 5,
    gtTEILWORTINDEX = 6,
};
inline constexpr int32_t kTableKinds = 7;

// The Jet column property that allows zero-length texts.
inline constexpr std::u16string_view kJetAllowZeroLength = u"Jet OLEDB:Allow Zero Length";

// The key column of every table.
inline constexpr std::u16string_view kAutoInc = GeoIndexDatabase::kKeyColumn;

// The role name of a role number ("ID" ... "LATITUDE"); empty outside 1 to 19.
std::u16string_view RoleName(int32_t role);

// Fields of a filter's condition (first index of the input array, second of the output).
enum EFilterConditions : int32_t {
    efcColumnName = 0,
    efcPart = 1,
    efcLowBound = 2,
    efcHighBound = 3,
    efcColor = 4,
    efcPixSize = 5,
    efcMaxScale = 6,
    efcShape = 7,
    efcImagefile = 8,
    efcStretchImage = 9,
};
inline constexpr int32_t kFilterConditionFields = 10;

// Fields of a filter's property set.
enum EFilterProperties : int32_t {
    efpDisplayMaxScale = 0,
    efpTextfield1 = 1,
    efpTextfield2 = 2,
    efpTextfield3 = 3,
    efpText1MaxScale = 4,
    efpText2MaxScale = 5,
    efpText3MaxScale = 6,
    efpBigFontMaxScale = 7,
    efpSmallFontMaxScale = 8,
};
inline constexpr int32_t kFilterPropertyFields = 9;

// Symbol shapes of a shape condition (SHAPE).
enum FilterShapeEnum : int32_t {
    fsNone = 1,
    fsCircle = 2,
    fsEllipse = 3,
    fsTriangle = 4,
    fsSquare = 5,
    fsDiamond = 6,
    fsPentagon = 7,
    fsHexagon = 8,
    fsStar = 9,
    fsPicture = 10,
    fsNumber = 11,
};

// The longest filter name the filter tables hold.
inline constexpr size_t kMaxFilterName = 30;

// One column of a table to create.
struct SchemaColumn {
    std::u16string name;
    int32_t type = 0;       // DataTypeEnum
    int16_t size = 0;       // defined size
    int32_t attributes = 0; // 1 fixed (not null), 2 nullable
    bool allowZeroLength = false;
};

// One column as the table is to have it after UpdateTable: currentName is its name now, or
// "NEW_COLUMN" (any letter case) for a column to add.
struct SchemaColumnChange : SchemaColumn {
    std::u16string currentName;
};
inline constexpr std::u16string_view kNewColumn = u"NEW_COLUMN";

// One column of the database's column schema.
struct ColumnSchemaEntry {
    std::u16string table;
    std::u16string column;
    int32_t type = 0; // after NormalizeType
    int32_t maxLength = 0;
};

// A record ID bound as a statement parameter of the ID column's type.
struct BoundRecordId {
    DataTypeEnum type = adVarWChar;
    ado::OwnedVariant value;
    LONG size = 0;
};

// A single-record statement with its record ID bound to its one "?" marker; without a
// parameter (an ID that does not convert to the ID column's type) the statement ends in " = "
// and cannot run.
struct BoundStatement {
    std::u16string sql;
    std::optional<BoundRecordId> id;
};

class GeoIndexDB : public GeoIndexDatabase {
public:
    GeoIndexDB(const GeoIndexDB&) = delete;
    GeoIndexDB& operator=(const GeoIndexDB&) = delete;

    // --- virtual operations, in slot order ---
    // Keeps the shared connection open; on an open connection nothing changes.
    bool Connect() override;
    virtual bool CreateDatabase() = 0;
    virtual bool DeleteDatabase() = 0;
    virtual bool Reorganize() { return false; }
    // Takes layer name, database path and image path from the connection string.
    virtual bool ParseConnectionString() = 0;
    virtual void SetPasswords(const VARIANT& passwords);
    virtual std::u16string GetProviderName() = 0;
    virtual std::u16string GetPath() = 0;
    virtual std::u16string GetDatabaseName() = 0;
    virtual std::u16string GetImagePath() { return m_imagePath; }
    virtual bool CreateTable(const std::u16string& name, const std::vector<SchemaColumn>& columns);
    // Brings the table's columns in line with the change list (every column the table is to
    // have). The base supports no changes and returns false.
    virtual bool UpdateTable(const std::u16string& name,
                             const std::vector<SchemaColumnChange>& changes);
    virtual bool DeleteTable(const std::u16string& name);
    // The indexes of the index table (the list begins with X, Y, AUTOINC and GEOFLAGS). The
    // base makes none and returns false.
    virtual bool CreateIndexes(const std::vector<SchemaColumn>& columns);
    virtual int32_t NormalizeType(int32_t type);
    virtual std::u16string GetTypeName(int32_t type) = 0;
    virtual std::u16string GetUpdateTableName() { return TableName(gtINDEX); }
    virtual std::u16string TableName(int32_t kind);
    // The name quoted for a statement when quote is set; without quoting the plain name for
    // lookups. A name the provider cannot quote safely gives nullopt.
    virtual std::optional<std::u16string> QuoteName(const std::u16string& name, bool quote) = 0;
    virtual std::u16string PrepareSelect(const std::u16string& statement) { return statement; }
    // The table of a kind, when it may stand in a statement: the file provider's names are
    // built in or were found in the catalogue; a server table built from the layer name must
    // be a table of the catalogue. Otherwise empty, with the error reported under the label.
    virtual std::u16string CheckedTable(int32_t kind, const std::u16string& label);

    // --- opening and the connection ---
    bool OpenDatabase(const std::u16string& connectionString, const std::u16string& user,
                      const std::u16string& password);
    bool ReadIndexTableNames();

    // --- references ---
    bool ReadRefColNames();
    bool StoreReferences(const std::vector<std::u16string>& list);
    const std::vector<std::u16string>& References() const noexcept { return m_references; }
    // The column of a role (quoted when asked), trimmed; empty when unassigned, when the
    // index table lacks it (message 325 is reported) or when it cannot be quoted.
    std::u16string ReferenceColumn(int32_t role, bool quote);
    std::u16string BuildGeoflagQuery(uint32_t flags);

    // --- column schema ---
    bool ReadColumnSchema();
    bool RereadColumnSchema();
    const std::vector<ColumnSchemaEntry>& ColumnSchema() const noexcept { return m_schema; }
    bool HasColumn(const std::u16string& column, const std::u16string& table);
    int32_t GetColumnInfo(const std::u16string& column, const std::u16string& table,
                          int32_t& maxLength, int32_t& dataType);
    int32_t ColumnCategory(int32_t role);
    static int32_t ColumnCategoryOfType(int32_t type) noexcept;
    bool CheckTeilwortTabs(bool tablesOnly);

    // --- records ---
    // Writes a new record from a 2 x n array (names in row 0, values in row 1); false with
    // the reason in the error members (read-only, message 313 without the ID column, a
    // column schema that could not be read, a provider error).
    bool InsertRecord(VARIANT* columns);
    // Changes the record of the array's ID (inserts it when there is none); "AUTOINC" is
    // never written. Message 321 for an array without elements, 331 for an ID that does not
    // convert to the ID column's type.
    bool UpdateRecord(VARIANT* columns);
    // Deletes the records of the ID (true also when there is none); 331 as above.
    bool DeleteRecord(const VARIANT& recordId);
    // Empties the index table and the partial-word tables.
    bool DeleteAllRecords();
    // The 19 x (rows + 1) array of role numbers and the columns each references row assigns
    // to them (VT_ARRAY | VT_VARIANT, into a cleared out variant); message 323 for an empty
    // references table.
    bool GetReferenceFields(VARIANT* out);
    // "SELECT" the geo-flags column (GEOFLAGS when unassigned) of the record of the ID.
    BoundStatement GeoflagsStatement(const VARIANT& recordId);
    // "SELECT" the ID column of the records of the ID.
    BoundStatement IdStatement(const VARIANT& recordId);
    // "SELECT" the assigned columns of country, postal code, town, town part and street, then
    // the ID column, of the record of the ID.
    BoundStatement AddressStatement(const VARIANT& recordId);
    // Runs a bound statement on the connection (under its lock, taken by the caller); throws
    // _com_error, E_INVALIDARG for a statement without its parameter.
    ComPtr<_Recordset> OpenBound(const BoundStatement& statement);
    // The record ID as a parameter of the ID column's type; nullopt when it does not convert.
    std::optional<BoundRecordId> BindRecordId(const VARIANT& id);

    // --- partial-word index (callers check CheckTeilwortTabs first) ---
    // Files the words of the text under the record's AUTOINC key; true also for a text
    // without words. New words get one more than the largest word number (1 at first).
    bool InsertIntoTeilwortTabs(int32_t recordKey, const std::u16string& text);
    // Removes the record's pairs and the words no other record uses; false when the record
    // had none (nothing changes) or on failure (error convention).
    bool DeleteFromTeilwortTabs(int32_t recordKey);
    // The address search's word conditions for a search text: per word, the AUTOINC key IN
    // the records with a word beginning with it, joined with " AND "; each begins with a
    // blank. Empty when the text has no word or the tables have no names.
    std::u16string PartialWordCondition(const std::u16string& text);
    bool ReadFilterNames(std::vector<std::u16string>& names);

    // --- filters (the name is always bound as a parameter) ---
    // Replaces the filter's rows with the conditions (fields x conditions, at least 10 x 1)
    // and property sets (at least 9 x 1), in one transaction. Message 321 for other shapes
    // and a refusal of names longer than 30 characters, both before any statement.
    bool StoreFilter(const std::u16string& name, const VARIANT& conditions,
                     const VARIANT& properties);
    // The filter's conditions as rows x 10 (out is cleared first); message 322 when the filter
    // has none.
    bool GetFilterConditions(const std::u16string& name, VARIANT* conditions);
    // The filter's property sets as rows x 9; message 322 when there are none.
    bool GetFilterProperties(const std::u16string& name, VARIANT* properties);
    // Deletes the filter's conditions (its property rows stay until the next StoreFilter);
    // true also when there were none.
    bool DeleteFilter(const std::u16string& name);
    // The default filter: a green colour, a 12-pixel size and a square shape condition over
    // no column (10 x 3), and its property set (9 x 1). out is cleared first.
    static void MakeDefaultFilterConditions(VARIANT* out);
    static void MakeDefaultFilterProperties(VARIANT* out);

    // --- tables ---
    bool CreateTables(const std::vector<SchemaColumn>& index,
                      const std::vector<SchemaColumn>& filterDefinitions,
                      const std::vector<SchemaColumn>& filterProperties,
                      const std::vector<SchemaColumn>& references,
                      const std::vector<SchemaColumn>& properties);
    bool DeleteTables();
    void ForgetSchemaCache();
    // Drops every cached column schema of the process (module unload).
    static void ClearSchemaCache();

    // --- properties and column formats ---
    bool StoreProperties(const std::u16string& visibleName);
    bool ReadProperties(std::u16string& visibleName);
    std::u16string GetVisibleName();
    // Name, type, size and nullability of one column as the database describes it; false
    // (with the error convention) when the database lists no such column.
    bool GetColumnFormat(const std::u16string& table, const std::u16string& column,
                         SchemaColumn& format);
    // Sets the named field of the recordset's current row to 0 when it is empty or null.
    // Throws _com_error from the recordset.
    static void ZeroIfNull(_Recordset& recordset, const std::u16string& column);
    // The value converted for a column of the ADO type (see the type table in the source).
    static void ConvertValueForColumnType(VARIANT& value, int32_t type);

    // --- accessors ---
    int32_t ProviderKind() const noexcept { return m_providerKind; }
    bool IsReadOnly() const noexcept { return m_readOnly; }
    bool HasIdentityKey() const noexcept { return m_identityKey; }
    ProviderError GetLastError() const { return LastError(); }
    std::u16string GetLastErrorText() const { return LastErrorText(); }
    std::u16string GetErrorSource() const { return ErrorSource(); }
    std::u16string GetConnectionString() const { return m_connectionString; }
    std::u16string GetLayerName();

    // --- the names the schema maintenance gives the operations above ---
    std::u16string Location() { return GetPath(); }
    bool DeleteStorage() { return DeleteDatabase(); }
    bool Reorganise() { return Reorganize(); }
    int32_t NormalisedType(int32_t type) { return NormalizeType(type); }
    static int32_t TypeClass(int32_t type) noexcept { return ColumnCategoryOfType(type); }
    bool EnsureConnected() { return Connect(); }
    int32_t Kind() const noexcept { return m_providerKind; }
    // Hands this database's connection string, user and password to the schema object's
    // put_ActiveDatabase; its result.
    HRESULT ActivateOnSchema(IAMSchema_5_5_0_10& schema);

protected:
    explicit GeoIndexDB(int32_t providerKind);

    // Stores a provider error by the error convention; both also log the failure on the
    // address monitor's channel "CVN.AM".
    void ReportComError(const _com_error& error, const std::u16string& context);
    void ReportText(const std::u16string& text, const std::u16string& context);
    static void LogError(const std::u16string& context, const std::u16string& text);
    static constexpr char kLogChannel[] = "CVN.AM";
    // The shared connection's catalogue (connected first); throws _com_error without one.
    ComPtr<_Catalog> Catalog();
    // Whether the catalogue of the open connection lists the table (letter case ignored).
    bool CatalogHasTable(const std::u16string& name);
    // Runs one statement through the shared connection in a transaction of its own; false
    // with the error convention ("label" + statement) when it fails.
    bool ExecuteInTransaction(const std::u16string& statement, const std::u16string& label);
    // Runs one statement through the shared connection's Execute; its error text becomes the
    // last-error text.
    bool ExecuteStatement(const std::u16string& statement);
    // The AUTOINC key of the first record of the ID; nullopt when there is none. Throws
    // _com_error; sql receives the statement.
    std::optional<int32_t> RecordKeyById(_Connection& connection, const BoundRecordId& id,
                                         std::u16string& sql);
    // The column schema is there to write by; false (error convention) after a failed read.
    bool SchemaReady(const std::u16string& label);
    void PutColumnValue(_Recordset& recordset, const std::u16string& name, const VARIANT& value);
    bool FindIdColumn(VariantArray& array, int32_t& idIndex);
    // Whether a record's ID fits the ID column as it stands: a longer text is refused (false,
    // error convention) instead of being cut, which would store it under another record's ID.
    bool IdFitsItsColumn(const VARIANT& id);
    struct WordTableNames {
        std::u16string words; // the word table
        std::u16string index; // the pairs of word number and record key
        std::u16string id;    // quoted column names
        std::u16string word;
        std::u16string key;
    };
    bool PartialWordTables(WordTableNames& names, const std::u16string& label);
    // Quoted name or a reported refusal.
    bool QuoteOrReport(const std::u16string& name, std::u16string& quoted,
                       const std::u16string& label);
    // Replaces the single row of a one-row table by the row fill writes, in one transaction.
    bool RewriteOneRowTable(int32_t kind, const std::u16string& label,
                            const std::function<void(_Recordset&)>& fill);

    bool m_readOnly = false;
    bool m_identityKey;
    std::vector<std::u16string> m_references;
    std::u16string m_connectionString;
    std::u16string m_layerName;
    std::u16string m_path;
    std::u16string m_visibleName;
    std::u16string m_imagePath;
    std::vector<std::u16string> m_tableNames;
    std::vector<ColumnSchemaEntry> m_schema;
    bool m_schemaRead = false;
    bool m_schemaReadFailed = false; // the last read of the column schema failed
};

// The provider object for a connection string (not yet opened).
std::unique_ptr<GeoIndexDB> CreateGeoIndexDB(const std::u16string& connectionString);
// The provider kind of a connection string.
int32_t GeoIndexProviderKind(std::u16string_view connectionString);

// The model's rectangle search statement over the database's index table; empty when X or Y
// is unassigned.
struct GeoRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
std::u16string BuildRectangleQuery(GeoIndexDB& db, const GeoRect& rect);

} // namespace addressmonitor
