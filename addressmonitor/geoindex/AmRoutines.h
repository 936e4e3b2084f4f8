#pragma once
// Free routines of the address monitor that its model, schema object, searches and geo-index
// database share: error-report texts, the component's string table, SQL literals, GUID text,
// the range test of filter conditions, VARIANT conversions and a few numeric helpers.
//
// Pure functions of their arguments, except AdoVersion, which reads the version once per
// process under a lock. Any thread may call them. Lack of memory surfaces as std::bad_alloc.

#include "platform/com/Variant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace addressmonitor {

// Longest text the string table hands out (longer entries are cut).
inline constexpr size_t kMaxResourceText = 119;

// String-table ids the geo-index database uses.
inline constexpr int32_t kMsgCreateFolderFailed = 101;
inline constexpr int32_t kMsgAdoError = 109;
inline constexpr int32_t kMsgUnknownError = 310;
inline constexpr int32_t kMsgReferencesInvalid = 325;
inline constexpr int32_t kMsgDeleteAccessFailed = 333;

// "File: " + file name with extension + ", Line: " + line + " [" + method + "]: " + message.
std::u16string ErrorText(std::string_view sourceFile, int32_t line, std::u16string_view method,
                         std::u16string_view message);

// The component's string-table entry, at most kMaxResourceText characters; empty when the
// id has none.
std::u16string ResourceText(int32_t id);

// "'" + text + "'".
std::u16string Quote(std::u16string_view text);
// The text with every "'" doubled.
std::u16string DoubleQuotes(std::u16string_view text);
// Quote(DoubleQuotes(text)): the text as an SQL string literal.
std::u16string SqlStringLiteral(std::u16string_view text);

// The bytes of a VT_ARRAY | VT_UI1 variant read as a GUID, written in registry form
// ("{XXXXXXXX-...}" in upper case); empty when the variant holds no 16-byte array.
std::u16string GuidText(const VARIANT& value);

// Record-ID text of an ID value of kind 1 (text: SQL literal), 2 (number: decimal text) or 3
// (bytes: GUID text); any other kind gives an empty target. True when the target is not empty.
bool RecordIdText(const VARIANT& id, int32_t kind, std::u16string& target);

// Copies value into target converted to type; unless boundsReady, converts low and high to
// type in place. Failed conversions leave the variants as they were.
void PrepareRangeTest(VARIANT& target, const VARIANT& value, VARIANT& low, VARIANT& high,
                      VARTYPE type, bool boundsReady);
// low <= value <= high for values of one type (see the filter conditions): integers and reals
// by number, texts upper-cased by text order, booleans equal to both bounds; other types false.
bool ValueInRange(const VARIANT& value, const VARIANT& low, const VARIANT& high);

// The value converted to text, a 4-byte integer or a double; the default when it cannot be.
std::u16string ToText(const VARIANT& value, std::u16string_view fallback);
int32_t ToLong(const VARIANT& value, int32_t fallback);
double ToDouble(const VARIANT& value, double fallback);

// The system's message text for an error code (an errno value here).
std::u16string SystemMessageText(int32_t code);

// For a VT_DATE value hours * 3600 + minutes * 60 + seconds of its time of day; otherwise
// the default.
int32_t SecondsOfDay(const VARIANT& value, int32_t fallback);

// False for VT_EMPTY or VT_NULL; otherwise writes the element counts of dimensions 1 and 2
// of the variant's array back (0 where it has none) and returns whether both reach the
// wanted counts.
bool ArraySize2D(const VARIANT& value, int32_t& rows, int32_t& columns);

// E_POINTER for a null out pointer; else a new BSTR copy of the text in *out (S_OK), or
// E_OUTOFMEMORY when a non-empty text cannot be copied.
HRESULT StringOut(std::u16string_view text, BSTR* out) noexcept;

// The nearest integer, halves away from zero.
int32_t NearestInteger(double value) noexcept;

// True when first <= second in text order (letter case first folded to upper case by the
// caller where wanted; compared by code unit here). The platform has no collation of the
// user's locale: for letters without accents, digits and blanks the two orders agree, while a
// letter with an accent or umlaut sorts after "Z" here (in a locale's order it sorts beside
// its base letter), so a text range over such letters must name them in its bounds.
bool TextOrder(std::u16string_view first, std::u16string_view second);

// A version text ("2.8") as a number, read with "." as the decimal separator in any locale; -1
// for a text that does not start with a number.
double AdoVersionNumber(std::u16string_view text);

// The installed database access version as a number, read once per process; -1 when it
// cannot be read.
double AdoVersion();

} // namespace addressmonitor
