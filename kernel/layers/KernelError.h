#pragma once
// How the kernel's component methods report failures: each writes the message on the
// kernel's log channel "CVN.KE" at level 20 (error) and sets the calling thread's error info,
// whose source is the host program's file name (with extension, without folder), so that a
// host's scripting environment can show the description.
//
// A method runs its body in KernelGuarded, the platform's one guard (platform/com/Guard.h)
// with the kernel's reporting:
//   a result-code error (com::SystemError, _com_error)  its description, or the platform's
//                                                      message text for its code when it has
//                                                      none; the method returns its code
//   any other fault                                     "Unknown error"; E_FAIL
// A second failure on a thread replaces the error info of the first. Any thread may call;
// nothing throws.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Guard.h"

namespace kernel {

// The platform's message text for a result code ("Invalid index." for 0x80070585); codes
// without a text of their own give "Error 0x%08X".
ExtBSTR ResultCodeMessage(HRESULT code);

// Logs the message (as plain text: a "%" in it is written as it stands) and installs a new
// error info: description = the message ("" for the null text), GUID = iid, source = the host
// program's file name, no help file, help context 0. Faults while logging are ignored.
void ReportComError(const ExtBSTR& message, REFIID iid) noexcept;
// The same steps with the message logged on channel (another module's channel, such as the
// routing module's "CVN.RTG") in place of the kernel's.
void ReportComError(const ExtBSTR& message, REFIID iid, const char* channel) noexcept;

// ReportComError with the description, or the code's message text when the description is
// empty, passed through its narrow form.
void ReportComErrorFromException(HRESULT code, const ExtBSTR& description, REFIID iid) noexcept;

// The guard's source for a kernel method of interface iid.
com::ErrorSource KernelErrorSource(REFIID iid) noexcept;

template <typename Body> HRESULT KernelGuarded(REFIID iid, Body&& body) noexcept {
    return com::Guarded(KernelErrorSource(iid), static_cast<Body&&>(body));
}

// Raised by kernel code for a failure with a result code; the text may be empty.
[[noreturn]] void ThrowResultCode(HRESULT code, const char* text = "");

} // namespace kernel
