#pragma once
// Road-editor databases for tests: the shipped schema script run on a new SQLite file or in a
// test database of the server, and the statements of the fixture data set.
//
// The data set (AutoIDs as the database assigns them in this order):
//   attribute sets 1 "Winter" and 2 "O'Neil";
//   periods 1 (monthly from the last day of the month, BeginDay -1) and 2 (100 to 200);
//   segments 1 (key 276, tile kFixtureTile, (10,20,0)->(30,40,0)) and 2 (stored with its ends
//   exchanged, (50,60,0)->(40,50,0)), both in set 1;
//   segment attributes 1 (segment 1, code 6, Bool true, period 2), 2 (segment 1, code 20,
//   Int 40, period 2), 3 (segment 2, code 300, String "abc", no period), 4 (segment 2,
//   code 500, Float 2.75, period 1);
//   teleporter 1 in set 1 with attribute 1 (code 20, Int 30).

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

inline constexpr uint32_t kFixtureTile = 0x40004000u;

// The statements of a schema script (split at ";" line ends; comment lines dropped).
std::vector<std::string> SchemaStatements(const std::string& scriptPath);
// The fixture data set as INSERT statements that both engines run.
std::vector<std::string> RoadEditorFixtureRows();
// A new SQLite file made from the script, with the data set when withRows.
void WriteRoadEditorSqlite(const std::string& path, const std::string& scriptPath, bool withRows);

// Runs statements on an existing SQLite file; throws std::runtime_error with the engine's text.
void RunSqliteStatements(const std::string& path, const std::vector<std::string>& statements);

} // namespace fixtures
