#pragma once
// The values table geocoding writes back: the columns of the host's table as the schema
// describes them, the value of a text for a column of its type, the expansion of a target
// column's template from a result, the identifier quoting of the two provider families, and
// the counting of a found record.
//
// Pure functions apart from the log line of a value that is cut; any thread may call them.

#include "geocoder/AddressRecords.h"

#include <cstdint>
#include <string>

namespace geocoder {

// One column of the host's table (names upper-cased). A maximum length of 0 means the schema
// gives none: the text is not cut.
struct CColumnInfo {
    bool present = false;
    std::u16string table;
    std::u16string name;
    int32_t dataType = 0; // OLE DB type number
    int32_t maxLength = 0;
};

// How a value travels into a statement.
enum class ValueKind {
    Text,      // a text column: the (possibly cut) text
    AsWritten, // a number, identifier or binary column: the text as written, converted by the
               // database
    Empty,     // a type the write-back does not serve: an empty value the statement refuses
};

struct PreparedValue {
    ValueKind kind = ValueKind::Empty;
    std::u16string text;
};

// The value of text for the column; a text longer than the column's maximum is cut to it, with
// the log line "data '<text>' to long in field '<column>', max length = <n>".
PreparedValue PrepareValue(const CColumnInfo& column, const std::u16string& text);

// The template with every placeholder "%<n>%" replaced by the result's text of column-id n (a
// field without a leading number reads column 0). Values are written as they are: a "%" in a
// value opens no placeholder. The expansion ends when no "%" of the template is left, when the
// first field is empty, or when a round replaces nothing: the rest stays as written.
std::u16string ExpandTemplate(const std::u16string& pattern, const ResultItem& result);

// The name between "[" and "]" (SQL Server, SQLite, ...) or between double quotes (Oracle), the
// closing delimiter inside the name doubled.
std::u16string QuoteBracketed(const std::u16string& name);
std::u16string QuoteDoubleQuoted(const std::u16string& name);

// The protocol counters of a pass.
struct ExactCounters {
    int32_t houseNumber = 0;
    int32_t street = 0;
    int32_t town = 0;
};

// Counts one found record: an exact house number first (even on a town-level result), then a
// result without its street as town level, then one with a street, else town level.
void CountFound(const ResultItem& result, ExactCounters& counters);

} // namespace geocoder
