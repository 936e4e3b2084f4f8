#pragma once
// The graphical filter of the map editor view: attribute conditions that a host passes as a
// two-row array and that narrow the objects the view draws. The host's values never enter the
// statement text: each condition becomes a column, a keyword and "?" markers, and its values
// are bound when the statement runs.
//
// The array: columns run over dimension 2; row r0 (the lower bound of dimension 1) of a
// condition column holds the attribute id, row r0 + 1 its value; the next column holds the
// comparison in row r0 + 1, the one after that the joiner. Ids: ftID and ftLAYER take an
// integer or a comma-separated list of integers; ftOBJECTGROUP, ftDESCRIPTION, ftTEXTOUT and
// ftIMAGEFILE take a text that is matched as contained. Comparisons: fcSQL_LIKE, fcSQL_NOT_LIKE,
// fcSQL_IN, fcSQL_NOT_IN. Joiners: fcSQL_AND, fcSQL_OR; any other value ends the chain.

#include "platform/com/Hresult.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace meview {

struct FilterCondition {
    int32_t id = 0;               // the attribute id (EFilterType)
    int32_t comparison = 0;       // EFilterCondition, fcSQL_LIKE to fcSQL_NOT_IN
    int32_t joiner = 0;           // the joiner before this condition: 0 for the first one
    std::u16string text;          // the host's value as it was given
    std::vector<int32_t> numbers; // for ftID and ftLAYER: the integers of the value

    bool operator==(const FilterCondition&) const = default;
};

// An empty list is no filter.
using GraphicalFilter = std::vector<FilterCondition>;

// Reads a host's filter array. S_OK with the conditions; an unsupported id in the first
// condition column gives S_OK with no conditions. E_INVALIDARG for an empty or null VARIANT,
// an array that is not two-dimensional with at least two rows and 3k + 2 columns, an
// unsupported id after the first condition, a comparison outside 3 to 6, an integer column's
// value that is not a list of integers, or an element that does not convert (ids, comparisons
// and joiners to 32-bit integers, values to texts). `result` is changed only on success.
HRESULT ReadGraphicalFilter(const VARIANT& array, GraphicalFilter& result);

// A statement value bound to one "?" marker.
using BoundValue = std::variant<int32_t, std::u16string>;

struct FilterStatement {
    // Empty for no filter; otherwise the conditions in parentheses, so that a joined OR stays
    // inside the filter when the caller adds " AND " and its own criterion.
    std::u16string text;
    std::vector<BoundValue> values; // in the order of the markers
};

// The filter as a condition with table placeholders ("%AttrTab%.Layer IN (?, ?)"). A
// contained-text comparison binds "%" + text + "%"; an integer column's LIKE binds the value
// text as given; a text column's IN binds its contained-text pattern as the one list value.
FilterStatement FilterWhere(const GraphicalFilter& filter);

// True when the text is one integer or integers separated by commas, blanks around them
// allowed; the integers are appended to `numbers`.
bool ParseIntegerList(std::u16string_view text, std::vector<int32_t>& numbers);

} // namespace meview
