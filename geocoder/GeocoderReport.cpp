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

} // namespace geocoder
