/*
 * Turns a caught failure into the HRESULT a guarded method returns and the error text that goes
 * with it. Narrow UTF-8 text is widened first, then handed to the source's own reporting table if
 * it has one, or else to ReportErrorInfo. The functions here are noexcept because they run inside
 * the guard's catch handlers.
 */
#include "platform/com/Guard.h"

#include "platform/base/Utf.h"

namespace com {

namespace {

using Reporter = HRESULT (*)(const ErrorSource&, HRESULT, const OLECHAR*) noexcept;

// Both report callbacks are noexcept, so what lands in the handler is a failed conversion, and
// report runs once per call.
HRESULT ReportNarrow(const ErrorSource& source, HRESULT code, const char* text,
                     Reporter report) noexcept {
    try {
        const std::u16string wide = platform::base::Utf8ToUtf16(text != nullptr ? text : "");
        // wide owns the characters and lives until report returns; a reporter that needs the text
        // longer must copy it.
        return report(source, code, wide.c_str());
    } catch (...) {
        // No memory for the text: the code still goes back, with a text that needs none.
        return report(source, code, u"not enough memory for this operation");
    }
}

HRESULT ReportWideFault(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept {
    if (source.reporting != nullptr) {
        return source.reporting->otherFault(source, code, text);
    }
    return ReportError(source, code, text);
}

} // namespace

HRESULT ReportError(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept {
    if (source.reporting != nullptr) {
        return source.reporting->resultCode(source, code, text != nullptr ? text : u"");
    }
    // With failure set to E_FAIL, a caught E_OUTOFMEMORY returns E_FAIL here; a reporting table
    // above gets the caught code instead.
    const HRESULT returned = source.failure != S_OK ? source.failure : code;
    return ReportErrorInfo(returned, source.iid, source.name, text != nullptr ? text : u"");
}

HRESULT ReportError(const ErrorSource& source, HRESULT code, const char* text) noexcept {
    return ReportNarrow(source, code, text,
                        [](const ErrorSource& s, HRESULT c, const OLECHAR* t) noexcept {
                            // The type of t selects the wide overload; the narrow one would
                            // recurse.
                            return ReportError(s, c, t);
                        });
}

HRESULT ReportFault(const ErrorSource& source, HRESULT code, const char* text) noexcept {
    return ReportNarrow(source, code, text, &ReportWideFault);
}

} // namespace com
