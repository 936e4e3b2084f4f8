#pragma once
// The reference-table selector of the search methods: VT_EMPTY for the first table, or a
// one-dimensional array (VT_ARRAY | VT_VARIANT or VT_ARRAY | VT_BSTR) of requested names.
// A requested name is "<table name>[;<folder>]": its first field names the table, the second
// a folder whose town tables are loaded when no table of that name exists. Fields are
// trimmed of blanks. A table matches when its whole name equals the first field exactly
// (case-sensitive).
//
// Pure functions; any thread may call them.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/SafeArray.h"

#include <cstdint>
#include <vector>

namespace geocoder {

// Whether a table of that name answers the requested name.
bool TableMatches(const ExtBSTR& tableName, const ExtBSTR& requested);

// The index of the table the selector chooses among names (in list order), or -1: VT_EMPTY
// chooses 0 when there is a table; of an array the first element that names any table wins,
// and empty elements are skipped. Another variant type throws CGeocodeError(E_INVALIDARG).
int32_t FindTableIndex(const std::vector<ExtBSTR>& names, const VARIANT& selector);

// The folder fields of an array selector's elements, in index order (empty texts included);
// nothing for a selector of another type.
std::vector<ExtBSTR> SelectorFolders(const VARIANT& selector);

} // namespace geocoder
