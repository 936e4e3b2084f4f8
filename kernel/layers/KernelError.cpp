/*
 * Turns a fault caught by one of the kernel's guards into a log line, thread error info and a
 * returned code. A guard picks one of the reporting pairs below, whose first function takes
 * result-code errors and whose second takes other faults. The logging ones end in the
 * three-argument ReportComError, which logs first and then sets the error info. They run while a
 * fault is being handled and are noexcept, so running out of memory costs the text but not the
 * returned code.
 */
#include "kernel/layers/KernelError.h"

#include "common/bstr/ExtPath.h"
#include "common/log/LogClient.h"
#include "platform/com/ErrorInfo.h"
#include "platform/dynlib/DynamicLibrary.h"

#include <cstdio>
#include <string>

namespace kernel {

namespace {

constexpr const char* kLogChannel = "CVN.KE";
constexpr const OLECHAR* kUnknownError = u"Unknown error";
constexpr DWORD kMaxModulePath = 4096;

struct CodeText {
    HRESULT code;
    const char* text;
};

// Searched from the top for an exact match. Win32 errors are stored in their HRESULT form: 1413 is
// 0x585, so its key is 0x80070585, and the plain number 1413 would find nothing.
const CodeText kCodeTexts[] = {
    {E_FAIL, "Unspecified error"},
    {E_INVALIDARG, "The parameter is incorrect."},
    {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {E_POINTER, "Invalid pointer"},
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "No such interface supported"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "The system cannot find the file specified."},
    {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND), "The system cannot find the path specified."},
    {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), "Access is denied."},
    {HRESULT_FROM_WIN32(ERROR_READ_FAULT), "The system cannot read from the specified device."},
    {HRESULT_FROM_WIN32(ERROR_INVALID_DATA), "The data is invalid."},
    {HRESULT_FROM_WIN32(1413), "Invalid index."},
};

// The file name of the host program, with extension and without folder.
ExtBSTR HostProgramName() {
    std::u16string file(kMaxModulePath, u'\0');
    // The call answers the length without terminator, 0 on failure and the buffer size when the
    // path was cut off. Both 0 and 4096 therefore become an empty path instead of a truncated
    // name.
    const DWORD n = GetModuleFileNameW(nullptr, file.data(), kMaxModulePath);
    file.resize(n < kMaxModulePath ? n : 0);
    ExtPath path(file.c_str());
    path.Split();
    return path.GetFileName(true);
}

HRESULT ReportResultCode(const com::ErrorSource& source, HRESULT code,
                         const OLECHAR* text) noexcept {
    // Building the ExtBSTR may throw, and an exception leaving a noexcept function would end the
    // process.
    try {
        ReportComErrorFromException(code, ExtBSTR(text), source.iid);
    } catch (...) {
        // No memory for the text: the code still goes back.
    }
    return code;
}

HRESULT ReportOtherFault(const com::ErrorSource& source, HRESULT, const OLECHAR*) noexcept {
    try {
        ReportComError(ExtBSTR(kUnknownError), source.iid);
    } catch (...) {
    }
    return E_FAIL;
}

const com::ErrorReporting kKernelReporting{&ReportResultCode, &ReportOtherFault};

const detail::FixedTextSource& FixedText(const com::ErrorSource& source) noexcept {
    // The fixed-text reportings are only ever given the FixedTextSource of their guard.
    return static_cast<const detail::FixedTextSource&>(source);
}

// The context is the caller's undo object, which lives outside the guarded body and so still
// exists here.
void Undo(const detail::FixedTextSource& source) noexcept {
    if (source.undo != nullptr) {
        source.undo(source.context);
    }
}

HRESULT ReportFixedMessage(const com::ErrorSource& source, HRESULT, const OLECHAR*) noexcept {
    const detail::FixedTextSource& fixed = FixedText(source);
    // The undo comes before the message is built, so it also runs when there is no memory for the
    // text.
    Undo(fixed);
    try {
        ReportComError(ExtBSTR(fixed.text), fixed.iid);
    } catch (...) {
        // No memory for the message: the code still goes back.
    }
    return E_FAIL;
}

// Hands the raw text pointers on without building an ExtBSTR, so it needs no try block.
HRESULT ReportFixedText(const com::ErrorSource& source, HRESULT, const OLECHAR*) noexcept {
    const detail::FixedTextSource& fixed = FixedText(source);
    Undo(fixed);
    return ReportErrorInfo(fixed.failure, fixed.iid, fixed.name, fixed.text);
}

// Even a result-code error that carries E_OUTOFMEMORY ends as E_FAIL here; only the other-fault
// function passes a code through.
HRESULT QuietResultCode(const com::ErrorSource&, HRESULT, const OLECHAR*) noexcept {
    return E_FAIL;
}

HRESULT QuietOtherFault(const com::ErrorSource&, HRESULT code, const OLECHAR*) noexcept {
    return code;
}

} // namespace

namespace detail {
const com::ErrorReporting kFixedMessageReporting{&ReportFixedMessage, &ReportFixedMessage};
const com::ErrorReporting kFixedTextReporting{&ReportFixedText, &ReportFixedText};
const com::ErrorReporting kQuietReporting{&QuietResultCode, &QuietOtherFault};
} // namespace detail

ExtBSTR ResultCodeText(HRESULT code) {
    for (const CodeText& entry : kCodeTexts) {
        if (entry.code == code) {
            return ExtBSTR(entry.text);
        }
    }
    return {};
}

ExtBSTR ResultCodeMessage(HRESULT code) {
    ExtBSTR known = ResultCodeText(code);
    if (known.Length() > 0) {
        return known;
    }
    // The longest result, such as "Error 0x80040154", takes 16 characters and a terminator.
    char text[32];
    std::snprintf(text, sizeof text, "Error 0x%08X", static_cast<unsigned>(code));
    return ExtBSTR(text);
}

void ReportComError(const ExtBSTR& message, REFIID iid) noexcept {
    ReportComError(message, iid, kLogChannel);
}

void ReportComError(const ExtBSTR& message, REFIID iid, const char* channel) noexcept {
    // Logging and error info have a try block each, so a failed log still leaves the caller a
    // description.
    try {
        ExtBSTR copy(message);
        LogText(channel, loglevel::Error, copy.ToNarrow());
    } catch (...) {
        // The log is a courtesy; the error info below is what the caller reads.
    }
    try {
        const ExtBSTR source = HostProgramName();
        const OLECHAR* description = message.Get() != nullptr ? message.Get() : u"";
        const OLECHAR* sourceText = source.Get() != nullptr ? source.Get() : u"";
        ReportErrorInfo(E_FAIL, iid, sourceText, description);
    } catch (...) {
        // No memory for the source name: the thread keeps no error info.
    }
}

void ReportComErrorFromException(HRESULT code, const ExtBSTR& description, REFIID iid) noexcept {
    try {
        ExtBSTR message = description.Length() > 0 ? description : ResultCodeMessage(code);
        // The text passes through its narrow form, as every message of the kernel's log does.
        const ExtBSTR narrowed(message.ToNarrow());
        ReportComError(narrowed, iid);
    } catch (...) {
        // The fallback carries an empty message, so the thread's error info is still replaced
        // instead of keeping an older failure's text.
        ReportComError(ExtBSTR(), iid);
    }
}

// Name and failure code stay unset because the kernel reporting reads only the interface id; the
// source name comes from the host program.
com::ErrorSource KernelErrorSource(REFIID iid) noexcept {
    return com::ErrorSource{iid, nullptr, S_OK, &kKernelReporting};
}

void ThrowResultCode(HRESULT code, const char* text) {
    throw com::SystemError(code, text != nullptr ? text : "");
}

} // namespace kernel
