#include "platform/com/Guard.h"

#include "platform/base/Utf.h"

namespace com {

HRESULT ReportError(const ErrorSource& source, HRESULT code, const OLECHAR* text) noexcept {
    const HRESULT returned = source.failure != S_OK ? source.failure : code;
    return ReportErrorInfo(returned, source.iid, source.name, text != nullptr ? text : u"");
}

HRESULT ReportError(const ErrorSource& source, HRESULT code, const char* text) noexcept {
    try {
        const std::u16string wide = platform::base::Utf8ToUtf16(text != nullptr ? text : "");
        return ReportError(source, code, wide.c_str());
    } catch (...) {
        // No memory for the text: the code still goes back, with a text that needs none.
        return ReportError(source, code, u"not enough memory for this operation");
    }
}

} // namespace com
