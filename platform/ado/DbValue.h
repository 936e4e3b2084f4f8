#pragma once
// Values as the backends store them, and their conversion to and from VARIANT.
//
// Reading goes by the column's declared type (INTEGER -> VT_I4, or VT_I8 beyond 32 bits;
// SMALLINT -> VT_I2; TINYINT -> VT_UI1; BIGINT -> VT_I8; DOUBLE, REAL, FLOAT -> VT_R8; VARCHAR,
// TEXT -> VT_BSTR; BOOLEAN, BIT -> VT_BOOL; TIMESTAMP, DATE, DATETIME -> VT_DATE; BLOB ->
// VT_ARRAY | VT_UI1; NULL -> VT_NULL). A stored value that does not fit its declared type is
// handed out as what it is stored as, so nothing is lost. Dates are stored as ISO 8601 text
// ("YYYY-MM-DD HH:MM:SS"), text as UTF-8.
//
// Conversion failures throw DatabaseError with DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.

#include "platform/ado/AdoTypes.h"
#include "platform/com/Guard.h"
#include "platform/com/Variant.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ado {

// A failure with the result code it maps to; the message is the backend's own.
class DatabaseError : public com::SystemError {
public:
    DatabaseError(HRESULT hr, const std::string& message) : com::SystemError(hr, message) {}
};

using Blob = std::vector<uint8_t>;
using DbValue = std::variant<std::monostate, int64_t, double, std::string, Blob>;

// What a declared column type reads as.
struct ColumnType {
    DataTypeEnum adoType = adVariant;
    LONG definedSize = 0;
    VARTYPE vt = VT_EMPTY; // VT_EMPTY: by what is stored
};

ColumnType ColumnTypeOf(std::string_view declaredType);

// The stored value as a VARIANT for a column of type `type` (dest uninitialised on entry).
void ToVariant(const DbValue& value, const ColumnType& type, VARIANT& dest);

// A VARIANT to store (field puts): the number kinds, VT_BOOL (1 or 0), VT_DATE, VT_BSTR,
// VT_NULL and VT_EMPTY (both stored as NULL), and VT_ARRAY | VT_UI1; by-reference kinds are
// read through. Unsigned 32-bit values are kept whole. Anything else: DISP_E_TYPEMISMATCH.
DbValue FromVariant(const VARIANT& value);

// A parameter value converted with the component model's rules to the parameter's type first.
// A value that does not convert fails (DISP_E_TYPEMISMATCH, DISP_E_OVERFLOW).
DbValue ParameterValue(const VARIANT& value, DataTypeEnum type);

// Dates as stored: OLE date <-> "YYYY-MM-DD HH:MM:SS" (whole seconds, rounded).
std::string DateText(DATE date);
bool ParseDateText(std::string_view text, DATE& date);

} // namespace ado
