#pragma once
// The engine facade's error handling: the short texts and public codes of the engine codes it
// names, and the check that turns an engine code into a normal return or an exception.
//
// The detail of a failure (the files, waypoints or section it concerns) travels with its code:
// the caller hands it to the check or the KXError that raises it, so no state outlives the call
// and routers failing on their own threads at the same time each name their own. A code that
// raises no KXError (0, 3502, -3206, the cancel) drops its detail. A failure of the map data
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

// An engine failure: location = the context, message "KX Error: " + short text + detail,
// code = the public code.
class KXError : public RtgException {
public:
    KXError(int32_t code, const std::string& context, const std::string& detail = {});

private:
    struct Parts {
        int32_t publicCode;
        std::string message;
    };
    KXError(const std::string& context, const Parts& parts);
    static Parts Describe(int32_t code, const std::string& detail);
};

// 0, 3502 and -3206 come back unchanged; -3503 throws RtgCancelException; every other code
// throws KXError(code, context, detail).
int32_t CheckEngineResult(int32_t code, const std::string& context, const std::string& detail = {});

} // namespace rtg
