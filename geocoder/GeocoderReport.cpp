#include "geocoder/GeocoderReport.h"

#include "common/log/LogClient.h"
#include "geocoder/ResultList.h"
#include "kernel/layers/KernelError.h"

#include <string>

namespace geocoder {

void LogGeocoderText(int32_t level, const ExtBSTR& text) noexcept {
    try {
        ExtBSTR copy(text);
        const char* narrow = copy.ToNarrow();
        LogText(kGeocoderLogChannel, level, narrow != nullptr ? narrow : "");
    } catch (...) {
        // The line is lost.
    }
}

void ReportGeocoderError(const ExtBSTR& description, REFIID iid) noexcept {
    kernel::ReportComError(description, iid, kGeocoderLogChannel);
}

HRESULT ReportGeocoderFailure(const com::ErrorSource& source, HRESULT /*code*/,
                              const OLECHAR* /*text*/) noexcept {
    const auto& method = static_cast<const GeocoderSource&>(source);
    try {
        throw;
    } catch (const CGeocodeError& error) {
        try {
            ReportGeocoderError(ExtBSTR(method.prefix) + error.Text(), source.iid);
        } catch (...) {
            ReportGeocoderError(ExtBSTR(), source.iid);
        }
        return source.failure != S_OK ? source.failure : error.Result();
    } catch (...) {
        try {
            ReportGeocoderError(ExtBSTR(method.unknownText), source.iid);
        } catch (...) {
            ReportGeocoderError(ExtBSTR(), source.iid); // no memory for the text
        }
        return E_FAIL;
    }
}

} // namespace geocoder
