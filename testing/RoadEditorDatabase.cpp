/*
 * Turns a schema script and a fixed list of INSERT statements into one ordered list of SQL texts,
 * which goes to WriteSqliteDatabase together with the target path. RunSqliteStatements is a
 * separate route that opens an existing file through the SQLite API itself. An unreadable script,
 * a file that does not open and a failing statement there each end in std::runtime_error.
 */
#include "testing/RoadEditorDatabase.h"

#include "testing/SqliteFixture.h"

#include <sqlite3.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fixtures {

std::vector<std::string> SchemaStatements(const std::string& scriptPath) {
    std::ifstream in(scriptPath);
    if (!in) {
        throw std::runtime_error("cannot read " + scriptPath);
    }
    std::vector<std::string> statements;
    std::string line;
    std::string current;
    while (std::getline(in, line)) {
        // Only a line with the dashes in its first column is dropped; an indented comment stays in
        // the statement text.
        if (line.rfind("--", 0) == 0) {
            continue;
        }
        current += line + "\n";
        // The semicolon must be the last character of the line. The lines "CREATE TABLE t (", "a
        // INTEGER" and ");" give one statement, while "a; b" or a semicolon followed by a space
        // leaves it open and the next lines join it.
        if (!line.empty() && line.back() == ';') {
            statements.push_back(current);
            current.clear();
        }
    }
    // Text after the last closing semicolon is left in current and not returned.
    return statements;
}

// The order is part of the data: later rows name earlier ones by the number they get on insertion,
// such as period 2 or segment 1, so a row put in between shifts those references. They hold only
// in tables that start empty. In attribute rows ValueType goes with the filled column: 1 Int, 2
// Bool, 3 String, 4 Float.
std::vector<std::string> RoadEditorFixtureRows() {
    const std::string tile = std::to_string(kFixtureTile);
    return {
        "INSERT INTO REAttributeSet (Name, Description, CreationTime, LastModifiedTime) "
        "VALUES ('Winter', NULL, 1000, 1000)",
        "INSERT INTO REAttributeSet (Name, Description, CreationTime, LastModifiedTime) "
        "VALUES ('O''Neil', 'Roadworks', 2000, 2000)",
        "INSERT INTO REPeriod (BeginTime, EndTime, IsRecurrent, Frequence, Duration, Reference, "
        "BeginMonth, BeginDay, Months) VALUES (NULL, NULL, TRUE, -1, 86400, NULL, NULL, -1, "
        "NULL)",
        "INSERT INTO REPeriod (BeginTime, EndTime, IsRecurrent, Frequence, Duration, Reference, "
        "BeginMonth, BeginDay, Months) VALUES (100, 200, FALSE, NULL, NULL, NULL, NULL, NULL, "
        "NULL)",
        "INSERT INTO RESegment (CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1, "
        "SnippetX2, SnippetY2, SnippetN2, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN, "
        "ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, ToX, ToY, REAttributeSetAutoID) "
        "VALUES (276, " +
            tile + ", 10, 20, 0, 30, 40, 0, " + tile + ", 10, 20, 0, " + tile +
            ", 30, 40, 0, 1, 2, 3, 4, 1)",
        "INSERT INTO RESegment (CountryCode, SnippetTileID, SnippetX1, SnippetY1, SnippetN1, "
        "SnippetX2, SnippetY2, SnippetN2, FromNodeTileID, FromNodeX, FromNodeY, FromNodeN, "
        "ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, ToX, ToY, REAttributeSetAutoID) "
        "VALUES (276, " +
            tile + ", 50, 60, 0, 40, 50, 0, " + tile + ", 50, 60, 0, " + tile +
            ", 40, 50, 0, 5, 6, 7, 8, 1)",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueBool, "
        "REPeriodAutoID) VALUES (1, 6, 2, TRUE, 2)",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueInt, "
        "REPeriodAutoID) VALUES (1, 20, 1, 40, 2)",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueString) "
        "VALUES (2, 300, 3, 'abc')",
        "INSERT INTO RESegmentAttribute (RESegmentAutoID, Code, ValueType, Dir1ValueFloat, "
        "REPeriodAutoID) VALUES (2, 500, 4, 2.75, 1)",
        "INSERT INTO RETeleporter (FromNodeCountryCode, FromNodeTileID, FromNodeX, FromNodeY, "
        "FromNodeN, ToNodeCountryCode, ToNodeTileID, ToNodeX, ToNodeY, ToNodeN, FromX, FromY, "
        "ToX, ToY, REAttributeSetAutoID) VALUES (276, " +
            tile + ", 1, 2, 0, 276, " + tile + ", 3, 4, 0, 0, 0, 0, 0, 1)",
        "INSERT INTO RETeleporterAttribute (RETeleporterAutoID, Code, ValueType, Dir1ValueInt) "
        "VALUES (1, 20, 1, 30)",
    };
}

void WriteRoadEditorSqlite(const std::string& path, const std::string& scriptPath, bool withRows) {
    std::vector<std::string> statements = SchemaStatements(scriptPath);
    if (withRows) {
        for (std::string& row : RoadEditorFixtureRows()) {
            // Schema statements come first, since the rows need their tables.
            statements.push_back(std::move(row));
        }
    }
    WriteSqliteDatabase(path, statements);
}

void RunSqliteStatements(const std::string& path, const std::vector<std::string>& statements) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it has to be closed too.
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    // No transaction is opened here, so unless the statements open one themselves, those before a
    // failing one stay applied.
    for (const std::string& sql : statements) {
        char* message = nullptr;
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            // The text is copied before sqlite3_free releases the buffer; the pointer can be null,
            // for example when memory ran out.
            const std::string text = message != nullptr ? message : "unknown failure";
            sqlite3_free(message);
            sqlite3_close(db);
            throw std::runtime_error(sql + ": " + text);
        }
    }
    sqlite3_close(db);
}

} // namespace fixtures
