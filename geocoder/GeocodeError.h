#pragma once
// CGeocodeError: the failure a geocoder operation raises with the HRESULT and the text that
// the calling method reports to the host as its result and error info.

#include "common/bstr/ExtBSTR.h"
#include "platform/base/Types.h"

#include <exception>

namespace geocoder {

class CGeocodeError : public std::exception {
public:
    CGeocodeError(HRESULT result, const ExtBSTR& text) : m_hr(result), m_text(text) {}

    HRESULT Result() const noexcept { return m_hr; }
    const ExtBSTR& Text() const noexcept { return m_text; }
    const char* what() const noexcept override { return "geocoder error"; }

private:
    HRESULT m_hr;
    ExtBSTR m_text;
};

} // namespace geocoder
