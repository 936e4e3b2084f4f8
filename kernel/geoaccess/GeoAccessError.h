#pragma once
// Result codes of the map data access library: 0 for success, a negative code from one
// catalogue for each failure. The texts serve log lines only.

#include <cstdint>

class WideString;

// Codes that callers branch on, and the ones the codecs of this folder return. Every other
// code is named by its number where it is used; the catalogue in GeoAccessError.cpp holds all.
namespace geoerr {
inline constexpr int32_t NoError = 0;
inline constexpr int32_t Unknown = -1000; // also the end of a line record walk
inline constexpr int32_t VersionMismatch = -1001;
inline constexpr int32_t NotImplemented = -1002;
inline constexpr int32_t NotOpen = -1008;
inline constexpr int32_t NoSuchTile = -1017;
inline constexpr int32_t OutOfMemory = -1035;
inline constexpr int32_t NotFound = -1036;
inline constexpr int32_t EndOfData = -1043; // no current record, or bytes ran out
inline constexpr int32_t NoLanguageInfo = -1073;
inline constexpr int32_t AccessNeedsOpen = -1079; // between a base and a derived table
inline constexpr int32_t CannotReadBuffer = -1085;
inline constexpr int32_t InconsistentType = -1091;
inline constexpr int32_t BadKeyValueFormat = -1093;
inline constexpr int32_t BadAttributeMode = -1097;
inline constexpr int32_t CannotWriteBuffer = -1098;
inline constexpr int32_t EndOfTile = -1101;
} // namespace geoerr

// The message text of a code; "unknown code" for every code without one. Never null, never
// allocates; the text lives as long as the program. Any thread.
const char* GeoAccessErrorText(int32_t code) noexcept;

// Keeps the 8-bit text (each byte widened to one unit) as the library's process-wide last
// error text, replacing the previous one. A null text empties it. Any thread.
void SetGeoAccessErrorText(const char* text);
// A copy of the kept text (empty until the first SetGeoAccessErrorText).
WideString GetGeoAccessErrorText();

// The address search's relay for codes of this library: 0 gives 0 and logs nothing; any other
// code logs "GeoAccess error description: <text>" on "ZudoradaZev" at level 20 and returns
// -4300 for -1000 (the address search's code for a failure of the map data), else the code.
int32_t ReportGeoAccessError(int32_t code);
