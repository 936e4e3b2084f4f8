// The road editor's init string: split into its parts (quoted values keep their "|") and the
// query formatter chosen from it.

#include "fuzz/FuzzSeeds.h"
#include "roadeditor/database/REDBAccess.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Splits each input and traps when a part breaks its limits, then asks for a formatter for the
// same text and traps when none comes back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const InitStringParts parts = SplitInitString(text);
    // Zero passes as a timeout but not as a number of attempts, and neither connection text may be
    // longer than the input.
    if (parts.attempts <= 0 || parts.commandTimeout < 0 || parts.connection.size() > size ||
        parts.alternative.size() > size) {
        __builtin_trap();
    }
    // Without a NUL, find returns npos and substr keeps the whole text.
    const std::string noNull = text.substr(0, text.find('\0'));
    const auto formater = CreateQueryFormater(AnsiString(noNull.c_str()));
    if (!formater) {
        __builtin_trap();
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzseeds::Write({
        "Provider=SQLOLEDB;Data Source=db;Initial Catalog=roads",
        "A|B|2|30",
        "Provider=X;Data Source=\"a|b\"|B||-1",
        "Provider=PostgreSQL;Server=localhost;Database=re|Provider=SQLite;Data Source=re.db|3|10",
    });
    return 0;
}
