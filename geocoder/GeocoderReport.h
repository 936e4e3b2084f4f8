#pragma once
// How the geocoder's methods report: a method that lists, adds or selects reference tables (and
// every search) runs its body in GeocoderReported, which turns a CGeocodeError into
// "<prefix><its text>" with its code (or the method's one failure code) and any other failure
// into the method's fixed text with E_FAIL. Either is logged at level 20 on "CVN.GCD" as plain
// text and becomes the calling thread's error info with the method's interface and the host
// program as source.
//
// Nothing here throws; any thread may call.

#include "common/bstr/ExtBSTR.h"
#include "geocoder/GeocodeError.h"
#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

#include <utility>

namespace geocoder {

// Logs text on "CVN.GCD" at level, as it stands; a failure to log is ignored.
void LogGeocoderText(int32_t level, const ExtBSTR& text) noexcept;

// Logs and sets the error info of one failure.
void ReportGeocoderError(const ExtBSTR& description, REFIID iid) noexcept;

// The method's texts for GeocoderReported.
struct GeocoderSource : com::ErrorSource {
    const char16_t* prefix;
    const char16_t* unknownText;
};

// The platform guard's reporting of a GeocoderSource; called from inside its handler.
HRESULT ReportGeocoderFailure(const com::ErrorSource& source, HRESULT code,
                              const OLECHAR* text) noexcept;
inline constexpr com::ErrorReporting kGeocoderReporting{&ReportGeocoderFailure,
                                                        &ReportGeocoderFailure};

// failure: S_OK for the caught code, else the one code every failure answers.
template <class Body>
HRESULT GeocoderReported(const char16_t* prefix, const char16_t* unknownText, REFIID iid,
                         Body&& body, HRESULT failure = S_OK) noexcept {
    const GeocoderSource source{{iid, u"", failure, &kGeocoderReporting}, prefix, unknownText};
    return com::Guarded(source, std::forward<Body>(body));
}

} // namespace geocoder
