#pragma once
// How the geocoder's methods report: a method that lists, adds or selects reference tables (and
// every search) runs its body in GeocoderReported, which turns a CGeocodeError into
// "<prefix><its text>" with its code and any other failure into the method's fixed text with
// E_FAIL. Either is logged at level 20 on "CVN.GCD" as plain text and becomes the calling
// thread's error info with the method's interface and the host program as source.
//
// Nothing here throws; any thread may call.

#include "common/bstr/ExtBSTR.h"
#include "geocoder/GeocodeError.h"
#include "platform/com/Guid.h"

namespace geocoder {

// Logs text on "CVN.GCD" at level, as it stands; a failure to log is ignored.
void LogGeocoderText(int32_t level, const ExtBSTR& text) noexcept;

// Logs and sets the error info of one failure.
void ReportGeocoderError(const ExtBSTR& description, REFIID iid) noexcept;

template <class Body>
HRESULT GeocoderReported(const char16_t* prefix, const char16_t* unknownText, REFIID iid,
                         Body&& body) noexcept {
    try {
        return body();
    } catch (const CGeocodeError& error) {
        try {
            ReportGeocoderError(ExtBSTR(prefix) + error.Text(), iid);
        } catch (...) {
            ReportGeocoderError(ExtBSTR(), iid);
        }
        return error.Result();
    } catch (...) {
        ReportGeocoderError(ExtBSTR(unknownText), iid);
        return E_FAIL;
    }
}

} // namespace geocoder
