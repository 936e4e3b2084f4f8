#pragma once
// RtgException: the one exception type of the routing module. It carries a location path (the
// methods it passed through, outermost first, joined by "/"), a result code, a message and the
// route section and alternative route it concerns (-1: none). Derived from com::SystemError, so
// the platform's guard keeps its code; what() is the message.
//
// Report turns it into what a host reads: the formatted text goes to the log channel "CVN.RTG"
// at level 20 (as plain text, so a "%" stays as it is) and, when there is an error owner,
// into the calling thread's error info through the kernel's ReportComError. Report never
// throws. An instance belongs to one thread at a time.

#include "common/bstr/ExtBSTR.h"
#include "platform/com/ComError.h"
#include "platform/com/Guard.h"

#include <cstdint>
#include <utility>

class IUnknown;

namespace rtg {

// Codes the routing module raises with an RtgException of its own.
namespace rtgcode {
inline constexpr HRESULT Cancelled = -777;   // the progress meter reported a cancel
inline constexpr HRESULT SilentCode = 11;    // formatted without its location, as a cancel is
inline constexpr HRESULT RouteInUse = -2001; // a route or the lister is busy
inline constexpr HRESULT WrongValue = -2005; // a route file value or stream failure
} // namespace rtgcode

// The log channel of the routing module.
inline constexpr const char* kRoutingLogChannel = "CVN.RTG";

class RtgException : public com::SystemError {
public:
    static constexpr int32_t kNone = -1;

    RtgException(ExtBSTR location, HRESULT code, const ExtBSTR& message, int32_t section = kNone,
                 int32_t altRoute = kNone);
    RtgException(HRESULT code, const ExtBSTR& message, int32_t section = kNone,
                 int32_t altRoute = kNone);

    const ExtBSTR& Location() const noexcept { return m_Location; }
    const ExtBSTR& Message() const noexcept { return m_Message; }
    int32_t Section() const noexcept { return m_Section; }
    int32_t AltRoute() const noexcept { return m_AltRoute; }

    // The location becomes methodName when it was empty, else methodName + "/" + location:
    // each method that passes the exception on adds itself in front.
    void AddLocation(const ExtBSTR& methodName);

    // source + "." + location (only the source when the location is empty or the code is -777
    // or 11; only the location when the source is empty), ": ", the message ("Unknown error"
    // when empty), " (HRESULT: <code>)", then " (Section: <n>)" and " (AltRoute: <n>)" for a
    // section and an alternative of 0 or more.
    ExtBSTR Format(const ExtBSTR& source) const;

    // With an owner (the reporting component object, borrowed for the call): Format(source)
    // is logged and set as the thread's error info (description, iid, empty help file, help
    // context 0, the host program's file name as source). Without one: only the log line, when
    // logging is on. Returns Code().
    HRESULT Report(IUnknown* owner, REFIID iid, const ExtBSTR& source) const noexcept;

private:
    ExtBSTR m_Location;
    ExtBSTR m_Message;
    int32_t m_Section;
    int32_t m_AltRoute;
};

// An invalid argument: E_INVALIDARG with the given text, no section, no alternative.
class ArgumentError : public RtgException {
public:
    explicit ArgumentError(const ExtBSTR& message) : RtgException(E_INVALIDARG, message) {}
};

// The progress meter reported a cancel: -777 "Cancelled by user.".
class RtgCancelException : public RtgException {
public:
    RtgCancelException() : RtgException(rtgcode::Cancelled, ExtBSTR("Cancelled by user.")) {}
};

// The RtgException that stands for a failed call through a throwing wrapper: location name,
// the call's code and "ComError: " + its description ("ComError: " alone without one).
RtgException FromComError(const char16_t* name, const _com_error& error);
// The RtgException that stands for any other fault: location name, E_FAIL, no message.
RtgException FromUnknownFault(const char16_t* name);

// The error boundary of a routing component method. Runs body (which returns the method's
// HRESULT) and turns what it throws into a report of owner's failure for interface iid with
// the object's error prefix: an RtgException gets the method's name in front of its location
// and returns its own code; a _com_error returns its code; anything else returns E_FAIL. The
// text goes to the log and the calling thread's error info (RtgException::Report). A null
// method reports the failure as it is: an RtgException with its own location, anything else
// as E_FAIL without a text. owner is borrowed for the call. Never throws.
namespace guard_detail {
// What RtgGuarded hands the platform's guard: the common source plus the report's owner, prefix
// and method name.
struct RtgErrorSource : com::ErrorSource {
    IUnknown* owner;
    const ExtBSTR& prefix;
    const char16_t* method;
};
// The routing module's reporting: sorts the failure in flight (the guard calls it from inside
// its handler) into the RtgException it stands for and reports that.
extern const com::ErrorReporting kRtgReporting;
} // namespace guard_detail

template <typename Body>
HRESULT RtgGuarded(IUnknown* owner, REFIID iid, const ExtBSTR& prefix, const char16_t* method,
                   Body&& body) noexcept {
    const guard_detail::RtgErrorSource source{
        {iid, method, S_OK, &guard_detail::kRtgReporting}, owner, prefix, method};
    return com::Guarded(source, std::forward<Body>(body));
}

// The same three handlers for an internal operation, which passes the failure on to the
// component method above it: an RtgException is rethrown with the operation's name added to
// its location, anything else is rethrown as the RtgException that stands for it. Returns
// what body returns.
template <typename Body> decltype(auto) RtgRethrowing(const char16_t* operation, Body&& body) {
    try {
        return body();
    } catch (RtgException& e) {
        e.AddLocation(ExtBSTR(operation));
        throw;
    } catch (const _com_error& e) {
        throw FromComError(operation, e);
    } catch (...) {
        throw FromUnknownFault(operation);
    }
}

} // namespace rtg
