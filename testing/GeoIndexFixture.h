#pragma once
// Geo-index databases for the address monitor's tests, written from a readable description
// straight through SQL (never through the module's own classes), so that a misreading shared
// by the module's writers and readers still shows.
//
// A description lists the user's columns with their ADO types and sizes, the reference
// assignments (role name and column, an empty column for a null value) and the rows; the
// index table gets the key "AUTOINC", "X", "Y" and "GEOFLAGS" in front of the user's columns.
// The two filter tables are written empty with the module's columns (FILTERNAME, PART,
// COLUMNNAME ... STRETCHIMAGE; FILTERNAME, DISPLAYMAXSCALE ... SMALLFONTMAXSCALE).
// Options: an IDXTABNAMES row, the two partial-word tables, an empty or a longer references
// table and a longer properties table.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fixtures {

struct GeoIndexColumn {
    std::string name;
    int32_t adoType = 0; // adInteger, adDouble, adVarWChar, adLongVarWChar, adDate, adVarBinary
    int32_t size = 0;    // characters of an adVarWChar column, bytes of an adVarBinary one
};

// One record: X, Y, GEOFLAGS, then one value per user column (nullopt for null). Values of
// text and date columns are written as string literals, numbers and binary literals
// (X'0A1B...') as they stand.
struct GeoIndexRow {
    int32_t x = 0;
    int32_t y = 0;
    int32_t geoflags = 0;
    std::vector<std::optional<std::string>> values;
};

struct GeoIndexDescription {
    std::vector<GeoIndexColumn> userColumns;
    // Role name and column name; an empty column name is stored as null.
    std::vector<std::pair<std::string, std::string>> references;
    std::vector<GeoIndexRow> rows;
    bool emptyReferences = false;                 // the references table without a row
    bool partialWordTables = false;               // "_TEILWORTE" and "_TEILWORTINDEX"
    std::map<int32_t, std::string> renamedTables; // table kind 0 to 4 -> name in IDXTABNAMES
    int32_t extraReferenceRows = 0;               // further rows of the references table
    int32_t propertyRows = 0;                     // rows of the properties table ("Name 1" ...)
};

// The address table shared by the address monitor's tests: about 20 records with the text ID
// column KDNR (or a numeric one), a name with an apostrophe, three records at one position
// and one at (0, 0), GEOFLAGS 0 on one record, null descriptions, the towns Berlin and Bergen
// and a 60-character text.
GeoIndexDescription SharedGeoIndex(bool numericId = false);

// Writes the description into a new SQLite file under the file-database table names
// ("_INDEXDATA", "_REFERENCES", "_FILTERDEFINITIONS", "_FILTERPROPERTIES", "_PROPERTIES").
// Throws std::runtime_error when a statement fails.
void WriteGeoIndexSqlite(const std::string& path, const GeoIndexDescription& description);

// The statements WriteGeoIndexSqlite runs, for a reader to see what a file holds.
std::vector<std::string> GeoIndexStatements(const GeoIndexDescription& description);

} // namespace fixtures

namespace fixtures {

// Writes the index table ("MAL_" + layer + "__IDX"), the references table ("__REFS"), the
// empty filter tables ("__FLTDEFS", "__FLTPROPS", keys filled by the database) and the empty
// properties table ("__PROPS": AUTOINC, VISIBLENAME, COORDUNIT) of the description
// into the database of a SQL Server connection string (served by the server database), through the
// database access layer's catalogue so that the column names keep their declared spelling. With
// identityKey the index table's "AUTOINC" is an identity column, otherwise a plain integer. Throws
// std::runtime_error when the database refuses.
void WriteGeoIndexServer(const std::u16string& connectionString, const std::string& layer,
                         const GeoIndexDescription& description, bool identityKey);

} // namespace fixtures
