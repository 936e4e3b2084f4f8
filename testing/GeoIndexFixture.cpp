/*
 * Builds a geo-index, a table of located rows with its companion tables, from one description,
 * either as SQL statements for an SQLite file or through ADOX and ADO on a database server. Both
 * ways share the role list, the filter columns and the quoting of values, so a change to one of
 * these reaches both databases. They differ in table names and in how the row key is made. The
 * reference table links the two halves: its row names, for each role, the index column that plays
 * it.
 */
#include "testing/GeoIndexFixture.h"

#include "platform/ado/Ado.h"
#include "platform/ado/Adox.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/TextConvert.h"
#include "testing/SqliteFixture.h"

#include <array>
#include <stdexcept>

namespace fixtures {
namespace {

// ADO type numbers of the column descriptions.
constexpr int32_t kAdSmallInt = 2;
constexpr int32_t kAdInteger = 3;
constexpr int32_t kAdDouble = 5;
constexpr int32_t kAdDate = 7;
constexpr int32_t kAdVarWChar = 202;
constexpr int32_t kAdLongVarWChar = 203;
constexpr int32_t kAdVarBinary = 204;

// Columns of the reference table in both databases. A role used in a description's references must
// be listed here, or the insert names a column that does not exist. The array size has to follow
// the list: a shorter list would leave null pointers at the end, which the loops below turn into
// strings.
constexpr std::array<const char*, 19> kRoles{"ID",
                                             "POSTALCODE",
                                             "TOWN",
                                             "TOWNPART",
                                             "STREET",
                                             "COUNTRY",
                                             "DESCRIPTION1",
                                             "DESCRIPTION2",
                                             "DESCRIPTION3",
                                             "ROUTEDESCRIPTION",
                                             "DURATION",
                                             "X",
                                             "Y",
                                             "NAME",
                                             "OPENFROM",
                                             "OPENTIL",
                                             "GEOFLAGS",
                                             "LONGITUDE",
                                             "LATITUDE"};

// Gives the declared SQLite type of a column. The size counts for VARCHAR and VARBINARY alone, so
// type 202 with size 10 gives VARCHAR(10), while the other types ignore it. An ADO type without a
// case throws, so a description cannot silently produce a column of another type.
std::string DeclaredType(const GeoIndexColumn& column) {
    switch (column.adoType) {
    case kAdSmallInt:
        return "SMALLINT";
    case kAdInteger:
        return "INTEGER";
    case kAdDouble:
        return "DOUBLE";
    case kAdDate:
        return "TIMESTAMP";
    case kAdVarWChar:
        return "VARCHAR(" + std::to_string(column.size) + ")";
    case kAdLongVarWChar:
        return "TEXT";
    case kAdVarBinary:
        return "VARBINARY(" + std::to_string(column.size) + ")";
    default:
        throw std::runtime_error("no declared type for ADO type " + std::to_string(column.adoType));
    }
}

// Quotes a text for SQL and doubles the quotes inside it: O'Neil becomes 'O''Neil'.
std::string Literal(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c;
        if (c == '\'') {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Both lists arrive joined by commas and in the same order; the values must already be SQL
// literals, since nothing is quoted here.
std::string Insert(const std::string& table, const std::string& columns,
                   const std::string& values) {
    std::string statement = "INSERT INTO " + table;
    statement += " (";
    statement += columns;
    statement += ") VALUES (";
    statement += values;
    statement += ")";
    return statement;
}

// The columns of the filter tables after their key: conditions (kind 2) or properties (3).
std::vector<GeoIndexColumn> FilterColumns(int32_t kind) {
    // Any kind but 2 gets the property columns, so callers pass 2 or 3. A size of 0 marks the
    // types that have none.
    if (kind == 2) {
        return {{"FILTERNAME", kAdVarWChar, 30}, {"PART", kAdSmallInt, 0},
                {"COLUMNNAME", kAdVarWChar, 30}, {"LOWBOUND", kAdVarWChar, 40},
                {"HIGHBOUND", kAdVarWChar, 40},  {"COLOR", kAdInteger, 0},
                {"PIXSIZE", kAdSmallInt, 0},     {"MAXSCALE", kAdDouble, 0},
                {"SHAPE", kAdSmallInt, 0},       {"IMAGEFILE", kAdVarWChar, 180},
                {"STRETCHIMAGE", kAdSmallInt, 0}};
    }
    return {{"FILTERNAME", kAdVarWChar, 30},   {"DISPLAYMAXSCALE", kAdDouble, 0},
            {"TEXTFIELD1", kAdVarWChar, 30},   {"TEXTFIELD2", kAdVarWChar, 30},
            {"TEXTFIELD3", kAdVarWChar, 30},   {"TEXT1MAXSCALE", kAdDouble, 0},
            {"TEXT2MAXSCALE", kAdDouble, 0},   {"TEXT3MAXSCALE", kAdDouble, 0},
            {"BIGFONTMAXSCALE", kAdDouble, 0}, {"SMALLFONTMAXSCALE", kAdDouble, 0}};
}

// Decides whether a value is written in quotes. Dates count as text because they are given as
// quoted strings; numbers and binary values go into the statement as they stand, so they must
// already be valid SQL.
bool IsText(int32_t type) {
    return type == kAdVarWChar || type == kAdLongVarWChar || type == kAdDate;
}

} // namespace

// The sample data: twenty records with seven user columns. numericId changes the type of KDNR and
// the form of its values, nothing else.
GeoIndexDescription SharedGeoIndex(bool numericId) {
    GeoIndexDescription d;
    // The values of each row are added below in exactly this order; a column inserted here needs
    // its value at the same place there.
    d.userColumns = {{"KDNR", numericId ? kAdInteger : kAdVarWChar, 20},
                     {"NAME1", kAdVarWChar, 60},
                     {"STRASSE", kAdVarWChar, 50},
                     {"PLZ", kAdVarWChar, 10},
                     {"ORT", kAdVarWChar, 50},
                     {"BESCHREIBUNG", kAdVarWChar, 80},
                     {"UMSATZ", kAdDouble, 0}};
    // Role first, then the column that plays it. X, Y and GEOFLAGS are fixed columns of the index
    // table, the others user columns. Roles not named here stay NULL, and UMSATZ plays none.
    d.references = {{"ID", "KDNR"},
                    {"POSTALCODE", "PLZ"},
                    {"TOWN", "ORT"},
                    {"STREET", "STRASSE"},
                    {"NAME", "NAME1"},
                    {"DESCRIPTION1", "BESCHREIBUNG"},
                    {"X", "X"},
                    {"Y", "Y"},
                    {"GEOFLAGS", "GEOFLAGS"}};
    // Must live until the rows are built, because the last record keeps a pointer into it. Its 60
    // letters fit the 80 of BESCHREIBUNG.
    const std::string sixty(60, 'L');
    struct Record {
        int32_t x, y, flags;
        const char* name;
        const char* street;
        const char* zip;
        const char* town;
        const char* description; // null for none
    };
    // Records two to four share one point, and the fifth lies at (0, 0) with flags 0. The position
    // of a record gives its number, so inserting one changes KDNR and UMSATZ of all records after
    // it.
    const std::array<Record, 20> records{{
        {1000, 2000, 1, "O'Neil", "Hauptstr. 1", "10115", "Berlin", "Stammkunde"},
        {1500, 2500, 1, "Meyer", "Ringweg 2", "10117", "Berlin", nullptr},
        {1500, 2500, 1, "Schulz", "Ringweg 2", "10117", "Berlin", "Lager"},
        {1500, 2500, 3, "Krause", "Ringweg 2", "10117", "Berlin", nullptr},
        {0, 0, 0, "Unbekannt", "", "", "Bergen", nullptr},
        {3000, 3100, 1, "Bergmann", "Torstr. 5", "5003", "Bergen", "Depot"},
        {3200, 3300, 1, "Lund", "Bryggen 1", "5003", "Bergen", "Filiale"},
        {4000, 4100, 2, "Weber", "Marktplatz 3", "10178", "Berlin", nullptr},
        {4200, 4300, 1, "Fischer", "Seestr. 9", "13353", "Berlin", "Kiosk"},
        {4400, 4500, 1, "Wagner", "Am Park 4", "12043", "Berlin", "Kiosk"},
        {4600, 4700, 1, "Becker", "Ufer 1", "10999", "Berlin", nullptr},
        {4800, 4900, 5, "Hoffmann", "Allee 7", "10405", "Berlin", "Markt"},
        {5000, 5100, 1, "Schäfer", "Weg 8", "10435", "Berlin", "Markt"},
        {5200, 5300, 1, "Koch", "Gasse 2", "10437", "Berlin", nullptr},
        {5400, 5500, 1, "Richter", "Platz 1", "10439", "Berlin", "Tankstelle"},
        {5600, 5700, 1, "Klein", "Damm 4", "10961", "Berlin", "Bäckerei"},
        {5800, 5900, 1, "Wolf", "Chaussee 3", "13055", "Berlin", nullptr},
        {6000, 6100, 1, "Neumann", "Steig 6", "14163", "Berlin", "Apotheke"},
        {6200, 6300, 1, "Schwarz", "Pfad 2", "12555", "Berlin", "Schule"},
        {6400, 6500, 1, "Langname", "Zeile 1", "12557", "Berlin", sixty.c_str()},
    }};
    int32_t number = 1;
    for (const auto& r : records) {
        GeoIndexRow row{r.x, r.y, r.flags, {}};
        // The seventh record gets "7" or "K7" here, and "700" as its UMSATZ below.
        row.values.emplace_back(numericId ? std::to_string(number) : "K" + std::to_string(number));
        row.values.emplace_back(r.name);
        row.values.emplace_back(r.street);
        row.values.emplace_back(r.zip);
        row.values.emplace_back(r.town);
        // A string must not be built from a null pointer, so a missing description becomes an
        // empty optional, which the writers turn into NULL.
        row.values.emplace_back(
            r.description == nullptr ? std::nullopt : std::optional<std::string>(r.description));
        row.values.emplace_back(std::to_string(number * 100));
        d.rows.push_back(std::move(row));
        ++number;
    }
    return d;
}

// Returns the statements in the order they must run: each table is created before a row goes into
// it.
std::vector<std::string> GeoIndexStatements(const GeoIndexDescription& d) {
    // Kinds 0 to 4 are index data, references, filter definitions, filter properties and
    // properties. A name given for a kind replaces the built-in one, in the CREATE as well as in
    // the inserts.
    const auto name = [&d](int32_t kind, const char* builtIn) {
        const auto it = d.renamedTables.find(kind);
        return it == d.renamedTables.end() ? std::string(builtIn) : it->second;
    };
    const auto index = name(0, "_INDEXDATA");
    const auto references = name(1, "_REFERENCES");
    std::vector<std::string> sql;
    // The row inserts below leave AUTOINC out, so in a new database SQLite numbers the rows from 1
    // in the order of the description.
    std::string create = "CREATE TABLE " + index +
                         " (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT, X INTEGER, Y INTEGER, "
                         "GEOFLAGS INTEGER";
    // User columns follow the four fixed ones, so none of them may repeat one of those names;
    // SQLite ignores case when it compares them.
    for (const auto& column : d.userColumns) {
        create += ", " + column.name + " " + DeclaredType(column);
    }
    sql.push_back(create + ")");
    std::string refs = "CREATE TABLE " + references + " (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const char* role : kRoles) {
        refs += std::string(", ") + role + " VARCHAR(50)";
    }
    sql.push_back(refs + ")");
    // The kind picks both the table name and the set of columns. Both filter tables stay without
    // rows.
    for (const auto& [kind, builtIn] :
         {std::pair{2, "_FILTERDEFINITIONS"}, std::pair{3, "_FILTERPROPERTIES"}}) {
        std::string filters =
            "CREATE TABLE " + name(kind, builtIn) + " (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT";
        for (const auto& column : FilterColumns(kind)) {
            filters += ", " + column.name + " " + DeclaredType(column);
        }
        sql.push_back(filters + ")");
    }
    const auto properties = name(4, "_PROPERTIES");
    sql.push_back("CREATE TABLE " + properties +
                  " (AUTOINC INTEGER PRIMARY KEY AUTOINCREMENT, VISIBLENAME VARCHAR(50), "
                  "COORDUNIT INTEGER)");
    // Three property rows give "Name 1" to "Name 3", with COORDUNIT left NULL; zero leaves the
    // table empty.
    for (int32_t i = 1; i <= d.propertyRows; ++i) {
        sql.push_back("INSERT INTO " + properties + " (VISIBLENAME) VALUES ('Name " +
                      std::to_string(i) + "')");
    }
    // One renamed table is enough for this directory of names, and its single row then lists all
    // five, built-in names included. The insert names no columns, so its values must keep the
    // order of the CREATE above it.
    if (!d.renamedTables.empty()) {
        sql.emplace_back("CREATE TABLE IDXTABNAMES (IndexData VARCHAR(64), ReferenceFields "
                         "VARCHAR(64), FilterDefinitions VARCHAR(64), FilterProperties "
                         "VARCHAR(64), Properties VARCHAR(64))");
        sql.push_back("INSERT INTO IDXTABNAMES VALUES (" + Literal(index) + ", " +
                      Literal(references) + ", " + Literal(name(2, "_FILTERDEFINITIONS")) + ", " +
                      Literal(name(3, "_FILTERPROPERTIES")) + ", " + Literal(properties) + ")");
    }
    if (d.partialWordTables) {
        sql.emplace_back("CREATE TABLE _TEILWORTE (ID INTEGER, TEILWORT VARCHAR(50))");
        sql.emplace_back("CREATE TABLE _TEILWORTINDEX (ID INTEGER, AUTOINC INTEGER)");
    }
    if (!d.emptyReferences) {
        // The bound is inclusive: no extra rows gives the one normal row, two extra give three
        // rows that differ only in their key.
        for (int32_t extra = 0; extra <= d.extraReferenceRows; ++extra) {
            std::string columns = "AUTOINC";
            std::string values = std::to_string(extra + 1);
            for (const auto& [role, column] : d.references) {
                columns += ", ";
                columns += role;
                values += ", ";
                // An empty column name writes NULL, the same result as leaving the role out of the
                // references.
                values += column.empty() ? std::string("NULL") : Literal(column);
            }
            sql.push_back(Insert(references, columns, values));
        }
    }
    for (const auto& row : d.rows) {
        std::string columns = "X, Y, GEOFLAGS";
        std::string values = std::to_string(row.x) + ", " + std::to_string(row.y) + ", " +
                             std::to_string(row.geoflags);
        // Stops at the shorter of the two lists: a column without a value stays NULL, and a value
        // without a column is dropped.
        for (size_t i = 0; i < row.values.size() && i < d.userColumns.size(); ++i) {
            columns += ", ";
            columns += d.userColumns[i].name;
            const auto& value = row.values[i];
            values += ", ";
            // A missing value is NULL, a text is quoted and a number stays bare: "700" for UMSATZ
            // is written as 700, while "10115" for PLZ becomes '10115'.
            values += (!value                             ? std::string("NULL")
                       : IsText(d.userColumns[i].adoType) ? Literal(*value)
                                                          : *value);
        }
        sql.push_back(Insert(index, columns, values));
    }
    return sql;
}

void WriteGeoIndexSqlite(const std::string& path, const GeoIndexDescription& description) {
    WriteSqliteDatabase(path, GeoIndexStatements(description));
}

} // namespace fixtures

namespace fixtures {
namespace {

// The interface id comes from the template argument, so the pointer type and the interface asked
// for cannot differ.
template <class I> ComPtr<I> NewObject(REFCLSID clsid) {
    ComPtr<I> object;
    ComCheck(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, uuidof<I>(), object.PutVoid()));
    return object;
}

void AppendColumn(_Table& table, const std::string& name, int32_t type, int32_t size) {
    auto column = NewObject<_Column>(CLSID_Column);
    column->PutName(com::ToUtf16(name));
    column->PutType(static_cast<DataTypeEnum>(type));
    column->PutDefinedSize(size);
    // Without this attribute the column would refuse NULL, and the inserts below write NULL for
    // missing values and leave columns out.
    column->PutAttributes(static_cast<ColumnAttributesEnum>(adColNullable));
    table.GetColumns()->Append(column.Get(), static_cast<DataTypeEnum>(type), size);
}

VARIANT TrueVariant() {
    VARIANT on;
    VariantInit(&on);
    // A COM boolean is true as VARIANT_TRUE, which is -1 and not 1. The variant owns no memory, so
    // nobody has to clear it.
    on.vt = VT_BOOL;
    on.boolVal = VARIANT_TRUE;
    return on;
}

// Joins the lists by position, so values needs at least as many entries as names. X and Y with 1
// and 2 give the columns [X], [Y] and the values 1, 2. The brackets keep a name from being read as
// a keyword.
std::u16string ServerInsert(const std::string& table, const std::vector<std::string>& names,
                            const std::vector<std::string>& values) {
    std::string columns;
    std::string list;
    for (size_t i = 0; i < names.size(); ++i) {
        columns += (i == 0 ? "[" : ", [") + names[i] + "]";
        list += (i == 0 ? "" : ", ") + values[i];
    }
    return com::ToUtf16(Insert(table, columns, list));
}

} // namespace

// Writes the description to a server under names made from the layer: layer A gives MAL_A__IDX,
// MAL_A__REFS and so on. Renamed tables, property rows, partial-word tables and the switches for
// empty or extra reference rows have no effect here.
void WriteGeoIndexServer(const std::u16string& connectionString, const std::string& layer,
                         const GeoIndexDescription& d, bool identityKey) {
    try {
        auto connection = NewObject<_Connection>(CLSID_Connection);
        connection->Open(connectionString);
        auto catalog = NewObject<_Catalog>(CLSID_Catalog);
        // The catalog works on the connection already open, the same one that runs the inserts
        // below.
        catalog->PutRefActiveConnection(connection.Get());
        const auto index = "MAL_" + layer + "__IDX";
        const auto references = "MAL_" + layer + "__REFS";

        auto indexTable = NewObject<_Table>(CLSID_Table);
        indexTable->PutName(com::ToUtf16(index));
        // The parent catalog has to be set before the provider's own column properties, such as
        // AutoIncrement, can be reached.
        indexTable->PutRefParentCatalog(catalog.Get());
        AppendColumn(*indexTable, "AUTOINC", kAdInteger, 0);
        for (const char* name : {"X", "Y", "GEOFLAGS"}) {
            AppendColumn(*indexTable, name, kAdInteger, 0);
        }
        for (const auto& column : d.userColumns) {
            AppendColumn(*indexTable, column.name, column.adoType, column.size);
        }
        // With an identity key the server numbers the rows; otherwise AUTOINC is a plain integer
        // that the row loop fills. The property has to be set before the table is appended.
        if (identityKey) {
            indexTable->GetColumns()
                ->GetItem(u"AUTOINC")
                ->GetProperties()
                ->GetItem(u"AutoIncrement")
                ->PutValue(TrueVariant());
        }
        // This call creates the table on the server; until here it was only described in memory.
        catalog->GetTables()->Append(indexTable.Get());

        auto referenceTable = NewObject<_Table>(CLSID_Table);
        referenceTable->PutName(com::ToUtf16(references));
        referenceTable->PutRefParentCatalog(catalog.Get());
        // Not an identity column, whatever identityKey says, because the reference row below
        // brings its own key.
        AppendColumn(*referenceTable, "AUTOINC", kAdInteger, 0);
        for (const char* role : kRoles) {
            AppendColumn(*referenceTable, role, kAdVarWChar, 50);
        }
        catalog->GetTables()->Append(referenceTable.Get());

        for (const auto& [kind, suffix] : {std::pair{2, "__FLTDEFS"}, std::pair{3, "__FLTPROPS"}}) {
            auto filterTable = NewObject<_Table>(CLSID_Table);
            filterTable->PutName(com::ToUtf16("MAL_" + layer + suffix));
            filterTable->PutRefParentCatalog(catalog.Get());
            AppendColumn(*filterTable, "AUTOINC", kAdInteger, 0);
            for (const auto& column : FilterColumns(kind)) {
                AppendColumn(*filterTable, column.name, column.adoType, column.size);
            }
            // The filter tables number their rows themselves in either mode.
            filterTable->GetColumns()
                ->GetItem(u"AUTOINC")
                ->GetProperties()
                ->GetItem(u"AutoIncrement")
                ->PutValue(TrueVariant());
            catalog->GetTables()->Append(filterTable.Get());
        }

        auto propertiesTable = NewObject<_Table>(CLSID_Table);
        propertiesTable->PutName(com::ToUtf16("MAL_" + layer + "__PROPS"));
        propertiesTable->PutRefParentCatalog(catalog.Get());
        AppendColumn(*propertiesTable, "AUTOINC", kAdInteger, 0);
        AppendColumn(*propertiesTable, "VISIBLENAME", kAdVarWChar, 50);
        AppendColumn(*propertiesTable, "COORDUNIT", kAdInteger, 0);
        catalog->GetTables()->Append(propertiesTable.Get());

        // Exactly one reference row is written, with key 1; roles that the description does not
        // name are left out and stay NULL.
        std::vector<std::string> names{"AUTOINC"};
        std::vector<std::string> values{"1"};
        for (const auto& [role, column] : d.references) {
            names.push_back(role);
            values.push_back(column.empty() ? std::string("NULL") : Literal(column));
        }
        (void)connection->Execute(ServerInsert(references, names, values));
        int32_t key = 1;
        for (const auto& row : d.rows) {
            std::vector<std::string> rowNames{"X", "Y", "GEOFLAGS"};
            std::vector<std::string> rowValues{std::to_string(row.x), std::to_string(row.y),
                                               std::to_string(row.geoflags)};
            // An identity column gets no value from here. Otherwise the keys count 1, 2, 3 in row
            // order, which matches the numbering in a new SQLite file.
            if (!identityKey) {
                rowNames.emplace_back("AUTOINC");
                rowValues.push_back(std::to_string(key++));
            }
            // The same pairing as in the SQLite statements, cut to the shorter list, so both
            // databases get the same values.
            for (size_t i = 0; i < row.values.size() && i < d.userColumns.size(); ++i) {
                rowNames.push_back(d.userColumns[i].name);
                const auto& value = row.values[i];
                rowValues.push_back(!value                             ? std::string("NULL")
                                    : IsText(d.userColumns[i].adoType) ? Literal(*value)
                                                                       : *value);
            }
            (void)connection->Execute(ServerInsert(index, rowNames, rowValues));
        }
        connection->Close();
    } catch (const _com_error& e) {
        // Passes a COM failure on as a standard exception carrying its description in UTF-8; other
        // exceptions, such as one from building a string, leave unchanged.
        throw std::runtime_error("geo-index server fixture: " + com::ToUtf8(e.Description()));
    }
}

} // namespace fixtures
