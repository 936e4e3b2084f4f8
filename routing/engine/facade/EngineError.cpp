/*
 * Turns engine result codes into texts, public codes and exceptions. CheckEngineResult lets the
 * codes that count as success through and throws for the others; a KXError takes its message and
 * public code from Describe, which asks EngineErrorShortText for both.
 */
#include "routing/engine/facade/EngineError.h"

#include "common/bstr/ExtBSTR.h"
#include "kernel/geoaccess/GeoAccessError.h"
#include "kernel/network/NetworkError.h"
#include "routing/base/EngineErrors.h"

#include <cstring>

namespace rtg {

namespace {

// Past the map data access's codes (-1000 downwards); no code of its catalogue is this low.
constexpr int32_t kGeoAccessCodesEnd = -2000;

} // namespace

const char* EngineErrorShortText(int32_t code, int32_t& publicCode) {
    switch (code) {
    case enginecode::NoMapData:
        publicCode = kMapNotInitialized;
        return "no map data found";
    case -3231:
        publicCode = -8;
        return "intern error of kx::routing";
    case -3211:
        publicCode = -9;
        return "no route found";
    case -3201:
        publicCode = -5;
        return "not enough memory for this operation";
    case neterr::DuplicateCountry:
        publicCode = code;
        return "Duplicate country code";
    case enginecode::NotLinked:
        publicCode = -18;
        return "one or more waypoints could not be linked";
    default:
        publicCode = code;
        // A failure of the map data access (a damaged or missing file) keeps that library's
        // own text.
        if (code <= geoerr::Unknown && code > kGeoAccessCodesEnd) {
            // The text of a code outside the catalogue shows how the library words an unknown
            // code. If this code gets the same wording, it falls through to "unknown kx-error".
            const char* text = GeoAccessErrorText(code);
            if (std::strcmp(text, GeoAccessErrorText(kGeoAccessCodesEnd)) != 0) {
                return text;
            }
        }
        return "unknown kx-error";
    }
}

KXError::Parts KXError::Describe(int32_t code, const std::string& detail) {
    Parts parts{};
    parts.message =
        std::string("KX Error: ") + EngineErrorShortText(code, parts.publicCode) + detail;
    return parts;
}

// Describe has to run before the base class is built, because RtgException needs the message and
// the public code together; delegating to the private constructor makes one call serve both.
KXError::KXError(int32_t code, const std::string& context, const std::string& detail)
    : KXError(context, Describe(code, detail)) {}

KXError::KXError(const std::string& context, const Parts& parts)
    : RtgException(ExtBSTR(context.c_str()), parts.publicCode, ExtBSTR(parts.message.c_str())) {}

int32_t CheckEngineResult(int32_t code, const std::string& context, const std::string& detail) {
    if (code == enginecode::Ok || code == enginecode::RouteFound ||
        code == enginecode::EmptyRoute) {
        return code;
    }
    // A cancel by the user gets its own exception type, so that callers can tell it from a
    // failure.
    if (code == enginecode::UserAborted) {
        throw RtgCancelException();
    }
    throw KXError(code, context, detail);
}

} // namespace rtg
