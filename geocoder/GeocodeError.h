#pragma once
// CGeocodeError: the failure a geocoder operation raises with the HRESULT and the text that
// the calling method reports to the host as its result and error info. It is a
// com::SystemError, so a guard that knows nothing of the geocoder still keeps its code.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Types.h"
#include "platform/com/Guard.h"

#include <string>

namespace geocoder {

class CGeocodeError : public com::SystemError {
public:
    CGeocodeError(HRESULT result, const ExtBSTR& text)
        : com::SystemError(result, NarrowText(text)), m_text(text) {}

    HRESULT Result() const noexcept { return Code(); }
    const ExtBSTR& Text() const noexcept { return m_text; }

private:
    static std::string NarrowText(const ExtBSTR& text) {
        ExtBSTR copy(text);
        const char* narrow = copy.ToNarrow();
        return narrow != nullptr ? std::string(narrow) : std::string();
    }

    ExtBSTR m_text;
};

} // namespace geocoder
