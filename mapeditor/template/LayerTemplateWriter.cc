// Writes the map editor's layer template at build time: runs a schema script into a new
// database file of the embedded engine. Usage: LayerTemplateWriter <script.sql> <output>.
// Exit code 0 on success, 1 with a message on standard error otherwise.

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: LayerTemplateWriter <script.sql> <output>\n";
        return 1;
    }
    std::ifstream input(argv[1]);
    if (!input) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    std::ostringstream script;
    script << input.rdbuf();
    std::remove(argv[2]);
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(argv[2], &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, &sqlite3_close);
    if (opened != SQLITE_OK) {
        std::cerr << "cannot create " << argv[2] << '\n';
        return 1;
    }
    char* message = nullptr;
    if (sqlite3_exec(db.get(), script.str().c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        std::cerr << argv[1] << ": " << (message != nullptr ? message : "failed") << '\n';
        sqlite3_free(message);
        return 1;
    }
    return 0;
}
