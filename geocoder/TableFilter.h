#pragma once
// The host's filter conditions of table geocoding, read by a small condition grammar so that no
// outside text changes what a statement does:
//   condition  := term { OR term }
//   term       := factor { AND factor }
//   factor     := NOT factor | "(" condition ")" | comparison
//   comparison := operand ( op operand | LIKE operand | IS [NOT] NULL
//                          | IN "(" literal { "," literal } ")" | BETWEEN operand AND operand )
//   op         := "=" | "<>" | "!=" | "<" | "<=" | ">" | ">="
//   operand    := column | literal
// Keywords are read in any letter case. A column is a bare name (letters, digits, "_", "$",
// "#", not a keyword) or a delimited one ("[...]" with "]]" for "]", or "\"...\"" with a doubled
// quote); it must be one of the table's columns (compared upper-cased) and is written through
// the caller's quoting. A literal is a text in single quotes (a doubled quote for one) or a
// decimal number; each one becomes a "?" parameter whose value the caller binds in order.
//
// Pure functions; any thread may call them.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace geocoder {

// One bound value of a filter: a text or a number (kept as written).
struct FilterValue {
    bool isText = false;
    std::u16string text;
};

struct FilterCondition {
    std::u16string sql;              // the condition with "?" for each value
    std::vector<FilterValue> values; // the values in the order of their "?"
};

// The code and text a filter outside the grammar ends a table-geocoding pass with.
inline constexpr int32_t kFilterUnsupported = 8;

// Reads filter against the table's (upper-cased) column names, quoting each column with quote.
// An empty filter (or one of blanks) gives an empty condition. A filter outside the grammar
// gives no condition and error receives "Filter: unsupported condition near " and the rest of
// the filter from the first token that does not fit.
std::optional<FilterCondition>
ReadFilterCondition(const std::u16string& filter, const std::vector<std::u16string>& columns,
                    const std::function<std::u16string(const std::u16string&)>& quote,
                    std::u16string& error);

} // namespace geocoder
