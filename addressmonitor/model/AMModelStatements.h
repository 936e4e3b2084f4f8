#pragma once
// Statements of the address monitor model with their values bound as parameters: the value
// kinds a search or write-back binds, and running such a statement on the geo-index
// connection. Callers hold the connection's use lock. Failures of the database surface as
// _com_error.

#include "addressmonitor/geoindex/GeoIndexDB.h"

#include <optional>
#include <string>
#include <vector>

namespace addressmonitor {

// One bound value: its ADO type, the value and its size.
using BoundParameter = BoundRecordId;

// A text value (a wide character parameter of at least one character's size).
BoundParameter TextParameter(const std::u16string& text);
// A text that reads whole as a number, bound as a double; nullopt otherwise.
std::optional<BoundParameter> NumberParameter(const std::u16string& text);
// A braced GUID text bound as its 16 bytes; nullopt for any other text.
std::optional<BoundParameter> GuidParameter(const std::u16string& text);

// Runs the statement with one parameter per "?" marker, in order; the recordset it gives
// (null or closed for a statement that reads nothing).
ComPtr<_Recordset> OpenWithParameters(GeoIndexDB& db, const std::u16string& statement,
                                      const std::vector<BoundParameter>& parameters);
// The same on a given connection (for statements inside the caller's transaction).
ComPtr<_Recordset> RunWithParameters(_Connection& connection, const std::u16string& statement,
                                     const std::vector<BoundParameter>& parameters);

} // namespace addressmonitor
