#pragma once
// The routing engine's error catalogue: for each result code that the engine libraries raise
// (the linker, the router, the lister, the initialisation of the map and contraction-hierarchies
// data, the contraction-hierarchies tools, the map matcher and the emission library), a
// one-line description, the reasons or advice, the origin (the raising library) and the
// severity, and a multi-line report built from them.
//
// The catalogue is a fixed table and never fails: a code that is not in it gives empty texts.
// Any thread may call.

#include "common/text/AnsiString.h"

#include <cstdint>

namespace rtg {

// The code and text of a call that needs the map before a map is open (the public code of "no
// map data found" as well).
inline constexpr int32_t kMapNotInitialized = -1004;
inline constexpr const char kMapNotInitializedText[] = "map not initialized";

// What GetEngineErrorText returns.
namespace engineerrortext {
inline constexpr int16_t Description = 0;
inline constexpr int16_t Reasons = 1;
inline constexpr int16_t Origin = 2;
inline constexpr int16_t Severity = 3;
inline constexpr int16_t Report = 4;
} // namespace engineerrortext

// The text of the given kind for code; any kind other than 0 to 4 gives the severity. The
// report (kind 4) is empty when the code has no description, else FormatEngineErrorReport of
// the code's texts.
AnsiString GetEngineErrorText(int32_t code, int16_t kind);

// "CODE:   <severity> (<code>) \nORIGIN: <origin>\nDESCR:  <description>\nREASONS/TODO:\n"
// followed by the reasons and a line feed.
AnsiString FormatEngineErrorReport(int32_t code, const AnsiString& severity,
                                   const AnsiString& origin, const AnsiString& description,
                                   const AnsiString& reasons);

} // namespace rtg
