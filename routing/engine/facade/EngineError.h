#pragma once
// The engine facade's error handling: the short texts and public codes of the engine codes it
// names, the detail text that the next KXError takes into its message, and the check that
// turns an engine code into a normal return or an exception.
//
// The detail text is kept per thread: it is written and read on the call that fails, and
// routers of one process may fail on their own threads at the same time. A code that raises
// no KXError (0, 3502, -3206, the cancel) clears it too, so that the section detail written
// for an empty route never reaches a later, unrelated error. A failure of the map data
// access (codes -1000 to -1999, a damaged or missing file) keeps that library's own text
// instead of "unknown kx-error", so that the caller learns which fault it met; its code is
// passed on unchanged as for every other code.

#include "routing/base/RtgException.h"

#include <cstdint>
#include <string>

namespace rtg {

namespace enginecode {
inline constexpr int32_t Ok = 0;
inline constexpr int32_t RouteFound = 3502;
inline constexpr int32_t EmptyRoute = -3206;
inline constexpr int32_t UserAborted = -3503;
inline constexpr int32_t NoMapData = -3501;
inline constexpr int32_t NotLinked = -3120;
} // namespace enginecode

// The text of an engine code and, through publicCode, its public code (the engine code itself
// when it has none): "no map data found" -1004, "intern error of kx::routing" -8, "no route
// found" -9, "not enough memory for this operation" -5, "one or more waypoints could not be
// linked" -18, "Duplicate country code" -3203 (two data sets of one country code), a code of
// the map data access (-1000 to -1999) its text there, otherwise "unknown kx-error".
const char* EngineErrorShortText(int32_t code, int32_t& publicCode);

// The detail appended to the next KXError's message raised on the same thread.
std::string& EngineErrorDetail();

// An engine failure: location = the context, message "KX Error: " + short text + the detail
// (which is cleared), code = the public code.
class KXError : public RtgException {
public:
    KXError(int32_t code, const std::string& context);

private:
    struct Parts {
        int32_t publicCode;
        std::string message;
    };
    KXError(const std::string& context, const Parts& parts);
    static Parts Describe(int32_t code);
};

// 0, 3502 and -3206 come back unchanged; -3503 throws RtgCancelException; every other code
// throws KXError(code, context). The detail is cleared either way.
int32_t CheckEngineResult(int32_t code, const std::string& context);

} // namespace rtg
