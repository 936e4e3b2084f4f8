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
// A method whose contract gives its failures a text of its own runs in KernelGuardedAs (the
// kernel's log and error info, with the method's message) or GuardedAs (error info only, with
// the method's source name, code and text); one that answers by its code alone runs in
// KernelQuietGuarded. A second failure on a thread replaces the error info of the first. Any
// thread may call; nothing throws.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/Guard.h"
#include "platform/com/Guid.h"

namespace kernel {

// The platform's message text for a result code ("Invalid index." for 0x80070585); codes
// without a text of their own give "Error 0x%08X".
ExtBSTR ResultCodeMessage(HRESULT code);
// The platform's own text of a result code, without the fallback: empty for a code that has
// none.
ExtBSTR ResultCodeText(HRESULT code);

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

// The guard of a kernel method whose contract reports every failure with one message of its
// own, whatever was caught: the message is logged and set as ReportComError does, and the
// method returns E_FAIL. With undo, a failure first runs undo (which must not throw: it gives
// back what the method took).
template <typename Body>
HRESULT KernelGuardedAs(REFIID iid, const OLECHAR* message, Body&& body) noexcept;
template <typename Undo, typename Body>
HRESULT KernelGuardedAs(REFIID iid, const OLECHAR* message, Undo& undo, Body&& body) noexcept;

// The guard of a method whose contract gives every failure one code and one description of its
// own: the thread's error info gets the interface, the source name and the text, nothing is
// logged, and the method returns code.
template <typename Body>
HRESULT GuardedAs(REFIID iid, const OLECHAR* name, HRESULT code, const OLECHAR* text,
                  Body&& body) noexcept;

// The guard of a kernel method whose contract answers a failure by its code alone and leaves
// the thread's error info as it is: E_OUTOFMEMORY when memory ran out, E_FAIL for every other
// failure (a result-code error's included).
template <typename Body> HRESULT KernelQuietGuarded(Body&& body) noexcept;

// Raised by kernel code for a failure with a result code; the text may be empty.
[[noreturn]] void ThrowResultCode(HRESULT code, const char* text = "");

namespace detail {

// The source of the guards above: the fixed text the reporting gives every failure, and the
// undo it runs first.
struct FixedTextSource : com::ErrorSource {
    const OLECHAR* text = nullptr;
    void (*undo)(void* context) noexcept = nullptr;
    void* context = nullptr;
};

// Read a FixedTextSource: logged and host-named as ReportComError does, E_FAIL.
extern const com::ErrorReporting kFixedMessageReporting;
// Read a FixedTextSource: error info only, the source's failure code.
extern const com::ErrorReporting kFixedTextReporting;
// Code only, as KernelQuietGuarded says.
extern const com::ErrorReporting kQuietReporting;

} // namespace detail

template <typename Body>
HRESULT KernelGuardedAs(REFIID iid, const OLECHAR* message, Body&& body) noexcept {
    detail::FixedTextSource source{{iid, nullptr, E_FAIL, &detail::kFixedMessageReporting}};
    source.text = message;
    return com::Guarded(source, static_cast<Body&&>(body));
}

template <typename Undo, typename Body>
HRESULT KernelGuardedAs(REFIID iid, const OLECHAR* message, Undo& undo, Body&& body) noexcept {
    static_assert(noexcept(undo()), "the undo of a failed method must not throw");
    detail::FixedTextSource source{{iid, nullptr, E_FAIL, &detail::kFixedMessageReporting}};
    source.text = message;
    source.undo = [](void* context) noexcept { (*static_cast<Undo*>(context))(); };
    source.context = const_cast<void*>(static_cast<const void*>(&undo));
    return com::Guarded(source, static_cast<Body&&>(body));
}

template <typename Body>
HRESULT GuardedAs(REFIID iid, const OLECHAR* name, HRESULT code, const OLECHAR* text,
                  Body&& body) noexcept {
    detail::FixedTextSource source{{iid, name, code, &detail::kFixedTextReporting}};
    source.text = text;
    return com::Guarded(source, static_cast<Body&&>(body));
}

template <typename Body> HRESULT KernelQuietGuarded(Body&& body) noexcept {
    const com::ErrorSource source{IID_NULL, u"", S_OK, &detail::kQuietReporting};
    return com::Guarded(source, static_cast<Body&&>(body));
}

} // namespace kernel
