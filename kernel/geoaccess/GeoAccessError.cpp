#include "kernel/geoaccess/GeoAccessError.h"

#include <mutex>

#include "common/log/LogClient.h"
#include "common/text/WideString.h"

namespace {

struct ErrorEntry {
    int32_t code;
    const char* text;
};

// Ordered from 0 downwards; -1004 and -1022 have no text of their own.
constexpr ErrorEntry kErrorTexts[] = {
#define GEOACCESS_ERROR_ENTRY(name, code, text) {geoerr::name, text},
    GEOACCESS_ERRORS(GEOACCESS_ERROR_ENTRY)
#undef GEOACCESS_ERROR_ENTRY
};

constexpr const char* kUnknownCode = "unknown code";

// The last error text that a component recorded; guarded by LastErrorLock.
std::mutex& LastErrorLock() {
    static std::mutex lock;
    return lock;
}
WideString& LastErrorText() {
    static WideString text;
    return text;
}

} // namespace

const char* GeoAccessErrorText(int32_t code) noexcept {
    if (code == geoerr::NoError) {
        return kErrorTexts[0].text;
    }
    // Entries 1.. hold Unknown downwards to Truncated, one per code except the two gaps.
    if (code > geoerr::Unknown || code < geoerr::Truncated) {
        return kUnknownCode;
    }
    for (const ErrorEntry& entry : kErrorTexts) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    return kUnknownCode;
}

void SetGeoAccessErrorText(const char* text) {
    WideString wide(text); // each byte widened to one unit
    std::lock_guard<std::mutex> guard(LastErrorLock());
    LastErrorText() = wide;
}

WideString GetGeoAccessErrorText() {
    std::lock_guard<std::mutex> guard(LastErrorLock());
    return LastErrorText();
}

int32_t ReportGeoAccessError(int32_t code) {
    if (code == geoerr::NoError) {
        return 0;
    }
    LogFormat("ZudoradaZev", loglevel::Error, "GeoAccess error description: %s",
              GeoAccessErrorText(code));
    return code == geoerr::Unknown ? geoerr::AddressSearchDataFailure : code;
}
