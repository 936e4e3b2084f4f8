/*
 * Carries errors, texts, dates and values between the COM host and the core. An exception in an
 * exported method reaches ReportGuardedFailure, then ReportCaught, which picks code and message by
 * exception type, then Report, which logs the message and sets the thread's error info. The
 * conversions throw on bad input or lack of memory and so belong inside a guarded body.
 */
#include "roadeditor/objects/ObjectSupport.h"

#include "common/log/LogClient.h"
#include "common/text/Utf8String.h"
#include "common/text/WideString.h"
#include "kernel/network/AttributeValueVariant.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/Utf.h"
#include "platform/com/ErrorInfo.h"
#include "platform/fs/FileSystem.h"
#include "roadeditor/core/REError.h"

#include <ctime>
#include <new>

namespace reobjects {

namespace {

// A path such as C:\Tools\host.exe gives host.exe; a path without a separator is used whole.
std::u16string HostProgramName() {
    const std::string path = platform::fs::ProcessFileName();
    const size_t slash = path.find_last_of("/\\");
    return platform::base::Utf8ToUtf16(slash == std::string::npos ? path : path.substr(slash + 1));
}

} // namespace

void DebugLine(const std::string& text) noexcept {
    try {
        OutputDebugStringW(platform::base::Utf8ToUtf16(text + "\n").c_str());
    } catch (...) { // NOLINT(bugprone-empty-catch): a trace line that cannot be made is skipped
    }
}

HRESULT Report(HRESULT code, REFIID iid, const std::string& message) noexcept {
    try {
        LogText(kLogChannel, loglevel::Error, message.c_str());
    } catch (...) { // NOLINT(bugprone-empty-catch): the log is a courtesy; the error info counts
    }
    // A separate try block, so that a failure to log does not cost the caller the error info.
    try {
        const std::u16string description = platform::base::Utf8ToUtf16(message);
        const std::u16string source = HostProgramName();
        ReportErrorInfo(code, iid, source.c_str(), description.c_str());
    } catch (...) { // NOLINT(bugprone-empty-catch): without memory the code still goes back
    }
    return code;
}

HRESULT ReportCaught(REFIID iid) noexcept {
    try {
        // Rethrows the current exception to sort it by type. With none in flight, this would end
        // the process.
        throw;
    } catch (const ArgumentError& e) {
        return Report(E_INVALIDARG, iid, e.what());
    } catch (const NotAttached&) {
        // The exception's own message is not passed on; the host gets the same text as for an
        // unknown exception.
        return Report(E_FAIL, iid, "Unknown error");
    } catch (const CoreFailure&) {
        std::string text;
        try {
            // The text comes from the core's last error, not from the exception, so no other core
            // call should come between the failure and this point.
            const AnsiString last = CREError::GetLastErrorDescription();
            const Utf8String utf8(last);
            text = utf8.CStr() == nullptr ? "" : utf8.CStr();
        } catch (...) { // NOLINT(bugprone-empty-catch): reported with an empty text
        }
        return Report(E_FAIL, iid, text);
    } catch (...) {
        return Report(E_FAIL, iid, "Unknown error");
    }
}

HRESULT ReportGuardedFailure(const com::ErrorSource& source, HRESULT /*code*/,
                             const OLECHAR* /*text*/) noexcept {
    // The guard's code and text are ignored; the exception still being handled decides both.
    return ReportCaught(source.iid);
}

AttributeValue ToAttributeValue(const VARIANT& value) {
    switch (value.vt) {
    case VT_EMPTY:
    case VT_NULL:
        return AttributeValue();
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_INT: {
        // The narrower integer types are widened to VT_I4, so a VT_I2 of 7 becomes Int(7). The
        // result is a plain number and needs no VariantClear.
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_I4))) {
            throw ArgumentError("Invalid VARIANT type");
        }
        return AttributeValue::Int(converted.lVal);
    }
    case VT_R4:
    case VT_R8: {
        VARIANT converted;
        VariantInit(&converted);
        if (FAILED(VariantChangeType(&converted, &value, 0, VT_R8))) {
            throw ArgumentError("Invalid VARIANT type");
        }
        return AttributeValue::Double(converted.dblVal);
    }
    case VT_BSTR:
        // A null BSTR is an empty text, not a missing value; VT_EMPTY and VT_NULL stand for that.
        return AttributeValue::Text(value.bstrVal == nullptr ? Utf8String()
                                                             : Utf8String(value.bstrVal));
    case VT_BOOL:
        return AttributeValue::Bool(value.boolVal != 0);
    default:
        throw ArgumentError("Invalid VARIANT type");
    }
}

void FromAttributeValue(const AttributeValue& value, VARIANT& out) {
    AttributeValueToVariant(value, out);
}

DATE LocalOleDate(int32_t seconds) {
    const time_t t = seconds;
    // localtime_r fills this local struct, so threads do not share a result. In a zone one hour
    // ahead of UTC, 0 seconds becomes 01:00 on 1 January 1970, about 25569.0417.
    struct tm local {};
    localtime_r(&t, &local);
    DATE date = 0.0;
    OleDateFromTm(local, date);
    return date;
}

AnsiString Narrow(const BSTR text) {
    if (text == nullptr) {
        return AnsiString();
    }
    const std::u16string copy(text, SysStringLen(text));
    return AnsiString(copy.c_str());
}

BSTR Widen(const AnsiString& text) {
    const WideString wide(text);
    const char16_t* units = wide.CStr();
    // SysAllocString returns null for a null source, so an empty string is passed instead; a null
    // result then means lack of memory. The caller frees the string.
    BSTR result = SysAllocString(units == nullptr ? u"" : units);
    if (result == nullptr) {
        throw std::bad_alloc();
    }
    return result;
}

} // namespace reobjects
